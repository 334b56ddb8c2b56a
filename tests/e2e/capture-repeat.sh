#!/usr/bin/env bash
# Two captures of the same frames give the same bytes: frames, PNGs and sound.
#
# usage: capture-repeat.sh ORNAVEL_CAPTURE OUTPUT_DIR
set -euo pipefail
capture=$(realpath "$1")
out=$(realpath -m "$2")
rm -rf "$out"
mkdir -p "$out"
fail() { echo "capture-repeat: FAIL: $*" >&2; exit 1; }

for run in a b; do
  "$capture" --frames 120 --raw "$out/$run.raw" --wav "$out/$run.wav" --png-dir "$out/$run-png"
done
[ "$(stat -c %s "$out/a.raw")" -eq $((120 * 153600)) ] || fail "the raw file is not 120 frames"
# 150 ms of start-up pause plus 120 frames of 11 ms, at 44 100 samples a second.
[ "$(stat -c %s "$out/a.wav")" -eq $((44 + 2 * (150 + 120 * 11) * 441 / 10)) ] ||
  fail "the WAV file does not cover the frames' time"
cmp "$out/a.raw" "$out/b.raw" || fail "the frames differ between two runs"
cmp "$out/a.wav" "$out/b.wav" || fail "the sound differs between two runs"
[ "$(ls "$out/a-png" | wc -l)" -eq 120 ] || fail "not 120 PNG files"
diff -r "$out/a-png" "$out/b-png" >/dev/null || fail "the PNG files differ between two runs"
# Frames move: the first and the last frame differ.
cmp -s <(head -c 153600 "$out/a.raw") <(tail -c 153600 "$out/a.raw") && fail "every frame is the same"
echo "capture-repeat: passed"
