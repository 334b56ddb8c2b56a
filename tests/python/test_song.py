"""ornavel_fc.Song and the module's functions over the build's libornavel-fc:
refusals with their codes, the settings, exact seeks, float and NumPy
output, lengths, format and names, closing, threads, and the ctypes
signatures against <ornavel/fc.h>."""

from __future__ import annotations

import array
import ctypes
import random
import re
import struct
import subprocess
import sys
import threading
import unittest
from pathlib import Path

import support
from support import BUILT_IN, CORPUS, FRAMES_PER_TICK, MAX_FILE_SIZE, SMALL13, SMALL14

import ornavel_fc
from ornavel_fc import Error, ErrorCode, Name, NameKind, Position, Song, _library

try:
    import numpy
except ImportError:
    numpy = None

SMALL13_PASS = 48 * FRAMES_PER_TICK  # 42 336 frames
BUILT_IN_PASS = 3386880  # 76.80 s


def samples(pcm: bytes) -> array.array:
    return array.array("h", pcm)


def floats(pcm: bytes) -> array.array:
    return array.array("f", pcm)


def first_difference(a: object, b: object) -> str:
    """Where two sequences of samples part, in words (unittest's own diff of
    lists this long takes minutes)."""
    a, b = list(a), list(b)
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return f"sample {i}: {x} != {y}"
    return f"lengths {len(a)} != {len(b)}" if len(a) != len(b) else ""


def put_u32(data: bytearray, at: int, value: int) -> None:
    struct.pack_into(">I", data, at, value)


def refusals() -> list[tuple[str, bytes, ErrorCode, str]]:
    """Data the loader refuses: (what, bytes, code, words or a part of them)."""
    small = SMALL13.read_bytes()
    # A 1.4 sequence size is kept whole: as a signed number, below 0.
    negative_sequence = bytearray(SMALL14.read_bytes())
    put_u32(negative_sequence, 4, 0x80000000)
    # A 1.4 sequence of 257 entries of 13 bytes, more than the player holds.
    long_sequence = bytearray(SMALL14.read_bytes())
    put_u32(long_sequence, 4, 257 * 13)
    # 1.3: the first sample slot 65535 words long, more than fits beside the
    # built-in waveforms (80 576 bytes).
    big_samples = bytearray(small)
    struct.pack_into(">H", big_samples, 40, 0xFFFF)
    riff = b"RIFF\x00\x00\x00\x00WAVE"
    return [
        ("no bytes", b"", ErrorCode.NOT_A_MODULE, "0 bytes, too short for a module"),
        ("3 bytes", b"FC1", ErrorCode.NOT_A_MODULE, "3 bytes, too short for a module"),
        ("a WAV file", riff, ErrorCode.NOT_A_MODULE,
         'not a Future Composer module (magic "RIFF", not "SMOD" or "FC14")'),
        ("half a 1.3 header", b"SMOD" + bytes(46), ErrorCode.CUT,
         "the 50-byte module is shorter than its 100-byte header"),
        ("half a 1.4 header", b"FC14" + bytes(96), ErrorCode.CUT,
         "the 100-byte module is shorter than its 180-byte header"),
        ("the parts after 300 bytes cut off", small[:300], ErrorCode.CUT,
         "ends past the end of the 300-byte module"),
        ("a negative sequence size", bytes(negative_sequence), ErrorCode.LAYOUT,
         "sequence size -2147483648 is negative"),
        ("257 sequence entries", bytes(long_sequence), ErrorCode.LAYOUT,
         "sequence of 257 entries is more than the 256 the player holds"),
        ("too much sample data for 1.3", bytes(big_samples), ErrorCode.LAYOUT,
         "more than the 80576 that fit beside the built-in waveforms"),
        ("one byte more than a module file can be", small + bytes(MAX_FILE_SIZE + 1 - len(small)),
         ErrorCode.TOO_LARGE, ""),
    ]


