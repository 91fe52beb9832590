#!/usr/bin/env python3
"""Runs the pinyin reading table's generator on altered copies of Unihan's reading file and of the
supplement: each alteration must stop it with a message that says what is wrong, and a reading
that Unihan gives a private-use point must not reach the table.

usage: pinyin_readings_check.py <cmake> <generator> <Unihan_Readings.txt.bz2> <bzip2> <supplement>
"""
import bz2
import re
import subprocess
import sys
import tempfile
import unittest
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

CMAKE, GENERATOR, UNIHAN, BZIP2, SUPPLEMENT = (sys.argv[1:6] if len(sys.argv) >= 6 else [None] * 5)


def unihan_text():
    with bz2.open(UNIHAN, "rt", encoding="utf-8") as source:
        return source.read()


def run_generator(folder, extra_lines, supplement_text):
    """The generator's exit code, its messages with the line breaks CMake adds taken out, and the
    table it wrote (empty when it stopped)."""
    folder = Path(folder)
    (folder / "in.txt.bz2").write_bytes(
        bz2.compress((unihan_text() + "".join(line + "\n" for line in extra_lines)).encode("utf-8"), 1))
    (folder / "supplement.txt").write_text(supplement_text, encoding="utf-8")
    table = folder / "table.inc"
    run = subprocess.run(
        [CMAKE, f"-DINPUT={folder / 'in.txt.bz2'}", f"-DBZIP2={BZIP2}", f"-DWORK={folder / 'work.txt'}",
         f"-DSUPPLEMENT={folder / 'supplement.txt'}", f"-DOUTPUT={table}", "-P", GENERATOR],
        capture_output=True, text=True, encoding="utf-8", check=False)
    messages = " ".join((run.stdout + run.stderr).split())
    return run.returncode, messages, table.read_text(encoding="utf-8") if table.exists() else ""


def table_entry(table, code_point):
    """The 16-bit entry the generated table holds for a code point."""
    ranges = [(int(first, 16), int(last, 16), int(offset))
              for first, last, offset in re.findall(r"\{0x([0-9A-F]+), 0x([0-9A-F]+), (\d+)\}", table)]
    entries = table.split("kGeneratedEntries[kGeneratedEntryCount] = {", 1)[1]
    values = [int(v) for v in re.findall(r"\d+", entries)]
    for first, last, offset in ranges:
        if first <= code_point <= last:
            return values[offset + code_point - first]
    return None


ELEVEN = " ".join(f"0001.0{n:02d}:{s}" for n, s in enumerate(
    ["ba", "bai", "ban", "bang", "bao", "bei", "ben", "beng", "bi", "bian", "biao"]))

# Each case: a name, lines appended to Unihan's file, the supplement, and what the generator must
# say (None: it must succeed).
CASES = [
    ("a tone mark the generator cannot map", ["U+9FA0\tkMandarin\tyu\u0303e"], None, "cannot map"),
    ("more than ten readings", [f"U+9FA1\tkXHC1983\t{ELEVEN}"], None, "has 12 readings"),
    ("a telling character reads otherwise", ["U+4E2D\tkXHC1983\t1513.060*:zh\u0101ng"], None,
     'U+4E2D reads "zhang, zhong" where "zhong" was expected'),
    ("a syllable Unihan 15.0 does not have", ["U+9FA2\tkMandarin\tqz\u00e9"], None,
     "423 distinct syllables where Unihan 15.0 gives 422, so "),
    ("a supplement line without its source", [], "U+3007 ling xing yuan |\n", "U+3007 names no source"),
    ("a supplement line whose character does not read", [], "U+E817 =U+20089 | GB 18030-2005\n",
     "U+20089, which Unihan does not read"),
    ("a supplement line that is neither letters nor a code point", [], "U+3007 l1ng | a source\n",
     "which is neither toneless letters nor =U+ and a code point"),
    ("a private-use point that Unihan would read", ["U+E817\tkMandarin\tzu\u01d2"], None, None),
]


class GeneratorStops(unittest.TestCase):
    def test_each_alteration(self):
        supplement = Path(SUPPLEMENT).read_text(encoding="utf-8")
        with tempfile.TemporaryDirectory() as root:
            def one(case):
                name, lines, own_supplement, _ = case
                folder = Path(root) / str(CASES.index(case))
                folder.mkdir()
                return run_generator(folder, lines, own_supplement if own_supplement is not None else supplement)

            # Each run reads the whole file; three at a time keep the check short on a shared machine.
            with ThreadPoolExecutor(max_workers=3) as pool:
                results = list(pool.map(one, CASES))
        for (name, _, _, expected), (code, messages, table) in zip(CASES, results):
            with self.subTest(name):
                if expected is None:
                    self.assertEqual(code, 0, messages)
                    self.assertEqual(table_entry(table, 0xE817), 0xFFFF)
                    self.assertNotEqual(table_entry(table, 0xE816), 0xFFFF)
                    self.assertNotEqual(table_entry(table, 0x3007), 0xFFFF)
                else:
                    self.assertNotEqual(code, 0, messages)
                    self.assertIn("Pinyin reading table: ", messages)
                    self.assertIn(expected, messages)
                    self.assertEqual(table, "")


if __name__ == "__main__":
    if None in (CMAKE, GENERATOR, UNIHAN, BZIP2, SUPPLEMENT):
        sys.exit(__doc__)
    sys.dont_write_bytecode = True
    unittest.main(argv=sys.argv[:1])
