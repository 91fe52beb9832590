// The staging tray's batch-actions menu over a shown main window: its entries and what enables them,
// the text-file rule of "Compare these two files", opening all items (asking first above ten, the
// question answered through the file commands' question hook and the opens seen by the manager's
// shell-open function), showing the items in their folder, compressing through a drop target of the
// test's own in place of the Send To target, and the search for the first missing item.

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/commands/command_availability.h"
#include "app/commands/file_operation_commands.h"
#include "app/commands/menu_commands.h"
#include "app/commands/send_to_zip.h"
#include "app/commands/tray_menu.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/panes/window_ops/tab_commands.h"
#include "app/window/app_state.h"
#include "common/path_text.h"
#include "common/unique_handle.h"
#include "fs/path_forms.h"
#include "ops/window_drop_target.h"
#include "tests/app/shown_window.h"
#include "tests/support/com_object.h"
#include "tests/support/message_pump.h"
#include "tests/support/render_harness.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"
#include "tests/support/wine.h"
#include "ui/popups/confirm_dialog.h"
#include "ui/popups/fluent_menu.h"

namespace quorl {
namespace {

// A drop target that records what was dropped and answers DragEnter with `enter_effect`.
class RecordingZipTarget final : public test::ComObject<IDropTarget> {
public:
    explicit RecordingZipTarget(DWORD enter_effect) : enter_effect_(enter_effect) {}
    // Counts the call and keeps its arguments for the test to check after the command has run. The
    // paths are read here as well as in Drop, so a target that refuses still shows what it was
    // offered.
    STDMETHODIMP DragEnter(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override {
        ++entered;
        enter_keys = keys;
        enter_point = point;
        // The effect parameter works both ways: on entry it holds what the source allows, on
        // return what the target accepts. It must be copied before the answer overwrites it.
        offered = *effect;
        ui::ReadDataObjectPaths(data, entered_paths);
        *effect = enter_effect_;
        return S_OK;
    }
    STDMETHODIMP DragOver(DWORD, POINTL, DWORD* effect) override {
        *effect = enter_effect_;
        return S_OK;
    }
    STDMETHODIMP DragLeave() override {
        ++left;
        return S_OK;
    }
    // Reads the paths from the data object handed to Drop itself, so dropped_paths stays empty
    // unless a drop really took place. The effect is left as the caller set it.
    STDMETHODIMP Drop(IDataObject* data, DWORD, POINTL, DWORD*) override {
        ++dropped;
        ui::ReadDataObjectPaths(data, dropped_paths);
        return S_OK;
    }

    int entered = 0;
    int left = 0;
    int dropped = 0;
    DWORD enter_keys = 0;
    // Starts away from the origin, so that a checked (0, 0) can only have come from a DragEnter
    // call.
    POINTL enter_point{-1, -1};
    DWORD offered = 0;
    std::vector<std::wstring> entered_paths;
    std::vector<std::wstring> dropped_paths;

private:
    DWORD enter_effect_;
};

// Keeps the order of the entries, so comparing the result checks the menu's order as well as its
// contents.
std::vector<uint32_t> TrayIds(const std::vector<ui::FluentMenuItem>& entries) {
    std::vector<uint32_t> ids;
    for (const ui::FluentMenuItem& entry : entries) ids.push_back(entry.id);
    return ids;
}

// Finds an entry by id, wherever it stands in the menu. An unknown id fails the test but still
// yields an empty item, so the caller can go on reading fields. The reference otherwise points
// into `entries` and lasts only until that vector changes.
const ui::FluentMenuItem& TrayEntry(const std::vector<ui::FluentMenuItem>& entries, uint32_t id) {
    for (const ui::FluentMenuItem& entry : entries) {
        if (entry.id == id) return entry;
    }
    static const ui::FluentMenuItem none;
    ADD_FAILURE() << "no entry " << id;
    return none;
}

// One COM apartment, temp folder, window state and main window serve the whole suite, because they
// are static. What a test changes in them has to be undone by SetUp and TearDown, or it leaks into
// the next test. The menu never waits for a user: a popup hook records the entries and returns the
// answer chosen by the test.
class TrayMenuTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        com_ = std::make_unique<test::ComApartment>();
        folder_ = std::make_unique<test::TempDir>();
        CreateDirectoryW(folder_->Child(L"a").c_str(), nullptr);
        CreateDirectoryW(folder_->Child(L"b").c_str(), nullptr);
        // Makes item0.txt to item10.txt. Eleven is one more than the ten that open without a
        // question.
        for (int i = 0; i < 11; ++i) test::WriteBytes(Item(i), "line " + std::to_string(i) + "\r\n");
        // Pictures: their first bytes hold NULs and control bytes, as image files do.
        const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89", 33);
        // The string above is given its length, 33, because it holds NULs: built from the pointer
        // alone it would end at the first one, after 8 bytes.
        test::WriteBytes(folder_->Child(L"a\\one.png"), png);
        test::WriteBytes(folder_->Child(L"a\\two.png"), png);
        test::WriteBytes(folder_->Child(L"b\\z.txt"), "z");
        state_ = test::MakeTestWindowState();
        window_ = test::CreateTestMainWindow(*state_, 20, 20, 1000, 680);
        // Leaves window_ null, which SetUp then reports as a failure in front of each test.
        if (window_ == nullptr) return;
        ShowWindow(window_, SW_SHOWNORMAL);
        UpdateWindow(window_);
        test::PumpWindowMessages();
        state_->settings.save_blocked = true;
    }

