// The finds log in a page without an object database (the memory store): the field rules,
// photo keys, list order, the location and monument texts, CV.finds, the status line, and
// its translation table in six languages. The database itself is tested in the browser
// (tests/e2e/finds.test.js) and in the real window (tests/e2e/finds-shell.test.js).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage } from '../page-env.js';

const LANGUAGES = ['en-GB', 'cy', 'fr', 'de', 'nl', 'es'];
const SCRIPTS = [...LANGUAGES.map((tag) => `i18n/${tag}.js`), 'i18n/i18n.js', 'grid/osgrid.js',
  'finds/finds-strings.js', 'finds/finds-record.js', 'finds/finds-store.js', 'finds/finds-photos.js',
  'finds/finds-map.js', 'finds/finds-dialog.js', 'finds/finds-form.js', 'finds/finds.js'];

const plain = (v) => JSON.parse(JSON.stringify(v));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
async function until(check, what) {
  for (let i = 0; i < 300; i++) { const v = check(); if (v) return v; await sleep(10); }
  throw new Error(`timed out waiting for ${what}`);
}

/** The page with a stand-in map (centre, no layers), a toast log and an optional monument answer. */
function page({ storage = {}, monument = null, lang = 'en-GB' } = {}) {
  const toasts = [];
  const events = [];
  const window = loadPage(SCRIPTS, {
    before(w) {
      w.localStorage.setItem('cv.lang', lang);
      for (const [k, v] of Object.entries(storage)) w.localStorage.setItem(k, v);
      w.indexedDB = undefined;
      w.CV = {
        map: {
          getCenter: () => ({ lng: -1.5, lat: 51.4 }), getSource: () => null, getLayer: () => null,
          addSource() { throw new Error('style not loaded'); }, on() {}, getCanvas: () => ({ style: {} }),
        },
        lastFix: null,
        toast: (fn) => toasts.push(typeof fn === 'function' ? fn() : fn),
        monumentNear: async (lon, lat) => (typeof monument === 'function' ? monument(lon, lat) : monument),
      };
      w.addEventListener('cv-finds-change', () => events.push('change'));
      w.addEventListener('cv:find-saved', () => events.push('saved'));
    },
  });
  const $ = (id) => window.document.getElementById(id);
  const P = () => window.CVUtil.module('CVFinds').parts;
  const fill = (fields) => {
    for (const [id, value] of Object.entries(fields)) $(id).value = value;
  };
  const submit = async () => {
    const before = events.length;
    $('fdForm').dispatchEvent(new window.Event('submit', { cancelable: true }));
    await sleep(20);
    return events.slice(before);
  };
  return { window, $, P, toasts, events, fill, submit, ready: () => until(() => window.CV.finds.hasSaved !== undefined && P().state.loaded, 'load') };
}

