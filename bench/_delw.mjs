import { freshUser, removeUser, startShell } from '../tests/e2e/harness/index.js';
const script = `
  const wait = async (ok, ms = 30000) => { const end = Date.now() + ms; while (!ok()) { if (Date.now() > end) throw new Error('timed out'); await new Promise((r) => setTimeout(r, 20)); } };
  await wait(() => window.CVOffline && CVOffline.deleteArea && window.CVUtil);
  const out = [];
  for (let run = 0; run < 3; run++) {
    const { parts } = CVUtil.module('CVOffline');
    const db = await parts.areaDownload.openTileDb();
    const id = 'bench-delete';
    const w0 = performance.now();
    await new Promise((resolve, reject) => {
      const tx = db.transaction(['tiles', 'areas'], 'readwrite');
      tx.objectStore('areas').put({ id, name: 'Delete', tiles: 5000 });
      const tiles = tx.objectStore('tiles');
      const bytes = new Uint8Array(2048);
      for (let i = 0; i < 5000; i++) tiles.put({ k: 'bench/16/' + i + '/0', a: [id], d: bytes.slice().buffer, revision: i });
      tx.oncomplete = resolve;
      tx.onerror = tx.onabort = () => reject(tx.error);
    });
    const write = performance.now() - w0;
    await new Promise((r) => setTimeout(r, 1000));
    const d0 = performance.now();
    await CVOffline.deleteArea(id);
    out.push({ write: Math.round(write), del: Math.round(performance.now() - d0) });
  }
  return out;`;
const user = freshUser();
const shell = startShell(user, { script, quit: false, timeoutMs: 120000 });
try { console.log(JSON.stringify(await shell.result)); } finally { await shell.stop(); removeUser(user); }
process.exit(0);
