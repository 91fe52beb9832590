// The confirm dialog: the prepared request, its texts and focus order, the geometry and hit test,
// one drawn frame read back, and the real window driven by messages posted into its own loop
// (keys, clicks, the non-client hit test, the clipboard, and the owner's close request waiting for
// the dialog).

#include "ui/popups/confirm_dialog.h"

#include "ui/graphics/window_dpi.h"
#include "core/ui_language.h"
#include "tests/support/render_harness.h"
#include "tests/ui/modal_test_windows.h"
#include "common/modal_loops.h"
#include "ui/graphics/text_formats.h"
#include "ui/graphics/theme.h"
#include "tests/support/frame_colours.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorl::ui {
namespace {

using quorl::test::kTestAccent;

class ConfirmDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The thread's Direct3D device lives while any compositor holds it; one kept for the whole
        // suite spares every dialog the device creation, which is slow under Wine.
        keeper_ = std::make_unique<test::RenderWindow>(8, 8);
    }
    static void TearDownTestSuite() { keeper_.reset(); }
    // Expected texts such as OK, Cancel and 2 more are English, so the language is fixed before
    // each test, whatever the system's language is.
    void SetUp() override { InitUiLanguage(GetModuleHandleW(nullptr), L"en-US"); }
    test::ComApartment com_;
    static inline std::unique_ptr<test::RenderWindow> keeper_;
};

// The smallest useful request. The labels stay empty, so preparing it fills in OK and Cancel, and
// Enter answers with the primary button.
ConfirmDialogSpec QuestionSpec() {
    ConfirmDialogSpec spec;
    spec.title = L"Move to Recycle Bin?";
    spec.message = L"The item will be moved to the Recycle Bin.";
    return spec;
}

// Names count from 0: Lines(6) ends in file5.txt, which is element 5.
std::vector<std::wstring> Lines(int count) {
    std::vector<std::wstring> lines;
    for (int i = 0; i < count; ++i) lines.push_back(L"C:\\Users\\me\\Documents\\file" + std::to_wstring(i) + L".txt");
    return lines;
}

// Preparing works on a copy and leaves the caller's request alone. The long-path prefix goes from
// message, footnote and detail lines, with the UNC form turned back into a plain double backslash,
// but the title keeps it. Trimming removes spaces and line feeds from the end and stops at the
// first other character, so a carriage return survives.
TEST_F(ConfirmDialogTest, PreparingMakesPathsPlainFillsTheLabelsAndTrimsTheMessageEnd) {
    struct Case {
        const char* name;
        std::wstring message;
        std::wstring expected;
    } cases[] = {
        {"line feeds and spaces", L"Delete it?\n\n  ", L"Delete it?"},
        {"carriage return stops", L"Delete it?\r\n", L"Delete it?\r"},
        {"inner breaks kept", L"One\n\nTwo \n", L"One\n\nTwo"},
        {"long path", L"Open \\\\?\\C:\\data\\a.txt?", L"Open C:\\data\\a.txt?"},
        {"only blanks", L" \n \n", L""},
    };
    for (const Case& c : cases) {
        ConfirmDialogSpec spec;
        spec.title = L"\\\\?\\C:\\title";
        spec.message = c.message;
        spec.footnote = L"\\\\?\\UNC\\srv\\share\\x";
        spec.detail_lines = {L"\\\\?\\D:\\a", L"E:\\b"};
        const ConfirmDialogSpec prepared = PrepareConfirmSpec(spec);
        EXPECT_EQ(prepared.message, c.expected) << c.name;
        EXPECT_EQ(prepared.title, spec.title) << "the title is left as it is";
        EXPECT_EQ(prepared.footnote, L"\\\\srv\\share\\x");
        EXPECT_EQ(prepared.detail_lines, (std::vector<std::wstring>{L"D:\\a", L"E:\\b"}));
        EXPECT_EQ(prepared.primary_label, L"OK");
        EXPECT_EQ(prepared.secondary_label, L"Cancel");
    }
    // Labels that the caller set must not be replaced by the defaults.
    ConfirmDialogSpec labelled = QuestionSpec();
    labelled.primary_label = L"Delete";
    labelled.secondary_label = L"Keep";
    EXPECT_EQ(PrepareConfirmSpec(labelled).primary_label, L"Delete");
    EXPECT_EQ(PrepareConfirmSpec(labelled).secondary_label, L"Keep");
}

