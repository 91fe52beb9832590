// What the settings step never does inside a frame: probing the packs, scanning the system
// context menu, listing the local drives and checking the codec extensions all run on workers,
// the frame takes the last snapshot, and a finished refresh is posted to the window, whose next
// frame shows it.

#include <windows.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "app/window/app_messages.h"
#include "app/file_tools/duplicate_finder.h"
#include "app/integration/system_ctx_model.h"
#include "common/owned_payload.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/snapshot_window.h"
#include "tests/ui/view_model/builder/settings_model_fixture.h"
#include "ui/preview/system_extensions.h"

namespace {

using quorl::AppMessage;
using quorl::test::SettingsModelTest;
using quorl::ui::WindowViewModel;

using quorl::test::SnapshotWindow;

// Work the test holds until it lets it finish.
struct Gate {
    // Guards open and entered. The tests read entered without it, but only once the held work has
    // been reported as finished.
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    // Counts the calls that reached the gate, so a test can show that several frames started the
    // work once.
    int entered = 0;

    // The caller is counted before it blocks. The predicate makes a spurious wake-up go back to
    // waiting and lets a call that comes after Open() pass at once. Nothing closes the gate again.
    void Wait() {
        std::unique_lock lock(mutex);
        ++entered;
        changed.wait(lock, [this] { return open; });
    }
    void Open() {
        {
            // The flag changes under the lock, so a waiter cannot test it, miss the notification
            // and then sleep for good.
            std::lock_guard lock(mutex);
            open = true;
        }
        changed.notify_all();
    }
};

class SettingsSnapshotTest : public SettingsModelTest {
protected:
    void SetUp() override {
        SettingsModelTest::SetUp();
        state_.hwnd = window_.Handle();
    }
    // The state lets go of the handle here, while window_ still exists: as a member of the derived
    // class it is destroyed before the state_ it inherits.
    void TearDown() override { state_.hwnd = nullptr; }
    SnapshotWindow window_;
};

// Two frames are built while the probe is held and one after it has ended, so the change from 0 to
// 3 packs can only come from the delivered snapshot.
TEST_F(SettingsSnapshotTest, ThePacksPageShowsTheLastProbeAndTheNextOneAfterItEnds) {
    // The probe captures the gate by reference, so the gate has to outlive the run. The PumpUntil
    // below waits for that end.
    Gate gate;
    state_.settingsController.SetPackProbe([&gate](const quorl::app::PackPageState& previous) {
        gate.Wait();
        // Starting from the previous state keeps every field that the probe does not set. The
        // values set here are the ones the last frame is checked for: packs[0] supplies the media
        // pack's path and version, and media_source 1 becomes engine state 1.
        quorl::app::PackPageState next = previous;
        next.installed_count = 3;
        next.packs[0].found = true;
        next.packs[0].program_path = L"C:\\packs\\ffmpeg\\7.1\\ffmpeg.exe";
        next.packs[0].version = L"7.1";
        next.media_source = 1;
        next.packs_size = 4096;
        return next;
    });
    WindowViewModel vm = BuildAt(L"quorl:settings:packs");
    EXPECT_EQ(vm.installed_pack_count, 0u) << "the frame did not wait for the probe";
    EXPECT_TRUE(state_.settingsController.PackProbeRunning());
    EXPECT_TRUE(vm.media_flag_a && vm.media_flag_b && vm.raw_flag && vm.archive_flag);
    // A second frame during the probe must neither wait nor start another one; the count at the
    // end proves the latter.
    vm = BuildAt(L"quorl:settings:packs");
    EXPECT_EQ(vm.installed_pack_count, 0u);
    gate.Open();
    // Both conditions are needed: the window has received its message, and the controller no
    // longer reports the probe as running.
    ASSERT_TRUE(window_.PumpUntil([this] { return window_.snapshots > 0 && !state_.settingsController.PackProbeRunning(); }));
    vm = BuildAt(L"quorl:settings:packs");
    EXPECT_EQ(vm.installed_pack_count, 3u);
    EXPECT_TRUE(vm.media_pack_present);
    EXPECT_EQ(vm.media_pack_path, L"C:\\packs\\ffmpeg\\7.1\\ffmpeg.exe");
    EXPECT_EQ(vm.media_status_text, L"7.1");
    EXPECT_EQ(vm.media_engine_state, 1u);
    EXPECT_EQ(vm.packs_folder_bytes, 4096u);
    // Three frames were built, yet the probe ran once.
    EXPECT_EQ(gate.entered, 1);
}

TEST_F(SettingsSnapshotTest, TestRunsShowEveryPackInstallingAtTheirProgress) {
    // This probe returns what it was given, so the installing flags checked below do not come from
    // a probe result.
    state_.settingsController.SetPackProbe([](const quorl::app::PackPageState& previous) { return previous; });
    state_.testInstance = true;
    // The text is a percentage: 42 becomes a progress of 0.42. The variable's scope lasts to the
    // end of the test, so the last check shows that clearing testInstance is enough to end the
    // display.
    const quorl::test::ScopedEnvironment progress(L"QUORL_TEST_PACK_PROGRESS", L"42");
    const WindowViewModel vm = BuildAt(L"quorl:settings:packs");
    EXPECT_TRUE(vm.media_installing && vm.image_installing && vm.raw_installing && vm.archive_installing);
    EXPECT_FLOAT_EQ(vm.media_progress, 0.42f);
    EXPECT_FLOAT_EQ(vm.archive_progress, 0.42f);
    state_.testInstance = false;
    EXPECT_FALSE(BuildAt(L"quorl:settings:packs").media_installing);
}

TEST_F(SettingsSnapshotTest, TheSystemMenuPageTakesTheModelsSnapshotWhileItScans) {
    Gate gate;
    const std::shared_ptr<quorl::app::SystemCtxModel> model = state_.settingsController.SystemCtxModel();
    model->SetScanner([&gate]() {
        gate.Wait();
        return true;
    });
    // Two records whose keys differ only in case must merge into one handler. The expected 1200 is
    // both the later and the larger value, so this test does not settle which of the two rules
    // applies.
    state_.shared.shellMenuModel.Record(L"{AAAA}", 400);
    state_.shared.shellMenuModel.Record(L"{aaaa}", 1200);
    // One skipped handler and one item set to false. HiddenKeys() has to return both, handler key
    // first.
    state_.contextMenuConfig.handlers[L"h:{aaaa}"].skipped = true;
    state_.contextMenuConfig.items[L"v:zip"] = false;

    WindowViewModel vm = BuildAt(L"quorl:settings:system-menu");
    ASSERT_NE(vm.system_menu_rows, nullptr);
    EXPECT_NE(vm.system_menu_rows->state, quorl::ui::SysCtxView::kStateReady) << "the frame did not wait for the scan";
    EXPECT_TRUE(model->Scanning());
    const std::vector<quorl::app::SystemCtxHandlerInfo> handlers = model->HandlerInfo();
    ASSERT_EQ(handlers.size(), 1u) << "handler keys compare ignoring case";
    EXPECT_TRUE(handlers[0].slow_disabled);
    EXPECT_EQ(handlers[0].value, 1200u);
    EXPECT_EQ(model->HiddenKeys(), (std::vector<std::wstring>{L"h:{aaaa}", L"v:zip"}));
    gate.Open();
    ASSERT_TRUE(window_.PumpUntil([this, &model] { return window_.snapshots > 0 && !model->Scanning(); }));
    vm = BuildAt(L"quorl:settings:system-menu");
    EXPECT_EQ(vm.system_menu_rows->state, quorl::ui::SysCtxView::kStateReady);
    // This compares the pointers, not the rows behind them: building the page again must not make
    // a new snapshot while the model is unchanged.
    EXPECT_EQ(BuildAt(L"quorl:settings:system-menu").system_menu_rows, vm.system_menu_rows)
        << "an unchanged model shares its snapshot";
    EXPECT_EQ(BuildAt(L"quorl:settings").system_menu_rows, nullptr) << "that page only";
    EXPECT_EQ(gate.entered, 1);
}

TEST_F(SettingsSnapshotTest, ATestRunsLocalVolumesAreListedOnAWorker) {
    state_.testInstance = true;
    WindowViewModel vm = BuildAt(L"quorl:settings:index");
    EXPECT_TRUE(vm.index_volumes.empty()) << "the first frame has no list yet";
    EXPECT_TRUE(state_.duplicateDrivesLoading);
    vm = BuildAt(L"quorl:settings:index");
    ASSERT_TRUE(window_.PumpUntil([this] { return window_.drives != nullptr; }));
    // The test window only keeps the posted list. Handing it to the state is done here by the
    // test, and that step also clears the loading flag.
    quorl::ApplyDuplicateDrives(state_, std::move(*window_.drives));
    EXPECT_FALSE(state_.duplicateDrivesLoading);
    vm = BuildAt(L"quorl:settings:index");
    const quorl::ui::IndexVolumeRow* system = nullptr;
    for (const quorl::ui::IndexVolumeRow& row : vm.index_volumes) {
        // The length is tested first, because size() - 4 would wrap round for a shorter label. The
        // pointer refers into vm.index_volumes, so vm must not be rebuilt before the checks below.
        if (row.label.size() >= 4 && row.label.compare(row.label.size() - 4, 4, L"(C:)") == 0) system = &row;
    }
    ASSERT_NE(system, nullptr) << "the prefix's C: drive";
    EXPECT_TRUE(system->ntfs);
    EXPECT_EQ(system->state_text, L"Waiting to index");
}

TEST_F(SettingsSnapshotTest, TheDuplicatesPageListsTheDrivesOnAWorker) {
    // Windows keeps no update region for a hidden window, so it has to be visible for the repaint
    // check. This form shows it without activating it.
    ShowWindow(window_.Handle(), SW_SHOWNOACTIVATE);
    WindowViewModel vm = BuildAt(L"quorl:settings:duplicates");
    EXPECT_TRUE(vm.duplicate_drives.empty());
    ASSERT_TRUE(window_.PumpUntil([this] { return window_.drives != nullptr; }));
    // Empties the update region left by showing the window and pumping messages, so whatever
    // GetUpdateRect finds afterwards comes from ApplyDuplicateDrives.
    ValidateRect(window_.Handle(), nullptr);
    quorl::ApplyDuplicateDrives(state_, std::move(*window_.drives));
    RECT update{};
    EXPECT_TRUE(GetUpdateRect(window_.Handle(), &update, FALSE)) << "the delivered list repaints the window";
    vm = BuildAt(L"quorl:settings:duplicates");
    ASSERT_FALSE(vm.duplicate_drives.empty());
    // A root has three characters, such as "C:\".
    EXPECT_EQ(vm.duplicate_drives[0].root.size(), 3u);
    EXPECT_TRUE(vm.duplicate_drives[0].selected) << "without a choice the first drive is chosen";
}

// The prefix has none of the codec extensions; the check must still end and say so, or the page
// would say "Checking" for ever.
TEST_F(SettingsSnapshotTest, TheCodecCheckEndsWithItsCheckedBitUnderWine) {
    // An earlier check of this process may still be running for another window; either way the
    // bits end up checked.
    ASSERT_TRUE(window_.PumpUntil([this] {
        // Passing false asks for the current bits without forcing a new check, so the loop can
        // repeat the call until the checked bit appears.
        return (quorl::ui::QuerySystemExtensions(false, window_.Handle(), AppMessage::SettingsSnapshotReady) &
                quorl::ui::kExtensionsChecked) != 0;
    }));
    const WindowViewModel vm = BuildAt(L"quorl:settings:packs");
    EXPECT_NE(vm.system_extensions & quorl::ui::kExtensionsChecked, 0u);
    EXPECT_EQ(BuildAt(L"quorl:settings").system_extensions, 0u) << "packs page only";

    // A refresh checks again and tells the window when it has.
    window_.snapshots = 0;
    quorl::ui::QuerySystemExtensions(true, window_.Handle(), AppMessage::SettingsSnapshotReady);
    // The wait is for the message and not for the bit, which may still be set from the first check
    // and would prove nothing about the refresh.
    ASSERT_TRUE(window_.PumpUntil([this] { return window_.snapshots > 0; }));
    EXPECT_NE(quorl::ui::QuerySystemExtensions(false, window_.Handle(), AppMessage::SettingsSnapshotReady) &
                  quorl::ui::kExtensionsChecked,
              0u);
}

}  // namespace
