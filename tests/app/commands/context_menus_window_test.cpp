// The item and background menus of a shown main window over a folder of the test's, opened by the
// right button and the menu keys, with the popup menu's test hook in place of the menu's window: the
// entries each location gets, where the menus open, and what a chosen entry does to the folder (a
// row recycled, a new folder made and selected, a file copied and moved into another window's
// folder, a tag put on and taken off).

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/context_menus.h"
#include "app/commands/command_availability.h"
#include "app/commands/file_operation_commands.h"
#include "app/commands/header_menus.h"
#include "app/commands/menu_commands.h"
#include "app/panes/window_ops/active_tab.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/panes/window_ops/row_presentation.h"
#include "app/places/places_catalog.h"
#include "app/window/app_state.h"
#include "common/path_text.h"
#include "fs/path_forms.h"
#include "ops/recycle_safe_location.h"
#include "tests/app/pane_test_support.h"
#include "tests/app/shown_window.h"
#include "tests/ops/delete_test_tree.h"
#include "tests/support/message_pump.h"
#include "tests/support/render_harness.h"
#include "tests/support/temp_dir.h"
#include "ui/popups/confirm_dialog.h"
#include "ui/popups/fluent_menu.h"
#include "ui/view_model/pane_view.h"
#include "ui/view_model/window_ops/active_pane_queries.h"
#include "ui/view_model/window_ops/pane_paths.h"

namespace quorl {
namespace {

// Drives one main window, shared by the whole suite, through messages and direct calls. Each test
// gets a temporary folder and a hook that records a menu's entries, position and shell query and
// answers with the next queued command id. Answers are queued before the menu is opened; the hook
// runs inside that call, so its records can be read at once, while listings and file operations
// come later and are awaited by pumping messages. Window and state outlive a test, so the tests
// put back the settings, tags and paths they replace.
constexpr int kWidth = 1000;
constexpr int kHeight = 680;

// Searches submenus recursively and the button rows of entries too, so a false result means the
// command is nowhere in the menu. Button ids are signed, hence the cast.
bool HasId(const std::vector<ui::FluentMenuItem>& entries, uint32_t id) {
    for (const ui::FluentMenuItem& entry : entries) {
        if (entry.id == id || HasId(entry.submenu, id)) return true;
        for (const ui::FluentMenuButton& button : entry.buttons) {
            if (button.id == static_cast<int32_t>(id)) return true;
        }
    }
    return false;
}

// Looks at the top level only and returns the first match, or -1. Callers use the index to check
// which entries stand next to each other.
int32_t IndexOfLabel(const std::vector<ui::FluentMenuItem>& entries, const std::wstring& label) {
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].label == label) return static_cast<int32_t>(i);
    }
    return -1;
}

// True for files and folders alike. Any failure to read the attributes counts as absent.
bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Sets the thread's key state the key handler reads.
void HoldShift(bool down) {
    // SetKeyboardState replaces the whole table, so it starts from the current one to leave the
    // other keys alone.
    BYTE keys[256]{};
    GetKeyboardState(keys);
    // The high bit, 0x80, marks a key as held down.
    keys[VK_SHIFT] = keys[VK_LSHIFT] = down ? 0x80 : 0x00;
    // Ctrl and Alt are released so that the handler sees Shift alone.
    keys[VK_CONTROL] = keys[VK_LCONTROL] = 0;
    keys[VK_MENU] = keys[VK_LMENU] = 0;
    SetKeyboardState(keys);
}

class ContextMenusWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test::UseTestStrings();
        // Under Wine the Recycle Bin is the desktop trash, which takes items only once its folders exist.
        test::EnsureWineDesktopTrash();
        // COM comes up before the state and the window, and TearDownTestSuite lets it go after
        // both.
        com_ = std::make_unique<test::ComApartment>();
        state_ = test::MakeTestWindowState();
        window_ = test::CreateTestMainWindow(*state_, 20, 20, kWidth, kHeight);
        // A fatal assertion here would not name the tests concerned; window_ stays null instead,
        // and the check in SetUp fails each of them.
        if (window_ == nullptr) return;
        ShowWindow(window_, SW_SHOWNORMAL);
        UpdateWindow(window_);
        test::PumpWindowMessages();
        state_->settings.save_blocked = true;
    }

    static void TearDownTestSuite() {
        ui::SetFluentMenuPopupHookForTesting({});
        // The window is destroyed and its messages are pumped while state_ still exists, because
        // the window works on that state.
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
        // The hook captures this, and every test has its own fixture object, so TearDown must
        // remove it before that object is gone.
        ui::SetFluentMenuPopupHookForTesting(
            [this](ui::FluentMenu&, POINT point, const std::vector<ui::FluentMenuItem>& entries) -> uint32_t {
                ++shown_;
                entries_ = entries;
                point_ = point;
                // Copied while the menu counts as open, so that a test can read the query after
                // the state has moved on.
                queryPaths_ = state_->shellMenu.queryPaths;
                queryKey_ = state_->shellMenu.queryKey;
                // With nothing queued the menu closes as if dismissed: 0 stands for no choice.
                // Tests that only look at entries leave the queue empty.
                if (answers_.empty()) return 0;
                const uint32_t answer = answers_.front();
                answers_.pop_front();
                return answer;
            });
        folder_ = std::make_unique<test::TempDir>();
        CreateDirectoryW(folder_->Child(L"docs").c_str(), nullptr);
        for (const wchar_t* name : {L"a.txt", L"b.txt", L"c.txt"}) test::WriteBytes(folder_->Child(name), "x");
        Open(folder_->Path());
        // Three files and one folder make four rows. A failed assertion in SetUp keeps the test
        // body from running on a wrong listing.
        ASSERT_EQ(Pane().RowCountClamped(), 4);
        Pane().ClearSelection();
        state_->shellMenu.End();
    }

    void TearDown() override {
        ui::SetFluentMenuPopupHookForTesting({});
        // Releases Shift even if a test stopped between pressing and releasing it, since the key
        // state belongs to the thread and would reach the next test.
        HoldShift(false);
        // The window leaves the folder before it goes.
        NavigateTo(*state_, L"quorl:recent");
        test::PumpWindowMessages();
        folder_.reset();
    }

    // Reads the active pane from the state at each call instead of keeping a pointer across
    // navigations.
    static app::Tab& Pane() { return *state_->activePane; }

    // Pumps messages while it waits, because the window needs them to take in results. It gives up
    // after 20 seconds unless told otherwise.
    static bool WaitFor(const std::function<bool()>& done, ULONGLONG ms = 20000) {
        return test::PumpMessagesUntil(done, ms);
    }

    // Returns once the listing belongs to the path asked for. Comparing listing_path with path
    // keeps the previous folder's listing from passing for the new one. A failed assertion leaves
    // only this function, so SetUp checks the row count afterwards.
    static void Open(const std::wstring& path) {
        NavigateTo(*state_, path);
        ASSERT_TRUE(WaitFor([] {
            const app::Tab& pane = Pane();
            return !pane.loading && pane.listing && pane.listing_path == pane.path;
        })) << "the listing arrives";
    }

    // Built anew at each call, so rectangles match the rows as they are now, even after a file
    // operation has changed them.
    static ui::PaneView View() {
        ui::PaneView view;
        BuildRowPresentation(view, &Pane(), &state_->places);
        return view;
    }
    // The renderer lays out visible positions, not listing rows, so the row is translated first.
    // The result is in client coordinates.
    static D2D1_RECT_F RowRect(int32_t row) {
        const ui::PaneView view = View();
        return state_->renderer.PaneItemRect(view, ActivePaneRect(*state_), ui::PaneViewVisibleIndex(view, row));
    }
    static POINT RowPoint(int32_t row) {
        const D2D1_RECT_F r = RowRect(row);
        return POINT{static_cast<LONG>(r.left + 40), static_cast<LONG>((r.top + r.bottom) / 2)};
    }
    // A spot 20 pixels above the bottom of the list, which the fixture's four rows do not reach,
    // so a click there hits the background.
    static POINT EmptyPoint() {
        const D2D1_RECT_F list = ActivePaneListRect(*state_);
        return POINT{static_cast<LONG>(list.left + 200), static_cast<LONG>(list.bottom - 20)};
    }
    // SendMessageW returns after the window has handled the message, so the menu has been shown
    // and answered when this function returns.
    static void RightClick(POINT p) {
        SendMessageW(window_, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(p.x, p.y));
        SendMessageW(window_, WM_RBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    }
    static int32_t Row(const std::wstring& name) { return test::RowNamed(Pane(), name); }
    // Starts from an empty selection, since toggling on top of an old one could take a row out. A
    // name should appear once, as a second toggle would undo the first.
    static void Select(std::initializer_list<const wchar_t*> names) {
        Pane().ClearSelection();
        for (const wchar_t* name : names) Pane().ToggleSelected(Row(name));
    }

    static inline std::unique_ptr<test::ComApartment> com_;
    static inline std::unique_ptr<AppState> state_;
    static inline HWND window_ = nullptr;
    std::unique_ptr<test::TempDir> folder_;
    int shown_ = 0;
    std::vector<ui::FluentMenuItem> entries_;
    POINT point_{};
    std::vector<std::wstring> queryPaths_;
    std::wstring queryKey_;
    // Used up from the front, one per menu, so several menus in a row can get different answers.
    std::deque<uint32_t> answers_;
};

