#pragma once

// Renaming in place: an EDIT over the name of the active pane's caret row whose committed text is
// queued as a rename operation, and the same kind of edit over a tag's row in the sidebar. In the
// icon views whose labels wrap the row's EDIT takes the label's size. UI thread only.
//
// A row rename belongs to the item it was opened on, not to a row number: the item's full path is
// remembered when the edit opens, the edit follows that item when a new listing moves its row, and
// a commit renames that path or nothing.

#include <windows.h>
#include <d2d1.h>

#include <cstdint>
#include <string>

namespace quorl {

class AppState;

namespace app {
struct Tab;
}

namespace ui {
class MainRenderer;
struct WindowViewModel;
}  // namespace ui

// The largest trace file the rename EDIT appends to: a file that holds this much takes no more.
inline constexpr uint64_t kEditTraceLimitBytes = 16ull * 1024 * 1024;

// Starts renaming the active tab's caret row, or opens the batch rename window for a selection of
// several rows.
void ShowRenameOverlay(AppState& state);
// Closes the row rename; with `commit` the typed name is queued as a rename of the row's item.
void EndRenameEdit(AppState& state, bool commit);
// Puts the row rename's EDIT over the row's name again (layout or listing changed). When the row
// no longer shows the renamed item, the edit moves to the row that does, or ends without a commit
// when none does.
void PlaceRenameEdit(AppState& state);
// After a new listing of the active tab: moves an open rename to the row that now shows its item
// and places it there, or ends it without a commit when no row shows the item. True while the
// rename stays open.
bool FollowRenamedRow(AppState& state);
// After a new listing of `pane`: when the pane is the active one and waits to rename a new item
// (its pending rename name) that the listing shows, that row becomes the only selection and its
// rename starts. True when it started.
bool StartPendingRename(AppState& state, app::Tab& pane);
// The row rename's EDIT procedure with its optional trace (QUORL_EDIT_TRACE), and the procedure
// itself.
LRESULT CALLBACK RenameEditTraceProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                     DWORD_PTR data);
LRESULT CALLBACK RenameEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR data);

// Replaces what a rename of several selected rows opens (the batch rename window); null puts the
// batch rename window back. For tests, which have no such window to look at.
using BatchRenameOpener = void (*)(AppState& state);
void SetBatchRenameOpener(BatchRenameOpener opener);

// The rename of the sidebar tag `tagId`, its end and its placement.
void BeginTagRenameEdit(AppState& state, const std::wstring& tagId);
void EndTagRenameEdit(AppState& state, bool commit);
void PlaceTagRenameEdit(AppState& state);
// The rectangle of the tag's sidebar row for its EDIT; false when the row is not laid out.
bool TagRenameEditRect(AppState& state, const std::wstring& tagId, D2D1_RECT_F& out);
// The same for a given frame record and client size: the first sidebar entry whose location is
// "quorl:tag:" and the id, its row inset past the colour dot (34 DIP), the row's end (38 DIP) and
// by 2 DIP above and below; false when there is no such laid-out row or nothing is left of it.
bool TagRowEditRect(const ui::MainRenderer& renderer, const ui::WindowViewModel& vm, float width, float height,
                    const std::wstring& tagId, D2D1_RECT_F& out);
LRESULT CALLBACK TagRenameEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                   DWORD_PTR data);

}  // namespace quorl