    // Takes things down in the reverse order of their making. The window goes before the state it
    // was created on, and the messages left behind are pumped while that state still exists. The
    // COM apartment is the last to go.
    static void TearDownTestSuite() {
        ui::SetFluentMenuPopupHookForTesting({});
        if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
        test::PumpWindowMessages();
        window_ = nullptr;
        state_.reset();
        folder_.reset();
        com_.reset();
    }

    static std::wstring Item(int i) { return folder_->Child(L"a\\item" + std::to_wstring(i) + L".txt"); }

    void SetUp() override {
        ASSERT_NE(window_, nullptr);
        shown_ = 0;
        entries_.clear();
        answer_ = 0;
        // Stands in for the popup: it copies the entries, as the vector belongs to the caller, and
        // returns answer_ as the chosen id. It captures this fixture object, which lives for one
        // test, so TearDown has to remove it.
        ui::SetFluentMenuPopupHookForTesting(
            [this](ui::FluentMenu&, POINT, const std::vector<ui::FluentMenuItem>& entries) -> uint32_t {
                ++shown_;
                entries_ = entries;
                return answer_;
            });
        // The state is shared, so a test starts from an empty tray and a single tab. The tabs are
        // closed from the last index down, which leaves the first one standing.
        state_->tray.Clear();
        while (state_->tabs.tabs.size() > 1) CloseTab(*state_, state_->tabs.tabs.size() - 1);
    }

    // The question and target hooks set by the tests capture local variables by reference, and the
    // open function captures the fixture. None of them may stay in place once the test body has
    // ended.
    void TearDown() override {
        ui::SetFluentMenuPopupHookForTesting({});
        ReplaceFileOperationQuestion({});
        ReplaceSendToZipTargetLookup({});
        state_->ops.SetShellOpenFunction(nullptr);
        state_->tray.Clear();
        state_->toast.Hide(window_);
    }

    // Replaces whatever was staged. Each path becomes a group of its own, so the order of the tray
    // is the order of the list.
    static void Stage(const std::vector<std::wstring>& paths) {
        state_->tray.Clear();
        for (const std::wstring& path : paths) state_->tray.AddGroup({path}, false);
    }

    static std::vector<std::wstring> Present() { return app::PresentTrayPaths(state_->tray); }

    // Runs the real menu command with the hook answering `answer`. An id carries out that entry,
    // while 0 stands for a menu closed without a choice and is used just to look at the entries.
    void ShowMenu(uint32_t answer) {
        answer_ = answer;
        ShowTrayMenu(*state_, POINT{100, 100});
    }

    // The paths the shell-open thread was asked to open, until `sentinel` arrives.
    std::vector<std::wstring> OpensUntil(const std::wstring& sentinel) {
        // The sentinel is queued behind the opens under test. Once it is the last path recorded,
        // those before it have been recorded too, which is what lets an empty result prove that
        // nothing was opened.
        state_->ops.QueueOpen(sentinel);
        EXPECT_TRUE(test::PumpMessagesUntil(
            [this, &sentinel] {
                // The paths are added on the shell-open thread while this condition runs on the
                // test's thread.
                std::lock_guard lock(opened_mutex_);
                return !opened_.empty() && opened_.back() == sentinel;
            },
            10000))
            << "the shell-open thread runs what was queued";
        std::lock_guard lock(opened_mutex_);
        // Cuts off the sentinel: {a, b, sentinel} gives {a, b}. If the wait ran out with nothing
        // recorded there is no last element to cut, hence the 0.
        std::vector<std::wstring> opened(opened_.begin(), opened_.end() - (opened_.empty() ? 0 : 1));
        // Emptied for the next call, so that a test can check several commands one after the
        // other.
        opened_.clear();
        return opened;
    }

