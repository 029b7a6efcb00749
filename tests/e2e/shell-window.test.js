// The real window under Xvfb: page, policy, hand-off, downloads, persistence
// and window size, each run with a fresh profile and a temporary HOME.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readdirSync, writeFileSync, mkdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { freshUser, runInShell, startShell, windowIds, run } from './harness/index.js';

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

test('loads the page from the embedded table under the policy', async (t) => {
  const user = freshUser(t);
  const seen = await runInShell(user, `
    const violations = [];
    document.addEventListener('securitypolicyviolation', (e) => violations.push(e.violatedDirective));
    const inline = document.createElement('script');
    inline.textContent = 'window.__inlineRan = true';
    document.head.append(inline);
    await new Promise((r) => setTimeout(r, 200));
    const missing = await fetch('places/n/no-such-place.json');
    // Granted: the position is then merely unavailable here (code 2), not denied (code 1).
    const geolocation = await new Promise((r) => navigator.geolocation.getCurrentPosition(
      () => r('position'), (e) => r(e.code), { timeout: 3000 }));
    const notifications = await Notification.requestPermission();
    return {
      geolocation, notifications,
      href: location.href, origin: location.origin, secure: isSecureContext, title: document.title,
      platform: window.CVPlatform && CVPlatform.name, rootPlatform: document.documentElement.dataset.platform,
      config: typeof CORVANE === 'object' && CORVANE.platform,
      inlineRan: window.__inlineRan === true, violations,
      missingType: missing.headers.get('content-type'), missingBody: (await missing.text()).slice(0, 15),
      estimate: typeof navigator.storage?.estimate === 'function' && (await navigator.storage.estimate()).quota > 0,
      size: [innerWidth, innerHeight],
    };`);
  assert.equal(seen.href.split('#')[0], 'corvane://app.corvane/index.html');
  assert.equal(seen.origin, 'corvane://app.corvane');
  assert.equal(seen.secure, true);
  assert.equal(seen.title, 'Corvane Maps');
  assert.equal(seen.platform, 'desktop', 'page scripts ran');
  assert.equal(seen.rootPlatform, 'desktop');
  assert.equal(seen.config, 'desktop');
  assert.equal(seen.inlineRan, false, 'an inline script is refused');
  assert.ok(seen.violations.some((d) => d.startsWith('script-src')), JSON.stringify(seen.violations));
  assert.equal(seen.missingType, 'text/html; charset=utf-8');
  assert.equal(seen.missingBody, '<!DOCTYPE html>');
  assert.equal(seen.estimate, true, 'navigator.storage is on');
  assert.deepEqual(seen.size, [1280, 860]);
  assert.notEqual(seen.geolocation, 1, 'the locate control may ask for the position');
  assert.equal(seen.notifications, 'denied', 'permissions the page does not use are refused');
});

test('outside https and mail links go to the system; the page stays', async (t) => {
  const user = freshUser(t);
  const seen = await runInShell(user, `
    const before = location.href;
    const click = (href, attrs = {}) => {
      const a = document.createElement('a');
      a.href = href;
      for (const [k, v] of Object.entries(attrs)) a.setAttribute(k, v);
      a.textContent = href;
      document.body.append(a);
      a.click();
    };
    const settle = () => new Promise((r) => setTimeout(r, 400));
    click('https://example.org/terms');
    await settle();
    click('https://example.org/new-tab', { target: '_blank', rel: 'noopener' });
    await settle();
    click('mailto:finds@example.org?subject=Hello');
    await settle();
    click('http://example.org/plain');
    await settle();
    click('tel:+441234567890');
    await settle();
    const popup = window.open('https://example.org/popup');
    await settle();
    return { before, after: location.href, popup: popup === null };`);
  assert.equal(seen.after, seen.before, 'the page stays where it is');
  assert.equal(seen.popup, true, 'no window is opened');
  assert.deepEqual(user.opened(), [
    'https://example.org/terms',
    'https://example.org/new-tab',
    'mailto:finds@example.org?subject=Hello',
    'https://example.org/popup',
  ]);
});

