// The real window: corvane-maps under the test display (xvfb-run), with its own
// home folder, the device languages a test asks for, and a script run in the
// page once it has loaded (the shell's test-only CORVANE_TEST_SCRIPT).
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, existsSync, mkdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { corvaneBin } from './test-config.js';

/** Whether a display is there for the real window (make test-e2e runs under xvfb-run). */
export const hasDisplay = Boolean(process.env.DISPLAY);

/** A fresh home folder for the program: profile, settings and downloads live below it. */
export function shellHome() {
  return mkdtempSync(join(tmpdir(), 'cv-shell-'));
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/**
 * Starts the program and runs `script` (the body of an async function, in the page's
 * document) after the page has loaded. With `keepOpen` it resolves once the script has
 * reported, with the window still open (take a screenshot, then stop()); otherwise
 * the window closes after the script and it resolves when the program has ended.
 * Resolves to { result, problems, screenshot(path), stop() }. `problems` lists page
 * errors and policy refusals the program wrote out.
 */
export async function runShell({ home, languages = ['en-GB'], script = 'return null', keepOpen = false, timeoutMs = 120000 }) {
  const report = join(home, `report-${Date.now()}.jsonl`);
  const env = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: join(home, '.local/share'),
    XDG_CONFIG_HOME: join(home, '.config'),
    XDG_CACHE_HOME: join(home, '.cache'),
    XDG_STATE_HOME: join(home, '.local/state'),
    LANGUAGE: languages.map((tag) => tag.replace('-', '_')).join(':'),
    LANG: 'C.UTF-8',
    GTK_A11Y: 'none',
    CORVANE_TEST_SCRIPT: script,
    CORVANE_TEST_REPORT: report,
    CORVANE_TEST_CONSOLE: '1',
    CORVANE_TEST_QUIT: keepOpen ? '0' : '1'
  };
  delete env.LC_ALL;
  delete env.LC_MESSAGES;
  const child = spawn(corvaneBin(), [], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  child.stdout.on('data', (d) => { out += d; });
  child.stderr.on('data', (d) => { out += d; });
  const ended = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  const stop = async () => {
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
    const timer = setTimeout(() => child.kill('SIGKILL'), 15000);
    await ended;
    clearTimeout(timer);
  };

  const deadline = Date.now() + timeoutMs;
  let line = null;
  while (!line) {
    if (existsSync(report)) line = readFileSync(report, 'utf8').split('\n').find(Boolean);
    if (line) break;
    if (child.exitCode !== null || child.signalCode !== null || Date.now() > deadline) {
      await stop();
      throw new Error(`The window gave no report${Date.now() > deadline ? ' in time' : ''}:\n${out}`);
    }
    await sleep(200);
  }
  if (!keepOpen) {
    const timer = setTimeout(() => child.kill('SIGKILL'), 30000);
    await ended;
    clearTimeout(timer);
  }
  const answer = JSON.parse(line);
  if (answer.error) {
    await stop();
    throw new Error(`The page script failed: ${answer.error}\n${out}`);
  }
  return {
    result: answer.result,
    get problems() { return out.split('\n').filter((l) => /CONSOLE (JS|SECURITY) ERROR/.test(l)); },
    output: () => out,
    screenshot(path) {
      mkdirSync(dirname(path), { recursive: true });
      const id = execFileSync('xdotool', ['search', '--sync', '--onlyvisible', '--name', '^Corvane Maps$'], { encoding: 'utf8' })
        .trim().split('\n').pop();
      execFileSync('import', ['-window', id, path]);
      return path;
    },
    stop
  };
}

/** Removes a home folder; the web view's helper processes may still be writing caches for a moment. */
export function removeHome(home) {
  try {
    rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 500 });
  } catch (error) {
    console.warn(`Left ${home} behind: ${error.message}`);
  }
}
