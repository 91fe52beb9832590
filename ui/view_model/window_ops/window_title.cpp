#include "ui/view_model/window_ops/window_title.h"

#include <windows.h>

#include "app/window/app_state.h"
#include "app/panes/window_ops/row_presentation.h"
#include "app/window/window_display_name.h"
#include "app/window/window_registry.h"

namespace quorl {

namespace {

constexpr wchar_t kProductName[] = L"Quorl";
constexpr wchar_t kProductSuffix[] = L" \u2014 Quorl";

std::wstring WithSuffix(const std::wstring& base) { return base.empty() ? kProductName : base + kProductSuffix; }

}  // namespace

std::wstring WindowTitleFor(const app::Tab* pane) {
    if (pane == nullptr) return kProductName;
    return WithSuffix(PaneTitle(*pane));
}

bool UpdateWindowTitle(AppState& state) {
    if (state.hwnd == nullptr) return false;
    // With several windows open the captions tell the windows apart by their names. A window whose
    // name is only the product's default reads "Quorl", never "Quorl — Quorl".
    std::wstring caption;
    if (HasSeveralWindows(state)) {
        const std::wstring name = WindowDisplayName(state);
        caption = name == kProductName ? std::wstring(kProductName) : WithSuffix(name);
    } else {
        caption = WindowTitleFor(state.activePane);
    }
    const int length = GetWindowTextLengthW(state.hwnd);
    if (length == static_cast<int>(caption.size())) {
        std::wstring current(static_cast<size_t>(length) + 1, L'\0');
        const int read = GetWindowTextW(state.hwnd, current.data(), length + 1);
        current.resize(static_cast<size_t>(read < 0 ? 0 : read));
        if (current == caption) return false;
    }
    return SetWindowTextW(state.hwnd, caption.c_str()) != FALSE;
}

}  // namespace quorl
