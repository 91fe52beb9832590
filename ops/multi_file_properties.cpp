// One property sheet for several items. SHMultiFileProperties returns while its sheet is still up and
// the sheet lives on this thread's messages, so the thread pumps them until the sheet is gone.

#include <windows.h>
#include <shlobj.h>
#include <wrl/client.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "common/path_text.h"
#include "ops/com_apartment.h"
#include "ops/shell_open_queue.h"

namespace quorl::ops {

namespace {

// Counted from the start of the request. Before the sheet's window appears the thread may have no
// visible window, and the wait loop would take that for a closed sheet.
constexpr uint64_t kSheetLeastLifeMs = 3001;

// The ID lists of the items, freed together.
class ItemIdLists {
public:
    ItemIdLists() = default;
    ~ItemIdLists() {
        for (PIDLIST_ABSOLUTE list : lists_) CoTaskMemFree(list);
    }
    ItemIdLists(const ItemIdLists&) = delete;
    ItemIdLists& operator=(const ItemIdLists&) = delete;

    // Takes ownership: the destructor frees the list, so the caller must not.
    void Add(PIDLIST_ABSOLUTE list) { lists_.push_back(list); }
    size_t Count() const { return lists_.size(); }
    PCIDLIST_ABSOLUTE_ARRAY Array() const { return const_cast<PCIDLIST_ABSOLUTE_ARRAY>(lists_.data()); }

private:
    std::vector<PIDLIST_ABSOLUTE> lists_;
};

// Counts visible windows only, so hidden helper windows on the thread cannot keep the wait loop
// alive. The callback captures nothing and gets the counter's address through its LPARAM.
DWORD ThreadWindowCount() {
    DWORD visible = 0;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM count) -> BOOL {
            if (IsWindowVisible(window)) ++*reinterpret_cast<DWORD*>(count);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&visible));
    return visible;
}

// Whether something other than this thread still holds the object.
bool HeldElsewhere(IDataObject* object) {
    // Release returns the references that remain. With the caller's own pointer as the only one,
    // that is 1; a larger number means another holder.
    object->AddRef();
    return object->Release() > 1;
}

}  // namespace

// Blocks the calling thread until the sheet is closed, so it belongs on a thread that has nothing
// else to do.
void ShowMultiFileProperties(std::vector<std::wstring> paths) {
    const ComApartment apartment;
    if (FAILED(apartment.Result())) return;
    const uint64_t requested = GetTickCount64();
    Microsoft::WRL::ComPtr<IDataObject> data;
    {
        ItemIdLists lists;
        for (const std::wstring& path : paths) {
            PIDLIST_ABSOLUTE list = nullptr;
            if (SUCCEEDED(SHParseDisplayName(StripLongPathPrefix(path).c_str(), nullptr, &list, 0, nullptr))) {
                lists.Add(list);
            }
        }
        // Paths that could not be parsed were skipped above. With fewer than two left, data stays
        // null and the single-item sheet below is used instead.
        if (lists.Count() >= 2) {
            Microsoft::WRL::ComPtr<IShellItemArray> items;
            if (SUCCEEDED(SHCreateShellItemArrayFromIDLists(static_cast<UINT>(lists.Count()), lists.Array(), &items))) {
                items->BindToHandler(nullptr, BHID_DataObject, IID_PPV_ARGS(&data));
            }
        }
    }
    if (!data || FAILED(SHMultiFileProperties(data.Get(), 0))) {
        char text[96];
        std::snprintf(text, sizeof(text), "Quorl: SHMultiFileProperties failed for %zu items\n", paths.size());
        OutputDebugStringA(text);
        if (!paths.empty()) SHObjectProperties(nullptr, SHOP_FILEPATH, StripLongPathPrefix(paths.front()).c_str(), nullptr);
        return;
    }
    for (;;) {
        // Wakes at least every 200 ms even without messages, because the last outside reference
        // can go away without one.
        MsgWaitForMultipleObjectsEx(0, nullptr, 200, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            const HWND active = GetActiveWindow();
            // Gives the sheet its keyboard handling, such as Tab and Esc. A message handled here
            // must not be dispatched a second time.
            if (active != nullptr && IsDialogMessageW(active, &message)) continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        // All three must hold: no visible window, no outside reference to the data object, and the
        // least lifetime passed.
        if (ThreadWindowCount() == 0 && !HeldElsewhere(data.Get()) && GetTickCount64() - requested >= kSheetLeastLifeMs) {
            break;
        }
    }
}

}  // namespace quorl::ops
