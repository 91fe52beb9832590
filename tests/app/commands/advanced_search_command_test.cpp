// The advanced search command on a window state without a main window, with a recording stand-in
// for the advanced search window and for the start of the index's name search: the form the window
// starts from (the location's query, the search box's text, the limit to the shown folder), the
// count requests it makes and where their totals go, and what its answer does.

#include "app/commands/advanced_search_command.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "app/window/app_state.h"
#include "common/owned_window.h"
#include "tests/app/pane_test_support.h"
#include "tests/support/text.h"

namespace quorl {
namespace {

using test::Narrow;

struct Started {
    FolderSearchRequest request;
    uint32_t id = 0;
};

class AdvancedSearchCommandTest : public ::testing::Test {
protected:
    void SetUp() override { state_.activePane = &pane_; }

    // Runs the command with a window that records what it was opened with and answers `answer`.
    std::optional<AdvancedSearchWindowArgs> Run(bool from_search_box, const std::wstring& answer = L"") {
        std::optional<AdvancedSearchWindowArgs> seen;
        ShowAdvancedSearch(
            state_, from_search_box,
            [&](const AdvancedSearchWindowArgs& args) {
                seen = args;
                return answer;
            },
            [this](AppState&, const FolderSearchRequest& request, uint32_t id) {
                started_.push_back({request, id});
            });
        return seen;
    }

