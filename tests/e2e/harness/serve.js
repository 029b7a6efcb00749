// One `corvane-maps --serve` per test file: the packed page over HTTP on loopback.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { corvaneBin } from './config.js';

let serving = null;

/** Starts the page server once for this process and resolves to its base URL ("http://127.0.0.1:PORT/"). */
export function servePage() {
  if (!serving) serving = start();
  return serving;
}

function start() {
  const bin = corvaneBin();
  if (!existsSync(bin)) {
    return Promise.reject(new Error(`No executable at ${bin}: build the test configuration and set CORVANE_BIN`));
  }
  const child = spawn(bin, ['--serve', '127.0.0.1:0'], { stdio: ['ignore', 'pipe', 'pipe'] });
  process.on('exit', () => child.kill('SIGTERM'));
  // Once the address is known the server must not keep the test process alive.
  const release = () => { child.unref(); child.stdout.unref?.(); child.stderr.unref?.(); };
  return new Promise((resolve, reject) => {
    let out = '';
    let err = '';
    const timer = setTimeout(() => reject(new Error(`corvane-maps --serve printed no address in 20 s\n${out}${err}`)), 20000);
    timer.unref();
    child.stderr.on('data', (d) => { err += d; });
    child.stdout.on('data', (d) => {
      out += d;
      const m = /Serving on (http:\/\/\S+?)\/?\s/.exec(out);
      if (m) { clearTimeout(timer); release(); resolve(m[1] + '/'); }
    });
    child.on('error', (e) => { clearTimeout(timer); reject(e); });
    child.on('exit', (code) => {
      clearTimeout(timer);
      serving = null;
      reject(new Error(`corvane-maps --serve ended with ${code}\n${out}${err}`));
    });
  });
}
