#!/usr/bin/env bash
# Rebuilds the seed corpora from their sources: the modules in
# fuzz/corpus/module from the fcasm sources in fuzz/seeds (and the built-in
# module), each without names and, where the source has any, with its names
# block (NAME-named.fc), the pictures in fuzz/corpus/gif from the built-in
# ones, the sources in fuzz/corpus/asm from fuzz/seeds and the built-in music.
# Made by hand: the picture example-m2.gif (five white pixels in a 5 x 1
# image, m = 2) and fuzz/corpus/asm/wavs14.fcs, whose samples come from the
# asm target's table of files.
#
# usage: fuzz/make-seeds.sh FCTOOL
set -euo pipefail
fctool=$(realpath "$1")
cd "$(dirname "$0")/.."
for src in fuzz/seeds/*.fcs; do
  name=$(basename "$src" .fcs)
  "$fctool" asm "$src" -o "fuzz/corpus/module/$name.fc" --no-names -q
  "$fctool" asm "$src" -o "fuzz/corpus/module/$name-named.fc" -q 2>/dev/null
  if cmp -s "fuzz/corpus/module/$name.fc" "fuzz/corpus/module/$name-named.fc"; then
    rm "fuzz/corpus/module/$name-named.fc"
  fi
  cp "$src" fuzz/corpus/asm/
done
cp src/assets/built/module.fc fuzz/corpus/module/builtin.fc
cp src/assets/music/ornavel.fcs fuzz/corpus/asm/
cp src/assets/built/font.gif src/assets/built/logo.gif fuzz/corpus/gif/
