#!/usr/bin/env bash
# The Windows program: cross-built with mingw-w64, then run under Wine.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset mingw >/dev/null
cmake --build --preset mingw -j "$(nproc)"
exe=build/mingw/bin/ornavel.exe
size=$(stat -c %s "$exe")
echo "ornavel.exe: $size bytes ($(( (size + 1023) / 1024 )) KiB)"
if [ "$size" -gt 65536 ]; then
  echo "ornavel.exe is larger than 64 KiB" >&2
  exit 1
fi
tests/win32/wine-e2e.sh "$exe" build/wine-e2e build/default/bin/ornavel-capture