// At most five rows show. Up to five lines each have their own; from six on, four lines show and
// the fifth row counts the rest: 6 - 4 gives 2 more and 7 - 4 gives 3 more. The copied text isn't
// shortened in this way.
TEST_F(ConfirmDialogTest, DetailRowsEndInAMoreRowAndTheCopyHoldsEveryLine) {
    struct Case {
        int lines;
        size_t rows;
        std::wstring last;
    } cases[] = {{0, 0, L""}, {5, 5, L"C:\\Users\\me\\Documents\\file4.txt"}, {6, 5, L"2 more"}, {7, 5, L"3 more"}};
    for (const Case& c : cases) {
        ConfirmDialogSpec spec = QuestionSpec();
        spec.detail_lines = Lines(c.lines);
        const std::vector<std::wstring> shown = ConfirmDisplayLines(spec);
        ASSERT_EQ(shown.size(), c.rows) << c.lines << " lines";
        // With no detail lines there are no rows, and back() on an empty vector is undefined.
        if (c.rows > 0) {
            EXPECT_EQ(shown.back(), c.last) << c.lines << " lines";
        }
    }

    ConfirmDialogSpec spec = QuestionSpec();
    spec.detail_lines = Lines(6);
    spec.footnote = L"It can be restored.";
    // Title and message are separated by an empty line, each detail line is indented by two
    // spaces, and the footnote follows after another empty line. Line ends are carriage return and
    // line feed, as the clipboard's text format expects.
    std::wstring expected = spec.title + L"\r\n\r\n" + spec.message;
    for (const std::wstring& line : spec.detail_lines) expected += L"\r\n  " + line;
    expected += L"\r\n\r\nIt can be restored.";
    EXPECT_EQ(ConfirmCopyText(spec), expected);
    // Parts that are empty leave no separators behind, so a bare title is copied as it is.
    ConfirmDialogSpec bare;
    bare.title = L"Title";
    EXPECT_EQ(ConfirmCopyText(bare), L"Title");
}

// default_button is 1 for primary, 0 for secondary and 2 for the alternate; 2 without an alternate
// label, and unknown values such as 7, fall back to the secondary button. The ring is visible from
// the start unless the primary button has the focus.
TEST_F(ConfirmDialogTest, InitialFocusAndFocusOrderFollowTheDefaultButtonAndTheAlternate) {
    struct Case {
        const char* name;
        uint32_t defaultButton;
        bool alternate;
        uint32_t focused;
        bool ring;
    } cases[] = {
        {"primary", 1, false, kConfirmPrimary, false},    {"secondary", 0, false, kConfirmSecondary, true},
        {"two, no alternate", 2, false, kConfirmSecondary, true},
        {"two with alternate", 2, true, kConfirmAlternate, true},
        {"other value", 7, true, kConfirmSecondary, true},
    };
    for (const Case& c : cases) {
        ConfirmDialogSpec spec = QuestionSpec();
        spec.default_button = c.defaultButton;
        if (c.alternate) spec.alternate_label = L"Save a copy";
        const ConfirmDialogVisual visual = ConfirmInitialVisual(spec);
        EXPECT_EQ(visual.focused, c.focused) << c.name;
        EXPECT_EQ(visual.focus_visible, c.ring) << c.name;
        EXPECT_EQ(visual.hovered, 0u);
        EXPECT_EQ(visual.pressed, 0u);
        // The focus order is secondary, alternate if there is one, then primary, which is the
        // order of the buttons from left to right.
        EXPECT_EQ(ConfirmFocusOrder(spec), c.alternate ? (std::vector<uint32_t>{2, 4, 1}) : (std::vector<uint32_t>{2, 1}))
            << c.name;
    }
}

// A compositor on a real window for measuring and drawing, with the painter bound to it.
struct Canvas {
    // Declared first, so it is built before the painter and the formats that use its compositor
    // and factory, and destroyed after them.
    test::RenderWindow window{600, 700};
    fluent::Painter painter;
    ConfirmDialogFormats formats;
    Canvas() {
        painter.Attach(&window.Compositor());
        // Everything is measured at scale 1, so layout numbers and pixels are the same in these
        // tests.
        painter.SetScale(1.0f);
        formats.Create(window.Compositor().dwriteFactory.Get(), 1.0f);
    }
    IDWriteFactory* Factory() { return window.Compositor().dwriteFactory.Get(); }
    // Expects a request that has been through PrepareConfirmSpec; a raw one would be measured with
    // empty labels and untrimmed text.
    ConfirmDialogLayout Layout(const ConfirmDialogSpec& prepared) {
        return ComputeConfirmLayout(prepared, painter, Factory(), formats, 1.0f);
    }
    // Rounded up to whole pixels. The column passed in is the dialog's width less 104, which is
    // what the icon and the margins take.
    float MessageHeight(const std::wstring& message, float column) {
        return std::ceil(MeasureWrappedTextHeight(Factory(), formats.body.Get(), message, column));
    }
};

