#include "index/host/index_config.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace quorl::index {
namespace {

constexpr wchar_t kDefaultFolder[] = L"C:\\ProgramData\\Quorl\\Index";

class ParseIndexConfigTest : public testing::Test {
protected:
    bool Parse(const std::string& bytes, IndexConfig& config, std::wstring* error = nullptr) {
        EXPECT_TRUE(test::WriteBytes(path_, bytes));
        return ParseIndexConfig(path_, kDefaultFolder, config, error);
    }

    test::TempDir dir_;
    std::wstring path_ = dir_.Child(L"index-config.json");
};

TEST_F(ParseIndexConfigTest, AMissingFileGivesTheDefaults) {
    IndexConfig config;
    config.index_path = L"stale";
    config.exclude_system = false;
    EXPECT_TRUE(ParseIndexConfig(dir_.Child(L"none.json"), kDefaultFolder, config, nullptr));
    EXPECT_FALSE(config.load_failed);
    EXPECT_EQ(config.index_path, kDefaultFolder);
    EXPECT_TRUE(config.exclude_system);
    EXPECT_FALSE(config.system_exclusion_groups_present);
    EXPECT_TRUE(ParseIndexConfig(dir_.Child(L"no-folder\\x.json"), kDefaultFolder, config, nullptr))
        << "a missing folder counts as a missing file";
}

TEST_F(ParseIndexConfigTest, ReadsTheMembersTheEngineUses) {
    IndexConfig config;
    ASSERT_TRUE(Parse(R"({
  "version": 3,
  "generation": 0,
  "include_fixed_ntfs": true,
  "include_removable_ntfs": false,
  "index_path": "D:\\Index",
  "excluded_volume_ids": [" \\\\?\\Volume{abc}\\ ", "\\\\?\\VOLUME{ABC}\\"],
  "excluded_paths": ["C:/Temp/", "c:\\temp", "", "D:\\", "C:\\Build\\\\"],
  "exclude_system": true,
  "system_exclusion_groups": ["old","unknown","windows","old"],
  "system_exclusion_known": ["windows","temp","old","programdata","node_modules"]
}
)",
                      config));
    EXPECT_FALSE(config.load_failed);
    EXPECT_EQ(config.version, 3u);
    EXPECT_EQ(config.generation, 1u) << "a value below 1 becomes 1";
    EXPECT_TRUE(config.include_fixed_ntfs);
    EXPECT_FALSE(config.include_removable_ntfs);
    EXPECT_EQ(config.index_path, L"D:\\Index");
    EXPECT_EQ(config.excluded_volume_ids.size(), 1u) << "normalised keys collapse";
    EXPECT_TRUE(config.IsVolumeExcluded(L"\\\\?\\volume{abc}\\"));
    EXPECT_FALSE(config.IsVolumeExcluded(L"\\\\?\\volume{abd}\\"));
    EXPECT_EQ(config.excluded_paths, (std::vector<std::wstring>{L"C:\\Build", L"C:\\Temp", L"D:\\"}))
        << "cleaned, sorted ignoring case, one of each";
    EXPECT_TRUE(config.system_exclusion_groups_present);
    EXPECT_EQ(config.system_exclusion_groups, (std::vector<std::wstring>{L"old", L"windows"}))
        << "known groups once each, in the file's order; the turned-off ones stay off";
    EXPECT_FALSE(config.ExcludesNodeModules());
}

TEST_F(ParseIndexConfigTest, GroupsTheWriterDidNotKnowComeUpInTheirDefaultState) {
    const struct {
        const char* text;
        std::vector<std::wstring> groups;
        bool node_modules;
    } cases[] = {
        {R"({"system_exclusion_groups":["temp"]})", {L"temp", L"node_modules"}, true},
        {R"({"system_exclusion_groups":[],"system_exclusion_known":["windows","temp","old","programdata"]})",
         {L"node_modules"},
         true},
        {R"({"exclude_system":false,"system_exclusion_groups":["node_modules"]})", {L"node_modules"}, false},
        {R"({"exclude_system":"no"})", {L"windows", L"temp", L"old", L"node_modules"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        IndexConfig config;
        ASSERT_TRUE(Parse(c.text, config));
        EXPECT_EQ(config.system_exclusion_groups, c.groups);
        EXPECT_EQ(config.ExcludesNodeModules(), c.node_modules);
        EXPECT_EQ(config.index_path, kDefaultFolder) << "a missing index_path gives the default folder";
    }
}

TEST_F(ParseIndexConfigTest, ADamagedFileFailsAndKeepsTheRecord) {
    const char* const damaged[] = {"", "   ", "[]", "{\"version\":1", "{} {}", "{\"a\":1} x", "\xEF\xBB\xBF\xFF{}"};
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        IndexConfig config;
        config.index_path = L"kept";
        std::wstring error;
        SetLastError(0);
        EXPECT_FALSE(Parse(text, config, &error));
        EXPECT_TRUE(config.load_failed);
        EXPECT_EQ(config.index_path, L"kept");
        EXPECT_TRUE(error == L"索引配置为空或损坏" || error == L"无法读取索引配置");
        EXPECT_NE(GetLastError(), 0u);
    }
}

TEST(IndexConfig, VolumeKeysCompareInTheirNormalisedForm) {
    EXPECT_EQ(NormalizeComparePath(L"  \\\\?\\Volume{aB}\\\t"), L"\\\\?\\VOLUME{AB}\\");
    EXPECT_EQ(NormalizeComparePath(L"drive:c"), L"DRIVE:C");
    EXPECT_EQ(NormalizeComparePath(L"   "), L"");
    IndexConfig config;
    config.excluded_volume_ids.insert(NormalizeComparePath(L"DRIVE:D"));
    EXPECT_TRUE(config.IsVolumeExcluded(L" drive:d"));
    EXPECT_FALSE(config.IsVolumeExcluded(L"DRIVE:E"));
    EXPECT_TRUE(config.ExcludesNodeModules()) << "on by default";
    EXPECT_TRUE(SystemExclusionPaths(config).empty());
}

}  // namespace
}  // namespace quorl::index
