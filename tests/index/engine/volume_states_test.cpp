// Volume states: each present drive's row with the engine's state of it, the rows of unplugged
// removable volumes whose index is still held, the configuration in machine scope, and the two
// rules that match a row to an indexed volume.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "index/engine/engine.h"
#include "index/engine/index_directory.h"
#include "tests/index/engine/fake_volume_access.h"

namespace quorl::index {
namespace {

using Drive = test::FakeVolumeAccess::Drive;

// Checks the rows that GetVolumeStates makes from two sources filled by the fixture: the drives
// the fake reports and the entries put straight into engine_.volumes. A test first sets the ready
// and rebuilding flags, or the scope and the configuration, then asks for the rows and compares
// them. No engine is started here, so its fields can be written without a worker running beside
// the test. The two matching tests at the end need no fixture: they call static Engine helpers on
// hand-made lists, to pin down when a volume key decides and when the drive letter does.
constexpr wchar_t kKeyC[] = L"\\\\?\\Volume{c0000000-0000-0000-0000-000000000000}\\";
constexpr wchar_t kKeyD[] = L"\\\\?\\Volume{d0000000-0000-0000-0000-000000000000}\\";
constexpr wchar_t kKeyE[] = L"\\\\?\\Volume{e0000000-0000-0000-0000-000000000000}\\";
constexpr wchar_t kKeyF[] = L"\\\\?\\Volume{f0000000-0000-0000-0000-000000000000}\\";
constexpr wchar_t kKeyG[] = L"\\\\?\\Volume{a0000000-0000-0000-0000-000000000000}\\";
constexpr wchar_t kKeyH[] = L"\\\\?\\Volume{b0000000-0000-0000-0000-000000000000}\\";
constexpr wchar_t kKeyR[] = L"\\\\?\\Volume{90000000-0000-0000-0000-000000000000}\\";

// Makes a held volume with the four fields these tests depend on. A kind of 0 comes out as
// kVolumeFixed and 1 as kVolumeRemovable; E:, which has no drive to report its type, gets its
// row's kind from here.
Engine::VolState Volume(wchar_t letter, const std::wstring& key, uint32_t kind, uint64_t nodes) {
    Engine::VolState volume;
    volume.drive_letter = letter;
    volume.volume_key = key;
    volume.kind = kind;
    volume.node_count = nodes;
    return volume;
}

VolumeInfo Row(const std::wstring& root, const std::wstring& key) {
    VolumeInfo row;
    row.rootPath = root;
    row.key = key;
    return row;
}

// Compares the root exactly, case included, and returns null when no row has it. The pointer goes
// into rows, so it holds only while that vector lives unchanged.
const VolumeInfo* RowOf(const std::vector<VolumeInfo>& rows, const std::wstring& root) {
    for (const VolumeInfo& row : rows) {
        if (row.rootPath == root) return &row;
    }
    return nullptr;
}

// Present: C: held, D: indexable but not held, F: FAT32, G: held but not readable, H: indexable
// removable not held. Held as well: E:, a removable volume that is unplugged, and R:, an unplugged
// fixed one.
class VolumeStatesTest : public testing::Test {
protected:
    void SetUp() override {
        // The last value tells whether the drive's details can be read. It is false for G:, whose
        // row therefore comes out with no flags at all.
        access_.SetDrives({
            {L"C:\\", DRIVE_FIXED, kKeyC, L"System", L"NTFS", true},
            {L"D:\\", DRIVE_FIXED, kKeyD, L"Data", L"NTFS", true},
            {L"F:\\", DRIVE_FIXED, kKeyF, L"Old", L"FAT32", true},
            {L"G:\\", DRIVE_FIXED, kKeyG, L"", L"", false},
            {L"H:\\", DRIVE_REMOVABLE, kKeyH, L"Stick", L"NTFS", true},
            {L"X:\\", DRIVE_CDROM, L"", L"Disc", L"CDFS", true},
        });
        // Keys as a snapshot may hold them, in another case: compared after normalising.
        engine_.volumes.push_back(Volume(L'C', L"\\\\?\\volume{c0000000-0000-0000-0000-000000000000}\\", 0, 1200));
        // Same key as the present but unreadable drive, so G:'s row still gets the 30 entries held
        // for it.
        engine_.volumes.push_back(Volume(L'G', kKeyG, 0, 30));
        // No drive above has this key. The whole row for E: has to come from this entry, and it is
        // listed because the kind is removable.
        engine_.volumes.push_back(Volume(L'E', kKeyE, 1, 450));
        engine_.volumes.push_back(Volume(L'R', kKeyR, 0, 70));
    }

    // The scope is set through a free function and outlives the fixture. Left on, it would make a
    // later user-scope test load the saved configuration.
    void TearDown() override { SetMachineScope(false); }

