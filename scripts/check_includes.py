#!/usr/bin/env python3
"""Checks every quoted include of the product against the include rules.

The rules file splits the product into units (folders) and says, for each unit, which
other units its files may include and why. Keeping that in one checked file means a
layering mistake shows up as a failing check with its reason, not as a tangle found
months later. Usage:

    python3 scripts/check_includes.py [--root DIR] [--rules FILE]

Exit status: 0 when every include obeys the rules, 1 when there is any problem (one
line each on stdout), 2 when the rules file cannot be read or is malformed.
"""
import argparse
import os
import re
import sys
from dataclasses import dataclass, field

SOURCE_SUFFIXES = {".h", ".hpp", ".c", ".cpp", ".inc", ".rc"}
# Top-level folders that hold no product code, so their files are neither checked nor units.
NOT_PRODUCT = {"tests", "bench", "cmake", "scripts"}
# The product must build without its tests and benchmarks, so no rule can let it include them.
NEVER_INCLUDED = ("tests", "bench")
NEVER_INCLUDED_WORDS = "the product never includes tests/ or bench/"


class RulesError(Exception):
    def __init__(self, line, message):
        super().__init__(message)
        self.line = line
        self.message = message


@dataclass
class Unit:
    folder: str
    line: int
    may: list = field(default_factory=list)
    may_line: int = 0
    rule: str = ""


@dataclass
class AllowedInclude:
    file: str
    header: str
    reason: str
    line: int


@dataclass
class Rules:
    units: dict = field(default_factory=dict)
    allowed: list = field(default_factory=list)
    generated: set = field(default_factory=set)


def _clean_path(text):
    return os.path.normpath(text).replace(os.sep, "/").strip("/")


def _is_plain_relative(path):
    return path not in ("", ".") and not path.startswith("../") and path != ".." and not os.path.isabs(path)


def read_rules(text):
    """Reads the rules file's text; raises RulesError with the line number of the first fault."""
    rules = Rules()
    unit = None

    def close_unit():
        # A rule line is what a developer reads when the check fails, so every unit needs one.
        if unit is not None and not unit.rule:
            raise RulesError(unit.line, f"unit {unit.folder} has no rule: line")

    for number, raw in enumerate(text.splitlines(), 1):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        owned = re.match(r"(may|rule):(.*)$", line)
        if owned:
            key, value = owned.group(1), owned.group(2).strip()
            if unit is None:
                raise RulesError(number, f"{key}: outside a unit")
            if key == "may":
                if unit.may_line:
                    raise RulesError(number, f"second may: line in unit {unit.folder}")
                unit.may = [name if name == "*" else _clean_path(name) for name in value.split()]
                unit.may_line = number
            else:
                if unit.rule:
                    raise RulesError(number, f"second rule: line in unit {unit.folder}")
                if not value:
                    raise RulesError(number, f"empty rule: line in unit {unit.folder}")
                unit.rule = value
            continue
        directive, _, rest = line.replace("\t", " ").partition(" ")
        rest = rest.strip()
        close_unit()
        unit = None
        if directive == "unit":
            folder = _clean_path(rest) if rest else ""
            if len(rest.split()) != 1 or not _is_plain_relative(folder) or folder == "*":
                raise RulesError(number, "a unit is written 'unit <folder>' with one folder below the root")
            if folder in rules.units:
                raise RulesError(number, f"unit {folder} is declared twice (first on line {rules.units[folder].line})")
            unit = rules.units[folder] = Unit(folder, number)
        elif directive == "exception":
            parts = re.match(r"(\S+)\s*->\s*([^\s:]+)\s*(:?)(.*)$", rest)
            if not parts:
                raise RulesError(number, "an exception is written 'exception <file> -> <header>: <reason>'")
            if not parts.group(3) or not parts.group(4).strip():
                raise RulesError(number, "an exception needs a reason after a colon")
            header = _clean_path(parts.group(2))
            if header.split("/")[0] in NEVER_INCLUDED:
                raise RulesError(number, f"no exception can allow {header}: {NEVER_INCLUDED_WORDS}")
            rules.allowed.append(AllowedInclude(_clean_path(parts.group(1)), header, parts.group(4).strip(), number))
        elif directive == "generated":
            if len(rest.split()) != 1:
                raise RulesError(number, "a generated file is written 'generated <name>'")
            rules.generated.add(rest)
        else:
            raise RulesError(number, f"unknown directive '{directive}'")
    close_unit()
    for declared in rules.units.values():
        for name in declared.may:
            if name != "*" and name not in rules.units:
                raise RulesError(declared.may_line, f"may: names {name}, which is not a unit")
    return rules


