#pragma once

// The in-window popup list of the Sort and Group buttons. Until the list is built it is always closed:
// nothing to draw and no frames to ask for.

#include <d2d1_1.h>
#include <dwrite.h>

namespace quorl::ui {

struct Theme;

class PopupList {
public:
    bool OpenOrClosing() const { return open || closing; }
    // 0 closed .. 1 open.
    float openProgress = 0.0f;
    // The sort panel, else the group panel.
    bool sortPanel = false;
    bool open = false;
    bool closing = false;

    // Draws nothing while the list is closed.
    void Draw(ID2D1DeviceContext* dc, IDWriteFactory* factory, IDWriteTextFormat* format, const Theme& theme) const {
        (void)dc, (void)factory, (void)format, (void)theme;
    }
    bool WantsFrames() const { return false; }
};

}  // namespace quorl::ui
