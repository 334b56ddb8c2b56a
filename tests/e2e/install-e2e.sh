#!/usr/bin/env bash
# The installed programs as a desktop sees them: `cmake --install` into a
# scratch prefix lays down the programs, a desktop entry that passes
# desktop-file-validate, starts the installed intro, names the window's class
# and an installed icon, the icons at 16, 24, 32, 48, 64, 128 and 256 pixels
# and a scalable one that draws the same picture, AppStream metadata that
# passes appstreamcli validate, three manual pages that man renders without a
# warning, with the sections a page has (SYNOPSIS, OPTIONS, EXIT STATUS,
# ENVIRONMENT, EXAMPLES) and every option of their program's --help (each
# fctool command's too, and info --json's fields as a list), fcasm(5) made
# from docs/fcasm.md, bash completions that offer the commands, options and
# option values and keep file names with spaces whole, zsh and fish
# completions that offer the same, and the documentation for users (a README
# whose pictures lie beside it, the language of module texts, the MIT licence
# and CLI11's notice in a machine-readable copyright file, the plain upstream
# changelog); and the shared-mime-info file, which makes Future Composer
# modules audio/x-future-composer by content and name, opened by the menu
# entry.
#
# usage: install-e2e.sh BUILD_DIR SOURCE_DIR VERSION OUTPUT_DIR
set -euo pipefail
build=$(realpath "$1")
source_dir=$(realpath "$2")
version=$3
out=$(realpath -m "$4")
rm -rf "$out"
mkdir -p "$out"
fail() { echo "install-e2e: FAIL: $*" >&2; exit 1; }
e2e_dir=$source_dir/tests/e2e  # pngrgba.py, for the icons' pixels

prefix=$out/usr
cmake --install "$build" --prefix "$prefix" >"$out/install.log" || fail "cmake --install failed"
app_id=io.github.ornavel.ornavel
share=$prefix/share
# fctool runs on libornavel-fc, which a prefix of its own keeps out of the
# linker's search path (a system install runs ldconfig instead).
libfc=$(find "$prefix" -name libornavel-fc.so.0 | head -n 1)
[ -n "$libfc" ] || fail "libornavel-fc.so.0 is not installed"
export LD_LIBRARY_PATH=$(dirname "$libfc")

for f in bin/ornavel bin/ornavel-capture bin/fctool \
         share/applications/$app_id.desktop share/metainfo/$app_id.metainfo.xml \
         share/man/man1/ornavel.1.gz share/man/man1/ornavel-capture.1.gz share/man/man1/fctool.1.gz \
         share/bash-completion/completions/fctool share/bash-completion/completions/ornavel \
         share/bash-completion/completions/ornavel-capture \
         share/zsh/vendor-completions/_fctool share/zsh/vendor-completions/_ornavel \
         share/zsh/vendor-completions/_ornavel-capture \
         share/fish/vendor_completions.d/fctool.fish share/fish/vendor_completions.d/ornavel.fish \
         share/fish/vendor_completions.d/ornavel-capture.fish share/man/man5/fcasm.5.gz \
         share/doc/ornavel/README.md share/doc/ornavel/fcasm.md share/doc/ornavel/copyright \
         share/doc/ornavel/CLI11-NOTICE share/doc/ornavel/changelog.gz; do
  [ -s "$prefix/$f" ] || fail "$f is not installed"
