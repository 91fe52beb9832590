// The toolbar customise window: its hit test and focus order, its layout in one and two columns,
// and the real window driven by messages posted into its own loop (the limit of checked
// applications, Enter on either button, Escape and the close request, adding an application).

#include "ui/popups/toolbar_customize.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/graphics/window_dpi.h"
#include "tests/support/render_harness.h"
#include "tests/ui/modal_test_windows.h"
#include "tests/support/frame_colours.h"

namespace quorl::ui {
namespace {

using quorl::test::kTestAccent;

// The path follows from the label, so "app1" gets C:\Apps\app1.exe. The test that adds
// applications relies on this when its picker returns the same path in another case.
ToolbarCustomizeRow Row(const std::wstring& label, bool checked, bool locked = false) {
    ToolbarCustomizeRow row;
    row.label = label;
    row.path = L"C:\\Apps\\" + label + L".exe";
    row.checked = checked;
    row.locked = locked;
    return row;
}

// The first `checked` of the `apps` rows are checked: (9, 8) gives app0 to app7 checked and app8
// clear, which is exactly the limit of 8. The add callback stays unset, and "new" is the one
// locked row.
ToolbarCustomizeSpec CustomizeSpec(size_t apps, size_t checked) {
    ToolbarCustomizeSpec spec;
    spec.title = L"Customize toolbar";
    spec.description = L"Pin the commands and apps you use often to the toolbar.";
    spec.first_heading = L"Main action of the New button";
    spec.second_heading = L"Pin to toolbar";
    spec.primary_text = L"Done";
    spec.secondary_text = L"Cancel";
    spec.first_rows = {Row(L"folder", true), Row(L"remember", false)};
    spec.second_rows = {Row(L"new", true, true), Row(L"copy", false)};
    spec.app_heading = L"Pinned apps";
    spec.app_subheading = L"Click to open the selection";
    spec.add_text = L"Add an app";
    spec.add_hint = L"Choose an .exe or a shortcut";
    spec.app_note = L"You can also drag an .exe or a shortcut onto the toolbar.";
    spec.app_limit = 8;
    for (size_t i = 0; i < apps; ++i) spec.app_rows.push_back(Row(L"app" + std::to_wstring(i), i < checked));
    return spec;
}

D2D1_RECT_F R(float l, float t, float r, float b) { return D2D1_RECT_F{l, t, r, b}; }

// The rectangles are filled in by hand, so that the rules can be checked without a window, fonts
// or a scale.
TEST(ToolbarCustomizeRules, HitTestSkipsLockedRowsAndNeedsTheAddCallback) {
    ToolbarCustomizeSpec spec = CustomizeSpec(1, 1);
    ToolbarCustomizeLayout L;
    L.close_button = R(400, 0, 460, 36);
    L.primary_button = R(340, 500, 436, 532);
    L.secondary_button = R(236, 500, 332, 532);
    L.first_rows = {R(14, 100, 446, 136), R(14, 136, 446, 172)};
    L.second_rows = {R(14, 200, 446, 236), R(14, 236, 446, 272)};
    L.app_rows = {R(14, 300, 446, 336)};
    L.add_row = R(14, 336, 446, 372);
    const struct {
        float x, y;
        int expected;
    } cases[] = {
        {420, 10, kCustomizeClose}, {350, 510, kCustomizePrimary}, {240, 510, kCustomizeSecondary},
        {20, 140, kCustomizeFirstBase + 1}, {20, 210, kCustomizeNone}, {20, 250, kCustomizeSecondBase + 1},
        {20, 310, kCustomizeAppBase}, {20, 350, kCustomizeNone}, {5, 5, kCustomizeNone},
    };
    // Two of the points lie on a rectangle and still give none: (20, 210) is on the locked row,
    // and (20, 350) is on the add row while the spec has no callback.
    for (const auto& c : cases) EXPECT_EQ(ToolbarCustomizeHitTest(spec, L, c.x, c.y), c.expected) << c.x << "," << c.y;
    // That a callback is set is enough to make the row active. The hit test does not need its
    // result, so it may return false.
    spec.add = [](HWND, ToolbarCustomizeRow&) { return false; };
    EXPECT_EQ(ToolbarCustomizeHitTest(spec, L, 20, 350), kCustomizeAddRow);
    // Rows are numbered from their section's base. 200 is left out because that row is locked; the
    // add row is in because the callback is now set. The secondary button comes before the primary
    // one.
    EXPECT_EQ(ToolbarCustomizeFocusOrder(spec),
              (std::vector<int>{100, 101, 201, 300, kCustomizeAddRow, kCustomizeSecondary, kCustomizePrimary}));
}

// The open customise window of this thread, or null.
HWND OpenWindow() {
    HWND found = nullptr;
    // Returning TRUE goes on to the next window, FALSE stops at the first match. The callback is a
    // lambda without captures, as a plain function pointer needs, so the address of found travels
    // in the LPARAM.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM context) -> BOOL {
            wchar_t name[64]{};
            GetClassNameW(window, name, 64);
            // Hidden windows are passed over, so that one not shown yet, or no longer shown, does
            // not count as open.
            if (std::wstring(name) != kToolbarCustomizeClass || !IsWindowVisible(window)) return TRUE;
            *reinterpret_cast<HWND*>(context) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// The messages are posted, not sent, so that the window's own loop takes them in this order after
// the current step has returned. The rectangle comes from the layout, in client pixels.
void Click(HWND window, const D2D1_RECT_F& rect) {
    const int x = static_cast<int>((rect.left + rect.right) / 2);
    const int y = static_cast<int>((rect.top + rect.bottom) / 2);
    PostMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

// The 1 in lParam is the repeat count of a single key press.
void ToolbarCustomizePostKey(HWND window, WPARAM key) { PostMessageW(window, WM_KEYDOWN, key, 1); }

class ToolbarCustomizeTest : public ::testing::Test {
protected:
    // One small render window stays alive for the whole suite, while the customise windows of the
    // tests come and go.
    static void SetUpTestSuite() { keeper_ = std::make_unique<test::RenderWindow>(8, 8); }
    static void TearDownTestSuite() { keeper_.reset(); }

    // Runs the window; `steps` run one after the other inside its loop, each after the messages the
    // one before posted. A window still open after them is closed so that a failure cannot hang.
    bool Run(ToolbarCustomizeWindow& state, ToolbarCustomizeSpec& spec, std::vector<std::function<void(HWND)>> steps) {
        test::TestOwner owner;
        test::ScriptWindow script;
        // A std::function, because the lambda has to name itself to post the next step. The posted
        // calls hold references to it and to script, both locals of Run.
        std::function<void(size_t)> step = [&](size_t index) {
            const HWND window = OpenWindow();
            // The window has closed, so the chain ends here and steps still to come are skipped.
            if (window == nullptr) return;
            if (index == steps.size()) {
                // Tells this forced close from one the steps brought about. Both can make the run
                // return false, so the tests check the flag as well.
                left_open_ = true;
                PostMessageW(window, WM_CLOSE, 0, 0);
                return;
            }
            steps[index](window);
            // Posted after the step has run, so that the messages the step posted are ahead of the
            // next step in the queue.
            script.Post([&step, index] { step(index + 1); });
        };
        left_open_ = false;
        // Has to be queued before the call below, which returns only when the window has closed.
        script.Post([&step] { step(0); });
        const bool result = RunToolbarCustomize(state, owner.Get(), spec, false, kTestAccent);
        // The step that closed the window had already posted its successor. That call must run
        // before Run returns, or it would reach a step and a script that no longer exist.
        test::PumpUntil([&] { return script.Pending() == 0; }, 2000);
        return result;
    }

    test::ComApartment com_;
    bool left_open_ = false;
    static inline std::unique_ptr<test::RenderWindow> keeper_;
};

// Starts with eight of nine checked. The first click on app8 would make nine and is refused; the
// click on app0 leaves seven, so the second click on app8 goes through and makes eight again.
TEST_F(ToolbarCustomizeTest, ANinthCheckIsRefusedUntilAnotherIsCleared) {
    ToolbarCustomizeWindow state;
    ToolbarCustomizeSpec spec = CustomizeSpec(9, 8);
    std::vector<bool> after_ninth;
    const bool done = Run(state, spec,
                          {[&](HWND w) { Click(w, state.layout.app_rows[8]); },
                           [&](HWND) {
                               // Reads the window's working copy. The caller's spec is written
                               // only on confirmation, so it could not show the state between two
                               // clicks.
                               for (const ToolbarCustomizeRow& row : state.spec.app_rows) after_ninth.push_back(row.checked);
                           },
                           [&](HWND w) { Click(w, state.layout.app_rows[0]); },
                           [&](HWND w) { Click(w, state.layout.app_rows[8]); },
                           [&](HWND w) { ToolbarCustomizePostKey(w, VK_RETURN); }});
    // Asserted before indexing: had the window closed early, the vector would be empty.
    ASSERT_EQ(after_ninth.size(), 9u);
    EXPECT_FALSE(after_ninth[8]);
    EXPECT_TRUE(after_ninth[0]);
    EXPECT_TRUE(done);
    EXPECT_FALSE(left_open_);
    ASSERT_EQ(spec.app_rows.size(), 9u);
    EXPECT_FALSE(spec.app_rows[0].checked);
    EXPECT_TRUE(spec.app_rows[8].checked);
    // The row clicked last holds the focus.
    EXPECT_EQ(state.focus, kCustomizeAppBase + 8);
}

TEST_F(ToolbarCustomizeTest, EnterOnTheSecondaryButtonCancelsAndElsewhereConfirms) {
    // Up moves the focus to the secondary button, where Enter cancels. Right moves it somewhere
    // else, where Enter confirms just as it does with the opening focus.
    const struct {
        const char* name;
        std::vector<WPARAM> keys;
        bool expected;
    } cases[] = {
        {"enter", {VK_RETURN}, true},
        {"up, enter", {VK_UP, VK_RETURN}, false},
        {"right, enter", {VK_RIGHT, VK_RETURN}, true},
        {"escape", {VK_ESCAPE}, false},
    };
    for (const auto& c : cases) {
        ToolbarCustomizeWindow state;
        ToolbarCustomizeSpec spec = CustomizeSpec(2, 1);
        // Clears the row that starts out checked, so that the one the first step sets is the only
        // checked row of its section.
        spec.first_rows[0].checked = false;
        std::vector<std::function<void(HWND)>> steps;
        // The key is captured by value, because the loop variable is gone by the time the step
        // runs.
        for (const WPARAM key : c.keys) steps.push_back([key](HWND w) { ToolbarCustomizePostKey(w, key); });
        // The working copy changes first, so that a cancel can be told from a confirm by the spec.
        steps.insert(steps.begin(), [&](HWND) { state.spec.first_rows[1].checked = true; });
        EXPECT_EQ(Run(state, spec, steps), c.expected) << c.name;
        EXPECT_FALSE(left_open_) << c.name;
        EXPECT_EQ(spec.first_rows[1].checked, c.expected) << c.name;
        EXPECT_EQ(OpenWindow(), nullptr) << c.name;
    }
}

TEST_F(ToolbarCustomizeTest, TheCloseRequestCancels) {
    ToolbarCustomizeWindow state;
    ToolbarCustomizeSpec spec = CustomizeSpec(1, 0);
    // The click checks the row in the working copy only, and closing must throw that change away.
    // Run would also post WM_CLOSE to a window left open, so left_open_ has to be false to show
    // that this step's request did it.
    EXPECT_FALSE(Run(state, spec, {[&](HWND w) { Click(w, state.layout.app_rows[0]); },
                                   [](HWND w) { PostMessageW(w, WM_CLOSE, 0, 0); }}));
    EXPECT_FALSE(spec.app_rows[0].checked);
    EXPECT_FALSE(left_open_);
}

TEST_F(ToolbarCustomizeTest, AddingChecksAListedAppOrAppendsANewRow) {
    ToolbarCustomizeWindow state;
    ToolbarCustomizeSpec spec = CustomizeSpec(2, 1);
    // The first answer is the path of app1 in another case, the second is a path the list does not
    // have.
    std::vector<std::wstring> answers = {L"c:\\apps\\APP1.EXE", L"C:\\Other\\new.exe"};
    size_t asked = 0;
    HWND asked_owner = nullptr;
    // Stands in for the file picker: it fills in the row and returns true for a choice, false for
    // a cancel. The counter also ends the answers, so a surplus call adds nothing.
    spec.add = [&](HWND owner, ToolbarCustomizeRow& row) {
        asked_owner = owner;
        if (asked >= answers.size()) return false;
        row.path = answers[asked++];
        row.label = L"New";
        return true;
    };
    float height_before = 0;
    float height_after = 0;
    HWND window_seen = nullptr;
    const bool done = Run(state, spec,
                          {[&](HWND w) {
                               window_seen = w;
                               height_before = state.layout.height;
                               Click(w, state.layout.add_row);
                           },
                           [&](HWND w) { Click(w, state.layout.add_row); },
                           [&](HWND w) {
                               height_after = state.layout.height;
                               RECT frame{};
                               GetWindowRect(w, &frame);
                               // By now both clicks have been handled. The window has to have
                               // grown with its layout, whose fractional height is rounded up to
                               // whole pixels.
                               EXPECT_EQ(frame.bottom - frame.top, static_cast<int>(std::ceil(height_after)));
                               ToolbarCustomizePostKey(w, VK_RETURN);
                           }});
    EXPECT_TRUE(done);
    // The callback gets the customise window itself as owner, so that a dialog it opens would sit
    // on top of that window.
    EXPECT_EQ(asked_owner, window_seen);
    ASSERT_EQ(spec.app_rows.size(), 3u);
    EXPECT_TRUE(spec.app_rows[1].checked) << "the listed app is checked instead of added twice";
    EXPECT_EQ(spec.app_rows[2].path, L"C:\\Other\\new.exe");
    EXPECT_TRUE(spec.app_rows[2].checked);
    EXPECT_GT(height_after, height_before);
}

TEST_F(ToolbarCustomizeTest, LayoutInOneColumnOrTwo) {
    ToolbarCustomizeWindow state;
    ToolbarCustomizeSpec spec = CustomizeSpec(12, 2);
    ToolbarCustomizeLayout one;
    ToolbarCustomizeLayout two;
    ToolbarCustomizeLayout plain;
    int window_width = 0;
    bool drew = false;
    spec.app_rows[0].badge = L"Common here";
    spec.app_rows[0].detail = L".txt .md";
    // 16 by 16 makes the 256 pixels assigned below, all of one opaque colour.
    auto icon = std::make_shared<common::MenuIconPixels>();
    icon->width = 16;
    icon->height = 16;
    icon->pixels.assign(256, 0xFF2060C0u);
    spec.app_rows[1].icon = icon;
    // The layouts are computed inside the step, because the painter, the factory and the text
    // formats belong to the open window. The result of Run is not needed, as Escape ends it.
    Run(state, spec, {[&](HWND w) {
                          // One frame with a badge, a detail and an icon drawn through the window's own
                          // swap chain.
                          RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
                          // Only one row has an icon, so exactly one bitmap in the cache shows
                          // that the frame was really drawn.
                          drew = !state.compositor.deviceLost && state.icons.bitmaps.size() == 1;
                          IDWriteFactory* factory = state.compositor.dwriteFactory.Get();
                          // A height of 0 sets no limit, so all twelve application rows stay in
                          // the single column.
                          one = LayoutToolbarCustomize(state.spec, state.painter, factory, state.title_format.Get(),
                                                       state.body_format.Get(), state.scale, 0, false);
                          // One less than the single column needs is the least that forces the
                          // second column.
                          two = LayoutToolbarCustomize(state.spec, state.painter, factory, state.title_format.Get(),
                                                       state.body_format.Get(), state.scale, one.height - 1, false);
                          // A copy is changed, so that the open window keeps its own spec. The
                          // height of 10 is far too small, yet without an application section
                          // there is nothing to move aside.
                          ToolbarCustomizeSpec without = state.spec;
                          without.app_heading.clear();
                          plain = LayoutToolbarCustomize(without, state.painter, factory, state.title_format.Get(),
                                                         state.body_format.Get(), state.scale, 10, false);
                          RECT frame{};
                          GetWindowRect(w, &frame);
                          window_width = frame.right - frame.left;
                          ToolbarCustomizePostKey(w, VK_ESCAPE);
                      }});
    EXPECT_TRUE(drew);
    const float s = state.scale;
    // The column is 460 units, scaled and rounded up: at a scale of 1.25 that is 575 pixels.
    const float column = std::ceil(460 * s);
    EXPECT_FLOAT_EQ(one.width, column);
    // Compared with the window's own layout and not with `one` or `two`, since the room on the
    // screen decides which of the two forms the window takes.
    EXPECT_EQ(window_width, static_cast<int>(std::ceil(state.layout.width)));
    ASSERT_EQ(one.app_rows.size(), 12u);
    EXPECT_FLOAT_EQ(one.app_heading.top, one.second_rows.back().bottom + 10 * s);
    EXPECT_FLOAT_EQ(one.add_row.top, one.app_rows.back().bottom);
    // The footer is the button's height plus 36 units of padding in all, so it follows the button
    // if that grows.
    EXPECT_FLOAT_EQ(one.footer.bottom - one.footer.top, one.primary_button.bottom - one.primary_button.top + 36 * s);
    EXPECT_FLOAT_EQ(one.primary_button.right, one.width - 24 * s);
    EXPECT_FLOAT_EQ(one.secondary_button.right, one.primary_button.left - 8 * s);
    // Too tall: the application section moves beside the first two, starting where they start.
    EXPECT_FLOAT_EQ(two.width, 2 * column - 24 * s);
    EXPECT_FLOAT_EQ(two.app_heading.top, two.first_heading.top);
    EXPECT_FLOAT_EQ(two.app_heading.left, column);
    EXPECT_LT(two.height, one.height);
    // Without an application section: one column whatever the height allows, no application parts.
    EXPECT_FLOAT_EQ(plain.width, column);
    EXPECT_TRUE(plain.app_rows.empty());
    // The add row keeps an empty rectangle, so the footer follows directly on the second section
    // with its gap of 20 units.
    EXPECT_FLOAT_EQ(plain.add_row.bottom - plain.add_row.top, 0);
    EXPECT_FLOAT_EQ(plain.footer.top, plain.second_rows.back().bottom + 20 * s);
}

}  // namespace
}  // namespace quorl::ui
