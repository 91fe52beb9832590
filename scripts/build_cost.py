#!/usr/bin/env python3
"""Prints what a build and the last test run cost, from the build folder's own records.

The build's cost comes from ninja's log (.ninja_log): the summed time of every step, that time
by kind (product, tests, benchmarks, links, other) and the slowest steps. The tests' cost comes
from ctest's log of its last run (Testing/Temporary/LastTest.log): the summed test time, the part
spent in programs that run alone (RUN_SERIAL, read from the test files CMake wrote), the part in
programs that run in a session of their own (the label private_session) and the slowest programs.
Usage:

    python3 scripts/build_cost.py [BUILD_FOLDER] [--top N]

The build folder is the one the set-up scripts use when none is given: $QUORL_BUILD_DIR, else
build/ at the top of the checkout.

Exit status: 0 when the build log was read, 2 when the folder holds none.
"""
import argparse
import os
import re
import subprocess
import sys
from dataclasses import dataclass

KINDS = ("product", "tests", "benchmarks", "links", "other")


@dataclass
class Step:
    outputs: list
    seconds: float
    kind: str


def read_ninja_log(text):
    """The steps of the log, each counted once, with the time of its latest run.

    Ninja appends a line per output each time it runs a step, so a rebuilt or restarted build
    names an output again; only the newest line of an output says what it costs now. The outputs
    of one command share their start, end and hash, so they make one step."""
    lines = text.splitlines()
    if not lines or not lines[0].startswith("# ninja log v"):
        raise ValueError("not a ninja log: its first line is not '# ninja log v<N>'")
    latest = {}
    for number, line in enumerate(lines[1:], start=2):
        if not line.strip() or line.startswith("#"):
            continue
        fields = line.split("\t")
        if len(fields) != 5:
            raise ValueError(f"line {number} of the ninja log has {len(fields)} fields, not 5")
        start, end, _, output, command_hash = fields
        # A later line of the same output replaces the earlier one, whatever its times: a
        # restarted ninja counts its times from zero again.
        latest.pop(output, None)
        latest[output] = (int(start), int(end), command_hash)
    groups = {}
    for output, (start, end, command_hash) in latest.items():
        groups.setdefault((start, end, command_hash), []).append(output)
    return [Step(sorted(outputs), max(0, end - start) / 1000.0, kind_of(outputs))
            for (start, end, _), outputs in groups.items()]


def kind_of(outputs):
    """What a step builds: a link of a program or library, or an object of the product, the tests
    or the benchmarks; anything else (generated files, custom commands) is other."""
    first = outputs[0].replace("\\", "/")
    if first.endswith((".exe", ".dll", ".a", ".lib")):
        return "links"
    if not first.endswith((".obj", ".o", ".gch", ".pch")):
        return "other"
    # The test framework is built only for the tests.
    if first.startswith(("tests/", "_deps/googletest/")):
        return "tests"
    if first.startswith("bench/"):
        return "benchmarks"
    return "product"


def current_outputs(build):
    """The outputs the build folder's ninja files name now, or None when ninja cannot say.

    The log keeps the lines of outputs that a changed build no longer makes (a renamed test
    program's objects), which would count twice what the tree costs today."""
    try:
        answer = subprocess.run(["ninja", "-C", build, "-t", "targets", "all"], capture_output=True, text=True,
                                check=True)
    except (OSError, subprocess.CalledProcessError):
        return None
    return {line.rsplit(": ", 1)[0] for line in answer.stdout.splitlines() if ": " in line}


TEST_NAME = re.compile(r"^\d+/\d+ Test: (\S+)$")
TEST_TIME = re.compile(r"^Test time =\s*([0-9.]+) sec$")


def read_test_log(text):
    """Each test's time in the last run, by name.

    A program's own output stands between "Output:" and "<end of output>" and may hold any text,
    so a time line counts only after that end marker."""
    times = {}
    name = None
    ended = False
    for line in text.splitlines():
        match = TEST_NAME.match(line)
        if match:
            name, ended = match.group(1), False
            continue
        if line == "<end of output>":
            ended = True
            continue
        match = TEST_TIME.match(line)
        if match and name is not None and ended:
            times[name] = float(match.group(1))
            name = None
    return times


