// Information sheets (module `info`), part 1 of 2: what the two sheets say. The rules sheet
// follows the legal area at the map centre; the data sheet credits only what this copy
// carries: the catalogue's relief, the packs it offers, the search files' own sources and
// the monument data when present. Each builder returns the sheet's HTML.
(function () {
  'use strict';

  const { parts } = window.CVUtil.module('CVInfo', { onWindow: false });
  const { later, colon } = window.CVUtil;

  const i18n = () => window.CVI18n;
  const t = (key, params) => window.CVUtil.t(key, params);
  const esc = (value) => String(value === undefined || value === null ? '' : value)
    .replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c]);
  const html = (key, params) => (i18n() ? i18n().html(key, params) : esc(key));
  const raw = (text) => (i18n() ? i18n().raw(text) : text);
  const anchor = (href, text) => `<a href="${esc(href)}" target="_blank" rel="noopener">${esc(text)}</a>`;

  // ---- legal area -------------------------------------------------------------------------

  const test = (name, lng, lat) => {
    const fn = window[name];
    return typeof fn === 'function' && fn(lng, lat) === true;
  };
  // A border test that is missing counts as near the border, the careful answer.
  const near = (name, lng, lat) => typeof window[name] !== 'function' || window[name](lng, lat) === true;
  const strictlyIn = (box, lng, lat) => lng > box[0] && lng < box[2] && lat > box[1] && lat < box[3];

  /** The country from the coverage outlines, for a page without the area note. */
  function areaFromOutlines(lng, lat) {
    if (strictlyIn([166, -47.5, 179, -34], lng, lat) || strictlyIn([-177.5, -44.7, -175.5, -43.3], lng, lat)) return 'nz';
    if (lng >= -142 && lng <= -52 && lat >= 41 && lat <= 84 && !test('inUSLower48', lng, lat)
      && (test('inCanadaLand', lng, lat) || test('inCanadaHRDEM', lng, lat))) return 'ca';
    if (test('inDenmark', lng, lat)) return near('nearAbroadDK', lng, lat) ? 'dkb' : 'dk';
    if (test('inAustria', lng, lat)) return near('nearAbroadAT', lng, lat) ? 'atb' : 'at';
    if (test('inNetherlands', lng, lat)) {
      return strictlyIn([4.88, 51.41, 4.99, 51.48], lng, lat) || near('nearAbroadNL', lng, lat) ? 'border' : 'nl';
    }
    return '';
  }

  const AREAS = new Set(['nl', 'nz', 'ca', 'caus', 'dk', 'dkb', 'at', 'atb', 'border']);

  /** The legal area at a point: the area note's answer when it is loaded, else the outlines'. */
  function legalArea(lng, lat) {
    if (!Number.isFinite(lng) || !Number.isFinite(lat)) return '';
    const named = later('CVLegalArea');
    const code = typeof named === 'function' ? named(lng, lat) : areaFromOutlines(lng, lat);
    return AREAS.has(code) ? code : '';
  }

  // ---- rules sheet ------------------------------------------------------------------------

  const LINKS = {
    nhle: ['https://historicengland.org.uk/listing/the-list/', 'National Heritage List'],
    cadw: ['https://cadw.gov.wales/advice-support/cof-cymru', 'Cadw'],
    hes: ['https://portal.historicenvironment.scot/', 'Historic Environment Scotland'],
    dfc: ['https://www.communities-ni.gov.uk/topics/historic-environment', 'DfC Historic Environment Division'],
    act: ['https://www.gov.uk/treasure', 'Treasure Act 1996'],
    pas: ['https://finds.org.uk/', 'Portable Antiquities Scheme'],
    code: ['https://finds.org.uk/guides/detecting-guidance/code-of-practice-for-responsible-metal-detecting',
      'Code of Practice for Responsible Metal Detecting'],
    countryside: ['https://www.gov.uk/government/publications/the-countryside-code', 'Countryside Code'],
    rce: ['https://www.cultureelerfgoed.nl/onderwerpen/archeologische-vondsten-melden', 'Rijksdienst voor het Cultureel Erfgoed (RCE)'],
    pan: ['https://www.portable-antiquities.nl/', 'PAN (Portable Antiquities of the Netherlands)'],
    hnz: ['https://www.heritage.org.nz/', 'Heritage New Zealand Pouhere Taonga'],
    mch: ['https://www.mch.govt.nz/our-work/protected-objects/taonga-tuturu', 'Manatū Taonga, the Ministry for Culture and Heritage'],
    pc: ['https://parks.canada.ca/', 'Parks Canada'],
    slks: ['https://slks.dk/metaldetektor/', 'Slots- og Kulturstyrelsen'],
    kak: ['https://kulturarvskortet.dk/', 'Kulturarvskortet'],
    bda: ['https://www.bda.gv.at/service/archaeologie.html', 'Bundesdenkmalamt'],
  };
  const linkParams = () => {
    const out = {};
    for (const [name, [href, text]] of Object.entries(LINKS)) out[name] = raw(anchor(href, text));
    return out;
  };
  const rule = (key) => `<li>${html(key, linkParams())}</li>`;

  // A copy without England's monument data must not say they are on the map.
  const monumentsKey = () => (later('CVMonuments') ? 'rules.monuments' : 'rules.monumentsMissing');

  /** The rule keys of the list for a legal area, or null for the United States sheet. */
  function ruleKeys(area, inUS) {
    if (area) {
      const middle = {
        caus: ['rules.border.caus', 'rules.ca', 'history.rules'],
        dkb: ['rules.border.dk', 'rules.dk'],
        atb: ['rules.border.at', 'rules.at'],
        dk: ['rules.dk'], at: ['rules.at'], border: ['rules.border'], ca: ['rules.ca'], nl: ['rules.nl'], nz: ['rules.nz'],
      }[area];
      return ['rules.permission', ...middle, 'rules.lidar'];
    }
    if (inUS) return null;
    return ['rules.permission', monumentsKey(), 'rules.treasure', 'rules.codes', 'rules.lidar'];
  }

  const okButton = () => `<button type="button" id="infoOk" class="info-ok">${html('rules.ok')}</button>`;
  const title = (text) => `<h2 id="infoTitle">${text}</h2>`;

  /** The rules sheet for a map centre [lng, lat]. */
  function rulesSheet(centre) {
    const [lng, lat] = centre;
    const area = legalArea(lng, lat);
    const keys = ruleKeys(area, test('inUSLower48', lng, lat));
    if (!keys) {
      return title(`${html('rules.title')} · ${html('layers.unitedStates')}`)
        + `<p>${html('history.rules')}</p><p>${html('history.confidence')}</p>${okButton()}`;
    }
    return `${title(html('rules.title'))}<ol class="info-rules">${keys.map(rule).join('')}</ol>${okButton()}`;
  }

  // ---- data sheet -------------------------------------------------------------------------

  const OGL = 'https://www.nationalarchives.gov.uk/doc/open-government-licence/version/3/';
  const ODBL = 'https://opendatacommons.org/licenses/odbl/';
  const CC_BY = 'https://creativecommons.org/licenses/by/4.0/';

  // The enhanced views are computed by this program's relief engine: England from the
  // Environment Agency's 1 m model, every other area from the terrain tiles the 3D map uses.
  const ENGLAND_ENHANCED = 'England, computed by Corvane from the Environment Agency LiDAR Composite DTM 1m; '
    + '© Environment Agency copyright and/or database right (Open Government Licence v3).';
  const AREA_NAMES = { '-us': 'United States (lower 48)', '-nl': 'Netherlands', '-nz': 'New Zealand', '-ca': 'Canada',
    '-dk': 'Denmark', '-at': 'Austria' };
  const terrainEnhanced = (names) => `${names.join(', ')}, and England where its 1 m model has no data, computed by Corvane `
    + `from the ${anchor('https://mapterhorn.com/attribution', 'Mapterhorn')} terrain tiles (a global model with finer national `
    + 'models in some countries; each source and its licence are listed by Mapterhorn).';

  // The software this copy contains: the page's renderer and font, and the program's libraries.
  const SOFTWARE = [
    ['MapLibre GL JS', 'BSD 3-Clause'],
    ['Noto Sans', 'SIL Open Font License 1.1'],
    ['GTK 4', 'LGPL 2.1 or later'],
    ['WebKitGTK', 'LGPL 2.1 and BSD 2-Clause'],
    ['libsoup', 'LGPL 2.1 or later'],
    ['GDAL', 'MIT'],
    ['libwebp', 'BSD 3-Clause'],
    ['Brotli', 'MIT'],
    ['OpenSSL', 'Apache 2.0'],
    ['JSON for Modern C++ (nlohmann/json)', 'MIT'],
  ];

  const LICENCE_NAMES = { 'OGL-UK-3.0': 'Open Government Licence v3', 'CC-BY-4.0': 'CC BY 4.0', 'CC-BY-SA-4.0': 'CC BY-SA 4.0' };

  const item = (name, text) => `<li><b>${esc(name)}${colon()}</b> ${esc(text)}</li>`;
  const list = (items) => (items.length ? `<ul>${items.join('')}</ul>` : '');
  const heading = (text) => `<h3>${text}</h3>`;

  function nationalItems(national) {
    const seen = new Set();
    const out = [];
    for (const entry of national || []) {
      if (!entry || seen.has(entry.attribution)) continue;
      seen.add(entry.attribution);
      out.push(item(entry.name, entry.attribution));
    }
    return out;
  }

  // Packs credited here: offered ones that are neither national relief nor the user's own finds.
  function packItems(layers) {
    if (!layers || !Array.isArray(layers.registry)) return [];
    return layers.registry.filter((d) => !d.existing && !(d.source && d.source.localFinds) && layers.available(d)).map((d) => {
      let text = `<li><b>${esc(d.name)}${colon()}</b> ${esc(d.attribution)} · ${esc(d.licence)}`;
      if (d.snapshot) text += ` · ${esc(t('layers.snapshot'))} ${esc(d.snapshot)}`;
      text += '.';
      if (d.sourceUrl) text += ` ${anchor(d.sourceUrl, t('layers.sourceLink'))}`;
      if (d.licenceUrl) text += ` ${anchor(d.licenceUrl, d.licence)}`;
      if (d.dataUrl) text += ` <span data-info-export="${esc(d.id)}"></span>`;
      if (d.note) text += ` <span class="info-note">${esc(d.note)}</span>`;
      return `${text}</li>`;
    });
  }

  /** One item per source a search file names: its name, release, credit lines and licence. */
  function searchSourceItems(files) {
    const out = [];
    for (const file of files || []) {
      for (const source of (file && Array.isArray(file.sources) ? file.sources : [])) {
        if (!source || typeof source.name !== 'string') continue;
        const credit = Array.isArray(source.attribution) ? source.attribution.join(' ') : '';
        const licence = LICENCE_NAMES[source.licence] || source.licence || '';
        const release = source.release ? ` (${source.release})` : '';
        out.push(item(source.name + release, [credit, licence].filter(Boolean).join(' · ')));
      }
    }
    return out;
  }

  function monumentDate(value) {
    const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(String(value || ''));
    if (!m || !i18n()) return String(value || '');
    // The stored calendar date, whatever the device's time zone.
    return i18n().date(new Date(Date.UTC(+m[1], +m[2] - 1, +m[3])), { day: 'numeric', month: 'long', year: 'numeric', timeZone: 'UTC' });
  }

  /**
   * The data sheet. `context`: centre [lng, lat], catalogue (CVCatalogue), layers (CV.layers),
   * monuments (CVMonuments), searchFiles (the place and heritage indexes), online (API configured).
   */
  function dataSheet(context) {
    const { centre = [0, 0], catalogue = {}, layers = null, monuments = null, searchFiles = [], online = false } = context || {};
    const blocks = [title(html('data.title')), `<p>${html('data.intro')}</p>`];
    if (test('inUSLower48', centre[0], centre[1])) blocks.push(heading(html('history.confidenceTitle')), `<p>${html('history.confidence')}</p>`);

    blocks.push(heading(html('data.national')), list(nationalItems(catalogue.national)));
    const areas = catalogue.proAreas || [];
    const enhanced = [];
    if (areas.some((a) => a.sfx === '')) enhanced.push(`<li>${esc(ENGLAND_ENHANCED)}</li>`);
    const elsewhere = areas.map((a) => AREA_NAMES[a.sfx]).filter(Boolean);
    if (elsewhere.length) enhanced.push(`<li>${terrainEnhanced(elsewhere)}</li>`);
    if (enhanced.length) blocks.push(heading(html('data.pro')), list(enhanced));

    if (monuments) {
      blocks.push(heading(html('data.protected')),
        list(['<li>Scheduled Monuments from the National Heritage List for England: © Historic England. '
          + 'Contains Ordnance Survey data © Crown copyright and database right (Open Government Licence v3).</li>']),
        `<p class="info-small">${html('data.monuments', { count: Number(monuments.count) || 0, date: monumentDate(monuments.date) })}</p>`);
    }

    const packs = packItems(layers);
    if (packs.length) blocks.push(heading(html('layers.creditsTitle')), list(packs));

    const maps = [`<li>Base map: ${anchor('https://openfreemap.org', 'OpenFreeMap')}, © OpenMapTiles, data © OpenStreetMap contributors (ODbL).</li>`];
    if (catalogue.hasSatellite) {
      maps.push('<li>Satellite and Hybrid: Powered by Esri. Imagery: Esri, Vantor, Earthstar Geographics and the GIS User Community.</li>');
    }
    maps.push(`<li>3D terrain: ${anchor('https://mapterhorn.com/attribution', 'Mapterhorn')} and its elevation sources.</li>`);
    blocks.push(heading(html('data.maps')), `<ul>${maps.join('')}</ul>`);

    const search = searchSourceItems(searchFiles);
    if (online) search.push('<li><b>Online search:</b> Photon by komoot, data © OpenStreetMap contributors (ODbL); OpenStreetMap objects from links looked up with Nominatim.</li>');
    search.push('<li>Plus Codes: the Open Location Code method (Apache 2.0).</li>');
    blocks.push(heading(html('data.search')), `<ul>${search.join('')}</ul>`);

    blocks.push(heading(html('data.software')), list(SOFTWARE.map(([name, licence]) => item(name, licence))));

    const register = `${String(catalogue.site || 'https://corvane.app').replace(/\/+$/, '')}/licences.html`;
    blocks.push(`<p class="info-small">${html('data.licences')} ${anchor(OGL, 'Open Government Licence v3')} · ${anchor(ODBL, 'ODbL')}`
      + ` · ${anchor(CC_BY, 'CC BY 4.0')}. ${html('data.register')} ${anchor(register, register.replace(/^https?:\/\//, ''))}</p>`);
    return blocks.join('');
  }

  Object.assign(parts, { legalArea, areaFromOutlines, ruleKeys, rulesSheet, dataSheet, searchSourceItems });
})();