// Another window of the process that shows `folder`, registered while the object lives.
class OtherWindow {
public:
    // Both windows use the same shared data, which is how the menu finds this one. handle_ is
    // declared last but is still initialised before the constructor's body runs, so Register can
    // use it.
    OtherWindow(AppState& self, const std::wstring& folder) : registry_(self.shared.windows), state_(self.shared) {
        test::AddLayoutTab(state_, {folder});
        state_.tabs.active_tab = 0;
        SyncActiveTab(state_);
        registry_.Register(handle_, &state_);
        // The window that opens the menu stays the front one.
        registry_.MoveToFront(self.hwnd);
    }
    // Runs before state_ is destroyed, so the registry does not keep a pointer to a dead state.
    ~OtherWindow() { registry_.Unregister(handle_); }
    // A copy would unregister the same handle a second time.
    OtherWindow(const OtherWindow&) = delete;
    OtherWindow& operator=(const OtherWindow&) = delete;

private:
    WindowRegistry& registry_;
    AppState state_;
    // No window is created for this value; it only serves as a key in the registry.
    const HWND handle_ = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7770));
};

TEST_F(ContextMenusWindowTest, ARowsMenuCopiesAndMovesItIntoTheFolderOfAnotherWindow) {
    test::TempDir target;
    {
        // The inner block limits the other window's life: at its closing brace the window leaves
        // the registry, and the last menu of the test finds no target.
        OtherWindow other(*state_, fs::ToExtendedPath(target.Path()));
        Select({L"a.txt"});
        // The id of the first copy target, confirmed by the submenu check below. The first move
        // target answers to 5032.
        answers_ = {5000};
        RightClick(RowPoint(Row(L"a.txt")));
        ASSERT_EQ(shown_, 1);
        const int32_t copy = IndexOfLabel(entries_, L"Copy to window");
        ASSERT_GE(copy, 0);
        // Guards the two reads that follow: with the copy entry at index 3, indexes 4 and 5 are
        // read, so there must be at least 6 entries.
        ASSERT_LT(static_cast<size_t>(copy) + 2, entries_.size());
        EXPECT_EQ(entries_[static_cast<size_t>(copy) + 1].label, L"Move to window");
        EXPECT_EQ(entries_[static_cast<size_t>(copy) + 2].id, 9u) << "the transfers stand before Copy path";
        const ui::FluentMenuItem& head = entries_[static_cast<size_t>(copy)];
        ASSERT_EQ(head.submenu.size(), 1u);
        EXPECT_EQ(head.submenu[0].id, 5000u);
        // The other window was given the extended form of the path, but the menu shows the plain
        // one.
        EXPECT_EQ(head.submenu[0].detail, target.Path());
        EXPECT_TRUE(entries_[static_cast<size_t>(copy) + 1].enabled) << "a file of a folder can be moved";
        ASSERT_TRUE(WaitFor([&] { return Exists(target.Child(L"a.txt")); })) << "the copy arrives";
        EXPECT_TRUE(Exists(folder_->Child(L"a.txt"))) << "a copy leaves the file";

        // The row's position is computed from the listing, so the listing must have settled before
        // the next click is aimed.
        ASSERT_TRUE(WaitFor([] { return !Pane().loading && Row(L"b.txt") >= 0; }));
        Select({L"b.txt"});
        answers_ = {5032};
        RightClick(RowPoint(Row(L"b.txt")));
        ASSERT_EQ(shown_, 2);
        // Both conditions are needed, since the target alone would also be satisfied by a copy.
        ASSERT_TRUE(WaitFor([&] { return Exists(target.Child(L"b.txt")) && !Exists(folder_->Child(L"b.txt")); }))
            << "the move arrives";
    }
    // Without another window there is nothing to transfer to.
    ASSERT_TRUE(WaitFor([] { return !Pane().loading && Row(L"c.txt") >= 0; }));
    Select({L"c.txt"});
    RightClick(RowPoint(Row(L"c.txt")));
    ASSERT_EQ(shown_, 3);
    EXPECT_EQ(IndexOfLabel(entries_, L"Copy to window"), -1);
    EXPECT_EQ(IndexOfLabel(entries_, L"Move to window"), -1);
}