    // Puts a recorder in the place of the shell's open, so no program starts. Call it before the
    // first command that opens something.
    void RecordOpens() {
        state_->ops.SetShellOpenFunction([this](const std::wstring& path, HWND) -> uint32_t {
            std::lock_guard lock(opened_mutex_);
            opened_.push_back(path);
            return 0;
        });
    }

    static inline std::unique_ptr<test::ComApartment> com_;
    static inline std::unique_ptr<test::TempDir> folder_;
    static inline std::unique_ptr<AppState> state_;
    static inline HWND window_ = nullptr;
    int shown_ = 0;
    std::vector<ui::FluentMenuItem> entries_;
    uint32_t answer_ = 0;
    std::mutex opened_mutex_;
    std::vector<std::wstring> opened_;
};

TEST_F(TrayMenuTest, TheMenuListsTheEightActionsWithTheirRules) {
    // The third path was never created. One missing item must not switch off the actions that
    // still have the other two to work on.
    Stage({Item(0), Item(1), folder_->Child(L"a\\gone.txt")});
    ShowMenu(0);
    ASSERT_EQ(shown_, 1);
    // The ids are identities, not positions: 8 stands third, next to the batch rename.
    EXPECT_EQ(TrayIds(entries_), (std::vector<uint32_t>{1, 2, 8, 3, 4, 5, 6, 7}));
    // The rows for 2 and 3 ask CommandAvailable for the expected value, so they hold whether or
    // not those commands are available. Entry 8 is expected to be off although two of the three
    // staged items are text files on disk.
    const struct {
        uint32_t id;
        const wchar_t* label;
        const wchar_t* glyph;
        bool enabled;
        bool separator;
    } rows[] = {
        {1, L"Compress to ZIP", L"\uF012", true, false},
        {2, L"Batch rename\u2026", L"\uE8AC", CommandAvailable(CommandKind::BatchRename), false},
        {8, L"Compare these two files", L"\uE8AB", false, false},
        {3, L"Tag all / save as new tag\u2026", L"\uE8EC", CommandAvailable(CommandKind::TagPicker), true},
        {4, L"Copy all paths", L"\uE8C8", true, false},
        {5, L"Open all", L"\uE8E5", true, false},
        {6, L"Show in folder", L"\uE838", true, true},
        {7, L"Clear all", L"\uE74D", true, false},
    };
    for (const auto& row : rows) {
        const ui::FluentMenuItem& entry = TrayEntry(entries_, row.id);
        EXPECT_EQ(entry.label, row.label) << row.id;
        EXPECT_EQ(entry.icon, row.glyph) << row.id;
        EXPECT_EQ(entry.enabled, row.enabled) << row.id;
        EXPECT_EQ(entry.separatorAfter, row.separator) << row.id;
    }

    // Only missing items: nothing to act on but the clearing.
    Stage({folder_->Child(L"a\\gone.txt")});
    ShowMenu(0);
    // One comparison covers both directions: id 7 must be enabled and the others must not.
    for (const ui::FluentMenuItem& entry : entries_) EXPECT_EQ(entry.enabled, entry.id == 7) << entry.id;
    state_->tray.Clear();
    ShowMenu(0);
    EXPECT_FALSE(TrayEntry(entries_, 7).enabled) << "an empty tray";
}

TEST_F(TrayMenuTest, TwoTextFilesAreComparableTwoPicturesOrThreeFilesAreNot) {
    const struct {
        const char* name;
        std::vector<std::wstring> paths;
        bool comparable;
    } rows[] = {
        {"two text files", {Item(0), Item(1)}, true},
        {"two pictures", {folder_->Child(L"a\\one.png"), folder_->Child(L"a\\two.png")}, false},
        {"a text file and a picture", {Item(0), folder_->Child(L"a\\one.png")}, false},
        {"three text files", {Item(0), Item(1), Item(2)}, false},
        {"a text file and a missing one", {Item(0), folder_->Child(L"a\\gone.txt")}, false},
        {"a folder and a text file", {folder_->Child(L"b"), Item(0)}, false},
    };
    for (const auto& row : rows) {
        Stage(row.paths);
        // Checks the rule directly first, then what the menu makes of it, so a failure shows which
        // of the two went wrong.
        EXPECT_EQ(TrayFilesComparable(*state_, Present()), row.comparable) << row.name;
        // The entry is offered once the text compare window is part of the program.
        ShowMenu(0);
        // Both conditions must hold. Without the compare command even the row with two text files
        // expects a disabled entry.
        EXPECT_EQ(TrayEntry(entries_, 8).enabled, row.comparable && CommandAvailable(CommandKind::TextCompare))
            << row.name;
    }
}

TEST_F(TrayMenuTest, OpenAllAsksAboveTenItemsAndACancelOpensNothing) {
    RecordOpens();
    int asked = 0;
    bool agree = false;
    ui::ConfirmDialogSpec question;
    // The hook reads `agree` through a reference, so the test changes the answer later by setting
    // the variable, without replacing the hook.
    ReplaceFileOperationQuestion([&](AppState&, const ui::ConfirmDialogSpec& spec) {
        ++asked;
        question = spec;
        return agree;
    });
    std::vector<std::wstring> eleven;
    for (int i = 0; i < 11; ++i) eleven.push_back(Item(i));
    Stage(eleven);

    ShowMenu(5);
    // Stops here if nothing was asked, since `question` is filled only by the hook and the checks
    // below would read an empty one.
    ASSERT_EQ(asked, 1);
    EXPECT_EQ(question.title, L"Open all");
    EXPECT_EQ(question.message, L"Open 11 items at once?");
    EXPECT_EQ(question.primary_label, L"Open all");
    EXPECT_EQ(question.secondary_label, L"Cancel");
    EXPECT_TRUE(OpensUntil(L"C:\\sentinel-1").empty()) << "cancelled";

    agree = true;
    ShowMenu(5);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(OpensUntil(L"C:\\sentinel-2"), Present()) << "every item, in tray order";

    // Ten is the largest number that opens at once. `agree` is still true, so a question asked
    // here by mistake would also let the items open. It is the unchanged count of 2 that shows
    // there was none.
    Stage(std::vector<std::wstring>(eleven.begin(), eleven.begin() + 10));
    ShowMenu(5);
    EXPECT_EQ(asked, 2) << "ten items open without a question";
    EXPECT_EQ(OpensUntil(L"C:\\sentinel-3").size(), 10u);
}

TEST_F(TrayMenuTest, ShowInFolderSelectsOnlyTheItemsBesideTheFirstOne) {
    std::wstring other_case = Item(2);
    // The same folder spelled in other letter case.
    const size_t at = other_case.rfind(L"\\a\\");
    // Searches from the end, because the temp folder's own path might hold a folder of the same
    // name further up.
    ASSERT_NE(at, std::wstring::npos);
    other_case[at + 1] = L'A';
    // The first item sets the folder. z.txt lies in another one and has to be left out, while the
    // third path differs from the first folder only in letter case and has to be kept.
    Stage({Item(1), folder_->Child(L"b\\z.txt"), other_case});
    ShowMenu(6);
    const app::Tab& pane = *state_->activePane;
    // Both sides lose the long-path prefix, so the check is about the folder and not about which
    // form the pane keeps.
    EXPECT_EQ(StripLongPathPrefix(pane.path), StripLongPathPrefix(fs::ToExtendedPath(folder_->Child(L"a"))));
    EXPECT_EQ(pane.pending_select_names, (std::vector<std::wstring>{L"item1.txt", L"item2.txt"}));
    EXPECT_EQ(pane.pending_caret_name, L"item1.txt");
    EXPECT_TRUE(pane.pending_select_active);
}

TEST_F(TrayMenuTest, CompressDropsThePathsOnTheSendToTargetAndSaysSoWhenItCannot) {
    Stage({Item(0), Item(1)});

    // No target: the toast says so.
    int lookups = 0;
    ReplaceSendToZipTargetLookup([&] {
        ++lookups;
        return Microsoft::WRL::ComPtr<IDropTarget>();
    });
    ShowMenu(1);
    EXPECT_EQ(lookups, 1);
    EXPECT_TRUE(state_->toast.visible);
    EXPECT_EQ(state_->toast.title, L"Could not compress these items");
    // Hidden so that the checks of toast.visible further down speak about the commands run after
    // this point.
    state_->toast.Hide(window_);

    // A target that takes the drop: the display forms of the paths, dropped with the left button at
    // (0, 0) as a copy; no toast.
    Microsoft::WRL::ComPtr<RecordingZipTarget> taking;
    taking.Attach(new RecordingZipTarget(DROPEFFECT_COPY));
    // Building a ComPtr from the raw pointer adds a reference for the caller. The test's own
    // reference keeps the object alive, so its records can be read after the command has let go.
    ReplaceSendToZipTargetLookup([&] { return Microsoft::WRL::ComPtr<IDropTarget>(taking.Get()); });
    ShowMenu(1);
    EXPECT_EQ(taking->entered, 1);
    EXPECT_EQ(taking->dropped, 1);
    EXPECT_EQ(taking->left, 0);
    EXPECT_EQ(taking->enter_keys, static_cast<DWORD>(MK_LBUTTON));
    EXPECT_EQ(taking->enter_point.x, 0);
    EXPECT_EQ(taking->enter_point.y, 0);
    EXPECT_EQ(taking->offered, static_cast<DWORD>(DROPEFFECT_COPY));
    const std::vector<std::wstring> shown = {StripLongPathPrefix(Present()[0]), StripLongPathPrefix(Present()[1])};
    EXPECT_EQ(taking->dropped_paths, shown);
    EXPECT_FALSE(state_->toast.visible);

    // A target that refuses at DragEnter is left, nothing is dropped, and the toast says so.
    Microsoft::WRL::ComPtr<RecordingZipTarget> refusing;
    refusing.Attach(new RecordingZipTarget(DROPEFFECT_NONE));
    ReplaceSendToZipTargetLookup([&] { return Microsoft::WRL::ComPtr<IDropTarget>(refusing.Get()); });
    // Called directly for its return value, which the menu does not hand on. The counts below are
    // checked before the menu runs the same target again, which would raise them.
    EXPECT_FALSE(CompressToZipViaSendTo(Present()));
    EXPECT_EQ(refusing->entered, 1);
    EXPECT_EQ(refusing->left, 1);
    EXPECT_EQ(refusing->dropped, 0);
    ShowMenu(1);
    EXPECT_TRUE(state_->toast.visible);
}

TEST_F(TrayMenuTest, TheSendToFolderOffersTheCompressedFolderTarget) {
    // Looks for the real target, as no replacement is set in this test. The result is checked
    // last, after the facts for the skip message have been gathered.
    const Microsoft::WRL::ComPtr<IDropTarget> target = FindSendToZipTarget();
    // What the prefix has, for the skip's reason: the folder and whether it holds the target file.
    PWSTR raw = nullptr;
    const HRESULT known = SHGetKnownFolderPath(FOLDERID_SendTo, 0, nullptr, &raw);
    // Copied before the buffer is freed. The free is needed even when the call failed, and
    // CoTaskMemFree accepts null.
    const std::wstring folder = SUCCEEDED(known) && raw != nullptr ? raw : L"";
    CoTaskMemFree(raw);
    WIN32_FIND_DATAW found{};
    // Without a folder no search is made: the pattern would then begin with a backslash and look
    // in the root of the current drive.
    const common::UniqueFind search(folder.empty() ? INVALID_HANDLE_VALUE
                                                   : FindFirstFileW((folder + L"\\*.ZFSendToTarget").c_str(), &found));
    const bool has_file = static_cast<bool>(search);
    QUORL_SKIP_UNDER_WINE("Wine's Send To folder (" << test::Narrow(folder) << ", hr 0x" << std::hex
                          << static_cast<uint32_t>(known) << ") " << (has_file ? "holds" : "holds no")
                          << " *.ZFSendToTarget file and the lookup found " << (target ? "a target" : "none")
                          << "; every Windows profile has the compressed-folder target");
    EXPECT_TRUE(target);
}

TEST_F(TrayMenuTest, FindSearchesEverywhereForTheFirstMissingItemByItsName) {
    // One present item and two missing ones: the search has to pass over the first and stop at the
    // second.
    Stage({Item(0), folder_->Child(L"a\\gone report.txt"), folder_->Child(L"a\\later.txt")});
    SearchForMissingTrayItem(*state_);
    const std::wstring& location = state_->activePane->path;
    // rfind with position 0 can match only at the start, so this tests for the prefix without
    // scanning the whole string.
    ASSERT_EQ(location.rfind(L"quorl:search:", 0), 0u) << "a search";
    EXPECT_NE(location.find(L"gone report.txt"), std::wstring::npos);
    EXPECT_EQ(location.find(L"later"), std::wstring::npos) << "only the first missing item";
    EXPECT_EQ(location.find(L"path:"), std::wstring::npos) << "not limited to a folder";
}

}  // namespace
}  // namespace quorl
