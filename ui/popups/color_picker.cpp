// The colour picker's window: opening, the slide-in, the light-dismiss message loop, the mouse and keys,
// the EDIT controls with their subclass procedure, and the colour model behind the rows and boxes.

#include "ui/popups/color_picker.h"

#include "ui/graphics/accent_shades.h"
#include "ui/graphics/compositor.h"
#include "ui/graphics/edit_colors.h"
#include "ui/popups/fluent_menu.h"
#include "common/modal_loops.h"
#include "ui/graphics/text_formats.h"

#include <commctrl.h>
#include <dwmapi.h>
#include <uxtheme.h>
#include <windowsx.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cwchar>

namespace quorl::ui {
namespace {

// Runs a colour picker popup from opening to result. PickColor builds a ColorPickerState on its
// stack, creates the layered window and its EDIT children, slides the picture in and then pumps
// messages until `done` is set; `chosen` decides whether the colour counts as accepted. The window
// procedure and the EDIT subclass procedure turn input into calls on that state: CommitEdit,
// ApplyDrag and SwitchMode change the colour model, UpdateEdits copies it back into the boxes, and
// Refresh renders and presents. The ARGB value and the hue, saturation and value triple are held
// side by side, and each change to one must bring the other along.
constexpr int32_t kGlideMs = 170;
// Shorter than the slide, so the picture is fully opaque for the last 50 ms of the movement.
constexpr int32_t kFadeMs = 120;
constexpr DWORD kGlideStepMs = 10;

LRESULT CALLBACK PickerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK EditSubclassProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR data);

// Registers the window class once per process and remembers the success. A class that already
// exists under this name counts as success, while any other failure is retried on the next call
// because the flag stays false. The plain static flag relies on the picker being used from one
// thread.
bool RegisterPickerClass() {
    static bool registered = false;
    if (registered) return true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = PickerProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kColorPickerWindowClass;
    if (RegisterClassExW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
    registered = true;
    return true;
}

// The colour DWM reports is laid out as 0xAARRGGBB; its alpha is ignored and the result is made
// opaque, since the accent is used as a solid fill.
D2D1_COLOR_F SystemAccent() {
    DWORD colour = 0;
    BOOL opaque = FALSE;
    if (SUCCEEDED(DwmGetColorizationColor(&colour, &opaque))) {
        return D2D1_COLOR_F{((colour >> 16) & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f, (colour & 0xFF) / 255.0f,
                            1.0f};
    }
    // The fallback equals RGB 0, 120, 212 (0.4706 * 255 = 120, 0.8314 * 255 = 212), the same
    // colour that ColorPickerState::accent starts with.
    return D2D1_COLOR_F{0.0f, 0.4706f, 0.8314f, 1.0f};
}

// The non-client messages are included so that a press on another window's title bar or border
// dismisses the picker just as one in its client area does.
bool IsButtonDown(UINT message) {
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_NCLBUTTONDOWN:
        case WM_NCRBUTTONDOWN:
        case WM_NCMBUTTONDOWN:
            return true;
        default:
            return false;
    }
}

int32_t FieldOf(const ColorPickerState& state, HWND control) {
    // Fields whose EDIT could not be created hold null in `edits`, so a null handle must be turned
    // away here or it would match such a field.
    if (control == nullptr) return -1;
    for (int32_t i = 0; i < kPickerEditCount; ++i) {
        if (state.edits[i] == control) return i;
    }
    return -1;
}

bool IsHexDigit(wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F'); }

// The slide-in: the same picture presented at shrinking offsets and growing opacity. Between the frames
// the thread's paint messages are handled, so that other windows (the owner among them) keep painting.
void Glide(ColorPickerState& state) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        // Progress follows the clock and not a frame count, so a slow frame shortens the number of
        // steps but not the duration.
        if (elapsed >= kGlideMs) break;
        const double t = static_cast<double>(elapsed);
        const double remaining = 1.0 - t / kGlideMs;
        // Cubic ease-out: fast at first, slow at the end. At 60 ms and scale 1, remaining is 0.647
        // and its cube 0.271, so the picture sits round(2.7) = 3 pixels to the right of its final
        // place with opacity floor(0.5 * 255) = 127.
        const double eased = 1.0 - remaining * remaining * remaining;
        const auto slide = static_cast<int32_t>(std::lround(10.0 * state.scale * (1.0 - eased)));
        const auto opacity = static_cast<uint8_t>(std::floor(std::min(t / kFadeMs, 1.0) * 255.0));
        state.Present(opacity, slide);
        MSG message{};
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT)) {
            if (message.message == WM_QUIT) {
                // Left for the picker's own loop, which cancels and hands it on.
                PostQuitMessage(static_cast<int>(message.wParam));
                // This leaves just the inner pump; the slide itself still runs to its end before
                // the picker's loop sees the quit message.
                break;
            }
            DispatchMessageW(&message);
        }
        Sleep(kGlideStepMs);
    }
    // The timed loop ends before it reaches exactly zero offset, so the final position and full
    // opacity are presented explicitly.
    state.Present(255, 0);
    state.slide = 0;
}