TEST_F(ContextMenusWindowTest, TheRecycleBinsRowMenuHasNoWindowTargetsAndNoToolbarApps) {
    test::TempDir target;
    // Present during the whole test, so that the missing transfers in the bin's menu come from the
    // location and not from a lack of targets.
    OtherWindow other(*state_, fs::ToExtendedPath(target.Path()));
    const std::vector<std::wstring> pinned = state_->settings.toolbar_apps;
    state_->settings.toolbar_apps = {L"C:\\quorl-test-tools\\tool.exe"};

    // The toolbar apps come first only when asked for, as the selection bar's More button does.
    Select({L"a.txt"});
    ShowItemContextMenu(*state_, POINT{300, 300}, true);
    ASSERT_EQ(shown_, 1);
    ASSERT_FALSE(entries_.empty());
    EXPECT_EQ(entries_[0].id, 5100u) << "Open with the pinned application";
    const auto open = std::find_if(entries_.begin(), entries_.end(),
                                   [](const ui::FluentMenuItem& entry) { return entry.id == 1; });
    ASSERT_NE(open, entries_.end());
    // The separator is read from the entry before Open, so Open must not be the first one.
    ASSERT_NE(open, entries_.begin());
    EXPECT_TRUE((open - 1)->separatorAfter) << "the toolbar apps end with a separator";
    EXPECT_GE(IndexOfLabel(entries_, L"Copy to window"), 0);
    ShowItemContextMenu(*state_, POINT{300, 300}, false);
    ASSERT_EQ(shown_, 2);
    EXPECT_FALSE(HasId(entries_, 5100)) << "a right click shows no toolbar apps";

    // The same selection as rows of the Recycle Bin.
    const std::wstring folder = Pane().path;
    fs::DirEntry deleted;
    deleted.name = L"a.txt";
    deleted.path = fs::ToExtendedPath(folder_->Child(L"a.txt"));
    deleted.stored_path = L"C:\\$Recycle.Bin\\$Rquorl.txt";
    // The path and listing are swapped by hand, without navigation, so the real bin is not read.
    // The path goes back right after the menu call, before any assertion can leave the test.
    Pane().path = L"quorl:recycle";
    Pane().SetListing(std::make_shared<std::vector<fs::DirEntry>>(std::vector<fs::DirEntry>{deleted}));
    Pane().SetSelectedRows({0});
    ShowItemContextMenu(*state_, POINT{300, 300}, true);
    Pane().path = folder;
    ASSERT_EQ(shown_, 3);
    std::vector<uint32_t> ids;
    for (const ui::FluentMenuItem& entry : entries_) ids.push_back(entry.id);
    // Compares the complete list in order, so an extra entry fails as surely as a missing one. No
    // id of a toolbar app is in it, although the call asked for them.
    EXPECT_EQ(ids, (std::vector<uint32_t>{175, 5, 9, 10}));
    EXPECT_TRUE(queryPaths_.empty()) << "the shell is not asked for the Recycle Bin's rows";
    state_->settings.toolbar_apps = pinned;
}