class Refusals(support.TemporaryFolderTest):
    def test_each_refusal_carries_its_code_and_the_loaders_words(self) -> None:
        for what, data, code, words in refusals():
            with self.subTest(what):
                with self.assertRaises(Error) as caught:
                    Song(data)
                error = caught.exception
                self.assertIs(error.code, code)
                self.assertIn(words, error.reason)
                self.assertTrue(error.reason)
                self.assertNotIn("\n", error.reason)
                self.assertIsNone(error.path)
                self.assertEqual(error.reason, str(error))
                self.assertIsInstance(error, Exception)

    def test_the_same_from_a_file_names_the_file(self) -> None:
        for what, data, code, words in refusals():
            with self.subTest(what):
                path = self.folder / "refused.fc"
                path.write_bytes(data)
                with self.assertRaises(Error) as caught:
                    Song(path)
                self.assertIs(caught.exception.code, code)
                self.assertIn(words, caught.exception.reason)
                self.assertEqual(str(path), caught.exception.path)
                self.assertEqual(f"{path}: {caught.exception.reason}", str(caught.exception))

    def test_a_file_too_large_is_refused_in_fctools_words_before_it_is_read(self) -> None:
        path = self.folder / "large.fc"
        path.write_bytes(SMALL13.read_bytes() + bytes(MAX_FILE_SIZE + 1 - SMALL13.stat().st_size))
        with self.assertRaises(Error) as caught:
            Song(str(path))
        self.assertIs(caught.exception.code, ErrorCode.TOO_LARGE)
        self.assertEqual(f"{MAX_FILE_SIZE + 1} bytes: larger than any module file "
                         f"(at most {MAX_FILE_SIZE} bytes)", caught.exception.reason)

    def test_a_module_padded_to_the_largest_file_opens(self) -> None:
        data = SMALL13.read_bytes()
        padded = data + bytes(MAX_FILE_SIZE - len(data))
        with Song(padded) as a, Song(data) as b:
            self.assertEqual(b.render(5000), a.render(5000))
        self.assertEqual(MAX_FILE_SIZE, ornavel_fc.MAX_FILE_SIZE)

    def test_probe_of_the_whole_file_is_2_exactly_when_a_song_opens(self) -> None:
        for what, data, code, words in refusals():
            with self.subTest(what):
                expected = 0 if code is ErrorCode.NOT_A_MODULE else 1
                self.assertEqual(expected, ornavel_fc.probe(data))
        for path in sorted(CORPUS.glob("*.fc")) + [BUILT_IN]:
            with self.subTest(path.name):
                data = path.read_bytes()
                try:
                    Song(data).close()
                    opens = True
                except Error:
                    opens = False
                self.assertEqual(2 if opens else 1, ornavel_fc.probe(data))
                self.assertEqual(2 if opens else 1, ornavel_fc.probe(bytearray(data)))

    def test_probe_of_a_head_knows_the_file_is_longer(self) -> None:
        data = SMALL13.read_bytes()
        # The head cut where the song's parts still lie past it: the whole
        # file is there, so nothing is cut.
        self.assertEqual(2, ornavel_fc.probe(data[:300], len(data)))
        # The same head of a file that ends there is cut.
        self.assertEqual(1, ornavel_fc.probe(data[:300], 300))
        with self.assertRaises(ValueError):
            ornavel_fc.probe(data, len(data) - 1)

    def test_strerror_names_each_code(self) -> None:
        texts = {code: ornavel_fc.strerror(code) for code in ErrorCode}
        self.assertEqual(len(ErrorCode), len(set(texts.values())), texts)
        self.assertTrue(texts[ErrorCode.NOT_A_MODULE].startswith("not a Future Composer module"))
        self.assertEqual("unknown error", ornavel_fc.strerror(99))
        self.assertEqual("unknown error", ornavel_fc.strerror(-1))
        self.assertEqual("unknown error", ornavel_fc.strerror(1 << 40))

    def test_an_unknown_code_stays_a_number(self) -> None:
        error = Error(77, "why")
        self.assertEqual(77, error.code)
        self.assertNotIsInstance(error.code, ErrorCode)
        self.assertIs(ErrorCode.CUT, Error(2, "cut").code)

    def test_paths_that_cannot_be_read(self) -> None:
        with self.assertRaises(FileNotFoundError):
            Song(self.folder / "missing.fc")
        with self.assertRaises(IsADirectoryError):
            Song(str(self.folder))


class Settings(unittest.TestCase):
    def test_arguments_of_another_type_or_out_of_range(self) -> None:
        data = SMALL13.read_bytes()
        cases = [
            (TypeError, lambda: Song(12)),
            (TypeError, lambda: Song(["not", "bytes"])),
            (TypeError, lambda: Song(data, stereo=True)),
            (TypeError, lambda: Song(data, stereo=50.0)),
            (ValueError, lambda: Song(data, stereo=-1)),
            (ValueError, lambda: Song(data, stereo=101)),
            (TypeError, lambda: Song(data, voices="0")),
            (ValueError, lambda: Song(data, voices=16)),
            (ValueError, lambda: Song(data, voices=-1)),
            (ValueError, lambda: Song(data, start=-1)),
            (ValueError, lambda: Song(data, start=2)),
            (ValueError, lambda: Song(data, start=1 << 40)),
        ]
        for i, (kind, call) in enumerate(cases):
            with self.subTest(i):
                self.assertRaises(kind, call)

    def test_a_start_past_the_songs_entries_says_how_many_it_has(self) -> None:
        with self.assertRaises(ValueError) as caught:
            Song(SMALL13, start=5)
        self.assertEqual("start 5: the song has 2 entries (0 to 1)", str(caught.exception))

    def test_what_was_set(self) -> None:
        with Song(SMALL13) as song:
            self.assertEqual((None, 1, 0xF, 0), (song.stereo, song.channels, song.voices, song.start))
            self.assertEqual(str(SMALL13), song.path)
        with Song(SMALL13.read_bytes(), 70, 0x9, 1) as song:
            self.assertEqual((70, 2, 0x9, 1), (song.stereo, song.channels, song.voices, song.start))
            self.assertIsNone(song.path)

    def test_the_voices_alone_add_up_to_all_four(self) -> None:
        # A voice left out plays on unheard: the four single voices add up to
        # the mix of all four, modulo 65536. (Voice 2 of the built-in music
        # comes in at 6.72 s.)
        frames = 310000
        mono = samples(Song(BUILT_IN).render(frames))
        alone = [samples(Song(BUILT_IN, voices=1 << v).render(frames)) for v in range(4)]
        self.assertTrue(all(any(a) for a in alone), "every voice sounds")
        total = [(a + b + c + d + 32768) % 65536 - 32768 for a, b, c, d in zip(*alone)]
        self.assertFalse(first_difference(mono, total))
        self.assertFalse(any(samples(Song(BUILT_IN, voices=0).render(frames))))
        both = samples(Song(BUILT_IN, voices=0b0101).render(frames))
        self.assertFalse(first_difference(both, [(a + c + 32768) % 65536 - 32768
                                                 for a, c in zip(alone[0], alone[2])]))

    def test_stereo_at_100_splits_the_mono_mix_and_at_0_gives_both_sides_the_same(self) -> None:
        frames = 2 * 11025 + 5
        mono = samples(Song(support.TUNE14).render(frames))
        wide = samples(Song(support.TUNE14, stereo=100).render(frames))
        self.assertEqual(2 * frames, len(wide))
        self.assertFalse(first_difference(mono, [(wide[2 * i] + wide[2 * i + 1] + 32768) % 65536
                                                 - 32768 for i in range(frames)]))
        self.assertNotEqual(list(wide[0::2]), list(wide[1::2]))
        narrow = samples(Song(support.TUNE14, stereo=0).render(frames))
        self.assertFalse(first_difference(narrow[0::2], narrow[1::2]))

    def test_start_begins_the_first_pass_at_that_entry(self) -> None:
        # Entry 1 of small13: 4 rows at speed 6 (speed 0 keeps entry 0's).
        with Song(SMALL13, start=1) as song:
            self.assertEqual(4 * 6 * FRAMES_PER_TICK, song.pass_frames)
            self.assertEqual(Position(1, 0, 6), song.position())


