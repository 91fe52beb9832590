/*
 * Builds the toolbar's application buttons and their tooltips from the paths in the settings, and
 * tells whether the clipboard offers files. Buttons and tooltips read the same list in the same
 * order, so a button's position is also its tooltip index. The two command builders return empty
 * lists.
 */
#include "app/toolbar_commands.h"

#include <windows.h>

#include "app/app_state.h"
#include "core/ui_language.h"
#include "app/virtual_location.h"

namespace quorl {

std::vector<ui::CommandEntry> BuildSelectionCommands(const AppState& state) {
    (void)state;
    return {};
}

std::vector<ui::CommandEntry> BuildToolbarCommands(const AppState& state) {
    (void)state;
    return {};
}

namespace {

// The program's file name without its extension.
std::wstring AppButtonName(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of(L'.');
    // A dot in first place is kept, so ".tool" stays whole, while "C:\Apps\edit.v2.exe" becomes
    // "edit.v2".
    if (dot != std::wstring::npos && dot > 0) name.resize(dot);
    return name;
}

}  // namespace

std::vector<ui::ToolbarAppButton> BuildToolbarAppButtons(AppState& state) {
    std::vector<ui::ToolbarAppButton> buttons;
    buttons.reserve(state.settings.toolbar_apps.size());
    for (const std::wstring& path : state.settings.toolbar_apps) {
        ui::ToolbarAppButton button;
        button.path = path;
        button.name = AppButtonName(path);
        buttons.push_back(std::move(button));
    }
    return buttons;
}

std::wstring ToolbarAppTooltip(const AppState& state, int32_t index) {
    const std::vector<std::wstring>& apps = state.settings.toolbar_apps;
    // The negative test must come first, because the cast would turn -1 into a huge index.
    if (index < 0 || static_cast<size_t>(index) >= apps.size()) return std::wstring();
    std::wstring text = ui::LocalizedString(2681);
    const size_t at = text.find(L"{app}");
    // 5 is the length of "{app}"; a text without the placeholder is returned unchanged.
    if (at != std::wstring::npos) text.replace(at, 5, AppButtonName(apps[static_cast<size_t>(index)]));
    return text;
}

bool ClipboardHasFiles() {
    // Registered once: the frame asks on every build.
    static const UINT id_list = RegisterClipboardFormatW(L"Shell IDList Array");
    static const UINT descriptor = RegisterClipboardFormatW(L"FileGroupDescriptorW");
    if (IsClipboardFormatAvailable(CF_HDROP)) return true;
    for (const UINT format : {id_list, descriptor}) {
        // Registration returns 0 when it fails, and such a format is skipped.
        if (format != 0 && IsClipboardFormatAvailable(format)) return true;
    }
    return false;
}

}  // namespace quorl
