#pragma once

// The commands with which a user starts file work from a main window: cut and copy into the
// staging tray and onto the clipboard, delete to the Recycle Bin or for good, empty and restore the
// Recycle Bin, paste, tray transfers and new items. Each runs on the UI thread, checks the active
// pane and its selection, asks where a confirmation is due and ends by handing requests to the
// process's operations manager; none touches a file itself. Requests of one user action share one
// group id, so that one undo takes them back together.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/panes/tray.h"
#include "ops/op_request.h"
#include "ops/recycle_safe_location.h"

namespace quorl {

class AppState;
struct ClipboardFileList;

namespace ui {
struct ConfirmDialogSpec;
}

// --- Handing requests over -------------------------------------------------------------------------

// Hands the request to the operations manager. True only when the manager took it and a worker of
// it will carry it out; a request that merely waits in the queue reports false. A refused request
// (sequence number 0) is told to the user with an error toast. `sequence`, when given, receives the
// number the manager returned (0 when refused).
bool SubmitFileOperation(AppState& state, ops::OpRequest request, uint64_t* sequence = nullptr);

// The group id of a user action that starts now: the system time as one FILETIME number.
uint64_t NewOperationGroupId();

// --- Staging tray and clipboard -------------------------------------------------------------------

// Cut (true) or copy of the active pane's selection into a new tray group and onto the clipboard.
void CollectToTray(AppState& state, bool cut);

// Adds the paths as one tray group (moved when `cut`), makes them the cut marks when cutting and
// clears the marks when copying, puts their display forms on the clipboard and stamps it with the
// clipboard's sequence number (0 when the write failed) and the new group's id. An empty list does
// nothing. `known` holds, parallel to the paths, the facts a listing already read (see
// app::Tray::AddGroup); items on a share or a removable drive with none get theirs from the worker
// pool (RequestTrayItemFacts).
void StageTrayGroupOnClipboard(AppState& state, std::vector<std::wstring> paths, bool cut,
                               std::span<const std::optional<app::TrayItemFacts>> known = {});

// Pastes into the active folder: the newest tray group when it is what the clipboard holds, else
// the clipboard's file list, else the shell's own paste of virtual files.
void PasteFromClipboard(AppState& state);

// Copies or moves one tray group (by index) into the active folder; items already on their way are
// left out, items that no longer exist are skipped and counted.
void TransferTrayGroupHere(AppState& state, uint64_t group_index);

// Copies or moves every tray item into `destination`.
void TransferTrayTo(AppState& state, const std::wstring& destination, bool move);

// The toast about tray items that were moved or deleted before a transfer; nothing for 0.
void ShowSkippedTrayItemsToast(AppState& state, uint64_t skipped);

// Records a cut whose paste has been handed to the manager, so that its clipboard entry can be
// marked as performed once every path has moved.
void NotePendingCut(AppState& state, const ClipboardFileList& list);

// --- Deleting, the Recycle Bin -----------------------------------------------------------------------

// Deletes the active pane's selection (to the Recycle Bin, or for good when `permanent`); in the
// Recycle Bin view the selected items go for good with their metadata records.
void DeleteSelected(AppState& state, bool permanent);

// The delete flow for a path list: items where no Recycle Bin exists are confirmed and deleted for
// good first; declining that deletes nothing at all.
void DeletePaths(AppState& state, std::vector<std::wstring> paths, bool permanent);

// Moves the paths that cannot go to the Recycle Bin where they lie (a network path, a volume that is
// not a fixed drive) from `paths` to the end of `removed`; the others stay in their order, also a
// path whose volume could not be told. Returns how many were moved.
size_t SplitOffNonRecyclable(std::vector<std::wstring>& paths, std::vector<std::wstring>& removed);

// The question before recycling `paths`: "Delete" with a one-item or counted message and each path
// in its display form as a detail line; every other field of `spec` is put back to its default.
void BuildRecycleConfirm(const std::vector<std::wstring>& paths, ui::ConfirmDialogSpec& spec);

// The "Delete permanently" question; `no_recycle_bin` adds the note that these locations have no
// Recycle Bin. True when confirmed.
bool ConfirmPermanentDelete(AppState& state, const std::vector<std::wstring>& paths, bool no_recycle_bin);

// Asks, then empties the Recycle Bin.
void ConfirmEmptyRecycleBin(AppState& state);

// Restore requests for the selected rows, or for every row, of a pane showing the Recycle Bin.
void RestoreSelectedFromRecycleBin(AppState& state);
void RestoreAllFromRecycleBin(AppState& state);

// --- New items ------------------------------------------------------------------------------------

// Creates "New folder" (true) or "New text document.txt" under a free name in the active folder;
// the new item is selected once the listing shows it.
void CreateNewItem(AppState& state, bool folder);

// Queues the creation of `name` + `extension` (made unique) in the active folder from a template
// file or from the given bytes (both empty: an empty file).
void CreateTemplateFile(AppState& state, const std::wstring& name, const std::wstring& extension,
                        const std::wstring& template_file, const std::vector<uint8_t>& data);

// Creates "New Markdown document.md" (in the UI language) under a free name in the active folder,
// an empty file selected once the listing shows it.
void NewMarkdownDocument(AppState& state);

// The first of base + extension, base + " (2)" + extension, ... that does not exist in the folder.
std::wstring UniqueNewItemName(const std::wstring& folder, const std::wstring& base, const std::wstring& extension);

// --- Seams for tests ------------------------------------------------------------------------------

// How the commands put a question: the system's answer is the confirmation window over the main
// window. Tests record the question and answer it. Returns the function it replaced; an empty one
// puts the window back.
using FileOperationQuestion = std::function<bool(AppState& state, const ui::ConfirmDialogSpec& spec)>;
FileOperationQuestion ReplaceFileOperationQuestion(FileOperationQuestion question);
// Puts a question the way the file commands do (through the replacement above when one is set);
// true for the primary button.
bool AskFileOperationQuestion(AppState& state, const ui::ConfirmDialogSpec& spec);

// The volume queries that tell the delete flow which paths have a Recycle Bin; empty puts the
// system's back. Returns the queries it replaced.
ops::VolumeQueries ReplaceDeleteVolumeQueries(ops::VolumeQueries queries);

}  // namespace quorl