class Rendering(unittest.TestCase):
    def test_render_gives_bytes_of_the_frames_asked_for(self) -> None:
        for stereo, channels in ((None, 1), (70, 2)):
            with Song(SMALL13, stereo=stereo) as song:
                for frames in (0, 1, 11024, 11025, 11026):
                    pcm = song.render(frames)
                    self.assertIs(bytes, type(pcm))
                    self.assertEqual(2 * channels * frames, len(pcm))
                    pcm = song.render_float(frames)
                    self.assertIs(bytes, type(pcm))
                    self.assertEqual(4 * channels * frames, len(pcm))
                self.assertRaises(ValueError, song.render, -1)
                self.assertRaises(TypeError, song.render, 2.0)
                self.assertRaises(TypeError, song.render_float, "3")

    def test_the_stream_is_the_same_however_the_calls_cut_it(self) -> None:
        whole = Song(BUILT_IN, stereo=30).render(4 * 11025)
        song = Song(BUILT_IN, stereo=30)
        rng = random.Random(7)
        pieces = []
        left = 4 * 11025
        while left:
            n = min(left, rng.choice((0, 1, 2, 441, 882, 11024, 11025, 11026, 20000)))
            pieces.append(song.render(n))
            left -= n
        self.assertEqual(whole, b"".join(pieces))
        self.assertTrue(any(samples(whole)))

    def test_render_float_is_render_divided_by_32768(self) -> None:
        for stereo in (None, 100, 45):
            with self.subTest(stereo=stereo):
                a, b = Song(BUILT_IN, stereo=stereo), Song(BUILT_IN, stereo=stereo)
                for frames in (1, 11024, 30000, 11025):
                    ints, reals = samples(a.render(frames)), floats(b.render_float(frames))
                    self.assertFalse(first_difference([s / 32768 for s in ints], reals))
                    self.assertTrue(all(-1 <= r < 1 for r in reals))
                self.assertEqual(a.tell(), b.tell())

    def test_render_array_without_numpy_says_so(self) -> None:
        # NumPy hidden from a process of its own.
        program = (
            "import sys; sys.modules['numpy'] = None\n"
            "import ornavel_fc\n"
            f"song = ornavel_fc.Song({str(SMALL13)!r})\n"
            "assert len(song.render(10)) == 20\n"
            "try:\n"
            "    song.render_array(10)\n"
            "except ModuleNotFoundError as e:\n"
            "    print(e.name, e)\n"
            "else:\n"
            "    print('no error')\n")
        result = support.run([support.python(), "-c", program])
        self.assertEqual(0, result.returncode, result.stderr)
        text = result.stdout.decode()
        self.assertTrue(text.startswith("numpy "), text)
        self.assertIn("needs NumPy", text)
        self.assertIn("python3-numpy", text)


@unittest.skipIf(numpy is None, "NumPy is not installed")
class NumPyArrays(unittest.TestCase):
    def test_int16_arrays_hold_the_samples_of_render(self) -> None:
        for stereo, shape in ((None, (12345,)), (70, (12345, 2))):
            with self.subTest(stereo=stereo):
                a, b = Song(BUILT_IN, stereo=stereo), Song(BUILT_IN, stereo=stereo)
                for _ in range(3):
                    got = a.render_array(12345)
                    self.assertEqual(numpy.int16, got.dtype)
                    self.assertEqual(shape, got.shape)
                    self.assertEqual(b.render(12345), got.tobytes())
                self.assertEqual((0,) + shape[1:], a.render_array(0).shape)

    def test_float32_arrays_hold_the_samples_of_render_float(self) -> None:
        a, b = Song(BUILT_IN, stereo=70), Song(BUILT_IN, stereo=70)
        got = a.render_array(20000, dtype="float32")
        self.assertEqual(numpy.float32, got.dtype)
        self.assertEqual((20000, 2), got.shape)
        self.assertEqual(b.render_float(20000), got.tobytes())
        # Left, then right: column 0 is the left side.
        c = Song(BUILT_IN, stereo=70)
        ints = samples(c.render(20000))
        self.assertFalse(first_difference(ints[0::2], [round(v * 32768) for v in got[:, 0]]))
        self.assertFalse(first_difference(ints[1::2], [round(v * 32768) for v in got[:, 1]]))

    def test_other_dtypes_are_refused(self) -> None:
        with Song(SMALL13) as song:
            self.assertRaises(ValueError, song.render_array, 10, "int32")
            self.assertRaises(ValueError, song.render_array, 10, numpy.float64)
            self.assertEqual(0, song.tell())


