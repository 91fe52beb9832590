// Files dragged over and dropped onto a shown main window, through the callbacks its drop target
// calls: what each part of the window offers (effect and hint), the springs of tabs and folder rows,
// and what a drop onto a folder, a program, a tag, the staging tray, a pane header or Quick access
// does.

#include <windows.h>
#include <ole2.h>
#include <oleidl.h>
#include <shellapi.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "app/input/file_drop.h"
#include "app/input/pane_input.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/panes/window_ops/tab_commands.h"
#include "app/commands/tray_destinations.h"
#include "fs/drive_type.h"
#include "fs/path_forms.h"
#include "ops/ops_manager.h"
#include "tests/app/pane_test_support.h"
#include "tests/app/shown_window.h"
#include "tests/support/render_harness.h"
#include "tests/fs/remote_drives.h"
#include "tests/support/ops_worker_hold.h"
#include "tests/support/temp_dir.h"
#include "tests/ops/file_drag_driver.h"
#include "tests/support/com_object.h"
#include "ops/file_drag.h"
#include "ui/view_model/hit_result.h"
#include "ui/view_model/hit_test/window_hit_test.h"
#include "ui/view_model/window_view_model.h"
#include "ui/view_model/builder/window_view_model_builder.h"

namespace quorl {
namespace {

constexpr int kWidth = 1100;
constexpr int kHeight = 720;
// The effects as the callbacks return them.
constexpr DWORD kNone = DROPEFFECT_NONE;
constexpr DWORD kCopy = DROPEFFECT_COPY;
constexpr DWORD kMove = DROPEFFECT_MOVE;
constexpr DWORD kLink = DROPEFFECT_LINK;
// The mask the helpers offer unless a test gives another. Link is left out, so a request for a
// link has to fall back to something else.
constexpr DWORD kCopyMove = kCopy | kMove;

bool MakeFile(const std::wstring& path) { return test::WriteBytes(path, "x"); }

// Queued requests hold paths in extended form, so expected values go through the same conversion
// before they are compared.
std::wstring Extended(const std::wstring& path) { return fs::ToExtendedPath(path); }

// The window's own drop target behind one that notes the last point its DragOver was shown, so
// that a drag driven by the real pointer moves on, and lets go, only once the drag loop has shown
// each point to the window.
class OverWatchingTarget final : public test::ComObject<IDropTarget> {
public:
    // before_over runs ahead of every drag-over the window is given.
    OverWatchingTarget(Microsoft::WRL::ComPtr<IDropTarget> inner, std::function<void()> before_over)
        : inner_(std::move(inner)), beforeOver_(std::move(before_over)) {}

    // Puts both coordinates into one value, so that a single atomic load compares a whole point
    // and never x of one with y of another. y goes through uint32_t because a negative y would
    // otherwise set the upper half too: (3, -1) gives 0x00000003FFFFFFFF.
    static LONG64 Pack(POINT p) { return (static_cast<LONG64>(p.x) << 32) | static_cast<uint32_t>(p.y); }
    bool LastOverWas(POINT p) const { return lastOver_.load() == Pack(p); }

    STDMETHODIMP DragEnter(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override {
        // The point is noted only after the window has answered, so the pointer cannot move on
        // while the window is still handling it. Entering counts as being shown the point, since
        // OLE calls this instead of DragOver when the pointer first arrives.
        const HRESULT result = inner_->DragEnter(data, keys, pt, effect);
        lastOver_ = Pack(POINT{pt.x, pt.y});
        return result;
    }
    STDMETHODIMP DragOver(DWORD keys, POINTL pt, DWORD* effect) override {
        // Must run ahead of the inner call, because that call is what would act on the state the
        // hook resets.
        if (beforeOver_) beforeOver_();
        const HRESULT result = inner_->DragOver(keys, pt, effect);
        // Stored before the point, so whoever sees the new point can also read the answer given
        // for it.
        lastOverEffect_ = effect != nullptr ? *effect : 0;
        lastOver_ = Pack(POINT{pt.x, pt.y});
        return result;
    }
    STDMETHODIMP DragLeave() override {
        ++leaves_;
        return inner_->DragLeave();
    }
    STDMETHODIMP Drop(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override {
        // Read before the inner call, which overwrites the same variable with its answer.
        const DWORD offered = effect != nullptr ? *effect : 0;
        const HRESULT result = inner_->Drop(data, keys, pt, effect);
        // Locked only once the window has finished with the drop, so the mutex is not held while
        // the window's own code runs.
        std::lock_guard<std::mutex> lock(mutex_);
        drops_ += "drop at " + std::to_string(pt.x) + "," + std::to_string(pt.y) + " keys " + std::to_string(keys) +
                  " offered " + std::to_string(offered) + " answered " + std::to_string(effect != nullptr ? *effect : 0) +
                  "; ";
        return result;
    }
    // What the window was told and answered, for a failure's message.
    std::string Account() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return "last drag-over answered " + std::to_string(lastOverEffect_.load()) + ", " +
               std::to_string(leaves_.load()) + " leave(s), " + (drops_.empty() ? std::string("no drop") : drops_);
    }

private:
    // Private, so the object cannot be put on the stack or deleted directly; its life ends through
    // the reference count.
    ~OverWatchingTarget() override = default;
    Microsoft::WRL::ComPtr<IDropTarget> inner_;
    std::function<void()> beforeOver_;
    // The start value equals Pack of (-1, -1), which matches no point inside the window, so
    // nothing counts as shown before the first call.
    std::atomic<LONG64> lastOver_{-1};  // read by the thread that drives the pointer
    std::atomic<DWORD> lastOverEffect_{0};
    std::atomic<int> leaves_{0};
    // Guards drops_ alone. It is mutable because Account is const and still has to lock it.
    mutable std::mutex mutex_;
    std::string drops_;
};

// The files on the clipboard and their "Preferred DropEffect".
struct ClipboardFiles {
    std::vector<std::wstring> paths;
    DWORD preferred = 0;
};

// Returns no paths and a preferred effect of 0 when the clipboard cannot be opened or holds
// neither format. The data handles stay the clipboard's property, so they are read but not freed.
ClipboardFiles ReadClipboardFiles() {
    ClipboardFiles out;
    if (!OpenClipboard(nullptr)) return out;
    if (HANDLE drop = GetClipboardData(CF_HDROP)) {
        const auto files = static_cast<HDROP>(drop);
        // With the index 0xFFFFFFFF the call returns the number of files instead of a name.
        const UINT count = DragQueryFileW(files, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            // Without a buffer the call returns the length without the terminator. The string is
            // made that long, and the + 1 below counts the terminator that std::wstring keeps
            // behind its characters: a 4-character path is read with a size of 5.
            std::wstring name(DragQueryFileW(files, i, nullptr, 0), L'\0');
            DragQueryFileW(files, i, name.data(), static_cast<UINT>(name.size() + 1));
            out.paths.push_back(name);
        }
    }
    // Registering a name that is already registered returns the same format number, so this finds
    // the data whoever put it there.
    if (HANDLE effect = GetClipboardData(RegisterClipboardFormatW(L"Preferred DropEffect"))) {
        if (const auto* value = static_cast<const DWORD*>(GlobalLock(effect))) {
            out.preferred = *value;
            GlobalUnlock(effect);
        }
    }
    CloseClipboard();
    return out;
}

// An unset variable and one too long for the buffer both give an empty string. On success n
// excludes the terminator, so 260 characters still fit into the 261; a longer value makes the call
// return the size it needs, which is above MAX_PATH.
std::wstring ReadVariable(const wchar_t* name) {
    wchar_t value[MAX_PATH + 1] = {};
    const DWORD n = GetEnvironmentVariableW(name, value, MAX_PATH + 1);
    return n > 0 && n <= MAX_PATH ? std::wstring(value, n) : std::wstring();
}

// One shown window and one AppState serve all tests, which call the drop handlers directly with
// client points and a clock of their own. Only the real-drag test goes through OLE. The operation
// queue is never emptied between tests, so tests compare its size with a count taken before the
// drop.
class FileDropTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // As the program's start-up does: the window's drop target needs OLE.
        OleInitialize(nullptr);
        folder_ = std::make_unique<test::TempDir>();
        sources_ = std::make_unique<test::TempDir>();
        // The temporary folder the drop code sees lies beside the fixtures, so that they count as
        // ordinary items; the staging test puts its items inside it.
        temp_ = std::make_unique<test::TempDir>();
        // Saved before any SetUp points both variables at temp_, so that the teardown can put the
        // process's own values back.
        savedTmp_ = ReadVariable(L"TMP");
        savedTemp_ = ReadVariable(L"TEMP");
        // The pane shows folder_, with two folders, a program and a text file as targets. The
        // dragged items lie in sources_, so an ordinary drag does not drop items into the folder
        // they already are in.
        CreateDirectoryW(folder_->Child(L"dest").c_str(), nullptr);
        CreateDirectoryW(folder_->Child(L"other").c_str(), nullptr);
        MakeFile(folder_->Child(L"tool.exe"));
        MakeFile(folder_->Child(L"readme.txt"));
        MakeFile(sources_->Child(L"a.txt"));
        MakeFile(sources_->Child(L"b.txt"));
        CreateDirectoryW(sources_->Child(L"box").c_str(), nullptr);
        test::UseTestStrings();

