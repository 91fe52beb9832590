#include "app/input/inline_edits.h"

#include <uxtheme.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "app/window/app_state.h"
#include "app/input/filter_edit.h"
#include "app/input/key_input.h"
#include "app/input/omnibar_edit.h"
#include "app/input/rename_edit.h"
#include "ui/graphics/edit_colors.h"
#include "ui/graphics/edit_picture.h"
#include "ui/graphics/text_formats.h"

namespace quorl {

namespace {

// Whole pixels, halves away from zero.
int RoundPixel(float value) { return static_cast<int>(std::lround(value)); }

// A margin in pixels: 0 below one pixel, kept to the 16 bits that EM_SETMARGINS carries.
int MarginPixels(int dip, float scale) {
    const int pixels = RoundPixel(static_cast<float>(dip) * scale);
    return pixels < 1 ? 0 : std::min(pixels, 0xFFFF);
}

// The text format the engine lays out an inline EDIT's text with: the omnibar's is the 14-DIP
// wrapping format, every other edit's the 14-DIP body format.
IDWriteTextFormat* EditTextFormat(AppState& state, HWND edit) {
    ui::Compositor& compositor = state.compositor;
    return edit == state.omnibar.edit ? compositor.wrapFormat.Get() : compositor.bodyFormat.Get();
}

// The font's text height in the EDIT's device context; 0 when it cannot be measured.
int FontTextHeight(HWND edit, HFONT font) {
    HDC dc = GetDC(edit);
    if (dc == nullptr) return 0;
    const HGDIOBJ previous = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    const bool measured = GetTextMetricsW(dc, &metrics) != FALSE;
    SelectObject(dc, previous);
    ReleaseDC(edit, dc);
    return measured ? std::max<int>(metrics.tmHeight, 1) : 0;
}

// The four inline EDITs of the window, whether made or not.
std::array<HWND*, 4> InlineEditSlots(AppState& state) {
    return {&state.omnibar.edit, &state.filterEdit.edit, &state.rename.edit, &state.tagRename.edit};
}

}  // namespace

void EnsureEditResources(AppState& state) {
    InlineEditResources& resources = state.editResources;
    if (!resources.font) resources.font.Reset(ui::CreateUiFont(state.dpiScale, 14.0f));
    if (!resources.brush) resources.brush.Reset(CreateSolidBrush(ui::EditBrushColor(state.dark)));
}

HWND CreateInlineEdit(AppState& state, SUBCLASSPROC proc) {
    EnsureEditResources(state);
    HWND edit = CreateWindowExW(WS_EX_LAYERED, L"EDIT", L"", WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP | ES_AUTOHSCROLL,
                                0, 0, 0, 0, state.hwnd, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (edit == nullptr) return nullptr;
    if (!SetLayeredWindowAttributes(edit, 0, 255, LWA_ALPHA)) {
        DestroyWindow(edit);
        return nullptr;
    }
    SetWindowTheme(edit, L"", L"");
    SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(state.editResources.font.Get()), TRUE);
    SetWindowSubclass(edit, proc, kInlineEditSubclassId, reinterpret_cast<DWORD_PTR>(&state));
    return edit;
}

bool PreHandleInlineEditMessage(AppState& state, HWND edit, UINT message, WPARAM wParam, LPARAM lParam,
                                LRESULT* result) {
    // Ctrl+Tab and Ctrl+Shift+Tab switch tabs while text is edited; no tab character reaches the EDIT.
    // Ctrl+Alt+Tab is left alone.
    if ((message == WM_KEYDOWN || message == WM_CHAR) && wParam == VK_TAB && (GetKeyState(VK_CONTROL) & 0x8000) != 0 &&
        (GetKeyState(VK_MENU) & 0x8000) == 0) {
        if (message == WM_KEYDOWN) HandleKeyDown(&state, state.hwnd, WM_KEYDOWN, VK_TAB, lParam);
        *result = 0;
        return true;
    }
    EnsureEditResources(state);
    return state.compositor.HandleEditMessage(EditTextFormat(state, edit), ui::EditTextColorF(state.dark),
                                              ui::EditBackgroundColorF(state.dark), edit, message, wParam, lParam,
                                              result);
}

LRESULT ForwardInlineEditMessage(AppState* state, HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    if (state == nullptr) return DefSubclassProc(edit, message, wParam, lParam);
    return state->compositor.ForwardEditMessage(EditTextFormat(*state, edit), ui::EditTextColorF(state->dark),
                                                ui::EditBackgroundColorF(state->dark), edit, message, wParam, lParam);
}

bool PaintInlineEditBackground(HWND edit, HDC dc, AppState* state) {
    if (state == nullptr) return false;
    EnsureEditResources(*state);
    RECT client{};
    GetClientRect(edit, &client);
    FillRect(dc, &client, ui::ContrastAwareBrush(state->editResources.brush.Get()));
    return true;
}

void PlaceInlineEdit(HWND edit, HWND, D2D1_RECT_F rect, float scale, int leftMarginDip, int rightMarginDip) {
    if (edit == nullptr) return;
    const int x = RoundPixel(rect.left);
    const int y = RoundPixel(rect.top);
    const int width = std::max(RoundPixel(rect.right - rect.left), 40);
    const int band = std::max(RoundPixel(rect.bottom - rect.top), 18);

    // One text line high, centred in the band, so that the drawn field's frame stays visible around
    // it. A font that cannot be measured gives the EDIT the whole band.
    const HFONT font = reinterpret_cast<HFONT>(SendMessageW(edit, WM_GETFONT, 0, 0));
    int text_height = font != nullptr ? FontTextHeight(edit, font) : band;
    if (text_height <= 0) text_height = band;
    const int height = std::min(band, text_height);
    const int offset = (band - height) / 2;
    const int top = offset >= 1 ? y + offset : y;

    const int left_margin = MarginPixels(leftMarginDip, scale);
    const int right_margin = MarginPixels(rightMarginDip, scale);
    const LRESULT margins = SendMessageW(edit, EM_GETMARGINS, 0, 0);
    if (LOWORD(margins) != left_margin || HIWORD(margins) != right_margin) {
        SendMessageW(edit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(left_margin, right_margin));
    }
    SetWindowPos(edit, nullptr, x, top, width, height, SWP_NOACTIVATE);
}

std::wstring InlineEditText(HWND edit) {
    if (edit == nullptr || !IsWindow(edit)) return {};
    const int length = GetWindowTextLengthW(edit);
    if (length <= 0) return {};
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(edit, text.data(), length + 1);
    text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    return text;
}

LRESULT AnswerInlineEditColours(AppState& state, HDC dc) {
    EnsureEditResources(state);
    if (state.highContrastForced) {
        // A screenshot run that asks for high contrast gets the system colours without the system's
        // own switch.
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        SetBkMode(dc, OPAQUE);
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    SetTextColor(dc, ui::EditTextColor(state.dark));
    SetBkColor(dc, ui::EditBackgroundColor(state.dark));
    SetBkMode(dc, OPAQUE);
    return reinterpret_cast<LRESULT>(ui::ContrastAwareBrush(state.editResources.brush.Get()));
}

void RefreshInlineEditFonts(AppState& state) {
    state.editResources.font.Reset();
    EnsureEditResources(state);
    for (HWND* edit : InlineEditSlots(state)) {
        if (*edit != nullptr && IsWindow(*edit)) {
            SendMessageW(*edit, WM_SETFONT, reinterpret_cast<WPARAM>(state.editResources.font.Get()), TRUE);
        }
    }
}

void ApplyThemeMode(AppState& state) {
    state.editResources.brush.Reset();
    EnsureEditResources(state);
    for (HWND* edit : InlineEditSlots(state)) {
        if (*edit == nullptr || !IsWindow(*edit)) continue;
        InvalidateRect(*edit, nullptr, TRUE);
        // Its colours changed; where the frame draws its picture, the picture is taken again.
        ui::NoteEditLookChanged(*edit);
    }
}

void PlaceOpenInlineEdits(AppState& state) {
    if (state.rename.row >= 0) PlaceRenameEdit(state);
    if (!state.tagRename.tagId.empty()) PlaceTagRenameEdit(state);
    if (state.omnibar.shown) PlaceOmnibarEdit(state);
    if (state.filterEdit.open && !state.filterEdit.showPending) PlaceFilterEdit(state);
}

void DestroyInlineEdits(AppState& state) {
    for (HWND* edit : InlineEditSlots(state)) {
        if (*edit != nullptr && IsWindow(*edit)) DestroyWindow(*edit);
        *edit = nullptr;
    }
    state.editResources.font.Reset();
    state.editResources.brush.Reset();
}

}  // namespace quorl
