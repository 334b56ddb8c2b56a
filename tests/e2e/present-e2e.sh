#!/usr/bin/env bash
# The SDL layer's presentation: a frame whose every pixel is a hash of its
# position is shown one to one at the top-left of the client area, row 0 at
# the top, each 5-6-5 value intact (recovered from the 24-bit screenshot by
# rounding, as SDL widens by rounding), clipped by the client area.
#
# usage: present-e2e.sh PRESENT_PROBE OUTPUT_DIR
set -euo pipefail
probe=$(realpath "$1")
out=$(realpath -m "$2")
if [ -z "${PRESENT_E2E_INNER:-}" ]; then
  rm -rf "$out"
  mkdir -p "$out"
  export PRESENT_E2E_INNER=1
  exec xvfb-run -a -n $((100 + $$ % 800)) -s '-screen 0 640x480x24' "$0" "$@"
fi
fail() { echo "present-e2e: FAIL: $*" >&2; exit 1; }

openbox >/dev/null 2>&1 &
wm=$!
pid=""
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; kill $wm 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done
sleep 0.3

"$probe" &
pid=$!
win=""
for _ in $(seq 1 200); do
  win=$(xdotool search --name '^Present probe$' 2>/dev/null | head -n 1 || true)
  [ -n "$win" ] && break
  sleep 0.05
done
[ -n "$win" ] || fail "the probe's window did not appear"
sleep 1
geometry=$(xwininfo -id "$win")
cw=$(sed -n 's/^ *Width: *//p' <<<"$geometry")
ch=$(sed -n 's/^ *Height: *//p' <<<"$geometry")
cx=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$geometry")
cy=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$geometry")
import -window root "$out/screen.png"
convert "$out/screen.png" -crop "${cw}x${ch}+${cx}+${cy}" +repage -depth 8 "rgb:$out/client.rgb"
xdotool keydown --window "$win" Escape
code=0
wait "$pid" || code=$?
pid=""
xdotool keyup Escape 2>/dev/null || true
[ "$code" -eq 0 ] || fail "exit code $code after Escape"

python3 - "$out/client.rgb" "$cw" "$ch" <<'PY' || fail "the shown frame differs from the frame"
import sys
data = open(sys.argv[1], "rb").read()
w, h = int(sys.argv[2]), int(sys.argv[3])
assert len(data) == w * h * 3, "screenshot size"
assert 0 < w <= 240 and 0 < h <= 320, "client area %dx%d" % (w, h)
bad = 0
for y in range(h):
    for x in range(w):
        r, g, b = data[(y * w + x) * 3:(y * w + x) * 3 + 3]
        shown = ((r * 31 + 127) // 255) << 11 | ((g * 63 + 127) // 255) << 5 | ((b * 31 + 127) // 255)
        expected = (((y * 240 + x) * 2654435761) & 0xFFFFFFFF) >> 16
        if shown != expected:
            if bad < 5:
                print("pixel (%d, %d): shown %04x, expected %04x" % (x, y, shown, expected))
            bad += 1
if bad:
    print("%d of %d pixels differ" % (bad, w * h))
    sys.exit(1)
print("present-e2e: passed (%dx%d client pixels match)" % (w, h))
PY
