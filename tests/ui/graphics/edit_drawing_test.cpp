// EDIT controls drawn by the compositor's text engine, made ready by the stand-in library beside
// this program: what the hooks answer while the engine draws, the caret blink, mouse selection,
// repaints after text changes, the switch to system drawing and back under high contrast, the
// permanent switch after a failed paint, the input-method start and what a destroyed EDIT leaves.

#include "tests/ui/graphics/edit_hooks_fixture.h"

#include "ui/graphics/text_formats.h"
#include "ui/graphics/theme.h"
#include "ui/graphics/zintra_engine.h"

#include <algorithm>

namespace quorl::ui::edit_hooks_test {
namespace {

// Drives real EDIT windows with messages and checks who handled each one, the engine through the
// hooks or the EDIT itself. Three kinds of evidence recur: the hook's last answer per message, the
// window properties that mark system drawing, and whether an update region is still pending, since
// an engine paint validates it. The drawing mode is decided when a message arrives, so tests
// change the high-contrast state first and then send a harmless message. The compositor and its
// engine are shared state, which is why tests put back the contrast and text backend they change.
class EngineDrawnEdits : public EditHooksTest {
protected:
    // A fatal failure in the base SetUp only returns from that function, so it is checked here
    // before the compositor is used. A fatal failure in this method keeps the test body from
    // running.
    void SetUp() override {
        EditHooksTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(TheCompositor().UsesZintraEdit()) << "the stand-in engine is not ready";
    }