test('page downloads land in Downloads under sanitised, unique names', async (t) => {
  const user = freshUser(t);
  writeFileSync(join(user.downloads, 'report.pdf'), 'already here');
  await runInShell(user, `
    const save = (name, text) => {
      const a = document.createElement('a');
      a.href = URL.createObjectURL(new Blob([text], { type: 'application/octet-stream' }));
      a.download = name;
      document.body.append(a);
      a.click();
    };
    // One download per turn, as a user's clicks would come.
    const turn = () => new Promise((r) => setTimeout(r, 300));
    for (const [name, text] of [['report.pdf', 'first'], ['report.pdf', 'second'], ['con.txt', 'device'], ['...', 'dots']]) {
      save(name, text);
      await turn();
    }
    await new Promise((r) => setTimeout(r, 1500));
    return true;`);
  const expected = ['Corvane download', '_con.txt', 'report (1).pdf', 'report (2).pdf', 'report.pdf'];
  for (let i = 0; i < 40 && readdirSync(user.downloads).filter((f) => !f.endsWith('.wkdownload')).length < expected.length; i++) await pause(100);
  assert.deepEqual(readdirSync(user.downloads).sort(), expected);
  assert.equal(readFileSync(join(user.downloads, 'report.pdf'), 'utf8'), 'already here');
  const contents = ['report (1).pdf', 'report (2).pdf'].map((f) => readFileSync(join(user.downloads, f), 'utf8')).sort();
  assert.deepEqual(contents, ['first', 'second']);
});

test('storage and databases persist across runs', async (t) => {
  const user = freshUser(t);
  const openDb = `const db = await new Promise((resolve, reject) => {
      const r = indexedDB.open('cv-test', 1);
      r.onupgradeneeded = () => r.result.createObjectStore('finds');
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error);
    });`;
  await runInShell(user, `
    localStorage.setItem('cv.test', 'kept');
    ${openDb}
    await new Promise((resolve, reject) => {
      const tx = db.transaction('finds', 'readwrite');
      tx.objectStore('finds').put({ name: 'Roman coin' }, 1);
      tx.oncomplete = resolve;
      tx.onerror = () => reject(tx.error);
    });
    db.close();
    return true;`);
  const second = await runInShell(user, `
    ${openDb}
    const find = await new Promise((resolve) => {
      const r = db.transaction('finds').objectStore('finds').get(1);
      r.onsuccess = () => resolve(r.result);
    });
    return { stored: localStorage.getItem('cv.test'), find };`);
  assert.deepEqual(second, { stored: 'kept', find: { name: 'Roman coin' } });
  assert.ok(existsSync(join(user.data, 'app.corvane.Maps')), 'the profile lives under the data dir');
});

test('the second start restores the window size and place; a damaged state file gives defaults', async (t) => {
  const user = freshUser(t);
  const shell = startShell(user, { script: 'return [innerWidth, innerHeight];', quit: false });
  assert.deepEqual(await shell.result, [1280, 860]);
  const [id] = await windowIds(shell.child.pid);
  await run('xdotool', ['windowsize', '--sync', id, '1000', '700']);
  await run('xdotool', ['windowmove', '--sync', id, '40', '30']);
  await pause(300);
  shell.child.kill('SIGTERM');  // closes the window as the user would
  await shell.exited;
  const state = JSON.parse(readFileSync(user.stateFile, 'utf8')).main;
  assert.deepEqual([state.width, state.height, state.x, state.y, state.maximized], [1000, 700, 40, 30, false]);

  const second = startShell(user, { script: 'return [innerWidth, innerHeight];', quit: false });
  assert.deepEqual(await second.result, [1000, 700]);
  const [again] = await windowIds(second.child.pid);
  const geometry = (await run('xdotool', ['getwindowgeometry', again])).stdout;
  assert.match(geometry, /Position: 40,30/);
  second.child.kill('SIGTERM');
  await second.exited;

  mkdirSync(dirname(user.stateFile), { recursive: true });
  writeFileSync(user.stateFile, '{"main": {"width": "wide"');
  assert.deepEqual(await runInShell(user, 'return [innerWidth, innerHeight];'), [1280, 860]);
});

