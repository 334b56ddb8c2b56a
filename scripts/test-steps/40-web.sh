#!/usr/bin/env bash
# The web page: cross-built with Emscripten (preset web), its size checked,
# then tested in headless Chromium against the native ornavel-capture and
# fctool of the default build.
set -euo pipefail
cd "$(dirname "$0")/../.."
export NODE_PATH=/usr/share/nodejs
cmake --preset web >/dev/null
cmake --build --preset web -j "$(nproc)"

site=build/web/site
size=$(cat "$site"/* | wc -c)
echo "site: $size bytes in all ($(( (size + 1023) / 1024 )) KiB): $(cd "$site" && ls | tr '\n' ' ')"
if [ "$size" -gt 65536 ]; then
  echo "the site is larger than 64 KiB" >&2
  exit 1
fi

# The native tools the page is compared with.
tools=(build/default/bin/ornavel-capture build/default/bin/fctool)
if [ ! -x "${tools[0]}" ] || [ ! -x "${tools[1]}" ]; then
  cmake --preset default >/dev/null
  cmake --build --preset default -j "$(nproc)" --target ornavel-capture fctool
fi

(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
node tests/web/run.js "$site" "${tools[@]}"
