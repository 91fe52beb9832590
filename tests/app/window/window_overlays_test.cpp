// The owners of the window overview and the window switcher: the cards and texts they hand to the
// renderer's views, and the wheel and hit tests they pass on.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/window/window_overview.h"
#include "app/window/window_switcher.h"
#include "core/ui_language.h"
#include "ui/renderer/main_renderer.h"
#include "ui/preview/preview_cache_bundle.h"

namespace quorl {
namespace {

// Makes tabs with titles counted from 1, but paths and the number after them from 0; only the
// first tab has its last field true. Tabs(2) gives "Tab 1" with C:\t0 and 0, then "Tab 2" with
// C:\t1 and 1.
std::vector<WindowOverviewTab> Tabs(int count) {
    std::vector<WindowOverviewTab> tabs;
    for (int i = 0; i < count; ++i) tabs.push_back({L"Tab " + std::to_wstring(i + 1), L"C:\\t" + std::to_wstring(i), i, i == 0});
    return tabs;
}

class WindowOverlaysTest : public ::testing::Test {
protected:
    // The tests compare whole English texts, so the language is fixed once, before the first test,
    // whatever the system's own language is.
    static void SetUpTestSuite() { ui::InitUiLanguage(GetModuleHandleW(nullptr), L"en-US"); }

    // Three cards with 3, 2 and 12 tabs; the last is above the limit of ten listed tabs. Together
    // they are taller than the 400 by 500 view of the wheel test, which therefore has room to
    // scroll.
    WindowOverviewContent ThreeWindows() {
        WindowOverviewContent content;
        content.texts = WindowOverviewTexts({});
        content.merge_enabled = true;
        content.cards.push_back(MakeWindowOverviewCard(L"Work", 0x4CC2FF, Tabs(3), false, true));
        content.cards.push_back(MakeWindowOverviewCard(L"Photos", 0xF5A65B, Tabs(2), false, false));
        content.cards.push_back(MakeWindowOverviewCard(L"Archive", 0x7FD88F, Tabs(12), false, false));
        return content;
    }

    // Declared before renderer_, which is built from it: members are constructed in this order and
    // destroyed in reverse.
    ui::PreviewCacheBundle services_;
    ui::MainRenderer renderer_{services_};
};

// The rows sit on both sides of the limit: 10 tabs are all listed and leave more_text empty, while
// 12 list 10 and count 12 - 10 = 2. The subtitle always gives the full number.
TEST_F(WindowOverlaysTest, CardsListTenTabsAndCountTheRest) {
    const struct {
        int tabs;
        bool minimized;
        const wchar_t* subtitle;
        size_t listed;
        const wchar_t* more;
    } cases[] = {
        {1, false, L"1 tab", 1, L""},
        {3, true, L"3 tabs \u00B7 Minimized", 3, L""},
        {10, false, L"10 tabs", 10, L""},
        {11, false, L"11 tabs", 10, L"1 more tabs"},
        {12, false, L"12 tabs", 10, L"2 more tabs"},
    };
    for (const auto& c : cases) {
        const WindowOverviewCard card = MakeWindowOverviewCard(L"Work", 0x4CC2FF, Tabs(c.tabs), c.minimized, false);
        EXPECT_EQ(card.subtitle, c.subtitle) << c.tabs;
        EXPECT_EQ(card.tabs.size(), c.listed) << c.tabs;
        EXPECT_EQ(card.more_text, c.more) << c.tabs;
        EXPECT_EQ(card.tabs.front().title, L"Tab 1") << "the first tabs are listed";
        EXPECT_EQ(card.window_color, 0x4CC2FFu);
    }
}

TEST_F(WindowOverlaysTest, TheOverviewTextsComeInTheirOrder) {
    const auto texts = WindowOverviewTexts(L"Moved 1 tab");
    EXPECT_EQ(texts[kOverviewTitle], L"Window overview");
    EXPECT_EQ(texts[kOverviewStatus], L"Moved 1 tab");
    EXPECT_EQ(texts[kOverviewMerge], L"Merge all windows");
    EXPECT_EQ(texts[kOverviewDone], L"Done");
    EXPECT_EQ(texts[kOverviewSwitch], L"Switch to");
    EXPECT_EQ(texts[kOverviewCurrent], L"This window");
    EXPECT_EQ(texts[kOverviewNewWindow], L"Drop a tab here for a new window");
    // rfind with position 0 can match only at the start, so this checks the beginning of the hint
    // and leaves the rest of its wording free.
    EXPECT_EQ(texts[kOverviewHint].rfind(L"Drag a tab onto another window", 0), 0u);
}

TEST_F(WindowOverlaysTest, TheWheelScrollsTheOverview64DipANotch) {
    WindowOverview overview(renderer_);
    overview.ShowContent(ThreeWindows(), 400, 500, 1.5f);
    // The overview keeps its scroll offset in the renderer's view, so this one reference shows the
    // result of each Wheel call.
    const ui::WindowOverviewView& view = renderer_.windowOverview;
    EXPECT_TRUE(overview.Wheel(-120)) << "a notch towards the user";
    EXPECT_FLOAT_EQ(view.scroll, 64 * 1.5f);
    EXPECT_TRUE(overview.Wheel(-240));
    EXPECT_FLOAT_EQ(view.scroll, 3 * 64 * 1.5f);
    EXPECT_TRUE(overview.Wheel(120));
    EXPECT_FLOAT_EQ(view.scroll, 2 * 64 * 1.5f);
    // Ten notches up from 192 would pass the top, so the offset stops there. The call still
    // returns true because the view moved; the next one changes nothing and returns false.
    EXPECT_TRUE(overview.Wheel(1200));
    EXPECT_FALSE(overview.Wheel(120)) << "already at the top";
}

TEST_F(WindowOverlaysTest, TheSwitcherShowsItsEntriesUntilItEnds) {
    WindowSwitcher switcher(renderer_);
    WindowSwitcherContent content;
    content.entries.resize(3);
    // Counted from 0, so this is the last of the three entries.
    content.selected = 2;
    content.hint = WindowSwitcherHint(L"`");
    EXPECT_EQ(content.hint, L"Hold Ctrl and press ` to switch windows, with Shift to go back. Release Ctrl to confirm, "
                            L"Esc to cancel");
    switcher.ShowContent(std::move(content), 1280, 800, 1.0f);
    EXPECT_TRUE(switcher.IsOpen());
    EXPECT_EQ(renderer_.windowSwitcher.selected, 2);
    EXPECT_EQ(switcher.EntryAt(760, 400), 2);
    // Inside the panel but on no entry: EntryAt answers -1 there while PanelContains answers true,
    // so the two have to be asked separately.
    EXPECT_EQ(switcher.EntryAt(530, 400), -1);
    EXPECT_TRUE(switcher.PanelContains(530, 400));
    switcher.HideContent();
    EXPECT_FALSE(switcher.IsOpen());
    // The same points as before: once hidden, the switcher must not answer for the place where it
    // was.
    EXPECT_EQ(switcher.EntryAt(760, 400), -1);
    EXPECT_FALSE(switcher.PanelContains(530, 400));
}

}  // namespace
}  // namespace quorl
