#include "ui/graphics/edit_picture.h"

#include <wrl/client.h>

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/unique_handle.h"
#include "ui/graphics/edit_paint_probe.h"
#include "ui/graphics/fiber_local.h"

namespace quorl::ui {
namespace {

struct EditPicture {
    bool changed = false;  // noted since its last picture
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // BGRA, top row first, opaque
    Microsoft::WRL::ComPtr<ID2D1Bitmap> bitmap;
    uint64_t bitmapGeneration = 0;
};

// Per UI thread: an EDIT belongs to the thread of its window, which alone draws that window's frames.
struct EditPictures {
    std::unordered_map<HWND, EditPicture> edits;
    // The windows whose frames draw pictures of their EDITs.
    std::unordered_set<HWND> windows;
    bool framing = false;
    bool picturing = false;
};

// A bitmap selected into a memory device context for the scope; the previous one goes back.
class SelectedPicture {
public:
    SelectedPicture(HDC dc, HBITMAP bitmap) : dc_(dc), previous_(SelectObject(dc, bitmap)) {}
    ~SelectedPicture() {
        if (Selected()) SelectObject(dc_, previous_);
    }
    SelectedPicture(const SelectedPicture&) = delete;
    SelectedPicture& operator=(const SelectedPicture&) = delete;
    bool Selected() const { return previous_ != nullptr && previous_ != HGDI_ERROR; }

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// Set for the picturing: the messages it sends the EDIT are no changes of it.
class PicturingScope {
public:
    explicit PicturingScope(EditPictures& pictures) : pictures_(pictures), outer_(pictures.picturing) {
        pictures_.picturing = true;
    }
    ~PicturingScope() { pictures_.picturing = outer_; }
    PicturingScope(const PicturingScope&) = delete;
    PicturingScope& operator=(const PicturingScope&) = delete;

private:
    EditPictures& pictures_;
    bool outer_;
};

bool IsChildEditWindow(HWND window) {
    if (window == nullptr || (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) == 0 || GetParent(window) == nullptr) {
        return false;
    }
    wchar_t name[8] = {};
    return GetClassNameW(window, name, 8) == 4 && CompareStringOrdinal(name, -1, L"Edit", -1, TRUE) == CSTR_EQUAL;
}

// The EDIT's client rectangle in its parent's client pixels.
RECT PlaceInParent(HWND edit) {
    RECT place{};
    GetClientRect(edit, &place);
    MapWindowPoints(edit, GetParent(edit), reinterpret_cast<POINT*>(&place), 2);
    return place;
}

// The caret's rectangle in the EDIT's client pixels, when the EDIT has the focus and its caret.
bool CaretOf(HWND edit, RECT& caret) {
    if (GetFocus() != edit) return false;
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    if (!GetGUIThreadInfo(GetCurrentThreadId(), &info) || info.hwndCaret != edit) return false;
    caret = info.rcCaret;
    if (caret.right <= caret.left) caret.right = caret.left + 1;
    return caret.bottom > caret.top;
}

// The EDIT's client area as the EDIT itself paints it: its background erase, then its painting of
// text, selection and cue banner. Its caret, which the system draws into the lost device context as
// well, is added by inverting its rectangle, as the system draws it. False when nothing could be made.
bool Picture(HWND edit, EditPicture& picture) {
    RECT client{};
    GetClientRect(edit, &client);
    const int width = client.right;
    const int height = client.bottom;
    if (width <= 0 || height <= 0) return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const common::UniqueMemoryDc memory(CreateCompatibleDC(nullptr));
    const common::UniqueBitmap bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!memory || !bitmap || bits == nullptr) return false;
    {
        const SelectedPicture selected(memory.Get(), bitmap.Get());
        if (!selected.Selected()) return false;
        SendMessageW(edit, WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory.Get()), 0);
        SendMessageW(edit, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory.Get()), PRF_CLIENT);
        RECT caret{};
        if (CaretOf(edit, caret)) InvertRect(memory.Get(), &caret);
        GdiFlush();
    }
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    const auto* pixels = static_cast<const uint32_t*>(bits);
    picture.pixels.assign(pixels, pixels + count);
    // GDI leaves the alpha byte undefined; the EDIT covers its rectangle fully.
    for (uint32_t& pixel : picture.pixels) pixel |= 0xFF000000u;
    picture.width = width;
    picture.height = height;
    picture.bitmap.Reset();
    return true;
}

}  // namespace

