/*
 * Runs real OLE file drags onto a window on the screen and checks what the target is told and
 * which effect comes back to the source. A test registers either the window drop target, whose
 * callbacks record into the fixture, or a target that moves the files itself, and then sends the
 * pointer along a list of screen points. The drag source runs on another thread through
 * RunFileDrag or on the test's own through RunDragOnThisThread. A predicate tells the driver
 * whether the target has answered for a point, so the pointer does not outrun it. OLE must be
 * initialised before a target is registered, and the target revoked before the window goes.
 */
#include <windows.h>
#include <ole2.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "tests/support/wine.h"
#include "tests/ops/file_drag_driver.h"
#include "tests/support/com_object.h"
#include "ops/file_drag.h"
#include "common/modal_loops.h"
#include "ops/window_drop_target.h"

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;

// The arguments of one drag-over or drop callback. The point is relative to the window, not to the
// screen.
struct Seen {
    std::vector<std::wstring> paths;
    POINT client{};
    DWORD keys = 0;
    DWORD allowed = 0;
    DWORD preferred = 0;
};

// A target that moves the items itself: it tells the source so through "Performed DropEffect" and
// reports no effect to the drag, as the shell's optimised moves do.
class SelfMovingTarget final : public test::ComObject<IDropTarget> {
public:
    STDMETHODIMP DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override {
        // The effect comes in holding what the source allows, so the mask leaves a move if one is
        // offered and no effect otherwise.
        entered_ = true;
        *effect &= DROPEFFECT_MOVE;
        return S_OK;
    }
    // Masks again because OLE passes the allowed effects anew with each call; the answer given on
    // entering does not carry over.
    STDMETHODIMP DragOver(DWORD, POINTL, DWORD* effect) override {
        *effect &= DROPEFFECT_MOVE;
        return S_OK;
    }
    STDMETHODIMP DragLeave() override { return S_OK; }
    STDMETHODIMP Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
        dropped_ = true;
        // The result is kept because a data object may refuse the value, and a test can then tell
        // a refusal from a lost effect. The effect returned is none, since a source that is told
        // "move" would go on to delete the originals itself.
        stored_ = SetDataObjectDword(data, FileDragFormat(kPerformedEffectPosition), DROPEFFECT_MOVE);
        *effect = DROPEFFECT_NONE;
        return S_OK;
    }

    std::atomic<bool> entered_{false};  // read by the thread that drives the pointer
    bool dropped_ = false;
    // Starts as a failure, so a drop that never happened cannot pass for a stored effect.
    HRESULT stored_ = E_FAIL;

private:
    // Private, so the object can live only on the heap and ends through its reference count, not
    // through a delete or a scope.
    ~SelfMovingTarget() override = default;
};

// A shown topmost window holding a drop target, and two files to drag onto it.
class OleDragTest : public testing::Test {
protected:
    // The window's top left corner on the screen. A plain popup has no border or caption, so
    // subtracting the corner gives client coordinates: the screen point (420, 300) is (120, 100)
    // in the window.
    static constexpr int kLeft = 300;
    static constexpr int kTop = 200;

    void SetUp() override {
        // Drag and drop needs OleInitialize; CoInitialize alone is not enough for
        // RegisterDragDrop. S_FALSE, for a thread already initialised, passes as well and is
        // balanced by the OleUninitialize in TearDown.
        ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
        WNDCLASSW window_class{};
        window_class.lpfnWndProc = DefWindowProcW;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.lpszClassName = L"QuorlDropTestWindow";
        RegisterClassW(&window_class);  // a second test finds it registered
        // Not a STATIC window: those answer HTTRANSPARENT to the hit tests of their own thread, so a
        // drag on that thread would pass through them.
        window_ = CreateWindowExW(WS_EX_TOPMOST, L"QuorlDropTestWindow", L"drop here", WS_POPUP | WS_VISIBLE, kLeft, kTop, 320, 240,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window_, nullptr);
        // The test that drags on this thread requires this window to be the active one.
        SetForegroundWindow(window_);
        UpdateWindow(window_);
        for (const wchar_t* name : {L"first.txt", L"second.txt"}) {
            paths_.push_back(dir_.Child(name));
            ASSERT_TRUE(test::WriteBytes(paths_.back(), "x"));
        }
    }
    void TearDown() override {
        // The order matters: revoking needs the window and OLE still there, and the fixture's own
        // reference has to go before OleUninitialize rather than with the members later. The
        // checks are needed because TearDown also runs after an assertion in SetUp has failed.
        if (registered_) RevokeDragDrop(window_);
        target_.Reset();
        if (window_ != nullptr) DestroyWindow(window_);
        OleUninitialize();
    }

