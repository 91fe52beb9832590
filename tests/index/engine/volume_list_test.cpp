// The volumes a configuration asks the index for, the top nodes of those it no longer asks for,
// and the exclusions a configuration brings.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "index/engine/engine.h"
#include "index/host/system_exclusions.h"
#include "tests/index/engine/fake_volume_access.h"

namespace quorl::index {
namespace {

using Drive = test::FakeVolumeAccess::Drive;

// The defaults describe a readable NTFS volume, so a case spells out the file system or
// readability only where that is the trait meant to keep the drive out.
Drive MakeDrive(const wchar_t* root, UINT type, const wchar_t* volume, const wchar_t* file_system = L"NTFS",
                bool readable = true) {
    Drive drive;
    drive.root = root;
    drive.type = type;
    drive.volume_name = volume;
    drive.file_system = file_system;
    drive.readable = readable;
    return drive;
}

TEST(ListIndexedVolumes, KeepsTheIncludedReadableVolumesInOrder) {
    test::FakeVolumeAccess access;
    // X: is handed over before R:, yet the expected list starts with R:, so the order checked is
    // that of the roots. F: drops out for FAT32, U: for being unreadable, N: for being remote and
    // E: for its volume id, which the configuration below excludes.
    access.SetDrives({
        MakeDrive(L"X:\\", DRIVE_FIXED, L"\\\\?\\Volume{x}\\"),
        MakeDrive(L"R:\\", DRIVE_REMOVABLE, L"\\\\?\\Volume{r}\\"),
        MakeDrive(L"F:\\", DRIVE_FIXED, L"\\\\?\\Volume{f}\\", L"FAT32"),
        MakeDrive(L"U:\\", DRIVE_FIXED, L"\\\\?\\Volume{u}\\", L"NTFS", false),
        MakeDrive(L"E:\\", DRIVE_FIXED, L"\\\\?\\Volume{e}\\"),
        MakeDrive(L"N:\\", DRIVE_REMOTE, L"\\\\?\\Volume{n}\\"),
        // A drive string of one unit names no root a path can start from.
        MakeDrive(L"Q", DRIVE_FIXED, L"\\\\?\\Volume{q}\\"),
    });
    Engine engine(access);
    const struct {
        const char* name;
        bool removable;
        std::vector<std::wstring> roots;
    } cases[] = {
        {"fixed and removable drives", true, {L"R:\\", L"X:\\"}},
        {"fixed drives only", false, {L"X:\\"}},
    };
    // One engine serves both cases: if the first call's answer were kept, R: would still show up
    // once removable drives are turned off.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IndexConfig config;
        config.include_removable_ntfs = c.removable;
        // The id goes in as NormalizeComparePath gives it, not as the drive spells its volume
        // name; an id inserted raw might not match.
        config.excluded_volume_ids.insert(NormalizeComparePath(L"\\\\?\\Volume{e}\\"));
        std::vector<std::wstring> roots;
        for (const VolumeInfo& volume : engine.ListIndexedVolumes(config)) roots.push_back(volume.rootPath);
        EXPECT_EQ(roots, c.roots);
    }
}

// The top nodes of volumes no longer wanted, kept exactly or only added to, and the generation
// that tells queries when they changed.
TEST(UpdateExcludedRoots, HidesTheVolumesNoLongerWanted) {
    test::FakeVolumeAccess access;
    Engine engine(access);
    const auto volume = [](const wchar_t* key, int32_t root) {
        Engine::VolState state;
        state.volume_key = key;
        state.root_id = root;
        return state;
    };
    // KEY-D has no top node. None of the wanted lists below names it, yet no step expects an id
    // for it: kNoNode must not end up among the excluded ids.
    engine.volumes = {volume(L"KEY-A", 0), volume(L"KEY-B", 10), volume(L"KEY-C", 20), volume(L"KEY-D", kNoNode)};
    // Takes the keys by value, so moving them into the infos leaves the step table intact.
    const auto wanted = [](std::vector<std::wstring> keys) {
        std::vector<VolumeInfo> list;
        for (std::wstring& key : keys) {
            VolumeInfo info;
            info.key = std::move(key);
            list.push_back(info);
        }
        return list;
    };
    // The steps run in order on one engine, and each starts from the ids the one before left.
    // After "all wanted" has emptied the list, the fifth step wants A and C and adds 10 for B; the
    // sixth wants A alone and adds 20 for C while 10 stays. Moving or dropping a step changes what
    // later ones should expect.
    const struct {
        const char* name;
        std::vector<std::wstring> wanted;
        bool add_only;
        std::vector<int32_t> excluded;
        bool changed;
    } steps[] = {
        {"A alone is wanted", {L"KEY-A"}, false, {10, 20}, true},
        {"the same list again", {L"KEY-A"}, false, {10, 20}, false},
        {"adding never takes away", {L"KEY-A", L"KEY-B", L"KEY-C"}, true, {10, 20}, false},
        {"all wanted", {L"KEY-A", L"KEY-B", L"KEY-C"}, false, {}, true},
        {"keys compared in their normalised form", {L" key-a ", L"key-c"}, true, {10}, true},
        {"adding keeps what is there", {L"KEY-A"}, true, {10, 20}, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // Read afresh for each step, since earlier ones have raised it. A step that leaves the ids
        // as they were must leave the generation alone too.
        const uint64_t generation = engine.change_generation;
        engine.UpdateExcludedRoots(wanted(step.wanted), step.add_only);
        EXPECT_EQ(engine.excluded_root_ids, step.excluded);
        EXPECT_EQ(engine.change_generation, generation + (step.changed ? 1 : 0));
    }
}

// The configuration's exclusions are taken under the lock, which the action still holds.
TEST(ApplyExclusions, TakesTheConfigurationsExclusionsAndRunsTheActionUnderTheLock) {
    const struct {
        const char* name;
        bool exclude_system;
        bool node_modules;
    } cases[] = {
        {"built-in exclusions on", true, true},
        {"built-in exclusions off", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeVolumeAccess access;
        Engine engine(access);
        // Starts as the opposite of what the case expects, so the check below passes only if
        // ApplyExclusions wrote the flag.
        engine.exclude_node_modules = !c.node_modules;
        IndexConfig config;
        config.exclude_system = c.exclude_system;
        config.excluded_paths = {L"X:\\skip", L"Y:\\also"};
        const uint64_t generation = engine.change_generation;
        // Stays false if the action is not run at all, so the one flag checks both that it ran and
        // that the lock was held then.
        bool held = false;

        engine.ApplyExclusions(config, [&] {
            if (engine.index_lock.try_lock_shared()) {
                engine.index_lock.unlock_shared();
            } else {
                held = true;
            }
        });

        EXPECT_TRUE(held);
        // The configured paths come first, the folders of the built-in groups after them.
        std::vector<std::wstring> expected = config.excluded_paths;
        for (std::wstring& path : SystemExclusionPaths(config)) expected.push_back(std::move(path));
        EXPECT_EQ(engine.excluded_paths, expected);
        // The expected list above comes from SystemExclusionPaths itself and would follow a
        // mistake there. This pins that the built-in groups add nothing when they are switched
        // off.
        if (!c.exclude_system) {
            EXPECT_EQ(engine.excluded_paths, config.excluded_paths);
        }
        EXPECT_EQ(engine.exclude_node_modules, c.node_modules);
        // One call replaces the paths and the node_modules flag, yet counts as a single change.
        EXPECT_EQ(engine.change_generation, generation + 1);
        // An exclusive attempt succeeds only once the lock has been released, so this shows that
        // ApplyExclusions gave it back.
        EXPECT_TRUE(engine.index_lock.try_lock());
        engine.index_lock.unlock();
    }
}

// The groups' folders are left out as the configured ones are: the folder and all below it.
TEST(ApplyExclusions, LeavesOutTheFoldersOfTheActiveGroups) {
    wchar_t folder[MAX_PATH] = {};
    // The call returns 0 on failure and the needed size, not a length, when the buffer is too
    // small; the two assertions rule out both. More than two units also means there is a drive
    // prefix to cut off below.
    const UINT length = GetSystemWindowsDirectoryW(folder, MAX_PATH);
    ASSERT_GT(length, 2u);
    ASSERT_LT(length, static_cast<UINT>(MAX_PATH));
    const std::wstring windows(folder, length);
    const std::wstring drive_root = windows.substr(0, 2) + L"\\";
    const std::wstring build_output = windows + L"\\Temp\\build\\out.obj";
    // The last case names two groups but turns the built-in exclusions off, and the switch wins:
    // nothing is left out.
    const struct {
        const char* name;
        bool exclude_system;
        std::vector<std::wstring> groups;
        bool temp_left_out;
        bool windows_left_out;
    } cases[] = {
        {"temp", true, {L"temp"}, true, false},
        {"windows covers its Temp folder", true, {L"windows"}, true, true},
        {"old only", true, {L"old"}, false, false},
        {"built-in exclusions off", false, {L"temp", L"windows"}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeVolumeAccess access;
        Engine engine(access);
        IndexConfig config;
        config.exclude_system = c.exclude_system;
        config.system_exclusion_groups = c.groups;
        engine.ApplyExclusions(config, nullptr);

        EXPECT_EQ(engine.IsUnderExcludedPath(windows + L"\\TEMP\\build"), c.temp_left_out);
        EXPECT_EQ(engine.IsPathLeftOutOfWalk(drive_root, build_output), c.temp_left_out);
        EXPECT_EQ(engine.IsUnderExcludedPath(windows + L"\\system32"), c.windows_left_out);
        // In the "temp" case this must be false although "\Temporary" begins with "\Temp", so
        // matching has to stop at a folder boundary. Only the "windows" group covers it, as part
        // of the whole folder.
        EXPECT_EQ(engine.IsUnderExcludedPath(windows + L"\\Temporary"), c.windows_left_out)
            << "a longer name is another folder than Temp";
    }
}

}  // namespace
}  // namespace quorl::index
