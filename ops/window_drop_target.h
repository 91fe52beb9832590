#pragma once

// The drop target every main window registers for itself: it reads the file paths a drag carries,
// asks the window's handlers which effect a drop at the pointer would have, and on the drop hands
// the paths to the window and tells the source what was done. Runs on the thread that registered it.

#include <windows.h>
#include <ole2.h>
#include <wrl/client.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quorl::ui {

// Asked with the dragged paths, the pointer in client coordinates, the key state, the allowed effects
// and the source's preferred effect; answers the effect (DROPEFFECT bits).
using DropEffectCallback = std::function<uint8_t(const std::vector<std::wstring>& paths, POINT client,
                                                 DWORD key_state, DWORD allowed, DWORD preferred)>;

class WindowDropTarget final : public IDropTarget {
public:
    WindowDropTarget(HWND window, DropEffectCallback over, std::function<void()> leave, DropEffectCallback drop);
    WindowDropTarget(const WindowDropTarget&) = delete;
    WindowDropTarget& operator=(const WindowDropTarget&) = delete;

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP DragEnter(IDataObject* data, DWORD key_state, POINTL point, DWORD* effect) override;
    STDMETHODIMP DragOver(DWORD key_state, POINTL point, DWORD* effect) override;
    STDMETHODIMP DragLeave() override;
    STDMETHODIMP Drop(IDataObject* data, DWORD key_state, POINTL point, DWORD* effect) override;

private:
    ~WindowDropTarget() = default;
    POINT ToClient(POINTL point) const;
    void Clear();

    ULONG references_ = 1;
    HWND window_ = nullptr;
    DropEffectCallback over_;
    std::function<void()> leave_;
    DropEffectCallback drop_;
    std::vector<std::wstring> paths_;
    DWORD preferred_ = 0;
};

// A new drop target for the window (reference count 1); null when out of memory.
Microsoft::WRL::ComPtr<WindowDropTarget> MakeWindowDropTarget(HWND window, DropEffectCallback over,
                                                              std::function<void()> leave, DropEffectCallback drop);

// The files of the data object's CF_HDROP list, in its order, read by ReadDropFilesBlock within the
// size of the block's memory and at most kMaxDroppedPaths of them; true when there is at least one.
bool ReadDataObjectPaths(IDataObject* data, std::vector<std::wstring>& out);

// The DWORD of the data object's "Preferred DropEffect", or 0 when there is none.
DWORD ReadPreferredDropEffect(IDataObject* data);

}  // namespace quorl::ui
