#!/usr/bin/env bash
# The GStreamer plugin through GStreamer's own programs, with the build's
# plugin folder on GST_PLUGIN_PATH and a registry in the test's folder:
# gst-inspect-1.0 shows fcdec (rank primary, Codec/Decoder/Audio, licence
# MIT/X11) and the type finder with exit code 0 and no warning at
# GST_DEBUG=2; `filesrc ! fcdec ! filesink` and `filesrc ! decodebin !
# filesink` write exactly what fctool render writes with the same options;
# by default two channels at separation 70, one to a downstream that takes
# only one; the type finder takes modules by their content, and files with
# the magic that the player refuses at a lower probability, so that fcdec
# says what is wrong (gst-play-1.0 of a cut module shows the loader's
# reason, as fctool gives it); gst-play-1.0 and gst-discoverer-1.0 play and
# describe a module; a refused module, a file and a stream too large for a
# module file end with an error carrying the reason.
#
# usage: gst-e2e.sh PLUGIN_DIR FCTOOL TEST_MODULE SOURCE_DIR OUTPUT_DIR
set -euo pipefail
plugin_dir=$(realpath "$1")
fctool=$(realpath "$2")
test_module=$(realpath "$3")
source_dir=$(realpath "$4")
out=$(realpath -m "$5")
rm -rf "$out"
mkdir -p "$out"
fail() { echo "gst-e2e: FAIL: $*" >&2; exit 1; }

export GST_PLUGIN_PATH=$plugin_dir
export GST_REGISTRY=$out/registry.bin
unset GST_DEBUG
builtin=$source_dir/src/assets/built/module.fc

# Lines GStreamer logs at GST_DEBUG=2 that name the plugin or are errors.
ours() { grep -E 'fcdec|ornavel|FcDec|ERROR' "$1" || true; }

# ---- gst-inspect-1.0 ------------------------------------------------------
GST_DEBUG=2 gst-inspect-1.0 fcdec >"$out/inspect.txt" 2>"$out/inspect.err" ||
  fail "gst-inspect-1.0 fcdec: exit code $?: $(cat "$out/inspect.err")"
[ -s "$out/inspect.err" ] && fail "gst-inspect-1.0 fcdec warned: $(head -c 500 "$out/inspect.err")"
for want in 'Rank +primary \(256\)' 'Klass +Codec/Decoder/Audio' 'License +MIT/X11' \
            'audio/x-future-composer' 'format: S16LE' 'rate: 44100' 'channel-mask: 0x0*3' \
            'loops +:' 'Default: 1 *$' 'stereo +:' 'Range: -2 - 100 Default: -2'; do
  grep -qE -- "$want" "$out/inspect.txt" || fail "gst-inspect-1.0 fcdec lacks '$want'"
done
GST_DEBUG=2 gst-inspect-1.0 ornavel >"$out/plugin.txt" 2>"$out/plugin.err" ||
  fail "gst-inspect-1.0 ornavel: exit code $?"
[ -s "$out/plugin.err" ] && fail "gst-inspect-1.0 ornavel warned: $(head -c 500 "$out/plugin.err")"
grep -qE 'fcdec: Future Composer decoder' "$out/plugin.txt" || fail "the plugin lists no fcdec"
grep -qE 'audio/x-future-composer: fc, fc13, fc14, smod' "$out/plugin.txt" ||
  fail "the plugin lists no type finder: $(cat "$out/plugin.txt")"

# ---- the stream: exactly fctool render's ----------------------------------
# Each line: the element's properties (and what follows it), then fctool
# render's options.
while IFS='|' read -r props options; do
  for module in "$builtin" "$test_module"; do
    # shellcheck disable=SC2086
    gst-launch-1.0 -q filesrc location="$module" ! fcdec $props ! filesink location="$out/gst.raw" \
      >"$out/launch.txt" 2>&1 || fail "gst-launch-1.0 with '$props': $(cat "$out/launch.txt")"
    # shellcheck disable=SC2086
    "$fctool" render "$module" -o "$out/fctool.raw" -q $options
    cmp -s "$out/gst.raw" "$out/fctool.raw" ||
      fail "fcdec $props differs from fctool render $options on $(basename "$module")" \
           "($(stat -c %s "$out/gst.raw") and $(stat -c %s "$out/fctool.raw") bytes)"
  done
