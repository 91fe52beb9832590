// The menus of the address bar's path segments, the sidebar's OneDrive and Recycle Bin entries and
// the header buttons of a shown main window, with the popup menu's test hook in place of the menu's
// window and the manager's program start recorded instead of run: the entries each offers, and what
// a chosen entry does.

#include <windows.h>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/commands/command_dispatch.h"
#include "app/commands/header_menus.h"
#include "app/commands/menu_commands.h"
#include "app/panes/pane_layout.h"
#include "app/panes/window_ops/folder_compare.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/search/search_form.h"
#include "app/window/app_state.h"
#include "common/path_text.h"
#include "tests/app/pane_test_support.h"
#include "tests/app/shown_window.h"
#include "tests/support/message_pump.h"
#include "tests/support/temp_dir.h"
#include "ui/popups/fluent_menu.h"

namespace quorl {
namespace {

// Turns a menu into its ids in display order, so one comparison catches missing, extra and
// reordered entries alike. Only the top level counts: entries inside a submenu do not appear in
// the result.
std::vector<uint32_t> Ids(const std::vector<ui::FluentMenuItem>& entries) {
    std::vector<uint32_t> ids;
    for (const ui::FluentMenuItem& entry : entries) ids.push_back(entry.id);
    return ids;
}

// Returns the first entry with this id, or null when the menu has none. The result points into the
// given vector, so one taken from entries_ must not be used after the next menu is shown, when the
// hook assigns entries_ anew.
const ui::FluentMenuItem* Entry(const std::vector<ui::FluentMenuItem>& entries, uint32_t id) {
    for (const ui::FluentMenuItem& entry : entries) {
        if (entry.id == id) return &entry;
    }
    return nullptr;
}

// Replaces the clipboard's content with this text. EmptyClipboard also drops file data left by an
// earlier copy, so that a later ClipboardHasFiles tells about the command under test and not about
// what came before.
bool PutClipboardText(const std::wstring& text) {
    if (!OpenClipboard(nullptr)) return false;
    EmptyClipboard();
    // CF_UNICODETEXT ends at a zero character, hence the one extra: "untouched" has 9 characters
    // and takes 10 * 2 = 20 bytes. The clipboard demands a movable block, which has to be locked
    // to get an address for the copy.
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
    bool done = false;
    if (block != nullptr) {
        memcpy(GlobalLock(block), text.c_str(), bytes);
        GlobalUnlock(block);
        done = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
        // A successful SetClipboardData hands the block to the system, which frees it later. Only
        // a refused block still belongs to this function, so freeing it in the other case would
        // pull the memory out from under the clipboard.
        if (!done) GlobalFree(block);
    }
    CloseClipboard();
    return done;
}

// Gives an empty string both when the clipboard cannot be opened and when it holds no text, so a
// comparison with expected text fails in either case. The handle stays the clipboard's own: it is
// locked and unlocked here but not freed.
std::wstring ClipboardText() {
    std::wstring text;
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
            // The characters are copied while the block is locked and the clipboard open; the
            // pointer is not valid after that.
            text = chars;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

bool ClipboardHasFiles() { return IsClipboardFormatAvailable(CF_HDROP) != FALSE; }

// One shown window and its state serve the whole suite, while the menu hook, the program recorder
// and the temporary folder are set up for each test. A Show... call runs the hook in place of the
// popup, which keeps the entries in entries_ and returns the next queued answer as the user's
// choice. Since the state outlives a test, whatever a test changes in it must be put back, either
// by the test or by TearDown.
class HeaderMenusWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test::UseTestStrings();
        com_ = std::make_unique<test::ComApartment>();
        state_ = test::MakeTestWindowState();
        window_ = test::CreateTestMainWindow(*state_, 20, 20, 1000, 680);
        // Leaves window_ null when the window cannot be made; the assertion in SetUp then fails
        // each test before its body uses the window.
        if (window_ == nullptr) return;
        ShowWindow(window_, SW_SHOWNORMAL);
        UpdateWindow(window_);
        test::PumpWindowMessages();
        state_->settings.save_blocked = true;
    }

