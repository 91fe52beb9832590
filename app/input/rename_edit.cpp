#include "app/input/rename_edit.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/window/app_state.h"
#include "app/index_clients/window_ops/content_selection.h"
#include "app/input/filter_edit.h"
#include "app/input/inline_edits.h"
#include "app/commands/menu_commands.h"
#include "app/commands/file_operation_commands.h"
#include "app/commands/selection_commands.h"
#include "app/input/omnibar_edit.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "ui/view_model/window_ops/pane_paths.h"
#include "app/input/pane_scroll.h"
#include "app/panes/pending_selections.h"
#include "app/window/shot_output.h"
#include "app/places/window_ops/tag_ads.h"
#include "app/panes/window_tabs.h"
#include "app/window/window_repaint.h"
#include "common/text_trim.h"
#include "common/ordinal_text.h"
#include "common/unique_handle.h"
#include "core/ui_language.h"
#include "fs/path_forms.h"
#include "ops/ops_manager.h"
#include "ui/renderer/main_renderer.h"
#include "ui/graphics/view_mode.h"
#include "ui/view_model/view_model_texts.h"
#include "ui/view_model/window_view_model.h"
#include "ui/view_model/builder/window_view_model_builder.h"

namespace quorl {

namespace {

constexpr wchar_t kEditWrapProperty[] = L"Quorl.EditWrap";
constexpr wchar_t kEditTraceVariable[] = L"QUORL_EDIT_TRACE";
constexpr wchar_t kTagLocationPrefix[] = L"quorl:tag:";
// The longest trace path taken from the variable; a longer value is not cut to another path.
constexpr DWORD kTracePathLimit = 260;
// The longest trace line, its line break included.
constexpr size_t kTraceLineLimit = 240;

BatchRenameOpener g_batchRenameOpener = nullptr;

bool IsWindowHandle(HWND edit) { return edit != nullptr && IsWindow(edit); }

int RoundPixel(float value) { return static_cast<int>(std::lround(value)); }

// Whether listing row `row` of a plain folder listing shows `path`, compared without building the
// row's path: the row carries its own path, or the folder's path and the row's name make it.
bool ListingRowShows(const app::Tab& tab, const fs::DirEntry& entry, const std::wstring& path) {
    if (entry.placeholder) return false;
    if (!entry.path.empty()) return entry.path == path;
    if (entry.name.empty() || tab.path.empty()) return false;
    const size_t folder = tab.path.size();
    const bool separator = tab.path.back() == L'\\';
    const size_t expected = folder + (separator ? 0 : 1) + entry.name.size();
    if (path.size() != expected || path.compare(0, folder, tab.path) != 0) return false;
    if (!separator && path[folder] != L'\\') return false;
    return path.compare(expected - entry.name.size(), entry.name.size(), entry.name) == 0;
}

// The row of the tab that shows the item at `path`: `hint` when it still does, else the first that
// does; -1 when none does.
int32_t RowShowingPath(const app::Tab& tab, const std::wstring& path, int32_t hint) {
    if (path.empty()) return -1;
    if (TabRowPath(tab, hint) == path) return hint;
    const int32_t count = tab.RowCountClamped();
    if (!tab.content_results && tab.listing && !fs::IsVirtualPath(tab.path)) {
        const std::vector<fs::DirEntry>& entries = *tab.listing;
        const int32_t listed = std::min<int32_t>(count, static_cast<int32_t>(std::min<size_t>(entries.size(), INT32_MAX)));
        for (int32_t row = 0; row < listed; ++row) {
            if (ListingRowShows(tab, entries[static_cast<size_t>(row)], path)) return row;
        }
        return -1;
    }
    for (int32_t row = 0; row < count; ++row) {
        if (TabRowPath(tab, row) == path) return row;
    }
    return -1;
}

// Whether the renamed row still shows the item the rename was opened on. A rename of a row without
// a path of its own (a drive of This PC, a row of a virtual location) cannot be followed and keeps
// its row.
bool RenamedRowStillShown(const AppState& state) {
    const app::Tab* tab = state.activePane;
    if (tab == nullptr) return false;
    if (state.rename.path.empty()) return state.rename.row < tab->RowCountClamped();
    return TabRowPath(*tab, state.rename.row) == state.rename.path;
}

// Moves the rename to the row that shows its item; ends it without a commit when none does.
bool MoveRenameToItem(AppState& state) {
    const app::Tab* tab = state.activePane;
    const int32_t row = tab != nullptr ? RowShowingPath(*tab, state.rename.path, state.rename.row) : -1;
    if (row < 0) {
        EndRenameEdit(state, false);
        return false;
    }
    state.rename.row = row;
    return true;
}

// Puts the EDIT over the renamed row's name box as the active pane lays it out now.
void PlaceRenameEditOverRow(AppState& state) {
    RenameEditState& rename = state.rename;
    const ui::WindowViewModel vm = BuildWindowViewModel(state, false);
    D2D1_RECT_F rect{};
    bool wrap = false;
    for (const ui::PaneSlot& slot : vm.panes) {
        if (!slot.is_active) continue;
        const D2D1_RECT_F area = state.renderer.PaneContentRect(slot.view, slot.rect);
        rect = state.renderer.RenameBoxRect(slot.view, area, rename.row);
        // The labels of the three largest icon views wrap under their icons.
        wrap = static_cast<int32_t>(slot.view.view_mode) <= static_cast<int32_t>(ui::ViewMode::kMediumIcons);
        break;
    }
    if (!(rect.left < rect.right)) return;

    const bool had_wrap = GetPropW(rename.edit, kEditWrapProperty) != nullptr;
    if (wrap) {
        SetPropW(rename.edit, kEditWrapProperty, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(1)));
    } else {
        RemovePropW(rename.edit, kEditWrapProperty);
    }
    // The text engine lays the text out anew for the other form.
    if (had_wrap != wrap) InvalidateRect(rename.edit, nullptr, FALSE);