done
# The library, its header and pkg-config file, the GStreamer plugin in the
# multiarch folder beside the library, and the file type.
libdir=$(dirname "$libfc")
case $libdir in "$prefix"/lib/*-linux-gnu*) ;; *) fail "the library is in $libdir, not lib/<multiarch>" ;; esac
for f in "$libdir/libornavel-fc.so" "$libdir/pkgconfig/ornavel-fc.pc" "$prefix/include/ornavel/fc.h" \
         "$libdir/gstreamer-1.0/libgstornavel.so" "$share/mime/packages/ornavel.xml"; do
  [ -e "$f" ] || fail "${f#"$prefix"/} is not installed"
done
cmp -s "$share/doc/ornavel/fcasm.md" "$source_dir/docs/fcasm.md" || fail "fcasm.md differs from docs/"
cmp -s "$share/doc/ornavel/README.md" "$source_dir/packaging/README.user.md" ||
  fail "README.md is not the users' README"
# Every link of the README (pictures included) is to a file installed beside it.
links=$(grep -oE '\]\([^)]+\)' "$share/doc/ornavel/README.md" | sed 's/^](//; s/)$//')
[ -n "$(grep -E '\.png$' <<<"$links")" ] || fail "the README shows no picture"
for link in $links; do
  case $link in http*://*) continue ;; esac
  [ -s "$share/doc/ornavel/$link" ] || fail "the README links to $link, which is not installed beside it"
done
# Documents named in the README (`NAME.md`) are installed beside it.
for name in $(grep -oE '`[A-Za-z0-9-]+\.md`' "$share/doc/ornavel/README.md" | tr -d '`' | sort -u); do
  [ -s "$share/doc/ornavel/$name" ] || fail "the README names $name, which is not installed"
done
zcat "$share/doc/ornavel/changelog.gz" | grep -q "^Ornavel $version " ||
  fail "changelog.gz does not begin its entry for $version plainly"

# ---- the licence ---------------------------------------------------------------
python3 - "$share/doc/ornavel/copyright" "$source_dir/LICENSE" "$share/doc/ornavel/CLI11-NOTICE" <<'PY' ||
import sys
copyright, licence, notice = (open(p).read() for p in sys.argv[1:])
paragraphs = [p for p in copyright.split("\n\n") if p.strip()]
def fields(p):
    out, key = {}, None
    for line in p.split("\n"):
        if line.startswith(" "):
            out[key] += "\n" + line[1:]
        else:
            key, _, value = line.partition(":")
            out[key] = value.strip()
    return out
ps = [fields(p) for p in paragraphs]
assert ps[0].get("Format") == "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/", ps[0]
files = {p["Files"]: p for p in ps if "Files" in p}
assert files["*"]["License"] == "MIT", files["*"]
assert "The Ornavel developers" in files["*"]["Copyright"], files["*"]
cli11 = [p for p in files.values() if "CLI11" in p.get("Comment", "")]
assert cli11 and cli11[0]["License"] == "BSD-3-Clause", files
assert "University of Cincinnati" in cli11[0]["Copyright"], cli11
standalone = {p["License"].split("\n")[0]: p["License"] for p in ps if "Files" not in p and "License" in p}
# Each licence text whole: the lines of the file from the grant on, an empty
# line written as ".".
def body(text, first):
    text = text[text.index(first):].rstrip("\n")
    return "\n".join(line if line else "." for line in text.split("\n"))
assert standalone["MIT"] == "MIT\n" + body(licence, "Permission is hereby granted"), standalone["MIT"]
assert standalone["BSD-3-Clause"] == "BSD-3-Clause\n" + body(notice, "Redistribution and use")
assert "Copyright (c) 2026 The Ornavel developers" in licence and licence.startswith("MIT License")
PY
  fail "the copyright file does not carry the MIT licence and CLI11's notice"
# The version, then the licence in one line, for each program.
for program in ornavel ornavel-capture fctool; do
  [ "$("$prefix/bin/$program" --version | head -n 1)" = "$program $version" ] ||
    fail "installed $program --version"
  [ "$("$prefix/bin/$program" --version | sed -n '2,$p')" = \
    "Copyright (c) 2026 The Ornavel developers; released under the MIT licence." ] ||
    fail "$program --version does not give the licence: $("$prefix/bin/$program" --version)"
done

# Options of a help text: every "--name" or "-x" that begins an option line.
options_of() {
  "$@" --help | sed -n 's/^ \{1,12\}\(-[^ ]*\).*/\1/p' | tr ',' '\n' |
    sed -n 's/^\(-\{1,2\}[A-Za-z0-9][A-Za-z0-9-]*\).*/\1/p' | sort -u
}
# ---- desktop entry --------------------------------------------------------
desktop=$share/applications/$app_id.desktop
desktop-file-validate "$desktop" >"$out/desktop-validate.txt" 2>&1 ||
  fail "desktop-file-validate: $(cat "$out/desktop-validate.txt")"
