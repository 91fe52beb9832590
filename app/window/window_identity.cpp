/*
 * Gives main windows a colour and a name and carries both to the places that show them.
 * RefreshWindowIdentities is the central step: it gathers the colours in use, has
 * AssignWindowColor fill the gaps, and that in turn updates the window text, the taskbar badge and
 * the drawing. The menu works on copies of the name and colour, stores them in AppState when they
 * differ and then runs the same refresh. The badge is drawn pixel by pixel into a bitmap, and its
 * icon stays in AppState::overlayIcon until the next update or the window's destruction.
 */
#include "app/window/window_identity.h"

#include <shobjidl.h>
#include <wrl/client.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "app/commands/menu_commands.h"
#include "app/window/window_display_name.h"
#include "ui/graphics/window_dpi.h"
#include "app/window/window_overview.h"
#include "app/window/window_registry.h"
#include "app/settings/window_name.h"
#include "common/screen_dc.h"
#include "common/unique_handle.h"
#include "core/ui_language.h"
#include "ui/view_model/window_ops/window_title.h"

namespace quorl {

namespace {

using Microsoft::WRL::ComPtr;
using common::UniqueBitmap;

constexpr uint32_t kAutomaticNameCommand = 1;
constexpr uint32_t kOverviewCommand = 2;
// Palette index i travels through the menu as command 10 + i and is recovered by subtraction, so a
// new command must stay clear of 10 to 15.
constexpr uint32_t kFirstColorCommand = 10;

using GetSystemMetricsForDpiFn = int(WINAPI*)(int, UINT);

GetSystemMetricsForDpiFn SystemMetricsForDpi() {
    // Looked up by name: older systems have no such export.
    static const GetSystemMetricsForDpiFn function = [] {
        // The lookup runs once and its result is kept, a null one included. GetModuleHandleW takes
        // no reference on the module, so there is nothing to release.
        const HMODULE user32 = GetModuleHandleW(L"user32.dll");
        return user32 != nullptr
                   ? reinterpret_cast<GetSystemMetricsForDpiFn>(
                         reinterpret_cast<void*>(GetProcAddress(user32, "GetSystemMetricsForDpi")))
                   : nullptr;
    }();
    return function;
}

// The width of a small icon at the window's DPI. Without the per-DPI function, or in compatibility
// mode, the plain metric is scaled from the screen's DPI to the window's: 16 pixels at a screen
// DPI of 96 become 16 * 144 / 96 = 24 for a window at 144.
int BadgeSize(HWND window) {
    const unsigned dpi = GetWindowDpi(window);
    const GetSystemMetricsForDpiFn for_dpi = SystemMetricsForDpi();
    if (for_dpi != nullptr && !CompatibilityModeRequested()) return for_dpi(SM_CXSMICON, dpi);
    int screen_dpi = 96;
    common::ScreenDc screen;
    if (screen.Get() != nullptr) {
        const int logpixels = GetDeviceCaps(screen.Get(), LOGPIXELSX);
        if (logpixels > 0) screen_dpi = logpixels;
    }
    return MulDiv(GetSystemMetrics(SM_CXSMICON), static_cast<int>(dpi), screen_dpi);
}

// Blends one colour channel with white: coverage 1 gives the value itself, coverage 0 gives 255.
// For 0x4C (76) at half coverage the sum is 38 + 127.5 = 165.5, which rounds to 166.
uint8_t Channel(double coverage, uint32_t value) {
    return static_cast<uint8_t>(std::lround(coverage * value + (1.0 - coverage) * 255.0));
}

// The registered windows in registry order, or the window alone while it is not registered.
std::vector<AppState*> IdentityWindows(AppState& state) {
    std::vector<AppState*> windows;
    if (state.hwnd != nullptr && state.shared.windows.Find(state.hwnd) == &state) {
        for (const WindowRegistry::Entry& entry : state.shared.windows.Entries()) {
            if (entry.second != nullptr) windows.push_back(entry.second);
        }
    } else {
        windows.push_back(&state);
    }
    return windows;
}

}  // namespace

int32_t LeastUsedWindowColor(const std::vector<int32_t>& used) {
    std::array<size_t, kWindowColorCount> counts{};
    for (const int32_t index : used) {
        if (IsWindowColorIndex(index)) ++counts[static_cast<size_t>(index)];
    }
    // min_element returns the first of equal minima. With {0, 0, 1} in use the counts are 2, 1, 0,
    // 0, 0, 0 and the result is 2; with nothing in use it is 0.
    return static_cast<int32_t>(std::min_element(counts.begin(), counts.end()) - counts.begin());
}

void AssignWindowColor(AppState& window, std::vector<int32_t>& used) {
    if (!IsWindowColorIndex(window.windowColor)) {
        window.windowColor = LeastUsedWindowColor(used);
        // Counted at once, so that the next window of the same pass sees this choice: two
        // uncoloured windows starting from an empty list get 0 and 1, not 0 twice.
        used.push_back(window.windowColor);
    }
    if (window.hwnd == nullptr) return;
    UpdateWindowTitle(window);
    UpdateTaskbarIdentityIcon(window);
    InvalidateRect(window.hwnd, nullptr, FALSE);
}

void RefreshWindowIdentities(AppState& state) {
    const std::vector<AppState*> windows = IdentityWindows(state);
    std::vector<int32_t> used;
    // Existing colours are gathered before a new one is given out. In a single pass an uncoloured
    // window early in the list could take a colour that a later window already holds.
    for (const AppState* window : windows) {
        if (IsWindowColorIndex(window->windowColor)) used.push_back(window->windowColor);
    }
    for (AppState* window : windows) AssignWindowColor(*window, used);
}

HICON CreateIdentityBadgeIcon(uint32_t color, int size) {
    if (size <= 0) return nullptr;
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof(header);
    header.bV5Width = size;
    // A negative height makes the bitmap top-down, so row 0 in memory is the top row and the index
    // y * size + x below holds.
    header.bV5Height = -size;
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    UniqueBitmap colour;
    {
        common::ScreenDc screen;
        colour.Reset(CreateDIBSection(screen.Get(), reinterpret_cast<const BITMAPINFO*>(&header), DIB_RGB_COLORS,
                                      &bits, nullptr, 0));
    }
    if (!colour.IsValid() || bits == nullptr) return nullptr;

    // The outer radius stays half a pixel inside the bitmap, and the white ring takes a tenth of
    // the size but at least one pixel. For size 16 the centre is 8, outer 7.5, ring 1.6 and inner
    // 5.9.
    const double centre = size / 2.0;
    const double outer = centre - 0.5;
    const double ring = std::max(size / 10.0, 1.0);
    const double inner = outer - ring;
    const uint32_t red = (color >> 16) & 0xFF;
    const uint32_t green = (color >> 8) & 0xFF;
    const uint32_t blue = color & 0xFF;
    auto* pixels = static_cast<uint32_t*>(bits);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Distances are measured from pixel centres. Both coverages fall from 1 to 0 across
            // one pixel around their radius, which softens the edges: at size 16 a pixel at
            // distance 5.9 is half colour and half white, one at 7.5 is white with alpha 128, and
            // from 8 outwards alpha is 0.
            const double d = std::hypot(x + 0.5 - centre, y + 0.5 - centre);
            const double t = std::clamp(inner - d + 0.5, 0.0, 1.0);
            const double a = std::clamp(outer - d + 0.5, 0.0, 1.0);
            const uint32_t alpha = static_cast<uint32_t>(std::lround(255.0 * a));
            // The colour channels are stored as they are, not multiplied by alpha, in the byte
            // order that the header's masks declare.
            pixels[static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)] =
                (alpha << 24) | (uint32_t{Channel(t, red)} << 16) | (uint32_t{Channel(t, green)} << 8) |
                Channel(t, blue);
        }
    }
    GdiFlush();

    // Rows of a monochrome bitmap are padded to 16 bits.
    const size_t row_bytes = static_cast<size_t>((size + 15) / 16) * 2;
    // The mask is zero throughout, so the shape comes from the alpha channel alone. At size 20 a
    // row needs (20 + 15) / 16 = 2 words, that is 4 bytes, and the buffer holds 80.
    const std::vector<uint8_t> zeros(row_bytes * static_cast<size_t>(size), 0);
    UniqueBitmap mask(CreateBitmap(size, size, 1, 1, zeros.data()));
    if (!mask.IsValid()) return nullptr;
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = colour.Get();
    info.hbmMask = mask.Get();
    // CreateIconIndirect copies both bitmaps, so the local ones can go when the function returns.
    return CreateIconIndirect(&info);
}

