/*
 * Runs an OLE drag of file paths and supplies the COM objects it needs: a data object, a format
 * enumerator and a drop source. StartFileDrag prefers the shell's own data object and falls back
 * to FileDataObject, which renders each format into a fresh global block when asked. The data
 * object, the enumerator and the effect exchange all find clipboard formats by position in one
 * table, so its order is shared state. The final effect comes from DoDragDrop or, when that
 * reports none, from what the target stored in the data object.
 */
#include "ops/file_drag.h"

#include <shlobj.h>
#include <shobjidl.h>

#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "common/unique_handle.h"
#include "common/modal_loops.h"

namespace quorl::ui {
namespace {

using common::UniqueGlobalMemory;
using Microsoft::WRL::ComPtr;

// Lists made by SHParseDisplayName or ILClone belong to the shell's allocator and must go back
// through ILFree, never through delete.
struct IdListFree {
    void operator()(ITEMIDLIST* list) const noexcept { ILFree(list); }
};
using UniqueIdList = std::unique_ptr<ITEMIDLIST, IdListFree>;

// A zero-initialised movable block holding `bytes` bytes copied from `data`.
HGLOBAL CopyToGlobal(const void* data, size_t bytes) {
    UniqueGlobalMemory block(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes));
    if (!block) return nullptr;
    void* locked = GlobalLock(block.Get());
    if (locked == nullptr) return nullptr;
    if (bytes > 0) std::memcpy(locked, data, bytes);
    // The block must be unlocked before it is handed over. Until Release gives up ownership, each
    // early return above frees it.
    GlobalUnlock(block.Get());
    return block.Release();
}

// Renders the path in the system's ANSI code page with two conversions: the first only measures,
// the second writes. The length -1 makes both count the closing NUL, so a plain four-character
// path such as C:\a takes 5 bytes. If the second conversion fails, the block's owner frees it on
// return.
HGLOBAL BuildAnsiName(const std::wstring& path) {
    const int bytes = WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return nullptr;
    UniqueGlobalMemory block(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<size_t>(bytes)));
    if (!block) return nullptr;
    auto* text = static_cast<char*>(GlobalLock(block.Get()));
    if (text == nullptr) return nullptr;
    const int written = WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, text, bytes, nullptr, nullptr);
    GlobalUnlock(block.Get());
    return written > 0 ? block.Release() : nullptr;
}

// The window whose close a drag of this thread holds back: the one with the mouse capture (the press
// that started the drag), else the thread's active window.
HWND DragOwnerWindow() {
    HWND window = GetCapture();
    if (window == nullptr) window = GetActiveWindow();
    // The capture may be held by a child control, so the climb to the root finds the top-level
    // window, the one that can be closed.
    return window == nullptr ? nullptr : GetAncestor(window, GA_ROOT);
}

// Answers IUnknown and each interface in the pack; the fold expression becomes one comparison per
// interface. The self pointer is handed out without a cast to the interface, so that interface
// must lie at the start of the object. The reference added here belongs to the caller.
template <typename Self, typename... Interfaces>
HRESULT QueryOwnInterface(Self* self, REFIID riid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (riid == IID_IUnknown || ((riid == __uuidof(Interfaces)) || ...)) {
        *object = self;
        self->AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

}  // namespace

// Builds a CF_HDROP block: a DROPFILES header, then each path with its NUL, then one more NUL to
// end the list. For C:\a and C:\bc that is 1 + 5 + 6 = 12 units, or 24 bytes after the 20-byte
// header. The caller owns the block; nullptr means it could not be allocated or locked.
HGLOBAL BuildHdrop(const std::vector<std::wstring>& paths) {
    // An empty list still ends in two NULs: a reader that steps over a first, empty name before
    // looking for the end would otherwise read past the block.
    size_t units = paths.empty() ? 2 : 1;
    for (const std::wstring& path : paths) units += path.size() + 1;
    const size_t bytes = sizeof(DROPFILES) + units * sizeof(wchar_t);
    // Zero-filling matters for an empty list: only one NUL is written below, and the second comes
    // from here.
    UniqueGlobalMemory block(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes));
    if (!block) return nullptr;
    auto* files = static_cast<DROPFILES*>(GlobalLock(block.Get()));
    if (files == nullptr) return nullptr;
    // pFiles is the byte offset from the start of the block to the first name, and fWide tells
    // readers that the names are UTF-16.
    files->pFiles = sizeof(DROPFILES);
    files->fWide = TRUE;
    auto* text = reinterpret_cast<wchar_t*>(reinterpret_cast<BYTE*>(files) + sizeof(DROPFILES));
    for (const std::wstring& path : paths) {
        std::memcpy(text, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
        text += path.size() + 1;
    }
    *text = L'\0';
    GlobalUnlock(block.Get());
    return block.Release();
}

CLIPFORMAT FileDragFormat(size_t position) {
    // The order must match the k...Position constants, because GetData switches on the position
    // and SetData compares by it. The names are registered once, on the first call; a position
    // past the end gives 0.
    static const CLIPFORMAT formats[kFileDragFormatCount] = {
        CF_HDROP,
        static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"Preferred DropEffect")),
        static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"Performed DropEffect")),
        static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"FileNameW")),
        static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"FileName")),
        static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"Shell IDList Array")),
    };
    return position < kFileDragFormatCount ? formats[position] : CLIPFORMAT{0};
}

