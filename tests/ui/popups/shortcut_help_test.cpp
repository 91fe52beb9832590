// The shortcut help: its table and key name, its layout across window sizes, its text formats, and
// the real window over a real owner driven by messages posted into its own loop (placement, keys,
// wheel, clicks, an outside destruction, the quit message, and the owner's close request waiting).

#include "ui/popups/shortcut_help.h"

#include "ui/graphics/window_dpi.h"
#include "core/ui_language.h"
#include "tests/support/render_harness.h"
#include "tests/ui/modal_test_windows.h"
#include "common/modal_loops.h"
#include "ui/graphics/text_formats.h"
#include "tests/support/frame_colours.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorl::ui {
namespace {

using quorl::test::kTestAccent;

// Every test starts and ends in en-US, because the language set by InitUiLanguage outlives a test:
// a case that switches to Chinese would otherwise change the strings the next test compares.
// GoogleTest runs TearDown even when a failed ASSERT leaves the test body early, so the reset does
// not depend on the test finishing.
class ShortcutHelpTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // One compositor kept for the suite holds the thread's Direct3D device, which is slow to make
        // under Wine, for every window the tests open.
        keeper_ = std::make_unique<test::RenderWindow>(8, 8);
    }
    // Released here rather than by the static pointer's own destructor, so the device goes while
    // the program is still fully running.
    static void TearDownTestSuite() { keeper_.reset(); }
    void SetUp() override { InitUiLanguage(GetModuleHandleW(nullptr), L"en-US"); }
    void TearDown() override { InitUiLanguage(GetModuleHandleW(nullptr), L"en-US"); }
    test::ComApartment com_;
    static inline std::unique_ptr<test::RenderWindow> keeper_;
};

// The numbers are string ids, compared as whole lists so that a missing, extra or moved row shows
// up. The layout test relies on the same row counts: 6, 12 and 4 rows in the first three groups,
// 5, 10 and 6 in the last three.
TEST_F(ShortcutHelpTest, TheTableHoldsSixGroupsInOrderWithTheirRows) {
    const std::vector<ShortcutGroup> groups = ShortcutGroups();
    struct Expected {
        int32_t title;
        std::vector<int32_t> actions;
    };
    const std::vector<Expected> expected = {
        {2382, {2042, 2387, 1193, 2388, 1194, 2399}},
        {2384, {1039, 2043, 1117, 1216, 1209, 1320, 1099, 1220, 1332, 1221, 2574, 2392}},
        {2385, {1311, 1333, 2393, 2038}},
        {2383, {1051, 2389, 2390, 2391, 1369}},
        {2386, {1180, 1469, 2394, 1200, 2573, 2396, 2397, 2398, 2395, 1190}},
        {2646, {2647, 2648, 2649, 2650, 2651, 2652}},
    };
    // Fatal, because the loop below uses the index of a real group to read the expected list.
    ASSERT_EQ(groups.size(), expected.size());
    for (size_t g = 0; g < groups.size(); ++g) {
        EXPECT_EQ(groups[g].title, expected[g].title) << "group " << g;
        std::vector<int32_t> actions;
        for (const ShortcutRow& row : groups[g].rows) {
            actions.push_back(row.action);
            EXPECT_FALSE(LocalizedString(row.action).empty()) << row.action;
            EXPECT_FALSE(row.keys.empty()) << row.action;
        }
        EXPECT_EQ(actions, expected[g].actions) << "group " << g;
        EXPECT_FALSE(LocalizedString(groups[g].title).empty()) << groups[g].title;
    }
    EXPECT_EQ(groups[0].rows[0].keys, L"Enter / Double-click");
    EXPECT_EQ(groups[0].rows[1].keys, L"Backspace / Alt \u2190 / \u2192");
    EXPECT_EQ(groups[1].rows[11].keys, L"Ctrl Alt Shift 1\u20137");
    EXPECT_EQ(groups[2].rows[3].keys, L"Shift / Ctrl + click") << "the one key text from the string table";
    EXPECT_EQ(groups[5].rows[4].keys, L"Ctrl `") << "the key left of 1 on the US layout";
    // These ids are not among the titles and actions above, so the loop has not covered them. 2037
    // is the window's title, as the language test checks.
    for (int32_t id : {2037, 2196, 2041, 2044}) EXPECT_FALSE(LocalizedString(id).empty()) << id;
}