// The message decides the width: starting at 420, the dialog grows by 20 until the message fits in
// four lines or 540 is reached. Button labels can push it further, since they can't wrap.
TEST_F(ConfirmDialogTest, TheLayoutIs420WideAndWidensIn20StepsUpTo540ForLongMessages) {
    Canvas canvas;
    ASSERT_TRUE(canvas.window.Ready());
    ASSERT_TRUE(canvas.formats.body);
    // One letter in a column far too wide to wrap gives the height of a single line.
    const float line = std::ceil(MeasureWrappedTextHeight(canvas.Factory(), canvas.formats.body.Get(), L"A", 1000));
    // Half a pixel of slack, so that rounding in the measured heights doesn't turn four lines into
    // more than four.
    const float fourLines = 4 * line + 0.5f;

    const ConfirmDialogLayout shortLayout = canvas.Layout(PrepareConfirmSpec(QuestionSpec()));
    EXPECT_EQ(shortLayout.width, 420.0f);

    // The shortest message that needs more than four lines in the 420 dialog's text column.
    std::wstring fiveLines;
    while (canvas.MessageHeight(fiveLines, 420 - 104) <= fourLines) fiveLines += L"word ";
    // Ends the text in a word. A trailing space would be trimmed when the request is prepared, and
    // the text measured here would no longer be the text laid out.
    fiveLines += L"end";
    ConfirmDialogSpec spec = QuestionSpec();
    spec.message = fiveLines;
    const ConfirmDialogLayout wide = canvas.Layout(PrepareConfirmSpec(spec));
    EXPECT_GT(wide.width, 420.0f);
    EXPECT_LE(wide.width, 540.0f);
    // The growth beyond 420 must be a whole number of steps.
    EXPECT_EQ(std::fmod(wide.width - 420.0f, 20.0f), 0.0f) << wide.width;
    EXPECT_LE(canvas.MessageHeight(spec.message, wide.width - 104), fourLines) << "fits in four lines";
    // One step narrower must not fit. Together with the line before, this shows that widening
    // stopped at the first width that works, not at some later one.
    EXPECT_GT(canvas.MessageHeight(spec.message, wide.width - 20 - 104), fourLines) << "the first width that fits";

    spec.message.clear();
    // About 1760 characters, far more than four lines even at the full width.
    for (int i = 0; i < 80; ++i) spec.message += L"a much longer message ";
    EXPECT_EQ(canvas.Layout(PrepareConfirmSpec(spec)).width, 540.0f) << "beyond the limit it wraps";

    ConfirmDialogSpec labels = QuestionSpec();
    labels.primary_label = L"Replace every file in the destination folder with this one";
    labels.secondary_label = L"Skip every file that already exists in the destination";
    labels.alternate_label = L"Keep both files by renaming the new ones";
    const ConfirmDialogLayout buttons = canvas.Layout(PrepareConfirmSpec(labels));
    EXPECT_GT(buttons.width, 540.0f) << "long labels are not bound by the limit";
    // The secondary button is the leftmost, so its left edge on the 24-pixel margin means that the
    // row of buttons alone sets the width.
    EXPECT_EQ(buttons.secondary_rect.left, 24.0f) << "the buttons fill the row from the right";
}

// The expected numbers are pixels at scale 1. From top to bottom, detail rows start 14 below the
// message and are 36 high each, the footer starts 24 below them, and the dialog ends with the
// footer. The buttons are placed from the right margin of 24 leftwards, 8 apart.
TEST_F(ConfirmDialogTest, TheLayoutPlacesTitleRowsFooterAndButtonsAndTheHitTestFindsThem) {
    Canvas canvas;
    ASSERT_TRUE(canvas.window.Ready());
    ConfirmDialogSpec spec = QuestionSpec();
    // Six lines give five rows, four lines and the counting row, so the list is 5 * 36 = 180 high.
    spec.detail_lines = Lines(6);
    spec.alternate_label = L"Other";
    const ConfirmDialogLayout layout = canvas.Layout(PrepareConfirmSpec(spec));
    EXPECT_EQ(layout.caption_height, 36.0f);
    EXPECT_EQ(layout.close_button.left, layout.width - 46);
    EXPECT_EQ(layout.icon.left, 24.0f);
    // With a bottom of 68 and a centre of 48, the icon spans 28 to 68, which is why a title of one
    // line has its middle at 48.
    EXPECT_EQ(layout.icon.bottom, 68.0f);
    EXPECT_FLOAT_EQ((layout.title_rect.top + layout.title_rect.bottom) / 2, 48.0f) << "one line centred on the icon";
    ASSERT_EQ(layout.detail_rows.size(), 5u);
    EXPECT_EQ(layout.detail_rect.top, layout.message_rect.bottom + 14);
    EXPECT_EQ(layout.detail_rect.bottom - layout.detail_rect.top, 5 * 36.0f);
    EXPECT_EQ(layout.footer_rect.top, layout.detail_rect.bottom + 24);
    EXPECT_EQ(layout.height, std::ceil(layout.footer_rect.bottom));
    EXPECT_EQ(layout.primary_rect.right, layout.width - 24);
    EXPECT_EQ(layout.alternate_rect.right, layout.primary_rect.left - 8);
    EXPECT_EQ(layout.secondary_rect.right, layout.alternate_rect.left - 8);

    const auto centre = [](const D2D1_RECT_F& r) { return D2D1_POINT_2F{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };
    // The alternate flag is passed separately from the layout: without it the hit test must ignore
    // the alternate rectangle even though the layout still holds one. Edges are half-open, so the
    // left edge belongs to the button and the right edge doesn't.
    struct Case {
        const char* name;
        D2D1_POINT_2F point;
        bool alternate;
        uint32_t expected;
    } cases[] = {
        {"close", centre(layout.close_button), true, kConfirmClose},
        {"primary", centre(layout.primary_rect), true, kConfirmPrimary},
        {"alternate", centre(layout.alternate_rect), true, kConfirmAlternate},
        {"alternate absent", centre(layout.alternate_rect), false, kConfirmNone},
        {"secondary", centre(layout.secondary_rect), true, kConfirmSecondary},
        {"primary right edge", {layout.primary_rect.right, centre(layout.primary_rect).y}, true, kConfirmNone},
        {"primary left edge", {layout.primary_rect.left, centre(layout.primary_rect).y}, true, kConfirmPrimary},
        {"message", centre(layout.message_rect), true, kConfirmNone},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConfirmHitTest(layout, c.alternate, c.point.x, c.point.y), c.expected) << c.name;
    }

    // Without a message the footer follows the lower of icon and title: 10 below it plus the usual
    // 24 above the footer.
    ConfirmDialogSpec empty = QuestionSpec();
    empty.message.clear();
    const ConfirmDialogLayout noMessage = canvas.Layout(PrepareConfirmSpec(empty));
    EXPECT_EQ(noMessage.footer_rect.top, std::max(noMessage.icon.bottom, noMessage.title_rect.bottom) + 10 + 24)
        << "an empty message leaves no gap";
}

