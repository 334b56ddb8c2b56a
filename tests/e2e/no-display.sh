#!/usr/bin/env bash
# Without a display the intro cannot make its window: one line on stderr and
# exit code 1, at once (not 0, and not a window nobody can see). The line
# says why: no display named, or the one named (DISPLAY, WAYLAND_DISPLAY)
# could not be opened, naming it.
#
# usage: no-display.sh ORNAVEL OUTPUT_DIR
set -euo pipefail
intro=$(realpath "$1")
out=$(realpath -m "$2")
mkdir -p "$out"
fail() { echo "no-display: FAIL: $*" >&2; exit 1; }

# An X display number no server has.
free=77
while [ -e "/tmp/.X11-unix/X$free" ] || [ -e "/tmp/.X$free-lock" ]; do free=$((free + 1)); done

# Runs the intro with the display variables given (NAME=VALUE, or -u NAME),
# expecting exit code 1 and exactly the line $1 on stderr.
expect_line() {
  local line=$1
  shift
  local code=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$out" SDL_AUDIODRIVER=dummy \
    "$@" timeout 10 "$intro" >"$out/stdout.txt" 2>"$out/stderr.txt" || code=$?
  [ "$code" -eq 1 ] || fail "exit code $code with $*, expected 1"
  [ "$(cat "$out/stderr.txt")" = "$line" ] ||
    fail "with $*: expected '$line', got: $(cat "$out/stderr.txt")"
  [ -s "$out/stdout.txt" ] && fail "output on stdout: $(cat "$out/stdout.txt")"
  return 0
}
expect_line "ornavel: cannot open the window: no display to show the window on (DISPLAY or WAYLAND_DISPLAY is not set)"
expect_line "ornavel: cannot open the window: the display ':$free' (DISPLAY) could not be opened" \
  DISPLAY=":$free"
expect_line "ornavel: cannot open the window: the display 'wayland-$free' (WAYLAND_DISPLAY) could not be opened" \
  WAYLAND_DISPLAY="wayland-$free"
expect_line "ornavel: cannot open the window: the display 'wayland-$free' (WAYLAND_DISPLAY) or ':$free' (DISPLAY) could not be opened" \
  WAYLAND_DISPLAY="wayland-$free" DISPLAY=":$free"
echo "no-display: passed"
