#!/usr/bin/env bash
# The SDL layer's presentation: a frame whose every pixel is a hash of its
# position is shown one to one at the top-left of the client area, row 0 at
# the top, each 5-6-5 value intact (recovered from the 24-bit screenshot by
# rounding, as SDL widens by rounding), clipped by the client area.
#
# At scale 2 the window's outer size is 480 x 640 and every pixel of the
# frame is a 2 x 2 block at the top-left of the client area, clipped by it.
# In full screen (started so, or switched to with F11 or Alt+Enter) the frame
# is drawn at the largest whole scale that fits the screen, centred, and
# everything around it is black; the same keys bring the window back.
#
# usage: present-e2e.sh PRESENT_PROBE OUTPUT_DIR
set -euo pipefail
probe=$(realpath "$1")
out=$(realpath -m "$2")
if [ -z "${PRESENT_E2E_INNER:-}" ]; then
  rm -rf "$out"
  mkdir -p "$out"
  export PRESENT_E2E_INNER=1
  exec xvfb-run -a -n $((100 + $$ % 800)) -s '-screen 0 1280x1024x24' "$0" "$@"
fi
fail() { echo "present-e2e: FAIL: $*" >&2; exit 1; }
screen_w=1280
screen_h=1024

openbox >/dev/null 2>&1 &
wm=$!
pid=""
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; kill $wm 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done
sleep 0.3

# Starts the probe with the given arguments; sets pid and win.
start_probe() {
  "$probe" "$@" &
  pid=$!
  win=""
  for _ in $(seq 1 200); do
    win=$(xdotool search --name '^Present probe$' 2>/dev/null | head -n 1 || true)
    [ -n "$win" ] && break
    sleep 0.05
  done
  [ -n "$win" ] || fail "the probe's window did not appear ($*)"
}

stop_probe() {
  xdotool keydown --window "$win" Escape
  local code=0
  wait "$pid" || code=$?
  pid=""
  xdotool keyup Escape 2>/dev/null || true
  [ "$code" -eq 0 ] || fail "exit code $code after Escape"
}

# Reads the client area's geometry into cw ch cx cy, the decorations the
# window manager reports into left right top bottom, and the outer size
# (client plus decorations) into outer.
geometry() {
  local g extents
  g=$(xwininfo -id "$win")
  cw=$(sed -n 's/^ *Width: *//p' <<<"$g")
  ch=$(sed -n 's/^ *Height: *//p' <<<"$g")
  cx=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$g")
  cy=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$g")
  extents=$(xprop -id "$win" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
  IFS=, read -r left right top bottom <<<"${extents:-0,0,0,0}"
  outer="$((cw + left + right))x$((ch + top + bottom))"
}

# Waits until the outer size is $1 (at most 5 s).
wait_outer() {
  for _ in $(seq 1 100); do
    geometry
    [ "$outer" = "$1" ] && return 0
    sleep 0.05
  done
  fail "outer size is $outer (client ${cw}x${ch}), expected $1"
}

# Compares the client area with the pattern: drawn at SCALE from (X0, Y0) of
# the client area, black around it when BLACK is 1.
check_client() {
  local name=$1 scale=$2 x0=$3 y0=$4 black=$5
  sleep 0.5  # a few presentations at this size
  import -window root "$out/$name.png"
  convert "$out/$name.png" -crop "${cw}x${ch}+${cx}+${cy}" +repage -depth 8 "rgb:$out/$name.rgb"
  python3 - "$out/$name.rgb" "$cw" "$ch" "$scale" "$x0" "$y0" "$black" <<'PY' ||
import sys
data = open(sys.argv[1], "rb").read()
w, h, k, x0, y0, black = (int(a) for a in sys.argv[2:])
assert len(data) == w * h * 3, "screenshot size"
bad = 0
for y in range(h):
    for x in range(w):
        r, g, b = data[(y * w + x) * 3:(y * w + x) * 3 + 3]
        fx, fy = (x - x0) // k, (y - y0) // k
        inside = x >= x0 and y >= y0 and fx < 240 and fy < 320
        if inside:
            shown = ((r * 31 + 127) // 255) << 11 | ((g * 63 + 127) // 255) << 5 | ((b * 31 + 127) // 255)
            expected = (((fy * 240 + fx) * 2654435761) & 0xFFFFFFFF) >> 16
            ok = shown == expected
        else:
            ok = not black or (r, g, b) == (0, 0, 0)
            shown, expected = (r << 16) | (g << 8) | b, 0
        if not ok:
            if bad < 5:
                print("pixel (%d, %d): shown %04x, expected %04x" % (x, y, shown, expected))
            bad += 1
if bad:
    print("%d of %d pixels differ" % (bad, w * h))
    sys.exit(1)
PY
    fail "$name: the shown frame differs from the frame"
}

# ---- scale 1: one to one, clipped --------------------------------------------
start_probe
wait_outer 240x320
check_client scale1 1 0 0 0
[ "$cw" -le 240 ] && [ "$ch" -le 320 ] || fail "client area ${cw}x${ch} is larger than the frame"
# F11: full screen, the frame at 3 x (1280 / 240 = 5, 1024 / 320 = 3),
# centred: 720 x 960 at (280, 32).
xdotool key --window "$win" F11
wait_outer "${screen_w}x${screen_h}"
check_client fullscreen-f11 3 280 32 1
# Alt+Enter: the window again, at its size.
xdotool key --window "$win" alt+Return
wait_outer 240x320
check_client back 1 0 0 0
stop_probe

# ---- scale 2: 2 x 2 blocks in a window of 480 x 640 --------------------------
start_probe 2
wait_outer 480x640
# Centred on the screen as the window of scale 1 is: outer corner at
# ((1280 - 480) / 2, (1024 - 640) / 2).
ox=$((cx - left))
oy=$((cy - top))
[ "$ox,$oy" = "400,192" ] || fail "the window of scale 2 is at $ox,$oy, expected 400,192"
check_client scale2 2 0 0 0
stop_probe

# ---- started in full screen --------------------------------------------------
start_probe 2 fullscreen
wait_outer "${screen_w}x${screen_h}"
check_client fullscreen-start 3 280 32 1
xdotool key --window "$win" F11
wait_outer 480x640
check_client fullscreen-left 2 0 0 0
stop_probe

echo "present-e2e: passed (scale 1, scale 2, full screen by F11, Alt+Enter and from the start)"
