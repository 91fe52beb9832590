#pragma once

// The drawing side of the window overview: the layout of the panel and its grid of window cards, the
// hit test of every part of it, the scrolling of the grid, and the hover and drag state that the
// owner (WindowOverview) hands in. Lengths are DIP times the overlay's scale; every rectangle is in
// client pixels, the cards' before the grid's scroll is applied.

#include <d2d1.h>
#include <dwrite.h>
#include <wrl/client.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/view_model/window_overview_content.h"

namespace quorl::ui {

// What lies under a point of the overview.
enum OverviewHitKind : int32_t {
    kOverviewClosed = 0,
    kOverviewOutside = 1,
    // Inside the panel on nothing in particular (also the merge button while merging is disabled).
    kOverviewPanel = 2,
    kOverviewCard = 3,
    kOverviewTabRow = 4,
    kOverviewSwitchButton = 5,
    kOverviewMoreLine = 6,
    kOverviewNewWindow = 7,
    kOverviewMergeButton = 8,
    kOverviewDoneButton = 9,
};

struct OverviewHit {
    int32_t kind = kOverviewClosed;
    int32_t window = -1;
    int32_t tab = -1;
};

inline bool operator==(const OverviewHit& a, const OverviewHit& b) {
    return a.kind == b.kind && a.window == b.window && a.tab == b.tab;
}

struct OverviewCardLayout {
    D2D1_RECT_F card{};
    // Empty for the current window.
    D2D1_RECT_F switchButton{};
    // Empty when every tab is listed.
    D2D1_RECT_F moreLine{};
    std::vector<D2D1_RECT_F> tabRows;
};

class WindowOverviewView {
public:
    // The formats, by role.
    enum Format : size_t {
        kHeading = 0,
        kCardName,
        kLabel,
        kTab,
        kPath,
        kButton,
        kPlus,
        kFormatCount,
    };

    WindowOverviewView() = default;
    ~WindowOverviewView();
    WindowOverviewView(const WindowOverviewView&) = delete;
    WindowOverviewView& operator=(const WindowOverviewView&) = delete;

    // Takes the texts and cards over, stores the area (0, 0, client width, client height) and the
    // scale, opens the overlay and lays it out; the scroll stays, clamped to the new grid.
    void SetContent(WindowOverviewContent&& content, const D2D1_RECT_F& area, float scale);
    // {kOverviewClosed, -1, -1} while closed.
    OverviewHit HitTest(float x, float y) const;
    // True when the hover changed.
    bool SetHover(const OverviewHit& hit);
    void UpdateDrag(int32_t window, int32_t tab, float x, float y, const OverviewHit& dropTarget);
    void EndDrag();
    // Scrolls the grid by `deltaDip` (positive: down), within the grid; false when it moved by less
    // than half a pixel.
    bool ScrollBy(float deltaDip);
    void Close();
    // Button texts are measured in the label format through the factory of the last drawing, or count
    // 13 DIP a character before the first drawing.
    void Layout();
    // Makes the seven formats for the scale and the text scale when they are missing or were made for
    // another, in the family and locale of the reference format.
    void EnsureFormats(IDWriteFactory* factory, IDWriteTextFormat* reference);
    void ReleaseFormats();

    std::array<std::wstring, kOverviewTextCount> texts;
    bool mergeEnabled = false;
    std::vector<WindowOverviewCard> cards;
    D2D1_RECT_F area{};
    D2D1_RECT_F panel{};
    // The scrolling viewport of the grid.
    D2D1_RECT_F content{};
    D2D1_RECT_F mergeButton{};
    D2D1_RECT_F doneButton{};
    D2D1_RECT_F newWindowCell{};
    std::vector<OverviewCardLayout> cardLayouts;
    float scale = 1.0f;
    // Pixels.
    float scroll = 0.0f;
    float contentHeight = 0.0f;
    bool open = false;
    bool laidOut = false;
    OverviewHit hover;
    bool dragging = false;
    int32_t draggedWindow = -1;
    int32_t draggedTab = -1;
    float pointerX = 0.0f;
    float pointerY = 0.0f;
    OverviewHit dropTarget;
    Microsoft::WRL::ComPtr<IDWriteFactory> layoutFactory;
    std::array<Microsoft::WRL::ComPtr<IDWriteTextFormat>, kFormatCount> formats;
    // The overlay scale times the text scale the formats were made for.
    float formatScale = 0.0f;

private:
    // The width of a button text in the label format, or 13 DIP a character without it.
    float ButtonTextWidth(const std::wstring& text) const;
    float MaxScroll() const;
};

}  // namespace quorl::ui
