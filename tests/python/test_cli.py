"""python3 -m ornavel_fc render against fctool render: the same bytes for the
same options, the WAV header worked out by hand, refusals in one line (in
fctool's words where both refuse), and nothing half-written."""

from __future__ import annotations

import os
import signal
import stat
import struct
import subprocess
import time
import unittest
from pathlib import Path

import support
from support import (BUILT_IN, FRAMES_PER_TICK, MAX_FILE_SIZE, SMALL13, SMALL13_NAMED, SMALL14,
                     TUNE14)

SMALL13_PASS = 48 * FRAMES_PER_TICK


class SameBytesAsFctool(support.TemporaryFolderTest):
    def setUp(self) -> None:
        super().setUp()
        self.needs_fctool()

    def both(self, song: Path, options: list[str], ending: str = ".wav") -> tuple[bytes, bytes]:
        ours, theirs = self.folder / f"ours{ending}", self.folder / f"theirs{ending}"
        result = support.module_cli("render", str(song), str(ours), *options)
        self.assertEqual(0, result.returncode, result.stderr)
        self.assertEqual(b"", result.stderr)
        self.assertEqual(b"", result.stdout)
        reference = support.fctool("render", str(song), "-o", str(theirs), "-q", *options)
        self.assertEqual(0, reference.returncode, reference.stderr)
        return ours.read_bytes(), theirs.read_bytes()

    def test_each_option_writes_what_fctool_writes(self) -> None:
        cases = [
            (BUILT_IN, []),
            (BUILT_IN, ["--stereo"]),
            (BUILT_IN, ["--stereo=70", "--loops", "2"]),
            (SMALL13, ["--stereo=0"]),
            (SMALL13, ["--stereo=100", "--loops", "7"]),
            (SMALL14, ["--start", "1", "--stereo=35"]),
            (SMALL14, ["--loops", "3"]),
            (TUNE14, ["--solo", "2"]),
            (TUNE14, ["--mute", "0,3", "--stereo=55"]),
            (SMALL13, ["--seconds", "1.5"]),
            (SMALL13, ["--seconds", "0.00003"]),
            # 220.5 frames, rounded away from zero: 221.
            (SMALL13, ["--seconds", "0.005"]),
            (SMALL13, ["--seconds", "2.5", "--stereo=70"]),
            (BUILT_IN, ["--fade", "2.25", "--seconds", "5"]),
            (SMALL13, ["--fade", "0.96", "--stereo=20"]),
            (TUNE14, ["--format", "raw", "--stereo=80"]),
            (TUNE14, ["--solo", "0,2"]),
            (TUNE14, ["--solo", "3,1,3", "--stereo=45"]),
            (SMALL13, ["--end", "0", "--loops", "3"]),
            (SMALL13, ["--start", "1", "--end", "1", "--loops", "5", "--stereo=25"]),
            (SMALL14, ["--start", "01", "--end", "1"]),
            (BUILT_IN, ["--start", "3", "--end", "5", "--loops", "2"]),
            (BUILT_IN, ["--start", "18", "--end", "19", "--seconds", "9", "--fade", "1"]),
            (TUNE14, ["--end", "1", "--loops", "4", "--solo", "1"]),
        ]
        for song, options in cases:
            with self.subTest(song=song.name, options=options):
                ours, theirs = self.both(song, options)
                self.assertEqual(len(theirs), len(ours))
                self.assertTrue(ours == theirs, "the bytes differ")

    def test_raw_by_the_ending(self) -> None:
        for options in ([], ["--stereo=70"]):
            with self.subTest(options=options):
                ours, theirs = self.both(SMALL13, options, ending=".raw")
                self.assertTrue(ours == theirs)
                self.assertEqual(SMALL13_PASS * 2 * (2 if options else 1), len(ours))

    def test_the_standard_input_and_the_standard_output(self) -> None:
        data = SMALL14.read_bytes()
        ours = support.module_cli("render", "-", "-", "--format", "wav", "--stereo=60", stdin=data)
        self.assertEqual(0, ours.returncode, ours.stderr)
        theirs = support.fctool("render", "-", "-o", "-", "--format", "wav", "--stereo=60",
                                stdin=data)
        self.assertEqual(0, theirs.returncode, theirs.stderr)
        self.assertTrue(ours.stdout == theirs.stdout)
        self.assertGreater(len(ours.stdout), 44)


