#!/usr/bin/env bash
# fctool play without a terminal: the built-in module played through SDL's
# disk audio driver is byte for byte the start of the intro's captured sound
# after its two silent buffers, and of fctool render's (the same player,
# mixer and wave output; the song from the first sample); --solo, --mute and
# --start play what render makes of them; Ctrl-C, --seconds and --loops end
# it with exit code 0, --seconds after that much of the song; a bad file or
# no sound device is one line and a failure code.
#
# usage: play-e2e.sh FCTOOL ORNAVEL_CAPTURE OUTPUT_DIR SHORT
# (SHORT: a module whose song lasts under a second a pass)
set -euo pipefail
fctool=$(realpath "$1")
capture=$(realpath "$2")
out=$(realpath -m "$3")
short=$(realpath "$4")
rm -rf "$out"
mkdir -p "$out"
fail() { echo "play-e2e: FAIL: $*" >&2; exit 1; }
# same PLAYED REFERENCE [BYTES]: the sound SDL's disk driver wrote is the
# reference's first BYTES (all it wrote by default). The driver may write
# one device buffer (1024 samples) of silence before the layer unpauses the
# device it has just opened; a file that begins so is compared after it.
same() {
  local played=$1 reference=$2 bytes=${3:-$(stat -c %s "$1")}
  cmp -s -n "$bytes" "$played" "$reference" && return 0
  cmp -s -n 2048 "$played" /dev/zero || return 1
  bytes=$((bytes - 2048))
  cmp -s -n "$bytes" <(tail -c +2049 "$played") "$reference"
}

"$capture" --dump-assets "$out/assets" --frames 400 --wav "$out/capture.wav"
# The capture's sound after its header and the intro's two silent buffers
# (2 x 11025 samples of 2 bytes).
tail -c +$((44 + 44100 + 1)) "$out/capture.wav" >"$out/capture.raw"
module=$out/assets/module.fc
"$fctool" render "$module" --seconds 8 -o "$out/render.raw"
cmp -n 100000 "$out/render.raw" "$out/capture.raw" || fail "the render differs from the capture's sound"

# Ctrl-C after a while: exit code 0, nothing on stdout or stderr.
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out/play.raw" \
  "$fctool" play "$out/assets/module.fc" </dev/null >"$out/stdout.txt" 2>"$out/stderr.txt" &
pid=$!
sleep 1.5
kill -INT "$pid"
code=0
wait "$pid" || code=$?
[ "$code" -eq 0 ] || fail "exit code $code after Ctrl-C, expected 0"
[ -s "$out/stdout.txt" ] && fail "output without a terminal: $(head -c 200 "$out/stdout.txt")"
[ -s "$out/stderr.txt" ] && fail "messages on stderr: $(head -c 200 "$out/stderr.txt")"
played=$(stat -c %s "$out/play.raw")
[ "$played" -ge 88200 ] || fail "only $played bytes played in 1.5 s"
same "$out/play.raw" "$out/capture.raw" || fail "the played sound differs from the intro's"
matched=$played

