#!/usr/bin/env python3
"""Checks the include-rules checker on small fixture trees and on a copy of the repository.

The failing cases run the real command line, because a build step calls it that way and
relies on its exit status and on problem lines that name the file, the line and the rule.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
CHECKER = REPO / "scripts" / "check_includes.py"
# Importing the checker must leave no cache folder in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, str(CHECKER.parent))
import check_includes  # noqa: E402

CORE_RULE = "the core stands alone: it includes only itself"
UI_RULE = "the interface draws what it is given: it may use the core, never app/"
MODEL_RULE = "the view model shapes data for the interface and the core"
BUILDER_RULE = "the builder fills a view model from the core"
APP_RULE = "the application sits on top and may use everything but tests and benchmarks"

RULES = f"""\
# The fixture's layers, lowest first.
unit core
  rule: {CORE_RULE}

unit ui
  may: core
  rule: {UI_RULE}

unit ui/view_model
  may: core ui
  rule: {MODEL_RULE}

unit ui/view_model/builder
  may: core ui/view_model
  rule: {BUILDER_RULE}

unit app
  may: *
  rule: {APP_RULE}
"""

HEADERS = ["core/a.h", "core/b.h", "core/c.h", "ui/panel.h", "ui/view_model/model.h",
           "ui/view_model/builder/make.h", "app/window.h"]


class Fixture:
    """A temporary tree with the fixture's headers, extra files and a rules file."""

    def __init__(self, test, files, rules=RULES):
        self._folder = tempfile.TemporaryDirectory()
        test.addCleanup(self._folder.cleanup)
        self.root = Path(self._folder.name)
        self.rules = self.root / "include_rules.txt"
        for path in HEADERS:
            self.write(path, "#pragma once\n")
        for path, text in files.items():
            self.write(path, text)
        self.rules.write_text(rules)

    def write(self, path, text):
        target = self.root / path
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_text(text)

    def run(self):
        """Runs the checker's command line; returns (exit status, stdout lines, stderr text)."""
        done = subprocess.run([sys.executable, str(CHECKER), "--root", str(self.root), "--rules", str(self.rules)],
                              capture_output=True, text=True, timeout=60)
        return done.returncode, done.stdout.splitlines(), done.stderr


def against(path, line, text, unit, rule, target=None):
    return f'{path}:{line}: includes "{text}" ({target or text}), against the rule of {unit}: {rule}'


class IncludeReading(unittest.TestCase):
    # Each row: a name, the source text, and the (line, include text) pairs the compiler could read.
    CASES = [
        ("with a folder", '#include "core/a.h"', [(1, "core/a.h")]),
        ("without a folder", '#include "a.h"', [(1, "a.h")]),
        ("spaces around the hash", '  #  include "core/a.h"', [(1, "core/a.h")]),
        ("no space before the quote", '#include"core/a.h"', [(1, "core/a.h")]),
        ("comment after the include", '#include "core/a.h" // the palette', [(1, "core/a.h")]),
        ("line comment", '// #include "core/a.h"', []),
        ("one-line block comment", '/* #include "core/a.h" */', []),
        ("multi-line block comment", '/* old:\n#include "core/a.h"\n*/\n#include "core/b.h"', [(4, "core/b.h")]),
        ("include after a closed block comment", '/* why */ #include "core/a.h"', [(1, "core/a.h")]),
        ("block opener inside a string", 'const char* s = "/*";\n#include "core/a.h"', [(2, "core/a.h")]),
        ("block opener inside a char", "char c = '/'; char d = '*';\n#include \"core/a.h\"", [(2, "core/a.h")]),
        ("block opener inside a raw string", 'auto s = R"x(/* ")x";\n#include "core/a.h"', [(2, "core/a.h")]),
        ("include inside a multi-line raw string", 'auto s = R"(\n#include "core/a.h"\n)";', []),
        ("digit separators before a comment", "int n = 1'000; /*\n#include \"core/a.h\"\n*/", []),
        ("if 0", '#if 0\n#include "core/a.h"\n#endif\n#include "core/b.h"', [(4, "core/b.h")]),
        ("if 0 with a comment", '#if 0 // kept for the port\n#include "core/a.h"\n#endif', []),
        ("if 0 nesting an ifdef",
         '#if 0\n#ifdef X\n#include "core/a.h"\n#endif\n#include "core/b.h"\n#endif\n#include "core/c.h"',
         [(7, "core/c.h")]),
        ("else of an if 0", '#if 0\n#include "core/a.h"\n#else\n#include "core/b.h"\n#endif', [(4, "core/b.h")]),
        ("elif of an if 0", '#if 0\n#include "core/a.h"\n#elif defined(X)\n#include "core/b.h"\n#endif',
         [(4, "core/b.h")]),
        ("if 0 in a comment disables nothing", '// #if 0\n#include "core/a.h"', [(2, "core/a.h")]),
        ("ifdef and its else", '#ifdef SOMETHING\n#include "core/a.h"\n#else\n#include "core/b.h"\n#endif',
         [(2, "core/a.h"), (4, "core/b.h")]),
        ("if defined", '#if defined(_WIN32) && !defined(X)\n#include "core/a.h"\n#endif', [(2, "core/a.h")]),
        ("system header", "#include <windows.h>", []),
    ]

    def test_which_includes_are_read(self):
        for name, source, expected in self.CASES:
            with self.subTest(name):
                self.assertEqual(list(check_includes.quoted_includes(source.split("\n"))), expected)


