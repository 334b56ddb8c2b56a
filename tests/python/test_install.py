"""The package python3-ornavel-fc as CMake installs it: the module's files
and nothing else in Debian's python3 layout, importable and runnable from
there; and its interface typed and documented throughout."""

from __future__ import annotations

import filecmp
import inspect
import os
import subprocess
import unittest
from pathlib import Path

import support

import ornavel_fc

DIST_PACKAGES = Path("lib/python3/dist-packages")


def package_files() -> list[str]:
    return sorted(p.name for p in support.PACKAGE_DIR.iterdir()
                  if p.suffix in (".py", ".pyi") or p.name == "py.typed")


@unittest.skipIf(support.BUILD_DIR is None, "ORNAVEL_BUILD_DIR is not set")
class Install(support.TemporaryFolderTest):
    def setUp(self) -> None:
        super().setUp()
        self.prefix = self.folder / "prefix"
        result = support.run(["cmake", "--install", str(support.BUILD_DIR), "--prefix",
                              str(self.prefix), "--component", "python3-ornavel-fc"])
        self.assertEqual(0, result.returncode, result.stderr)

    def test_the_modules_files_and_nothing_else(self) -> None:
        installed = []
        for folder, _, names in os.walk(self.prefix):
            installed += [os.path.relpath(os.path.join(folder, n), self.prefix) for n in names]
        expected = [str(DIST_PACKAGES / "ornavel_fc" / name) for name in package_files()]
        self.assertIn("py.typed", package_files())
        self.assertIn("__main__.py", package_files())
        self.assertEqual(sorted(expected), sorted(installed))
        for name in package_files():
            self.assertTrue(filecmp.cmp(support.PACKAGE_DIR / name,
                                        self.prefix / DIST_PACKAGES / "ornavel_fc" / name,
                                        shallow=False), name)

    def test_imported_and_run_from_the_install(self) -> None:
        env = support.environment(PYTHONPATH=str(self.prefix / DIST_PACKAGES))
        result = support.run([support.python(), "-c",
                              "import ornavel_fc; print(ornavel_fc.__file__)"], env=env,
                             cwd=self.folder)
        self.assertEqual(0, result.returncode, result.stderr)
        self.assertEqual(str(self.prefix / DIST_PACKAGES / "ornavel_fc" / "__init__.py"),
                         result.stdout.decode().strip())
        out = self.folder / "song.wav"
        result = support.run([support.python(), "-m", "ornavel_fc", "render", str(support.SMALL13),
                              str(out), "--stereo=70"], env=env, cwd=self.folder)
        self.assertEqual(0, result.returncode, result.stderr)
        self.assertEqual(44 + 4 * 48 * support.FRAMES_PER_TICK, out.stat().st_size)


def public_callables() -> list[tuple[str, object]]:
    found: list[tuple[str, object]] = []
    for name in ornavel_fc.__all__:
        value = getattr(ornavel_fc, name)
        if inspect.isfunction(value):
            found.append((name, value))
        elif inspect.isclass(value) and value.__module__ == "ornavel_fc":
            found.append((name, value))
            for member, item in vars(value).items():
                if member.startswith("_") and member != "__init__":
                    continue
                if inspect.isfunction(item):
                    found.append((f"{name}.{member}", item))
                elif isinstance(item, property):
                    found.append((f"{name}.{member}", item.fget))
    return found


class TypedAndDocumented(unittest.TestCase):
    def test_every_public_function_has_types_and_words(self) -> None:
        found = public_callables()
        self.assertGreater(len(found), 30)
        for name, item in found:
            with self.subTest(name):
                self.assertTrue(inspect.getdoc(item), "no docstring")
                if inspect.isclass(item):
                    continue
                signature = inspect.signature(item)
                for parameter in signature.parameters.values():
                    if parameter.name == "self":
                        continue
                    self.assertIsNot(inspect.Parameter.empty, parameter.annotation, parameter.name)
                if not name.endswith("__init__"):
                    self.assertIsNot(inspect.Signature.empty, signature.return_annotation)

    def test_the_module_says_how_it_is_used(self) -> None:
        words = inspect.getdoc(ornavel_fc)
        for word in ("libornavel-fc.so.0", "ORNAVEL_FC_LIBRARY", "python3 -m ornavel_fc render",
                     "Threads"):
            self.assertIn(word, words)


if __name__ == "__main__":
    unittest.main()
