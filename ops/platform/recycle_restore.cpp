/*
 * Puts items back from the Recycle Bin by running the shell's own "undelete" verb on them. The bin
 * is listed once, pairing each item's id with its stored path and former path; each requested path
 * is then matched against that list, restored and checked on disk. One item's failure does not
 * stop the others, and the counts of tried and restored items decide the final result. COM must be
 * initialised on the calling thread.
 */
#include "ops/platform/recycle_restore.h"

#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <shlwapi.h>
#include <wrl/client.h>

#include <memory>
#include <optional>

#include "common/path_text.h"
#include "fs/recycle_bin.h"
#include "ops/recycle_restore_match.h"

namespace quorl::ops {

namespace {

using Microsoft::WRL::ComPtr;

// Item ids come from the shell's task allocator, so plain delete would be the wrong way to free
// them.
struct ChildIdFree {
    void operator()(ITEMID_CHILD* child) const noexcept { CoTaskMemFree(child); }
};
using UniqueChildId = std::unique_ptr<ITEMID_CHILD, ChildIdFree>;

struct PopupMenuFree {
    void operator()(HMENU menu) const noexcept { DestroyMenu(menu); }
};
using UniquePopupMenu = std::unique_ptr<std::remove_pointer_t<HMENU>, PopupMenuFree>;

// The largest command id the bin's menu may take; the ids themselves are never used, the verb is.
constexpr UINT kRestoreMenuLastId = 0x7FFF;

struct BinChild {
    UniqueChildId id;
    RecycleBinEntry entry;
};

std::wstring ChildParsingPath(IShellFolder* folder, PCUITEMID_CHILD child) {
    STRRET name{};
    if (FAILED(folder->GetDisplayNameOf(child, SHGDN_FORPARSING, &name))) return {};
    wchar_t* text = nullptr;
    // StrRetToStrW hands back a string of its own, which is freed here once copied. A failure
    // gives an empty path.
    if (FAILED(StrRetToStrW(&name, child, &text)) || text == nullptr) return {};
    std::wstring path(text);
    CoTaskMemFree(text);
    return path;
}

// The bin's items that this user can restore: each with its path inside the bin and the place its
// information record names.
HRESULT ListBinChildren(IShellFolder* folder, HWND owner, std::vector<BinChild>& children) {
    ComPtr<IEnumIDList> items;
    HRESULT hr = folder->EnumObjects(owner, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN, &items);
    if (FAILED(hr)) return hr;
    // S_FALSE means that there is nothing to enumerate and may come without an enumerator; an
    // empty bin is a success with no children.
    if (hr == S_FALSE || !items) return S_OK;
    for (;;) {
        PITEMID_CHILD raw = nullptr;
        ULONG fetched = 0;
        if (items->Next(1, &raw, &fetched) != S_OK || fetched == 0) break;
        BinChild child;
        // Owned at once, so the id is freed on every way out of the loop body.
        child.id.reset(raw);
        child.entry.stored_path = ChildParsingPath(folder, raw);
        const std::wstring info = fs::RecycleInfoPathFor(child.entry.stored_path);
        if (!info.empty()) {
            if (std::optional<fs::RecycleInfo> record = fs::ReadRecycleInfoFile(info)) {
                child.entry.former_path = std::move(record->former_path);
            }
        }
        // An item without a readable record is still listed, with an empty former path;
        // RestoreOneItem refuses it if it is the one matched.
        children.push_back(std::move(child));
    }
    return S_OK;
}

HRESULT InvokeUndelete(IShellFolder* folder, HWND owner, PCUITEMID_CHILD child) {
    ComPtr<IContextMenu> menu;
    PCUITEMID_CHILD children[1] = {child};
    HRESULT hr = folder->GetUIObjectOf(owner, 1, children, IID_IContextMenu, nullptr,
                                       reinterpret_cast<void**>(menu.GetAddressOf()));
    if (FAILED(hr)) return hr;
    UniquePopupMenu popup(CreatePopupMenu());
    if (!popup) return HRESULT_FROM_WIN32(GetLastError());
    // Some menus answer a verb only once they have filled a menu.
    hr = menu->QueryContextMenu(popup.get(), 0, 1, kRestoreMenuLastId, CMF_NORMAL);
    if (FAILED(hr)) return hr;
    CMINVOKECOMMANDINFOEX invoke{};
    invoke.cbSize = sizeof(invoke);
    // Synchronous, so that the item is back (or not) when the call returns and can be checked.
    invoke.fMask = CMIC_MASK_FLAG_NO_UI | CMIC_MASK_UNICODE | CMIC_MASK_NOASYNC;
    invoke.hwnd = owner;
    // The verb is given by its canonical name, which does not depend on the menu's display
    // language. With CMIC_MASK_UNICODE the wide form counts, and the narrow one serves handlers
    // that read only that.
    invoke.lpVerb = "undelete";
    invoke.lpVerbW = L"undelete";
    invoke.nShow = SW_SHOWNORMAL;
    // The extended structure begins with the fields of the basic one, and cbSize tells the handler
    // which of the two it received.
    return menu->InvokeCommand(reinterpret_cast<CMINVOKECOMMANDINFO*>(&invoke));
}

bool RestoredPathExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// One path: the bin's item it names, its former place free, the verb, and then the item back
// where it was and no longer in the bin. The failure's text, or empty on success.
std::wstring RestoreOneItem(IShellFolder* folder, HWND owner, const std::vector<BinChild>& children,
                            const std::wstring& path) {
    std::vector<RecycleBinEntry> entries;
    entries.reserve(children.size());
    // Copied in the same order as the children, so the index found below is valid for both lists.
    for (const BinChild& child : children) entries.push_back(child.entry);
    const std::optional<size_t> index = FindRestoreEntry(entries, path);
    // No usable match, or a match whose former place is unknown: nothing is invoked, since the
    // outcome could not be checked.
    if (!index || children[*index].entry.former_path.empty()) return kRestoreEntryAmbiguousText;
    const BinChild& child = children[*index];
    // An occupied former place ends the attempt before the shell has to settle a name conflict. It
    // also means that a path given twice fails the second time, because the first restore filled
    // the place.
    if (RestoredPathExists(child.entry.former_path)) return kRestoreFailedText;
    const HRESULT hr = InvokeUndelete(folder, owner, child.id.get());
    // A successful verb is not proof enough; the item must exist at its former path and be gone
    // from its stored one.
    if (FAILED(hr) || !RestoredPathExists(child.entry.former_path) || RestoredPathExists(child.entry.stored_path)) {
        return kRestoreFailedText;
    }
    return {};
}

}  // namespace

ShellTransferResult RestoreFromRecycleBin(const std::vector<std::wstring>& paths, HWND owner,
                                          const std::atomic<bool>* cancel) {
    ShellTransferResult result;
    // Without this an empty request would reach the counts below as 0 restored of 0 tried and pass
    // as a success.
    if (paths.empty()) {
        result.hr = E_INVALIDARG;
        return result;
    }
    ComPtr<IShellItem> bin;
    ComPtr<IShellFolder> folder;
    HRESULT hr = SHGetKnownFolderItem(FOLDERID_RecycleBinFolder, KF_FLAG_DEFAULT, nullptr, IID_PPV_ARGS(&bin));
    if (SUCCEEDED(hr)) hr = bin->BindToHandler(nullptr, BHID_SFObject, IID_PPV_ARGS(&folder));
    std::vector<BinChild> children;
    if (SUCCEEDED(hr)) hr = ListBinChildren(folder.Get(), owner, children);
    // Whatever the shell answered, the caller gets this one code; the message tells it apart from
    // an item that was not found.
    if (FAILED(hr)) {
        result.hr = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        result.message = kRestoreBinUnreadableText;
        return result;
    }

    size_t restored = 0;
    size_t tried = 0;
    std::wstring first_failure;
    for (const std::wstring& path : paths) {
        // Checked between items only, so a restore that has begun runs to its end.
        if (cancel != nullptr && cancel->load()) {
            result.cancelled = true;
            break;
        }
        ++tried;
        const std::wstring failure = RestoreOneItem(folder.Get(), owner, children, path);
        if (failure.empty()) {
            ++restored;
            result.changed = true;
            result.completed.push_back(path);
        } else if (first_failure.empty()) {
            first_failure = failure;
        }
    }
    // Tested first, since a cancel before the first item leaves both counts at 0 and would
    // otherwise read as success. Items restored before the cancel stay in completed.
    if (result.cancelled) {
        result.hr = HRESULT_FROM_WIN32(ERROR_CANCELLED);
    } else if (restored == tried) {
        result.hr = S_OK;
    } else if (restored == 0) {
        result.hr = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        result.message = first_failure;
    } else {
        // Some came back and some did not, for example 2 of 3; completed names those that did, and
        // the message is that of the first failure.
        result.hr = HRESULT_FROM_WIN32(ERROR_PARTIAL_COPY);
        result.message = first_failure.empty() ? kRestorePartlyFailedText : first_failure;
    }
    return result;
}

}  // namespace quorl::ops
