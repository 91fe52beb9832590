// Files dragged out of a shown main window into a drop target of another window, with a real OLE drag
// driven by the system pointer: the pane's selection in display form, the pane read again after a
// move the target made and not after a copy, nothing dragged from the Recycle Bin view, and the
// staging tray's items that still exist, copy only.

#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/window/app_state.h"
#include "app/input/drag_out.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/panes/window_ops/tab_commands.h"
#include "common/path_text.h"
#include "fs/path_forms.h"
#include "tests/app/pane_test_support.h"
#include "tests/app/shown_window.h"
#include "tests/support/render_harness.h"
#include "tests/support/temp_dir.h"
#include "tests/ops/file_drag_driver.h"
#include "ui/view_model/hit_result.h"
#include "ops/window_drop_target.h"
#include "ui/view_model/hit_test/window_hit_test.h"
#include "ui/view_model/builder/window_view_model_builder.h"

namespace quorl {
namespace {

// The effects are plain bit flags (copy 1, move 2, link 4), so a mask of allowed effects is their
// OR and can be compared with one EXPECT_EQ.
constexpr DWORD kCopy = DROPEFFECT_COPY;
constexpr DWORD kMove = DROPEFFECT_MOVE;
constexpr DWORD kLink = DROPEFFECT_LINK;
constexpr wchar_t kProbeClass[] = L"QuorlDragOutProbe";

// What the other window's drop target saw of a drag.
struct Received {
    std::atomic<int> enters{0};
    // Atomic because the predicate DragToProbe hands to the drag driver reads it while the drag is
    // still running. It must be back at zero before a drag starts, since a value above zero is
    // what lets the last point count as reached.
    std::atomic<int> overs{0};
    std::atomic<int> leaves{0};
    // No atomic is needed for the count, the paths and the mask: the drop callback fills them in
    // during the drag, and the tests read them after DragToProbe has returned.
    int drops = 0;
    std::vector<std::wstring> paths;
    DWORD allowed = 0;
    // What the target answers to the drop.
    DWORD answer = kCopy;
    // Run at the drop, before the answer, on the window's thread.
    std::function<void()> on_drop;
};

// Default handling is enough here, because a drag reaches the probe through its registered drop
// target and not through window messages.
LRESULT CALLBACK ProbeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

// One main window, one probe window and one AppState serve the whole suite, since showing real
// windows is slow. SetUp resets what the probe recorded and reopens the folder, but tabs, tray
// groups and the like stay as a test leaves them, so a test that changes those has to put them
// back itself.
class DragOutTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Registering a drop target and running a drag both need OLE on this thread, so this comes
        // first and its counterpart last in the teardown.
        OleInitialize(nullptr);
        folder_ = std::make_unique<test::TempDir>();
        test::WriteBytes(folder_->Child(L"a.txt"), "a");
        test::WriteBytes(folder_->Child(L"b.txt"), "b");
        test::WriteBytes(folder_->Child(L"c.txt"), "c");
        CreateDirectoryW(folder_->Child(L"sub").c_str(), nullptr);
        test::UseTestStrings();
        state_ = test::MakeTestWindowState();
        window_ = test::CreateTestMainWindow(*state_, 20, 20, 820, 600);
        // The suite goes on with window_ null, and the assertion at the top of SetUp then fails
        // each test before it can use the missing window.
        if (window_ == nullptr) return;
        // The window must really be on screen, because the drag is driven by the system pointer
        // and begins at a point inside it.
        ShowWindow(window_, SW_SHOWNORMAL);
        UpdateWindow(window_);

        WNDCLASSW probe_class{};
        probe_class.lpfnWndProc = ProbeProc;
        probe_class.hInstance = GetModuleHandleW(nullptr);
        probe_class.lpszClassName = kProbeClass;
        probe_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        RegisterClassW(&probe_class);
        // The main window starts at x = 20 and is 820 wide, so it ends at 840 and the probe at
        // 1000 does not overlap it. Topmost keeps ordinary windows from covering the point where
        // the drop is to land.
        probe_ = CreateWindowExW(WS_EX_TOPMOST, kProbeClass, L"probe", WS_POPUP | WS_VISIBLE, 1000, 200, 300, 300,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        // received_ is a static member, so the callback needs no capture. The narrowing cast loses
        // nothing for copy, move and link, whose values fit in a byte.
        const ui::DropEffectCallback over = [](const std::vector<std::wstring>&, POINT, DWORD, DWORD, DWORD) -> uint8_t {
            ++received_.overs;
            return static_cast<uint8_t>(received_.answer);
        };
        const ui::DropEffectCallback drop = [](const std::vector<std::wstring>& paths, POINT, DWORD, DWORD allowed,
                                               DWORD) -> uint8_t {
            ++received_.drops;
            received_.paths = paths;
            received_.allowed = allowed;
            // Runs while the source is still inside its drag call, after the paths are recorded
            // and before the effect goes back, so a test can change the window's state at the very
            // moment a spring would.
            if (received_.on_drop) received_.on_drop();
            return static_cast<uint8_t>(received_.answer);
        };
        target_ = ui::MakeWindowDropTarget(probe_, over, [] { ++received_.leaves; }, drop);
        // OLE holds its own reference to the target from here until it is revoked.
        if (target_) RegisterDragDrop(probe_, target_.Get());
        // The enter callback is the over callback; counted apart through it being the first.
        test::PumpWindowMessages();
    }