    static ZintraTextEngine& Engine() { return *TheCompositor().textEngine; }
    // Tells whether the EDIT is in the engine's list of subclassed windows, which the tests take
    // as proof of an engine paint. It cannot tell a recent paint from an old one, so later
    // repaints are checked through the update region instead.
    static bool EnginePaintedOnce(HWND edit) {
        const std::vector<HWND>& edits = Engine().SubclassedEdits();
        return std::find(edits.begin(), edits.end(), edit) != edits.end();
    }
    // A message that changes nothing, so that the EDIT's drawing is decided again.
    static void Nudge(HWND edit) { SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0); }
};

TEST_F(EngineDrawnEdits, TheEngineDrawsAndTheSystemsPaintingIsSuppressed) {
    HWND edit = MakeEdit(Layering::Attributes, L"alpha");
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(DrawingProperties(edit).empty()) << "a new EDIT carries no property";
    Nudge(edit);
    EXPECT_TRUE(DrawingProperties(edit).empty()) << "an engine-drawn EDIT carries no property";
    EXPECT_TRUE(TheCompositor().IsEditComposited(edit));

    const HDC dc = GetDC(edit);
    struct Row {
        const char* name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT result;
    };
    // WM_ERASEBKGND must answer 1, because a nonzero result tells the system that the background
    // is done. The other messages answer 0 when processed. A wParam of 1 for WM_NCPAINT asks for
    // the whole frame.
    const Row rows[] = {
        {"erase", WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0, 1},
        {"frame", WM_NCPAINT, 1, 0, 0},
        {"print", WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND, 0},
        {"print client", WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SendMessageW(edit, row.message, row.wParam, row.lParam), row.result);
        // The result alone would not show who produced it, as the EDIT could return the same
        // number. The recorded answer shows that the hooks took the message.
        const std::optional<Answer> answer = Hook(edit).Last(row.message);
        ASSERT_TRUE(answer.has_value());
        EXPECT_TRUE(answer->handled);
    }
    ReleaseDC(edit, dc);
    EXPECT_EQ(Hook(edit).ownErases, 0) << "the procedure's own erase never ran";

    const Answer paint = PaintNow(edit);
    // Comparing the message first separates an EDIT that was never asked to paint from one whose
    // paint the hooks declined.
    ASSERT_EQ(paint.message, static_cast<UINT>(WM_PAINT)) << "the EDIT was asked to paint";
    EXPECT_TRUE(paint.handled);
    EXPECT_EQ(paint.result, 0);
    EXPECT_TRUE(EnginePaintedOnce(edit)) << "the engine painted the EDIT";
    EXPECT_FALSE(PaintPending(edit)) << "the engine's paint validated the EDIT";
    EXPECT_FALSE(Has(edit, kFallback)) << "the paint succeeded";
    EXPECT_EQ(ColourRequests(edit), 0) << "the system never painted the EDIT";

    // The neighbour of the blink timer's number 71 shows that the hooks check the timer id and not
    // just WM_TIMER.
    SendMessageW(edit, WM_TIMER, 72, 0);
    EXPECT_FALSE(Handled(edit, WM_TIMER, 72)) << "other timers are the EDIT's";
}

TEST_F(EngineDrawnEdits, FocusRunsTheBlinkTimerThroughTheHooksUntilItGoes) {
    HWND edit = MakeEdit(Layering::Attributes, L"alpha beta");
    ASSERT_NE(edit, nullptr);
    SetFocus(edit);
    EXPECT_TRUE(Handled(edit, WM_SETFOCUS));
    EXPECT_EQ(ThreadCaret().hwndCaret, edit) << "the EDIT's own focus handling made its caret";
    EXPECT_TRUE(EnginePaintedOnce(edit)) << "gaining the focus repaints";

    // The blink comes from the EDIT's own timer 71, through the hooks.
    const UINT blink = GetCaretBlinkTime();
    // WM_TIMER arrives only while messages are pumped, so the wait runs a message loop. The limit
    // scales with the user's setting: a blink time of 530 ms allows 5300 ms, and the floor of 100
    // ms keeps it at 1000 ms or more.
    ASSERT_TRUE(PumpUntil([&] { return Hook(edit).Last(WM_TIMER, kBlinkTimer).has_value(); },
                          std::max<UINT>(blink, 100) * 10))
        << "no blink within ten blink times of " << blink << " ms";
    EXPECT_TRUE(Handled(edit, WM_TIMER, kBlinkTimer));
    EXPECT_EQ(Hook(edit).Last(WM_TIMER, kBlinkTimer)->result, 0);

    // A blink repaints, except while the EDIT holds the mouse for a selection.
    InvalidateRect(edit, nullptr, FALSE);
    // The tick is sent directly, so no waiting is needed. The region invalidated just before is
    // the probe: it is gone if the tick painted and still pending if it did not.
    SendMessageW(edit, WM_TIMER, kBlinkTimer, 0);
    EXPECT_FALSE(PaintPending(edit)) << "the blink repainted";
    SetCapture(edit);
    InvalidateRect(edit, nullptr, FALSE);
    SendMessageW(edit, WM_TIMER, kBlinkTimer, 0);
    EXPECT_TRUE(Handled(edit, WM_TIMER, kBlinkTimer));
    EXPECT_TRUE(PaintPending(edit)) << "no blink paint under the capture";
    ReleaseCapture();

    // A selection is noted first so that the engine is tracking this EDIT. Without it, the check
    // after the focus loss could pass with nothing to forget.
    Engine().NoteEditSelection(edit, EM_SETSEL, 2, 4);
    ASSERT_EQ(Engine().State().edit.trackedEdit, edit);
    SetFocus(Host());
    // The hooks do their own clean-up but leave the message unhandled, so that the EDIT's own
    // procedure still runs its focus handling.
    EXPECT_FALSE(Handled(edit, WM_KILLFOCUS)) << "the EDIT itself still sees the focus loss";
    EXPECT_NE(Engine().State().edit.trackedEdit, edit) << "the engine forgot the EDIT's selection";
    EXPECT_FALSE(StopBlinkTimer(edit)) << "the blink stopped with the focus";
}

TEST_F(EngineDrawnEdits, MouseSelectionIsTheEnginesAndAMoveWithoutTheButtonPaintsNothing) {
    HWND edit = MakeEdit(Layering::Attributes, L"alpha beta gamma", 240, 24);
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(PaintNow(edit).handled);
    // A single-line EDIT paints itself once as it takes the focus, before the engine paints over it.
    SetFocus(edit);
    // The count is kept as a baseline because the system's paint on focus may already have asked
    // for colours. The end of the test compares against it, so only requests made by the mouse
    // steps would fail it.
    const int colours = ColourRequests(edit);

    InvalidateRect(edit, nullptr, FALSE);
    SendMessageW(edit, WM_MOUSEMOVE, 0, MAKELPARAM(30, 10));
    EXPECT_TRUE(Handled(edit, WM_MOUSEMOVE));
    EXPECT_TRUE(PaintPending(edit)) << "a move without the capture does not paint";

    // The press lands near the left edge, before the first character, which fixes the start of the
    // selection at 0. The press must also take the capture, because a move repaints only while the
    // EDIT holds it.
    SendMessageW(edit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 10));
    EXPECT_TRUE(Handled(edit, WM_LBUTTONDOWN));
    EXPECT_EQ(GetCapture(), edit) << "the engine holds the mouse for the selection";
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_FALSE(PaintPending(edit)) << "the press repainted";

