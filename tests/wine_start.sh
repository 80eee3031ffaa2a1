#!/bin/sh
# Runs a test program under wine: wine PROGRAM ARGS...
# Under load, about one start of wine in 3,000 ends with status 1 before the program writes a
# byte (a static hello-world of mingw does the same), so a test would fail by luck. A test
# program always writes something (GoogleTest's first lines), so status 1 with nothing written
# on either stream is wine failing to start it: that start alone is tried again, at most twice,
# and said on standard error. Every other result, failures included, is passed on as it is.
set -u
dir=$(mktemp -d "${TMPDIR:-/tmp}/wine-start.XXXXXX") || exit 125
trap 'rm -rf "$dir"' EXIT
trap 'exit 143' HUP INT TERM
for try in 1 2 3; do
  status=0
  "$@" >"$dir/out" 2>"$dir/err" || status=$?
  if [ "$status" -ne 1 ] || [ -s "$dir/out" ] || [ -s "$dir/err" ] || [ "$try" -eq 3 ]; then
    break
  fi
  echo "wine_start.sh: $1 ended with status 1 before writing anything; starting it again" >&2
done
cat "$dir/out"
cat "$dir/err" >&2
exit "$status"