// Hands a DWORD to a data object as `format` (the object takes the block); the block is freed
// again when the object refuses it.
HRESULT SetDataObjectDword(IDataObject* data, CLIPFORMAT format, DWORD value) {
    UniqueGlobalMemory block(CopyToGlobal(&value, sizeof(value)));
    if (!block) return E_OUTOFMEMORY;
    FORMATETC etc{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    medium.tymed = TYMED_HGLOBAL;
    // The medium only borrows the handle until SetData succeeds, so exactly one side frees the
    // block whichever way the call ends.
    medium.hGlobal = block.Get();
    const HRESULT hr = data->SetData(&etc, &medium, TRUE);
    if (SUCCEEDED(hr)) block.Release();
    return hr;
}

// The DWORD of a data object's `format`, or 0 when there is none.
DWORD ReadDataObjectDword(IDataObject* data, CLIPFORMAT format) {
    FORMATETC etc{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (FAILED(data->GetData(&etc, &medium))) return 0;
    DWORD value = 0;
    // The block comes from another object, so its kind and size are checked before four bytes are
    // read. Anything unsuitable leaves 0, which equals DROPEFFECT_NONE.
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal != nullptr && GlobalSize(medium.hGlobal) >= sizeof(DWORD)) {
        if (const void* locked = GlobalLock(medium.hGlobal)) {
            std::memcpy(&value, locked, sizeof(value));
            GlobalUnlock(medium.hGlobal);
        }
    }
    // GetData made this caller the owner of the medium, so it is released even when its contents
    // were of no use.
    ReleaseStgMedium(&medium);
    return value;
}

// ---- FileDataObject ----

FileDataObject::FileDataObject(std::vector<std::wstring> paths) : paths_(std::move(paths)) {}

STDMETHODIMP FileDataObject::QueryInterface(REFIID riid, void** object) {
    return QueryOwnInterface<FileDataObject, IDataObject>(this, riid, object);
}

STDMETHODIMP_(ULONG) FileDataObject::AddRef() { return ++references_; }

// The count is kept in a local because no member may be read once the object has deleted itself.
STDMETHODIMP_(ULONG) FileDataObject::Release() {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
}

// Finds the table position of a requested format, with kFileDragFormatCount meaning "not offered".
// tymed is a set of bits, so a request for TYMED_HGLOBAL | TYMED_ISTREAM still matches. lindex and
// ptd are not looked at.
size_t FileDataObject::OfferedPosition(const FORMATETC* format) {
    if (format->dwAspect != DVASPECT_CONTENT || (format->tymed & TYMED_HGLOBAL) == 0) return kFileDragFormatCount;
    for (size_t position = 0; position < kFileDragFormatCount; ++position) {
        if (format->cfFormat == FileDragFormat(position)) return position;
    }
    return kFileDragFormatCount;
}

// Renders the requested format anew on each call, so the receiver owns its block and later changes
// here do not reach it. The medium is cleared before the first check that can fail on the format,
// so a refused request leaves it empty rather than undefined.
STDMETHODIMP FileDataObject::GetData(FORMATETC* format, STGMEDIUM* medium) {
    if (medium == nullptr) return E_POINTER;
    *medium = STGMEDIUM{};
    if (format == nullptr) return E_INVALIDARG;
    const size_t position = OfferedPosition(format);
    if (position == kFileDragFormatCount) return DV_E_FORMATETC;
    HGLOBAL block = nullptr;
    switch (position) {
        case kHdropPosition:
            block = BuildHdrop(paths_);
            break;
        case kPreferredEffectPosition: {
            const DWORD preferred = DROPEFFECT_COPY | DROPEFFECT_MOVE;
            block = CopyToGlobal(&preferred, sizeof(preferred));
            break;
        }
        case kPerformedEffectPosition:
            block = CopyToGlobal(&performed_, sizeof(performed_));
            break;
        case kFileNameWPosition:
            if (paths_.empty()) return E_OUTOFMEMORY;
            block = CopyToGlobal(paths_.front().c_str(), (paths_.front().size() + 1) * sizeof(wchar_t));
            break;
        case kFileNamePosition:
            if (paths_.empty()) return E_OUTOFMEMORY;
            block = BuildAnsiName(paths_.front());
            break;
        case kIdListArrayPosition:
            block = BuildIdListArray();
            // This has its own error code because the usual cause may be a path the shell cannot
            // parse, not a shortage of memory.
            if (block == nullptr) return E_FAIL;
            break;
        default:
            return DV_E_FORMATETC;
    }
    if (block == nullptr) return E_OUTOFMEMORY;
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = block;
    // With no pUnkForRelease, the receiver's ReleaseStgMedium frees the block itself.
    medium->pUnkForRelease = nullptr;
    return S_OK;
}

STDMETHODIMP FileDataObject::GetDataHere(FORMATETC*, STGMEDIUM*) { return E_NOTIMPL; }

STDMETHODIMP FileDataObject::QueryGetData(FORMATETC* format) {
    if (format == nullptr) return E_INVALIDARG;
    return OfferedPosition(format) == kFileDragFormatCount ? DV_E_FORMATETC : S_OK;
}

STDMETHODIMP FileDataObject::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) {
    // The target device is nulled even though the call is not implemented, so a caller that goes
    // on to free it does not meet a stray pointer.
    if (out != nullptr) out->ptd = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP FileDataObject::SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) {
    if (format == nullptr || medium == nullptr) return E_INVALIDARG;
    if (format->cfFormat != FileDragFormat(kPerformedEffectPosition) &&
        format->cfFormat != FileDragFormat(kPreferredEffectPosition)) {
        return DV_E_FORMATETC;
    }
    if (medium->tymed != TYMED_HGLOBAL || medium->hGlobal == nullptr ||
        GlobalSize(medium->hGlobal) < sizeof(DWORD)) {
        return DV_E_TYMED;
    }
    const void* locked = GlobalLock(medium->hGlobal);
    if (locked == nullptr) return DV_E_TYMED;
    std::memcpy(&performed_, locked, sizeof(performed_));
    GlobalUnlock(medium->hGlobal);
    // Ownership passes only here, after the value has been copied and the block unlocked. Every
    // error return above leaves the medium with the caller, which is what SetDataObjectDword
    // relies on when it frees its block after a refusal.
    if (release) ReleaseStgMedium(medium);
    return S_OK;
}

