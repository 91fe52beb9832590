// What the user keeps about places and tags outlives the program: a main window on a data folder of
// the test's own (persistence on, as in a normal run) tags, stars, pins and opens through the
// window's own functions; the last window closes and the process-wide state goes, as at exit; a new
// state and window read it all back, and the locations of tags, recent and starred items list it.

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/commands/file_operation_commands.h"
#include "app/commands/tag_toggle.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/places/places_catalog.h"
#include "app/window/app_state.h"
#include "app/window/main_window.h"
#include "common/data_folder.h"
#include "tests/app/shown_window.h"
#include "tests/support/message_pump.h"
#include "tests/support/temp_dir.h"
#include "ui/view_model/window_ops/recent_paths.h"
#include "app/panes/window_ops/virtual_location.h"

namespace quorl {
namespace {

class PlacesSurvivalTest : public ::testing::Test {
protected:
    void SetUp() override { app::SetUserDataDirectoryForTesting(data_.Path()); }
    void TearDown() override {
        Quit();
        app::SetUserDataDirectoryForTesting(std::wstring());
    }

    // A first window as the program makes it at start, with its settings and places read.
    AppState& Start() {
        // Not a test instance: this window reads and writes the places as a normal run does, in the
        // data folder of the test.
        state_ = std::make_unique<AppState>();
        window_ = test::CreateTestMainWindow(*state_, 60, 60, 900, 640);
        EXPECT_NE(window_, nullptr);
        return *state_;
    }

    // Closing the last window and ending the process-wide state, as at the end of a run.
    void Quit() {
        if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
        window_ = nullptr;
        test::PumpWindowMessages();
        state_.reset();
    }

    bool Exists(const std::wstring& name) const {
        return GetFileAttributesW((data_.Path() + L"\\" + name).c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    // The names of the rows a location lists once its listing arrived.
    std::vector<std::wstring> Listed(const std::wstring& location) {
        NavigateTo(*state_, location);
        app::Pane* pane = state_->activePane;
        EXPECT_NE(pane, nullptr);
        if (pane == nullptr) return {};
        EXPECT_TRUE(test::PumpMessagesUntil([&] { return !pane->loading && pane->path == location; }, 10000));
        std::vector<std::wstring> paths;
        for (int32_t row = 0; row < pane->RowCountClamped(); ++row) {
            paths.push_back(pane->EntryAt(static_cast<uint64_t>(row)).path);
        }
        return paths;
    }

    test::TempDir data_;
    test::TempDir files_;
    std::unique_ptr<AppState> state_;
    HWND window_ = nullptr;
};

TEST_F(PlacesSurvivalTest, AFirstStartShowsTheDefaultTagsAndWritesNothing) {
    AppState& state = Start();
    ASSERT_EQ(state.places.tags.size(), 7u);
    EXPECT_EQ(state.places.tags[0].id, L"finder-red");
    EXPECT_EQ(state.places.tags[6].id, L"finder-gray");
    EXPECT_FALSE(state.places.load_failed);
    EXPECT_FALSE(Exists(L"places.json"));
    EXPECT_FALSE(Exists(L"tags.json"));
}

TEST_F(PlacesSurvivalTest, TagsStarsPinsAndRecentItemsAreThereAfterARestart) {
    const std::wstring folder = files_.Child(L"Projects");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring a = folder + L"\\a.txt";
    const std::wstring b = folder + L"\\b.txt";
    ASSERT_TRUE(test::WriteBytes(a, "a"));
    ASSERT_TRUE(test::WriteBytes(b, "b"));

    AppState& first = Start();
    const app::TagEntry work = first.places.tags[0];
    ASSERT_TRUE(ToggleTagOnPaths(first, work, {a, b}));
    // Wine's drives have no named streams: the sync tells the active pane, whose status line is
    // free, that the tags stay in the catalog only.
    ASSERT_NE(first.activePane, nullptr);
    EXPECT_TRUE(test::PumpMessagesUntil(
        [&] { return first.activePane->banner_text.find(L"does not support file tag metadata") != std::wstring::npos; },
        20000))
        << "the pane does not say that the volume keeps no tag streams";
    ASSERT_TRUE(first.places.RenameTag(work.id, L"Work"));
    SetPathStarred(first, folder, 2);
    ASSERT_TRUE(first.places.SetQuickAccessPinned({folder}, true));
    NoteRecentPath(first, a, 1);
    NoteRecentPath(first, b, 1);
    Quit();
    EXPECT_TRUE(Exists(L"places.json"));
    EXPECT_TRUE(Exists(L"tags.json"));

    AppState& second = Start();
    EXPECT_FALSE(second.places.load_failed);
    const app::TagEntry* tag = second.places.FindTag(work.id);
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->name, L"Work");
    EXPECT_EQ(tag->paths, (std::vector<std::wstring>{app::CatalogPath(a), app::CatalogPath(b)}));
    EXPECT_TRUE(second.places.IsStarred(folder));
    EXPECT_TRUE(second.places.IsQuickAccessPath(folder));
    EXPECT_EQ(Listed(L"quorl:tag:" + work.id).size(), 2u);
    const std::vector<std::wstring> recent = Listed(L"quorl:recent");
    ASSERT_GE(recent.size(), 2u);
    EXPECT_EQ(app::PathKey(recent[0]), app::PathKey(b)) << "the newest first";
    EXPECT_EQ(app::PathKey(recent[1]), app::PathKey(a));
    const std::vector<std::wstring> starred = Listed(L"quorl:starred");
    ASSERT_EQ(starred.size(), 1u);
    EXPECT_EQ(app::PathKey(starred[0]), app::PathKey(folder));

    // The tagged, starred folder is renamed in the program: its star and its files' tags follow it,
    // and the next run still has them there.
    const std::wstring renamed = files_.Child(L"Archive");
    ops::OpRequest rename;
    rename.type = ops::OpType::Rename;
    rename.sources.push_back(folder);
    rename.name = L"Archive";
    ASSERT_TRUE(SubmitFileOperation(second, std::move(rename)));
    ASSERT_TRUE(test::PumpMessagesUntil([&] { return second.places.IsStarred(renamed); }, 20000))
        << "the star did not follow the renamed folder";
    Quit();

    AppState& third = Start();
    EXPECT_TRUE(third.places.IsStarred(renamed));
    EXPECT_FALSE(third.places.IsStarred(folder));
    const app::TagEntry* moved = third.places.FindTag(work.id);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->paths, (std::vector<std::wstring>{app::CatalogPath(renamed + L"\\a.txt"),
                                                       app::CatalogPath(renamed + L"\\b.txt")}));
}

}  // namespace
}  // namespace quorl