    AppState state_;
    app::Tab pane_;
    std::vector<Started> started_;
};

TEST_F(AdvancedSearchCommandTest, StartsFromTheLocationAndTheShownFolder) {
    const struct {
        const char* what;
        std::wstring location;
        bool from_search_box;
        std::wstring query;  // the text the form must format back to
        app::SearchPathMode path_mode;
        std::wstring folder;
    } cases[] = {
        {"a search location", L"quorl:search:foo ext:txt", false, app::FormatSearchForm(app::ParseSearchForm(L"foo ext:txt", L"")),
         app::SearchPathMode::None, L""},
        {"a search location, from the box", L"quorl:search:foo ext:txt", true,
         app::FormatSearchForm(app::ParseSearchForm(L"foo ext:txt", L"")), app::SearchPathMode::None, L""},
        {"a folder with nothing typed", L"C:\\Work", false, L"", app::SearchPathMode::CurrentFolder, L"C:\\Work"},
        {"a folder in long form", L"\\\\?\\C:\\Work", false, L"", app::SearchPathMode::CurrentFolder, L"C:\\Work"},
        {"a folder, from the box", L"C:\\Work", true, L"", app::SearchPathMode::CurrentFolder, L"C:\\Work"},
        {"another virtual location", L"quorl:recent", false, L"", app::SearchPathMode::None, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pane_.path = c.location;
        const std::optional<AdvancedSearchWindowArgs> args = Run(c.from_search_box);
        ASSERT_TRUE(args.has_value());
        app::SearchForm unlimited = args->form;
        unlimited.path_mode = app::SearchPathMode::None;
        EXPECT_EQ(Narrow(app::FormatSearchForm(unlimited)), Narrow(c.query));
        EXPECT_EQ(args->form.path_mode, c.path_mode);
        if (c.path_mode == app::SearchPathMode::CurrentFolder) {
            EXPECT_EQ(Narrow(args->form.current_folder), Narrow(c.folder));
        }
        // The window came back without a query: the pane stays where it was.
        EXPECT_EQ(Narrow(pane_.path), Narrow(c.location));
    }
}

TEST_F(AdvancedSearchCommandTest, TakesTheSearchBoxText) {
    const HWND edit = CreateWindowExW(0, L"EDIT", L"", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(edit, nullptr);
    const struct {
        const char* what;
        bool content;
        std::wstring text;
        std::wstring name;
        std::wstring content_text;
    } cases[] = {
        {"names", false, L"report", L"report", L""},
        {"contents", true, L"needle", L"", L"needle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pane_.path = L"C:\\Work";
        SetWindowTextW(edit, c.text.c_str());
        state_.omnibar.edit = edit;
        state_.omnibar.shown = true;
        state_.omnibar.searching = true;
        state_.omnibar.contentSearch = c.content;
        const std::optional<AdvancedSearchWindowArgs> args = Run(true);
        ASSERT_TRUE(args.has_value());
        EXPECT_EQ(Narrow(args->form.name_text), Narrow(c.name));
        EXPECT_EQ(Narrow(args->form.content_text), Narrow(c.content_text));
        EXPECT_EQ(args->form.path_mode, app::SearchPathMode::CurrentFolder);
        EXPECT_EQ(Narrow(args->form.current_folder), "C:\\Work");
    }
    // With the box up but opened from elsewhere, a folder's search is not limited to it.
    state_.omnibar.contentSearch = false;
    SetWindowTextW(edit, L"");
    const std::optional<AdvancedSearchWindowArgs> args = Run(false);
    ASSERT_TRUE(args.has_value());
    EXPECT_EQ(args->form.path_mode, app::SearchPathMode::None);
    state_.omnibar.edit = nullptr;
    DestroyWindow(edit);
}

TEST_F(AdvancedSearchCommandTest, CountsGoToTheOpenWindowOnly) {
    ui::OwnedWindow counted;
    counted.Adopt(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                                  nullptr));
    ASSERT_NE(counted.Get(), nullptr);
    pane_.path = L"C:\\Work";
    state_.searchRequestCounter = 40;  // each request takes the next value: 41, then 42
    uint32_t id_while_open = 0;
    bool posted = false;
    ShowAdvancedSearch(
        state_, false,
        [&](const AdvancedSearchWindowArgs& args) {
            args.count(counted.Get(), L"first");
            args.count(counted.Get(), L"plan path:C:\\Work\\Docs");
            id_while_open = state_.advancedSearchCountId;
            // Only the newest request's total reaches the window.
            EXPECT_FALSE(PostAdvancedSearchCount(state_, 41, 3));
            posted = PostAdvancedSearchCount(state_, id_while_open, 17);
            return std::wstring();
        },
        [this](AppState&, const FolderSearchRequest& request, uint32_t id) { started_.push_back({request, id}); });
    ASSERT_EQ(started_.size(), 2u);
    EXPECT_EQ(started_[0].id, 41u);
    EXPECT_EQ(started_[1].id, 42u);
    EXPECT_EQ(id_while_open, 42u);
    EXPECT_EQ(Narrow(started_[1].request.query), "plan path:C:\\Work\\Docs");
    EXPECT_EQ(Narrow(started_[1].request.root), Narrow(index::ParseQuery(L"plan path:C:\\Work\\Docs").path_scope));
    EXPECT_FALSE(started_[1].request.root.empty());
    EXPECT_EQ(started_[1].request.limit, 1u);
    ASSERT_TRUE(posted);
    MSG message{};
    ASSERT_TRUE(PeekMessageW(&message, counted.Get(), kAdvancedSearchCountMessage, kAdvancedSearchCountMessage, PM_REMOVE));
    EXPECT_EQ(message.wParam, 17u);
    EXPECT_FALSE(PeekMessageW(&message, counted.Get(), kAdvancedSearchCountMessage, kAdvancedSearchCountMessage, PM_REMOVE));
    // Closed, the window takes no more counts.
    EXPECT_EQ(state_.advancedSearchCountId, 0u);
    EXPECT_EQ(state_.advancedSearchCountWindow, nullptr);
    EXPECT_FALSE(PostAdvancedSearchCount(state_, 42, 5));
}

TEST_F(AdvancedSearchCommandTest, ReturnedQueryIsSearched) {
    test::AddLayoutTab(state_, {L"C:\\Work"});
    state_.activePane = state_.tabs.tabs.back()->panes[0].get();
    const std::optional<AdvancedSearchWindowArgs> args = Run(false, L"plan ext:txt");
    ASSERT_TRUE(args.has_value());
    EXPECT_EQ(Narrow(state_.activePane->path), "quorl:search:plan ext:txt");
}

}  // namespace
}  // namespace quorl
