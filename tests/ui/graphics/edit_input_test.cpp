/*
 * Checks how mouse and key input turns into a selection, comparing the EDIT's own selection with
 * the anchor and caret that the engine tracks. Tests first paint the EDIT, which places it and
 * installs the engine's subclass, and then send messages straight to it. Mouse points are derived
 * from caret positions in the engine's layout, so they do not depend on fixed glyph widths.
 * EM_GETSEL reports the lower end first, so the direction of a selection has to be read from the
 * engine's state.
 */
#include "tests/ui/graphics/edit_fixture.h"

#include <cstring>
#include <string>

namespace quorl::ui::edit_test {
namespace {

std::wstring ClipboardText(HWND owner) {
    std::wstring text;
    if (!OpenClipboard(owner)) return L"<clipboard not opened>";
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
            // The memory still belongs to the clipboard, so the text is copied under the lock and
            // the handle is not freed. With no Unicode text present the result is empty.
            text = chars;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

void PutOnClipboard(HWND owner, const wchar_t* text) {
    ASSERT_TRUE(OpenClipboard(owner));
    EmptyClipboard();
    // The size includes the terminating null: "before" has 6 characters and takes 7 * 2 = 14
    // bytes.
    const size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    std::memcpy(GlobalLock(memory), text, bytes);
    GlobalUnlock(memory);
    // On success the system owns the memory and it must not be freed here; only a refused block is
    // still ours.
    if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);
    CloseClipboard();
}

class EngineEditInput : public EngineEdits {
protected:
    // A single-line EDIT showing `text`, painted once so that the engine has placed it.
    HWND PaintedEdit(const wchar_t* text) {
        HWND edit = CreateEdit(300, 26, 0, text);
        if (!edit) return nullptr;
        PixelDc pixels(300, 26);
        // The pixels are thrown away; the painting matters because key messages reach the engine
        // only through the subclass that the first paint installs.
        EXPECT_TRUE(Paint(edit, pixels));
        return edit;
    }
    // Half a character to the right of the caret at `position`, inside the character after it.
    int Inside(HWND edit, int32_t position) {
        // With carets at 40 and 50 this gives 45 - 1 = 44, which is nearer to 40, so a press there
        // lands on `position` and not on the one after it.
        return (CaretClientX(edit, position) + CaretClientX(edit, position + 1)) / 2 - 1;
    }
    // Just left of the caret at `position`, in the trailing half of the character before it.
    int Before(HWND edit, int32_t position) { return CaretClientX(edit, position) - 1; }
};

TEST_F(EngineEditInput, ADragLeavesTheNativeSelectionUntilTheButtonComesUp) {
    HWND edit = PaintedEdit(L"alpha beta gamma");
    ASSERT_NE(edit, nullptr);
    Mouse(edit, WM_LBUTTONDOWN, Inside(edit, 2) - 2, 12, MK_LBUTTON);
    EXPECT_EQ(NativeSelection(edit), std::make_pair(2, 2)) << "a press puts the caret at once";
    EXPECT_EQ(GetCapture(), edit);
    EXPECT_EQ(GetFocus(), edit);

    // The anchor stays at 2 while the tracked caret follows the pointer to 8 and then to 10, the
    // end of "beta".
    Mouse(edit, WM_MOUSEMOVE, Before(edit, 8), 12, MK_LBUTTON);
    Mouse(edit, WM_MOUSEMOVE, Before(edit, 10), 12, MK_LBUTTON);
    EXPECT_EQ(NativeSelection(edit), std::make_pair(2, 2)) << "the moves do not touch the native selection";
    EXPECT_EQ(engine_->State().edit.dragging, 1);
    EXPECT_EQ(engine_->State().edit.anchor, 2);
    EXPECT_EQ(engine_->State().edit.caret, 10);

    Mouse(edit, WM_LBUTTONUP, Before(edit, 10), 12, 0);
    EXPECT_EQ(NativeSelection(edit), std::make_pair(2, 10)) << "button-up applies the dragged selection";
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(engine_->State().edit.dragging, 0);
}

TEST_F(EngineEditInput, CtrlCDuringADragCopiesTheDraggedSelection) {
    HWND edit = PaintedEdit(L"alpha beta gamma");
    ASSERT_NE(edit, nullptr);
    // Known text goes in first, so that a copy that never happened cannot pass on something left
    // over from earlier.
    PutOnClipboard(host_, L"before");
    Mouse(edit, WM_LBUTTONDOWN, Inside(edit, 6) - 2, 12, MK_LBUTTON);
    Mouse(edit, WM_MOUSEMOVE, Before(edit, 16), 12, MK_LBUTTON);
    // The drag covers 6 to 16, but the EDIT must still show a bare caret at 6; otherwise the check
    // after the key would prove nothing.
    ASSERT_EQ(NativeSelection(edit), std::make_pair(6, 6));

    // What TranslateMessage makes of Ctrl+C: the key, then the control character.
    SendMessageW(edit, WM_KEYDOWN, 'C', 0);
    EXPECT_EQ(NativeSelection(edit), std::make_pair(6, 16)) << "the key applies the dragged selection first";
    // The EDIT copies on the control character, so by then the key-down must already have given it
    // the range 6 to 16.
    SendMessageW(edit, WM_CHAR, 0x03, 0);
    EXPECT_EQ(ClipboardText(host_), L"beta gamma");
    EXPECT_EQ(engine_->State().edit.dragging, 0);
    Mouse(edit, WM_LBUTTONUP, Before(edit, 16), 12, 0);
}

TEST_F(EngineEditInput, AnOutsideSelectionDuringADragCancelsIt) {
    HWND edit = PaintedEdit(L"alpha beta gamma");
    ASSERT_NE(edit, nullptr);
    Mouse(edit, WM_LBUTTONDOWN, Inside(edit, 1) - 2, 12, MK_LBUTTON);
    Mouse(edit, WM_MOUSEMOVE, Before(edit, 9), 12, MK_LBUTTON);
    // At this point the drag from 1 to 9 is still pending, and the button-up below must not put it
    // over 12 to 14.
    SendMessageW(edit, EM_SETSEL, 12, 14);
    Mouse(edit, WM_LBUTTONUP, Before(edit, 9), 12, 0);
    EXPECT_EQ(NativeSelection(edit), std::make_pair(12, 14)) << "the outside selection stands";
}

TEST_F(EngineEditInput, ADoubleClickSelectsTheWordAndDraggingExtendsByWords) {
    HWND edit = PaintedEdit(L"alpha beta gamma");
    ASSERT_NE(edit, nullptr);
    Mouse(edit, WM_LBUTTONDOWN, Inside(edit, 7), 12, MK_LBUTTON);
    Mouse(edit, WM_LBUTTONUP, Inside(edit, 7), 12, 0);
    // This is the order in which Windows delivers a double-click: press, release, then
    // WM_LBUTTONDBLCLK in place of a second press. Position 7 lies in "beta", which spans 6 to 10.
    Mouse(edit, WM_LBUTTONDBLCLK, Inside(edit, 7), 12, MK_LBUTTON);
    EXPECT_EQ(NativeSelection(edit), std::make_pair(6, 10)) << "the word is applied at once";
    // Position 12 is only one character into "gamma", yet the selection grows to the end of that
    // word at 16, with the first word's start at 6 kept.
    Mouse(edit, WM_MOUSEMOVE, Inside(edit, 12), 12, MK_LBUTTON);
    Mouse(edit, WM_LBUTTONUP, Inside(edit, 12), 12, 0);
    EXPECT_EQ(NativeSelection(edit), std::make_pair(6, 16));

    Mouse(edit, WM_LBUTTONDBLCLK, Inside(edit, 5), 12, MK_LBUTTON);
    Mouse(edit, WM_LBUTTONUP, Inside(edit, 5), 12, 0);
    EXPECT_EQ(NativeSelection(edit), std::make_pair(5, 6)) << "a double-click on the space selects the space";
}

TEST_F(EngineEditInput, ShiftClickExtendsFromTheTrackedAnchor) {
    HWND edit = PaintedEdit(L"alpha beta gamma");
    ASSERT_NE(edit, nullptr);
    Mouse(edit, WM_LBUTTONDOWN, Inside(edit, 8) - 2, 12, MK_LBUTTON);
    Mouse(edit, WM_LBUTTONUP, Inside(edit, 8) - 2, 12, 0);
    // The click at 3 lies before the anchor at 8, so the ordered pair 3 and 8 cannot tell which
    // end moves; the two checks of the engine's state do.
    Mouse(edit, WM_LBUTTONDOWN, Inside(edit, 3) - 2, 12, MK_LBUTTON | MK_SHIFT);
    Mouse(edit, WM_LBUTTONUP, Inside(edit, 3) - 2, 12, 0);
    EXPECT_EQ(NativeSelection(edit), std::make_pair(3, 8));
    EXPECT_EQ(engine_->State().edit.anchor, 8);
    EXPECT_EQ(engine_->State().edit.caret, 3) << "the caret is the clicked end";
}

// Holds Shift in the thread's key state for the scope, as GetKeyState reads it.
class ShiftHeld {
public:
    // The high bit of a key's state byte means that the key is down.
    ShiftHeld() { Set(0x80); }
    // Releasing in the destructor also covers a failed assertion that leaves the scope early, so
    // Shift does not stay down for later tests.
    ~ShiftHeld() { Set(0); }
    ShiftHeld(const ShiftHeld&) = delete;
    ShiftHeld& operator=(const ShiftHeld&) = delete;

private:
    static void Set(BYTE value) {
        BYTE keys[256] = {};
        // The whole table is read and written back, so that only the Shift entry changes.
        GetKeyboardState(keys);
        keys[VK_SHIFT] = value;
        SetKeyboardState(keys);
    }
};

TEST_F(EngineEditInput, ShiftHomePutsTheCaretAtTheStartAndShiftEndAtTheEnd) {
    HWND edit = PaintedEdit(L"alpha beta");
    ASSERT_NE(edit, nullptr);
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 5, 5);
    {
        const ShiftHeld shift;
        SendMessageW(edit, WM_KEYDOWN, VK_HOME, 0);
    }
    // The pair 0 and 5 would look the same with the caret at either end, so the engine's anchor
    // and caret are checked as well.
    ASSERT_EQ(NativeSelection(edit), std::make_pair(0, 5));
    EXPECT_EQ(engine_->State().edit.anchor, 5);
    EXPECT_EQ(engine_->State().edit.caret, 0);

