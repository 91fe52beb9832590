// A real drag-move inside a shown main window with two panes: a file of the left pane dragged with
// the system pointer onto the right pane, or onto a folder row of its own pane, goes through the
// window's registered drop target to the running operation manager, is moved on disk, and both
// panes show the result.

#include <windows.h>
#include <ole2.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/input/drag_out.h"
#include "app/input/file_drop.h"
#include "app/input/pane_input.h"
#include "app/panes/window_ops/active_tab.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/panes/window_ops/tab_commands.h"
#include "app/window/app_state.h"
#include "tests/app/pane_test_support.h"
#include "tests/app/shown_window.h"
#include "tests/ops/file_drag_driver.h"
#include "tests/support/com_object.h"
#include "tests/support/render_harness.h"
#include "tests/support/temp_dir.h"
#include "ui/view_model/builder/window_view_model_builder.h"
#include "ui/view_model/hit_result.h"
#include "ui/view_model/hit_test/window_hit_test.h"
#include "ui/view_model/window_view_model.h"

namespace quorl {
namespace {

constexpr int kWidth = 1200;
constexpr int kHeight = 720;

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The window's own drop target behind one that notes, for the thread that drives the pointer, the
// last point a drag-over was shown and what the drop answered. Before each drag-over the folder row
// under the pointer starts a new hover: a loaded machine can dwell on a row past the spring delay,
// which would open the folder instead of dropping into it.
class WatchingTarget final : public test::ComObject<IDropTarget> {
public:
    WatchingTarget(Microsoft::WRL::ComPtr<IDropTarget> inner, AppState& state) : inner_(std::move(inner)), state_(state) {}

    static LONG64 Pack(POINT p) { return (static_cast<LONG64>(p.x) << 32) | static_cast<uint32_t>(p.y); }
    bool LastOverWas(POINT p) const { return lastOver_.load() == Pack(p); }
    int Drops() const { return drops_.load(); }
    DWORD DropAnswer() const { return dropAnswer_.load(); }

    STDMETHODIMP DragEnter(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override {
        state_.fileDrop.springRow = -1;
        const HRESULT result = inner_->DragEnter(data, keys, pt, effect);
        lastOver_ = Pack(POINT{pt.x, pt.y});
        return result;
    }
    STDMETHODIMP DragOver(DWORD keys, POINTL pt, DWORD* effect) override {
        state_.fileDrop.springRow = -1;
        const HRESULT result = inner_->DragOver(keys, pt, effect);
        lastOver_ = Pack(POINT{pt.x, pt.y});
        return result;
    }
    STDMETHODIMP DragLeave() override { return inner_->DragLeave(); }
    STDMETHODIMP Drop(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override {
        const HRESULT result = inner_->Drop(data, keys, pt, effect);
        dropAnswer_ = effect != nullptr ? *effect : 0;
        ++drops_;
        return result;
    }

private:
    ~WatchingTarget() override = default;
    Microsoft::WRL::ComPtr<IDropTarget> inner_;
    AppState& state_;
    std::atomic<LONG64> lastOver_{-1};
    std::atomic<int> drops_{0};
    std::atomic<DWORD> dropAnswer_{0};
};

class DragMoveTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // As the program's start-up does: the window's drop target needs OLE.
        OleInitialize(nullptr);
        folder_ = std::make_unique<test::TempDir>();
        CreateDirectoryW(Source().c_str(), nullptr);
        CreateDirectoryW(Destination().c_str(), nullptr);
        CreateDirectoryW(SourceChild(L"box").c_str(), nullptr);
        for (const wchar_t* name : {L"a.txt", L"b.txt", L"keep.txt"}) test::WriteBytes(SourceChild(name), "x");
        test::UseTestStrings();

        state_ = test::MakeTestWindowState();
        window_ = test::CreateTestMainWindow(*state_, 20, 20, kWidth, kHeight);
        if (window_ == nullptr) return;
        ShowWindow(window_, SW_SHOWNORMAL);
        UpdateWindow(window_);
        SetForegroundWindow(window_);
        test::PumpWindowMessages();
    }

