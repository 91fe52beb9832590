/*
 * Tests the front-first list of main windows kept in the record that the window states share: its
 * order, the lookups that answer from it, the broadcast over it and the repaint of the listed
 * windows. The fixture creates real windows and states but registers none of them, so a test
 * decides when a window enters the list. The functions under test are free functions, while Order
 * reads the list through the first state's shared record and spells it as letters, so "CBA" means
 * that the window registered last is in front.
 */
#include "app/window/window_registry.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/window/app_state.h"

namespace {

using quorl::AppState;

// Three visible top-level windows with a state each, built against the first state's shared
// record, as the process's main windows are.
class WindowRegistryTest : public testing::Test {
protected:
    void SetUp() override {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QuorlWindowRegistryTest";
        // The class outlives the test, so from the second test on in one process this call fails
        // and the existing class serves; CreateWindowExW below is the call whose result is
        // checked.
        RegisterClassW(&wc);
        first_ = std::make_unique<AppState>();
        states_.push_back(first_.get());
        for (int i = 1; i < 3; ++i) {
            further_.push_back(std::make_unique<AppState>(first_->shared));
            states_.push_back(further_.back().get());
        }
        for (int i = 0; i < 3; ++i) {
            HWND window = CreateWindowExW(0, wc.lpszClassName, L"registry", WS_OVERLAPPEDWINDOW, 10 + 40 * i,
                                          10 + 40 * i, 200, 150, nullptr, nullptr, wc.hInstance, nullptr);
            // A fatal failure here makes gtest skip the test body but still run TearDown, which
            // therefore tests for handles that were never set.
            ASSERT_NE(window, nullptr);
            ShowWindow(window, SW_SHOWNOACTIVATE);
            states_[i]->hwnd = window;
        }
        Pump();
    }

    // Windows go before the states that hold their handles, and the further states go before the
    // first one, whose shared record they were built against.
    void TearDown() override {
        for (AppState* state : states_) {
            if (state->hwnd) DestroyWindow(state->hwnd);
        }
        further_.clear();
        first_.reset();
    }

    static void Pump() {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }

    quorl::WindowRegistry& Registry() { return first_->shared.windows; }

    // The registry as indices into states_ ("A" is the first window), front first.
    std::string Order() {
        std::string order;
        for (const auto& [window, state] : Registry().Entries()) {
            for (size_t i = 0; i < states_.size(); ++i) {
                // A letter is added only when handle and state belong together, so a mismatched
                // entry shows up as a missing letter.
                if (states_[i] == state && states_[i]->hwnd == window) order += static_cast<char>('A' + i);
            }
        }
        return order;
    }

    // Each registration puts its window in front, so registering A, B, C in turn gives the order
    // CBA.
    void RegisterAll() {
        for (AppState* state : states_) quorl::RegisterWindow(state->hwnd, state);
    }

