#!/usr/bin/env bash
# The plugin's symbols: it exports GStreamer's entry point and nothing else
# (GST_PLUGIN_DEFINE's gst_plugin_ornavel_get_desc and
# gst_plugin_ornavel_register), holds no player of its own (no PlayerTick,
# no module header reader) and loads libornavel-fc for it.
#
# usage: exports.sh PLUGIN
set -euo pipefail
plugin=$1
fail() { echo "exports: FAIL: $*" >&2; exit 1; }
exported=$(nm -D --defined-only "$plugin" | awk '{print $3}' | sort | tr '\n' ' ')
[ "$exported" = "gst_plugin_ornavel_get_desc gst_plugin_ornavel_register " ] ||
  fail "$(basename "$plugin") exports: $exported"
own=$(nm "$plugin" | grep -E 'PlayerTick|ReadModuleHeader|MixSamples' || true)
[ -z "$own" ] || fail "$(basename "$plugin") holds the player: $own"
readelf -d "$plugin" | grep -qF 'Shared library: [libornavel-fc.so.0]' ||
  fail "$(basename "$plugin") does not load libornavel-fc.so.0"
echo "exports: only the entry point"
