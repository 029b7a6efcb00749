#!/usr/bin/env bash
# Every benchmark script parses: a broken one fails the tests rather than `make bench` half-way.
# parse_scripts.sh BENCH_DIR
set -uo pipefail
dir="${1:?usage: parse_scripts.sh BENCH_DIR}"
failed=0
checked=0
while IFS= read -r -d '' script; do
  checked=$((checked + 1))
  case "$script" in
    *.sh) bash -n "$script" || { echo "does not parse: $script"; failed=1; } ;;
    *) node --check "$script" || { echo "does not parse: $script"; failed=1; } ;;
  esac
done < <(find "$dir" -type f \( -name '*.sh' -o -name '*.js' -o -name '*.mjs' \) -print0)
[ "$checked" -gt 0 ] || { echo "no bench scripts under $dir"; exit 1; }
exit "$failed"
