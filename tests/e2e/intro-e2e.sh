#!/usr/bin/env bash
# The intro on a virtual X screen with openbox as the window manager: the
# window is found by its title with an outer size of 240 x 320, a screenshot
# after about a second shows the logo, Escape ends it with exit code 0 and
# nothing on stderr, and the sound it played (SDL's disk audio driver) is byte
# for byte the start of what ornavel-capture --wav writes. Then the same
# without a sound device: one line on stderr, the intro runs on.
#
# Then, with OTHER_WINDOW (any program that opens a window titled
# "Present probe") taking the focus: the intro stops drawing and uses no
# processor time, and draws again once it is activated; the window manager's
# close ends it with exit code 0.
#
# Then the command line: --scale 2 gives a window of 480 x 640 (outer),
# centred, whose client area is made of 2 x 2 blocks of one colour; F11 makes
# it full screen and Alt+Enter brings it back; Escape still ends it with 0,
# in full screen as well.
# --module with TEST_MODULE plays that module: the sound is byte for byte the
# start of what ornavel-capture --module writes, and not the built-in music.
# FILE plays a module as --module does; a refused FILE is told in a message
# box as well as on stderr. A file that is no module given with --module, an
# unknown option, two files, FILE and --module at once, --help and --version
# end at once (exit 2 with one line, 2 with one line, 0, 0) and no window
# opens.
#
# The window belongs to its desktop entry: its class (WM_CLASS) is
# io.github.ornavel.ornavel unless SDL_VIDEO_X11_WMCLASS says otherwise, and
# it carries the 64 x 64 icon (_NET_WM_ICON), pixel for pixel ICON_PNG, the
# installed icon of that size.
#
# On a laptop's screen (a second X screen of 1366 x 768 with openbox),
# --scale 3 does not fit: the window is made at scale 2, whole on the
# screen, with one line on stderr saying so.
#
# usage: intro-e2e.sh ORNAVEL ORNAVEL_CAPTURE TEST_MODULE OUTPUT_DIR [OTHER_WINDOW [ICON_PNG]]
set -euo pipefail

intro=$(realpath "$1")
capture=$(realpath "$2")
test_module=$(realpath "$3")
out=$(realpath -m "$4")
other=${5:+$(realpath "$5")}
icon_png=${6:+$(realpath "$6")}

if [ -z "${INTRO_E2E_INNER:-}" ]; then
  rm -rf "$out"
  mkdir -p "$out"
  export INTRO_E2E_INNER=1
  exec xvfb-run -a -n $((100 + $$ % 800)) -s '-screen 0 1280x1024x24' "$0" "$@"
fi

fail() { echo "intro-e2e: FAIL: $*" >&2; exit 1; }
now_ms() { date +%s%3N; }