// Creates the EDIT controls hidden and with no size; PlaceEdits gives them their place once the
// slide-in is over. The window must exist already, and the text height measured here is what
// PlaceEdits later uses to centre each control in its drawn box.
void CreateEdits(ColorPickerState& state) {
    state.edit_font.Reset(CreateUiFont(state.scale, 14));
    if (HDC dc = GetDC(state.window)) {
        const HGDIOBJ previous = state.edit_font ? SelectObject(dc, state.edit_font.Get()) : nullptr;
        TEXTMETRICW metrics{};
        if (GetTextMetricsW(dc, &metrics)) state.text_height = std::clamp<int32_t>(metrics.tmHeight, 1, 65536);
        // The font has to be selected out again before the DC is released, because the state owns
        // it and deletes it later.
        if (previous != nullptr) SelectObject(dc, previous);
        ReleaseDC(state.window, dc);
    }
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    for (int32_t i = 0; i < kPickerEditCount; ++i) {
        const bool hex = i == kPickerHexField;
        // ES_NUMBER keeps typed letters out of the four channel boxes. The hexadecimal box has its
        // own filter in the subclass procedure.
        const DWORD style = WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP | ES_AUTOHSCROLL | (hex ? 0 : ES_NUMBER);
        HWND edit = CreateWindowExW(WS_EX_LAYERED, L"EDIT", L"", style, 0, 0, 0, 0, state.window,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(i + 1)), instance, nullptr);
        if (edit == nullptr) continue;
        // A layered child shows over the layered parent's picture; one that cannot be made layered would
        // not show at all, so that field is left out (its drawn box and number remain).
        if (!SetLayeredWindowAttributes(edit, 0, 255, LWA_ALPHA)) {
            DestroyWindow(edit);
            continue;
        }
        SetWindowTheme(edit, L"", L"");
        SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(state.edit_font.Get()), FALSE);
        // Nine characters hold '#' and eight digits; three are enough for the largest row numbers,
        // 255 and 359.
        SendMessageW(edit, EM_LIMITTEXT, hex ? 9 : 3, 0);
        // The subclass gets a pointer into the state's own array, so the record stays valid as
        // long as the state does. This is one reason the state must not move while its controls
        // exist.
        state.edit_records[i] = ColorPickerEditRecord{&state, i};
        SetWindowSubclass(edit, EditSubclassProc, static_cast<UINT_PTR>(i + 1),
                          reinterpret_cast<DWORD_PTR>(&state.edit_records[i]));
        // The handle is stored last. Until then FieldOf does not know the control, so
        // notifications it sends while being set up are not taken for user edits.
        state.edits[i] = edit;
    }
}

// Must run while the state is still alive, because destroying a control sends messages through
// EditSubclassProc and possibly PickerProc, and both use the state. The IsWindow test covers a
// control that has already gone.
void DestroyEdits(ColorPickerState& state) {
    for (HWND& edit : state.edits) {
        if (edit != nullptr && IsWindow(edit)) DestroyWindow(edit);
        edit = nullptr;
    }
}

