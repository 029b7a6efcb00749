// Turns the three Noto Sans faces into the map's glyph ranges (SDF protobufs),
// one folder per face: <out>/<Face>/<start>-<end>.pbf, plus the font licence.
// Usage: node tools/glyphs/make-glyphs.js <out-dir> [font-dir] [licence-file]
import { createRequire } from 'node:module';
import { mkdirSync, readFileSync, writeFileSync, copyFileSync, existsSync } from 'node:fs';
import { join } from 'node:path';

const require = createRequire(import.meta.url);
const fontnik = require('fontnik');

// Latin, Latin Extended, IPA/spacing marks, Latin Extended Additional (Welsh ŵ ŷ ẁ),
// General Punctuation (’ … – ·). Labels outside these simply get no glyphs.
export const RANGES = [[0, 255], [256, 511], [512, 767], [7680, 7935], [8192, 8447]];
export const FACES = ['NotoSans-Regular', 'NotoSans-Italic', 'NotoSans-Bold'];

function glyphRange(font, start, end) {
  return new Promise((resolve, reject) =>
    fontnik.range({ font, start, end }, (err, data) => (err ? reject(err) : resolve(data))));
}

async function main() {
  const [out, fontDir = '/usr/share/fonts/truetype/noto', licence = '/usr/share/doc/fonts-noto-core/copyright'] =
    process.argv.slice(2);
  if (!out) {
    console.error('usage: make-glyphs.js <out-dir> [font-dir] [licence-file]');
    process.exit(2);
  }
  for (const face of FACES) {
    const file = join(fontDir, face + '.ttf');
    if (!existsSync(file)) {
      console.error(`glyphs: font not found: ${file} (install fonts-noto-core)`);
      process.exit(1);
    }
    const font = readFileSync(file);
    mkdirSync(join(out, face), { recursive: true });
    for (const [start, end] of RANGES) {
      writeFileSync(join(out, face, `${start}-${end}.pbf`), await glyphRange(font, start, end));
    }
  }
  if (existsSync(licence)) copyFileSync(licence, join(out, 'LICENSE-NotoSans.txt'));
  else console.warn(`glyphs: licence file not found: ${licence}`);
  console.log(`glyphs: ${FACES.length} faces × ${RANGES.length} ranges written to ${out}`);
}

main().catch((err) => { console.error('glyphs:', err.message || err); process.exit(1); });