test('field rules: date and time, depth, photo keys, list order and the monument distance', () => {
  const { window, P } = page();
  const p = P();
  try {
    // date and time: a real local minute only
    assert.equal(p.parseWhen('2025-03-06T14:05'), new window.Date(2025, 2, 6, 14, 5).toISOString());
    for (const bad of ['', '2025-02-30T10:00', '2025-03-06 14:05', '2025-03-06T24:00', '06/03/2025 14:05']) {
      assert.equal(p.parseWhen(bad), null, bad);
    }
    // depth: empty is null, 0 is kept, anything but a whole 0–1000 is refused
    const depths = [['', null], ['  ', null], ['0', 0], ['12', 12], ['1000', 1000], ['12.0', 12],
      ['12.5', undefined], ['1001', undefined], ['-1', undefined], ['abc', undefined], ['1e2', 100], ['12cm', undefined]];
    for (const [text, want] of depths) assert.equal(p.parseDepth(text), want, `depth ${JSON.stringify(text)}`);
    // photo keys: the lowest numbers neither the old nor the kept photos use
    assert.deepEqual(plain(p.allocateKeys('fx', ['fx-1', 'fx-3'], 3)), ['fx-2', 'fx-4', 'fx-5']);
    assert.deepEqual(plain(p.allocateKeys('fx', [], 2)), ['fx-1', 'fx-2']);
    // monument note distances
    assert.deepEqual([34, 4, 0.1, 45, 55].map(p.monumentDistance), [30, 10, 10, 50, 60]);
    // ids
    assert.match(p.newId(Date.UTC(2025, 0, 1)), /^f[0-9a-z]+[0-9a-z]{3}$/);
    assert.ok(p.newId(1700000000000).startsWith(`f${(1700000000000).toString(36)}`));
    // list order: find time (as text) newest first, ties by first save newest first
    const list = [
      { id: 'a', t: '2025-01-01T10:00:00.000Z', created: '2025-01-02' },
      { id: 'b', t: '2025-03-01T10:00:00.000Z', created: '2025-03-01' },
      { id: 'c', t: '2025-01-01T10:00:00.000Z', created: '2025-01-05' },
    ].sort(p.byNewest);
    assert.deepEqual(list.map((r) => r.id), ['b', 'c', 'a']);
    // fresh fix: two minutes, finite only
    const now = 1e12;
    assert.ok(p.freshFix({ lon: 1, lat: 2, t: now - 119000 }, now));
    assert.equal(p.freshFix({ lon: 1, lat: 2, t: now - 121000 }, now), null);
    assert.equal(p.freshFix({ lon: NaN, lat: 2, t: now }, now), null);
  } finally {
    window.happyDOM.close();
  }
});

test('stored records: only those with a text id, finite coordinates and a text time are used; bad fields are shown safely', () => {
  const { window, P } = page();
  try {
    const p = P();
    const good = { id: 'f1', t: '2025-01-01T00:00:00.000Z', lon: -1, lat: 51 };
    const cases = [
      [good, true], [{ ...good, lat: '51' }, false], [{ ...good, lon: Infinity }, false], [{ ...good, id: 7 }, false],
      [{ ...good, t: 1 }, false], [null, false], ['text', false], [{ ...good, title: 5, photos: 'x', depth: 'deep' }, true],
    ];
    for (const [r, ok] of cases) assert.equal(p.usable(r), ok, JSON.stringify(r));
    const shown = p.shown({ ...good, title: 5, photos: ['a', 3, 'b'], depth: 'deep', type: 'weird', src: 'x' });
    assert.deepEqual(plain({ title: shown.title, photos: shown.photos, depth: shown.depth, type: shown.type, src: shown.src }),
      { title: '', photos: ['a', 'b'], depth: null, type: 'find', src: 'map' });
  } finally {
    window.happyDOM.close();
  }
});

