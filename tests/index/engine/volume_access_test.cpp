/*
 * Checks the seam through which the engine reaches files, volumes, clocks and its saved
 * configuration, first with a scripted fake and then with the Windows implementation. The fake
 * test puts known items into the access object, hands it to an engine and reads them back through
 * the engine's own reference, then moves the fake clock to show that the change feed follows it.
 * The Windows tests work on temporary files or compare the seam's answer with a direct call to the
 * host function, because drives and saved settings differ between machines. The saving test
 * redirects the program data directory first and must restore it at the end.
 */
#include "index/engine/volume_access.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "index/host/program_data.h"
#include "index/engine/engine.h"
#include "index/host/index_config.h"
#include "tests/index/engine/fake_volume_access.h"
#include "tests/support/temp_dir.h"

namespace quorl::index {
namespace {

constexpr wchar_t kSeamSid[] = L"S-1-5-21-4";

TEST(EngineVolumeAccess, TheEngineAndItsFeedReadTheGivenSeam) {
    test::FakeVolumeAccess access;
    access.SetItem(L"C:\\Data\\a.txt", {FILE_ATTRIBUTE_ARCHIVE, 12, 0x01D0000000000000ULL, 0x5000000000001234ULL});
    access.SetFinalPath(L'c', 0x1234, L"\\\\?\\C:\\Data\\a.txt");
    Engine engine(access);
    EXPECT_EQ(&engine.volume_access, &access);
    // The generation starts as the tick count shifted left by 20 bits, which leaves 2^20 = 1048576
    // steps below each tick value.
    EXPECT_EQ(engine.feed_generation.load() >> 20, access.GetTickCount64());

    WIN32_FILE_ATTRIBUTE_DATA data{};
    // The item was stored as C:\Data\a.txt. The fake finds it despite the long-path prefix and the
    // different case here, and despite the forward slashes in the reference lookup below.
    ASSERT_TRUE(engine.volume_access.GetAttributesEx(L"\\\\?\\c:\\data\\A.TXT", data));
    EXPECT_EQ(data.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(data.nFileSizeLow, 12u);
    // The high half of the 64-bit write time 0x01D0000000000000 given to SetItem.
    EXPECT_EQ(data.ftLastWriteTime.dwHighDateTime, 0x01D00000u);
    EXPECT_EQ(engine.volume_access.FileReferenceOfPath(L"c:/data/a.txt"), 0x5000000000001234ULL);
    EXPECT_EQ(engine.volume_access.FinalPathOfFileId(L'C', 0x1234), L"\\\\?\\C:\\Data\\a.txt");
    // Clears the thread's last error, so that the code checked below must have been set by the
    // failed lookup.
    SetLastError(0);
    EXPECT_EQ(engine.volume_access.GetAttributes(L"c:\\data\\missing"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(engine.volume_access.FileReferenceOfPath(std::wstring()), 0u);
    EXPECT_TRUE(engine.volume_access.FinalPathOfFileId(L'D', 0x1234).empty());
    // Two attribute calls, two reference lookups and two final-path lookups make 6: misses and the
    // empty path count as well, and building the engine added none.
    EXPECT_EQ(access.ProbeCount(), 6u);

    // The feed inside the engine runs on the same clocks.
    engine.change_feed.Subscribe(kSeamSid, true);
    EXPECT_EQ(engine.change_feed.feeds.at(kSeamSid).lease_expiry, access.UnixTimeNow() + 90);
    // The lease runs for 90 seconds from subscribing, so after 91 it has expired and the change
    // below must leave no entry for this subscriber.
    access.AdvanceSeconds(91);
    ChangeRecord change;
    change.kind = ChangeKind::Created;
    change.path = L"c:\\a.txt";
    engine.change_feed.RecordChange(change);
    EXPECT_TRUE(engine.change_feed.feeds.at(kSeamSid).entries.empty());
}

TEST(WindowsVolumeAccess, ProbesTheLiveFileSystem) {
    quorl::test::TempDir folder;
    const std::wstring a = folder.Child(L"a.txt");
    const std::wstring b = folder.Child(L"b.txt");
    ASSERT_TRUE(quorl::test::WriteBytes(a, "12345"));
    ASSERT_TRUE(quorl::test::WriteBytes(b, "x"));
    const VolumeAccess& access = WindowsVolumeAccess();

    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(access.GetAttributesEx(a, data));
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_NE(access.GetAttributes(folder.Path()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_FALSE(access.GetAttributesEx(folder.Child(L"missing"), data));
    EXPECT_EQ(access.GetAttributes(folder.Child(L"missing")), INVALID_FILE_ATTRIBUTES);

    // A reference must be nonzero, the same on a second lookup and different for another file; 0
    // is kept for paths that give none.
    const uint64_t ref_a = access.FileReferenceOfPath(a);
    EXPECT_NE(ref_a, 0u);
    EXPECT_EQ(access.FileReferenceOfPath(a), ref_a);
    EXPECT_NE(access.FileReferenceOfPath(b), ref_a);
    EXPECT_EQ(access.FileReferenceOfPath(folder.Child(L"missing")), 0u);
    EXPECT_EQ(access.FileReferenceOfPath(std::wstring()), 0u);

    ASSERT_TRUE(CreateDirectoryW(folder.Child(L"sub").c_str(), nullptr));
    std::vector<fs::DirEntry> listing;
    ASSERT_TRUE(access.ListDirectory(folder.Path(), listing));
    // Keyed by name because the order of a directory listing is not guaranteed.
    std::map<std::wstring, fs::DirEntry> by_name;
    for (const fs::DirEntry& entry : listing) by_name[entry.name] = entry;
    ASSERT_EQ(by_name.size(), 3u) << "no . or ..";
    EXPECT_EQ(by_name.at(L"a.txt").size, 5u);
    EXPECT_EQ(by_name.at(L"a.txt").attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_NE(by_name.at(L"sub").attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    // The vector still holds the three entries of the previous call, so this also shows that a
    // failed listing empties it.
    EXPECT_FALSE(access.ListDirectory(folder.Child(L"missing"), listing)) << "a folder that cannot be listed";
    EXPECT_TRUE(listing.empty());

    // The clocks run.
    const uint64_t now = access.UnixTimeNow();
    // This bound lies in November 2023, so a clock that counts from start-up would fail here; the
    // next line catches one that runs ahead.
    EXPECT_GT(now, 1700000000u);
    EXPECT_LE(now, UnixTimeNow());
    EXPECT_LE(access.GetTickCount64(), GetTickCount64());
}

// The machine's drives come from the program's volume listing, under the configuration given.
TEST(WindowsVolumeAccess, ListsTheMachinesDrivesUnderTheConfiguration) {
    const VolumeAccess& access = WindowsVolumeAccess();
    IndexConfig config = DefaultIndexConfig();
    const std::vector<VolumeInfo> listed = access.ListVolumes(config);
    const std::vector<VolumeInfo> direct = ListIndexVolumes(config);
    ASSERT_EQ(listed.size(), direct.size());
    const VolumeInfo* system = nullptr;
    // Compares position by position, so the order of the two listings must agree too.
    for (size_t i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(listed[i].rootPath, direct[i].rootPath);
        EXPECT_EQ(listed[i].key, direct[i].key);
        EXPECT_EQ(listed[i].stateText, direct[i].stateText);
        if (listed[i].rootPath == L"C:\\") system = &listed[i];
    }
    ASSERT_NE(system, nullptr) << "the system drive is a fixed drive";
    if ((system->flags & kVolumeIndexEnabled) == 0) GTEST_SKIP() << "the system drive is not NTFS here";

    // Exclusion goes by the volume's key, not its drive letter. The drives are listed again below
    // because the flags and state text depend on the configuration passed in.
    config.excluded_volume_ids.insert(system->key);
    for (const VolumeInfo& volume : access.ListVolumes(config)) {
        if (volume.rootPath != L"C:\\") continue;
        EXPECT_EQ(volume.flags & kVolumeIndexEnabled, 0u);
        EXPECT_EQ(volume.stateText, L"已排除");
    }
}

TEST(WindowsVolumeAccess, LoadsTheSavedConfigurationThroughTheHostsLoader) {
    IndexConfig through_seam;
    IndexConfig direct;
    const bool loaded = WindowsVolumeAccess().LoadConfiguration(through_seam);
    // Nothing is assumed about a saved configuration on this machine: whether loading succeeds or
    // fails, both ways must agree.
    EXPECT_EQ(loaded, LoadIndexConfig(direct));
    EXPECT_EQ(through_seam.load_failed, direct.load_failed);
    EXPECT_EQ(through_seam.index_path, direct.index_path);
    EXPECT_EQ(through_seam.excluded_volume_ids, direct.excluded_volume_ids);
}

TEST(WindowsVolumeAccess, SavesTheConfigurationThroughTheHostsSaver) {
    quorl::test::TempDir dir;
    // Has to come before the first save, which would otherwise go to the program's usual data
    // directory. The checks from here on are EXPECTs, which do not leave the test, so a failed one
    // still reaches the reset on the last line.
    index::SetProgramDataDirectoryForTesting(dir.Path());
    IndexConfig config;
    config.index_path = L"D:\\Index";
    config.generation = 12;
    std::wstring error;
    EXPECT_TRUE(WindowsVolumeAccess().SaveConfiguration(config, &error)) << error;
    IndexConfig loaded;
    EXPECT_TRUE(LoadIndexConfig(loaded));
    EXPECT_EQ(loaded.index_path, L"D:\\Index");
    EXPECT_EQ(loaded.generation, 12u);

    // A configuration marked as failed to load must not replace the stored one. The generation
    // goes from 12 to 13 so that a write would show when the file is loaded again.
    loaded.load_failed = true;
    loaded.generation = 13;
    EXPECT_FALSE(WindowsVolumeAccess().SaveConfiguration(loaded, &error));
    EXPECT_EQ(error, L"索引配置读取失败，禁止覆盖");
    IndexConfig again;
    EXPECT_TRUE(LoadIndexConfig(again));
    EXPECT_EQ(again.generation, 12u) << "the refused record was not written";
    index::SetProgramDataDirectoryForTesting({});
}

}  // namespace
}  // namespace quorl::index