    // Undoes the setup in reverse: the window was created with a reference to the state, so it is
    // destroyed and its remaining messages are pumped before the state goes. The COM apartment,
    // entered first, is left last.
    static void TearDownTestSuite() {
        ui::SetFluentMenuPopupHookForTesting({});
        if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
        test::PumpWindowMessages();
        window_ = nullptr;
        state_.reset();
        com_.reset();
    }

    void SetUp() override {
        ASSERT_NE(window_, nullptr);
        shown_ = 0;
        entries_.clear();
        answers_.clear();
        // The hook captures this fixture object, which lives for one test only, so TearDown has to
        // remove it before the object is gone. The program recorder below holds the same pointer
        // and follows the same rule.
        ui::SetFluentMenuPopupHookForTesting(
            [this](ui::FluentMenu&, POINT point, const std::vector<ui::FluentMenuItem>& entries) -> uint32_t {
                ++shown_;
                entries_ = entries;
                point_ = point;
                // No queued answer means 0, the reply of a dismissed menu. A test queues a choice
                // in answers_ before showing a menu, and further menus are dismissed once the
                // queue is used up.
                if (answers_.empty()) return 0;
                const uint32_t answer = answers_.front();
                answers_.pop_front();
                return answer;
            });
        {
            const std::lock_guard<std::mutex> lock(startsMutex_);
            starts_.clear();
        }
        // Finds a program of whatever name, "x.exe" becoming "C:\\tools\\x.exe", so that the
        // result does not hang on what is installed on the machine.
        state_->ops.SetProgramLookupFunction([](const std::wstring& name) { return L"C:\\tools\\" + name; });
        // Notes the folder and reports 0 without starting anything. The lock lets this be called
        // from a thread other than the test's, which reads starts_ under the same mutex.
        state_->ops.SetProgramStartFunction([this](const ops::ProgramStart& start, HWND) -> uint32_t {
            const std::lock_guard<std::mutex> lock(startsMutex_);
            starts_.push_back(start.folder);
            return 0;
        });
        folder_ = std::make_unique<test::TempDir>();
        test::WriteBytes(folder_->Child(L"a.txt"), "x");
        Open(folder_->Path());
    }

    // Takes the pane out of the temporary folder before that folder is removed, and sets layout 50
    // again, since a test may have split the window that the next one shares.
    void TearDown() override {
        ui::SetFluentMenuPopupHookForTesting({});
        state_->ops.SetProgramStartFunction(nullptr);
        state_->ops.SetProgramLookupFunction(nullptr);
        DispatchMenuCommand(*state_, 50);
        NavigateTo(*state_, L"quorl:recent");
        test::PumpWindowMessages();
        folder_.reset();
    }

    // Looks up the active pane at each call, so a test that has changed the layout gets the pane
    // that is active now.
    static app::Tab& Pane() { return *state_->activePane; }

    // Navigates and waits until the listing on hand belongs to the new path; comparing
    // listing_path with path keeps a listing of the former location from ending the wait early. A
    // failed assertion leaves this helper only, and the calling test goes on.
    static void Open(const std::wstring& path) {
        NavigateTo(*state_, path);
        ASSERT_TRUE(test::PumpMessagesUntil([] {
            const app::Tab& pane = Pane();
            return !pane.loading && pane.listing && pane.listing_path == pane.path;
        }, 20000)) << "the listing arrives";
    }

    size_t StartCount() {
        const std::lock_guard<std::mutex> lock(startsMutex_);
        return starts_.size();
    }

