/*
 * Makes a ZIP file by imitating a drag of files onto the compressed-folder item in the user's Send
 * To folder. FindSendToZipTarget finds that item and binds its drop target, and
 * CompressToZipViaSendTo plays the drag against it, unless a replaced lookup supplies another
 * target. Failure at any step gives null or false.
 */
#include "app/commands/send_to_zip.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <memory>
#include <utility>

#include "common/path_text.h"
#include "common/unique_handle.h"
#include "fs/drive_type.h"
#include "ops/file_drag.h"

namespace quorl {

namespace {

struct ShellTextFree {
    void operator()(wchar_t* text) const { CoTaskMemFree(text); }
};

SendToZipTargetLookup& ZipTargetLookup() {
    static SendToZipTargetLookup lookup;
    return lookup;
}

// The user's Send To folder; empty when the shell does not know it.
std::wstring SendToFolder() {
    PWSTR raw = nullptr;
    const HRESULT result = SHGetKnownFolderPath(FOLDERID_SendTo, 0, nullptr, &raw);
    // Takes ownership before the result is checked, because the shell requires the buffer to be
    // freed even when the call fails.
    const std::unique_ptr<wchar_t, ShellTextFree> owned(raw);
    return SUCCEEDED(result) && owned ? std::wstring(owned.get()) : std::wstring();
}

}  // namespace

Microsoft::WRL::ComPtr<IDropTarget> FindSendToZipTarget() {
    const std::wstring folder = SendToFolder();
    // A redirected profile on a share could hold the window; compressing then fails as a whole.
    if (folder.empty() || fs::IsRemoteOrRemovablePath(folder)) return nullptr;
    WIN32_FIND_DATAW found{};
    const std::wstring pattern = folder + L"\\*.ZFSendToTarget";
    const common::UniqueFind search(FindFirstFileW(pattern.c_str(), &found));
    if (!search) return nullptr;
    Microsoft::WRL::ComPtr<IShellItem> item;
    // The search returns the bare file name, so the folder is put in front again. The first match
    // is used.
    const std::wstring target = folder + L"\\" + found.cFileName;
    if (FAILED(SHCreateItemFromParsingName(target.c_str(), nullptr, IID_PPV_ARGS(item.GetAddressOf())))) {
        return nullptr;
    }
    Microsoft::WRL::ComPtr<IDropTarget> drop;
    if (FAILED(item->BindToHandler(nullptr, BHID_SFUIObject, IID_PPV_ARGS(drop.GetAddressOf())))) return nullptr;
    return drop;
}

bool CompressToZipViaSendTo(const std::vector<std::wstring>& paths) {
    if (paths.empty()) return false;
    const SendToZipTargetLookup& lookup = ZipTargetLookup();
    // An empty lookup stands for the default search.
    const Microsoft::WRL::ComPtr<IDropTarget> target = lookup ? lookup() : FindSendToZipTarget();
    if (!target) return false;
    std::vector<std::wstring> shown;
    shown.reserve(paths.size());
    for (const std::wstring& path : paths) shown.push_back(StripLongPathPrefix(path));
    const Microsoft::WRL::ComPtr<IDataObject> data = ui::MakeFileDataObject(shown);
    if (!data) return false;
    const POINTL origin{0, 0};
    // The effect goes in as what the source allows and comes back as what the target accepts.
    DWORD effect = DROPEFFECT_COPY;
    if (SUCCEEDED(target->DragEnter(data.Get(), MK_LBUTTON, origin, &effect)) && effect != DROPEFFECT_NONE) {
        // DragEnter has overwritten the value, so the allowed effect is set again for Drop. Drop
        // ends the drag itself; DragLeave is for the path without one.
        effect = DROPEFFECT_COPY;
        return SUCCEEDED(target->Drop(data.Get(), MK_LBUTTON, origin, &effect));
    }
    target->DragLeave();
    return false;
}

SendToZipTargetLookup ReplaceSendToZipTargetLookup(SendToZipTargetLookup lookup) {
    // Returning the previous lookup lets the caller put it back afterwards.
    return std::exchange(ZipTargetLookup(), std::move(lookup));
}

}  // namespace quorl
