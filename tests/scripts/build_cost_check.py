#!/usr/bin/env python3
"""Checks the build-cost report on made-up ninja and ctest logs."""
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
import build_cost  # noqa: E402


def ninja_log(*rows):
    """A v5 log of (start ms, end ms, output, hash) rows."""
    return "# ninja log v5\n" + "".join(f"{a}\t{b}\t0\t{out}\t{h}\n" for a, b, out, h in rows)


BUILD = ninja_log(
    (0, 4000, "common/CMakeFiles/quorl_common.dir/json.cpp.obj", "a1"),
    (0, 1500, "CMakeFiles/quorl_pch_host.dir/cmake_pch.hxx.gch", "a2"),
    (100, 9100, "tests/ui/CMakeFiles/ui_tests.dir/frame_test.cpp.obj", "b1"),
    (200, 2200, "tests/app/CMakeFiles/app_tests.dir/tabs_test.cpp.obj", "b2"),
    (200, 1200, "_deps/googletest/googletest/CMakeFiles/gtest.dir/src/gtest-all.cc.obj", "b3"),
    (300, 2300, "bench/CMakeFiles/json_bench.dir/json_bench.cpp.obj", "c1"),
    (9100, 9600, "tests/ui/ui_tests.exe", "d1"),
    (4000, 4250, "common/libquorl_common.a", "d2"),
    # One command with two outputs is one step.
    (50, 150, "resources/strings.rc", "e1"),
    (50, 150, "resources/strings.h", "e1"),
)


def run_main(argv, outputs=None):
    out, err = io.StringIO(), io.StringIO()
    with redirect_stdout(out), redirect_stderr(err):
        status = build_cost.main(argv, outputs_of=lambda build: outputs)
    return status, out.getvalue(), err.getvalue()


class NinjaLog(unittest.TestCase):
    def test_kinds_and_sums(self):
        steps = build_cost.read_ninja_log(BUILD)
        by_kind = {}
        for step in steps:
            by_kind[step.kind] = by_kind.get(step.kind, 0) + step.seconds
        self.assertEqual(len(steps), 9)
        cases = [("product", 5.5), ("tests", 12.0), ("benchmarks", 2.0), ("links", 0.75), ("other", 0.1)]
        for kind, seconds in cases:
            with self.subTest(kind=kind):
                self.assertAlmostEqual(by_kind[kind], seconds)
        two = [step for step in steps if step.kind == "other"][0]
        self.assertEqual(two.outputs, ["resources/strings.h", "resources/strings.rc"])

    def test_a_restarted_build_counts_each_output_at_its_latest_run(self):
        # The first build stopped half-way; the second one counted from zero again and rebuilt
        # the frame test (now faster) and built the tabs test for the first time.
        log = ninja_log(
            (0, 9000, "tests/ui/CMakeFiles/ui_tests.dir/frame_test.cpp.obj", "b1"),
            (0, 4000, "common/CMakeFiles/quorl_common.dir/json.cpp.obj", "a1"),
            (0, 2000, "tests/ui/CMakeFiles/ui_tests.dir/frame_test.cpp.obj", "b1"),
            (0, 3000, "tests/app/CMakeFiles/app_tests.dir/tabs_test.cpp.obj", "b2"),
        )
        steps = {step.outputs[0]: step.seconds for step in build_cost.read_ninja_log(log)}
        self.assertEqual(steps, {
            "tests/ui/CMakeFiles/ui_tests.dir/frame_test.cpp.obj": 2.0,
            "common/CMakeFiles/quorl_common.dir/json.cpp.obj": 4.0,
            "tests/app/CMakeFiles/app_tests.dir/tabs_test.cpp.obj": 3.0,
        })

    def test_bad_logs_are_refused_with_their_line(self):
        cases = [
            ("", "not a ninja log"),
            ("0\t1\t0\tx.obj\th\n", "not a ninja log"),
            ("# ninja log v5\n0\t1\tx.obj\n", "line 2 of the ninja log has 3 fields"),
        ]
        for text, message in cases:
            with self.subTest(text=text):
                with self.assertRaisesRegex(ValueError, message):
                    build_cost.read_ninja_log(text)


TEST_LOG = textwrap.dedent("""\
    Start testing: Dec 19 23:00 UTC
    ----------------------------------------------------------
    2/3 Testing: ui_tests
    2/3 Test: ui_tests
    Output:
    ----------------------------------------------------------
    Test time = 0.5 sec
    <end of output>
    Test time =  12.50 sec
    ----------------------------------------------------------
    Test Passed.
    1/3 Testing: app_window_tests
    1/3 Test: app_window_tests
    <end of output>
    Test time =  30.00 sec
    3/3 Testing: fs_tests
    3/3 Test: fs_tests
    <end of output>
    Test time =   2.25 sec
    End testing: Dec 19 23:08 UTC
    """)

