#!/usr/bin/env bash
# The Debian package: cpack makes it from the build, lintian finds no error
# in it, and it holds what `cmake --install` lays down under /usr, with the
# libraries the programs use among its dependencies.
#
# usage: package-e2e.sh BUILD_DIR OUTPUT_DIR
set -euo pipefail
build=$(realpath "$1")
out=$(realpath -m "$2")
rm -rf "$out"
mkdir -p "$out"
fail() { echo "package-e2e: FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 ||
  fail "cpack: $(tail -n 5 "$out/cpack.log")"
deb=$(ls "$out"/*.deb)
[ -s "$deb" ] || fail "no package was made"

lintian --no-tag-display-limit "$deb" >"$out/lintian.txt" 2>&1 || true
grep -E '^E: ' "$out/lintian.txt" && fail "lintian reports errors"

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' | sort >"$out/contents.txt"
cmake --install "$build" --prefix "$out/root/usr" >/dev/null
(cd "$out/root" && find . -type f | sed 's|^\./|/|' | sort) >"$out/installed.txt"
missing=$(comm -13 "$out/contents.txt" "$out/installed.txt")
[ -z "$missing" ] || fail "the package lacks: $missing"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2 libpng; do
  grep -q "$lib" <<<"$depends" || fail "the package does not depend on $lib ($depends)"
done
echo "package-e2e: passed ($(wc -l <"$out/contents.txt") entries; lintian: $(grep -cE '^[WI]: ' "$out/lintian.txt" || true) warnings and notes, no errors)"
