// The stored view and the start hash: which view the map opens with.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage } from '../page-env.js';

const DEFAULT = { center: [-1.6745, 51.3925], zoom: 13.5, bearing: 0, pitch: 0 };

function viewState(stored, url = 'http://app.test/') {
  const window = loadPage(['map/app-view-state.js'], {
    url,
    before: (w) => { if (stored !== undefined) w.localStorage.setItem('cv.view', stored); },
  });
  const VS = window.CVUtil.module('CV').parts.viewState;
  return { VS, window, initial: () => JSON.parse(JSON.stringify(VS.initial(window.location.hash, window.localStorage))) };
}

test('stored view: accepted, rejected as a whole, or partly defaulted', () => {
  const cases = [
    ['valid view', '{"c":[-0.69,54.07],"z":16.3,"b":12,"p":40}', { center: [-0.69, 54.07], zoom: 16.3, bearing: 12, pitch: 40 }],
    ['latitude 86', '{"c":[-1,86],"z":10,"b":0,"p":0}', DEFAULT],
    ['latitude -85 is allowed', '{"c":[180,-85],"z":0,"b":0,"p":0}', { center: [180, -85], zoom: 0, bearing: 0, pitch: 0 }],
    ['longitude 181', '{"c":[181,50],"z":10}', DEFAULT],
    ['zoom 22.5', '{"c":[-1,51],"z":22.5}', DEFAULT],
    ['zoom as text', '{"c":[-1,51],"z":"12"}', DEFAULT],
    ['negative zoom', '{"c":[-1,51],"z":-1}', DEFAULT],
    ['three coordinates', '{"c":[-1,51,3],"z":10}', DEFAULT],
    ['centre as text', '{"c":"-1,51","z":10}', DEFAULT],
    ['not JSON', 'c=-1,51', DEFAULT],
    ['JSON null', 'null', DEFAULT],
    ['missing key', undefined, DEFAULT],
    ['pitch 95 clamps to 80', '{"c":[-1,51],"z":10,"b":0,"p":95}', { center: [-1, 51], zoom: 10, bearing: 0, pitch: 80 }],
    ['negative pitch clamps to 0', '{"c":[-1,51],"z":10,"p":-5}', { center: [-1, 51], zoom: 10, bearing: 0, pitch: 0 }],
    ['bearing not a number', '{"c":[-1,51],"z":10,"b":"north","p":20}', { center: [-1, 51], zoom: 10, bearing: 0, pitch: 20 }],
    ['bad pitch alone', '{"c":[-1,51],"z":10,"b":30,"p":null}', { center: [-1, 51], zoom: 10, bearing: 30, pitch: 0 }],
  ];
  for (const [name, stored, expected] of cases) {
    assert.deepEqual(viewState(stored).initial(), expected, name);
  }
});

test('a hash in the address wins: the stored view is not read', () => {
  const { initial, window } = viewState('{"c":[-0.69,54.07],"z":16.3,"b":0,"p":0}', 'http://app.test/#12/51.5/-0.1');
  assert.equal(window.location.hash, '#12/51.5/-0.1');
  assert.deepEqual(initial(), DEFAULT);
});

test('unreadable storage gives the default view', () => {
  const { VS } = viewState();
  const broken = { getItem() { throw new Error('denied'); } };
  assert.deepEqual(JSON.parse(JSON.stringify(VS.initial('', broken))), DEFAULT);
});

test('the written view is rounded and reads back', () => {
  const { VS } = viewState();
  const map = {
    getCenter: () => ({ lng: -1.234567891, lat: 51.987654321 }),
    getZoom: () => 13.456789, getBearing: () => -12.6, getPitch: () => 59.5,
  };
  const text = VS.serialise(map);
  assert.deepEqual(JSON.parse(text), { c: [-1.23457, 51.98765], z: 13.46, b: -13, p: 60 });
  const saved = {};
  VS.save(map, { setItem: (k, v) => { saved[k] = v; } });
  assert.equal(saved['cv.view'], text);
  assert.doesNotThrow(() => VS.save(map, { setItem() { throw new Error('quota'); } }));
  assert.deepEqual(JSON.parse(JSON.stringify(VS.parse(text))), { center: [-1.23457, 51.98765], zoom: 13.46, bearing: -13, pitch: 60 });
});
