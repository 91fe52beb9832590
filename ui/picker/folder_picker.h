#pragma once

// The folder and file picker that commands open: one request record, and the modal call that shows
// it over an owner window. Until the program draws a picker of its own, the call runs the system's
// item dialog; the display options of the request are carried for that own picker and the item
// dialog leaves them to the system. UI thread only; the thread must have COM initialized.

#include <windows.h>
#include <d2d1.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quorl::ui {

// One choice of the file-type list: the label shown and its patterns, separated by ';' ("*.exe;*.lnk").
struct PickerTypeFilter {
    std::wstring label;
    std::wstring patterns;
};

struct FolderPickerSpec {
    // 0 choose a folder, 1 choose a file, 2 choose files with the type filters.
    int32_t mode = 0;
    // Each of these is left to the picker when empty.
    std::wstring title;
    std::wstring start_folder;
    std::wstring initial_name;
    std::vector<PickerTypeFilter> type_filters;
    // Further folders offered beside the usual places, as full paths.
    std::vector<std::wstring> extra_rows;
    // The list display options, as the main window's lists show them.
    bool show_hidden_files = false;
    bool selection_outline = false;
    int32_t row_height = 34;
    bool smart_dates = true;
    bool zebra_rows = true;
    bool size_bars = false;
    bool thumbnail_badges = true;
    uint32_t details_columns = 28;
    uint32_t flags = 0;
};

// Runs the picker modally over `owner` with the theme; true with at least one path in `out` when
// the user chose, false when cancelled or when the picker could not be shown (`out` is then left
// unchanged).
bool ShowFolderPicker(HWND owner, const FolderPickerSpec& spec, bool dark, const D2D1_COLOR_F& accent,
                      std::vector<std::wstring>& out);
// The same with only the first chosen path.
bool ShowFolderPickerSingle(HWND owner, const FolderPickerSpec& spec, bool dark, const D2D1_COLOR_F& accent,
                            std::wstring& out);

// What stands in for the modal picker: the request with its owner and theme in, the chosen paths
// out; the result is whether the user chose.
using FolderPickerRunner = std::function<bool(HWND owner, const FolderPickerSpec& spec, bool dark,
                                              const D2D1_COLOR_F& accent, std::vector<std::wstring>& out)>;
// Replaces the modal picker, for tests, and returns the one replaced; an empty runner puts the
// real picker back.
FolderPickerRunner SetFolderPickerRunnerForTesting(FolderPickerRunner runner);

// The system's item dialog for the request (folders for mode 0, files for 1, several files with the
// type filters for 2). False when cancelled or when the dialog cannot be made or shown.
bool RunItemDialogPicker(HWND owner, const FolderPickerSpec& spec, std::vector<std::wstring>& out);

}  // namespace quorl::ui
