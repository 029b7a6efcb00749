// Map controls in Chromium: labels in the page's language that follow a switch,
// full-map mode with document full screen, popup placement and toasts.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage } from './harness/index.js';
import { mapServers, settled } from './harness/map-helpers.js';

const labels = (page) => page.evaluate(() => {
  const q = (s) => document.querySelector(s);
  const t = (k) => window.CVI18n.t(k);
  const geolocate = q('.maplibregl-ctrl-geolocate');
  return {
    canvas: q('.maplibregl-canvas').getAttribute('aria-label') === t('map.title'),
    zoomIn: q('.maplibregl-ctrl-zoom-in').title === t('map.zoomIn') && q('.maplibregl-ctrl-zoom-in').getAttribute('aria-label') === t('map.zoomIn'),
    zoomOut: q('.maplibregl-ctrl-zoom-out').title === t('map.zoomOut'),
    compass: q('.maplibregl-ctrl-compass').title === t('map.northUp'),
    locate: geolocate.title === t(geolocate.disabled ? 'map.locUnavailable' : 'loc.show'),
    credits: q('.maplibregl-ctrl-attrib-button').title === t('map.credits'),
    full: q('.cv-fullmap').title === t('full.title') && q('.cv-fullmap').getAttribute('aria-label') === t('full.label'),
    fold: q('#fold').title === t('desktop.hidePanel'),
  };
});
const allTrue = (o) => Object.fromEntries(Object.keys(o).map((k) => [k, true]));

test('control labels are in the page language and follow a switch', async (t) => {
  await mapServers(t);
  const { page } = await openPage(t, { languages: ['cy'] });
  await settled(page, { tiles: false });
  const welsh = await labels(page);
  assert.deepEqual(welsh, allTrue(welsh));
  assert.equal(await page.locator('.maplibregl-ctrl-zoom-in').getAttribute('title'), 'Chwyddo i mewn');

  await page.evaluate(() => window.CVI18n.set('de'));
  const german = await labels(page);
  assert.deepEqual(german, allTrue(german));
  assert.equal(await page.locator('.maplibregl-ctrl-zoom-in').getAttribute('title'), 'Vergrößern');
  assert.equal(await page.locator('#exv').textContent(), 'aus');
  assert.match(await page.locator('#opv').textContent(), /^85\s%$/u);
});

test('full-map mode hides the panel, goes full screen, and leaving full screen leaves it', async (t) => {
  await mapServers(t);
  const { page } = await openPage(t);
  await settled(page, { tiles: false });
  await page.locator('.cv-fullmap').click();
  await page.waitForFunction(() => document.fullscreenElement !== null);
  assert.equal(await page.evaluate(() => document.body.classList.contains('fullmap')), true);
  assert.equal(await page.locator('#sheet').isVisible(), false);
  assert.equal(await page.locator('#peek').isVisible(), false);
  assert.equal(await page.locator('.cv-fullmap').getAttribute('title'), 'Show buttons');
  assert.equal(await page.locator('.cv-fullmap').getAttribute('aria-pressed'), 'true');

  // Leaving full screen by other means (Escape in the window) leaves full-map mode too.
  await page.evaluate(() => document.exitFullscreen());
  await page.waitForFunction(() => !document.body.classList.contains('fullmap'));
  assert.equal(await page.locator('#sheet').isVisible(), true);
  assert.equal(await page.locator('.cv-fullmap').getAttribute('title'), 'Full map');
});

test('a popup near the bottom opens above the point and stays clear of the panel; a toast shows and goes', async (t) => {
  await mapServers(t);
  const { page } = await openPage(t, { viewport: { width: 1280, height: 860 } });
  await settled(page, { tiles: false });
  const placed = await page.evaluate(() => {
    const map = window.CV.map;
    const point = { x: 900, y: 800 };
    const content = document.createElement('div');
    content.innerHTML = '<b>Earthwork</b><p>' + 'A long description. '.repeat(80) + '</p>';
    const popup = window.CV.showMapPopup({ point, lngLat: map.unproject([point.x, point.y]) }, content);
    const el = popup.getElement();
    return {
      anchor: [...el.classList].find((c) => c.startsWith('maplibregl-popup-anchor-')),
      maxHeight: content.style.maxHeight, label: content.getAttribute('aria-label'),
      focused: document.activeElement === content,
    };
  });
  // Space above: 800 − 12 = 788 → capped at 360 px.
  assert.deepEqual(placed, { anchor: 'maplibregl-popup-anchor-bottom', maxHeight: '360px', label: 'Earthwork', focused: true });
  await page.waitForFunction(() => document.body.classList.contains('stack-aside'));
  assert.equal(await page.locator('#peek').isVisible(), false);

  await page.evaluate(() => window.CV.toast(() => window.CVI18n.t('loc.https')));
  assert.equal(await page.locator('#toast').textContent(), 'Your location can only be shown over a secure connection.');
  await page.evaluate(() => window.CVI18n.set('fr'));
  assert.equal(await page.locator('#toast').textContent(), 'Votre position ne peut être affichée que via une connexion sécurisée.');
  await page.waitForFunction(() => !document.getElementById('toast').classList.contains('show'), null, { timeout: 60000 });
});

test('a click on a monument opens its popup; only a secure Historic England address becomes a link', async (t) => {
  await mapServers(t);
  // Outside England, so the map's own monument loading leaves the test's area in place.
  const { page } = await openPage(t, { hash: '13.5/53/-8' });
  await settled(page, { tiles: false });
  const clickMonument = (hyperlink) => page.evaluate(async (hyperlink) => {
    const map = window.CV.map;
    const c = map.getCenter();
    const d = 0.002;
    map.getSource('sm').setData({ type: 'FeatureCollection', features: [{
      type: 'Feature', properties: { Name: 'Barrow cemetery', ListEntry: 1012345, hyperlink },
      geometry: { type: 'MultiPolygon', coordinates: [[[[c.lng - d, c.lat - d], [c.lng + d, c.lat - d], [c.lng + d, c.lat + d], [c.lng - d, c.lat + d], [c.lng - d, c.lat - d]]]] },
    }] });
    await new Promise((r) => map.once('idle', r));
    const p = map.project(c);
    map.fire('click', { point: p, lngLat: c, originalEvent: new MouseEvent('click') });
    const popup = document.querySelector('.maplibregl-popup .sm-popup');
    return popup && { name: popup.querySelector('p').textContent, link: popup.querySelector('a') && popup.querySelector('a').getAttribute('href') };
  }, hyperlink);

  const trusted = 'https://historicengland.org.uk/listing/the-list/list-entry/1012345';
  assert.deepEqual(await clickMonument(trusted), { name: 'Barrow cemetery', link: trusted });
  assert.deepEqual(await clickMonument('javascript:alert(1)'), { name: 'Barrow cemetery', link: null });
  assert.deepEqual(await clickMonument('http://historicengland.org.uk/listing/x'), { name: 'Barrow cemetery', link: null });
  assert.equal(await page.locator('.maplibregl-popup').count(), 1, 'the previous monument popup closes');
});
