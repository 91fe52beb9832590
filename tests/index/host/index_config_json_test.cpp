/*
 * Checks the exact text that a configuration record is written as. The first test compares whole
 * files, so member order, indentation, line ends and escapes are all fixed by it. The other two
 * look for one fragment each: the order of paths that differ only in case, and the escaping of
 * group names. The writer returns a string, so no file is touched.
 */
#include "index/host/index_config_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorl::index {
namespace {

// Leaves the other members at their defaults, so a case shows only what it changes.
IndexConfig WithIndexPath(const wchar_t* path) {
    IndexConfig config;
    config.index_path = path;
    return config;
}

TEST(WriteIndexConfigJson, WritesOneMemberALineInTheFixedLayout) {
    IndexConfig one = WithIndexPath(L"D:\\Index");
    one.version = 3;
    one.generation = 1099511627776;  // 2^40: written as the full unsigned value
    one.include_fixed_ntfs = false;
    one.include_removable_ntfs = false;
    one.excluded_volume_ids.insert(L"\\\\?\\VOLUME{A}\\");
    one.excluded_paths = {L"C:\\Build"};
    one.exclude_system = false;
    one.system_exclusion_groups = {L"programdata"};

    // Volume ids by code units (upper case before lower case), paths ignoring case.
    IndexConfig several = WithIndexPath(L"E:\\I");
    // In code units B (0x42) comes before a (0x61) and b (0x62), so these are written as B, a, b.
    // The paths below ignore case and come out as c:\a, C:\y, d:\x.
    several.excluded_volume_ids = {L"\\\\?\\VOLUME{b}\\", L"\\\\?\\VOLUME{B}\\", L"\\\\?\\VOLUME{a}\\"};
    several.excluded_paths = {L"d:\\x", L"C:\\y", L"c:\\a"};
    several.system_exclusion_groups = {};

    IndexConfig escaped = WithIndexPath(L"C:\\a \"b\"\t\x01\xD83D\xDE00");
    escaped.excluded_paths = {L"C:\\\"q\""};

    // Volume ids and paths take a line per element, while the group lists stay on one line; an
    // empty list is written as []. The known groups are the same five in each case, whatever
    // groups are active, which lets a later load tell a group turned off from one the writer had
    // not heard of.
    const struct {
        const char* what;
        IndexConfig config;
        const wchar_t* text;
    } cases[] = {
        {"all defaults", WithIndexPath(L"C:\\ProgramData\\Quorl\\Index"), LR"({
  "version":1,
  "generation":1,
  "include_fixed_ntfs":true,
  "include_removable_ntfs":true,
  "index_path":"C:\\ProgramData\\Quorl\\Index",
  "excluded_volume_ids":[],
  "excluded_paths":[],
  "exclude_system":true,
  "system_exclusion_groups":["windows","temp","old","node_modules"],
  "system_exclusion_known":["windows","temp","old","programdata","node_modules"]
}
)"},
        {"one element each", one, LR"({
  "version":3,
  "generation":1099511627776,
  "include_fixed_ntfs":false,
  "include_removable_ntfs":false,
  "index_path":"D:\\Index",
  "excluded_volume_ids":[
    "\\\\?\\VOLUME{A}\\"
  ],
  "excluded_paths":[
    "C:\\Build"
  ],
  "exclude_system":false,
  "system_exclusion_groups":["programdata"],
  "system_exclusion_known":["windows","temp","old","programdata","node_modules"]
}
)"},
        {"several elements, sorted", several, LR"({
  "version":1,
  "generation":1,
  "include_fixed_ntfs":true,
  "include_removable_ntfs":true,
  "index_path":"E:\\I",
  "excluded_volume_ids":[
    "\\\\?\\VOLUME{B}\\",
    "\\\\?\\VOLUME{a}\\",
    "\\\\?\\VOLUME{b}\\"
  ],
  "excluded_paths":[
    "c:\\a",
    "C:\\y",
    "d:\\x"
  ],
  "exclude_system":true,
  "system_exclusion_groups":[],
  "system_exclusion_known":["windows","temp","old","programdata","node_modules"]
}
)"},
        {"escaped strings", escaped, LR"({
  "version":1,
  "generation":1,
  "include_fixed_ntfs":true,
  "include_removable_ntfs":true,
  "index_path":"C:\\a \"b\"\t\u0001\ud83d\ude00",
  "excluded_volume_ids":[],
  "excluded_paths":[
    "C:\\\"q\""
  ],
  "exclude_system":true,
  "system_exclusion_groups":["windows","temp","old","node_modules"],
  "system_exclusion_known":["windows","temp","old","programdata","node_modules"]
}
)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WriteIndexConfigJson(c.config), c.text);
    }
    // Sorting has to work on a copy, because the writer must not reorder the caller's record.
    EXPECT_EQ(several.excluded_paths, (std::vector<std::wstring>{L"d:\\x", L"C:\\y", L"c:\\a"}))
        << "the record keeps its own order";
}

TEST(WriteIndexConfigJson, PathsThatDifferOnlyInCaseKeepTheRecordsOrder) {
    IndexConfig config = WithIndexPath(L"C:\\I");
    // C:\A and c:\a are equal when case is ignored, so only a stable sort keeps C:\A first, as it
    // stands here; c:\b moves from first to last.
    config.excluded_paths = {L"c:\\b", L"C:\\A", L"c:\\a"};
    const std::wstring text = WriteIndexConfigJson(config);
    EXPECT_NE(text.find(L"[\n    \"C:\\\\A\",\n    \"c:\\\\a\",\n    \"c:\\\\b\"\n  ]"), std::wstring::npos) << text;
}

// A group name is written between quotes as stored; one that holds a quote would end its string
// early and leave a file no load accepts, so it is escaped like every other string.
TEST(WriteIndexConfigJson, AGroupNameNeverBreaksTheFile) {
    IndexConfig config = WithIndexPath(L"C:\\I");
    // The writer does not filter names it does not know, so the odd one reaches the file. Groups
    // keep the record's order and are not sorted.
    config.system_exclusion_groups = {L"temp", L"a\"b"};
    const std::wstring text = WriteIndexConfigJson(config);
    EXPECT_NE(text.find(L"  \"system_exclusion_groups\":[\"temp\",\"a\\\"b\"],\n"), std::wstring::npos) << text;
}

}  // namespace
}  // namespace quorl::index
