// A small stand-in for the renderer's map, for the page's tool modules: sources and layers
// kept in memory, a flat projection (1 px a 0.001° around the centre), clicks and events
// fired by hand.
export function fakeMap(window, { center = [-1.8, 51.4], zoom = 14 } = {}) {
  const handlers = {};
  const sources = {};
  const layers = {};
  const container = window.document.createElement('div');
  const canvas = window.document.createElement('canvas');
  canvas.className = 'maplibregl-canvas';
  container.appendChild(canvas);
  window.document.body.appendChild(container);
  let dblClick = true;
  const map = {
    sources, layers, container, canvas, center: { lng: center[0], lat: center[1] }, zoom, terrain: null, terrainElevation: null,
    eased: [],
    on(type, fn) { (handlers[type] = handlers[type] || []).push(fn); return map; },
    once(type, fn) { const wrap = (e) => { map.off(type, wrap); fn(e); }; return map.on(type, wrap); },
    loaded: () => false,
    off(type, fn) { handlers[type] = (handlers[type] || []).filter((f) => f !== fn); return map; },
    fire(type, event = {}) { (handlers[type] || []).forEach((fn) => fn({ type, ...event })); },
    isStyleLoaded: () => true,
    getSource: (id) => sources[id],
    addSource(id, def) { sources[id] = { ...def, setData(d) { this.data = d; } }; },
    getLayer: (id) => layers[id],
    addLayer(layer) { layers[id(layer)] = { ...layer, layout: { ...(layer.layout || {}) } }; },
    setLayoutProperty(lid, name, value) { layers[lid].layout[name] = value; },
    getLayoutProperty: (lid, name) => layers[lid].layout[name],
    getCenter: () => map.center,
    getZoom: () => map.zoom,
    getContainer: () => container,
    getCanvas: () => canvas,
    getCanvasContainer: () => container,
    getTerrain: () => map.terrain,
    queryTerrainElevation: () => map.terrainElevation,
    isMoving: () => false,
    easeTo(options) { map.eased.push(options); },
    project: ([lon, lat]) => ({ x: 500 + (lon - map.center.lng) * 1000, y: 400 - (lat - map.center.lat) * 1000 }),
    unproject: ([x, y]) => ({ lng: map.center.lng + (x - 500) / 1000, lat: map.center.lat - (y - 400) / 1000 }),
    doubleClickZoom: { isEnabled: () => dblClick, enable() { dblClick = true; }, disable() { dblClick = false; } },
    /** A click at map coordinates, as the renderer reports it. */
    clickAt(lon, lat) {
      const point = map.project([lon, lat]);
      map.fire('click', { point, lngLat: { lng: lon, lat } });
    },
    clickPx(x, y) {
      const ll = map.unproject([x, y]);
      map.fire('click', { point: { x, y }, lngLat: ll });
    },
  };
  const id = (layer) => layer.id;
  return map;
}
