/*
 * Checks how the index configuration is parsed, loaded and saved. The first fixture parses bytes
 * from a temporary file and covers defaults, cleaning and damaged input. The second points the
 * program data folder at a temporary one and runs the loader and the saver together, including the
 * move from the older file to the current one. A failed load marks the record, and that mark makes
 * a later save refuse. The data folder setting is shared by the process, so the fixture clears it
 * again.
 */
#include "index/host/index_config.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "index/host/program_data.h"
#include "common/json.h"
#include "common/text_file.h"
#include "common/unique_handle.h"
#include "index/host/index_config_json.h"
#include "tests/support/temp_dir.h"

namespace quorl::index {
namespace {

// Passed to the parser as the index folder to use when the file names none.
constexpr wchar_t kDefaultFolder[] = L"C:\\ProgramData\\Quorl\\Index";

// Gives each test its own folder, so the files of one test cannot reach another.
class ParseIndexConfigTest : public testing::Test {
protected:
    // Replaces the file with the given bytes and parses it. A failed write is recorded as a test
    // failure, but the parse still runs.
    bool Parse(const std::string& bytes, IndexConfig& config, std::wstring* error = nullptr) {
        EXPECT_TRUE(test::WriteBytes(path_, bytes));
        return ParseIndexConfig(path_, kDefaultFolder, config, error);
    }

    // Declared before the path, whose initialiser uses it.
    test::TempDir dir_;
    std::wstring path_ = dir_.Child(L"index-config.json");
};

TEST_F(ParseIndexConfigTest, AMissingFileGivesTheDefaults) {
    IndexConfig config;
    // Values other than the defaults, so the checks below show that a missing file resets the
    // record. A damaged file, by contrast, leaves it alone.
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
    // The lookup normalises its argument as well, so lower case still finds the key.
    EXPECT_TRUE(config.IsVolumeExcluded(L"\\\\?\\volume{abc}\\"));
    EXPECT_FALSE(config.IsVolumeExcluded(L"\\\\?\\volume{abd}\\"));
    EXPECT_EQ(config.excluded_paths, (std::vector<std::wstring>{L"C:\\Build", L"C:\\Temp", L"D:\\"}))
        << "cleaned, sorted ignoring case, one of each";
    EXPECT_TRUE(config.system_exclusion_groups_present);
    EXPECT_EQ(config.system_exclusion_groups, (std::vector<std::wstring>{L"old", L"windows"}))
        << "known groups once each, in the file's order; the turned-off ones stay off";
    // The file lists node_modules as known but not as active, so it was turned off on purpose and
    // must not come back.
    EXPECT_FALSE(config.ExcludesNodeModules());
}

// A group missing from the known list is new to the file's writer and gets its default state.
// Without a known list, temp alone becomes temp and node_modules, while windows and old stay off.
// A file without a group list gets the default groups.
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
        // This needs both the group and exclude_system: the third row lists node_modules but turns
        // system exclusion off, so the answer is false. In the last row exclude_system is a
        // string, which is ignored, and the default of true applies.
        EXPECT_EQ(config.ExcludesNodeModules(), c.node_modules);
        EXPECT_EQ(config.index_path, kDefaultFolder) << "a missing index_path gives the default folder";
    }
}

