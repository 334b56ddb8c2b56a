#!/usr/bin/env bash
# The Debian packages: cpack makes them from the build; lintian (--pedantic
# --display-info) finds no error in them, and in a build with Debian's flags
# (the `package` preset) no hardening tag and nothing else either; the
# programs' package `ornavel` is section sound, version VERSION-1, holds what
# `cmake --install` lays down under /usr, stripped programs, the copyright
# file, the plain upstream changelog.gz and the Debian changelog.Debian.gz,
# and depends on the libraries the programs use. Made again, the packages are
# the same bytes: from a second build (SECOND_BUILD_DIR, the same commit in
# another folder) or else from the same build a second later.
#
# usage: package-e2e.sh BUILD_DIR OUTPUT_DIR [SECOND_BUILD_DIR]
set -euo pipefail
build=$(realpath "$1")
out=$(realpath -m "$2")
second=${3:+$(realpath "$3")}
rm -rf "$out"
mkdir -p "$out"
fail() { echo "package-e2e: FAIL: $*" >&2; exit 1; }

# Makes the packages of build $1 into folder $2, with the time stamp the
# build chose (SOURCE_DATE_EPOCH unset).
make_packages() {
  env -u SOURCE_DATE_EPOCH cpack --config "$1/CPackConfig.cmake" -G DEB -B "$2" >"$2.log" 2>&1 ||
    fail "cpack: $(tail -n 5 "$2.log")"
}
make_packages "$build" "$out/first"
deb=$(ls "$out"/first/ornavel_*.deb)
[ -s "$deb" ] || fail "no package ornavel was made"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ "$(basename "$deb")" = "ornavel_${version}-1_$(dpkg --print-architecture).deb" ] ||
  fail "the package file is $(basename "$deb")"
[ "$(dpkg-deb -f "$deb" Version)" = "$version-1" ] || fail "version $(dpkg-deb -f "$deb" Version)"
[ "$(dpkg-deb -f "$deb" Section)" = "sound" ] || fail "section $(dpkg-deb -f "$deb" Section)"

lintian --pedantic --display-info --tag-display-limit 0 "$out"/first/*.deb >"$out/lintian.txt" 2>&1 || true
grep -v '^running with root privileges' "$out/lintian.txt" >"$out/lintian-tags.txt" || true
grep -E '^E: ' "$out/lintian-tags.txt" && fail "lintian reports errors"
hardened=$(sed -n 's/^ORNAVEL_DEBIAN_BUILD_FLAGS:BOOL=//p' "$build/CMakeCache.txt")
if [ "$hardened" = "ON" ]; then
  grep -E 'hardening' "$out/lintian-tags.txt" && fail "lintian finds the programs not hardened"
  [ -s "$out/lintian-tags.txt" ] && fail "lintian: $(cat "$out/lintian-tags.txt")"
fi

# Contents: everything `cmake --install` lays down, and the Debian docs.
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' | sort >"$out/contents.txt"
cmake --install "$build" --prefix "$out/root/usr" >/dev/null
(cd "$out/root" && find . -type f | sed 's|^\./|/|' | sort) >"$out/installed.txt"
missing=$(comm -13 "$out/contents.txt" "$out/installed.txt")
[ -z "$missing" ] || fail "the package lacks: $missing"
for f in copyright changelog.gz changelog.Debian.gz; do
  grep -qx "/usr/share/doc/ornavel/$f" "$out/contents.txt" || fail "the package has no /usr/share/doc/ornavel/$f"
done
mkdir -p "$out/unpacked"
dpkg-deb -x "$deb" "$out/unpacked"
doc=$out/unpacked/usr/share/doc/ornavel
# The Debian changelog: this package's version, in Debian's format; the
# upstream one plain, naming the version.
zcat "$doc/changelog.Debian.gz" >"$out/changelog.Debian"
dpkg-parsechangelog -l "$out/changelog.Debian" -S Version >"$out/debian-version.txt" 2>&1 ||
  fail "changelog.Debian.gz is not a Debian changelog: $(cat "$out/debian-version.txt")"
[ "$(cat "$out/debian-version.txt")" = "$version-1" ] || fail "changelog.Debian.gz is for $(cat "$out/debian-version.txt")"
upstream=$(zcat "$doc/changelog.gz")
grep -q "$version" <<<"$upstream" || fail "changelog.gz does not name $version"
grep -qE '^ornavel \(' <<<"$upstream" && fail "changelog.gz is in Debian's format, not plain"
# Stripped: no symbol table and no debugging sections.
for program in ornavel ornavel-capture fctool; do
  sections=$(readelf -S -W "$out/unpacked/usr/bin/$program")
  grep -qE '\.symtab|\.debug_' <<<"$sections" && fail "/usr/bin/$program is not stripped"
done

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2 libpng; do
  grep -q "$lib" <<<"$depends" || fail "the package does not depend on $lib ($depends)"
done

# The same bytes again.
if [ -n "$second" ]; then
  make_packages "$second" "$out/again"
  what="a second build in $second"
else
  sleep 1.1
  make_packages "$build" "$out/again"
  what="the same build a second later"
fi
for p in "$out"/first/*.deb; do
  again=$out/again/$(basename "$p")
  [ -f "$again" ] || fail "$(basename "$p") was not made again"
  cmp "$p" "$again" || fail "$(basename "$p") differs when made again from $what"
done
echo "package-e2e: passed ($(wc -l <"$out/contents.txt") entries; lintian: $(grep -cE '^[WIPX]: ' "$out/lintian-tags.txt" || true) warnings and notes, no errors; the same bytes from $what)"
