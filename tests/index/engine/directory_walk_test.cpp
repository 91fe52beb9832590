// The walk of a folder tree into the tables of a rebuild (and into the live overlay): what it
// keeps, what it leaves out, how deep it goes, that it never enters a link and that it tells the
// host's window of its progress. The listings are the fake's, so links and unreadable folders
// need no disk that can hold them.

#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fs/dir_entry.h"
#include "index/engine/engine.h"
#include "index/engine/node_paths.h"
#include "tests/index/engine/fake_volume_access.h"
#include "tests/index/engine/tree_helpers.h"
#include "tests/support/text.h"

namespace quorl::index {
namespace {

using test::FakeVolumeAccess;

// These are bits to be combined: kFolder | kLink describes a junction or directory link, kFile |
// kLink a link to a file.
constexpr DWORD kFolder = FILE_ATTRIBUTE_DIRECTORY;
constexpr DWORD kFile = FILE_ATTRIBUTE_ARCHIVE;
constexpr DWORD kLink = FILE_ATTRIBUTE_REPARSE_POINT;
// A FILETIME value: Unix seconds moved to the 1601 epoch by 11644473600, then counted in 100 ns
// ticks. The walk has to turn it back into 1650000000.
constexpr uint64_t kWalkWriteTime = (1650000000ull + 11644473600ull) * 10000000ull;

// The two flags are derived from the attributes, so an entry cannot contradict itself: kFolder |
// kLink sets both is_directory and is_reparse_point.
fs::DirEntry WalkEntry(std::wstring name, DWORD attributes, uint64_t size = 0) {
    fs::DirEntry entry;
    entry.name = std::move(name);
    entry.attributes = attributes;
    entry.is_directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entry.is_reparse_point = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    entry.size = size;
    // The cast keeps the low 32 bits; the shift on the next line supplies the rest.
    entry.modified.dwLowDateTime = static_cast<DWORD>(kWalkWriteTime);
    entry.modified.dwHighDateTime = static_cast<DWORD>(kWalkWriteTime >> 32);
    return entry;
}

// A rebuild's tables holding C: and the walked folder C:\w, as a rebuild starts the walk.
class DirectoryWalk : public ::testing::Test {
protected:
    DirectoryWalk() {
        // Must be set before a walk: with running false the walk lists nothing and adds nothing.
        engine.running.store(true);
        engine.AddNode(engine.build_tables, kNoNode, L"C:", NodeFlags::Directory | NodeFlags::Excluded, 0, 0, 0, false,
                       nullptr);
        // The parent 0 is the id that C: has just received as the first node, so w becomes id 1
        // and whatever a walk adds starts at id 2.
        root_id = engine.AddNode(engine.build_tables, 0, L"w", NodeFlags::Directory, 0, 0, 0, false, nullptr);
    }

