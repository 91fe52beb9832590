#!/usr/bin/env python3
"""Fails when a program of the build imports a function that stops it loading on some systems.

CopyFile2, FindFirstFileNameW and ReadDirectoryChangesExW are missing from the kernel32 of older
systems and of Wine: a program whose import table names one of them is refused by the loader before
its first line runs. The code binds them at run time (GetProcAddress) instead; this check reads the
import tables of every .exe under the build folder with objdump -p and lists each program that
names one of them anyway.

    check_imports.py OBJDUMP BUILD_FOLDER

Exits with 1 when a program imports one of the functions, 2 when the folder holds no program or
objdump cannot read one.
"""

import os
import re
import subprocess
import sys

FORBIDDEN = ("CopyFile2", "FindFirstFileNameW", "ReadDirectoryChangesExW")

# Folders of a build that hold no programs of ours and can be very large.
SKIPPED_FOLDERS = {"wineprefix", "winehome", "wineslots", "_deps", "Testing", "CMakeFiles"}

DLL_LINE = re.compile(r"^\s*DLL Name:\s*(\S+)")
# An entry of a table: the address of its name, the hint and the name ("\t1a2b8\t  512  CopyFile2").
ENTRY_LINE = re.compile(r"^\s+[0-9a-fA-F]+\s+[0-9]+\s+(\S+)\s*$")


def static_imports(dump):
    """(dll, function) pairs of the ordinary import tables in `objdump -p` text; the delay-load
    tables, which the loader does not resolve at start, are not read."""
    pairs = []
    inside = False
    dll = None
    for line in dump.splitlines():
        if line.startswith("The Import Tables"):
            inside = True
            dll = None
            continue
        if inside and line.startswith("The ") and not line.startswith("The Import Tables"):
            inside = False
            continue
        if not inside:
            continue
        match = DLL_LINE.match(line)
        if match:
            dll = match.group(1)
            continue
        match = ENTRY_LINE.match(line)
        if match and dll is not None:
            pairs.append((dll, match.group(1)))
    return pairs


def forbidden_imports(dump):
    return sorted({(dll, name) for dll, name in static_imports(dump) if name in FORBIDDEN})


def find_programs(build):
    programs = []
    for folder, subfolders, files in os.walk(build):
        subfolders[:] = [d for d in subfolders if d not in SKIPPED_FOLDERS]
        programs.extend(os.path.join(folder, f) for f in files if f.lower().endswith(".exe"))
    return sorted(programs)


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[0], file=sys.stderr)
        print("usage: check_imports.py OBJDUMP BUILD_FOLDER", file=sys.stderr)
        return 2
    objdump, build = argv[1], argv[2]
    programs = find_programs(build)
    if not programs:
        print(f"no programs under {build}", file=sys.stderr)
        return 2
    failures = 0
    for program in programs:
        run = subprocess.run([objdump, "-p", program], capture_output=True, text=True, errors="replace")
        if run.returncode != 0:
            print(f"{program}: objdump failed: {run.stderr.strip()}", file=sys.stderr)
            return 2
        for dll, name in forbidden_imports(run.stdout):
            print(f"{os.path.relpath(program, build)}: imports {name} from {dll}; bind it with GetProcAddress")
            failures += 1
    print(f"{len(programs)} programs read, {failures} forbidden imports")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