    std::unique_ptr<AppState> first_;
    std::vector<std::unique_ptr<AppState>> further_;
    std::vector<AppState*> states_;
};

TEST_F(WindowRegistryTest, MostRecentlyActivatedWindowComesFirst) {
    AppState& a = *states_[0];
    AppState& b = *states_[1];
    AppState& c = *states_[2];
    RegisterAll();
    EXPECT_EQ(Order(), "CBA");
    EXPECT_EQ(quorl::FrontWindow(), &c);

    struct Step {
        const char* name;
        HWND activate;
        const char* order;
    } steps[] = {
        {"activate A", a.hwnd, "ACB"},
        {"activate A again", a.hwnd, "ACB"},
        {"activate B", b.hwnd, "BAC"},
        {"activate the last", c.hwnd, "CBA"},
        {"activate an unknown window", GetDesktopWindow(), "CBA"},
    };
    // The rows build on each other: activating B in ACB takes it out and puts it first, which
    // gives BAC with A and C in their former relative order.
    for (const Step& step : steps) {
        quorl::MoveWindowToFront(step.activate);
        EXPECT_EQ(Order(), step.order) << step.name;
    }

    // Registering a window again replaces its entry instead of adding one.
    quorl::RegisterWindow(a.hwnd, &a);
    // A was last in CBA and its new entry is first; a fourth letter would betray a duplicate.
    EXPECT_EQ(Order(), "ACB");

    EXPECT_TRUE(quorl::UnregisterWindow(a.hwnd));
    EXPECT_FALSE(quorl::UnregisterWindow(a.hwnd));
    EXPECT_EQ(Order(), "CB");
    EXPECT_EQ(quorl::FrontWindow(), &c) << "the previously second window is now the front window";
}

TEST_F(WindowRegistryTest, QueriesAnswerFromTheRegistry) {
    AppState& a = *states_[0];
    AppState& b = *states_[1];
    AppState& c = *states_[2];
    EXPECT_EQ(quorl::FrontWindow(), nullptr);
    EXPECT_TRUE(quorl::IsOnlyRegisteredWindow(a.hwnd)) << "true for an empty registry";
    EXPECT_FALSE(quorl::HasSeveralWindows(a));

    quorl::RegisterWindow(a.hwnd, &a);
    EXPECT_TRUE(quorl::IsOnlyRegisteredWindow(a.hwnd));
    EXPECT_FALSE(quorl::IsOnlyRegisteredWindow(b.hwnd));
    EXPECT_FALSE(quorl::HasSeveralWindows(a));
    EXPECT_EQ(quorl::FirstOtherWindow(a.hwnd), nullptr);

    quorl::RegisterWindow(b.hwnd, &b);
    quorl::RegisterWindow(c.hwnd, &c);
    EXPECT_TRUE(quorl::HasSeveralWindows(a));
    EXPECT_FALSE(quorl::IsOnlyRegisteredWindow(a.hwnd));
    // The search runs from the front and skips the given handle: in CBA it yields B when C is
    // skipped and C when A is skipped.
    EXPECT_EQ(quorl::FirstOtherWindow(c.hwnd), &b);
    EXPECT_EQ(quorl::FirstOtherWindow(a.hwnd), &c);
    EXPECT_EQ(quorl::FindRegisteredWindow(b.hwnd), &b);
    EXPECT_EQ(quorl::FindRegisteredWindow(GetDesktopWindow()), nullptr);
    EXPECT_EQ(quorl::RegisteredHandlesBackToFront(), (std::vector<HWND>{a.hwnd, b.hwnd, c.hwnd}));
}

TEST_F(WindowRegistryTest, BroadcastRunsForEveryRegisteredWindowOnlyFromARegisteredState) {
    RegisterAll();
    quorl::MoveWindowToFront(states_[0]->hwnd);  // A C B

    struct Case {
        const char* name;
        AppState* caller;
        bool unregister_caller;
        const char* visited;
    } cases[] = {
        {"registered caller", states_[1], false, "ACB"},
        {"caller being destroyed", states_[2], true, "C"},
    };
    for (const Case& c : cases) {
        // Removing C before it broadcasts leaves a caller that is no longer listed, so the
        // callback sees C alone although A and B are still registered.
        if (c.unregister_caller) quorl::UnregisterWindow(c.caller->hwnd);
        std::string visited;
        quorl::ForEachWindow(*c.caller, [&](AppState& state) {
            for (size_t i = 0; i < states_.size(); ++i) {
                if (states_[i] == &state) visited += static_cast<char>('A' + i);
            }
        });
        EXPECT_EQ(visited, c.visited) << c.name;
    }

    // A state with no window, or one whose handle is registered for another state, changes only
    // itself.
    AppState stray(first_->shared);
    int calls = 0;
    quorl::ForEachWindow(stray, [&](AppState& state) {
        EXPECT_EQ(&state, &stray);
        ++calls;
    });
    // The handle is now a registered one, but its entry names the state of A, so handle and state
    // must both match before a broadcast reaches the other windows.
    stray.hwnd = states_[0]->hwnd;
    quorl::ForEachWindow(stray, [&](AppState& state) {
        EXPECT_EQ(&state, &stray);
        ++calls;
    });
    EXPECT_EQ(calls, 2);
}

TEST_F(WindowRegistryTest, InvalidateOtherWindowsRepaintsEveryWindowButTheExcludedOne) {
    RegisterAll();
    for (AppState* state : states_) {
        UpdateWindow(state->hwnd);
        // Clearing the update region first ensures that a region found after the call comes from
        // InvalidateOtherWindows and not from showing the window.
        ValidateRect(state->hwnd, nullptr);
        ASSERT_FALSE(GetUpdateRect(state->hwnd, nullptr, FALSE));
    }
    quorl::InvalidateOtherWindows(*states_[0], states_[1]);
    EXPECT_TRUE(GetUpdateRect(states_[0]->hwnd, nullptr, FALSE)) << "the caller is repainted too";
    EXPECT_FALSE(GetUpdateRect(states_[1]->hwnd, nullptr, FALSE)) << "the excluded window is left alone";
    EXPECT_TRUE(GetUpdateRect(states_[2]->hwnd, nullptr, FALSE));
}

}  // namespace
