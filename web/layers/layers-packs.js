// Layer packs, part of the `layers` module: the descriptors of the built-in packs, in
// registration order. National relief packs follow the national list; the heritage,
// historic and private packs follow. Provider addresses come from the configuration.
(function () {
  'use strict';

  const { parts } = window.CVUtil.module('layers', { onWindow: false });

  const SNAPSHOT = '2026-11-07';
  const ATLAS = 'https://hillforts.arch.ox.ac.uk';
  const ATLAS_CITATION = 'Lock, G. and Ralston, I. 2017. Atlas of Hillforts of Britain and Ireland. [ONLINE] Available at: ' + ATLAS;
  const ITINERE_CITATION = 'de Soto, P., Pažout, A., Brughmans, T. and Prignano, L. 2024. Itiner-e: the digital atlas ' +
    'of ancient roads. https://itiner-e.org. CC BY 4.0; static edition, 2025. DOI 10.5281/zenodo.17122148';
  const CC_BY = 'https://creativecommons.org/licenses/by/4.0/';
  const CC_BY_SA = 'https://creativecommons.org/licenses/by-sa/4.0/';
  const OGL = 'https://www.nationalarchives.gov.uk/doc/open-government-licence/version/3/';
  const ETALAB = 'https://www.etalab.gouv.fr/licence-ouverte-open-licence/';
  const SWISS_TERMS = 'https://www.swisstopo.admin.ch/en/terms-of-use-free-geodata-and-geoservices';
  const DL_ZERO = 'https://www.govdata.de/dl-de/zero-2-0';

  const FRENCH_IDS = ['fr-alti', 'fr-alti-nord', 'fr-hd', 'fr-hd-nord'];
  const NATIONAL_COUNTRY = {
    ea: 'england', swiss: 'switzerland', usgs: 'unitedStates', austria: 'austria', czechia: 'czechia', norway: 'norway',
    canada: 'canada', wallonia: 'belgium', bavaria: 'germany', nrw: 'germany', saxony: 'germany',
  };

  /** The IGN Géoplateforme WMTS GetTile template, keys in the provider's documented order. */
  function ignTemplate(base, layer, format, matrixSet) {
    return base + '/wmts?SERVICE=WMTS&REQUEST=GetTile&VERSION=1.0.0&LAYER=' + layer + '&STYLE=normal&FORMAT=' + format +
      '&TILEMATRIXSET=' + matrixSet + '&TILEMATRIX={z}&TILEROW={y}&TILECOL={x}';
  }

  /**
   * Descriptors of every built-in pack. `origins` are the configuration's service origins,
   * `national` the national relief list, `nationalTiles(id)` the map's tile templates of a
   * national layer, `S` the pack texts (CVLayerStrings).
   */
  function builtIn({ origins = {}, national = [], nationalTiles = () => [], S }) {
    const origin = (name) => (typeof origins[name] === 'string' ? origins[name].replace(/\/+$/, '') : '');
    const text = (key) => S.text(key);
    const list = [];

    for (const entry of national) {
      const french = FRENCH_IDS.indexOf(entry.id) >= 0;
      const nameKey = french ? 'layers.layerNames.' + entry.id : 'layers.national.' + entry.id;
      const countryKey = 'layers.' + (french ? 'france' : NATIONAL_COUNTRY[entry.id] || 'worldwide');
      const licenceKey = 'layers.licences.' + entry.id.replace(/-nord$/, '');
      list.push({
        id: entry.id, name: text(nameKey), nameKey, country: text(countryKey), countryKey,
        attribution: entry.attribution, licence: text(licenceKey), licenceKey,
        kind: 'raster', offline: entry.offline !== false, bounds: entry.bounds.slice(),
        minzoom: Math.max(5, entry.minzoom || 0), maxzoom: entry.maxzoom || 19,
        source: { type: 'raster', tiles: nationalTiles(entry.id).slice(), tileSize: 256 },
        existing: true, defaultOn: true,
      });
    }

    const heritage = (fields) => Object.assign({ defaultOn: false, snapshot: SNAPSHOT }, fields);
    const density = (path) => ({ type: 'geojson', data: path, format: 'density-cells' });
    const ign = origin('ign');
    const swiss = origin('swisstopo');
    const nrw = origin('nrw');
    const cdn = origin('tiles') + '/layers/';
    const wmtsCapabilities = ign + '/wmts?SERVICE=WMTS&REQUEST=GetCapabilities';

    list.push(
      heritage({
        id: 'heat-monuments-en', nameKey: 'layers.heatName', countryKey: 'layers.england', unitKey: 'layers.englandUnit',
        attribution: 'England designations: © Historic England 2026. Contains Ordnance Survey data © Crown copyright and ' +
          'database right 2026. OGL 3.0.',
        licence: 'Open Government Licence v3', licenceUrl: OGL,
        kind: 'heat', offline: true, bounds: window.ENGLAND_BOUNDS.slice(), minzoom: 5, maxzoom: 12,
        source: density('heat/monuments-en.json'),
        sourceUrl: 'https://historicengland.org.uk/listing/the-list/data-downloads/',
      }),
      heritage({
        id: 'heat-sites-wales', nameKey: 'layers.walesHeatName', countryKey: 'layers.wales', unitKey: 'layers.walesUnit',
        attribution: 'This site data is from the National Monuments Record of Wales (NMRW), produced by the Royal Commission ' +
          'on the Ancient and Historical Monuments of Wales (RCAHMW). © Crown Database Right: RCAHMW, licensed under the ' +
          'Open Government Licence 3.0.',
        licence: 'Open Government Licence v3', licenceUrl: OGL,
        kind: 'heat', offline: true, bounds: [-5.6, 51.3, -2.5, 53.6], minzoom: 5, maxzoom: 12,
        source: density('heat/sites-wales.json'),
        sourceUrl: 'https://datamap.gov.wales/layers/geonode:rcahmw_nmrw_terrestrialsites_rcahmw_bng',
      }),
      heritage({
        id: 'hillforts', nameKey: 'layers.hillforts', countryKey: 'layers.britainIreland',
        noteKey: 'layers.hillfortNote', exportNoteKey: 'layers.hillfortExportNote',
        attribution: ATLAS_CITATION, licence: 'CC BY-SA 4.0', licenceUrl: CC_BY_SA,
        kind: 'vector', offline: true, bounds: [-11, 49.8, 2, 61], minzoom: 8, maxzoom: 17,
        source: { type: 'geojson', data: 'heat/hillforts.geojson' }, popup: 'hillfort',
        dataUrl: 'heat/hillforts.geojson', sourceUrl: ATLAS,
      }),
      heritage({
        id: 'roman-roads-gb', nameKey: 'layers.roadsGB', countryKey: 'layers.greatBritain',
        noteKey: 'layers.roadsGBNote', exportNoteKey: 'layers.roadsGBNote',
        attribution: ITINERE_CITATION, licence: 'CC BY 4.0', licenceUrl: CC_BY,
        // The shipped copy's own extent: it stops at the Forth (Cramond), so it claims nothing further north.
        kind: 'vector', geometry: 'line', offline: true, bounds: [-4.4, 50.5, 1.5, 56], minzoom: 7, maxzoom: 17,
        source: { type: 'geojson', data: 'heat/roman-roads-gb.geojson' }, popup: 'road',
        sourceUrl: 'https://doi.org/10.5281/zenodo.17122148',
      }),
      heritage({
        id: 'roman-roads-europe', nameKey: 'layers.roadsEurope', countryKey: 'layers.coveredEurope',
        noteKey: 'layers.roadsNote', exportNoteKey: 'layers.roadsNote',
        attribution: ITINERE_CITATION, licence: 'CC BY 4.0', licenceUrl: CC_BY,
        kind: 'vector', geometry: 'line', offline: false, bounds: [-6.5, 41, 19, 55.5], minzoom: 7, maxzoom: 17,
        source: { type: 'geojson', data: cdn + 'roman-roads-covered-europe.geojson' }, popup: 'road',
        remoteAsset: 'roman-roads-covered-europe.geojson', sourceUrl: 'https://doi.org/10.5281/zenodo.17122148',
      }),
      heritage({
        id: 'historic-fr-etat', nameKey: 'layers.etat', countryKey: 'layers.france', noteKey: 'layers.historicNote',
        attribution: 'IGN — Carte de l’état-major (1820–1866), Licence Ouverte 2.0', licence: 'Licence Ouverte 2.0',
        licenceUrl: ETALAB, kind: 'raster', offline: false, bounds: [-5.2, 41.3, 9.7, 51.2],
        minzoom: 6, maxzoom: 16, nativeMaxzoom: 15,
        source: { type: 'raster', tileSize: 256, tiles: [ignTemplate(ign, 'GEOGRAPHICALGRIDSYSTEMS.ETATMAJOR40', 'image/jpeg', 'PM_6_15')] },
        sourceUrl: wmtsCapabilities,
      }),
      heritage({
        id: 'historic-fr-cassini', nameKey: 'layers.cassini', countryKey: 'layers.france', noteKey: 'layers.historicNote',
        attribution: 'BnF / IGN — Carte de Cassini, Licence Ouverte 2.0', licence: 'Licence Ouverte 2.0',
        licenceUrl: ETALAB, kind: 'raster', offline: false, bounds: [-5.2, 41.3, 9.7, 51.2],
        minzoom: 6, maxzoom: 15, nativeMaxzoom: 14,
        source: { type: 'raster', tileSize: 256, tiles: [ignTemplate(ign, 'BNF-IGNF_GEOGRAPHICALGRIDSYSTEMS.CASSINI', 'image/png', 'PM_6_14')] },
        sourceUrl: wmtsCapabilities,
      }),
      heritage({
        id: 'historic-ch-siegfried', nameKey: 'layers.siegfried', countryKey: 'layers.switzerland', noteKey: 'layers.historicNote',
        attribution: '©swisstopo', licence: 'swisstopo geodata terms of use', licenceUrl: SWISS_TERMS,
        kind: 'raster', offline: false, bounds: [5.14, 45.39, 11.48, 48.24], minzoom: 0, maxzoom: 18, nativeMaxzoom: 17,
        source: { type: 'raster', tileSize: 256, tiles: [swiss + '/1.0.0/ch.swisstopo.hiks-siegfried/default/{year}/3857/{z}/{x}/{y}.png'] },
        yearDimension: true, defaultYear: '1949', sourceUrl: SWISS_TERMS,
      }),
      heritage({
        id: 'historic-ch-dufour', nameKey: 'layers.dufour', countryKey: 'layers.switzerland', noteKey: 'layers.historicNote',
        attribution: '©swisstopo', licence: 'swisstopo geodata terms of use', licenceUrl: SWISS_TERMS,
        kind: 'raster', offline: false, bounds: [5.14, 45.39, 11.48, 48.24], minzoom: 0, maxzoom: 19, nativeMaxzoom: 18,
        source: { type: 'raster', tileSize: 256, tiles: [swiss + '/1.0.0/ch.swisstopo.hiks-dufour/default/current/3857/{z}/{x}/{y}.png'] },
        sourceUrl: swiss + '/EPSG/3857/1.0.0/WMTSCapabilities.xml',
      }),
      heritage({
        id: 'historic-de-nrw', nameKey: 'layers.uraufnahme', countryKey: 'layers.germany', noteKey: 'layers.historicNote',
        attribution: 'Geobasis NRW — Preußische Uraufnahme 1836–1850', licence: 'dl-de/zero-2.0', licenceUrl: DL_ZERO,
        kind: 'raster', offline: false, bounds: [5.86, 50.3, 9.46, 52.54], minzoom: 12, maxzoom: 18, nativeMaxzoom: 17,
        source: {
          type: 'raster', tileSize: 256,
          tiles: [nrw + '/geobasis/wms_nw_uraufnahme?SERVICE=WMS&REQUEST=GetMap&VERSION=1.1.1&LAYERS=nw_uraufnahme_rw&STYLES=' +
            '&FORMAT=image/png&TRANSPARENT=TRUE&SRS=EPSG:3857&WIDTH=256&HEIGHT=256&BBOX={bbox-epsg-3857}'],
        },
        sourceUrl: nrw + '/geobasis/wms_nw_uraufnahme?SERVICE=WMS&REQUEST=GetCapabilities',
      }),
      {
        id: 'heat-finds', nameKey: 'layers.findsName', countryKey: 'layers.worldwide',
        attributionKey: 'layers.findsCredit', licenceKey: 'layers.privateLicence',
        kind: 'heat', offline: true, bounds: [-180, -85, 180, 85], minzoom: 5, maxzoom: 14, defaultOn: false,
        source: { type: 'geojson', data: { type: 'FeatureCollection', features: [] }, localFinds: true },
      }
    );

    // Texts of the key fields, in British English; the registry shows them in the current language.
    const FIELDS = ['name', 'country', 'note', 'unit', 'exportNote', 'licence', 'attribution'];
    for (const d of list) {
      for (const f of FIELDS) if (d[f] === undefined && d[f + 'Key']) d[f] = text(d[f + 'Key']);
    }
    return list;
  }

  const cdn = (origins) => (typeof (origins || {}).tiles === 'string' ? origins.tiles.replace(/\/+$/, '') : '') + '/layers/';

  Object.assign(parts, { builtIn, cdn });
})();
