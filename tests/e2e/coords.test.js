// The grid mathematics and the coordinate readers in the served page in Chromium:
// they load in their place under the page's policy and read positions in any language.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage } from './harness/index.js';

test('the page reads coordinates, grid references and plus codes', async (t) => {
  const { page } = await openPage(t, { languages: ['en-GB'] });
  const seen = await page.evaluate(async () => {
    const plus = await CVSearch.parsePlusCode('9C3W9QCJ+2V');
    const chain = await CVSearch.readPositions('30UXC1234', null);
    const grid = CVSearch.parseGrid('SU 123 456');
    const english = CVSearch.describe(grid);
    CVI18n.set('fr');
    const french = { grid: CVSearch.describe(grid), fresh: CVSearch.parseCoords('51.5, -0.12').sub };
    CVI18n.set('en-GB');
    return {
      osgrid: OSGrid.format(651409.903, 313177.270, 6),
      coords: CVSearch.parseCoords("51°30'N 0°10'W").title,
      grid: [grid.title, grid.e, grid.n, grid.zoom, english],
      utm: CVSearch.parseGridSystems('30U 500000 5700000').sub,
      irish: CVSearch.parseGridSystems('O 123 456').sub,
      plus: [plus.items[0].title, plus.items[0].zoom],
      chain: chain.items.map((i) => i.sub),
      french
    };
  });
  assert.deepEqual(seen, {
    osgrid: 'TG 514 131',
    coords: '51.5, -0.16667',
    grid: ['SU 123 456', 412350, 145650, 16, 'OS grid reference · 100 m square'],
    utm: 'UTM 30U 500000 5700000 · OS grid ST 30608 72940',
    irish: 'Irish grid reference · 100 m square',
    plus: ['9C3W9QCJ+2V', 17],
    chain: ['MGRS · 1 km square · OS grid SP 43569 05898'],
    french: {
      grid: 'Référence du quadrillage OS · carré de 100 m',
      fresh: 'Latitude, longitude · Quadrillage OS TQ 30591 79571'
    }
  });
});