    const float s = state.dpiScale > 0.0f ? state.dpiScale : 1.0f;
    rect.left += 3.0f * s;
    rect.right -= 3.0f * s;
    rect.top += 2.0f * s;
    rect.bottom -= 2.0f * s;
    if (!wrap) {
        PlaceInlineEdit(rename.edit, state.hwnd, rect, s, 4, 4);
        return;
    }
    const int left = RoundPixel(rect.left);
    const int top = RoundPixel(rect.top);
    const int width = std::max(RoundPixel(rect.right) - left, 40);
    const int height = std::max(RoundPixel(rect.bottom) - top, 18);
    RECT current{};
    GetWindowRect(rename.edit, &current);
    MapWindowPoints(nullptr, state.hwnd, reinterpret_cast<POINT*>(&current), 2);
    if (current.left != left || current.top != top || current.right - current.left != width ||
        current.bottom - current.top != height) {
        SetWindowPos(rename.edit, nullptr, left, top, width, height, SWP_NOACTIVATE);
    }
}

// The end of the name's base part: the position of its last ".", or the whole name when it has
// none, when that "." is its first character (".gitignore") or when the row is a folder.
int32_t BaseNameEnd(const fs::DirEntry& entry) {
    const size_t dot = entry.name.find_last_of(L'.');
    if (entry.is_directory || dot == std::wstring::npos || dot == 0) return -1;
    return static_cast<int32_t>(dot);
}

// Batch rename cannot run (command_availability), so without a test's opener nothing opens.
void OpenBatchRename(AppState& state) {
    if (g_batchRenameOpener != nullptr) g_batchRenameOpener(state);
}

// ---- The trace ------------------------------------------------------------------------------------

// Whether the variable exists, with any value; asked once per process.
bool EditTraceEnabled() {
    static const bool enabled = [] {
        wchar_t probe[1] = {};
        SetLastError(ERROR_SUCCESS);
        const DWORD length = GetEnvironmentVariableW(kEditTraceVariable, probe, 1);
        return length > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
    }();
    return enabled;
}

// Set while the trace asks the EDIT about itself, so that those messages stay out of the trace.
thread_local bool t_tracing = false;

bool IsUntracedMessage(UINT message) {
    switch (message) {
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH:
        case WM_PAINT:
        case WM_ERASEBKGND:
        case WM_SETCURSOR:
        case WM_NCHITTEST:
        case WM_TIMER:
        case WM_MOUSEMOVE:
        case EM_GETSEL:
            return true;
        default:
            return false;
    }
}

struct EditProbe {
    DWORD selStart = 0;
    DWORD selEnd = 0;
};

EditProbe ReadSelection(HWND edit) {
    EditProbe probe;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&probe.selStart), reinterpret_cast<LPARAM>(&probe.selEnd));
    return probe;
}