class Checking(unittest.TestCase):
    def test_an_upward_include_names_file_line_and_rule(self):
        tree = Fixture(self, {"ui/panel.cpp": '#include "ui/panel.h"\n\n#include "app/window.h"\n'})
        self.assertEqual(tree.run()[:2], (1, [against("ui/panel.cpp", 3, "app/window.h", "ui", UI_RULE)]))

    def test_a_clean_tree_passes_with_a_summary(self):
        tree = Fixture(self, {"ui/panel.cpp": '#include "panel.h"\n#include "core/a.h"\n#include <vector>\n'})
        self.assertEqual(tree.run(), (0, ["include rules: 8 files, 2 includes checked, no violations"], ""))

    def test_exceptions(self):
        source = {"ui/panel.cpp": '#include "app/window.h"\n#include "core/a.h"\n'}
        line_number = len(RULES.splitlines()) + 1
        # Each row: a name, the exception line appended to the rules, exit status, stdout lines.
        cases = [
            ("with a reason it passes", "exception ui/panel.cpp -> app/window.h: the panel reads the frame size",
             0, ["include rules: 8 files, 2 includes checked, no violations"]),
            ("naming no include it is stale", "exception ui/panel.cpp -> app/gone.h: an old shortcut",
             1, [against("ui/panel.cpp", 1, "app/window.h", "ui", UI_RULE),
                 f"include_rules.txt:{line_number}: exception no longer needed: ui/panel.cpp -> app/gone.h "
                 "(no such include)"]),
            ("excusing an allowed include it is stale", "exception ui/panel.cpp -> core/a.h: once a layer up",
             1, [against("ui/panel.cpp", 1, "app/window.h", "ui", UI_RULE),
                 f"include_rules.txt:{line_number}: exception no longer needed: ui/panel.cpp -> core/a.h "
                 "(the rules allow that include anyway)"]),
        ]
        for name, line, status, lines in cases:
            with self.subTest(name):
                tree = Fixture(self, source, RULES + line + "\n")
                self.assertEqual(tree.run()[:2], (status, lines))

    def test_missing_and_generated_headers(self):
        tree = Fixture(self, {
            # A generated name is accepted only as written, since the build makes exactly that file.
            "core/text.cpp": '#include "chinese_characters.inc"\n#include "gone.h"\n'
                             '#include "core/chinese_characters.inc"\n',
            "ui/near.cpp": '#include "app/window.h"\n',
            # A header next to the file is found before the one at the root, as the compiler does.
            "ui/app/window.h": "#pragma once\n",
            "ui/view_model/builder/local.cpp": '#include "make.h"\n#include "model.h"\n'},
            RULES + "generated chinese_characters.inc\n")
        self.assertEqual(tree.run()[:2], (1, [
            'core/text.cpp:2: includes "gone.h", which does not exist',
            'core/text.cpp:3: includes "core/chinese_characters.inc", which does not exist',
            'ui/view_model/builder/local.cpp:2: includes "model.h", which does not exist']))

    def test_tests_and_bench_are_never_included(self):
        tree = Fixture(self, {
            "app/main.cpp": '#include "ui/panel.h"\n#include "tests/support/fake_disk.h"\n#include "bench/timer.h"\n',
            "tests/support/fake_disk.h": "#pragma once\n",
            "bench/timer.h": "#pragma once\n",
            # Tests, benchmarks, build output, scripts and dot-folders are not product files.
            "tests/app/main_test.cpp": '#include "tests/support/fake_disk.h"\n#include "gone.h"\n',
            "bench/run.cpp": '#include "gone.h"\n', "build-wine/gen.h": '#include "gone.h"\n',
            "scripts/x.h": '#include "gone.h"\n', ".cache/y.h": '#include "gone.h"\n'})
        never = "; the product never includes tests/ or bench/"
        self.assertEqual(tree.run()[:2], (1, [
            against("app/main.cpp", 2, "tests/support/fake_disk.h", "app", APP_RULE) + never,
            against("app/main.cpp", 3, "bench/timer.h", "app", APP_RULE) + never]))

    def test_units_are_the_deepest_folder_and_may_names_exact_units(self):
        tree = Fixture(self, {
            "ui/view_model/builder/make.cpp":
                '#include "make.h"\n#include "ui/view_model/model.h"\n#include "ui/panel.h"\n',
            "ui/view_model/model.cpp": '#include "ui/panel.h"\n#include "ui/view_model/builder/make.h"\n',
            "ui/panel.cpp": '#include "ui/view_model/model.h"\n'})
        self.assertEqual(tree.run()[:2], (1, [
            against("ui/panel.cpp", 1, "ui/view_model/model.h", "ui", UI_RULE),
            against("ui/view_model/builder/make.cpp", 3, "ui/panel.h", "ui/view_model/builder", BUILDER_RULE),
            against("ui/view_model/model.cpp", 2, "ui/view_model/builder/make.h", "ui/view_model", MODEL_RULE)]))

    def test_a_file_in_no_unit_is_reported(self):
        tree = Fixture(self, {"ops/copy.cpp": '#include "core/a.h"\n', "stray.h": "#pragma once\n"})
        self.assertEqual(tree.run()[:2], (1, ["ops/copy.cpp: not in any unit of the rules",
                                              "stray.h: not in any unit of the rules"]))

    def test_malformed_rules_name_their_line(self):
        # Each row: a name, the rules text, and the line the fault must be reported on.
        cases = [
            ("unknown directive", "# layers\n\nunits core\n  rule: r\n", 3),
            ("may outside a unit", "may: core\nunit core\n  rule: r\n", 1),
            ("rule after an exception", "unit core\n  rule: r\nexception core/x.cpp -> core/a.h: why\n  rule: s\n", 4),
            ("unit without a rule", "unit core\n  rule: r\n\nunit ui\n  may: core\nunit app\n  rule: s\n", 4),
            ("may naming no unit", "unit core\n  rule: r\nunit ui\n  may: core ui/graphics\n  rule: s\n", 4),
            ("duplicate unit", "unit core\n  rule: r\nunit ui\n  rule: s\nunit core/\n  rule: t\n", 5),
            ("exception without a reason", "unit core\n  rule: r\n# why\nexception ui/x.cpp -> app/y.h\n", 4),
            ("exception with an empty reason", "unit core\n  rule: r\nexception ui/x.cpp -> app/y.h:  \n", 3),
            ("exception for a test header", "unit core\n  rule: r\nexception core/x.cpp -> tests/y.h: why\n", 3),
        ]
        for name, rules, line in cases:
            with self.subTest(name):
                tree = Fixture(self, {}, rules)
                status, out, err = tree.run()
                self.assertEqual((status, out), (2, []))
                self.assertEqual(len(err.splitlines()), 1, err)
                self.assertTrue(err.startswith(f"{tree.rules}:{line}: "), err)