// Moves the focus from one field to the next existing one in direction `step`, wrapping at both
// ends and skipping fields without a control. If no other field exists, the focus stays where it
// is.
void FocusField(ColorPickerState& state, int32_t from, int32_t step) {
    for (int32_t n = 1; n < kPickerEditCount; ++n) {
        // The remainder of a negative number is negative in C++, hence the second modulo: from
        // field 0 with step -1, -1 % 5 + 5 = 4, which is the hexadecimal box.
        const int32_t next = ((from + step * n) % kPickerEditCount + kPickerEditCount) % kPickerEditCount;
        if (state.edits[next] != nullptr) {
            SetFocus(state.edits[next]);
            return;
        }
    }
}

// Gives the compositor the first look at each message, then handles the picker's keys and filters
// characters. A message the compositor reports as handled does not reach the key handling below.
// Enter and Escape merely set flags; the loop in PickColor notices them after the dispatch
// returns.
LRESULT CALLBACK EditSubclassProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR data) {
    const auto* record = reinterpret_cast<const ColorPickerEditRecord*>(data);
    ColorPickerState& state = *record->state;
    const int32_t field = record->field;
    const bool highContrast = IsHighContrast();
    // The fixed colours are greys with three equal bytes, so the red and blue order of a COLORREF
    // makes no difference. They match the text and box colours given in WM_CTLCOLOREDIT and the
    // resting fill of the drawn box, so the control blends into it.
    const D2D1_COLOR_F text =
        highContrast ? ColorRefToColorF(GetSysColor(COLOR_WINDOWTEXT)) : ColorRefToColorF(state.dark ? 0xFFFFFF : 0x202020);
    const D2D1_COLOR_F background =
        highContrast ? ColorRefToColorF(GetSysColor(COLOR_WINDOW)) : ColorRefToColorF(state.dark ? 0x2D2D2D : 0xFFFFFF);
    Compositor* compositor = state.compositor;
    IDWriteTextFormat* format = compositor != nullptr ? compositor->bodyFormat.Get() : nullptr;

    // Handled ahead of everything else: the subclass has to be removed before the window is gone,
    // and clearing the stored handle stops UpdateEdits and PlaceEdits from using a dead window.
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(edit, EditSubclassProc, id);
        if (state.edits[field] == edit) state.edits[field] = nullptr;
        return DefSubclassProc(edit, message, wParam, lParam);
    }
    LRESULT result = 0;
    if (compositor != nullptr &&
        compositor->HandleEditMessage(format, text, background, edit, message, wParam, lParam, &result)) {
        return result;
    }
    if (message == WM_KEYDOWN) {
        if (wParam == VK_ESCAPE) {
            state.done = true;
            return 0;
        }
        if (wParam == VK_RETURN) {
            state.done = true;
            state.chosen = true;
            return 0;
        }
        if (wParam == VK_TAB) {
            FocusField(state, field, GetKeyState(VK_SHIFT) < 0 ? -1 : 1);
            return 0;
        }
    }
    if (message == WM_CHAR) {
        const auto c = static_cast<wchar_t>(wParam);
        // TranslateMessage still produces characters for the Tab, Enter and Escape keys handled
        // above. They are swallowed here because a single-line EDIT would answer them with a beep.
        if (c == L'\t' || c == L'\r' || c == 0x1B) return 0;
        // Codes below 32 pass, so Backspace and Ctrl+V keep working. Pasted text does not come
        // through WM_CHAR, which is why CommitEdit checks the digits again.
        if (field == kPickerHexField && c >= 32 && !IsHexDigit(c) && c != L'#') return 0;
    }
    if (compositor != nullptr) return compositor->ForwardEditMessage(format, text, background, edit, message, wParam, lParam);
    return DefSubclassProc(edit, message, wParam, lParam);
}

