#!/usr/bin/env bash
# The Debian packages, made from debian/ as Debian's tools make them, from a
# copy of the tree (what git tracks, and files not yet added that git does
# not ignore), without network where the machine allows (unshare -n):
# 1. `dpkg-buildpackage -us -uc` (source and binaries, the tests run in it)
#    with umask 002, TZ=UTC, LC_ALL=C.UTF-8;
# 2. again in another folder with umask 022, another time zone and locale,
#    and nocheck (the tests ran in 1): every .deb is the same bytes (the
#    source tarball keeps the modes the umask gave the tree's folders, as
#    dpkg-source does: it is compared in a build of the same umask only);
# 3. lintian --pedantic --display-info -E on the .changes (source and
#    binaries), overrides ignored: no error and no warning;
# 4. the autopkgtests (debian/tests/control) on the packages of 1, with
#    autopkgtest's null runner: it installs the packages and what the tests
#    depend on into this system; the packages are removed again afterwards.
# PACKAGE_WORK_DIR keeps the builds somewhere else than a scratch folder
# (it is emptied first); PACKAGE_JOBS sets parallel= (default: nproc);
# PACKAGE_SKIP_AUTOPKGTEST=1 leaves step 4 out.
set -euo pipefail
cd "$(dirname "$0")/../.."
source_dir=$PWD

work=${PACKAGE_WORK_DIR:-}
if [ -z "$work" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
# The tests in the build run some programs as another user (a file that user
# may not write): mktemp's 0700 would keep them out of the tree.
chmod 0755 "$work"
rm -rf "${work:?}"/first "$work"/second
fail() { echo "60-package: FAIL: $*" >&2; exit 1; }

# The network is cut for the builds where a network namespace can be made.
if unshare -n true 2>/dev/null; then
  offline=(unshare -n)
elif unshare -rn true 2>/dev/null; then
  offline=(unshare -rn)
else
  offline=()
  echo "60-package: no network namespace here: the builds run with the network" >&2
fi

# copy_tree FOLDER: the tree's files into FOLDER/ornavel, with the modes the
# current umask gives (as a fresh clone would have them).
copy_tree() {
  mkdir -p "$1/ornavel"
  git -C "$source_dir" ls-files -co --exclude-standard -z |
    (cd "$source_dir" && while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done) |
    tar -C "$source_dir" --null -T - -cf - | tar -C "$1/ornavel" --no-same-permissions -xf -
}

jobs=${PACKAGE_JOBS:-$(nproc)}
# build FOLDER UMASK TZ LOCALE DEB_BUILD_OPTIONS
build() {
  (umask "$2" && copy_tree "$1")
  echo "--- dpkg-buildpackage -us -uc in $1 (umask $2, TZ=$3, LC_ALL=$4, DEB_BUILD_OPTIONS='$5')"
  if ! (cd "$1/ornavel" && umask "$2" &&
        env TZ="$3" LC_ALL="$4" DEB_BUILD_OPTIONS="$5" "${offline[@]}" \
          dpkg-buildpackage -us -uc) >"$1/build.log" 2>&1; then
    tail -n 60 "$1/build.log" >&2
    fail "dpkg-buildpackage in $1 failed (the whole log: $1/build.log)"
  fi
  grep -E '^ *(100% tests passed|[0-9]+% tests passed)' "$1/build.log" || true
}
build "$work/first" 002 UTC C.UTF-8 "parallel=$jobs"
build "$work/second" 022 Pacific/Kiritimati C "nocheck parallel=$jobs"

# ---- the same bytes ---------------------------------------------------------
version=$(dpkg-parsechangelog -l debian/changelog -S Version)
arch=$(dpkg --print-architecture)
changes=$work/first/ornavel_${version}_$arch.changes
[ -s "$changes" ] || fail "no $(basename "$changes")"
made=$(cd "$work/first" && ls ./*.deb)
[ -n "$made" ] || fail "no .deb was made"
for f in ornavel_"$version".tar.xz ornavel_"$version".dsc ornavel_"$version"_"$arch".buildinfo; do
  [ -s "$work/first/$f" ] || fail "no $f"
done
for p in $made; do
  cmp "$work/first/$p" "$work/second/$p" || fail "$p differs between the two builds"
done
echo "--- the same bytes from both builds: $(echo "$made" | wc -l) files:" $made

# ---- lintian ----------------------------------------------------------------
lintian --pedantic --display-info -E --no-override --tag-display-limit 0 "$changes" \
  >"$work/lintian.txt" 2>&1 || true
grep -v '^running with root privileges' "$work/lintian.txt" >"$work/lintian-tags.txt" || true
if grep -qE '^[EW]: ' "$work/lintian-tags.txt"; then
  cat "$work/lintian-tags.txt" >&2
  fail "lintian reports errors or warnings"
fi
echo "--- lintian: no error, no warning ($(grep -cE '^[IPX]: ' "$work/lintian-tags.txt" || true) notes)"

# ---- autopkgtest --------------------------------------------------------------
if [ "${PACKAGE_SKIP_AUTOPKGTEST:-}" = 1 ]; then
  echo "--- autopkgtest left out (PACKAGE_SKIP_AUTOPKGTEST=1)"
  exit 0
fi
packages=$(sed -n 's/^Package: //p' debian/control)
before=$(dpkg-query -W -f='${Package}\n' | sort)
remove() {
  local installed
  installed=$(comm -13 <(echo "$before") <(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' |
    awk '$1 ~ /^.i/ {print $2}' | sort))
  if [ -n "$installed" ]; then
    echo "--- removing what the autopkgtests installed:" $installed
    apt-get purge -y -qq $installed >/dev/null
  fi
}
trap 'remove; [ -n "${PACKAGE_WORK_DIR:-}" ] || rm -rf "$work"' EXIT
echo "--- autopkgtest (null runner) installs into this system:" $packages \
     "and the tests' Depends: $(sed -n 's/^Depends: //p' debian/tests/control | tr ',' '\n' |
       sed 's/^ *//' | sort -u | grep -vxF -f <(echo "$packages") | tr '\n' ' ')"
code=0
autopkgtest --output-dir "$work/autopkgtest" "$changes" -- null >"$work/autopkgtest.log" 2>&1 ||
  code=$?
grep -E '^[a-z0-9-]+ +(PASS|FAIL|SKIP)' "$work/autopkgtest.log" || true
[ "$code" -eq 0 ] || { tail -n 40 "$work/autopkgtest.log" >&2; fail "autopkgtest: exit code $code"; }
echo "60-package: passed"