TEST_F(ShortcutHelpTest, KeyTextsFollowTheUiLanguage) {
    struct Case {
        // A null key text, as for zh-TW, means that only the form of the text is checked and not
        // its exact wording.
        const wchar_t* language;
        const wchar_t* open;
        const wchar_t* title;
    } cases[] = {
        {L"en-US", L"Enter / Double-click", L"Keyboard shortcuts"},
        {L"zh-CN", L"Enter / 双击", L"键盘快捷键"},
        {L"zh-TW", nullptr, L"鍵盤快速鍵"},
    };
    for (const Case& c : cases) {
        // The language is switched before the table is built, since the key texts are taken from
        // the language in force when ShortcutGroups runs.
        InitUiLanguage(GetModuleHandleW(nullptr), c.language);
        const std::vector<ShortcutGroup> groups = ShortcutGroups();
        ASSERT_EQ(groups.size(), 6u);
        if (c.open != nullptr) {
            EXPECT_EQ(groups[0].rows[0].keys, c.open) << c.language;
        } else {
            // With a start position of 0, rfind can match only at the very beginning, so this is a
            // "starts with" check. The next line then rules out a fall back to the English text.
            EXPECT_EQ(groups[0].rows[0].keys.rfind(L"Enter / ", 0), 0u) << "a Chinese pair";
            EXPECT_NE(groups[0].rows[0].keys, L"Enter / Double-click");
        }
        EXPECT_EQ(groups[2].rows[3].keys, LocalizedString(2039)) << c.language;
        EXPECT_EQ(LocalizedString(2037), c.title) << c.language;
    }
}

// The order of choice is: the key's printable character, then the layout's name for the key, then
// a backquote. The name counts only when the character cannot be used, so the German key gives "^"
// although it also has the name ZIRKUMFLEX.
TEST_F(ShortcutHelpTest, TheKeyLeftOfOneIsItsCharacterElseItsNameElseABackquote) {
    struct Case {
        const char* name;
        UINT virtualKey;
        // In the form MapVirtualKeyW returns: the top bit marks a dead key and the low part is the
        // character. With the bit removed, 0x80000000 | '^' leaves "^", which is shown, while
        // 0x80000000 | 0x1F leaves a control character, so the name is used instead.
        UINT character;
        const wchar_t* keyName;
        const wchar_t* expected;
    } cases[] = {
        {"US layout", VK_OEM_3, L'`', L"`", L"`"},
        {"German dead circumflex", VK_OEM_5, 0x80000000u | L'^', L"ZIRKUMFLEX", L"^"},
        {"French superscript two", VK_OEM_7, 0xB2, L"", L"\u00B2"},
        {"no character", VK_OEM_3, 0, L"Grave", L"Grave"},
        {"a control character", VK_OEM_3, 0x1B, L"Special", L"Special"},
        {"dead bit over a control character", VK_OEM_3, 0x80000000u | 0x1F, L"Dead", L"Dead"},
        {"no virtual key", 0, L'x', L"Named", L"Named"},
        {"nothing at all", 0, 0, L"", L"`"},
        {"character but no name needed", VK_OEM_3, L'<', L"", L"<"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseKeyName(c.virtualKey, c.character, c.keyName), c.expected) << c.name;
    }
    // Unlike the cases above, this asks the real keyboard layout, so the result depends on the
    // machine the test runs on.
    EXPECT_EQ(KeyNameLeftOfOne(), L"`") << "the test prefix has the US layout";
}