    InvalidateRect(edit, nullptr, FALSE);
    SendMessageW(edit, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(200, 10));
    EXPECT_TRUE(Handled(edit, WM_MOUSEMOVE));
    EXPECT_FALSE(PaintPending(edit)) << "a drag move repaints";
    SendMessageW(edit, WM_LBUTTONUP, 0, MAKELPARAM(200, 10));
    EXPECT_TRUE(Handled(edit, WM_LBUTTONUP));
    EXPECT_NE(GetCapture(), edit);
    // The release at x = 200 lies well inside the text box, but the character found there depends
    // on the font. The test therefore asks only for an end beyond 5, the length of "alpha".
    const auto [start, end] = Selection(edit);
    EXPECT_EQ(start, 0u);
    EXPECT_GT(end, 5u) << "the drag selected past the first word";
    EXPECT_EQ(ColourRequests(edit), colours) << "the system did not paint the selection";
}

TEST_F(EngineDrawnEdits, TextChangesArePaintedByTheEngineAfterTheEditHandledThem) {
    HWND edit = MakeEdit(Layering::Attributes, L"alpha");
    ASSERT_NE(edit, nullptr);
    SetFocus(edit);
    const int colours = ColourRequests(edit);
    struct Row {
        const char* name;
        UINT message;
        WPARAM wParam;
        const wchar_t* text;  // lParam text, or null for the number below
        LPARAM lParam;
        const wchar_t* expected;
        DWORD caret;
    };
    // The rows build on each other and must keep their order. Typing x over the selected "beta"
    // leaves "x", inserting "yz" gives "xyz" with the caret at 3, and clearing from 1 to the end
    // leaves "x" again. An end of -1 in EM_SETSEL means the end of the text.
    const Row rows[] = {
        {"set text", WM_SETTEXT, 0, L"beta", 0, L"beta", 0},
        {"select all", EM_SETSEL, 0, nullptr, -1, L"beta", 4},
        {"type over", WM_CHAR, L'x', nullptr, 1, L"x", 1},
        {"replace", EM_REPLACESEL, TRUE, L"yz", 0, L"xyz", 3},
        {"home", WM_KEYDOWN, VK_HOME, nullptr, 0x00470001, L"xyz", 0},
        {"select the tail", EM_SETSEL, 1, nullptr, -1, L"xyz", 3},
        {"clear", WM_CLEAR, 0, nullptr, 0, L"x", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Anything left pending by the previous row is cleared, so that a pending paint after the
        // message can only come from this row.
        ValidateRect(edit, nullptr);
        SendMessageW(edit, row.message, row.wParam, row.text ? reinterpret_cast<LPARAM>(row.text) : row.lParam);
        EXPECT_EQ(Text(edit), row.expected);
        EXPECT_EQ(Selection(edit).second, row.caret);
        EXPECT_FALSE(PaintPending(edit)) << "the engine painted the new state";
        // Turning redraw off with WM_SETREDRAW also clears the window's visible style, so a
        // visible EDIT shows that no such suspension was left behind.
        EXPECT_TRUE(IsWindowVisible(edit)) << "redraw is back on";
        EXPECT_FALSE(Has(edit, kFallback));
    }
    EXPECT_EQ(ColourRequests(edit), colours) << "the system never painted an intermediate state";
}

TEST_F(EngineDrawnEdits, AHiddenEditIsNotPaintedButTheEngineNotesItsSelection) {
    HWND edit = MakeEdit(Layering::Attributes, L"", 200, 24, false);
    ASSERT_NE(edit, nullptr);
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"hidden text"));
    // The start lies after the end on purpose. EM_GETSEL reports the range in ascending order, 2
    // to 6, and loses the direction, so only the engine's own anchor and caret can show that the
    // caret is at 2.
    SendMessageW(edit, EM_SETSEL, 6, 2);
    EXPECT_FALSE(EnginePaintedOnce(edit)) << "nothing paints a hidden EDIT";
    const ZintraEditState& state = Engine().State().edit;
    EXPECT_EQ(state.trackedEdit, edit);
    EXPECT_EQ(state.anchor, 6) << "the engine keeps which end is the caret";
    EXPECT_EQ(state.caret, 2);

    // The backend message is answered for a hidden EDIT too, without a paint.
    const int32_t backend = TextBackend();
    // The value chosen differs from the current one, so there is a real change to announce: 0
    // becomes 1 and anything else becomes 0. The second call then restores the original.
    SetTextBackend(backend == 0 ? 1 : 0);
    SetTextBackend(backend);
    const std::optional<Answer> changed = Hook(edit).Last(TextBackendChangedMessage());
    ASSERT_TRUE(changed.has_value()) << "the backend change reached the EDIT";
    EXPECT_TRUE(changed->handled);
    EXPECT_EQ(changed->result, 0);
    EXPECT_FALSE(EnginePaintedOnce(edit));
}