class RealRepository(unittest.TestCase):
    def test_a_planted_include_in_a_copy_of_the_repository_is_caught(self):
        rules_file = REPO / "include_rules.txt"
        if not rules_file.is_file():
            self.fail(f"{rules_file} does not exist: the repository's include rules must be written "
                      "before this check can run on the real tree")
        with tempfile.TemporaryDirectory() as folder:
            copy = Path(folder)
            for entry in REPO.iterdir():
                skipped = entry.name.startswith((".", "build")) or entry.name in ("tests", "bench")
                if entry.is_dir() and not skipped:
                    shutil.copytree(entry, copy / entry.name, symlinks=True)
            shutil.copy(rules_file, copy / "include_rules.txt")
            rules = check_includes.read_rules((copy / "include_rules.txt").read_text(encoding="utf-8"))
            unit, cpp, header = self.planted_pair(copy, rules)

            # The planted include goes first, where no comment or disabled block can hide it.
            source = copy / cpp
            data = source.read_bytes()
            bom = b"\xef\xbb\xbf" if data.startswith(b"\xef\xbb\xbf") else b""
            source.write_bytes(bom + f'#include "{header}"\n'.encode() + data[len(bom):])

            done = subprocess.run([sys.executable, str(CHECKER), "--root", str(copy)],
                                  capture_output=True, text=True, timeout=60)
            self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
            self.assertIn(against(cpp, 1, header, unit.folder, unit.rule), done.stdout.splitlines(), done.stdout)

    def planted_pair(self, root, rules):
        """Picks a unit with a may: list, a unit it may not include, a .cpp of the first and a header of the other."""
        files = check_includes.product_files(root)
        members = {}
        for path in files:
            members.setdefault(check_includes.unit_of(path, rules.units), []).append(path)
        excused = {(allowed.file, allowed.header) for allowed in rules.allowed}
        for unit in rules.units.values():
            if "*" in unit.may:
                continue
            for other in rules.units:
                if other == unit.folder or other in unit.may:
                    continue
                for cpp in (p for p in members.get(unit.folder, []) if p.endswith(".cpp")):
                    for header in (p for p in members.get(other, []) if p.endswith(".h")):
                        shadowed = (root / os.path.dirname(cpp) / header).exists()
                        if not shadowed and (cpp, header) not in excused:
                            return unit, cpp, header
        self.fail("include_rules.txt has no unit with a may: list that leaves out another unit "
                  "having a header, while the first has a .cpp")


if __name__ == "__main__":
    unittest.main()
