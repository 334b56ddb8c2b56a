#!/usr/bin/env python3
"""Manual-page sections and bash completions made from the programs' own --help.

Run by the build, so that neither can drift from what the programs accept:

  helpdoc.py man-commands PROGRAM OUT.h2m [EXTRA.h2m]
      a help2man include file with a COMMANDS section: for every command that
      `PROGRAM --help` lists, the text of `PROGRAM COMMAND --help`; EXTRA is
      appended as it is.

  helpdoc.py man-finish PAGE
      a page made by help2man or lowdown, finished: the help's "Exit
      status:" block as the section EXIT STATUS, tables set unadjusted.

  helpdoc.py markdown-page SOURCE.md OUT.md NAME SUMMARY SEE-ALSO
      a Markdown document laid out as a manual page (NAME, DESCRIPTION, its
      parts as sections, SEE ALSO), for lowdown to turn into roff.

  helpdoc.py completion OUT PROGRAM...
  helpdoc.py completion-for bash|zsh|fish OUT PROGRAM...
      a completion script for the programs (bash unless told): their
      commands, each command's options, the values of options that list
      them ("wav|raw|flac", or a range of a few whole numbers in the
      description, "(0 to 3)"; "V[,V...]" a comma-separated list of them),
      and file or folder names where an option or argument takes one. File
      names with spaces are offered whole.

What is read of a help text: a line "commands:" or "subcommands:" (any case)
begins the list of commands, one "  NAME  summary" a line; every line that
starts with blanks and then "-" introduces one or more options ("-o, --output
FILE", "-o,--output TEXT:{wav,raw}", "--stereo[=PERCENT]", "--format
wav|raw|flac"), described on that line and on the more deeply indented lines
after it.
"""

import os
import re
import subprocess
import sys

OPTION_LINE = re.compile(r"^(\s{1,12})(-\S.*?)(?:\s{2,}(\S.*))?$")
COMMANDS_HEADER = re.compile(r"^\s*(sub)?commands:\s*$", re.IGNORECASE)
COMMAND_LINE = re.compile(r"^\s{1,12}([a-z][a-z0-9-]*)(?:\s{2,}(\S.*))?$")
HEADER = re.compile(r"^([A-Za-z][A-Za-z ]*):\s*$")
USAGE = re.compile(r"^\s*usage:", re.IGNORECASE)