TEST_F(EngineDrawnEdits, ABackendChangeRepaintsAVisibleEdit) {
    HWND edit = MakeEdit(Layering::Attributes, L"alpha");
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(PaintNow(edit).handled);
    const int32_t backend = TextBackend();
    InvalidateRect(edit, nullptr, FALSE);
    SetTextBackend(backend == 0 ? 2 : 0);
    // The EDIT was painted and then invalidated before the change, so the empty update region
    // below must come from a new repaint and not from the first paint.
    const std::optional<Answer> changed = Hook(edit).Last(TextBackendChangedMessage());
    ASSERT_TRUE(changed.has_value());
    EXPECT_TRUE(changed->handled);
    EXPECT_EQ(changed->result, 0);
    EXPECT_FALSE(PaintPending(edit)) << "the EDIT was repainted";
    SetTextBackend(backend);
}

TEST_F(EngineDrawnEdits, HighContrastHandsTheEditToTheSystemUntilItGoesOff) {
    HWND edit = MakeEdit(Layering::Attributes, L"alpha beta");
    ASSERT_NE(edit, nullptr);
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 5, 5);
    ASSERT_TRUE(PaintNow(edit).handled);
    // The caret's position is recorded while the engine draws, with the caret at index 5 and not
    // at the start. A caret recreated at a default place would then fail the comparison after the
    // switch.
    const GUITHREADINFO before = ThreadCaret();
    ASSERT_EQ(before.hwndCaret, edit);

    SetHighContrast(true);
    // Changing the contrast state does not switch the EDIT by itself. The switch happens as the
    // next message passes through the hooks, and Nudge supplies one that leaves text and selection
    // alone.
    Nudge(edit);
    EXPECT_TRUE(Has(edit, kPolicy)) << "the next message switched the EDIT over";
    EXPECT_FALSE(Has(edit, kFallback)) << "only for a while";
    EXPECT_FALSE(Has(edit, kRestoreUploaded)) << "it was in attribute mode already";
    EXPECT_FALSE(TheCompositor().IsEditComposited(edit));
    EXPECT_FALSE(StopBlinkTimer(edit)) << "the engine's blink stopped";
    const GUITHREADINFO after = ThreadCaret();
    EXPECT_EQ(after.hwndCaret, edit) << "the system caret is back on the EDIT";
    EXPECT_EQ(after.rcCaret.left, before.rcCaret.left) << "where the caret was";
    EXPECT_EQ(after.rcCaret.top, before.rcCaret.top);
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    // GetLayeredWindowAttributes succeeds only for a window in attribute mode, and an alpha of 255
    // makes it fully opaque. Both are needed for the system's own drawing to show.
    ASSERT_TRUE(GetLayeredWindowAttributes(edit, &key, &alpha, &flags));
    EXPECT_EQ(flags & LWA_ALPHA, static_cast<DWORD>(LWA_ALPHA));
    EXPECT_EQ(alpha, 255);

    const Answer paint = PaintNow(edit);
    ASSERT_EQ(paint.message, static_cast<UINT>(WM_PAINT));
    EXPECT_FALSE(paint.handled);
    EXPECT_GT(ColourRequests(edit), 0) << "the system painted it with its parent's colours";
    EXPECT_GT(Hook(edit).ownErases, 0) << "the procedure's own erase ran";
    SendMessageW(edit, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_FALSE(Handled(edit, WM_MOUSEMOVE)) << "the EDIT handles its own mouse";
    ValidateRect(edit, nullptr);
    // A tick already queued can arrive after the engine stopped drawing. The hooks still take it,
    // but here a pending region is the wanted result: the tick leaves the painting to the system.
    // The region was validated just before, so the tick must have caused it.
    SendMessageW(edit, WM_TIMER, kBlinkTimer, 0);
    EXPECT_TRUE(Handled(edit, WM_TIMER, kBlinkTimer));
    EXPECT_TRUE(PaintPending(edit)) << "a late blink only invalidates";

    SetHighContrast(false);
    Nudge(edit);
    EXPECT_TRUE(DrawingProperties(edit).empty()) << "engine drawing again";
    // The system has painted by now, so the count is no longer zero. A fresh baseline shows that
    // the engine's next paint adds no colour request.
    const int colours = ColourRequests(edit);
    EXPECT_TRUE(PaintNow(edit).handled);
    EXPECT_EQ(ColourRequests(edit), colours);
    EXPECT_TRUE(StopBlinkTimer(edit)) << "the blink restarted for the focused EDIT";
}

