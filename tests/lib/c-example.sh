#!/usr/bin/env bash
# libornavel-fc as a C programmer gets it: the library's two install
# components into a prefix of their own, the tree moved elsewhere, and the
# example docs/fc-render.c, as installed in its doc folder, built there with `cc -std=c99 -Wall -Wextra
# -pedantic` through pkg-config alone; the program's WAV files are byte for
# byte those of fctool render. The shared library is libornavel-fc.so.0 and
# exports nothing but ornavel_fc_*.
#
# usage: c-example.sh BUILD_DIR SOURCE_DIR FCTOOL OUTPUT_DIR
set -euo pipefail
build=$(realpath "$1")
source_dir=$(realpath "$2")
fctool=$(realpath "$3")
out=$(realpath -m "$4")
rm -rf "$out"
mkdir -p "$out"
fail() { echo "c-example: FAIL: $*" >&2; exit 1; }

for component in libornavel-fc0 libornavel-fc-dev; do
  cmake --install "$build" --prefix "$out/first" --component "$component" >>"$out/install.log" ||
    fail "cmake --install --component $component"
done
mv "$out/first" "$out/moved"
pc=$(find "$out/moved" -name ornavel-fc.pc)
[ -n "$pc" ] || fail "no ornavel-fc.pc is installed"
export PKG_CONFIG_PATH=$(dirname "$pc")
# A build for /usr (the Debian packages) names its prefix in the .pc file,
# so that pkg-config prints no system folder; the moved tree stands in for it.
pcdef=()
if grep -q '^prefix=/' "$pc"; then
  [ "$(sed -n 's/^prefix=//p' "$pc")" = /usr ] || fail "the .pc file names the prefix $(sed -n 's/^prefix=//p' "$pc")"
  pcdef=(--define-variable=prefix="$out/moved")
fi
pkgconfig() { pkg-config "${pcdef[@]}" "$@"; }
libdir=$(pkgconfig --variable=libdir ornavel-fc)
[ "$(realpath "$libdir")" = "$(realpath "$(dirname "$pc")/..")" ] ||
  fail "pkg-config's libdir $libdir is not where the .pc file lies"
[ -f "$(pkgconfig --variable=includedir ornavel-fc)/ornavel/fc.h" ] || fail "no header at the includedir"
[ "$(pkgconfig --modversion ornavel-fc)" = "$(sed -n 's/^project(Ornavel VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")" ] ||
  fail "pkg-config version $(pkgconfig --modversion ornavel-fc)"

# The shared library: its name, and its exports.
lib=$libdir/libornavel-fc.so
[ -L "$lib" ] || fail "no development link libornavel-fc.so"
soname=$(readelf -d "$lib" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = "libornavel-fc.so.0" ] || fail "SONAME is '$soname'"
exports=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TDBRVW]$/ {print $3}' | sed 's/@.*//' | sort -u)
others=$(grep -v '^ornavel_fc_' <<<"$exports" || true)
[ -z "$others" ] || fail "exports beyond ornavel_fc_*: $(echo $others | head -c 300)"
for f in open close set_stereo set_voices set_start render pass_frames frames_of_passes version \
         entry_count position loops voice_level jump; do
  nm -D --defined-only "$lib" | grep -q " ornavel_fc_$f@@ORNAVEL_FC_0\$" ||
    fail "ornavel_fc_$f is not exported as ORNAVEL_FC_0"
done
for f in open2 strerror probe seek tell render_float format count name set_end set_range \
         change_voices position_at; do
  nm -D --defined-only "$lib" | grep -q " ornavel_fc_$f@@ORNAVEL_FC_0.2\$" ||
    fail "ornavel_fc_$f is not exported as ORNAVEL_FC_0.2"
done

# The example as installed, built as its comment says (warnings are errors here).
example=$out/moved/share/doc/libornavel-fc-dev/examples/fc-render.c
[ -f "$example" ] || fail "the example is not installed in share/doc/libornavel-fc-dev/examples"
cmp -s "$example" "$source_dir/docs/fc-render.c" || fail "the installed example is not docs/fc-render.c"
cp "$example" "$out/"
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -pedantic -Werror "$out/fc-render.c" $(pkgconfig --cflags --libs ornavel-fc) \
  -o "$out/fc-render" 2>"$out/cc.txt" || fail "cc: $(cat "$out/cc.txt")"
[ -s "$out/cc.txt" ] && fail "cc: $(cat "$out/cc.txt")"
# The header alone, as C++ too.
printf '#include <ornavel/fc.h>\nint main() { return ornavel_fc_version()[0] ? 0 : 1; }\n' >"$out/cxx.cpp"
# shellcheck disable=SC2046
c++ -std=c++11 -Wall -Wextra -pedantic -Werror "$out/cxx.cpp" $(pkgconfig --cflags --libs ornavel-fc) \
  -o "$out/cxx" || fail "the header in C++"

module=$source_dir/src/assets/built/module.fc
export LD_LIBRARY_PATH=$libdir
"$out/cxx" || fail "the C++ program"
"$out/fc-render" "$module" "$out/one.wav" >"$out/one.txt" || fail "fc-render: $(cat "$out/one.txt")"
"$fctool" render "$module" -o "$out/one-ref.wav" -q
cmp -s "$out/one.wav" "$out/one-ref.wav" || fail "fc-render's one pass differs from fctool render's"
"$out/fc-render" "$module" "$out/two.wav" 2 70 >"$out/two.txt" || fail "fc-render 2 70"
"$fctool" render "$module" -o "$out/two-ref.wav" -q --loops 2 --stereo=70
cmp -s "$out/two.wav" "$out/two-ref.wav" || fail "fc-render's two passes at 70 % differ from fctool render's"
# The built-in song's pass is 76.80 s (README, fctool info).
grep -q "one pass 76.80 s, 2 passes 153.60 s (6773760 frames)" "$out/two.txt" ||
  fail "unexpected output: $(cat "$out/two.txt")"
# A refused module: the loader's reason.
code=0
"$out/fc-render" "$source_dir/README.md" "$out/bad.wav" >/dev/null 2>"$out/bad.txt" || code=$?
[ "$code" -eq 2 ] || fail "exit code $code for a text file"
grep -qx "fc-render: $source_dir/README.md: not a Future Composer module (magic \"# Or\", not \"SMOD\" or \"FC14\")" \
  "$out/bad.txt" || fail "unexpected refusal: $(cat "$out/bad.txt")"
echo "c-example: passed"
cat "$out/two.txt"
