// A layout tab moving out of a real main window while one of the window's edits is open over it: a
// row rename and a typed address are dropped, a typed filter is applied to the pane it was typed for
// and leaves with it, a typed address in the receiving window is dropped too, and the quick
// preview closes.

#include "app/panes/window_ops/tab_moves.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "app/panes/window_ops/browser_windows.h"
#include "app/input/filter_edit.h"
#include "app/window/main_window.h"
#include "app/input/omnibar_edit.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/input/rename_edit.h"
#include "ui/graphics/window_dpi.h"
#include "app/window/window_registry.h"
#include "fs/dir_entry.h"
#include "fs/path_forms.h"
#include "tests/app/pane_test_support.h"
#include "tests/app/shown_window.h"
#include "tests/support/temp_dir.h"
#include "ui/graphics/view_mode.h"

namespace quorl {
namespace {

constexpr int32_t kFolderRows = 4;

// A tab at `path` whose (empty) listing has arrived, so that its pane does not wait for one.
std::unique_ptr<app::LayoutTab> ListedTab(const std::wstring& path) {
    auto tab = app::NewLayoutTab(path, nullptr);
    for (const auto& pane : tab->panes) {
        pane->SetListing(std::make_shared<std::vector<fs::DirEntry>>());
        pane->loading = false;
    }
    return tab;
}

// One source window and one receiving window for the whole suite: destroying a window that watches
// folders takes its time, so each test only sets the two strips up again.
class TabMovesWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test::UseTestStrings();
        RegisterMainWindowClass(GetModuleHandleW(nullptr), nullptr, nullptr);
        folder_ = std::make_unique<test::TempDir>();
        for (const wchar_t* name : {L"a.txt", L"b.txt", L"c.jpg", L"d.jpg"}) test::WriteBytes(folder_->Child(name), "x");
        first_ = std::make_unique<AppState>();
        first_->testInstance = true;
        first_->launch.testInstance = true;
        first_->settings.save_blocked = true;
        if (CreateWindowExW(kMainWindowExStyle, kMainWindowClass, kMainWindowTitle, kMainWindowStyle, 40, 40, 800, 600,
                            nullptr, nullptr, GetModuleHandleW(nullptr), first_.get()) == nullptr) {
            return;
        }
        ShowWindow(first_->hwnd, SW_SHOWNORMAL);
        target_ = FindRegisteredWindow(CreateBrowserWindow(*first_, NewWindowRequest{}));
    }

    static void TearDownTestSuite() {
        CloseExtraWindows();
        if (first_->hwnd != nullptr && IsWindow(first_->hwnd)) DestroyWindow(first_->hwnd);
        test::PumpWindowMessages();
        target_ = nullptr;
        first_.reset();
        folder_.reset();
    }

    void SetUp() override {
        ASSERT_NE(first_->hwnd, nullptr);
        ASSERT_NE(target_, nullptr);
        target_->tabs.tabs.clear();
        target_->tabs.groups.clear();
        target_->tabs.tabs.push_back(ListedTab(L"C:\\"));
        target_->tabs.active_tab = 0;
        SyncActiveTab(*target_);

        // The source shows the folder in its second tab, listed.
        first_->tabs.tabs.clear();
        first_->tabs.groups.clear();
        first_->tabs.tabs.push_back(ListedTab(L"C:\\"));
        first_->tabs.tabs.push_back(app::NewLayoutTab(folder_->Path(), nullptr));
        first_->tabs.active_tab = 1;
        SyncActiveTab(*first_);
        pane_ = first_->activePane;
        ASSERT_NE(pane_, nullptr);
        pane_->view_mode = ui::ViewMode::kDetails;
        LoadTabLocation(*first_, *pane_, fs::ToExtendedPath(folder_->Path()), 0);
        ASSERT_TRUE(test::PumpMessagesUntil(
            [this] { return !pane_->loading && pane_->RowCountClamped() == kFolderRows; }, 5000))
            << "rows " << pane_->RowCountClamped();

        // The source has the foreground: a focus loss would end its edits before the move does.
        SetForegroundWindow(first_->hwnd);
        SetFocus(first_->hwnd);
        test::PumpWindowMessages();
        queuedBefore_ = first_->ops.QueuedRequests().size();
    }

    void TearDown() override {
        for (AppState* state : {first_.get(), target_}) {
            if (state->rename.row >= 0) EndRenameEdit(*state, false);
            if (state->filterEdit.open) EndFilterEdit(*state, false);
            if (state->omnibar.shown) EndOmnibarEdit(*state, false);
            state->quickPreview.window.Destroy();
        }
    }

    // Moves the folder's tab (the source's second) into the receiving window, behind its tab.
    bool MoveFolderTab() { return MoveTabToWindow(*first_, 1, *target_, 1, false); }

    // Opens the filter box (for a pattern, "Select by pattern") and lets it slide open until its EDIT
    // shows, at instants long past so that no clock is waited for.
    void OpenFilterBox(bool pattern) {
        if (pattern) {
            BeginPatternSelect(*first_);
        } else {
            BeginFilterEdit(*first_, false);
        }
        ASSERT_TRUE(first_->filterEdit.open);
        const uint64_t start = static_cast<uint64_t>(QpcMilliseconds()) - 60000;
        StepFilterBoxes(*first_, start);
        StepFilterBoxes(*first_, start + kFilterBoxEaseMs);
        ASSERT_TRUE(Shown(first_->filterEdit.edit));
    }

