// The finds log in the real window (WebKitGTK under Xvfb, the program's own persistent
// storage): a save of a find with four photos is cut short, while its transaction holds the
// photos and the record, by killing the whole program, and again by killing only the page's
// web process. Each time the earlier records must be intact, the interrupted one absent (or
// whole), and no photo file left that no record names.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { freshUser, startShell, runInShell, hasDisplay } from './harness/index.js';
import { mapServers } from './harness/map-helpers.js';
import { PAGE_HELPERS } from './harness/finds-helpers.js';

const skip = hasDisplay ? false : 'needs a display (run under xvfb-run)';
const script = (body) => `${PAGE_HELPERS}\nawait loaded();\n${body}`;

const SEED = script(`
  const a = await saveFind('Bronze axe', [await picture(1800, 1200, 'a1.jpg', 'image/jpeg', 1), await picture(1200, 1800, 'a2.jpg', 'image/jpeg', 2)]);
  const b = await saveFind('Lead token', [await picture(1000, 800, 'b1.jpg', 'image/jpeg', 3)]);
  return { state: await stored(), ids: [a.id, b.id] };
`);

// Starts saving a find with four photos and returns once its transaction holds the record
// (and never commits); the test then kills.
const INTERRUPTED = (title) => script(`
  const pics = [];
  for (let i = 1; i <= 4; i++) pics.push(await picture(3000, 2000, 'k' + i + '.jpg', 'image/jpeg', 10 + i));
  CV.finds.add();
  $('fdTitle').value = ${JSON.stringify(title)};
  await pick(pics);
  const held = holdSave();
  $('fdSave').click();
  return await held;
`);

const CHECK = script(`
  const state = await stored();
  const readable = [];
  for (const r of parts().records()) {
    for (const key of r.photos) {
      const full = await parts().readFile('photos/' + key);
      const thumb = await parts().readFile('thumbs/' + key);
      const ok = async (blob) => { try { const b = await createImageBitmap(blob); b.close(); return true; } catch (e) { return false; } };
      readable.push(!!full && !!thumb && await ok(full) && await ok(thumb));
    }
  }
  return { state, consistent: consistent(state), titles: CV.finds.list.map((r) => r.title).sort(), readable };
`);

function descendants(pid) {
  const out = execFileSync('ps', ['-e', '-o', 'pid=,ppid=,comm='], { encoding: 'utf8' });
  const rows = out.trim().split('\n').map((l) => l.trim().split(/\s+/)).map(([p, pp, ...c]) => [Number(p), Number(pp), c.join(' ')]);
  const found = [];
  const walk = (parent) => { for (const row of rows) if (row[1] === parent) { found.push(row); walk(row[0]); } };
  walk(pid);
  return found;
}

/** Starts the interrupted save and kills `victim(shell)` once the save's transaction is under way. */
async function interrupt(user, title, victim) {
  const shell = startShell(user, { script: INTERRUPTED(title), quit: false });
  try {
    assert.equal(await shell.result, title);
    return victim(shell);
  } finally {
    await shell.stop();
  }
}

function assertAfterKill(before, after, title) {
  for (const rec of before.state.records) {
    assert.deepEqual(after.state.records.find((r) => r.id === rec.id), rec, `${rec.title} is intact`);
  }
  const cut = after.state.records.filter((r) => r.title === title);
  assert.ok(cut.length <= 1);
  if (cut.length) assert.equal(cut[0].photos.length, 4, 'the interrupted find is whole');
  assert.ok(after.consistent, `every named photo has its two files and no other file is left: ${after.state.files.join(' ')}`);
  assert.ok(after.readable.every(Boolean), 'every photo of a listed record reads back');
  return cut.length ? 'whole' : 'absent';
}

test('a kill of the program or of its web process during a save loses nothing saved before', { skip, timeout: 600000 }, async (t) => {
  await mapServers(t);
  const user = freshUser(t);
  const seeded = await runInShell(user, SEED);
  assert.equal(seeded.state.records.length, 2);
  assert.equal(seeded.state.files.length, 6);

  // The whole program, killed at once.
  const program = await interrupt(user, 'Gold ring', (shell) => { process.kill(shell.child.pid, 'SIGKILL'); return 'program'; });
  assert.equal(program, 'program');
  const afterProgram = await runInShell(user, CHECK);
  const programOutcome = assertAfterKill(seeded, afterProgram, 'Gold ring');

  // Only the page's web process; the window reloads the page and goes on.
  const webProcess = await interrupt(user, 'Musket ball', (shell) => {
    const web = descendants(shell.child.pid).find(([, , comm]) => /^WebKitWebProces/.test(comm));
    if (!web) return 'no web process found';
    process.kill(web[0], 'SIGKILL');
    return 'web process';
  });
  assert.equal(webProcess, 'web process');
  const afterWeb = await runInShell(user, CHECK);
  const before = { state: { records: afterProgram.state.records } };
  const webOutcome = assertAfterKill(before, afterWeb, 'Musket ball');
  // The transaction never committed, so the find must be absent both times.
  assert.deepEqual([programOutcome, webOutcome], ['absent', 'absent']);
});