def run_help(argv):
    """The --help text of argv; the programs print it on stdout with exit 0."""
    result = subprocess.run(argv + ["--help"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            universal_newlines=True, env=dict(os.environ, COLUMNS="80"))
    if result.returncode != 0:
        sys.exit("helpdoc: %s --help ended with exit code %d: %s"
                 % (" ".join(argv), result.returncode, result.stderr.strip()))
    return result.stdout


def command_lines(text):
    """The matches of COMMAND_LINE in the command lists of a top-level help,
    in order: each list runs from a COMMANDS_HEADER line to the first other
    line that is not blank."""
    matches, inside = [], False
    for line in text.splitlines():
        if COMMANDS_HEADER.match(line):
            inside = True
            continue
        if inside:
            m = COMMAND_LINE.match(line)
            if m:
                matches.append(m)
            elif line.strip():
                inside = False
    return matches


def list_commands(text):
    """Names of the commands a top-level help lists, in order."""
    return [m.group(1) for m in command_lines(text)]


class Option:
    def __init__(self, names, value, optional, choices):
        self.names = names        # "-o", "--output", ...
        self.value = value        # the value's name, "" for a flag
        self.optional = optional  # the value may be left out (--opt[=VALUE])
        self.choices = choices    # the values it takes, when the help lists them
        self.description = ""     # its description, the lines joined


def parse_option_head(head):
    """Splits "-o,--output TEXT:{wav,raw} Excludes: --x", "--mute V[,V...]"
    and the like."""
    head = re.split(r"\s+(Excludes|Needs):", head)[0].strip()
    names, value, optional, choices = [], "", False, []
    words = head.split()
    while words and words[0].startswith("-"):
        for token in words.pop(0).split(","):
            if not token:
                continue
            m = re.match(r"^(-[^\[=]+)(\[?=)?(.*?)\]?$", token)
            name = token
            if m:
                name = m.group(1)
                if m.group(2):
                    optional = m.group(2) == "[="
                    value = m.group(3) or "VALUE"
            names.append(name)
    if not value and words:
        value = " ".join(words)
    # Listed values: TEXT:{a,b} or a|b|c or {a,b}
    m = re.search(r"\{([^}]*)\}", value)
    if m:
        choices = [c.strip() for c in m.group(1).split(",") if c.strip()]
        value = value.split(":")[0] or "VALUE"
    elif "|" in value:
        choices = [c for c in value.split("|") if c]
    return Option(names, value, optional, choices)


def parse_options(text):
    options, indent = [], 0
    for line in text.splitlines():
        if USAGE.match(line):
            continue
        m = OPTION_LINE.match(line)
        if m:
            option = parse_option_head(m.group(2))
            option.description = (m.group(3) or "").strip()
            options.append(option)
            indent = len(m.group(1))
        elif options and line.strip() and len(line) - len(line.lstrip()) > indent + 2:
            options[-1].description = (options[-1].description + " " + line.strip()).strip()
        else:
            indent = 1 << 30  # the option's description has ended
    return options


def takes_arguments(text, words):
    """Whether the usage line names arguments besides options: anything after
    the program's (and command's) name but "[OPTIONS]" and options."""
    for line in text.splitlines():
        if not USAGE.match(line):
            continue
        tokens = line.split()[1 + words:]
        return any(t not in ("[OPTIONS]", "[options]") and not t.lstrip("[").startswith("-")
                   for t in tokens)
    return True  # no usage line: assume it does


# ------------------------------------------------------------ manual page ---

def roff_text(text):
    """Escapes a line of plain text for roff."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    if text.startswith(".") or text.startswith("'"):
        text = "\\&" + text
    return text


DEFINITION_LINE = re.compile(r"^(\s{1,12})([^\s-].*?)\s{2,}(\S.*)$")


def help_to_roff(text):
    """A command's help as roff: paragraphs; options, and indented
    "NAME  what it is" lines (the fields of info --json, the exit codes), as
    tagged paragraphs; other indented lines (examples) as they are."""
    out, paragraph, option, description, verbatim = [], [], None, [], []

    def flush():
        nonlocal paragraph, option, description, verbatim
        if paragraph:
            out.append(".PP")
            out.extend(roff_text(l.strip()) for l in paragraph)
            paragraph = []
        if option is not None:
            out.append(".TP")
            out.append(option)
            out.extend(roff_text(l) for l in description if l)
            option, description = None, []
        if verbatim:
            out.append(".PP")
            out.append(".RS")
            out.append(".nf")
            cut = min(len(l) - len(l.lstrip()) for l in verbatim)
            out.extend(roff_text(l[cut:]) for l in verbatim)
            out.append(".fi")
            out.append(".RE")
            verbatim = []

    option_indent = 0
    for line in text.splitlines():
        indent = len(line) - len(line.lstrip())
        if USAGE.match(line):
            flush()
            out.append(".PP")
            out.append("\\fI" + roff_text(line.strip()) + "\\fR")
            continue
        m = OPTION_LINE.match(line)
        d = DEFINITION_LINE.match(line) if not m else None
        if option is not None and line.strip() and indent > option_indent and not (
                (m or d) and indent == option_indent):
            description.append(line.strip())
            continue
        if m:
            flush()
            option = "\\fB" + roff_text(m.group(2).strip()) + "\\fR"
            description = [m.group(3) or ""]
            option_indent = len(m.group(1))
            continue
        if d:
            flush()
            option = "\\fB" + roff_text(d.group(2).strip()) + "\\fR"
            description = [d.group(3)]
            option_indent = len(d.group(1))
            continue
        if not line.strip():
            flush()
            continue
        if HEADER.match(line) and not paragraph:
            flush()
            out.append(".PP")
            out.append("\\fB" + roff_text(line.strip()) + "\\fR")
            continue
        if indent > 0:
            if option is not None:
                flush()
            verbatim.append(line.rstrip())
            continue
        if option is not None or verbatim:
            flush()
        paragraph.append(line)
    flush()
    return "\n".join(out) + "\n"


def man_commands(program, output, extra):
    commands = list_commands(run_help([program]))
    if not commands:
        sys.exit("helpdoc: %s --help lists no commands" % program)
    name = os.path.basename(program)
    parts = ["[COMMANDS]\n"]
    for command in commands:
        parts.append('.SS "%s %s"\n' % (name, command))
        parts.append(help_to_roff(run_help([program, command])))
    text = "".join(parts)
    if extra:
        with open(extra) as f:
            text += "\n" + f.read()
    write_if_changed(output, text)


# ------------------------------------------------------------- completion ---

FILE_VALUES = re.compile(r"FILE|OUT|SRC|PATH|TEXT|LOGO|\.", re.IGNORECASE)
DIR_VALUES = re.compile(r"DIR", re.IGNORECASE)
# "(0 to 3)", "1 to 8": the small whole numbers an option takes, read from
# its description.
RANGE = re.compile(r"\b(\d+) to (\d+)\b")
MAX_LISTED_RANGE = 16


class Completion:
    """What a program's completion knows: its commands and, for the program
    and each command, the options and whether arguments (files) follow."""

    def __init__(self, program):
        self.name = os.path.basename(program)
        top = run_help([program])
        self.commands = list_commands(top)
        self.summaries = command_summaries(top)
        self.groups = {"": parse_options(top)}
        self.arguments = {"": takes_arguments(top, 1)}
        for command in self.commands:
            text = run_help([program, command])
            self.groups[command] = parse_options(text)
            self.arguments[command] = takes_arguments(text, 2)


def command_summaries(text):
    """Each command's one-line summary in a top-level help, by its name."""
    return {m.group(1): m.group(2) or "" for m in command_lines(text)}


# The endings of the files a command's arguments name, by program and
# command: fctool asm reads the text form, dis modules, and play, render and
# info either. Other commands' arguments are offered every file.
MODULE_ENDINGS = ["fc", "fc13", "fc14", "smod"]
ARGUMENT_ENDINGS = {
    ("fctool", "asm"): ["fcs"],
    ("fctool", "dis"): MODULE_ENDINGS,
    ("fctool", "play"): MODULE_ENDINGS + ["fcs"],
    ("fctool", "render"): MODULE_ENDINGS + ["fcs"],
    ("fctool", "info"): MODULE_ENDINGS + ["fcs"],
}


def argument_endings(model, command):
    return ARGUMENT_ENDINGS.get((model.name, command))


def value_kind(option):
    """flag, optional, choices, list (of choices, comma-separated), dir,
    file or none (a number or the like: nothing to offer)."""
    if not option.value:
        return "flag"
    if option.optional:
        return "optional"
    if not option.choices:
        m = RANGE.search(option.description)
        if m and re.match(r"^[A-Z](\[,[A-Z]\.\.\.\])?$", option.value):
            low, high = int(m.group(1)), int(m.group(2))
            if 0 <= high - low < MAX_LISTED_RANGE:
                option.choices = [str(n) for n in range(low, high + 1)]
    if option.choices:
        return "list" if "[," in option.value else "choices"
    if DIR_VALUES.search(option.value):
        return "dir"
    if FILE_VALUES.search(option.value):
        return "file"
    return "none"


BASH_HELPERS = r"""
# Completion helpers. Words and voices hold no spaces; file names are taken
# one a line, so that names with spaces stay whole.
_ornavel_words() {  # WORDS CUR
    COMPREPLY=($(compgen -W "$1" -- "$2"))
}
_ornavel_files() {  # CUR [-d]
    local IFS=$'\n'
    compopt -o filenames 2>/dev/null
    COMPREPLY=($(compgen ${2:--f} -- "$1"))
}
_ornavel_endings() {  # CUR "ENDING...": folders, and files with one of the endings
    local f e endings
    read -ra endings <<<"$2"
    local IFS=$'\n'
    compopt -o filenames 2>/dev/null
    COMPREPLY=()
    for f in $(compgen -f -- "$1"); do
        if [[ -d $f ]]; then
            COMPREPLY+=("$f")
            continue
        fi
        for e in "${endings[@]}"; do
            if [[ $f == *."$e" ]]; then
                COMPREPLY+=("$f")
                break
            fi
        done
    done
}
_ornavel_list() {  # WORDS CUR: a comma-separated list of WORDS
    local head="" w offer=""
    [[ $2 == *,* ]] && head=${2%,*},
    for w in $1; do
        [[ ,$head == *,$w,* ]] || offer+=" $head$w"
    done
    compopt -o nospace 2>/dev/null
    COMPREPLY=($(compgen -W "$offer" -- "$2"))
}
"""


def bash_completion_for(model):
    func = "_ornavel_complete_" + re.sub(r"[^A-Za-z0-9]", "_", model.name)
    commands = model.commands
    lines = [
        "%s()" % func,
        "{",
        "    local cur=${COMP_WORDS[COMP_CWORD]} prev=\"\" cmd=\"\" i",
        "    [ \"$COMP_CWORD\" -gt 0 ] && prev=${COMP_WORDS[COMP_CWORD-1]}",
        "    # --opt=value: bash splits the word at '='",
        "    if [ \"$cur\" = \"=\" ]; then",
        "        cur=\"\"",
        "    elif [ \"$prev\" = \"=\" ] && [ \"$COMP_CWORD\" -gt 1 ]; then",
        "        prev=${COMP_WORDS[COMP_CWORD-2]}",
        "    fi",
    ]
    if commands:
        lines += [
            "    for ((i = 1; i < COMP_CWORD; i++)); do",
            "        case ${COMP_WORDS[i]} in",
            "            %s) cmd=${COMP_WORDS[i]}; break ;;" % "|".join(commands),
            "        esac",
            "    done",
        ]
    lines += ["    COMPREPLY=()", "    case $cmd in"]
    for command, options in model.groups.items():
        if command == "" and commands:
            pattern = '""'
        elif command == "":
            pattern = "*"
        else:
            pattern = command
        lines.append("    %s)" % pattern)
        lines.append("        case $prev in")
        for option in options:
            kind = value_kind(option)
            if kind in ("flag", "optional"):
                continue
            names = "|".join(option.names)
            action = {
                "choices": "_ornavel_words \"%s\" \"$cur\"" % " ".join(option.choices),
                "list": "_ornavel_list \"%s\" \"$cur\"" % " ".join(option.choices),
                "dir": "_ornavel_files \"$cur\" -d",
                "file": "_ornavel_files \"$cur\"",
                "none": ":",
            }[kind]
            lines.append("            %s) %s; return ;;" % (names, action))
        lines.append("        esac")
        words = sorted({n for o in options for n in o.names})
        top_with_commands = command == "" and commands
        if model.arguments[command] or top_with_commands:
            lines.append("        if [[ $cur == -* ]]; then")
            lines.append("            _ornavel_words \"%s\" \"$cur\"; return" % " ".join(words))
            lines.append("        fi")
            if top_with_commands:
                lines.append("        _ornavel_words \"%s\" \"$cur\"; return" % " ".join(commands))
            elif argument_endings(model, command):
                lines.append("        _ornavel_endings \"$cur\" \"%s\"; return"
                             % " ".join(argument_endings(model, command)))
            else:
                lines.append("        _ornavel_files \"$cur\"; return")
        else:
            lines.append("        _ornavel_words \"%s\" \"$cur\"; return" % " ".join(words))
        lines.append("        ;;")
    lines += ["    esac", "}", "complete -F %s %s" % (func, model.name), ""]
    return "\n".join(lines)


def zsh_quote(text):
    return "'" + text.replace("'", "'\\''") + "'"


def zsh_description(text):
    """An option's description for an _arguments word of zsh: no brackets or colons."""
    text = text.replace("[", "(").replace("]", ")").replace(":", " -")
    return text.replace("\\", "\\\\")


def zsh_specs(options, arguments, endings=None):
    words = []
    for option in options:
        kind = value_kind(option)
        description = zsh_description(option.description)
        value = zsh_description(option.value or "VALUE")
        action = {
            "choices": "(%s)" % " ".join(option.choices),
            "list": "{_values -s , %s %s}" % (zsh_quote(value), " ".join(option.choices)),
            "dir": "_files -/",
            "file": "_files",
            "none": " ",
            "optional": " ",
            "flag": "",
        }[kind]
        exclusive = "(- *)" if "--help" in option.names or "--version" in option.names else ""
        for name in option.names:
            if kind == "flag":
                word = "%s%s[%s]" % (exclusive, name, description)
            elif kind == "optional":
                word = "%s=-[%s]::%s:%s" % (name, description, value, action)
            elif name.startswith("--"):
                word = "%s=[%s]:%s:%s" % (name, description, value, action)
            else:
                word = "%s+[%s]:%s:%s" % (name, description, value, action)
            words.append(zsh_quote(word))
    if arguments and endings:
        words.append(zsh_quote("*:file:_files -g \"*.(%s)\"" % "|".join(endings)))
    elif arguments:
        words.append(zsh_quote("*:file:_files"))
    return words


def zsh_completion(model):
    func = "_" + re.sub(r"[^A-Za-z0-9]", "_", model.name)
    out = ["#compdef %s" % model.name,
           "# zsh completion for %s, made by the build from its --help" % model.name,
           "", "%s() {" % func]
    if not model.commands:
        out.append("    _arguments -s -S \\")
        out += ["        %s \\" % word for word in zsh_specs(model.groups[""], model.arguments[""])]
        out.append("")
    else:
        out += ["    local curcontext=$curcontext state line ret=1",
                "    typeset -A opt_args",
                "    _arguments -C \\"]
        out += ["        %s \\" % word for word in zsh_specs(model.groups[""], False)]
        out += ["        '1: :->command' \\", "        '*:: :->argument' && ret=0",
                "    case $state in",
                "    command)",
                "        local -a commands",
                "        commands=("]
        for command in model.commands:
            out.append("            %s" % zsh_quote("%s:%s" % (command, zsh_description(model.summaries.get(command, "")))))
        out += ["        )",
                "        _describe -t commands command commands && ret=0",
                "        ;;",
                "    argument)",
                "        curcontext=${curcontext%%:*:*}:%s-$words[1]:" % model.name,
                "        case $words[1] in"]
        for command in model.commands:
            out.append("        %s)" % command)
            out.append("            _arguments -s -S \\")
            out += ["                %s \\" % word
                    for word in zsh_specs(model.groups[command], model.arguments[command],
                                          argument_endings(model, command))]
            out.append("                && ret=0")
            out.append("            ;;")
        out += ["        esac", "        ;;", "    esac", "    return ret"]
    out += ["}", "", '%s "$@"' % func, ""]
    return "\n".join(out)


def fish_quote(text):
    return "'" + text.replace("\\", "\\\\").replace("'", "\\'") + "'"


def fish_option(program, condition, option):
    kind = value_kind(option)
    parts = ["complete -c %s" % program]
    if condition:
        parts.append("-n %s" % fish_quote(condition))
    for name in option.names:
        parts.append(("-l %s" if name.startswith("--") else "-s %s") % name.lstrip("-"))
    if kind == "choices":
        parts.append("-x -a %s" % fish_quote(" ".join(option.choices)))
    elif kind == "list":
        # A list: the words so far, a comma and one more that is not
        # among them yet.
        parts.append("-x -a %s" % fish_quote(
            "(set -l so_far (string replace -r '[^,]*$' '' -- (commandline -ct)); "
            "for v in %s; contains -- $v (string split , -- (string replace -r '^-[^=]*=' '' -- $so_far)); "
            "or echo $so_far$v; end)"
            % " ".join(option.choices)))
    elif kind == "dir":
        parts.append("-x -a %s" % fish_quote("(__fish_complete_directories)"))
    elif kind == "file":
        parts.append("-r -F")
    elif kind == "none":
        parts.append("-x")
    parts.append("-d %s" % fish_quote(option.description))
    return " ".join(parts)


def fish_completion(model):
    out = ["# fish completion for %s, made by the build from its --help" % model.name,
           "complete -c %s -f" % model.name]
    if model.commands:
        start = "__fish_use_subcommand"
        for command in model.commands:
            out.append("complete -c %s -n %s -a %s -d %s" % (
                model.name, start, command, fish_quote(model.summaries.get(command, ""))))
        for option in model.groups[""]:
            out.append(fish_option(model.name, start, option))
        for command in model.commands:
            condition = "__fish_seen_subcommand_from %s" % command
            for option in model.groups[command]:
                out.append(fish_option(model.name, condition, option))
            endings = argument_endings(model, command)
            if model.arguments[command] and endings:
                out.append("complete -c %s -n %s -k -a %s" % (
                    model.name, fish_quote(condition),
                    fish_quote("(__fish_complete_suffix %s)" % " ".join("." + e for e in endings))))
            elif model.arguments[command]:
                out.append("complete -c %s -n %s -F" % (model.name, fish_quote(condition)))
    else:
        for option in model.groups[""]:
            out.append(fish_option(model.name, "", option))
        if model.arguments[""]:
            out.append("complete -c %s -F" % model.name)
    return "\n".join(out) + "\n"


def completion(output, programs, shell="bash"):
    models = [Completion(p) for p in programs]
    if shell == "bash":
        text = ("# bash completion for %s, made by the build from the programs' --help\n"
                % ", ".join(m.name for m in models))
        text += BASH_HELPERS + "\n" + "\n".join(bash_completion_for(m) for m in models)
    elif shell == "zsh":
        text = "\n".join(zsh_completion(m) for m in models)
    elif shell == "fish":
        text = "\n".join(fish_completion(m) for m in models)
    else:
        sys.exit("helpdoc: no completion for the shell %s" % shell)
    write_if_changed(output, text)


def man_finish(page):
    """help2man makes a subsection of the help's "Exit status:" block; the
    page gets it as the section EXIT STATUS. Tables are set without
    adjusting their lines (a long word in a narrow column cannot be), "\|"
    from a Markdown table is a pipe, and the NAME line has the dash that
    whatis looks for."""
    with open(page) as f:
        text = f.read()
    text = text.replace('.SS "Exit status:"', '.SH "EXIT STATUS"')
    # A pipe written "\|" in a Markdown table's code comes out with its
    # backslash; it is a pipe, after which a long alternative may break.
    text = text.replace("\\e|", "|\\:")
    text = re.sub(r"^\.TS$", ".na\n.TS", text, flags=re.M)
    text = re.sub(r"^\.TE$", ".TE\n.ad", text, flags=re.M)
    text = re.sub(r"(^\.SH\s+\"?NAME\"?\n(?:\.[A-Z]+\n)?\S+) - ", r"\1 \\- ", text,
                  flags=re.M)
    write_if_changed(page, text)


def markdown_page(source, output, name, summary, see_also):
    """The Markdown document `source` as the text of a manual page: a NAME
    section ("NAME - SUMMARY"), its first paragraphs as the DESCRIPTION, its
    "##" parts as sections and "###" as subsections, and SEE ALSO."""
    with open(source, encoding="utf-8") as f:
        lines = f.read().splitlines()
    out = ["# NAME", "", "%s - %s" % (name, summary), "", "# DESCRIPTION", ""]
    fence = False
    for line in lines:
        if line.startswith("```"):
            fence = not fence
        if not fence and line.startswith("# "):
            continue  # the document's own title: the NAME says it
        if not fence and line.startswith("#"):
            level = len(line) - len(line.lstrip("#"))
            line = "#" * max(1, level - 1) + line[level:]
        out.append(line)
    out += ["", "# SEE ALSO", "", see_also, ""]
    write_if_changed(output, "\n".join(out))


def write_if_changed(path, text):
    try:
        with open(path) as f:
            if f.read() == text:
                return
    except OSError:
        pass
    temp = path + ".tmp"
    with open(temp, "w") as f:
        f.write(text)
    os.replace(temp, path)


def main(argv):
    if len(argv) >= 3 and argv[1] == "man-commands":
        man_commands(argv[2], argv[3], argv[4] if len(argv) > 4 else None)
    elif len(argv) == 3 and argv[1] == "man-finish":
        man_finish(argv[2])
    elif len(argv) == 7 and argv[1] == "markdown-page":
        markdown_page(*argv[2:])
    elif len(argv) >= 4 and argv[1] == "completion":
        completion(argv[2], argv[3:])
    elif len(argv) >= 5 and argv[1] == "completion-for" and argv[2] in ("bash", "zsh", "fish"):
        completion(argv[3], argv[4:], argv[2])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