RAW_PREFIXES = {"R", "LR", "uR", "UR", "u8R"}
RAW_OPENING = re.compile(r'"([^()\\\s"]{0,16})\(')


class CodeReader:
    """Turns source lines into the text the preprocessor sees: comments become a space.

    It keeps its state between lines because block comments and raw strings span lines.
    String and character literals are copied through so that a "/*" inside one does not
    open a comment; a raw string's body is dropped, since no line inside it is a directive.
    """

    def __init__(self):
        self.in_comment = False
        self.raw_end = None

    def code_of(self, line):
        out = []
        i, n = 0, len(line)
        while i < n:
            if self.in_comment or self.raw_end:
                end_mark = "*/" if self.in_comment else self.raw_end
                end = line.find(end_mark, i)
                if end < 0:
                    break
                out.append(" " if self.in_comment else '"')
                self.in_comment, self.raw_end = False, None
                i = end + len(end_mark)
                continue
            c = line[i]
            if line.startswith("//", i):
                break
            if line.startswith("/*", i):
                self.in_comment = True
                i += 2
                continue
            j = i + 1
            if c.isalpha() or c == "_":
                while j < n and (line[j].isalnum() or line[j] == "_"):
                    j += 1
                raw = RAW_OPENING.match(line, j)
                if line[i:j] in RAW_PREFIXES and raw:
                    self.raw_end = ")" + raw.group(1) + '"'
                    out.append(line[i:j] + '"')
                    i = raw.end()
                    continue
            elif c.isdigit():
                # A number token may hold digit separators (1'000), which are not quotes.
                while j < n and (line[j].isalnum() or line[j] in "_." or
                                 (line[j] == "'" and j + 1 < n and line[j + 1].isalnum())):
                    j += 1
            elif c in "\"'":
                while j < n and line[j] != c:
                    j += 2 if line[j] == "\\" else 1
                j = min(j + 1, n)
            out.append(line[i:j])
            i = j
        return "".join(out)


DIRECTIVE = re.compile(r"\s*#\s*(\w+)(.*)$")
QUOTED = re.compile(r'\s*"([^"]*)"')


def quoted_includes(lines):
    """Yields (line number, include text) for each quoted include the compiler could read.

    Only a branch whose condition is the literal 0 is known to be dead. Every other
    conditional branch counts, because some configuration of the build compiles it.
    """
    reader = CodeReader()
    live = []  # one entry per open conditional: whether its current branch can be compiled
    for number, line in enumerate(lines, 1):
        directive = DIRECTIVE.match(reader.code_of(line))
        if not directive:
            continue
        name, rest = directive.group(1), directive.group(2).strip()
        if name in ("if", "ifdef", "ifndef"):
            live.append(not (name == "if" and rest == "0"))
        elif name == "elif" and live:
            live[-1] = rest != "0"
        elif name == "else" and live:
            live[-1] = True
        elif name == "endif" and live:
            live.pop()
        elif name == "include" and all(live):
            quoted = QUOTED.match(rest)
            if quoted:
                yield number, quoted.group(1)


def product_files(root):
    """Lists the product's source files, relative to the root with forward slashes, sorted."""
    found = []
    for folder, subfolders, files in os.walk(root):
        relative = os.path.relpath(folder, root).replace(os.sep, "/")
        at_top = relative == "."
        subfolders[:] = [d for d in subfolders if not d.startswith(".") and not (
            at_top and (d in NOT_PRODUCT or d.startswith("build")))]
        for name in files:
            if os.path.splitext(name)[1].lower() in SOURCE_SUFFIXES:
                found.append(name if at_top else f"{relative}/{name}")
    return sorted(found)


