// The popup menu as a search list: the item provider asked again whenever the query changes, the
// menu's own search edit laid over the drawn search field (or the caller's edit the list drops down
// from), and the keys and characters that edit the query, move the highlight and end the search.

#include "ui/popups/fluent_menu.h"

#include "core/ui_language.h"
#include "ui/graphics/compositor.h"
#include "ui/graphics/edit_colors.h"
#include "ui/graphics/text_formats.h"

#include <commctrl.h>
#include <uxtheme.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace quorl::ui {
namespace {

// Runs a popup menu as a search list. Text from the menu's own edit, from an attached edit or
// straight from the message loop ends up in `query`, and a changed query goes to Requery, which
// asks the provider, lays the rows out and presents them. With an edit, the control changes its
// text first and SyncQueryFromEdit copies it afterwards; without one, HandleSearchKey changes the
// query itself. Both ways share the highlight, `result` and `imeComposing`, which holds keys and
// queries back while an input method composes.
constexpr UINT_PTR kSearchEditSubclassId = 1;

// A pressed key sets the high bit and so makes the state negative. GetKeyState answers for the
// time of the message being handled, not for the present moment.
bool CtrlHeld() { return GetKeyState(VK_CONTROL) < 0; }

// Covers 0x00 to 0x1F and 0x7F, so Backspace, Tab, Enter and Escape that arrive as characters do
// not become query text; a space (0x20) does.
bool IsControlCharacter(wchar_t c) { return c < 0x20 || c == 0x7F; }
// UTF-16 writes a character above U+FFFF as a high unit followed by a low one: U+1F600 is 0xD83D
// 0xDE00.
bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

std::wstring WindowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    if (length <= 0) return {};
    // The extra unit is room for the closing zero that GetWindowTextW writes; the resize below
    // takes it off again and also covers a copy shorter than the announced length.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<size_t>(std::max(copied, 0)));
    return text;
}

// The messages after which an edit's text may differ from the query.
bool CanChangeText(UINT message) {
    switch (message) {
        // An edit deletes on the key press of Delete, with no character message, so key presses
        // count too. A press that changes nothing costs only the comparison in SyncQueryFromEdit.
        case WM_KEYDOWN:
        case WM_CHAR:
        case WM_IME_ENDCOMPOSITION:
        case WM_SETTEXT:
        case WM_CUT:
        case WM_PASTE:
        case WM_CLEAR:
        case WM_UNDO:
            return true;
        default:
            return false;
    }
}

// The clipboard held open for one read; closed however the read ends.
class OpenClipboardScope {
public:
    explicit OpenClipboardScope(HWND window) : open_(OpenClipboard(window) != FALSE) {}
    ~OpenClipboardScope() {
        if (open_) CloseClipboard();
    }
    OpenClipboardScope(const OpenClipboardScope&) = delete;
    OpenClipboardScope& operator=(const OpenClipboardScope&) = delete;
    bool Open() const { return open_; }

private:
    bool open_;
};

// Keeps a global memory block locked while it is read. Data() is null for a null block or a failed
// lock, and then nothing is unlocked.
class GlobalLockScope {
public:
    explicit GlobalLockScope(HGLOBAL memory) : memory_(memory), data_(memory ? GlobalLock(memory) : nullptr) {}
    ~GlobalLockScope() {
        if (data_) GlobalUnlock(memory_);
    }
    GlobalLockScope(const GlobalLockScope&) = delete;
    GlobalLockScope& operator=(const GlobalLockScope&) = delete;
    const void* Data() const { return data_; }

private:
    HGLOBAL memory_;
    void* data_;
};

// The clipboard's Unicode text, read no further than its memory block even when it lacks the closing
// zero.
std::wstring ClipboardText(HWND window) {
    const OpenClipboardScope clipboard(window);
    if (!clipboard.Open()) return {};
    // The clipboard keeps ownership of this handle: it must not be freed here, and it may be used
    // only while the clipboard is open.
    auto* memory = static_cast<HGLOBAL>(GetClipboardData(CF_UNICODETEXT));
    if (!memory) return {};
    // Declared after the clipboard scope, so it is destroyed first: the block is unlocked before
    // the clipboard closes.
    const GlobalLockScope lock(memory);
    const auto* text = static_cast<const wchar_t*>(lock.Data());
    if (!text) return {};
    // GlobalSize counts bytes, so 11 bytes make 5 whole units and the odd byte is not read.
    const size_t units = GlobalSize(memory) / sizeof(wchar_t);
    size_t length = 0;
    while (length < units && text[length] != L'\0') ++length;
    return std::wstring(text, length);
}

