#!/usr/bin/env bash
# Reads a diagnostics archive back with Debian's unzip and with libarchive's bsdtar and compares
# every entry byte for byte with the file it came from. The archive is made under Wine by quorl_zip_fixture.exe.
#
#   zip_unzip_check.sh <path of quorl_zip_fixture.exe>
#
# Runs from ctest inside scripts/test.sh, which has exported WINEPREFIX and started a wineserver.
set -euo pipefail

fail() { echo "zip_unzip_check: FAIL: $*" >&2; exit 1; }

(($# == 1)) || fail "usage: $0 <quorl_zip_fixture.exe>"
fixture="$1"
[[ -f "$fixture" ]] || fail "fixture program $fixture does not exist"
[[ -n "${WINEPREFIX:-}" ]] || fail "WINEPREFIX is not set; run the tests through scripts/test.sh"
for tool in wine winepath unzip zipinfo bsdtar cmp; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/lib/common.sh installs it)"
done

# Entry names are UTF-8 and the DOS time is local time: make both mean the same on every machine.
export LC_ALL=C.UTF-8 TZ=UTC

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

win_work="$(winepath -w "$work" 2>/dev/null)" || fail "winepath cannot map $work"
status=0
wine "$fixture" "$win_work" </dev/null || status=$?
((status == 0)) || fail "the fixture program exited with $status"

package="$work/package"
archive="$package/Quorl-diagnostics.zip"
[[ -f "$archive" ]] || fail "no archive at $archive"
[[ -s "$work/expected-names.txt" ]] || fail "the fixture wrote no list of names"

# 1. unzip's own integrity test: every header parses and every CRC-32 matches.
unzip -t "$archive" >"$work/test.txt" 2>&1 || { cat "$work/test.txt" >&2; fail "unzip -t rejected the archive"; }
grep -q "^No errors detected" "$work/test.txt" || { cat "$work/test.txt" >&2; fail "unzip -t found errors"; }

# 2. The package folder holds exactly the files the fixture listed, so the list is the truth.
mapfile -t expected <"$work/expected-names.txt"
(cd "$package" && find . -type f ! -path ./Quorl-diagnostics.zip -printf '%P\n' | LC_ALL=C sort) >"$work/on-disk.txt"
if ! LC_ALL=C sort "$work/expected-names.txt" | cmp -s - "$work/on-disk.txt"; then
  diff <(LC_ALL=C sort "$work/expected-names.txt") "$work/on-disk.txt" >&2 || true
  fail "the package folder does not hold exactly the fixture's files"
fi
count=${#expected[@]}
((count > 0)) || fail "the fixture listed no files"

# 3. Every entry is stored (not deflated), dated 1980-01-01 00:00:00 and as long as its file.
mapfile -t listing < <(zipinfo -T -s "$archive" | grep -a -E '^-')
((${#listing[@]} == count)) || fail "zipinfo lists ${#listing[@]} entries, the fixture wrote $count files"
for ((i = 0; i < count; i++)); do
  size="$(stat -c %s "$package/${expected[i]}")"
  [[ "${listing[i]}" =~ \ ([0-9]+)\ [a-z-]+\ stor\ 19800101\.000000\  ]] ||
    fail "entry $i (${expected[i]}) is not stored with the fixed time: ${listing[i]}"
  ((BASH_REMATCH[1] == size)) || fail "entry $i (${expected[i]}) holds ${BASH_REMATCH[1]} bytes, the file $size"
done

# 4. unzip's data, all entries piped out in archive order, is the files' bytes in that order;
#    with the sizes above, that is every entry byte for byte.
unzip -p "$archive" >"$work/all-entries.bin" || fail "unzip -p could not read the entries"
for name in "${expected[@]}"; do cat "$package/$name"; done >"$work/all-files.bin"
cmp "$work/all-entries.bin" "$work/all-files.bin" || fail "unzip -p output differs from the files"

# 5. unzip extracts every entry; each extracted file equals its source byte for byte. Info-ZIP
#    unzip 6.0 reads names of archives made on a FAT host (version made by 20) in the OEM code
#    page even when flag bit 11 says UTF-8, and cleans the result differently when listing and
#    extracting. So entries with ASCII names are compared by name, the others by their contents
#    as a set, and step 6 checks every name with a reader that honours the flag.
mapfile -t unzip_names < <(zipinfo -1 "$archive")
((${#unzip_names[@]} == count)) || fail "zipinfo -1 lists ${#unzip_names[@]} names for $count files"
mkdir "$work/unzip"
unzip -q "$archive" -d "$work/unzip" || fail "unzip could not extract the archive"
: >"$work/ascii-names.txt"
: >"$work/other-sources.txt"
for ((i = 0; i < count; i++)); do
  name="${expected[i]}"
  if LC_ALL=C grep -q '^[ -~]*$' <<<"$name"; then
    [[ "${unzip_names[i]}" == "$name" ]] || fail "unzip names entry $i '${unzip_names[i]}', expected '$name'"
    cmp "$work/unzip/$name" "$package/$name" || fail "unzip extracted $name differently"
    echo "$name" >>"$work/ascii-names.txt"
  else
    sha256sum <"$package/$name" >>"$work/other-sources.txt"
  fi
done
: >"$work/other-extracted.txt"
while IFS= read -r -d '' file; do
  stamp="$(date -r "$work/unzip/$file" '+%Y-%m-%d %H:%M:%S')"
  [[ "$stamp" == "1980-01-01 00:00:00" ]] || fail "unzip dated $file $stamp"
  grep -qxF -- "$file" "$work/ascii-names.txt" || sha256sum <"$work/unzip/$file" >>"$work/other-extracted.txt"
done < <(cd "$work/unzip" && find . -type f -printf '%P\0')
others="$(wc -l <"$work/other-sources.txt")"
if ! cmp -s <(sort "$work/other-sources.txt") <(sort "$work/other-extracted.txt"); then
  fail "the $others entries with non-ASCII names were not extracted by unzip with their exact bytes"
fi
echo "zip_unzip_check: unzip: $((count - others)) entries compared by name, $others with non-ASCII names by content"

# 6. libarchive honours the UTF-8 flag: its names are exactly the fixture's, in order, and what
#    it extracts under those names equals the files.
bsdtar -tf "$archive" >"$work/bsdtar-names.txt" || fail "bsdtar cannot list the archive"
if ! cmp -s "$work/bsdtar-names.txt" "$work/expected-names.txt"; then
  diff "$work/expected-names.txt" "$work/bsdtar-names.txt" >&2 || true
  fail "the archive's UTF-8 entry names or their order differ from the fixture's files"
fi
mkdir "$work/bsdtar"
bsdtar -xf "$archive" -C "$work/bsdtar" || fail "bsdtar could not extract the archive"
for name in "${expected[@]}"; do
  cmp "$work/bsdtar/$name" "$package/$name" || fail "bsdtar extracted $name differently"
done
extracted_count="$(find "$work/bsdtar" -type f | wc -l)"
((extracted_count == count)) || fail "bsdtar extracted $extracted_count files for $count entries"

echo "zip_unzip_check: all $count entries read back byte for byte by unzip and bsdtar"
