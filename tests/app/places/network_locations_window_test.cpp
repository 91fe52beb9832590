// A real main window in the self-test mode, pointed at a fixture shortcuts folder: the window asks
// for the system network locations at its creation, and when their message arrives the pane that
// shows "quorl:networks" and the sidebar list the folder's shortcuts.

#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/panes/window_ops/pane_navigation.h"
#include "app/places/window_ops/network_locations.h"
#include "app/window/app_state.h"
#include "app/window/main_window.h"
#include "core/ui_language.h"
#include "tests/app/places/network_shortcut_fixture.h"
#include "tests/support/message_pump.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

namespace quorl {
namespace {

// Exact, case-sensitive match on the whole name, so "Team site.url" would not pass for "Team
// site".
bool Lists(const std::vector<std::wstring>& names, const wchar_t* name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(NetworkLocationsWindowTest, TheNetworksPaneListsTheFixtureShortcutsOnceTheirMessageArrives) {
    // The language is fixed before the window is built, so that the run does not depend on the
    // language of the machine.
    ui::InitUiLanguage(GetModuleHandleW(nullptr), L"en-US");
    test::TempDir dir;
    const std::wstring folder = dir.Child(L"NetHood");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(test::MakeInternetShortcut(folder + L"\\Team site.url", "http://intranet/team"));
    {
        // COM is entered for the shell link alone and left again before the window exists. S_FALSE
        // (already entered) counts as success and needs its CoUninitialize too, while a failure
        // such as RPC_E_CHANGED_MODE must not be balanced.
        const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        ASSERT_TRUE(test::MakeShellLink(folder + L"\\Archive.lnk", dir.Path()));
        if (SUCCEEDED(com)) CoUninitialize();
    }
    // Has to be set before CreateWindowExW, since the window asks for the locations while it is
    // being created.
    const test::ScopedEnvironment override(L"QUORL_TEST_NETWORK_LOCATIONS", folder.c_str());

    RegisterMainWindowClass(GetModuleHandleW(nullptr), nullptr, nullptr);
    auto state = std::make_unique<AppState>();
    state->testInstance = true;
    state->launch.testInstance = true;
    state->shared.selfTest = true;
    // The window gets a raw pointer to the state through its creation parameter; the unique_ptr
    // keeps ownership, so the state has to outlive the window.
    const HWND window = CreateWindowExW(kMainWindowExStyle, kMainWindowClass, kMainWindowTitle, kMainWindowStyle, 40,
                                        40, 800, 600, nullptr, nullptr, GetModuleHandleW(nullptr), state.get());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(state->shared.networkLocations) << "the window asked at its creation";

    NavigateTo(*state, L"quorl:networks");
    ASSERT_NE(state->activePane, nullptr);
    ASSERT_EQ(state->activePane->path, L"quorl:networks");
    // Only the window's handler of the ready message takes the result and ends the loading.
    const std::shared_ptr<NetworkLocationLoad> load = state->shared.networkLocations;
    ASSERT_TRUE(test::PumpMessagesUntil([&] { return !load->loading; }, 30000));

    const app::Pane& pane = *state->activePane;
    EXPECT_FALSE(pane.loading);
    std::vector<std::wstring> names;
    for (int32_t row = 0; row < pane.RowCountClamped(); ++row) names.push_back(pane.EntryAt(row).name);
    // The failure text guards against an empty list, because front() of an empty vector is
    // undefined.
    EXPECT_TRUE(Lists(names, L"Team site")) << test::Narrow(names.empty() ? L"" : names.front());
    EXPECT_TRUE(Lists(names, L"Archive"));
    std::vector<std::wstring> sidebar;
    for (const app::SidebarRow& row : state->shared.sidebar.networks) sidebar.push_back(row.title);
    // Unlike the two checks on the pane, this one compares the whole list: exactly two titles,
    // Archive first, both without their file extensions.
    EXPECT_EQ(sidebar, (std::vector<std::wstring>{L"Archive", L"Team site"}));

    // The window goes first and its remaining messages are drained while the state it points to
    // still exists.
    DestroyWindow(window);
    test::PumpWindowMessages();
    state.reset();
}

}  // namespace
}  // namespace quorl