# --seconds counts the song: the disk driver writes what the device takes,
# which runs ahead of what is heard by at most its own buffer, the 500 ms
# queued and a refresh (50 ms); never less than the 1.25 s asked for.
disk() { SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$1" "${@:2}" </dev/null; }
disk "$out/seconds.raw" timeout 10 "$fctool" play --seconds 1.25 "$module" ||
  fail "--seconds 1.25 did not end with exit code 0"
played=$(stat -c %s "$out/seconds.raw")
[ "$played" -ge $((2 * 55125)) ] && [ "$played" -le $((2 * (55125 + 22050 + 8192 + 2205))) ] ||
  fail "--seconds 1.25 played $played bytes"
same "$out/seconds.raw" "$out/render.raw" || fail "--seconds 1.25 differs from the render"

# --solo, --mute and --start as render makes them.
for options in "--solo 1" "--mute 0,3" "--start 2" "--start 1 --solo 2"; do
  # shellcheck disable=SC2086
  "$fctool" render "$module" --seconds 2 $options -o "$out/part.raw"
  # shellcheck disable=SC2086
  disk "$out/part-play.raw" timeout 10 "$fctool" play --seconds 1 $options "$module" ||
    fail "play $options did not end with exit code 0"
  played=$(stat -c %s "$out/part-play.raw")
  [ "$played" -ge 88200 ] || fail "play $options: only $played bytes"
  same "$out/part-play.raw" "$out/part.raw" || fail "play $options differs from render $options"
  same "$out/part-play.raw" "$out/render.raw" && fail "play $options is the whole song"
done

# --loops: a song of under a second a pass ends by itself after two passes,
# which are the render's two. The end falls inside a buffer, where the time
# heard is reckoned by the clock: a loaded machine's device may lag behind
# it by a little (50 ms allowed).
"$fctool" render "$short" --loops 2 -o "$out/loops.raw"
passes=$(stat -c %s "$out/loops.raw")
disk "$out/loops-play.raw" timeout 10 "$fctool" play --loops 2 "$short" ||
  fail "--loops 2 did not end with exit code 0"
played=$(stat -c %s "$out/loops-play.raw")
[ "$played" -ge $((passes - 2 * 2205)) ] && [ "$played" -le $((passes + 2 * (22050 + 8192 + 2205))) ] ||
  fail "--loops 2 played $played bytes for two passes of $passes"
same "$out/loops-play.raw" "$out/loops.raw" "$((played < passes ? played : passes))" ||
  fail "--loops 2 differs from the render"

# --seconds ends it by itself.
start=$(date +%s%N)
SDL_AUDIODRIVER=dummy timeout 10 "$fctool" play --seconds 0.5 "$out/assets/module.fc" </dev/null ||
  fail "--seconds 0.5 did not end with exit code 0"
took=$((($(date +%s%N) - start) / 1000000))
[ "$took" -lt 3000 ] || fail "--seconds 0.5 took $took ms"

# The value after an equals sign as well; bad arguments are one line each.
SDL_AUDIODRIVER=dummy timeout 10 "$fctool" play --seconds=0.25 "$out/assets/module.fc" </dev/null ||
  fail "--seconds=0.25 did not end with exit code 0"
for args in "--seconds 0x10 $out/assets/module.fc" "--seconds 0 $out/assets/module.fc" \
            "--seconds 1 --seconds 2 $out/assets/module.fc" "--loud $out/assets/module.fc" "" \
            "--loops 0 $module" "--start 99 $module" "--solo 4 $module" "--mute 1,9 $module" \
            "--seconds 1 --loops 2 $module" "--stereo $module"; do
  code=0
  # shellcheck disable=SC2086
  "$fctool" play $args 2>"$out/args.txt" </dev/null || code=$?
  [ "$code" -eq 2 ] || fail "exit code $code for 'play $args', expected 2"
  [ "$(wc -l <"$out/args.txt")" -eq 1 ] && grep -q '^fctool play: ' "$out/args.txt" ||
    fail "unexpected message for 'play $args': $(cat "$out/args.txt")"
done

# A file that is not a module: exit code 2 and one line naming it.
code=0
"$fctool" play "$out/assets/logo.gif" 2>"$out/bad.txt" </dev/null || code=$?
[ "$code" -eq 2 ] || fail "exit code $code for a picture, expected 2"
[ "$(wc -l <"$out/bad.txt")" -eq 1 ] && grep -q "^fctool play: $out/assets/logo.gif: " "$out/bad.txt" ||
  fail "unexpected message for a picture: $(cat "$out/bad.txt")"

# No sound device: exit code 1 and one line.
code=0
SDL_AUDIODRIVER=no-such-driver "$fctool" play "$out/assets/module.fc" 2>"$out/nodev.txt" </dev/null ||
  code=$?
[ "$code" -eq 1 ] || fail "exit code $code without a sound device, expected 1"
[ "$(wc -l <"$out/nodev.txt")" -eq 1 ] && grep -q '^fctool play: no sound device: ' "$out/nodev.txt" ||
  fail "unexpected message without a sound device: $(cat "$out/nodev.txt")"
echo "play-e2e: passed ($matched bytes of sound matched after Ctrl-C)"
