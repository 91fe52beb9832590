/*
 * Decides what files dragged over a main window would do at the pointer, and does it when they are
 * dropped. Each drag-over and each drop runs Evaluate, which clears the previous target, hit-tests
 * the window and leaves the new target, highlight and hint in the AppState. HandleFileDrop copies
 * those fields, clears the feedback and then acts on the first kind of target that is set, with a
 * plain transfer into a folder as the last resort. Spring timers and the facts of the dragged list
 * outlive single moves. RegisterWindowDropTarget connects all this to OLE, and
 * RevokeWindowDropTarget must undo it.
 */
#include "app/input/file_drop.h"

#include <oleidl.h>

#include <string>
#include <utility>

#include "app/window/app_state.h"
#include "app/commands/clipboard_files.h"
#include "app/input/drop_transfer_start.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/commands/file_operation_commands.h"
#include "app/commands/selection_commands.h"
#include "app/panes/window_ops/tab_commands.h"
#include "app/places/window_ops/tag_ads.h"
#include "ui/popups/window_ops/toolbar_apps.h"
#include "app/commands/tray_destinations.h"
#include "app/commands/tray_item_facts.h"
#include "app/panes/window_ops/virtual_location.h"
#include "app/window/window_repaint.h"
#include "common/critical_errors.h"
#include "common/path_text.h"
#include "core/ui_language.h"
#include "fs/dir_entry.h"
#include "fs/drive_type.h"
#include "fs/link_targets.h"
#include "fs/path_forms.h"
#include "ops/drop_staging.h"
#include "ui/view_model/window_ops/active_pane_queries.h"
#include "ops/drop_paths.h"
#include "ui/view_model/hit_result.h"
#include "ui/view_model/view_model_texts.h"
#include "ui/view_model/hit_test/window_hit_test.h"
#include "ui/view_model/window_view_model.h"
#include "ops/window_drop_target.h"
#include "ui/view_model/builder/window_view_model_builder.h"