        state_ = test::MakeTestWindowState();
        window_ = test::CreateTestMainWindow(*state_, 30, 30, kWidth, kHeight);
        // SetUp's first assertion reports the missing window for each test.
        if (window_ == nullptr) return;
        ShowWindow(window_, SW_SHOWNORMAL);
        UpdateWindow(window_);
        test::PumpWindowMessages();
        // No worker carries requests out here, so that a drop's request stays queued for the test
        // to read and the drop reports nothing done; a test that needs the shell-open thread starts
        // the manager with its worker held.
        state_->ops.Stop();
        // Records the start instead of launching anything, so dropping onto tool.exe runs no
        // process. It is called on another thread, hence the lock around starts_.
        state_->ops.SetProgramStartFunction([](const ops::ProgramStart& start, HWND) {
            std::lock_guard<std::mutex> hold(startsMutex_);
            starts_.push_back(start);
            return 0u;
        });
    }

    static void TearDownTestSuite() {
        // The window goes before the state it was created on, and its last messages are pumped
        // while that state still exists.
        if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
        test::PumpWindowMessages();
        window_ = nullptr;
        state_.reset();
        // Passing null removes the variable, which is how one that was unset, saved as an empty
        // string, is restored.
        SetEnvironmentVariableW(L"TMP", savedTmp_.empty() ? nullptr : savedTmp_.c_str());
        SetEnvironmentVariableW(L"TEMP", savedTemp_.empty() ? nullptr : savedTemp_.c_str());
        temp_.reset();
        sources_.reset();
        folder_.reset();
        OleUninitialize();
    }

    void SetUp() override {
        ASSERT_NE(window_, nullptr);
        // Both names are set because Windows looks at TMP before TEMP when it works out the
        // temporary folder.
        SetEnvironmentVariableW(L"TMP", temp_->Path().c_str());
        SetEnvironmentVariableW(L"TEMP", temp_->Path().c_str());
        // The state outlives each test, so a hover, spring or drag flag left by the previous one
        // would otherwise be taken for part of the next drag.
        ClearDropFeedback(*state_);
        state_->fileDrop.springHappened = false;
        state_->dragOutActive = false;
        state_->dragOutFromTray = false;
        Open(folder_->Path());
        ASSERT_GE(test::RowNamed(Pane(), L"dest"), 0);
        {
            std::lock_guard<std::mutex> hold(startsMutex_);
            starts_.clear();
        }
    }

    void TearDown() override { ClearDropFeedback(*state_); }

    static app::Tab& Pane() { return *state_->activePane; }

    static void Open(const std::wstring& path) {
        NavigateTo(*state_, path);
        // The third condition matters: right after NavigateTo the pane can still hold the previous
        // folder's listing, and rows would then be looked up in the wrong folder.
        ASSERT_TRUE(test::PumpMessagesUntil(
            [] {
                const app::Tab& pane = Pane();
                return !pane.loading && pane.listing && pane.listing_path == pane.path;
            },
            5000))
            << "the listing of the folder arrives";
    }

