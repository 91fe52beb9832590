// EDIT controls in a window whose text engine never becomes ready, as in the product's run where no
// engine library sits beside the program: the first hooked message hands each EDIT to the system's
// drawing by policy, never for good, and the hooks then answer only what the system-drawn column
// of their table asks.

#include "tests/ui/graphics/edit_hooks_fixture.h"

#include "ui/graphics/text_formats.h"
#include "ui/graphics/zintra_engine.h"

namespace quorl::ui::edit_hooks_test {
namespace {

// Tests in this class hold only while the compositor does not draw EDITs itself. With an engine in
// place the hooks would take the other column of their table and the expectations below would not
// apply, so SetUp stops each test before its body.
class EditsWithoutEngine : public EditHooksTest {
protected:
    void SetUp() override {
        EditHooksTest::SetUp();
        // An ASSERT in the base SetUp returns only from that function, not from this one. Without
        // this check the next line would ask the compositor on a fixture that was only half set
        // up.
        if (HasFatalFailure()) return;
        ASSERT_FALSE(TheCompositor().UsesZintraEdit()) << "an engine library sits beside this program";
    }
};

TEST_F(EditsWithoutEngine, TheFirstHookedMessageHandsTheEditToTheSystemByPolicy) {
    struct Row {
        const char* name;
        Layering layering;
        bool restoreUploaded;
    };
    const Row rows[] = {
        {"attribute mode, as the inline EDITs", Layering::Attributes, false},
        {"layered without attributes", Layering::Uploaded, true},
        {"not layered", Layering::None, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HWND edit = MakeEdit(row.layering, L"alpha");
        ASSERT_NE(edit, nullptr);
        // This has to be read before any message is sent from here, because the first one that
        // reaches the hooks adds the policy property.
        EXPECT_TRUE(DrawingProperties(edit).empty()) << "a new EDIT carries no property";
        // The text length is asked for because it changes nothing in the EDIT. What differs
        // afterwards comes from the hooks' decision and not from the message itself.
        SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0);
        EXPECT_TRUE(Has(edit, kPolicy));
        EXPECT_FALSE(Has(edit, kFallback)) << "no engine paint was tried, so none failed";
        EXPECT_EQ(Has(edit, kRestoreUploaded), row.restoreUploaded);
        // GetLayeredWindowAttributes succeeds only on a layered window whose attributes have been
        // set. For the row layered without attributes, success therefore shows that the handover
        // set them, with alpha 255 so that the system's drawing is fully visible. A window that is
        // not layered has none to read, so it is left out.
        if (row.layering != Layering::None) {
            COLORREF key = 0;
            BYTE alpha = 0;
            DWORD flags = 0;
            ASSERT_TRUE(GetLayeredWindowAttributes(edit, &key, &alpha, &flags)) << "opaque for the system";
            EXPECT_EQ(alpha, 255);
            EXPECT_NE(flags & LWA_ALPHA, 0u);
        }
    }
}

TEST_F(EditsWithoutEngine, TheHooksAnswerOnlyTheSystemDrawnColumn) {
    HWND edit = MakeEdit(Layering::Attributes, L"alpha beta");
    ASSERT_NE(edit, nullptr);
    // The print and erase rows carry this DC in wParam, so it stays open until the whole table has
    // been sent.
    const HDC dc = GetDC(edit);
    struct Row {
        const char* name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        bool handled;
    };
    // The rows go to one EDIT in this order, and the mouse rows form a gesture: press at x 5, drag
    // to x 40, release, then double click. Only the blink timer and the backend change are
    // swallowed by the hooks; timer 5 shows that other timers still reach the EDIT.
    const Row rows[] = {
        {"frame", WM_NCPAINT, 1, 0, false},
        {"print", WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT, false},
        {"print client", WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT, false},
        {"erase", WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0, false},
        {"blink timer", WM_TIMER, kBlinkTimer, 0, true},
        {"another timer", WM_TIMER, 5, 0, false},
        {"backend changed", TextBackendChangedMessage(), 0, 0, true},
        {"move", WM_MOUSEMOVE, 0, MAKELPARAM(5, 5), false},
        {"press", WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5), false},
        {"move with the button", WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(40, 5), false},
        {"release", WM_LBUTTONUP, 0, MAKELPARAM(40, 5), false},
        {"double click", WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5), false},
        {"capture changed", WM_CAPTURECHANGED, 0, 0, false},
        {"focus lost", WM_KILLFOCUS, 0, 0, false},
        {"text length", WM_GETTEXTLENGTH, 0, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const LRESULT result = SendMessageW(edit, row.message, row.wParam, row.lParam);
        EXPECT_EQ(Handled(edit, row.message, row.wParam), row.handled);
        // Only a swallowed message has a result fixed by the hooks. The others return what the
        // EDIT's own procedure gives, such as 10 for the length of "alpha beta".
        if (row.handled) {
            EXPECT_EQ(result, 0);
        }
    }
    ReleaseDC(edit, dc);
    // The mouse rows can leave the EDIT holding the capture, which would disturb the focus steps
    // that follow.
    ReleaseCapture();
    EXPECT_EQ(Hook(edit).ownErases, 1) << "the procedure's own erase answered";

    // The focus is the EDIT's own, and the window is invalidated for the system's paint.
    SetFocus(Host());
    // The update region is emptied while the focus is elsewhere, so a paint pending after
    // SetFocus(edit) can only come from the focus change. Moving the focus to the host first
    // matters too: focusing a window that already has the focus sends no WM_SETFOCUS.
    ValidateRect(edit, nullptr);
    SetFocus(edit);
    EXPECT_TRUE(Handled(edit, WM_SETFOCUS));
    EXPECT_EQ(ThreadCaret().hwndCaret, edit) << "the EDIT made its caret";
    EXPECT_FALSE(StopBlinkTimer(edit)) << "no engine blink";
    EXPECT_TRUE(PaintPending(edit));

