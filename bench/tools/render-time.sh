#!/bin/bash
# How long fctool render takes for 600 s of sound, against copying the file it
# writes: a raw file against `cp` of that file into the same folder, and,
# when the flac program is there, FLAC against `flac -5` of the same sound as
# a WAV file. Each pair is run in turn, three rounds; the best of each counts.
#
#   bench/tools/render-time.sh [FCTOOL [MODULE [FOLDER]]]
#
# FCTOOL defaults to build/default/bin/fctool, MODULE to the built-in module,
# FOLDER to a new temporary folder (removed afterwards; a folder given is
# kept). Prints the best times in seconds and their ratios.
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
fctool=${1:-$here/build/default/bin/fctool}
module=${2:-$here/src/assets/built/module.fc}
if [ $# -ge 3 ]; then
  folder=$3
  mkdir -p "$folder"
else
  folder=$(mktemp -d)
  trap 'rm -rf "$folder"' EXIT
fi
seconds=600
rounds=3

for tool in "$fctool"; do
  [ -x "$tool" ] || { echo "render-time: $tool: not an executable; build it first" >&2; exit 2; }
done
[ -r "$module" ] || { echo "render-time: $module: cannot be read" >&2; exit 2; }

# Wall time of a command in seconds (nanosecond clock).
elapsed() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000 ))" | awk '{ printf "%.4f\n", $1 / 1000000 }'
}
best() { printf '%s\n' "$@" | sort -g | head -n 1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

render=() copy=()
for ((i = 0; i < rounds; i++)); do
  rm -f "$folder/render.raw" "$folder/copy.raw"
  render+=("$(elapsed "$fctool" render -q --seconds "$seconds" -o "$folder/render.raw" "$module")")
  copy+=("$(elapsed cp "$folder/render.raw" "$folder/copy.raw")")
done
r=$(best "${render[@]}") c=$(best "${copy[@]}")
bytes=$(stat -c %s "$folder/render.raw")
echo "raw:  fctool render ${seconds} s ($bytes bytes) ${r} s, cp ${c} s: $(ratio "$r" "$c") x cp"

if command -v flac >/dev/null 2>&1; then
  "$fctool" render -q --seconds "$seconds" -o "$folder/sound.wav" "$module"
  render=() flac5=()
  for ((i = 0; i < rounds; i++)); do
    rm -f "$folder/render.flac" "$folder/flac5.flac"
    render+=("$(elapsed "$fctool" render -q --seconds "$seconds" -o "$folder/render.flac" "$module")")
    flac5+=("$(elapsed flac -5 -s -f -o "$folder/flac5.flac" "$folder/sound.wav")")
  done
  r=$(best "${render[@]}") f=$(best "${flac5[@]}")
  echo "flac: fctool render ${seconds} s ${r} s, flac -5 of the WAV ${f} s: $(ratio "$r" "$f") x flac -5"
else
  echo "flac: not measured (the flac program is not installed)"
fi