class Seeking(unittest.TestCase):
    def check_seeks(self, path: Path, stereo: object, reference_frames: int, targets: list[int],
                    length: int) -> None:
        reference = Song(path, stereo=stereo).render(reference_frames)
        width = 2 if stereo is None else 4
        song = Song(path, stereo=stereo)
        for target in targets:
            with self.subTest(frame=target):
                self.assertEqual(target, song.seek(target))
                self.assertEqual(target, song.tell())
                got = song.render(length)
                self.assertEqual(reference[target * width:(target + length) * width], got)
                self.assertEqual(target + length, song.tell())

    def test_a_seek_forward_or_back_gives_the_stream_from_the_start_at_that_frame(self) -> None:
        # Block edges, odd frames, the first pass's end and later passes, in
        # an order that goes back and forth.
        edges = [0, 1, 11024, 11025, 11026, 22049, 22050, 33075 + 441,
                 SMALL13_PASS - 1, SMALL13_PASS, SMALL13_PASS + 1, 2 * SMALL13_PASS + 3]
        rng = random.Random(24)
        targets = edges + [rng.randrange(0, 3 * SMALL13_PASS) for _ in range(40)]
        rng.shuffle(targets)
        for stereo in (None, 70):
            with self.subTest(stereo=stereo):
                self.check_seeks(SMALL13, stereo, 4 * SMALL13_PASS, targets, 1500)

    def test_seeks_past_the_first_pass_of_the_built_in_music(self) -> None:
        targets = [BUILT_IN_PASS + 12345, 7, BUILT_IN_PASS - 1, 2000003, BUILT_IN_PASS]
        self.check_seeks(BUILT_IN, None, BUILT_IN_PASS + 20000, targets, 5000)

    def test_tell_counts_the_frames_rendered(self) -> None:
        with Song(SMALL13, stereo=10) as song:
            self.assertEqual(0, song.tell())
            song.render(100)
            song.render_float(23)
            self.assertEqual(123, song.tell())

    def test_seeks_out_of_range(self) -> None:
        with Song(SMALL13) as song:
            self.assertRaises(ValueError, song.seek, -1)
            self.assertRaises(ValueError, song.seek, 1 << 64)
            self.assertRaises(TypeError, song.seek, 1.0)
            self.assertEqual(0, song.tell())

    def test_a_seek_then_a_start_of_entry_1(self) -> None:
        # The frames count from the entry the song starts at.
        reference = Song(SMALL13, start=1).render(30000)
        with Song(SMALL13, start=1) as song:
            song.seek(20000)
            self.assertEqual(reference[40000:60000], song.render(10000))


class Lengths(unittest.TestCase):
    def test_passes_as_fctool_counts_them(self) -> None:
        with Song(BUILT_IN) as song:
            self.assertEqual(BUILT_IN_PASS, song.pass_frames)
            self.assertEqual(0, song.frames_of_passes(0))
            self.assertEqual(BUILT_IN_PASS, song.frames_of_passes(1))
            self.assertEqual(2 * BUILT_IN_PASS, song.frames_of_passes(2))
            self.assertRaises(ValueError, song.frames_of_passes, -1)
            self.assertRaises(ValueError, song.frames_of_passes, 1 << 32)
        with Song(SMALL13, stereo=50) as song:
            self.assertEqual(SMALL13_PASS, song.pass_frames)
            song.render(100000)
            self.assertEqual(SMALL13_PASS, song.pass_frames, "does not change with rendering")

    def test_where_the_song_stands(self) -> None:
        with Song(SMALL13) as song:
            self.assertEqual(2, song.entry_count)
            self.assertEqual(Position(0, 0, 6), song.position())
            self.assertEqual(0, song.loops())
            self.assertEqual([0, 0, 0, 0], [song.voice_level(v) for v in range(4)])
            self.assertRaises(ValueError, song.voice_level, 4)
            # Three passes of 42 336 frames lie inside the 12 blocks mixed.
            song.render(12 * 11025)
            self.assertEqual(3, song.loops())
            self.assertRaises(ValueError, song.jump, 2)
            self.assertRaises(ValueError, song.jump, -1)
            song.jump(1)


def escaped(name: str) -> str:
    """A pattern of `name` as the library gives it: every byte below 0x20 or
    from 0x7F on as \\xNN. fctool's JSON shows a byte that is not UTF-8 as
    U+FFFD, which stands for one or more such bytes."""
    parts = []
    for c in name:
        if c == "\ufffd":
            parts.append(r"(?:\\x[89A-F][0-9A-F])+")
        elif " " <= c <= "~":
            parts.append(re.escape(c))
        else:
            parts.append("".join(re.escape(f"\\x{b:02X}") for b in c.encode("utf-8")))
    return "".join(parts)


