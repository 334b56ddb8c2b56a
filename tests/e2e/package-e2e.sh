#!/usr/bin/env bash
# The Debian packages: cpack makes them from the build; lintian (--pedantic
# --display-info) finds no error in them, and in a build with Debian's flags
# (the `package` preset) no hardening tag and nothing else either; the
# programs' package `ornavel` is section sound, version VERSION-1, holds
# stripped programs, the copyright file, the plain upstream changelog.gz and
# the Debian changelog.Debian.gz, and depends on the libraries the programs
# use. The library is split as Debian splits one: libornavel-fc0 (the shared
# library, with its shlibs and symbols files and an ldconfig trigger instead
# of maintainer scripts), libornavel-fc-dev (header, pkg-config file,
# development link) and gstreamer1.0-ornavel (the plugin); the packages
# together hold what `cmake --install` lays down under /usr, each file once. Made again, the packages are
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
  # (an error in one of cpack's scripts does not stop it)
  grep -q 'CMake Error' "$2.log" && fail "cpack: $(grep -A5 'CMake Error' "$2.log" | head -n 8)"
  return 0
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

# Contents: everything `cmake --install` lays down, in one package each, and
# the Debian docs.
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' | sort >"$out/contents.txt"
for p in "$out"/first/*.deb; do dpkg-deb -c "$p" | awk '$6 !~ /\/$/ {print $6}'; done |
  sed 's|^\./|/|' | sort >"$out/all-contents.txt"
twice=$(grep -v '^/usr/share/doc/' "$out/all-contents.txt" | uniq -d)
[ -z "$twice" ] || fail "in more than one package: $twice"
cmake --install "$build" --prefix "$out/root/usr" >/dev/null
(cd "$out/root" && find . \( -type f -o -type l \) | sed 's|^\./|/|' | sort) >"$out/installed.txt"
missing=$(comm -13 "$out/all-contents.txt" "$out/installed.txt")
[ -z "$missing" ] || fail "the packages lack: $missing"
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
for lib in libsdl2 libpng libornavel-fc0; do
  grep -q "$lib" <<<"$depends" || fail "the package does not depend on $lib ($depends)"
done

# ---- the library's packages -------------------------------------------------
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
libdir=/usr/lib/$multiarch
# has PACKAGE FILE...: the package holds exactly these files besides its docs.
has() {
  local package=$1
  shift
  local file=$out/first/${package}_${version}-1_$arch.deb
  [ -s "$file" ] || fail "no package $package was made"
  dpkg-deb -c "$file" | awk '$6 !~ /\/$/ {print $6}' | sed 's|^\./|/|' |
    grep -v "^/usr/share/doc/$package/\(copyright\|changelog.Debian.gz\)$" |
    grep -v "^/usr/share/lintian/overrides/$package$" | sort >"$out/$package.txt"
  printf '%s\n' "$@" | sort | diff - "$out/$package.txt" >"$out/$package.diff" ||
    fail "$package holds other files: $(cat "$out/$package.diff")"
}
has libornavel-fc0 "$libdir/libornavel-fc.so.0" "$libdir/libornavel-fc.so.0.$(cut -d. -f2- <<<"$version")"
has libornavel-fc-dev /usr/include/ornavel/fc.h "$libdir/libornavel-fc.so" "$libdir/pkgconfig/ornavel-fc.pc" \
  /usr/share/doc/libornavel-fc-dev/examples/fc-render.c
has gstreamer1.0-ornavel "$libdir/gstreamer-1.0/libgstornavel.so"
lib0=$out/first/libornavel-fc0_${version}-1_$arch.deb
[ "$(dpkg-deb -f "$lib0" Section)" = "libs" ] || fail "libornavel-fc0 is in section $(dpkg-deb -f "$lib0" Section)"
mkdir -p "$out/lib0"
dpkg-deb --control "$lib0" "$out/lib0"
[ "$(cat "$out/lib0/shlibs")" = "libornavel-fc 0 libornavel-fc0 (>= $version)" ] ||
  fail "libornavel-fc0's shlibs: $(cat "$out/lib0/shlibs")"
[ "$(cat "$out/lib0/triggers")" = "activate-noawait ldconfig" ] ||
  fail "libornavel-fc0's triggers: $(cat "$out/lib0/triggers")"
for script in preinst postinst prerm postrm; do
  [ -e "$out/lib0/$script" ] && fail "libornavel-fc0 has a $script: $(cat "$out/lib0/$script")"
done
head -n 1 "$out/lib0/symbols" | grep -qx 'libornavel-fc.so.0 libornavel-fc0 #MINVER#' ||
  fail "libornavel-fc0's symbols file: $(head -n 1 "$out/lib0/symbols")"
# The calls of 0.1 in the first node, those of 0.2 in a node of their own.
grep -qx " ornavel_fc_render@ORNAVEL_FC_0 0.1.0" "$out/lib0/symbols" ||
  fail "libornavel-fc0's symbols file lacks ornavel_fc_render of 0.1.0"
grep -qx " ornavel_fc_seek@ORNAVEL_FC_0.2 0.2.0" "$out/lib0/symbols" ||
  fail "libornavel-fc0's symbols file lacks ornavel_fc_seek of 0.2.0"
dev=$out/first/libornavel-fc-dev_${version}-1_$arch.deb
# Its pkg-config file names the system's folders as they are: pkg-config
# then gives no -I or -L of them.
dpkg-deb -x "$dev" "$out/dev"
flags=$(PKG_CONFIG_PATH=$out/dev$libdir/pkgconfig pkg-config --cflags --libs ornavel-fc)
# shellcheck disable=SC2086  # words as the compiler gets them
[ "$(echo $flags)" = "-lornavel-fc" ] || fail "pkg-config --cflags --libs gives '$flags'"
[ "$(dpkg-deb -f "$dev" Depends)" = "libornavel-fc0 (= $version-1)" ] ||
  fail "libornavel-fc-dev depends on $(dpkg-deb -f "$dev" Depends)"
gst=$out/first/gstreamer1.0-ornavel_${version}-1_$arch.deb
for lib in libornavel-fc0 libgstreamer1.0-0; do
  dpkg-deb -f "$gst" Depends | grep -q "$lib" || fail "gstreamer1.0-ornavel does not depend on $lib"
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
