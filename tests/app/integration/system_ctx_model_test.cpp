// The system context-menu model: its scan runs on its worker and is announced to the owner
// window, the frame's snapshot is cached until an input changes, and equal inputs change nothing.

#include <windows.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "app/window/app_messages.h"
#include "app/integration/system_ctx_model.h"
#include "tests/support/snapshot_window.h"

namespace {

using quorl::test::SnapshotWindow;

// The scanner blocks on the condition variable until the test sets the flag, so the state in
// mid-scan is examined without guessing at times. The same scanner counts its calls, which shows
// at the end whether a later Refresh started another scan.
TEST(SystemCtxModelTest, TheScanRunsOnTheWorkerAndItsEndIsPosted) {
    SnapshotWindow window;
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    int scans = 0;
    // Declared after the mutex, the condition variable and the flags that the scanner captures by
    // reference, so the model is destroyed before them.
    quorl::app::SystemCtxModel model;
    model.SetOwnerWindow(window.Handle());
    model.SetScanner([&]() {
        std::unique_lock lock(mutex);
        ++scans;
        // The predicate covers a release that comes before the worker gets here, as well as a
        // spurious wake-up.
        changed.wait(lock, [&] { return released; });
        return true;
    });
    EXPECT_EQ(quorl::app::BuildSystemCtxRows(model)->state, 0u) << "nothing loaded before a scan";
    model.Refresh();
    EXPECT_TRUE(model.Scanning()) << "Refresh returns while the scan still runs";
    const std::shared_ptr<const quorl::ui::SysCtxView> during = quorl::app::BuildSystemCtxRows(model);
    EXPECT_NE(during->state, quorl::ui::SysCtxView::kStateReady);
    // The scanner has not returned yet, so the list of scenes does not depend on its result.
    ASSERT_EQ(during->scenes.size(), 16u);
    EXPECT_EQ(during->scenes[7].group, 0);
    EXPECT_EQ(during->scenes[9].group, 1);
    EXPECT_EQ(during->scenes[15].group, 2);
    // Asked for while the first scan is still held; the count of 1 at the end covers this call
    // too.
    model.Refresh();
    {
        std::lock_guard lock(mutex);
        released = true;
    }
    changed.notify_all();
    ASSERT_TRUE(window.WaitForSnapshot());
    EXPECT_FALSE(model.Scanning());
    EXPECT_EQ(quorl::app::BuildSystemCtxRows(model)->state, quorl::ui::SysCtxView::kStateReady);
    model.Refresh();
    EXPECT_FALSE(model.Scanning()) << "the first scan is the only one Refresh asks for";
    EXPECT_EQ(scans, 1);
}

TEST(SystemCtxModelTest, WithoutAScannerNothingLoads) {
    SnapshotWindow window;
    quorl::app::SystemCtxModel model;
    model.SetOwnerWindow(window.Handle());
    model.Refresh();
    // The end is announced even when no scanner is set, so an owner that waits for the message is
    // not left waiting.
    ASSERT_TRUE(window.WaitForSnapshot());
    EXPECT_EQ(quorl::app::BuildSystemCtxRows(model)->state, 0u);
}

// Comparing shared pointers compares addresses, not contents. Holding the old view in a local
// keeps its address from being reused, so an unequal pointer proves that a new view was built.
TEST(SystemCtxModelTest, TheSnapshotIsKeptWhileTheInputsStayEqual) {
    quorl::app::SystemCtxModel model;
    model.SetHandlerInfo(std::vector<quorl::app::SystemCtxHandlerInfo>{{true, L"{a}", 700}});
    model.SetHiddenKeys(std::vector<std::wstring>{L"v:share"});
    const std::shared_ptr<const quorl::ui::SysCtxView> first = quorl::app::BuildSystemCtxRows(model);
    model.SetHandlerInfo(std::vector<quorl::app::SystemCtxHandlerInfo>{{true, L"{a}", 700}});
    model.SetHiddenKeys(std::vector<std::wstring>{L"v:share"});
    // No table was set before, so an empty one counts as equal to the initial state.
    model.SetHandlerTable({});
    EXPECT_EQ(quorl::app::BuildSystemCtxRows(model), first) << "equal inputs keep the cached view";
    model.SetHiddenKeys(std::vector<std::wstring>{L"v:share", L"v:zip"});
    EXPECT_NE(quorl::app::BuildSystemCtxRows(model), first);
    EXPECT_EQ(model.HiddenKeys(), (std::vector<std::wstring>{L"v:share", L"v:zip"}));
    ASSERT_EQ(model.HandlerInfo().size(), 1u);
    EXPECT_EQ(model.HandlerInfo()[0].value, 700u);

    // The forms that take the page's references copy only what changed.
    const std::wstring share = L"v:share";
    const std::wstring zip = L"v:zip";
    const std::shared_ptr<const quorl::ui::SysCtxView> second = quorl::app::BuildSystemCtxRows(model);
    model.SetHiddenKeys(std::vector<const std::wstring*>{&share, &zip});
    // The flags come in a list of their own, matched by position: {L"{a}", 700} with true equals
    // the stored {true, L"{a}", 700}.
    model.SetHandlerInfo(std::vector<quorl::app::ShellMenuHandler>{{L"{a}", 700}}, std::vector<bool>{true});
    EXPECT_EQ(quorl::app::BuildSystemCtxRows(model), second);
    model.SetHandlerInfo(std::vector<quorl::app::ShellMenuHandler>{{L"{a}", 700}}, std::vector<bool>{false});
    EXPECT_NE(quorl::app::BuildSystemCtxRows(model), second);
    EXPECT_FALSE(model.HandlerInfo()[0].slow_disabled);
    // The key that goes is the first one, so the stored list must change at its front and not just
    // lose its tail.
    model.SetHiddenKeys(std::vector<const std::wstring*>{&zip});
    EXPECT_EQ(model.HiddenKeys(), std::vector<std::wstring>{L"v:zip"});
}

}  // namespace