class FormatAndNames(support.TemporaryFolderTest):
    def test_the_format_by_the_magic(self) -> None:
        for path, version in ((SMALL13, 13), (SMALL14, 14), (BUILT_IN, 13), (support.TUNE14, 14)):
            with self.subTest(path.name), Song(path) as song:
                self.assertEqual(version, song.format)

    def test_names_are_those_of_fctool_info(self) -> None:
        self.needs_fctool()
        kinds = {"pattern": NameKind.PATTERN, "frequencySequence": NameKind.FREQUENCY_SEQUENCE,
                 "volumeSequence": NameKind.VOLUME_SEQUENCE, "sample": NameKind.SAMPLE}
        named = [BUILT_IN] + sorted(CORPUS.glob("*-named.fc"))
        seen: set[tuple[NameKind, bool]] = set()
        for path in named:
            with self.subTest(path.name):
                try:
                    song = Song(path)
                except Error:
                    continue
                expected = []
                for entry in support.fctool_name_list(path):
                    kind, number, name = entry["kind"], entry["number"], entry["name"]
                    if kind == "waveform":
                        expected.append((NameKind.SAMPLE, 10 + number, name))
                    elif kind in kinds:
                        expected.append((kinds[kind], number, name))
                expected.sort(key=lambda n: (n[0], n[1]))
                got = song.names
                self.assertEqual([(k, i) for k, i, _ in expected], [(k, i) for k, i, _ in got])
                for (kind, index, name), found in zip(expected, got):
                    self.assertRegex(found.name, r"^[ -~]*$", "printable ASCII")
                    self.assertTrue(re.fullmatch(escaped(name), found.name),
                                    f"{found.name!r} is not {name!r} in printable ASCII")
                    self.assertEqual(found.name, song.name(kind, index))
                    self.assertLess(index, song.count(kind))
                    seen.add((kind, kind is NameKind.SAMPLE and index >= 10))
        self.assertEqual({(k, False) for k in NameKind} | {(NameKind.SAMPLE, True)}, seen,
                         "names of every kind, waveforms too")

    def test_a_module_without_names(self) -> None:
        with Song(SMALL13) as song:
            self.assertEqual([], song.names)
            self.assertIsNone(song.name(NameKind.PATTERN, 0))
            self.assertEqual(3, song.count(NameKind.PATTERN))
            self.assertEqual(4, song.count(NameKind.FREQUENCY_SEQUENCE))
            self.assertEqual(4, song.count(NameKind.VOLUME_SEQUENCE))

    def test_names_out_of_range_are_none(self) -> None:
        with Song(support.SMALL13_NAMED) as song:
            self.assertEqual("melody", song.name(NameKind.PATTERN, 0))
            self.assertEqual("hat", song.name(NameKind.SAMPLE, 1))
            for index in (-1, 3, 1 << 40, -(1 << 40)):
                self.assertIsNone(song.name(NameKind.PATTERN, index))
            self.assertRaises(ValueError, song.name, 7, 0)
            self.assertRaises(ValueError, song.count, 4)


class Closing(unittest.TestCase):
    def test_a_closed_song_refuses_every_call(self) -> None:
        song = Song(SMALL13)
        song.close()
        song.close()
        self.assertTrue(song.closed)
        calls = [lambda: song.render(1), lambda: song.render_float(1), lambda: song.seek(0),
                 song.tell, lambda: song.pass_frames, lambda: song.frames_of_passes(1),
                 lambda: song.format, lambda: song.names, song.position, song.loops,
                 lambda: song.count(NameKind.PATTERN), lambda: song.jump(0),
                 lambda: song.entry_count, lambda: song.__enter__(),
                 lambda: song.set_range(0, 1), lambda: song.change_voices(1),
                 lambda: song.position_at(0)]
        if numpy is not None:
            calls.append(lambda: song.render_array(1))
        for i, call in enumerate(calls):
            with self.subTest(i):
                with self.assertRaises(ValueError) as caught:
                    call()
                self.assertEqual("the song is closed", str(caught.exception))
        self.assertEqual("<ornavel_fc.Song closed>", repr(song))

    def test_with_closes_the_song(self) -> None:
        with Song(SMALL13) as song:
            self.assertFalse(song.closed)
            self.assertIn("1.3 mono at frame 0", repr(song))
        self.assertTrue(song.closed)
        with self.assertRaises(KeyError), Song(SMALL13) as other:
            raise KeyError("out")
        self.assertTrue(other.closed)