STDMETHODIMP FileDataObject::EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    // Only formats that can be fetched are listed; the ones SetData accepts are not enumerated.
    if (direction != DATADIR_GET) return E_NOTIMPL;
    *out = new (std::nothrow) FormatEnumerator(0);
    return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

STDMETHODIMP FileDataObject::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) { return OLE_E_ADVISENOTSUPPORTED; }
STDMETHODIMP FileDataObject::DUnadvise(DWORD) { return OLE_E_ADVISENOTSUPPORTED; }
STDMETHODIMP FileDataObject::EnumDAdvise(IEnumSTATDATA**) { return OLE_E_ADVISENOTSUPPORTED; }

// Builds a CIDA block: a count, the offsets, the folder's ID list, then one list per item. It is
// all or nothing: a single path that does not parse gives nullptr, since a partial list would
// silently drop files from the drag.
HGLOBAL FileDataObject::BuildIdListArray() const {
    if (paths_.empty()) return nullptr;
    std::vector<UniqueIdList> lists;
    lists.reserve(paths_.size());
    for (const std::wstring& path : paths_) {
        PIDLIST_ABSOLUTE parsed = nullptr;
        if (FAILED(SHParseDisplayName(path.c_str(), nullptr, &parsed, 0, nullptr)) || parsed == nullptr) return nullptr;
        lists.emplace_back(parsed);
    }

    // One folder for all items: the folder entry is that folder and each item its last ID.
    // Otherwise an empty folder entry (the desktop) and each item's whole absolute list.
    UniqueIdList parent(ILClone(lists.front().get()));
    // ILRemoveLastID fails on an empty list, so an item that has no parent also leads to the
    // absolute form. A single path skips the loop below and keeps its own folder.
    bool one_parent = parent != nullptr && ILRemoveLastID(parent.get());
    for (size_t i = 1; one_parent && i < lists.size(); ++i) {
        UniqueIdList other(ILClone(lists[i].get()));
        one_parent = other != nullptr && ILRemoveLastID(other.get()) && ILIsEqual(parent.get(), other.get());
    }

    // An empty ID list is just its two-byte terminator, a zero size field.
    static const USHORT kEmptyList = 0;
    const void* folder = one_parent ? static_cast<const void*>(parent.get()) : &kEmptyList;
    const size_t folder_bytes = one_parent ? ILGetSize(parent.get()) : sizeof(kEmptyList);
    // These pointers reach into `lists`, `parent` and kEmptyList without owning anything, so those
    // must live until the copying below is done.
    std::vector<std::pair<const void*, size_t>> items;
    items.reserve(lists.size());
    for (const UniqueIdList& list : lists) {
        const ITEMIDLIST* item = one_parent ? ILFindLastID(list.get()) : list.get();
        if (item == nullptr) {
            items.emplace_back(&kEmptyList, sizeof(kEmptyList));
        } else {
            items.emplace_back(item, ILGetSize(item));
        }
    }

    const size_t count = items.size();
    // The header holds the count plus one offset for the folder and one per item. With 3 items
    // that is 5 UINTs, 20 bytes, so the folder starts at offset 20; if it takes 100 bytes, the
    // first item starts at 120.
    const size_t header = sizeof(UINT) * (count + 2);
    size_t bytes = header + folder_bytes;
    for (const auto& item : items) bytes += item.second;
    UniqueGlobalMemory block(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes));
    if (!block) return nullptr;
    auto* base = static_cast<BYTE*>(GlobalLock(block.Get()));
    if (base == nullptr) return nullptr;
    auto* cida = reinterpret_cast<CIDA*>(base);
    cida->cidl = static_cast<UINT>(count);
    size_t offset = header;
    cida->aoffset[0] = static_cast<UINT>(offset);
    std::memcpy(base + offset, folder, folder_bytes);
    offset += folder_bytes;
    for (size_t i = 0; i < count; ++i) {
        cida->aoffset[i + 1] = static_cast<UINT>(offset);
        std::memcpy(base + offset, items[i].first, items[i].second);
        offset += items[i].second;
    }
    GlobalUnlock(block.Get());
    return block.Release();
}