    static inline std::unique_ptr<test::ComApartment> com_;
    static inline std::unique_ptr<AppState> state_;
    static inline HWND window_ = nullptr;
    std::unique_ptr<test::TempDir> folder_;
    int shown_ = 0;
    std::vector<ui::FluentMenuItem> entries_;
    POINT point_{};
    std::deque<uint32_t> answers_;
    std::mutex startsMutex_;
    std::vector<std::wstring> starts_;
};

TEST_F(HeaderMenusWindowTest, OneDriveMenuOffersItsFolderEntriesOnlyWithAPathAndHidesTheSection) {
    // Saved because the state is shared by the suite; the cases below overwrite it.
    const int32_t hidden = state_->sidebarHidden;
    const struct {
        std::wstring path;
        std::vector<uint32_t> ids;
    } cases[] = {
        {L"", {kHideOneDriveCommand}},
        {folder_->Path(), {15, 1, 9, 3, 8, 7, kHideOneDriveCommand}},
        {L"quorl:recent", {15, 1, 9, kHideOneDriveCommand}},
    };
    for (const auto& c : cases) {
        state_->sidebarHidden = 0;
        ShowOneDriveSidebarMenu(*state_, c.path, POINT{200, 200});
        ASSERT_EQ(shown_, 1) << c.path;
        EXPECT_EQ(Ids(entries_), c.ids) << c.path;
        // The entry before Hide carries the separator when there is one: with the four entries of
        // a virtual location that is index 2, Copy path. With Hide alone there is nothing to set
        // apart.
        if (entries_.size() > 1) {
            EXPECT_TRUE(entries_[entries_.size() - 2].separatorAfter) << c.path;
        }
        EXPECT_EQ(entries_.back().label, L"Hide OneDrive in the sidebar");
        EXPECT_EQ(state_->sidebarHidden, 0) << "dismissing changes nothing: " << c.path;
        shown_ = 0;
    }

    // Starts from another section's bit to show that the choice adds to the set: 0x2 | 0x40 is
    // 0x42, whereas a plain assignment would leave 0x40 and bring the other section back.
    state_->sidebarHidden = 0x2;
    answers_ = {kHideOneDriveCommand};
    ShowOneDriveSidebarMenu(*state_, L"", POINT{200, 200});
    EXPECT_EQ(state_->sidebarHidden, 0x2 | 0x40) << "the OneDrive bit joins the hidden sections";
    EXPECT_TRUE(state_->toast.visible) << "a toast says how to show it again";
    state_->sidebarHidden = hidden;
}

TEST_F(HeaderMenusWindowTest, PathSegmentMenuKeepsTheFileEntriesToRealFolders) {
    // The segment's own entries, by location.
    ShowPathSegmentMenu(*state_, folder_->Path(), POINT{200, 200});
    EXPECT_EQ(Ids(entries_), (std::vector<uint32_t>{15, 1, 9, 3, 8, 7}));
    ShowPathSegmentMenu(*state_, L"quorl:starred", POINT{200, 200});
    EXPECT_EQ(Ids(entries_), (std::vector<uint32_t>{15, 1, 9}));
    shown_ = 0;
    ShowPathSegmentMenu(*state_, L"", POINT{200, 200});
    EXPECT_EQ(shown_, 0) << "no menu for an empty path";

    // Copy, Properties and terminal of a virtual location do nothing.
    const std::wstring virtual_path = L"quorl:starred";
    // The marker text is put back for each command, so a copy of either kind shows: as text it
    // replaces the marker, as files it adds the CF_HDROP format.
    for (const int id : {3, 7, 8}) {
        ASSERT_TRUE(PutClipboardText(L"untouched"));
        RunPathMenuCommand(*state_, virtual_path, false, id);
        EXPECT_EQ(ClipboardText(), L"untouched") << id;
        EXPECT_FALSE(ClipboardHasFiles()) << id;
    }
    // A terminal start arrives through the message loop, as the wait further down shows, so
    // messages are pumped before concluding that none came.
    test::PumpWindowMessages();
    EXPECT_EQ(StartCount(), 0u) << "no terminal for a virtual location";
    // Copy path and Open still work there.
    RunPathMenuCommand(*state_, virtual_path, false, 9);
    EXPECT_EQ(ClipboardText(), virtual_path);
    RunPathMenuCommand(*state_, virtual_path, false, 1);
    EXPECT_EQ(Pane().path, virtual_path);

    // For a real folder the same entries act: the folder as a file to copy, and a terminal in it.
    const std::wstring folder = folder_->Path();
    RunPathMenuCommand(*state_, folder, true, 3);
    EXPECT_TRUE(ClipboardHasFiles());
    RunPathMenuCommand(*state_, folder, true, 8);
    ASSERT_TRUE(test::PumpMessagesUntil([&] { return StartCount() == 1; }, 10000)) << "the terminal starts";
    {
        const std::lock_guard<std::mutex> lock(startsMutex_);
        EXPECT_EQ(starts_[0], StripLongPathPrefix(folder));
    }
    RunPathMenuCommand(*state_, folder, true, 9);
    EXPECT_EQ(ClipboardText(), StripLongPathPrefix(folder));
}

TEST_F(HeaderMenusWindowTest, RecycleBinEntryMenuDispatchesItsChoice) {
    RecycleOccupancy& occupancy = state_->recycleOccupancy;
    const RecycleOccupancy saved = occupancy;
    // Poses as a bin known to be empty, whatever the machine's real bin holds; the saved value is
    // put back at the end for the tests that follow.
    occupancy.valid = true;
    occupancy.items = 0;
    answers_ = {177};
    ShowRecycleBinSidebarMenu(*state_, POINT{200, 200});
    EXPECT_EQ(Ids(entries_), (std::vector<uint32_t>{177, 176}));
    EXPECT_FALSE(entries_[1].enabled) << "an empty bin cannot be emptied";
    EXPECT_EQ(Pane().path, L"quorl:recycle") << "Open goes to the bin";
    occupancy = saved;
}

TEST_F(HeaderMenusWindowTest, CompareTheTwoPanesNeedsExactlyTwoPanes) {
    const struct {
        uint32_t layout;
        bool enabled;
    } cases[] = {{50, false}, {51, true}, {52, true}, {53, false}, {54, false}};
    for (const auto& c : cases) {
        DispatchMenuCommand(*state_, static_cast<int32_t>(c.layout));
        test::PumpWindowMessages();
        // The count is reset for each layout, so the assertion below means exactly one menu for
        // this call.
        shown_ = 0;
        ShowLayoutMenu(*state_);
        ASSERT_EQ(shown_, 1) << c.layout;
        const ui::FluentMenuItem* compare = Entry(entries_, 184);
        ASSERT_NE(compare, nullptr) << c.layout;
        EXPECT_EQ(compare->label, L"Compare the two panes");
        EXPECT_EQ(compare->enabled, c.enabled) << "layout " << c.layout;
        EXPECT_FALSE(compare->isChecked) << c.layout;
        EXPECT_EQ(Entry(entries_, 185), nullptr) << "no Diff only while not comparing: " << c.layout;
        EXPECT_TRUE(entries_[entries_.size() - 2].separatorAfter) << c.layout;
    }

    // Side by side, compared through the menu: the entry is checked and Diff only joins it.
    DispatchMenuCommand(*state_, 51);
    test::PumpWindowMessages();
    // Three menus in a row: the first turns comparing on, the second shows it checked and chooses
    // Diff only, the third shows that choice. The hook gets its entries before the answer is
    // carried out, so the second menu still has 185 unchecked although the tab's flag is already
    // set when the call returns.
    answers_ = {184};
    ShowLayoutMenu(*state_);
    ASSERT_TRUE(state_->tabs.ActiveTab()->compare_folders);
    answers_ = {185};
    ShowLayoutMenu(*state_);
    ASSERT_NE(Entry(entries_, 184), nullptr);
    EXPECT_TRUE(Entry(entries_, 184)->isChecked);
    ASSERT_NE(Entry(entries_, 185), nullptr);
    EXPECT_FALSE(Entry(entries_, 185)->isChecked);
    EXPECT_TRUE(state_->tabs.ActiveTab()->compare_only_differences) << "Diff only was chosen";
    ShowLayoutMenu(*state_);
    EXPECT_TRUE(Entry(entries_, 185)->isChecked);
    // Comparing is switched off here, while the two panes still exist; TearDown only changes the
    // layout and the location.
    SetFolderCompare(*state_, false);
}

TEST_F(HeaderMenusWindowTest, SearchFilterChoicesRewriteTheQuery) {
    const std::wstring query = L"report";
    // In each case checked_label is the value before the choice, as the menu is built from the
    // plain query, and holds tests the form parsed from the rewritten one. The choice doubles as a
    // position counted from 1: choice 4 is the entry at index 3.
    const struct {
        int32_t filter;
        uint32_t choice;
        const wchar_t* checked_label;
        std::function<bool(const app::SearchForm&)> holds;
        const char* what;
    } cases[] = {
        {1, 4, L"Any time", [](const app::SearchForm& f) { return f.date_preset == app::SearchDatePreset::ThisWeek; },
         "This week"},
        {2, 5, L"Any size", [](const app::SearchForm& f) { return f.size_preset == app::SearchSizePreset::Over10MB; },
         "Greater than 10 MB"},
        {0, 3, L"Any", [](const app::SearchForm& f) { return f.kind == index::SearchKind::Document; }, "Document"},
    };
    for (const auto& c : cases) {
        NavigateTo(*state_, L"quorl:search:" + query);
        test::PumpWindowMessages();
        answers_ = {c.choice};
        shown_ = 0;
        ShowSearchFilterMenu(*state_, c.filter, RECT{100, 100, 180, 130});
        ASSERT_EQ(shown_, 1) << c.what;
        const ui::FluentMenuItem* checked = nullptr;
        for (const ui::FluentMenuItem& entry : entries_) {
            if (entry.isChecked) checked = &entry;
        }
        ASSERT_NE(checked, nullptr) << c.what;
        EXPECT_EQ(checked->label, c.checked_label) << "the current value is checked: " << c.what;
        EXPECT_EQ(entries_[c.choice - 1].label.empty(), false);
        const std::wstring& path = Pane().path;
        ASSERT_TRUE(path.starts_with(L"quorl:search:")) << c.what;
        // 13 is the length of "quorl:search:", so what remains is the query alone.
        const std::wstring rewritten = path.substr(13);
        EXPECT_NE(rewritten, query) << c.what;
        const app::SearchForm form = app::ParseSearchForm(rewritten, L"");
        EXPECT_TRUE(c.holds(form)) << c.what << ": " << std::string(rewritten.begin(), rewritten.end());
        EXPECT_EQ(form.name_text, L"report") << "the words stay: " << c.what;
    }

    // The type chip's last option stays disabled without an extension of its own, and dismissing
    // the menu changes nothing.
    NavigateTo(*state_, L"quorl:search:" + query);
    test::PumpWindowMessages();
    ShowSearchFilterMenu(*state_, 0, RECT{100, 100, 180, 130});
    ASSERT_EQ(entries_.size(), 9u);
    EXPECT_EQ(entries_[8].label, L"Custom extension");
    EXPECT_FALSE(entries_[8].enabled);
    EXPECT_EQ(Pane().path, L"quorl:search:" + query);
    // The further chips open nothing.
    shown_ = 0;
    ShowSearchFilterMenu(*state_, 3, RECT{100, 100, 180, 130});
    EXPECT_EQ(shown_, 0);
    // A folder is no search result.
    Open(folder_->Path());
    ShowSearchFilterMenu(*state_, 1, RECT{100, 100, 180, 130});
    EXPECT_EQ(shown_, 0);
}

TEST_F(HeaderMenusWindowTest, SortMenuOfAnUnsortableLocationAndThePaneMoreMenu) {
    NavigateTo(*state_, L"quorl:starred");
    test::PumpWindowMessages();
    ShowSortMenu(*state_);
    ASSERT_EQ(shown_, 1) << "starred items get the sort entries as a menu";
    EXPECT_NE(Entry(entries_, 30), nullptr) << "the folder placements are offered";

    Open(folder_->Path());
    shown_ = 0;
    ShowPaneMoreMenu(*state_, 0);
    ASSERT_EQ(shown_, 1);
    EXPECT_EQ(entries_.back().id, 182u) << "Keyboard shortcuts come last";
    EXPECT_TRUE(entries_[entries_.size() - 2].separatorAfter);
    answers_ = {0};
}

}  // namespace
}  // namespace quorl