    // The first client point, row by row, whose hit satisfies the test; (-1, -1) when none does.
    static POINT FindPoint(const std::function<bool(const ui::HitResult&)>& wanted) {
        // The model is built once and each grid point is hit-tested against it, so the state must
        // not change during the search. The result is in client coordinates, as the handlers
        // expect; the real drag converts it to screen coordinates itself.
        const ui::WindowViewModel vm = BuildWindowViewModel(*state_, false);
        RECT client{};
        GetClientRect(window_, &client);
        const D2D1_RECT_F rect{0.0f, 0.0f, static_cast<float>(client.right), static_cast<float>(client.bottom)};
        // Steps of 3 pixels keep the search short and are still fine enough for rows, tabs and
        // headers.
        for (LONG y = 2; y < client.bottom; y += 3) {
            for (LONG x = 2; x < client.right; x += 3) {
                if (wanted(ui::HitTestWindow(state_->renderer, vm, rect, static_cast<float>(x), static_cast<float>(y)))) {
                    return POINT{x, y};
                }
            }
        }
        return POINT{-1, -1};
    }

    static POINT RowPoint(const std::wstring& name) {
        // Hits carry a row's index and not its name, so the name is resolved first, and the point
        // is valid only while the listing stays the same.
        const int32_t row = test::RowNamed(Pane(), name);
        return FindPoint([row](const ui::HitResult& hit) { return hit.element == ui::ElementId::Item && hit.index == row; });
    }

    // The clock is an argument and stands at 1000 by default, so repeated calls let no time pass
    // and nothing springs open. Tests of the springs give their own times in milliseconds.
    static DWORD Over(const std::vector<std::wstring>& paths, POINT p, DWORD keys = 0, DWORD allowed = kCopyMove,
                      DWORD preferred = 0, uint64_t now = 1000) {
        return HandleFileDragOver(*state_, paths, p, keys, allowed, preferred, now);
    }

    // Same arguments and defaults as Over, so a test can hover and drop under identical
    // conditions.
    static DWORD Drop(const std::vector<std::wstring>& paths, POINT p, DWORD keys = 0, DWORD allowed = kCopyMove,
                      DWORD preferred = 0, uint64_t now = 1000) {
        return HandleFileDrop(*state_, paths, p, keys, allowed, preferred, now);
    }

    static std::vector<ops::ProgramStart> Starts() {
        // Returns a copy taken under the lock, since the shell-open thread may add an entry at any
        // moment.
        std::lock_guard<std::mutex> hold(startsMutex_);
        return starts_;
    }

    // With no worker to take requests out, the count grows by one for each request a drop queues,
    // and before + 1 means exactly one.
    static size_t QueuedCount() { return state_->ops.QueuedRequests().size(); }