TEST_F(ContextMenusWindowTest, TheBackgroundMenusOfThisPCAndOfAServerOfferNoNewItemsAndNoPaste) {
    const std::wstring folder = Pane().path;
    const struct {
        const char* what;
        std::wstring location;
        bool map_drive;
        // This PC has no folder to ask the shell about, so its query is empty. The server is
        // queried by its own path.
        std::vector<std::wstring> query;
    } cases[] = {
        {"This PC", L"", true, {}},
        {"a bare server", L"\\\\server", false, {L"\\\\server"}},
    };
    for (const auto& c : cases) {
        Pane().path = c.location;
        ShowBackgroundMenu(*state_, POINT{300, 300});
        Pane().path = folder;
        ASSERT_FALSE(entries_.empty()) << c.what;
        // HasId also looks inside submenus, so an entry tucked away under another one would be
        // caught.
        for (const uint32_t id : {11u, 12u, 4u, 8u, 57u}) EXPECT_FALSE(HasId(entries_, id)) << c.what << ": " << id;
        EXPECT_EQ(queryPaths_, c.query) << c.what;
        EXPECT_EQ(entries_[0].id == 3903, c.map_drive) << c.what;
        EXPECT_EQ(HasId(entries_, 3903), c.map_drive) << c.what;
        // The drive mapping entry pushes View down by one: it is at index 1 on This PC and at 0 on
        // the server.
        EXPECT_EQ(entries_[c.map_drive ? 1 : 0].icon, L"\uE8A9") << "then the View entry: " << c.what;
    }
    Pane().path = L"";
    // Shown once more because entries_ still holds the menu of the last case, the server.
    ShowBackgroundMenu(*state_, POINT{300, 300});
    Pane().path = folder;
    const ui::FluentMenuItem& map_drive = entries_[0];
    EXPECT_EQ(map_drive.label, L"Map network drive");
    EXPECT_EQ(map_drive.icon, L"\uE8CE");
    EXPECT_TRUE(map_drive.separatorAfter);
    EXPECT_TRUE(map_drive.enabled) << "mapping a network drive can be chosen";
}

TEST_F(ContextMenusWindowTest, TheRecycleBinsMenusOfferEmptyingAndRestoringWhileItHoldsItems) {
    const std::wstring folder = Pane().path;
    fs::DirEntry deleted;
    deleted.name = L"a.txt";
    deleted.path = fs::ToExtendedPath(folder_->Child(L"a.txt"));
    deleted.stored_path = L"C:\\$Recycle.Bin\\$Rquorl.txt";
    const struct {
        const char* what;
        std::vector<fs::DirEntry> rows;
        bool enabled;
    } cases[] = {{"a bin with an item", {deleted}, true}, {"an empty bin", {}, false}};
    for (const auto& c : cases) {
        Pane().path = L"quorl:recycle";
        Pane().SetListing(std::make_shared<std::vector<fs::DirEntry>>(c.rows));
        ShowBackgroundMenu(*state_, POINT{300, 300});
        Pane().path = folder;
        // Finds a top-level entry by id, or null. The pointer leads into entries_ and is good
        // until the next menu replaces them, hence the null checks before enabled is read.
        const auto entry = [&](uint32_t id) -> const ui::FluentMenuItem* {
            for (const ui::FluentMenuItem& item : entries_) {
                if (item.id == id) return &item;
            }
            return nullptr;
        };
        ASSERT_FALSE(entries_.empty()) << c.what;
        EXPECT_EQ(entries_[0].icon, L"\uE8A9") << "the View entry first: " << c.what;
        ASSERT_NE(entry(176), nullptr) << c.what;
        ASSERT_NE(entry(193), nullptr) << c.what;
        EXPECT_EQ(entry(176)->enabled, c.enabled) << c.what;
        EXPECT_EQ(entry(193)->enabled, c.enabled) << c.what;
        EXPECT_EQ(entry(20), nullptr) << "the bin has no folder properties: " << c.what;
        EXPECT_FALSE(HasId(entries_, 11)) << c.what;
        EXPECT_TRUE(queryPaths_.empty()) << "no shell entries: " << c.what;
    }

    // The Recycle Bin as a place: Empty Recycle Bin while the bin is not known to be empty.
    RecycleOccupancy& occupancy = state_->recycleOccupancy;
    const RecycleOccupancy saved = occupancy;
    const struct {
        bool valid;
        uint64_t items;
        bool enabled;
    } places[] = {{false, 0, true}, {true, 3, true}, {true, 0, false}};
    for (const auto& place : places) {
        occupancy.valid = place.valid;
        occupancy.items = place.items;
        ShowRecycleBinSidebarMenu(*state_, POINT{300, 300});
        // Exactly two entries, which also makes the indexed reads below valid.
        ASSERT_EQ(entries_.size(), 2u);
        EXPECT_EQ(entries_[0].id, 177u);
        EXPECT_EQ(entries_[1].id, 176u);
        EXPECT_EQ(entries_[1].enabled, place.enabled) << place.valid << " " << place.items;
    }
    occupancy = saved;
}

