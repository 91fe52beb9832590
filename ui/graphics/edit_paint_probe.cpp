#include "ui/graphics/edit_paint_probe.h"

#include <wrl/client.h>

#include <atomic>

namespace quorl::ui {
namespace {

// 0 unmeasured, 1 the painting reaches pixels, 2 it reaches nothing.
std::atomic<int> g_measured{0};

// A device context of a window, released on scope exit.
class ProbedEditDc {
public:
    explicit ProbedEditDc(HWND window) : window_(window), dc_(GetDC(window)) {}
    ~ProbedEditDc() {
        if (dc_ != nullptr) ReleaseDC(window_, dc_);
    }
    ProbedEditDc(const ProbedEditDc&) = delete;
    ProbedEditDc& operator=(const ProbedEditDc&) = delete;
    HDC Get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

bool IsShownChildEditWindow(HWND window) {
    if (window == nullptr || !IsWindowVisible(window) || (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) == 0 ||
        GetParent(window) == nullptr) {
        return false;
    }
    wchar_t name[8] = {};
    return GetClassNameW(window, name, 8) == 4 && CompareStringOrdinal(name, -1, L"Edit", -1, TRUE) == CSTR_EQUAL;
}

struct FirstShownEdit {
    HWND edit = nullptr;
};

BOOL CALLBACK FindShownChildEdit(HWND child, LPARAM found) {
    if (!IsShownChildEditWindow(child)) return TRUE;
    reinterpret_cast<FirstShownEdit*>(found)->edit = child;
    return FALSE;
}

// Bounded, so that a device that never reports its work done cannot hold the window up.
bool WaitForDeviceWork(ID3D11Device* device) {
    if (device == nullptr) return false;
    Microsoft::WRL::ComPtr<ID3D11DeviceContext> immediate;
    device->GetImmediateContext(&immediate);
    D3D11_QUERY_DESC description{};
    description.Query = D3D11_QUERY_EVENT;
    Microsoft::WRL::ComPtr<ID3D11Query> done;
    if (!immediate || FAILED(device->CreateQuery(&description, &done))) return false;
    immediate->End(done.Get());
    const ULONGLONG deadline = GetTickCount64() + 2000;
    for (;;) {
        const HRESULT answer = immediate->GetData(done.Get(), nullptr, 0, 0);
        if (answer == S_OK) return true;
        if (FAILED(answer) || GetTickCount64() >= deadline) return false;
        Sleep(1);
    }
}

}  // namespace

std::optional<bool> MeasureEditPaintingReachesPixels(HWND edit) {
    if (!IsShownChildEditWindow(edit)) return std::nullopt;
    const ProbedEditDc dc(edit);
    if (dc.Get() == nullptr) return std::nullopt;
    RECT box{};
    const int kind = GetClipBox(dc.Get(), &box);
    if ((kind != SIMPLEREGION && kind != COMPLEXREGION) || IsRectEmpty(&box)) return std::nullopt;
    // Only a point really inside the region is asked, so that an EDIT partly covered is not taken
    // for one whose painting is lost.
    const POINT probes[] = {{box.left, box.top}, {(box.left + box.right) / 2, (box.top + box.bottom) / 2}};
    for (const POINT& probe : probes) {
        if (PtVisible(dc.Get(), probe.x, probe.y)) return GetPixel(dc.Get(), probe.x, probe.y) != CLR_INVALID;
    }
    return std::nullopt;
}

std::optional<bool> EditPaintingReachesPixels() {
    const int measured = g_measured.load(std::memory_order_acquire);
    if (measured == 0) return std::nullopt;
    return measured == 1;
}

bool MeasureEditPaintingOnce(HWND window, ID3D11Device* device) {
    if (window == nullptr || g_measured.load(std::memory_order_acquire) != 0) return false;
    FirstShownEdit found;
    EnumChildWindows(window, FindShownChildEdit, reinterpret_cast<LPARAM>(&found));
    if (found.edit == nullptr || !WaitForDeviceWork(device)) return false;
    const std::optional<bool> reaches = MeasureEditPaintingReachesPixels(found.edit);
    if (!reaches) return false;
    g_measured.store(*reaches ? 1 : 2, std::memory_order_release);
    return true;
}

}  // namespace quorl::ui