// A group is 32 DIP plus 28 for each row: 6 rows give 32 + 168 = 200 and 12 give 368. Two columns
// are as high as the taller one, 712; one column stacks all six groups, 712 + 684 = 1396. Adding
// or removing a row in the table therefore changes the numbers here.
TEST_F(ShortcutHelpTest, TheLayoutHasOneColumnBelow672DipAndCentresTheCard) {
    // Group heights: 200, 368 and 144 on the left (712), 172, 312 and 200 on the right (684).
    struct Case {
        const char* name;
        // Window and card sizes are in pixels, and the column limit is in DIP: at scale 1.5, 1008
        // / 1.5 is exactly 672 and gives two columns, while 1007 gives one. The card leaves 16 DIP
        // free on each side and is at most 820 DIP wide, so 1008 - 48 = 960, and a window 20 wide
        // gives 0 rather than a negative width.
        float width;
        float height;
        float scale;
        bool oneColumn;
        float cardWidth;
        float cardHeight;
        // The content height stays in DIP, while the largest scroll is in pixels. At scale 2 the
        // content takes 712 * 2 = 1424 pixels and the view 936 - 252 = 684, which leaves 740 to
        // scroll. In the "no room" case the view height is 68 - 146 = -78, and those 78 are added
        // to the scroll range.
        float contentHeight;
        float maxScroll;
    } cases[] = {
        {"just below", 671, 2000, 1.0f, true, 639, 1542, 1396, 0},
        {"at the edge", 672, 2000, 1.0f, false, 640, 838, 712, 0},
        {"wide", 1400, 2000, 1.0f, false, 820, 838, 712, 0},
        {"narrow", 400, 2000, 1.0f, true, 368, 1542, 1396, 0},
        {"no room", 20, 100, 1.0f, true, 0, 68, 1396, 1396 - (68 - 146)},
        {"low window", 1000, 600, 1.0f, false, 820, 568, 712, 712 - (568 - 126)},
        {"one column, low", 600, 700, 1.0f, true, 568, 668, 1396, 1396 - (668 - 146)},
        {"scale 1.5 at the edge", 1008, 3000, 1.5f, false, 960, 1257, 712, 0},
        {"scale 1.5 just below", 1007, 3000, 1.5f, true, 959, 2313, 1396, 0},
        {"scale 2, low", 2000, 1000, 2.0f, false, 1640, 936, 712, 712 * 2 - (936 - 252)},
    };
    for (const Case& c : cases) {
        const ShortcutHelpLayout layout = LayoutShortcutHelp(c.width, c.height, c.scale);
        const float s = c.scale;
        EXPECT_EQ(layout.oneColumn, c.oneColumn) << c.name;
        EXPECT_FLOAT_EQ(layout.card.right - layout.card.left, c.cardWidth) << c.name;
        EXPECT_FLOAT_EQ(layout.card.bottom - layout.card.top, c.cardHeight) << c.name;
        EXPECT_FLOAT_EQ(layout.card.left, (c.width - c.cardWidth) / 2) << c.name;
        EXPECT_FLOAT_EQ(layout.card.top, (c.height - c.cardHeight) / 2) << c.name;
        EXPECT_FLOAT_EQ(layout.contentHeight, c.contentHeight) << c.name;
        // The header is 20 DIP higher with one column. Together with the 40 below the list this
        // makes the 146 and 126 that the cases subtract from the card height.
        const float header = c.oneColumn ? 106 : 86;
        EXPECT_FLOAT_EQ(layout.content.left, layout.card.left + 24 * s) << c.name;
        EXPECT_FLOAT_EQ(layout.content.right, layout.card.right - 24 * s) << c.name;
        EXPECT_FLOAT_EQ(layout.content.top, layout.card.top + header * s) << c.name;
        EXPECT_FLOAT_EQ(layout.content.bottom, layout.card.bottom - 40 * s) << c.name;
        // The button is a square of 32 DIP, set 16 in from the card's top and right edges.
        EXPECT_FLOAT_EQ(layout.closeButton.left, layout.card.right - 48 * s) << c.name;
        EXPECT_FLOAT_EQ(layout.closeButton.right, layout.card.right - 16 * s) << c.name;
        EXPECT_FLOAT_EQ(layout.closeButton.top, layout.card.top + 16 * s) << c.name;
        EXPECT_FLOAT_EQ(layout.closeButton.bottom, layout.card.top + 48 * s) << c.name;
        EXPECT_FLOAT_EQ(layout.maxScroll, c.maxScroll) << c.name;
    }
}