    SendMessageW(edit, EM_SETSEL, 2, 2);
    {
        const ShiftHeld shift;
        SendMessageW(edit, WM_KEYDOWN, VK_END, 0);
    }
    ASSERT_EQ(NativeSelection(edit), std::make_pair(2, 10));
    EXPECT_EQ(engine_->State().edit.anchor, 2);
    EXPECT_EQ(engine_->State().edit.caret, 10);
}

class EngineWrappingEdit : public EngineEdits {
protected:
    // "abcdefgh ij abcdefgh ij" wrapped after each word pair: two equal long lines, each
    // followed by a short one, so a kept column shows on the second long line.
    static constexpr const wchar_t* kText = L"abcdefgh ij abcdefgh ij";
    // 8 + 1 + 2 + 1 + 8 + 1 + 2 characters. The four lines start at 0, 9, 12 and 21.
    static constexpr int32_t kLength = 23;

    void SetUp() override {
        EngineEdits::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so without this check
        // the lines below would use an engine that may not exist.
        if (HasFatalFailure()) return;
        // Wide enough for "abcdefgh" but not for "abcdefgh ij".
        const ComPtr<IDWriteTextLayout> probe = engine_->GetEditLayout(L"abcdefgh", format_.Get(), 100, 0);
        ASSERT_NE(probe, nullptr);
        DWRITE_TEXT_METRICS metrics{};
        ASSERT_HRESULT_SUCCEEDED(probe->GetMetrics(&metrics));
        // The width is measured rather than fixed, since it depends on the font that the format
        // resolves to.
        const int width = static_cast<int>(metrics.width) + 4 + 6;
        edit_ = CreateEdit(width, 100, ES_MULTILINE, kText);
        ASSERT_NE(edit_, nullptr);
        // The property has to be on the EDIT before the painting below, whose wrapped layout the
        // following checks look for.
        SetPropW(edit_, L"Quorl.EditWrap", reinterpret_cast<HANDLE>(1));
        SetFocus(edit_);
        PixelDc pixels(width, 100);
        ASSERT_TRUE(Paint(edit_, pixels));
        const auto wrapped = engine_->State().edit.wrappedLayouts.find(edit_);
        ASSERT_NE(wrapped, engine_->State().edit.wrappedLayouts.end()) << "painting stores the wrapped layout";
        UINT32 lines = 0;
        // With no buffer the call returns an error by design but still writes the line count, so
        // its result is not tested.
        wrapped->second.layout->GetLineMetrics(nullptr, 0, &lines);
        ASSERT_EQ(lines, 4u) << "the fixture wraps into four lines";
    }

