"""``python3 -m ornavel_fc``: a module's song rendered to a WAV or raw file,
byte for byte what ``fctool render`` writes with the same options."""

from __future__ import annotations

import argparse
import array
import math
import os
import signal
import stat
import struct
import sys
import tempfile
from typing import BinaryIO, NoReturn, Optional, Sequence, Union

from . import (MAX_FILE_SIZE, RATE, Error, ErrorCode, LibraryError, NameKind, Song, _TOO_LARGE_TEXT,
               version)

PROGRAM = "ornavel_fc"
MAX_SECONDS = 3600
MAX_LOOPS = 1000
# fctool renders in pieces of one wave buffer; any piece gives the same bytes.
PIECE_FRAMES = 11025
WAV_HEADER_BYTES = 44

DESCRIPTION = """\
Renders the song of the Future Composer 1.3 or 1.4 module SONG ('-': the
standard input) to OUT, byte for byte as 'fctool render SONG -o OUT' does with
the same options: 44 100 Hz, 16-bit signed, the intro's own mixer. Without
options: one pass of the song in mono, exactly the intro's sound."""

EPILOG = f"""\
Stereo: voices 0 and 3 go left, 1 and 2 right, as on the Amiga; PERCENT is
the separation (100: each side the sum of its two voices; 0: both sides the
same). Voices left out by --solo or --mute play on unheard.

A pass of the song ends where it goes back to entry 0, as 'fctool info' counts
it; with --start the first pass begins at that entry. With --end the song
plays entries START to END and then goes back to the start of START, every
voice anew: a pass is START to END, so --start 8 --end 9 --loops 2 is twice
entries 8 and 9. --start and --end take entry numbers only: a pattern's name,
the text form (--text, .fcs) and --instrument are fctool render's alone.

--fade F scales each of the last N = F x 44100 frames by (frames after it) / N,
rounded to the nearest integer with halves away from zero: the last frame is 0.

Formats: wav (PCM with the canonical 44-byte header), raw (little-endian
samples, no header); stereo frames are left, then right. OUT is written to a
temporary file beside it and renamed into place when it is whole, so an
earlier OUT stays as it was when anything fails; '-' writes to the standard
output (give --format).

A module file is read up to {MAX_FILE_SIZE} bytes, the most one can hold.

Exit codes: 0 written; 2 an unreadable or refused module, bad arguments or an
output that could not be written (then nothing of it is left behind)."""


class _UsageError(Exception):
    """A command line that cannot be parsed: argparse's words."""


class _Failure(Exception):
    """A one-line refusal: "WHERE: WHY", or WHY alone."""

    def __init__(self, where: str, why: str) -> None:
        super().__init__(f"{where}: {why}" if where else why)


class _Interrupted(BaseException):
    """SIGTERM or SIGHUP arrived: the output is removed, then the signal
    ends the program as it would have."""

    def __init__(self, number: int) -> None:
        super().__init__(number)
        self.number = number


class _Parser(argparse.ArgumentParser):
    def error(self, message: str) -> NoReturn:
        raise _UsageError(message)

    def format_help(self) -> str:
        # An optional value is given after "=" only (see
        # _split_optional_values); argparse would show it as a next word.
        return super().format_help().replace("--stereo [PERCENT]", "--stereo[=PERCENT]")


def _whole(text: str, digits: int, low: int, high: int, option: str) -> int:
    if not text or len(text) > digits or not all("0" <= c <= "9" for c in text):
        value = -1
    else:
        value = int(text)
    if not low <= value <= high:
        raise _Failure("", f"{option}: '{text}' is not a whole number from {low} to {high}")
    return value


def _decimal_seconds(text: str, option: str, zero_allowed: bool) -> float:
    """S as fctool reads it: digits with at most one point, no sign."""

    def parse(t: str) -> Optional[float]:
        if not t or t.count(".") > 1 or not all(c == "." or "0" <= c <= "9" for c in t):
            return None
        if t == ".":
            return None
        return float(t)

    seconds = parse(text)
    if seconds is None:
        negative = parse(text[1:]) if len(text) > 1 and text[0] == "-" else None
        if negative is not None and negative > 0:
            raise _Failure("", f"{option}: must be {'0 or more' if zero_allowed else 'more than 0'}")
        raise _Failure("", f"{option}: '{text}' is not a number of seconds")
    if seconds == 0 and not zero_allowed:
        raise _Failure("", f"{option}: must be more than 0")
    if seconds > MAX_SECONDS:
        raise _Failure("", f"{option}: '{text}' is more than {MAX_SECONDS} seconds")
    return seconds