[ -s "$out/desktop-validate.txt" ] && fail "desktop-file-validate: $(cat "$out/desktop-validate.txt")"
exec_line=$(sed -n 's/^Exec=//p' "$desktop" | head -n 1)
[ "$exec_line" = "ornavel %f" ] || fail "Exec is '$exec_line'"
grep -qx 'MimeType=audio/x-future-composer;' "$desktop" || fail "the desktop entry names no module type"
# Every action's command line is one the intro takes: each of its options
# is one that ornavel --help lists.
intro_options=$(options_of "$prefix/bin/ornavel")
while read -r -a words; do
  [ "${words[0]}" = "ornavel" ] || fail "a desktop action starts '${words[0]}', not ornavel"
  for w in "${words[@]:1}"; do
    case $w in %f) ;; -*) grep -qx -- "$w" <<<"$intro_options" || fail "the desktop action '${words[*]}': ornavel has no $w" ;; esac
  done
done < <(sed -n 's/^Exec=//p' "$desktop")
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ "$(sed -n 's/^StartupWMClass=//p' "$desktop")" = "$app_id" ] ||
  fail "StartupWMClass is not the window's class $app_id"
categories=$(sed -n 's/^Categories=//p' "$desktop")
[ "$categories" = "AudioVideo;Audio;Player;" ] || fail "the desktop entry's categories are '$categories'"

# ---- the file type: modules by their content and their names ------------
# The installed shared-mime-info file and menu entry alone, as a desktop
# reads them (gio, from GLib), with the user's own folders out of the way.
if command -v update-mime-database >/dev/null && command -v gio >/dev/null; then
  mkdir -p "$out/xdg/share"
  cp -r "$share/mime" "$share/applications" "$out/xdg/share/"
  update-mime-database "$out/xdg/share/mime" || fail "update-mime-database"
  update-desktop-database "$out/xdg/share/applications" 2>/dev/null || true
  content_type() {
    PATH=$prefix/bin:$PATH XDG_DATA_HOME=$out/xdg/share XDG_DATA_DIRS=/usr/share \
      XDG_CONFIG_HOME=$out/xdg/config gio info -a standard::content-type "$1" |
      sed -n 's/^ *standard::content-type: //p'
  }
  head -c 200 "$source_dir/src/assets/built/module.fc" >"$out/module-without-name"
  printf 'FC14' >"$out/fc14-without-name"
  head -c 180 /dev/zero >>"$out/fc14-without-name"
  printf 'plain words\n' >"$out/song.SMOD"
  printf 'plain words\n' >"$out/notes.txt"
  for f in module-without-name fc14-without-name song.SMOD; do
    [ "$(content_type "$out/$f")" = "audio/x-future-composer" ] || fail "$f is $(content_type "$out/$f")"
  done
  for ext in fc fc13 fc14 smod; do
    cp "$out/notes.txt" "$out/named.$ext"
    [ "$(content_type "$out/named.$ext")" = "audio/x-future-composer" ] || fail "*.$ext is not a module"
  done
  [ "$(content_type "$out/notes.txt")" = "text/plain" ] || fail "notes.txt is $(content_type "$out/notes.txt")"
  PATH=$prefix/bin:$PATH XDG_DATA_HOME=$out/xdg/share XDG_DATA_DIRS=/usr/share \
    XDG_CONFIG_HOME=$out/xdg/config gio mime audio/x-future-composer >"$out/gio-mime.txt"
  grep -q "Default application for “audio/x-future-composer”: $app_id.desktop" "$out/gio-mime.txt" ||
    fail "modules do not open with the intro: $(cat "$out/gio-mime.txt")"
fi

# ---- icons: square PNGs of every size, with transparent corners ------------
for size in 16 24 32 48 64 128 256; do
  png=$share/icons/hicolor/${size}x${size}/apps/$icon.png
  [ -s "$png" ] || fail "no $size x $size icon named $icon"
  PYTHONPATH=$e2e_dir python3 - "$png" "$size" <<'PY' || fail "icon $png"
