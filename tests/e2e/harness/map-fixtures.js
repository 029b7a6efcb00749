// Tile fixtures for the map tests: street vector tiles cut from a small GeoJSON
// fixture around Savernake, flat-coloured relief tiles and terrarium elevation tiles.
import { deflateSync, crc32 } from 'node:zlib';
import geojsonvt from 'geojson-vt';
import vtpbf from 'vt-pbf';

const box = (w, s, e, n) => [[[w, s], [e, s], [e, n], [w, n], [w, s]]];
const feature = (type, coordinates, properties = {}) => ({ type: 'Feature', geometry: { type, coordinates }, properties });

// Street base map: enough of every source layer the street style reads to see it draw.
const STREET = {
  landcover: [feature('Polygon', box(-1.70, 51.37, -1.64, 51.41), { class: 'wood' })],
  landuse: [feature('Polygon', box(-1.74, 51.40, -1.71, 51.43), { class: 'residential' })],
  park: [],
  water: [feature('Polygon', box(-1.69, 51.385, -1.675, 51.395), {})],
  waterway: [feature('LineString', [[-1.80, 51.36], [-1.55, 51.42]], { class: 'river' })],
  building: [feature('Polygon', box(-1.7300, 51.4190, -1.7290, 51.4196), {})],
  transportation: [
    feature('LineString', [[-1.9, 51.39], [-1.4, 51.395]], { class: 'primary' }),
    feature('LineString', [[-1.675, 51.30], [-1.672, 51.50]], { class: 'minor' }),
    feature('LineString', [[-1.70, 51.38], [-1.65, 51.40]], { class: 'track' }),
  ],
  transportation_name: [feature('LineString', [[-1.9, 51.39], [-1.4, 51.395]], { name: 'A4' })],
  water_name: [feature('Point', [-1.682, 51.39], { name: 'Savernake Pond' })],
  mountain_peak: [],
  place: [
    feature('Point', [-1.7276, 51.4196], { class: 'town', name: 'Marlborough' }),
    feature('Point', [-1.66, 51.37], { class: 'village', name: 'Great Bedwyn' }),
  ],
};

const indexes = Object.fromEntries(Object.entries(STREET).map(([layer, features]) =>
  [layer, new geojsonvt({ type: 'FeatureCollection', features }, { maxZoom: 14, indexMaxZoom: 5, tolerance: 3, buffer: 64 })]));

/** One street tile as a Mapbox vector tile (an empty tile outside the fixture). */
export function streetTile(z, x, y) {
  const layers = {};
  for (const [name, index] of Object.entries(indexes)) {
    const tile = index.getTile(z, x, y);
    if (tile) layers[name] = tile;
  }
  return Buffer.from(vtpbf.fromGeojsonVt(layers, { version: 2 }));
}

/** The street service's tile description, pointing back at the fake server. */
export function streetTileJson(origin) {
  return {
    tilejson: '3.0.0', name: 'fixture', minzoom: 0, maxzoom: 14, scheme: 'xyz',
    tiles: [origin + '/planet/{z}/{x}/{y}.pbf'],
    vector_layers: Object.keys(STREET).map((id) => ({ id, fields: {} })),
  };
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])) >>> 0, 0);
  return Buffer.concat([head, data, crc]);
}

/** An RGBA PNG of the given size, each pixel from pixel(x, y) → [r, g, b, a]. */
export function png(size, pixel) {
  const raw = Buffer.alloc((size * 4 + 1) * size);
  for (let y = 0; y < size; y++) {
    const row = y * (size * 4 + 1);
    raw[row] = 0;
    for (let x = 0; x < size; x++) raw.set(pixel(x, y), row + 1 + x * 4);
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(size, 0);
  ihdr.writeUInt32BE(size, 4);
  ihdr[8] = 8; ihdr[9] = 6; ihdr[10] = 0; ihdr[11] = 0; ihdr[12] = 0;
  return Buffer.concat([
    Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]),
    chunk('IHDR', ihdr), chunk('IDAT', deflateSync(raw)), chunk('IEND', Buffer.alloc(0)),
  ]);
}

/** A relief tile: a flat colour with a diagonal hatch, so relief is easy to spot in pixels. */
export function reliefTile([r, g, b] = [90, 90, 90]) {
  return png(256, (x, y) => ((x + y) % 32 < 4 ? [r / 2, g / 2, b / 2, 255] : [r, g, b, 255]));
}

/** A terrarium elevation tile (512 px): a gentle ridge running north to south. */
export function terrainTile() {
  return png(512, (x) => {
    const v = 32768 + 100 + 80 * Math.sin((x / 512) * Math.PI);
    return [Math.floor(v / 256), Math.floor(v) % 256, 0, 255];
  });
}

/** Parses z/x/y from a plain path or a WMTS query (TILEMATRIX, TILECOL, TILEROW). */
export function tileOf(url) {
  const u = new URL(url, 'http://x');
  const q = u.searchParams;
  if (q.has('TILEMATRIX')) return { z: +q.get('TILEMATRIX'), x: +q.get('TILECOL'), y: +q.get('TILEROW') };
  const m = u.pathname.match(/\/(\d+)\/(\d+)\/(\d+)(?:\.\w+)?$/);
  return m ? { z: +m[1], x: +m[2], y: +m[3] } : null;
}
