// The real window: corvane-maps under the test display (xvfb-run), for a
// temporary user with its own HOME, XDG folders and device languages, with a
// script run in the page once it has loaded (the shell's test-only CORVANE_TEST_SCRIPT).
import { spawn, execFile, execFileSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, writeFileSync, readFileSync, existsSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { promisify } from 'node:util';
import { corvaneBin } from './config.js';

export const run = promisify(execFile);

/** Whether a display is there for the real window (make test-e2e runs under xvfb-run). */
export const hasDisplay = Boolean(process.env.DISPLAY);

/**
 * A temporary user: HOME, XDG folders, a Downloads folder (named in user-dirs.dirs),
 * the opener log and the device languages. Removed after the test `t`, if given.
 */
export function freshUser(t, { languages = ['en-GB'] } = {}) {
  const root = mkdtempSync(join(tmpdir(), 'corvane-user-'));
  const home = join(root, 'home');
  const user = {
    root,
    home,
    config: join(root, 'config'),
    data: join(root, 'data'),
    cache: join(root, 'cache'),
    state: join(root, 'state'),
    downloads: join(home, 'Downloads'),
    openerLog: join(root, 'opened.txt'),
  };
  for (const d of [home, user.config, user.data, user.cache, user.state, user.downloads]) mkdirSync(d, { recursive: true });
  writeFileSync(join(user.config, 'user-dirs.dirs'), 'XDG_DOWNLOAD_DIR="$HOME/Downloads"\n');
  user.stateFile = join(user.config, 'app.corvane.Maps', '.window-state.json');
  user.opened = () => (existsSync(user.openerLog) ? readFileSync(user.openerLog, 'utf8').split('\n').filter(Boolean) : []);
  user.env = {
    ...process.env,
    HOME: home,
    XDG_CONFIG_HOME: user.config,
    XDG_DATA_HOME: user.data,
    XDG_CACHE_HOME: user.cache,
    XDG_STATE_HOME: user.state,
    LANGUAGE: languages.map((tag) => tag.replace('-', '_')).join(':'),
    LANG: 'C.UTF-8',
    GTK_A11Y: 'none',
    MESA_SHADER_CACHE_DISABLE: 'true',
    CORVANE_TEST_OPENER_LOG: user.openerLog,
  };
  delete user.env.LC_ALL;
  delete user.env.LC_MESSAGES;
  t?.after(() => removeUser(user));
  return user;
}

/** Removes a user's folders; the web view's helper processes may still be writing caches for a moment. */
export function removeUser(user) {
  try {
    rmSync(user.root, { recursive: true, force: true, maxRetries: 10, retryDelay: 500 });
  } catch (error) {
    console.warn(`Left ${user.root} behind: ${error.message}`);
  }
}

const READ_RULES = `{ const understood = document.getElementById('infoOk'); if (understood) understood.click(); }`;

/**
 * Starts the window for `user`. With `script` (the body of an async function run
 * in the page after it loads) `result` resolves to what it returned; with `quit`
 * the window then closes as if the user closed it, otherwise it stays open until
 * stop(). `problems` lists page errors and policy refusals the program wrote out.
 * `readRules` (default true) presses "I understand" on the first start's rules sheet first.
 */
export function startShell(user, { script, quit = true, args = [], timeoutMs = 120000, readRules = true } = {}) {
  const report = join(user.root, `report-${Date.now()}-${Math.random().toString(36).slice(2)}.jsonl`);
  const env = { ...user.env, CORVANE_TEST_CONSOLE: '1' };
  // The first start's rules sheet covers the map until it is read, as a user would read it first.
  const body = script && readRules ? `${READ_RULES}\n${script}` : script;
  if (script) Object.assign(env, { CORVANE_TEST_SCRIPT: body, CORVANE_TEST_REPORT: report, CORVANE_TEST_QUIT: quit ? '1' : '0' });
  const child = spawn(corvaneBin(), args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  child.stdout.on('data', (d) => { out += d; });
  child.stderr.on('data', (d) => { out += d; });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  const timer = setTimeout(() => child.kill('SIGKILL'), timeoutMs);
  exited.then(() => clearTimeout(timer));

  const result = new Promise((resolve, reject) => {
    const poll = setInterval(() => {
      if (!existsSync(report)) return;
      const text = readFileSync(report, 'utf8');
      if (!text.endsWith('\n')) return;
      clearInterval(poll);
      const line = JSON.parse(text.trim().split('\n')[0]);
      if ('error' in line) reject(new Error(`The page script failed: ${line.error}\n${out}`));
      else resolve(line.result);
    }, 50);
    exited.then(({ code, signal }) => setTimeout(() => {
      clearInterval(poll);
      reject(new Error(`corvane-maps ended (${code ?? signal}) without a report\n${out}`));
    }, 200));
  });
  result.catch(() => {});

  const stop = async () => {
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
    const force = setTimeout(() => child.kill('SIGKILL'), 15000);
    await exited;
    clearTimeout(force);
  };

  return {
    child,
    result,
    exited,
    get problems() { return out.split('\n').filter((l) => /CONSOLE (JS|SECURITY) ERROR/.test(l)); },
    output: () => out,
    screenshot(path) {
      mkdirSync(dirname(path), { recursive: true });
      const id = execFileSync('xdotool', ['search', '--sync', '--onlyvisible', '--pid', String(child.pid)], { encoding: 'utf8' })
        .trim().split('\n').pop();
      execFileSync('import', ['-window', id, path]);
      return path;
    },
    stop,
  };
}

/**
 * The X window ids of process `pid`'s visible windows, once it has one. xdotool fails with an X
 * error when a window goes away while it walks the window tree (GTK makes and drops short-lived
 * windows as it starts), so a failed search is tried again.
 */
export async function windowIds(pid, ms = 60000) {
  for (const end = Date.now() + ms; ;) {
    try {
      const { stdout } = await run('xdotool', ['search', '--sync', '--onlyvisible', '--pid', String(pid)]);
      return stdout.trim().split('\n');
    } catch (error) {
      if (Date.now() > end) throw error;
      await new Promise((r) => setTimeout(r, 200));
    }
  }
}

/** Waits until `check()` holds, watching the window from outside; `what` (text or function) names it on failure. */
export async function until(check, what, ms = 60000) {
  for (const end = Date.now() + ms; Date.now() < end;) {
    if (check()) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`timed out waiting for ${typeof what === 'string' ? what : what()}`);
}

/**
 * Starts the window for real input (xdotool): `script` prints `readyMark` on the console once the
 * page is ready for it, or returns { skipped: true } when this build lacks the feature. Resolves
 * to { shell, skipped, windowId }; the window is stopped after the test `t`.
 */
export async function openForInput(t, user, script, readyMark) {
  const shell = startShell(user, { script, quit: false });
  t.after(() => shell.stop());
  let reported = false;
  shell.result.then(() => { reported = true; }, () => { reported = true; });
  await until(() => shell.output().includes(readyMark) || reported || shell.child.exitCode !== null, 'the page');
  if (reported && (await shell.result).skipped) return { shell, skipped: true };
  return { shell, skipped: false, windowId: (await windowIds(shell.child.pid)).pop() };
}

/** Runs the window once with `script` until it closes; resolves to what the script returned. */
export async function runInShell(user, script, options = {}) {
  const shell = startShell(user, { script, ...options, quit: true });
  try {
    const value = await shell.result;
    await shell.exited;
    return value;
  } finally {
    shell.child.kill('SIGKILL');
  }
}