TEST_F(ShortcutHelpTest, TextFormatsUseTheLanguagesFamilyAndTheScaledSize) {
    IDWriteFactory* factory = keeper_->Compositor().dwriteFactory.Get();
    ASSERT_NE(factory, nullptr);
    struct Case {
        const wchar_t* language;
        int32_t textScale;
        float size;
        bool bold;
        float scale;
        const wchar_t* family;
        // The size is multiplied by the text scale and then by the display scale: 12 * 1.25 * 2 =
        // 30, and 11.5 * 0.9 = 10.35.
        float pixels;
    } cases[] = {
        {L"en-US", 100, 13.0f, false, 1.0f, L"Microsoft YaHei", 13.0f},
        {L"zh-CN", 100, 20.0f, true, 1.5f, L"Microsoft YaHei", 30.0f},
        {L"zh-TW", 125, 12.0f, true, 2.0f, L"Microsoft JhengHei", 30.0f},
        {L"en-US", 90, 11.5f, false, 1.0f, L"Microsoft YaHei", 10.35f},
    };
    // The fixture resets only the language, so the text scale is saved here and put back after the
    // loop.
    const int32_t savedScale = TextScalePercent();
    for (const Case& c : cases) {
        InitUiLanguage(GetModuleHandleW(nullptr), c.language);
        SetTextScalePercent(c.textScale);
        const auto format = ShortcutHelpWindow::MakeTextFormat(factory, c.size, c.bold, c.scale);
        ASSERT_TRUE(format) << c.language;
        wchar_t family[64]{};
        format->GetFontFamilyName(family, 64);
        EXPECT_STREQ(family, c.family) << c.language;
        EXPECT_NEAR(format->GetFontSize(), c.pixels, 0.001f) << c.language;
        EXPECT_EQ(format->GetFontWeight(), c.bold ? DWRITE_FONT_WEIGHT_SEMI_BOLD : DWRITE_FONT_WEIGHT_NORMAL);
        EXPECT_EQ(format->GetFontStyle(), DWRITE_FONT_STYLE_NORMAL);
        // The buffer starts with an "x", so an empty string afterwards shows that the call really
        // wrote one and that the check does not merely read an untouched, zeroed buffer.
        wchar_t locale[16]{L'x'};
        format->GetLocaleName(locale, 16);
        EXPECT_STREQ(locale, L"") << "no locale";
    }
    SetTextScalePercent(savedScale);
    EXPECT_FALSE(ShortcutHelpWindow::MakeTextFormat(nullptr, 13.0f, false, 1.0f));
}

