// The pin commands run through the dispatcher on a window state without a window: the active
// layout tab saved as a workspace and removed again, and network folders saved as network places;
// and the menus' network pin enabled only on a network folder.
#include "app/commands/place_pins.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/commands/command_dispatch.h"
#include "app/panes/pane_layout.h"
#include "app/places/places_catalog.h"
#include "app/window/app_state.h"
#include "tests/app/pane_test_support.h"
#include "tests/app/places/catalog_store_watch.h"

namespace quorl {
namespace {

// A listing of the names below `folder`, each a folder when `folders` says so.
app::ListingSnapshot EntriesIn(const std::wstring& folder, const std::vector<std::wstring>& names,
                               const std::vector<bool>& folders) {
    // Built as a mutable vector and handed out as the shared snapshot a pane holds. The two lists
    // are read with the same index, so folders needs at least as many items as names.
    auto entries = std::make_shared<std::vector<fs::DirEntry>>();
    for (size_t i = 0; i < names.size(); ++i) {
        fs::DirEntry entry;
        entry.name = names[i];
        // The separator is added here, so folder must come without a trailing backslash: "D:\Work"
        // and "Sub" give "D:\Work\Sub".
        entry.path = folder + L"\\" + names[i];
        entry.is_directory = folders[i];
        entries->push_back(std::move(entry));
    }
    return entries;
}

class PlacePins : public ::testing::Test {
protected:
    // The test strings are loaded before any command runs, since this fixture has no window
    // start-up to do it.
    void SetUp() override { test::UseTestStrings(); }

    // One layout tab of the given preset with a pane per location; the first is the active pane.
    std::vector<app::Pane*> ShowPanes(int32_t kind, std::initializer_list<std::wstring> locations) {
        // Earlier tabs go first, so the tab added next sits at index 0, which active_tab names
        // below. This lets a loop call the helper once per case, but panes returned by an earlier
        // call must not be used afterwards.
        state_.tabs.tabs.clear();
        std::vector<app::Pane*> panes = test::AddLayoutTab(state_, locations);
        app::LayoutTab& tab = *state_.tabs.tabs.back();
        tab.layout_kind = kind;
        // Kind 5 is the free layout and has no arrangement of its own to build, so the number of
        // panes picks the preset. Three panes of kind 5 are built as preset 3, while layout_kind
        // stays 5.
        tab.layout_root = app::BuildPresetLayout(kind == 5 ? static_cast<int32_t>(panes.size()) : kind, panes);
        state_.tabs.active_tab = 0;
        // The active pane is the first one, so at least one location is required.
        state_.activePane = panes.front();
        return panes;
    }