    static void TearDownTestSuite() {
        if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
        test::PumpWindowMessages();
        window_ = nullptr;
        state_.reset();
        folder_.reset();
        OleUninitialize();
    }

    void SetUp() override {
        ASSERT_NE(window_, nullptr);
        ASSERT_TRUE(state_->fileDrop.target) << "the window registered its drop target";
        SetSplitLayout(*state_, 1);
        const std::vector<app::Pane*> panes = ActiveLayoutPanes(*state_);
        ASSERT_EQ(panes.size(), 2u) << "a layout of two panes";
        left_ = panes[0];
        right_ = panes[1];
        Show(right_, Destination());
        Show(left_, Source());
        ASSERT_EQ(state_->activePane, left_);
    }

    static std::wstring Source() { return folder_->Child(L"src"); }
    static std::wstring Destination() { return folder_->Child(L"dst"); }
    static std::wstring SourceChild(const std::wstring& name) { return Source() + L"\\" + name; }

    // Opens the folder in the pane and makes the pane the active one, waiting for its listing.
    static void Show(app::Pane* pane, const std::wstring& path) {
        SetActivePane(*state_, pane);
        NavigateTo(*state_, path);
        ASSERT_TRUE(test::PumpMessagesUntil(
            [pane] { return !pane->loading && pane->listing && pane->listing_path == pane->path; }, 5000))
            << "the listing of the folder arrives";
    }

    static bool Lists(const app::Pane* pane, const std::wstring& name) {
        return !pane->loading && pane->listing && test::RowNamed(*pane, name) >= 0;
    }

    // The screen point of the first client point, row by row, whose hit satisfies the test;
    // (-1, -1) when none does.
    static POINT FindScreenPoint(const std::function<bool(const ui::HitResult&)>& wanted) {
        const ui::WindowViewModel vm = BuildWindowViewModel(*state_, false);
        RECT client{};
        GetClientRect(window_, &client);
        const D2D1_RECT_F rect{0.0f, 0.0f, static_cast<float>(client.right), static_cast<float>(client.bottom)};
        for (LONG y = 2; y < client.bottom; y += 3) {
            for (LONG x = 2; x < client.right; x += 3) {
                if (wanted(ui::HitTestWindow(state_->renderer, vm, rect, static_cast<float>(x), static_cast<float>(y)))) {
                    POINT p{x + 12, y + 4};
                    ClientToScreen(window_, &p);
                    return p;
                }
            }
        }
        return POINT{-1, -1};
    }

    static POINT RowPoint(int32_t pane_index, const app::Pane* pane, const std::wstring& name) {
        const int32_t row = test::RowNamed(*pane, name);
        if (row < 0) return POINT{-1, -1};
        return FindScreenPoint([pane_index, row](const ui::HitResult& hit) {
            return hit.element == ui::ElementId::Item && hit.index == row && hit.pane == pane_index;
        });
    }

    // Drags the left pane's selection, as a press on a row and a pull do, through the points and lets
    // go at the last; the window's drop target is watched meanwhile. Returns the watcher.
    static Microsoft::WRL::ComPtr<WatchingTarget> DragSelection(const std::vector<POINT>& points,
                                                                test::FileDragOutcome& outcome) {
        Microsoft::WRL::ComPtr<WatchingTarget> watcher;
        watcher.Attach(new WatchingTarget(state_->fileDrop.target, *state_));
        RevokeDragDrop(window_);
        if (RegisterDragDrop(window_, watcher.Get()) != S_OK) return nullptr;
        outcome = test::RunDragOnThisThread(
            [] {
                StartDragOut(*state_);
                return static_cast<DWORD>(0);
            },
            points, [&](size_t i) { return watcher->LastOverWas(points[i]); });
        RevokeDragDrop(window_);
        RegisterDragDrop(window_, state_->fileDrop.target.Get());
        // The press on the row that the drag took over is no press of the window's any more.
        state_->pointer.row.pressed = false;
        ClearPressState(*state_);
        return watcher;
    }

