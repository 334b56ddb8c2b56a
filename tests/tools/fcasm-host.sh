#!/bin/sh
# The small host fcasm that assembles the built-in music without fctool.
#   fcasm-host.sh FCASM FCTOOL MUSIC.fcs WORKDIR
# It makes of the music exactly what fctool asm --no-names makes, refuses a
# source that reads a file (it reads none), and reports bad arguments and
# unwritable outputs in one line with exit code 2, leaving nothing behind.
set -u
fcasm=$1
fctool=$2
music=$3
out=$4
rm -rf "$out"
mkdir -p "$out"
fail() { echo "fcasm-host: FAIL: $*" >&2; exit 1; }

"$fcasm" --help >"$out/help.txt" 2>&1 || fail "--help exits $?"
grep -q '^usage: fcasm SRC -o MODULE$' "$out/help.txt" || fail "--help shows no usage line"

"$fcasm" >/dev/null 2>"$out/none.txt" && fail "no arguments were taken"
[ "$(cat "$out/none.txt")" = "fcasm: needs SRC and -o MODULE (fcasm --help)" ] ||
  fail "no arguments: $(cat "$out/none.txt")"
"$fcasm" "$music" -o "$out/x.fc" --names >/dev/null 2>"$out/option.txt" && fail "--names was taken"
grep -q "unknown option '--names'" "$out/option.txt" || fail "unknown option: $(cat "$out/option.txt")"
[ ! -e "$out/x.fc" ] || fail "a module was written after a bad option"

# The built-in music, as fctool asm makes it.
"$fcasm" "$music" -o "$out/music.fc" 2>"$out/music.err" || fail "the music does not assemble: $(cat "$out/music.err")"
"$fctool" asm "$music" -o "$out/music-fctool.fc" --no-names -q 2>/dev/null ||
  fail "fctool asm does not assemble the music"
cmp -s "$out/music.fc" "$out/music-fctool.fc" || fail "fcasm and fctool asm make different modules"

# A sample read from a file is refused, even when the file is there.
sed '0,/^  gen kick /s//  file "kick.raw" ; /' "$music" >"$out/file.fcs"
grep -q 'file "kick.raw"' "$out/file.fcs" || fail "the test source names no file"
head -c 1600 /dev/zero >"$out/kick.raw"
"$fcasm" "$out/file.fcs" -o "$out/file.fc" 2>"$out/file.err" && fail "a source that reads a file was taken"
grep -q 'file.fcs:[0-9]*:[0-9]*: reading files is not allowed here' "$out/file.err" ||
  fail "the file statement: $(cat "$out/file.err")"
[ ! -e "$out/file.fc" ] || fail "a module was written for a refused source"

# An output that cannot be written: one line naming it.
"$fcasm" "$music" -o "$out/no/such/dir/m.fc" 2>"$out/write.err" && fail "an unwritable output was taken"
[ "$(wc -l <"$out/write.err")" = 1 ] && grep -q "^fcasm: $out/no/such/dir/m.fc: " "$out/write.err" ||
  fail "the unwritable output: $(cat "$out/write.err")"
echo "fcasm-host: passed"
