/*
 * Receives files dragged onto a window through OLE and lets callbacks decide the drop effect.
 * DragEnter reads the paths and the preferred effect once and keeps them, because the DragOver
 * calls that follow bring no data object. The answer of a callback is cut down to the effects the
 * source allows before it is reported. The drag ends in either DragLeave or Drop, and both forget
 * the kept state; Drop works from a fresh reading and writes the performed effect back into the
 * data object.
 */
#include "ops/window_drop_target.h"

#include <shellapi.h>

#include <new>
#include <utility>

#include "ops/drop_files_block.h"
#include "ops/file_drag.h"

namespace quorl::ui {
namespace {

// Keeps flags that are no operation, such as DROPEFFECT_SCROLL, out of what the callbacks see and
// return.
constexpr DWORD kEffectMask = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;

}  // namespace
WindowDropTarget::WindowDropTarget(HWND window, DropEffectCallback over, std::function<void()> leave,
                                   DropEffectCallback drop)
    : window_(window), over_(std::move(over)), leave_(std::move(leave)), drop_(std::move(drop)) {}

STDMETHODIMP WindowDropTarget::QueryInterface(REFIID riid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    // The out pointer is already null here, so a caller asking for another interface never keeps a
    // stale one.
    if (riid != IID_IUnknown && riid != IID_IDropTarget) return E_NOINTERFACE;
    *object = static_cast<IDropTarget*>(this);
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) WindowDropTarget::AddRef() { return ++references_; }

STDMETHODIMP_(ULONG) WindowDropTarget::Release() {
    // The count is kept in a local because the member is gone once the object has deleted itself.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
}

// OLE gives the point in screen coordinates; without a window they are passed on unchanged.
POINT WindowDropTarget::ToClient(POINTL point) const {
    POINT client{point.x, point.y};
    if (window_ != nullptr) ScreenToClient(window_, &client);
    return client;
}

void WindowDropTarget::Clear() {
    paths_.clear();
    preferred_ = 0;
}

STDMETHODIMP WindowDropTarget::DragEnter(IDataObject* data, DWORD key_state, POINTL point, DWORD* effect) {
    if (effect == nullptr) return E_POINTER;
    const DWORD allowed = *effect & kEffectMask;
    *effect = DROPEFFECT_NONE;
    Clear();
    // Still a success: the drag goes on with no effect, and DragOver finds the empty list and
    // keeps it so.
    if (data == nullptr || !ReadDataObjectPaths(data, paths_)) return S_OK;
    preferred_ = ReadPreferredDropEffect(data);
    // If the source allows copy and link (1 | 4 = 5) and the callback answers move (2), the result
    // is 0, no drop.
    if (allowed != 0 && over_) *effect = over_(paths_, ToClient(point), key_state, allowed, preferred_) & allowed;
    return S_OK;
}

STDMETHODIMP WindowDropTarget::DragOver(DWORD key_state, POINTL point, DWORD* effect) {
    if (effect == nullptr) return E_POINTER;
    // The parameter carries the allowed effects in and the chosen one out, so it must be read
    // before it is reset.
    const DWORD allowed = *effect & kEffectMask;
    *effect = DROPEFFECT_NONE;
    if (paths_.empty() || allowed == 0 || !over_) return S_OK;
    *effect = over_(paths_, ToClient(point), key_state, allowed, preferred_) & allowed;
    return S_OK;
}

STDMETHODIMP WindowDropTarget::DragLeave() {
    Clear();
    if (leave_) leave_();
    return S_OK;
}

STDMETHODIMP WindowDropTarget::Drop(IDataObject* data, DWORD key_state, POINTL point, DWORD* effect) {
    if (effect == nullptr) return E_POINTER;
    const DWORD allowed = *effect & kEffectMask;
    *effect = DROPEFFECT_NONE;
    // Read again: the source may have changed its data since the drag entered.
    std::vector<std::wstring> paths;
    if (allowed != 0 && data != nullptr && ReadDataObjectPaths(data, paths)) {
        const DWORD preferred = ReadPreferredDropEffect(data);
        // The callback gets the local list, so the kept state can go before it runs.
        Clear();
        if (drop_) *effect = drop_(paths, ToClient(point), key_state, allowed, preferred) & allowed;
        SetDataObjectDword(data, FileDragFormat(kPerformedEffectPosition), *effect);
        return S_OK;
    }
    Clear();
    // OLE sends no DragLeave after a Drop, so a drop that brings no usable files has to tell the
    // window itself that the drag is over.
    if (leave_) leave_();
    return S_OK;
}

Microsoft::WRL::ComPtr<WindowDropTarget> MakeWindowDropTarget(HWND window, DropEffectCallback over,
                                                              std::function<void()> leave, DropEffectCallback drop) {
    Microsoft::WRL::ComPtr<WindowDropTarget> target;
    // Attach adds no reference but takes over the one the new object starts with. A failed
    // allocation gives an empty pointer, which the caller must check for.
    target.Attach(new (std::nothrow) WindowDropTarget(window, std::move(over), std::move(leave), std::move(drop)));
    return target;
}

bool ReadDataObjectPaths(IDataObject* data, std::vector<std::wstring>& out) {
    out.clear();
    if (data == nullptr) return false;
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (FAILED(data->GetData(&format, &medium))) return false;
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal != nullptr) {
        // The block is read within the size its memory has, never by the lengths it claims.
        const SIZE_T size = GlobalSize(medium.hGlobal);
        if (const void* block = GlobalLock(medium.hGlobal)) {
            std::vector<std::wstring> names;
            ReadDropFilesBlock(block, size, kMaxDroppedPaths, names);
            GlobalUnlock(medium.hGlobal);
            // An empty name is no file.
            for (std::wstring& name : names) {
                if (!name.empty()) out.push_back(std::move(name));
            }
        }
    }
    // The medium belongs to the receiver after GetData, so it is released even when its block
    // could not be read.
    ReleaseStgMedium(&medium);
    // A list of nothing but empty names counts as no files.
    return !out.empty();
}

DWORD ReadPreferredDropEffect(IDataObject* data) {
    return data == nullptr ? 0 : ReadDataObjectDword(data, FileDragFormat(kPreferredEffectPosition));
}

}  // namespace quorl::ui
