#!/usr/bin/env bash
# Runs the benchmarks against a build: bench/run.sh BUILD_DIR [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-test}"
runs="${2:-10}"

echo "== Lookup + Brotli decode of the largest embedded file"
"$build/bench/corvane-bench-decode" --benchmark_min_time=1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
read -r key stored raw < <("$build/bench/corvane-bench-decode" --write-largest "$tmp/largest.br")
n=50
start=$(date +%s%N)
for _ in $(seq $n); do brotli -d -c "$tmp/largest.br" > /dev/null; done
end=$(date +%s%N)
# The same command on an empty stream: what process start-up alone costs.
printf '' | brotli -c > "$tmp/empty.br"
start0=$(date +%s%N)
for _ in $(seq $n); do brotli -d -c "$tmp/empty.br" > /dev/null; done
end0=$(date +%s%N)
awk -v ns=$((end - start)) -v ns0=$((end0 - start0)) -v n=$n -v raw="$raw" -v key="$key" \
  'BEGIN { ms = ns / n / 1e6; ms0 = ns0 / n / 1e6;
    printf "brotli -d on %s: %.2f ms per run, %.1f MB/s; less %.2f ms process start: %.2f ms, %.1f MB/s\n",
      key, ms, raw / (ms / 1000) / 1e6, ms0, ms - ms0, raw / ((ms - ms0) / 1000) / 1e6 }'

echo
echo "== Start-up to the page's load event (under Xvfb)"
if [ -n "${DISPLAY:-}" ]; then
  node bench/startup.mjs "$build" "$runs"
else
  GTK_A11Y=none xvfb-run -a -s "-screen 0 1920x1080x24" node bench/startup.mjs "$build" "$runs"
fi

echo
echo "== Layer packs: hillforts and Roman roads switched on from cold (under Xvfb)"
if [ -n "${DISPLAY:-}" ]; then
  CORVANE_BIN="$build/corvane-maps" node bench/layers-switch.bench.js "$runs"
else
  CORVANE_BIN="$build/corvane-maps" GTK_A11Y=none xvfb-run -a -s "-screen 0 1920x1080x24" node bench/layers-switch.bench.js "$runs"
fi
echo
echo "== Relief tiles on one core: the shade against gdaldem's in this process (the anchor), each view, the WebP encode, a tile from the disk cache"
taskset -c 0 "$build/bench/corvane-bench-relief" --benchmark_min_time=1 \
  --benchmark_out="$tmp/relief.json" --benchmark_out_format=json
node -e '
  const runs = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8")).benchmarks;
  const cpu = (name) => runs.find((r) => r.name === name).cpu_time;
  const mine = cpu("BM_ShadeEngine"), theirs = cpu("BM_ShadeGdaldemInProcess");
  console.log(`shade ${mine.toFixed(3)} ms, gdaldem -multidirectional in-process ${theirs.toFixed(3)} ms ` +
    `(processor time, same 256 x 256 pixels): ${(mine / theirs).toFixed(2)} x gdaldem`);
' "$tmp/relief.json"
echo
echo "== A whole zoom-16 screen of enhanced views under --serve, cold then warm elevation cache"
CORVANE_BIN="$build/corvane-maps" node bench/relief-screen.bench.js 2
echo
echo "== A3 print sheets under --serve: cold and warm elevation cache, peak memory"
CORVANE_BIN="$build/corvane-maps" node bench/print.bench.js 3
echo "== Search: suggest latency while typing, link parsing (Chromium and the real window)"
if [ -n "${DISPLAY:-}" ]; then
  node bench/search.bench.js --build "$build" --window
else
  GTK_A11Y=none xvfb-run -a -s "-screen 0 1920x1080x24" node bench/search.bench.js --build "$build" --window
fi
echo
echo "== Search box: key press to rendered suggestion list, 100 prefixes (under Xvfb)"
if [ -n "${DISPLAY:-}" ]; then
  node bench/search-ui.mjs "$build"
else
  GTK_A11Y=none xvfb-run -a -s "-screen 0 1920x1080x24" node bench/search-ui.mjs "$build"
fi