// One frame of the dialog drawn into the canvas and read back.
test::Pixels DrawDialog(Canvas& canvas, const ConfirmDialogSpec& prepared, const ConfirmDialogLayout& layout,
                        const ConfirmDialogVisual& visual, const Theme& theme) {
    // The client area is made exactly the size of the layout, so a layout coordinate can be used
    // directly as a pixel coordinate in the picture read back.
    canvas.window.ResizeClient(static_cast<int>(layout.width), static_cast<int>(layout.height));
    const HRESULT drawn = canvas.window.Draw([&](ID2D1DeviceContext*) {
        canvas.painter.Attach(&canvas.window.Compositor());
        canvas.painter.SetScale(1.0f);
        canvas.painter.BeginFrame(theme, false);
        // Fills the whole area first, so translucent parts such as the icon's plate blend with a
        // known colour.
        canvas.painter.FillRoundedRect(D2D1_RECT_F{0, 0, layout.width, layout.height}, 0, theme.background);
        DrawConfirmDialog(canvas.window.Compositor(), canvas.painter, theme, prepared, layout, canvas.formats, visual,
                          false, false);
    });
    // EXPECT rather than ASSERT, because ASSERT returns without a value and can't be used in a
    // function that returns one. Callers check the pixels for being empty instead.
    EXPECT_EQ(drawn, S_OK);
    return canvas.window.ReadBack();
}

using quorl::test::ToRgb;

// Ordinary blending of a colour over an opaque one: with alpha 0.12, each channel is 12 percent of
// the top colour and 88 percent of the one below.
D2D1_COLOR_F Over(const D2D1_COLOR_F& top, float alpha, const D2D1_COLOR_F& under) {
    return D2D1_COLOR_F{top.r * alpha + under.r * (1 - alpha), top.g * alpha + under.g * (1 - alpha),
                        top.b * alpha + under.b * (1 - alpha), 1};
}

// The pixels of a rectangle, row by row.
std::vector<uint32_t> Region(const test::Pixels& pixels, const D2D1_RECT_F& r) {
    // Coordinates are cut to whole pixels, and right and bottom are exclusive. The fixed order
    // makes two regions of equal size comparable with a plain vector comparison.
    std::vector<uint32_t> out;
    for (int y = static_cast<int>(r.top); y < static_cast<int>(r.bottom); ++y) {
        for (int x = static_cast<int>(r.left); x < static_cast<int>(r.right); ++x) out.push_back(test::Rgb(pixels.At(x, y)));
    }
    return out;
}