    static void TearDownTestSuite() {
        if (probe_ != nullptr) {
            // Revoked while the window handle is still valid, which also gives up OLE's reference
            // before target_ is reset.
            RevokeDragDrop(probe_);
            DestroyWindow(probe_);
        }
        target_.Reset();
        // The window was created on *state_, so it is destroyed, and its remaining messages are
        // pumped, before the state goes away.
        if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
        test::PumpWindowMessages();
        state_.reset();
        folder_.reset();
        OleUninitialize();
    }

    void SetUp() override {
        ASSERT_NE(window_, nullptr);
        ASSERT_NE(probe_, nullptr);
        ASSERT_TRUE(target_);
        // The counters have to start from zero for every test: a drag-over left from the test
        // before would let DragToProbe release the button before the probe has seen the new drag.
        received_.overs = 0;
        received_.leaves = 0;
        received_.drops = 0;
        received_.paths.clear();
        received_.allowed = 0;
        received_.answer = kCopy;
        received_.on_drop = nullptr;
        Open(folder_->Path());
    }

    // Looks the active pane up on each call, so after a tab switch it names a different pane. A
    // test that must follow one pane across a switch keeps the pointer instead.
    static app::Tab& Pane() { return *state_->activePane; }

    static void Open(const std::wstring& path) {
        // Navigation finishes later, through messages. The wait therefore asks for more than an
        // idle pane: listing_path must equal path, or the listing of the previous folder would
        // pass for the new one.
        NavigateTo(*state_, path);
        ASSERT_TRUE(test::PumpMessagesUntil(
            [] { return !Pane().loading && Pane().listing && Pane().listing_path == Pane().path; }, 5000));
    }

    // The screen point of a row's centre.
    static POINT RowScreenPoint(const std::wstring& name) {
        const int32_t row = test::RowNamed(Pane(), name);
        // The model is built from the state as it is now and shows the active pane, so the wanted
        // pane must be active and listed before this is called.
        const ui::WindowViewModel vm = BuildWindowViewModel(*state_, false);
        RECT client{};
        GetClientRect(window_, &client);
        const D2D1_RECT_F rect{0.0f, 0.0f, static_cast<float>(client.right), static_cast<float>(client.bottom)};
        // Tries a grid of points 3 pixels apart, row by row from the top left, and stops at the
        // first one that hits the wanted item.
        for (LONG y = 2; y < client.bottom; y += 3) {
            for (LONG x = 2; x < client.right; x += 3) {
                const ui::HitResult hit =
                    ui::HitTestWindow(state_->renderer, vm, rect, static_cast<float>(x), static_cast<float>(y));
                if (hit.element == ui::ElementId::Item && hit.index == row) {
                    // The first hit lies at the top left of the row, so the point is moved
                    // inwards: a first hit at client (200, 101) gives (220, 105), which is then
                    // turned into screen coordinates for the pointer.
                    POINT p{x + 20, y + 4};
                    ClientToScreen(window_, &p);
                    return p;
                }
            }
        }
        // Stands for "not found"; callers assert x >= 0 before they press the button anywhere.
        return POINT{-1, -1};
    }