test('text on the command line reaches the page address; the window shows the icon', async (t) => {
  const user = freshUser(t);
  for (const text of ['SU 123 456', `corvanemaps:?q=Avebury&x=1#frag </script>'"%41 ✓`]) {
    const shell = startShell(user, {
      args: [text], quit: false,
      script: 'return { q: new URLSearchParams(location.search).get("q"), platform: CVPlatform.name, path: location.pathname };',
    });
    try {
      assert.deepEqual(await shell.result, { q: text, platform: 'desktop', path: '/index.html' });
      const icon = (await run('xprop', ['-id', (await windowIds(shell.child.pid)).pop(), '_NET_WM_ICON'])).stdout;
      assert.match(icon, /Icon \(\d+ x \d+\)/, 'the window carries an icon');
    } finally {
      await shell.stop();
    }
  }
});

test('the window keeps its size when the page closes it', async (t) => {
  const user = freshUser(t);
  const shell = startShell(user, {
    quit: false,
    script: `while (innerWidth !== 1000) await new Promise((r) => setTimeout(r, 50));
      setTimeout(() => window.close(), 300);
      return innerWidth;`,
  });
  const [id] = await windowIds(shell.child.pid);
  await run('xdotool', ['windowsize', '--sync', id, '1000', '700']);
  assert.equal(await shell.result, 1000);
  const { code } = await shell.exited;
  assert.equal(code, 0, 'window.close() ends the program');
  const state = JSON.parse(readFileSync(user.stateFile, 'utf8')).main;
  assert.deepEqual([state.width, state.height], [1000, 700]);
});

test('a page that keeps crashing is not reloaded for ever; Reload tries again', async (t) => {
  const user = freshUser(t);
  const shell = startShell(user, { script: 'return true;', quit: false });
  t.after(() => shell.stop());
  await shell.result;
  // The page's process runs in a sandbox below the window's process.
  const pageProcess = async () => {
    const { stdout } = await run('ps', ['-e', '-o', 'pid=,ppid=,comm=']);
    const rows = stdout.trim().split('\n').map((l) => l.trim().split(/\s+/));
    const ours = new Set([String(shell.child.pid)]);
    for (let grew = true; grew;) {
      grew = false;
      for (const [pid, ppid] of rows) if (ours.has(ppid) && !ours.has(pid)) { ours.add(pid); grew = true; }
    }
    const row = rows.find(([pid, , comm]) => ours.has(pid) && comm.startsWith('WebKitWebProces'));
    return row ? Number(row[0]) : null;
  };
  const nextPageProcess = async (old, ms) => {
    for (let waited = 0; waited < ms; waited += 100) {
      const pid = await pageProcess();
      if (pid && pid !== old) return pid;
      await pause(100);
    }
    return null;
  };
  let pid = await nextPageProcess(null, 10000);
  for (let crash = 1; crash <= 3; crash++) {
    assert.ok(pid, `a page process before crash ${crash}`);
    process.kill(pid, 'SIGKILL');
    pid = await nextPageProcess(pid, crash < 3 ? 10000 : 3000);
    if (crash < 3) assert.ok(pid, `reloaded after crash ${crash}`);
    await pause(1500);  // a process killed while it starts is not a crash of the page
  }
  assert.equal(pid, null, 'no reload after the third crash in a row');
  assert.match(shell.output(), /not reloading until the user asks/);

  const [id] = await windowIds(shell.child.pid);
  await run('xdotool', ['windowfocus', '--sync', id]);
  await run('xdotool', ['key', '--window', id, 'Return']);  // the Reload button has the focus
  assert.ok(await nextPageProcess(null, 10000), 'Reload starts the page again');
});