void NoteEditLookChanged(HWND edit) {
    EditPictures* pictures = FiberLocal<EditPictures>::Peek();
    // No frame of this thread draws pictures (yet): nothing to mark.
    if (pictures == nullptr || pictures->picturing) return;
    // Where the system's painting shows, the EDIT needs no picture.
    if (EditPaintingReachesPixels().value_or(false)) return;
    if (!IsChildEditWindow(edit)) return;
    const HWND parent = GetParent(edit);
    if (pictures->windows.find(parent) == pictures->windows.end()) return;
    EditPicture& picture = pictures->edits[edit];
    if (picture.changed) return;
    picture.changed = true;
    if (pictures->framing) return;
    // The parent only: invalidating the EDIT would bring a paint of it, which shows nothing here.
    RECT place = PlaceInParent(edit);
    // A shown or hidden EDIT: the frame draws or removes its picture there.
    RedrawWindow(parent, &place, nullptr, RDW_INVALIDATE | RDW_NOCHILDREN);
}

EditPictureFrame::EditPictureFrame() {
    EditPictures* pictures = FiberLocal<EditPictures>::Peek();
    outer_ = pictures != nullptr && pictures->framing;
    if (pictures != nullptr) pictures->framing = true;
}

EditPictureFrame::~EditPictureFrame() {
    EditPictures* pictures = FiberLocal<EditPictures>::Peek();
    if (pictures != nullptr) pictures->framing = outer_;
}

void RefreshChangedEditPictures(HWND window) {
    if (window == nullptr) return;
    EditPictures* pictures = FiberLocal<EditPictures>::Get();
    if (pictures == nullptr) return;
    // Windows that are gone draw nothing any more.
    for (auto it = pictures->windows.begin(); it != pictures->windows.end();) {
        it = IsWindow(*it) ? std::next(it) : pictures->windows.erase(it);
    }
    pictures->windows.insert(window);
    const std::optional<bool> reaches = EditPaintingReachesPixels();
    // Until it is measured, the marks wait: the first frame that can measure pictures them.
    if (!reaches) return;
    const bool needed = !*reaches;
    const PicturingScope scope(*pictures);
    for (auto it = pictures->edits.begin(); it != pictures->edits.end();) {
        const HWND edit = it->first;
        EditPicture& picture = it->second;
        if (!IsWindow(edit)) {
            it = pictures->edits.erase(it);
            continue;
        }
        if (GetParent(edit) != window) {
            ++it;
            continue;
        }
        if (!needed) {
            it = pictures->edits.erase(it);
            continue;
        }
        if (picture.changed) {
            picture.changed = false;
            if (!IsWindowVisible(edit) || !Picture(edit, picture)) {
                picture.pixels.clear();
                picture.bitmap.Reset();
            }
        }
        ++it;
    }
}

void DrawEditPictures(ID2D1DeviceContext* context, uint64_t generation, HWND window) {
    EditPictures* pictures = FiberLocal<EditPictures>::Peek();
    if (context == nullptr || pictures == nullptr || pictures->edits.empty()) return;
    D2D1_MATRIX_3X2_F previous{};
    context->GetTransform(&previous);
    context->SetTransform(D2D1::Matrix3x2F::Identity());
    for (auto& [edit, picture] : pictures->edits) {
        if (picture.pixels.empty() || GetParent(edit) != window || !IsWindowVisible(edit)) continue;
        if (!picture.bitmap || picture.bitmapGeneration != generation) {
            picture.bitmap.Reset();
            const D2D1_BITMAP_PROPERTIES properties =
                D2D1::BitmapProperties(D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
            if (FAILED(context->CreateBitmap(
                    D2D1::SizeU(static_cast<UINT32>(picture.width), static_cast<UINT32>(picture.height)),
                    picture.pixels.data(), static_cast<UINT32>(picture.width) * 4, properties, &picture.bitmap))) {
                continue;
            }
            picture.bitmapGeneration = generation;
        }
        // Where the EDIT is now; a picture of another size is drawn at its own size from the
        // EDIT's corner until the EDIT's change of size is pictured.
        const RECT place = PlaceInParent(edit);
        const D2D1_RECT_F target = D2D1::RectF(static_cast<float>(place.left), static_cast<float>(place.top),
                                               static_cast<float>(place.left + picture.width),
                                               static_cast<float>(place.top + picture.height));
        context->DrawBitmap(picture.bitmap.Get(), target, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
    }
    context->SetTransform(previous);
}

void ForgetEditPicture(HWND edit) {
    EditPictures* pictures = FiberLocal<EditPictures>::Peek();
    if (pictures != nullptr) pictures->edits.erase(edit);
}

}  // namespace quorl::ui
