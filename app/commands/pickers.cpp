/*
 * Opens the folder picker in three modes: 0 for a folder, 1 for a file and 2 for a program.
 * MakePickerSpec fills the common part from the user's list settings, so the picker's rows look
 * like the main list; each caller then adds its own title, filter or start folder. All of them
 * pass the window's dark flag and accent colour and return false when nothing was chosen.
 */
#include "app/commands/pickers.h"

#include <shlobj.h>

#include <vector>

#include "app/settings/settings_store.h"
#include "app/window/app_state.h"
#include "core/ui_language.h"

namespace quorl {

namespace {

constexpr int32_t kPickerTextChooseApp = 2683;
constexpr int32_t kPickerTextPrograms = 2684;

D2D1_COLOR_F PickerAccent(const AppState& state) {
    return {state.accentColor.r, state.accentColor.g, state.accentColor.b, state.accentColor.a};
}

// The folder of the Start menu's programs shared by all users; empty when the system has none.
std::wstring CommonProgramsFolder() {
    wchar_t path[MAX_PATH]{};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_PROGRAMS, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
    return path;
}

}  // namespace

ui::FolderPickerSpec MakePickerSpec(const AppState& state, int mode) {
    const app::AppSettings& settings = state.settings;
    ui::FolderPickerSpec spec;
    spec.mode = mode;
    spec.show_hidden_files = settings.show_hidden_files;
    spec.selection_outline = settings.list_selection_outline;
    // The height depends on the font scale as well as the row setting, so both are passed on.
    spec.row_height = EffectiveRowHeight(settings.row_height, settings.ui_font_scale);
    spec.smart_dates = settings.list_smart_date;
    spec.zebra_rows = settings.list_zebra_rows;
    spec.size_bars = settings.list_size_bar;
    spec.thumbnail_badges = settings.list_thumbnail_badges;
    spec.details_columns = settings.details_columns;
    spec.flags = 0;
    return spec;
}

bool PickFolder(AppState& state, std::wstring& out, const std::wstring& title) {
    ui::FolderPickerSpec spec = MakePickerSpec(state, 0);
    spec.title = title;
    return ui::ShowFolderPickerSingle(state.hwnd, spec, state.dark, PickerAccent(state), out);
}

bool PickFile(AppState& state, std::wstring& out) {
    // Keeps the spec's own title, unlike the other two pickers.
    return ui::ShowFolderPickerSingle(state.hwnd, MakePickerSpec(state, 1), state.dark, PickerAccent(state), out);
}

bool PickProgram(AppState& state, HWND owner, std::wstring& out) {
    ui::FolderPickerSpec spec = MakePickerSpec(state, 2);
    spec.title = ui::LocalizedString(kPickerTextChooseApp);
    spec.type_filters.push_back({ui::LocalizedString(kPickerTextPrograms) + L" (*.exe; *.lnk)", L"*.exe;*.lnk"});
    // Empty when the lookup failed; the picker is opened all the same.
    spec.start_folder = CommonProgramsFolder();
    std::vector<std::wstring> chosen;
    // This picker returns a list, so the result goes through `chosen`, and `out` keeps its old
    // value when the user cancels.
    if (!ui::ShowFolderPicker(owner != nullptr ? owner : state.hwnd, spec, state.dark, PickerAccent(state), chosen)) {
        return false;
    }
    // Only the first path is used; front() relies on a true result coming with at least one.
    out = chosen.front();
    return true;
}

}  // namespace quorl