# The test files CMake writes: newer versions put a test's name in a bracket argument.
TEST_FILES = {
    "CTestTestfile.cmake": 'subdirs("ui")\nsubdirs("app")\n',
    "ui/CTestTestfile.cmake": textwrap.dedent("""\
        add_test([=[ui_tests]=] "/usr/bin/cmake" "-P" "run.cmake")
        set_tests_properties([=[ui_tests]=] PROPERTIES  LABELS "window;private_session" TIMEOUT "600")
        """),
    "app/CTestTestfile.cmake": textwrap.dedent("""\
        add_test(app_window_tests "/usr/bin/cmake" "-P" "run.cmake")
        set_tests_properties(app_window_tests PROPERTIES  LABELS "window" RUN_SERIAL "TRUE" TIMEOUT "600")
        set_tests_properties([=[fs_tests]=] PROPERTIES  RUN_SERIAL "FALSE" TIMEOUT "60")
        """),
}


def write_files(folder, files):
    for name, text in files.items():
        path = Path(folder, name)
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)


class TestLog(unittest.TestCase):
    def test_times_by_program_and_the_serial_part(self):
        # A program's own output that looks like a time line comes before its "<end of output>";
        # only the line ctest writes after it counts, which is the last one of the program.
        times = build_cost.read_test_log(TEST_LOG)
        self.assertEqual(times, {"ui_tests": 12.5, "app_window_tests": 30.0, "fs_tests": 2.25})
        with tempfile.TemporaryDirectory() as folder:
            write_files(folder, TEST_FILES)
            self.assertEqual(build_cost.serial_tests(folder), {"app_window_tests"})
            self.assertEqual(build_cost.own_session_tests(folder), {"ui_tests"})


class Report(unittest.TestCase):
    def folder(self, ninja=BUILD, tests=TEST_LOG, test_files=TEST_FILES):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        write_files(folder.name, test_files)
        if ninja is not None:
            Path(folder.name, ".ninja_log").write_text(ninja)
        if tests is not None:
            Path(folder.name, "Testing", "Temporary").mkdir(parents=True)
            Path(folder.name, "Testing", "Temporary", "LastTest.log").write_text(tests)
        return folder.name

    def test_the_whole_report(self):
        status, out, _ = run_main([self.folder(), "--top", "2"])
        self.assertEqual(status, 0)
        lines = out.splitlines()
        self.assertIn("build: 9 steps, summed       20.4 s (  0.3 min)", lines)
        self.assertIn("  tests           3 steps       12.0 s (  0.2 min)", lines)
        slowest = lines.index("slowest 2 steps:")
        self.assertEqual(lines[slowest + 1], "       9.0 s  tests       tests/ui/CMakeFiles/ui_tests.dir/frame_test.cpp.obj")
        self.assertEqual(lines[slowest + 2], "       4.0 s  product     common/CMakeFiles/quorl_common.dir/json.cpp.obj")
        self.assertIn("tests: 3 programs, summed       44.8 s (  0.7 min)", lines)
        self.assertIn("  run alone (RUN_SERIAL): 1 programs       30.0 s (  0.5 min)", lines)
        self.assertIn("      30.0 s  app_window_tests (alone)", lines)
        self.assertIn("  in a session of their own: 1 programs       12.5 s (  0.2 min)", lines)
        self.assertIn("      12.5 s  ui_tests (own session)", lines)

    def test_outputs_the_build_no_longer_makes_are_left_out(self):
        # The build names only the frame test, the library and the two generated files now.
        outputs = {"tests/ui/CMakeFiles/ui_tests.dir/frame_test.cpp.obj", "common/libquorl_common.a",
                   "resources/strings.rc", "resources/strings.h"}
        status, out, _ = run_main([self.folder(), "--top", "1"], outputs=outputs)
        self.assertEqual(status, 0)
        lines = out.splitlines()
        self.assertEqual(lines[0], "(left out: 6 steps of outputs the build no longer makes)")
        self.assertEqual(lines[1], "build: 3 steps, summed        9.3 s (  0.2 min)")

    def test_without_a_test_run(self):
        status, out, _ = run_main([self.folder(tests=None)])
        self.assertEqual(status, 0)
        self.assertIn("tests: no ctest run recorded in this build folder", out)

    def test_a_folder_without_a_build_log_fails_clearly(self):
        status, out, err = run_main([self.folder(ninja=None)])
        self.assertEqual(status, 2)
        self.assertEqual(out, "")
        self.assertIn(".ninja_log cannot be read: build the tree with Ninja first", err)
        status, _, err = run_main([self.folder(ninja="garbage\n")])
        self.assertEqual(status, 2)
        self.assertIn("not a ninja log", err)


if __name__ == "__main__":
    unittest.main()