class WavHeader(support.TemporaryFolderTest):
    def test_the_canonical_44_bytes_before_one_pass(self) -> None:
        # small13: one pass of 48 ticks, 42 336 frames.
        for options, channels in (([], 1), (["--stereo=70"], 2)):
            with self.subTest(channels=channels):
                out = self.folder / "pass.wav"
                result = support.module_cli("render", str(SMALL13), str(out), *options)
                self.assertEqual(0, result.returncode, result.stderr)
                data = out.read_bytes()
                pcm = SMALL13_PASS * 2 * channels
                self.assertEqual(44 + pcm, len(data))
                self.assertEqual(
                    (b"RIFF", 36 + pcm, b"WAVE", b"fmt ", 16, 1, channels, 44100,
                     44100 * 2 * channels, 2 * channels, 16, b"data", pcm),
                    struct.unpack("<4sI4s4sIHHIIHH4sI", data[:44]))
                self.assertTrue(any(data[44:]), "sound, not silence")


class Refusals(support.TemporaryFolderTest):
    def refused(self, *arguments: str, stdin: bytes | None = None) -> str:
        """The one line on stderr of a refused command, after the prefix."""
        result = support.module_cli("render", *arguments, stdin=stdin)
        self.assertEqual(2, result.returncode, result.stderr)
        self.assertEqual(b"", result.stdout)
        text = result.stderr.decode()
        self.assertTrue(text.endswith("\n") and text.count("\n") == 1, repr(text))
        self.assertTrue(text.startswith("ornavel_fc render: "), text)
        return text[len("ornavel_fc render: "):-1]

    def fctool_refused(self, *arguments: str) -> str:
        result = support.fctool("render", *arguments)
        self.assertEqual(2, result.returncode, result.stderr)
        text = result.stderr.decode()
        self.assertTrue(text.startswith("fctool render: "), text)
        return text[len("fctool render: "):-1]

    def test_refusals_in_fctools_words(self) -> None:
        self.needs_fctool()
        out = str(self.folder / "out.wav")
        text = self.folder / "text.fc"
        text.write_bytes(b"# Ornavel\n")
        empty = self.folder / "empty.fc"
        empty.write_bytes(b"")
        half = self.folder / "half.fc"
        half.write_bytes(b"SMOD" + bytes(46))
        cut = self.folder / "cut.fc"
        cut.write_bytes(SMALL13.read_bytes()[:300])
        large = self.folder / "large.fc"
        large.write_bytes(SMALL13.read_bytes() + bytes(MAX_FILE_SIZE + 1 - SMALL13.stat().st_size))
        cases = [
            [str(text), out],
            [str(empty), out],
            [str(half), out],
            [str(cut), out],
            [str(large), out],
            [str(self.folder / "missing.fc"), out],
            [str(self.folder), out],
            [str(SMALL13), out, "--start", "2"],
            [str(SMALL13), out, "--start", "x"],
            [str(SMALL13), out, "--loops", "0"],
            [str(SMALL13), out, "--loops", "1001"],
            [str(SMALL13), out, "--stereo=101"],
            [str(SMALL13), out, "--stereo=-1"],
            [str(SMALL13), out, "--solo", "4"],
            [str(SMALL13), out, "--solo", "0,4"],
            [str(SMALL13), out, "--solo", "1,"],
            [str(SMALL13), out, "--solo", ""],
            [str(SMALL13), out, "--end", "2"],
            [str(SMALL13), out, "--end", "-1"],
            [str(SMALL13), out, "--end", "+1"],
            [str(SMALL13), out, "--end", "1234567890"],
            [str(SMALL13), out, "--end", "1e3"],
            [str(SMALL13), out, "--end", ""],
            [str(SMALL13), out, "--start", "1", "--end", "0"],
            [str(SMALL13), out, "--start", "x", "--end", "0"],
            [str(SMALL13), out, "--start", "02"],
            [str(SMALL13), out, "--mute", "0,4"],
            [str(SMALL13), out, "--mute", ""],
            [str(SMALL13), out, "--stereo="],
            [str(SMALL13), out, "--seconds", "0"],
            [str(SMALL13), out, "--seconds", "-2"],
            [str(SMALL13), out, "--seconds", "3600.5"],
            [str(SMALL13), out, "--seconds", "1e3"],
            [str(SMALL13), out, "--fade", "-1"],
            [str(SMALL13), out, "--fade", "0.5", "--seconds", "0.25"],
            [str(SMALL13), out, "--seconds", "0.00001"],
            # 1000 passes of 76.80 s.
            [str(BUILT_IN), out, "--loops", "1000"],
            [str(SMALL13), str(self.folder / "none" / "out.wav")],
            [str(SMALL13), str(self.folder / "folder.wav")],
        ]
        (self.folder / "folder.wav").mkdir()
        for arguments in cases:
            with self.subTest(arguments=arguments[2:] or arguments[0]):
                theirs = self.fctool_refused(arguments[0], "-o", *arguments[1:])
                self.assertEqual(theirs, self.refused(*arguments))
                self.assertEqual(["cut.fc", "empty.fc", "folder.wav", "half.fc", "large.fc",
                                  "text.fc"],
                                 sorted(os.listdir(self.folder)), "nothing is left behind")

    def test_refusals_of_its_own(self) -> None:
        out = str(self.folder / "out.wav")
        cases = [
            ([str(SMALL13), str(self.folder / "out.mp3")],
             f"{self.folder}/out.mp3: the output must end in .wav or .raw (or give --format)"),
            ([str(SMALL13), out, "--format", "flac"], "--format: 'flac' is not wav or raw"),
            ([str(SMALL13), "-"], "standard output: needs --format wav or raw"),
            ([str(SMALL13), out, "--solo", "1", "--mute", "2"],
             "--solo and --mute cannot both be given"),
            ([str(SMALL13), out, "--seconds", "1", "--loops", "2"],
             "--seconds and --loops cannot both be given"),
            (["", out], "empty file name"),
            # fctool finds the first entry playing pattern 'melody'; the
            # library does not give the sequence table.
            ([str(SMALL13_NAMED), out, "--start", "melody"],
             f"{SMALL13_NAMED}: --start melody: give an entry number; a pattern's name needs "
             "the sequence table, which only 'fctool render' reads"),
            ([str(SMALL13_NAMED), out, "--end", "nothing"],
             f"{SMALL13_NAMED}: --end nothing: give an entry number; a pattern's name needs "
             "the sequence table, which only 'fctool render' reads"),
            ([str(SMALL13), out, "--text"],
             "--text: the text form is assembled by fctool alone: use 'fctool render --text' "
             "or make the module with 'fctool asm'"),
            ([str(SMALL13), out, "--instrument", "0", "--note", "C-3"],
             "--instrument: one note of an instrument is fctool's alone: use 'fctool render "
             "--instrument I --note N'"),
            ([str(SMALL13), out, "--note", "C-3"],
             "--note: one note of an instrument is fctool's alone: use 'fctool render "
             "--instrument I --note N'"),
            ([str(self.folder / "song.fcs"), out],
             f"{self.folder}/song.fcs: the text form is assembled by fctool alone: use "
             "'fctool render' or make the module with 'fctool asm'"),
        ]
        (self.folder / "song.fcs").write_bytes(b"version 1.3\n")
        for arguments, words in cases:
            with self.subTest(arguments=arguments):
                self.assertEqual(words, self.refused(*arguments))
        self.assertEqual(["song.fcs"], os.listdir(self.folder))

    def test_command_lines_that_do_not_parse(self) -> None:
        for arguments in ([], [str(SMALL13)], [str(SMALL13), "a.wav", "extra"],
                          [str(SMALL13), "a.wav", "--loud"], [str(SMALL13), "a.wav", "--stereo", "70"],
                          [str(SMALL13), "a.wav", "--loops"]):
            with self.subTest(arguments=arguments):
                words = self.refused(*arguments)
                self.assertTrue(words.endswith("(try 'python3 -m ornavel_fc render --help')"), words)
        self.assertEqual([], os.listdir(self.folder))

    def test_top_level_words(self) -> None:
        result = support.module_cli()
        self.assertEqual(2, result.returncode)
        self.assertEqual(b"ornavel_fc: no command given (try 'python3 -m ornavel_fc --help')\n",
                         result.stderr)
        result = support.module_cli("play", "x.fc")
        self.assertEqual(2, result.returncode)
        self.assertEqual(1, result.stderr.count(b"\n"))
        self.assertIn(b"'play' is not a command", result.stderr)

    def test_a_library_that_cannot_be_loaded(self) -> None:
        result = support.module_cli("render", str(SMALL13), str(self.folder / "out.wav"),
                                    env=support.environment(ORNAVEL_FC_LIBRARY="/nonexistent.so"))
        self.assertEqual(2, result.returncode)
        self.assertEqual(1, result.stderr.count(b"\n"), result.stderr)
        self.assertTrue(result.stderr.startswith(b"ornavel_fc render: cannot load /nonexistent.so"))
        self.assertEqual([], os.listdir(self.folder))


