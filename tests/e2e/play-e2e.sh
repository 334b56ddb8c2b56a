#!/usr/bin/env bash
# fctool play without a terminal: the built-in module played through SDL's
# disk audio driver is byte for byte the start of the intro's captured sound
# (the same player, mixer and wave output); Ctrl-C and --seconds end it with
# exit code 0; a bad file or no sound device is one line and a failure code.
#
# usage: play-e2e.sh FCTOOL ORNAVEL_CAPTURE OUTPUT_DIR
set -euo pipefail
fctool=$(realpath "$1")
capture=$(realpath "$2")
out=$(realpath -m "$3")
rm -rf "$out"
mkdir -p "$out"
fail() { echo "play-e2e: FAIL: $*" >&2; exit 1; }

"$capture" --dump-assets "$out/assets" --frames 400 --wav "$out/capture.wav"
tail -c +45 "$out/capture.wav" >"$out/capture.raw"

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
cmp -n "$played" "$out/play.raw" "$out/capture.raw" || fail "the played sound differs from the intro's"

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
            "--seconds 1 --seconds 2 $out/assets/module.fc" "--loud $out/assets/module.fc" ""; do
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
echo "play-e2e: passed ($played bytes of sound matched)"
