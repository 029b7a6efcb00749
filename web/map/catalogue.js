// Relief source catalogue: every map source and layer the map core puts into its style.
// Loads after the coverage ring sets, `offline` and `api`, right before `app`.
//
// Page globals (read-only after start):
//   NATIONAL        the 15 national relief entries, in layer order:
//                   { id, name, bounds, minzoom?, maxzoom?, inside?(lng,lat,z,x,y), coverage?(z,x,y),
//                     availability?, knock?, clip?, blank?, offline?, attribution, tiles: [providerTemplate] }
//   PRO_AREAS       the 7 enhanced-view areas: { sfx, bounds, inside?(lng,lat), attribution, credit, printCredit? }
//   PRO_VIEWS       the 5 enhanced view names, in order
//   DEMO_SITES      demonstration sites: { key, center: [lng, lat], zoom, view, pitch: 0, bearing: 0, label }
//   ENGLAND_BOUNDS  [west, south, east, north] of England (CV.inEngland)
//
// CVCatalogue (frozen):
//   national, proAreas, views, demoSites, englandBounds   the lists above
//   site                       the service web address (licence references, links)
//   wmts(base, layer, matrixSet, style?, format?), wms(base, layers), imageServer(base, fn, format?)
//   inNorthFranceStrip(lng, lat), tileSouthEdge(z, y)
//   effectiveMinzoom(entry)    max(5, entry.minzoom)
//   areaAt(lng, lat)           the enhanced-view area holding the point strictly, or null
//   inEngland(lng, lat)        whether the point lies strictly inside England's box
//   sources                    { id: renderer source } in style order: ofm, sat?, national…, pro…, sm, dem-mt
//   layers                     { base, sat, national, pro, hybrid, monuments, labels, monumentLabels }:
//                              layer lists per group, bottom to top (sat is [] without a satellite source;
//                              monuments = sm-fill, sm-line; monumentLabels = sm-label)
//   layerGroups()              the same groups as id lists, with `street` = the base group's ids
//   proLayerIds                the 35 ids "pro-" + view + sfx, view order then area order
//   hasSatellite               whether a `sat` source exists
//   streetTileJson             the street-map service's tile description (TileJSON) address
//   glyphs                     the absolute glyph URL template
//   wrap(id, template, raster, inside, options)
//                              a source's tile URL through the tile scheme, or the template without it
//   style()                    a fresh complete style (version 8) with every source and layer in order
(() => {
  'use strict';

  const config = window.CORVANE || {};
  const origins = config.origins || {};
  const { record, parts } = window.CVUtil.module('CVCatalogue');
  const street = parts.streetStyle;
  const api = window.CVApi;

  const origin = (name) => (typeof origins[name] === 'string' ? origins[name].replace(/\/+$/, '') : '');
  const SITE = (typeof config.site === 'string' && config.site ? config.site : 'https://corvane.app').replace(/\/+$/, '');
  const SITE_HOST = SITE.replace(/^[a-z]+:\/\//i, '');

  // ---- URL builders --------------------------------------------------------

  function wmts(base, layer, matrixSet, style = 'normal', format = 'image/png') {
    return `${base}?SERVICE=WMTS&REQUEST=GetTile&VERSION=1.0.0&LAYER=${layer}&STYLE=${style}` +
      `&TILEMATRIXSET=${matrixSet}&TILEMATRIX={z}&TILEROW={y}&TILECOL={x}&FORMAT=${format}`;
  }

  function wms(base, layers) {
    return `${base}${base.includes('?') ? '&' : '?'}SERVICE=WMS&VERSION=1.3.0&REQUEST=GetMap&LAYERS=${layers}` +
      '&STYLES=&CRS=EPSG:3857&BBOX={bbox-epsg-3857}&WIDTH=256&HEIGHT=256&FORMAT=image/png&TRANSPARENT=true';
  }

  function imageServer(base, rasterFunction, format = 'png') {
    return `${base}/exportImage?bbox={bbox-epsg-3857}&bboxSR=3857&imageSR=3857&size=256,256&format=${format}` +
      `&f=image&renderingRule=${encodeURIComponent(JSON.stringify({ rasterFunction }))}`;
  }

  // ---- Coverage predicates, looked up when called --------------------------

  // A ring-set predicate that is missing answers "not covered".
  const ringTest = (name) => (lng, lat) => {
    const test = window[name];
    return typeof test === 'function' && test(lng, lat) === true;
  };

  // Without the France tile index every tile is asked for; IGN answers "no data" itself.
  function franceCoverage(z, x, y) {
    const index = window.CVFranceCoverage;
    return !index || typeof index.intersects !== 'function' || index.intersects(z, x, y);
  }

  // ---- North-France strip --------------------------------------------------
  // France comes from two pairs of layers: the main pair everywhere except the strip
  // along the Belgian border, and the "-nord" pair for it.
  const STRIP_SOUTH = 49.75;

  function inNorthFranceStrip(lng, lat) {
    return lat >= STRIP_SOUTH && lng >= 1.6 && lng <= 4.3;
  }

  function tileSouthEdge(z, y) {
    return 180 / Math.PI * Math.atan(Math.sinh(Math.PI * (1 - 2 * (y + 1) / Math.pow(2, z))));
  }

  const franceMain = (lng, lat) => !inNorthFranceStrip(lng, lat);
  const franceNorth = (lng, lat, z, x, y) => inNorthFranceStrip(lng, lat) || tileSouthEdge(z, y) >= STRIP_SOUTH;

  // ---- National relief -----------------------------------------------------

  const IGN_ALTI = 'IGN RGE ALTI (Licence Ouverte 2.0) · Selection: IGN ADMIN EXPRESS COG 2026 (Licence Ouverte 2.0)';
  const IGN_HD = 'IGN LiDAR HD (Licence Ouverte 2.0) · Selection: IGN ADMIN EXPRESS COG 2026 (Licence Ouverte 2.0)';
  const FRANCE_BOUNDS = [-5.2, 41.3, 9.6, 49.75];
  const FRANCE_NORD_BOUNDS = [1.6, 49.75, 4.3, 51.1];
  const ign = `${origin('ign')}/wmts`;
  const altiTemplate = wmts(ign, 'IGNF_ELEVATION.ELEVATIONGRIDCOVERAGE.SHADOW', 'PM_6_17');
  const hdTemplate = wmts(ign, 'IGNF_LIDAR-HD_MNT_ELEVATION.ELEVATIONGRIDCOVERAGE.SHADOW', 'PM_0_18');
  const altiOptions = { coverage: franceCoverage, availability: 'ign-wmts', knock: 'paintedWhite' };
  const hdOptions = { coverage: franceCoverage, availability: 'ign-wmts' };

  // England's box: its national layer, its enhanced-view area, and the page's test for England.
  const ENGLAND_BOUNDS = Object.freeze([-6.42, 49.86, 1.77, 55.82]);
  const inEngland = (lng, lat) => Number.isFinite(lng) && Number.isFinite(lat)
    && lng > ENGLAND_BOUNDS[0] && lng < ENGLAND_BOUNDS[2] && lat > ENGLAND_BOUNDS[1] && lat < ENGLAND_BOUNDS[3];

  const national = (id, name, bounds, zooms, template, options, attribution) => Object.freeze(Object.assign(
    { id, name, bounds: Object.freeze(bounds) }, zooms, options, { attribution, tiles: Object.freeze([template]) }));

  const NATIONAL = Object.freeze([
    national('ea', 'England', ENGLAND_BOUNDS.slice(), {},
      wmts(`${origin('ea')}/spatialdata/lidar-composite-digital-terrain-model-dtm-1m/wmts`,
        'Lidar_Composite_Hillshade_DTM_1m', 'WebMercatorQuad', 'hillshade'),
      { blank: 16 }, '© Environment Agency copyright and/or database right 2022 (OGL v3)'),
    national('fr-alti', 'France', FRANCE_BOUNDS.slice(), { minzoom: 6, maxzoom: 17 }, altiTemplate,
      Object.assign({ inside: franceMain }, altiOptions), IGN_ALTI),
    national('fr-hd', 'France', FRANCE_BOUNDS.slice(), { minzoom: 10, maxzoom: 18 }, hdTemplate,
      Object.assign({ inside: franceMain }, hdOptions), IGN_HD),
    national('fr-alti-nord', 'France', FRANCE_NORD_BOUNDS.slice(), { minzoom: 6, maxzoom: 17 }, altiTemplate,
      Object.assign({ inside: franceNorth }, altiOptions), IGN_ALTI),
    national('fr-hd-nord', 'France', FRANCE_NORD_BOUNDS.slice(), { minzoom: 10, maxzoom: 18 }, hdTemplate,
      Object.assign({ inside: franceNorth }, hdOptions), IGN_HD),
    national('wallonia', 'Wallonia', [2.84, 49.49, 6.41, 50.82], {},
      wms(`${origin('wallonia')}/arcgis/services/RELIEF/WALLONIE_MNT_2021_2022_HILLSHADE/MapServer/WMSServer`, '0'),
      {}, 'SPW Relief de la Wallonie (CC BY 4.0)'),
    // basemap.at addresses its tiles row before column.
    national('austria', 'Austria', [9.53, 46.37, 17.16, 49.02], { maxzoom: 17 },
      `${origin('basemapAt')}/basemap/bmapgelaende/grau/google3857/{z}/{y}/{x}.jpeg`,
      { clip: 'austria' }, 'basemap.at (CC BY 4.0)'),
    national('bavaria', 'Bavaria', [8.97, 47.27, 13.84, 50.57], { minzoom: 7 },
      wms(`${origin('bavaria')}/od/wms/dgm/v1/relief`, 'by_relief_schraeglicht'),
      {}, 'Bayerische Vermessungsverwaltung (CC BY 4.0)'),
    national('nrw', 'North Rhine-Westphalia', [5.86, 50.32, 9.46, 52.53], {},
      wms(`${origin('nrw')}/geobasis/wms_nw_dgm-schummerung`, 'nw_dgm-schummerung_pan'),
      {}, 'Geobasis NRW (dl-de/zero-2.0)'),
    national('saxony', 'Saxony', [11.87, 50.17, 15.04, 51.69], {},
      wms(`${origin('saxony')}/wms_geosn_hoehe/guest`, 'relief_standard'),
      {}, 'GeoSN (dl-de/by-2.0)'),
    national('swiss', 'Switzerland', [5.95, 45.81, 10.5, 47.81], { maxzoom: 18 },
      `${origin('swisstopo')}/1.0.0/ch.swisstopo.swissalti3d-reliefschattierung/default/current/3857/{z}/{x}/{y}.png`,
      {}, '© swisstopo'),
    national('czechia', 'Czechia', [12.09, 48.55, 18.86, 51.06], {},
      imageServer(`${origin('cuzk')}/arcgis2/rest/services/dmr5g/ImageServer`, 'GrayscaleHillshade', 'png'),
      {}, '© ČÚZK'),
    national('norway', 'Norway', [4, 57.9, 31.2, 71.3], {},
      wms(`${origin('kartverket')}/skwms1/wms.hoyde-dtm-nhm-25833`, 'NHM_DTM_25833:skyggerelieff'),
      { offline: false }, '© Kartverket (CC BY 4.0)'),
    national('canada', 'Canada', [-141, 41.7, -52.6, 83.1], {},
      wms(`${origin('nrcan')}/wrapper/ogc/elevation-hrdem-mosaic`, 'dtm-hillshade'),
      {}, 'NRCan HRDEM (OGL – Canada)'),
    national('usgs', 'United States', [-179.9, 17.5, -64.5, 71.5], {},
      imageServer(`${origin('usgsElevation')}/arcgis/rest/services/3DEPElevation/ImageServer`,
        'Hillshade Multidirectional', 'png32'),
      {}, 'LiDAR: USGS 3DEP'),
  ]);

  const effectiveMinzoom = (entry) => Math.max(5, entry.minzoom || 0);

  // ---- Enhanced views ------------------------------------------------------

  const PRO_VIEWS = Object.freeze(['hillshade', 'detail', 'slrm', 'svf', 'combined']);
  const licence = (fragment) => `${SITE_HOST}/licences.html#${fragment}`;
  const area = (fields) => Object.freeze(Object.assign(fields, { bounds: Object.freeze(fields.bounds) }));
  const inUSLower48 = ringTest('inUSLower48');
  const inCanadaHRDEM = ringTest('inCanadaHRDEM');

  const PRO_AREAS = Object.freeze([
    area({
      sfx: '', bounds: ENGLAND_BOUNDS.slice(),
      attribution: 'Enhanced views from EA 1m DTM (OGL v3)',
      credit: 'LiDAR © Environment Agency (OGL v3), enhanced by Corvane',
      printCredit: 'LiDAR © Environment Agency (OGL v3).',
    }),
    area({
      sfx: '-us', bounds: [-125, 24, -66.9, 49.5], inside: inUSLower48,
      attribution: 'Enhanced views from USGS 3DEP',
      credit: 'LiDAR: USGS 3DEP, enhanced by Corvane',
      printCredit: 'Elevation: USGS 3D Elevation Program (3DEP), public domain.',
    }),
    area({
      sfx: '-nl', bounds: [3, 50.6, 7.5, 53.8], inside: ringTest('inNetherlands'),
      attribution: 'Enhanced views from AHN (CC0)',
      credit: 'Terrain: AHN (CC0), enhanced by Corvane',
    }),
    area({
      sfx: '-nz', bounds: [166, -47.5, 179, -34], inside: ringTest('inNewZealand'),
      attribution: 'Enhanced views from LINZ 1m DEM (CC BY 4.0)',
      credit: `Elevation: LINZ / Toitū Te Whenua and survey licensors (CC BY 4.0, ${licence('nz')}), ` +
        'enhanced by Corvane',
    }),
    area({
      // Canada's mosaic reaches into the lower 48; there the US views win.
      sfx: '-ca', bounds: [-141.5, 41, -52, 84], inside: (lng, lat) => !inUSLower48(lng, lat) && inCanadaHRDEM(lng, lat),
      attribution: 'Enhanced views from NRCan HRDEM (OGL – Canada)',
      credit: `Elevation: Natural Resources Canada (HRDEM). Contains information licensed under the Open Government ` +
        `Licence – Canada (${licence('ca')}), enhanced by Corvane`,
    }),
    area({
      sfx: '-dk', bounds: [7.5, 54.3, 15.8, 58], inside: ringTest('inDenmark'),
      attribution: 'Enhanced views from DHM/Terræn (Klimadatastyrelsen, CC BY 4.0)',
      credit: 'Licens CC BY 4.0, Dataejer: Klimadatastyrelsen, Data: DHM/Terræn, Kilde: dataforsyningen.dk ' +
        `(${licence('dk')}), enhanced by Corvane`,
    }),
    area({
      sfx: '-at', bounds: [9.3, 46.2, 17.4, 49.2], inside: ringTest('inAustria'),
      attribution: 'Enhanced views from BEV ALS-DGM 1 m (CC BY 4.0)',
      credit: `Geländemodell: BEV, ALS-DGM 1 m, CC BY 4.0, Daten verändert (${licence('at')}), enhanced by Corvane`,
    }),
  ]);

  /** The first area whose bounds hold the point strictly and whose outline accepts it. */
  function areaAt(lng, lat) {
    for (const candidate of PRO_AREAS) {
      const [west, south, east, north] = candidate.bounds;
      if (!(lng > west && lng < east && lat > south && lat < north)) continue;
      if (!candidate.inside || candidate.inside(lng, lat)) return candidate;
    }
    return null;
  }

  // ---- Demonstration sites -------------------------------------------------

  const demo = (key, lng, lat, zoom, view) =>
    Object.freeze({ key, center: Object.freeze([lng, lat]), zoom, view, pitch: 0, bearing: 0, label: `demo.${key}` });

  const DEMO_SITES = Object.freeze([
    demo('maiden', -2.4694, 50.6948, 15.2, 'combined'),
    demo('caesars', -0.24098, 51.42554, 16.3, 'combined'),
    demo('hambledon', -2.2224, 50.91299, 15, 'combined'),
    demo('oldsarum', -1.80431, 51.09318, 15.7, 'combined'),
    demo('avebury', -1.85418, 51.42852, 15.7, 'combined'),
    demo('hod', -2.20548, 50.89531, 15.6, 'combined'),
    demo('danebury', -1.53798, 51.13729, 15.9, 'combined'),
    demo('cissbury', -0.38197, 50.85977, 15.7, 'combined'),
    demo('grimes', 0.6738, 52.47619, 16, 'combined'),
    demo('wharram', -0.6905, 54.0697, 16.3, 'detail'),
    demo('savernake', -1.6745, 51.3925, 15.3, 'detail'),
    demo('serpent', -83.4302, 39.0253, 16, 'combined'),
    demo('newark', -82.4465, 40.0527, 15.6, 'combined'),
    demo('mesa', -108.4637, 37.168, 14.2, 'national'),
    demo('gergovie', 3.1236, 45.7106, 14.5, 'national'),
  ]);

  // ---- Renderer sources and layers -----------------------------------------

  // Tiles go through the tile scheme when it is loaded; else straight to the provider.
  function wrap(id, template, raster = true, inside = null, options = null) {
    const scheme = window.CVOffline;
    return scheme && typeof scheme.wrap === 'function' ? scheme.wrap(id, template, raster, inside || null, options) : template;
  }
  const tileUrl = (id, template, inside, options) => wrap(id, template, true, inside, options);

  const link = (href, text) => `<a href="${href}" target="_blank" rel="noopener">${text}</a>`;
  const FADE = 150;

  const sources = {};
  const layers = {
    base: street.base, sat: [], national: [], pro: [], hybrid: street.hybrid,
    monuments: [], labels: street.labels, monumentLabels: [],
  };

  // Street vector tiles: the tile scheme finds the real template in the TileJSON document.
  const streetTileJson = `${origin('street')}/planet`;
  sources.ofm = Object.assign(
    { type: 'vector', maxzoom: 14 },
    window.CVOffline ? { tiles: ['cvc://ofm/{z}/{x}/{y}'] } : { url: streetTileJson },
    { attribution: `${link('https://openfreemap.org', 'OpenFreeMap')} ` +
      `${link('https://www.openmaptiles.org/', '© OpenMapTiles')} ` +
      `Data from ${link('https://www.openstreetmap.org/copyright', 'OpenStreetMap')}` });

  // Satellite: keyed endpoint with a token; public server only outside production.
  // A token is only used when it has the form of one, so it cannot change the address.
  const token = typeof config.esriKey === 'string' && /^[A-Za-z0-9._-]+$/.test(config.esriKey) ? config.esriKey : '';
  let satTemplate = null;
  if (token) {
    satTemplate = `${origin('satKeyed')}/arcgis/rest/services/World_Imagery/MapServer/tile/{z}/{y}/{x}?token=${token}`;
  } else if (config.production !== true) {
    satTemplate = `${origin('satPublic')}/ArcGIS/rest/services/World_Imagery/MapServer/tile/{z}/{y}/{x}`;
  }
  if (satTemplate) {
    sources.sat = {
      type: 'raster', tiles: [satTemplate], tileSize: 256, maxzoom: 19,
      attribution: 'Powered by Esri · Imagery: Esri, Vantor, Earthstar Geographics and the GIS User Community',
    };
    layers.sat.push({ id: 'sat', type: 'raster', source: 'sat', layout: { visibility: 'none' } });
  }

  for (const entry of NATIONAL) {
    const minzoom = effectiveMinzoom(entry);
    const options = { minzoom };
    for (const key of ['knock', 'clip', 'blank', 'coverage', 'availability']) {
      if (entry[key] !== undefined) options[key] = entry[key];
    }
    sources[entry.id] = {
      type: 'raster', tiles: [tileUrl(entry.id, entry.tiles[0], entry.inside, options)], tileSize: 256,
      bounds: entry.bounds.slice(), minzoom, maxzoom: entry.maxzoom || 19, attribution: entry.attribution,
    };
    layers.national.push({
      id: entry.id, type: 'raster', source: entry.id, minzoom,
      paint: { 'raster-opacity': 0.85, 'raster-fade-duration': FADE },
    });
  }

  const proLayerIds = [];
  for (const view of PRO_VIEWS) {
    const template = api.proTemplate(view);
    for (const where of PRO_AREAS) {
      const id = `pro-${view}${where.sfx}`;
      proLayerIds.push(id);
      sources[id] = {
        type: 'raster', tiles: [tileUrl(id, template, where.inside)], tileSize: 256, minzoom: 14, maxzoom: 17,
        bounds: where.bounds.slice(), attribution: where.attribution,
      };
      layers.pro.push({
        id, type: 'raster', source: id, minzoom: 13.5,
        layout: { visibility: 'none' }, paint: { 'raster-fade-duration': FADE },
      });
    }
  }

  sources.sm = {
    type: 'geojson', data: { type: 'FeatureCollection', features: [] },
    attribution: 'Scheduled Monuments © Historic England (OGL v3)',
  };

  // Scheduled monuments: areas above the relief, names above the place names.
  const MONUMENT_RED = '#d93025';
  layers.monuments.push(
    { id: 'sm-fill', type: 'fill', source: 'sm', minzoom: 11, paint: { 'fill-color': MONUMENT_RED, 'fill-opacity': 0.18 } },
    { id: 'sm-line', type: 'line', source: 'sm', minzoom: 11, paint: { 'line-color': MONUMENT_RED, 'line-width': 2 } });
  layers.monumentLabels.push({
    id: 'sm-label', type: 'symbol', source: 'sm', minzoom: 14.5,
    layout: { 'text-field': ['get', 'Name'], 'text-size': 11, 'text-max-width': 12, 'text-font': ['NotoSans-Regular'] },
    paint: { 'text-color': '#fff', 'text-halo-color': MONUMENT_RED, 'text-halo-width': 1.5 },
  });

  sources['dem-mt'] = {
    type: 'raster-dem', encoding: 'terrarium', tileSize: 512, maxzoom: 15,
    tiles: [`${origin('terrain')}/{z}/{x}/{y}.webp`],
    attribution: link('https://mapterhorn.com/attribution', 'Terrain: Mapterhorn'),
  };

  // Glyph ranges are embedded with the page; the renderer needs an absolute address.
  const glyphs = `${new URL('vendor/fonts/', window.location.href).href}{fontstack}/{range}.pbf`;

  const LAYER_ORDER = ['base', 'sat', 'national', 'pro', 'hybrid', 'monuments', 'labels', 'monumentLabels'];

  /** A fresh copy of the whole style, so the renderer and callers can never change the catalogue. */
  function style() {
    const copy = (value) => JSON.parse(JSON.stringify(value));
    const fresh = { version: 8, glyphs, sources: {}, layers: [] };
    for (const id of Object.keys(sources)) fresh.sources[id] = copy(sources[id]);
    for (const group of LAYER_ORDER) for (const layer of layers[group]) fresh.layers.push(copy(layer));
    return fresh;
  }

  /** Layer ids per group; `street` names the street base style. */
  function layerGroups() {
    const groups = {};
    for (const group of LAYER_ORDER) groups[group] = layers[group].map((layer) => layer.id);
    groups.street = groups.base;
    return groups;
  }

  window.NATIONAL = NATIONAL;
  window.PRO_AREAS = PRO_AREAS;
  window.PRO_VIEWS = PRO_VIEWS;
  window.DEMO_SITES = DEMO_SITES;
  window.ENGLAND_BOUNDS = ENGLAND_BOUNDS;

  Object.freeze(Object.assign(record, {
    national: NATIONAL,
    proAreas: PRO_AREAS,
    views: PRO_VIEWS,
    demoSites: DEMO_SITES,
    englandBounds: ENGLAND_BOUNDS,
    inEngland,
    site: SITE,
    wmts, wms, imageServer,
    inNorthFranceStrip, tileSouthEdge, effectiveMinzoom, areaAt,
    sources, layers, layerGroups, proLayerIds: Object.freeze(proLayerIds),
    hasSatellite: !!sources.sat,
    streetTileJson,
    glyphs,
    wrap,
    style,
  }));
})();
