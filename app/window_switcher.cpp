/*
 * Forwards the switcher's content and pointer queries to the renderer's view, which also holds the
 * open state, and fills the key name into the localized hint.
 */
#include "app/window_switcher.h"

#include <utility>

#include "app/app_state.h"
#include "common/fill_text.h"
#include "core/ui_language.h"
#include "ui/main_renderer.h"

namespace quorl {

namespace {

constexpr int32_t kTextSwitcherHint = 2606;
constexpr size_t kHintCapacity = 256;

}  // namespace

// The window switcher is not built yet; it takes no key.
bool HandleWindowSwitchKey(AppState&, LPARAM) { return false; }

std::wstring WindowSwitcherHint(std::wstring_view keyName) {
    return FillText(ui::LocalizedString(kTextSwitcherHint), {keyName}, kHintCapacity);
}

// The overlay rectangle starts at the client origin, so the width and height are also its right
// and bottom edges.
void WindowSwitcher::Show(WindowSwitcherContent content, float width, float height, float scale) {
    renderer_.windowSwitcher.SetContent(std::move(content), D2D1_RECT_F{0.0f, 0.0f, width, height}, scale);
}

// Only the open flag is cleared; the entries stay in the view until the next Show replaces them.
void WindowSwitcher::End() { renderer_.windowSwitcher.open = false; }

bool WindowSwitcher::IsOpen() const { return renderer_.windowSwitcher.open; }

int32_t WindowSwitcher::EntryAt(float x, float y) const { return renderer_.windowSwitcher.EntryAt(x, y); }

bool WindowSwitcher::PanelContains(float x, float y) const { return renderer_.windowSwitcher.PanelContains(x, y); }

}  // namespace quorl
