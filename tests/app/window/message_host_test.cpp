// Where a window's background clients post their results.

#include "app/window/message_host.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "app/window/app_state.h"

namespace quorl {
namespace {

TEST(MessageHostTest, ResultsGoToTheHostWindowWhenThereIsOneElseToTheWindow) {
    AppState state;
    const HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                        GetModuleHandleW(nullptr), nullptr);
    const HWND host = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(MessageHostWindow(state), nullptr) << "a state without windows names none";
    state.hwnd = window;
    EXPECT_EQ(MessageHostWindow(state), window);
    state.shared.hostWindow.hwnd = host;
    EXPECT_EQ(MessageHostWindow(state), host);
    // The record must not destroy a window it did not make.
    state.shared.hostWindow.hwnd = nullptr;
    state.hwnd = nullptr;
    DestroyWindow(host);
    DestroyWindow(window);
}

}  // namespace
}  // namespace quorl
