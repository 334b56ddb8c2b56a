#!/usr/bin/env bash
# ornavel-capture's options as a video maker uses them: --seconds at the
# intro's rate and at 50 and 60 frames a second, a PNG folder with frames of
# an earlier run (refused; --force removes those frames and nothing else), a
# missing folder for --wav or --raw, --module with a test module (the sound is
# two silent buffers, then exactly what fctool render makes of it) and with
# a file that is no module, the closing line on a terminal and -q, --version.
#
# usage: capture-options.sh ORNAVEL_CAPTURE FCTOOL TEST_MODULE VERSION OUTPUT_DIR
set -euo pipefail
capture=$(realpath "$1")
fctool=$(realpath "$2")
module=$(realpath "$3")
version=$4
out=$(realpath -m "$5")
rm -rf "$out"
mkdir -p "$out"
cd "$out"
fail() { echo "capture-options: FAIL: $*" >&2; exit 1; }
frame_bytes=153600

# Runs the capture expecting exit code 2 and one line on stderr naming $1;
# nothing on stdout.
refused() {
  local named=$1
  shift
  local code=0
  "$capture" "$@" >stdout.txt 2>stderr.txt || code=$?
  [ "$code" -eq 2 ] || fail "exit code $code for '$*', expected 2"
  [ "$(wc -l <stderr.txt)" -eq 1 ] || fail "not one line on stderr for '$*': $(cat stderr.txt)"
  grep -q "^ornavel-capture: $named" stderr.txt || fail "message for '$*': $(cat stderr.txt)"
  [ -s stdout.txt ] && fail "output on stdout for '$*'"
  return 0
}

# ---- --seconds: as many frames as cover the time --------------------------
# 1 s at 1000/11: 90.9 frames, so 91; at 50: 50; 0.5 s at 60: 30.
"$capture" --seconds 1 --raw paced.raw
[ "$(stat -c %s paced.raw)" -eq $((91 * frame_bytes)) ] || fail "--seconds 1 is not 91 frames"
"$capture" --seconds 1 --fps 50 --raw fifty.raw --wav fifty.wav
[ "$(stat -c %s fifty.raw)" -eq $((50 * frame_bytes)) ] || fail "--seconds 1 --fps 50 is not 50 frames"
# The sound: from the device's opening, 150 ms before the first frame, to
# the end of the 50th frame at 1 s: 1.15 s, 50 715 samples.
[ "$(stat -c %s fifty.wav)" -eq $((44 + 2 * 50715)) ] || fail "the 50 fps sound is not 1.15 s"
"$capture" --seconds 0.5 --fps 60 --png-dir sixty
[ "$(ls sixty | wc -l)" -eq 30 ] || fail "--seconds 0.5 --fps 60 is not 30 PNG files"
# At 50 frames a second frame k is shown at k x 20 ms; at the intro's own rate
# at k x 11 ms: frame 20 of the first is frame 0's time + 400 ms, which the
# paced capture can only come near. Both begin with the same first frame.
cmp -n "$frame_bytes" fifty.raw paced.raw || fail "the first frame depends on the frame rate"
refused "--frames and --seconds" --frames 10 --seconds 1 --wav x.wav
refused "--seconds: " --seconds 0 --wav x.wav
refused "--seconds: " --seconds 1e3 --wav x.wav
[ -e x.wav ] && fail "a refused capture left x.wav"

# ---- a PNG folder that holds frames of an earlier run -------------------
"$capture" --frames 5 --png-dir frames
echo "notes" >frames/notes.txt
mkdir frames/frame-000099.png  # not a file: stays
before=$(md5sum frames/frame-000004.png)
refused "frames: holds 5 frames of an earlier capture" --frames 3 --png-dir frames
[ "$(md5sum frames/frame-000004.png)" = "$before" ] || fail "a refused capture touched the old frames"
"$capture" --frames 3 --png-dir frames --force
[ "$(cd frames && ls)" = "$(printf '%s\n' frame-000000.png frame-000001.png frame-000002.png frame-000099.png notes.txt)" ] ||
  fail "--force left: $(cd frames && ls | tr '\n' ' ')"
[ "$(cat frames/notes.txt)" = "notes" ] || fail "--force changed another file"
cmp -s frames/frame-000000.png sixty/frame-000000.png || fail "the first PNG differs between runs"
refused "--force" --frames 3 --raw y.raw --force

# ---- a missing folder for --wav and --raw ---------------------------------
refused "missing/a.wav: the folder missing does not exist" --frames 2 --wav missing/a.wav
refused "missing/a.raw: the folder missing does not exist" --frames 2 --raw missing/a.raw --png-dir p
[ -e missing ] && fail "the missing folder was made"
[ -e p ] && fail "a refused capture made its PNG folder"

# ---- --module -------------------------------------------------------------
"$fctool" render "$module" -o render.raw
"$capture" --module "$module" --seconds 2 --wav tune.wav
tail -c +45 tune.wav >tune.raw
rendered=$(stat -c %s render.raw)
[ "$rendered" -gt 44100 ] || fail "the test module renders to only $rendered bytes"
[ "$(stat -c %s tune.raw)" -ge $((44100 + rendered)) ] || fail "the capture is shorter than the tune"
cmp -n 44100 tune.raw /dev/zero >/dev/null || fail "the first two buffers are not silent"
cmp -n "$rendered" <(tail -c +44101 tune.raw) render.raw ||
  fail "the sound after the two silent buffers is not fctool render's"
# ... and it is not the built-in music.
"$capture" --seconds 2 --wav builtin.wav
cmp -s tune.wav builtin.wav && fail "--module made no difference to the sound"
head -c 1000 /dev/urandom >noise.fc
refused "$out/noise.fc: not a Future Composer module" --module "$out/noise.fc" --frames 2 --wav bad.wav
refused "nothing.fc: " --module nothing.fc --frames 2 --wav bad.wav
head -c 200 "$module" >cut.fc
refused "cut.fc: " --module cut.fc --frames 2 --wav bad.wav
[ -e bad.wav ] && fail "a refused module left bad.wav"

# ---- the closing line on a terminal; -q; --version ------------------------
if command -v script >/dev/null; then
  script -qec "'$capture' --frames 20 --wav term.wav --png-dir term" /dev/null >term.txt
  last=$(tr '\r' '\n' <term.txt | grep -v '^$' | tail -n 1 | sed 's/\x1b\[K//')
  [ "$last" = "ornavel-capture: 20 frames, 0.22 s at 1000/11 frames/s: 20 PNG files in term, term.wav (0.37 s of sound)" ] ||
    fail "closing line: '$last'"
  script -qec "'$capture' -q --frames 20 --wav quiet.wav" /dev/null >quiet.txt
  [ -s quiet.txt ] && fail "-q printed: $(cat quiet.txt)"
  [ -s quiet.wav ] || fail "-q wrote nothing"
fi
# Not a terminal: nothing at all.
"$capture" --frames 20 --wav pipe.wav 2>pipe.txt
[ -s pipe.txt ] && fail "output without a terminal: $(cat pipe.txt)"
[ "$("$capture" --version | head -n 1)" = "ornavel-capture $version" ] || fail "--version: $("$capture" --version)"
echo "capture-options: passed"
