#!/bin/sh
# Rebuilds the page's coverage modules (web/coverage/data/*.js) and heritage files (web/heat/) from the open
# sources. Usage: tools/data/regenerate.sh <build dir holding corvane-data> [module...]
# Heritage modules: hillforts, roman-roads-gb, swiss-years; every other name is a coverage module.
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
shared=${CORVANE_SHARED_DATA:-$root/../shared/data}
france=${CORVANE_FRANCE_OUTLINE:-$shared/france-outline/metropole.geojson}
# The release the heritage files describe: change it together with their sources.
snapshot=2026-11-07

coverage=""
heritage=""
for name in "$@"; do
  case "$name" in
    hillforts|roman-roads-gb|swiss-years) heritage="$heritage $name" ;;
    *) coverage="$coverage $name" ;;
  esac
done
if [ $# -eq 0 ]; then all=1; else all=0; fi

if [ $all -eq 1 ] || [ -n "$coverage" ]; then
  [ -f "$france" ] || { echo "regenerate.sh: $france is missing; set CORVANE_FRANCE_OUTLINE" >&2; exit 1; }
  # shellcheck disable=SC2086
  "$tool" coverage \
    --countries "$root/node_modules/world-atlas/countries-10m.json" \
    --us-states "$root/node_modules/us-atlas/states-10m.json" \
    --france "$france" \
    --out "$root/web/coverage/data" $coverage
fi

wants() { [ $all -eq 1 ] || case " $heritage " in *" $1 "*) true ;; *) false ;; esac; }
if wants hillforts; then
  "$tool" hillforts --source "$shared/hillforts/hillforts.csv" --snapshot $snapshot \
    --source-address https://github.com/MikeDairsie/HILLFORTS/tree/913c8470e32564a275041e5fbb6d889cbc1c5893 \
    --out "$root/web/heat/hillforts.geojson"
fi
if wants roman-roads-gb; then
  "$tool" roman-roads --source "$shared/itinere-roman-roads-gb/roman_roads.geojson" \
    --countries "$root/node_modules/world-atlas/countries-10m.json" --snapshot $snapshot \
    --out "$root/web/heat/roman-roads-gb.geojson"
fi
if wants swiss-years; then
  "$tool" swiss-years --snapshot $snapshot --out "$root/web/heat/swiss-years.json"
fi
