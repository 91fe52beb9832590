#pragma once

// The drawing side of the window switcher: a panel centred over the window with one cell per window,
// the rows that fit shown so that the selected one is among them, and the questions of the mouse.
// Lengths are DIP times the overlay's scale; rectangles are client pixels.

#include <d2d1.h>
#include <dwrite.h>
#include <wrl/client.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/view_model/window_switcher_content.h"

namespace quorl::ui {

class WindowSwitcherView {
public:
    enum Format : size_t {
        kName = 0,
        kLabel,
        kHint,
        kFormatCount,
    };

    WindowSwitcherView() = default;
    ~WindowSwitcherView();
    WindowSwitcherView(const WindowSwitcherView&) = delete;
    WindowSwitcherView& operator=(const WindowSwitcherView&) = delete;

    // Takes the entries, the selection and the hint over, stores the area (0, 0, client width, client
    // height) and the scale, and lays out; open while there are entries.
    void SetContent(WindowSwitcherContent&& content, const D2D1_RECT_F& area, float scale);
    void Layout();
    // False while closed.
    bool PanelContains(float x, float y) const;
    // The first entry whose cell holds the point; -1 for none or while closed. Entries of rows that
    // are not shown have no cell.
    int32_t EntryAt(float x, float y) const;
    // Makes the three formats for the scale and the text scale when they are missing or were made for
    // another, in the family and locale of the reference format.
    void EnsureFormats(IDWriteFactory* factory, IDWriteTextFormat* reference);
    void ReleaseFormats();

    std::vector<WindowSwitcherEntry> entries;
    int32_t selected = 0;
    std::wstring hint;
    D2D1_RECT_F area{};
    D2D1_RECT_F panel{};
    // One per entry; empty for entries in rows that are not shown.
    std::vector<D2D1_RECT_F> cells;
    float scale = 1.0f;
    bool open = false;
    std::array<Microsoft::WRL::ComPtr<IDWriteTextFormat>, kFormatCount> formats;
    // The overlay scale times the text scale the formats were made for.
    float formatScale = 0.0f;
};

}  // namespace quorl::ui