def _round_frames(seconds: float) -> int:
    """seconds x 44100 rounded with halves away from zero (C's llround)."""
    exact = seconds * RATE
    whole = math.floor(exact)
    return int(whole) + (1 if exact - whole >= 0.5 else 0)


def _voice_list(text: str) -> Optional[set[int]]:
    items = text.split(",")
    if not text or any(len(i) != 1 or not "0" <= i <= "3" for i in items):
        return None
    return {int(i) for i in items}


def _fade_sample(sample: int, remaining: int, fade_frames: int) -> int:
    if remaining >= fade_frames:
        return sample
    numerator = sample * remaining
    if numerator >= 0:
        return (numerator + fade_frames // 2) // fade_frames
    return -((-numerator + fade_frames // 2) // fade_frames)


def _wav_header(channels: int, data_bytes: int) -> bytes:
    block = 2 * channels
    return struct.pack("<4sI8sIHHIIHH4sI", b"RIFF", 36 + data_bytes + (data_bytes & 1),
                       b"WAVEfmt ", 16, 1, channels, RATE, RATE * block, block, 16, b"data",
                       data_bytes)


def _little_endian(samples: "array.array[int]") -> bytes:
    if sys.byteorder != "little":
        samples.byteswap()
    return samples.tobytes()


def _shown_input(path: str) -> str:
    return "standard input" if path == "-" else path


def _shown_output(path: str) -> str:
    return "standard output" if path == "-" else path


def _os_reason(error: OSError) -> str:
    if isinstance(error, IsADirectoryError):
        return "is a directory"
    return error.strerror or str(error)


def _read_standard_input() -> bytes:
    data = sys.stdin.buffer.read(MAX_FILE_SIZE + 1)
    if len(data) > MAX_FILE_SIZE:
        raise _Failure("standard input", f"more than {MAX_FILE_SIZE} bytes: {_TOO_LARGE_TEXT}")
    return data


def _temporary_prefix(name: str) -> str:
    """"." NAME "." for a temporary file beside NAME, NAME cut short at a
    character so that the whole name fits a folder's 255 bytes."""
    while len(os.fsencode(f".{name}.XXXXXXXX.part")) > 255:
        name = name[:-1]
    return f".{name}."


class _Output:
    """The file written, whole or not at all: a regular file (new or old)
    through a temporary file beside it, renamed into place by commit; a
    device, a pipe or the standard output straight through."""

    def __init__(self, path: str, input_path: Optional[str]) -> None:
        self.shown = _shown_output(path)
        self.temporary: Optional[str] = None
        self.target = path
        self.file: Optional[BinaryIO] = None
        self.size = 0
        if path == "-":
            if sys.stdout.buffer.isatty():
                raise _Failure("standard output", "is a terminal; redirect it or give a file")
            self.file = sys.stdout.buffer
            return
        # A symbolic link keeps pointing where it did: its target is written.
        self.target = os.path.realpath(path) if os.path.islink(path) else path
        try:
            info: Optional[os.stat_result] = os.stat(self.target)
        except FileNotFoundError:
            info = None
        except OSError as e:
            raise _Failure(self.shown, _os_reason(e)) from None
        if info is not None and input_path is not None:
            try:
                same = os.path.samefile(self.target, input_path)
            except OSError:
                same = False
            if same:
                raise _Failure(self.shown, f"is the same file as the input {input_path}; "
                                           "nothing was written (choose another output)")
        if info is not None and stat.S_ISDIR(info.st_mode):
            raise _Failure(self.shown, "is a directory")
        if info is not None and not stat.S_ISREG(info.st_mode):
            try:
                self.file = open(self.target, "wb")
            except OSError as e:
                raise _Failure(self.shown, _os_reason(e)) from None
            return
        if info is not None and not os.access(self.target, os.W_OK):
            raise _Failure(self.shown, "Permission denied")
        if info is not None:
            mode = stat.S_IMODE(info.st_mode)
        else:
            umask = os.umask(0)
            os.umask(umask)
            mode = 0o666 & ~umask
        folder, name = os.path.split(self.target)
        try:
            descriptor, self.temporary = tempfile.mkstemp(
                dir=folder or ".", prefix=_temporary_prefix(name), suffix=".part")
            self.file = os.fdopen(descriptor, "wb")
            os.chmod(descriptor, mode)
        except OSError as e:
            self.discard()
            raise _Failure(self.shown, _os_reason(e)) from None

    def write(self, data: bytes) -> None:
        assert self.file is not None
        try:
            self.file.write(data)
        except OSError as e:
            raise _Failure(self.shown, _os_reason(e)) from None
        self.size += len(data)

    def commit(self) -> None:
        assert self.file is not None
        try:
            self.file.flush()
            if self.temporary is not None:
                os.fsync(self.file.fileno())
                self.file.close()
                self.file = None
                os.replace(self.temporary, self.target)
                self.temporary = None
            elif self.file is not sys.stdout.buffer:
                self.file.close()
                self.file = None
        except OSError as e:
            self.discard()
            raise _Failure(self.shown, _os_reason(e)) from None

    def discard(self) -> None:
        if self.file is not None and self.file is not sys.stdout.buffer:
            try:
                self.file.close()
            except OSError:
                pass
        self.file = None
        if self.temporary is not None:
            try:
                os.unlink(self.temporary)
            except OSError:
                pass
            self.temporary = None


# Options of fctool render this command does not offer, and why.
_FCTOOL_ONLY = {
    "--text": "the text form is assembled by fctool alone: use 'fctool render --text' "
              "or make the module with 'fctool asm'",
    "--instrument": "one note of an instrument is fctool's alone: use 'fctool render "
                    "--instrument I --note N'",
    "--note": "one note of an instrument is fctool's alone: use 'fctool render "
              "--instrument I --note N'",
}


def _find_entry(song: Song, text: str, option: str) -> int:
    """The entry that --start or --end TEXT names, as fctool finds it: a
    number (anything of signs and digits is one) names an entry; a word, a
    pattern's name, which needs the module's sequence table."""
    entries = song.entry_count
    if text and all(c in "-+0123456789" for c in text):
        if len(text) <= 9 and text.isdigit() and int(text) < entries:
            return int(text)
        shown = f"{entries} entry (0)" if entries == 1 else f"{entries} entries (0 to {entries - 1})"
        raise _Failure("", f"{option} {text}: the song has {shown}")
    if all(song.name(NameKind.PATTERN, n) is None for n in range(256)):
        raise _Failure("", f"{option} {text}: not an entry number, and the module names no "
                           "patterns")
    raise _Failure("", f"{option} {text}: give an entry number; a pattern's name needs the "
                       "sequence table, which only 'fctool render' reads")


def _render_parser() -> _Parser:
    parser = _Parser(prog=f"python3 -m {PROGRAM} render", description=DESCRIPTION,
                     epilog=EPILOG, formatter_class=argparse.RawDescriptionHelpFormatter,
                     allow_abbrev=False)
    parser.add_argument("song", metavar="SONG", help="the module ('-': the standard input)")
    parser.add_argument("output", metavar="OUT",
                        help="the file to write, whole or not at all ('-': the standard output)")
    parser.add_argument("--format", metavar="wav|raw",
                        help="the format; without it, by OUT's ending (.wav or .raw)")
    parser.add_argument("--stereo", metavar="PERCENT", nargs="?", const="100",
                        help="two channels, Amiga panning; PERCENT (0 to 100, default 100) is "
                             "the separation")
    parser.add_argument("--loops", metavar="N",
                        help=f"render N passes of the song (1 to {MAX_LOOPS}; default 1)")
    parser.add_argument("--seconds", metavar="S",
                        help=f"render S seconds (above 0, at most {MAX_SECONDS}) instead of passes")
    parser.add_argument("--start", metavar="ENTRY",
                        help="begin at sequence entry ENTRY (0: the first)")
    parser.add_argument("--end", metavar="ENTRY",
                        help="play entries START to ENTRY, then go back to START")
    parser.add_argument("--solo", metavar="V[,V...]",
                        help="only the voices listed (0 to 3) are heard")
    parser.add_argument("--mute", metavar="V[,V...]",
                        help="leave out the voices listed (0 to 3)")
    parser.add_argument("--fade", metavar="SECONDS",
                        help="fade out linearly over the last SECONDS rendered")
    parser.add_argument("-q", "--quiet", action="store_true", help="no summary line")
    # fctool render's own: refused in words of their own, not as unknown.
    parser.add_argument("--text", action="store_const", const="", help=argparse.SUPPRESS)
    parser.add_argument("--instrument", help=argparse.SUPPRESS)
    parser.add_argument("--note", help=argparse.SUPPRESS)
    return parser


def _split_optional_values(arguments: Sequence[str]) -> list[str]:
    """--stereo takes its value only as --stereo=PERCENT, as fctool does: a
    bare --stereo is --stereo=100, and the next word stays an argument."""
    words: list[str] = []
    for i, word in enumerate(arguments):
        if word == "--":
            words.extend(arguments[i:])
            break
        words.append("--stereo=100" if word == "--stereo" else word)
    return words


def _render(arguments: Sequence[str], prefix: str) -> int:
    options = _render_parser().parse_args(_split_optional_values(arguments))

    # Everything about the arguments is checked before the module is read.
    for name in _FCTOOL_ONLY:
        if getattr(options, name[2:]) is not None:
            raise _Failure("", f"{name}: {_FCTOOL_ONLY[name]}")
    for name in ("format", "seconds", "loops", "start", "end", "solo", "mute", "stereo", "fade"):
        if getattr(options, name) == "":
            raise _Failure("", f"--{name}: empty value")
    stereo: Optional[int] = None
    if options.stereo is not None:
        text = options.stereo
        if not text or len(text) > 3 or not text.isdigit() or not text.isascii() or int(text) > 100:
            raise _Failure("", f"--stereo: '{text}' is not a whole percentage from 0 to 100")
        stereo = int(text)
    loops = 1 if options.loops is None else _whole(options.loops, 9, 1, MAX_LOOPS, "--loops")
    if options.seconds is not None and options.loops is not None:
        raise _Failure("", "--seconds and --loops cannot both be given")
    if options.solo is not None and options.mute is not None:
        raise _Failure("", "--solo and --mute cannot both be given")
    voices = 0xF
    for name in ("solo", "mute"):
        text = getattr(options, name)
        if text is None:
            continue
        listed = _voice_list(text)
        if listed is None:
            raise _Failure("", f"--{name}: '{text}' is not a list of voices 0 to 3, such as 0,2")
        voices = sum(1 << v for v in range(4) if (v in listed) == (name == "solo"))
    seconds = None if options.seconds is None else _decimal_seconds(options.seconds, "--seconds",
                                                                     False)
    fade = 0.0 if options.fade is None else _decimal_seconds(options.fade, "--fade", True)
    output: str = options.output
    if options.format is not None:
        kind = options.format.lower()
        if kind not in ("wav", "raw"):
            raise _Failure("", f"--format: '{options.format}' is not wav or raw")
    elif output == "-":
        raise _Failure("standard output", "needs --format wav or raw")
    elif output.lower().endswith((".wav", ".raw")):
        kind = output.lower()[-3:]
    else:
        raise _Failure(output, "the output must end in .wav or .raw (or give --format)")

    source: str = options.song
    shown = _shown_input(source)
    if source == "":
        raise _Failure("", "empty file name")
    try:
        data: Union[bytes, str] = _read_standard_input() if source == "-" else source
        song = Song(data, stereo=stereo, voices=voices)
    except Error as e:
        if e.code == ErrorCode.NOT_A_MODULE and source.lower().endswith(".fcs"):
            raise _Failure(shown, "the text form is assembled by fctool alone: use "
                                  "'fctool render' or make the module with 'fctool asm'") from None
        raise _Failure(shown, e.reason) from None
    except OSError as e:
        if isinstance(e, LibraryError):
            raise _Failure("", str(e)) from None
        raise _Failure(shown, _os_reason(e)) from None

    with song:
        try:
            start = 0 if options.start is None else _find_entry(song, options.start, "--start")
            end = None if options.end is None else _find_entry(song, options.end, "--end")
        except _Failure as e:
            raise _Failure(shown, str(e)) from None
        if end is not None and end < start:
            raise _Failure(shown, f"--end {options.end} (entry {end}) comes before --start "
                                  f"(entry {start})")
        if start > 0 or end is not None:
            song.set_range(start, end)
        if seconds is not None:
            frames = _round_frames(seconds)
            if frames == 0:
                raise _Failure("", "--seconds: shorter than one sample (1/44100 s)")
        else:
            frames = song.frames_of_passes(loops)
            if frames > MAX_SECONDS * RATE:
                lasts = ("one pass of the song lasts" if loops == 1
                         else f"{loops} passes of the song last")
                raise _Failure(shown, f"{lasts} more than {MAX_SECONDS} seconds; give --seconds")
        fade_frames = _round_frames(fade) if fade > 0 else 0
        if fade_frames > frames:
            raise _Failure("", f"--fade {fade_frames / RATE:.2f}: longer than the "
                               f"{frames / RATE:.2f} seconds rendered")
        channels = song.channels
        data_bytes = frames * channels * 2
        if kind == "wav" and data_bytes + 36 > 0xFFFFFFFF:
            raise _Failure(_shown_output(output), "too long for a WAV file (4 GiB at most)")

        out = _Output(output, None if source == "-" else source)
        try:
            if kind == "wav":
                out.write(_wav_header(channels, data_bytes))
            fade_from = frames - fade_frames
            done = 0
            while done < frames:
                take = min(PIECE_FRAMES, frames - done)
                samples = array.array("h", song.render(take))
                if done + take > fade_from:
                    for i in range(max(fade_from - done, 0), take):
                        remaining = frames - 1 - (done + i)
                        for c in range(channels):
                            at = channels * i + c
                            samples[at] = _fade_sample(samples[at], remaining, fade_frames)
                out.write(_little_endian(samples))
                done += take
            out.commit()
        finally:
            out.discard()
    if not options.quiet and sys.stderr.isatty():
        print(f"{prefix}: wrote {out.shown}: {frames / RATE:.2f} seconds, "
              f"{'stereo' if channels == 2 else 'mono'}, {'WAV' if kind == 'wav' else 'raw'}, "
              f"{out.size} bytes", file=sys.stderr)
    return 0


COMMANDS = {"render": "render a module's song to a WAV or raw file, as fctool render"}


def _top_help() -> str:
    lines = [f"usage: python3 -m {PROGRAM} COMMAND [OPTIONS] ...", "",
             "Future Composer 1.3 and 1.4 modules through libornavel-fc.", "", "commands:"]
    lines += [f"  {name:<10}{text}" for name, text in COMMANDS.items()]
    lines += ["", f"'python3 -m {PROGRAM} COMMAND --help' tells more of each; "
                  f"--version prints the versions."]
    return "\n".join(lines) + "\n"


def _on_signal(number: int, frame: object) -> None:
    raise _Interrupted(number)


def main(arguments: Optional[Sequence[str]] = None) -> int:
    """Runs the command line ``arguments`` (without the program's name);
    returns the exit code."""
    words = list(sys.argv[1:] if arguments is None else arguments)
    if not words:
        print(f"{PROGRAM}: no command given (try 'python3 -m {PROGRAM} --help')", file=sys.stderr)
        return 2
    if words[0] in ("-h", "--help"):
        sys.stdout.write(_top_help())
        return 0
    if words[0] == "--version":
        try:
            library = f"libornavel-fc {version()}"
        except LibraryError as e:
            library = str(e)
        print(f"{PROGRAM} (python3 -m {PROGRAM}) on {library}")
        return 0
    command, rest = words[0], words[1:]
    if command not in COMMANDS:
        print(f"{PROGRAM}: '{command}' is not a command: {', '.join(COMMANDS)} "
              f"(try 'python3 -m {PROGRAM} --help')", file=sys.stderr)
        return 2
    prefix = f"{PROGRAM} {command}"
    previous = {}
    for caught in (signal.SIGTERM, signal.SIGHUP):
        previous[caught] = signal.signal(caught, _on_signal)
    try:
        return _render(rest, prefix)
    except _UsageError as e:
        print(f"{prefix}: {e} (try 'python3 -m {PROGRAM} {command} --help')", file=sys.stderr)
        return 2
    except _Failure as e:
        print(f"{prefix}: {e}", file=sys.stderr)
        return 2
    except BrokenPipeError:
        # A reader that goes away: the stream could not be written.
        print(f"{prefix}: standard output: Broken pipe", file=sys.stderr)
        return 2
    except (_Interrupted, KeyboardInterrupt) as e:
        # The output is gone; end as the signal ends a program.
        number = e.number if isinstance(e, _Interrupted) else int(signal.SIGINT)
        signal.signal(number, signal.SIG_DFL)
        os.kill(os.getpid(), number)
        return 128 + number
    finally:
        for caught, handler in previous.items():
            signal.signal(caught, handler)
