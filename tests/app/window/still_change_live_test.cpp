// A shown main window whose picture stands still but changes at a known moment (a folder's size
// calculation given up on with animations off): its main timer repaints it once that moment has
// passed, and not before, instead of frames drawn all the while.

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>

#include "app/window/app_state.h"
#include "app/window/main_timer.h"
#include "app/window/main_window.h"
#include "tests/app/shown_window.h"
#include "tests/support/render_harness.h"

namespace quorl {
namespace {

TEST(StillChangeLiveTest, TheMainTimerRepaintsOnceTheChangeIsDue) {
    test::ComApartment com;
    std::unique_ptr<AppState> state = test::MakeTestWindowState();
    const HWND window = test::CreateTestMainWindow(*state, 60, 60, 900, 640);
    ASSERT_NE(window, nullptr);
    state->settings.save_blocked = true;
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    test::PumpWindowMessages();

    const uint64_t now = GetTickCount64();
    const struct {
        const char* name;
        uint64_t due;
        bool repainted;
    } cases[] = {
        {"due in a second: kept", now + 1000, false},
        {"due this tick", now, true},
        {"overdue", now - 500, true},
    };
    for (const auto& c : cases) {
        ValidateRect(window, nullptr);
        state->renderer.stillChangeDueMs = c.due;
        RunMainTimerTick(*state, window, now);
        EXPECT_EQ(state->renderer.stillChangeDueMs, c.repainted ? 0u : c.due) << c.name;
        if (c.repainted) {
            RECT update{};
            EXPECT_TRUE(GetUpdateRect(window, &update, FALSE)) << c.name << ": the window is to be painted";
        }
    }
    DestroyWindow(window);
    test::PumpWindowMessages();
}

}  // namespace
}  // namespace quorl
