/*
 * Builds and runs the tray's batch menu and carries out its choices. ShowTrayMenu takes the paths
 * still present once, uses them both to enable entries and to act on the choice, and maps the
 * returned entry id to one of the functions here. Apart from the menu, the last function starts a
 * search for the first item that has gone missing.
 */
#include "app/commands/tray_menu.h"

#include <utility>

#include "app/settings/search_history.h"
#include "app/commands/clipboard_files.h"
#include "app/commands/command_availability.h"
#include "app/commands/file_operation_commands.h"
#include "app/commands/menu_builders.h"
#include "app/commands/menu_commands.h"
#include "app/commands/tag_picker.h"
#include "app/commands/send_to_zip.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/search/search_form.h"
#include "app/window/app_state.h"
#include "common/path_text.h"
#include "core/ui_language.h"
#include "fs/drive_type.h"
#include "ui/popups/confirm_dialog.h"
#include "ui/view_model/builder/tray_compare_texts.h"
#include "ui/view_model/window_ops/active_pane_queries.h"
#include "ui/viewers/text_file.h"

namespace quorl {

namespace {

// More items than this are opened only after the user agreed.
constexpr size_t kOpenAllWithoutAsking = 10;

// The text before the last separator; empty when there is none.
std::wstring TrayParentFolder(const std::wstring& path) {
    const size_t cut = path.find_last_of(L"\\/");
    return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut);
}

bool SameFolderIgnoringCase(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

bool IsLocalTextFile(const std::wstring& path) {
    // The location is tested first, so the content of a file on a share or a removable drive is
    // never read here.
    return !fs::IsRemoteOrRemovablePath(path) && text::IsTextFile(path);
}

void AddTrayEntry(std::vector<ui::FluentMenuItem>& items, uint32_t id, int32_t label, const wchar_t* glyph,
                  bool enabled, bool separator) {
    AddMenuItem(items, id, label, glyph, enabled, separator);
}

}  // namespace

bool TrayFilesComparable(AppState& state, const std::vector<std::wstring>& present) {
    // Both counts matter: a tray of three items with one missing has two present paths and still
    // offers no comparison.
    if (present.size() != 2 || state.tray.ItemCount() != 2) return false;
    const std::shared_ptr<TrayTextProbe>& probe = state.tray_text_probe;
    if (probe && probe->left == present[0] && probe->right == present[1]) {
        // 1 means both are text and 2 means they are not; with any other value the files are
        // judged here.
        const int32_t verdict = probe->verdict.load();
        if (verdict == 1) return true;
        if (verdict == 2) return false;
    }
    return IsLocalTextFile(present[0]) && IsLocalTextFile(present[1]);
}

std::vector<ui::FluentMenuItem> TrayMenuItems(AppState& state, const std::vector<std::wstring>& present) {
    const bool any = !present.empty();
    // The command is checked first, so no file is read for an entry that would be disabled anyway.
    const bool compare = CommandAvailable(CommandKind::TextCompare) && TrayFilesComparable(state, present);
    std::vector<ui::FluentMenuItem> items;
    // The second argument is the id that ShowTrayMenu switches on. Ids don't follow the display
    // order, as 8 stands between 2 and 3, so a changed id must be changed in both places.
    AddTrayEntry(items, 1, 2246, L"\uF012", any, false);
    AddTrayEntry(items, 2, 2247, L"\uE8AC", present.size() >= 2 && CommandAvailable(CommandKind::BatchRename), false);
    AddTrayEntry(items, 8, 2327, L"\uE8AB", compare, false);
    AddTrayEntry(items, 3, 2248, L"\uE8EC", any && CommandAvailable(CommandKind::TagPicker), true);
    AddTrayEntry(items, 4, 2249, L"\uE8C8", any, false);
    AddTrayEntry(items, 5, 2250, L"\uE8E5", any, false);
    AddTrayEntry(items, 6, 2251, L"\uE838", any, true);
    // Clearing looks at all items, not just the present ones, so a tray holding nothing but
    // missing items can still be emptied.
    AddTrayEntry(items, 7, 1108, L"\uE74D", state.tray.ItemCount() > 0, false);
    return items;
}

void OpenAllTrayPaths(AppState& state, const std::vector<std::wstring>& paths) {
    if (paths.size() > kOpenAllWithoutAsking) {
        ui::ConfirmDialogSpec spec;
        spec.title = ui::LocalizedString(2250);
        spec.message = ui::LocalizedString(2252);
        const size_t at = spec.message.find(L"{n}");
        // The 3 is the length of "{n}"; a text without that mark is shown unchanged.
        if (at != std::wstring::npos) spec.message.replace(at, 3, std::to_wstring(paths.size()));
        spec.primary_label = ui::LocalizedString(2250);
        spec.secondary_label = ui::LocalizedString(1331);
        if (!AskFileOperationQuestion(state, spec)) return;
    }
    for (const std::wstring& path : paths) state.ops.QueueOpen(path);
}

void ShowTrayPathsInFolder(AppState& state, const std::vector<std::wstring>& paths) {
    if (paths.empty()) return;
    const std::wstring folder = TrayParentFolder(paths.front());
    if (folder.empty()) return;
    std::vector<std::wstring> names;
    for (const std::wstring& path : paths) {
        // The folders compare equal without regard to case, so their lengths match and the cut
        // falls just after the separator. From C:\a\x.txt, C:\A\y.txt and C:\b\z.txt the names are
        // x.txt and y.txt; the third is left out.
        if (SameFolderIgnoringCase(TrayParentFolder(path), folder)) names.push_back(path.substr(folder.size() + 1));
    }
    // Navigation comes first, and the active pane is read only afterwards, so that the pending
    // selection is put on the pane that is active then.
    NavigateTo(state, folder);
    if (state.activePane == nullptr || names.empty()) return;
    app::Tab& pane = *state.activePane;
    // The caret name is copied before the list is moved away in the next step.
    pane.pending_caret_name = names.front();
    pane.pending_select_names = std::move(names);
    pane.pending_select_active = true;
    pane.pending_select_generation = static_cast<int64_t>(pane.selection_generation);
}

void CompressTrayPaths(AppState& state, const std::vector<std::wstring>& paths) {
    if (paths.empty() || CompressToZipViaSendTo(paths)) return;
    state.toast.ShowError(state.hwnd, ui::PickLocalized(L"无法压缩这些项目", L"Could not compress these items"),
                          std::wstring());
}

void ShowTrayMenu(AppState& state, POINT screen) {
    state.shellMenu.End();
    if (!EnsureFluentMenu(state)) return;
    // This list stays fixed while the menu is open: items staged or lost meanwhile don't change
    // what the path actions receive. Clearing works on the tray itself.
    const std::vector<std::wstring> paths = app::PresentTrayPaths(state.tray);
    std::vector<ui::FluentMenuItem> entries = TrayMenuItems(state, paths);
    // The card under the pointer loses its hover look while the menu covers the pointer.
    SetHoveredElement(state, ui::HitResult{});
    state.tray_hover_amount = 0.0f;
    if (state.hwnd != nullptr) {
        InvalidateRect(state.hwnd, nullptr, FALSE);
        // Paints at once, because Popup returns only with the choice and the card would otherwise
        // keep its hover look until a later paint.
        UpdateWindow(state.hwnd);
    }
    const D2D1_COLOR_F accent{state.accentColor.r, state.accentColor.g, state.accentColor.b, state.accentColor.a};
    state.popupMenu->SetAccent(state.dark, accent);
    const uint32_t id = state.popupMenu->Popup(screen, std::move(entries));
    // A chosen entry was enabled when the menu opened; the checks below hold against a stale choice.
    switch (id) {
        case 1: CompressTrayPaths(state, paths); break;
        case 4:
            if (!paths.empty()) {
                std::wstring text;
                for (const std::wstring& path : paths) {
                    // The line break goes between paths only, so the copied text doesn't end with
                    // one.
                    if (!text.empty()) text += L"\r\n";
                    text += StripLongPathPrefix(path);
                }
                PutTextOnClipboard(text);
            }
            break;
        case 5: OpenAllTrayPaths(state, paths); break;
        case 6: ShowTrayPathsInFolder(state, paths); break;
        case 7: ClearTrayItems(state); break;
        case 3: ShowTagPicker(state, screen, paths); break;
        // Batch rename (2) and the text compare (8) stay disabled until their windows are part of the
        // program.
        default: break;
    }
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
}

void SearchForMissingTrayItem(AppState& state) {
    for (const app::TrayGroup& group : state.tray.groups) {
        for (const app::TrayItem& item : group.items) {
            // Only the first missing item in tray order is searched for; the function returns
            // after it, also when its path ends in a separator and leaves no name.
            if (item.exists) continue;
            const size_t cut = item.path.find_last_of(L"\\/");
            const std::wstring name = cut == std::wstring::npos ? item.path : item.path.substr(cut + 1);
            if (name.empty()) return;
            app::SearchForm form = app::ParseSearchForm(name, std::wstring_view());
            // Mode and folders are reset after parsing, so the search location is formatted from
            // the name without a folder to limit it.
            form.path_mode = app::SearchPathMode::None;
            form.current_folder.clear();
            form.scope_path.clear();
            NavigateTo(state, std::wstring(app::kSearchLocationPrefix) + app::FormatSearchForm(form));
            return;
        }
    }
}

}  // namespace quorl
