#pragma once

// The pointer over the details pane's preview: a press that becomes a click when it is let go where
// it began, or a drag once it leaves the system's drag rectangle around the press point. A drag
// pans a zoomed picture by the pointer's movement and scrolls a document by its vertical movement.
// The pan and scroll belong to the preview the details pane draws. UI thread only.

#include <cstdint>
#include <functional>

namespace quorl::ui {

struct DetailsPreviewPointer {
    // What the preview shows, as its drawing sets it: the picture's zoom (1 fits the box, more is
    // zoomed in) and whether it shows a document (a listing) instead of a picture.
    float zoom = 1.0f;
    bool document = false;
    // How far a zoomed picture is moved from its centre, and how far the document is scrolled down,
    // in client pixels.
    float pan_x = 0.0f;
    float pan_y = 0.0f;
    float scroll_y = 0.0f;
    // The pointer is over the preview.
    bool hovered = false;
    // A press waits to become a click or a drag; the press has become a drag.
    bool pending = false;
    bool dragging = false;
    // Where the press began and where the pointer was last seen during it.
    float press_x = 0.0f;
    float press_y = 0.0f;
    float last_x = 0.0f;
    float last_y = 0.0f;
    // The document view's answer to a click at a client point; none while no view takes clicks.
    std::function<void(float x, float y)> click;

    // A press at the point while `shown` says a preview is drawn: remembered, and pending; false
    // (nothing changes) without a preview.
    bool BeginPress(bool shown, float x, float y);
    // The pointer now over the preview or not; true when that changed.
    bool Hover(bool over);
    // The pointer moved to the point with the button held: the press becomes a drag once the point
    // lies outside the drag rectangle (`dragWidth` by `dragHeight`, centred on the press point);
    // while dragging, the preview pans or scrolls by the movement since the last point.
    void Drag(float x, float y, int32_t dragWidth, int32_t dragHeight);
    // The same with the system's drag rectangle (SM_CXDRAG by SM_CYDRAG).
    void Drag(float x, float y);
    // The press let go at the point without a drag: the document view acts on it.
    void Click(float x, float y);
    // Forgets the press and any drag.
    void EndPress();
};

}  // namespace quorl::ui
