// A page for the search box's unit tests: the form, the translation runtime and
// the search box's files, over a scripted CVSearch and a recording map.
import { loadPage } from '../page-env.js';

const HTML = `
<div id="map"></div>
<form id="search" role="search"><input id="q" type="search"></form>
<input id="searchOnline" type="checkbox">`;

export const SCRIPTS = ['i18n/en-GB.js', 'i18n/cy.js', 'i18n/fr.js', 'i18n/de.js', 'i18n/nl.js', 'i18n/es.js',
  'i18n/search-i18n.js', 'i18n/i18n.js', 'search/search-ui-parts.js', 'search/search-ui-pin.js', 'search/search-ui-view.js', 'search/search-ui.js'];

function norm(text) {
  return String(text).toLowerCase().normalize('NFKD').replace(/[\u0300-\u036f]/g, '').replace(/['’]/g, '')
    .replace(/[^a-z0-9]+/g, ' ').trim();
}

function km([lon1, lat1], [lon2, lat2]) {
  const r = Math.PI / 180;
  const a = Math.sin(((lat2 - lat1) * r) / 2) ** 2
    + Math.cos(lat1 * r) * Math.cos(lat2 * r) * Math.sin(((lon2 - lon1) * r) / 2) ** 2;
  return 2 * 6371.0088 * Math.asin(Math.sqrt(a));
}

/** A value of the page's realm as a plain value of the test's. */
export const plain = (value) => JSON.parse(JSON.stringify(value));

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** Polls until `check()` is truthy (2 s at most) and returns its value. */
export async function until(check, what = 'condition') {
  for (let i = 0; i < 200; i++) {
    const value = check();
    if (value) return value;
    await sleep(10);
  }
  throw new Error(`timed out waiting for ${what}`);
}

/**
 * Opens the page. `answers.suggest(text, options)`, `answers.online(text)` and
 * `answers.resolve(item)` give each call's answer (a value, or a promise).
 */
export function searchPage({ answers = {}, storage = {}, api = 'http://api.test', url, reducedMotion = false, lang = 'en-GB' } = {}) {
  const calls = { suggest: [], online: [], resolve: [], fly: [], picked: [], toast: [], layers: [], markers: [], warm: 0 };
  const window = loadPage(SCRIPTS, {
    url,
    html: HTML,
    before(w) {
      w.localStorage.setItem('cv.lang', lang);
      // The place index's pack texts the box shows, for a checkout without them.
      w.CV_I18N_TABLES = [{
        single: {
          'en-GB': {
            'search.placeholder': 'Search a place, postcode or lat, lon', 'search.suggestions': 'Search suggestions',
            'search.unavailable': 'Search data unavailable', 'search.none': 'No matches for “{q}”'
          }
        }
      }];
      for (const [key, value] of Object.entries(storage)) w.localStorage.setItem(key, value);
      w.CORVANE = { api };
      w.matchMedia = (q) => ({ matches: reducedMotion && /reduced-motion/.test(q), addEventListener() {} });
      const layers = new Map();
      w.CV = {
        map: {
          getCenter: () => ({ lng: -1.8, lat: 51.1 }),
          getZoom: () => 9,
          isStyleLoaded: () => true,
          on() {},
          flyTo: (o) => calls.fly.push(o),
          getCanvas: () => Object.assign(w.document.getElementById('map'), { tabIndex: 0 }),
          addSource: (id, source) => layers.set(`source:${id}`, source),
          addLayer: (layer) => { layers.set(`layer:${layer.id}`, layer); calls.layers.push(layer); },
          getLayer: (id) => layers.get(`layer:${id}`),
          getSource: (id) => layers.get(`source:${id}`),
          removeLayer: (id) => layers.delete(`layer:${id}`),
          removeSource: (id) => layers.delete(`source:${id}`)
        },
        placePicked: (name) => calls.picked.push(name),
        toast: (m) => calls.toast.push(typeof m === 'function' ? m() : m)
      };
      w.maplibregl = {
        Marker: class {
          constructor({ element }) { this.element = element; }
          setLngLat(p) { this.at = p; return this; }
          addTo() { calls.markers.push(this); w.document.body.appendChild(this.element); return this; }
          remove() { this.element.remove(); this.removed = true; }
        }
      };
      w.OSGrid = { toLonLat: (e, n) => [e / 1e5 - 6, n / 1e5 + 49] };
      w.CVSearch = {
        norm,
        km,
        warm: () => { calls.warm++; },
        heritageCredits: async () => answers.credits || [],
        describe: (item) => item.sub || '',
        suggest: async (text, centre, options) => {
          calls.suggest.push({ text, final: options.final, recent: options.recent });
          return answers.suggest ? answers.suggest(text, options) : { items: [] };
        },
        online: async (text, centre, options) => {
          calls.online.push({ text, centre });
          return answers.online ? answers.online(text, options) : [];
        },
        resolve: async (item, options) => {
          calls.resolve.push(item);
          return answers.resolve ? answers.resolve(item, options) : { items: [] };
        }
      };
    }
  });
  const doc = window.document;
  const input = doc.getElementById('q');
  const page = {
    window, doc, input, calls,
    type(text) {
      input.value = text;
      input.dispatchEvent(new window.InputEvent('input', { bubbles: true, inputType: 'insertText' }));
    },
    key(key) { input.dispatchEvent(new window.KeyboardEvent('keydown', { key, bubbles: true, cancelable: true })); },
    enter() { doc.getElementById('search').dispatchEvent(new window.Event('submit', { bubbles: true, cancelable: true })); },
    titles: () => [...doc.querySelectorAll('#srch-list [role=option]')].map((o) => o.querySelector('.srch-title').textContent),
    message: () => doc.getElementById('srch-msg').textContent,
    open: () => !doc.getElementById('srch-pop').hidden,
    recents: () => JSON.parse(window.localStorage.getItem('cv.searchRecent') || 'null'),
    parts: () => window.CVUtil.module('CVSearch').parts
  };
  return page;
}

/** A place result item. */
export function place(title, lat = 51.1, lon = -1.8, extra = {}) {
  return Object.assign({ type: 'place', title, value: title, short: title, sub: 'Village', lat, lon, zoom: 14, kind: 'village' }, extra);
}