// The state pointer arrives with WM_NCCREATE and is kept in the window's user data until
// WM_NCDESTROY. Messages outside that span get default handling, as there is no state to act on.
LRESULT CALLBACK PickerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        auto* created = static_cast<ColorPickerState*>(create->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
        if (created != nullptr) created->window = window;
    }
    auto* state = reinterpret_cast<ColorPickerState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (state == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    // Signed coordinates matter here: while the mouse is captured they can be negative, and
    // ApplyDrag clamps them. For messages other than mouse ones the two values mean nothing and
    // are not used.
    const float px = static_cast<float>(GET_X_LPARAM(lParam));
    const float py = static_cast<float>(GET_Y_LPARAM(lParam));

    switch (message) {
        case WM_ERASEBKGND:
            return 1;
        case WM_KEYDOWN:
            if (wParam == VK_ESCAPE) {
                state->done = true;
                return 0;
            }
            if (wParam == VK_RETURN) {
                state->done = true;
                state->chosen = true;
                return 0;
            }
            break;
        case WM_CLOSE:
            state->done = true;
            return 0;
        case WM_COMMAND: {
            const int32_t field = FieldOf(*state, reinterpret_cast<HWND>(lParam));
            if (field < 0) break;
            const UINT code = HIWORD(wParam);
            if (code == EN_CHANGE) {
                // EN_CHANGE also arrives when the program itself sets the text; CommitEdit ignores
                // those through `updating_edits`.
                state->CommitEdit(field);
            } else if (code == EN_SETFOCUS || code == EN_KILLFOCUS) {
                // The focused field decides which drawn box gets the accent line, so the picture
                // is rendered anew on both gain and loss of focus.
                state->focused_field = code == EN_SETFOCUS ? field : -1;
                for (HWND edit : state->edits) {
                    if (edit != nullptr) InvalidateRect(edit, nullptr, TRUE);
                }
                state->Refresh();
            }
            return 0;
        }
        case WM_CTLCOLOREDIT: {
            if (FieldOf(*state, reinterpret_cast<HWND>(lParam)) < 0) break;
            const HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, ContrastAwareTextColor(state->dark ? RGB(255, 255, 255) : RGB(0x20, 0x20, 0x20)));
            SetBkColor(dc, ContrastAwareBackColor(state->dark ? RGB(0x2D, 0x2D, 0x2D) : RGB(255, 255, 255)));
            // The returned brush stays owned by the state, which is why it is kept there and not
            // created per message.
            return reinterpret_cast<LRESULT>(ContrastAwareBrush(state->edit_brush.Get()));
        }
        case WM_MOUSEMOVE: {
            if (state->dragging != kPickerPartNone) {
                // During a drag the hovered part is left alone, so passing over other parts does
                // not light them up.
                state->ApplyDrag(state->dragging, px, py);
            } else {
                const uint32_t part = state->HitTest(px, py);
                if (part != state->hovered) {
                    state->hovered = part;
                    state->Refresh();
                }
            }
            if (!state->tracking_leave) {
                TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, window, 0};
                // Leave tracking is one-shot: Windows drops the request once WM_MOUSELEAVE is
                // sent, and that handler clears the flag so the next move asks again.
                if (TrackMouseEvent(&track)) state->tracking_leave = true;
            }
            return 0;
        }
        case WM_LBUTTONDOWN: {
            const uint32_t part = state->HitTest(px, py);
            // Takes the focus away from an EDIT, so its accent line disappears, and lets Enter and
            // Escape arrive at this window's own WM_KEYDOWN.
            SetFocus(window);
            // Relies on the ids of the field, the brightness slider and the four rows being
            // consecutive, 1 to 6. The press itself already applies the value under the pointer.
            if (part >= kPickerPartField && part <= kPickerPartRow3) {
                state->dragging = part;
                SetCapture(window);
                state->ApplyDrag(part, px, py);
            } else if (part == kPickerPartAccept) {
                state->accept_pressed = true;
                SetCapture(window);
                state->Refresh();
            } else if (part == kPickerPartCancel) {
                state->cancel_pressed = true;
                SetCapture(window);
                state->Refresh();
            } else if (part == kPickerPartMode) {
                state->mode_pressed = true;
                SetCapture(window);
            }
            return 0;
        }
        case WM_LBUTTONUP: {
            const uint32_t part = state->HitTest(px, py);
            const bool wasDragging = state->dragging != kPickerPartNone;
            // The flags are copied and cleared before ReleaseCapture, because that call sends
            // WM_CAPTURECHANGED at once and its handler resets them. Reading them afterwards would
            // lose the click.
            const bool accept = state->accept_pressed;
            const bool cancel = state->cancel_pressed;
            const bool mode = state->mode_pressed;
            state->dragging = kPickerPartNone;
            state->accept_pressed = state->cancel_pressed = state->mode_pressed = false;
            if (GetCapture() == window) ReleaseCapture();
            // A button acts only if the release lands on the button that was pressed, so sliding
            // off before letting go abandons the click.
            if (accept && part == kPickerPartAccept) {
                state->done = true;
                state->chosen = true;
            } else if (cancel && part == kPickerPartCancel) {
                state->done = true;
            } else if (mode && part == kPickerPartMode) {
                // SwitchMode may open a menu, so it runs after the capture has been given up.
                state->SwitchMode();
            } else if (wasDragging || accept || cancel) {
                state->Refresh();
            }
            return 0;
        }
        case WM_CAPTURECHANGED:
            // Capture can also be taken by another window in the middle of a press. Dropping the
            // drag and the pressed flags keeps later moves from being treated as part of it.
            state->dragging = kPickerPartNone;
            state->accept_pressed = state->cancel_pressed = state->mode_pressed = false;
            return 0;
        case WM_MOUSELEAVE:
            state->tracking_leave = false;
            if (state->hovered != kPickerPartNone) {
                state->hovered = kPickerPartNone;
                state->Refresh();
            }
            return 0;
        case WM_DESTROY:
            // Destroyed from outside (with its owner, say): the loop must end as well.
            state->done = true;
            return 0;
        case WM_NCDESTROY:
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            // The null handle ends the loop in PickColor and tells it that there is no window left
            // to destroy.
            state->window = nullptr;
            break;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

