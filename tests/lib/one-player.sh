#!/bin/sh
# The library is the one player: a program that uses it holds no second copy.
#   one-player.sh NM LIBRARY PROGRAM...
# Each PROGRAM, with every library it loads, defines the player's tick
# (PlayerTick) exactly once; LIBRARY defines no function of a platform layer
# (Platform*), no wave output and no null platform: its mixer needs none.
set -u
nm=$1
library=$2
shift 2
status=0
fail() { echo "one-player: FAIL: $*" >&2; status=1; }

# Defined symbols, local ones too, demangled: the build's files keep them.
defined() { "$nm" -C --defined-only "$1" 2>/dev/null | sed 's/^[0-9a-f]* [A-Za-z] //'; }

platform=$(defined "$library" | grep -E '^(Platform[A-Za-z]*\(|WaveOutput::|NullPlatform)' | sort -u)
[ -z "$platform" ] || fail "$library holds platform code: $(echo "$platform" | tr '\n' ' ')"
[ "$(defined "$library" | grep -c '^MixSamples(Mixer\*, short\*, int)$')" = 1 ] || fail "$library has no mixer (nm found no MixSamples)"

for program in "$@"; do
  files="$program $(ldd "$program" | sed -n 's/.*=> \(\/[^ ]*\) .*/\1/p')"
  copies=0
  where=
  for file in $files; do
    n=$(defined "$file" | grep -c '^PlayerTick(Player\*)$')
    if [ "$n" -gt 0 ]; then
      copies=$((copies + n))
      where="$where $file"
    fi
  done
  [ "$copies" = 1 ] || fail "$program with its libraries holds PlayerTick $copies times:$where"
done
exit $status