done <<'CASES'
|--stereo=70
! audio/x-raw,channels=2|--stereo=70
! audio/x-raw,channels=1|
stereo=-1|
loops=1 stereo=-1|--loops 1
stereo=100|--stereo
stereo=70 loops=2|--stereo=70 --loops 2
stereo=0 loops=3|--stereo=0 --loops 3
stereo=-1 loops=2|--loops 2
CASES
# decodebin picks fcdec by the type finder's caps and the element's rank.
gst-launch-1.0 -q filesrc location="$test_module" ! decodebin ! filesink location="$out/decodebin.raw" \
  >"$out/launch.txt" 2>&1 || fail "decodebin: $(cat "$out/launch.txt")"
"$fctool" render "$test_module" -o "$out/fctool.raw" -q --stereo=70
cmp -s "$out/decodebin.raw" "$out/fctool.raw" || fail "decodebin's stream differs from fctool render's"

# ---- the type finder --------------------------------------------------------
cp "$test_module" "$out/no-extension"
cp "$source_dir/fuzz/corpus/module/small13.fc" "$out/small13.bin"
cp "$source_dir/README.md" "$out/readme.fc"
head -c 1000 "$test_module" >"$out/cut.fc"   # its blocks lie past the end
printf 'SMOD' >"$out/magic-only.smod"
# The magic with a module the player refuses is taken too, for fcdec to say why.
for f in no-extension small13.bin cut.fc magic-only.smod; do
  gst-typefind-1.0 "$out/$f" >"$out/typefind.txt" 2>&1 || true
  grep -q "audio/x-future-composer" "$out/typefind.txt" || fail "$f: $(cat "$out/typefind.txt")"
done
gst-typefind-1.0 "$out/readme.fc" >"$out/typefind.txt" 2>&1 || true
grep -q "audio/x-future-composer" "$out/typefind.txt" && fail "readme.fc is taken for a module"

# ---- gst-play-1.0 and gst-discoverer-1.0 -------------------------------------
GST_DEBUG=2 timeout 60 gst-play-1.0 --audiosink=fakesink --no-interactive -q "$test_module" \
  >"$out/play.txt" 2>"$out/play.err" || fail "gst-play-1.0: exit code $?: $(tail -c 500 "$out/play.err")"
[ -n "$(ours "$out/play.err")" ] && fail "gst-play-1.0: $(ours "$out/play.err")"
# A cut module and one padded past the largest module file: gst-play-1.0
# shows fcdec's reason (the loader's, as fctool gives it), not a missing
# decoder.
cp "$test_module" "$out/padded.fc"
truncate -s 1449205 "$out/padded.fc"
for file in cut.fc padded.fc; do
  reason=$("$fctool" info "$out/$file" 2>&1 >/dev/null | sed "s|^fctool info: $out/$file: ||" || true)
  [ -n "$reason" ] || fail "fctool info takes $file"
  timeout 60 gst-play-1.0 --audiosink=fakesink --no-interactive "$out/$file" >"$out/play.txt" 2>&1 ||
    fail "gst-play-1.0 $file: exit code $?: $(tail -c 500 "$out/play.txt")"
  grep -qF "ERROR $reason for file://$out/$file" "$out/play.txt" ||
    fail "gst-play-1.0 $file does not show '$reason': $(cat "$out/play.txt")"
  grep -qi 'missing' "$out/play.txt" && fail "gst-play-1.0 $file: $(cat "$out/play.txt")"