    void RegisterWindowTarget() {
        target_ = MakeWindowDropTarget(
            window_,
            [this](const std::vector<std::wstring>& paths, POINT client, DWORD keys, DWORD allowed, DWORD preferred) {
                overs_.push_back(Seen{paths, client, keys, allowed, preferred});
                // Packs the point into one number that can be stored atomically, x in the upper 16
                // bits: (150, 120) becomes 150 * 65536 + 120 = 9830520. This works for the small,
                // non-negative coordinates inside the window.
                last_over_ = (client.x << 16) | client.y;
                return over_answer_;
            },
            [this] { ++leaves_; },
            [this](const std::vector<std::wstring>& paths, POINT client, DWORD keys, DWORD allowed, DWORD preferred) {
                drops_.push_back(Seen{paths, client, keys, allowed, preferred});
                // Sampled inside the drop, while the drag is still running; once it has returned
                // the depth is back at 0.
                depth_at_drop_ = ModalLoopDepth(window_);
                return drop_answer_;
            });
        ASSERT_TRUE(target_);
        ASSERT_EQ(RegisterDragDrop(window_, target_.Get()), S_OK);
        // Reached only if the registration succeeded, as a failed assertion returns first, so
        // TearDown revokes just what was registered.
        registered_ = true;
    }

    // Whether the target was asked with the pointer at the screen point.
    bool OverAt(POINT screen) const {
        // Searches the whole record and not just the latest call, so a point stays reached after
        // the pointer has moved on.
        for (const Seen& seen : overs_) {
            if (seen.client.x == screen.x - kLeft && seen.client.y == screen.y - kTop) return true;
        }
        return false;
    }

    test::FileDragPlan PlanOnto(std::vector<POINT> points) {
        test::FileDragPlan plan;
        plan.paths = paths_;
        plan.points = std::move(points);
        // The lambda takes its own copy of the points, since the plan is returned to the caller;
        // they must be set before this line or the copy would be empty. It also holds the fixture,
        // so the plan must not outlive the test.
        plan.reached = [this, targets = plan.points](size_t i) {
            // Points outside the window have nobody to tell; inside, the target's answer is awaited.
            const POINT p = targets[i];
            // The right and bottom edges are outside: the window covers x from 300 to 619 and y
            // from 200 to 439. A start at (60, 60) thus counts as reached at once.
            const bool inside = p.x >= kLeft && p.x < kLeft + 320 && p.y >= kTop && p.y < kTop + 240;
            return !inside || OverAt(p);
        };
        return plan;
    }

    test::TempDir dir_;
    HWND window_ = nullptr;
    bool registered_ = false;
    ComPtr<WindowDropTarget> target_;
    std::vector<std::wstring> paths_;
    std::vector<Seen> overs_;
    std::vector<Seen> drops_;
    int leaves_ = 0;
    // Read by the thread that drives the pointer in the drags of this thread.
    std::atomic<LONG> last_over_{-1};
    // Stays -1 if no drop came, which keeps that case apart from a drop at depth 0.
    int depth_at_drop_ = -1;
    uint8_t over_answer_ = DROPEFFECT_COPY;
    uint8_t drop_answer_ = DROPEFFECT_COPY;
};

TEST_F(OleDragTest, AFileDragFromAnotherThreadDropsOnTheWindow) {
    RegisterWindowTarget();
    over_answer_ = DROPEFFECT_MOVE;
    drop_answer_ = DROPEFFECT_MOVE;
    // The pointer starts outside the window and then visits two points inside, so the target sees
    // an entry and a further move before the drop.
    const test::FileDragOutcome outcome = test::RunFileDrag(PlanOnto({{60, 60}, {420, 300}, {430, 310}}));
    ASSERT_TRUE(outcome.started) << "the drag never took the pointer";
    ASSERT_TRUE(outcome.finished);
    EXPECT_TRUE(outcome.reached_all) << overs_.size() << " drag-over answers";
    EXPECT_EQ(outcome.effect, static_cast<DWORD>(DROPEFFECT_MOVE));
    ASSERT_EQ(drops_.size(), 1u);
    EXPECT_EQ(drops_[0].paths, paths_);
    // The drop lands where the pointer was last seen inside the window; Wine reports the point before
    // the last move there.
    const POINT drop{drops_[0].client.x + kLeft, drops_[0].client.y + kTop};
    EXPECT_TRUE((drop.x == 430 && drop.y == 310) || (drop.x == 420 && drop.y == 300)) << drop.x << ", " << drop.y;
    EXPECT_EQ(drops_[0].allowed, static_cast<DWORD>(DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK))
        << "the drag always offers a link as well";
    EXPECT_EQ(drops_[0].preferred, static_cast<DWORD>(DROPEFFECT_COPY | DROPEFFECT_MOVE));
    ASSERT_FALSE(overs_.empty());
    EXPECT_EQ(overs_.front().paths, paths_);
    // Once inside, the pointer stays inside until the button is released, so no leave may be
    // reported.
    EXPECT_EQ(leaves_, 0);
}

