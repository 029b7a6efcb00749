// The terrain status notice: which unavailable IGN tiles count, and what it says.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage, runScript } from '../page-env.js';

const LANGS = ['en-GB', 'cy', 'fr', 'de', 'nl', 'es'];

/** A stand-in map: a view over central France at zoom 13.4 with the French layers drawn. */
function fakeMap() {
  const handlers = {};
  const layers = { 'fr-hd': { visibility: 'visible', opacity: 0.85 }, 'fr-alti': { visibility: 'visible', opacity: 0.85 } };
  return {
    layers,
    zoom: 13.4,
    view: { w: 2.9, s: 45.6, e: 3.3, n: 45.8 },
    on(type, fn) { (handlers[type] = handlers[type] || []).push(fn); },
    fire(type) { for (const fn of handlers[type] || []) fn(); },
    getLayer(id) { return this.layers[id] ? { id } : undefined; },
    getLayoutProperty(id) { return this.layers[id].visibility; },
    getPaintProperty(id) { return this.layers[id].opacity; },
    getZoom() { return this.zoom; },
    getBounds() {
      const v = this.view;
      return { getWest: () => v.w, getSouth: () => v.s, getEast: () => v.e, getNorth: () => v.n };
    },
  };
}

function page() {
  const map = fakeMap();
  const window = loadPage(['i18n/i18n.js', 'tiles/offline-store.js', 'tiles/offline-fetch.js', 'tiles/offline-pixels.js', 'tiles/offline.js'], {
    languages: ['en-GB'],
    html: '<div id="terrainStatus" role="status" hidden></div><input type="checkbox" id="lidarOn" checked>',
  });
  window.CV = { map };
  window.NATIONAL = [
    { id: 'fr-alti', minzoom: 6, maxzoom: 17 },
    { id: 'fr-hd', minzoom: 10, maxzoom: 18 },
  ];
  runScript(window, 'tiles/terrain-status.js');
  const box = window.document.getElementById('terrainStatus');
  return { window, map, box, record: window.CVUtil.module('CVOffline').parts.recordAvailability };
}

// Zoom-14 tile holding the point (3.1, 45.7): the level drawn at map zoom 13.4.
const X = Math.floor(((3.1 + 180) / 360) * 2 ** 14);
const Y = Math.floor(((1 - Math.log(Math.tan((45.7 * Math.PI) / 180) + 1 / Math.cos((45.7 * Math.PI) / 180)) / Math.PI) / 2) * 2 ** 14);

test('the notice names the IGN sources of unavailable tiles drawn in the view', async (t) => {
  const { window, map, box, record } = page();
  t.after(() => window.happyDOM.close());
  assert.equal(box.hidden, true);
  record('fr-hd', 14, X, Y, 'no-data');
  assert.equal(box.hidden, false);
  assert.equal(box.textContent, 'IGN reports no terrain data in part of this view: IGN LiDAR HD. Other visible maps do not confirm this source.');
  record('fr-alti', 14, X, Y, 'error');
  assert.equal(box.textContent, 'IGN terrain could not load in part of this view: IGN LiDAR HD, IGN RGE ALTI. Other visible maps do not confirm this source.');
  window.CVI18n.set('fr');
  assert.match(box.textContent, /^Le relief de l’IGN n’a pas pu être chargé .*IGN LiDAR HD, IGN RGE ALTI\./);

  // Each condition alone hides what it concerns.
  record('fr-alti', 14, X, Y, 'available');
  window.CVI18n.set('en-GB');
  assert.match(box.textContent, /^IGN reports no terrain data/);
  const checks = [
    () => { map.layers['fr-hd'].visibility = 'none'; },
    () => { map.layers['fr-hd'].opacity = 0; },
    () => { map.zoom = 14.6; }, // draws zoom 16 tiles now
    () => { map.zoom = 9.2; }, // below the layer's minzoom
    () => { map.view = { w: 3.3, s: 45.6, e: 3.5, n: 45.8 }; },
    () => { window.NATIONAL = [{ id: 'fr-alti', minzoom: 6, maxzoom: 17 }]; },
  ];
  for (const change of checks) {
    const saved = JSON.stringify({ layers: map.layers, zoom: map.zoom, view: map.view });
    const nationalLayers = window.NATIONAL;
    change();
    map.fire('moveend');
    assert.equal(box.hidden, true, change.toString());
    assert.equal(box.textContent, '');
    Object.assign(map, JSON.parse(saved));
    window.NATIONAL = nationalLayers;
    map.fire('idle');
    assert.equal(box.hidden, false);
  }
});

test('the two notice texts exist in every language with the sources placeholder', async (t) => {
  const { window } = page();
  t.after(() => window.happyDOM.close());
  const texts = new Set();
  for (const lang of LANGS) {
    for (const key of ['terrain.noData', 'terrain.error']) {
      const text = window.CV_I18N[lang].strings[key];
      assert.equal(typeof text, 'string', `${lang} ${key}`);
      assert.equal(text.match(/\{\w+\}/g).join(), '{sources}', `${lang} ${key}`);
      texts.add(text);
    }
  }
  assert.equal(texts.size, 12);
});
