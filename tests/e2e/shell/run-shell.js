// Runs the real corvane-maps window (under the test's X display) with a fresh
// profile and temporary HOME and XDG folders, optionally evaluating a script
// in the page once it has loaded (the shell's test-only CORVANE_TEST_SCRIPT).
import { spawn, execFile } from 'node:child_process';
import { mkdtempSync, mkdirSync, writeFileSync, readFileSync, existsSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { corvaneBin } from '../harness/test-config.js';

export const run = promisify(execFile);

/** A temporary user: HOME, XDG folders, a Downloads folder and the opener log. */
export function freshUser(t) {
  const root = mkdtempSync(join(tmpdir(), 'corvane-user-'));
  const home = join(root, 'home');
  const dirs = {
    root,
    home,
    config: join(root, 'config'),
    data: join(root, 'data'),
    cache: join(root, 'cache'),
    downloads: join(home, 'Downloads'),
    openerLog: join(root, 'opened.txt'),
  };
  for (const d of [home, dirs.config, dirs.data, dirs.cache, dirs.downloads]) mkdirSync(d, { recursive: true });
  writeFileSync(join(dirs.config, 'user-dirs.dirs'), 'XDG_DOWNLOAD_DIR="$HOME/Downloads"\n');
  dirs.stateFile = join(dirs.config, 'app.corvane.Maps', '.window-state.json');
  dirs.opened = () => (existsSync(dirs.openerLog) ? readFileSync(dirs.openerLog, 'utf8').split('\n').filter(Boolean) : []);
  dirs.env = {
    ...process.env,
    HOME: home,
    XDG_CONFIG_HOME: dirs.config,
    XDG_DATA_HOME: dirs.data,
    XDG_CACHE_HOME: dirs.cache,
    GTK_A11Y: 'none',
    MESA_SHADER_CACHE_DISABLE: 'true',
    CORVANE_TEST_OPENER_LOG: dirs.openerLog,
  };
  // WebKit's helper processes may still be writing for a moment after the window closes.
  t?.after(() => {
    try {
      rmSync(root, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
    } catch {
      // left in the temporary folder
    }
  });
  return dirs;
}

/**
 * Starts the window for `user`. With `script` (the body of an async function
 * run in the page after it loads) resolves `result` with what it returned;
 * with `quit` the window then closes as if the user closed it.
 */
export function startShell(user, { script, quit = true, args = [], timeoutMs = 90000 } = {}) {
  const report = join(user.root, `report-${Date.now()}-${Math.random().toString(36).slice(2)}.json`);
  const env = { ...user.env };
  if (script) Object.assign(env, { CORVANE_TEST_SCRIPT: script, CORVANE_TEST_REPORT: report, CORVANE_TEST_QUIT: quit ? '1' : '0' });
  const child = spawn(corvaneBin(), args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal, stderr })));
  const timer = setTimeout(() => child.kill('SIGKILL'), timeoutMs);
  exited.then(() => clearTimeout(timer));
  const result = new Promise((resolve, reject) => {
    const poll = setInterval(() => {
      if (existsSync(report)) {
        const text = readFileSync(report, 'utf8');
        if (!text.endsWith('\n')) return;
        clearInterval(poll);
        const line = JSON.parse(text.trim().split('\n')[0]);
        if ('error' in line) reject(new Error(`page script failed: ${line.error}`));
        else resolve(line.result);
      }
    }, 50);
    exited.then(({ code, signal }) => setTimeout(() => {
      clearInterval(poll);
      reject(new Error(`corvane-maps ended (${code ?? signal}) without a report\n${stderr}`));
    }, 200));
  });
  result.catch(() => {});
  return { child, result, exited };
}

/** Runs the window once with `script` and resolves to what the script returned. */
export async function runInShell(user, script, options = {}) {
  const shell = startShell(user, { script, ...options });
  try {
    const value = await shell.result;
    await shell.exited;
    return value;
  } finally {
    shell.child.kill('SIGKILL');
  }
}