void AppendEditTraceLine(const std::string& line) {
    // The path is the variable's value as it is now; a value too long to be a path writes nothing
    // rather than a shortened path that would name another file.
    wchar_t value[kTracePathLimit + 1] = {};
    const DWORD length = GetEnvironmentVariableW(kEditTraceVariable, value, kTracePathLimit + 1);
    if (length == 0 || length > kTracePathLimit) return;
    // Devices, streams, folders and links are refused, as for the test switches' output files.
    const OutputPathCheck check = CheckOutputPath(std::wstring(value, length));
    if (!check.Accepted()) return;
    common::UniqueFile file(CreateFileW(check.path.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file || GetFileType(file.Get()) != FILE_TYPE_DISK) return;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0 ||
        static_cast<uint64_t>(size.QuadPart) + line.size() > kEditTraceLimitBytes) {
        return;
    }
    DWORD written = 0;
    WriteFile(file.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

void TellRenameNotCarriedOut(AppState& state) {
    state.toast.Show(state.hwnd, ui::PickLocalized(L"暂时无法重命名", L"Renaming is not available yet"),
                     ui::PickLocalized(L"此版本还不能执行文件操作，名称没有更改。",
                                       L"This version cannot carry out file operations yet; the name was not changed."),
                     false, 0);
}

}  // namespace

void ShowRenameOverlay(AppState& state) {
    app::Tab* tab = state.activePane;
    if (tab != nullptr && tab->content_results) {
        // Content results arrive in pages: the command waits until the rows it renames are known.
        const bool several = tab->SelectedCount() > 1;
        if (DeferContentSelection(state, [](AppState& later) { ShowRenameOverlay(later); }, !several)) return;
    }
    if (tab == nullptr || !tab->listing || tab->caret < 0) return;
    const int32_t count = tab->RowCountClamped();
    if (tab->caret < count && tab->EntryAt(static_cast<uint64_t>(tab->caret)).missing) return;
    if (tab->offline || IsRecycleBinTab(tab)) return;
    if (tab->SelectedCount() >= 2) {
        OpenBatchRename(state);
        return;
    }
    if (tab->caret >= count) return;

    // Text typed into another edit belongs to what that edit was opened for.
    if (!state.tagRename.tagId.empty()) EndTagRenameEdit(state, true);
    if (state.omnibar.shown) EndOmnibarEdit(state, false);
    if (state.filterEdit.open) EndFilterEdit(state, true);

    RenameEditState& rename = state.rename;
    const int32_t row = tab->caret;
    const fs::DirEntry entry = tab->EntryAt(static_cast<uint64_t>(row));
    rename.row = row;
    rename.path = TabRowPath(*tab, row);
    // The edit takes over the offsets: a running smooth scroll would carry the row away again.
    StopSmoothScroll(state);
    EnsureRowVisible(state, *tab, row);
    state.smoothScroll.targetY = tab->scroll_y;
    rename.quiet = true;

    if (IsWindowHandle(rename.edit)) DestroyWindow(rename.edit);
    rename.edit = CreateInlineEdit(state, RenameEditTraceProc);
    if (rename.edit == nullptr) {
        rename.row = -1;
        rename.path.clear();
        rename.quiet = false;
        return;
    }

    SetWindowTextW(rename.edit, entry.name.c_str());
    PlaceRenameEdit(state);
    ShowWindow(rename.edit, SW_SHOW);
    if (state.hwnd != nullptr) SetForegroundWindow(GetAncestor(state.hwnd, GA_ROOT));
    SetFocus(rename.edit);
    // The base name is selected, so that typing keeps the extension.
    SendMessageW(rename.edit, EM_SETSEL, 0, BaseNameEnd(entry));
    rename.quiet = false;
    Repaint(state);
}

void EndRenameEdit(AppState& state, bool commit) {
    RenameEditState& rename = state.rename;
    if (!IsWindowHandle(rename.edit)) {
        rename.row = -1;
        rename.path.clear();
        return;
    }
    if (rename.row < 0) {
        if (IsWindowVisible(rename.edit)) ShowWindow(rename.edit, SW_HIDE);
        return;
    }
    const int32_t hint = rename.row;
    const std::wstring path = std::move(rename.path);
    rename.row = -1;
    rename.path.clear();

    app::Tab* tab = state.activePane;
    if (commit && tab != nullptr) {
        const std::wstring text = InlineEditText(rename.edit);
        // The rename applies to the item the edit was opened on, wherever its row is now; an item
        // no row shows any more is not renamed.
        const int32_t row = RowShowingPath(*tab, path, hint);
        if (!text.empty() && row >= 0) {
            const std::wstring old_name = tab->EntryAt(static_cast<uint64_t>(row)).name;
            // A change of case alone is a change.
            if (text != old_name) {
                ops::OpRequest request;
                request.type = ops::OpType::Rename;
                request.sources.push_back(path);
                request.name = text;
                if (rename.newFolderOperationId != 0 && app::SameLocationPath(path, rename.newFolderPath)) {
                    // The folder's creation, the move of the selection into it and its naming form
                    // one operation in the journal and for undo.
                    request.groupId = rename.newFolderOperationId;
                    request.groupLabel = ui::PickLocalized(L"合并到文件夹", L"new folder with selection");
                    // Only the first naming joins the group; a later rename is an undo step of its own.
                    rename.newFolderOperationId = 0;
                }
                if (SubmitFileOperation(state, std::move(request))) {
                    // The renamed item stays selected under its new name, and the next listing
                    // shows the new name even when it was read before the rename took place.
                    tab->pending_caret_name = text;
                    tab->pending_select_names = {text};
                    tab->pending_select_generation = static_cast<int64_t>(tab->selection_generation);
                    tab->local_changes.push_back(app::LocalRename{old_name, text});
                } else {
                    // Nothing carries the rename out: the item keeps the name it has on disk, and
                    // the user learns why the new one did not take.
                    TellRenameNotCarriedOut(state);
                }
            }
        }
    }

    rename.newFolderOperationId = 0;
    rename.newFolderPath.clear();
    rename.quiet = true;
    ShowWindow(rename.edit, SW_HIDE);
    if (state.hwnd != nullptr) SetFocus(state.hwnd);
    rename.quiet = false;
    Repaint(state);

    if (tab != nullptr && tab->pending_selections.FindFlagged(tab->path, tab->view_serial).has_value()) {
        ReloadActiveTab(state, 3);
    }
}

void PlaceRenameEdit(AppState& state) {
    RenameEditState& rename = state.rename;
    if (!IsWindowHandle(rename.edit) || rename.row < 0 || state.hwnd == nullptr) return;
    if (!RenamedRowStillShown(state) && !MoveRenameToItem(state)) return;
    PlaceRenameEditOverRow(state);
}

bool FollowRenamedRow(AppState& state) {
    RenameEditState& rename = state.rename;
    if (rename.row < 0) return false;
    if (rename.path.empty()) {
        // Nothing tells which of the new rows is the renamed one.
        EndRenameEdit(state, false);
        return false;
    }
    if (!MoveRenameToItem(state)) return false;
    PlaceRenameEdit(state);
    return state.rename.row >= 0;
}

bool StartPendingRename(AppState& state, app::Tab& pane) {
    if (&pane != state.activePane || pane.pending_rename_name.empty() || !pane.listing) return false;
    const std::vector<fs::DirEntry>& entries = *pane.listing;
    const int32_t count = pane.RowCountClamped();
    for (int32_t row = 0; row < count && static_cast<size_t>(row) < entries.size(); ++row) {
        if (!common::EqualsIgnoringCase(entries[static_cast<size_t>(row)].name, pane.pending_rename_name)) continue;
        if (!pane.IsRowVisible(row)) return false;
        pane.pending_rename_name.clear();
        pane.SelectOnly(row);
        ShowRenameOverlay(state);
        return state.rename.row >= 0;
    }
    // The item is not listed yet; a later listing will show it.
    return false;
}

LRESULT CALLBACK RenameEditTraceProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                     DWORD_PTR data) {
    if (!EditTraceEnabled() || t_tracing || IsUntracedMessage(message)) {
        return RenameEditProc(edit, message, wParam, lParam, id, data);
    }
    t_tracing = true;
    const EditProbe before = ReadSelection(edit);
    t_tracing = false;
    const LRESULT result = RenameEditProc(edit, message, wParam, lParam, id, data);
    t_tracing = true;
    const EditProbe after = ReadSelection(edit);
    POINT caret{};
    GetCaretPos(&caret);
    const LRESULT first = SendMessageW(edit, EM_CHARFROMPOS, 0, MAKELPARAM(6, 4));
    const int length = GetWindowTextLengthW(edit);
    t_tracing = false;

    char line[kTraceLineLimit + 1] = {};
    const int written =
        std::snprintf(line, kTraceLineLimit - 1, "%04X w=%llX l=%llX sel %lu,%lu -> %lu,%lu len=%d r=%lld first=%lld caret=%ld,%ld",
                      message, static_cast<unsigned long long>(wParam), static_cast<unsigned long long>(lParam),
                      static_cast<unsigned long>(before.selStart), static_cast<unsigned long>(before.selEnd),
                      static_cast<unsigned long>(after.selStart), static_cast<unsigned long>(after.selEnd), length,
                      static_cast<long long>(result), static_cast<long long>(LOWORD(first)),
                      static_cast<long>(caret.x), static_cast<long>(caret.y));
    if (written > 0) {
        std::string text(line, std::min<size_t>(static_cast<size_t>(written), kTraceLineLimit - 2));
        // Text mode: each line ends with CR LF.
        text += "\r\n";
        AppendEditTraceLine(text);
    }
    return result;
}

