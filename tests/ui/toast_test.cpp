// What the toast record keeps of a ShowActions call, and what a click on one of its actions posts.

#include "ui/toast.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorl::ui {
namespace {

// Exercises a Toast against a real message-only window, so that what a click posts can be read
// back from that window's queue. ShowActions fills the record with explicit tick values instead of
// a clock, which lets the end of the display time be checked to the millisecond. ClickAction then
// posts to the owner, and Posted drains the queue for comparison. An action whose message is 0
// only dismisses the toast.
constexpr UINT kFirstAction = WM_APP + 84;
constexpr UINT kSecondAction = WM_APP + 85;

class ToastTest : public ::testing::Test {
protected:
    void SetUp() override {
        owner_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                                 nullptr);
        ASSERT_NE(owner_, nullptr);
    }
    void TearDown() override { DestroyWindow(owner_); }

    // The WM_APP messages posted to the owner, in order.
    std::vector<UINT> Posted() {
        std::vector<UINT> messages;
        MSG message{};
        // PM_REMOVE empties the queue, so each call returns only what was posted since the last
        // one. The owner and the range from WM_APP to 0xBFFF keep out other messages.
        while (PeekMessageW(&message, owner_, WM_APP, 0xBFFF, PM_REMOVE)) {
            EXPECT_EQ(message.wParam, 0u);
            EXPECT_EQ(message.lParam, 0);
            messages.push_back(message.message);
        }
        return messages;
    }

    HWND owner_ = nullptr;
};

TEST_F(ToastTest, ShowActionsKeepsTwoActionsAndAtLeastTheMinimumDuration) {
    Toast toast;
    // The 900 ms asked for are raised to the minimum. Shown at 5000, the toast is visible at 6499
    // and gone at 6500, so the end tick itself is excluded.
    toast.ShowActions(owner_, 4, L"Title", L"Message",
                      {{L"One", kFirstAction}, {L"Two", 0}, {L"Three", kSecondAction}}, L"Ctrl+Z", 900, 5000);
    EXPECT_TRUE(toast.visible);
    EXPECT_EQ(toast.owner, owner_);
    EXPECT_EQ(toast.iconKind, 4);
    EXPECT_EQ(toast.title, L"Title");
    EXPECT_EQ(toast.message, L"Message");
    EXPECT_EQ(toast.extraText, L"Ctrl+Z");
    ASSERT_EQ(toast.actions.size(), 2u) << "actions past the second are dropped";
    EXPECT_EQ(toast.actions[1].label, L"Two");
    EXPECT_EQ(toast.durationMs, Toast::kMinimumDurationMs);
    EXPECT_TRUE(toast.IsShownAt(5000 + 1499));
    EXPECT_FALSE(toast.IsShownAt(5000 + 1500));
    EXPECT_TRUE(toast.PostsMessage(kFirstAction));
    EXPECT_FALSE(toast.PostsMessage(kSecondAction));
    EXPECT_FALSE(toast.PostsMessage(0)) << "a dismiss-only action posts nothing";

    toast.ShowActions(owner_, 1, L"Other", std::wstring(), {}, std::wstring(), 9000, 7000);
    EXPECT_EQ(toast.durationMs, 9000u);
    EXPECT_TRUE(toast.actions.empty()) << "a new toast replaces the old one";
    EXPECT_FALSE(toast.PostsMessage(kFirstAction));
}

TEST_F(ToastTest, AClickOnAnActionPostsItsMessageOnceAndHidesTheToast) {
    const struct {
        const char* name;
        size_t action;
        bool accepted;
        std::vector<UINT> posted;
    } rows[] = {
        {"first action", 0, true, {kFirstAction}},
        {"dismiss-only action", 1, true, {}},
        {"no such action", 2, false, {}},
    };
    for (const auto& row : rows) {
        Toast toast;
        toast.ShowActions(owner_, 1, L"Title", L"Message", {{L"Do it", kFirstAction}, {L"Not now", 0}}, std::wstring(),
                          6000, 0);
        EXPECT_EQ(toast.ClickAction(row.action), row.accepted) << row.name;
        EXPECT_EQ(Posted(), row.posted) << row.name;
        EXPECT_EQ(toast.visible, !row.accepted) << row.name;
        // The click runs in every row. After the rejected index 2 the toast is still visible, so
        // this one may be accepted and post; the drain below keeps that message out of the next
        // row.
        EXPECT_FALSE(toast.ClickAction(0) && row.accepted) << row.name << ": a hidden toast takes no click";
        Posted();
    }
}

}  // namespace
}  // namespace quorl::ui