class WindowDc {
public:
    explicit WindowDc(HWND window) : window_(window), dc_(GetDC(window)) {}
    ~WindowDc() {
        if (dc_) ReleaseDC(window_, dc_);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    HDC Get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

}  // namespace

// Makes the edit's font again when the text generation or the scale has changed. When creation
// fails, the old font and its keys stay, so the next call tries again.
void FluentMenu::EnsureSearchEditFont() {
    const uint64_t generation = TextGeneration();
    if (editFont && editFontGeneration == generation && std::fabs(editFontScale - scale) <= 0.001f) return;
    HFONT font = CreateUiFont(scale, 14);
    if (!font) return;
    editFont.Reset(font);
    editFontGeneration = generation;
    editFontScale = scale;
    // The height cache is keyed by the font handle, and the system may give a new font the value
    // of a deleted one, so the cache is dropped here explicitly.
    measuredFont_ = nullptr;
    if (searchEdit) SendMessageW(searchEdit, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

// Creates the edit hidden and without a size; PlaceSearchEdit shows it later. `searchEdit` is set
// only after the last step has succeeded, so a failure leaves no half-prepared edit behind.
bool FluentMenu::CreateSearchEdit() {
    HWND edit = CreateWindowExW(WS_EX_LAYERED, L"EDIT", L"", WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP | ES_AUTOHSCROLL,
                                0, 0, 0, 0, window.Get(), nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!edit) return false;
    // The menu window's picture comes from UpdateLayeredWindow, which shows no ordinary child windows:
    // only a layered child is composed over it.
    if (!SetLayeredWindowAttributes(edit, 0, 255, LWA_ALPHA)) {
        DestroyWindow(edit);
        return false;
    }
    SetWindowTheme(edit, L"", L"");
    SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(editFont.Get()), TRUE);
    // TRUE keeps the cue text visible while the edit has the focus, which SetUpSearchEdit gives it
    // before anything is typed.
    SendMessageW(edit, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(LocalizedString(1476).c_str()));
    // The subclass holds a bare pointer to this menu, so the menu must outlive the edit or the
    // subclass.
    if (!SetWindowSubclass(edit, &FluentMenu::SearchEditSubclassProc, kSearchEditSubclassId,
                           reinterpret_cast<DWORD_PTR>(this))) {
        DestroyWindow(edit);
        return false;
    }
    searchEdit = edit;
    measuredFont_ = nullptr;
    return true;
}

// Prepares the menu's own edit for an opening, reusing one left from before. With an attached edit
// or without a provider the own edit is only hidden.
void FluentMenu::SetUpSearchEdit() {
    // The edit goes with the menu window when that window is destroyed from outside.
    if (searchEdit && !IsWindow(searchEdit)) searchEdit = nullptr;
    if (attachedEdit || !itemProvider || !window.Get()) {
        if (searchEdit) ShowWindow(searchEdit, SW_HIDE);
        return;
    }
    EnsureSearchEditFont();
    editBrush.Reset(CreateSolidBrush(EditBrushColor(dark)));
    if (!searchEdit && !CreateSearchEdit()) {
        // Search mode runs without an edit: the loop and the menu window take the characters.
        return;
    }
    // This sends WM_SETTEXT through the subclass, but SyncQueryFromEdit finds the text equal to
    // the query and does not ask the provider again.
    SetWindowTextW(searchEdit, query.c_str());
    PlaceSearchEdit(slideOffset);
    SetForegroundWindow(GetAncestor(searchEdit, GA_ROOT));
    SetFocus(searchEdit);
    // With everything selected, the first typed character replaces the old query. Otherwise the
    // caret goes to the end: for "abc" the selection is 3 to 3.
    if (selectAllOnOpen) {
        SendMessageW(searchEdit, EM_SETSEL, 0, -1);
    } else {
        const auto end = static_cast<WPARAM>(GetWindowTextLengthW(searchEdit));
        SendMessageW(searchEdit, EM_SETSEL, end, static_cast<LPARAM>(end));
    }
}

// Returns the font's line height in pixels, measured once per font. Zero means it is unknown, and
// PlaceSearchEdit then uses the full box height.
int32_t FluentMenu::SearchEditTextHeight() {
    HFONT font = editFont.Get();
    if (!font || !searchEdit) return 0;
    if (measuredFont_ == font && measuredTextHeight_ > 0) return measuredTextHeight_;
    const WindowDc dc(searchEdit);
    if (!dc.Get()) return 0;
    HGDIOBJ previous = SelectObject(dc.Get(), font);
    TEXTMETRICW metrics{};
    const bool measured = GetTextMetricsW(dc.Get(), &metrics) != FALSE;
    // The DC gets its former font back before it is released, so the edit's font does not stay
    // selected in it.
    SelectObject(dc.Get(), previous);
    if (!measured) return 0;
    measuredFont_ = font;
    measuredTextHeight_ = std::max<int32_t>(1, metrics.tmHeight);
    return measuredTextHeight_;
}

void FluentMenu::PlaceSearchEdit(int32_t yOffset) {
    if (!searchEdit || !itemProvider || attachedEdit || !window.Get()) return;
    const float s = scale;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t box = 0;
    // With a given rectangle the edit sits inside it: at scale 1.5 a field 300 wide gives a left
    // inset of 18 and a width of 270. The result is in screen coordinates until ScreenToClient
    // below.
    if (hasEditRect) {
        x = editRect.left + static_cast<int32_t>(std::lround(12 * s));
        width = std::max<int32_t>(40, static_cast<int32_t>(std::lround(static_cast<float>(editRect.right - editRect.left) - 20 * s)));
        y = editRect.top;
        box = editRect.bottom - editRect.top;
    } else {
        // Here the 20 is in pixels and only the second part scales: at scale 1.5 the left edge is
        // windowX + 83 and the top is windowY + yOffset + 29.
        x = windowX + static_cast<int32_t>(std::lround(20 + 42 * s));
        y = windowY + yOffset + static_cast<int32_t>(std::lround(20 + 6 * s));
        width = std::max<int32_t>(40, static_cast<int32_t>(std::lround(static_cast<float>(mainLayout.width) - 58 * s)));
        box = static_cast<int32_t>(std::lround(SearchBoxHeight() - 10 * s));
    }
    box = std::max(box, 18);
    const int32_t measured = SearchEditTextHeight();
    const int32_t h = std::min(measured > 0 ? measured : box, box);
    // Centres the line in its box: a box of 32 with a line of 19 moves the edit down by 6.
    y += std::max(0, (box - h) / 2);

    POINT client{x, y};
    ScreenToClient(window.Get(), &client);
    // The loop presents on every pass; an edit already in place is left alone.
    RECT now{};
    GetWindowRect(searchEdit, &now);
    // A child window is positioned in its parent's client coordinates, so the current rectangle is
    // converted before it is compared with the wanted one.
    MapWindowPoints(HWND_DESKTOP, window.Get(), reinterpret_cast<POINT*>(&now), 2);
    if (IsWindowVisible(searchEdit) && now.left == client.x && now.top == client.y && now.right - now.left == width &&
        now.bottom - now.top == h) {
        return;
    }
    SetWindowPos(searchEdit, nullptr, client.x, client.y, width, h, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

// Replaces the rows with the provider's answer for the current query and shows them at once.
// Scroll position, tip and highlight belong to the old rows, so they are reset with them.
void FluentMenu::Requery() {
    if (!itemProvider || !compositor) return;
    std::vector<FluentMenuItem> answer = itemProvider(query);
    scrollOffset = 0;
    HideTip();
    if (answer.empty()) {
        FluentMenuItem none;
        // The placeholder row is disabled, so pressing Enter on it gives no choice.
        none.enabled = false;
        none.label = LocalizedString(query.empty() ? 1550 : 1551);
        answer.push_back(std::move(none));
    }
    mainLayout.items = std::move(answer);
    // Without a set width the menu is 440 units wide, which makes 550 pixels at scale 1.25.
    MeasureLayout(mainLayout, (widthDip > 0 ? widthDip : 440) * scale);
    highlight = mainLayout.FirstEnabled();
    highlightButton = -1;
    Place(popupPoint);
    if (RenderMain()) Present(alpha, slideOffset);
}

void FluentMenu::SyncQueryFromEdit() {
    // An input method puts its result into the edit before the composition ends; the query waits for
    // the end, so that the provider never sees a half-composed text.
    if (!isOpen || closing || imeComposing) return;
    HWND edit = attachedEdit ? attachedEdit : searchEdit;
    if (!edit) return;
    std::wstring text = WindowText(edit);
    // Caret keys also lead here. Without this test each of them would run Requery and throw the
    // highlight back to the first enabled row.
    if (text == query) return;
    query = std::move(text);
    Requery();
}

// Adds the characters that fit and are allowed, and tells the caller whether a Requery is due. It
// does not requery itself, so a long paste asks the provider only once.
bool FluentMenu::AppendToQuery(std::wstring_view text) {
    bool changed = false;
    for (const wchar_t c : text) {
        if (IsControlCharacter(c)) continue;
        // The query may already exceed the limit, since text taken from an edit is not cut; the
        // inner minimum then gives a room of 0 instead of a wrapped unsigned difference.
        const size_t room = kMaxMenuQueryLength - std::min(query.size(), kMaxMenuQueryLength);
        // A character outside the basic plane is taken whole or not at all, so that the query never
        // ends in half of one.
        if (IsHighSurrogate(c)) {
            if (room < 2) continue;
        } else if (IsLowSurrogate(c)) {
            if (room < 1 || query.empty() || !IsHighSurrogate(query.back())) continue;
        } else if (room < 1) {
            continue;
        } else if (!query.empty() && IsHighSurrogate(query.back())) {
            // The high half that waited for its partner is dropped with the partner missing.
            query.pop_back();
        }
        query.push_back(c);
        changed = true;
    }
    if (!query.empty() && IsHighSurrogate(query.back())) {
        query.pop_back();
        changed = true;
    }
    return changed;
}

// Control characters are dropped on the way, so a pasted "a", line break, "b" becomes "ab".
bool FluentMenu::PasteIntoQuery() {
    const std::wstring text = ClipboardText(window.Get() ? window.Get() : owner);
    return AppendToQuery(text);
}

// Returns true when the message is used up and false when the caller should pass it on. The loop
// calls it before dispatch, and the subclass procedures call it for keys that reach an edit.
bool FluentMenu::HandleSearchKey(UINT message, WPARAM key) {
    if (imeComposing || !itemProvider || closing) return false;
    if (message == WM_CHAR || message == WM_SYSCHAR) {
        const auto c = static_cast<wchar_t>(key);
        if (key > 0xFFFF || IsControlCharacter(c)) return false;
        if (IsHighSurrogate(c)) {
            // Its low half follows in the next message; the pair is kept back until both are here.
            pendingHighSurrogate_ = c;
            return true;
        }
        // For U+1F600 the first message stores 0xD83D and the second brings 0xDE00, so both units
        // are appended in one call. If an ordinary character follows instead, it is added alone
        // and the stored half is forgotten.
        wchar_t pair[2] = {pendingHighSurrogate_, c};
        const bool whole = pendingHighSurrogate_ != 0 && IsLowSurrogate(c);
        pendingHighSurrogate_ = 0;
        if (IsLowSurrogate(c) && !whole) return true;
        if (AppendToQuery(whole ? std::wstring_view(pair, 2) : std::wstring_view(&pair[1], 1))) Requery();
        return true;
    }
    if (message != WM_KEYDOWN && message != WM_SYSKEYDOWN) return false;
    switch (key) {
        case VK_TAB:
            if (!CtrlHeld()) return false;
            ctrlTabPressed = true;
            Cancel();
            return true;
        case VK_ESCAPE:
            result = 0;
            FadeOut();
            return true;
        case VK_UP:
        case VK_DOWN: {
            const int32_t direction = key == VK_DOWN ? 1 : -1;
            // With nothing highlighted, Up and Down both start at the first enabled row.
            SetHighlight(highlight < 0 ? mainLayout.FirstEnabled() : mainLayout.NextEnabled(highlight, direction), -1);
            return true;
        }
        case VK_RETURN: {
            const FluentMenuItem* item = mainLayout.ItemAt(highlight);
            uint32_t choice = 0;
            if (item && item->enabled) {
                // A highlighted button inside the row takes precedence over the row itself.
                if (highlightButton >= 0 && static_cast<size_t>(highlightButton) < item->buttons.size()) {
                    choice = static_cast<uint32_t>(item->buttons[static_cast<size_t>(highlightButton)].id);
                } else {
                    choice = item->id;
                }
            }
            // Escape and an Enter without a choice both leave `result` at 0; this flag tells them
            // apart.
            if (!item || choice == 0) enterWithoutChoice = true;
            result = choice;
            if (isOpen) FadeOut();
            return true;
        }
        case VK_BACK:
            // An edit handles Backspace itself, and the new text comes back through
            // SyncQueryFromEdit.
            if (SearchHasEdit()) return false;
            if (!query.empty()) {
                const wchar_t last = query.back();
                query.pop_back();
                // A character of two units goes as a whole, so one key press never leaves half of
                // it.
                if (IsLowSurrogate(last) && !query.empty() && IsHighSurrogate(query.back())) query.pop_back();
                Requery();
            }
            return true;
        case 'V':
            if (!CtrlHeld() || SearchHasEdit()) return false;
            if (PasteIntoQuery()) Requery();
            return true;
        default:
            return false;
    }
}

// Returning true drops the message from the loop. False lets it be dispatched, possibly to the
// menu window instead of its first target.
bool FluentMenu::HandleSearchLoopMessage(MSG& message) {
    if (imeComposing) return false;
    const bool throughLoop = !SearchHasEdit();
    switch (message.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (HandleSearchKey(message.message, message.wParam)) return true;
            // Without an edit nothing else may act on the keys: they go to the menu window.
            if (throughLoop && window.Get()) message.hwnd = window.Get();
            return false;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            // Without an edit, key releases are dropped so that no window sees the release of a
            // key whose press the menu took.
            return throughLoop;
        case WM_CHAR:
        case WM_SYSCHAR:
            if (!throughLoop) return false;
            if (HandleSearchKey(message.message, message.wParam)) return true;
            if (window.Get()) message.hwnd = window.Get();
            return false;
        default:
            return false;
    }
}

// Sets the colours in the edit's DC and returns the background brush. The menu keeps its own brush
// in `editBrush`, so the caller must not delete it.
LRESULT FluentMenu::AnswerSearchEditColours(HDC dc) {
    SetTextColor(dc, EditTextColor(dark));
    SetBkColor(dc, EditBackgroundColor(dark));
    if (!editBrush) editBrush.Reset(CreateSolidBrush(EditBrushColor(dark)));
    return reinterpret_cast<LRESULT>(ContrastAwareBrush(editBrush.Get()));
}

LRESULT CALLBACK FluentMenu::SearchEditSubclassProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                                    DWORD_PTR data) {
    auto* menu = reinterpret_cast<FluentMenu*>(data);
    if (message == WM_IME_STARTCOMPOSITION) menu->imeComposing = true;
    // Cleared before the message goes on, so that the sync at the end already runs for this
    // message and picks up the composed text.
    if (message == WM_IME_ENDCOMPOSITION) menu->imeComposing = false;
    if (!menu->imeComposing) {
        // Only these four keys belong to the menu here; others, such as Backspace or Ctrl+V, go on
        // to the edit.
        if ((message == WM_KEYDOWN || message == WM_SYSKEYDOWN) &&
            (wParam == VK_RETURN || wParam == VK_ESCAPE || wParam == VK_UP || wParam == VK_DOWN)) {
            menu->HandleSearchKey(message, wParam);
            return 0;
        }
        // The menu acts on these keys; their characters must not beep in the edit.
        if (message == WM_CHAR && (wParam == L'\r' || wParam == 0x1B)) return 0;
    }
    LRESULT result = 0;
    if (Compositor* compositor = menu->compositor) {
        IDWriteTextFormat* format = compositor->bodyFormat.Get();
        const D2D1_COLOR_F text = EditTextColorF(menu->dark);
        const D2D1_COLOR_F background = EditBackgroundColorF(menu->dark);
        if (!compositor->HandleEditMessage(format, text, background, edit, message, wParam, lParam, &result)) {
            result = compositor->ForwardEditMessage(format, text, background, edit, message, wParam, lParam);
        }
    } else {
        result = DefSubclassProc(edit, message, wParam, lParam);
    }
    // The handle is dying: the subclass is taken off and the member cleared, and the early return
    // keeps the sync from reading a destroyed window.
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(edit, &FluentMenu::SearchEditSubclassProc, kSearchEditSubclassId);
        if (menu->searchEdit == edit) menu->searchEdit = nullptr;
        return result;
    }
    // Comes after the control has handled the message, because only then does its text hold the
    // change.
    if (!menu->imeComposing && CanChangeText(message)) menu->SyncQueryFromEdit();
    return result;
}

// Serves the edit the list drops down from. Unlike the menu's own edit, it offers every key press
// to HandleSearchKey, so Ctrl+Tab works here too, and the rest goes to the control as usual.
LRESULT CALLBACK FluentMenu::AttachedEditSubclassProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam,
                                                      UINT_PTR, DWORD_PTR data) {
    auto* menu = reinterpret_cast<FluentMenu*>(data);
    if (message == WM_IME_STARTCOMPOSITION) menu->imeComposing = true;
    if (message == WM_IME_ENDCOMPOSITION) menu->imeComposing = false;
    if ((message == WM_KEYDOWN || message == WM_SYSKEYDOWN) && menu->HandleSearchKey(message, wParam)) return 0;
    if (!menu->imeComposing && message == WM_CHAR && (wParam == L'\t' || wParam == L'\r' || wParam == 0x1B)) {
        return 0;
    }
    const LRESULT result = DefSubclassProc(edit, message, wParam, lParam);
    if (!menu->imeComposing && CanChangeText(message)) menu->SyncQueryFromEdit();
    return result;
}

}  // namespace quorl::ui
