// The finds log in Chromium with its real object database: records and photos across a
// restart, bad stored records left alone, orphan files swept, a full disk that keeps the form,
// photos (orientation, PNG, 40 megapixels, files that are no image, too many), pins and their
// popup, the two layouts and the keyboard.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, freshProfile } from './harness/index.js';
import { mapServers, settled } from './harness/map-helpers.js';
import { PAGE_HELPERS, sidewaysJpeg } from './harness/finds-helpers.js';

/** Runs `body` (script text using the page helpers) in the page and answers its result. */
const run = (page, body, arg) => page.evaluate(`(async (arg) => { ${PAGE_HELPERS}\n${body} })(${JSON.stringify(arg ?? null)})`);

async function open(t, options = {}) {
  const opened = await openPage(t, options);
  if (process.env.FINDS_DEBUG) opened.page.on('console', (m) => console.error('page:', m.text()));
  await run(opened.page, 'await loaded();');
  return opened;
}

test('records and photos live in cv-finds across a restart; bad records stay stored, orphans go, a full disk keeps the form', async (t) => {
  await mapServers(t);
  const profile = freshProfile(t);
  const first = await open(t, { profile });
  const saved = await run(first.page, `
    await putRaw('finds', { id: 'fbad', lon: 1, lat: 'north', t: '2025-01-01T00:00:00.000Z', title: 'Broken' });
    await putRaw('files', new Blob(['x'], { type: 'image/jpeg' }), 'photos/forphan-1');
    const pics = [];
    for (let i = 1; i <= 4; i++) pics.push(await picture(2000, 1500, 'p' + i + '.jpg', 'image/jpeg', i));
    const rec = await saveFind('Silver penny', pics);
    const afterSave = await stored();

    // Edit: drop the second photo and add one, which may not take a number the record
    // still held; a photo added at the next edit takes the free number 2.
    const saveEdit = async () => {
      await saveForm();
      return parts().records().find((r) => r.id === rec.id);
    };
    CV.finds.show(rec.id);
    document.querySelectorAll('#fdStrip .fd-remove')[1].click();
    await pick([await picture(800, 600, 'new.jpg', 'image/jpeg', 9)]);
    const edited = await saveEdit();
    const afterEdit = await stored();
    CV.finds.show(rec.id);
    document.querySelectorAll('#fdStrip .fd-remove')[0].click();
    await pick([await picture(700, 500, 'again.jpg', 'image/jpeg', 10)]);
    const again = await saveEdit();

    // Edit and cancel, opened by pressing its entry in the list: nothing stored changes.
    const before = JSON.stringify(await stored());
    const entry = () => document.querySelector('#fdList .fd-item[data-id="' + rec.id + '"]');
    await until(entry, 'the entry in the list');
    entry().click();
    const openedFromList = !$('fdForm').hidden && $('fdTitle').value === edited.title;
    $('fdTitle').value = 'Changed';
    document.querySelectorAll('#fdStrip .fd-remove')[0].click();
    $('fdCancel').click();
    $('fdDiscardYes').click();
    const cancelledSame = JSON.stringify(await stored()) === before;

    // A full disk: the transaction fails, the toast says so, the form stays with its data.
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function () { throw new DOMException('The quota has been exceeded.', 'QuotaExceededError'); };
    CV.finds.add();
    $('fdTitle').value = 'Brooch';
    await pick([await picture(900, 700, 'b.jpg', 'image/jpeg', 3)]);
    $('fdSave').click();
    await until(() => document.getElementById('toast') && document.getElementById('toast').textContent.includes('storage'), 'toast');
    const full = { toast: $('toast').textContent, open: !$('fdForm').hidden, title: $('fdTitle').value,
      photos: $('fdStrip').children.length, saveEnabled: !$('fdSave').disabled };
    IDBObjectStore.prototype.put = put;
    $('fdSave').click();
    await until(() => $('fdForm').hidden, 'saved after space came back');

    // Ten finds at one spot for the popup after the restart.
    for (let i = 0; i < 10; i++) {
      await putRaw('finds', { id: 'fspot' + i, type: 'find', title: 'Sherd ' + i, t: '2024-05-0' + (i % 9 + 1) + 'T10:00:00.000Z',
        lon: -3, lat: 52, acc: null, src: 'map', grid: '', depth: null, perm: '', notes: '', photos: [],
        created: '2024-05-01T10:00:00.000Z', updated: '2024-05-01T10:00:00.000Z', v: 1 });
    }
    CV.finds.setPins(false);
    return { rec, afterSave, edited, afterEdit, again, openedFromList, cancelledSame, full };
  `);
  const { rec, afterSave, edited, afterEdit, again } = saved;
  const keys = (id, ns) => ns.map((n) => [`photos/${id}-${n}`, `thumbs/${id}-${n}`]).flat();
  assert.deepEqual(rec.photos, [1, 2, 3, 4].map((n) => `${rec.id}-${n}`));
  assert.deepEqual(afterSave.files, [...keys(rec.id, [1, 2, 3, 4]), 'photos/forphan-1'].sort());
  assert.deepEqual(edited.photos, [1, 3, 4, 5].map((n) => `${rec.id}-${n}`));
  assert.deepEqual(afterEdit.files, [...keys(rec.id, [1, 3, 4, 5]), 'photos/forphan-1'].sort(), 'the dropped photo’s two files go');
  assert.deepEqual(again.photos, [3, 4, 5, 2].map((n) => `${rec.id}-${n}`));
  assert.equal(saved.openedFromList, true, 'pressing an entry of the list opens its record');
  assert.equal(saved.cancelledSame, true);
  assert.deepEqual(saved.full, {
    toast: 'Could not save the find. Your device storage may be full.', open: true, title: 'Brooch', photos: 1, saveEnabled: true,
  });
  await first.close();

  const second = await open(t, { profile });
  await settled(second.page, { tiles: false });
  const after = await run(second.page, `
    const state = await stored();
    CV.finds.open();
    return {
      state, consistent: consistent(state), list: CV.finds.list.map((r) => r.title),
      shown: $('fdShow').checked, pinVisibility: CV.map.getLayoutProperty('finds-pin', 'visibility'),
      status: $('fdStatus').textContent,
    };
  `);
  assert.ok(after.state.records.some((r) => r.id === 'fbad'), 'the bad record stays in storage');
  assert.ok(!after.list.includes('Broken'), 'and is not listed');
  assert.ok(!after.state.files.includes('photos/forphan-1'), 'the orphan file is swept');
  assert.ok(after.consistent, 'every named photo has both files, and no other file is kept');
  assert.deepEqual(after.list.slice(0, 2).sort(), ['Brooch', 'Silver penny']);
  assert.equal(after.status, '12 finds');
  assert.equal(after.shown, false);
  assert.equal(after.pinVisibility, 'none');

  // Ten pins under one click: eight entries and "2 more".
  const popup = await run(second.page, `
    CV.finds.close();
    CV.finds.setPins(true);
    await new Promise((r) => { CV.map.once('moveend', r); CV.map.jumpTo({ center: [-3, 52], zoom: 15 }); });
    await until(() => CV.map.queryRenderedFeatures({ layers: ['finds-pin'] }).length, 'pins drawn');
    const p = CV.map.project([-3, 52]);
    const canvas = CV.map.getCanvas().getBoundingClientRect();
    return { x: canvas.left + p.x, y: canvas.top + p.y };
  `);
  await second.page.mouse.click(popup.x, popup.y);
  const pop = await run(second.page, `
    await until(() => document.querySelector('.fd-pop'), 'popup');
    const box = document.querySelector('.fd-pop');
    const rows = box.querySelectorAll('.fd-pop-row');
    const firstOpen = rows[0].querySelector('button');
    const seen = { many: box.classList.contains('fd-many'), rows: rows.length,
      more: box.querySelector('.fd-more') ? box.querySelector('.fd-more').textContent : box.textContent.slice(-80),
      label: firstOpen.getAttribute('aria-label') };
    firstOpen.click();
    return { ...seen, heading: $('fdHead').textContent, popupGone: !document.querySelector('.fd-pop') };
  `);
  assert.deepEqual(pop, { many: true, rows: 8, more: 'and 2 more in the Finds list', label: pop.label, heading: 'Edit find', popupGone: true });
  assert.match(pop.label, /^Open Sherd \d$/);
});

