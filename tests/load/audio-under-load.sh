#!/usr/bin/env bash
# The sound under load, run by hand (it takes a few minutes and every core):
# with one busy loop per core running (nice 0), `fctool play` and then the
# intro (`ornavel`, on a virtual X screen) write their sound through SDL's disk
# audio driver for 60 seconds each. Each stream must be byte for byte the
# offline render of the same module (`fctool render`) behind the two silent
# buffers that the start-up fills before the player counts as started: no gap
# and no repeat. fctool play also reports its longest refill (from the end of
# a buffer to its refilled successor being queued) against the 250 ms that the
# other buffer plays.
#
# usage: audio-under-load.sh BIN_DIR [OUTPUT_DIR] [SECONDS]
#   BIN_DIR holds fctool and ornavel (e.g. build/default/bin)
set -euo pipefail

bin=$(realpath "$1")
out=$(realpath -m "${2:-/tmp/ornavel-audio-under-load}")
seconds=${3:-60}
here=$(cd "$(dirname "$0")/../.." && pwd)
module=$here/src/assets/built/module.fc
fctool=$bin/fctool
intro=$bin/ornavel
silence=44100   # two buffers of 11 025 16-bit samples

fail() { echo "audio-under-load: FAIL: $*" >&2; exit 1; }

rm -rf "$out"
mkdir -p "$out"

# The intro plays the module it was built with; ornavel-capture can hand it
# out, otherwise the checked-in one is taken.
if [ -x "$bin/ornavel-capture" ]; then
  "$bin/ornavel-capture" --dump-assets "$out/assets" --frames 1 --wav "$out/unused.wav" >/dev/null
  module=$out/assets/module.fc
fi

# The reference: the module rendered offline, a little longer than played.
"$fctool" render "$module" -o "$out/render.raw" --seconds $((seconds + 10))
head -c "$silence" /dev/zero >"$out/silence.raw"
cat "$out/silence.raw" "$out/render.raw" >"$out/expected.raw"

busy=()
stop_busy() {
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${busy[@]}"; do wait "$pid" 2>/dev/null || true; done
  busy=()
}
trap stop_busy EXIT
start_busy() {
  local cores
  cores=$(nproc)
  for _ in $(seq 1 "$cores"); do
    bash -c 'while :; do :; done' &
    busy+=($!)
  done
  echo "audio-under-load: $cores busy loops running"
}

# Compares a written stream with the reference; prints the verdict.
compare() {
  local name=$1 file=$2 minimum=$3
  local size
  size=$(stat -c %s "$file")
  [ "$size" -ge "$minimum" ] || fail "$name wrote only $size bytes, expected at least $minimum"
  if ! cmp -n "$size" "$file" "$out/expected.raw" >"$out/$name.cmp" 2>&1; then
    fail "$name: the stream differs from the render: $(cat "$out/$name.cmp")"
  fi
  echo "audio-under-load: $name: $size bytes ($((size / 88200)) s), identical to the render"
}

# fctool play for `seconds` seconds under load.
start_busy
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out/play.raw" ORNAVEL_PLAY_TIMING=1 \
  "$fctool" play --seconds "$seconds" "$module" </dev/null >"$out/play.out" 2>"$out/play.err" ||
  fail "fctool play failed: $(cat "$out/play.err")"
stop_busy
grep -q '^fctool: refill timing: ' "$out/play.err" || fail "no refill timing: $(cat "$out/play.err")"
compare play "$out/play.raw" $(((seconds - 1) * 88200))
echo "audio-under-load: play: $(sed -n 's/^fctool: refill timing: //p' "$out/play.err")"

# The intro for `seconds` seconds under load, on a virtual X screen.
if [ -x "$intro" ] && command -v xvfb-run >/dev/null; then
  start_busy
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out/intro.raw" \
    timeout -s TERM "$seconds" xvfb-run -a -n $((100 + $$ % 800)) -s '-screen 0 640x480x24' \
    "$intro" >"$out/intro.out" 2>"$out/intro.err" || true
  stop_busy
  compare intro "$out/intro.raw" $(((seconds - 10) * 88200))
else
  echo "audio-under-load: ornavel or xvfb-run missing: the intro is left out"
fi
echo "audio-under-load: passed"