namespace quorl {

namespace {

using E = ui::ElementId;

constexpr int32_t kTextPinToQuickAccess = 1439;
constexpr int32_t kTextApplyTag = 1679;
// Put directly in front of an item's name, as the move and copy texts below are, so the spacing
// has to come from the localized string itself.
constexpr int32_t kTextOpen = 1680;
constexpr int32_t kTextMoveTo = 1682;
constexpr int32_t kTextCopyTo = 1683;
constexpr int32_t kTextTrayCopy = 2128;
constexpr int32_t kTextTrayMove = 2129;
// This and the next text are appended after the target's name, and only when the source allows the
// other effect too.
constexpr int32_t kTextCtrlToCopy = 2197;
constexpr int32_t kTextShiftToMove = 2198;
constexpr int32_t kTextCopyFailed = 1624;
// Used as a swprintf format, so every translation must take exactly one unsigned long argument.
constexpr int32_t kTextErrorCode = 1260;

// One flag for the whole process, raised by StartDragOut around its blocking drag loop. While it
// is set, TransferDrop knows the files come from the program's own list and skips the staging of
// temporary items.
bool g_list_drag_active = false;

// Tells the program's virtual locations (tags, workspaces) from file system paths. The prefix is
// compared with case, so it has to be written in lower case.
bool IsQuorlLocation(const std::wstring& path) { return path.starts_with(L"quorl:"); }

// Ordinal comparison without locale rules; unequal lengths are settled before the call.
bool EqualIgnoringCase(const std::wstring& a, const std::wstring& b) {
    return a.size() == b.size() &&
           CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
               CSTR_EQUAL;
}

// Whether a dragged path is an existing folder, asked on the UI thread. A path on a share or a
// mapped drive is never asked here, where a server that does not answer would hold the window, and
// so is never taken for a folder: a drop that needs one refuses it.
bool IsFolder(const std::wstring& path) {
    if (fs::IsRemotePath(path)) return false;
    const common::CriticalErrorsSilenced quiet;
    const DWORD attributes = GetFileAttributesW(fs::ToExtendedPath(path).c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so a missing path
    // would pass for a folder without the first test.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Falls back to the compositor's size when there is no window or its client area can't be read, so
// that hit testing still has a rectangle to work with.
D2D1_RECT_F ClientRect(const AppState& state) {
    RECT client{};
    if (state.hwnd != nullptr && GetClientRect(state.hwnd, &client)) {
        return D2D1_RECT_F{0.0f, 0.0f, static_cast<float>(client.right), static_cast<float>(client.bottom)};
    }
    return D2D1_RECT_F{0.0f, 0.0f, static_cast<float>(state.compositor.width), static_cast<float>(state.compositor.height)};
}

// Right and bottom edges are outside, so a point on the border of two adjoining rectangles belongs
// to one of them only.
bool Contains(const D2D1_RECT_F& r, float x, float y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// The facts of the dragged list, worked out for a new list and kept for the rest of the drag. The
// window's drop target hands over the same list at every move, so its length and its ends tell it
// apart from the next drag's.
DragPathFacts& FactsFor(AppState& state, const std::vector<std::wstring>& paths) {
    DragPathFacts& facts = state.fileDrop.facts;
    // Comparing the count and both ends avoids walking a long list at each mouse move. Two lists
    // that differ only in the middle look the same here, which is why ClearDropFeedback must
    // discard the facts between drags.
    if (facts.valid && facts.count == paths.size() && (paths.empty() || (facts.first == paths.front() && facts.last == paths.back()))) {
        return facts;
    }
    // Starting from a fresh record also resets the two "known" flags, so that the folder answers
    // of an earlier list are not reused.
    facts = DragPathFacts{};
    facts.valid = true;
    facts.count = paths.size();
    if (!paths.empty()) {
        facts.first = paths.front();
        facts.last = paths.back();
    }
    facts.normalized.reserve(paths.size());
    for (const std::wstring& path : paths) facts.normalized.push_back(ui::NormalizeDropPath(path));
    return facts;
}

// Worked out on first need, because it asks the disk about the paths. The flag, not the string,
// marks it as done: an empty answer is a valid one and is not looked up again.
const std::wstring& FolderOrShortcutOf(DragPathFacts& facts, const std::vector<std::wstring>& paths) {
    if (!facts.folderOrShortcutKnown) {
        facts.folderOrShortcut = FirstFolderOrShortcut(paths);
        facts.folderOrShortcutKnown = true;
    }
    return facts.folderOrShortcut;
}

// Kept in the same way as the answer above, but with the folder a shortcut leads to instead of the
// shortcut. Finding it can mean reading shortcut files, so only a drop that opens a folder asks
// for it.
const std::wstring& FolderTargetOf(DragPathFacts& facts, const std::vector<std::wstring>& paths) {
    if (!facts.folderTargetKnown) {
        facts.folderTarget = DroppedFolderTarget(paths);
        facts.folderTargetKnown = true;
    }
    return facts.folderTarget;
}

// Whether the path is one of the dragged items or lies inside one, on the forms worked out once.
bool DraggedContains(const DragPathFacts& facts, const std::wstring& path) {
    return ui::PathListContainsNormalized(facts.normalized, path);
}

// Forgets where the last evaluation pointed. The spring timers, springHappened and the list's
// facts are left alone, since they have to last from one drag-over to the next; clearing them here
// would keep a tab or folder from ever springing open.
void ResetTargets(FileDropState& drop, AppState& state) {
    state.dropTargetPane = -1;
    state.dropTargetRow = -1;
    state.dropTargetFlag = false;
    state.tray_drop_over = false;
    drop.breadcrumbTarget = -1;
    drop.openInPane = false;
    drop.sidebarTarget = -1;
    drop.trayTarget = false;
    drop.quickAccessTarget = false;
    drop.quickAccessSection = -1;
    drop.hintText.clear();
    drop.hintShowsMove = false;
    drop.targetPath.clear();
    drop.openWithProgram.clear();
}

// StartTrayDragOut sets both flags around its blocking drag. Such a drag may only copy, and the
// tray does not take its own items back.
bool OwnTrayDrag(const AppState& state) { return state.dragOutActive && state.dragOutFromTray; }

// Picks by the caller's preference, not by bit order: with copy (1) and link (4) allowed and link
// asked for first, the answer is link; with copy alone allowed, it is copy.
DWORD FirstAllowed(DWORD allowed, DWORD first, DWORD second) {
    if ((allowed & first) != 0) return first;
    if ((allowed & second) != 0) return second;
    return DROPEFFECT_NONE;
}

// The extension is four characters long with its dot: "Editor.lnk" becomes "Editor". The string is
// taken by value, so the caller's name keeps its ending.
std::wstring NameWithoutShortcutExtension(std::wstring name) {
    if (ui::IsShortcutPath(name)) name.resize(name.size() - 4);
    return name;
}

// Built from two halves because the name stands in the middle in Chinese ("用 Editor 打开") and at
// the end in English ("Open with Editor"), where the second half is empty.
std::wstring OpenWithHint(const std::wstring& name) {
    const std::wstring before = ui::PickLocalized(L"用 ", L"Open with ");
    const std::wstring after = ui::PickLocalized(L" 打开", L"");
    return before + name + after;
}

// Step by step as the window decides it; `hint` is set whenever a hint shows. Only a drag-over
// springs a tab or a folder open: a drop goes where the pointer was let go, however long it rested
// there since the last drag-over.
DWORD Evaluate(AppState& state, const std::vector<std::wstring>& paths, POINT point, DWORD key_state, DWORD allowed,
               DWORD preferred, uint64_t now_ms, bool springs) {
    FileDropState& drop = state.fileDrop;
    // Runs before any early return, so that a refused position shows no highlight or hint left
    // over from the previous move.
    ResetTargets(drop, state);
    if (paths.empty() || (allowed & (DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK)) == 0) return DROPEFFECT_NONE;
    DragPathFacts& facts = FactsFor(state, paths);

    // The key is read directly because the drag loop, not the window, has the keyboard. Clearing
    // springHappened makes one Escape undo one spring; after that ContinueAfterSpring answers
    // false again.
    if ((GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0 && drop.springHappened) {
        GoBack(state);
        drop.springHappened = false;
        return DROPEFFECT_NONE;
    }

    TrackToolbarDrag(state, paths);
    const ui::WindowViewModel vm = BuildWindowViewModel(state, false);
    const D2D1_RECT_F client = ClientRect(state);
    const float x = static_cast<float>(point.x);
    const float y = static_cast<float>(point.y);
    const ui::HitResult hit = ui::HitTestWindow(state.renderer, vm, client, x, y);

    DWORD toolbar_effect = DROPEFFECT_NONE;
    // The toolbar has the first say: when it takes the point, no tab, row or pane is looked at.
    // Forgetting the spring row makes a folder's waiting time start over when the pointer comes
    // back to it.
    if (ToolbarDropHint(state, vm, hit, paths, POINTL{point.x, point.y}, key_state, allowed, &toolbar_effect)) {
        drop.springRow = -1;
        return toolbar_effect;
    }

    // Tab spring.
    bool on_tab = false;
    if (hit.element == E::Tab && hit.index >= 0 && static_cast<size_t>(hit.index) < state.tabs.tabs.size()) {
        // Set for the active tab too, which has nothing to spring but still takes files into its
        // folder further down.
        on_tab = true;
        if (static_cast<size_t>(hit.index) == state.tabs.active_tab) {
            drop.springTab = -1;
        } else if (hit.index != drop.springTab) {
            // The first move over a tab only notes the time. Arriving on tab 2 at 1000 ms stores 2
            // and 1000; later moves over the same tab measure from there, and the tab is activated
            // once kTabSpringMs have passed. Any other tab or element in between ends the wait.
            drop.springTab = hit.index;
            drop.springTabTick = now_ms;
        } else if (springs && now_ms - drop.springTabTick >= kTabSpringMs) {
            drop.springTab = -1;
            ActivateTab(state, static_cast<size_t>(hit.index));
        }
    } else {
        drop.springTab = -1;
    }

    // Looked up after the tab spring, which may have changed the active pane. Points that belong
    // to no pane use the active one.
    app::Tab* pane = hit.pane >= 0 ? PaneTabAt(state, hit.pane) : nullptr;
    if (pane == nullptr) pane = state.activePane;
    if (pane == nullptr) return DROPEFFECT_NONE;

    std::wstring name;
    // Rows are read only from an existing listing and within its row count. For any other hit the
    // entry stays empty and both row branches are skipped.
    const bool row_hit = hit.element == E::Item && hit.index >= 0 && pane->listing &&
                         static_cast<uint64_t>(hit.index) < pane->RowCount();
    const fs::DirEntry entry = row_hit ? pane->EntryAt(static_cast<uint64_t>(hit.index)) : fs::DirEntry{};
    if (row_hit && entry.is_directory) {
        // Returns at once, without falling back to the pane's own folder: the user points at this
        // folder, and files that landed beside it would be a surprise.
        if (entry.placeholder || !entry.stored_path.empty()) return DROPEFFECT_NONE;
        const std::wstring row_path = TabRowPath(*pane, hit.index);
        if (row_path.empty()) return DROPEFFECT_NONE;
        // A folder can't go into itself or into something below it. Dragging D:\A over the row of
        // D:\A therefore offers nothing.
        if (DraggedContains(facts, row_path)) {
            drop.springRow = -1;
            return DROPEFFECT_NONE;
        }
        drop.targetPath = row_path;
        state.dropTargetRow = hit.index;
        state.dropTargetPane = hit.pane;
        name = entry.name;
        // The same timing as for tabs: a new row restarts the clock, and a later drag-over on it
        // checks how long the pointer has rested.
        if (hit.index != drop.springRow) {
            drop.springRow = hit.index;
            // springHappened lets one folder open at a time. Another can spring only after Escape
            // has gone back or the flag was cleared at the end of a drag.
            drop.springRowTick = now_ms;
        } else if (springs && now_ms - drop.springRowTick >= kFolderSpringMs && !drop.springHappened) {
            drop.springHappened = true;
            drop.springRow = -1;
            // NavigateTo works on the active pane, so the pane under the pointer has to become
            // that first.
            if (pane != state.activePane) SetActivePane(state, pane);
            NavigateTo(state, row_path);
            // The row index and target path belong to the listing just left. The next drag-over
            // hit-tests the new one.
            ResetTargets(drop, state);
            Repaint(state);
            return DROPEFFECT_NONE;
        }
    } else if (row_hit) {
        // A row that is a program, or a shortcut to one, opens the dragged files. A row of another
        // file yields an empty string here and falls through, so that the drop goes into the
        // pane's folder.
        const std::wstring program = DropRowOpenTarget(*pane, hit.index);
        if (!program.empty()) {
            drop.springRow = -1;
            const std::wstring row_path = TabRowPath(*pane, hit.index);
            // Dragging a program onto itself, or its shortcut onto its own row, must not start it
            // with itself as the argument.
            if ((allowed & (DROPEFFECT_COPY | DROPEFFECT_LINK)) == 0 || DraggedContains(facts, program) ||
                DraggedContains(facts, row_path)) {
                Repaint(state);
                return DROPEFFECT_NONE;
            }
            drop.openWithProgram = program;
            state.dropTargetRow = hit.index;
            state.dropTargetPane = hit.pane;
            state.dropTargetFlag = true;
            drop.hintText = OpenWithHint(NameWithoutShortcutExtension(entry.name));
            drop.hintX = x;
            drop.hintY = y;
            Repaint(state);
            // Never reports a move: the program only receives the paths, and a source told of a
            // move might delete its files.
            return FirstAllowed(allowed, DROPEFFECT_COPY, DROPEFFECT_LINK);
        }
    }

    // Still empty unless a folder row was hit. The branches below go from the most specific
    // element to the pane as a whole.
    if (drop.targetPath.empty()) {
        if (on_tab) {
            drop.springRow = -1;
            const app::Pane* tab_pane = state.tabs.tabs[static_cast<size_t>(hit.index)]->ActivePane();
            // A tab that shows a virtual location has no folder to copy into and leaves the target
            // empty.
            if (tab_pane != nullptr && !tab_pane->path.empty() && !IsQuorlLocation(tab_pane->path)) {
                drop.targetPath = tab_pane->path;
                name = PathLeafName(tab_pane->path);
            }
        } else if (hit.element == E::BreadcrumbSegment && !hit.text.empty()) {
            // For a breadcrumb segment the hit's text carries the full path that the segment
            // stands for, not only its label.
            drop.targetPath = hit.text;
            drop.breadcrumbTarget = hit.index;
            name = PathLeafName(hit.text);
            drop.springRow = -1;
        } else if ((hit.element == E::SidebarSectionHeader || hit.element == E::SidebarSectionButton) &&
                   hit.flags == 3) {
            drop.springRow = -1;
            // Only folders can be pinned, so a list without a folder or shortcut is refused.
            // Shortcuts are not resolved yet; the drop does that.
            if (FolderOrShortcutOf(facts, paths).empty()) return DROPEFFECT_NONE;
            // Link comes first because pinning leaves the files where they are; copy serves
            // sources that don't offer a link.
            const DWORD effect = FirstAllowed(allowed, DROPEFFECT_LINK, DROPEFFECT_COPY);
            if (effect == DROPEFFECT_NONE) return DROPEFFECT_NONE;
            drop.quickAccessTarget = true;
            drop.quickAccessSection = hit.section;
            drop.hintText = ui::LocalizedString(kTextPinToQuickAccess);
            drop.hintX = x;
            drop.hintY = y;
            Repaint(state);
            return effect;
        } else if (hit.element == E::SidebarItem && !hit.text.empty()) {
            const std::wstring& text = hit.text;
            drop.springRow = -1;
            if (text.starts_with(L"quorl:tag:")) {
                if ((allowed & DROPEFFECT_COPY) == 0) return DROPEFFECT_NONE;
                drop.targetPath = text;
                drop.sidebarTarget = hit.index;
                drop.hintText = ui::LocalizedString(kTextApplyTag);
                drop.hintX = x;
                drop.hintY = y;
                Repaint(state);
                return DROPEFFECT_COPY;
            }
            std::wstring target;
            if (text.starts_with(L"quorl:workspace:")) {
                // The prefix is 16 characters long, so "quorl:workspace:2" leaves "2", an index
                // into the workspaces.
                const std::wstring number = text.substr(16);
                // std::stoul throws on text without digits or on a number out of range. Digits
                // only, at most eight of them, give 99999999 at the most, which fits.
                if (!number.empty() && number.size() < 9 && number.find_first_not_of(L"0123456789") == std::wstring::npos) {
                    const size_t n = std::stoul(number);
                    if (n < state.places.workspaces.size()) target = state.places.workspaces[n].root;
                }
            } else if (!IsQuorlLocation(text)) {
                target = text;
            }
            // Empty for a workspace that no longer exists and for other virtual entries, which
            // then count as no folder below.
            drop.targetPath = target;
            drop.sidebarTarget = hit.index;
            name = PathLeafName(target.empty() ? text : target);
        } else if (hit.pane >= 0) {
            D2D1_RECT_F pane_rect{};
            if (static_cast<size_t>(hit.pane) < vm.panes.size()) {
                pane_rect = vm.panes[static_cast<size_t>(hit.pane)].rect;
            } else if (vm.panes.empty() && hit.pane == 0) {
                // A model without a pane list is treated as one pane, number 0, that fills the
                // whole panes area.
                pane_rect = state.renderer.PanesRect(client.right, client.bottom);
            }
            // The header strip of a pane opens a dropped folder there instead of copying it. A
            // list of plain files finds no item for that and goes on to the pane's folder, as if
            // dropped on the rows.
            const bool in_header = Contains(pane_rect, x, y) && y < pane_rect.top + state.renderer.paneHeaderHeight;
            if (in_header) {
                const std::wstring& item = FolderOrShortcutOf(facts, paths);
                if (!item.empty()) {
                    drop.openInPane = true;
                    state.dropTargetPane = hit.pane;
                    drop.targetPath = item;
                    drop.springRow = -1;
                    const DWORD effect = FirstAllowed(allowed, DROPEFFECT_COPY, DROPEFFECT_LINK);
                    drop.hintText = ui::LocalizedString(kTextOpen) + PathLeafName(item);
                    drop.hintX = x;
                    drop.hintY = y;
                    Repaint(state);
                    return effect;
                }
            }
            drop.targetPath = pane->path;
            state.dropTargetPane = hit.pane;
            name = PathLeafName(pane->path);
        } else {
            // Reached only when the hit names no pane, so `pane` is the active one here. Elements
            // not listed leave the target empty.
            switch (hit.element) {
                case E::ColumnHeader:
                case E::FilterBox:
                case E::Scrollbar:
                case E::Item:
                case E::PaneBackground:
                case E::PaneHeader:
                    drop.targetPath = pane->path;
                    name = PathLeafName(pane->path);
                    break;
                default: break;
            }
        }
    }

    // A virtual location other than a tag takes no files: it is refused here rather than offered
    // and then ignored at the drop.
    if (IsQuorlLocation(drop.targetPath) && !drop.targetPath.starts_with(L"quorl:tag:")) drop.targetPath.clear();

    // The effect.
    if (drop.targetPath.empty()) {
        // The tray is tried last, when nothing else at the point gave a target.
        const D2D1_RECT_F sidebar = state.renderer.SidebarRect(client.right, client.bottom);
        if (x < sidebar.right && !OwnTrayDrag(state) &&
            Contains(state.renderer.TrayPanelRect(vm, client.right, client.bottom), x, y) &&
            (allowed & DROPEFFECT_COPY) != 0) {
            drop.springRow = -1;
            // Shift marks the group for a later move, provided the source allows one.
            // HandleFileDrop repeats this test, and the two must agree for the hint to be true.
            const bool move = (key_state & MK_SHIFT) != 0 && (allowed & DROPEFFECT_MOVE) != 0;
            drop.trayTarget = true;
            state.tray_drop_over = true;
            drop.hintText = ui::LocalizedString(move ? kTextTrayMove : kTextTrayCopy);
            drop.hintShowsMove = move;
            drop.hintX = x;
            drop.hintY = y;
            Repaint(state);
            // A copy even for a group marked as a move: the tray only notes the paths, and a
            // source told of a move could delete files that have not gone anywhere yet.
            return DROPEFFECT_COPY;
        }
        return DROPEFFECT_NONE;
    }
    if (drop.targetPath.starts_with(L"quorl:tag:")) {
        // A pane that shows a tag tags what is dropped on it, as the tag's sidebar entry does.
        if ((allowed & DROPEFFECT_COPY) == 0) return DROPEFFECT_NONE;
        drop.hintText = ui::LocalizedString(kTextApplyTag);
        drop.hintX = x;
        drop.hintY = y;
        Repaint(state);
        return DROPEFFECT_COPY;
    }
    // Folder rows were checked above; this covers targets from a tab, breadcrumb, sidebar entry or
    // pane. With D:\A dragged and the pane showing D:\A\B, the highlight set on the way here is
    // taken back.
    if (DraggedContains(facts, drop.targetPath)) {
        state.dropTargetRow = -1;
        state.dropTargetPane = -1;
        drop.sidebarTarget = -1;
        drop.targetPath.clear();
        return DROPEFFECT_NONE;
    }
    // The first path alone stands for the whole list when the keys, the two locations and the
    // source's preference are weighed. Link is masked out, as a transfer can only copy or move.
    const DWORD effect = ui::ChooseDropEffect(key_state, paths.front(), drop.targetPath,
                                              allowed & (DROPEFFECT_COPY | DROPEFFECT_MOVE), preferred);
    // The hint reads as verb, target name and, when the source allows the other effect as well,
    // the key that switches to it.
    drop.hintText = ui::LocalizedString(effect == DROPEFFECT_MOVE ? kTextMoveTo : kTextCopyTo) + name;
    if (effect == DROPEFFECT_MOVE && (allowed & DROPEFFECT_COPY) != 0) drop.hintText += ui::LocalizedString(kTextCtrlToCopy);
    if (effect == DROPEFFECT_COPY && (allowed & DROPEFFECT_MOVE) != 0) drop.hintText += ui::LocalizedString(kTextShiftToMove);
    drop.hintShowsMove = effect == DROPEFFECT_MOVE;
    drop.hintX = x;
    drop.hintY = y;
    Repaint(state);
    return effect;
}

// The toast shows the failing path on its first line and the error number on the second.
void ShowStagingFailure(AppState& state, const StagingResult& result) {
    std::wstring message = result.path + L"\n";
    wchar_t code[64] = {};
    swprintf(code, 64, ui::LocalizedString(kTextErrorCode).c_str(), static_cast<unsigned long>(result.error));
    message += code;
    state.toast.Show(state.hwnd, ui::LocalizedString(kTextCopyFailed), std::move(message), false, 0);
    state.toast.status = 3;
}

// The transfer of a drop into a folder: a copy or move through the operation manager, with items
// of the temporary folder staged first when the drag came from another program.
DWORD TransferDrop(AppState& state, const std::vector<std::wstring>& paths, const std::wstring& target, DWORD effect,
                   DWORD key_state, DWORD allowed, DWORD preferred) {
    // These checks are not covered by Evaluate alone: a drop on a pane header that finds no folder
    // to open gets its target afterwards, in HandleFileDrop, and arrives here untested.
    if (target.empty() || IsQuorlLocation(target)) return DROPEFFECT_NONE;
    if (effect != DROPEFFECT_COPY && effect != DROPEFFECT_MOVE) return DROPEFFECT_NONE;
    if (ui::PathListContains(paths, target)) return DROPEFFECT_NONE;
    const bool own_drag = ListDragActive() || OwnTrayDrag(state);
    // An empty folder stands for "no staging", so the program's own drags go straight to the
    // runner even when their files lie in the temporary folder.
    const std::wstring temp = own_drag ? std::wstring() : LongTempPath();
    DropTransferRunner runner{&state, effect, target, false};
    if (!temp.empty()) {
        const std::wstring staging_root = DropStagingRoot();
        // Items a program left in the temporary folder (an archive viewer's, say) are copied, not
        // taken away from it, unless the user asked for a move.
        bool all_temporary = true;
        for (const std::wstring& path : paths) {
            // One item from elsewhere is enough to keep the move: two files from the temporary
            // folder and one from D:\Docs are all moved.
            if (!IsInsideFolderExcept(path, temp, staging_root)) {
                all_temporary = false;
                break;
            }
        }
        // The move stays when Shift asks for it, when the source can't offer a copy, or when the
        // source prefers a move alone. A preference of 2 keeps the move, while 3, copy and move
        // together, still turns into a copy.
        if (all_temporary && effect == DROPEFFECT_MOVE && (key_state & MK_SHIFT) == 0 && (allowed & DROPEFFECT_COPY) != 0 &&
            (preferred & 3) != DROPEFFECT_MOVE) {
            // Both values must change together: the runner acts on its own effect, and the other
            // is what the drag source is told.
            runner.effect = effect = DROPEFFECT_COPY;
        }
        if (effect == DROPEFFECT_COPY) {
            // Staging comes first because the queued copy may read its files after the source
            // program has removed them from the temporary folder. A move passes the original paths
            // on.
            const StagingResult result = StageAndRunDrop(paths, temp, staging_root, runner);
            if (result.error != 0) {
                ShowStagingFailure(state, result);
                return DROPEFFECT_NONE;
            }
        } else {
            runner(paths);
        }
    } else {
        runner(paths);
    }
    if (!runner.accepted) return DROPEFFECT_NONE;
    if (OwnTrayDrag(state)) RememberTrayDestination(state, target);
    return effect;
}

}  // namespace

bool ListDragActive() { return g_list_drag_active; }
// A plain switch, not a count: the end of a drag clears it whatever came before.
void SetListDragActive(bool active) { g_list_drag_active = active; }

// The mask keeps copy (1), move (2) and link (4) and drops other bits, such as the scroll flag.
// The last argument lets tabs and folders spring open, which a drop does not.
DWORD HandleFileDragOver(AppState& state, const std::vector<std::wstring>& paths, POINT point, DWORD key_state,
                       DWORD allowed, DWORD preferred, uint64_t now_ms) {
    return Evaluate(state, paths, point, key_state, allowed & 7, preferred, now_ms, true);
}

// Evaluates the drop point anew, because the pointer, keys or allowed effects may differ from the
// last drag-over. The order of the branches below matters: each returns when it has handled the
// drop, except the pane header without a folder, which goes on as a transfer.
DWORD HandleFileDrop(AppState& state, const std::vector<std::wstring>& paths, POINT point, DWORD key_state,
                     DWORD allowed, DWORD preferred, uint64_t now_ms) {
    allowed &= 7;
    if (OwnTrayDrag(state)) allowed &= DROPEFFECT_COPY;
    DWORD effect = Evaluate(state, paths, point, key_state, allowed, preferred, now_ms, false);
    FileDropState& drop = state.fileDrop;
    // Everything the branches need is copied here, since ClearDropFeedback empties these fields
    // before the first of them runs.
    std::wstring target = drop.targetPath;
    const std::wstring program = drop.openWithProgram;
    const bool tray = drop.trayTarget;
    const bool open_in_pane = drop.openInPane;
    const int32_t target_pane = state.dropTargetPane;
    const bool quick_access = drop.quickAccessTarget;
    const int32_t app_target = state.toolbarDropApp;
    const bool pin_app = state.toolbarPinHover;
    const std::wstring pin_candidate = state.toolbarPinCandidate;
    const bool force = (key_state & MK_SHIFT) != 0;
    // The drag's facts go with the feedback; a folder to open is taken from them first.
    const std::wstring folder_target =
        open_in_pane && !paths.empty() ? FolderTargetOf(FactsFor(state, paths), paths) : std::wstring();
    ClearDropFeedback(state);
    drop.springHappened = false;
    if (effect == DROPEFFECT_NONE || (effect & allowed) == 0) return DROPEFFECT_NONE;

    if (pin_app) {
        const std::wstring program_path = pin_candidate.empty() ? paths.front() : pin_candidate;
        // The resolved target only has to prove that this is a program. What gets pinned is the
        // path as dropped, so a shortcut is passed on as a shortcut.
        const app::ToolbarAppInfo info = app::ResolveToolbarApp(program_path);
        if (!ui::IsExecutablePath(info.target)) return DROPEFFECT_NONE;
        return PinToolbarApp(state, program_path) ? effect : DROPEFFECT_NONE;
    }
    if (app_target >= 0) {
        OpenPathsWithToolbarApp(state, app_target, paths, force);
        return effect;
    }
    if (!program.empty()) {
        // A list too long for one command line starts nothing rather than some of the files.
        return LaunchToolbarApp(state, program, paths) ? effect : DROPEFFECT_NONE;
    }
    if (quick_access) {
        std::vector<std::wstring> folders;
        // Each item is judged by itself: a folder, a shortcut to a folder and a text file give two
        // pins. When nothing is left, the source is told that the drop did nothing.
        for (const std::wstring& path : paths) {
            if (IsFolder(path)) {
                folders.push_back(fs::ToExtendedPath(path));
            } else if (ui::IsShortcutPath(path)) {
                std::wstring resolved = DroppedFolderTarget({path});
                if (!resolved.empty()) folders.push_back(std::move(resolved));
            }
        }
        if (folders.empty()) return DROPEFFECT_NONE;
        state.places.SetQuickAccessPinned(folders, true);
        Repaint(state);
        return effect;
    }
    if (open_in_pane) {
        const std::wstring& folder = folder_target;
        app::Tab* pane = target_pane >= 0 ? PaneTabAt(state, target_pane) : state.activePane;
        if (pane == nullptr) return DROPEFFECT_NONE;
        if (!folder.empty()) {
            SetActivePane(state, pane);
            // A pane that already shows the folder is only made active, without another
            // navigation. Both sides are normalized first, because the two paths may be written in
            // different forms.
            if (EqualIgnoringCase(ui::NormalizeDropPath(pane->path), ui::NormalizeDropPath(folder))) {
                Repaint(state);
            } else {
                NavigateTo(state, folder);
            }
            return effect;
        }
        // Nothing in the list led to a folder, as with a shortcut to a file, so the items are
        // transferred into the pane's own folder. The earlier effect only meant "open" and has to
        // be chosen again for this target.
        target = pane->path;
        if (target.empty() || IsQuorlLocation(target)) return DROPEFFECT_NONE;
        effect = ui::ChooseDropEffect(key_state, paths.front(), target, allowed & (DROPEFFECT_COPY | DROPEFFECT_MOVE),
                                      preferred);
    }
    if (tray) {
        std::vector<std::wstring> items;
        items.reserve(paths.size());
        for (const std::wstring& path : paths) items.push_back(fs::ToExtendedPath(path));
        const bool move = (key_state & MK_SHIFT) != 0 && (allowed & DROPEFFECT_MOVE) != 0;
        // Dropped paths come with no facts; those on a share or a removable drive are read on
        // the worker pool.
        if (state.tray.AddGroup(items, move) > 0) RequestTrayItemFacts(state, state.tray.groups.back());
        // Other programs paste from the clipboard: they get the paths as the user sees them.
        std::vector<std::wstring> shown;
        shown.reserve(items.size());
        for (const std::wstring& item : items) shown.push_back(StripLongPathPrefix(item));
        PutFilesOnClipboard(shown, move);
        Repaint(state);
        return DROPEFFECT_COPY;
    }
    if (target.starts_with(L"quorl:tag:")) {
        std::wstring kind;
        std::wstring argument;
        ParseVirtualLocation(target, &kind, &argument);
        const std::wstring id = state.places.ResolveTagId(argument);
        const int32_t index = state.places.TagIndex(id);
        std::vector<std::wstring> changed;
        // The update for the files' own tag data is queued only when the tag store reports
        // success, and only for the paths it put in `changed`.
        if (state.places.SetTagOnPaths(index, paths, true, &changed)) {
            QueueTagAds(state, BuildTagAdsUpdates(state.places, changed, false));
        }
        Repaint(state);
        return DROPEFFECT_COPY;
    }
    return TransferDrop(state, paths, target, effect, key_state, allowed, preferred);
}

// Ends the feedback when the pointer leaves, at a drop and after an own drag. Beyond ResetTargets
// it drops the spring timers, the toolbar's drag state and the list's facts. springHappened is
// kept, so that a drag which merely leaves the window still remembers its spring; callers that end
// the drag clear it themselves.
void ClearDropFeedback(AppState& state) {
    FileDropState& drop = state.fileDrop;
    ResetTargets(drop, state);
    state.toolbarDragActive = false;
    state.toolbarDragPaths.clear();
    state.toolbarPinCandidate.clear();
    state.toolbarDropApp = -1;
    state.toolbarDropForce = false;
    state.toolbarPinHover = false;
    drop.springRow = -1;
    drop.springRowTick = 0;
    drop.springTab = -1;
    drop.springTabTick = 0;
    drop.facts = DragPathFacts{};
    Repaint(state);
}

// Needs a thread on which OLE is initialized, as RegisterDragDrop fails otherwise. The window then
// takes no drops, and no target is stored.
void RegisterWindowDropTarget(AppState& state, HWND window) {
    CleanDropStaging(DropStagingRoot(), false);
    // The state is fetched from the window at each call instead of being captured, so a callback
    // that comes when the window no longer has one finds null and refuses the drop.
    const auto state_of = [](HWND hwnd) { return reinterpret_cast<AppState*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); };
    const ui::DropEffectCallback over = [window, state_of](const std::vector<std::wstring>& paths, POINT client,
                                                           DWORD keys, DWORD allowed, DWORD preferred) -> uint8_t {
        AppState* target = state_of(window);
        if (target == nullptr) return DROPEFFECT_NONE;
        // Copy, move and link are 1, 2 and 4 and fit the byte. GetTickCount64 is the clock that
        // both spring timers are measured with.
        return static_cast<uint8_t>(HandleFileDragOver(*target, paths, client, keys, allowed, preferred, GetTickCount64()));
    };
    const ui::DropEffectCallback dropped = [window, state_of](const std::vector<std::wstring>& paths, POINT client,
                                                              DWORD keys, DWORD allowed, DWORD preferred) -> uint8_t {
        AppState* target = state_of(window);
        if (target == nullptr) return DROPEFFECT_NONE;
        return static_cast<uint8_t>(HandleFileDrop(*target, paths, client, keys, allowed, preferred, GetTickCount64()));
    };
    const auto leave = [window, state_of] {
        if (AppState* target = state_of(window)) ClearDropFeedback(*target);
    };
    Microsoft::WRL::ComPtr<ui::WindowDropTarget> target = ui::MakeWindowDropTarget(window, over, leave, dropped);
    if (!target) return;
    // Stored only after a successful registration, so that a non-null target tells
    // RevokeWindowDropTarget that there is something to revoke.
    if (SUCCEEDED(RegisterDragDrop(window, target.Get()))) state.fileDrop.target = target;
}

// Has to run while the window still exists, because RevokeDragDrop needs a valid handle. A second
// call finds no target and skips the revocation.
void RevokeWindowDropTarget(AppState& state, HWND window, bool last_window) {
    if (state.fileDrop.target) {
        RevokeDragDrop(window);
        state.fileDrop.target.Reset();
    }
    if (last_window) CleanDropStaging(DropStagingRoot(), true);
}

// Two passes, so that a folder anywhere wins over a shortcut before it: from "a.lnk" and "D:\Docs"
// the answer is "D:\Docs". Shortcuts are neither read nor checked, so one that leads to a file is
// returned as well.
std::wstring FirstFolderOrShortcut(const std::vector<std::wstring>& paths) {
    for (const std::wstring& path : paths) {
        if (!path.empty() && IsFolder(path)) return path;
    }
    for (const std::wstring& path : paths) {
        if (ui::IsShortcutPath(path)) return path;
    }
    return std::wstring();
}

// Follows the same order but looks behind the shortcuts: those that lead to a file are passed over
// until one leads to a folder. Empty when there is none.
std::wstring DroppedFolderTarget(const std::vector<std::wstring>& paths) {
    for (const std::wstring& path : paths) {
        if (!path.empty() && IsFolder(path)) return fs::ToExtendedPath(path);
    }
    for (const std::wstring& path : paths) {
        // Reading a shortcut reads its file, which on a share is a wait on the server.
        if (!ui::IsShortcutPath(path) || fs::IsRemotePath(path)) continue;
        fs::DirEntry link;
        if (fs::ResolveShortcutTarget(path, link) && link.link_target_is_directory && !link.link_target_path.empty()) {
            return fs::ToExtendedPath(link.link_target_path);
        }
    }
    return std::wstring();
}

// The program that a drop on this row would start: the file itself or the target of a shortcut.
// Empty for folders, placeholders, rows with a stored path and shortcuts on a share, which are not
// read because that could block the window.
std::wstring DropRowOpenTarget(const app::Tab& pane, int32_t row) {
    if (row < 0 || static_cast<uint64_t>(row) >= pane.RowCount()) return std::wstring();
    const fs::DirEntry entry = pane.EntryAt(static_cast<uint64_t>(row));
    if (entry.placeholder || !entry.stored_path.empty() || entry.is_directory) return std::wstring();
    const std::wstring path = TabRowPath(pane, row);
    if (path.empty()) return std::wstring();
    if (ui::IsShortcutPath(entry.name)) {
        if (fs::IsRemotePath(path)) return std::wstring();
        fs::DirEntry link;
        if (!fs::ResolveShortcutTarget(path, link) || link.link_target_is_directory) return std::wstring();
        // The resolved path is preferred; the shortcut's raw target serves when there is none.
        const std::wstring& target = link.link_target_path.empty() ? link.link_target : link.link_target_path;
        return ui::IsExecutablePath(target) ? target : std::wstring();
    }
    return ui::IsExecutablePath(path) ? path : std::wstring();
}

// Removes one trailing separator before it cuts, so "D:\Docs\" gives "Docs" and "C:\" gives "C:".
// A lone separator is left in place and gives an empty name.
std::wstring PathLeafName(const std::wstring& path) {
    std::wstring text = path;
    if (text.size() > 1 && (text.back() == L'\\' || text.back() == L'/')) text.pop_back();
    const size_t cut = text.find_last_of(L"\\/");
    return cut == std::wstring::npos ? text : text.substr(cut + 1);
}

// Any effect other than a move becomes a copy, so callers must sort out "none" and "link"
// beforehand, as TransferDrop does. The result tells whether the request was accepted, not whether
// the files have arrived.
bool SubmitDropTransfer(DWORD effect, const std::wstring& target, AppState& state,
                        const std::vector<std::wstring>& paths) {
    ops::OpRequest request;
    request.type = effect == DROPEFFECT_MOVE ? ops::OpType::Move : ops::OpType::Copy;
    request.dest = fs::ToExtendedPath(target);
    request.sources.reserve(paths.size());
    for (const std::wstring& path : paths) request.sources.push_back(fs::ToExtendedPath(path));
    return SubmitFileOperation(state, std::move(request));
}

}  // namespace quorl