LRESULT CALLBACK RenameEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    AppState* state = reinterpret_cast<AppState*>(data);
    if (state == nullptr) return DefSubclassProc(edit, message, wParam, lParam);
    LRESULT handled = 0;
    if (PreHandleInlineEditMessage(*state, edit, message, wParam, lParam, &handled)) return handled;
    switch (message) {
        case WM_KILLFOCUS:
            if (!state->rename.quiet) EndRenameEdit(*state, true);
            return ForwardInlineEditMessage(state, edit, message, wParam, lParam);
        case WM_ERASEBKGND:
            return PaintInlineEditBackground(edit, reinterpret_cast<HDC>(wParam), state) ? 1 : 0;
        case WM_KEYDOWN:
            if (wParam == VK_RETURN) {
                EndRenameEdit(*state, true);
                return 0;
            }
            if (wParam == VK_ESCAPE) {
                EndRenameEdit(*state, false);
                return 0;
            }
            break;
        case WM_SETTEXT:
        case EM_REPLACESEL:
        case EM_UNDO:
        case WM_CHAR:
        case WM_IME_ENDCOMPOSITION:
        case WM_IME_COMPOSITION:
        case WM_CUT:
        case WM_PASTE:
        case WM_CLEAR:
        case WM_UNDO:
            break;
        default:
            return ForwardInlineEditMessage(state, edit, message, wParam, lParam);
    }

    // A text change: a wrapping label grows or shrinks with its text, and the EDIT with it.
    const LRESULT result = ForwardInlineEditMessage(state, edit, message, wParam, lParam);
    RenameEditState& rename = state->rename;
    if (IsWindowHandle(rename.edit) && rename.row >= 0 && state->hwnd != nullptr &&
        GetPropW(rename.edit, kEditWrapProperty) != nullptr) {
        RECT before{};
        GetWindowRect(rename.edit, &before);
        PlaceRenameEdit(*state);
        RECT after{};
        if (IsWindowHandle(rename.edit)) GetWindowRect(rename.edit, &after);
        if (!EqualRect(&before, &after)) InvalidateRect(state->hwnd, nullptr, FALSE);
    }
    return result;
}