// The help window of this thread, once it is shown.
HWND OpenHelp() {
    HWND found = nullptr;
    // The callback is a plain function pointer and cannot capture, so the result goes out through
    // the LPARAM. Returning FALSE stops at the first match; with no match the result stays null,
    // which the tests read as "closed".
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM context) -> BOOL {
            wchar_t name[64]{};
            GetClassNameW(window, name, 64);
            // A window that exists but is not yet visible counts as not open, so a step never acts
            // on one that is still being set up.
            if (std::wstring(name) != kShortcutHelpWindowClass || !IsWindowVisible(window)) return TRUE;
            *reinterpret_cast<HWND*>(context) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// The help's layout for its own client size.
ShortcutHelpLayout HelpLayout(HWND help) {
    RECT client{};
    GetClientRect(help, &client);
    // A client rectangle starts at 0,0, so right and bottom are the width and height in pixels.
    // The scale is the window's DPI over 96: 144 DPI gives 1.5.
    return LayoutShortcutHelp(static_cast<float>(client.right), static_cast<float>(client.bottom),
                              static_cast<float>(GetWindowDpi(help)) / 96.0f);
}

// The cast cuts off the fraction, so a left edge at 40.5 would become 40, just outside. Callers
// that need a point inside such an edge round it up first.
LPARAM PointOf(float x, float y) { return MAKELPARAM(static_cast<int>(x), static_cast<int>(y)); }

TEST_F(ShortcutHelpTest, TheWindowCoversTheOwnersClientAreaAndDisablesTheOwnerWhileOpen) {
    test::TestOwner owner(900, 640);
    test::ScriptWindow script;
    bool shown = false;
    RECT frame{};
    wchar_t title[64]{};
    bool ownerDisabled = false;
    HWND ownerOfHelp = nullptr;
    int depth = 0;
    LONG_PTR style = 0;
    LONG_PTR exStyle = 0;
    // RunShortcutHelp returns only after the window has closed, so everything about the open
    // window is copied out by this step, which runs inside its loop. Escape is posted last to end
    // that loop.
    script.Post([&] {
        const HWND help = OpenHelp();
        if (help == nullptr) return;
        shown = true;
        GetWindowRect(help, &frame);
        GetWindowTextW(help, title, 64);
        ownerDisabled = !IsWindowEnabled(owner.Get());
        ownerOfHelp = GetWindow(help, GW_OWNER);
        depth = ModalLoopDepth(owner.Get());
        style = GetWindowLongPtrW(help, GWL_STYLE);
        exStyle = GetWindowLongPtrW(help, GWL_EXSTYLE);
        PostMessageW(help, WM_KEYDOWN, VK_ESCAPE, 1);
    });
    ShortcutHelpWindow help;
    RunShortcutHelp(help, owner.Get(), false, kTestAccent);

    ASSERT_TRUE(shown);
    RECT client{};
    // The help's frame is in screen coordinates, so the owner's client origin is converted to the
    // screen before the two are compared.
    GetClientRect(owner.Get(), &client);
    POINT origin{0, 0};
    ClientToScreen(owner.Get(), &origin);
    EXPECT_EQ(frame.left, origin.x);
    EXPECT_EQ(frame.top, origin.y);
    EXPECT_EQ(frame.right - frame.left, client.right);
    EXPECT_EQ(frame.bottom - frame.top, client.bottom);
    EXPECT_STREQ(title, L"Keyboard shortcuts");
    EXPECT_TRUE(ownerDisabled);
    EXPECT_EQ(ownerOfHelp, owner.Get());
    EXPECT_EQ(depth, 1) << "the loop is counted over the owner";
    EXPECT_NE(style & WS_POPUP, 0);
    EXPECT_NE(exStyle & WS_EX_NOREDIRECTIONBITMAP, 0);

    // Nothing of the modal state may remain after the return: the owner takes input again, the
    // loop count is back to 0 and no help window is left.
    EXPECT_TRUE(IsWindowEnabled(owner.Get()));
    EXPECT_EQ(ModalLoopDepth(owner.Get()), 0);
    EXPECT_EQ(OpenHelp(), nullptr);
    EXPECT_EQ(help.window, nullptr);
    EXPECT_FALSE(help.compositor) << "the compositor goes with the call";
}

// One message posted to the help window, and whether the window should still be open after it.
struct Input {
    UINT message;
    WPARAM wParam;
    // The point of a mouse message, from the layout.
    std::function<LPARAM(const ShortcutHelpLayout&)> point;
};

// The place of the release decides, but only after a press: pressing on the card and letting go
// outside closes the window, the reverse does not, and a release with no press before it does
// nothing. A release on the close button closes it as well.
TEST_F(ShortcutHelpTest, EscEnterCloseAndClicksOutsideTheCardCloseButPressesEndingOnItDoNot) {
    const auto onCard = [](const ShortcutHelpLayout& l) { return PointOf(l.card.left + 4, l.card.bottom - 4); };
    // Halfway between the window's corner and the card's. In a client area of 900 by 640 at scale
    // 1 the card starts at 40,16, so this point is 20,8.
    const auto outside = [](const ShortcutHelpLayout& l) { return PointOf(l.card.left / 2, l.card.top / 2); };
    const auto closeButton = [](const ShortcutHelpLayout& l) {
        return PointOf((l.closeButton.left + l.closeButton.right) / 2, (l.closeButton.top + l.closeButton.bottom) / 2);
    };
    const auto cardEdge = [](const ShortcutHelpLayout& l) { return PointOf(std::ceil(l.card.left), l.card.top + 60); };
    // The lParam of a key message, with a repeat count of one.
    const auto none = [](const ShortcutHelpLayout&) { return LPARAM{1}; };
    struct Case {
        const char* name;
        std::vector<Input> inputs;
        bool closes;
    } cases[] = {
        {"Esc", {{WM_KEYDOWN, VK_ESCAPE, none}}, true},
        {"Enter", {{WM_KEYDOWN, VK_RETURN, none}}, true},
        {"WM_CLOSE", {{WM_CLOSE, 0, nullptr}}, true},
        {"click outside", {{WM_LBUTTONDOWN, MK_LBUTTON, outside}, {WM_LBUTTONUP, 0, outside}}, true},
        {"close button", {{WM_LBUTTONDOWN, MK_LBUTTON, closeButton}, {WM_LBUTTONUP, 0, closeButton}}, true},
        {"pressed on the card, released outside", {{WM_LBUTTONDOWN, MK_LBUTTON, onCard}, {WM_LBUTTONUP, 0, outside}},
         true},
        {"click on the card", {{WM_LBUTTONDOWN, MK_LBUTTON, onCard}, {WM_LBUTTONUP, 0, onCard}}, false},
        {"click on the card's edge", {{WM_LBUTTONDOWN, MK_LBUTTON, cardEdge}, {WM_LBUTTONUP, 0, cardEdge}}, false},
        {"pressed outside, released on the card", {{WM_LBUTTONDOWN, MK_LBUTTON, outside}, {WM_LBUTTONUP, 0, onCard}},
         false},
        {"release without a press", {{WM_LBUTTONUP, 0, outside}}, false},
        {"other keys", {{WM_KEYDOWN, VK_SPACE, none}, {WM_KEYDOWN, 'A', none}, {WM_KEYDOWN, VK_TAB, none}}, false},
    };
    // Opening a window is slow under Wine, so the cases that leave it open share one window, ahead of
    // the first case that closes it; every other closing case has a window of its own.
    std::vector<std::vector<const Case*>> sessions(1);
    for (const Case& c : cases) {
        if (!c.closes) sessions[0].push_back(&c);
    }
    for (const Case& c : cases) {
        if (!c.closes) continue;
        // A new window is needed only when the last session already ends in a closing case. Esc
        // therefore joins the five cases that leave the window open, and the other five closing
        // cases get one each: six windows for eleven cases.
        if (sessions.back().empty() || sessions.back().back()->closes) sessions.emplace_back();
        sessions.back().push_back(&c);
    }
    test::TestOwner owner(900, 640);
    test::ScriptWindow script;
    for (const std::vector<const Case*>& session : sessions) {
        std::vector<int> openAfter(session.size(), -1);  // -1: the case never ran
        // Each step first records what the previous case did to the window, then posts the inputs
        // of its own case and queues the next step behind them. One step more than there are cases
        // runs, to record the last one.
        std::function<void(size_t)> run = [&](size_t index) {
            const HWND help = OpenHelp();
            if (index > 0) openAfter[index - 1] = help != nullptr ? 1 : 0;
            if (help == nullptr) return;
            if (index == session.size()) {
                // Closed here when it stayed open, so that a failing case cannot hang the program.
                PostMessageW(help, WM_CLOSE, 0, 0);
                return;
            }
            const ShortcutHelpLayout layout = HelpLayout(help);
            for (const Input& input : session[index]->inputs) {
                PostMessageW(help, input.message, input.wParam, input.point ? input.point(layout) : 0);
            }
            // The index is captured by value because this call has returned before the step runs.
            // The function itself is captured by reference, so it must live until no step is
            // pending.
            script.Post([&run, index] { run(index + 1); });
        };
        script.Post([&run] { run(0); });
        ShortcutHelpWindow help;
        RunShortcutHelp(help, owner.Get(), false, kTestAccent);
        // The step queued after a closing case runs once the loop has returned, and finds no window.
        test::PumpUntil([&] { return script.Pending() == 0; }, 2000);
        // A case that never ran still holds -1, which equals neither 0 nor 1, so it fails here
        // too.
        for (size_t i = 0; i < session.size(); ++i) {
            EXPECT_EQ(openAfter[i], session[i]->closes ? 0 : 1) << session[i]->name;
        }
        EXPECT_TRUE(IsWindowEnabled(owner.Get()));
    }
}

TEST_F(ShortcutHelpTest, KeysScrollBy80DipAndAWheelNotchBy60WithinTheMaximum) {
    // A window too low for the card, so that the list scrolls.
    test::TestOwner owner(1000, 520);
    test::ScriptWindow script;
    struct Step {
        const char* name;
        UINT message;
        WPARAM wParam;
        // Gives the scroll position expected after the step, not the change. The first argument is
        // the window's scale and the second its largest scroll, both known only once the window is
        // open.
        std::function<float(float step, float max)> expected;
    };
    // The steps build on each other, so their order matters. In DIP the position goes 0, 80, 160,
    // 80, 140, 80, 0, and is then pushed against both ends to check that it stops there.
    const std::vector<Step> steps = {
        {"Page Down", WM_KEYDOWN, VK_NEXT, [](float s, float) { return 80 * s; }},
        {"Down", WM_KEYDOWN, VK_DOWN, [](float s, float) { return 160 * s; }},
        {"Page Up", WM_KEYDOWN, VK_PRIOR, [](float s, float) { return 80 * s; }},
        {"wheel down a notch", WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)),
         [](float s, float) { return 140 * s; }},
        {"wheel up a notch", WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), [](float s, float) { return 80 * s; }},
        {"Up", WM_KEYDOWN, VK_UP, [](float, float) { return 0.0f; }},
        {"Up at the top", WM_KEYDOWN, VK_UP, [](float, float) { return 0.0f; }},
        {"wheel up at the top", WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), [](float, float) { return 0.0f; }},
        {"End", WM_KEYDOWN, VK_END, [](float, float max) { return max; }},
        {"Page Down at the end", WM_KEYDOWN, VK_NEXT, [](float, float max) { return max; }},
        {"wheel down at the end", WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-3 * WHEEL_DELTA)),
         [](float, float max) { return max; }},
        {"Home", WM_KEYDOWN, VK_HOME, [](float, float) { return 0.0f; }},
    };
    ShortcutHelpWindow help;
    std::vector<float> seen;
    float scale = 0;
    float maxScroll = 0;
    std::function<void(size_t)> run = [&](size_t index) {
        const HWND window = OpenHelp();
        if (window == nullptr) return;
        if (index > 0) seen.push_back(help.scroll);
        if (index == steps.size()) {
            PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 1);
            return;
        }
        if (index == 0) {
            scale = help.scale;
            maxScroll = HelpLayout(window).maxScroll;
        }
        // A wheel message carries its point in screen coordinates, unlike the other mouse
        // messages, so the client point is converted.
        POINT centre{200, 200};
        ClientToScreen(window, &centre);
        PostMessageW(window, steps[index].message, steps[index].wParam,
                     steps[index].message == WM_MOUSEWHEEL ? MAKELPARAM(centre.x, centre.y) : 1);
        script.Post([&run, index] { run(index + 1); });
    };
    script.Post([&run] { run(0); });
    RunShortcutHelp(help, owner.Get(), false, kTestAccent);

    ASSERT_EQ(seen.size(), steps.size());
    // If the range were short, the early steps would stop at the end and their expected values
    // would be wrong. At scale 1 the card is 520 - 32 = 488 high and the view 488 - 126 = 362, so
    // the range is 712 - 362 = 350.
    ASSERT_GT(maxScroll, 300 * scale) << "the list must scroll well past three steps";
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_FLOAT_EQ(seen[i], steps[i].expected(scale, maxScroll)) << steps[i].name;
    }
}