// Draws the same layout several times and changes one property at a time, so that a difference in
// the pixels can be put down to that property.
TEST_F(ConfirmDialogTest, ADestructiveRequestShowsTheDangerButtonAndTheWarningGlyphOnADangerPlate) {
    Canvas canvas;
    ASSERT_TRUE(canvas.window.Ready());
    const Theme theme = BuildTheme(false, kTestAccent);
    ConfirmDialogSpec spec = QuestionSpec();
    spec.destructive = true;
    spec.primary_label = L"Delete";
    const ConfirmDialogSpec prepared = PrepareConfirmSpec(spec);
    const ConfirmDialogLayout layout = canvas.Layout(prepared);
    const test::Pixels pixels = DrawDialog(canvas, prepared, layout, ConfirmInitialVisual(prepared), theme);
    ASSERT_FALSE(pixels.Empty());

    const int buttonY = static_cast<int>((layout.primary_rect.top + layout.primary_rect.bottom) / 2);
    // Read on the button's middle row, 6 pixels in from its left edge, to get the fill and not the
    // label.
    EXPECT_TRUE(test::NearRgb(pixels.At(static_cast<int>(layout.primary_rect.left) + 6, buttonY), ToRgb(theme.danger), 6))
        << std::hex << pixels.At(static_cast<int>(layout.primary_rect.left) + 6, buttonY);
    const int plateY = static_cast<int>((layout.icon.top + layout.icon.bottom) / 2);
    // The plate isn't a theme colour of its own but the danger colour at 12 percent over the
    // background, so the expected value is blended here in the same way.
    EXPECT_TRUE(test::NearRgb(pixels.At(static_cast<int>(layout.icon.left) + 3, plateY),
                              ToRgb(Over(theme.danger, 0.12f, theme.background)), 3))
        << std::hex << pixels.At(static_cast<int>(layout.icon.left) + 3, plateY);
    const std::vector<uint32_t> icon = Region(pixels, layout.icon);
    // The wide tolerance of 40 also counts smoothed edge pixels of the thin glyph. The pale plate
    // is too far from the danger colour to be counted.
    const int glyphPixels = static_cast<int>(std::count_if(icon.begin(), icon.end(), [&](uint32_t p) {
        return test::NearRgb(p, ToRgb(theme.danger), 40);
    }));
    EXPECT_GT(glyphPixels, 10) << "a glyph in the danger colour";

    ConfirmDialogSpec named = prepared;
    // Naming the glyph explicitly must give the very same pixels as the default. The second glyph
    // then has to differ, which proves that icon_glyph is used at all and that the comparison can
    // fail.
    named.icon_glyph = L"\uE7BA";
    EXPECT_EQ(Region(DrawDialog(canvas, named, layout, ConfirmInitialVisual(named), theme), layout.icon), icon)
        << "the danger tone's glyph is U+E7BA";
    named.icon_glyph = L"\uE946";
    EXPECT_NE(Region(DrawDialog(canvas, named, layout, ConfirmInitialVisual(named), theme), layout.icon), icon);

    // Label and layout stay the same, so the button is read at the same pixel and its colour alone
    // should change.
    ConfirmDialogSpec plain = prepared;
    plain.destructive = false;
    const test::Pixels question = DrawDialog(canvas, plain, layout, ConfirmInitialVisual(plain), theme);
    EXPECT_TRUE(test::NearRgb(question.At(static_cast<int>(layout.primary_rect.left) + 6, buttonY), ToRgb(theme.accent), 6))
        << "an ordinary primary button is accent-filled";
}

// Two frames that differ in focus_visible alone are compared pixel by pixel; what differs is the
// ring. This needs no knowledge of the ring's colour or thickness.
TEST_F(ConfirmDialogTest, TheFocusRingOfASecondaryDefaultIsDrawnAroundThatButtonOnly) {
    Canvas canvas;
    ASSERT_TRUE(canvas.window.Ready());
    const Theme theme = BuildTheme(false, kTestAccent);
    ConfirmDialogSpec spec = QuestionSpec();
    spec.default_button = 0;
    const ConfirmDialogSpec prepared = PrepareConfirmSpec(spec);
    const ConfirmDialogLayout layout = canvas.Layout(prepared);
    const ConfirmDialogVisual ring = ConfirmInitialVisual(prepared);
    ASSERT_TRUE(ring.focus_visible);
    ConfirmDialogVisual none = ring;
    none.focus_visible = false;
    const test::Pixels with = DrawDialog(canvas, prepared, layout, ring, theme);
    const test::Pixels without = DrawDialog(canvas, prepared, layout, none, theme);
    ASSERT_FALSE(with.Empty());
    int inside = 0;
    int outside = 0;
    const D2D1_RECT_F& b = layout.secondary_rect;
    for (int y = 0; y < with.height; ++y) {
        for (int x = 0; x < with.width; ++x) {
            if (with.At(x, y) == without.At(x, y)) continue;
            // Allows 5 pixels around the button, as the ring is drawn outside its edge. A
            // difference further away means that something else reacted to the focus.
            const bool aroundButton = x >= b.left - 5 && x < b.right + 5 && y >= b.top - 5 && y < b.bottom + 5;
            ++(aroundButton ? inside : outside);
        }
    }
    EXPECT_GT(inside, 20) << "a ring around the secondary button";
    EXPECT_EQ(outside, 0);
}