    static inline std::unique_ptr<test::TempDir> folder_;
    static inline std::unique_ptr<test::TempDir> sources_;
    static inline std::unique_ptr<test::TempDir> temp_;
    static inline std::wstring savedTmp_;
    static inline std::wstring savedTemp_;
    static inline std::unique_ptr<AppState> state_;
    static inline HWND window_ = nullptr;
    static inline std::mutex startsMutex_;
    static inline std::vector<ops::ProgramStart> starts_;
};

TEST_F(FileDropTest, AFolderRowOffersAMoveOnItsVolumeAndACopyFromAnother) {
    const POINT dest = RowPoint(L"dest");
    ASSERT_GE(dest.x, 0);
    // Lies on the same volume as the pane's folder, which is what makes a move the plain default
    // in the first case.
    const std::vector<std::wstring> local{sources_->Child(L"a.txt")};
    struct Case {
        const char* name;
        std::vector<std::wstring> paths;
        DWORD keys;
        DWORD preferred;
        DWORD effect;
        std::wstring hint;
    };
    const std::vector<Case> cases = {
        {"same volume", local, 0, 0, kMove, L"Move to dest  ·  Ctrl to copy"},
        {"Ctrl", local, MK_CONTROL, 0, kCopy, L"Copy to dest  ·  Shift to move"},
        // The window offers only copy and move, so Ctrl+Shift's link falls back to copy.
        {"Ctrl+Shift", local, MK_CONTROL | MK_SHIFT, 0, kCopy, L"Copy to dest  ·  Shift to move"},
        {"the source prefers a copy", local, 0, kCopy, kCopy, L"Copy to dest  ·  Shift to move"},
        {"another volume", {L"Z:\\elsewhere\\f.txt"}, 0, 0, kCopy, L"Copy to dest  ·  Shift to move"},
        {"Shift from another volume", {L"Z:\\elsewhere\\f.txt"}, MK_SHIFT, 0, kMove,
         L"Move to dest  ·  Ctrl to copy"},
    };
    for (const Case& c : cases) {
        // Six hovers over one folder row would be enough to spring it open if time passed; the
        // fixed clock keeps the row closed and its index valid.
        EXPECT_EQ(Over(c.paths, dest, c.keys, kCopyMove, c.preferred), c.effect) << c.name;
        EXPECT_EQ(state_->fileDrop.hintText, c.hint) << c.name;
        EXPECT_EQ(state_->dropTargetRow, test::RowNamed(Pane(), L"dest")) << c.name;
        EXPECT_EQ(state_->fileDrop.targetPath, Pane().path + L"\\dest") << c.name;
    }
    // Shows the feedback of the last case, Shift from another volume, so the hint expected below
    // is the one for a move.
    const ui::WindowViewModel vm = BuildWindowViewModel(*state_, false);
    EXPECT_TRUE(vm.drop_hint_visible);
    EXPECT_EQ(vm.drop_hint_text, L"Move to dest  ·  Ctrl to copy");
    EXPECT_TRUE(vm.drop_hint_move);
    // The hint is placed from the client point of the last drag-over, not from the row.
    EXPECT_EQ(vm.drop_hint_x, dest.x);
}

TEST_F(FileDropTest, ItemsAreNeverDroppedIntoThemselves) {
    const POINT dest = RowPoint(L"dest");
    ASSERT_GE(dest.x, 0);
    // The dragged folder and the target row are the same folder, so there is neither an effect nor
    // a highlighted row.
    EXPECT_EQ(Over({folder_->Child(L"dest")}, dest), kNone);
    EXPECT_EQ(state_->dropTargetRow, -1);
    // The folder's own pane: the dragged folder holds the pane's location.
    const POINT empty = FindPoint([](const ui::HitResult& hit) { return hit.element == ui::ElementId::PaneBackground; });
    ASSERT_GE(empty.x, 0);
    EXPECT_EQ(Over({folder_->Path()}, empty), kNone);
    EXPECT_TRUE(state_->fileDrop.hintText.empty());
    const size_t before = QueuedCount();
    // The drop makes the same check on its own; it must not rely on the refused hover before it,
    // and nothing may reach the queue.
    EXPECT_EQ(Drop({folder_->Child(L"dest")}, dest), kNone);
    EXPECT_EQ(QueuedCount(), before);
}

TEST_F(FileDropTest, AFolderRowSpringsOpenAfterTheRestAndEscapeGoesBack) {
    const POINT dest = RowPoint(L"dest");
    ASSERT_GE(dest.x, 0);
    const std::vector<std::wstring> paths{sources_->Child(L"a.txt")};
    const std::wstring root = Pane().path;
    // The rest begins at 5000 with the first hover. One millisecond short of the delay, at 5799,
    // the row is still a drop target; at 5800 the pane moves into the folder.
    EXPECT_EQ(Over(paths, dest, 0, kCopyMove, 0, 5000), kMove);
    EXPECT_EQ(Over(paths, dest, 0, kCopyMove, 0, 5000 + kFolderSpringMs - 1), kMove);
    EXPECT_EQ(Pane().path, root) << "799 ms do not spring";
    // The call that opens the folder offers no effect itself, because the row it was hovering is
    // gone from the pane.
    EXPECT_EQ(Over(paths, dest, 0, kCopyMove, 0, 5000 + kFolderSpringMs), kNone);
    EXPECT_TRUE(state_->fileDrop.springHappened);
    EXPECT_EQ(fs::ToExtendedPath(Pane().path), fs::ToExtendedPath(root + L"\\dest"));

    // Escape held during the drag goes back one step and ends the spring.
    INPUT key{};
    key.type = INPUT_KEYBOARD;
    key.ki.wVk = VK_ESCAPE;
    ASSERT_EQ(SendInput(1, &key, sizeof(key)), 1u);
    // Injected input arrives with a delay. Without this wait the next hover could run before the
    // key counts as held.
    ASSERT_TRUE(test::PumpMessagesUntil([] { return (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0; }, 3000));
    EXPECT_EQ(Over(paths, dest, 0, kCopyMove, 0, 9000), kNone);
    // Released before the remaining checks, so the key is not left down for the tests that follow.
    key.ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(1, &key, sizeof(key));
    test::PumpMessagesUntil([] { return (GetAsyncKeyState(VK_ESCAPE) & 0x8000) == 0; }, 3000);
    EXPECT_FALSE(state_->fileDrop.springHappened);
    EXPECT_EQ(Pane().path, root);
}

TEST_F(FileDropTest, ADropAfterTheRestGoesIntoTheFolderInsteadOfOpeningIt) {
    const POINT dest = RowPoint(L"dest");
    ASSERT_GE(dest.x, 0);
    const std::vector<std::wstring> paths{sources_->Child(L"a.txt")};
    const std::wstring root = Pane().path;
    const size_t before = QueuedCount();
    // A busy window can be given the drop long after the last drag-over on the folder.
    EXPECT_EQ(Over(paths, dest, 0, kCopyMove, 0, 5000), kMove);
    // Ten times the delay has passed since the hover, far more than a drag-over needs to open the
    // folder. A drop must still go into the row under it, leave the pane where it is and queue one
    // request for dest.
    Drop(paths, dest, 0, kCopyMove, 0, 5000 + 10 * kFolderSpringMs);
    EXPECT_FALSE(state_->fileDrop.springHappened);
    EXPECT_EQ(Pane().path, root);
    ASSERT_EQ(QueuedCount(), before + 1);
    EXPECT_EQ(state_->ops.QueuedRequests().back().request.dest, Extended(root + L"\\dest"));
}

TEST_F(FileDropTest, AnInactiveTabIsActivatedAfterTheRestTheActiveOneNever) {
    // The second tab is made by hand with an empty listing and marked as loaded, so no folder read
    // has to finish before it can serve as a target.
    auto tab = app::NewLayoutTab(sources_->Path(), nullptr);
    for (const auto& pane : tab->panes) {
        pane->SetListing(std::make_shared<std::vector<fs::DirEntry>>());
        pane->loading = false;
    }
    state_->tabs.tabs.push_back(std::move(tab));
    InvalidateRect(window_, nullptr, FALSE);
    const size_t active = state_->tabs.active_tab;
    // The new tab is the last one. The final pop_back relies on that, so nothing may be added
    // behind it during the test.
    const int32_t other = static_cast<int32_t>(state_->tabs.tabs.size() - 1);
    const POINT tab_point = FindPoint([other](const ui::HitResult& hit) { return hit.element == ui::ElementId::Tab && hit.index == other; });
    const POINT active_point = FindPoint([active](const ui::HitResult& hit) {
        return hit.element == ui::ElementId::Tab && hit.index == static_cast<int32_t>(active);
    });
    ASSERT_GE(tab_point.x, 0);
    ASSERT_GE(active_point.x, 0);
    const std::vector<std::wstring> paths{folder_->Child(L"readme.txt")};

    // Two hovers ten delays apart would open any other tab; the active one does not even start a
    // rest, which springTab at -1 shows.
    Over(paths, active_point, 0, kCopyMove, 0, 100);
    Over(paths, active_point, 0, kCopyMove, 0, 100 + 10 * kTabSpringMs);
    EXPECT_EQ(state_->fileDrop.springTab, -1) << "the active tab never springs";
    EXPECT_EQ(state_->tabs.active_tab, active);

    // The other tab's pane is the target meanwhile.
    EXPECT_EQ(Over(paths, tab_point, 0, kCopyMove, 0, 2000), kMove);
    EXPECT_EQ(state_->fileDrop.targetPath, state_->tabs.tabs[static_cast<size_t>(other)]->ActivePane()->path);
    // As with folder rows, one millisecond less than the delay leaves the active tab alone, and
    // the full delay switches it.
    Over(paths, tab_point, 0, kCopyMove, 0, 2000 + kTabSpringMs - 1);
    EXPECT_EQ(state_->tabs.active_tab, active);
    Over(paths, tab_point, 0, kCopyMove, 0, 2000 + kTabSpringMs);
    EXPECT_EQ(state_->tabs.active_tab, static_cast<size_t>(other));

    // A drop on a tab after the rest goes into the tab's folder; only a drag-over activates it.
    ActivateTab(*state_, active);
    const size_t before = QueuedCount();
    // Begins a new rest, since the tabs have been switched back and the clock has moved on. The
    // drop then comes ten delays later without another drag-over in between.
    EXPECT_EQ(Over(paths, tab_point, 0, kCopyMove, 0, 20000), kMove);
    Drop(paths, tab_point, 0, kCopyMove, 0, 20000 + 10 * kTabSpringMs);
    EXPECT_EQ(state_->tabs.active_tab, active);
    ASSERT_EQ(QueuedCount(), before + 1);
    EXPECT_EQ(state_->ops.QueuedRequests().back().request.dest,
              Extended(state_->tabs.tabs[static_cast<size_t>(other)]->ActivePane()->path));

    // The original tab is made active before the added one is removed, so the state never points
    // at a pane that no longer exists.
    ActivateTab(*state_, active);
    state_->tabs.tabs.pop_back();
    InvalidateRect(window_, nullptr, FALSE);
    test::PumpWindowMessages();
}

TEST_F(FileDropTest, AProgramRowOpensTheDroppedFilesWithIt) {
    // The program starts on the shell-open thread.
    const test::OpsWorkerHold hold(state_->ops, [window = window_] { PostMessageW(window, AppMessage::OperationEvents, 0, 0); });
    ASSERT_TRUE(hold.held);
    const POINT tool = RowPoint(L"tool.exe");
    ASSERT_GE(tool.x, 0);
    // The second name contains an ampersand, which a command line could read as a separator. The
    // file need not exist, because the start is only recorded.
    const std::vector<std::wstring> paths{sources_->Child(L"a.txt"), L"C:\\a&calc.txt"};
    EXPECT_EQ(Over(paths, tool), kCopy);
    EXPECT_EQ(state_->fileDrop.hintText, L"Open with tool.exe");
    EXPECT_TRUE(state_->dropTargetFlag);
    // Opening files with a program is reported as a copy, so a source that permits a move alone
    // gets no offer.
    EXPECT_EQ(Over(paths, tool, 0, kMove), kNone) << "neither copy nor link allowed";
    EXPECT_EQ(Over({folder_->Child(L"tool.exe")}, tool), kNone) << "the program onto itself";

    const size_t before = QueuedCount();
    EXPECT_EQ(Drop(paths, tool), kCopy);
    // The start is recorded on another thread after Drop has returned, so the test has to wait for
    // it before reading it.
    ASSERT_TRUE(test::PumpMessagesUntil([] { return !Starts().empty(); }, 5000));
    const ops::ProgramStart start = Starts().front();
    EXPECT_EQ(fs::ToExtendedPath(start.program), fs::ToExtendedPath(Pane().path + L"\\tool.exe"));
    EXPECT_EQ(fs::ToExtendedPath(start.folder), fs::ToExtendedPath(Pane().path));
    // Every path in quotes, so that no character of a name is read as syntax.
    EXPECT_EQ(start.arguments, L"\"" + sources_->Child(L"a.txt") + L"\" \"C:\\a&calc.txt\"");
    EXPECT_EQ(QueuedCount(), before) << "a program row starts the program and copies nothing";
}

TEST_F(FileDropTest, ACopyDropQueuesOneRequestButReportsNothingDoneWhileNoWorkerRunsIt) {
    const POINT dest = RowPoint(L"dest");
    ASSERT_GE(dest.x, 0);
    // Counts what earlier tests left in the queue, which is why the new request is read from the
    // back.
    const size_t before = QueuedCount();
    const std::vector<std::wstring> paths{sources_->Child(L"a.txt"), sources_->Child(L"b.txt")};
    // The request is queued, yet the answer is "none", because the effect returned tells the
    // source what has already happened.
    EXPECT_EQ(Drop(paths, dest, MK_CONTROL), kNone)
        << "no drag source may delete its items for a copy that did not happen";
    const std::vector<ops::QueueEntry> queued = state_->ops.QueuedRequests();
    ASSERT_EQ(queued.size(), before + 1);
    const ops::OpRequest& request = queued.back().request;
    EXPECT_EQ(request.type, ops::OpType::Copy);
    EXPECT_EQ(request.dest, Extended(Pane().path + L"\\dest"));
    // The sources keep the order in which they were dropped.
    EXPECT_EQ(request.sources, (std::vector<std::wstring>{Extended(paths[0]), Extended(paths[1])}));
    EXPECT_TRUE(state_->fileDrop.hintText.empty()) << "the drop clears the feedback";

    // A plain drop on the same volume is a move.
    EXPECT_EQ(Drop(paths, dest), kNone);
    ASSERT_EQ(state_->ops.QueuedRequests().size(), before + 2);
    // The same paths and target without Ctrl: only the key differs between the two requests, and
    // the second becomes a move.
    EXPECT_EQ(state_->ops.QueuedRequests().back().request.type, ops::OpType::Move);
}

TEST_F(FileDropTest, TheWindowsOwnTrayDragCanOnlyCopy) {
    const POINT dest = RowPoint(L"dest");
    ASSERT_GE(dest.x, 0);
    // Sets the two flags that mark a drag from the window's own tray. Shift asks for a move and
    // the default mask allows one, so these flags alone turn the request into a copy.
    state_->dragOutActive = true;
    state_->dragOutFromTray = true;
    const size_t before = QueuedCount();
    EXPECT_EQ(Drop({sources_->Child(L"a.txt")}, dest, MK_SHIFT), kNone);
    ASSERT_EQ(QueuedCount(), before + 1);
    EXPECT_EQ(state_->ops.QueuedRequests().back().request.type, ops::OpType::Copy);
    state_->dragOutActive = false;
    state_->dragOutFromTray = false;
}

TEST_F(FileDropTest, ItemsOfTheTemporaryFolderAreStagedBeforeTheCopyIsQueued) {
    // SetUp points the temporary folder at temp_, so this file counts as a temporary item, unlike
    // those in sources_.
    const std::wstring item = temp_->Child(L"extracted.txt");
    ASSERT_TRUE(MakeFile(item));
    const POINT dest = RowPoint(L"dest");
    ASSERT_GE(dest.x, 0);
    const size_t before = QueuedCount();
    // A plain move of temporary items becomes a copy of their staged links.
    EXPECT_EQ(Drop({item}, dest), kNone);
    ASSERT_EQ(QueuedCount(), before + 1);
    const ops::OpRequest request = state_->ops.QueuedRequests().back().request;
    // Same volume and no key would give a move for ordinary items, as in the queue test above.
    EXPECT_EQ(request.type, ops::OpType::Copy);
    ASSERT_EQ(request.sources.size(), 1u);
    const std::wstring staged = request.sources[0];
    // Compared in extended form and with the closing backslash, so a sibling folder whose name
    // merely begins the same would not match.
    const std::wstring root = Extended(temp_->Path() + L"\\QuorlDrop\\");
    EXPECT_EQ(staged.substr(0, root.size()), root) << std::string(staged.begin(), staged.end());
    EXPECT_TRUE(test::FileExists(staged));
    // The staged path keeps the item's parent folder: for a temporary folder whose last component
    // is T1 it must contain \T1\extracted.txt.
    EXPECT_NE(staged.find(L"\\" + temp_->Path().substr(temp_->Path().find_last_of(L'\\') + 1) + L"\\extracted.txt"),
              std::wstring::npos);
}

TEST_F(FileDropTest, AFailedStagingQueuesNothingAndSaysWhy) {
    // Two items of one name in two folders of one name collide in the staging tree.
    const std::wstring first = temp_->Child(L"x");
    const std::wstring second_parent = temp_->Child(L"y");
    CreateDirectoryW(first.c_str(), nullptr);
    CreateDirectoryW(second_parent.c_str(), nullptr);
    CreateDirectoryW((second_parent + L"\\x").c_str(), nullptr);
    // Staging keeps just the parent folder's name and the item's name, so x\same.txt and
    // y\x\same.txt both come out as x\same.txt in the same per-drop folder. The second one finds
    // its place taken.
    ASSERT_TRUE(MakeFile(first + L"\\same.txt"));
    ASSERT_TRUE(MakeFile(second_parent + L"\\x\\same.txt"));
    const POINT dest = RowPoint(L"dest");
    ASSERT_GE(dest.x, 0);
    const size_t before = QueuedCount();
    EXPECT_EQ(Drop({first + L"\\same.txt", second_parent + L"\\x\\same.txt"}, dest, MK_CONTROL), kNone);
    // The first item could be staged, but a drop is all or nothing, so not even that one is
    // queued.
    EXPECT_EQ(QueuedCount(), before);
    EXPECT_EQ(state_->toast.title, L"Could not complete copy");
    // The message names the item that failed, the second one, by its original path and not by its
    // place in the staging folder.
    EXPECT_EQ(state_->toast.message, second_parent + L"\\x\\same.txt\nError code 183");
    EXPECT_EQ(state_->toast.status, 3);
}

TEST_F(FileDropTest, ATagEntryTagsTheItemsAndCopiesNothing) {
    app::TagEntry tag;
    tag.id = L"drop-tag";
    tag.name = L"Dropped";
    tag.rgb = 0x3366CC;
    state_->places.tags.push_back(tag);
    // The index is built from the list, so it is rebuilt after each direct change to tags;
    // otherwise lookups by id would miss the new tag.
    state_->places.RebuildTagIndex();
    // The tag is a row of the sidebar's Tags section now.
    InvalidateRect(window_, nullptr, FALSE);
    // Sidebar rows are told apart by the text of the hit, here "quorl:tag:" followed by the tag's
    // id.
    const POINT entry = FindPoint([](const ui::HitResult& hit) {
        return hit.element == ui::ElementId::SidebarItem && hit.text == L"quorl:tag:drop-tag";
    });
    ASSERT_GE(entry.x, 0);
    const std::vector<std::wstring> paths{sources_->Child(L"a.txt")};
    EXPECT_EQ(Over(paths, entry), kCopy);
    EXPECT_EQ(state_->fileDrop.hintText, L"Apply tag");
    EXPECT_GE(state_->fileDrop.sidebarTarget, 0);
    const size_t before = QueuedCount();
    // Answers with a copy, unlike a file transfer, since tagging is finished when the call
    // returns. The source's files stay where they are.
    EXPECT_EQ(Drop(paths, entry), kCopy);
    EXPECT_EQ(QueuedCount(), before);
    // The position is looked up by id instead of assuming the end of the list, and the same
    // position is used to remove the tag again.
    const int32_t index = state_->places.TagIndex(L"drop-tag");
    ASSERT_GE(index, 0);
    EXPECT_TRUE(state_->places.PathHasTag(paths[0], index));
    state_->places.tags.erase(state_->places.tags.begin() + index);
    state_->places.RebuildTagIndex();
}

TEST_F(FileDropTest, TheTrayBlockTakesTheItemsAndPutsThemOnTheClipboard) {
    ui::WindowViewModel vm = BuildWindowViewModel(*state_, false);
    RECT client{};
    GetClientRect(window_, &client);
    // The block's place comes from the renderer's own layout for this client size, so the test
    // does not depend on where the tray is drawn.
    const D2D1_RECT_F tray = state_->renderer.TrayPanelRect(vm, static_cast<float>(client.right),
                                                            static_cast<float>(client.bottom));
    // An empty rectangle means that the block is not shown, and then there is no point to drop on.
    if (tray.right <= tray.left) GTEST_SKIP() << "the window shows no staging tray block";
    const POINT inside{static_cast<LONG>((tray.left + tray.right) / 2), static_cast<LONG>((tray.top + tray.bottom) / 2)};
    const std::vector<std::wstring> paths{sources_->Child(L"a.txt"), sources_->Child(L"b.txt")};
    ASSERT_EQ(Over(paths, inside), kCopy);
    EXPECT_EQ(state_->fileDrop.hintText, L"Add to tray as copy · hold Shift to move");
    EXPECT_TRUE(state_->tray_drop_over);
    // Shift changes what the tray will remember, not the effect: the source is still told "copy",
    // since adding to the tray moves no file yet.
    EXPECT_EQ(Over(paths, inside, MK_SHIFT), kCopy);
    EXPECT_EQ(state_->fileDrop.hintText, L"Add to tray as move");
    EXPECT_TRUE(state_->fileDrop.hintShowsMove);

    const size_t groups = state_->tray.groups.size();
    // The wish to move is kept in the group and in the clipboard's preferred effect, while the
    // source gets a copy as its answer and so has no reason to delete anything.
    EXPECT_EQ(Drop(paths, inside, MK_SHIFT), kCopy);
    ASSERT_EQ(state_->tray.groups.size(), groups + 1);
    EXPECT_TRUE(state_->tray.groups.back().move);
    EXPECT_EQ(state_->tray.groups.back().items.size(), 2u);
    const ClipboardFiles clip = ReadClipboardFiles();
    EXPECT_EQ(clip.paths, paths) << "the clipboard gets the paths in display form";
    EXPECT_EQ(clip.preferred, kMove);

    // The window's own tray drag is never offered the tray.
    state_->dragOutActive = true;
    state_->dragOutFromTray = true;
    EXPECT_EQ(Over(paths, inside), kNone);
    state_->dragOutActive = false;
    state_->dragOutFromTray = false;
    // Removes just the group this test added from the shared tray.
    state_->tray.groups.pop_back();
}

TEST_F(FileDropTest, APaneHeaderOpensADraggedFolderOnceWorkedOutPerDrag) {
    const POINT header = FindPoint([](const ui::HitResult& hit) { return hit.element == ui::ElementId::PaneHeader; });
    ASSERT_GE(header.x, 0);
    const std::wstring box = sources_->Child(L"box");
    // The file comes first and the folder second, so the header has to look through the whole list
    // and not just at the first item.
    const std::vector<std::wstring> paths{sources_->Child(L"a.txt"), box};
    EXPECT_EQ(Over(paths, header), kCopy);
    EXPECT_EQ(state_->fileDrop.hintText, L"Open box");
    EXPECT_TRUE(state_->fileDrop.openInPane);

    // One program and no folder: the pane's own folder is the target.
    EXPECT_EQ(Over({folder_->Child(L"tool.exe")}, header, MK_CONTROL), kCopy);
    // rfind with position 0 tests for a prefix; the rest of the hint is the name of the temporary
    // folder, which differs from run to run.
    EXPECT_EQ(state_->fileDrop.hintText.rfind(L"Copy to ", 0), 0u) << std::string(state_->fileDrop.hintText.begin(), state_->fileDrop.hintText.end());
    // No ClearDropFeedback has run since box was offered, so a different list of paths must not be
    // judged by what was found out about the earlier one.
    EXPECT_FALSE(state_->fileDrop.openInPane);
    ClearDropFeedback(*state_);

    // What the dragged items are is read once per drag: the folder gone meanwhile still opens
    // within the same drag, and the next drag sees it gone.
    const std::wstring gone = sources_->Child(L"gone");
    ASSERT_TRUE(CreateDirectoryW(gone.c_str(), nullptr));
    const std::vector<std::wstring> once{sources_->Child(L"b.txt"), gone};
    EXPECT_EQ(Over(once, header), kCopy);
    EXPECT_TRUE(state_->fileDrop.openInPane);
    // The folder disappears between two hovers with the same paths. The first of them has already
    // read what the items are, and the next must use that answer instead of asking the disk again.
    ASSERT_TRUE(RemoveDirectoryW(gone.c_str()));
    Over(once, header);
    EXPECT_TRUE(state_->fileDrop.openInPane) << "the drag's facts are kept";
    ClearDropFeedback(*state_);
    // Same paths and same point as before; only the cleared feedback separates this hover from the
    // last, and now the missing folder is noticed.
    Over(once, header);
    EXPECT_FALSE(state_->fileDrop.openInPane) << "a new drag reads them again";

    // The drop opens the folder in the pane.
    ClearDropFeedback(*state_);
    // Comes straight after the clearing, with no hover before it, so the drop has to work out for
    // itself that there is a folder to open.
    EXPECT_EQ(Drop(paths, header), kCopy);
    ASSERT_TRUE(test::PumpMessagesUntil([] { return !Pane().loading; }, 5000));
    EXPECT_EQ(fs::ToExtendedPath(Pane().path), Extended(box));
}

TEST_F(FileDropTest, ARealDragEndsInTheDropThroughTheWindowsDropTarget) {
    const POINT dest = RowPoint(L"dest");
    // The button goes down in the window, so that the thread that runs the drag sees it held.
    POINT from = RowPoint(L"readme.txt");
    ASSERT_GE(dest.x, 0);
    ASSERT_GE(from.x, 0);
    // Starts as the client point of the dest row and is converted below, since the system pointer
    // and OLE both work in screen coordinates.
    POINT over = dest;
    ClientToScreen(window_, &from);
    ClientToScreen(window_, &over);
    const size_t before = QueuedCount();
    const std::vector<std::wstring> paths{sources_->Child(L"a.txt")};
    ASSERT_TRUE(state_->fileDrop.target);
    Microsoft::WRL::ComPtr<OverWatchingTarget> watcher;
    // Every point is a new hover of the folder: on a loaded machine the steps of the drag can dwell
    // on it past the spring delay, which would open it instead of dropping into it. The spring has
    // tests of its own, with a given clock.
    watcher.Attach(new OverWatchingTarget(state_->fileDrop.target, [this] { state_->fileDrop.springRow = -1; }));
    // A window can have one registered drop target at a time, so the window's own is taken off
    // before the watching one can be registered.
    RevokeDragDrop(window_);
    ASSERT_EQ(RegisterDragDrop(window_, watcher.Get()), S_OK);
    // Press on readme.txt, move onto dest, then 2 pixels further on the same row. The last step
    // makes sure that the row has been shown a second point before the button is let go.
    const std::vector<POINT> points{from, over, POINT{over.x + 2, over.y}};
    // The drag runs on the window's own thread, as a drag from the window itself does; its data
    // object prefers no effect, so the items' volume decides.
    const test::FileDragOutcome outcome = test::RunDragOnThisThread(
        [&paths] { return ui::StartFileDrag(paths, kCopyMove, nullptr, L"C:\\"); }, points,
        [&](size_t i) { return watcher->LastOverWas(points[i]); });
    // The window's own target is put back before the outcome is asserted. A failed assertion
    // leaves the test at once, and the watcher, whose hook holds this test object, must not stay
    // registered by then.
    RevokeDragDrop(window_);
    ASSERT_EQ(RegisterDragDrop(window_, state_->fileDrop.target.Get()), S_OK);
    // The press on the row that the drag took over is no press of the window's any more.
    state_->pointer.row.pressed = false;
    // The drag loop swallowed the button's release, so the window would still believe the button
    // is down and carry that press into the next test.
    ClearPressState(*state_);
    ASSERT_TRUE(outcome.started);
    ASSERT_TRUE(outcome.reached_all) << "the window was not shown the pointer over the folder";
    EXPECT_EQ(outcome.effect, kNone) << "no worker carries the move out yet";
    ASSERT_EQ(QueuedCount(), before + 1) << watcher->Account();
    const ops::OpRequest request = state_->ops.QueuedRequests().back().request;
    EXPECT_EQ(request.type, ops::OpType::Move) << "one volume";
    EXPECT_EQ(request.dest, Extended(Pane().path + L"\\dest"));
    EXPECT_EQ(request.sources, (std::vector<std::wstring>{Extended(paths[0])}));
    EXPECT_TRUE(state_->fileDrop.hintText.empty());
}

TEST_F(FileDropTest, NothingIsOfferedWithoutPathsOrEffects) {
    const POINT dest = RowPoint(L"dest");
    ASSERT_GE(dest.x, 0);
    EXPECT_EQ(Over({}, dest), kNone);
    EXPECT_EQ(Over({sources_->Child(L"a.txt")}, dest, 0, 0), kNone);
    // 8 is binary 1000 and has none of the bits 1, 2 and 4, so nothing is left once the mask is
    // reduced to copy, move and link.
    EXPECT_EQ(Over({sources_->Child(L"a.txt")}, dest, 0, 8), kNone) << "only the three low bits count";
}

TEST_F(FileDropTest, ATrayDestinationIsRememberedFirstOnceAndAtMostThree) {
    // The settings belong to the shared state, so the list is put back at the end.
    const std::wstring saved = state_->settings.tray_dests;
    state_->settings.tray_dests = L"C:\\one|C:\\two|C:\\three";
    // Matches C:\two regardless of case. The entry moves to the front in its new spelling instead
    // of being added twice, so the list stays at three.
    RememberTrayDestination(*state_, L"c:\\TWO");
    EXPECT_EQ(state_->settings.tray_dests, L"c:\\TWO|C:\\one|C:\\three");
    // The long-path prefix is removed before the entry is stored. As a fourth folder it goes to
    // the front and pushes out the last one, C:\three.
    RememberTrayDestination(*state_, L"\\\\?\\D:\\four");
    EXPECT_EQ(state_->settings.tray_dests, L"D:\\four|c:\\TWO|C:\\one");
    // A tag location and an empty path are no folders to copy to, so both calls leave the list as
    // it was.
    RememberTrayDestination(*state_, L"quorl:tag:x");
    RememberTrayDestination(*state_, L"");
    EXPECT_EQ(state_->settings.tray_dests, L"D:\\four|c:\\TWO|C:\\one");
    state_->settings.tray_dests = saved;
}

TEST(FileDropRules, PathLeafNameTakesTheLastComponent) {
    struct Case {
        const wchar_t* path;
        const wchar_t* leaf;
    };
    for (const Case& c : {Case{L"C:\\a\\b", L"b"}, Case{L"C:\\a\\b\\", L"b"}, Case{L"C:/a/b", L"b"}, Case{L"name", L"name"},
                          Case{L"\\", L""}, Case{L"C:\\", L"C:"}, Case{L"", L""}}) {
        EXPECT_EQ(PathLeafName(c.path), c.leaf) << std::string(c.path, c.path + wcslen(c.path));
    }
}

TEST(FileDropRules, FirstFolderOrShortcutPrefersAFolderToAnEarlierShortcut) {
    test::TempDir dir;
    const std::wstring folder = dir.Child(L"f");
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring file = dir.Child(L"a.txt");
    test::WriteBytes(file, "x");
    // The folder wins although the shortcut comes before it. The shortcut is known by its ending
    // alone, in any case, so its file does not have to exist.
    EXPECT_EQ(FirstFolderOrShortcut({file, L"C:\\x\\link.LNK", folder}), folder);
    EXPECT_EQ(FirstFolderOrShortcut({file, L"C:\\x\\link.LNK"}), L"C:\\x\\link.LNK");
    // A plain file and a path that does not exist are neither folder nor shortcut, so the result
    // is empty.
    EXPECT_EQ(FirstFolderOrShortcut({file, dir.Child(L"missing")}), L"");
    // The two functions differ in form: FirstFolderOrShortcut returns the path as it was given,
    // DroppedFolderTarget the folder in extended form.
    EXPECT_EQ(DroppedFolderTarget({file, folder}), fs::ToExtendedPath(folder));
    EXPECT_EQ(DroppedFolderTarget({file}), L"");
}

TEST(FileDropRules, AFolderOnADriveMappedToAShareIsNeverAskedAndSoNeverTheTarget) {
    test::TempDir dir;
    const std::wstring folder = dir.Child(L"f");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    // The letter is taken from the real temporary folder, whichever drive it is on; 0 would mean
    // that the path has none and the drive cannot be made to look remote.
    const wchar_t letter = fs::DriveLetterOf(folder);
    ASSERT_NE(letter, 0);
    // Names under .invalid are reserved and resolve to no host, so code that did ask the server
    // could only wait and fail.
    const std::wstring share_folder = L"\\\\quorl-no-such-server.invalid\\share\\f";
    {
        // The drive of the real folder answers as a mapped network drive.
        const test::RemoteDrives mapped(std::wstring(1, letter));
        // The folder does exist on disk, so an empty answer can only mean that it was ruled out by
        // its drive.
        EXPECT_EQ(FirstFolderOrShortcut({folder}), L"");
        EXPECT_EQ(DroppedFolderTarget({folder}), L"");
        // Covers both spellings of a share, the plain one and the extended one with a lower-case
        // unc, the latter also ending like a shortcut.
        EXPECT_EQ(DroppedFolderTarget({share_folder, L"\\\\?\\unc\\quorl-no-such-server.invalid\\s\\l.lnk"}), L"");
    }
    // The same folder on the drive as it is: the refusal above came from the drive's type.
    EXPECT_EQ(DroppedFolderTarget({share_folder, folder}), fs::ToExtendedPath(folder));
}

}  // namespace
}  // namespace quorl
