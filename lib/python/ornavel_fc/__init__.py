"""Future Composer 1.3 and 1.4 modules as 16-bit PCM, from Python.

``ornavel_fc`` plays the song of a Future Composer module ("SMOD", version
1.3, or "FC14", version 1.4) through the C library libornavel-fc: the
Ornavel intro's own replayer and four-voice mixer, 44 100 frames a second,
sample for sample the stream of ``fctool render`` with the same options. It
needs nothing but Python and the library (``libornavel-fc.so.0``, or the file
that the environment variable ``ORNAVEL_FC_LIBRARY`` names); NumPy is used
by :meth:`Song.render_array` when it is installed.

    import ornavel_fc

    with ornavel_fc.Song("song.fc", stereo=70) as song:
        pcm = song.render(song.frames_of_passes(2))   # bytes, as --loops 2

A song never ends: it goes back to its start as the intro's music does, so
there are always more frames; :attr:`Song.pass_frames` and
:meth:`Song.frames_of_passes` say how long one or more passes are.
``python3 -m ornavel_fc render SONG OUT.wav`` writes what
``fctool render SONG -o OUT.wav`` writes.

Threads: any number of songs may be open at once and used from any threads.
Each song holds a lock, so calls on one song from several threads take
turns (the library allows one call at a time on a song); calls on different
songs run at the same time (the interpreter's lock is let go while the
library renders).
"""

from __future__ import annotations

import ctypes
import enum
import os
import stat
import threading
from typing import TYPE_CHECKING, Any, NamedTuple, Optional, Union

from . import _library

if TYPE_CHECKING:
    import numpy

__all__ = [
    "MAX_FILE_SIZE",
    "RATE",
    "Error",
    "ErrorCode",
    "LibraryError",
    "Name",
    "NameKind",
    "Position",
    "Song",
    "probe",
    "strerror",
    "version",
]

RATE = 44100
"""Frames a second of every song (``ORNAVEL_FC_RATE``)."""

MAX_FILE_SIZE = 1449204
"""The largest module file any Ornavel program reads, in bytes
(``ORNAVEL_FC_MAX_FILE_SIZE``); larger data is refused with
:attr:`ErrorCode.TOO_LARGE`."""

# Words for a file over MAX_FILE_SIZE, after its size, as fctool gives them.
_TOO_LARGE_TEXT = f"larger than any module file (at most {MAX_FILE_SIZE} bytes)"

LibraryError = _library.LibraryError

ModuleData = Union[bytes, bytearray, memoryview]
"""The bytes of a module file."""

ModuleSource = Union[ModuleData, str, "os.PathLike[str]", "os.PathLike[bytes]"]
"""What :class:`Song` opens: the bytes of a module, or the path of its file."""


class ErrorCode(enum.IntEnum):
    """Why a module was refused (``ornavel_fc_error``)."""

    OK = 0
    NOT_A_MODULE = 1
    """No "SMOD" or "FC14" magic, or under 4 bytes."""
    CUT = 2
    """The data ends before a part its header places."""
    TOO_LARGE = 3
    """More than :data:`MAX_FILE_SIZE` bytes."""
    LAYOUT = 4
    """A header the player cannot hold: sizes or places out of range."""
    NO_MEMORY = 5
    """Memory ran out."""
    ARGUMENT = 6
    """No data with a size above 0 (never from this module)."""


