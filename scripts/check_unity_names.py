#!/usr/bin/env python3
"""Finds functions that two sources of one unity unit both keep to themselves.

The libraries and test programs compile several sources as one unit (CMake's UNITY_BUILD writes
Unity/unity_N_cxx.cxx files that include them). A helper function that two of those sources define
in their anonymous namespaces, or as static, then lives in one scope: when both have the same
parameters the compiler stops, but when they differ they become overloads, and a call in one file
may quietly pick the other file's helper. Types, aliases and variables need no check: two of one
name either are the same or stop the compiler.

    check_unity_names.py BUILD_FOLDER

Exits with 1 when two sources of a unit keep a function of one name, 2 when the folder holds no
unity units.
"""

import argparse
import os
import re
import sys
from collections import defaultdict

# Folders of a build that hold no compiled sources of ours and can be very large.
SKIPPED_FOLDERS = {"wineprefix", "winehome", "_deps", "Testing"}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
IDENT = re.compile(r"[A-Za-z_]\w*")
KEYWORDS = {
    "const", "constexpr", "consteval", "constinit", "inline", "static", "extern", "thread_local",
    "volatile", "mutable", "unsigned", "signed", "typename", "template", "struct", "class", "enum",
    "union", "using", "operator", "noexcept", "decltype", "return", "if", "for", "while", "switch",
    "sizeof", "alignas", "CALLBACK", "WINAPI",
}


def find_units(build):
    units = []
    for folder, subfolders, files in os.walk(build):
        subfolders[:] = [d for d in subfolders if d not in SKIPPED_FOLDERS]
        if os.path.basename(folder) != "Unity":
            continue
        units.extend(os.path.join(folder, f) for f in sorted(files) if re.fullmatch(r"unity_\d+_cxx\.cxx", f))
    return sorted(units)


def strip_code(text):
    """The text with comments, string and character literals and preprocessor lines blanked, so
    that braces and names inside them count for nothing. Line breaks are kept."""
    out = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c == "#":
            # A preprocessor line, with its continuations.
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    out.append("\n")
                    i += 2
                    continue
                i += 1
            continue
        if c == "/" and text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
            continue
        if c == "/" and text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append("\n" * text.count("\n", i, end))
            i = end
            continue
        raw = re.match(r'(?:u8|u|U|L)?R"([^(\s]*)\(', text[i:i + 40])
        if raw and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            close = ")" + raw.group(1) + '"'
            end = text.find(close, i + raw.end())
            end = n if end < 0 else end + len(close)
            out.append('""' + "\n" * text.count("\n", i, end))
            i = end
            continue
        if c in "\"'":
            # A digit separator (1'000) is no literal; a prefixed one (L'0') is.
            if c == "'" and i + 1 < n and text[i + 1].isalnum():
                word = re.search(r"[\w']*$", text[max(0, i - 40):i]).group(0)
                if word[:1].isdigit():
                    out.append(c)
                    i += 1
                    continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
            continue
        out.append(c)
        line_start = c == "\n" or (line_start and c in " \t")
        i += 1
    return "".join(out)


def function_name(statement):
    """The name of the function a namespace-scope declaration or definition introduces, or None
    for anything else."""
    text = " ".join(statement.split())
    text = re.sub(r"^template\s*<.*?>\s*", "", text)
    text = re.sub(r"\[\[.*?\]\]\s*", "", text)
    if re.match(r"(?:struct|class|enum|union|using|namespace|static_assert|extern \")\b", text):
        return None
    # A function: the name right before its first parenthesis, outside template brackets.
    depth = 0
    for pos, ch in enumerate(text):
        if ch == "<":
            depth += 1
        elif ch == ">":
            depth = max(0, depth - 1)
        elif depth == 0 and ch in "=[{;":
            break
        elif depth == 0 and ch == "(":
            before = IDENT.findall(text[:pos])
            if not before or before[-1] in KEYWORDS or text[:pos].rstrip().endswith("::" + before[-1]):
                return None
            # A macro at namespace level (a test case, say) is no function of the file.
            if re.fullmatch(r"[A-Z][A-Z0-9_]*", before[-1]):
                return None
            # A name and a parenthesis alone are a macro's use or a constructor call, not a
            # declaration, which has a type before its name.
            if len([w for w in IDENT.findall(text[:pos]) if w not in ("inline", "static")]) < 2:
                return None
            return before[-1]
    return None


def local_names(path):
    """The functions a source keeps to itself: what its anonymous namespaces declare at their own
    level, and what it declares static at namespace level."""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            code = strip_code(f.read())
    except OSError:
        return set()
    names = set()
    stack = []  # 'anon', 'ns' or 'block'
    statement = []
    i, n = 0, len(code)
    while i < n:
        at_namespace_level = all(s != "block" for s in stack)
        m = re.match(r"namespace\s*([\w:]*)\s*\{", code[i:i + 200]) if code[i] == "n" else None
        if m and at_namespace_level and (i == 0 or not (code[i - 1].isalnum() or code[i - 1] == "_")):
            stack.append("ns" if m.group(1) else "anon")
            statement = []
            i += m.end()
            continue
        c = code[i]
        if c == "{":
            if at_namespace_level:
                record(statement, stack, names)
            stack.append("block")
            statement = []
        elif c == "}":
            if stack:
                stack.pop()
            statement = []
        elif c == ";":
            if at_namespace_level:
                record(statement, stack, names)
            statement = []
        elif at_namespace_level:
            statement.append(c)
        i += 1
    return names


def record(statement, stack, names):
    text = "".join(statement).strip()
    if not text:
        return
    in_anonymous = "anon" in stack
    if in_anonymous or re.match(r"(?:\[\[.*?\]\]\s*)?(?:inline\s+)?static\b", text):
        name = function_name(text)
        if name:
            names.add(name)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", help="the build folder")
    args = parser.parse_args()
    units = find_units(args.build)
    if not units:
        print(f"no unity units under {args.build}", file=sys.stderr)
        return 2
    shared = 0
    for unit in units:
        with open(unit, encoding="utf-8", errors="replace") as f:
            sources = INCLUDE.findall(f.read())
        owners = defaultdict(list)
        for source in sources:
            for name in local_names(source):
                owners[name].append(source)
        for name, files in sorted(owners.items()):
            if len(files) > 1:
                shared += 1
                print(f"{os.path.relpath(unit, args.build)}: {name} is defined in " + ", ".join(files))
    print(f"{len(units)} units, {shared} local functions of one name in a unit")
    return 1 if shared else 0


if __name__ == "__main__":
    sys.exit(main())