    // Declared before state_, so the data folder exists before the state is built and is released
    // only after the state is gone.
    test::CatalogDataFolder folder_;
    AppState state_;
};

TEST_F(PlacePins, PinningAsWorkspaceSavesTheActiveTabAndPinningAgainRemovesIt) {
    std::vector<app::Pane*> panes = ShowPanes(1, {L"D:\\Work", L"E:\\Other"});
    // Only the first pane leaves its default view. The saved views 4 and 5 then show that each
    // pane's view is stored separately and in pane order.
    panes[0]->view_mode = ui::ViewMode::kList;
    app::PlacesCatalog& places = state_.places;
    // An entry already at index 0 makes the new workspace land at index 1. It also proves that the
    // second pin removes the matching workspace and not simply the whole list.
    places.workspaces.push_back(app::Workspace{L"Kept", app::CatalogPath(L"C:\\Kept"), 0, {}, {}, {}});

    DispatchMenuCommand(state_, 57);
    ASSERT_EQ(places.workspaces.size(), 2u);
    // This reference points into the vector, so it may be used only until the next dispatch, which
    // removes the element.
    const app::Workspace& saved = places.workspaces[1];
    EXPECT_EQ(saved.root, app::CatalogPath(L"D:\\Work"));
    EXPECT_EQ(saved.name, L"Work");
    EXPECT_EQ(saved.layout, 1);
    EXPECT_EQ(saved.panes, (std::vector<std::wstring>{L"D:\\Work", L"E:\\Other"}));
    EXPECT_EQ(saved.views, (std::vector<uint8_t>{4, 5}));
    EXPECT_EQ(places.active_workspace, 1);

    DispatchMenuCommand(state_, 57);
    ASSERT_EQ(places.workspaces.size(), 1u) << "the second pin removes it";
    EXPECT_EQ(places.workspaces[0].name, L"Kept");
    // The removed workspace was the active one, so the index returns to -1, meaning none, instead
    // of moving to the one that remains.
    EXPECT_EQ(places.active_workspace, -1);
}

TEST_F(PlacePins, TheWorkspaceRootIsTheOneSelectedFolderAndAFreeLayoutCountsItsPanes) {
    const struct {
        const char* name;
        int32_t kind;
        std::initializer_list<std::wstring> locations;
        // Row numbers in the two-entry listing made below: 0 is the folder Sub and 1 is file.txt.
        // Only a selection of exactly row 0 moves the root to D:\Work\Sub.
        std::vector<int32_t> selected;
        const wchar_t* root;
        // Presets are saved under their own number. A free layout is saved by its pane count: two
        // panes give 1, three give 3 and four give 4, so 5 itself is not stored.
        int32_t layout;
    } cases[] = {
        {"a selected folder", 0, {L"D:\\Work"}, {0}, L"D:\\Work\\Sub", 0},
        {"a selected file leaves the location", 0, {L"D:\\Work"}, {1}, L"D:\\Work", 0},
        {"two selected rows leave the location", 0, {L"D:\\Work"}, {0, 1}, L"D:\\Work", 0},
        {"a free layout of three panes", 5, {L"D:\\Work", L"D:\\A", L"D:\\B"}, {}, L"D:\\Work", 3},
        {"a free layout of two panes", 5, {L"D:\\Work", L"D:\\A"}, {}, L"D:\\Work", 1},
        {"a free layout of four panes", 5, {L"D:\\Work", L"D:\\A", L"D:\\B", L"D:\\C"}, {}, L"D:\\Work", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Several cases share the root D:\Work, and pinning a saved workspace again removes it, so
        // the list has to be empty before each case.
        state_.places.workspaces.clear();
        std::vector<app::Pane*> panes = ShowPanes(c.kind, c.locations);
        panes[0]->listing = EntriesIn(L"D:\\Work", {L"Sub", L"file.txt"}, {true, false});
        panes[0]->listing_path = L"D:\\Work";
        // Selected after the listing is in place, because the row numbers refer to its entries.
        panes[0]->SetSelectedRows(c.selected);
        DispatchMenuCommand(state_, 57);
        ASSERT_EQ(state_.places.workspaces.size(), 1u);
        EXPECT_EQ(state_.places.workspaces[0].root, app::CatalogPath(c.root));
        EXPECT_EQ(state_.places.workspaces[0].layout, c.layout);
        EXPECT_EQ(state_.places.workspaces[0].panes.size(), c.locations.size());
    }
}

TEST_F(PlacePins, NothingIsPinnedForAProgramLocation) {
    ShowPanes(0, {L"quorl:recent"});
    // The watch starts after the pane is set up, so it reports only what the two commands store.
    const test::StoreWatch watch(state_.places);
    DispatchMenuCommand(state_, 57);
    DispatchMenuCommand(state_, 58);
    EXPECT_TRUE(state_.places.workspaces.empty());
    EXPECT_TRUE(state_.places.network_places.empty());
    // The outcomes are compared by name, so a failure prints readable words.
    EXPECT_STREQ(test::StoredName(watch.How()), test::StoredName(test::Stored::Nothing));
}

TEST_F(PlacePins, ANetworkFolderIsSavedOnceAndALocalOneNever) {
    const struct {
        const char* name;
        const wchar_t* location;
        // The number of places after the case, not the number it adds. The list is kept between
        // cases, so their order matters: the totals run 1, 1, 1, 2.
        size_t places;
    } cases[] = {
        {"a share's folder", L"\\\\srv\\share\\docs", 1},
        {"the same folder in extended form adds nothing", L"\\\\?\\UNC\\srv\\share\\docs", 1},
        {"a local folder", L"D:\\Work", 1},
        {"the share itself", L"\\\\srv\\share", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShowPanes(0, {c.location});
        // Unlike the workspace command, a repeated network pin does not remove the place. The
        // second case sends the same folder and the count stays at 1.
        DispatchMenuCommand(state_, 58);
        EXPECT_EQ(state_.places.network_places.size(), c.places);
    }
    ASSERT_EQ(state_.places.network_places.size(), 2u);
    EXPECT_EQ(state_.places.network_places[0].name, L"docs");
    // The first case gave the plain \\srv\share\docs, yet the extended form is stored. With one
    // stored form, both spellings of a folder can be recognised as the same place.
    EXPECT_EQ(state_.places.network_places[0].unc, L"\\\\?\\UNC\\srv\\share\\docs");
    EXPECT_EQ(state_.places.network_places[1].name, L"share");
}

TEST_F(PlacePins, TheMenusOfferTheNetworkPinOnlyOnANetworkFolder) {
    const struct {
        const char* name;
        const wchar_t* location;
        bool enabled;
    } cases[] = {
        {"a share's folder", L"\\\\srv\\share\\docs", true},
        {"a share in extended form", L"\\\\?\\UNC\\srv\\share", true},
        {"a local folder", L"D:\\Work", false},
        {"a program location", L"quorl:starred", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShowPanes(0, {c.location});
        std::vector<ui::FluentMenuItem> entries(2);
        // The workspace entry stands beside the network entry as a control: it must stay enabled
        // in all the cases, so the function may change only the entry with id 58.
        entries[0].id = 57;
        entries[1].id = 58;
        EnableNetworkPinEntry(entries, state_);
        EXPECT_TRUE(entries[0].enabled);
        EXPECT_EQ(entries[1].enabled, c.enabled);
    }
}

}  // namespace
}  // namespace quorl