TEST_F(ParseIndexConfigTest, CountersReadAtLeastOneAndTheGenerationInSixtyFourBits) {
    // Zero and negative numbers become 1, and a number too large for 64 bits becomes the largest
    // one. The value 4294967297 is 2^32 + 1, which would shrink to 1 if it were cut to 32 bits. A
    // number written as a string is ignored, leaving the default of 1.
    const struct {
        const char* text;
        uint32_t version;
        uint64_t generation;
    } cases[] = {
        {R"({"version":0,"generation":-5})", 1, 1},
        {R"({"version":2,"generation":9})", 2, 9},
        // A generation past 2^31 must keep growing: read as 32 bits it would load lower and the
        // next edit would write a smaller number than the file held.
        {R"({"generation":2147483648})", 1, 2147483648ull},
        {R"({"generation":4294967297})", 1, 4294967297ull},
        {R"({"generation":18446744073709551615})", 1, 18446744073709551615ull},
        {R"({"generation":99999999999999999999999})", 1, 18446744073709551615ull},
        {R"({"generation":"12"})", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        IndexConfig config;
        ASSERT_TRUE(Parse(c.text, config));
        EXPECT_EQ(config.version, c.version);
        EXPECT_EQ(config.generation, c.generation);
    }
}

TEST_F(ParseIndexConfigTest, ExcludedPathsAndGroupsAreCleaned) {
    IndexConfig paths;
    ASSERT_TRUE(Parse(R"({"excluded_paths":["D:/Work/","d:\\work","","E:\\\\"]})", paths));
    // Four entries leave two: the spellings of the work folder are the same once slashes and case
    // are evened out, and the empty entry is dropped.
    ASSERT_EQ(paths.excluded_paths.size(), 2u);
    // Which of the two spellings survives is left open; callers should not depend on it.
    EXPECT_TRUE(paths.excluded_paths[0] == L"D:\\Work" || paths.excluded_paths[0] == L"d:\\work");
    EXPECT_EQ(paths.excluded_paths[1], L"E:\\") << "one backslash removed, then the three-unit floor";

    // Group names are compared with case, so Windows is as unknown as bogus, and the repeated temp
    // counts once. Only the row without a known list gains node_modules.
    const struct {
        const char* text;
        std::vector<std::wstring> groups;
    } cases[] = {
        {R"({"system_exclusion_groups":["Windows","temp","temp","bogus"]})", {L"temp", L"node_modules"}},
        {R"({"system_exclusion_groups":["Windows","temp","temp","bogus"],)"
         R"("system_exclusion_known":["windows","temp","old","programdata","node_modules"]})",
         {L"temp"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        IndexConfig config;
        ASSERT_TRUE(Parse(c.text, config));
        EXPECT_EQ(config.system_exclusion_groups, c.groups);
    }
}

TEST_F(ParseIndexConfigTest, ADamagedFileFailsAndKeepsTheRecord) {
    // In turn: nothing, only blanks, an array in place of an object, an object left open, a second
    // object, trailing text, and a byte that is not valid UTF-8 after the byte order mark.
    const char* const damaged[] = {"", "   ", "[]", "{\"version\":1", "{} {}", "{\"a\":1} x", "\xEF\xBB\xBF\xFF{}"};
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        IndexConfig config;
        config.index_path = L"kept";
        std::wstring error;
        // Cleared so that an error left by the row before cannot satisfy the check at the end.
        SetLastError(0);
        EXPECT_FALSE(Parse(text, config, &error));
        EXPECT_TRUE(config.load_failed);
        EXPECT_EQ(config.index_path, L"kept");
        // A row may fail while the text is being read or while it is being parsed, and each stage
        // has its own message.
        EXPECT_TRUE(error == L"索引配置为空或损坏" || error == L"无法读取索引配置");
        EXPECT_NE(GetLastError(), 0u);
    }
}

// The configuration of a data folder of the test's own, which the loader and the saver take for the
// machine's.
class IndexConfigFileTest : public testing::Test {
protected:
    // Members are initialised before the constructor body runs, so data_ already holds its path
    // here. The folder itself is not created.
    IndexConfigFileTest() { SetProgramDataDirectoryForTesting(data_); }
    // An empty path ends the override, so later tests in the process do not use a deleted folder.
    ~IndexConfigFileTest() override { SetProgramDataDirectoryForTesting({}); }

    // Any failure to read the attributes counts as absent.
    static bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
    static std::string Bytes(const std::wstring& path) {
        std::string bytes;
        EXPECT_TRUE(test::ReadBytes(path, bytes)) << "cannot read the file";
        return bytes;
    }
    // The file opened without sharing, as another program holding it would.
    static common::UniqueFile Hold(const std::wstring& path) {
        // With share mode 0, other opens of the file and a rename over it fail until the returned
        // handle is closed, so a test limits the hold with a block.
        return common::UniqueFile(
            CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    }

    test::TempDir dir_;
    // Each path below is built from the one before it, so the order of these declarations matters.
    std::wstring data_ = dir_.Child(L"Quorl");
    std::wstring current_ = data_ + L"\\index-config.json";
    std::wstring older_folder_ = data_ + L"\\Index";
    std::wstring older_ = older_folder_ + L"\\config.json";
};

TEST_F(IndexConfigFileTest, ASavedRecordLoadsBackAsItWas) {
    IndexConfig saved;
    saved.version = 2;
    saved.generation = 41;
    saved.include_fixed_ntfs = false;
    saved.index_path = L"D:\\Quorl \"Index\"";
    // Stored in normalised form, because the loader normalises what it reads and the sets are
    // compared as they are.
    saved.excluded_volume_ids = {NormalizeComparePath(L"\\\\?\\Volume{b}\\"), NormalizeComparePath(L"DRIVE:E")};
    // Already clean and in order when case is ignored; otherwise the load would return a different
    // list from the one saved.
    saved.excluded_paths = {L"C:\\Build", L"d:\\work"};
    saved.exclude_system = false;
    saved.system_exclusion_groups = {L"node_modules", L"programdata"};
    IndexConfig no_groups;
    no_groups.index_path = L"E:\\I";
    // Saved as an empty list beside the full known list, so the load must not bring the default
    // groups back.
    no_groups.system_exclusion_groups.clear();

    const struct {
        const char* what;
        const IndexConfig& config;
    } cases[] = {{"every member changed", saved}, {"no group active", no_groups}};
    for (const auto& [what, config] : cases) {
        SCOPED_TRACE(what);
        // A successful save must leave the caller's error text alone, which this value makes
        // visible.
        std::wstring error = L"untouched";
        ASSERT_TRUE(SaveIndexConfig(config, &error)) << "the data folder is made when missing";
        EXPECT_EQ(error, L"untouched");
        // The save writes to a temporary file and renames it, so nothing with this name may
        // remain.
        EXPECT_FALSE(Exists(current_ + L".tmp"));
        std::wstring text;
        ASSERT_TRUE(ReadTextFile(current_, text));
        EXPECT_EQ(text, WriteIndexConfigJson(config));
        IndexConfig loaded;
        ASSERT_TRUE(LoadIndexConfig(loaded));
        EXPECT_FALSE(loaded.load_failed);
        EXPECT_EQ(loaded.version, config.version);
        EXPECT_EQ(loaded.generation, config.generation);
        EXPECT_EQ(loaded.include_fixed_ntfs, config.include_fixed_ntfs);
        EXPECT_EQ(loaded.include_removable_ntfs, config.include_removable_ntfs);
        EXPECT_EQ(loaded.index_path, config.index_path);
        EXPECT_EQ(loaded.excluded_volume_ids, config.excluded_volume_ids);
        EXPECT_EQ(loaded.excluded_paths, config.excluded_paths);
        EXPECT_EQ(loaded.exclude_system, config.exclude_system);
        EXPECT_EQ(loaded.system_exclusion_groups, config.system_exclusion_groups)
            << "a group turned off stays off, whatever the writer knew";
        EXPECT_TRUE(loaded.system_exclusion_groups_present);
    }
}

TEST_F(IndexConfigFileTest, ARecordWhoseLoadFailedIsNeverSaved) {
    ASSERT_TRUE(CreateDirectoryW(data_.c_str(), nullptr));
    // An object cut off after its first member.
    const std::string damaged = "{\"version\":2,";
    ASSERT_TRUE(test::WriteBytes(current_, damaged));
    IndexConfig config;
    std::wstring error;
    ASSERT_FALSE(LoadIndexConfig(config, &error));
    EXPECT_EQ(error, L"索引配置为空或损坏");
    ASSERT_TRUE(config.load_failed);

    // An edit such as a caller might make after the failed load. The mark in the record still
    // blocks the save, which would otherwise put defaults over the user's settings.
    config.generation += 1;
    EXPECT_FALSE(SaveIndexConfig(config, &error));
    EXPECT_EQ(error, L"索引配置读取失败，禁止覆盖");
    EXPECT_EQ(Bytes(current_), damaged) << "the damaged file is kept for the user to mend";
    EXPECT_FALSE(Exists(current_ + L".tmp"));
}

TEST_F(IndexConfigFileTest, AFailedWriteLeavesTheFileAsItWas) {
    ASSERT_TRUE(CreateDirectoryW(data_.c_str(), nullptr));
    const std::string before = "{\"generation\":5}";
    ASSERT_TRUE(test::WriteBytes(current_, before));
    IndexConfig config;
    config.index_path = L"C:\\I";
    std::wstring error;
    {
        // The rename over the file fails while another program holds it open.
        const common::UniqueFile held = Hold(current_);
        ASSERT_TRUE(held.IsValid());
        // Cleared so that the check after the save cannot be met by an older error.
        SetLastError(0);
        EXPECT_FALSE(SaveIndexConfig(config, &error));
        EXPECT_NE(GetLastError(), 0u) << "the write's error is left for the caller";
    }
    // Only the start of the message is compared, since the error code that follows depends on the
    // system.
    const std::wstring head = L"保存索引配置失败（";
    EXPECT_EQ(error.substr(0, head.size()), head) << "with the error code attached";
    EXPECT_EQ(Bytes(current_), before);
    EXPECT_FALSE(Exists(current_ + L".tmp")) << "the temporary file is deleted";
}

TEST_F(IndexConfigFileTest, AnUnreadableFileIsNotReplacedByTheOlderOne) {
    ASSERT_TRUE(CreateDirectoryW(data_.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(older_folder_.c_str(), nullptr));
    ASSERT_TRUE(test::WriteBytes(current_, "{\"generation\":5}"));
    // This file is readable and holds a different generation, so a loader that fell back to it
    // would show 9 below. Falling back is meant for a missing current file, not for one that
    // cannot be read.
    ASSERT_TRUE(test::WriteBytes(older_, "{\"generation\":9}"));
    IndexConfig config;
    std::wstring error;
    {
        const common::UniqueFile held = Hold(current_);
        ASSERT_TRUE(held.IsValid());
        EXPECT_FALSE(LoadIndexConfig(config, &error));
    }
    EXPECT_TRUE(config.load_failed);
    EXPECT_EQ(error, L"无法读取索引配置");
    EXPECT_EQ(config.generation, 1u) << "nothing of the older file";
    // The file is free again by now, so it is the mark in the record that refuses this save.
    EXPECT_FALSE(SaveIndexConfig(config));
    EXPECT_TRUE(Exists(older_)) << "a refused save clears nothing";
}

TEST_F(IndexConfigFileTest, TheOlderFileIsReadUntilASaveMovesIt) {
    // A save removes the older file in each row. Its folder goes too, unless it is the index
    // folder, compared without case, or still holds another file.
    const struct {
        const char* what;
        std::wstring index_path;  // empty: the default index folder, which is the older folder
        bool other_file;          // the older folder holds a file of its own
        bool folder_stays;
    } cases[] = {
        {"index folder is the older folder", L"", false, true},
        {"index folder is the older folder in other case", L"upper", false, true},
        {"index folder elsewhere, older folder empty", L"D:\\Index", false, false},
        {"index folder elsewhere, older folder holds a file", L"D:\\Index", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row has its own data folder, since a save changes the files that the next row would
        // start from. The fixture's destructor clears the override set here.
        test::TempDir dir;
        const std::wstring data = dir.Child(L"Quorl");
        SetProgramDataDirectoryForTesting(data);
        const std::wstring current = data + L"\\index-config.json";
        const std::wstring older_folder = data + L"\\Index";
        const std::wstring older = older_folder + L"\\config.json";
        ASSERT_TRUE(CreateDirectoryW(data.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW(older_folder.c_str(), nullptr));
        if (c.other_file) {
            ASSERT_TRUE(test::WriteBytes(older_folder + L"\\base.qidx", "x"));
        }
        // The word upper is a marker: the real path depends on the temporary folder, so it is
        // built here, with the folder name in capitals.
        std::wstring index_path = c.index_path == L"upper" ? data + L"\\INDEX" : c.index_path;
        std::wstring escaped;
        // The path holds backslashes, which have to be escaped before it can stand in a JSON
        // string.
        JsonAppendEscaped(index_path, escaped);
        std::string bytes = "{\"generation\":7,\"index_path\":\"";
        // Each unit is narrowed to one byte, which keeps the text only where the escaped path is
        // plain ASCII.
        for (const wchar_t unit : escaped) bytes.push_back(static_cast<char>(unit));
        bytes += "\"}";
        ASSERT_TRUE(test::WriteBytes(older, bytes));

        IndexConfig config;
        ASSERT_TRUE(LoadIndexConfig(config));
        EXPECT_EQ(config.generation, 7u) << "read from the older file";
        // An empty index_path falls back to the Index folder under the data folder, which is the
        // older folder itself.
        EXPECT_EQ(config.index_path, index_path.empty() ? older_folder : index_path);
        EXPECT_FALSE(config.system_exclusion_groups_present);

        ASSERT_TRUE(SaveIndexConfig(config));
        std::wstring text;
        ASSERT_TRUE(ReadTextFile(current, text));
        EXPECT_EQ(text, WriteIndexConfigJson(config));
        EXPECT_FALSE(Exists(older)) << "the older file is removed";
        EXPECT_EQ(Exists(older_folder), c.folder_stays);
        EXPECT_EQ(Exists(older_folder + L"\\base.qidx"), c.other_file);

        IndexConfig again;
        ASSERT_TRUE(LoadIndexConfig(again));
        // The older file is gone, so the generation can only come from the file just saved. That
        // file also names its groups, which the older one did not.
        EXPECT_EQ(again.generation, 7u) << "now from the current file";
        EXPECT_TRUE(again.system_exclusion_groups_present);
    }
}

TEST(IndexConfig, VolumeKeysCompareInTheirNormalisedForm) {
    // Blanks and tabs at the ends go and letters become upper case, but the trailing backslash
    // stays as part of the volume name.
    EXPECT_EQ(NormalizeComparePath(L"  \\\\?\\Volume{aB}\\\t"), L"\\\\?\\VOLUME{AB}\\");
    EXPECT_EQ(NormalizeComparePath(L"drive:c"), L"DRIVE:C");
    EXPECT_EQ(NormalizeComparePath(L"   "), L"");
    IndexConfig config;
    // Keys go into the set already normalised; the lookup normalises only the id it is asked
    // about.
    config.excluded_volume_ids.insert(NormalizeComparePath(L"DRIVE:D"));
    EXPECT_TRUE(config.IsVolumeExcluded(L" drive:d"));
    EXPECT_FALSE(config.IsVolumeExcluded(L"DRIVE:E"));
    EXPECT_TRUE(config.ExcludesNodeModules()) << "on by default";
}

}  // namespace
}  // namespace quorl::index
