#include "app/toolbar_commands.h"

#include <windows.h>

#include "app/app_state.h"
#include "app/virtual_location.h"

namespace quorl {

std::vector<ui::CommandEntry> BuildSelectionCommands(AppState& state) {
    (void)state;
    return {};
}

std::vector<ui::CommandEntry> BuildToolbarCommands(AppState& state) {
    (void)state;
    return {};
}

std::vector<ui::ToolbarAppButton> BuildToolbarAppButtons(AppState& state) {
    std::vector<ui::ToolbarAppButton> buttons;
    buttons.reserve(state.settings.toolbar_apps.size());
    for (const std::wstring& path : state.settings.toolbar_apps) {
        ui::ToolbarAppButton button;
        button.path = path;
        const size_t slash = path.find_last_of(L"\\/");
        button.name = slash == std::wstring::npos ? path : path.substr(slash + 1);
        const size_t dot = button.name.find_last_of(L'.');
        if (dot != std::wstring::npos && dot > 0) button.name.resize(dot);
        buttons.push_back(std::move(button));
    }
    return buttons;
}

void UpdateToolbarSearchWidth(AppState& state) {
    state.renderer.wideSearchWidthDip = state.omnibarEditOpen ? 520.0f : IsSearchTab(state.activePane) ? 360.0f : 0.0f;
}

bool ClipboardHasFiles() {
    // Registered once: the frame asks on every build.
    static const UINT id_list = RegisterClipboardFormatW(L"Shell IDList Array");
    static const UINT descriptor = RegisterClipboardFormatW(L"FileGroupDescriptorW");
    if (IsClipboardFormatAvailable(CF_HDROP)) return true;
    for (const UINT format : {id_list, descriptor}) {
        if (format != 0 && IsClipboardFormatAvailable(format)) return true;
    }
    return false;
}

}  // namespace quorl