class Help(unittest.TestCase):
    def test_help_tells_the_command_and_its_options(self) -> None:
        result = support.module_cli("render", "--help")
        self.assertEqual(0, result.returncode, result.stderr)
        text = result.stdout.decode()
        self.assertTrue(text.startswith("usage: python3 -m ornavel_fc render"), text)
        for word in ("SONG", "OUT", "--stereo", "--loops", "--start", "--end", "V[,V...]",
                     "--solo", "--mute",
                     "--seconds", "--fade", "--format", "fctool render", "Exit codes",
                     "--stereo[=PERCENT]"):
            self.assertIn(word, text)
        top = support.module_cli("--help")
        self.assertEqual(0, top.returncode)
        self.assertIn(b"render", top.stdout)
        version = support.module_cli("--version")
        self.assertEqual(0, version.returncode)
        self.assertRegex(version.stdout.decode(), r"^ornavel_fc .* libornavel-fc \d+\.\d+\.\d+\n$")


class NothingHalfWritten(support.TemporaryFolderTest):
    def test_a_refusal_leaves_an_earlier_output_as_it_was(self) -> None:
        out = self.folder / "out.wav"
        out.write_bytes(b"earlier")
        os.chmod(out, 0o640)
        result = support.module_cli("render", str(self.folder / "missing.fc"), str(out))
        self.assertEqual(2, result.returncode)
        self.assertEqual(b"earlier", out.read_bytes())
        # Then written, it keeps its permission bits.
        result = support.module_cli("render", str(SMALL13), str(out))
        self.assertEqual(0, result.returncode, result.stderr)
        self.assertEqual(44 + 2 * SMALL13_PASS, out.stat().st_size)
        self.assertEqual(0o640, stat.S_IMODE(out.stat().st_mode))
        self.assertEqual(["out.wav"], os.listdir(self.folder))

    def test_a_new_file_takes_the_umask(self) -> None:
        out = self.folder / "new.wav"
        program = ("import os, sys; os.umask(0o027); import ornavel_fc._cli as c; "
                   f"sys.exit(c.main(['render', {str(SMALL13)!r}, {str(out)!r}]))")
        result = support.run([support.python(), "-c", program])
        self.assertEqual(0, result.returncode, result.stderr)
        self.assertEqual(0o640, stat.S_IMODE(out.stat().st_mode))

    def test_a_symbolic_link_keeps_pointing_at_its_target(self) -> None:
        target = self.folder / "target.wav"
        target.write_bytes(b"old")
        link = self.folder / "link.wav"
        link.symlink_to(target.name)
        result = support.module_cli("render", str(SMALL13), str(link))
        self.assertEqual(0, result.returncode, result.stderr)
        self.assertTrue(link.is_symlink())
        self.assertEqual(44 + 2 * SMALL13_PASS, target.stat().st_size)
        self.assertEqual(["link.wav", "target.wav"], sorted(os.listdir(self.folder)))

    def test_the_input_is_never_the_output(self) -> None:
        song = self.folder / "song.wav"
        song.write_bytes(SMALL13.read_bytes())
        link = self.folder / "same.wav"
        os.link(song, link)
        for out in (song, link):
            with self.subTest(out=out.name):
                result = support.module_cli("render", str(song), str(out))
                self.assertEqual(2, result.returncode)
                self.assertEqual(
                    f"ornavel_fc render: {out}: is the same file as the input {song}; nothing was "
                    "written (choose another output)\n", result.stderr.decode())
                self.assertEqual(SMALL13.read_bytes(), song.read_bytes())

    def test_a_device_that_is_full(self) -> None:
        if not os.path.exists("/dev/full"):
            self.skipTest("no /dev/full")
        result = support.module_cli("render", str(SMALL13), "/dev/full", "--format", "wav")
        self.assertEqual(2, result.returncode)
        self.assertEqual(b"ornavel_fc render: /dev/full: No space left on device\n", result.stderr)

    def test_an_ended_render_leaves_no_temporary_file(self) -> None:
        # An hour of the built-in music, ended by SIGTERM while it is written.
        out = self.folder / "long.wav"
        out.write_bytes(b"earlier")
        process = subprocess.Popen(
            [support.python(), "-m", "ornavel_fc", "render", str(BUILT_IN), str(out), "--seconds",
             "3600", "--stereo"], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        try:
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline:
                parts = [p for p in self.folder.iterdir() if p.name.endswith(".part")]
                if parts and parts[0].stat().st_size > 1 << 20:
                    break
                time.sleep(0.01)
            else:
                self.fail("no temporary file was being written")
            process.send_signal(signal.SIGTERM)
            process.wait(timeout=60)
        finally:
            if process.poll() is None:
                process.kill()
            process.wait()
            assert process.stderr is not None
            process.stderr.close()
        self.assertEqual(-signal.SIGTERM, process.returncode)
        self.assertEqual(["long.wav"], os.listdir(self.folder))
        self.assertEqual(b"earlier", out.read_bytes())


if __name__ == "__main__":
    unittest.main()
