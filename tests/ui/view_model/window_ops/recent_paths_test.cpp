// The recent items that panes and commands note in the places catalog.

#include "ui/view_model/window_ops/recent_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/window/app_state.h"
#include "app/places/places_catalog.h"

namespace {

using quorl::app::CatalogPath;

// The steps run in order on one state, so the list expected by a step includes what the earlier
// ones left. The third step notes C:\A again as c:\a: the entry moves to the front under its new
// spelling instead of appearing twice, and the kind 0 passed with it does not overwrite the stored
// 2.
TEST(RecentPaths, NewestFirstWithoutDuplicates) {
    quorl::AppState state;
    std::vector<quorl::app::RecentItem>& items = state.places.recent_items;
    struct Step {
        const char* name;
        const wchar_t* path;
        int32_t kind;
        std::vector<std::wstring> expected;
        int32_t front_kind;
    };
    const Step steps[] = {
        {"a folder", L"C:\\A", 2, {CatalogPath(L"C:\\A")}, 2},
        {"a file", L"C:\\A\\f.txt", 1, {CatalogPath(L"C:\\A\\f.txt"), CatalogPath(L"C:\\A")}, 1},
        {"the folder again, other letter case, kind kept", L"c:\\a", 0,
         {CatalogPath(L"c:\\a"), CatalogPath(L"C:\\A\\f.txt")}, 2},
        {"a program location is not a recent item", L"quorl:recent", 2,
         {CatalogPath(L"c:\\a"), CatalogPath(L"C:\\A\\f.txt")}, 2},
        {"an empty path neither", L"", 2, {CatalogPath(L"c:\\a"), CatalogPath(L"C:\\A\\f.txt")}, 2},
        {"a new item without a kind has none until a listing tells it", L"D:\\x", 0,
         {CatalogPath(L"D:\\x"), CatalogPath(L"c:\\a"), CatalogPath(L"C:\\A\\f.txt")}, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // The generation is read anew for each step, so the check below sees what this one call
        // did: a recorded path must change it, a rejected one must leave it alone.
        const uint64_t generation = state.places.places_generation;
        quorl::NoteRecentPath(state, step.path, step.kind);
        std::vector<std::wstring> paths;
        for (const quorl::app::RecentItem& item : items) paths.push_back(item.path);
        EXPECT_EQ(paths, step.expected);
        ASSERT_FALSE(items.empty());
        EXPECT_EQ(items.front().kind, step.front_kind);
        EXPECT_NE(items.front().opened_at, 0u);
        const std::wstring given = step.path;
        // The two rejected inputs of the table are named here by hand, so a new rejected step has
        // to be added to this condition too.
        const bool recorded = !given.empty() && given != L"quorl:recent";
        EXPECT_EQ(state.places.places_generation != generation, recorded);
    }
}

TEST(RecentPaths, KeepsTheNewestHundred) {
    quorl::AppState state;
    // Paths F0 to F104 make 105 notes against a limit of 100, so the five oldest, F0 to F4, fall
    // off the end. F104 is then at the front and F5 at the back.
    for (int i = 0; i < 105; ++i) quorl::NoteRecentPath(state, L"C:\\F" + std::to_wstring(i), 2);
    const std::vector<quorl::app::RecentItem>& items = state.places.recent_items;
    ASSERT_EQ(items.size(), 100u);
    EXPECT_EQ(items.front().path, CatalogPath(L"C:\\F104"));
    EXPECT_EQ(items.back().path, CatalogPath(L"C:\\F5"));
}

}  // namespace
