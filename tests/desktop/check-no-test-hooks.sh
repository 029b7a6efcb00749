#!/bin/sh
# Usage: check-no-test-hooks.sh RELEASE_PROGRAM [TEST_PROGRAM]
# The release program must not read any CORVANE_TEST_ variable; the test
# program, when given, must (so this check can see them at all).
set -eu
if strings "$1" | grep -q 'CORVANE_TEST_'; then
  echo "FAIL: $1 carries test hooks:" >&2
  strings "$1" | grep 'CORVANE_TEST_' >&2
  exit 1
fi
if [ $# -ge 2 ] && ! strings "$2" | grep -q 'CORVANE_TEST_SCRIPT'; then
  echo "FAIL: $2 should carry the test hooks" >&2
  exit 1
fi
echo "ok: $1 carries no test hooks"