done
GST_DEBUG=2 timeout 60 gst-discoverer-1.0 -v "$builtin" >"$out/discover.txt" 2>"$out/discover.err" ||
  fail "gst-discoverer-1.0: exit code $?: $(tail -c 500 "$out/discover.err")"
[ -n "$(ours "$out/discover.err")" ] && fail "gst-discoverer-1.0: $(ours "$out/discover.err")"
# One pass of the built-in song is 76.80 s (fctool info, README).
for want in 'Duration: 0:01:16.800000000' 'Seekable: yes' 'audio #0: audio/x-future-composer' \
            'Channels: 2' 'Sample rate: 44100' 'Depth: 16' 'audio codec: Future Composer 1.3' \
            'container format: Future Composer 1.3/1.4'; do
  grep -qF "$want" "$out/discover.txt" || fail "gst-discoverer-1.0 lacks '$want': $(cat "$out/discover.txt")"
done

# ---- refusals -------------------------------------------------------------------
# Runs gst-launch-1.0 with the arguments; it must fail with an error from
# fcdec carrying $1, and then take the pipeline down to NULL.
#
# gst-launch-1.0 (1.22) asks its main loop to quit from the thread that posts
# the error; when the error comes before the loop has started to run (a
# refusal comes within microseconds of the preroll), the request is lost and
# the program waits for ever with the error printed. An interrupt reaches the
# loop as a message and ends it the ordinary way, through NULL, so a
# gst-launch-1.0 still running after 10 s gets one.
refused() {
  local reason=$1
  shift
  local code=0
  timeout -s INT -k 10 10 gst-launch-1.0 "$@" >"$out/refused.txt" 2>&1 || code=$?
  [ "$code" -ne 0 ] || fail "gst-launch-1.0 $* succeeded"
  [ "$code" -ne 137 ] || fail "gst-launch-1.0 $* did not end on an interrupt: $(cat "$out/refused.txt")"
  grep -qF 'Freeing pipeline ...' "$out/refused.txt" ||
    fail "gst-launch-1.0 $* did not take its pipeline down: $(cat "$out/refused.txt")"
  grep -qF "ERROR: from element /GstPipeline:pipeline0/GstFcDec:fcdec0: $reason" "$out/refused.txt" ||
    fail "no error '$reason' for '$*': $(cat "$out/refused.txt")"
}
refused 'not a Future Composer module (magic "# Or", not "SMOD" or "FC14")' \
  filesrc location="$source_dir/README.md" ! fcdec ! fakesink
printf 'SMOD' >"$out/short.fc"
head -c 46 /dev/zero >>"$out/short.fc"
refused 'the 50-byte module is shorter than its 100-byte header' \
  filesrc location="$out/short.fc" ! fcdec ! fakesink
cp "$test_module" "$out/big.fc"
truncate -s 1449205 "$out/big.fc"
refused '1449205 bytes: larger than any module file (at most 1449204 bytes)' \
  filesrc location="$out/big.fc" ! fcdec ! fakesink
cp "$test_module" "$out/limit.fc"
truncate -s 1449204 "$out/limit.fc"   # the module with zeros after it, at the limit: taken
gst-launch-1.0 -q filesrc location="$out/limit.fc" ! fcdec stereo=-1 ! filesink location="$out/limit.raw" \
  >"$out/launch.txt" 2>&1 || fail "a module of 1449204 bytes: $(cat "$out/launch.txt")"
"$fctool" render "$test_module" -o "$out/fctool.raw" -q
cmp -s "$out/limit.raw" "$out/fctool.raw" || fail "the module with zeros after it sounds different"
# From a pipe the size is unknown until more than the limit has come.
refused 'more than 1449204 bytes: larger than any module file (at most 1449204 bytes)' \
  fdsrc fd=3 ! fcdec ! fakesink 3< <(cat "$out/big.fc" "$out/big.fc")
echo "gst-e2e: passed"