TEST_F(OleDragTest, ThePreferenceOfTheSourceReachesTheTarget) {
    RegisterWindowTarget();
    test::FileDragPlan plan = PlanOnto({{60, 60}, {400, 280}, {410, 290}});
    plan.preferred = DROPEFFECT_MOVE;
    // Differs from the source's preference on purpose: the drag has to end with what the target
    // answers, while the preference is only passed along.
    drop_answer_ = DROPEFFECT_COPY;
    const test::FileDragOutcome outcome = test::RunFileDrag(plan);
    ASSERT_TRUE(outcome.started);
    ASSERT_TRUE(outcome.finished);
    ASSERT_FALSE(overs_.empty());
    EXPECT_EQ(overs_.back().preferred, static_cast<DWORD>(DROPEFFECT_MOVE));
    ASSERT_EQ(drops_.size(), 1u);
    EXPECT_EQ(drops_[0].preferred, static_cast<DWORD>(DROPEFFECT_MOVE));
    EXPECT_EQ(outcome.effect, static_cast<DWORD>(DROPEFFECT_COPY));
}

TEST_F(OleDragTest, ARefusingTargetEndsTheDragWithNoEffect) {
    RegisterWindowTarget();
    // Both answers refuse, so the outcome is no effect whether or not releasing the button leads
    // to a drop call.
    over_answer_ = DROPEFFECT_NONE;
    drop_answer_ = DROPEFFECT_NONE;
    const test::FileDragOutcome outcome = test::RunFileDrag(PlanOnto({{60, 60}, {420, 300}, {425, 305}}));
    ASSERT_TRUE(outcome.started);
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.effect, static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_FALSE(overs_.empty());
}

TEST_F(OleDragTest, AMoveTheTargetMadeItselfComesBackAsAMove) {
    ComPtr<SelfMovingTarget> target;
    // Attach takes over the new object without adding a reference; an assignment would add one.
    target.Attach(new SelfMovingTarget);
    ASSERT_EQ(RegisterDragDrop(window_, target.Get()), S_OK);
    registered_ = true;
    test::FileDragPlan plan;
    plan.paths = paths_;
    plan.points = {{60, 60}, {420, 300}, {425, 305}};
    // This target keeps no record of points, so the second point passes at once and the others
    // pass only when the target has been entered.
    plan.reached = [&](size_t i) { return i == 1 || target->entered_; };
    const test::FileDragOutcome outcome = test::RunFileDrag(plan);
    ASSERT_TRUE(outcome.started);
    ASSERT_TRUE(outcome.finished);
    ASSERT_TRUE(target->dropped_);
    // Skips for this one answer under Wine only; another failure to store the effect still fails
    // the checks below.
    if (test::IsRunningUnderWine() && target->stored_ == E_NOTIMPL) {
        GTEST_SKIP() << "a target on another thread gets Wine's copy of the drag's data, whose SetData answers "
                        "E_NOTIMPL, so no performed effect reaches the source";
    }
    EXPECT_EQ(target->stored_, S_OK) << "the source's data object takes the performed effect";
    // The target's drop reported no effect, so the move has to come from the performed effect it
    // stored.
    EXPECT_EQ(outcome.effect, static_cast<DWORD>(DROPEFFECT_MOVE));
}

TEST_F(OleDragTest, NothingIsDraggedFromTheRecycleBin) {
    RegisterWindowTarget();
    test::FileDragPlan plan = PlanOnto({{60, 60}, {420, 300}, {425, 305}});
    // The location is all that sets this plan apart from the drags that do start.
    plan.source_location = kRecycleBinLocation;
    const test::FileDragOutcome outcome = test::RunFileDrag(plan);
    EXPECT_FALSE(outcome.started) << "no drag took the pointer";
    EXPECT_EQ(outcome.effect, 0u);
    EXPECT_TRUE(overs_.empty());
    EXPECT_TRUE(drops_.empty());
}