    // Declared before engine because engine is constructed from it; members are built in this
    // order and destroyed in reverse.
    FakeVolumeAccess access;
    Engine engine{access};
    int32_t root_id = kNoNode;
};

TEST_F(DirectoryWalk, KeepsWhatPassesTheRulesAndEntersNoLink) {
    engine.exclude_node_modules = true;
    // Pairs with the sibling "excludedness" below: the excluded path must match a whole name, not
    // just the start of one.
    engine.excluded_paths = {L"C:\\w\\excluded"};
    // Seven of these fifteen entries are kept. Their order matters, since the ids checked further
    // down follow it. "unreadable" gets no listing of its own, while "excludedness" gets an empty
    // one.
    access.SetListing(L"C:\\w", {
                                    WalkEntry(L"docs", kFolder),
                                    WalkEntry(L"a.txt", kFile, 5),
                                    WalkEntry(L"junction", kFolder | kLink),
                                    WalkEntry(L"filelink", kFile | kLink),
                                    WalkEntry(L"quorl-index.bin", kFile),
                                    WalkEntry(L"Quorl-Index-C.dlt", kFile),
                                    WalkEntry(L"changes-S-1-5-21-7.bin", kFile),
                                    WalkEntry(L"$Recycle.Bin", kFolder),
                                    WalkEntry(L"System Volume Information", kFolder),
                                    WalkEntry(L"WinSxS", kFolder),
                                    WalkEntry(L"node_modules", kFolder),
                                    WalkEntry(L"excluded", kFolder),
                                    WalkEntry(L"excludedness", kFolder),
                                    WalkEntry(L"unreadable", kFolder),
                                    WalkEntry(L"last.txt", kFile, 8),
                                });
    access.SetListing(L"C:\\w\\docs", {WalkEntry(L"b.txt", kFile, 9)});
    // The junction and the excluded folder are given contents on purpose: if the walk entered
    // either, beyond.txt or hidden.txt would turn up in the tree.
    access.SetListing(L"C:\\w\\junction", {WalkEntry(L"beyond.txt", kFile)});
    access.SetListing(L"C:\\w\\excluded", {WalkEntry(L"hidden.txt", kFile)});
    access.SetListing(L"C:\\w\\excludedness", {});

    engine.WalkDirectory(root_id, L"C:\\w", 0);

    // A multimap, so that a node added twice shows up as an extra entry instead of being merged
    // away.
    const std::multimap<std::wstring, uint8_t> expected = {
        {L"C:\\", NodeFlags::Directory | NodeFlags::Excluded},
        {L"C:\\w", NodeFlags::Directory},
        {L"C:\\w\\docs", NodeFlags::Directory},
        {L"C:\\w\\a.txt", 0},
        {L"C:\\w\\junction", NodeFlags::Directory},
        {L"C:\\w\\filelink", 0},
        {L"C:\\w\\excludedness", NodeFlags::Directory},
        {L"C:\\w\\unreadable", NodeFlags::Directory},
        {L"C:\\w\\last.txt", 0},
        {L"C:\\w\\docs\\b.txt", 0},
    };
    EXPECT_EQ(test::TreePaths(engine.build_tables), expected);
    // The unreadable folder is in this list because the walk does try to list it; the failure
    // costs only its contents, and its own node stays.
    const std::vector<std::wstring> listed = {L"C:\\w", L"C:\\w\\docs", L"C:\\w\\excludedness",
                                              L"C:\\w\\unreadable"};
    EXPECT_EQ(access.ListedFolders(), listed) << "the junction is not entered";

    // A folder's children get consecutive ids before anything below them.
    const NodeTables& tables = engine.build_tables;
    const std::wstring siblings[] = {L"docs", L"a.txt", L"junction", L"filelink", L"excludedness", L"unreadable",
                                     L"last.txt"};
    for (size_t i = 0; i < std::size(siblings); ++i) {
        // Ids 0 and 1 are C: and w, so docs is 2, a.txt 3 and last.txt 8.
        const NodeRecord& record = tables.nodes[2 + i];
        EXPECT_EQ(record.parent, root_id) << quorl::test::Narrow(siblings[i]);
        // Names lie in one shared buffer and are cut out by offset and length, not by a
        // terminator.
        EXPECT_EQ(std::wstring(tables.names.data() + record.name_offset, record.name_length), siblings[i]);
    }
    // Id 9 is the first one after last.txt, and parent 2 is docs.
    EXPECT_EQ(tables.nodes[9].parent, 2) << "b.txt follows all of docs' siblings";
    EXPECT_EQ(tables.details[3].size, 5u);
    // The details hold Unix seconds, not the FILETIME ticks of the listing.
    EXPECT_EQ(tables.details[3].modified, 1650000000u);
    EXPECT_EQ(engine.indexed_count.load(), static_cast<uint64_t>(tables.Count()));
    EXPECT_TRUE(engine.child_index.empty()) << "the tables of a rebuild are not the live index";
}

TEST_F(DirectoryWalk, ListsNoDeeperThanEighteenLevelsBelowItsStart) {
    std::wstring path = L"C:\\w";
    std::vector<std::wstring> chain;
    // The chain runs to 21 levels so that the walk is stopped by its limit and not by a lack of
    // listings. chain[i] is the folder i + 1 levels below C:\w, so chain[0] is C:\w\d1.
    for (int level = 1; level <= 21; ++level) {
        const std::wstring name = L"d" + std::to_wstring(level);
        access.SetListing(path, {WalkEntry(name, kFolder)});
        path += L"\\" + name;
        chain.push_back(path);
    }
    engine.WalkDirectory(root_id, L"C:\\w", 0);

    const std::multimap<std::wstring, uint8_t> tree = test::TreePaths(engine.build_tables);
    EXPECT_EQ(tree.count(chain[18]), 1u) << "the folder 19 levels down is a node";
    EXPECT_EQ(tree.count(chain[19]), 0u) << "but its contents are not listed";
    const std::vector<std::wstring> listed = access.ListedFolders();
    // C:\w itself plus d1 to d18 makes 19 listings. The assertion is fatal because back() below
    // needs a list that is not empty.
    ASSERT_EQ(listed.size(), 19u);
    EXPECT_EQ(listed.back(), chain[17]);
}

TEST_F(DirectoryWalk, DoesNothingOnceTheEngineStops) {
    access.SetListing(L"C:\\w", {WalkEntry(L"a.txt", kFile)});
    engine.running.store(false);
    engine.WalkDirectory(root_id, L"C:\\w", 0);
    // The two nodes are the C: and w of the fixture.
    EXPECT_EQ(engine.build_tables.Count(), 2);
    EXPECT_TRUE(access.ListedFolders().empty());
}

TEST_F(DirectoryWalk, IntoTheLiveOverlayItsNodesCountAfterTheBaseAndAreFound) {
    // The overlay needs a C: and a w of its own, as the fixture's pair lives in build_tables. The
    // drive's returned id is passed on as the parent instead of a fixed 0.
    const int32_t drive = engine.AddNode(engine.overlay, kNoNode, L"C:", NodeFlags::Directory | NodeFlags::Excluded,
                                         0, 0, 0, true, nullptr);
    const int32_t folder = engine.AddNode(engine.overlay, drive, L"w", NodeFlags::Directory, 0, 0, 0, true, nullptr);
    access.SetListing(L"C:\\w", {WalkEntry(L"docs", kFolder), WalkEntry(L"a.txt", kFile, 5)});
    access.SetListing(L"C:\\w\\docs", {WalkEntry(L"b.txt", kFile, 9)});

    engine.WalkFolderInto(engine.overlay, true, folder, L"C:\\w", 0);

    const int32_t b = engine.FindPath(L"C:\\w\\docs\\b.txt");
    // Fatal, because a negative result means not found and must not be used as an id in the next
    // call.
    ASSERT_GE(b, 0);
    EXPECT_EQ(engine.GetNodeDetails(b).size, 9u);
    // The drive, the folder and the file name all differ in case from what was added, so the
    // lookup has to ignore case at every level.
    EXPECT_GE(engine.FindPath(L"c:\\W\\A.TXT"), 0);
    EXPECT_EQ(engine.indexed_count.load(), static_cast<uint64_t>(engine.NodeCount()));
    EXPECT_EQ(engine.build_tables.Count(), 2) << "the rebuild's tables are left alone";
}

TEST_F(DirectoryWalk, PostsItsProgressToTheHostsWindow) {
    // A message-only window of the predefined STATIC class needs no class registration and is
    // never shown. It belongs to this thread, so what is posted to it waits in this thread's
    // queue.
    const HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                        GetModuleHandleW(nullptr), nullptr);
    // With a null window the PeekMessageW below would accept messages for any window of the
    // thread, and the test would prove nothing.
    ASSERT_NE(window, nullptr);
    engine.notify_window = window;
    engine.notify_message = WM_APP + 1;
    access.SetListing(L"C:\\w", {WalkEntry(L"a.txt", kFile)});

    engine.WalkDirectory(root_id, L"C:\\w", 0);

    MSG message{};
    // Peeking does not block, so a missing post fails the test instead of hanging it. The equal
    // bounds let only the configured message through. One file is enough to cause a post.
    ASSERT_TRUE(PeekMessageW(&message, window, WM_APP + 1, WM_APP + 1, PM_REMOVE));
    EXPECT_EQ(message.wParam, 0u);
    EXPECT_EQ(message.lParam, 0);
    EXPECT_NE(engine.last_progress_post.load(), 0u);
    DestroyWindow(window);
}

}  // namespace
}  // namespace quorl::index
