#!/usr/bin/env python3
"""Checks the unity-unit name check on made-up units and sources."""
import io
import sys
import tempfile
import textwrap
import unittest
from contextlib import redirect_stderr, redirect_stdout
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
sys.dont_write_bytecode = True
sys.path.insert(0, str(REPO / "scripts"))
import check_unity_names  # noqa: E402

FIRST = textwrap.dedent(r'''
    #include "first.h"
    #define SQUARE(x) ((x) * (x))

    namespace quorl::ui {
    namespace {

    struct Entry {
        int size = 0;
        // A member function is the class's own, whatever its name.
        void Grow(int by) { size += by; }
    };
    constexpr int kLimit = 4;
    // int Commented(int value) { return value; }
    const char* kText = "namespace { int Quoted(int v) { return v; }";
    const wchar_t* kRaw = LR"x(} } int InRaw(int v) { return v; })x";
    D2D1_COLOR_F Rgb(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f, 1}; }
    template <typename T>
    T ReadAt(const uint8_t* bytes, size_t offset) { return *reinterpret_cast<const T*>(bytes + offset); }
    bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
    int Separated() { return 1'000; }
    TEST(FirstSuite, MacrosAreNoFunctions) { EXPECT_EQ(SQUARE(2), 4); }

    }  // namespace

    int Public(int value) { return value + kLimit; }

    }  // namespace quorl::ui
''')

SECOND = textwrap.dedent(r'''
    #include "second.h"

    namespace quorl::ui {
    namespace {

    struct Entry {
        long size = 0;
    };
    int Commented(long value) { return static_cast<int>(value); }
    D2D1_COLOR_F Rgb(int r, int g, int b, float alpha) { return {r / 255.0f, g / 255.0f, b / 255.0f, alpha}; }
    template <typename T> T ReadAt(const uint8_t* bytes) { return *reinterpret_cast<const T*>(bytes); }
    TEST(SecondSuite, MacrosAreNoFunctions) { EXPECT_TRUE(true); }

    }  // namespace

    int Public(long value) { return static_cast<int>(value); }
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    int InRaw(long v) { return static_cast<int>(v); }

    }  // namespace quorl::ui
''')

THIRD = textwrap.dedent(r'''
    namespace {
    int Quoted(long v) { return static_cast<int>(v); }
    }  // namespace
''')


def write_unit(build, name, sources):
    unity = build / "lib" / "CMakeFiles" / "lib.dir" / "Unity"
    unity.mkdir(parents=True, exist_ok=True)
    (unity / name).write_text("".join(f'#include "{source}"\n' for source in sources))


def run(build):
    out, err = io.StringIO(), io.StringIO()
    argv = sys.argv
    sys.argv = ["check_unity_names.py", str(build)]
    try:
        with redirect_stdout(out), redirect_stderr(err):
            status = check_unity_names.main()
    finally:
        sys.argv = argv
    return status, out.getvalue(), err.getvalue()


class UnityNames(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = Path(self.folder.name)
        self.sources = {}
        for name, text in (("first.cpp", FIRST), ("second.cpp", SECOND), ("third.cpp", THIRD)):
            path = self.root / "src" / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
            self.sources[name] = str(path)

    def tearDown(self):
        self.folder.cleanup()

    def test_the_local_functions_of_each_source(self):
        cases = [
            ("first.cpp", {"Rgb", "ReadAt", "IsDigit", "Separated"}),
            ("second.cpp", {"Commented", "Rgb", "ReadAt", "IsDigit"}),
            ("third.cpp", {"Quoted"}),
        ]
        for name, expected in cases:
            with self.subTest(source=name):
                self.assertEqual(check_unity_names.local_names(self.sources[name]), expected)

    def test_functions_of_one_name_in_one_unit_are_reported(self):
        build = self.root / "build"
        write_unit(build, "unity_0_cxx.cxx", [self.sources["first.cpp"], self.sources["second.cpp"]])
        status, out, _ = run(build)
        self.assertEqual(status, 1)
        reported = sorted(line.split(": ")[1].split(" is ")[0] for line in out.splitlines() if " is defined in " in line)
        # Overloads with other parameters count as much as exact copies; a name in a comment, a
        # string, a raw string, a member function, a type, a constant, a macro and a public function
        # count for nothing.
        self.assertEqual(reported, ["IsDigit", "ReadAt", "Rgb"])
        self.assertIn(self.sources["first.cpp"], out)
        self.assertIn("1 units, 3 local functions of one name in a unit", out)

    def test_sources_in_separate_units_do_not_meet(self):
        build = self.root / "build"
        write_unit(build, "unity_0_cxx.cxx", [self.sources["first.cpp"], self.sources["third.cpp"]])
        write_unit(build, "unity_1_cxx.cxx", [self.sources["second.cpp"]])
        status, out, _ = run(build)
        self.assertEqual(status, 0, out)
        self.assertIn("2 units, 0 local functions", out)

    def test_a_folder_without_units_is_an_error(self):
        (self.root / "empty" / "wineprefix" / "Unity").mkdir(parents=True)
        (self.root / "empty" / "wineprefix" / "Unity" / "unity_0_cxx.cxx").write_text("")
        status, _, err = run(self.root / "empty")
        self.assertEqual(status, 2)
        self.assertIn("no unity units", err)


if __name__ == "__main__":
    unittest.main()
