"""The C library libornavel-fc as ctypes sees it: where it is found, and the
argument and result types of every function of <ornavel/fc.h>.

Nothing here is part of the module's interface; ``ornavel_fc`` wraps it.
"""

from __future__ import annotations

import ctypes
import os
import threading
from typing import Any, Optional

# The library's file by its SONAME, as the dynamic linker finds it on an
# installed system; this variable names another file (the build tree's, in
# the tests).
LIBRARY_NAME = "libornavel-fc.so.0"
LIBRARY_VARIABLE = "ORNAVEL_FC_LIBRARY"


class SongHandle(ctypes.Structure):
    """The opaque ``ornavel_fc`` of the C interface."""


SongPointer = ctypes.POINTER(SongHandle)

_c_int = ctypes.c_int
_c_unsigned = ctypes.c_uint
_c_size = ctypes.c_size_t
_c_uint64 = ctypes.c_uint64
_c_bytes = ctypes.c_void_p  # const void *: bytes are passed as they lie
_c_text = ctypes.c_char_p  # const char * and char * buffers
_c_int_out = ctypes.POINTER(ctypes.c_int)

# Every function of <ornavel/fc.h>: (name, result type, argument types).
# The tests read the header and hold each declaration against this table.
SIGNATURES: tuple[tuple[str, Any, tuple[Any, ...]], ...] = (
    ("ornavel_fc_open", SongPointer, (_c_bytes, _c_size, _c_text, _c_size)),
    ("ornavel_fc_open2", SongPointer, (_c_bytes, _c_size, _c_int_out, _c_text, _c_size)),
    ("ornavel_fc_strerror", _c_text, (_c_int,)),
    ("ornavel_fc_probe", _c_int, (_c_bytes, _c_size, _c_uint64)),
    ("ornavel_fc_close", None, (SongPointer,)),
    ("ornavel_fc_set_stereo", _c_int, (SongPointer, _c_int)),
    ("ornavel_fc_set_voices", _c_int, (SongPointer, _c_unsigned)),
    ("ornavel_fc_set_start", _c_int, (SongPointer, _c_int)),
    ("ornavel_fc_render", _c_size, (SongPointer, ctypes.POINTER(ctypes.c_int16), _c_size)),
    ("ornavel_fc_pass_frames", _c_uint64, (SongPointer,)),
    ("ornavel_fc_frames_of_passes", _c_uint64, (SongPointer, _c_unsigned)),
    ("ornavel_fc_version", _c_text, ()),
    ("ornavel_fc_entry_count", _c_int, (SongPointer,)),
    ("ornavel_fc_position", None, (SongPointer, _c_int_out, _c_int_out, _c_int_out)),
    ("ornavel_fc_loops", _c_uint64, (SongPointer,)),
    ("ornavel_fc_voice_level", _c_int, (SongPointer, _c_int)),
    ("ornavel_fc_jump", _c_int, (SongPointer, _c_int)),
    ("ornavel_fc_seek", _c_int, (SongPointer, _c_uint64)),
    ("ornavel_fc_tell", _c_uint64, (SongPointer,)),
    ("ornavel_fc_render_float", _c_size, (SongPointer, ctypes.POINTER(ctypes.c_float), _c_size)),
    ("ornavel_fc_format", _c_int, (SongPointer,)),
    ("ornavel_fc_count", _c_int, (SongPointer, _c_int)),
    ("ornavel_fc_name", _c_text, (SongPointer, _c_int, _c_int)),
    ("ornavel_fc_set_end", _c_int, (SongPointer, _c_int)),
    ("ornavel_fc_set_range", _c_int, (SongPointer, _c_int, _c_int)),
    ("ornavel_fc_change_voices", _c_int, (SongPointer, _c_unsigned)),
    ("ornavel_fc_position_at", _c_int,
     (SongPointer, _c_uint64, _c_int_out, _c_int_out, _c_int_out)),
)


class LibraryError(OSError):
    """libornavel-fc could not be loaded, or is older than this module."""


_lock = threading.Lock()
_library: Optional[ctypes.CDLL] = None


def library_path() -> str:
    """The file that is loaded: $ORNAVEL_FC_LIBRARY, else libornavel-fc.so.0."""
    return os.environ.get(LIBRARY_VARIABLE) or LIBRARY_NAME


def bind(library: ctypes.CDLL) -> None:
    """Gives each function of ``library`` its argument and result types.

    Raises LibraryError when one is missing (a library older than 0.2)."""
    for name, result, arguments in SIGNATURES:
        try:
            function = getattr(library, name)
        except AttributeError:
            version = b"?"
            try:
                library.ornavel_fc_version.restype = ctypes.c_char_p
                version = library.ornavel_fc_version() or b"?"
            except AttributeError:
                pass
            raise LibraryError(
                f"{library._name}: the library (version {version.decode('ascii', 'replace')}) "
                f"has no {name}; ornavel_fc needs libornavel-fc 0.2 or later"
            ) from None
        function.restype = result
        function.argtypes = arguments


def load() -> ctypes.CDLL:
    """The library, loaded and bound once for the whole process."""
    global _library
    with _lock:
        if _library is None:
            path = library_path()
            try:
                library = ctypes.CDLL(path)
            except OSError as e:
                where = (f"${LIBRARY_VARIABLE} names {path}" if path != LIBRARY_NAME
                         else f"install libornavel-fc0 or set ${LIBRARY_VARIABLE}")
                raise LibraryError(f"cannot load {path} ({where}): {e}") from None
            bind(library)
            _library = library
        return _library