TEST_F(OleDragTest, ADragOnTheWindowsOwnThreadHoldsBackItsClose) {
    RegisterWindowTarget();
    // The drag is counted against the active window, so the depth checks below would say nothing
    // about window_ if another one were active.
    ASSERT_EQ(GetActiveWindow(), window_);
    drop_answer_ = DROPEFFECT_COPY;
    // The window belongs to this thread, so its callbacks run inside the drag while another thread
    // moves the pointer and compares last_over_. The second point is expected as (150, 120), the
    // last as (160, 130), both relative to the window.
    const test::FileDragOutcome outcome = test::RunDragOnThisThread(
        [&] { return StartFileDrag(paths_, DROPEFFECT_COPY, nullptr, L"C:\\"); },
        {{kLeft + 10, kTop + 10}, {kLeft + 150, kTop + 120}, {kLeft + 160, kTop + 130}},
        [&](size_t i) { return last_over_ == (i == 1 ? (150 << 16) | 120 : (160 << 16) | 130); });
    ASSERT_TRUE(outcome.started);
    EXPECT_TRUE(outcome.reached_all);
    EXPECT_EQ(outcome.effect, static_cast<DWORD>(DROPEFFECT_COPY));
    ASSERT_EQ(drops_.size(), 1u);
    EXPECT_EQ(drops_[0].paths, paths_);
    EXPECT_EQ(depth_at_drop_, 1) << "the drag counts as a modal loop over the active window";
    EXPECT_EQ(ModalLoopDepth(window_), 0);
}

TEST_F(OleDragTest, AMoveTheTargetMadeItselfOnTheSameThreadComesBackAsAMove) {
    ComPtr<SelfMovingTarget> target;
    target.Attach(new SelfMovingTarget);
    ASSERT_EQ(RegisterDragDrop(window_, target.Get()), S_OK);
    registered_ = true;
    // There is no exception for Wine here: source and target share a thread, so storing the
    // performed effect must succeed.
    const test::FileDragOutcome outcome = test::RunDragOnThisThread(
        [&] { return StartFileDrag(paths_, DROPEFFECT_COPY | DROPEFFECT_MOVE, nullptr, L"C:\\"); },
        {{kLeft + 10, kTop + 10}, {kLeft + 150, kTop + 120}},
        [&](size_t) { return target->entered_.load(); });
    ASSERT_TRUE(outcome.started);
    ASSERT_TRUE(target->dropped_);
    EXPECT_EQ(target->stored_, S_OK);
    EXPECT_EQ(outcome.effect, static_cast<DWORD>(DROPEFFECT_MOVE)) << "DoDragDrop itself reported no effect";
}

TEST_F(OleDragTest, KeysHeldDuringADragOnThisThreadReachTheTarget) {
    RegisterWindowTarget();
    over_answer_ = DROPEFFECT_COPY;
    test::SendKeys({VK_CONTROL}, false);
    const test::FileDragOutcome outcome = test::RunDragOnThisThread(
        [&] { return StartFileDrag(paths_, DROPEFFECT_COPY, nullptr, L"C:\\"); },
        {{kLeft + 10, kTop + 10}, {kLeft + 150, kTop + 120}},
        [&](size_t) { return last_over_ == ((150 << 16) | 120); });
    // Released before the first assertion, because a failed one leaves the function and would keep
    // Ctrl down for the tests that follow.
    test::SendKeys({VK_CONTROL}, true);
    ASSERT_TRUE(outcome.started);
    ASSERT_FALSE(overs_.empty());
    EXPECT_NE(overs_.back().keys & MK_LBUTTON, 0u) << "key state " << overs_.back().keys;
    // The button flag has been checked already, so the skip covers only a missing Ctrl under Wine.
    if (test::IsRunningUnderWine() && (overs_.back().keys & MK_CONTROL) == 0) {
        GTEST_SKIP() << "Wine's DoDragDrop leaves a Ctrl that SendInput holds out of the target's key state";
    }
    EXPECT_NE(overs_.back().keys & MK_CONTROL, 0u) << "key state " << overs_.back().keys;
}

}  // namespace
}  // namespace quorl::ui
