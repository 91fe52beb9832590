#pragma once

// What the text engine keeps to draw native EDIT controls itself and to handle their mouse
// selection: its own Direct2D context and bitmaps, the GDI objects that put the pixels on a
// layered EDIT, the tracked selection with its anchor and caret, the per-EDIT maps, the memory of
// the last vertical caret move and the four round-robin layout slots.

#include "ui/graphics/edit_word_range.h"

#include <windows.h>
#include <d2d1_1.h>
#include <dwrite_2.h>
#include <wrl/client.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quorl::ui {

// The two ends of a selection; the caret is the end that moves.
struct EditSelection {
    int32_t anchor = 0;
    int32_t caret = 0;
};

// The DirectWrite layout that a wrapping EDIT was last painted with, and where it was placed.
struct EditWrappedLayout {
    Microsoft::WRL::ComPtr<IDWriteTextLayout> layout;
    float padX = 2.0f;
    float padY = 0.0f;
};

// One of the four round-robin layout slots; a slot without a layout is empty.
struct EditLayoutSlot {
    std::wstring text;
    Microsoft::WRL::ComPtr<IDWriteTextFormat> format;
    Microsoft::WRL::ComPtr<IDWriteTextLayout> layout;
    uint64_t textGeneration = 0;
    float layoutHeight = 0;
    float fontSize = 0;
    DWRITE_READING_DIRECTION readingDirection = DWRITE_READING_DIRECTION_LEFT_TO_RIGHT;
    DWRITE_FLOW_DIRECTION flowDirection = DWRITE_FLOW_DIRECTION_TOP_TO_BOTTOM;
    DWRITE_LINE_SPACING_METHOD lineSpacingMethod = DWRITE_LINE_SPACING_METHOD_DEFAULT;
    float lineSpacing = 0;
    float baseline = 0;
    float incrementalTabStop = 0;
    float wrapWidth = 0;
};

// The EDIT of the last Up or Down move, the caret it produced and the column it keeps.
struct EditVerticalMove {
    HWND edit = nullptr;
    int32_t caret = -1;
    float stickyX = 0;
};

// The GDI objects that show edit pixels on a layered EDIT. The DIB section is selected into the
// memory DC while both exist; Release puts the previous bitmap back before deleting anything.
struct EditGdiSurface {
    HDC memoryDc = nullptr;
    HBITMAP dib = nullptr;
    HGDIOBJ previousBitmap = nullptr;
    void* bits = nullptr;
    int32_t width = 0;
    int32_t height = 0;

    EditGdiSurface() = default;
    ~EditGdiSurface() { Release(); }
    EditGdiSurface(const EditGdiSurface&) = delete;
    EditGdiSurface& operator=(const EditGdiSurface&) = delete;

    // Deselects and deletes the DIB section, then deletes the memory DC.
    void Release() {
        if (memoryDc && previousBitmap) SelectObject(memoryDc, previousBitmap);
        if (dib) DeleteObject(dib);
        if (memoryDc) DeleteDC(memoryDc);
        memoryDc = nullptr;
        dib = nullptr;
        previousBitmap = nullptr;
        bits = nullptr;
        width = 0;
        height = 0;
    }
};

inline constexpr int32_t kEditLayoutSlotCount = 4;

// The edit part of the engine's state, in the order the engine keeps it.
struct ZintraEditState {
    // Direct2D: the engine's own context (96 x 96 DPI, grayscale text), the target bitmap it draws
    // into and the CPU-readable copy, made for the client size of the EDIT being painted.
    Microsoft::WRL::ComPtr<ID2D1DeviceContext> deviceContext;
    Microsoft::WRL::ComPtr<ID2D1Bitmap1> targetBitmap;
    Microsoft::WRL::ComPtr<ID2D1Bitmap1> readBitmap;
    int32_t bitmapWidth = 0;
    int32_t bitmapHeight = 0;

    EditGdiSurface gdi;

    // Selection tracking.
    HWND trackedEdit = nullptr;
    uint8_t selfSet = 0;    // raised while the engine itself sends EM_SETSEL
    int32_t anchor = 0;
    int32_t caret = 0;      // the moving end
    uint8_t inMessage = 0;  // raised while EditMessage runs
    uint8_t dragging = 0;
    uint8_t wordDrag = 0;
    EditRange word;         // the word of the last double-click

    std::unordered_map<HWND, EditSelection> rememberedSelections;
    std::unordered_map<HWND, float> scrollOffsets;  // single-line EDITs, pixels
    std::unordered_map<HWND, EditWrappedLayout> wrappedLayouts;

    EditVerticalMove verticalMove;

    // Obtained from the compositor's factory; used for edit layouts.
    Microsoft::WRL::ComPtr<IDWriteFactory2> dwriteFactory;
    Microsoft::WRL::ComPtr<IDWriteRenderingParams> renderingParams;
    uint64_t paramsGeneration = 0;
    HMONITOR paramsMonitor = nullptr;

    EditLayoutSlot slots[kEditLayoutSlotCount];
    int32_t nextSlot = 0;  // 0..3
};

// Where a caret at `position` of a layout stands: its x, and the top and height of its line, all
// 0 when the hit test fails. At or past the end it is the last unit's trailing edge.
struct EditCaretPlace {
    float x = 0;
    float top = 0;
    float height = 0;
};
EditCaretPlace EditCaretPlaceAt(IDWriteTextLayout* layout, int32_t position, int32_t length);

// The horizontal scroll offset of a single-line EDIT that keeps the caret visible: starting from
// the stored offset, the caret stays at least 2 pixels from the left edge and inside the available
// width, and the offset never runs past the end of the text.
float EditScrollOffsetFrom(float storedOffset, IDWriteTextLayout* layout, float caretX, float clientWidth);

// The subclass procedure the engine installs on every EDIT it paints or handles; its subclass
// identifier and reference data are the engine.
LRESULT CALLBACK ZintraEditSubclassProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                        DWORD_PTR data);

}  // namespace quorl::ui