# One test's properties in a CTestTestfile.cmake, its name in a bracket argument or bare.
PROPERTIES = re.compile(r'^set_tests_properties\((?:\[=*\[(.+?)\]=*\]|(\S+)) PROPERTIES (.*)\)\s*$')
SERIAL = re.compile(r'(?:^|\s)RUN_SERIAL "(?:TRUE|ON|1|YES)"', re.IGNORECASE)
# The runner starts an Xvfb and a Wine session of their own for the programs of this label.
OWN_SESSION = re.compile(r'(?:^|\s)LABELS "(?:[^"]*;)?private_session(?:;[^"]*)?"')


def serial_tests(build):
    """The names of the tests that ctest runs alone, from the test files CMake wrote into the
    build folder. Asking ctest itself would start a run that replaces the log being read."""
    return tests_whose_properties_match(build, SERIAL)


def own_session_tests(build):
    """The names of the tests that run in a session of their own, from the same files."""
    return tests_whose_properties_match(build, OWN_SESSION)


def tests_whose_properties_match(build, pattern):
    found = set()
    for folder, _, files in os.walk(build):
        if "CTestTestfile.cmake" not in files:
            continue
        with open(os.path.join(folder, "CTestTestfile.cmake"), encoding="utf-8", errors="replace") as f:
            for line in f:
                match = PROPERTIES.match(line.strip())
                if match and pattern.search(match.group(3)):
                    found.add(match.group(1) or match.group(2))
    return found


def minutes(seconds):
    return f"{seconds:10.1f} s ({seconds / 60:5.1f} min)"


def report_build(steps, top):
    out = []
    total = sum(step.seconds for step in steps)
    out.append(f"build: {len(steps)} steps, summed {minutes(total)}")
    for kind in KINDS:
        chosen = [step for step in steps if step.kind == kind]
        if chosen:
            out.append(f"  {kind:<11} {len(chosen):5} steps {minutes(sum(step.seconds for step in chosen))}")
    out.append(f"slowest {min(top, len(steps))} steps:")
    for step in sorted(steps, key=lambda s: (-s.seconds, s.outputs[0]))[:top]:
        out.append(f"  {step.seconds:8.1f} s  {step.kind:<11} {step.outputs[0]}")
    return out


def report_tests(times, serial, top, own_session=frozenset()):
    out = []
    total = sum(times.values())
    out.append(f"tests: {len(times)} programs, summed {minutes(total)}")
    alone = [name for name in times if name in serial]
    out.append(f"  run alone (RUN_SERIAL): {len(alone)} programs {minutes(sum(times[n] for n in alone))}")
    private = [name for name in times if name in own_session]
    out.append(f"  in a session of their own: {len(private)} programs {minutes(sum(times[n] for n in private))}")
    out.append(f"slowest {min(top, len(times))} programs:")
    for name, seconds in sorted(times.items(), key=lambda item: (-item[1], item[0]))[:top]:
        mark = " (alone)" if name in serial else " (own session)" if name in own_session else ""
        out.append(f"  {seconds:8.1f} s  {name}{mark}")
    return out


def main(argv=None, outputs_of=current_outputs):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    default_build = os.environ.get("QUORL_BUILD_DIR") or os.path.join(
        os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "build")
    parser.add_argument("build", nargs="?", default=default_build, help="the build folder")
    parser.add_argument("--top", type=int, default=15, help="how many of the slowest to list (default: 15)")
    args = parser.parse_args(argv)
    log = os.path.join(args.build, ".ninja_log")
    try:
        with open(log, encoding="utf-8", errors="replace") as f:
            steps = read_ninja_log(f.read())
    except OSError:
        print(f"build_cost: {log} cannot be read: build the tree with Ninja first", file=sys.stderr)
        return 2
    except ValueError as error:
        print(f"build_cost: {log}: {error}", file=sys.stderr)
        return 2
    lines = []
    known = outputs_of(args.build)
    if known is not None:
        kept = [step for step in steps if any(output in known for output in step.outputs)]
        if len(kept) != len(steps):
            lines.append(f"(left out: {len(steps) - len(kept)} steps of outputs the build no longer makes)")
        steps = kept
    lines += report_build(steps, args.top)
    test_log = os.path.join(args.build, "Testing", "Temporary", "LastTest.log")
    if os.path.exists(test_log):
        with open(test_log, encoding="utf-8", errors="replace") as f:
            times = read_test_log(f.read())
        lines += [""] + report_tests(times, serial_tests(args.build), args.top, own_session_tests(args.build))
    else:
        lines += ["", "tests: no ctest run recorded in this build folder"]
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
