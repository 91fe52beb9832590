/*
 * Runs the system's open dialog for one request and turns what the user picked into file-system
 * paths. The dialog is configured completely before it is shown, because options, file types and
 * places shape what it offers. Results gather in a local list that replaces the caller's only when
 * it holds a path, so a false return leaves the output untouched.
 */
#include "ui/picker/folder_picker.h"

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include <memory>
#include <string>
#include <vector>

namespace quorl::ui {

namespace {

using Microsoft::WRL::ComPtr;

// The shell allocates display names with the COM task allocator, so they must go back through
// CoTaskMemFree, not delete.
struct TaskMemTextFree {
    void operator()(wchar_t* text) const noexcept { CoTaskMemFree(text); }
};
using TaskMemText = std::unique_ptr<wchar_t, TaskMemTextFree>;

// The file-system path of a chosen item; empty for an item that has none.
std::wstring ItemDialogItemPath(IShellItem* item) {
    wchar_t* raw = nullptr;
    if (item == nullptr || FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &raw)) || raw == nullptr) return {};
    const TaskMemText text(raw);
    return text.get();
}

// Null for an empty path or one the shell cannot parse; callers then skip that folder and the
// dialog still opens.
ComPtr<IShellItem> ItemDialogFolderItem(const std::wstring& path) {
    ComPtr<IShellItem> item;
    if (path.empty() || FAILED(SHCreateItemFromParsingName(path.c_str(), nullptr, IID_PPV_ARGS(&item)))) return {};
    return item;
}

}  // namespace

bool RunItemDialogPicker(HWND owner, const FolderPickerSpec& spec, std::vector<std::wstring>& out) {
    ComPtr<IFileOpenDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog)))) {
        return false;
    }
    // New flags are added to the dialog's current options, so its defaults stay in force.
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    // Only paths on disk can be handed to the commands that asked.
    options |= FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR;
    if (spec.mode == 0) {
        options |= FOS_PICKFOLDERS;
    } else {
        // Mode 1 stops here with a single file; mode 2 also allows several.
        options |= FOS_FILEMUSTEXIST;
        if (spec.mode == 2) options |= FOS_ALLOWMULTISELECT;
    }
    if (spec.show_hidden_files) options |= FOS_FORCESHOWHIDDEN;
    if (FAILED(dialog->SetOptions(options))) return false;

    if (!spec.title.empty()) dialog->SetTitle(spec.title.c_str());
    if (!spec.initial_name.empty()) dialog->SetFileName(spec.initial_name.c_str());
    if (spec.mode == 2 && !spec.type_filters.empty()) {
        std::vector<COMDLG_FILTERSPEC> filters;
        filters.reserve(spec.type_filters.size());
        for (const PickerTypeFilter& filter : spec.type_filters) {
            // The filter entries only point into the strings of the request, which outlives this
            // call.
            filters.push_back({filter.label.c_str(), filter.patterns.c_str()});
        }
        dialog->SetFileTypes(static_cast<UINT>(filters.size()), filters.data());
        // File type indices start at 1, so this preselects the first filter.
        dialog->SetFileTypeIndex(1);
    }
    if (const ComPtr<IShellItem> start = ItemDialogFolderItem(spec.start_folder)) dialog->SetFolder(start.Get());
    for (const std::wstring& row : spec.extra_rows) {
        if (const ComPtr<IShellItem> place = ItemDialogFolderItem(row)) dialog->AddPlace(place.Get(), FDAP_BOTTOM);
    }

    // Cancelling answers HRESULT_FROM_WIN32(ERROR_CANCELLED); every failure reads as no choice.
    if (FAILED(dialog->Show(owner))) return false;

    std::vector<std::wstring> chosen;
    ComPtr<IShellItemArray> results;
    // The array covers one or several chosen items; the single-item query below serves only when
    // no array is available.
    if (SUCCEEDED(dialog->GetResults(&results)) && results) {
        DWORD count = 0;
        results->GetCount(&count);
        for (DWORD i = 0; i < count; ++i) {
            ComPtr<IShellItem> item;
            if (FAILED(results->GetItemAt(i, &item))) continue;
            std::wstring path = ItemDialogItemPath(item.Get());
            // Items without a file-system path are dropped, so fewer paths than selected items can
            // come back.
            if (!path.empty()) chosen.push_back(std::move(path));
        }
    } else {
        ComPtr<IShellItem> item;
        if (SUCCEEDED(dialog->GetResult(&item))) {
            std::wstring path = ItemDialogItemPath(item.Get());
            if (!path.empty()) chosen.push_back(std::move(path));
        }
    }
    // A confirmed dialog that yielded no usable path is reported like a cancelled one.
    if (chosen.empty()) return false;
    out = std::move(chosen);
    return true;
}

}  // namespace quorl::ui