class Error(Exception):
    """A module that the library refuses.

    :attr:`code` says why in code (an :class:`ErrorCode`, or a plain ``int``
    for a code newer than this module), :attr:`reason` in the library's own
    words, those that ``fctool`` prints after the file name, e.g. ``not a
    Future Composer module (magic "RIFF", not "SMOD" or "FC14")``;
    :attr:`path` is the file's path when the song was opened from one.
    ``str(error)`` is ``"PATH: REASON"``, or the reason alone.
    """

    code: Union[ErrorCode, int]
    reason: str
    path: Optional[str]

    def __init__(self, code: int, reason: str, path: Optional[str] = None) -> None:
        try:
            self.code = ErrorCode(code)
        except ValueError:
            self.code = code
        self.reason = reason
        self.path = path
        super().__init__(self.code, reason, path)

    def __str__(self) -> str:
        return f"{self.path}: {self.reason}" if self.path is not None else self.reason

    def __repr__(self) -> str:
        code = self.code.name if isinstance(self.code, ErrorCode) else str(self.code)
        return f"ornavel_fc.Error({code}, {self.reason!r}, path={self.path!r})"


class NameKind(enum.IntEnum):
    """The kinds of numbered things in a module that can carry a name
    (``ornavel_fc_name_kind``), as ``fctool info --json``'s ``nameList``
    calls them: pattern, frequencySequence, volumeSequence, sample (and
    waveform, which is sample 10 on)."""

    PATTERN = 0
    """Patterns: 0 .. patterns - 1."""
    FREQUENCY_SEQUENCE = 1
    """Frequency sequences: 0 .. frequency sequences - 1."""
    VOLUME_SEQUENCE = 2
    """Volume sequences (the instruments): 0 .. volume sequences - 1."""
    SAMPLE = 3
    """0..9 the sample slots, 10 on the 1.4 module's waveforms (waveform k
    is sample 10 + k)."""


class Name(NamedTuple):
    """A name the module carries: thing ``number`` of ``kind`` is ``name``
    (as ``fctool info --json``'s nameList gives kind, number and name)."""

    kind: NameKind
    number: int
    name: str


class Position(NamedTuple):
    """Where a song stands: after the last block of 11 025 frames mixed
    (:meth:`Song.position`), or while a frame is heard (:meth:`Song.position_at`)."""

    entry: int
    """The sequence entry."""
    row: int
    """The row (0..31) voice 0 plays."""
    speed: int
    """Ticks a row, 1..255."""


def _text(value: Optional[bytes]) -> Optional[str]:
    return None if value is None else value.decode("ascii", "replace")


def _entries_shown(entries: int) -> str:
    """"2 entries (0 to 1)", as fctool words a song's entries."""
    return f"{entries} entry (0)" if entries == 1 else f"{entries} entries (0 to {entries - 1})"


def _whole_number(value: object, what: str) -> int:
    # bool is an int to Python, never a count here.
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError(f"{what}: an int, not {type(value).__name__}")
    return value


def _module_bytes(data: object, what: str) -> bytes:
    if isinstance(data, bytes):
        return data
    if isinstance(data, (bytearray, memoryview)):
        return bytes(data)
    raise TypeError(f"{what}: bytes, bytearray or memoryview, not {type(data).__name__}")


def _read_module_file(path: Union[str, "os.PathLike[str]", "os.PathLike[bytes]"]) -> tuple[bytes, str]:
    """The bytes of a module file, and its path as shown in messages.

    A file over MAX_FILE_SIZE is refused as the library refuses such data,
    in fctool's words; an unreadable one raises OSError."""
    shown = os.fsdecode(path)
    with open(path, "rb") as file:
        info = os.fstat(file.fileno())
        if stat.S_ISREG(info.st_mode) and info.st_size > MAX_FILE_SIZE:
            raise Error(ErrorCode.TOO_LARGE, f"{info.st_size} bytes: {_TOO_LARGE_TEXT}", shown)
        # One byte past the limit tells a stream that is too long.
        data = file.read(MAX_FILE_SIZE + 1)
    if len(data) > MAX_FILE_SIZE:
        raise Error(ErrorCode.TOO_LARGE, f"more than {MAX_FILE_SIZE} bytes: {_TOO_LARGE_TEXT}",
                    shown)
    return data, shown


