#!/usr/bin/env bash
# The element's tests under GStreamer's leaks tracer: every GstObject and
# GstMiniObject (caps, events, buffers, ...) made while they run must be gone
# when GStreamer is taken down at their end. The tracer logs each one still
# alive as an "object-alive" record.
#
# usage: leaks.sh TEST_PROGRAM OUTPUT_DIR
set -euo pipefail
program=$1
out=$2
mkdir -p "$out"
log=$out/leaks.log
code=0
GST_TRACERS=leaks GST_LEAKS_TRACER_STACK_TRACE=1 GST_DEBUG=GST_TRACER:7 GST_DEBUG_NO_COLOR=1 \
  "$program" >"$log" 2>&1 || code=$?
[ "$code" -eq 0 ] || { tail -n 40 "$log" >&2; echo "leaks: FAIL: the tests failed (exit code $code)" >&2; exit 1; }
# The tracer has run: it declares its records when it starts.
grep -q 'object-alive\.class' "$log" || { echo "leaks: FAIL: the leaks tracer did not run" >&2; exit 1; }
if grep -qE 'object-alive, type-name=\(string\)[^%]' "$log"; then
  echo "leaks: FAIL: objects still alive after the tests:" >&2
  grep -E -A 12 'object-alive, type-name=\(string\)[^%]' "$log" | head -n 80 >&2
  exit 1
fi
echo "leaks: none"
