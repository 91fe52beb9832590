/*
 * Runs two path functions over tables of inputs: one brings a path to a single spelling, the other
 * tells from a path's last component whether it names a feed file. Rows share no state, so a new
 * case is just another row. A failure prints the input path of its row.
 */
#include "index/engine/feed_paths.h"

#include <gtest/gtest.h>

#include "tests/support/text.h"

namespace quorl::index {
namespace {

TEST(NormalizeFeedPath, LowerCasesAndDropsPrefixesAndTrailingSeparators) {
    // Slashes count as backslashes, and a UNC prefix shrinks to two backslashes instead of
    // vanishing. A drive root keeps one separator, since "c:" would not name the root.
    const struct {
        const wchar_t* path;
        const wchar_t* normalized;
    } cases[] = {
        {L"C:\\Dir\\", L"c:\\dir"},
        {L"C:\\", L"c:\\"},
        {L"C:/Users/A", L"c:\\users\\a"},
        {L"\\\\?\\UNC\\Server\\Share", L"\\\\server\\share"},
        {L"//?/unc/server/share/", L"\\\\server\\share"},
        {L"\\\\?\\C:\\X\\\\", L"c:\\x"},
        {L"C:\\\\\\", L"c:\\"},
        {L"", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NormalizeFeedPath(c.path), c.normalized) << quorl::test::Narrow(c.path);
    }
}

TEST(IsChangeFeedFile, KnowsTheFeedFilesByTheirLastComponent) {
    // The prefix and a final ".tmp" match in either case, and both separators end a folder name.
    const struct {
        const wchar_t* path;
        bool feed;
    } cases[] = {
        {L"C:\\ProgramData\\Quorl\\Index\\changes-S-1-5-21.bin", true},
        {L"C:\\Index\\CHANGES-s.bin", true},
        {L"C:\\Index/changes-S-1.bin.tmp", true},
        {L"changes-S-1.bin.TMP", true},
        {L"Changes-S-1.bin.Tmp", true},
        {L"\u00E7hanges-S-1.bin", false},  // a first unit above 0x80 goes to the system's compare
        {L"changes-.bin", true},  // twelve units
        {L"changes.bin", false},
        {L"changes-S-1.BIN", false},  // ".bin" is compared exactly
        {L"changes-S-1.bin.old", false},
        {L"changes-S-1.bin.tmpx", false},
        {L"changes-S-1.txt", false},
        {L"changes-S-1.bin\\x", false},
        {L"C:\\changes-S-1.bin\\data", false},
        {L"my-changes-S.bin", false},
        {L"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsChangeFeedFile(c.path), c.feed) << quorl::test::Narrow(c.path);
    }
}

}  // namespace
}  // namespace quorl::index