TEST_F(ContextMenusWindowTest, NewFolderOfTheBackgroundMenuMakesTheFolderAndSelectsIt) {
    answers_ = {11};
    RightClick(EmptyPoint());
    ASSERT_EQ(shown_, 1);
    EXPECT_EQ(queryKey_, L":bg");
    EXPECT_EQ(entries_.back().id, 20u) << "the folder's Properties come last";
    // File, row and selection need not change at the same moment, so all three are polled
    // together. The row is looked up on every poll because a refreshed listing can move it, and
    // the selection must be that row alone.
    ASSERT_TRUE(WaitFor([&] {
        const int32_t row = Row(L"New folder");
        return Exists(folder_->Child(L"New folder")) && row >= 0 && Pane().SelectedRows() == std::vector<int32_t>{row};
    })) << "the new folder is made and is the selection";
}

TEST_F(ContextMenusWindowTest, DeleteOfARowsMenuAsksAndSendsTheRowToTheRecycleBin) {
    std::vector<std::wstring> asked;
    const bool confirm = state_->settings.confirm_recycle_delete;
    state_->settings.confirm_recycle_delete = true;
    // These answers replace the questions about volumes, so any path counts as lying on the fixed
    // drive C:\, wherever the temporary folder really is.
    ops::VolumeQueries local;
    local.volume_path = [](const std::wstring&, std::wstring& volume) -> DWORD {
        volume = L"C:\\";
        return ERROR_SUCCESS;
    };
    local.drive_type = [](const std::wstring&) -> UINT { return DRIVE_FIXED; };
    ReplaceDeleteVolumeQueries(local);
    // Stands in for the confirmation dialog: it notes the title and agrees. A single noted title
    // later proves that the user is asked once.
    ReplaceFileOperationQuestion([&](AppState&, const ui::ConfirmDialogSpec& spec) {
        asked.push_back(spec.title);
        return true;
    });
    answers_ = {5};
    RightClick(RowPoint(Row(L"c.txt")));
    ASSERT_EQ(shown_, 1);
    EXPECT_EQ(asked, std::vector<std::wstring>{L"Delete"});
    // Kept in a variable so that the replaced questions and the setting are put back before the
    // result is judged. The question refers to the local vector asked and must not stay in place
    // after the test.
    const bool gone = WaitFor([&] { return !Exists(folder_->Child(L"c.txt")); });
    ReplaceFileOperationQuestion({});
    ReplaceDeleteVolumeQueries({});
    state_->settings.confirm_recycle_delete = confirm;
    EXPECT_TRUE(gone) << "c.txt left the folder";
    EXPECT_TRUE(Exists(folder_->Child(L"a.txt"))) << "only the row of the menu";
}

