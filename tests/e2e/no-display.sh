#!/usr/bin/env bash
# Without a display the intro cannot make its window: one line on stderr and
# exit code 1, at once (not 0, and not a window nobody can see).
#
# usage: no-display.sh ORNAVEL OUTPUT_DIR
set -euo pipefail
intro=$(realpath "$1")
out=$(realpath -m "$2")
mkdir -p "$out"
fail() { echo "no-display: FAIL: $*" >&2; exit 1; }
code=0
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$out" SDL_AUDIODRIVER=dummy \
  timeout 10 "$intro" >"$out/stdout.txt" 2>"$out/stderr.txt" || code=$?
[ "$code" -eq 1 ] || fail "exit code $code without a display, expected 1"
[ "$(wc -l <"$out/stderr.txt")" -eq 1 ] || fail "expected one line on stderr, got: $(cat "$out/stderr.txt")"
grep -q '^ornavel: cannot open the window: ' "$out/stderr.txt" ||
  fail "unexpected message: $(cat "$out/stderr.txt")"
[ -s "$out/stdout.txt" ] && fail "output on stdout: $(cat "$out/stdout.txt")"
echo "no-display: passed"