    static POINT ProbeCentre() {
        // Screen coordinates already, with no conversion needed. For the popup at (1000, 200)
        // sized 300 by 300 the result is (1150, 350).
        RECT r{};
        GetWindowRect(probe_, &r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    // Drags with `drag` from `from` onto the probe window, waiting there until its target saw the pointer.
    static test::FileDragOutcome DragToProbe(const std::function<void()>& drag, POINT from) {
        const POINT to = ProbeCentre();
        // A halfway point makes the pointer travel instead of jumping from press to drop. The
        // predicate below waits at neither the first nor this point, only at the third, index 2,
        // until overs is above zero.
        const POINT between{(from.x + to.x) / 2, (from.y + to.y) / 2};
        return test::RunDragOnThisThread(
            [&drag] {
                // The drag functions under test return nothing, while the driver wants an effect.
                // The fixed 0 fills that place, so the tests judge a drag by received_ and the
                // pane and not by outcome.effect.
                drag();
                return static_cast<DWORD>(0);
            },
            {from, between, to}, [](size_t point) { return point < 2 || received_.overs.load() > 0; });
    }

    static inline std::unique_ptr<test::TempDir> folder_;
    static inline std::unique_ptr<AppState> state_;
    static inline HWND window_ = nullptr;
    static inline HWND probe_ = nullptr;
    static inline Microsoft::WRL::ComPtr<ui::WindowDropTarget> target_;
    static inline Received received_;
};

TEST_F(DragOutTest, TheSelectionArrivesInDisplayFormAndACopyLeavesThePaneAlone) {
    // Rows a and c are selected with b between them left out, so a drag that took a range or just
    // the pressed row would show up in the paths.
    Pane().SetSelectedRows({test::RowNamed(Pane(), L"a.txt"), test::RowNamed(Pane(), L"c.txt")});
    const POINT from = RowScreenPoint(L"a.txt");
    ASSERT_GE(from.x, 0);
    // Taken right before the drag, so a difference afterwards means that the pane asked for a new
    // listing in between.
    const uint64_t generation = Pane().requested_generation;
    const test::FileDragOutcome outcome = DragToProbe([] { StartDragOut(*state_); }, from);
    ASSERT_TRUE(outcome.started);
    EXPECT_TRUE(outcome.reached_all);
    ASSERT_EQ(received_.drops, 1);
    EXPECT_EQ(received_.paths, (std::vector<std::wstring>{StripLongPathPrefix(fs::ToExtendedPath(folder_->Child(L"a.txt"))),
                                                          StripLongPathPrefix(fs::ToExtendedPath(folder_->Child(L"c.txt")))}));
    // A pane drag permits all three effects, 1 | 2 | 4 = 7, in contrast to the tray drag's 5.
    EXPECT_EQ(received_.allowed, kCopy | kMove | kLink);
    EXPECT_EQ(Pane().requested_generation, generation) << "a copy reads nothing again";
    EXPECT_FALSE(state_->dragOutActive);
}

TEST_F(DragOutTest, AMoveTheTargetMadeReadsThePaneAgain) {
    Pane().SetSelectedRows({test::RowNamed(Pane(), L"b.txt")});
    const POINT from = RowScreenPoint(L"b.txt");
    ASSERT_GE(from.x, 0);
    // The target only answers "move"; b.txt stays on disk. The new read must therefore follow from
    // the effect the drag ended with, not from a change in the folder.
    received_.answer = kMove;
    const uint64_t generation = Pane().requested_generation;
    const test::FileDragOutcome outcome = DragToProbe([] { StartDragOut(*state_); }, from);
    ASSERT_TRUE(outcome.started);
    ASSERT_EQ(received_.drops, 1);
    EXPECT_NE(Pane().requested_generation, generation) << "the source pane is read again";
    // Lets the new read finish, so that it does not run on into the next test.
    ASSERT_TRUE(test::PumpMessagesUntil([] { return !Pane().loading; }, 5000));
}

TEST_F(DragOutTest, AMoveAfterASpringToAnotherTabReadsTheSourcePaneAgain) {
    // Kept as a pointer because Pane() will name the other tab's pane once the drop has switched
    // tabs.
    app::Pane* source = state_->activePane;
    const size_t source_tab = state_->tabs.active_tab;
    NewTab(*state_, folder_->Child(L"sub"));
    ASSERT_NE(state_->tabs.active_tab, source_tab);
    const size_t other_tab = state_->tabs.active_tab;
    ASSERT_TRUE(test::PumpMessagesUntil([] { return !Pane().loading && Pane().listing; }, 5000));
    app::Pane* other = state_->activePane;
    // Back to the source tab before the row is looked up, since RowScreenPoint can find rows of
    // the active tab only.
    ActivateTab(*state_, source_tab);
    ASSERT_EQ(state_->activePane, source);
    source->SetSelectedRows({test::RowNamed(*source, L"c.txt")});
    const POINT from = RowScreenPoint(L"c.txt");
    ASSERT_GE(from.x, 0);
    received_.answer = kMove;
    // As a tab that springs open under the pointer does, the other tab becomes the active one.
    received_.on_drop = [other_tab] { ActivateTab(*state_, other_tab); };
    // A value of 0 is taken as "no read outstanding". Starting the drag from that state makes any
    // other value afterwards proof of a fresh request for this pane.
    ASSERT_TRUE(test::PumpMessagesUntil([source] { return !source->loading && source->requested_generation == 0; }, 5000));
    const test::FileDragOutcome outcome = DragToProbe([] { StartDragOut(*state_); }, from);
    ASSERT_TRUE(outcome.started);
    ASSERT_EQ(received_.drops, 1);
    EXPECT_EQ(state_->activePane, other);
    EXPECT_NE(source->requested_generation, 0u) << "the pane the items moved out of is read again";
    // The source's read has to end before the tabs are rearranged below, which leaves the shared
    // window with its original tab active again.
    ASSERT_TRUE(test::PumpMessagesUntil([source] { return !source->loading && source->requested_generation == 0; }, 5000));
    CloseTab(*state_, other_tab);
    ActivateTab(*state_, source_tab);
    test::PumpWindowMessages();
}

TEST_F(DragOutTest, NothingIsDraggedFromTheRecycleBinViewOrAVanishedTray) {
    // Started with no button held and the pointer on the other window, a drag would drop there at
    // once.
    SetCursorPos(ProbeCentre().x, ProbeCentre().y);
    Pane().SelectOnly(test::RowNamed(Pane(), L"a.txt"));
    const std::wstring location = Pane().path;
    // Only the location text is swapped, without navigating, so a.txt stays listed and selected.
    // That leaves the location as the one reason for StartDragOut to do nothing.
    Pane().path = L"quorl:recycle";
    StartDragOut(*state_);
    Pane().path = location;
    EXPECT_EQ(received_.overs.load(), 0);
    EXPECT_EQ(received_.drops, 0);

    const std::wstring gone = folder_->Child(L"gone.txt");
    ASSERT_TRUE(test::WriteBytes(gone, "x"));
    // The file exists when it is added and is deleted afterwards, so the tray still lists an item
    // whose file has vanished. With nothing left to carry, the drag must not start.
    state_->tray.AddGroup({fs::ToExtendedPath(gone)}, false);
    ASSERT_TRUE(DeleteFileW(gone.c_str()));
    StartTrayDragOut(*state_);
    EXPECT_EQ(received_.overs.load(), 0);
    EXPECT_EQ(received_.drops, 0);
    state_->tray.groups.clear();
}

TEST_F(DragOutTest, TheTrayDragCarriesTheItemsThatStillExistAndOnlyCopies) {
    const std::wstring gone = folder_->Child(L"gone2.txt");
    ASSERT_TRUE(test::WriteBytes(gone, "x"));
    // Two groups with different second arguments, and one of the three files deleted below. The
    // expected paths are a.txt and then b.txt: group order is kept, the vanished item is dropped,
    // and the rest still travel together.
    state_->tray.AddGroup({fs::ToExtendedPath(folder_->Child(L"a.txt")), fs::ToExtendedPath(gone)}, false);
    state_->tray.AddGroup({fs::ToExtendedPath(folder_->Child(L"b.txt"))}, true);
    ASSERT_TRUE(DeleteFileW(gone.c_str()));
    // StartTrayDragOut is called directly, so the press needs only some point inside the window.
    // The row of c.txt serves, as that file is in neither group.
    const POINT from = RowScreenPoint(L"c.txt");
    ASSERT_GE(from.x, 0);
    const test::FileDragOutcome outcome = DragToProbe([] { StartTrayDragOut(*state_); }, from);
    ASSERT_TRUE(outcome.started);
    ASSERT_EQ(received_.drops, 1) << "reached all points " << outcome.reached_all << ", effect " << outcome.effect
                                  << ", " << received_.overs.load() << " drag-over(s), " << received_.leaves.load()
                                  << " leave(s)";
    EXPECT_EQ(received_.paths, (std::vector<std::wstring>{StripLongPathPrefix(fs::ToExtendedPath(folder_->Child(L"a.txt"))),
                                                          StripLongPathPrefix(fs::ToExtendedPath(folder_->Child(L"b.txt")))}));
    // Copy and link, 1 | 4 = 5. The move bit is absent even though the second group was added with
    // true.
    EXPECT_EQ(received_.allowed, kCopy | kLink) << "the tray's drag never moves";
    EXPECT_EQ(state_->tray.groups.size(), 2u) << "the tray keeps its items";
    EXPECT_FALSE(state_->dragOutActive);
    EXPECT_FALSE(state_->dragOutFromTray);
    // The tray belongs to the shared state, so its groups would otherwise reach the next test.
    state_->tray.groups.clear();
}

}  // namespace
}  // namespace quorl