// ---- FormatEnumerator ----

STDMETHODIMP FormatEnumerator::QueryInterface(REFIID riid, void** object) {
    return QueryOwnInterface<FormatEnumerator, IEnumFORMATETC>(this, riid, object);
}

STDMETHODIMP_(ULONG) FormatEnumerator::AddRef() { return ++references_; }

STDMETHODIMP_(ULONG) FormatEnumerator::Release() {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
}

// Copies descriptors from the current position on and returns S_FALSE when fewer than asked
// remain. With six formats and the position at 4, a request for 4 fills 2, sets `fetched` to 2 and
// leaves the position at the end.
STDMETHODIMP FormatEnumerator::Next(ULONG count, FORMATETC* formats, ULONG* fetched) {
    if (formats == nullptr && count > 0) return E_POINTER;
    ULONG filled = 0;
    while (filled < count && position_ < kFileDragFormatCount) {
        formats[filled] = FORMATETC{FileDragFormat(position_), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        ++filled;
        ++position_;
    }
    if (fetched != nullptr) *fetched = filled;
    return filled == count ? S_OK : S_FALSE;
}

STDMETHODIMP FormatEnumerator::Skip(ULONG count) {
    const ULONG left = static_cast<ULONG>(kFileDragFormatCount) - position_;
    // Clamping to what is left keeps the position from passing the end or wrapping on a huge
    // count, which the subtraction above depends on. From 4 of 6, skipping 5 moves by 2 and
    // returns S_FALSE.
    const ULONG skipped = count < left ? count : left;
    position_ += skipped;
    return skipped == count ? S_OK : S_FALSE;
}

STDMETHODIMP FormatEnumerator::Reset() {
    position_ = 0;
    return S_OK;
}

// The copy starts at this enumerator's current position, not at the first format, and moves
// independently afterwards.
STDMETHODIMP FormatEnumerator::Clone(IEnumFORMATETC** out) {
    if (out == nullptr) return E_POINTER;
    *out = new (std::nothrow) FormatEnumerator(position_);
    return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

// ---- ListDropSource ----

STDMETHODIMP ListDropSource::QueryInterface(REFIID riid, void** object) {
    return QueryOwnInterface<ListDropSource, IDropSource>(this, riid, object);
}

STDMETHODIMP_(ULONG) ListDropSource::AddRef() { return ++references_; }

STDMETHODIMP_(ULONG) ListDropSource::Release() {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
}

// Escape is tested before the buttons and cancels unless the callback exists and returns true, in
// which case the drag goes on. Otherwise the drag lasts while the left or right button is down,
// and letting go of both drops.
STDMETHODIMP ListDropSource::QueryContinueDrag(BOOL escape_pressed, DWORD key_state) {
    if (escape_pressed) return continue_drag_ && continue_drag_() ? S_OK : DRAGDROP_S_CANCEL;
    return (key_state & (MK_LBUTTON | MK_RBUTTON)) != 0 ? S_OK : DRAGDROP_S_DROP;
}

STDMETHODIMP ListDropSource::GiveFeedback(DWORD) { return DRAGDROP_S_USEDEFAULTCURSORS; }

// ---- Making and running drags ----

ComPtr<IDataObject> MakeFileDataObject(const std::vector<std::wstring>& paths) {
    ComPtr<IDataObject> object;
    // Attach adds no reference, so the pointer takes over the one the new object starts with. A
    // failed allocation gives an empty pointer.
    object.Attach(new (std::nothrow) FileDataObject(paths));
    return object;
}

// Lets the shell build the data object from parsed ID lists. `lists` owns them, while `views` is
// the plain pointer array the shell call wants, so `lists` must outlive that call. Any path that
// fails to parse gives nullptr, and StartFileDrag then uses the program's own object.
ComPtr<IDataObject> MakeShellDataObject(const std::vector<std::wstring>& paths) {
    if (paths.empty()) return nullptr;
    std::vector<UniqueIdList> lists;
    std::vector<PCIDLIST_ABSOLUTE> views;
    lists.reserve(paths.size());
    views.reserve(paths.size());
    for (const std::wstring& path : paths) {
        PIDLIST_ABSOLUTE parsed = nullptr;
        if (FAILED(SHParseDisplayName(path.c_str(), nullptr, &parsed, 0, nullptr)) || parsed == nullptr) return nullptr;
        lists.emplace_back(parsed);
        views.push_back(parsed);
    }
    ComPtr<IShellItemArray> items;
    if (FAILED(SHCreateShellItemArrayFromIDLists(static_cast<UINT>(views.size()), views.data(), &items)) || !items) {
        return nullptr;
    }
    ComPtr<IDataObject> object;
    if (FAILED(items->BindToHandler(nullptr, BHID_DataObject, IID_PPV_ARGS(&object)))) return nullptr;
    return object;
}

// Runs the whole drag on the calling thread and returns the effect that took place.
// DROPEFFECT_NONE covers a refused start, a failure and a cancelled drag alike.
DWORD StartFileDrag(const std::vector<std::wstring>& paths, DWORD allowed_effects,
                    std::function<bool()> continue_drag, const std::wstring& source_location) {
    if (paths.empty() || source_location == kRecycleBinLocation) return DROPEFFECT_NONE;

    ComPtr<IDataObject> data = MakeShellDataObject(paths);
    FileDataObject* own = nullptr;
    // A shell object that takes no data (Wine's) could neither offer the allowed effects nor learn
    // what the target did, so a move the target made itself would come back as nothing: the
    // program's own object serves then.
    if (data && FAILED(SetDataObjectDword(data.Get(), FileDragFormat(kPreferredEffectPosition), allowed_effects))) {
        data.Reset();
    }
    if (!data) {
        own = new (std::nothrow) FileDataObject(paths);
        if (own == nullptr) return DROPEFFECT_NONE;
        // `data` now holds the only reference; `own` stays as a plain pointer for reading the
        // result and is valid only as long as `data` is.
        data.Attach(own);
    }

    ComPtr<IDropSource> source;
    source.Attach(new (std::nothrow) ListDropSource(std::move(continue_drag)));
    if (!source) return DROPEFFECT_NONE;

    DWORD effect = DROPEFFECT_NONE;
    {
        // The owner window is looked up before DoDragDrop, which takes the mouse capture for
        // itself. The scope covers just the modal loop and ends before the result is read.
        const ModalLoopScope modal(DragOwnerWindow());
        // Link is offered to targets on top of the caller's effects, so the result can be
        // DROPEFFECT_LINK even when `allowed_effects` lacks it. A drop and a cancel both return
        // success codes; only real failures are reset below.
        const HRESULT hr = DoDragDrop(data.Get(), source.Get(), allowed_effects | DROPEFFECT_LINK, &effect);
        if (FAILED(hr)) effect = DROPEFFECT_NONE;
    }
    // A target that moved the items itself (an optimised move) reports no effect to DoDragDrop and
    // tells the source through "Performed DropEffect" instead.
    if (effect == DROPEFFECT_NONE) {
        effect = own != nullptr ? own->PerformedEffect() : ReadDataObjectDword(data.Get(), FileDragFormat(kPerformedEffectPosition));
    }
    return effect;
}

}  // namespace quorl::ui