    // Declared before engine_, which is constructed with it. Members are destroyed in reverse
    // order, so the fake outlives the engine.
    test::FakeVolumeAccess access_;
    Engine engine_{access_};
};

TEST_F(VolumeStatesTest, RowsFollowTheIndexState) {
    struct Expected {
        const wchar_t* root;
        uint32_t flags;
        int32_t kind;
        uint64_t entries;
        uint32_t progress;
        const wchar_t* state;
        const wchar_t* detail;
    };
    struct Case {
        const char* name;
        bool ready;
        bool rebuilding;
        // D: and H:, the indexable volumes the engine does not hold.
        const wchar_t* missing_state;
        const wchar_t* missing_detail;
    };
    // Rebuilding outweighs ready: with both set, D: and H: still read as being indexed. Failure is
    // reported only in the last case, where the index is complete, nothing is running and an
    // indexable volume is still absent from it.
    const Case cases[] = {
        {"starting", false, false, L"等待索引", L""},
        {"rebuilding", false, true, L"正在建立索引", L""},
        {"rebuilding a ready index", true, true, L"正在建立索引", L""},
        {"ready", true, false, L"索引失败", L"无法读取该磁盘的文件变更记录"},
    };
    // What a readable, NTFS and not excluded drive gets. F: keeps only the read flag because it is
    // FAT32; E: lacks just the read flag, since no drive answered for it.
    constexpr uint32_t kIndexable = kVolumeInfoRead | kVolumeNtfs | kVolumeIndexEnabled;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine_.ready = c.ready;
        engine_.rebuilding = c.rebuilding;
        // Built anew for each case because D: and H: take their texts from it. The order counts
        // too: present drives as the fake lists them, then the unplugged volume. A held volume
        // shows progress 100, one not held shows 0.
        const Expected expected[] = {
            {L"C:\\", kIndexable, kVolumeFixed, 1200, 100, L"已就绪", L""},
            {L"D:\\", kIndexable, kVolumeFixed, 0, 0, c.missing_state, c.missing_detail},
            {L"F:\\", kVolumeInfoRead, kVolumeFixed, 0, 0, L"非 NTFS", L""},
            {L"G:\\", 0, kVolumeFixed, 30, 100, L"离线 · 仍可搜索", L""},
            {L"H:\\", kIndexable, kVolumeRemovable, 0, 0, c.missing_state, c.missing_detail},
            {L"E:\\", kVolumeNtfs | kVolumeIndexEnabled, kVolumeRemovable, 450, 100, L"离线 · 仍可搜索", L""},
        };
        const std::vector<VolumeInfo> rows = engine_.GetVolumeStates();
        // Fatal on purpose: the loop runs to rows.size() and would read past expected if there
        // were more rows.
        ASSERT_EQ(rows.size(), std::size(expected)) << "the CD drive and the unplugged fixed volume are not listed";
        for (size_t i = 0; i < rows.size(); ++i) {
            const Expected& e = expected[i];
            SCOPED_TRACE(static_cast<int>(i));
            EXPECT_EQ(rows[i].rootPath, e.root);
            EXPECT_EQ(rows[i].flags, e.flags);
            EXPECT_EQ(rows[i].kind, e.kind);
            EXPECT_EQ(rows[i].fileCount, e.entries);
            EXPECT_EQ(rows[i].progress, e.progress);
            EXPECT_EQ(rows[i].stateText, e.state);
            EXPECT_EQ(rows[i].detailText, e.detail);
        }
        // The unplugged volume comes last. Its label and file system stay empty although the NTFS
        // flag is set, because those texts come from a drive.
        const VolumeInfo& unplugged = rows.back();
        EXPECT_EQ(unplugged.key, kKeyE);
        EXPECT_EQ(unplugged.label, L"");
        EXPECT_EQ(unplugged.fileSystem, L"");
        EXPECT_EQ(RowOf(rows, L"C:\\")->label, L"System") << "a held volume keeps what its drive reported";
    }
}

TEST_F(VolumeStatesTest, MachineScopeListsWithTheSavedConfiguration) {
    SetMachineScope(true);
    IndexConfig config;
    // D: and E: are excluded by key, in normalised form. H: is left out by the next line instead,
    // so both ways of excluding a volume are covered.
    config.excluded_volume_ids = {NormalizeComparePath(kKeyD), NormalizeComparePath(kKeyE)};
    config.include_removable_ntfs = false;
    access_.SetConfiguration(config, true);
    // With the index ready, D: and H: would read as failed if the exclusion were not looked at
    // first.
    engine_.ready = true;
    const std::vector<VolumeInfo> rows = engine_.GetVolumeStates();
    EXPECT_EQ(access_.ConfigurationLoads(), 1u);
    // Excluding a volume changes its row but does not remove it, so the count is the same as
    // without a configuration.
    ASSERT_EQ(rows.size(), 6u);
    struct Case {
        const wchar_t* root;
        bool indexable;
        const wchar_t* state;
    };
    const Case cases[] = {
        {L"D:\\", false, L"已排除"},
        {L"H:\\", false, L"已排除"},
        {L"C:\\", true, L"已就绪"},
        // Unplugged, excluded meanwhile: still listed and searchable, no longer indexable.
        {L"E:\\", false, L"离线 · 仍可搜索"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.root)));
        const VolumeInfo* row = RowOf(rows, c.root);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ((row->flags & kVolumeIndexEnabled) != 0, c.indexable);
        EXPECT_EQ(row->stateText, c.state);
        EXPECT_EQ(row->detailText, L"");
    }
}