test('photos: orientation applied, PNG made JPEG on white, 40 megapixels scaled, bad files refused, at most four', async (t) => {
  await mapServers(t);
  const { page } = await open(t);
  const result = await run(page, `
    const size = async (blob) => { const b = await createImageBitmap(blob); const s = [b.width, b.height]; b.close(); return s; };
    const toasts = [];
    const toast = CV.toast;
    CV.toast = (m) => { toasts.push(typeof m === 'function' ? m() : m); };
    CV.finds.add();
    const draft = () => parts().state.draft;

    await pick([bytesFile(arg.sideways, 'sideways.jpg', 'image/jpeg')]);
    const sideways = await size(draft().photos[0].full);

    await pick([bytesFile([...new TextEncoder().encode('not a picture')], 'notes.jpg', 'image/jpeg'),
      bytesFile([0xff, 0xd8, 0xff, 0xe0, 1, 2, 3, 4, 5, 6, 7, 8, 9], 'broken.jpg', 'image/jpeg'),
      bytesFile([0, 0, 0, 24, 102, 116, 121, 112, 104, 101, 105, 99, 0, 0, 0, 0], 'phone.heic', 'image/heic')]);
    const afterBad = draft().photos.length;

    const c = document.createElement('canvas'); c.width = 40; c.height = 20;
    c.getContext('2d').fillStyle = 'rgba(0,0,255,1)'; c.getContext('2d').fillRect(0, 0, 20, 20);
    const png = new File([await new Promise((r) => c.toBlob(r, 'image/png'))], 'clear.png', { type: 'image/png' });
    await pick([png]);
    const pngPhoto = draft().photos[1].full;
    const bmp = await createImageBitmap(pngPhoto);
    const g = document.createElement('canvas'); g.width = bmp.width; g.height = bmp.height;
    g.getContext('2d').drawImage(bmp, 0, 0);
    const clearPixel = Array.from(g.getContext('2d').getImageData(35, 10, 1, 1).data.slice(0, 3));

    const big = await picture(7300, 5480, 'big.jpg', 'image/jpeg', 5);
    const started = performance.now();
    await pick([big]);
    const bigMs = performance.now() - started;
    const bigFull = await size(draft().photos[2].full);
    const bigThumb = await size(draft().photos[2].thumb);


    // Two photos in the draft, six chosen: two are added.
    document.querySelectorAll('#fdStrip .fd-remove')[1].click();
    const beforeSix = draft().photos.length;
    const six = [];
    for (let i = 0; i < 6; i++) six.push(await picture(300, 200, 's' + i + '.jpg', 'image/jpeg', i + 20));
    await pick(six);
    CV.toast = toast;
    return {
      sideways, types: draft().photos.map((p) => [p.full.type, p.thumb.type]), clearPixel, bigFull, bigThumb, bigMs,
      afterBad, beforeSix, count: draft().photos.length, buttonsHidden: $('fdPhotoBtns').hidden, toasts,
      strip: [...document.querySelectorAll('#fdStrip .fd-photo')].map((b) => b.getAttribute('aria-label')),
    };
  `, { sideways: sidewaysJpeg() });
  assert.deepEqual(result.sideways, [30, 60], 'the camera orientation is applied');
  assert.ok(result.types.every(([a, b]) => a === 'image/jpeg' && b === 'image/jpeg'));
  assert.ok(result.clearPixel.every((v) => v > 240), `transparent becomes white, got ${result.clearPixel}`);
  assert.deepEqual(result.bigFull, [1600, 1201]);
  assert.deepEqual(result.bigThumb, [320, 240]);
  console.log(`finds: a 40-megapixel photo took ${Math.round(result.bigMs)} ms to add`);
  assert.equal(result.afterBad, 1);
  assert.equal(result.beforeSix, 2);
  assert.equal(result.count, 4);
  assert.equal(result.buttonsHidden, true);
  const unreadable = 'That photo could not be read. Try a JPEG or a photo from the camera.';
  assert.deepEqual(result.toasts, [unreadable, unreadable, unreadable, 'Up to 4 photos per find.']);
  assert.deepEqual(result.strip, ['View photo 1', 'View photo 2', 'View photo 3', 'View photo 4']);
});