// Hue stops at 359 because 360 degrees would be the same colour as 0.
int32_t ColorPickerState::RowMaximum(int32_t row) const { return hsv_mode && row == 0 ? 359 : 255; }

int32_t ColorPickerState::RowNumber(int32_t row) const {
    if (row == 3) return static_cast<int32_t>((color >> 24) & 0xFF);
    if (hsv_mode) return row == 0 ? hue : row == 1 ? saturation : value;
    // Rows 0, 1 and 2 take shifts 16, 8 and 0. For colour 0xFF2FDFF1, row 1 gives 0xDF = 223.
    return static_cast<int32_t>((color >> (16 - 8 * row)) & 0xFF);
}

// In HSV mode the triple is the source and RGB is derived from it; in RGB mode it is the other way
// round. An out-of-range row is ignored.
void ColorPickerState::SetChannel(int32_t row, int32_t number) {
    if (row < 0 || row > 3) return;
    const int32_t n = std::clamp(number, 0, RowMaximum(row));
    if (row == 3) {
        color = (color & 0x00FFFFFFu) | (static_cast<uint32_t>(n) << 24);
        return;
    }
    if (hsv_mode) {
        (row == 0 ? hue : row == 1 ? saturation : value) = n;
        // The triple is not recomputed from the new RGB. With value 0 every hue gives black, so
        // converting back would lose the hue and saturation the user had set.
        color = (color & 0xFF000000u) | HsvToRgb(hue, saturation, value);
        return;
    }
    const int shift = 16 - 8 * row;
    // Replaces one byte and keeps the others, alpha included: row 1 clears 0x0000FF00 and puts the
    // number there.
    color = (color & ~(0xFFu << shift)) | (static_cast<uint32_t>(n) << shift);
    RgbToHsv(color & 0xFFFFFF, hue, saturation, value);
}

// Called on each change of a box, so it has to tolerate half-typed text: an empty number box or an
// incomplete hexadecimal value leaves the colour as it was. The `updating_edits` test breaks the
// circle of setting text, getting EN_CHANGE and committing again.
void ColorPickerState::CommitEdit(int32_t field) {
    if (updating_edits || field < 0 || field >= kPickerEditCount || edits[field] == nullptr) return;
    wchar_t text[32]{};
    GetWindowTextW(edits[field], text, 32);
    if (field == kPickerHexField) {
        const wchar_t* digits = text[0] == L'#' ? text + 1 : text;
        const size_t length = std::wcslen(digits);
        if (length != 6 && length != 8) return;
        if (!std::all_of(digits, digits + length, IsHexDigit)) return;
        const auto parsed = static_cast<uint32_t>(std::wcstoul(digits, nullptr, 16));
        // Six digits carry no alpha and become opaque: 2fdff1 gives 0xFF2FDFF1. With eight digits
        // the first two are the alpha.
        color = length == 8 ? parsed : (parsed | 0xFF000000u);
        RgbToHsv(color & 0xFFFFFF, hue, saturation, value);
    } else {
        if (text[0] == L'\0') return;
        const long number = std::wcstol(text, nullptr, 10);
        // Both limits lie outside each row's range, so a huge or negative entry is still seen as
        // out of range and ends at the nearer end.
        const int32_t asked = static_cast<int32_t>(std::clamp<long>(number, -1, 100000));
        SetChannel(field, asked);
        const int32_t shown = std::clamp(asked, 0, RowMaximum(field));
        // The box is rewritten only when the number was out of range: 300 in the red row becomes
        // 255. Text such as 007 equals its clamped value and is left as typed.
        if (shown != number) {
            updating_edits = true;
            SetWindowTextW(edits[field], std::to_wstring(shown).c_str());
            // The replaced text puts the caret at its start; typing goes on after it.
            SendMessageW(edits[field], EM_SETSEL, 32, 32);
            updating_edits = false;
        }
    }
    // The box being typed in is skipped, since replacing its text would move the caret under the
    // user's hands.
    UpdateEdits(field);
    Refresh();
}

