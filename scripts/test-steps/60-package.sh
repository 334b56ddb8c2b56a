#!/usr/bin/env bash
# The Debian package as a packager makes it: the `package` preset, built
# twice, in build/package and in a second folder (PACKAGE_SECOND_BUILD_DIR,
# by default build/package-again), then tests/e2e/package-e2e.sh on both:
# lintian --pedantic --display-info finds nothing (no hardening tag among
# it), the contents, and the two builds' packages are the same bytes.
set -euo pipefail
cd "$(dirname "$0")/../.."

second=${PACKAGE_SECOND_BUILD_DIR:-build/package-again}
cmake --preset package >/dev/null
cmake --build --preset package -j 4
cmake --preset package -B "$second" >/dev/null
cmake --build "$second" -j 4
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
tests/e2e/package-e2e.sh build/package "$out/package" "$second"
