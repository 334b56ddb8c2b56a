#!/usr/bin/env bash
# The three programs' refusals of bad command lines, each exactly the one
# line a user reads (exit code 2, nothing on stdout, nothing written): no
# words of the option parser, "did you mean ...?" for a misspelled command or
# option, an empty value refused.
#
# usage: messages-e2e.sh FCTOOL ORNAVEL ORNAVEL_CAPTURE MODULE OUTPUT_DIR
set -euo pipefail
fctool=$(realpath "$1")
ornavel=$(realpath "$2")
capture=$(realpath "$3")
module=$(realpath "$4")
out=$(realpath -m "$5")
rm -rf "$out"
mkdir -p "$out"
cd "$out"
fail() { echo "messages-e2e: FAIL: $*" >&2; exit 1; }
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy

# Each case: the arguments (as the shell reads them), a tab, the line.
cases=$(cat <<'TABLE'
fctool rendr	fctool: unknown command 'rendr'; did you mean render? (try 'fctool --help')
fctool help rendr	fctool: unknown command 'rendr'; did you mean render? (try 'fctool --help')
fctool dsi M	fctool: unknown command 'dsi'; did you mean dis? (try 'fctool --help')
fctool --verison	fctool: unknown option '--verison' before the command; did you mean --version? (try 'fctool --help')
fctool render M -o x.wav --loop 2	fctool render: unknown option '--loop'; did you mean --loops? (try 'fctool render --help')
fctool render M -o x.wav --stero	fctool render: unknown option '--stero'; did you mean --stereo? (try 'fctool render --help')
fctool render M -o x.wav --loops 2.5	fctool render: --loops: '2.5' is not a whole number from 1 to 1000
fctool render M -o x.wav --seconds 0	fctool render: --seconds: must be more than 0
fctool render M -o x.wav --solo 5	fctool render: --solo: '5' is not a list of voices 0 to 3, such as 0,2
fctool render M -o x.wav --note A-2	fctool render: --note requires --instrument (try 'fctool render --help')
fctool play M --view pattern	fctool play: --view: 'pattern' is not patterns or status
fctool render M -o ''	fctool render: --output: empty file name
fctool play M --seconds 0	fctool play: --seconds: must be more than 0
fctool play M --seconds=-0.5	fctool play: --seconds: must be more than 0
fctool play M --loops 1001	fctool play: --loops: '1001' is not a whole number from 1 to 1000
fctool play M --solo 1 --mute 2	fctool play: --solo and --mute cannot both be given (try 'fctool play --help')
fctool play M --lops 2	fctool play: unknown option '--lops'; did you mean --loops? (try 'fctool play --help')
fctool play ''	fctool play: FILE: empty file name
fctool info --jsno M	fctool info: unknown option '--jsno'; did you mean --json? (try 'fctool info --help')
fctool dis ''	fctool dis: FILE: empty file name
fctool dis M --samples ''	fctool dis: --samples: empty folder name
fctool asm x.fcs -o ''	fctool asm: --output: empty file name
fctool gif ''	fctool gif: FILE: empty file name
ornavel --module ''	ornavel: --module: empty file name
ornavel --module=	ornavel: --module: empty file name
ornavel --scale 9	ornavel: --scale: '9' is not a whole number from 1 to 8
ornavel --scael 2	ornavel: unknown option '--scael'; did you mean --scale? (try 'ornavel --help')
ornavel --fulscreen	ornavel: unknown option '--fulscreen'; did you mean --fullscreen? (try 'ornavel --help')
ornavel-capture --fps 0.001 --frames 1 --raw x.raw	ornavel-capture: --fps: '0.001' is below 1 frame a second, the slowest rate taken
ornavel-capture --fps 1/1000 --seconds 1 --raw x.raw	ornavel-capture: --fps: '1/1000' is below 1 frame a second, the slowest rate taken
ornavel-capture --module '' --frames 1 --raw x.raw	ornavel-capture: --module: empty file name
ornavel-capture --png-dir '' --frames 1	ornavel-capture: --png-dir: empty folder name
ornavel-capture --frmaes 2 --raw x.raw	ornavel-capture: unknown option '--frmaes'; did you mean --frames? (try 'ornavel-capture --help')
TABLE
)
count=0
while IFS=$'\t' read -r command expected; do
  program=${command%% *}
  case $program in
    fctool) path=$fctool ;; ornavel) path=$ornavel ;; ornavel-capture) path=$capture ;;
    *) fail "no program $program" ;;
  esac
  eval "args=(${command#* })"
  args=("${args[@]/#M/$module}")
  code=0
  "$path" "${args[@]}" >stdout.txt 2>stderr.txt </dev/null || code=$?
  [ "$code" -eq 2 ] || fail "exit code $code for '$command', expected 2"
  [ "$(cat stderr.txt)" = "$expected" ] || fail "'$command' says '$(cat stderr.txt)', expected '$expected'"
  [ -s stdout.txt ] && fail "'$command' wrote on stdout"
  for f in x.wav x.raw; do [ -e "$f" ] && fail "'$command' left $f"; done
  count=$((count + 1))
done <<<"$cases"
echo "messages-e2e: passed ($count command lines)"