openbox >/dev/null 2>&1 &
wm=$!
intro_pid=""
cleanup() {
  [ -n "$intro_pid" ] && kill "$intro_pid" 2>/dev/null || true
  kill "$wm" 2>/dev/null || true
  [ -n "${laptop_wm:-}" ] && kill "$laptop_wm" 2>/dev/null || true
  [ -n "${laptop_server:-}" ] && kill "$laptop_server" 2>/dev/null || true
}
trap cleanup EXIT
# Wait until the window manager has taken over the screen.
for _ in $(seq 1 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done
sleep 0.3

# Starts the intro with the given environment (and, after --, arguments);
# sets intro_pid and win.
start_intro() {
  local stderr_file=$1
  shift
  local vars=() args=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do vars+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  args=("$@")
  env "${vars[@]}" "$intro" "${args[@]}" 2>"$stderr_file" &
  intro_pid=$!
  win=""
  for _ in $(seq 1 200); do
    win=$(xdotool search --name '^Ornavel 2oo1$' 2>/dev/null | head -n 1 || true)
    [ -n "$win" ] && break
    kill -0 "$intro_pid" 2>/dev/null || fail "the intro ended before its window appeared"
    sleep 0.05
  done
  [ -n "$win" ] || fail "no window titled 'Ornavel 2oo1' appeared"
}

# Sends Escape and checks that the intro ends with exit code 0.
stop_intro() {
  # Escape acts on its key-down; the window is gone before a key-up could be
  # sent to it, so the key is let go afterwards on the whole screen (a key
  # left down would repeat into the next window).
  xdotool keydown --window "$win" Escape
  local code=0
  for _ in $(seq 1 100); do
    kill -0 "$intro_pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$intro_pid" 2>/dev/null && fail "the intro did not end on Escape"
  wait "$intro_pid" || code=$?
  intro_pid=""
  xdotool keyup Escape 2>/dev/null || true
  [ "$code" -eq 0 ] || fail "exit code $code after Escape, expected 0"
}

# ---- run 1: the window, the picture, Escape, the sound ------------------
started=$(now_ms)
start_intro "$out/stderr-1.txt" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out/disk.raw"

# The window's class and icon.
class=$(xprop -id "$win" WM_CLASS)
[ "$class" = 'WM_CLASS(STRING) = "io.github.ornavel.ornavel", "io.github.ornavel.ornavel"' ] ||
  fail "the window's class: $class"
if [ -n "$icon_png" ]; then
  xprop -id "$win" -notype -f _NET_WM_ICON 32c _NET_WM_ICON >"$out/icon.txt"
  PYTHONPATH=$(dirname "$(realpath "$0")") python3 - "$out/icon.txt" "$icon_png" <<'PY' || fail "the window's icon is not the installed 64 x 64 icon"
import sys
from pngrgba import rgba_rows
text = open(sys.argv[1]).read()
values = [int(v) for v in text.split("=", 1)[1].replace(",", " ").split()]
assert values[:2] == [64, 64], "the icon is %s" % values[:2]
argb = values[2:2 + 64 * 64]
assert len(argb) == 64 * 64, "%d pixels" % len(argb)
bad = 0
for y, line in enumerate(rgba_rows(open(sys.argv[2], "rb").read(), 64, 64)):
    for x in range(64):
        r, g, b, a = line[x * 4:x * 4 + 4]
        want = (a << 24) | (r << 16) | (g << 8) | b if a else 0
        got = argb[y * 64 + x] if argb[y * 64 + x] >> 24 else 0
        if got != want:
            bad += 1
assert bad == 0, "%d of 4096 pixels differ" % bad
PY
fi

# Outer size: the client area plus the decorations the window manager reports.
outer=""
for _ in $(seq 1 100); do
  geometry=$(xwininfo -id "$win")
  cw=$(sed -n 's/^ *Width: *//p' <<<"$geometry")
  ch=$(sed -n 's/^ *Height: *//p' <<<"$geometry")
  cx=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$geometry")
  cy=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$geometry")
  extents=$(xprop -id "$win" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
  if [ -n "$extents" ]; then
    IFS=, read -r left right top bottom <<<"$extents"
    outer="$((cw + left + right))x$((ch + top + bottom))"
    [ "$outer" = "240x320" ] && break
  fi
  sleep 0.05
done
[ "$outer" = "240x320" ] || fail "outer size is '$outer' (client ${cw}x${ch}, frame '$extents'), expected 240x320"
# Centred on the 1280 x 1024 screen: the outer corner at (520, 352).
[ "$((cx - left)),$((cy - top))" = "520,352" ] ||
  fail "outer corner at $((cx - left)),$((cy - top)), expected 520,352 (centred)"

# About a second in, the logo's rows (10 to 168 of the frame, wherever it
# bobs) are far from black: more lit pixels than stars and blobs could make.
elapsed=$(($(now_ms) - started))
[ "$elapsed" -lt 1000 ] && sleep "$(printf '0.%03d' $((1000 - elapsed)))"
lit=0
for _ in 1 2 3 4 5; do  # a loaded machine may need a moment longer
  import -window root "$out/screen.png"
  lit=$(convert "$out/screen.png" -crop "${cw}x159+${cx}+$((cy + 10))" +repage \
          -colorspace gray -threshold 4% -format '%[fx:int(mean*w*h+0.5)]' info:)
  [ "$lit" -gt 3000 ] && break
  sleep 0.4
done
[ "$lit" -gt 3000 ] || fail "only $lit lit pixels in the logo's rows, expected more than 3000"

sleep 1.5  # let the music play past the two silent buffers
stop_intro
[ -s "$out/stderr-1.txt" ] && fail "the intro wrote to stderr: $(head -c 300 "$out/stderr-1.txt")"

# The played stream is the start of the captured one.
"$capture" --frames 700 --wav "$out/capture.wav"
tail -c +45 "$out/capture.wav" >"$out/capture.raw"
played=$(stat -c %s "$out/disk.raw")
[ "$played" -ge 176400 ] || fail "only $played bytes of sound were played, expected 2 s or more"
[ "$played" -le "$(stat -c %s "$out/capture.raw")" ] || fail "the capture is shorter than the played sound"
cmp -n "$played" "$out/disk.raw" "$out/capture.raw" ||
  fail "the played sound differs from the capture's"
# The music itself was heard, not only the silence in front of it.
nonzero=$(head -c "$played" "$out/disk.raw" | tail -c +44101 | tr -d '\000' | wc -c)
[ "$nonzero" -gt 1000 ] || fail "the played sound is silent after its first 500 ms"

# ---- run 2: no sound device; a class of the user's ------------------------
start_intro "$out/stderr-2.txt" SDL_AUDIODRIVER=no-such-driver SDL_VIDEO_X11_WMCLASS=users.own.class
class=$(xprop -id "$win" WM_CLASS)
[ "$class" = 'WM_CLASS(STRING) = "users.own.class", "users.own.class"' ] ||
  fail "SDL_VIDEO_X11_WMCLASS was not the window's class: $class"
sleep 0.5
kill -0 "$intro_pid" 2>/dev/null || fail "the intro ended without a sound device"
stop_intro
lines=$(wc -l <"$out/stderr-2.txt")
[ "$lines" -eq 1 ] || fail "$lines lines on stderr without a sound device, expected 1"
grep -q '^ornavel: no sound device: ' "$out/stderr-2.txt" ||
  fail "unexpected message: $(cat "$out/stderr-2.txt")"

# ---- run 3: inactive while another window has the focus ----------------
if [ -n "$other" ]; then
  start_intro "$out/stderr-3.txt" SDL_AUDIODRIVER=dummy
  intro_win=$win
  sleep 0.5
  "$other" &
  other_pid=$!
  other_win=""
  for _ in $(seq 1 100); do
    other_win=$(xdotool search --name '^Present probe$' 2>/dev/null | head -n 1 || true)
    [ -n "$other_win" ] && break
    sleep 0.05
  done
  [ -n "$other_win" ] || fail "the other window did not appear"
  # Beside the intro, so that neither covers the other.
  xdotool windowmove "$other_win" 800 0
  sleep 0.5  # the focus has moved to the new window
  # Frozen: two pictures of the intro's client area 300 ms apart are the same.
  import -window "$intro_win" "$out/inactive-1.png"
  cpu1=$(awk '{print $14 + $15}' "/proc/$intro_pid/stat")
  sleep 1
  cpu2=$(awk '{print $14 + $15}' "/proc/$intro_pid/stat")
  import -window "$intro_win" "$out/inactive-2.png"
  same=$(compare -metric AE "$out/inactive-1.png" "$out/inactive-2.png" null: 2>&1 || true)
  [ "$same" = "0" ] || fail "the intro drew while another window had the focus ($same pixels changed)"
  # The main thread blocks; only the sound thread works (a few ms a second).
  [ $((cpu2 - cpu1)) -le 10 ] || fail "the inactive intro used $((cpu2 - cpu1)) ticks of processor time in 1 s"
  kill "$other_pid" 2>/dev/null || true
  wait "$other_pid" 2>/dev/null || true
  xdotool windowactivate "$intro_win" 2>/dev/null || xdotool windowfocus "$intro_win"
  sleep 0.5
  import -window "$intro_win" "$out/active-1.png"
  sleep 0.3
  import -window "$intro_win" "$out/active-2.png"
  moved=$(compare -metric AE "$out/active-1.png" "$out/active-2.png" null: 2>&1 || true)
  [ "$moved" != "0" ] || fail "the intro did not draw again once activated"
  # The window manager's close (Alt+F4 under openbox, as the close box does)
  # ends it through the default handling, with exit code 0.
  xdotool key alt+F4
  for _ in $(seq 1 100); do
    kill -0 "$intro_pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$intro_pid" 2>/dev/null && fail "the intro did not end when the window manager closed it"
  code=0
  wait "$intro_pid" || code=$?
  intro_pid=""
  [ "$code" -eq 0 ] || fail "exit code $code after closing the window, expected 0"
fi

# ---- run 4: --scale 2, full screen and back ----------------------------------
# Reads the window's client geometry into cw ch cx cy and its outer size into
# outer; waits (at most 5 s) until the outer size is $1.
wait_outer() {
  for _ in $(seq 1 100); do
    geometry=$(xwininfo -id "$win")
    cw=$(sed -n 's/^ *Width: *//p' <<<"$geometry")
    ch=$(sed -n 's/^ *Height: *//p' <<<"$geometry")
    cx=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$geometry")
    cy=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$geometry")
    extents=$(xprop -id "$win" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
    IFS=, read -r left right top bottom <<<"${extents:-0,0,0,0}"
    outer="$((cw + left + right))x$((ch + top + bottom))"
    [ "$outer" = "$1" ] && return 0
    sleep 0.05
  done
  fail "outer size is '$outer' (client ${cw}x${ch}), expected $1"
}
start_intro "$out/stderr-4.txt" SDL_AUDIODRIVER=dummy -- --scale 2
wait_outer 480x640
[ "$((cx - left)),$((cy - top))" = "400,192" ] ||
  fail "--scale 2: outer corner at $((cx - left)),$((cy - top)), expected 400,192 (centred)"
sleep 1
import -window root "$out/scale2.png"
convert "$out/scale2.png" -crop "${cw}x${ch}+${cx}+${cy}" +repage -depth 8 "rgb:$out/scale2.rgb"
python3 - "$out/scale2.rgb" "$cw" "$ch" <<'PY' || fail "--scale 2: the client area is not made of 2 x 2 blocks"
import sys
data = open(sys.argv[1], "rb").read()
w, h = int(sys.argv[2]), int(sys.argv[3])
assert len(data) == w * h * 3, "screenshot size"
px = lambda x, y: data[(y * w + x) * 3:(y * w + x) * 3 + 3]
bad = lit = 0
for y in range(0, h - 1, 2):
    for x in range(0, w - 1, 2):
        p = px(x, y)
        if not (p == px(x + 1, y) == px(x, y + 1) == px(x + 1, y + 1)):
            if bad < 5:
                print("block at (%d, %d) is not one colour" % (x, y))
            bad += 1
        if sum(p) > 3 * 40:
            lit += 1
if bad:
    print("%d blocks of %d are not one colour" % (bad, (w // 2) * (h // 2)))
    sys.exit(1)
# The logo alone lights thousands of blocks: a picture is there, not black.
if lit < 2000:
    print("only %d lit blocks" % lit)
    sys.exit(1)
PY
xdotool key --window "$win" F11
wait_outer 1280x1024
xdotool key --window "$win" alt+Return
wait_outer 480x640
# Escape ends it in full screen too.
xdotool key --window "$win" F11
wait_outer 1280x1024
stop_intro
[ -s "$out/stderr-4.txt" ] && fail "--scale 2 wrote to stderr: $(head -c 300 "$out/stderr-4.txt")"

# ---- run 5: --module --------------------------------------------------------
start_intro "$out/stderr-5.txt" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out/module.raw" -- \
  --module "$test_module"
sleep 2.5  # the two silent buffers and the whole tune
stop_intro
[ -s "$out/stderr-5.txt" ] && fail "--module wrote to stderr: $(head -c 300 "$out/stderr-5.txt")"
"$capture" --module "$test_module" --seconds 4 --wav "$out/module-capture.wav"
tail -c +45 "$out/module-capture.wav" >"$out/module-capture.raw"
played=$(stat -c %s "$out/module.raw")
[ "$played" -ge 220500 ] || fail "--module: only $played bytes of sound were played, expected 2.5 s"
cmp -n "$played" "$out/module.raw" "$out/module-capture.raw" ||
  fail "--module: the played sound differs from the capture's"
cmp -s -n 88200 <(tail -c +44101 "$out/module.raw") <(tail -c +44101 "$out/disk.raw") &&
  fail "--module: the intro played its built-in music"

# ---- run 6: --scale 3 on a 1366 x 768 screen ---------------------------------
laptop=$((${DISPLAY#:} + 1))
while [ -e "/tmp/.X11-unix/X$laptop" ] || [ -e "/tmp/.X$laptop-lock" ]; do laptop=$((laptop + 1)); done
Xvfb ":$laptop" -screen 0 1366x768x24 -nolisten tcp >/dev/null 2>&1 &
laptop_server=$!
main_display=$DISPLAY
export DISPLAY=:$laptop
for _ in $(seq 1 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
openbox >/dev/null 2>&1 &
laptop_wm=$!
for _ in $(seq 1 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done
sleep 0.3
start_intro "$out/stderr-6.txt" SDL_AUDIODRIVER=dummy -- --scale 3
wait_outer 480x640
# Whole on the screen: the outer corner at (443, 64), centred.
[ "$((cx - left)),$((cy - top))" = "443,64" ] ||
  fail "--scale 3 on 1366 x 768: outer corner at $((cx - left)),$((cy - top)), expected 443,64"
stop_intro
[ "$(wc -l <"$out/stderr-6.txt")" -eq 1 ] ||
  fail "--scale 3 on 1366 x 768: not one line on stderr: $(cat "$out/stderr-6.txt")"
grep -q '^ornavel: a window at scale 3 (720 x 960) does not fit the screen.s usable area of 1366 x 768; it is made at scale 2$' \
  "$out/stderr-6.txt" || fail "--scale 3 on 1366 x 768 said: $(cat "$out/stderr-6.txt")"
kill "$laptop_wm" "$laptop_server" 2>/dev/null || true
wait "$laptop_wm" "$laptop_server" 2>/dev/null || true
export DISPLAY=$main_display

# ---- run 7: FILE, as a file manager opens a module -------------------------
start_intro "$out/stderr-7.txt" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out/file.raw" -- \
  "$test_module"
sleep 2.5
stop_intro
[ -s "$out/stderr-7.txt" ] && fail "FILE wrote to stderr: $(head -c 300 "$out/stderr-7.txt")"
played=$(stat -c %s "$out/file.raw")
[ "$played" -ge 220500 ] || fail "FILE: only $played bytes of sound were played, expected 2.5 s"
cmp -n "$played" "$out/file.raw" "$out/module-capture.raw" ||
  fail "FILE: the played sound differs from the capture's of --module"

# A refused FILE: the reason in a message box (a file manager shows no
# terminal) as well as on stderr; the box's button ends the program with 2.
head -c 3000 /dev/urandom >"$out/refused.fc"
SDL_AUDIODRIVER=dummy "$intro" "$out/refused.fc" >/dev/null 2>"$out/refused.err" &
box_pid=$!
box=""
for _ in $(seq 1 200); do
  # (SDL names the box in UTF-8 only, which xdotool search does not read)
  box=$(xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) "Ornavel": .*/\1/p' | head -n 1)
  [ -n "$box" ] && break
  kill -0 "$box_pid" 2>/dev/null || fail "a refused FILE ended without a message box"
  sleep 0.05
done
[ -n "$box" ] || fail "no message box titled 'Ornavel' for a refused FILE"
xdotool search --name '^Ornavel 2oo1$' >/dev/null 2>&1 && fail "the intro's window opened for a refused FILE"
sleep 0.3
xdotool key --window "$box" Return
code=0
for _ in $(seq 1 100); do kill -0 "$box_pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$box_pid" 2>/dev/null && { kill "$box_pid"; fail "the message box did not close on Return"; }
wait "$box_pid" || code=$?
[ "$code" -eq 2 ] || fail "exit code $code after the message box, expected 2"
[ "$(wc -l <"$out/refused.err")" -eq 1 ] && grep -q "^ornavel: $out/refused.fc: not a Future Composer module" \
  "$out/refused.err" || fail "message for a refused FILE: $(cat "$out/refused.err")"

# ---- the command line that opens no window ------------------------------------
# Runs the intro with the arguments; it must end within 5 s with exit code
# $1 and without a window. Sets quick_out and quick_err.
no_window() {
  local expected=$1
  shift
  local code=0
  timeout 5 env SDL_AUDIODRIVER=dummy "$intro" "$@" >"$out/quick.out" 2>"$out/quick.err" || code=$?
  [ "$code" -eq "$expected" ] || fail "exit code $code for '$*', expected $expected"
  xdotool search --name '^Ornavel 2oo1$' >/dev/null 2>&1 && fail "a window is open after '$*'"
  # Without a display the same arguments end the same way (a window would be
  # exit code 1 with "cannot open the window").
  code=0
  env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy timeout 5 "$intro" "$@" \
    >/dev/null 2>"$out/quick-nodisplay.err" || code=$?
  [ "$code" -eq "$expected" ] || fail "exit code $code for '$*' without a display, expected $expected"
  quick_out=$(cat "$out/quick.out")
  quick_err=$(cat "$out/quick.err")
}
head -c 3000 /dev/urandom >"$out/broken.fc"
printf 'SMOD' >>"$out/broken.fc"
no_window 2 --module "$out/broken.fc"
[ "$(wc -l <"$out/quick.err")" -eq 1 ] || fail "not one line for a broken module: $quick_err"
[[ $quick_err == "ornavel: $out/broken.fc: "* ]] || fail "message for a broken module: $quick_err"
head -c 1000 "$test_module" >"$out/cut.fc"
no_window 2 --module "$out/cut.fc"
[[ $quick_err == "ornavel: $out/cut.fc: "* ]] || fail "message for a cut module: $quick_err"
no_window 2 --module "$out/no-such-file.fc"
[[ $quick_err == "ornavel: $out/no-such-file.fc: "* ]] || fail "message for a missing module: $quick_err"
no_window 2 --no-such-option
[ "$(wc -l <"$out/quick.err")" -eq 1 ] || fail "not one line for an unknown option: $quick_err"
[[ $quick_err == "ornavel: "*"--no-such-option"* ]] || fail "message for an unknown option: $quick_err"
no_window 2 --scale 9
[ "$(wc -l <"$out/quick.err")" -eq 1 ] || fail "not one line for --scale 9: $quick_err"
no_window 2 "$test_module" "$test_module"
[ "$(wc -l <"$out/quick.err")" -eq 1 ] || fail "not one line for two files: $quick_err"
no_window 2 "$test_module" --module "$test_module"
[ "$quick_err" = "ornavel: give the module as FILE or with --module, not both" ] ||
  fail "message for FILE and --module: $quick_err"
no_window 0 --help
[ -z "$quick_err" ] || fail "--help wrote to stderr: $quick_err"
grep -q -- '--scale' <<<"$quick_out" && grep -q -- '--module' <<<"$quick_out" ||
  fail "--help does not describe --scale and --module"
no_window 0 --version
[[ $quick_out =~ ^ornavel\ [0-9]+\.[0-9]+\.[0-9]+$'\n'.*MIT\ licence ]] || fail "--version printed '$quick_out'"
[ "$(wc -l <"$out/quick.out")" -eq 2 ] || fail "--version is not the version and one line of licence: $quick_out"

echo "intro-e2e: passed (window, sound, focus, --scale 2 and full screen, --module, FILE, the command line)"
