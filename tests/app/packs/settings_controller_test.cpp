// The settings controller's page state: the appearance sliders, the default-file-manager status,
// the task flags, the activation shortcut's text, and the packs page's state probed on a worker.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <memory>
#include <string>
#include <thread>

#include "app/window/app_messages.h"
#include "app/settings/app_settings.h"
#include "app/packs/settings_controller.h"
#include "app/settings/change_tracking_days.h"
#include "app/integration/system_ctx_model.h"
#include "common/unique_handle.h"
#include "tests/app/pane_test_support.h"
#include "tests/support/snapshot_window.h"

namespace {

using quorl::app::AppSettings;
using quorl::app::SettingsController;

// Slider 0 is the panel transparency, clamped to 0 to 90, and slider 1 the wallpaper blur, clamped
// to 0 to 40. Transparency snaps to 25 and 75 from up to two away: 23 and 27 become 25, while 22
// and 28 stay. Blur snaps to 14 and 28 from one away: 13 becomes 14, while 12 stays. With shift
// held, 23 and 13 are stored as given.
TEST(SettingsControllerTest, SlidersClampAndSnapUnlessShiftIsHeld) {
    SettingsController controller;
    const struct {
        int32_t slider;
        int32_t value;
        bool shift;
        int32_t stored;
    } rows[] = {
        {0, -5, false, 0},   {0, 120, false, 90}, {0, 23, false, 25}, {0, 22, false, 22}, {0, 27, false, 25},
        {0, 28, false, 28},  {0, 73, false, 75},  {0, 23, true, 23},  {1, 99, false, 40}, {1, -1, false, 0},
        {1, 13, false, 14},  {1, 12, false, 12},  {1, 29, false, 28}, {1, 30, false, 30}, {1, 13, true, 13},
    };
    for (const auto& row : rows) {
        AppSettings settings;
        // Neither 61 nor 33 is an expected result in the table, so each row has to change its
        // setting and the call has to return true.
        settings.panel_transparency = 61;
        settings.wallpaper_blur_px = 33;
        const bool changed = controller.SetSliderValue(&settings, row.slider, row.value, row.shift);
        const int32_t stored = row.slider == 0 ? settings.panel_transparency : settings.wallpaper_blur_px;
        EXPECT_EQ(stored, row.stored) << "slider " << row.slider << " value " << row.value;
        EXPECT_TRUE(changed);
    }
    AppSettings settings;
    settings.panel_transparency = 50;
    // 50 is a snap point as well: 52 is two away and becomes 50, which is the value already
    // stored, so nothing counts as changed.
    EXPECT_FALSE(controller.SetSliderValue(&settings, 0, 52, false)) << "snapped onto the stored value";
    // An unknown slider number and missing settings are both answered with false, and the stored
    // 50 stays.
    EXPECT_FALSE(controller.SetSliderValue(&settings, 2, 10, false));
    EXPECT_FALSE(controller.SetSliderValue(nullptr, 0, 10, false));
    EXPECT_EQ(settings.panel_transparency, 50);
}

// The states seen here are 0 for off, 1 for on with the live states matching, 2 for a mismatch
// that can be restored, and 3 for a task that runs or has failed. State 3 wins over the other
// three, and missing settings read as 0 with no text.
TEST(SettingsControllerTest, TheDefaultManagerStateFollowsSwitchesLiveStatesAndTasks) {
    quorl::test::UseTestStrings();
    SettingsController controller;
    EXPECT_EQ(controller.DefaultManagerState(nullptr), 0);
    EXPECT_TRUE(controller.DefaultManagerText(nullptr).empty());

    AppSettings off;
    off.integration_enabled = false;
    EXPECT_EQ(controller.DefaultManagerState(&off), 0);
    EXPECT_FALSE(controller.DefaultManagerAnyOn(&off));
    off.win_e_applied = true;
    EXPECT_EQ(controller.DefaultManagerState(&off), 2) << "live integration while the switch is off needs repair";
    EXPECT_TRUE(controller.DefaultManagerAnyOn(&off));

    AppSettings on;
    on.integration_enabled = true;
    // Each wish has a live counterpart: the folders go with `open_folders_in_quorl`, and the other
    // three with the `_applied` flag of the same name. All four pairs agree here, which gives
    // state 1.
    on.integration_folders = on.integration_win_e = on.integration_this_pc = on.integration_recycle_bin = true;
    on.open_folders_in_quorl = on.win_e_applied = on.this_pc_applied = on.recycle_bin_applied = true;
    EXPECT_EQ(controller.DefaultManagerState(&on), 1);
    EXPECT_TRUE(controller.DefaultManagerText(&on).empty());
    on.recycle_bin_applied = false;
    EXPECT_EQ(controller.DefaultManagerState(&on), 2) << "a live state that differs from its switch";
    EXPECT_EQ(controller.DefaultManagerText(&on), L"A Windows update or another app may have changed it. Choose Restore to hand it back to Quorl.");
    // The recycle bin is no longer live, so withdrawing the wish for it makes the pair agree again
    // and the state returns from 2 to 1.
    on.integration_recycle_bin = false;
    EXPECT_EQ(controller.DefaultManagerState(&on), 1);
    // This flag alone gives state 2, although each switch agrees with its live state.
    on.integration_repair_needed = true;
    EXPECT_EQ(controller.DefaultManagerState(&on), 2) << "entries the load found altered";

    // The main switch is on but none of the four parts is wanted, which counts as off. Taking over
    // Explorer windows is a part of its own and is enough for state 1.
    AppSettings nothing_taken;
    nothing_taken.integration_enabled = true;
    nothing_taken.integration_folders = nothing_taken.integration_win_e = false;
    nothing_taken.integration_this_pc = nothing_taken.integration_recycle_bin = false;
    EXPECT_EQ(controller.DefaultManagerState(&nothing_taken), 0);
    nothing_taken.take_over_explorer_windows = true;
    EXPECT_EQ(controller.DefaultManagerState(&nothing_taken), 1);

    // The text of the failures is itself the failure flag: while it is not empty the state is 3,
    // and the text is put into the message as it stands.
    controller.integration_failures = L"Win + E (access denied)";
    EXPECT_EQ(controller.DefaultManagerState(&nothing_taken), 3);
    EXPECT_TRUE(controller.IntegrationBusyOrFailed());
    EXPECT_EQ(controller.DefaultManagerText(&nothing_taken),
              L"Could not apply: Win + E (access denied). Details: %LOCALAPPDATA%\\Quorl\\logs\\integration.log.");
    // A failed save adds its sentence after the failure message and does not replace it.
    controller.integration_save_failed = true;
    EXPECT_EQ(controller.DefaultManagerText(&nothing_taken),
              L"Could not apply: Win + E (access denied). Details: %LOCALAPPDATA%\\Quorl\\logs\\integration.log. "
              L"Your choices could not be saved and may revert after a restart.");
    // Both failure marks are cleared first, so the running task is the only reason left for state
    // 3. The settings in `off` gave 2 before.
    controller.integration_failures.clear();
    controller.integration_save_failed = false;
    controller.integration_running = true;
    EXPECT_EQ(controller.DefaultManagerState(&off), 3);
    const AppSettings untouched;
    EXPECT_TRUE(controller.DefaultManagerAnyOn(&untouched)) << "a running task counts as on";
}

// The span includes its start and excludes its end. Switched on at 10000, it holds at 10000 and at
// 13999 and is over at 14000. The time is passed in, so the test needs no waiting.
TEST(SettingsControllerTest, JustEnabledLastsFourSeconds) {
    SettingsController controller;
    AppSettings settings;
    settings.integration_enabled = true;
    EXPECT_FALSE(controller.DefaultManagerJustEnabled(&settings, 5000)) << "never switched on";
    controller.integration_enabled_at = 10000;
    EXPECT_TRUE(controller.DefaultManagerJustEnabled(&settings, 10000));
    EXPECT_TRUE(controller.DefaultManagerJustEnabled(&settings, 13999));
    EXPECT_FALSE(controller.DefaultManagerJustEnabled(&settings, 14000));
    // 10001 lies well inside the four seconds, so only the switch being off can give false here.
    settings.integration_enabled = false;
    EXPECT_FALSE(controller.DefaultManagerJustEnabled(&settings, 10001));
}

TEST(SettingsControllerTest, TaskFlagsAreReadUnderTheTaskLock) {
    SettingsController controller;
    EXPECT_FALSE(controller.IsVolumePending(L"DRIVE:C"));
    // An empty key must not match the idle state, in which no volume has been set.
    EXPECT_FALSE(controller.IsVolumePending(std::wstring()));
    {
        // The block ends the lock before the queries below. They run on this same thread, and
        // holding the lock across them could block a query that takes it.
        std::lock_guard lock(controller.taskState->lock);
        controller.taskState->volume = L"DRIVE:C";
        controller.taskState->export_running = true;
    }
    EXPECT_TRUE(controller.IsVolumePending(L"DRIVE:C"));
    EXPECT_FALSE(controller.IsVolumePending(L"DRIVE:c")) << "keys compare exactly";
    EXPECT_TRUE(controller.DiagnosticsExporting());
    EXPECT_FALSE(controller.IndexMigrating());
    controller.taskState->index_move_running = true;
    EXPECT_TRUE(controller.IndexMigrating());
}

TEST(SettingsControllerTest, TheActivationShortcutIsWrittenWithItsModifiersInOrder) {
    EXPECT_EQ(quorl::app::FormatActivationHotkey(nullptr), L"Alt + Space");
    AppSettings settings;
    // The flags are combined in another order than the one expected, so the text's order, Ctrl,
    // Alt, Shift, Win and then the key, comes from the formatter.
    settings.global_search_modifiers = MOD_WIN | MOD_SHIFT | MOD_ALT | MOD_CONTROL;
    settings.global_search_key = 'K';
    EXPECT_EQ(quorl::app::FormatActivationHotkey(&settings), L"Ctrl + Alt + Shift + Win + K");
    settings.global_search_modifiers = MOD_ALT;
    settings.global_search_key = 0xE8;
    const std::wstring unnamed = quorl::app::FormatActivationHotkey(&settings);
    // `rfind` with position 0 can only match at the start, which makes this a test of the prefix.
    // The prefix has six characters, so a size above 6 means that something was written for the
    // key.
    EXPECT_EQ(unnamed.rfind(L"Alt + ", 0), 0u);
    EXPECT_GT(unnamed.size(), 6u) << "a key without a name is written by its code";
}

using quorl::test::SnapshotWindow;

// A probe that waits until the test lets it finish.
struct HeldProbe {
    // Guards `released` and `runs`, which the probe's worker and the test's thread share.
    std::mutex mutex;
    // Signals in both directions: `Run` uses it to say that a probe has begun, and `Release` to
    // let the probe end.
    std::condition_variable changed;
    // Stays true once set, so a later run passes straight through without a second `Release`.
    bool released = false;
    // Counts the runs that have begun, not those that have finished.
    int runs = 0;

