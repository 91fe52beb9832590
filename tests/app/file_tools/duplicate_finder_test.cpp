// The duplicate finder's rules that the settings page reads: the roots a scan walks, the extra
// copies, and drive roots.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/file_tools/duplicate_finder.h"

namespace {

// In the expectations below, kind 0 counts as a fixed drive and kind 1 as a removable one.
quorl::index::VolumeInfo Drive(const wchar_t* root, int32_t kind) {
    quorl::index::VolumeInfo volume;
    volume.rootPath = root;
    volume.kind = kind;
    return volume;
}

TEST(DuplicateFinderTest, EachScopeWalksItsRoots) {
    const std::vector<quorl::index::VolumeInfo> drives = {Drive(L"c:\\", 0), Drive(L"E:\\", 1), Drive(L"", 0),
                                                          Drive(L"D:\\", 0)};
    using quorl::app::DuplicateScanRoots;
    const std::wstring none;
    // Scope 0 takes the given folder alone and ignores the drive argument; without a folder there
    // is nothing to scan.
    EXPECT_EQ(DuplicateScanRoots(0, L"C:\\Photos", L"D:", drives), std::vector<std::wstring>{L"C:\\Photos"});
    EXPECT_TRUE(DuplicateScanRoots(0, none, L"D:", drives).empty());
    // Scope 1 reduces the third argument to its drive root, so "d:\x" becomes "D:\".
    EXPECT_EQ(DuplicateScanRoots(1, L"C:\\Photos", L"d:\\x", drives), std::vector<std::wstring>{L"D:\\"});
    EXPECT_TRUE(DuplicateScanRoots(1, L"C:\\Photos", none, drives).empty());
    // Of the four drives, E: is removable and one has no root, which leaves C: and D: in list
    // order, with "c:\" upper-cased.
    EXPECT_EQ(DuplicateScanRoots(2, none, none, drives), (std::vector<std::wstring>{L"C:\\", L"D:\\"}))
        << "every fixed drive with a root, none removable";
    EXPECT_TRUE(DuplicateScanRoots(2, none, none, {}).empty());
    // An unknown scope scans nothing, even with a folder and drives at hand.
    EXPECT_TRUE(DuplicateScanRoots(7, L"C:\\Photos", L"D:", drives).empty());
}

TEST(DuplicateFinderTest, ExtrasAreEveryCopyButTheKeptOne) {
    quorl::app::DuplicateFinderState state;
    EXPECT_EQ(quorl::app::DuplicateExtrasCount(state), 0u);
    state.groups.resize(2);
    state.groups[0].files.resize(2);
    state.groups[1].files.resize(5);
    // One file of each group is kept: (2 - 1) + (5 - 1) = 5.
    EXPECT_EQ(quorl::app::DuplicateExtrasCount(state), 5u);
}

TEST(DuplicateFinderTest, DriveRootsAreUpperCased) {
    EXPECT_EQ(quorl::app::DriveRootFromPath(L"e:\\photos"), L"E:\\");
    // A network path has no drive letter and comes back unchanged.
    EXPECT_EQ(quorl::app::DriveRootFromPath(L"\\\\server\\share"), L"\\\\server\\share");
    EXPECT_EQ(quorl::app::DriveRootFromPath(L""), L"");
}

}  // namespace
