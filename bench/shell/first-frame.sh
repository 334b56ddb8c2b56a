#!/usr/bin/env bash
# Time from process start to the first frame drawn by the frame loop, over
# several runs of the intro on a virtual X screen with openbox.
#
# usage: first-frame.sh ORNAVEL PROBE_SO [RUNS]
set -euo pipefail
intro=$(realpath "$1")
probe=$(realpath "$2")
runs=${3:-10}
if [ -z "${FIRST_FRAME_INNER:-}" ]; then
  export FIRST_FRAME_INNER=1
  exec xvfb-run -a -n $((100 + $$ % 800)) -s '-screen 0 640x480x24' "$0" "$@"
fi
openbox >/dev/null 2>&1 &
wm=$!
trap 'kill $wm 2>/dev/null || true' EXIT
sleep 1
out=$(mktemp -d)
for i in $(seq 1 "$runs"); do
  rm -f "$out/t"
  start=$(date +%s%N)
  ORNAVEL_FIRST_FRAME_FILE="$out/t" LD_PRELOAD="$probe" SDL_AUDIODRIVER=dummy "$intro" &
  pid=$!
  for _ in $(seq 1 100); do [ -s "$out/t" ] && break; sleep 0.02; done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ -s "$out/t" ] && echo "run $i: $((($(cat "$out/t") - start) / 1000)) us"
  sleep 0.3
done
rm -rf "$out"
