// Scheduled monuments: the distance and inside rules, the area query, and what the page
// says when the monument data is absent, damaged or partly unreadable.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage } from '../page-env.js';
import { monumentFiles, SQUARE, M_PER_DEG_LAT } from '../../fixtures/monuments/fixture.mjs';

const PACKS = ['en-GB', 'cy', 'fr', 'de', 'nl', 'es'].map((tag) => `i18n/${tag}.js`);
const SCRIPTS = [...PACKS, 'safety/strings-safety.js', 'i18n/i18n.js', 'core/api.js', 'map/catalogue-street.js', 'map/catalogue.js', 'safety/safety-geometry.js', 'safety/safety-data.js', 'safety/safety.js'];
const PANEL_ROW = '<section class="row"><input id="smOn" type="checkbox" checked></section><button id="demoAlert">demo</button>';
const HTML_PAGE = '<!DOCTYPE html><title>Corvane Maps</title>';

/**
 * The page with the monument folder answered from `files` (path → text); a path the folder
 * lacks is answered with the page itself, as the embedded file table does.
 */
function page({ files = monumentFiles(), storage = {} } = {}) {
  const reads = [];
  const window = loadPage(SCRIPTS, {
    languages: ['en-GB'],
    html: PANEL_ROW,
    before(w) {
      for (const [k, v] of Object.entries(storage)) w.localStorage.setItem(k, v);
      w.fetch = async (url) => {
        const path = String(url).replace(/^monuments\//, '');
        reads.push(path);
        const text = files.get(path);
        const type = text === undefined ? 'text/html; charset=utf-8' : 'application/json';
        return { status: 200, ok: true, headers: { get: () => type }, text: async () => text ?? HTML_PAGE };
      };
    },
  });
  const $ = (id) => window.document.getElementById(id);
  const notice = () => {
    const box = $('smAlert');
    return box && !box.hidden ? box.querySelector('.sm-title').textContent : null;
  };
  const note = () => {
    const box = $('coverNote');
    return box && !box.hidden ? box.textContent : null;
  };
  return { window, reads, notice, note, $, ready: window.CVUtil.module('CVSafety').parts.data.ready };
}

const north = (metres) => SQUARE.north + metres / M_PER_DEG_LAT;
const MID = (SQUARE.west + SQUARE.east) / 2;

test('distance and inside rules: the notice title and the nearest monument for each position', async (t) => {
  const { window, notice } = page();
  t.after(() => window.happyDOM.close());
  // label, longitude, latitude, accuracy, notice title, nearest within 50 m [entry, metres]
  const cases = [
    ['on the square', MID, 51.395, 0, 'You are on a Scheduled Monument', [1000002, 0]],
    ['on its north edge', MID, SQUARE.north, 0, 'About 10 m from a Scheduled Monument', [1000002, 0]],
    ['49 m north', MID, north(49), 0, 'About 50 m from a Scheduled Monument', [1000002, 49]],
    ['51 m north, fix exact', MID, north(51), 0, null, null],
    ['51 m north, fix ±250 m', MID, north(51), 250, 'About 50 m from a Scheduled Monument', null],
    ['249 m north, in the next cell up', MID, north(249), 250, 'About 250 m from a Scheduled Monument', null],
    ['251 m north', MID, north(251), 250, null, null],
    ['inside the henge’s hole', -1.675, 51.353, 0, null, null],
    ['inside the hole, fix ±250 m', -1.675, 51.353, 250, 'About 170 m from a Scheduled Monument', null],
    ['the cell corner itself', -1.6, 51.4, 0, 'You are on a Scheduled Monument', [1000004, 0]],
    ['south-west of the corner', -1.6005, 51.3995, 0, 'You are on a Scheduled Monument', [1000004, 0]],
    ['south-east of the corner', -1.5995, 51.3995, 0, 'You are on a Scheduled Monument', [1000004, 0]],
    ['north-west of the corner', -1.6005, 51.4005, 0, 'You are on a Scheduled Monument', [1000004, 0]],
    ['north-east of the corner', -1.5995, 51.4005, 0, 'You are on a Scheduled Monument', [1000004, 0]],
    ['the demonstration point', -2.4675, 50.6942, 0, 'You are on a Scheduled Monument', [1000001, 0]],
  ];
  for (const [label, lng, lat, accuracy, title, nearest] of cases) {
    await window.checkProtected(lng, lat, accuracy);
    assert.equal(notice(), title, label);
    const near = await window.CV.monumentNear(lng, lat);
    if (!nearest) assert.equal(near, null, label);
    else {
      assert.equal(near.entry, nearest[0], label);
      assert.ok(Math.abs(near.d - nearest[1]) < 0.01, `${label}: ${near.d} m`);
    }
  }
});

test('the area query: each monument once, unlisted cells unread, large or bad views refused', async (t) => {
  const { window, reads } = page();
  t.after(() => window.happyDOM.close());
  const corner = await window.cachedMonuments([-1.65, 51.35, -1.55, 51.45]);
  const entries = corner.features.map((f) => f.properties.ListEntry);
  assert.deepEqual([...entries.filter((e) => e === 1000004)], [1000004], 'the corner barrow once from four cells');
  const barrow = corner.features.find((f) => f.properties.ListEntry === 1000004);
  assert.deepEqual({ ...barrow.properties }, {
    Name: 'Barrow across the cell corner', ListEntry: 1000004,
    hyperlink: 'https://historicengland.org.uk/listing/the-list/list-entry/1000004',
  });
  assert.equal(barrow.geometry.type, 'MultiPolygon');

  const avebury = await window.cachedMonuments(-1.9, 51.4, -1.8, 51.45);
  assert.deepEqual([...avebury.features.map((f) => f.properties.ListEntry)], [1000005], 'two polygons, one monument');

  const before = reads.length;
  assert.equal((await window.cachedMonuments([0.1, 52.1, 0.2, 52.2])).features.length, 0);
  assert.equal(reads.length, before, 'cells the index does not list are not read');

  assert.equal(await window.cachedMonuments([-2, 51, -1.09, 51.85]), null, '10 × 9 cells are too many');
  assert.notEqual(await window.cachedMonuments([-2, 51, -1.09, 51.75]), null, '10 × 8 = 80 cells are not');
  for (const bad of [[NaN, 51, -1, 52], [-1, 52, -2, 53], [], null, ['a', 'b', 'c', 'd']]) {
    assert.equal(await window.cachedMonuments(bad), null, JSON.stringify(bad));
  }
});

test('positions that are not finite, absent or outside every box give quiet answers', async (t) => {
  const { window, notice, note } = page();
  t.after(() => window.happyDOM.close());
  await window.checkProtected(MID, 51.395, 0);
  assert.ok(notice());
  for (const [lng, lat] of [[NaN, 51], [undefined, undefined], ['-1.6', '51.4'], [Infinity, 51.4], [2.35, 48.85], [-1.6, null]]) {
    await window.checkProtected(lng, lat, 0);
    assert.equal(notice(), null, `${lng}, ${lat}`);
    assert.equal(await window.CV.monumentNear(lng, lat), null);
    assert.equal(window.CVSafety.englandLand(lng, lat), false);
    assert.equal(window.CVSafety.outsideEngland(lng, lat), false);
    window.CVSafety.mapAt(lng, lat, 12);
  }
  window.CVSafety.mapAt(-1.6, 51.4, NaN);
  await window.checkProtected(MID, 51.395, NaN);
  assert.equal(notice(), 'You are on a Scheduled Monument', 'an unknown accuracy counts as an exact fix');
  assert.equal(note(), null);
});

test('the coverage note: uncertain fixes, Wales, and its precedence', async (t) => {
  const { window, note } = page();
  t.after(() => window.happyDOM.close());
  await window.checkProtected(MID, 51.395, 120);
  assert.equal(note(), 'Location uncertain (±120 m): protected-site warnings may be wrong here.');
  await window.checkProtected(MID, 51.395, 1000);
  assert.equal(note(), 'Location uncertain (±1,000 m): protected-site warnings may be wrong here.');
  await window.checkProtected(MID, 51.395, 0);
  assert.equal(note(), null);
  const wales = 'No protected-site data here: England only. In Wales check Cadw, Scotland HES, NI DfC.';
  window.CVSafety.mapAt(-3.6, 52.3, 10);
  assert.equal(note(), null, 'below zoom 11 the map centre alone says nothing');
  await window.checkProtected(-3.6, 52.3, 0);
  assert.equal(note(), wales, 'a fix in Wales does');
  await window.checkProtected(MID, 51.395, 0);
  window.CVSafety.mapAt(-3.6, 52.3, 11);
  assert.equal(note(), wales);
  window.CVI18n.set('de');
  assert.match(note(), /^Hier keine Daten zu geschützten Stätten/);
});

test('a build without the monument folder says so in England, never “all clear”', async (t) => {
  const { window, note, notice, $, ready } = page({ files: new Map() });
  t.after(() => window.happyDOM.close());
  await ready;
  assert.equal(window.CVSafety.dataState(), 'missing');
  assert.equal(window.CVMonuments, undefined);
  assert.equal($('smMissing').textContent, 'Not included in this copy: it carries no Scheduled Monument data. Check Historic England’s map before detecting or digging.');
  assert.equal($('smOn').disabled, true);
  assert.equal($('smOn').checked, false, 'an unavailable switch is drawn off');
  assert.equal($('demoAlert').hidden, true, 'no sample notice that could only fly in silence');
  const missing = 'This copy has no protected-site data for England. Check the official map (Historic England) before detecting or digging.';
  window.CVSafety.mapAt(-1.6, 51.4, 12);
  assert.equal(note(), missing);
  window.CVSafety.mapAt(-3.6, 52.3, 12);
  assert.equal(note(), 'This copy has no protected-site data. In Wales check Cadw, Scotland HES, NI DfC.',
    'outside England, no claim that England is covered');
  await window.checkProtected(-2.4675, 50.6942, 0);
  assert.equal(note(), missing, 'a fix in England brings the note back');
  assert.equal(notice(), null);
  assert.equal(await window.cachedMonuments([-2.5, 50.6, -2.4, 50.7]), null);
  window.CVI18n.set('fr');
  assert.match(note(), /^Cette copie ne contient aucune donnée de sites protégés/);
});

test('the coverage note is text, and a button only once the page has a rules sheet', async (t) => {
  const { window, $, note } = page();
  t.after(() => window.happyDOM.close());
  await window.checkProtected(-3.6, 52.3, 0);
  assert.match(note(), /England only/);
  assert.equal($('coverNote').tagName, 'P');
  let opened = 0;
  window.CV.showRules = () => { opened++; };
  await window.checkProtected(-3.5, 52.3, 0);
  assert.equal($('coverNote').tagName, 'BUTTON');
  assert.equal(window.document.querySelectorAll('#coverNote').length, 1);
  $('coverNote').click();
  assert.equal(opened, 1);
});

test('a damaged index or cell: the checks say they are unavailable and cells are read again', async (t) => {
  for (const index of ['{"cell": 0.1, "cells": [', '{"cell": 0.1}', '[]', '{"cell": 0, "cells": []}']) {
    const { window, note, ready } = page({ files: new Map([['index.json', index]]) });
    await ready;
    assert.equal(window.CVSafety.dataState(), 'damaged', index);
    assert.equal(note(), 'Protected-site checks unavailable: the monument data didn’t load. Restart the app.', index);
    assert.equal(await window.cachedMonuments([-2.5, 50.6, -2.4, 50.7]), null);
    await window.checkProtected(-2.4675, 50.6942, 0);
    assert.equal(window.document.getElementById('smMissing'), null, 'not mistaken for a copy without data');
    window.happyDOM.close();
  }

  // A cell the square's neighbourhood needs is unreadable; the square's own cell is fine.
  const UNAVAILABLE = 'Protected-site checks unavailable: the monument data didn’t load. Restart the app.';
  const files = monumentFiles();
  const good = files.get('-17_514.json');
  files.set('-17_514.json', '[[1000004, "Barrow", [[[[0, 0], [1');
  const { window, notice, note, reads } = page({ files, storage: { 'cv.cell.-17_514': '[]', 'cv.view': '{}' } });
  t.after(() => window.happyDOM.close());
  assert.equal(window.localStorage.getItem('cv.cell.-17_514'), null, 'old cell copies are cleared');
  assert.equal(window.localStorage.getItem('cv.view'), '{}');
  await window.checkProtected(MID, north(49), 0);
  assert.equal(notice(), 'About 50 m from a Scheduled Monument');
  for (const bad of ['[[1000004, "Barrow", [[[[0, 0], [1', '{}', '[[1000004, "", []]]', '[[1000004, "Barrow", [[[[0, "x"]]]]]]']) {
    files.set('-17_514.json', bad);
    // ±250 m reaches the cell above: the check fails, and keeps the list it read last.
    await window.checkProtected(MID, north(49), 250);
    assert.equal(note(), UNAVAILABLE, bad);
    assert.equal(notice(), 'About 50 m from a Scheduled Monument', bad);
  }
  assert.equal((await window.cachedMonuments([-1.69, 51.41, -1.61, 51.49])).features.length, 0, 'the map shows the cell empty');
  files.set('-17_514.json', good);
  const readsBefore = reads.filter((r) => r === '-17_514.json').length;
  await window.checkProtected(MID, north(49), 250);
  assert.equal(reads.filter((r) => r === '-17_514.json').length, readsBefore + 1, 'a failed read is tried again');
  assert.equal(note(), 'Location uncertain (±250 m): protected-site warnings may be wrong here.', 'no longer unavailable');
  assert.equal(notice(), 'About 50 m from a Scheduled Monument');
});