    const Answer paint = PaintNow(edit);
    ASSERT_EQ(paint.message, static_cast<UINT>(WM_PAINT));
    EXPECT_FALSE(paint.handled);
    // A system EDIT asks its parent for colours through WM_CTLCOLOREDIT while it paints, so a
    // count above zero is evidence that its own painting ran.
    EXPECT_GT(ColourRequests(edit), 0) << "the system painted it with its parent's colours";
    EXPECT_TRUE(Has(edit, kPolicy));
    EXPECT_FALSE(Has(edit, kFallback));
}

TEST_F(EditsWithoutEngine, ForwardingIsTheEditsOwnProcessingWithTheEnginesNote) {
    HWND edit = MakeEdit(Layering::Attributes, L"");
    ASSERT_NE(edit, nullptr);
    SetFocus(edit);
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"alpha"));
    SendMessageW(edit, EM_SETSEL, 5, 5);
    SendMessageW(edit, WM_CHAR, L'!', 1);
    EXPECT_EQ(Text(edit), L"alpha!");
    // The start lies after the end here. The EDIT reports the pair in ascending order, 1 and 4,
    // while the engine's state keeps the direction, with the anchor at 4 and the caret at 1.
    SendMessageW(edit, EM_SETSEL, 4, 1);
    EXPECT_EQ(Selection(edit), std::make_pair(DWORD{1}, DWORD{4}));
    ASSERT_NE(TheCompositor().textEngine, nullptr);
    const ZintraEditState& state = TheCompositor().textEngine->State().edit;
    EXPECT_EQ(state.trackedEdit, edit) << "the engine noted the selection, though it does not draw";
    EXPECT_EQ(state.anchor, 4);
    EXPECT_EQ(state.caret, 1);
    // The character replaces units 1 to 3, "lph" of "alpha!", and leaves "a", "-" and "a!".
    SendMessageW(edit, WM_CHAR, L'-', 1);
    EXPECT_EQ(Text(edit), L"a-a!");
    EXPECT_FALSE(Has(edit, kFallback));
}

TEST_F(EditsWithoutEngine, PaintsAskedOfTheEngineFailWithoutMarkingTheEditForGood) {
    Compositor& c = TheCompositor();
    const D2D1_COLOR_F black{0, 0, 0, 1};
    const D2D1_COLOR_F white{1, 1, 1, 1};
    EXPECT_FALSE(c.IsEditComposited(nullptr));
    // The 7 is a marker: a refused message must leave the caller's result as it was.
    LRESULT result = 7;
    EXPECT_FALSE(c.HandleEditMessage(c.bodyFormat.Get(), black, white, nullptr, WM_PAINT, 0, 0, &result));
    EXPECT_EQ(result, 7);

    HWND edit = MakeEdit(Layering::Attributes, L"alpha");
    ASSERT_NE(edit, nullptr);
    EXPECT_FALSE(c.IsEditComposited(edit));
    EXPECT_FALSE(c.DrawEdit(c.bodyFormat.Get(), black, white, edit));
    EXPECT_FALSE(c.RepaintEdit(edit, c.bodyFormat.Get(), black, white));
    EXPECT_FALSE(Has(edit, kFallback)) << "the engine being away is no failure of this EDIT";
    EXPECT_TRUE(Has(edit, kPolicy));
}

TEST_F(EditsWithoutEngine, ACompositionStartDeletesTheSelectionFirst) {
    HWND edit = MakeEdit(Layering::Attributes, L"alpha beta");
    ASSERT_NE(edit, nullptr);
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 2, 8);
    // Emptying the undo buffer first means that EM_CANUNDO can later be true only because the
    // deletion itself was recorded as undoable.
    SendMessageW(edit, EM_EMPTYUNDOBUFFER, 0, 0);
    SendMessageW(edit, WM_IME_STARTCOMPOSITION, 0, 0);
    // Units 2 to 7, "pha be", are gone from "alpha beta", which leaves "al" and "ta" with the
    // caret between them at 2.
    EXPECT_EQ(Text(edit), L"alta");
    EXPECT_EQ(Selection(edit), std::make_pair(DWORD{2}, DWORD{2}));
    EXPECT_TRUE(SendMessageW(edit, EM_CANUNDO, 0, 0));
    SendMessageW(edit, WM_IME_ENDCOMPOSITION, 0, 0);

    // With nothing selected the composition starts at the caret and nothing goes.
    SendMessageW(edit, WM_IME_STARTCOMPOSITION, 0, 0);
    EXPECT_EQ(Text(edit), L"alta");
    SendMessageW(edit, WM_IME_ENDCOMPOSITION, 0, 0);
}

TEST_F(EditsWithoutEngine, DestroyingAnEditLeavesNoneOfItsProperties) {
    for (Layering layering : {Layering::Attributes, Layering::Uploaded}) {
        HWND edit = MakeEdit(layering, L"alpha");
        ASSERT_NE(edit, nullptr);
        PaintNow(edit);
        // Without a property on the EDIT at this point, the empty list after the destroy would
        // prove nothing.
        ASSERT_FALSE(DrawingProperties(edit).empty());
        DestroyWindow(edit);
        // The hook's record is looked up by the handle's value after the window is gone, so it
        // must outlive the window.
        EXPECT_TRUE(Hook(edit).destroyed);
        EXPECT_TRUE(Hook(edit).propertiesAtDestroy.empty());
    }
}

}  // namespace
}  // namespace quorl::ui::edit_hooks_test