    static inline std::unique_ptr<test::TempDir> folder_;
    static inline std::unique_ptr<AppState> state_;
    static inline HWND window_ = nullptr;
    static inline app::Pane* left_ = nullptr;
    static inline app::Pane* right_ = nullptr;
};

TEST_F(DragMoveTest, AFileDraggedOntoTheOtherPaneMovesThereAndBothPanesShowIt) {
    const int32_t row = test::RowNamed(*left_, L"a.txt");
    ASSERT_GE(row, 0);
    left_->SetSelectedRows({row});
    const POINT from = RowPoint(0, left_, L"a.txt");
    const POINT onto = FindScreenPoint([](const ui::HitResult& hit) {
        return hit.pane == 1 && hit.element == ui::ElementId::PaneBackground;
    });
    ASSERT_GE(from.x, 0);
    ASSERT_GE(onto.x, 0) << "the right pane shows empty ground";
    const POINT between{(from.x + onto.x) / 2, (from.y + onto.y) / 2};

    test::FileDragOutcome outcome;
    const auto watcher = DragSelection({from, between, onto, POINT{onto.x + 3, onto.y}}, outcome);
    ASSERT_TRUE(watcher);
    ASSERT_TRUE(outcome.started) << "the drag took the pointer";
    ASSERT_TRUE(outcome.reached_all) << "the window was shown the pointer over the right pane";
    ASSERT_EQ(watcher->Drops(), 1);
    EXPECT_EQ(watcher->DropAnswer(), static_cast<DWORD>(DROPEFFECT_MOVE))
        << "one volume: a move, reported once the operation manager took it";

    const std::wstring moved = Destination() + L"\\a.txt";
    EXPECT_TRUE(test::PumpMessagesUntil(
        [&] { return Exists(moved) && !Exists(SourceChild(L"a.txt")) && Lists(right_, L"a.txt") && Lists(left_, L"keep.txt") &&
                     test::RowNamed(*left_, L"a.txt") < 0; },
        15000))
        << "on disk: " << Exists(moved) << " at the destination, " << Exists(SourceChild(L"a.txt"))
        << " at the source; the right pane lists it " << (test::RowNamed(*right_, L"a.txt") >= 0)
        << ", the left pane still lists it " << (test::RowNamed(*left_, L"a.txt") >= 0);
    EXPECT_TRUE(state_->fileDrop.hintText.empty()) << "the drop cleared its hint";
}

TEST_F(DragMoveTest, AFileDraggedOntoAFolderRowOfItsPaneMovesIntoThatFolder) {
    const int32_t row = test::RowNamed(*left_, L"b.txt");
    ASSERT_GE(row, 0);
    left_->SetSelectedRows({row});
    const POINT from = RowPoint(0, left_, L"b.txt");
    const POINT onto = RowPoint(0, left_, L"box");
    ASSERT_GE(from.x, 0);
    ASSERT_GE(onto.x, 0);
    const std::wstring shown = left_->path;

    test::FileDragOutcome outcome;
    // The pointer leaves the pressed row sideways first, so that the drag is under way before it
    // reaches the folder's row.
    const auto watcher =
        DragSelection({from, POINT{from.x + 40, from.y}, onto, POINT{onto.x + 3, onto.y}}, outcome);
    ASSERT_TRUE(watcher);
    ASSERT_TRUE(outcome.started);
    ASSERT_TRUE(outcome.reached_all) << "the window was shown the pointer over the folder row";
    ASSERT_EQ(watcher->Drops(), 1);
    EXPECT_EQ(watcher->DropAnswer(), static_cast<DWORD>(DROPEFFECT_MOVE));

    const std::wstring moved = SourceChild(L"box\\b.txt");
    EXPECT_TRUE(test::PumpMessagesUntil(
        [&] { return Exists(moved) && !Exists(SourceChild(L"b.txt")) && Lists(left_, L"box") && test::RowNamed(*left_, L"b.txt") < 0; },
        15000))
        << "on disk: " << Exists(moved) << " in the folder, " << Exists(SourceChild(L"b.txt"))
        << " at the source; the pane still lists it " << (test::RowNamed(*left_, L"b.txt") >= 0);
    EXPECT_EQ(left_->path, shown) << "the drop went into the folder rather than opening it";
}

}  // namespace
}  // namespace quorl
