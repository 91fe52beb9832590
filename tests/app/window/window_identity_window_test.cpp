// Window identity on real main windows of this process: the colours windows take as they open and
// close, what a lone window and a pair of windows show (badge, chip, caption), and the identity
// menu's answers, driven through the menu's test stand-in.

#include "app/window/window_identity.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/window/app_state.h"
#include "app/panes/window_ops/browser_windows.h"
#include "app/window/window_display_name.h"
#include "app/window/window_registry.h"
#include "tests/app/first_window_fixture.h"
#include "ui/popups/fluent_menu.h"
#include "ui/view_model/window_ops/window_title.h"
#include "ui/view_model/builder/window_view_model_builder.h"

namespace quorl {
namespace {

std::wstring Caption(HWND window) {
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

class WindowIdentityWindowTest : public test::FirstWindowTest {
protected:
    void TearDown() override {
        ui::SetFluentMenuPopupHookForTesting(nullptr);
        test::FirstWindowTest::TearDown();
    }

    AppState& OpenWindow() {
        NewWindowRequest request;
        request.start_path = L"C:\\windows";
        const HWND window = CreateBrowserWindow(*first_, request);
        EXPECT_NE(window, nullptr);
        AppState* state = FindRegisteredWindow(window);
        EXPECT_NE(state, nullptr);
        return *state;
    }

    void Close(AppState& state) {
        DestroyWindow(state.hwnd);
        Pump();
    }

    // Runs the identity menu of the window with a stand-in that types `typed` (when not null) and
    // answers `chosen`; returns the entries the menu would have shown.
    std::vector<ui::FluentMenuItem> RunMenu(AppState& state, const wchar_t* typed, uint32_t chosen) {
        std::vector<ui::FluentMenuItem> shown;
        std::wstring initial;
        ui::SetFluentMenuPopupHookForTesting(
            [&](ui::FluentMenu& menu, POINT, const std::vector<ui::FluentMenuItem>& entries) {
                shown = entries;
                initial = menu.query;
                if (typed != nullptr) menu.query = typed;
                return chosen;
            });
        const std::wstring name = WindowDisplayName(state);
        ShowWindowIdentityMenu(state, POINT{100, 100});
        ui::SetFluentMenuPopupHookForTesting(nullptr);
        EXPECT_EQ(initial, name) << "the edit starts with the shown name";
        return shown;
    }
};

TEST_F(WindowIdentityWindowTest, WindowsTakeTheLeastUsedColourInOpeningOrder) {
    EXPECT_EQ(first_->windowColor, 0);
    AppState& second = OpenWindow();
    AppState& third = OpenWindow();
    EXPECT_EQ(second.windowColor, 1);
    EXPECT_EQ(third.windowColor, 2);

    // Closing the window of colour 1 frees it for the next window.
    Close(second);
    AppState& fourth = OpenWindow();
    EXPECT_EQ(fourth.windowColor, 1);

    // Up to six windows every colour is used once; the seventh starts over.
    std::vector<int32_t> colours{first_->windowColor, fourth.windowColor, third.windowColor};
    for (int i = 0; i < 4; ++i) colours.push_back(OpenWindow().windowColor);
    EXPECT_EQ(colours, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 0}));
}

TEST_F(WindowIdentityWindowTest, ALoneWindowShowsNoIdentityAndAPairShowsBoth) {
    ASSERT_NE(first_->hwnd, nullptr);
    EXPECT_FALSE(first_->overlayIcon.IsValid()) << "one window: no badge";
    EXPECT_FALSE(BuildWindowViewModel(*first_, false).has_window_identity) << "one window: no chip";
    const std::wstring lone = Caption(first_->hwnd);
    EXPECT_EQ(lone, WindowTitleFor(first_->activePane)) << "one window: the location's caption";

    first_->windowName = L"Taxes";
    AppState& second = OpenWindow();
    for (AppState* state : {first_.get(), &second}) {
        EXPECT_TRUE(state->overlayIcon.IsValid()) << "both windows carry a badge";
        const ui::WindowViewModel vm = BuildWindowViewModel(*state, false);
        EXPECT_TRUE(vm.has_window_identity);
        EXPECT_EQ(vm.window_name, WindowDisplayName(*state));
        EXPECT_EQ(vm.window_color, kWindowColors[state->windowColor]);
    }
    EXPECT_EQ(Caption(first_->hwnd), L"Taxes \u2014 Quorl");
    EXPECT_EQ(Caption(second.hwnd), WindowDisplayName(second) + L" \u2014 Quorl");

    // The badge is replaced when the window changes, never leaked: a new icon after a recolour.
    const HICON before = first_->overlayIcon.Get();
    first_->windowColor = 3;
    UpdateTaskbarIdentityIcon(*first_);
    EXPECT_TRUE(first_->overlayIcon.IsValid());
    EXPECT_NE(first_->overlayIcon.Get(), before);

    // The last window left loses badge, chip and named caption again.
    Close(second);
    EXPECT_FALSE(first_->overlayIcon.IsValid());
    EXPECT_FALSE(BuildWindowViewModel(*first_, false).has_window_identity);
    EXPECT_EQ(Caption(first_->hwnd), WindowTitleFor(first_->activePane));
}

TEST_F(WindowIdentityWindowTest, TheMenuAppliesATypedNameHoweverItCloses) {
    AppState& second = OpenWindow();
    const int32_t colour = second.windowColor;
    // Closed with Esc (nothing chosen): the typed name still applies, cleaned.
    const std::vector<ui::FluentMenuItem> shown = RunMenu(second, L"  Photos\t", 0);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_FALSE(shown[1].enabled) << "no own name yet";
    EXPECT_TRUE(shown[0].buttons[static_cast<size_t>(colour)].selected);
    EXPECT_EQ(second.windowName, L"Photos");
    EXPECT_EQ(second.windowColor, colour);
    EXPECT_EQ(Caption(second.hwnd), L"Photos \u2014 Quorl") << "every window is refreshed";

    // "Use the automatic name" ignores whatever is typed.
    EXPECT_TRUE(RunMenu(second, L"Something else", 1)[1].enabled);
    EXPECT_TRUE(second.windowName.empty());
    EXPECT_EQ(second.windowColor, colour);

    // An edit cleared to empty goes back to the automatic name too.
    second.windowName = L"Named";
    RunMenu(second, L"", 0);
    EXPECT_TRUE(second.windowName.empty());
}

TEST_F(WindowIdentityWindowTest, AColourAloneChangesOnlyTheColour) {
    AppState& second = OpenWindow();
    second.windowName = L"Music";
    // The edit still shows the shown name: only the colour changes.
    RunMenu(second, nullptr, 10 + 4);
    EXPECT_EQ(second.windowColor, 4);
    EXPECT_EQ(second.windowName, L"Music");

    // Without an own name the shown (automatic) name is not taken as one.
    second.windowName.clear();
    RunMenu(second, nullptr, 10 + 5);
    EXPECT_EQ(second.windowColor, 5);
    EXPECT_TRUE(second.windowName.empty());

    // The overview command changes nothing, typed text included.
    RunMenu(second, L"Typed", 2);
    EXPECT_EQ(second.windowColor, 5);
    EXPECT_TRUE(second.windowName.empty());
}

TEST_F(WindowIdentityWindowTest, TheTaskbarButtonMessageSetsTheBadge) {
    AppState& second = OpenWindow();
    DestroyTaskbarIdentityIcon(second);
    ASSERT_FALSE(second.overlayIcon.IsValid());
    ASSERT_NE(TaskbarButtonCreatedMessage(), 0u);
    EXPECT_EQ(TaskbarButtonCreatedMessage(), RegisterWindowMessageW(L"TaskbarButtonCreated"));
    EXPECT_EQ(SendMessageW(second.hwnd, TaskbarButtonCreatedMessage(), 0, 0), 0);
    EXPECT_TRUE(second.overlayIcon.IsValid());
}

}  // namespace
}  // namespace quorl