    static void Type(HWND edit, const std::wstring& text) {
        SendMessageW(edit, EM_SETSEL, 0, -1);
        for (const wchar_t unit : text) SendMessageW(edit, WM_CHAR, unit, 1);
    }

    static bool Shown(HWND window) { return window != nullptr && IsWindow(window) && IsWindowVisible(window); }

    static inline std::unique_ptr<test::TempDir> folder_;
    static inline std::unique_ptr<AppState> first_;
    static inline AppState* target_ = nullptr;
    app::Pane* pane_ = nullptr;
    size_t queuedBefore_ = 0;
};

TEST_F(TabMovesWindowTest, MovingTheActiveTabDiscardsItsOpenRename) {
    pane_->SelectOnly(test::RowNamed(*pane_, L"a.txt"));
    ShowRenameOverlay(*first_);
    ASSERT_GE(first_->rename.row, 0);
    const HWND edit = first_->rename.edit;
    ASSERT_TRUE(Shown(edit));
    Type(edit, L"renamed.txt");

    ASSERT_TRUE(MoveFolderTab());
    EXPECT_EQ(first_->rename.row, -1);
    EXPECT_FALSE(Shown(edit));
    EXPECT_EQ(first_->ops.QueuedRequests().size(), queuedBefore_) << "no rename was queued";
    EXPECT_NE(GetFileAttributesW(folder_->Child(L"a.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(target_->activePane, pane_);
    EXPECT_EQ(target_->rename.row, -1);
}

TEST_F(TabMovesWindowTest, MovingTheActiveTabKeepsWhatItsOpenFilterEditWasGiven) {
    const struct {
        const char* name;
        bool pattern;
        const wchar_t* typed;
        const wchar_t* filter;
        std::vector<std::wstring> selected;
    } rows[] = {
        {"a live filter stays the pane's filter", false, L"jpg", L"jpg", {}},
        {"a pattern selects what it matches", true, L"*.jpg", L"", {L"c.jpg", L"d.jpg"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        pane_->filter_text.clear();
        pane_->ClearSelection();
        OpenFilterBox(row.pattern);
        const HWND edit = first_->filterEdit.edit;
        Type(edit, row.typed);

        ASSERT_TRUE(MoveFolderTab());
        EXPECT_FALSE(first_->filterEdit.open);
        EXPECT_FALSE(Shown(edit));
        EXPECT_EQ(pane_->filter_text, row.filter);
        EXPECT_EQ(test::SelectedNames(*pane_), row.selected);
        ASSERT_NE(first_->activePane, nullptr);
        EXPECT_TRUE(first_->activePane->filter_text.empty()) << "the tab left behind is not filtered";
        EXPECT_EQ(target_->activePane, pane_);

        // The tab comes back for the next row.
        ASSERT_TRUE(MoveTabToWindow(*target_, 1, *first_, 1, false));
        ASSERT_EQ(first_->activePane, pane_);
        SetForegroundWindow(first_->hwnd);
        SetFocus(first_->hwnd);
    }
}

TEST_F(TabMovesWindowTest, AddressesTypedInEitherWindowAreNotGoneTo) {
    first_->tabs.tabs.push_back(ListedTab(L"C:\\windows"));
    BeginAddressEdit(*first_);
    ASSERT_TRUE(first_->omnibar.shown);
    SendMessageW(first_->omnibar.edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"C:\\Elsewhere"));
    const std::wstring folder = pane_->path;

    ASSERT_TRUE(MoveFolderTab());
    EXPECT_FALSE(first_->omnibar.shown);
    EXPECT_EQ(pane_->path, folder) << "the typed location was not gone to";
    EXPECT_FALSE(Shown(first_->omnibar.edit));

    // The receiving window's own address edit ends as a tab arrives in front of it.
    BeginAddressEdit(*target_);
    ASSERT_TRUE(target_->omnibar.shown);
    SendMessageW(target_->omnibar.edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"C:\\Elsewhere"));
    ASSERT_EQ(target_->activePane, pane_);
    ASSERT_TRUE(MoveTabToWindow(*first_, 1, *target_, 0, false));
    EXPECT_FALSE(target_->omnibar.shown);
    EXPECT_EQ(pane_->path, folder);
    EXPECT_NE(target_->activePane, pane_) << "the arriving tab is the active one";
}

TEST_F(TabMovesWindowTest, MovingTheActiveTabClosesTheQuickPreview) {
    const HWND preview = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"preview", WS_POPUP, 0, 0, 80, 60, nullptr,
                                         nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(preview, nullptr);
    first_->quickPreview.window.Adopt(preview);
    ShowWindow(preview, SW_SHOWNOACTIVATE);
    first_->quickPreviewRow = 0;
    ASSERT_TRUE(first_->quickPreview.IsOpen());

    // Moving a tab that is not the active one leaves the preview of the active one open.
    first_->tabs.tabs.push_back(ListedTab(L"C:\\windows"));
    ASSERT_TRUE(MoveTabToWindow(*first_, 2, *target_, 1, false));
    EXPECT_TRUE(first_->quickPreview.IsOpen());
    EXPECT_EQ(first_->quickPreviewRow, 0);

    first_->tabs.SetActive(1);
    SyncActiveTab(*first_);
    ASSERT_TRUE(MoveFolderTab());
    EXPECT_FALSE(first_->quickPreview.IsOpen());
    EXPECT_EQ(first_->quickPreviewRow, -1);
}

}  // namespace
}  // namespace quorl