    // The upper end of the selection, which is the caret when nothing is selected or when the
    // selection was extended downwards.
    int32_t Caret() const { return NativeSelection(edit_).second; }
    void Key(WPARAM key) { SendMessageW(edit_, WM_KEYDOWN, key, 0); }

    HWND edit_ = nullptr;
};

TEST_F(EngineWrappingEdit, UpAndDownKeepTheColumnAcrossAShorterLine) {
    // Position 2 lies left of the centred short line, so Down puts the caret at that line's start.
    SendMessageW(edit_, EM_SETSEL, 2, 2);
    Key(VK_DOWN);
    EXPECT_EQ(Caret(), 9) << "onto the short line";
    // The third line starts at 12, so column 2 is position 14. The column comes from where the
    // move began, not from the short line's position 9.
    Key(VK_DOWN);
    EXPECT_EQ(Caret(), 14) << "back in the column of position 2";
    Key(VK_UP);
    EXPECT_EQ(Caret(), 9);
    Key(VK_UP);
    EXPECT_EQ(Caret(), 2);
    Key(VK_UP);
    EXPECT_EQ(Caret(), 0) << "Up on the first line goes to the start";
    // Position 22 lies in the last line, which holds 21 and 22, so there is no line below and the
    // caret goes to 23.
    SendMessageW(edit_, EM_SETSEL, 22, 22);
    Key(VK_DOWN);
    EXPECT_EQ(Caret(), kLength) << "Down on the last line goes to the end";
}

TEST_F(EngineWrappingEdit, ShiftDownExtendsFromTheAnchor) {
    SendMessageW(edit_, EM_SETSEL, 2, 2);
    {
        // Shift stays down for both moves, so the caret goes from 2 to 9 and on to 14 while the
        // anchor remains at 2.
        const ShiftHeld shift;
        Key(VK_DOWN);
        Key(VK_DOWN);
    }
    EXPECT_EQ(NativeSelection(edit_), std::make_pair(2, 14));
    EXPECT_EQ(engine_->State().edit.caret, 14) << "the caret is the lower end";
}

TEST_F(EngineEdits, UpAndDownInASingleLineEditAreLeftToTheEdit) {
    HWND edit = CreateEdit(200, 24, 0, L"alpha beta");
    ASSERT_NE(edit, nullptr);
    PixelDc pixels(200, 24);
    ASSERT_TRUE(Paint(edit, pixels));
    SendMessageW(edit, EM_SETSEL, 4, 4);
    SendMessageW(edit, WM_KEYDOWN, VK_DOWN, 0);
    // Each test has its own engine, so a null here means that no vertical move was recorded by the
    // key above and not that an older one was cleared.
    EXPECT_EQ(engine_->State().edit.verticalMove.edit, nullptr) << "no vertical move of the engine's";
}

}  // namespace
}  // namespace quorl::ui::edit_test