TEST_F(EngineDrawnEdits, AnEditWhoseImageTheEngineSuppliesGetsItsLayeredModeBack) {
    HWND edit = MakeEdit(Layering::Uploaded, L"alpha");
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(PaintNow(edit).handled);
    ASSERT_FALSE(Has(edit, kFallback)) << "the engine supplied the layered image";
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    // The call fails here because the window's image is supplied as a whole and not through
    // layered attributes. This is the state that must return after high contrast.
    ASSERT_FALSE(GetLayeredWindowAttributes(edit, &key, &alpha, &flags));

    SetHighContrast(true);
    Nudge(edit);
    EXPECT_TRUE(Has(edit, kPolicy));
    // This mark records that the EDIT was not in attribute mode before the switch, so the way back
    // knows that it must leave that mode again.
    EXPECT_TRUE(Has(edit, kRestoreUploaded));
    ASSERT_TRUE(GetLayeredWindowAttributes(edit, &key, &alpha, &flags)) << "attribute mode for the system";
    EXPECT_NE(flags & LWA_ALPHA, 0u);
    EXPECT_FALSE(PaintNow(edit).handled);

    SetHighContrast(false);
    Nudge(edit);
    EXPECT_TRUE(DrawingProperties(edit).empty());
    // Windows refuses a supplied image while a window is in attribute mode, and only clearing and
    // setting WS_EX_LAYERED again ends that mode. The style must therefore be present at the end
    // while the attributes can no longer be read.
    EXPECT_NE(GetWindowLongPtrW(edit, GWL_EXSTYLE) & WS_EX_LAYERED, 0) << "still layered";
    EXPECT_FALSE(GetLayeredWindowAttributes(edit, &key, &alpha, &flags)) << "out of attribute mode";
    EXPECT_TRUE(PaintNow(edit).handled);
    EXPECT_FALSE(Has(edit, kFallback)) << "the engine's image shows again";
}