    // Runs on the controller's worker. It builds its answer from the state handed in and changes
    // two values the test can recognize: a count of 2 and the pack in slot 1 marked as found.
    quorl::app::PackPageState Run(const quorl::app::PackPageState& previous) {
        std::unique_lock lock(mutex);
        // The count is raised and announced before the wait, so a test can tell that the worker is
        // inside the probe.
        ++runs;
        changed.notify_all();
        // Waiting gives the mutex up, so `Release` can take it. The condition covers a release
        // that came before the wait as well as a wake-up without cause.
        changed.wait(lock, [this] { return released; });
        quorl::app::PackPageState next = previous;
        next.installed_count = 2;
        next.packs[1].found = true;
        return next;
    }
    void Release() {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
};

TEST(SettingsControllerTest, ThePacksAreProbedOnAWorkerAndTheFinishedProbeIsPosted) {
    SnapshotWindow window;
    HeldProbe held;
    {
        SettingsController controller;
        // The probe keeps a reference to `held`, and it may run on after the controller is gone.
        // That is why `held` and `window` are declared outside the controller's block.
        controller.SetPackProbe([&held](const quorl::app::PackPageState& previous) { return held.Run(previous); });
        const quorl::app::PackPageState first = controller.PackPageState(window.Handle(), 100000);
        EXPECT_EQ(first.installed_count, 0) << "the call returns the last snapshot, not the probe's answer";
        EXPECT_TRUE(controller.PackProbeRunning());
        // While the probe runs, asking again starts no second one and still does not wait.
        const quorl::app::PackPageState again = controller.PackPageState(window.Handle(), 104000);
        EXPECT_EQ(again.installed_count, 0);
        held.Release();
        ASSERT_TRUE(window.WaitForSnapshot());
        EXPECT_FALSE(controller.PackProbeRunning());
        // The time passed is 1000 ms after that of the first call, so the finished snapshot is
        // returned without a new probe.
        const quorl::app::PackPageState probed = controller.PackPageState(window.Handle(), 101000);
        EXPECT_EQ(probed.installed_count, 2);
        EXPECT_TRUE(probed.packs[1].found);
        EXPECT_FALSE(probed.packs[1].installing);
        EXPECT_FALSE(controller.PackProbeRunning()) << "younger than 2000 ms: no new probe";
        EXPECT_EQ(held.runs, 1);
        // Opening a page asks for a fresh probe.
        controller.SelectPage(5);
        // The first probe has already posted its snapshot. Resetting the count makes the wait at
        // the end of the block stand for the second probe.
        window.snapshots = 0;
        // `released` is still true, so this second probe is not held and may be over before the
        // next line. The check there therefore accepts a probe still running or one already
        // counted.
        controller.PackPageState(window.Handle(), 101500);
        EXPECT_TRUE(controller.PackProbeRunning() || held.runs == 2);
        // The controller does not wait for its probe when it goes, so the test waits for the
        // probe's end before `held` does.
        ASSERT_TRUE(window.WaitForSnapshot());
    }
    EXPECT_EQ(held.runs, 2);
}

TEST(SettingsControllerTest, TheControllerGoesWithoutWaitingForAProbeThatStillRuns) {
    SnapshotWindow window;
    HeldProbe held;
    // The controller lives on the heap so that another thread can destroy it at a chosen moment
    // while `window` and `held` stay.
    auto controller = std::make_unique<SettingsController>();
    controller->SetPackProbe([&held](const quorl::app::PackPageState& previous) { return held.Run(previous); });
    controller->PackPageState(window.Handle(), 100000);
    {
        std::unique_lock lock(held.mutex);
        // Without this wait the controller could be destroyed before the worker had entered the
        // probe, and the test would show nothing about a probe in progress.
        held.changed.wait(lock, [&held] { return held.runs == 1; });
    }
    // The probe is held inside its run: a controller that joined it would never come back here, so
    // its end is made on a thread of its own and waited for as an event.
    const quorl::common::UniqueKernelHandle destroyed(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(destroyed);
    // The thread uses `controller` by reference and a plain copy of the event's handle, so both
    // have to outlive it. The join below sees to that.
    std::thread closing([&controller, event = destroyed.Get()] {
        controller.reset();
        SetEvent(event);
    });
    // The wait has a limit of 30 seconds, so a controller that does wait for its probe gives a
    // failed check instead of a test that hangs.
    const DWORD waited = WaitForSingleObject(destroyed.Get(), 30000);
    // The release has to come before the join. If the controller were waiting for its probe, the
    // closing thread could not end until the probe did. The result is checked only after both, so
    // a failure leaves no thread behind.
    held.Release();
    closing.join();
    EXPECT_EQ(waited, WAIT_OBJECT_0) << "the controller waited for its probe";
    // The controller is gone by now, so what the worker needs to finish and post cannot belong to
    // it alone.
    ASSERT_TRUE(window.WaitForSnapshot()) << "the probe still ends and posts its snapshot";
    EXPECT_EQ(held.runs, 1);
}

TEST(SettingsControllerTest, TheSystemContextMenuModelIsMadeOnceAndShared) {
    SettingsController controller;
    const std::shared_ptr<quorl::app::SystemCtxModel> first = controller.SystemCtxModel();
    // The check for null comes first, because two null pointers would also compare equal below.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(controller.SystemCtxModel(), first);
}

}  // namespace

namespace quorl::app {
namespace {

TEST(ChangeTrackingDaysTest, OnlyOneThreeOrSevenDaysAreTakenAndOnlyAsAChange) {
    AppSettings settings;
    // One settings object goes through all rows, so each row starts from the value the last one
    // left. From 7, a 3 is a change and the second 3 is not; then 1 is taken, 14, 0 and -1 are
    // refused and leave 1, and 7 is a change again.
    settings.change_tracking_days = 7;
    const struct {
        int32_t days;
        bool changed;
        int32_t after;
    } cases[] = {{3, true, 3}, {3, false, 3}, {1, true, 1}, {14, false, 1}, {0, false, 1}, {-1, false, 1}, {7, true, 7}};
    for (const auto& c : cases) {
        EXPECT_EQ(SetChangeTrackingDays(settings, c.days), c.changed) << c.days;
        EXPECT_EQ(settings.change_tracking_days, c.after) << c.days;
    }
}

}  // namespace
}  // namespace quorl::app
