#!/usr/bin/env python3
"""Manual-page sections and bash completions made from the programs' own --help.

Run by the build, so that neither can drift from what the programs accept:

  helpdoc.py man-commands PROGRAM OUT.h2m [EXTRA.h2m]
      a help2man include file with a COMMANDS section: for every command that
      `PROGRAM --help` lists, the text of `PROGRAM COMMAND --help`; EXTRA is
      appended as it is.

  helpdoc.py completion OUT PROGRAM...
      a bash completion script for the programs: their commands, each
      command's options, the values of options that list them, and file or
      folder names where an option or argument takes one.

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


def list_commands(text):
    """Names of the commands a top-level help lists, in order."""
    names, inside = [], False
    for line in text.splitlines():
        if COMMANDS_HEADER.match(line):
            inside = True
            continue
        if inside:
            m = COMMAND_LINE.match(line)
            if m:
                names.append(m.group(1))
            elif line.strip():
                inside = False
    return names


class Option:
    def __init__(self, names, value, optional, choices):
        self.names = names        # "-o", "--output", ...
        self.value = value        # the value's name, "" for a flag
        self.optional = optional  # the value may be left out (--opt[=VALUE])
        self.choices = choices    # the values it takes, when the help lists them


def parse_option_head(head):
    """Splits "-o,--output TEXT:{wav,raw} Excludes: --x" and the like."""
    head = re.split(r"\s+(Excludes|Needs):", head)[0].strip()
    names, value, optional, choices = [], "", False, []
    for token in re.split(r"[,\s]+", head):
        if not token:
            continue
        if token.startswith("-") and not value:
            name = token
            m = re.match(r"^(-[^\[=]+)(\[?=)?(.*?)\]?$", name)
            if m:
                name = m.group(1)
                if m.group(2):
                    optional = m.group(2) == "[="
                    value = m.group(3) or "VALUE"
            names.append(name)
        elif not value:
            value = token
    # Listed values: TEXT:{a,b} or a|b|c or {a,b}
    m = re.search(r"\{([^}]*)\}", head)
    if m:
        choices = [c.strip() for c in m.group(1).split(",") if c.strip()]
        value = value.split(":")[0] or "VALUE"
    elif "|" in value:
        choices = [c for c in value.split("|") if c]
    return Option(names, value, optional, choices)


def parse_options(text):
    options = []
    for line in text.splitlines():
        if USAGE.match(line):
            continue
        m = OPTION_LINE.match(line)
        if m:
            options.append(parse_option_head(m.group(2)))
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


def help_to_roff(text):
    """A command's help as roff: paragraphs, and options as tagged paragraphs."""
    out, paragraph, option, description = [], [], None, []

    def flush():
        nonlocal paragraph, option, description
        if paragraph:
            out.append(".PP")
            out.extend(roff_text(l.strip()) for l in paragraph)
            paragraph = []
        if option is not None:
            out.append(".TP")
            out.append("\\fB" + roff_text(option) + "\\fR")
            out.extend(roff_text(l) for l in description if l)
            option, description = None, []

    option_indent = 0
    for line in text.splitlines():
        m = OPTION_LINE.match(line)
        if USAGE.match(line):
            flush()
            out.append(".PP")
            out.append("\\fI" + roff_text(line.strip()) + "\\fR")
            continue
        if m:
            flush()
            option = m.group(2).strip()
            description = [m.group(3) or ""]
            option_indent = len(m.group(1))
            continue
        if option is not None and line.strip() and len(line) - len(line.lstrip()) > option_indent:
            description.append(line.strip())
            continue
        if not line.strip():
            flush()
            continue
        if HEADER.match(line):
            flush()
            out.append(".PP")
            out.append("\\fB" + roff_text(line.strip()) + "\\fR")
            continue
        if option is not None:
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

FILE_VALUES = re.compile(r"FILE|OUT|SRC|PATH|TEXT|\.", re.IGNORECASE)
DIR_VALUES = re.compile(r"DIR", re.IGNORECASE)


def value_kind(option):
    if option.choices:
        return "choices"
    if DIR_VALUES.search(option.value):
        return "dir"
    if FILE_VALUES.search(option.value):
        return "file"
    return "none"  # numbers and the like


def shell_words(words):
    return " ".join(words)


def completion_for(program):
    """The bash function for one program."""
    name = os.path.basename(program)
    top = run_help([program])
    commands = list_commands(top)
    groups = {"": parse_options(top)}
    arguments = {"": takes_arguments(top, 1)}
    for command in commands:
        text = run_help([program, command])
        groups[command] = parse_options(text)
        arguments[command] = takes_arguments(text, 2)
    func = "_ornavel_complete_" + re.sub(r"[^A-Za-z0-9]", "_", name)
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
    for command, options in groups.items():
        if command == "" and commands:
            pattern = '""'
        elif command == "":
            pattern = "*"
        else:
            pattern = command
        lines.append("    %s)" % pattern)
        lines.append("        case $prev in")
        for option in options:
            if not option.value or option.optional:
                continue
            kind = value_kind(option)
            names = "|".join(option.names)
            if kind == "choices":
                action = "COMPREPLY=($(compgen -W \"%s\" -- \"$cur\")); return" % shell_words(option.choices)
            elif kind == "dir":
                action = "compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -d -- \"$cur\")); return"
            elif kind == "file":
                action = "compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -f -- \"$cur\")); return"
            else:
                action = "return"
            lines.append("            %s) %s ;;" % (names, action))
        lines.append("        esac")
        words = sorted({n for o in options for n in o.names})
        if arguments[command] or (command == "" and commands):
            lines.append("        if [[ $cur == -* ]]; then")
            lines.append("            COMPREPLY=($(compgen -W \"%s\" -- \"$cur\")); return" % shell_words(words))
            lines.append("        fi")
        if not arguments[command] and not (command == "" and commands):
            lines.append("        COMPREPLY=($(compgen -W \"%s\" -- \"$cur\")); return" % shell_words(words))
        elif command == "" and commands:
            lines.append("        COMPREPLY=($(compgen -W \"%s\" -- \"$cur\")); return" % shell_words(commands))
        else:
            lines.append("        compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -f -- \"$cur\")); return")
        lines.append("        ;;")
    lines += ["    esac", "}", "complete -F %s %s" % (func, name), ""]
    return "\n".join(lines)


def completion(output, programs):
    text = ("# bash completion for %s, made by the build from the programs' --help\n"
            % ", ".join(os.path.basename(p) for p in programs))
    text += "\n".join(completion_for(p) for p in programs)
    write_if_changed(output, text)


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
    elif len(argv) >= 4 and argv[1] == "completion":
        completion(argv[2], argv[3:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
