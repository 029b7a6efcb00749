// The coverage modules as the shell serves the packed page: loaded in their place, answering in Chromium.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage } from './harness/index.js';

test('ring-set predicates, the clip outline and France\'s rows answer in the page', async (t) => {
  const { page, problems } = await openPage(t);
  const answers = await page.evaluate(() => {
    const thrown = (fn) => { try { fn(); return 'no error'; } catch (e) { return e.message; } };
    return {
      kansas: inUSLower48(-100, 40),
      usBboxWest: inUSLower48(US_LOWER48.bbox[0], 40),
      amsterdam: inNetherlands(4.9, 52.37),
      limburgNearBorder: nearAbroadNL(5.95, 50.85),
      auckland: inNewZealand(174.76, -36.85),
      ottawa: [inCanadaHRDEM(-75.7, 45.42), inCanadaLand(-75.7, 45.42)],
      copenhagen: [inDenmark(12.57, 55.68), nearAbroadDK(12.57, 55.68)],
      padborg: nearAbroadDK(9.4, 54.85),
      vienna: [inAustria(16.37, 48.21), nearAbroadAT(16.37, 48.21)],
      austriaRings: CV_OUTLINES.austria.length,
      dunkirk: CVFranceCoverage.intersects(10, 518, 342),
      sea: CVFranceCoverage.intersects(10, 518, 341),
      badTile: thrown(() => CVFranceCoverage.intersects(10, 1024, 300)),
      frozen: Object.isFrozen(CVFranceCoverage),
    };
  });
  assert.deepEqual(answers, {
    kansas: true, usBboxWest: false, amsterdam: true, limburgNearBorder: true, auckland: true,
    ottawa: [true, true], copenhagen: [true, false], padborg: true, vienna: [true, false],
    austriaRings: 1, dunkirk: true, sea: false, badTile: 'Invalid France coverage tile', frozen: true,
  });
  assert.deepEqual(problems, []);
});