// A configuration that fails to load is not replaced by the defaults: the list is empty even
// though volumes are held and drives are present. One load is attempted, without a retry.
TEST_F(VolumeStatesTest, MachineScopeWithoutItsConfigurationListsNothing) {
    SetMachineScope(true);
    access_.SetConfiguration(IndexConfig(), false);
    engine_.ready = true;
    EXPECT_TRUE(engine_.GetVolumeStates().empty());
    EXPECT_EQ(access_.ConfigurationLoads(), 1u);
}

TEST_F(VolumeStatesTest, UserScopeListsWithTheDefaults) {
    IndexConfig config;
    config.excluded_volume_ids = {NormalizeComparePath(kKeyD)};
    // Would show if it were used: a load that fails empties the list in machine scope, and the
    // exclusion would give D: another state text. D: is instead waiting for its index, as the
    // defaults allow.
    access_.SetConfiguration(config, false);
    const std::vector<VolumeInfo> rows = engine_.GetVolumeStates();
    EXPECT_EQ(access_.ConfigurationLoads(), 0u) << "the saved configuration is the service's";
    ASSERT_NE(RowOf(rows, L"D:\\"), nullptr);
    EXPECT_EQ(RowOf(rows, L"D:\\")->stateText, L"等待索引");
}

// When both sides have a key, the keys alone decide; the letter is used once either key is empty.
// So a volume on D: matches a row on E: through its key, while key-1 and key-2 on the same letter
// do not match.
TEST(VolumeStateMatching, FindsTheRowsVolume) {
    struct Case {
        const char* name;
        std::vector<Engine::VolState> volumes;
        VolumeInfo row;
        int found;  // index into volumes, -1 for the end
    };
    const Case cases[] = {
        {"same key in another case and with spaces",
         {Volume(L'D', L" \\\\?\\volume{a}\\ ", 0, 1)},
         Row(L"E:\\", L"\\\\?\\VOLUME{A}\\"),
         0},
        {"two keys that differ, even on the same letter", {Volume(L'E', L"key-1", 0, 1)}, Row(L"E:\\", L"key-2"), -1},
        {"no key on the volume: the letter", {Volume(L'E', L"", 0, 1)}, Row(L"e:\\", L"key-2"), 0},
        {"no key on the row: the letter", {Volume(L'E', L"key-1", 0, 1)}, Row(L"E:\\", L""), 0},
        {"the letter differs", {Volume(L'F', L"", 0, 1)}, Row(L"E:\\", L""), -1},
        {"a root too short for a letter", {Volume(L'E', L"", 0, 1)}, Row(L"E", L""), -1},
        {"the first of two", {Volume(L'E', L"", 0, 1), Volume(L'E', L"", 0, 2)}, Row(L"E:\\", L""), 0},
        {"past one that is not", {Volume(L'C', L"key-c", 0, 1), Volume(L'D', L"key-e", 0, 2)}, Row(L"E:\\", L"KEY-E"),
         1},
        {"no volumes", {}, Row(L"E:\\", L"key-e"), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = Engine::FindVolStateForVolume(c.volumes, c.row);
        // The result is an iterator into c.volumes, turned into an index so that a failure prints
        // a position. With two equal candidates the first is expected, index 0.
        const int index = found == c.volumes.end() ? -1 : static_cast<int>(found - c.volumes.begin());
        EXPECT_EQ(index, c.found);
    }
}

// Unlike the search above, this one has no fallback to the letter, and an empty key matches
// nothing, not even a row whose key is empty too.
TEST(VolumeStateMatching, ListContainsTheVolumesKey) {
    struct Case {
        const char* name;
        std::vector<VolumeInfo> rows;
        std::wstring key;
        bool contained;
    };
    const Case cases[] = {
        {"same key after normalising", {Row(L"C:\\", L"key-c"), Row(L"E:\\", L" Key-E ")}, L"KEY-e", true},
        {"another key", {Row(L"E:\\", L"key-f")}, L"key-e", false},
        {"the letter does not count", {Row(L"E:\\", L"")}, L"key-e", false},
        {"a volume without a key", {Row(L"E:\\", L"")}, L"", false},
        {"no rows", {}, L"key-e", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The volume is on E: in each case, and so are the rows expected not to match, so a
        // comparison by letter would wrongly find them.
        EXPECT_EQ(Engine::VolumeListContains(c.rows, Volume(L'E', c.key, 1, 1)), c.contained);
    }
}

}  // namespace
}  // namespace quorl::index
