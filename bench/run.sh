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
echo "== Relief tiles on one core: each view, the WebP encode, a tile from the disk cache"
taskset -c 0 "$build/bench/corvane-bench-relief" --benchmark_min_time=1
# gdaldem on the same elevation (the tile with its margin), as processor time
# (user + system, which a busy machine does not inflate as it does wall time):
# whole runs, and less the same command on a 3 x 3 grid (process start, files).
"$build/bench/corvane-bench-relief" --write-grid "$tmp/tile.asc"
gdal_translate -q -of GTiff "$tmp/tile.asc" "$tmp/tile.tif"
gdal_translate -q -of GTiff -srcwin 0 0 3 3 "$tmp/tile.asc" "$tmp/tiny.tif"
gdaldem_cpu_ms() {  # gdaldem_cpu_ms INPUT OPTIONS...: mean processor ms of 30 runs on core 0
  local input=$1; shift
  ( for _ in $(seq 30); do taskset -c 0 gdaldem hillshade -q "$@" "$input" "$tmp/out.tif"; done; times ) | tail -1 |
    awk '{ split($1, u, "m"); split($2, s, "m"); printf "%.2f", ((u[1] * 60 + u[2]) + (s[1] * 60 + s[2])) / 30 * 1000 }'
}
for mode in "-multidirectional" "-az 315 -alt 45"; do
  # shellcheck disable=SC2086
  whole=$(gdaldem_cpu_ms "$tmp/tile.tif" $mode)
  # shellcheck disable=SC2086
  start=$(gdaldem_cpu_ms "$tmp/tiny.tif" $mode)
  awk -v w="$whole" -v s="$start" -v m="$mode" \
    'BEGIN { printf "gdaldem hillshade %s on the same tile: %.2f ms processor time per run; less %.2f ms on 3 x 3: %.2f ms\n", m, w, s, w - s }'
done
echo "== A3 print sheets under --serve: cold and warm elevation cache, peak memory"
CORVANE_BIN="$build/corvane-maps" node bench/print.bench.js 3
echo "== Search: suggest latency while typing, link parsing (Chromium and the real window)"
if [ -n "${DISPLAY:-}" ]; then
  node bench/search.bench.js --build "$build" --window
else
  GTK_A11Y=none xvfb-run -a -s "-screen 0 1920x1080x24" node bench/search.bench.js --build "$build" --window
echo "== Search box: key press to rendered suggestion list, 100 prefixes (under Xvfb)"
if [ -n "${DISPLAY:-}" ]; then
  node bench/search-ui.mjs "$build"
else
  GTK_A11Y=none xvfb-run -a -s "-screen 0 1920x1080x24" node bench/search-ui.mjs "$build"
fi