void UpdateTaskbarIdentityIcon(AppState& state) {
    if (state.hwnd == nullptr) return;
    // The index is tested here because it is used to subscript the palette just below.
    const bool wanted = HasSeveralWindows(state) && IsWindowColorIndex(state.windowColor);
    common::UniqueIcon badge;
    std::wstring description;
    if (wanted) {
        badge.Reset(CreateIdentityBadgeIcon(kWindowColors[state.windowColor], BadgeSize(state.hwnd)));
        description = WindowDisplayName(state);
    }
    // With neither a new badge nor an old one there is nothing to set or clear, and the COM call
    // is skipped. With an old badge alone the call goes ahead with a null icon, which removes the
    // overlay.
    if (!badge.IsValid() && !state.overlayIcon.IsValid()) return;
    ComPtr<ITaskbarList3> taskbar;
    if (SUCCEEDED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&taskbar))) &&
        SUCCEEDED(taskbar->HrInit())) {
        // A failure leaves the button as the shell has it; the icon is kept all the same.
        taskbar->SetOverlayIcon(state.hwnd, badge.Get(), badge.IsValid() ? description.c_str() : L"");
    }
    // The previous icon is held until the shell has been given its replacement.
    state.overlayIcon = std::move(badge);
}

void DestroyTaskbarIdentityIcon(AppState& state) { state.overlayIcon.Reset(); }

