// Page-side helpers for the finds tests, as script text that both Chromium (page.evaluate)
// and the real window (CORVANE_TEST_SCRIPT) can run: pictures made in the page, files handed
// to the form's photo input as a picker would, saving through the form, and reading the
// object database back directly.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const PAGE_HELPERS = `
  const wait = (ms) => new Promise((r) => setTimeout(r, ms));
  const until = async (check, what, ms = 60000) => {
    const end = Date.now() + ms;
    for (;;) { const v = await check(); if (v) return v; if (Date.now() > end) throw new Error('timed out: ' + what); await wait(25); }
  };
  const $ = (id) => document.getElementById(id);
  const parts = () => CVUtil.module('CVFinds').parts;
  // A noisy picture (so the JPEG is of realistic size) as a File.
  const picture = async (w, h, name = 'photo.jpg', type = 'image/jpeg', seed = 1) => {
    const c = document.createElement('canvas'); c.width = w; c.height = h;
    const g = c.getContext('2d');
    const img = g.createImageData(Math.min(w, 800), Math.min(h, 800));
    let s = seed * 9301 + 49297;
    for (let i = 0; i < img.data.length; i += 4) {
      s = (s * 9301 + 49297) % 233280;
      img.data[i] = s % 256; img.data[i + 1] = (s >> 3) % 256; img.data[i + 2] = (i >> 6) % 256; img.data[i + 3] = 255;
    }
    for (let y = 0; y < h; y += img.height) for (let x = 0; x < w; x += img.width) g.putImageData(img, x, y);
    const blob = await new Promise((r) => c.toBlob(r, type, 0.9));
    c.width = 0;
    return new File([blob], name, { type });
  };
  const bytesFile = (bytes, name, type) => new File([new Uint8Array(bytes)], name, { type });
  // Hands files to the photo input as the system's file chooser would.
  const pick = async (files) => {
    const input = $('fdPickInput');
    const dt = new DataTransfer();
    for (const f of files) dt.items.add(f);
    input.files = dt.files;
    input.dispatchEvent(new Event('change', { bubbles: true }));
    await until(() => $('fdBusy').hidden && !$('fdSave').disabled, 'photos added');
  };
  const loaded = () => until(() => window.CV && CV.finds && parts().state && parts().state.loaded, 'finds loaded');
  // Presses Save and waits for the saved event, failing on a toast (a failed save) or after a minute.
  const saveForm = () => new Promise((resolve, reject) => {
    const done = () => { clearInterval(poll); resolve(); };
    window.addEventListener('cv:find-saved', done, { once: true });
    const end = Date.now() + 60000;
    const poll = setInterval(() => {
      const toast = document.getElementById('toast');
      const failed = toast && toast.classList.contains('show') ? toast.textContent : Date.now() > end ? 'timed out' : null;
      if (failed) { clearInterval(poll); window.removeEventListener('cv:find-saved', done); reject(new Error('save: ' + failed)); }
    }, 50);
    $('fdSave').click();
  });
  // Opens a new find, fills it, adds photos and saves; resolves once the save has ended.
  const saveFind = async (title, files = []) => {
    CV.finds.add();
    $('fdTitle').value = title;
    if (files.length) await pick(files);
    await saveForm();
    return parts().records().find((r) => r.title === title);
  };
  // The database as stored: records and file keys, read without the module.
  const stored = () => new Promise((resolve, reject) => {
    const open = indexedDB.open('cv-finds');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      const tx = db.transaction(['finds', 'files'], 'readonly');
      const records = tx.objectStore('finds').getAll();
      const keys = tx.objectStore('files').getAllKeys();
      tx.oncomplete = () => { db.close(); resolve({ records: records.result, files: keys.result.map(String).sort() }); };
      tx.onerror = () => reject(tx.error);
    };
  });
  const putRaw = (store, value, key) => new Promise((resolve, reject) => {
    const open = indexedDB.open('cv-finds');
    open.onsuccess = () => {
      const db = open.result;
      const tx = db.transaction([store], 'readwrite');
      if (key === undefined) tx.objectStore(store).put(value); else tx.objectStore(store).put(value, key);
      tx.oncomplete = () => { db.close(); resolve(); };
      tx.onerror = () => reject(tx.error);
    };
    open.onerror = () => reject(open.error);
  });
  // Photo keys a set of stored records names, and whether every named file is there.
  const consistent = (state) => {
    const named = state.records.flatMap((r) => Array.isArray(r.photos) ? r.photos : []);
    const want = named.flatMap((k) => ['photos/' + k, 'thumbs/' + k]).sort();
    return JSON.stringify(want) === JSON.stringify(state.files);
  };
  // Once a save's transaction holds its record, keeps that transaction busy with reads so it
  // never commits, and resolves: whatever stops the program then stops it mid-transaction.
  const holdSave = () => new Promise((resolve) => {
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function (value, key) {
      const request = put.apply(this, arguments);
      if (this.name === 'finds') {
        const store = this;
        const spin = () => { store.get('-').onsuccess = spin; };
        spin();
        resolve(value.title);
      }
      return request;
    };
  });
`;

/** A small JPEG whose pixels lie on their side with EXIF orientation 6 ("turn 90° clockwise to view"). */
export function sidewaysJpeg() {
  const dir = mkdtempSync(join(tmpdir(), 'cv-finds-'));
  try {
    const file = join(dir, 'sideways.jpg');
    execFileSync('convert', ['-size', '60x30', 'xc:#c04020', '-strip', file]);
    const jpeg = readFileSync(file);
    // APP1 "Exif": a big-endian TIFF header and one IFD entry, Orientation (0x0112) = 6.
    const exif = Buffer.from([0xff, 0xe1, 0x00, 0x22, 0x45, 0x78, 0x69, 0x66, 0x00, 0x00,
      0x4d, 0x4d, 0x00, 0x2a, 0x00, 0x00, 0x00, 0x08, 0x00, 0x01,
      0x01, 0x12, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00]);
    return [...Buffer.concat([jpeg.subarray(0, 2), exif, jpeg.subarray(2)])];
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