def unit_of(path, units):
    """Returns the deepest unit whose folder holds the path, or None."""
    best = None
    for folder in units:
        if path.startswith(folder + "/") and (best is None or len(folder) > len(best)):
            best = folder
    return best


def resolve(root, including, text):
    """Finds a quoted include as the compiler does: next to the including file, then at the root."""
    for base in (os.path.dirname(including), ""):
        candidate = os.path.normpath(os.path.join(root, base, text))
        if os.path.isfile(candidate):
            return os.path.relpath(candidate, root).replace(os.sep, "/")
    return None


def read_lines(path):
    with open(path, "rb") as source:
        data = source.read()
    # Resource scripts are often saved as UTF-16 by Windows editors.
    if data.startswith((b"\xff\xfe", b"\xfe\xff")):
        return data.decode("utf-16", errors="replace").splitlines()
    return data.decode("utf-8-sig", errors="replace").splitlines()


def check(root, rules, rules_name):
    """Returns (problems, number of files, number of includes) for the tree at root."""
    problems = []
    exceptions = {(allowed.file, allowed.header) for allowed in rules.allowed}
    used = set()
    already_allowed = set()
    files = product_files(root)
    include_count = 0
    for path in files:
        unit = unit_of(path, rules.units)
        if unit is None:
            problems.append(f"{path}: not in any unit of the rules")
        for number, text in quoted_includes(read_lines(os.path.join(root, path))):
            include_count += 1
            target = resolve(root, path, text)
            if target is None:
                if text not in rules.generated:
                    problems.append(f'{path}:{number}: includes "{text}", which does not exist')
                continue
            if unit is None:
                continue
            rule = rules.units[unit]
            against = f'{path}:{number}: includes "{text}" ({target}), against the rule of {unit}: {rule.rule}'
            if target.split("/")[0] in NEVER_INCLUDED:
                problems.append(f"{against}; {NEVER_INCLUDED_WORDS}")
                continue
            target_unit = unit_of(target, rules.units)
            if target_unit is not None and (target_unit == unit or target_unit in rule.may or "*" in rule.may):
                already_allowed.add((path, target))
                continue
            if (path, target) in exceptions:
                used.add((path, target))
                continue
            problems.append(against)
    for allowed in rules.allowed:
        key = (allowed.file, allowed.header)
        if key in used:
            continue
        # An exception that no longer excuses anything would hide the next real breach of the same pair.
        why = "the rules allow that include anyway" if key in already_allowed else "no such include"
        problems.append(f"{rules_name}:{allowed.line}: exception no longer needed: "
                        f"{allowed.file} -> {allowed.header} ({why})")
    return problems, len(files), include_count


def main(argv=None):
    parser = argparse.ArgumentParser(description="Checks the product's includes against the include rules.")
    parser.add_argument("--root", help="the tree to check (default: the repository root)")
    parser.add_argument("--rules", help="the rules file (default: <root>/include_rules.txt)")
    args = parser.parse_args(argv)
    root = os.path.abspath(args.root or os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    rules_path = args.rules or os.path.join(root, "include_rules.txt")
    try:
        with open(rules_path, encoding="utf-8-sig") as rules_file:
            text = rules_file.read()
    except OSError as error:
        print(f"{rules_path}: cannot read the include rules: {error.strerror}", file=sys.stderr)
        return 2
    try:
        rules = read_rules(text)
    except RulesError as error:
        print(f"{rules_path}:{error.line}: {error.message}", file=sys.stderr)
        return 2
    rules_name = os.path.relpath(os.path.abspath(rules_path), root).replace(os.sep, "/")
    if rules_name.startswith("../"):
        rules_name = rules_path
    problems, file_count, include_count = check(root, rules, rules_name)
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print(f"include rules: {file_count} files, {include_count} includes checked, no violations")
    return 0


if __name__ == "__main__":
    sys.exit(main())