import struct, sys
from pngrgba import rgba_rows
path, size = sys.argv[1], int(sys.argv[2])
data = open(path, "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
w, h, depth, colour = struct.unpack(">IIBB", data[16:26])
assert (w, h) == (size, size), "%dx%d" % (w, h)
assert depth == 8 and colour == 6, "not 8-bit RGBA"
# The pixels: corners transparent, the middle opaque, more than two colours.
rows = rgba_rows(data, size, size)
stride = size * 4
alpha = lambda x, y: rows[y][x * 4 + 3]
# Rounded off: at 16 and 24 pixels a corner pixel also covers a little of
# the rounded square (at 16, 3 of its 16 grid pixels: alpha 48).
for x, y in ((0, 0), (size - 1, 0), (0, size - 1), (size - 1, size - 1)):
    if size >= 32:
        assert alpha(x, y) == 0, "corner (%d, %d) is not transparent" % (x, y)
    else:
        assert alpha(x, y) <= 64, "corner (%d, %d) is not rounded off (alpha %d)" % (x, y, alpha(x, y))
assert alpha(size // 2, size // 2) == 255, "the middle is not opaque"
colours = {bytes(r[i:i + 3]) for r in rows for i in range(0, stride, 4)}
assert len(colours) > 8, "only %d colours" % len(colours)
PY
done

# The scalable icon draws the 64-pixel picture: rasterised at one unit a
# pixel, every pixel is that of the 64 x 64 PNG.
svg=$share/icons/hicolor/scalable/apps/$icon.svg
[ -s "$svg" ] || fail "no scalable icon named $icon"
PYTHONPATH=$e2e_dir python3 - "$svg" "$share/icons/hicolor/64x64/apps/$icon.png" <<'PY' || fail "the scalable icon $svg"
import sys
from pngrgba import rgba_rows
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
assert root.tag == "{http://www.w3.org/2000/svg}svg", root.tag
assert root.get("viewBox") == "0 0 64 64", root.get("viewBox")
canvas = [[(0, 0, 0, 0)] * 64 for _ in range(64)]
for rect in root.iter("{http://www.w3.org/2000/svg}rect"):
    x, y, w, h = (int(rect.get(k)) for k in ("x", "y", "width", "height"))
    fill = rect.get("fill")
    rgb = tuple(int(fill[i:i + 2], 16) for i in (1, 3, 5))
    alpha = round(float(rect.get("fill-opacity", "1")) * 255)
    for yy in range(y, y + h):
        for xx in range(x, x + w):
            canvas[yy][xx] = rgb + (alpha,)
bad = 0
for y, line in enumerate(rgba_rows(open(sys.argv[2], "rb").read(), 64, 64)):
    for x in range(64):
        png = tuple(line[x * 4:x * 4 + 4])
        if png[3] == 0 and canvas[y][x][3] == 0:
            continue
        if png != canvas[y][x]:
            bad += 1
assert bad == 0, "%d pixels differ from the 64 x 64 icon" % bad
PY

# ---- AppStream metadata ---------------------------------------------------
metainfo=$share/metainfo/$app_id.metainfo.xml
appstreamcli validate --no-net --pedantic "$metainfo" >"$out/appstream.txt" 2>&1 ||
  fail "appstreamcli validate: $(cat "$out/appstream.txt")"
grep -qE '^[EWIP]: ' "$out/appstream.txt" && fail "appstreamcli validate: $(cat "$out/appstream.txt")"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
  fail "the metadata does not name the desktop entry"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metadata has no release $version"
grep -q '<project_license>MIT</project_license>' "$metainfo" || fail "the metadata's licence is not MIT"
# The same categories as the desktop entry's.
meta_categories=$(grep -o '<category>[^<]*</category>' "$metainfo" | sed 's/<[^>]*>//g' | tr '\n' ';')
[ "$meta_categories" = "$categories" ] ||
  fail "the metadata's categories '$meta_categories' are not the desktop entry's '$categories'"
grep -q '<image[^>]*>https://[^<]*/docs/screenshot.png</image>' "$metainfo" ||
  fail "the metadata's screenshot is not docs/screenshot.png"
[ -s "$source_dir/docs/screenshot.png" ] || fail "docs/screenshot.png is missing"

# ---- manual pages: rendered without a warning, every option in them -------
check_page() {
  local page=$1 name=$2
  shift 2
  MANWIDTH=100 man --warnings --nh --nj -l "$page" >"$out/$name.txt" 2>"$out/$name.warnings" ||
    fail "man -l $page failed"
  [ -s "$out/$name.warnings" ] && fail "man -l $page: $(head -c 400 "$out/$name.warnings")"
  grep -q "^NAME" "$out/$name.txt" || fail "$name(1) has no NAME"
  grep -q "^ *$name - " "$out/$name.txt" || fail "$name(1) does not name $name"
  grep -q "$version" "$out/$name.txt" || fail "$name(1) does not give the version $version"
  local section
  for section in SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT EXAMPLES "SEE ALSO"; do
    grep -qx "$section" "$out/$name.txt" || fail "$name(1) has no section $section"
  done
  sed -n '/^SYNOPSIS$/,/^[A-Z]/p' "$out/$name.txt" | grep -q "^ *$name " ||
    fail "$name(1): the SYNOPSIS does not show the usage"
  # Every exit code that the help's "Exit status:" lists, in EXIT STATUS.
  local code
  for code in $("$@" --help | sed -n '/^Exit status:$/,/^$/s/^  \([0-9]\)  .*/\1/p'); do
    sed -n '/^EXIT STATUS$/,/^[A-Z]/p' "$out/$name.txt" | grep -q "^ *$code  " ||
      fail "$name(1): exit code $code is not in EXIT STATUS"
  done
  local o
  for o in $(options_of "$@"); do
    grep -q -- "$o" "$out/$name.txt" || fail "$name(1) lacks the option $o of '$* --help'"
  done
}
check_page "$share/man/man1/ornavel.1.gz" ornavel "$prefix/bin/ornavel"
check_page "$share/man/man1/ornavel-capture.1.gz" ornavel-capture "$prefix/bin/ornavel-capture"
check_page "$share/man/man1/fctool.1.gz" fctool "$prefix/bin/fctool"
commands=$("$prefix/bin/fctool" --help | awk 'tolower($0) ~ /^ *(sub)?commands: *$/ {on=1; next}
  on && /^ +[a-z]/ {print $1; next} on && NF {on=0}')
[ -n "$commands" ] || fail "fctool --help lists no commands"
for c in $commands; do
  grep -q "^ *fctool $c\$" "$out/fctool.txt" || fail "fctool(1) has no section for '$c'"
  for o in $(options_of "$prefix/bin/fctool" "$c"); do
    grep -q -- "$o" "$out/fctool.txt" || fail "fctool(1) lacks the option $o of 'fctool $c'"
  done
done

# info --json's fields each begin a line of their own, as a list.
fields=$("$prefix/bin/fctool" info --help | sed -n '/^With --json/,/^[^ ]/s/^  \([A-Za-z][A-Za-z, ]*[A-Za-z]\)  .*/\1/p')
[ "$(wc -l <<<"$fields")" -ge 10 ] || fail "fctool info --help lists only these JSON fields: $fields"
while read -r field; do
  grep -q "^ \{7\}$field\( \|$\)" "$out/fctool.txt" || fail "fctool(1): the JSON field '$field' is not a list item"
done <<<"$fields"

# ---- fcasm(5), from docs/fcasm.md ------------------------------------------
page=$share/man/man5/fcasm.5.gz
MANWIDTH=100 man --warnings --nh --nj -l "$page" >"$out/fcasm.txt" 2>"$out/fcasm.warnings" ||
  fail "man -l $page failed"
[ -s "$out/fcasm.warnings" ] && fail "man -l $page: $(head -c 400 "$out/fcasm.warnings")"
lexgrog "$page" | grep -q ': "fcasm - ' || fail "fcasm(5) has no NAME line for whatis: $(lexgrog "$page")"
for section in NAME DESCRIPTION "SEE ALSO"; do
  grep -qx "$section" "$out/fcasm.txt" || fail "fcasm(5) has no section $section"
done
# Every part and subpart of the document is a section or subsection.
while read -r heading; do
  grep -qxF "$heading" <(sed 's/^ *//' "$out/fcasm.txt") || fail "fcasm(5) lacks the heading '$heading'"
done < <(sed -n 's/^###* //p' "$source_dir/docs/fcasm.md" | sed 's/`//g')
grep -q "fcasm (5)\|fcasm(5)" "$out/fctool.txt" || fail "fctool(1) does not point to fcasm(5)"

# ---- bash completion ------------------------------------------------------
completions=$share/bash-completion/completions
first_command=$(head -n 1 <<<"$commands")
bash -c '
  set -u
  dir=$1; shift
  commands=$1; shift
  for f in fctool ornavel ornavel-capture; do source "$dir/$f"; done
  # Completes the words; prints the offered words.
  offered() {
    COMP_WORDS=("$@"); COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 )); COMPREPLY=()
    local registered; registered=$(complete -p "$1") || { echo "no completion for $1"; exit 1; }
    local func=${registered#*-F }; func=${func%% *}
    "$func" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf "%s\n" "${COMPREPLY[@]}"
  }
  want() {  # want WORD ARGS...: completing ARGS offers WORD
    local word=$1; shift
    offered "$@" | grep -qx -- "$word" || { echo "completing [$*] does not offer $word: $(offered "$@" | tr "\n" " ")"; exit 1; }
  }
  for c in $commands; do want "$c" fctool ""; want "$c" fctool "${c:0:2}"; done
  want --help fctool render --he
  want --module ornavel --mo
  want --version ornavel --v   # a bare word is a FILE: files are offered
  want --seconds ornavel-capture --sec
  want --png-dir ornavel-capture --p
  # Option values: listed ones, a few numbers, lists, after a space or "=".
  for f in wav raw flac; do want $f fctool render x.fc --format ""; done
  want flac fctool render x.fc --format = f
  for v in 0 1 2 3; do want $v fctool render x.fc --solo ""; want $v fctool play x.fc --solo ""; done
  want 0,2 fctool render x.fc --mute 0,
  want 1,3,2 fctool play x.fc --mute = 1,3,
  offered fctool render x.fc --mute 0,1, | grep -q "^0,1,1$" && { echo "--mute offers a voice twice"; exit 1; }
  for n in 1 2 8; do want $n ornavel --scale ""; done
  offered ornavel --scale "" | grep -qx 9 && { echo "--scale offers 9"; exit 1; }
  [ -z "$(offered fctool render x.fc --seconds "")" ] || { echo "--seconds offers something"; exit 1; }
  # The options of fctool itself.
  want --help fctool --
  want --version fctool --
  # File names with spaces stay whole, for arguments and for options.
  cd "$(mktemp -d)"
  touch "my song.fc" "my other song.fc"
  mkdir "a folder"
  want "my song.fc" fctool info my
  want "my other song.fc" fctool render "my o"
  want "my song.fc" fctool render x.fc -o "my s"
  want "a folder" ornavel-capture --png-dir a
  offered fctool info my | grep -qx "my" && { echo "a file name was split at a space"; exit 1; }
  for c in $commands; do
    for o in $("$0" "$c" --help | sed -n "s/^ \{1,12\}\(--[A-Za-z0-9-]*\).*/\1/p"); do want "$o" fctool "$c" "${o:0:4}"; done
  done
' "$prefix/bin/fctool" "$completions" "$commands" >"$out/completion.txt" 2>&1 ||
  fail "bash completion: $(cat "$out/completion.txt")"

# ---- zsh and fish completions ----------------------------------------------
if command -v fish >/dev/null 2>&1; then
  fish --no-config -c '
    set dir $argv[1]
    for f in $dir/*.fish; source $f; end
    function want --argument-names word line
      if not contains -- $word (complete -C $line | string replace -r "\t.*" "")
        echo "fish: completing [$line] does not offer $word:" (complete -C $line | string replace -r "\t.*" "")
        exit 1
      end
    end
    want render "fctool ren"
    want --output "fctool render x.fc --out"
    want flac "fctool render x.fc --format "
    want 2 "fctool play x.fc --solo "
    want 0,3 "fctool render x.fc --mute 0,"
    want --fullscreen "ornavel --full"
    want 8 "ornavel --scale "
    want --png-dir "ornavel-capture --png"
    want --help "fctool --"
    for line in "fctool render x.fc --mute 0,1," "fctool play x.fc --mute=1,0,"
      if contains -- (string replace -r ".*[ =]" "" -- $line)1 (complete -C $line | string replace -r "\t.*" "" | string replace -r ".*=" "")
        echo "fish: completing [$line] offers voice 1 twice"
        exit 1
      end
    end
    want --mute=1,0,3 "fctool play x.fc --mute=1,0,"
  ' "$share/fish/vendor_completions.d" >"$out/fish.txt" 2>&1 || fail "fish completion: $(cat "$out/fish.txt")"
else
  echo "install-e2e: no fish here: its completion is not tried"
fi
if command -v zsh >/dev/null 2>&1; then
  for f in "$share"/zsh/vendor-completions/_*; do
    zsh -n "$f" || fail "zsh cannot read $f"
  done
  "$source_dir/tests/e2e/zsh-complete.zsh" "$share/zsh/vendor-completions" >"$out/zsh.txt" 2>&1 ||
    fail "zsh completion: $(cat "$out/zsh.txt")"
else
  echo "install-e2e: no zsh here: its completion is not tried"
fi

echo "install-e2e: passed ($(find "$prefix" -type f | wc -l) files, commands: $(echo $commands))"