UINT TaskbarButtonCreatedMessage() {
    // The system assigns this id at run time, so a window procedure has to compare against it and
    // cannot use it as a case label.
    static const UINT message = RegisterWindowMessageW(kTaskbarButtonCreatedMessageName);
    return message;
}

std::vector<ui::FluentMenuItem> BuildWindowIdentityMenuItems(int32_t current, bool has_custom_name) {
    std::vector<ui::FluentMenuItem> items;
    ui::FluentMenuItem swatches;
    swatches.separatorAfter = true;
    for (int32_t index = 0; index < kWindowColorCount; ++index) {
        const uint32_t rgb = kWindowColors[index];
        ui::FluentMenuButton button;
        button.id = static_cast<int32_t>(kFirstColorCommand) + index;
        // Each byte becomes a fraction of 255: 0xF5A65B gives about 0.96, 0.65 and 0.36, with full
        // opacity.
        button.color = D2D1_COLOR_F{static_cast<float>((rgb >> 16) & 0xFF) / 255.0f,
                                    static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
                                    static_cast<float>(rgb & 0xFF) / 255.0f, 1.0f};
        button.selected = index == current;
        swatches.buttons.push_back(std::move(button));
    }
    items.push_back(std::move(swatches));

    ui::FluentMenuItem automatic;
    automatic.id = kAutomaticNameCommand;
    automatic.label = ui::LocalizedString(2604);
    automatic.icon = L"\uE72C";
    automatic.enabled = has_custom_name;
    items.push_back(std::move(automatic));

    ui::FluentMenuItem overview;
    overview.id = kOverviewCommand;
    overview.label = ui::LocalizedString(2609);
    overview.icon = L"\uE8A9";
    overview.detail = L"Ctrl+Shift+O";
    items.push_back(std::move(overview));
    return items;
}

