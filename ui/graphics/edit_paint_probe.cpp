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

// A point of the device context's clipping region that the probe may read; false when the region
// is empty (the window is covered) or none of the points asked lies in it. Only a point really
// inside the region is asked, so that an EDIT partly covered is not taken for one whose painting is
// lost.
bool PointToProbe(HDC dc, POINT& point) {
    RECT box{};
    const int kind = GetClipBox(dc, &box);
    if ((kind != SIMPLEREGION && kind != COMPLEXREGION) || IsRectEmpty(&box)) return false;
    const POINT probes[] = {{box.left, box.top}, {(box.left + box.right) / 2, (box.top + box.bottom) / 2}};
    for (const POINT& probe : probes) {
        if (PtVisible(dc, probe.x, probe.y)) {
            point = probe;
            return true;
        }
    }
    return false;
}

struct MeasurableEdit {
    HWND edit = nullptr;
};

// The first shown child EDIT with a point to probe. Asking costs no read of pixels.
BOOL CALLBACK FindMeasurableEdit(HWND child, LPARAM found) {
    if (!IsShownChildEditWindow(child)) return TRUE;
    const ProbedEditDc dc(child);
    POINT point{};
    if (dc.Get() == nullptr || !PointToProbe(dc.Get(), point)) return TRUE;
    reinterpret_cast<MeasurableEdit*>(found)->edit = child;
    return FALSE;
}

}  // namespace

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

std::optional<bool> MeasureEditPaintingReachesPixels(HWND edit) {
    if (!IsShownChildEditWindow(edit)) return std::nullopt;
    const ProbedEditDc dc(edit);
    POINT point{};
    if (dc.Get() == nullptr || !PointToProbe(dc.Get(), point)) return std::nullopt;
    return GetPixel(dc.Get(), point.x, point.y) != CLR_INVALID;
}

std::optional<bool> EditPaintingReachesPixels() {
    const int measured = g_measured.load(std::memory_order_acquire);
    if (measured == 0) return std::nullopt;
    return measured == 1;
}

bool MeasureEditPaintingOnce(HWND window, ID3D11Device* device) {
    if (window == nullptr || g_measured.load(std::memory_order_acquire) != 0) return false;
    // The device is waited for only when there is something to measure.
    MeasurableEdit found;
    EnumChildWindows(window, FindMeasurableEdit, reinterpret_cast<LPARAM>(&found));
    if (found.edit == nullptr || !WaitForDeviceWork(device)) return false;
    const std::optional<bool> reaches = MeasureEditPaintingReachesPixels(found.edit);
    if (!reaches) return false;
    g_measured.store(*reaches ? 1 : 2, std::memory_order_release);
    return true;
}

}  // namespace quorl::ui
