#!/usr/bin/env bash
# The libFuzzer targets (fuzz preset, clang): each runs once over its seed
# corpus and its kept regression inputs, then fuzzes for a while (60 s each
# by default, FUZZ_SECONDS to change it; the five run side by side; fuzz_lib
# and fuzz_fcdec take fuzz_module's seeds). Any
# crash, sanitizer report, leak, timeout or out-of-memory fails the step.
# New inputs go to a scratch folder, never into the repository.
# FUZZ_BUILD_DIR builds somewhere else than the preset's build/fuzz.
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${FUZZ_SECONDS:-60}
targets=(module gif asm lib fcdec)
declare -A timeout=([module]=25 [gif]=5 [asm]=10 [lib]=25 [fcdec]=25)
declare -A maxlen=([module]=100000 [gif]=8192 [asm]=16384 [lib]=100000 [fcdec]=100000)
# The seeds, regressions and dictionary of a target, where they are another's.
declare -A seeds=([lib]=module [fcdec]=module)
seeds_of() { echo "${seeds[$1]:-$1}"; }

build=${FUZZ_BUILD_DIR:-build/fuzz}
cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" -j 4 --target fuzz_module fuzz_gif fuzz_asm fuzz_lib fuzz_fcdec

bin=$build/bin
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

inputs() {
  local t
  t=$(seeds_of "$1")
  echo "fuzz/corpus/$t"
  if [ -d "fuzz/regressions/$t" ] && [ -n "$(ls -A "fuzz/regressions/$t")" ]; then
    echo "fuzz/regressions/$t"
  fi
}

status=0
for t in "${targets[@]}"; do
  mkdir -p "$scratch/$t/artifacts"
  echo "--- fuzz_$t: corpus and regressions"
  # shellcheck disable=SC2046
  if ! "$bin/fuzz_$t" -runs=0 -timeout="${timeout[$t]}" -rss_limit_mb=2048 \
       -max_len="${maxlen[$t]}" -artifact_prefix="$scratch/$t/artifacts/" \
       $(inputs "$t") >"$scratch/$t/regression.log" 2>&1; then
    tail -n 40 "$scratch/$t/regression.log" >&2
    echo "fuzz_$t fails on its corpus or regressions" >&2
    status=1
  else
    grep -E '^#[0-9]+[[:space:]]+DONE' "$scratch/$t/regression.log" || true
  fi
done
[ "$status" -eq 0 ] || exit 1

pids=()
for t in "${targets[@]}"; do
  mkdir -p "$scratch/$t/corpus"
  cp fuzz/corpus/"$(seeds_of "$t")"/* "$scratch/$t/corpus/"
  # shellcheck disable=SC2046
  "$bin/fuzz_$t" -max_total_time="$seconds" -timeout="${timeout[$t]}" -rss_limit_mb=2048 \
    -max_len="${maxlen[$t]}" -dict="fuzz/dict/$(seeds_of "$t").dict" -print_final_stats=1 \
    -artifact_prefix="$scratch/$t/artifacts/" "$scratch/$t/corpus" $(inputs "$t") \
    >"$scratch/$t/fuzz.log" 2>&1 &
  pids+=($!)
done
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if ! wait "${pids[$i]}"; then
    tail -n 60 "$scratch/$t/fuzz.log" >&2
    echo "fuzz_$t found a fault; the input is:" >&2
    ls -l "$scratch/$t/artifacts" >&2
    mkdir -p "$build/findings/$t"
    cp "$scratch/$t/artifacts"/* "$build/findings/$t/" 2>/dev/null || true
    echo "(copied to $build/findings/$t)" >&2
    status=1
  else
    echo "--- fuzz_$t: $(grep -E '^#[0-9]+[[:space:]]+DONE' "$scratch/$t/fuzz.log" | tail -n 1)"
  fi
done
exit "$status"
