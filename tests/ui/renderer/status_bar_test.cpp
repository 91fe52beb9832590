// The status bar's layout and the operation indicator's timing, without a drawing device.

#include "ui/renderer/status_bar.h"

#include <gtest/gtest.h>

#include "tests/ui/renderer/renderer_geometry_fixture.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {
namespace {

// Checks two independent parts of the status bar with numbers worked out by hand. The layout tests
// fill a view model's status, pass it to LayoutStatusBar with a client rectangle, a scale and a
// bar height, and compare the returned rectangles; an all-zero rectangle means the part is absent.
// The indicator tests pass the clock in as a plain number, so no test waits.
// StepOperationIndicator keeps its history in a state object that must go through the steps in
// order, while OperationSpinnerArc depends on its two arguments alone. This client is 1280 px
// wide, so a 28 px bar starts at y = 772.
constexpr D2D1_RECT_F kStatusBarClient{0, 0, 1280, 800};

TEST(StatusBarLayout, CancelButtonAtTheRightEnd) {
    WindowViewModel vm;
    vm.status.progress_visible = true;
    // With null for the last two arguments a text adds no width, which keeps the expected numbers
    // independent of fonts.
    const StatusBarLayout layout = LayoutStatusBar(vm, kStatusBarClient, 1.0f, 28.0f, nullptr, nullptr);
    ExpectRect(layout.bar, {0, 772, 1280, 800}, "bar");
    ExpectRect(layout.button, {1246, 774, 1268, 798}, "cancel search");
    EXPECT_FLOAT_EQ(layout.pad, 12.0f);
    // Pad, gap and button width add up to 42 px, the room a task's activity leaves free on the
    // right when the button is shown.
    EXPECT_FLOAT_EQ(layout.reserve, 12.0f + 8 + 22);
    EXPECT_TRUE(IsZero(layout.activity));
    EXPECT_TRUE(IsZero(layout.badge));

    // 1920 px at 1.5 is the same 1280 DIP, so each inset and size is the earlier one times 1.5: 12
    // becomes 18, 22 becomes 33.
    const StatusBarLayout scaled =
        LayoutStatusBar(vm, D2D1_RECT_F{0, 0, 1920, 1200}, 1.5f, 42.0f, nullptr, nullptr);
    ExpectRect(scaled.button, {1920 - 18 - 33, 1158 + 3, 1920 - 18, 1200 - 3}, "cancel search at 150 %");
}

// A foreground task runs from a fixed fraction of the width to the right pad, and starts further
// left (0.40 instead of 0.48) when the cancel button takes its room. Searches and background tasks
// are centred instead: (1280 - 112) / 2 = 584. With a cancel button the group and button are
// centred together: (1280 - 112 - 8 - 22) / 2 = 569.
TEST(StatusBarLayout, ActivityPlaces) {
    struct Row {
        const char* name;
        StatusView status;
        ExpectedRect activity;
        ExpectedRect button;
    };
    StatusView task;
    task.task_text = L"Copying";
    StatusView taskWithCancel = task;
    taskWithCancel.progress_visible = true;
    StatusView percentOnly;
    // Zero is a known percentage, so it claims the task's place even without a text.
    percentOnly.task_progress = 0.0f;
    // A search that runs is a centred group: 112 px of line and gaps around its (unmeasured) text.
    StatusView searching;
    searching.loading = true;
    StatusView searchingWithCancel = searching;
    searchingWithCancel.progress_visible = true;
    StatusView background;
    background.task_is_background = true;
    background.task_text = L"Installing";
    Row rows[] = {
        {"task", task, {1280 * 0.48f, 772, 1268, 800}, {0, 0, 0, 0}},
        {"task with cancel", taskWithCancel, {1280 * 0.4f, 772, 1280 - 42, 800}, {1246, 774, 1268, 798}},
        {"known percentage", percentOnly, {1280 * 0.48f, 772, 1268, 800}, {0, 0, 0, 0}},
        {"searching", searching, {584, 772, 696, 800}, {0, 0, 0, 0}},
        // The cancel button follows the centred group 8 px to its right.
        {"searching with cancel", searchingWithCancel, {569, 772, 681, 800}, {689, 774, 711, 798}},
        {"background task", background, {584, 772, 696, 800}, {0, 0, 0, 0}},
    };
    for (Row& row : rows) {
        WindowViewModel vm;
        vm.status = row.status;
        const StatusBarLayout layout = LayoutStatusBar(vm, kStatusBarClient, 1.0f, 28.0f, nullptr, nullptr);
        ExpectRect(layout.activity, row.activity, row.name);
        ExpectRect(layout.button, row.button, row.name);
    }
}

// Centring alone would put the 112 px group at (100 - 112) / 2 = -6, outside the window on both
// sides.
TEST(StatusBarLayout, ACentredGroupNeverOutgrowsTheBar) {
    WindowViewModel vm;
    vm.status.loading = true;
    const StatusBarLayout layout = LayoutStatusBar(vm, D2D1_RECT_F{0, 0, 100, 50}, 1.0f, 28.0f, nullptr, nullptr);
    // 100 - 2 x 12 px of pad leaves 76 px.
    ExpectRect(layout.activity, {12, 22, 88, 50}, "narrow");
}

// The mark's time runs from the first idle step at 2000, not from the last busy one at 1000. It
// stays full for 1600 ms, then fades over 300 ms if animations are on. Once it has ended, an
// earlier clock value does not bring it back: 3700 would lie inside the fade, yet the last step
// expects nothing.
TEST(OperationIndicator, MarkAfterABusyPeriod) {
    struct Step {
        bool busy;
        uint64_t now;
        OperationPhase phase;
        float presence;
    };
    struct Row {
        const char* name;
        bool withMessage;
        bool animations;
        std::vector<Step> steps;
    } rows[] = {
        {"fades with animations",
         false,
         true,
         {{true, 1000, OperationPhase::kBusy, 1.0f},
          {false, 2000, OperationPhase::kDone, 1.0f},
          {false, 3599, OperationPhase::kDone, 1.0f},
          // Half way through the fade: (1 - 0.5)^3.
          {false, 3750, OperationPhase::kDone, 0.125f},
          {false, 3900, OperationPhase::kNone, 0.0f},
          {false, 3700, OperationPhase::kNone, 0.0f}}},
        {"disappears without animations",
         false,
         false,
         {{true, 1000, OperationPhase::kBusy, 1.0f},
          {false, 2000, OperationPhase::kDone, 1.0f},
          {false, 3600, OperationPhase::kNone, 0.0f}}},
        {"a detail message shows no mark",
         true,
         true,
         {{true, 1000, OperationPhase::kBusy, 1.0f}, {false, 2000, OperationPhase::kNone, 0.0f}}},
        {"nothing before anything ran", false, true, {{false, 5000, OperationPhase::kNone, 0.0f}}},
    };
    for (const Row& row : rows) {
        // The state must outlive the row's steps, since the mark depends on an earlier busy step,
        // and must be fresh per row so that no busy period leaks into the next.
        OperationIndicatorState state;
        for (const Step& step : row.steps) {
            const OperationIndicatorLook look =
                StepOperationIndicator(state, step.busy, -1.0f, row.withMessage, step.now, row.animations);
            EXPECT_EQ(look.phase, step.phase) << row.name << " at " << step.now;
            EXPECT_NEAR(look.presence, step.presence, 1e-4f) << row.name << " at " << step.now;
            // The percentage passed is -1, meaning unknown, so the look is indeterminate exactly
            // while busy.
            EXPECT_EQ(look.indeterminate, step.busy) << row.name << " at " << step.now;
        }
    }
}

// A known percentage sweeps 3.6 degrees per point, held between 12 and 360. A negative one gives a
// 90 degree arc that turns once per 1000 ms: at 1999 the remainder 999 gives 999 x 0.36 = 359.64.
TEST(OperationIndicator, SpinnerArc) {
    struct Row {
        float percentage;
        uint64_t now;
        float start;
        float sweep;
    } rows[] = {
        {2.0f, 0, 0.0f, 12.0f},  // not 7.2: a small start is still seen
        {0.0f, 0, 0.0f, 12.0f},   {50.0f, 0, 0.0f, 180.0f}, {100.0f, 0, 0.0f, 360.0f},
        {250.0f, 0, 0.0f, 360.0f}, {-1.0f, 250, 90.0f, 90.0f}, {-1.0f, 1999, 359.64f, 90.0f},
    };
    for (const Row& row : rows) {
        const SpinnerArc arc = OperationSpinnerArc(row.percentage, row.now);
        EXPECT_NEAR(arc.start, row.start, 1e-3f) << row.percentage << " at " << row.now;
        EXPECT_NEAR(arc.sweep, row.sweep, 1e-3f) << row.percentage << " at " << row.now;
    }
}

}  // namespace
}  // namespace quorl::ui
