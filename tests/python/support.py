"""What the tests of the Python module share: the folders and programs
CTest hands them, the modules they play, a temporary folder for each test,
and fctool run as a reference."""

from __future__ import annotations

import json
import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path
from typing import Optional, Sequence

SOURCE_DIR = Path(os.environ.get("ORNAVEL_SOURCE_DIR", Path(__file__).resolve().parents[2]))
BUILD_DIR = Path(os.environ["ORNAVEL_BUILD_DIR"]) if "ORNAVEL_BUILD_DIR" in os.environ else None
FCTOOL: Optional[str] = os.environ.get("FCTOOL")
CORPUS = SOURCE_DIR / "fuzz" / "corpus" / "module"
HEADER = SOURCE_DIR / "lib" / "include" / "ornavel" / "fc.h"
PACKAGE_DIR = SOURCE_DIR / "lib" / "python" / "ornavel_fc"

# The built-in music, a 1.3 module: one pass is 76.80 s (fctool info).
BUILT_IN = SOURCE_DIR / "src" / "assets" / "built" / "module.fc"
# Two entries of 4 rows at speed 6 (fctool info): 48 ticks, 0.96 s.
SMALL13 = CORPUS / "small13.fc"
SMALL13_NAMED = CORPUS / "small13-named.fc"
# A 1.4 module: two entries, 6 rows, 24 ticks.
SMALL14 = CORPUS / "small14.fc"
# The tests' own 1.4 tune: every voice sounds.
TUNE14 = Path(os.environ.get("ORNAVEL_TEST_MODULE14", ""))

FRAMES_PER_TICK = 882  # 44 100 frames a second, 50 ticks
MAX_FILE_SIZE = 1449204


def python() -> str:
    return sys.executable


def environment(**changes: Optional[str]) -> dict[str, str]:
    """This process's environment with `changes` (None: the variable removed)."""
    env = dict(os.environ)
    for name, value in changes.items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = value
    return env


def run(command: Sequence[str], stdin: Optional[bytes] = None, env: Optional[dict[str, str]] = None,
        cwd: Optional[Path] = None) -> subprocess.CompletedProcess[bytes]:
    return subprocess.run(list(command), input=stdin, capture_output=True, env=env, cwd=cwd,
                          timeout=240)


def module_cli(*arguments: str, stdin: Optional[bytes] = None,
               env: Optional[dict[str, str]] = None) -> subprocess.CompletedProcess[bytes]:
    """python3 -m ornavel_fc ARGUMENTS."""
    return run([python(), "-m", "ornavel_fc", *arguments], stdin=stdin, env=env)


def fctool(*arguments: str, stdin: Optional[bytes] = None) -> subprocess.CompletedProcess[bytes]:
    assert FCTOOL, "FCTOOL is not set"
    return run([FCTOOL, *arguments], stdin=stdin)


def fctool_name_list(path: Path) -> list[dict[str, object]]:
    """fctool info --json's nameList of the module at `path`."""
    result = fctool("info", "--json", str(path))
    report = json.loads(result.stdout)
    return report["nameList"]


class TemporaryFolderTest(unittest.TestCase):
    """A test case with a folder of its own, self.folder, under $TEST_TMPDIR."""

    def setUp(self) -> None:
        root = os.environ.get("TEST_TMPDIR")
        if root:
            os.makedirs(root, exist_ok=True)
        self._folder = tempfile.TemporaryDirectory(dir=root, prefix=self.id().split(".")[-1] + ".")
        self.folder = Path(self._folder.name)

    def tearDown(self) -> None:
        self._folder.cleanup()

    def needs_fctool(self) -> None:
        if not FCTOOL:
            self.skipTest("fctool is not built")
