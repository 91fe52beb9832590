#!/usr/bin/env python3
"""Checks the import-table reader on objdump texts of the kind mingw's objdump prints."""
import sys
import unittest
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
sys.dont_write_bytecode = True
sys.path.insert(0, str(REPO / "scripts"))
import check_imports  # noqa: E402

DUMP = """
The Data Directory
Entry 1 0000000000a3c000 00001234 Import Directory [parts of .idata]

There is an import table in .idata at 0x140a3c000

The Import Tables (interpreted .idata section contents)
 vma:            Hint    Time      Forward  DLL       First
                 Table   Stamp     Chain    Name      Thunk
 00a3c000       00a3c1e0 00000000 00000000 00a3e1a0 00a3c8c8

\tDLL Name: KERNEL32.dll
\tvma:  Hint/Ord Member-Name Bound-To
\ta3cf30\t  172  CloseHandle
\ta3cf40\t  213  {kernel}

\tDLL Name: USER32.dll
\tvma:  Hint/Ord Member-Name Bound-To
\ta3d100\t  600  MessageBoxW

The Delay Import Tables
\tDLL Name: KERNEL32.dll
\ta3e000\t    0  FindFirstFileNameW

The Export Tables (interpreted .edata section contents)
\t[   0] +base[   1] 0000 CopyFile2
"""


class ImportTableTest(unittest.TestCase):
    def dump_with(self, name):
        return DUMP.replace("{kernel}", name)

    def test_forbidden_names_in_the_import_table_are_found(self):
        for name in check_imports.FORBIDDEN:
            with self.subTest(name=name):
                self.assertEqual(check_imports.forbidden_imports(self.dump_with(name)), [("KERNEL32.dll", name)])

    def test_ordinary_imports_pass(self):
        dump = self.dump_with("CopyFileExW")
        self.assertEqual(check_imports.forbidden_imports(dump), [])
        self.assertIn(("USER32.dll", "MessageBoxW"), check_imports.static_imports(dump))

    def test_delay_imports_and_exports_are_not_import_table_entries(self):
        # FindFirstFileNameW sits only in the delay-load table and CopyFile2 only among the exports.
        names = [name for _, name in check_imports.static_imports(self.dump_with("CopyFileExW"))]
        self.assertNotIn("FindFirstFileNameW", names)
        self.assertNotIn("CopyFile2", names)
        self.assertEqual(names, ["CloseHandle", "CopyFileExW", "MessageBoxW"])


if __name__ == "__main__":
    unittest.main()