// The dialog window of this thread, once it is open.
HWND OpenDialog() {
    // Searches this thread's top-level windows and takes the first visible one of the dialog's
    // class. A dialog that has been created but not shown yet counts as not open, so a null result
    // means there is nothing to send keys to.
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM context) -> BOOL {
            wchar_t name[64]{};
            GetClassNameW(window, name, 64);
            if (std::wstring(name) != kConfirmWindowClass || !IsWindowVisible(window)) return TRUE;
            *reinterpret_cast<HWND*>(context) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

void PostKey(HWND window, WPARAM key, bool repeat = false) {
    // Bit 30 of a key-down's lParam says that the key was already down, which marks an
    // auto-repeat; the 1 in the low word is the repeat count. The message is posted so that it
    // passes through the dialog's loop like a real key.
    PostMessageW(window, WM_KEYDOWN, key, repeat ? (LPARAM{1} << 30) | 1 : 1);
}

// One key press of a test case, with shift held for the length of that press.
struct Key {
    WPARAM key;
    bool shift = false;
    bool repeat = false;  // an auto-repeated key-down
};

// The arrows and Tab move through secondary, alternate and primary, and Tab wraps from the last to
// the first. Enter and Space answer with the focused button: 1 for primary, 0 for secondary and 2
// for the alternate. Escape answers 0.
TEST_F(ConfirmDialogTest, KeysMoveTheFocusAndAnswerWithTheFocusedButton) {
    const Key enter{VK_RETURN};
    const Key tab{VK_TAB};
    struct Case {
        const char* name;
        uint32_t defaultButton;
        bool alternate;
        // In the rows with a repeated key, the keys that follow lead to a different answer than
        // the repeat would have given, so an accepted repeat shows up in the result.
        std::vector<Key> keys;
        int32_t expected;
    } cases[] = {
        {"enter answers OK", 1, false, {enter}, 1},
        {"space answers OK", 1, false, {{VK_SPACE}}, 1},
        {"escape cancels", 1, false, {{VK_ESCAPE}}, 0},
        {"secondary default", 0, false, {enter}, 0},
        {"tab to secondary", 1, false, {tab, enter}, 0},
        {"tab twice back", 1, false, {tab, tab, enter}, 1},
        {"left", 1, false, {{VK_LEFT}, enter}, 0},
        {"right", 0, false, {{VK_RIGHT}, enter}, 1},
        {"alternate default", 2, true, {enter}, 2},
        {"alternate, tab", 2, true, {tab, enter}, 1},
        {"alternate, tab tab", 2, true, {tab, tab, enter}, 0},
        {"alternate, round", 2, true, {tab, tab, tab, enter}, 2},
        {"alternate, shift tab", 2, true, {{VK_TAB, true}, enter}, 0},
        {"alternate, left", 2, true, {{VK_LEFT}, enter}, 0},
        {"alternate, right", 0, true, {{VK_RIGHT}, enter}, 2},
        {"repeated enter answers nothing", 1, false, {{VK_RETURN, false, true}, {VK_ESCAPE}}, 0},
        {"repeated space answers nothing", 0, true, {{VK_SPACE, false, true}, {VK_RIGHT}, enter}, 2},
        {"repeated escape answers nothing", 1, false, {{VK_ESCAPE, false, true}, enter}, 1},
    };
    for (const Case& c : cases) {
        test::TestOwner owner;
        test::ScriptWindow script;
        ConfirmDialogSpec spec = QuestionSpec();
        spec.default_button = c.defaultButton;
        if (c.alternate) spec.alternate_label = L"Other";
        int keysPosted = 0;
        bool leftOpen = false;
        // One key per step, each step queued by the one before after its key, so that every key is
        // handled before the next step runs (and a held Shift is let go only after its key).
        std::shared_ptr<test::HeldKeys> held;
        std::function<void(size_t)> step = [&](size_t index) {
            // Lets go of the Shift held for the previous key, which has been handled by now.
            held.reset();
            const HWND dialog = OpenDialog();
            if (index == c.keys.size()) {
                // Still open after the keys: closed here so that a failing case cannot hang the program.
                if (dialog != nullptr) {
                    leftOpen = true;
                    PostMessageW(dialog, WM_CLOSE, 0, 0);
                }
                return;
            }
            // The dialog closed before all keys were used; keysPosted stays short of the list and
            // makes the case fail below.
            if (dialog == nullptr) return;
            ++keysPosted;
            const Key& k = c.keys[index];
            if (k.shift) held = std::make_shared<test::HeldKeys>(std::initializer_list<int>{VK_SHIFT});
            PostKey(dialog, k.key, k.repeat);
            // step is captured by reference and calls itself again through the queue, so it must
            // stay alive until the queue is empty.
            script.Post([&step, index] { step(index + 1); });
        };
        script.Post([&step] { step(0); });
        const int32_t result = ShowConfirmDialog(owner.Get(), spec, false, kTestAccent);
        EXPECT_EQ(keysPosted, static_cast<int>(c.keys.size())) << c.name << ": the dialog closed too early";
        EXPECT_FALSE(leftOpen) << c.name << ": the last key did not answer";
        EXPECT_EQ(result, c.expected) << c.name;
        EXPECT_EQ(OpenDialog(), nullptr) << c.name;
        // The step queued after the answering key is still waiting when the dialog returns. It
        // refers to locals of this round, so it has to run before they go out of scope.
        test::PumpUntil([&] { return script.Pending() == 0; }, 2000);
    }
}

TEST_F(ConfirmDialogTest, TheOwnerIsDisabledWhileTheDialogIsOpenAndTheDialogIs420Wide) {
    test::TestOwner owner;
    test::ScriptWindow script;
    bool ownerDisabled = false;
    int width = 0;
    bool shown = false;
    script.Post([&] {
        const HWND dialog = OpenDialog();
        if (dialog == nullptr) return;
        shown = true;
        // The disabled owner is what makes the dialog modal: it gets no mouse or keyboard input
        // while the question is open.
        ownerDisabled = !IsWindowEnabled(owner.Get());
        RECT frame{};
        GetWindowRect(dialog, &frame);
        width = frame.right - frame.left;
        PostKey(dialog, VK_RETURN);
    });
    EXPECT_TRUE(Confirm(owner.Get(), QuestionSpec(), false, kTestAccent));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(ownerDisabled);
    const float scale = static_cast<float>(GetWindowDpi(owner.Get())) / 96.0f;
    // The width scales with the owner's DPI and is rounded up: at 144 DPI the scale is 1.5 and the
    // dialog is 630 wide.
    EXPECT_EQ(width, static_cast<int>(std::ceil(420 * scale)));
    // The owner has to be enabled again on return, or the main window would stay dead to input.
    EXPECT_TRUE(IsWindowEnabled(owner.Get()));

    // A second dialog over the same owner shows that Confirm turns a cancel into false, and that
    // the first one left nothing behind that blocks a new one.
    script.Post([&] {
        if (const HWND dialog = OpenDialog()) PostKey(dialog, VK_ESCAPE);
    });
    EXPECT_FALSE(Confirm(owner.Get(), QuestionSpec(), false, kTestAccent));
}

TEST_F(ConfirmDialogTest, ClicksAnswerOnlyWhenPressAndReleaseMeetOnOneButton) {
    struct Case {
        const char* name;
        bool closeButton;  // press on the close button instead of the primary
        bool releaseElsewhere;
        // -1 stands for no answer: the click must leave the dialog open, and the Escape that
        // follows closes it with 0.
        int32_t expected;
    } cases[] = {
        {"primary click", false, false, 1},
        {"close button", true, false, 0},
        {"released outside", false, true, -1},
    };
    for (const Case& c : cases) {
        test::TestOwner owner;
        test::ScriptWindow script;
        bool stillOpen = false;
        script.Post([&] {
            const HWND dialog = OpenDialog();
            if (dialog == nullptr) return;
            // The points are taken from the right and bottom edges of the client area. 23 and 18
            // are the middle of the close button, which is 46 wide in a caption 36 high. 34 and 30
            // lie 10 and 12 pixels inside the primary button's right and bottom edges.
            RECT client{};
            GetClientRect(dialog, &client);
            // The primary button ends 24 from the right and 18 above the bottom and is at least 96 by 32.
            const POINT press = c.closeButton ? POINT{client.right - 23, 18} : POINT{client.right - 34, client.bottom - 30};
            // The bottom left corner holds no button, so a release there must drop the press.
            const POINT release = c.releaseElsewhere ? POINT{10, client.bottom - 10} : press;
            PostMessageW(dialog, WM_MOUSEMOVE, 0, MAKELPARAM(press.x, press.y));
            PostMessageW(dialog, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(press.x, press.y));
            PostMessageW(dialog, WM_LBUTTONUP, 0, MAKELPARAM(release.x, release.y));
            // Queued after the three mouse messages, so it sees the dialog as the click left it.
            script.Post([&] {
                const HWND open = OpenDialog();
                stillOpen = open != nullptr;
                if (open != nullptr) PostKey(open, VK_ESCAPE);
            });
        });
        const int32_t result = ShowConfirmDialog(owner.Get(), QuestionSpec(), false, kTestAccent);
        if (c.expected < 0) {
            EXPECT_TRUE(stillOpen) << c.name;
            EXPECT_EQ(result, 0) << c.name;
        } else {
            EXPECT_FALSE(stillOpen) << c.name;
            EXPECT_EQ(result, c.expected) << c.name;
        }
        // After an answering click the inner step is still in the queue, with references to this
        // round's locals.
        test::PumpUntil([&] { return script.Pending() == 0; }, 2000);
    }
}

// Asks the window what lies at each point. HTCAPTION lets the system move the window from there;
// HTCLIENT at edges and corners means that the system offers no resizing. The close button lies
// within the strip but must be HTCLIENT, or clicks on it would start a drag.
TEST_F(ConfirmDialogTest, TheTopStripDragsTheDialogAndItsEdgesNeverResizeIt) {
    test::TestOwner owner;
    test::ScriptWindow script;
    struct Probe {
        const char* name;
        POINT point;
        LRESULT hit;
    };
    // Filled inside the step, since the points depend on where the dialog opened, and compared
    // after it has closed.
    std::vector<Probe> probes;
    script.Post([&] {
        const HWND dialog = OpenDialog();
        if (dialog == nullptr) return;
        RECT r{};
        GetWindowRect(dialog, &r);
        const float scale = static_cast<float>(GetWindowDpi(dialog)) / 96.0f;
        const int mid = (r.left + r.right) / 2;
        // Half of the 36-pixel caption. In the same way 23 is the middle of the 46-pixel close
        // button, and 40 lies just below the strip.
        const int strip = static_cast<int>(18 * scale);
        probes = {
            {"left edge", {r.left, (r.top + r.bottom) / 2}, 0},
            {"right edge", {r.right - 1, (r.top + r.bottom) / 2}, 0},
            {"bottom edge", {mid, r.bottom - 1}, 0},
            {"top-left corner", {r.left, r.top}, 0},
            {"bottom-right corner", {r.right - 1, r.bottom - 1}, 0},
            {"close button", {r.right - static_cast<int>(23 * scale), r.top + strip}, 0},
            {"top strip", {mid, r.top + strip}, 0},
            {"below the strip", {mid, r.top + static_cast<int>(40 * scale)}, 0},
        };
        // WM_NCHITTEST takes screen coordinates, which is why the points come from GetWindowRect.
        // It is sent, as the answer is its return value.
        for (Probe& p : probes) p.hit = SendMessageW(dialog, WM_NCHITTEST, 0, MAKELPARAM(p.point.x, p.point.y));
        PostKey(dialog, VK_ESCAPE);
    });
    ShowConfirmDialog(owner.Get(), QuestionSpec(), false, kTestAccent);
    // Fails if the step found no dialog; without this check, a loop over an empty list would pass.
    ASSERT_EQ(probes.size(), 8u);
    for (const Probe& p : probes) {
        const LRESULT expected = std::string(p.name) == "top strip" ? HTCAPTION : HTCLIENT;
        EXPECT_EQ(p.hit, expected) << p.name;
    }
}

// Gives an empty string if the clipboard can't be opened or holds no text. The handle belongs to
// the clipboard, so it is unlocked but not freed, and the text is copied before the clipboard is
// closed.
std::wstring ClipboardText() {
    std::wstring text;
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* units = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = units;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

// The keyboard copy goes through the same text as ConfirmCopyText for the prepared request, so the
// prefix is gone from the first line and the lines behind the counting row are included.
TEST_F(ConfirmDialogTest, CtrlCCopiesEveryDetailLineAlthoughFourRowsShow) {
    test::TestOwner owner;
    test::ScriptWindow script;
    ConfirmDialogSpec spec = QuestionSpec();
    spec.detail_lines = Lines(6);
    spec.detail_lines[0] = L"\\\\?\\C:\\long\\prefixed.txt";
    // Lives outside both steps, because Control has to stay down from the moment C is posted until
    // the dialog has handled it.
    std::shared_ptr<test::HeldKeys> control;
    std::wstring copied;
    script.Post([&] {
        const HWND dialog = OpenDialog();
        if (dialog == nullptr) return;
        control = std::make_shared<test::HeldKeys>(std::initializer_list<int>{VK_CONTROL});
        PostKey(dialog, 'C');
        script.Post([&] {
            // Released before the Escape is posted, so that key arrives without Control.
            control.reset();
            copied = ClipboardText();
            if (const HWND open = OpenDialog()) PostKey(open, VK_ESCAPE);
        });
    });
    EXPECT_EQ(ShowConfirmDialog(owner.Get(), spec, false, kTestAccent), 0) << "copying does not answer";
    EXPECT_EQ(copied, ConfirmCopyText(PrepareConfirmSpec(spec)));
    EXPECT_NE(copied.find(L"C:\\long\\prefixed.txt"), std::wstring::npos);
    EXPECT_NE(copied.find(Lines(6)[5]), std::wstring::npos) << "the sixth line is copied too";
}

// If the owner went away while the dialog is open, ShowConfirmDialog would return into a caller
// whose window is gone. The close is therefore put off: the owner is alive during the dialog and
// right after it, and is destroyed once messages are pumped again.
TEST_F(ConfirmDialogTest, AnOwnerCloseRequestTakesEffectOnlyAfterTheDialogReturned) {
    test::TestOwner owner;
    test::ScriptWindow script;
    bool aliveWhileOpen = false;
    int depthWhileOpen = 0;
    script.Post([&] {
        PostMessageW(owner.Get(), WM_CLOSE, 0, 0);
        // Runs after the owner has received its close request, so finding the window alive means
        // the request was put off, not that it hasn't arrived yet.
        script.Post([&] {
            aliveWhileOpen = IsWindow(owner.Get()) != FALSE;
            depthWhileOpen = ModalLoopDepth(owner.Get());
            if (const HWND dialog = OpenDialog()) PostKey(dialog, VK_RETURN);
        });
    });
    const int32_t result = ShowConfirmDialog(owner.Get(), QuestionSpec(), false, kTestAccent);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(aliveWhileOpen);
    EXPECT_EQ(depthWhileOpen, 1);
    EXPECT_TRUE(IsWindow(owner.Get())) << "the caller still runs when the dialog returned";
    EXPECT_TRUE(test::PumpUntil([&] { return !IsWindow(owner.Get()); }, 5000)) << "then the close is carried out";
}

// Quitting counts as a cancel, and the message must be passed on with its exit code after the
// dialog's loop has taken it.
TEST_F(ConfirmDialogTest, QuitCancelsTheDialogAndReachesTheMainLoop) {
    test::TestOwner owner;
    test::ScriptWindow script;
    script.Post([] { PostQuitMessage(3); });
    EXPECT_EQ(ShowConfirmDialog(owner.Get(), QuestionSpec(), false, kTestAccent), 0);
    // This way out has to enable the owner again too, though no button was pressed.
    EXPECT_TRUE(IsWindowEnabled(owner.Get()));
    MSG message{};
    // Looks for WM_QUIT alone and removes it, so that it can't end the first loop of a later test.
    ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(message.wParam, 3u);
}

}  // namespace
}  // namespace quorl::ui