void SetBatchRenameOpener(BatchRenameOpener opener) { g_batchRenameOpener = opener; }

void BeginTagRenameEdit(AppState& state, const std::wstring& tagId) {
    const app::TagEntry* tag = state.places.FindTag(tagId);
    if (tag == nullptr) return;
    const std::wstring id = tag->id;
    const std::wstring name = tag->name;

    if (state.rename.row >= 0) EndRenameEdit(state, false);
    if (state.omnibar.shown) EndOmnibarEdit(state, false);
    if (state.filterEdit.open) EndFilterEdit(state, true);

    TagRenameEditState& rename = state.tagRename;
    rename.tagId = id;
    if (!IsWindowHandle(rename.edit)) {
        rename.edit = CreateInlineEdit(state, TagRenameEditProc);
        if (rename.edit == nullptr) {
            rename.tagId.clear();
            return;
        }
    }
    rename.quiet = true;
    SetWindowTextW(rename.edit, name.c_str());
    D2D1_RECT_F rect{};
    if (TagRenameEditRect(state, id, rect)) PlaceInlineEdit(rename.edit, state.hwnd, rect, state.dpiScale, 0, 0);
    ShowWindow(rename.edit, SW_SHOW);
    if (state.hwnd != nullptr) SetForegroundWindow(GetAncestor(state.hwnd, GA_ROOT));
    SetFocus(rename.edit);
    SendMessageW(rename.edit, EM_SETSEL, 0, -1);
    rename.quiet = false;
    Repaint(state);
}

