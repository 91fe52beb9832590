// Moving the notification icon to another main window.

#include "app/window/tray_icon.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace quorl {
namespace {

// Hands an icon from one window to another and checks its owner, its maximized flag and that no
// icon gets added.
TEST(TrayIconOwnerTest, OnlyAnOwnedIconMovesAndTheNewOwnerIsNotRestoredMaximized) {
    // Made-up handles are enough, as the test only compares them.
    const HWND first = reinterpret_cast<HWND>(0x1000);
    const HWND second = reinterpret_cast<HWND>(0x2000);
    const struct {
        const char* name;
        HWND owner;
        HWND given;
        HWND expected_owner;
        bool expected_maximized;
    } rows[] = {
        {"an owned icon moves", first, second, second, false},
        {"a null window leaves it where it is", first, nullptr, first, true},
        {"a detached icon stays detached", nullptr, second, nullptr, true},
    };
    for (const auto& row : rows) {
        TrayIcon icon;
        icon.ownerWindow = row.owner;
        // Starts as true so that a move, which clears it, can be told from a call that changed
        // nothing.
        icon.restoreMaximized = true;
        icon.SetOwnerWindow(row.given);
        EXPECT_EQ(icon.ownerWindow, row.expected_owner) << row.name;
        EXPECT_EQ(icon.restoreMaximized, row.expected_maximized) << row.name;
        EXPECT_FALSE(icon.present) << row.name << ": moving never adds the icon";
        // No made-up handle is left in the icon when it is destroyed.
        icon.ownerWindow = nullptr;
    }
}

}  // namespace
}  // namespace quorl
