#pragma once

// The side of the quick-preview window that the owner's commands drive: open it for an item,
// switch it to another, mark its star, close it. The window implements it; the commands reach it
// only through this, so they can run against another implementation.

#include <windows.h>

#include <optional>

#include "ui/graphics/window_material.h"
#include "ui/quick_preview/quick_preview_item.h"

namespace quorl::ui {

class QuickPreviewSurface {
public:
    virtual ~QuickPreviewSurface() = default;

    // Whether the preview is shown (and not on its way out).
    virtual bool IsOpen() const = 0;
    virtual void Close() = 0;
    // Makes the window once, owned by `owner`, with the messages it posts back: a navigation step,
    // a typed character and a queued command. True when the window exists.
    virtual bool Create(HWND owner, UINT navigate_message, UINT type_ahead_message, UINT command_message) = 0;
    // Shows the item, in the owner's theme, backdrop effect and rendering mode, growing out of
    // `origin` (screen coordinates) when there is one.
    virtual void Open(const QuickPreviewItem& item, bool dark, WindowEffect effect, bool plain_rendering,
                      std::optional<POINT> origin) = 0;
    // Switches an open preview to another item, or reloads the same one.
    virtual void SetItem(const QuickPreviewItem& item) = 0;
    // The item shown last.
    virtual const QuickPreviewItem& CurrentItem() const = 0;
    // Marks the shown item starred or not, keeping its view.
    virtual void SetStarred(bool on) = 0;
};

}  // namespace quorl::ui