class Threads(unittest.TestCase):
    def test_songs_on_threads_of_their_own_each_make_what_they_make_alone(self) -> None:
        settings = [(BUILT_IN, None), (BUILT_IN, 70), (SMALL14, 20), (support.TUNE14, None)]
        alone = [Song(path, stereo=s).render(60000) for path, s in settings]
        results: list[list[bytes]] = [[] for _ in settings]

        def play(i: int) -> None:
            path, stereo = settings[i]
            with Song(path, stereo=stereo) as song:
                for _ in range(12):
                    results[i].append(song.render(5000))

        threads = [threading.Thread(target=play, args=(i,)) for i in range(len(settings))]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertTrue(alone == [b"".join(r) for r in results], "a song on a thread differs")

    def test_calls_on_one_song_from_several_threads_take_turns(self) -> None:
        # Eight threads render pieces of 2000 frames of one song at once: the
        # song's lock lets one call in at a time, so the pieces are those of
        # the stream from the start, each once, in some order.
        song = Song(BUILT_IN, stereo=70)
        pieces: list[bytes] = []

        def play() -> None:
            for _ in range(8):
                pieces.append(song.render(2000))
                song.tell()

        threads = [threading.Thread(target=play) for _ in range(8)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual(64 * 2000, song.tell())
        reference = Song(BUILT_IN, stereo=70).render(64 * 2000)
        expected = [reference[8000 * i:8000 * (i + 1)] for i in range(64)]
        self.assertEqual(len(expected), len(pieces))
        self.assertTrue(sorted(expected) == sorted(pieces), "pieces that are not of the stream")


def fctool_raw(folder: Path, song: Path, *options: str) -> bytes:
    """What fctool render writes for `options`, as raw samples."""
    out = folder / "reference.raw"
    result = support.fctool("render", str(song), "-o", str(out), "-q", *options)
    if result.returncode != 0:
        raise AssertionError(result.stderr.decode())
    return out.read_bytes()


# The built-in music: 20 entries of 32 rows at speed 6 (fctool info: 640 rows,
# 3840 ticks), so every entry lasts 192 ticks.
BUILT_IN_ENTRY = 32 * 6 * FRAMES_PER_TICK  # 169 344 frames
# small13: 2 entries of 4 rows at speed 6, 24 ticks each.
SMALL13_ENTRY = 4 * 6 * FRAMES_PER_TICK  # 21 168 frames
BLOCK = 11025


class Parts(support.TemporaryFolderTest):
    def test_a_part_plays_as_fctool_renders_start_to_end(self) -> None:
        self.needs_fctool()
        # (song, stereo, start, end, passes, the length of a pass by hand)
        cases = [
            (BUILT_IN, None, 3, 5, 2, 3 * BUILT_IN_ENTRY),
            (BUILT_IN, 60, 0, 0, 3, BUILT_IN_ENTRY),
            (BUILT_IN, None, 19, 19, 2, BUILT_IN_ENTRY),
            (SMALL13, None, 1, 1, 5, SMALL13_ENTRY),
            (SMALL13, 30, 0, 1, 4, 2 * SMALL13_ENTRY),
            (SMALL13, None, 0, 0, 6, SMALL13_ENTRY),
        ]
        for song_path, stereo, start, end, passes, pass_frames in cases:
            options = ["--start", str(start), "--end", str(end), "--loops", str(passes)]
            if stereo is not None:
                options.append(f"--stereo={stereo}")
            with self.subTest(song=song_path.name, options=options):
                reference = fctool_raw(self.folder, song_path, *options)
                # By the constructor (set_end) and by set_range before the
                # first render.
                made = [Song(song_path, stereo=stereo, start=start, end=end)]
                later = Song(song_path, stereo=stereo)
                later.set_range(start, end)
                made.append(later)
                for song in made:
                    with song:
                        self.assertEqual((start, end), (song.start, song.end))
                        self.assertEqual(pass_frames, song.pass_frames)
                        frames = song.frames_of_passes(passes)
                        self.assertEqual(passes * pass_frames, frames)
                        pcm = song.render(frames)
                        self.assertEqual(len(reference), len(pcm))
                        self.assertFalse(first_difference(samples(reference), samples(pcm)))

    def test_set_range_with_no_end_is_a_start(self) -> None:
        self.needs_fctool()
        reference = fctool_raw(self.folder, SMALL13, "--start", "1", "--loops", "2")
        with Song(SMALL13) as song:
            song.set_range(1, None)
            self.assertEqual((1, None), (song.start, song.end))
            self.assertEqual(len(reference) // 2, song.frames_of_passes(2))
            self.assertTrue(reference == song.render(len(reference) // 2))

    def test_a_part_set_while_playing_holds_from_the_next_block(self) -> None:
        # 22 050 frames are 25 ticks (see tick_heard); small13 without a
        # part is in entry 1 from tick 24, where voice 0 plays row 4 of its
        # 32-row pattern (only voice 2's pattern ends after 4 rows). Part
        # 0..0 set after the first block holds from the second (11 025 ..
        # 22 050), so at tick 24 the song goes back to entry 0, every voice
        # to its start: row 0.
        for part, expected in ((None, Position(1, 4, 6)), ((0, 0), Position(0, 0, 6))):
            with self.subTest(part=part), Song(SMALL13) as song:
                song.render(BLOCK)
                if part is not None:
                    song.set_range(*part)
                song.render(BLOCK)
                self.assertEqual(expected, song.position())
                self.assertEqual(0 if part is None else 1, song.loops())
                # The pass counts keep what was set before the first render.
                self.assertEqual(SMALL13_PASS, song.pass_frames)

    def test_the_part_taken_away(self) -> None:
        self.needs_fctool()
        # Set, then taken away before the first render: the whole song.
        reference = fctool_raw(self.folder, SMALL13, "--loops", "2")
        with Song(SMALL13, end=0) as song:
            song.set_range(0, None)
            self.assertIsNone(song.end)
            self.assertEqual(SMALL13_PASS, song.pass_frames)
            self.assertTrue(reference == song.render(2 * SMALL13_PASS))

    def test_parts_out_of_range(self) -> None:
        cases = [
            (lambda: Song(SMALL13, end=2), ValueError, "end 2: the song has 2 entries (0 to 1)"),
            (lambda: Song(SMALL13, start=1, end=0), ValueError, "end 0 comes before start 1"),
            (lambda: Song(SMALL13, end=-1), ValueError,
             "end: -1 is not a sequence entry (0 or more; None: no part)"),
            (lambda: Song(SMALL13, end=1 << 40), ValueError,
             f"end {1 << 40}: the song has 2 entries (0 to 1)"),
            (lambda: Song(SMALL13, end=True), TypeError, "end: an int, not bool"),
            (lambda: Song(SMALL13, end="1"), TypeError, "end: an int, not str"),
        ]
        for i, (call, kind, words) in enumerate(cases):
            with self.subTest(i):
                with self.assertRaises(kind) as caught:
                    call()
                self.assertEqual(words, str(caught.exception))
        with Song(SMALL13) as song:
            for start, end, words in ((2, None, "start 2: the song has 2 entries (0 to 1)"),
                                      (-1, 1, "start -1: the song has 2 entries (0 to 1)"),
                                      (1, 0, "end 0: not an entry from start 1 to 1"),
                                      (0, 2, "end 2: not an entry from start 0 to 1")):
                with self.subTest(start=start, end=end):
                    with self.assertRaises(ValueError) as caught:
                        song.set_range(start, end)
                    self.assertEqual(words, str(caught.exception))
                    self.assertEqual((0, None), (song.start, song.end), "nothing changes")
            self.assertRaises(TypeError, song.set_range, 0, 1.0)


class ChangingVoices(support.TemporaryFolderTest):
    def test_the_voices_change_from_the_next_block(self) -> None:
        self.needs_fctool()
        tune = support.TUNE14
        seconds = ["--seconds", "1"]  # 44 100 frames: 4 blocks
        everything = fctool_raw(self.folder, tune, *seconds)
        heard = {mask: fctool_raw(self.folder, tune, "--solo", solo, *seconds)
                 for mask, solo in ((0x1, "0"), (0x6, "1,2"))}
        # However much of the first block was handed out, the new mask is
        # heard from frame 11 025 on.
        for first, mask, by_setter in ((BLOCK, 0x1, False), (5000, 0x6, True), (1, 0x1, True)):
            with self.subTest(first=first, mask=mask), Song(tune) as song:
                pcm = song.render(first)
                if by_setter:
                    song.voices = mask
                else:
                    song.change_voices(mask)
                self.assertEqual(mask, song.voices)
                pcm += song.render(44100 - first)
                self.assertTrue(everything[:2 * BLOCK] == pcm[:2 * BLOCK],
                                "the first block as it was")
                self.assertFalse(first_difference(samples(heard[mask][2 * BLOCK:]),
                                                  samples(pcm[2 * BLOCK:])))
        self.assertFalse(everything[2 * BLOCK:] == heard[0x1][2 * BLOCK:], "the voices differ")

    def test_before_the_first_render_as_the_voices_at_the_start(self) -> None:
        with Song(support.TUNE14) as song:
            song.change_voices(0x9)
            self.assertTrue(Song(support.TUNE14, voices=0x9).render(30000) == song.render(30000))

    def test_masks_out_of_range(self) -> None:
        with Song(SMALL13, voices=0x3) as song:
            for mask, kind in ((0x10, ValueError), (-1, ValueError), (True, TypeError),
                               (1.0, TypeError)):
                with self.subTest(mask=mask):
                    self.assertRaises(kind, song.change_voices, mask)
                    with self.assertRaises(kind):
                        song.voices = mask  # type: ignore[assignment]
                    self.assertEqual(0x3, song.voices)


def tick_heard(frame: int) -> int:
    """The player's tick in force at `frame`: the mixer makes 12 ticks in an
    even block of 11 025 frames, before its frames 0, 882, ... 9702, and 13
    in an odd one, before its frames 0, 441, 1323, ... 10 143 (25 ticks in
    22 050 frames)."""
    pair, at = divmod(frame, 2 * BLOCK)
    if at < BLOCK:
        return 25 * pair + min(at // FRAMES_PER_TICK, 11)
    at -= BLOCK
    return 25 * pair + 12 + (0 if at < 441 else 1 + (at - 441) // FRAMES_PER_TICK)


class PositionAt(unittest.TestCase):
    def test_each_frame_of_small13_by_its_tick(self) -> None:
        # small13: entries of 4 rows at speed 6 (24 ticks) as voice 2's
        # pattern ends after 4 rows, while voice 0's pattern 0 runs on
        # through its 32 rows (fctool dis): the row is voice 0's, tick // 6.
        def by_hand(frame: int) -> Position:
            tick = tick_heard(frame)
            return Position((tick // 24) % 2, (tick // 6) % 32, 6)

        with Song(SMALL13) as song:
            self.assertIsNone(song.position_at(0), "nothing rendered yet")
            song.render(5 * SMALL13_PASS // 2)  # 105 840 frames, 2.4 s
            last = 5 * SMALL13_PASS // 2 - 1
            for frame in list(range(0, last + 1, 441)) + [881, 882, 10583, 10584, 11024,
                                                          11025, 11465, 11466, 21167, 21168,
                                                          22049, 22050, last]:
                with self.subTest(frame=frame):
                    self.assertEqual(by_hand(frame), song.position_at(frame))
            self.assertIsNone(song.position_at(last + 1), "not yet written")
            self.assertIsNone(song.position_at(1 << 63))
            self.assertRaises(ValueError, song.position_at, -1)
            self.assertRaises(ValueError, song.position_at, 1 << 64)

    def test_the_last_frame_of_a_block_is_where_the_song_stands_after_it(self) -> None:
        with Song(BUILT_IN, stereo=50) as song:
            for block in range(1, 200):
                song.render(BLOCK)
                with self.subTest(block=block):
                    self.assertEqual(song.position(), song.position_at(block * BLOCK - 1))

    def test_nine_seconds_back_are_kept_and_older_frames_are_not(self) -> None:
        with Song(BUILT_IN) as song:
            song.render(20 * 44100)
            last = 20 * 44100 - 1
            # Entry 0 lasts 169 344 frames: 9 seconds back is inside entry 2.
            frame = last - 9 * 44100
            tick = tick_heard(frame)
            self.assertEqual(Position(tick // 192, (tick % 192) // 6, 6), song.position_at(frame))
            self.assertIsNone(song.position_at(0))
            self.assertIsNone(song.position_at(last - 11 * 44100))


C_TYPES = {
    "ornavel_fc *": _library.SongPointer,
    "const ornavel_fc *": _library.SongPointer,
    "const void *": ctypes.c_void_p,
    "size_t": ctypes.c_size_t,
    "uint64_t": ctypes.c_uint64,
    "int": ctypes.c_int,
    "unsigned": ctypes.c_uint,
    "int *": ctypes.POINTER(ctypes.c_int),
    "char *": ctypes.c_char_p,
    "const char *": ctypes.c_char_p,
    "int16_t *": ctypes.POINTER(ctypes.c_int16),
    "float *": ctypes.POINTER(ctypes.c_float),
    "void": None,
}


def header_declarations() -> dict[str, tuple[str, list[str]]]:
    """Each function of <ornavel/fc.h>: its result type and argument types."""
    text = re.sub(r"/\*.*?\*/", " ", support.HEADER.read_text(), flags=re.S)
    found = {}
    for m in re.finditer(r"^([A-Za-z_][\w \*]*?)\s*\b(ornavel_fc_\w+)\s*\(([^)]*)\)\s*;", text,
                         flags=re.M):
        result = re.sub(r"\s*\*\s*$", " *", m.group(1).strip())
        arguments = []
        for argument in m.group(3).split(","):
            argument = " ".join(argument.split())
            if argument == "void":
                continue
            # The type without the parameter's name.
            kind = re.sub(r"\s*\b\w+$", "", argument)
            arguments.append(re.sub(r"\s*\*", " *", kind).strip())
        found[m.group(2)] = (result, arguments)
    return found


class Bindings(unittest.TestCase):
    def test_every_function_of_the_header_is_bound_with_its_types(self) -> None:
        declared = header_declarations()
        self.assertGreaterEqual(len(declared), 23)
        bound = {name: (result, arguments) for name, result, arguments in _library.SIGNATURES}
        self.assertEqual(sorted(declared), sorted(bound))
        library = _library.load()
        for name, (result, arguments) in declared.items():
            with self.subTest(name):
                expected = (C_TYPES[result], [C_TYPES[a] for a in arguments])
                self.assertEqual(expected, (bound[name][0], list(bound[name][1])))
                function = getattr(library, name)
                self.assertEqual(expected[0], function.restype)
                self.assertEqual(expected[1], list(function.argtypes))

    def test_the_library_is_the_projects(self) -> None:
        version = ornavel_fc.version()
        header = support.HEADER.read_text()
        parts = [re.search(rf"#define ORNAVEL_FC_VERSION_{p} (\d+)", header).group(1)
                 for p in ("MAJOR", "MINOR", "PATCH")]
        self.assertTrue(re.fullmatch(r"\d+\.\d+\.\d+", version), version)
        self.assertEqual(parts[0], version.split(".")[0])
        self.assertEqual(44100, ornavel_fc.RATE)
        self.assertIn(f"#define ORNAVEL_FC_RATE {ornavel_fc.RATE}", header)
        self.assertIn(f"#define ORNAVEL_FC_MAX_FILE_SIZE {ornavel_fc.MAX_FILE_SIZE}", header)
        for code in ErrorCode:
            name = "ORNAVEL_FC_OK" if code is ErrorCode.OK else f"ORNAVEL_FC_ERROR_{code.name}"
            self.assertRegex(header, rf"\b{name} = {int(code)}\b")
        for kind in NameKind:
            self.assertRegex(header, rf"\bORNAVEL_FC_{kind.name} = {int(kind)}\b")

    def test_a_library_that_cannot_be_loaded_is_named(self) -> None:
        # Named in the message, so that a wrong setting is seen.
        for value, words in (("/nonexistent/libornavel-fc.so.0",
                              "cannot load /nonexistent/libornavel-fc.so.0 "
                              "($ORNAVEL_FC_LIBRARY names /nonexistent/libornavel-fc.so.0)"),
                             ("libc.so.6", "libc.so.6: the library (version ?) has no "
                                           "ornavel_fc_open; ornavel_fc needs libornavel-fc 0.2")):
            with self.subTest(value):
                program = ("import ornavel_fc\n"
                           "try:\n"
                           f"    ornavel_fc.Song({str(SMALL13)!r})\n"
                           "except ornavel_fc.LibraryError as e:\n"
                           "    print(isinstance(e, OSError), e)\n")
                result = support.run([support.python(), "-c", program],
                                     env=support.environment(ORNAVEL_FC_LIBRARY=value))
                text = result.stdout.decode()
                self.assertTrue(text.startswith("True "), text + result.stderr.decode())
                self.assertIn(words, text)

    def test_by_its_soname_without_the_variable(self) -> None:
        # The build's library folder on the loader's path stands in for an
        # installed libornavel-fc0.
        folder = str(Path(_library.library_path()).parent)
        result = support.run([support.python(), "-c",
                              "import ornavel_fc, ornavel_fc._library as l;"
                              "print(l.library_path(), ornavel_fc.version())"],
                             env=support.environment(ORNAVEL_FC_LIBRARY=None,
                                                     LD_LIBRARY_PATH=folder))
        self.assertEqual(0, result.returncode, result.stderr)
        self.assertEqual(f"libornavel-fc.so.0 {ornavel_fc.version()}\n", result.stdout.decode())


if __name__ == "__main__":
    unittest.main()