test('without an object database: memory store, its status line, and a save that blocks bad fields then stores', async () => {
  const { window, $, P, toasts, fill, submit, ready } = page({ monument: { name: 'Barrow <b>x</b>', d: 34 } });
  try {
    await ready();
    assert.equal(P().state.store.kind, 'memory');
    const CV = window.CV;
    CV.finds.open();
    assert.equal($('fdStatus').textContent, 'This browser window is not letting the app save, so finds are lost when it closes.');
    assert.equal($('fdHead').textContent, 'Your finds');
    assert.ok(!$('fdAdd').disabled);
    CV.finds.add();
    assert.equal($('fdHead').textContent, 'New find');
    assert.equal($('fdSrc').textContent, 'Map centre: tap the location button for GPS');
    assert.equal(window.document.activeElement, $('fdTitle'));
    // the grid reference of the map centre, and the monument note with its name as text
    assert.match($('fdGrid').textContent, /^SU \d{5} \d{5}$/);
    await until(() => !$('fdSm').hidden, 'monument note');
    assert.match($('fdSm').textContent, /^About 30 m from Barrow <b>x<\/b>, a Scheduled Monument\./);
    assert.equal($('fdSm').children.length, 0);

    // a title of spaces, a depth of 12.5 and a cleared date each block saving with their own message
    fill({ fdTitle: '   ', fdWhen: '', fdDepth: '12.5' });
    assert.deepEqual(await submit(), []);
    assert.deepEqual(['fdTitleErr', 'fdWhenErr', 'fdDepthErr'].map((id) => $(id).hidden), [false, false, false]);
    assert.equal(window.document.activeElement, $('fdTitle'));
    fill({ fdTitle: 'Coin', fdWhen: '2025-03-06T14:05', fdDepth: '1001' });
    assert.deepEqual(await submit(), []);
    assert.equal(window.document.activeElement, $('fdDepth'));

    // markup, emoji and right-to-left text stay text
    const title = '<img src=x onerror=alert(1)> 🪙 دينار';
    fill({ fdTitle: `  ${title}  `, fdDepth: '', fdNotes: 'line one\nline two', fdPerm: ' Farmer Giles ' });
    assert.deepEqual(await submit(), ['change', 'saved']);
    const rec = P().records()[0];
    assert.equal(rec.title, title);
    assert.equal(rec.depth, null);
    assert.equal(rec.perm, 'Farmer Giles');
    assert.equal(rec.t, new window.Date(2025, 2, 6, 14, 5).toISOString());
    assert.equal(rec.src, 'map');
    assert.equal(rec.acc, null);
    assert.equal(rec.v, 1);
    assert.match(rec.grid, /^SU \d{5} \d{5}$/);
    assert.equal($('fdList').querySelectorAll('img[src="x"]').length, 0);
    assert.equal($('fdList').querySelector('b').textContent, title);
    // memory store: the status line keeps saying so
    assert.match($('fdStatus').textContent, /^This browser window/);
    assert.equal(CV.finds.hasSaved, true);
    assert.deepEqual(plain(CV.finds.list), [{ id: rec.id, title, lat: 51.4, lon: -1.5, t: rec.t }]);
    assert.deepEqual(plain(CV.finds.densityPoints), [[-1.5, 51.4]]);
    assert.deepEqual(toasts, []);

    // editing and cancelling leaves the record as it was; a change asks first
    CV.finds.show(rec.id);
    assert.equal($('fdHead').textContent, 'Edit find');
    assert.equal($('fdDepth').value, '');
    fill({ fdTitle: 'Changed' });
    $('fdCancel').click();
    assert.ok(!$('fdDiscard').hidden);
    assert.equal(window.document.activeElement, $('fdKeep'));
    // Escape with the prompt shown discards
    $('finds').dispatchEvent(new window.KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    assert.ok($('fdForm').hidden);
    assert.equal(P().records()[0].title, title);

    // a depth of 0 is stored as 0
    CV.finds.show(rec.id);
    fill({ fdDepth: '0' });
    assert.deepEqual(await submit(), ['change', 'saved']);
    assert.equal(P().records()[0].depth, 0);
    assert.equal(P().records()[0].created, rec.created);
    assert.match($('fdStatus').textContent, /^This browser window/);
  } finally {
    window.happyDOM.close();
  }
});

test('CV.finds: addSite refuses while editing, opens a site at a pin; show with unsaved changes is refused', async () => {
  const { window, $, toasts, fill, submit, ready } = page();
  try {
    const CV = window.CV;
    assert.equal(CV.finds.addSite({ lon: -1, lat: 51 }), false);
    assert.deepEqual(toasts.splice(0), ['Your finds are not ready to save yet.']);
    await ready();
    assert.equal(CV.finds.addSite([-2.469, 50.6942]), true);
    assert.equal($('fdHead').textContent, 'New site');
    assert.equal($('fdSrc').textContent, 'Dropped pin');
    assert.ok(!$('fdUseGps').hidden);
    assert.equal(CV.finds.addSite([-1, 51]), false);
    assert.deepEqual(toasts.splice(0), ['Save or cancel the item you are editing first.']);
    fill({ fdTitle: 'Hillfort bank' });
    CV.finds.open();
    assert.deepEqual(toasts.splice(0), ['Save or cancel the find you are editing first.']);
    assert.equal(window.document.activeElement, $('fdHead'));
    assert.deepEqual(await submit(), ['change', 'saved']);
    assert.equal(window.CVUtil.module('CVFinds').parts.records()[0].type, 'site');
    // a fresh fix is taken for a new find, with its accuracy
    CV.lastFix = { lon: -1.8, lat: 51.2, accuracy: 7.6, t: Date.now() };
    CV.finds.add();
    assert.equal($('fdSrc').textContent, 'GPS ±8 m');
    assert.ok($('fdUseGps').hidden, 'no newer fix than the one used');
    assert.equal($('fdUseMap').textContent, 'Use map centre instead');
    $('fdUseMap').click();
    assert.equal($('fdSrc').textContent, 'Map centre');
    // closing a changed form asks first, then goes to the list; from the list the dialog closes
    CV.finds.close();
    assert.ok(!$('fdDiscard').hidden);
    CV.finds.close();
    assert.ok($('fdForm').hidden && !$('fdListView').hidden && !$('finds').hidden);
    CV.finds.close();
    assert.ok($('finds').hidden);
  } finally {
    window.happyDOM.close();
  }
});

test('the finds texts are there in six languages, and plural counts pick their forms', () => {
  const { window } = page();
  try {
    // Before the runtime, the table waits in the page's queue.
    const alone = loadPage(['finds/finds-strings.js']);
    const rows = plain(alone.CV_I18N_TABLES[0].rows);
    alone.happyDOM.close();
    const problems = [];
    for (const row of rows) {
      if (row.length === 2) continue;
      if (row.length !== 7) { problems.push(`${row[0]}: ${row.length - 1} texts`); continue; }
      if (row.slice(1).some((text) => !text)) problems.push(`${row[0]}: an empty text`);
    }
    assert.deepEqual(problems, []);
    const I18n = window.CVI18n;
    assert.equal(I18n.t('finds.countFinds', { count: 1 }), '1 find');
    assert.equal(I18n.t('finds.countFinds', { count: 2 }), '2 finds');
    I18n.set('cy');
    assert.equal(I18n.t('finds.countFinds', { count: 3 }), '3 darganfyddiad');
    assert.equal(I18n.t('finds.countFinds', { count: 2 }), '2 ddarganfyddiad');
    I18n.set('de');
    assert.equal(window.document.getElementById('findsBtn').textContent, 'Funde');
  } finally {
    window.happyDOM.close();
  }
});

test('a database that refuses just after a crash is asked again before the log falls back to memory', async () => {
  const { P } = page();
  const parts = P();
  // Refuses twice, then opens with one stored record.
  let tries = 0;
  const record = { v: 1, id: 'a1', title: 'Buckle', lat: 51.4, lon: -1.5, t: '2026-01-01T10:00:00Z' };
  const flaky = {
    open() {
      const request = {};
      tries += 1;
      setTimeout(() => {
        if (tries <= 2) { request.error = new Error('busy'); request.onerror(); return; }
        request.result = {
          objectStoreNames: { contains: () => true },
          transaction: () => {
            const tx = { objectStore: () => ({ getAll: () => ({ result: [record] }) }) };
            setTimeout(() => tx.oncomplete(), 0);
            return tx;
          },
        };
        request.onsuccess();
      }, 0);
      return request;
    },
  };
  const opened = await parts.openStore(flaky, [1, 1]);
  assert.equal(opened.store.kind, 'database');
  assert.deepEqual([tries, opened.stored.map((r) => r.title)], [3, ['Buckle']]);
  const refused = await parts.openStore({ open() { throw new Error('gone'); } }, [1, 1]);
  assert.equal(refused.store.kind, 'memory');
});
