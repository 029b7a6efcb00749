// The finds log in the real window: opening the list of 2,000 records, the map's frames with
// 2,000 pins, adding a 12-megapixel photo to the form (scaled and thumbnailed), and saving a
// record with four photos. Medians of RUNS (default 5).
//   CORVANE_BIN=build-test/corvane-maps xvfb-run -a node bench/finds.bench.js [RUNS]
import { freshUser, runInShell, removeUser } from '../tests/e2e/harness/index.js';
import { PAGE_HELPERS } from '../tests/e2e/harness/finds-helpers.js';

const RUNS = Number(process.argv[2]) || 5;

const SEED = `${PAGE_HELPERS}
  await loaded();
  const open = indexedDB.open('cv-finds');
  const db = await new Promise((r) => { open.onsuccess = () => r(open.result); });
  const tx = db.transaction(['finds'], 'readwrite');
  for (let i = 0; i < 2000; i++) {
    const t = new Date(Date.UTC(2020, 0, 1) + i * 3600e3).toISOString();
    tx.objectStore('finds').put({ id: 'fbench' + i, type: i % 5 ? 'find' : 'site', title: 'Find ' + i, t,
      lon: -2 + (i % 50) * 0.01, lat: 51 + Math.floor(i / 50) * 0.01, acc: null, src: 'map', grid: '', depth: null,
      perm: '', notes: '', photos: [], created: t, updated: t, v: 1 });
  }
  await new Promise((r) => { tx.oncomplete = r; });
  db.close();
  return 2000;
`;

const MEASURE = `${PAGE_HELPERS}
  await loaded();
  const median = (xs) => xs.sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
  const runs = ${RUNS};
  const list = [];
  for (let i = 0; i < runs; i++) {
    CV.finds.close();
    await frame();
    const t0 = performance.now();
    CV.finds.open();
    $('fdList').getBoundingClientRect();
    await frame();
    list.push(performance.now() - t0);
  }
  CV.finds.close();
  // Frame times while the map pans over the 2,000 pins (and with the pins hidden, for comparison).
  await new Promise((r) => { CV.map.once('moveend', r); CV.map.jumpTo({ center: [-1.75, 51.2], zoom: 10 }); });
  const frames = async () => {
    const times = [];
    let last = performance.now();
    const end = last + 3000;
    CV.map.panBy([300, 0], { duration: 3000 });
    while (performance.now() < end) { await frame(); const now = performance.now(); times.push(now - last); last = now; }
    return median(times);
  };
  const withPins = await frames();
  CV.finds.setPins(false);
  const without = await frames();
  CV.finds.setPins(true);
  const photo = [];
  const big = await picture(4000, 3000, 'twelve.jpg', 'image/jpeg', 3);
  for (let i = 0; i < runs; i++) {
    CV.finds.add();
    const t0 = performance.now();
    await pick([big]);
    photo.push(performance.now() - t0);
    $('fdCancel').click(); if (!$('fdDiscard').hidden) $('fdDiscardYes').click();
  }
  const save = [];
  for (let i = 0; i < runs; i++) {
    CV.finds.add();
    $('fdTitle').value = 'Bench ' + i;
    await pick([1, 2, 3, 4].map(() => big));
    const t0 = performance.now();
    await saveForm();
    save.push(performance.now() - t0);
  }
  return { listMs: median(list), frameMsWithPins: withPins, frameMsWithout: without, photoMs: median(photo), saveMs: median(save) };
`;

const user = freshUser(null);
try {
  await runInShell(user, SEED, { timeoutMs: 300000 });
  const r = await runInShell(user, MEASURE, { timeoutMs: 900000 });
  console.log(`open the list of 2,000 records: ${r.listMs.toFixed(0)} ms (median of ${RUNS})`);
  console.log(`map frame while panning: ${r.frameMsWithPins.toFixed(1)} ms with 2,000 pins, ${r.frameMsWithout.toFixed(1)} ms without`);
  console.log(`add a 12-megapixel photo: ${r.photoMs.toFixed(0)} ms (median of ${RUNS})`);
  console.log(`save a record with four photos: ${r.saveMs.toFixed(0)} ms (median of ${RUNS})`);
} finally {
  removeUser(user);
}
