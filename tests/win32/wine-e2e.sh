#!/usr/bin/env bash
# The Windows program under Wine, on a virtual X screen with openbox as the
# window manager: the window is found by its title with an outer size of
# 240 x 320, a screenshot shows the frame, Escape ends it with exit code 0.
# Wine's wave output goes through ALSA's file plugin into a file; given the
# capture tool, the test checks that this stream is byte for byte the start
# of what `ornavel-capture --wav` says the device plays.
#
# usage: wine-e2e.sh ORNAVEL_EXE OUTPUT_DIR [ORNAVEL_CAPTURE]
set -euo pipefail

exe=$(realpath "$1")
out=$(realpath -m "$2")
capture=${3:+$(realpath "$3")}
mkdir -p "$out"
sound="$out/wine-sound.raw"

if [ -z "${WINE_E2E_INNER:-}" ]; then
  export WINEPREFIX=${WINEPREFIX:-$out/wineprefix}
  export HOME=$out/home XDG_RUNTIME_DIR=$out/run TMPDIR=$out/tmp
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$TMPDIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  export WINE_E2E_INNER=1
  # ALSA's default device becomes a file plugin over the null device: it
  # writes exactly the bytes it is given.
  rm -f "$sound"
  cat >"$out/alsa-file.conf" <<CONF
pcm.!default {
  type file
  slave.pcm "null"
  file "$sound"
  format "raw"
}
CONF
  export ALSA_CONFIG_PATH=/usr/share/alsa/alsa.conf:$out/alsa-file.conf
  exec xvfb-run -a -s '-screen 0 640x480x24' "$0" "$@"
fi

fail() { echo "wine-e2e: FAIL: $*" >&2; exit 1; }

# A program that has ended by itself is reported with its exit code, not as
# the X error of the next look at its window.
still_running() {
  kill -0 $pid 2>/dev/null && return 0
  local code=0
  wait $pid || code=$?
  fail "the program ended by itself $*, with exit code $code (see $out/wine-stderr.txt)"
}

openbox >/dev/null 2>&1 &
wm=$!
trap 'kill $wm 2>/dev/null || true; wineserver -k 2>/dev/null || true' EXIT
sleep 1

if [ ! -d "$WINEPREFIX/drive_c" ]; then
  echo "wine-e2e: creating the Wine prefix (takes about 30 s the first time)"
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w
fi

start=$(date +%s.%N)
wine "$exe" >"$out/wine-stdout.txt" 2>"$out/wine-stderr.txt" &
pid=$!

id=""
for _ in $(seq 1 1200); do
  id=$(xdotool search --name '^Ornavel 2oo1$' 2>/dev/null | head -n 1 || true)
  [ -n "$id" ] && break
  kill -0 $pid 2>/dev/null || break
  sleep 0.05
done
[ -n "$id" ] || fail "no window titled 'Ornavel 2oo1' appeared"
found=$(date +%s.%N)
echo "wine-e2e: window $id found after $(awk -v a="$start" -v b="$found" 'BEGIN{printf "%.2f", b - a}') s"

# The X window is the client area. Under a window manager Wine leaves the
# frame to it, so the outer size shows in the client area Windows computes for
# it: a caption-and-close-box window of outer size 240 x 320 has a client area
# of 234 x 295 (3-pixel borders, a 19-pixel caption).
sleep 1.5
still_running "before its client area was measured"
read -r cw ch < <(xwininfo -id "$id" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w, h}')
extents=$(xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
echo "wine-e2e: client area ${cw}x${ch}; the window manager's frame: ${extents:-none}"
[ "$cw" -eq 234 ] && [ "$ch" -eq 295 ] ||
  fail "client area is ${cw}x${ch}, not the 234x295 of an outer size of 240x320"

# The frame: some of the logo's possible rows (10..168) hold non-black pixels,
# and the picture is not the blank system window colour.
import -window "$id" "$out/wine-screenshot.png"
lit=$(convert "$out/wine-screenshot.png" -crop "${cw}x159+0+10" +repage -threshold 6% \
        -format '%[fx:mean]' info:)
echo "wine-e2e: share of lit pixels in rows 10..168: $lit"
awk -v m="$lit" 'BEGIN{exit !(m > 0.005 && m < 0.9)}' || fail "the screenshot shows no frame"

# Escape acts on its key-down: the program closes its window at once, sometimes
# before a key-up sent after it could reach the window (X's BadWindow), so only
# the key-down is sent. The virtual screen ends with this script, so no key is
# left down for anything else.
still_running "before Escape"
xdotool keydown --window "$id" Escape || fail "Escape could not be sent to window $id"
rc=0
for _ in $(seq 1 200); do
  kill -0 $pid 2>/dev/null || break
  sleep 0.05
done
kill -0 $pid 2>/dev/null && fail "the program did not end after Escape"
wait $pid || rc=$?
[ "$rc" -eq 0 ] || fail "exit code $rc after Escape"
echo "wine-e2e: Escape ended the program with exit code 0"
wineserver -w || true

if [ -n "$capture" ]; then
  [ -s "$sound" ] || fail "Wine's wave output wrote no sound (see $out/wine-stderr.txt)"
  bytes=$(stat -c %s "$sound")
  "$capture" --frames 4000 --wav "$out/capture.wav"
  # The capture's WAV has a 44-byte header; compare what Wine played with the
  # same number of bytes of the capture's stream.
  if ! cmp -n "$bytes" "$sound" <(tail -c +45 "$out/capture.wav"); then
    fail "Wine's sound stream differs from the capture's"
  fi
  seconds=$(awk -v b="$bytes" 'BEGIN{printf "%.1f", b / 88200}')
  awk -v b="$bytes" 'BEGIN{exit !(b >= 2 * 88200)}' || fail "only $seconds s of sound came out"
  echo "wine-e2e: Wine's sound stream ($seconds s) equals the capture's byte for byte"
fi
echo "wine-e2e: PASS"