TEST_F(ShortcutHelpTest, TheCloseButtonIsHoveredOnlyWhileThePointerIsOnIt) {
    test::TestOwner owner(900, 640);
    test::ScriptWindow script;
    ShortcutHelpWindow help;
    std::vector<LPARAM> points;
    std::vector<bool> hovered;
    std::function<void(size_t)> run = [&](size_t index) {
        const HWND window = OpenHelp();
        if (window == nullptr) return;
        if (index == 0) {
            const ShortcutHelpLayout l = HelpLayout(window);
            // The points alternate between on and off the button, so the flag has to change both
            // ways. The third is the bottom right corner: at whole coordinates it lies exactly on
            // the edges, and it still counts as on the button.
            points = {
                PointOf(std::ceil(l.closeButton.left) + 1, std::ceil(l.closeButton.top) + 1),
                PointOf(l.closeButton.left - 2, l.closeButton.top + 4),
                PointOf(std::floor(l.closeButton.right), std::floor(l.closeButton.bottom)),
                PointOf(l.card.left + 30, l.card.top + 30),
            };
        } else {
            hovered.push_back(help.closeHovered);
        }
        if (index == points.size()) {
            PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 1);
            return;
        }
        PostMessageW(window, WM_MOUSEMOVE, 0, points[index]);
        script.Post([&run, index] { run(index + 1); });
    };
    script.Post([&run] { run(0); });
    RunShortcutHelp(help, owner.Get(), false, kTestAccent);
    // Comparing the whole list also fails when a step was skipped, since the list would then be
    // shorter.
    EXPECT_EQ(hovered, (std::vector<bool>{true, false, true, false}));
}

