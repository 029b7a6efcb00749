#!/bin/sh
# Rebuilds the page's generated coverage modules (web/coverage/data/*.js) from the open sources.
# Usage: tools/data/regenerate.sh <build dir holding corvane-data> [module...]
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:?usage: tools/data/regenerate.sh <build dir> [module...]}
shift
tool="$build/corvane-data"
[ -x "$tool" ] || tool="$build/tools/data/corvane-data"
[ -x "$tool" ] || { echo "regenerate.sh: corvane-data not found in $build (build the corvane-data target first)" >&2; exit 1; }
for source in "$root/node_modules/world-atlas/countries-10m.json" "$root/node_modules/us-atlas/states-10m.json"; do
  [ -f "$source" ] || { echo "regenerate.sh: $source is missing; run npm ci" >&2; exit 1; }
done
france=${CORVANE_FRANCE_OUTLINE:-$root/../shared/data/france-outline/metropole.geojson}
[ -f "$france" ] || { echo "regenerate.sh: $france is missing; set CORVANE_FRANCE_OUTLINE" >&2; exit 1; }
exec "$tool" coverage \
  --countries "$root/node_modules/world-atlas/countries-10m.json" \
  --us-states "$root/node_modules/us-atlas/states-10m.json" \
  --france "$france" \
  --out "$root/web/coverage/data" "$@"