TEST_F(EngineDrawnEdits, AFailedPaintLeavesTheEditToTheSystemForGood) {
    struct Row {
        const char* name;
        Layering layering;
        int width;
        int height;
        bool withoutFormat;
    };
    // Each row makes the engine's paint fail for a different reason, while the EDIT still counts
    // as composited beforehand. Being composited thus means that the engine may try, not that a
    // paint will succeed.
    const Row rows[] = {
        {"the owner has no text format", Layering::Attributes, 200, 24, true},
        {"not a layered window, so the engine cannot show its pixels", Layering::None, 200, 24, false},
        {"an empty client area", Layering::Attributes, 0, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HWND edit = MakeEdit(row.layering, L"alpha", row.width, row.height, true, row.withoutFormat);
        ASSERT_NE(edit, nullptr);
        EXPECT_TRUE(TheCompositor().IsEditComposited(edit)) << "the engine may draw it";
        SetFocus(edit);
        ASSERT_TRUE(Handled(edit, WM_SETFOCUS));
        // The switch takes two steps. The failed paint sets kFallback at once, and kPolicy follows
        // with the next message, which is why a Nudge comes before that check.
        EXPECT_TRUE(Has(edit, kFallback)) << "the focus paint failed";
        EXPECT_FALSE(StopBlinkTimer(edit));
        if (row.layering != Layering::None) {
            COLORREF key = 0;
            BYTE alpha = 0;
            DWORD flags = 0;
            ASSERT_TRUE(GetLayeredWindowAttributes(edit, &key, &alpha, &flags));
            EXPECT_EQ(alpha, 255);
            EXPECT_NE(flags & LWA_ALPHA, 0u);
        }
        Nudge(edit);
        EXPECT_TRUE(Has(edit, kPolicy)) << "the next message completed the switch";
        if (row.layering != Layering::None) {
            EXPECT_FALSE(Has(edit, kRestoreUploaded));
        }
        // The compositor's own body format is valid even in the row whose owner has none, so the
        // refusal comes from the lasting fallback and not from a missing format.
        EXPECT_FALSE(TheCompositor().DrawEdit(TheCompositor().bodyFormat.Get(), {0, 0, 0, 1}, {1, 1, 1, 1}, edit));

        // Still a working EDIT, drawn by the system.
        SendMessageW(edit, EM_SETSEL, 5, 5);
        SendMessageW(edit, WM_CHAR, L'!', 1);
        EXPECT_EQ(Text(edit), L"alpha!");
        // A window with an empty client area has nothing to update and gets no paint, so the paint
        // checks apply only to rows with a width. Typing is checked for every row.
        if (row.width > 0) {
            EXPECT_FALSE(PaintNow(edit).handled);
            EXPECT_GT(ColourRequests(edit), 0);
        }

        // Neither high contrast nor its end brings the engine back.
        SetHighContrast(true);
        Nudge(edit);
        SetHighContrast(false);
        Nudge(edit);
        EXPECT_TRUE(Has(edit, kFallback));
        EXPECT_TRUE(Has(edit, kPolicy));
        EXPECT_FALSE(TheCompositor().IsEditComposited(edit));
        // The focus has to leave and come back so that the EDIT gets a new WM_SETFOCUS, the
        // message that would start the blink for an engine-drawn EDIT.
        SetFocus(Host());
        SetFocus(edit);
        EXPECT_FALSE(StopBlinkTimer(edit)) << "no blink for a system-drawn EDIT";
        if (row.width > 0) {
            EXPECT_FALSE(PaintNow(edit).handled);
        }
        SetFocus(Host());
    }
}

TEST_F(EngineDrawnEdits, DrawEditPaintsOnlyAnEngineDrawnEdit) {
    Compositor& c = TheCompositor();
    const D2D1_COLOR_F black{0, 0, 0, 1};
    const D2D1_COLOR_F white{1, 1, 1, 1};
    EXPECT_FALSE(c.DrawEdit(c.bodyFormat.Get(), black, white, nullptr));
    EXPECT_FALSE(c.IsEditComposited(nullptr));
    HWND edit = MakeEdit(Layering::Attributes, L"alpha");
    ASSERT_NE(edit, nullptr);
    InvalidateRect(edit, nullptr, FALSE);
    EXPECT_TRUE(c.DrawEdit(c.bodyFormat.Get(), black, white, edit));
    EXPECT_FALSE(PaintPending(edit));

    // With high contrast on the engine may not paint: no paint, and no lasting fallback either.
    SetHighContrast(true);
    // No Nudge comes between the contrast change and this call, yet kPolicy is expected
    // afterwards, so drawing directly must respect the new state too. A refusal by policy must not
    // set kFallback, or the engine could not paint again below.
    EXPECT_FALSE(c.DrawEdit(c.bodyFormat.Get(), black, white, edit));
    EXPECT_FALSE(c.RepaintEdit(edit, c.bodyFormat.Get(), black, white));
    EXPECT_TRUE(Has(edit, kPolicy));
    EXPECT_FALSE(Has(edit, kFallback));
    SetHighContrast(false);
    EXPECT_TRUE(c.RepaintEdit(edit, c.bodyFormat.Get(), black, white));
    EXPECT_TRUE(DrawingProperties(edit).empty());
}

TEST_F(EngineDrawnEdits, ACompositionStartDeletesTheSelectionFirst) {
    struct Row {
        const char* name;
        bool highContrast;
        DWORD start;
        DWORD end;
        const wchar_t* expected;
    };
    // In "alpha beta", deleting 0 to 6 takes the first word with its space and leaves "beta", and
    // deleting 5 to 10 leaves "alpha". The rows with equal ends make sure that an empty selection
    // deletes nothing.
    const Row rows[] = {
        {"engine-drawn, a word selected", false, 0, 6, L"beta"},
        {"engine-drawn, nothing selected", false, 3, 3, L"alpha beta"},
        {"system-drawn, a word selected", true, 5, 10, L"alpha"},
        {"system-drawn, nothing selected", true, 10, 10, L"alpha beta"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetHighContrast(row.highContrast);
        HWND edit = MakeEdit(Layering::Attributes, L"alpha beta");
        ASSERT_NE(edit, nullptr);
        SetFocus(edit);
        SendMessageW(edit, EM_SETSEL, row.start, row.end);
        // Emptying the undo buffer first means that a positive EM_CANUNDO below can only come from
        // the deletion at the composition start.
        SendMessageW(edit, EM_EMPTYUNDOBUFFER, 0, 0);
        SendMessageW(edit, WM_IME_STARTCOMPOSITION, 0, 0);
        EXPECT_EQ(Text(edit), row.expected);
        EXPECT_EQ(Selection(edit).first, row.start) << "the caret stays where the selection began";
        if (row.start != row.end) {
            EXPECT_TRUE(SendMessageW(edit, EM_CANUNDO, 0, 0)) << "the deletion can be undone";
            SendMessageW(edit, EM_UNDO, 0, 0);
            EXPECT_EQ(Text(edit), L"alpha beta");
        }
        SendMessageW(edit, WM_IME_ENDCOMPOSITION, 0, 0);
        SetFocus(Host());
        DestroyWindow(edit);
        SetHighContrast(false);
    }
}

TEST_F(EngineDrawnEdits, DestroyingAnEditLeavesNoneOfItsProperties) {
    struct Row {
        const char* name;
        Layering layering;
        bool highContrast;
        bool withoutFormat;
        // The list is compared as a whole, order included, so an unexpected extra property fails
        // the row just as a missing one does.
        std::vector<std::wstring> properties;
    };
    const Row rows[] = {
        {"engine-drawn", Layering::Attributes, false, false, {}},
        {"system-drawn by policy", Layering::Attributes, true, false, {kPolicy}},
        {"system-drawn, image to restore", Layering::Uploaded, true, false, {kPolicy, kRestoreUploaded}},
        {"system-drawn for good", Layering::Attributes, false, true, {kFallback, kPolicy}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HWND edit = MakeEdit(row.layering, L"alpha", 200, 24, true, row.withoutFormat);
        ASSERT_NE(edit, nullptr);
        SetHighContrast(row.highContrast);
        // The order matters for the last row: the paint has to fail first to set kFallback, and
        // the Nudge then adds kPolicy. For the policy rows, either message can make the switch.
        PaintNow(edit);
        Nudge(edit);
        EXPECT_EQ(DrawingProperties(edit), row.properties);
        DestroyWindow(edit);
        // The handle serves only as a key here. The hook's record outlives the window and holds
        // what was seen during destruction, when the properties could still be read.
        EXPECT_TRUE(Hook(edit).destroyed);
        EXPECT_TRUE(Hook(edit).propertiesAtDestroy.empty());
        EXPECT_EQ(Hook(edit).migrationsLeftOpen, 0);
        SetHighContrast(false);
    }
}

}  // namespace
}  // namespace quorl::ui::edit_hooks_test