// A thread timer, killed when it goes out of scope.
struct ThreadTimer {
    UINT_PTR id = 0;
    // With no window given, the system picks the id and the timer message goes to this thread's
    // queue, so the procedure runs from whichever loop is dispatching at the time, the help's own
    // included.
    ThreadTimer(UINT milliseconds, TIMERPROC procedure) : id(SetTimer(nullptr, 0, milliseconds, procedure)) {}
    ~ThreadTimer() {
        if (id != 0) KillTimer(nullptr, id);
    }
};

// Timer procedures are plain functions that cannot capture anything, so they report through these
// globals. Each is reset before the run that uses it.
bool g_guardFired = false;
int g_destroyed = 0;

// Runs the window over the owner; only a loop that never ends meets the guard, which then ends it
// through the quit message (taken out of the queue again afterwards). False when the guard fired.
bool RunEndsByItself(ShortcutHelpWindow& help, HWND owner) {
    g_guardFired = false;
    {
        // The inner block ends the guard's life before the queue is emptied, so it cannot fire
        // later and post a quit message into another test.
        const ThreadTimer guard(10000, [](HWND, UINT, UINT_PTR id, DWORD) {
            // A timer repeats until it is killed, so this comes first to let the guard fire only
            // once.
            KillTimer(nullptr, id);
            g_guardFired = true;
            PostQuitMessage(0);
        });
        RunShortcutHelp(help, owner, false, kTestAccent);
    }
    MSG message{};
    // A quit message left in the queue would end the loop of the next window as soon as it
    // started.
    while (PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    return !g_guardFired;
}

TEST_F(ShortcutHelpTest, DestroyingTheWindowFromOutsideEndsItsLoop) {
    test::TestOwner owner(900, 640);
    g_destroyed = 0;
    // The destruction comes from a timer that the help's own loop dispatches, as another part of the
    // program destroying the window would.
    const ThreadTimer destroyer(20, [](HWND, UINT, UINT_PTR id, DWORD) {
        // The timer may fire before the window is visible. It then does nothing and tries again 20
        // ms later; once the window is found the timer is killed, so the count ends at exactly 1.
        if (const HWND help = OpenHelp()) {
            KillTimer(nullptr, id);
            ++g_destroyed;
            DestroyWindow(help);
        }
    });
    ShortcutHelpWindow help;
    EXPECT_TRUE(RunEndsByItself(help, owner.Get())) << "the loop went on after its window was destroyed";
    EXPECT_EQ(g_destroyed, 1);
    // The flag is set although nobody asked the window to close, and the loop must end all the
    // same.
    EXPECT_TRUE(help.closeRequested);
    EXPECT_TRUE(IsWindowEnabled(owner.Get()));
    EXPECT_EQ(ModalLoopDepth(owner.Get()), 0);
}

TEST_F(ShortcutHelpTest, DestroyingTheOwnerEndsTheLoopWithTheOwnedWindow) {
    test::TestOwner owner(900, 640);
    test::ScriptWindow script;
    const HWND ownerWindow = owner.Get();
    script.Post([&] {
        // Windows destroys owned windows together with their owner, so the help goes without
        // having received a close request of its own.
        if (OpenHelp() != nullptr) DestroyWindow(ownerWindow);
    });
    ShortcutHelpWindow help;
    EXPECT_TRUE(RunEndsByItself(help, ownerWindow));
    EXPECT_FALSE(IsWindow(ownerWindow));
    EXPECT_EQ(OpenHelp(), nullptr);
    // The count must return to 0 for this handle even though its window no longer exists.
    EXPECT_EQ(ModalLoopDepth(ownerWindow), 0);
}

TEST_F(ShortcutHelpTest, AnOwnerCloseRequestWaitsUntilTheWindowHasReturned) {
    test::TestOwner owner(900, 640);
    test::ScriptWindow script;
    bool aliveWhileOpen = false;
    script.Post([&] {
        PostMessageW(owner.Get(), WM_CLOSE, 0, 0);
        // Queued from inside the first step so that it comes after the close request. The owner
        // has had its chance to act on the request by the time its life is checked and Escape is
        // posted.
        script.Post([&] {
            aliveWhileOpen = IsWindow(owner.Get()) != FALSE;
            if (const HWND help = OpenHelp()) PostMessageW(help, WM_KEYDOWN, VK_ESCAPE, 1);
        });
    });
    ShowShortcutHelp(owner.Get(), false, kTestAccent);
    EXPECT_TRUE(aliveWhileOpen);
    EXPECT_TRUE(IsWindow(owner.Get())) << "the caller still runs when the window returned";
    // The request was held back and not dropped: it takes effect once messages are pumped again
    // after the return.
    EXPECT_TRUE(test::PumpUntil([&] { return !IsWindow(owner.Get()); }, 5000)) << "then the close is carried out";
}

TEST_F(ShortcutHelpTest, QuitClosesTheWindowAndReachesTheMainLoop) {
    test::TestOwner owner(900, 640);
    test::ScriptWindow script;
    bool shown = false;
    script.Post([&] {
        shown = OpenHelp() != nullptr;
        PostQuitMessage(5);
    });
    ShowShortcutHelp(owner.Get(), true, kTestAccent);
    EXPECT_TRUE(shown);
    EXPECT_EQ(OpenHelp(), nullptr);
    EXPECT_TRUE(IsWindowEnabled(owner.Get()));
    MSG message{};
    // The help's loop ends on the quit message but must pass it on with its exit code, here 5, or
    // the program's main loop would never learn of it. Taking it out of the queue also keeps it
    // from later tests.
    ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(message.wParam, 5u);
}

}  // namespace
}  // namespace quorl::ui
