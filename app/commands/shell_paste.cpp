// Pasting what only the shell can paste: items of virtual folders and file contents without a file
// behind them are dropped on the folder's own drop target, which copies them itself.

#include <windows.h>
#include <ole2.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include "app/commands/clipboard_files.h"
#include "common/path_text.h"

namespace quorl {

namespace {

// The effect the clipboard's data object asks for: a move when its "Preferred DropEffect" is 2.
DWORD PreferredEffectOf(IDataObject* data) {
    const UINT format = RegisterClipboardFormatW(CFSTR_PREFERREDDROPEFFECT);
    if (format == 0) return DROPEFFECT_COPY;
    FORMATETC request{static_cast<CLIPFORMAT>(format), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (FAILED(data->GetData(&request, &medium))) return DROPEFFECT_COPY;
    DWORD effect = DROPEFFECT_COPY;
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal != nullptr && GlobalSize(medium.hGlobal) >= sizeof(DWORD)) {
        if (const auto* value = static_cast<const DWORD*>(GlobalLock(medium.hGlobal))) {
            if (*value == DROPEFFECT_MOVE) effect = DROPEFFECT_MOVE;
            GlobalUnlock(medium.hGlobal);
        }
    }
    ReleaseStgMedium(&medium);
    return effect;
}

}  // namespace

bool PasteThroughShell(const std::wstring& folder) {
    Microsoft::WRL::ComPtr<IDataObject> data;
    if (FAILED(OleGetClipboard(&data)) || !data) return false;
    Microsoft::WRL::ComPtr<IDropTarget> target;
    {
        Microsoft::WRL::ComPtr<IShellItem> item;
        const std::wstring shown = StripLongPathPrefix(folder);
        if (SUCCEEDED(SHCreateItemFromParsingName(shown.c_str(), nullptr, IID_PPV_ARGS(&item))) && item) {
            item->BindToHandler(nullptr, BHID_SFUIObject, IID_PPV_ARGS(&target));
        }
    }
    if (!target) return false;
    DWORD effect = PreferredEffectOf(data.Get());
    const DWORD allowed = effect;
    const POINTL origin{0, 0};
    if (SUCCEEDED(target->DragEnter(data.Get(), MK_LBUTTON, origin, &effect)) && (allowed & effect) != 0) {
        effect = allowed;
        return SUCCEEDED(target->Drop(data.Get(), MK_LBUTTON, origin, &effect));
    }
    target->DragLeave();
    return false;
}

}  // namespace quorl