// Setting text sends EN_CHANGE synchronously, so the flag is held for the whole run. Without it
// each box written would be committed as if typed.
void ColorPickerState::UpdateEdits(int32_t skip) {
    updating_edits = true;
    for (int32_t k = 0; k < 4; ++k) {
        if (k == skip || edits[k] == nullptr) continue;
        SetWindowTextW(edits[k], std::to_wstring(RowNumber(k)).c_str());
    }
    if (skip != kPickerHexField && edits[kPickerHexField] != nullptr) {
        wchar_t text[16]{};
        std::swprintf(text, 16, L"#%08x", color);
        SetWindowTextW(edits[kPickerHexField], text);
    }
    updating_edits = false;
}

// With a menu the user picks the mode from it, and dismissing it changes nothing; without one the
// button toggles. The colour needs no conversion here because both representations are kept
// current by each edit.
void ColorPickerState::SwitchMode() {
    bool hsv = !hsv_mode;
    if (menu != nullptr) {
        std::vector<FluentMenuItem> items(2);
        items[0].id = 1;
        items[0].label = L"RGB";
        items[0].isChecked = !hsv_mode;
        items[1].id = 2;
        items[1].label = L"HSV";
        items[1].isChecked = hsv_mode;
        // The menu wants screen coordinates, so the button's window pixels are added to the window
        // position, including any slide offset still in effect.
        const POINT at{x + slide + static_cast<LONG>(std::lround(mode_button.left)),
                       y + static_cast<LONG>(std::lround(mode_button.bottom)) +
                           static_cast<LONG>(std::lround(4.0 * scale))};
        const uint32_t command = menu->Popup(at, std::move(items));
        if (command != 1 && command != 2) return;
        hsv = command == 2;
    }
    if (hsv == hsv_mode) return;
    hsv_mode = hsv;
    UpdateEdits(-1);
    Refresh();
}

void ColorPickerState::Refresh() {
    // When rendering fails, the last picture presented stays on screen.
    if (Render()) Present(255, slide);
}

void ColorPickerState::ApplyDrag(uint32_t part, float px, float py) {
    if (part == kPickerPartField) {
        const D2D1_RECT_F& f = field_rect;
        // Dividing by the width less one lets the last pixel reach the end: at scale 1 the field
        // spans 38 to 294, so x = 293 gives 255 / 255 = 1 and hue 359. Points outside are clamped
        // to the edge.
        const float fx = std::clamp((px - f.left) / (f.right - f.left - 1), 0.0f, 1.0f);
        const float fy = std::clamp((py - f.top) / (f.bottom - f.top - 1), 0.0f, 1.0f);
        hue = static_cast<int32_t>(std::floor(fx * 359.0f));
        // Saturation falls downwards as in the field bitmap, so the top row gives 255.
        saturation = static_cast<int32_t>(std::lround((1.0f - fy) * 255.0f));
        color = (color & 0xFF000000u) | HsvToRgb(hue, saturation, value);
    } else if (part == kPickerPartValue) {
        const D2D1_RECT_F& r = value_slider;
        const float length = r.right - r.left;
        const float f = length > 0 ? std::clamp((px - r.left) / length, 0.0f, 1.0f) : 0.0f;
        value = static_cast<int32_t>(std::lround(f * 255.0f));
        color = (color & 0xFF000000u) | HsvToRgb(hue, saturation, value);
    } else if (part >= kPickerPartRow0 && part <= kPickerPartRow3) {
        const auto row = static_cast<int32_t>(part - kPickerPartRow0);
        const D2D1_RECT_F& r = row_sliders[row];
        // The track is inset by the same 11 units as in RowSliders, so the thumb lands under the
        // pointer. At scale 1 it runs from 159 to 283; x = 221 gives 0.5, which is 128 in a 255
        // row and 180 for hue.
        const float start = r.left + 11 * scale;
        const float length = (r.right - 11 * scale) - start;
        const float f = length > 0 ? std::clamp((px - start) / length, 0.0f, 1.0f) : 0.0f;
        SetChannel(row, static_cast<int32_t>(std::lround(RowMaximum(row) * f)));
    } else {
        return;
    }
    UpdateEdits(-1);
    Refresh();
}