TEST_F(ContextMenusWindowTest, ATagSwatchPutsTheTagOnTheSelectionAndTakesItOffAgain) {
    const std::vector<app::TagEntry> saved = state_->places.tags;
    std::vector<app::TagEntry> tags;
    for (const wchar_t* id : {L"red", L"green", L"blue", L"grey"}) {
        app::TagEntry tag;
        tag.id = id;
        tag.name = id;
        tag.rgb = 0x808080;
        tags.push_back(tag);
    }
    // Only a.txt carries the first tag at the start, so the first toggle meets a mixed selection.
    tags[0].paths = {app::CatalogPath(folder_->Child(L"a.txt"))};
    state_->places.tags = tags;
    state_->places.RebuildTagIndex();
    const std::vector<std::wstring> paths = {folder_->Child(L"a.txt"), folder_->Child(L"b.txt")};
    // Asks the catalog again at each call, for tag index 0 and both paths in order.
    const auto carried = [&] {
        std::vector<bool> on;
        for (const std::wstring& path : paths) on.push_back(state_->places.PathHasTag(path, 0));
        return on;
    };

    Select({L"a.txt", L"b.txt"});
    // The id of the first swatch. Clicking a row that is already selected keeps the whole
    // selection, so the tag reaches b.txt as well.
    answers_ = {70};
    RightClick(RowPoint(Row(L"a.txt")));
    EXPECT_EQ(carried(), (std::vector<bool>{true, true})) << "one of two carried it: now both do";
    answers_ = {70};
    RightClick(RowPoint(Row(L"a.txt")));
    EXPECT_EQ(carried(), (std::vector<bool>{false, false})) << "both carried it: now neither does";
    // The fifth swatch's id with four tags in the catalog does nothing.
    answers_ = {74};
    RightClick(RowPoint(Row(L"a.txt")));
    ASSERT_EQ(shown_, 3);
    // The second toggle left the first tag without paths and the others never had any, so every
    // list must still be empty.
    for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(state_->places.tags[i].paths.empty()) << i;
    state_->places.tags = saved;
    state_->places.RebuildTagIndex();
}

TEST_F(ContextMenusWindowTest, TheMenuKeyOpensTheMenuAtTheFocusedSelectedRowElseAtTheListsCorner) {
    const float s = state_->dpiScale;
    const D2D1_RECT_F list = ActivePaneListRect(*state_);
    // The offsets grow with the display scale: at 1.5 the corner lies 36 pixels right of and 18
    // below the list's upper left.
    POINT corner{static_cast<LONG>(list.left + 24.0f * s), static_cast<LONG>(list.top + 12.0f * s)};
    // The hook receives screen coordinates, while the list and row rectangles are relative to the
    // window.
    ClientToScreen(window_, &corner);
    const int32_t b = Row(L"b.txt");
    const D2D1_RECT_F item = RowRect(b);
    // The menu opens at the lower edge of the row, which leaves the row itself visible above it.
    POINT at_row{static_cast<LONG>(item.left + 24.0f * s), static_cast<LONG>(item.bottom)};
    ClientToScreen(window_, &at_row);

    // The selection decides which menu appears and the focus decides only where: a.txt selected
    // with the focus on b.txt still gives the item menu, but at the corner.
    const struct {
        const char* what;
        bool shift_f10;
        std::vector<const wchar_t*> selected;
        const wchar_t* focused;
        bool item_menu;
        POINT point;
    } cases[] = {
        {"the focused row is selected", false, {L"b.txt"}, L"b.txt", true, at_row},
        {"Shift+F10 alike", true, {L"b.txt"}, L"b.txt", true, at_row},
        {"the focused row is not selected", false, {L"a.txt"}, L"b.txt", true, corner},
        {"nothing selected", false, {}, L"b.txt", false, corner},
    };
    for (const auto& c : cases) {
        Pane().ClearSelection();
        for (const wchar_t* name : c.selected) Pane().ToggleSelected(Row(name));
        // Set after the selection, so the case's focus holds whatever the toggles did to it.
        Pane().caret = Row(c.focused);
        // The counter runs on over the cases. One more than before shows that this key opened
        // exactly one menu and that entries_ and point_ are its own.
        const int before = shown_;
        if (c.shift_f10) {
            HoldShift(true);
            // Windows reports F10 as a system key, unlike the menu key below. Shift can be
            // released straight after, because the message has been handled by then.
            SendMessageW(window_, WM_SYSKEYDOWN, VK_F10, 1);
            HoldShift(false);
        } else {
            SendMessageW(window_, WM_KEYDOWN, VK_APPS, 1);
        }
        ASSERT_EQ(shown_, before + 1) << c.what;
        EXPECT_EQ(HasId(entries_, 1), c.item_menu) << "Open belongs to the item menu: " << c.what;
        EXPECT_EQ(HasId(entries_, 19), !c.item_menu) << "Refresh belongs to the background menu: " << c.what;
        EXPECT_EQ(point_.x, c.point.x) << c.what;
        EXPECT_EQ(point_.y, c.point.y) << c.what;
    }
}

}  // namespace
}  // namespace quorl