class Song:
    """The song of a Future Composer 1.3 or 1.4 module, ready to render.

    ``data_or_path`` is the module: its bytes (``bytes``, ``bytearray`` or
    ``memoryview``) or the path of its file (``str`` or a path object; a
    file is read up to :data:`MAX_FILE_SIZE` bytes). The song keeps a copy
    of what it needs.

    ``stereo``: ``None`` for one channel (mono, the intro's sound), or a
    separation 0..100 for two, with the Amiga's panning (voices 0 and 3
    left, 1 and 2 right), exactly as ``fctool render --stereo=PERCENT``.
    ``voices``: the voices heard, bit v (0..3) for voice v; the default 0xF
    is all four. A voice left out plays on unheard, as with ``--solo`` and
    ``--mute``. ``start``: the sequence entry the song begins at, at the
    speed in force there, as ``--start`` (0 is the song's own start).
    ``end``: None (the default) for the whole song, or the last entry of a
    part played over and over, as ``--end``: after entry ``end`` the song
    goes back to the start of entry ``start``, every voice anew, and
    :attr:`pass_frames` and :meth:`frames_of_passes` count passes of
    ``start`` .. ``end`` (so ``Song(m, start=8, end=9)`` rendered for
    ``frames_of_passes(2)`` frames is ``fctool render --start 8 --end 9
    --loops 2``). :meth:`set_range` sets a part later, also while the song
    plays.

    Raises :class:`Error` for a module the library refuses, ``OSError`` for
    a file that cannot be read, ``ValueError`` for a setting out of range,
    ``TypeError`` for an argument of another type, :class:`LibraryError`
    when libornavel-fc cannot be loaded.

    Close the song with :meth:`close` or use it as a context manager; a song
    that is no longer referenced is closed as well. Every other call on a
    closed song raises ``ValueError``.
    """

    def __init__(self, data_or_path: ModuleSource, stereo: Optional[int] = None,
                 voices: int = 0xF, start: int = 0, end: Optional[int] = None) -> None:
        self._handle: Optional[Any] = None
        self._lock = threading.Lock()
        if stereo is not None:
            stereo = _whole_number(stereo, "stereo")
            if not 0 <= stereo <= 100:
                raise ValueError(f"stereo: {stereo} is not a separation from 0 to 100 "
                                 "(None: mono)")
        voices = _whole_number(voices, "voices")
        if not 0 <= voices <= 0xF:
            raise ValueError(f"voices: {voices:#x} is not a mask of voices 0 to 3 (0x0 to 0xf)")
        start = _whole_number(start, "start")
        if start < 0:
            raise ValueError(f"start: {start} is not a sequence entry (0 or more)")
        if end is not None:
            end = _whole_number(end, "end")
            if end < 0:
                raise ValueError(f"end: {end} is not a sequence entry (0 or more; None: no part)")
            if end < start:
                raise ValueError(f"end {end} comes before start {start}")

        path: Optional[str] = None
        if isinstance(data_or_path, (str, os.PathLike)):
            data, path = _read_module_file(data_or_path)
        else:
            data = _module_bytes(data_or_path, "data_or_path")
        self._library = _library.load()
        code = ctypes.c_int(-1)
        why = ctypes.create_string_buffer(512)
        handle = self._library.ornavel_fc_open2(data, len(data), ctypes.byref(code), why,
                                                len(why))
        if not handle:
            raise Error(code.value, why.value.decode("utf-8", "replace"), path)
        self._handle = handle
        self._path = path
        self._stereo = stereo
        self._voices = voices
        self._start = start
        self._end = end
        # A new song takes every setting: a refusal here is a start past the
        # song's entries.
        library = self._library
        if (library.ornavel_fc_set_stereo(handle, -1 if stereo is None else stereo) != 0
                or library.ornavel_fc_set_voices(handle, voices) != 0):
            self.close()
            raise RuntimeError("libornavel-fc refused the settings of a new song")
        # An entry past what a C int holds is past every song's entries.
        if library.ornavel_fc_set_start(handle, start if start < 1 << 31 else -1) != 0:
            entries = library.ornavel_fc_entry_count(handle)
            self.close()
            raise ValueError(f"start {start}: the song has {_entries_shown(entries)}")
        # end >= start holds, so a refusal is an end past the song's entries.
        if end is not None and library.ornavel_fc_set_end(handle,
                                                          end if end < 1 << 31 else -2) != 0:
            entries = library.ornavel_fc_entry_count(handle)
            self.close()
            raise ValueError(f"end {end}: the song has {_entries_shown(entries)}")

    # -- closing -----------------------------------------------------------

    def close(self) -> None:
        """Frees the song. Closing a closed song does nothing."""
        with self._lock:
            handle, self._handle = self._handle, None
            if handle:
                self._library.ornavel_fc_close(handle)

    @property
    def closed(self) -> bool:
        """True once :meth:`close` has run."""
        return self._handle is None

    def __enter__(self) -> "Song":
        self._song()
        return self

    def __exit__(self, *exception: object) -> None:
        self.close()

    def __del__(self) -> None:
        # A song made in part (refused in __init__) has no handle to free.
        if getattr(self, "_handle", None):
            self.close()

    def __repr__(self) -> str:
        if self._handle is None:
            return "<ornavel_fc.Song closed>"
        channels = "mono" if self._stereo is None else f"stereo {self._stereo}"
        source = f" {self._path!r}" if self._path is not None else ""
        return f"<ornavel_fc.Song{source} {self.format / 10:.1f} {channels} at frame {self.tell()}>"

    def _song(self) -> Any:
        # Called with self._lock held, or for the handle's check alone.
        if self._handle is None:
            raise ValueError("the song is closed")
        return self._handle

    # -- what was set ------------------------------------------------------

    @property
    def path(self) -> Optional[str]:
        """The file the song was read from, or None for bytes."""
        return self._path

    @property
    def stereo(self) -> Optional[int]:
        """None for mono, else the stereo separation 0..100."""
        return self._stereo

    @property
    def channels(self) -> int:
        """Samples a frame: 1 in mono, 2 (left, right) in stereo."""
        return 1 if self._stereo is None else 2

    @property
    def voices(self) -> int:
        """The mask of the voices heard (bit v for voice v). Setting it is
        :meth:`change_voices`: it may be set while the song plays."""
        return self._voices

    @voices.setter
    def voices(self, mask: int) -> None:
        self.change_voices(mask)

    @property
    def start(self) -> int:
        """The sequence entry the song begins at, or the first entry of the
        part that :meth:`set_range` set last."""
        return self._start

    @property
    def end(self) -> Optional[int]:
        """The last entry of the part played over and over, or None when
        the whole song plays."""
        return self._end

    # -- rendering ---------------------------------------------------------

    def _frame_count(self, frames: object) -> int:
        count = _whole_number(frames, "frames")
        if count < 0:
            raise ValueError(f"frames: {count} is less than 0")
        return count

    def render(self, frames: int) -> bytes:
        """The next ``frames`` frames as signed 16-bit samples in the
        machine's byte order (little-endian on every Debian architecture but
        s390x), ``2 * channels * frames`` bytes; stereo frames are left, then
        right. The stream is byte for byte ``fctool render``'s however it is
        cut into calls. The first frame rendered starts the song."""
        count = self._frame_count(frames)
        out = (ctypes.c_int16 * (count * self.channels))()
        with self._lock:
            song = self._song()
            if count:
                self._check(self._library.ornavel_fc_render(song, out, count), count)
        return bytes(out)

    def render_float(self, frames: int) -> bytes:
        """As :meth:`render`, with each sample as a 32-bit float in the
        machine's byte order: the 16-bit sample divided by 32768, so from -1
        up to just under 1 (``4 * channels * frames`` bytes)."""
        count = self._frame_count(frames)
        out = (ctypes.c_float * (count * self.channels))()
        with self._lock:
            song = self._song()
            if count:
                self._check(self._library.ornavel_fc_render_float(song, out, count), count)
        return bytes(out)

    def render_array(self, frames: int, dtype: Any = "int16") -> "numpy.ndarray[Any, Any]":
        """The next ``frames`` frames as a NumPy array: of shape
        ``(frames,)`` in mono and ``(frames, 2)`` in stereo (left, right),
        of ``dtype`` ``"int16"`` (the samples of :meth:`render`) or
        ``"float32"`` (those of :meth:`render_float`).

        Raises ``ModuleNotFoundError`` when NumPy is not installed
        (:meth:`render` and :meth:`render_float` need no NumPy)."""
        try:
            import numpy
        except ImportError:
            raise ModuleNotFoundError(
                "Song.render_array needs NumPy, which is not installed (Debian: python3-numpy); "
                "Song.render and Song.render_float give bytes without it",
                name="numpy") from None
        count = self._frame_count(frames)
        kind = numpy.dtype(dtype)
        shape = (count,) if self.channels == 1 else (count, 2)
        pointer: Any
        if kind == numpy.int16:
            out = numpy.zeros(shape, dtype=numpy.int16)
            function = self._library.ornavel_fc_render
            pointer = out.ctypes.data_as(ctypes.POINTER(ctypes.c_int16))
        elif kind == numpy.float32:
            out = numpy.zeros(shape, dtype=numpy.float32)
            function = self._library.ornavel_fc_render_float
            pointer = out.ctypes.data_as(ctypes.POINTER(ctypes.c_float))
        else:
            raise ValueError(f"dtype: {kind} is not int16 or float32")
        with self._lock:
            song = self._song()
            if count:
                self._check(function(song, pointer, count), count)
        return out

    @staticmethod
    def _check(written: int, count: int) -> None:
        if written != count:
            raise RuntimeError(f"libornavel-fc rendered {written} of {count} frames")

    # -- moving ------------------------------------------------------------

    def seek(self, frame: int) -> int:
        """Moves the song to frame ``frame`` counted from its start (0 is the
        first frame it ever gives, at :attr:`start`): the next render begins
        with exactly the frames a render from the start gives from there,
        forward or back, for any frame. Returns ``frame``.

        Raises ``MemoryError`` when the library ran out of memory (the song
        then stays where it was)."""
        target = _whole_number(frame, "frame")
        if not 0 <= target < 1 << 64:
            raise ValueError(f"frame: {target} is not a frame from 0 to 2**64 - 1")
        with self._lock:
            if self._library.ornavel_fc_seek(self._song(), target) != 0:
                raise MemoryError(f"libornavel-fc ran out of memory seeking to frame {target}")
        return target

    def tell(self) -> int:
        """The frame the next render begins with, counted as :meth:`seek`
        counts."""
        with self._lock:
            return int(self._library.ornavel_fc_tell(self._song()))

    def jump(self, entry: int) -> None:
        """Moves the song to the start of sequence entry ``entry``, at the
        speed in force there, from the next block of 11 025 frames on (the
        frames of the block being handed out come first), as the library's
        ``ornavel_fc_jump``. Raises ``ValueError`` for an entry outside
        ``0 .. entry_count - 1``."""
        entry = _whole_number(entry, "entry")
        with self._lock:
            song = self._song()
            count = self._library.ornavel_fc_entry_count(song)
            if not 0 <= entry < count or self._library.ornavel_fc_jump(song, entry) != 0:
                raise ValueError(f"entry {entry}: the song has entries 0 to {count - 1}")

    def set_range(self, start: int, end: Optional[int]) -> None:
        """Plays entries ``start`` .. ``end`` over and over
        (``ornavel_fc_set_range``): whenever the song would move on from
        entry ``end`` it goes to the start of entry ``start`` instead, every
        voice anew, at the speed in force there. ``end`` None takes the part
        away: the song plays to its own end and goes back to entry 0.

        Before the first render it also begins the song at ``start``, and
        :attr:`pass_frames` and :meth:`frames_of_passes` then count passes of
        the part (as ``fctool render --start START --end END``). Once the
        song plays the part holds from the next block of 11 025 frames on;
        the song is not moved (:meth:`jump` moves it), and the pass counts
        keep counting what was set before the first render.

        Raises ``ValueError`` for a ``start`` outside
        ``0 .. entry_count - 1`` or an ``end`` outside
        ``start .. entry_count - 1``."""
        start = _whole_number(start, "start")
        if end is not None:
            end = _whole_number(end, "end")
        with self._lock:
            song = self._song()
            count = self._library.ornavel_fc_entry_count(song)
            if not 0 <= start < count:
                raise ValueError(f"start {start}: the song has {_entries_shown(count)}")
            if end is not None and not start <= end < count:
                raise ValueError(f"end {end}: not an entry from start {start} to {count - 1}")
            if self._library.ornavel_fc_set_range(song, start, -1 if end is None else end) != 0:
                raise RuntimeError(f"libornavel-fc refused the part {start} to {end}")
            self._start = start
            self._end = end

    def change_voices(self, mask: int) -> None:
        """The voices heard from now on, bit v (0..3) for voice v, as
        ``voices`` at the start (``ornavel_fc_change_voices``): while the
        song plays the mask holds from the next block of 11 025 frames
        mixed, so a render of whole blocks hears it from its next call.
        Voices left out play on unheard. Raises ``ValueError`` for a mask
        outside 0x0 .. 0xf."""
        mask = _whole_number(mask, "voices")
        if not 0 <= mask <= 0xF:
            raise ValueError(f"voices: {mask:#x} is not a mask of voices 0 to 3 (0x0 to 0xf)")
        with self._lock:
            if self._library.ornavel_fc_change_voices(self._song(), mask) != 0:
                raise RuntimeError(f"libornavel-fc refused the voices {mask:#x}")
            self._voices = mask

    # -- lengths and where the song stands -----------------------------------

    @property
    def pass_frames(self) -> int:
        """The length of the song's first pass in frames: from :attr:`start`
        up to where it goes back to entry 0, as ``fctool info`` counts a
        pass."""
        with self._lock:
            return int(self._library.ornavel_fc_pass_frames(self._song()))

    def frames_of_passes(self, passes: int) -> int:
        """The length of the first ``passes`` passes in frames: the length
        of ``fctool render --loops PASSES`` with the same settings (passes
        can differ in length); 0 for 0 passes."""
        count = _whole_number(passes, "passes")
        if not 0 <= count < 1 << 32:
            raise ValueError(f"passes: {count} is not a count from 0 to 2**32 - 1")
        with self._lock:
            return int(self._library.ornavel_fc_frames_of_passes(self._song(), count))

    @property
    def entry_count(self) -> int:
        """The song's sequence entries (1..256)."""
        with self._lock:
            return int(self._library.ornavel_fc_entry_count(self._song()))

    def position(self) -> Position:
        """Where the song stands after the last block of 11 025 frames
        mixed; before the first render entry 0, row 0 and the song's first
        speed."""
        entry, row, speed = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
        with self._lock:
            self._library.ornavel_fc_position(self._song(), ctypes.byref(entry),
                                              ctypes.byref(row), ctypes.byref(speed))
        return Position(entry.value, row.value, speed.value)

    def position_at(self, frame: int) -> Optional[Position]:
        """Where the song stood while frame ``frame`` (counted as
        :meth:`seek` counts) was heard: the entry, the row voice 0 plays and
        the speed, as :meth:`position` gives them, changing every tick of 882
        frames (``ornavel_fc_position_at``). For a player that shows the row
        heard while its rendered frames wait for the sound device.

        None for a frame not yet rendered, one older than the positions kept
        (the song keeps its last 512 ticks, 10.24 seconds: a frame at most 9
        seconds before the last one rendered is always found), or before the
        first render."""
        target = _whole_number(frame, "frame")
        if not 0 <= target < 1 << 64:
            raise ValueError(f"frame: {target} is not a frame from 0 to 2**64 - 1")
        entry, row, speed = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
        with self._lock:
            if self._library.ornavel_fc_position_at(self._song(), target, ctypes.byref(entry),
                                                    ctypes.byref(row), ctypes.byref(speed)) != 0:
                return None
        return Position(entry.value, row.value, speed.value)

    def loops(self) -> int:
        """How often the song has gone back to entry 0 up to the end of the
        last block mixed."""
        with self._lock:
            return int(self._library.ornavel_fc_loops(self._song()))

    def voice_level(self, voice: int) -> int:
        """The volume 0..64 of voice ``voice`` (0..3) at the end of the last
        block mixed while it sounds; 0 while it is silent."""
        voice = _whole_number(voice, "voice")
        if not 0 <= voice <= 3:
            raise ValueError(f"voice: {voice} is not a voice from 0 to 3")
        with self._lock:
            return int(self._library.ornavel_fc_voice_level(self._song(), voice))

    # -- what the module holds ---------------------------------------------

    @property
    def format(self) -> int:
        """The module's format version: 13 for 1.3 ("SMOD"), 14 for 1.4
        ("FC14")."""
        with self._lock:
            return int(self._library.ornavel_fc_format(self._song()))

    def count(self, kind: NameKind) -> int:
        """How many things of ``kind`` the module holds (for
        :attr:`NameKind.SAMPLE` the 10 sample slots and the waveforms)."""
        kind = NameKind(kind)
        with self._lock:
            return int(self._library.ornavel_fc_count(self._song(), int(kind)))

    def name(self, kind: NameKind, index: int) -> Optional[str]:
        """The name the module carries for thing ``index`` of ``kind`` (the
        names ``fctool asm`` keeps after the module's data), or None."""
        kind = NameKind(kind)
        index = _whole_number(index, "index")
        if not -(1 << 31) <= index < 1 << 31:
            return None
        with self._lock:
            return _text(self._library.ornavel_fc_name(self._song(), int(kind), index))

    @property
    def names(self) -> list[Name]:
        """Every name the module carries, by kind and then by number: the
        names of ``fctool info --json``'s ``nameList`` but the labels
        (a waveform k as sample 10 + k). Empty for a module without
        names."""
        found: list[Name] = []
        with self._lock:
            song = self._song()
            for kind in NameKind:
                for index in range(self._library.ornavel_fc_count(song, int(kind))):
                    text = _text(self._library.ornavel_fc_name(song, int(kind), index))
                    if text is not None:
                        found.append(Name(kind, index, text))
        return found


def probe(head: ModuleData, file_size: Optional[int] = None) -> int:
    """Is this a module? ``head`` holds the first bytes of a file of
    ``file_size`` bytes (by default ``len(head)``: the whole file). 0: not a
    module (no magic); 1: the magic, but :class:`Song` would refuse the file
    (too large, a header the player cannot hold, or cut); 2: a module as far
    as ``head`` shows. With the whole file as ``head``, 2 exactly when
    :class:`Song` opens it."""
    data = _module_bytes(head, "head")
    size = len(data) if file_size is None else _whole_number(file_size, "file_size")
    if not len(data) <= size < 1 << 64:
        raise ValueError(f"file_size: {size} is less than the {len(data)} bytes of head")
    return int(_library.load().ornavel_fc_probe(data, len(data), size))


def strerror(code: int) -> str:
    """The library's short fixed text for an error code ("cut", ...);
    "unknown error" for another value."""
    code = _whole_number(code, "code")
    if not -(1 << 31) <= code < 1 << 31:
        code = -1
    return _text(_library.load().ornavel_fc_strerror(code)) or "unknown error"


def version() -> str:
    """The version of the libornavel-fc loaded, e.g. "0.2.0"."""
    return _text(_library.load().ornavel_fc_version()) or ""