bool PickColor(HWND owner, Compositor* compositor, FluentMenu* menu, float scale, POINT point, uint32_t initial,
               bool dark, uint32_t* result) {
    if (compositor == nullptr || !compositor->deviceContext) return false;
    if (!RegisterPickerClass()) return false;

    // Whatever would close the owner waits until the picker, which draws on the owner's compositor,
    // has returned.
    const ModalLoopScope loopScope(owner);
    ColorPickerState state;
    state.owner = owner;
    state.compositor = compositor;
    state.menu = menu;
    state.scale = std::max(scale, 0.5f);
    state.dark = dark;
    state.accent = SystemAccent();
    state.theme = IsHighContrast() ? BuildHighContrastTheme() : BuildTheme(dark, state.accent);
    state.color = (initial & 0xFFFFFF) | 0xFF000000u;
    RgbToHsv(initial & 0xFFFFFF, state.hue, state.saturation, state.value);
    state.painter.Attach(compositor);
    state.painter.SetScale(state.scale);
    // Layout has to come before the window is created, as it works out the width and height passed
    // there.
    state.Layout();

    // The state goes in as the creation parameter and lives on this stack frame, so the window
    // must not outlast this function.
    if (CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW, kColorPickerWindowClass, L"", WS_POPUP, 0, 0, state.width,
                        state.height, owner, nullptr, GetModuleHandleW(nullptr), &state) == nullptr) {
        return false;
    }
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;
    // Keeps the window inside the work area: with a right edge of 1920 and a width of 332, a point
    // at 1800 moves to 1588. If the window is larger than the work area, the right and bottom
    // limits win.
    state.x = std::min(std::max<int32_t>(point.x, work.left), static_cast<int32_t>(work.right) - state.width);
    state.y = std::min(std::max<int32_t>(point.y, work.top), static_cast<int32_t>(work.bottom) - state.height);

    state.edit_brush.Reset(CreateSolidBrush(dark ? RGB(0x2D, 0x2D, 0x2D) : RGB(255, 255, 255)));
    CreateEdits(state);
    state.UpdateEdits(-1);
    const bool rendered = state.Render();

    ShowWindow(state.window, SW_SHOW);
    SetForegroundWindow(state.window);
    // The controls stay hidden during the slide, and the numbers drawn in the picture show in
    // their place.
    if (rendered) Glide(state);

    // From here on each Present also places the EDIT controls, which now cover the drawn numbers.
    state.edits_shown = true;
    state.PlaceEdits();
    state.Refresh();

    MSG message{};
    while (!state.done && state.window != nullptr) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            state.done = true;
            state.chosen = false;
            // The quit message belongs to an outer loop, so it is posted again with its exit code
            // after the picker has been cancelled.
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        if (got < 0) break;
        // Ends the loop but still dispatches the message, so the window that was clicked gets its
        // click.
        if (IsButtonDown(message.message) &&
            (message.hwnd == nullptr || (message.hwnd != state.window && FieldOf(state, message.hwnd) < 0))) {
            state.done = true;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    // The controls go first, while the parent and the state they refer to still exist.
    DestroyEdits(state);
    if (result != nullptr) *result = state.chosen ? (state.color & 0xFFFFFF) : initial;
    if (state.window != nullptr) DestroyWindow(state.window);
    return state.chosen;
}

}  // namespace quorl::ui