test('the dialog: a side panel from 900 px, full screen and modal below; focus moves in and back; Escape asks first', async (t) => {
  await mapServers(t);
  const { page } = await open(t);
  await page.focus('#findsBtn');
  await page.keyboard.press('Enter');
  const wide = await run(page, `
    const r = $('finds').getBoundingClientRect();
    return { left: innerWidth - r.right, top: r.top, bottom: innerHeight - r.bottom, width: r.width,
      modal: $('finds').getAttribute('aria-modal'), focus: document.activeElement.id, expanded: $('findsBtn').getAttribute('aria-expanded') };
  `);
  assert.deepEqual(wide, { left: 56, top: 10, bottom: 80, width: 380, modal: 'false', focus: 'fdHead', expanded: 'true' });
  await page.keyboard.press('Escape');
  assert.deepEqual(await run(page, `return [$('finds').hidden, document.activeElement.id];`), [true, 'findsBtn']);

  // The form: Escape with changes asks; Escape again discards; the list shows.
  await run(page, `CV.finds.add();`);
  await page.keyboard.type('Buckle');
  await page.keyboard.press('Escape');
  assert.deepEqual(await run(page, `return [!$('fdDiscard').hidden, document.activeElement.id];`), [true, 'fdKeep']);
  await page.keyboard.press('Enter'); // Keep editing
  assert.deepEqual(await run(page, `return [$('fdDiscard').hidden, document.activeElement.id, $('fdTitle').value];`), [true, 'fdTitle', 'Buckle']);
  await page.keyboard.press('Escape');
  await page.keyboard.press('Escape');
  assert.deepEqual(await run(page, `return [$('fdForm').hidden, $('fdListView').hidden, $('fdHead').textContent];`), [true, false, 'Your finds']);

  await page.setViewportSize({ width: 800, height: 640 });
  const narrow = await run(page, `
    await until(() => $('finds').getAttribute('aria-modal') === 'true', 'modal layout');
    const r = $('finds').getBoundingClientRect();
    return [r.left, r.top, r.width, r.height];
  `);
  assert.deepEqual(narrow, [0, 0, 800, 640]);
  // Tab stays inside the modal dialog.
  const seen = new Set();
  for (let i = 0; i < 20; i++) {
    await page.keyboard.press('Tab');
    seen.add(await run(page, `return $('finds').contains(document.activeElement);`));
  }
  assert.deepEqual([...seen], [true]);
});