void EndTagRenameEdit(AppState& state, bool commit) {
    TagRenameEditState& rename = state.tagRename;
    if (!IsWindowHandle(rename.edit) || rename.tagId.empty()) return;
    if (commit) {
        const std::wstring text = InlineEditText(rename.edit);
        const app::TagEntry* tag = state.places.FindTag(rename.tagId);
        // The same name again, perhaps with blanks around it, is no rename and no refusal.
        if (tag != nullptr && TrimBlanks(text) != tag->name) {
            const std::vector<std::wstring> paths = state.places.TagPaths(rename.tagId);
            if (state.places.RenameTag(rename.tagId, text)) {
                // The files carry their tags' names in their own tag data.
                QueueTagAds(state, BuildTagAdsUpdates(state.places, paths, false));
            } else {
                MessageBeep(MB_ICONWARNING);
            }
        }
    }
    rename.tagId.clear();
    rename.quiet = true;
    ShowWindow(rename.edit, SW_HIDE);
    if (state.hwnd != nullptr) SetFocus(state.hwnd);
    rename.quiet = false;
    Repaint(state);
}

void PlaceTagRenameEdit(AppState& state) {
    TagRenameEditState& rename = state.tagRename;
    if (!IsWindowHandle(rename.edit) || rename.tagId.empty() || state.hwnd == nullptr) return;
    D2D1_RECT_F rect{};
    if (TagRenameEditRect(state, rename.tagId, rect)) {
        PlaceInlineEdit(rename.edit, state.hwnd, rect, state.dpiScale, 0, 0);
    }
}

bool TagRenameEditRect(AppState& state, const std::wstring& tagId, D2D1_RECT_F& out) {
    const ui::WindowViewModel vm = BuildWindowViewModel(state, false);
    float width = static_cast<float>(state.compositor.width);
    float height = static_cast<float>(state.compositor.height);
    if (state.hwnd != nullptr) {
        RECT client{};
        GetClientRect(state.hwnd, &client);
        width = static_cast<float>(client.right);
        height = static_cast<float>(client.bottom);
    }
    return TagRowEditRect(state.renderer, vm, width, height, tagId, out);
}

bool TagRowEditRect(const ui::MainRenderer& renderer, const ui::WindowViewModel& vm, float width, float height,
                    const std::wstring& tagId, D2D1_RECT_F& out) {
    const std::wstring location = kTagLocationPrefix + tagId;
    for (size_t section = 0; section < vm.sidebar_sections.size(); ++section) {
        const std::vector<ui::SidebarEntry>& entries = vm.sidebar_sections[section].entries;
        for (size_t item = 0; item < entries.size(); ++item) {
            if (entries[item].location != location) continue;
            D2D1_RECT_F row{};
            if (!renderer.SidebarRowRect(vm, width, height, static_cast<int32_t>(section), static_cast<int32_t>(item),
                                         &row)) {
                return false;
            }
            const float s = renderer.scale;
            // Past the tag's colour dot on the left, short of the row's end on the right.
            const D2D1_RECT_F inset{row.left + 34.0f * s, row.top + 2.0f * s, row.right - 38.0f * s,
                                    row.bottom - 2.0f * s};
            if (!(inset.left < inset.right)) return false;
            out = inset;
            return true;
        }
    }
    return false;
}

LRESULT CALLBACK TagRenameEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                   DWORD_PTR data) {
    AppState* state = reinterpret_cast<AppState*>(data);
    if (state == nullptr) return DefSubclassProc(edit, message, wParam, lParam);
    LRESULT handled = 0;
    if (PreHandleInlineEditMessage(*state, edit, message, wParam, lParam, &handled)) return handled;
    switch (message) {
        case WM_KILLFOCUS:
            if (!state->tagRename.quiet) EndTagRenameEdit(*state, true);
            break;
        case WM_ERASEBKGND:
            return PaintInlineEditBackground(edit, reinterpret_cast<HDC>(wParam), state) ? 1 : 0;
        case WM_KEYDOWN:
            if (wParam == VK_RETURN) {
                EndTagRenameEdit(*state, true);
                return 0;
            }
            if (wParam == VK_ESCAPE) {
                EndTagRenameEdit(*state, false);
                return 0;
            }
            break;
        default:
            break;
    }
    return ForwardInlineEditMessage(state, edit, message, wParam, lParam);
}

}  // namespace quorl
