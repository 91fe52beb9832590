// The stand-in for a child EDIT whose own painting reaches no pixels. Such an EDIT still takes the
// keys, keeps its text and moves its caret; only its picture is lost. The picture is made by the
// EDIT itself into a memory bitmap and put onto the parent's surface at the EDIT's place, which
// is what the system shows in the EDIT's area in that case.

#include "ui/graphics/edit_parent_copy.h"

#include "common/unique_handle.h"

namespace quorl::ui {
namespace {

// A device context of a window, released on scope exit.
class HeldWindowDc {
public:
    HeldWindowDc(HWND window, HDC dc) : window_(window), dc_(dc) {}
    ~HeldWindowDc() {
        if (dc_ != nullptr) ReleaseDC(window_, dc_);
    }
    HeldWindowDc(const HeldWindowDc&) = delete;
    HeldWindowDc& operator=(const HeldWindowDc&) = delete;
    HDC Get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

// A bitmap selected into a memory device context for the scope; the previous one goes back.
class SelectedBitmap {
public:
    SelectedBitmap(HDC dc, HBITMAP bitmap) : dc_(dc), previous_(SelectObject(dc, bitmap)) {}
    ~SelectedBitmap() {
        if (previous_ != nullptr && previous_ != HGDI_ERROR) SelectObject(dc_, previous_);
    }
    SelectedBitmap(const SelectedBitmap&) = delete;
    SelectedBitmap& operator=(const SelectedBitmap&) = delete;
    bool Selected() const { return previous_ != nullptr && previous_ != HGDI_ERROR; }

private:
    HDC dc_;
    HGDIOBJ previous_;
};

bool IsVisibleChild(HWND edit) {
    return edit != nullptr && IsWindowVisible(edit) && (GetWindowLongPtrW(edit, GWL_STYLE) & WS_CHILD) != 0 &&
           GetParent(edit) != nullptr;
}

// A device context that has pixels behind it reads back any point of its clipping region; one
// that paints into nothing reads back none. Only points that are really inside the region are
// asked, so that an EDIT partly covered is not taken for one whose painting is lost.
bool PaintsIntoNothing(HDC dc) {
    RECT box{};
    const int kind = GetClipBox(dc, &box);
    if ((kind != SIMPLEREGION && kind != COMPLEXREGION) || IsRectEmpty(&box)) return false;
    const POINT probes[] = {{box.left, box.top}, {(box.left + box.right) / 2, (box.top + box.bottom) / 2}};
    for (const POINT& probe : probes) {
        if (PtVisible(dc, probe.x, probe.y)) return GetPixel(dc, probe.x, probe.y) == CLR_INVALID;
    }
    return false;
}

// The system caret is drawn into the EDIT's own device context, so it is lost with the rest; it is
// drawn the way the system draws it, by inverting its rectangle.
void AddCaret(HWND edit, HDC picture) {
    if (GetFocus() != edit) return;
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    if (!GetGUIThreadInfo(GetCurrentThreadId(), &info) || info.hwndCaret != edit) return;
    RECT caret = info.rcCaret;
    if (caret.right <= caret.left) caret.right = caret.left + 1;
    if (caret.bottom <= caret.top) return;
    InvertRect(picture, &caret);
}

}  // namespace

bool EditPaintingIsLost(HWND edit) {
    if (!IsVisibleChild(edit)) return false;
    const HeldWindowDc dc(edit, GetDC(edit));
    return dc.Get() != nullptr && PaintsIntoNothing(dc.Get());
}

bool DeviceContextPaintsIntoNothing(HDC dc) { return dc != nullptr && PaintsIntoNothing(dc); }

bool CopyEditOntoParent(HWND edit) {
    if (!IsVisibleChild(edit)) return false;
    const HWND parent = GetParent(edit);
    RECT client{};
    if (!GetClientRect(edit, &client) || client.right <= 0 || client.bottom <= 0) return false;
    const int width = client.right;
    const int height = client.bottom;

    // The parent's own surface under the EDIT is wanted, so its children are not clipped away.
    const HeldWindowDc target(parent, GetDCEx(parent, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS));
    if (target.Get() == nullptr) return false;
    const common::UniqueMemoryDc memory(CreateCompatibleDC(target.Get()));
    const common::UniqueBitmap bitmap(CreateCompatibleBitmap(target.Get(), width, height));
    if (!memory || !bitmap) return false;
    const SelectedBitmap selected(memory.Get(), bitmap.Get());
    if (!selected.Selected()) return false;

    // The EDIT's own erase, then its own painting: the same picture it paints into its window.
    SendMessageW(edit, WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory.Get()), 0);
    SendMessageW(edit, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory.Get()), PRF_CLIENT);
    // Either message may have ended the EDIT (its owner answers notifications).
    if (!IsWindow(edit)) return false;
    AddCaret(edit, memory.Get());

    POINT origin{0, 0};
    MapWindowPoints(edit, parent, &origin, 1);
    IntersectClipRect(target.Get(), origin.x, origin.y, origin.x + width, origin.y + height);
    return BitBlt(target.Get(), origin.x, origin.y, width, height, memory.Get(), 0, 0, SRCCOPY) != FALSE;
}

}  // namespace quorl::ui