void ShowWindowIdentityMenu(AppState& state, POINT screen) {
    if (state.hwnd == nullptr || !EnsureFluentMenu(state) || !state.popupMenu) return;
    // Taken before the menu opens, because the edit starts with this text and the result is later
    // compared with it to tell whether the user typed anything.
    const std::wstring shown_name = WindowDisplayName(state);
    const int32_t shown_color = state.windowColor;
    const bool has_custom_name = !state.windowName.empty();

    ui::FluentMenu& menu = *state.popupMenu;
    menu.placeholder = ui::LocalizedString(2603);
    menu.initialQuery = shown_name;
    menu.selectAllOnOpen = true;
    menu.widthDip = 260;
    // The same entries whatever is typed: the edit holds the name, it filters nothing.
    const ui::FluentMenuItemProvider provider = [shown_color, has_custom_name](const std::wstring&) {
        return BuildWindowIdentityMenuItems(shown_color, has_custom_name);
    };
    const uint32_t chosen = menu.Popup(screen, BuildWindowIdentityMenuItems(shown_color, has_custom_name), provider);
    menu.placeholder = ui::LocalizedString(1476);
    const std::wstring typed = menu.query;

    // The overview changes neither the name nor the colour.
    if (chosen == kOverviewCommand) {
        WindowOverview::Toggle(state);
        return;
    }

    // The shown name may be an automatic one. Picking swatch 12 without typing leaves the name
    // empty and sets colour 2; storing the shown text instead would freeze the automatic name as a
    // custom one.
    std::wstring name = state.windowName;
    int32_t color = shown_color;
    if (chosen == kAutomaticNameCommand) {
        name.clear();
    } else {
        if (chosen >= kFirstColorCommand && chosen < kFirstColorCommand + kWindowColorCount) {
            color = static_cast<int32_t>(chosen - kFirstColorCommand);
        }
        // An edit left as shown keeps the name; one cleared to empty goes back to the automatic name.
        if (typed != shown_name) name = SanitizeWindowName(typed);
    }
    // Compared after cleaning, so text that reduces to the present name causes no refresh.
    if (name == state.windowName && color == state.windowColor) return;
    state.windowName = std::move(name);
    state.windowColor = color;
    RefreshWindowIdentities(state);
}

bool HandleIdentityChipDoubleClick(AppState& state, const ui::HitResult& hit, POINT client) {
    if (hit.element != ui::ElementId::WindowIdentity || state.hwnd == nullptr) return false;
    // The press of this double click must not go on to drag the selected items.
    state.pointer.row.pressed = false;
    POINT screen = client;
    ClientToScreen(state.hwnd, &screen);
    ShowWindowIdentityMenu(state, screen);
    return true;
}

bool HandleIdentityChipPress(AppState& state, const ui::HitResult& hit, POINT client) {
    if (hit.element != ui::ElementId::WindowIdentity || state.hwnd == nullptr) return false;
    state.pointer.row.pressed = false;
    POINT screen = client;
    ClientToScreen(state.hwnd, &screen);
    // DragDetect waits until the pointer leaves the drag rectangle or the button is released. A
    // plain click therefore does nothing more here but still counts as handled.
    if (DragDetect(state.hwnd, screen)) {
        // Dragging the chip moves the window as its caption would.
        ReleaseCapture();
        // The default handling of this message starts the system's move loop, which takes the
        // mouse capture itself. Each coordinate is packed into 16 bits and read back as signed, so
        // points left of or above the primary monitor survive.
        SendMessageW(state.hwnd, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(screen.x, screen.y));
    }
    return true;
}

}  // namespace quorl
