// The network places and workspaces of the places catalog, their default names and the visits
// that workspaces count.
#include "app/places/places_catalog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/places/catalog_store_watch.h"

namespace {

using quorl::app::CatalogPath;
using quorl::app::FrequentFolder;
using quorl::app::PlacesCatalog;
using quorl::app::Workspace;
using quorl::test::Stored;
using quorl::test::StoredName;
using quorl::test::StoreWatch;

// Takes the root as given and leaves the other fields at their defaults. Tests that look a
// workspace up by path or compare its root wrap it in CatalogPath first, because that is the form
// the catalog stores.
Workspace WorkspaceAt(std::wstring root, std::wstring name = {}) {
    Workspace workspace;
    workspace.root = std::move(root);
    workspace.name = std::move(name);
    return workspace;
}

// Gives each test a data folder of its own, since adding, saving and removing here store at once.
// The folder outlives the catalog, which is local to the test body. The visit tests further down
// do without it, as counting stores nothing.
class CatalogPlaces : public ::testing::Test {
protected:
    quorl::test::CatalogDataFolder folder_;
};

TEST(DefaultPlaceName, TakesTheLastPartOfThePath) {
    // Extended prefixes and trailing separators do not count towards the name, and both kinds of
    // slash separate parts: "\\?\C:\Data\Reports\" gives "Reports". With nothing left after the
    // prefix the result is "Workspace", whereas a lone backslash is returned as it is.
    const struct {
        const wchar_t* path;
        const wchar_t* name;
    } cases[] = {
        {L"C:\\", L"C:"},
        {L"\\\\?\\C:\\Data\\Reports\\", L"Reports"},
        {L"", L"Workspace"},
        {L"\\\\?\\UNC\\server\\share", L"share"},
        {L"\\\\server\\share\\\\", L"share"},
        {L"\\\\?\\UNC\\server", L"server"},
        {L"D:/Media/Films", L"Films"},
        {L"\\\\?\\D:\\", L"D:"},
        {L"\\\\?\\", L"Workspace"},
        {L"\\", L"\\"},
        {L"Plain", L"Plain"},
    };
    for (const auto& c : cases) EXPECT_EQ(quorl::app::DefaultPlaceName(c.path), c.name) << testing::PrintToString(std::wstring(c.path));
}

TEST_F(CatalogPlaces, NetworkPlacesAreAddedOnceByTheirExactCatalogForm) {
    PlacesCatalog catalog;
    {
        // The block gives this step a watch of its own. The next block starts a new one, which
        // reports nothing stored although this add was stored at once.
        const StoreWatch watch(catalog);
        EXPECT_EQ(catalog.AddNetworkPlace(L"\\\\server\\share", L""), 0);
        ASSERT_EQ(catalog.network_places.size(), 1u);
        EXPECT_EQ(catalog.network_places[0].name, L"share");
        EXPECT_EQ(catalog.network_places[0].unc, L"\\\\?\\UNC\\server\\share");
        EXPECT_EQ(catalog.network_places[0].probe_state, 0u);
        EXPECT_STREQ(StoredName(watch.How()), StoredName(Stored::AtOnce));
    }
    {
        const StoreWatch watch(catalog);
        // Both spellings turn into the same stored form, \\?\UNC\server\share, so the call returns
        // the existing index 0. It neither renames the place nor stores anything.
        EXPECT_EQ(catalog.AddNetworkPlace(L"\\\\?\\UNC\\server\\share", L"Renamed"), 0) << "the same place";
        EXPECT_EQ(catalog.network_places[0].name, L"share") << "its name is not updated";
        EXPECT_STREQ(StoredName(watch.How()), StoredName(Stored::Nothing));
    }
    // Letter case is not folded, so this is a second place with index 1, although Windows itself
    // would usually treat both names as the same share.
    EXPECT_EQ(catalog.AddNetworkPlace(L"\\\\SERVER\\share", L"Big"), 1) << "the lookup respects letter case";
    EXPECT_EQ(catalog.network_places[1].name, L"Big");
    EXPECT_EQ(catalog.FindNetworkPlace(L"\\\\SERVER\\share"), 1);
    EXPECT_EQ(catalog.FindNetworkPlace(L"\\\\server\\other"), -1);
    EXPECT_EQ(catalog.AddNetworkPlace(L"", L"x"), -1) << "an empty path is no place";
    EXPECT_EQ(catalog.network_places.size(), 2u);

    const StoreWatch removal(catalog);
    EXPECT_FALSE(catalog.RemoveNetworkPlace(L"\\\\server\\other"));
    EXPECT_STREQ(StoredName(removal.How()), StoredName(Stored::Nothing));
    // Removal closes the gap: "Big" moves from index 1 to 0, so an index kept from before is no
    // longer valid.
    EXPECT_TRUE(catalog.RemoveNetworkPlace(L"\\\\server\\share"));
    ASSERT_EQ(catalog.network_places.size(), 1u);
    EXPECT_EQ(catalog.network_places[0].name, L"Big");
    EXPECT_STREQ(StoredName(removal.How()), StoredName(Stored::AtOnce));
    EXPECT_EQ(removal.Revisions(), 0u);
}

TEST_F(CatalogPlaces, AProbeResultIsKeptWithTheFirstMatchingPlaceAndNotStored) {
    PlacesCatalog catalog;
    // Filled directly because AddNetworkPlace would turn the second entry away as a duplicate of
    // the first. The two spell the same share differently, which is what makes "first match"
    // testable.
    catalog.network_places = {{L"", L"\\\\srv\\share"}, {L"", L"\\\\?\\UNC\\srv\\share"}, {L"", L"\\\\srv\\other"}};
    const StoreWatch watch(catalog);
    // Asked in the extended form, yet the entry at index 0 with the plain spelling is the one
    // found, so the comparison is made on the catalog form of both sides. The state and its time
    // are set together.
    catalog.SetNetworkPlaceStatus(L"\\\\?\\UNC\\srv\\share", 2, 950);
    EXPECT_EQ(catalog.network_places[0].probe_state, 2u);
    EXPECT_EQ(catalog.network_places[0].probe_time, 950u);
    EXPECT_EQ(catalog.network_places[1].probe_state, 0u) << "only the first match";
    EXPECT_EQ(catalog.network_places[2].probe_state, 0u);
    catalog.SetNetworkPlaceStatus(L"\\\\SRV\\share", 3, 1500);
    EXPECT_EQ(catalog.network_places[0].probe_state, 2u) << "letter case counts";
    catalog.SetNetworkPlaceStatus(L"\\\\srv\\none", 3, 1500);
    // Probe results describe the moment and not the user's data, so neither a hit nor a miss leads
    // to a save.
    EXPECT_STREQ(StoredName(watch.How()), StoredName(Stored::Nothing));
    EXPECT_EQ(watch.Revisions(), 0u);
}

TEST_F(CatalogPlaces, SavingAWorkspaceFillsTheViewsAndMakesItTheActiveOne) {
    PlacesCatalog catalog;
    catalog.workspaces.push_back(WorkspaceAt(CatalogPath(L"C:\\Other"), L"Other"));
    const StoreWatch watch(catalog);
    // Three panes come with a single view here, and the name is empty, so both the missing views
    // and the name have to be filled in by SaveWorkspace.
    const int32_t index = catalog.SaveWorkspace(L"D:\\Work\\", L"", 3, {L"D:\\Work", L"D:\\Work\\a", L"E:\\"}, {2});
    ASSERT_EQ(index, 1);
    // This reference points into the vector and is last used before the next SaveWorkspace call,
    // because a call that adds a workspace may move the elements.
    const Workspace& saved = catalog.workspaces[1];
    EXPECT_EQ(saved.name, L"Work");
    EXPECT_EQ(saved.root, CatalogPath(L"D:\\Work\\"));
    EXPECT_EQ(saved.layout, 3);
    EXPECT_EQ(saved.panes, (std::vector<std::wstring>{L"D:\\Work", L"D:\\Work\\a", L"E:\\"}));
    // Missing views are filled with 5 up to the number of panes: one given view and three panes
    // make 2, 5, 5.
    EXPECT_EQ(saved.views, (std::vector<uint8_t>{2, 5, 5}));
    EXPECT_EQ(catalog.active_workspace, 1);
    EXPECT_EQ(catalog.FindWorkspace(L"D:\\Work\\"), 1);
    EXPECT_EQ(catalog.FindWorkspace(L"d:\\work\\"), -1) << "the lookup respects letter case";
    EXPECT_STREQ(StoredName(watch.How()), StoredName(Stored::AtOnce));
    EXPECT_EQ(catalog.SaveWorkspace(L"", L"x", 0, {}, {}), -1) << "no workspace without a root";
    EXPECT_EQ(catalog.workspaces.size(), 2u);
}

TEST_F(CatalogPlaces, SavingAgainKeepsTheNameAndTheFrequentFoldersUnlessANameIsGiven) {
    PlacesCatalog catalog;
    catalog.workspaces.push_back(WorkspaceAt(CatalogPath(L"D:\\Work"), L"Mine"));
    catalog.workspaces[0].frequent_folders = {{CatalogPath(L"D:\\Work\\a"), 4}};
    catalog.workspaces.push_back(WorkspaceAt(CatalogPath(L"D:\\Second")));
    catalog.active_workspace = 1;
    // The root is already known, so the entry at index 0 is updated in place and no third one is
    // added. The empty name means "leave it": the default name is for new workspaces.
    EXPECT_EQ(catalog.SaveWorkspace(L"D:\\Work", L"", 1, {L"D:\\Work\\a", L"D:\\Work\\b"}, {1, 4, 7}), 0);
    const Workspace& saved = catalog.workspaces[0];
    EXPECT_EQ(saved.name, L"Mine");
    EXPECT_EQ(saved.root, CatalogPath(L"D:\\Work"));
    EXPECT_EQ(saved.layout, 1);
    // Filling works in one direction: two panes with three views keep all three.
    EXPECT_EQ(saved.views, (std::vector<uint8_t>{1, 4, 7})) << "views beyond the panes are kept";
    ASSERT_EQ(saved.frequent_folders.size(), 1u);
    EXPECT_EQ(saved.frequent_folders[0].count, 4);
    // Saving makes a workspace active even when it existed before, so the index moves from 1 to 0.
    EXPECT_EQ(catalog.active_workspace, 0);
    EXPECT_EQ(catalog.SaveWorkspace(L"D:\\Work", L"New name", 0, {}, {}), 0);
    EXPECT_EQ(catalog.workspaces[0].name, L"New name");
    EXPECT_EQ(catalog.workspaces.size(), 2u);
}

TEST_F(CatalogPlaces, RemovingAWorkspaceKeepsTheActiveIndexOnTheSameWorkspace) {
    // The active index is a position, so it has to follow the removal. With 2 active, removing 0
    // moves it down to 1; removing 2 itself leaves -1, meaning none; removing a later one changes
    // nothing. An invalid index returns false and leaves list and index alone.
    const struct {
        const char* name;
        int32_t active;
        int32_t removed;
        bool result;
        int32_t active_after;
        std::vector<std::wstring> names;
    } cases[] = {
        {"one before the active one", 2, 0, true, 1, {L"B", L"C"}},
        {"the active one", 2, 2, true, -1, {L"A", L"B"}},
        {"one after the active one", 0, 2, true, 0, {L"A", L"B"}},
        {"none active", -1, 1, true, -1, {L"A", L"C"}},
        {"an index past the end", 2, 3, false, 2, {L"A", L"B", L"C"}},
        {"a negative index", 2, -1, false, 2, {L"A", L"B", L"C"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlacesCatalog catalog;
        for (const wchar_t* name : {L"A", L"B", L"C"}) catalog.workspaces.push_back(WorkspaceAt(CatalogPath(std::wstring(L"D:\\") + name), name));
        catalog.active_workspace = c.active;
        const StoreWatch watch(catalog);
        EXPECT_EQ(catalog.RemoveWorkspaceAt(c.removed), c.result);
        EXPECT_EQ(catalog.active_workspace, c.active_after);
        std::vector<std::wstring> names;
        for (const Workspace& workspace : catalog.workspaces) names.push_back(workspace.name);
        EXPECT_EQ(names, c.names);
        // A refused removal must not cause a save, so the expected kind of store depends on the
        // result of the case.
        EXPECT_STREQ(StoredName(watch.How()), StoredName(c.result ? Stored::AtOnce : Stored::Nothing));
    }
    PlacesCatalog catalog;
    catalog.workspaces = {WorkspaceAt(CatalogPath(L"D:\\A"), L"A"), WorkspaceAt(CatalogPath(L"D:\\B"), L"B")};
    catalog.active_workspace = 1;
    EXPECT_FALSE(catalog.RemoveWorkspace(L"D:\\Z"));
    EXPECT_FALSE(catalog.RemoveWorkspace(L"d:\\a")) << "the lookup respects letter case";
    // Removal by path follows the same rule as removal by index: "B" was active at 1 and is still
    // active, now at 0.
    EXPECT_TRUE(catalog.RemoveWorkspace(L"D:\\A"));
    EXPECT_EQ(catalog.active_workspace, 0);
}

TEST_F(CatalogPlaces, UpdatingAWorkspaceLayoutLeavesTheSaveToTheCaller) {
    PlacesCatalog catalog;
    catalog.workspaces.push_back(WorkspaceAt(CatalogPath(L"D:\\Work"), L"Work"));
    const StoreWatch watch(catalog);
    // No views are passed for two panes, so they are filled with 5 just as when saving a
    // workspace.
    catalog.UpdateWorkspaceLayout(0, 4, {L"D:\\Work\\a", L"D:\\Work\\b"}, {});
    EXPECT_EQ(catalog.workspaces[0].layout, 4);
    EXPECT_EQ(catalog.workspaces[0].panes.size(), 2u);
    EXPECT_EQ(catalog.workspaces[0].views, (std::vector<uint8_t>{5, 5}));
    // The list has one workspace, so 1 is the first index past the end; it and -1 are both ignored
    // without an error.
    catalog.UpdateWorkspaceLayout(1, 2, {}, {});
    catalog.UpdateWorkspaceLayout(-1, 2, {}, {});
    EXPECT_EQ(catalog.workspaces[0].layout, 4) << "an invalid index changes nothing";
    EXPECT_STREQ(StoredName(watch.How()), StoredName(Stored::Nothing));
    // Unlike SaveWorkspace, updating the layout does not make the workspace the active one.
    EXPECT_EQ(catalog.active_workspace, -1);
}

TEST(WorkspaceVisits, CountOnlyFoldersStrictlyBelowTheRoot) {
    // A shared beginning is not enough: D:\Workshop starts with D:\Work, but the next character is
    // no backslash. The root here is in plain form and still matches a visit in extended form, so
    // the form does not matter, while letter case does.
    const struct {
        const char* name;
        const wchar_t* visited;
        bool counted;
    } cases[] = {
        {"child", L"D:\\Work\\src", true},
        {"grandchild in extended form", L"\\\\?\\D:\\Work\\src\\ui", true},
        {"the root itself", L"D:\\Work", false},
        {"a sibling sharing the prefix", L"D:\\Workshop", false},
        {"other letter case", L"D:\\work\\src", false},
        {"a virtual location", L"quorl:recent", false},
        {"an empty path", L"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlacesCatalog catalog;
        catalog.workspaces.push_back(WorkspaceAt(L"D:\\Work"));
        catalog.CountWorkspaceVisit(c.visited);
        EXPECT_EQ(catalog.workspaces[0].frequent_folders.size(), c.counted ? 1u : 0u);
        EXPECT_EQ(catalog.places_generation, 0u) << "counting stores nothing of its own";
    }
}

TEST(WorkspaceVisits, ARootEndingInABackslashCountsItsChildren) {
    PlacesCatalog catalog;
    // The root already ends in a backslash, so a check that simply adds another one before
    // comparing would look for "D:\\" with two and miss all children of the drive.
    catalog.workspaces.push_back(WorkspaceAt(L"D:\\"));
    catalog.workspaces.push_back(WorkspaceAt(L"D:\\Media"));
    catalog.CountWorkspaceVisit(L"D:\\Media\\Films");
    ASSERT_EQ(catalog.WorkspaceFrequentPaths(0, 24), std::vector<std::wstring>{L"\\\\?\\D:\\Media\\Films"});
    EXPECT_EQ(catalog.WorkspaceFrequentPaths(1, 24), std::vector<std::wstring>{L"\\\\?\\D:\\Media\\Films"});
    // Index 2 is one past the two workspaces. It and -1 give an empty list instead of failing.
    EXPECT_TRUE(catalog.WorkspaceFrequentPaths(2, 24).empty());
    EXPECT_TRUE(catalog.WorkspaceFrequentPaths(-1, 24).empty());
}

TEST(WorkspaceVisits, TheMostVisitedComeFirst) {
    PlacesCatalog catalog;
    catalog.workspaces.push_back(WorkspaceAt(L"D:\\Work"));
    // Of the five visits three count: b once and a twice. The root itself and D:\Workshop are not
    // below the root, so two folders remain, with a in front although b was visited first.
    for (const wchar_t* visit : {L"D:\\Work\\b", L"D:\\Work\\a", L"D:\\Work\\a", L"D:\\Work", L"D:\\Workshop"}) {
        catalog.CountWorkspaceVisit(visit);
    }
    const std::vector<FrequentFolder>& folders = catalog.workspaces[0].frequent_folders;
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0].path, CatalogPath(L"D:\\Work\\a"));
    EXPECT_EQ(folders[0].count, 2);
    EXPECT_EQ(folders[1].path, CatalogPath(L"D:\\Work\\b"));
    EXPECT_EQ(folders[1].count, 1);
    // The second argument limits the result, so 1 leaves just the folder with the most visits.
    EXPECT_EQ(catalog.WorkspaceFrequentPaths(0, 1), std::vector<std::wstring>{CatalogPath(L"D:\\Work\\a")});
}

TEST(WorkspaceVisits, TheTwentyFifthFolderDisplacesTheLastAfterSorting) {
    PlacesCatalog catalog;
    catalog.workspaces.push_back(WorkspaceAt(L"D:\\Work"));
    // Folders 0 to 22 are visited twice, folder 23 once: it is the last of the full list.
    for (int i = 0; i < 24; ++i) {
        catalog.CountWorkspaceVisit(L"D:\\Work\\f" + std::to_wstring(i));
        if (i < 23) catalog.CountWorkspaceVisit(L"D:\\Work\\f" + std::to_wstring(i));
    }
    // A reference to the list itself, so it shows the later visits too. It stays valid because no
    // workspace is added or removed after this point.
    std::vector<FrequentFolder>& folders = catalog.workspaces[0].frequent_folders;
    ASSERT_EQ(folders.size(), 24u);
    EXPECT_EQ(folders.back().path, CatalogPath(L"D:\\Work\\f23"));

    // The list is full at 24, and f24 arrives with count 1, the same as f23. The old last entry
    // has to make room; if the newcomer were dropped instead, no new folder could ever enter a
    // full list.
    catalog.CountWorkspaceVisit(L"D:\\Work\\f24");
    ASSERT_EQ(folders.size(), 24u);
    EXPECT_EQ(folders.back().path, CatalogPath(L"D:\\Work\\f24")) << "the new folder takes the last place";
    EXPECT_EQ(folders.back().count, 1);
    for (const FrequentFolder& folder : folders) EXPECT_NE(folder.path, CatalogPath(L"D:\\Work\\f23"));
    for (size_t i = 1; i < folders.size(); ++i) EXPECT_GE(folders[i - 1].count, folders[i].count) << i;

    // A folder counted again climbs over the others of its new count.
    catalog.CountWorkspaceVisit(L"D:\\Work\\f24");
    catalog.CountWorkspaceVisit(L"D:\\Work\\f24");
    // Two more visits raise f24 from 1 to 3, past the 23 folders that stand at 2, so it goes from
    // the last place to the first.
    EXPECT_EQ(folders.front().path, CatalogPath(L"D:\\Work\\f24"));
    EXPECT_EQ(folders.front().count, 3);
}

}  // namespace
