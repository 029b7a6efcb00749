// corvane-maps --serve draws A3 prints itself from the configured elevation services
// (local fakes here): the sheet read back by ImageMagick, bad requests, and no blank
// sheet when the elevation cannot be fetched.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { corvaneBin, freshUser } from './harness/index.js';
import { fakeEaWcs, hillfort, nationalGrid } from './harness/relief-fakes.js';

const AVEBURY = { lat: 51.4285, lon: -1.8542 };

function serve(t, user) {
  const child = spawn(corvaneBin(), ['--serve', '127.0.0.1:0'], { env: user.env, stdio: ['ignore', 'pipe', 'pipe'] });
  t.after(() => child.kill('SIGTERM'));
  let out = '';
  child.stderr.on('data', (d) => { out += d; });
  return new Promise((resolve, reject) => {
    child.stdout.on('data', (d) => {
      const m = /Serving on (http:\/\/\S+?)\/?\s/.exec(String(d));
      if (m) resolve({ base: m[1], output: () => out, child });
    });
    child.on('exit', (code) => reject(new Error(`--serve ended with ${code}: ${out}`)));
  });
}

// What ImageMagick reads in a JPEG: size, resolution and its units, interlacing, and the
// grey level of the given pixels.
function identify(bytes, pixels = []) {
  const dir = mkdtempSync(join(tmpdir(), 'corvane-print-'));
  try {
    const file = join(dir, 'sheet.jpg');
    writeFileSync(file, bytes);
    const [w, h, x, y, units, interlace] = execFileSync('identify',
      ['-format', '%w %h %x %y %U %[interlace]', file], { encoding: 'utf8' }).trim().split(/\s+/);
    const greys = pixels.map(([px, py]) => Number(execFileSync('convert',
      [file, '-colorspace', 'Gray', '-format', `%[fx:round(255*p{${px},${py}})]`, 'info:'], { encoding: 'utf8' })));
    return { width: Number(w), height: Number(h), x: Number(x), y: Number(y), units, interlace, greys };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

const query = ({ lat, lon }, extra = '') => `lat=${lat.toFixed(4)}&lon=${lon.toFixed(4)}${extra}`;

test('--serve prints England from the 1 m model, refuses bad requests and never sends a blank sheet',
  { skip: !existsSync(corvaneBin()) && 'no test build' }, async (t) => {
    // England's model answers; the terrain tiles are not there at all.
    const centre = nationalGrid(AVEBURY.lon, AVEBURY.lat);
    const ea = await fakeEaWcs(t, hillfort(centre));
    const user = freshUser(t);
    const { base, output, child } = await serve(t, user);

    // The preview first: the sheet is drawn once and the A3 file comes from the same drawing.
    const preview = await fetch(`${base}/print/preview?${query(AVEBURY, '&text=Avebury')}`);
    assert.equal(preview.status, 200, output());
    assert.equal(preview.headers.get('content-type'), 'image/jpeg');
    // The test configuration is a production one: custom titles are off, so the standard title.
    assert.equal(preview.headers.get('x-print-title'), 'standard');
    const small = identify(Buffer.from(await preview.arrayBuffer()));
    assert.deepEqual([small.width, small.height], [700, 990]);
    const asked = ea.requests.length;
    assert.ok(asked > 0);

    const a3 = await fetch(`${base}/print/a3?${query(AVEBURY, '&text=Avebury')}`);
    assert.equal(a3.status, 200);
    assert.equal(ea.requests.length, asked, 'the A3 file is the drawn sheet, not a second fetch');
    // The hillfort's bank ring is 60 m across its crest at the centre: at about 0.75 m a pixel its
    // shaded sides vary, while the frame's edge of white paper does not.
    const frameCentre = [142 + 3224 / 2, 142 + 3960 / 2];
    const sheet = identify(Buffer.from(await a3.arrayBuffer()), [
      [frameCentre[0] - 75, frameCentre[1]], [frameCentre[0] + 75, frameCentre[1]],
      [frameCentre[0], frameCentre[1] - 75], [frameCentre[0], frameCentre[1] + 75], [40, 40]]);
    assert.deepEqual([sheet.width, sheet.height, sheet.x, sheet.y, sheet.units, sheet.interlace],
      [3508, 4961, 300, 300, 'PixelsPerInch', 'None']);
    const ring = sheet.greys.slice(0, 4);
    assert.ok(Math.max(...ring) - Math.min(...ring) > 20, `the bank is shaded: ${ring}`);
    assert.ok(sheet.greys[4] > 250, 'the paper margin is white');

    for (const [path, status] of [
      ['/print/preview?lat=51.4285', 400], ['/print/preview?lon=-1.8542', 400], ['/print/preview?lat=x&lon=1', 400],
      ['/print/preview?lat=95&lon=1', 400], [`/print/a3?${query(AVEBURY, `&text=${'a'.repeat(29)}`)}`, 400],
      ['/print/preview?lat=52.3000&lon=5.0000', 404], ['/print/preview?lat=57.5000&lon=-4.0000', 404],
      ['/print/poster?lat=51.4285&lon=-1.8542', 404],
    ]) assert.equal((await fetch(base + path)).status, status, path);

    // The United States come from the terrain tiles, which cannot be reached: an error, not a sheet.
    const failed = await fetch(`${base}/print/preview?lat=40.0000&lon=-100.0000`);
    assert.equal(failed.status, 502);
    assert.notEqual(failed.headers.get('content-type'), 'image/jpeg');
    assert.equal(child.exitCode, null, output());
  });
