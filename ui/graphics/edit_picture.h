#pragma once

// Pictures of system-drawn child EDITs whose own painting reaches no pixels (edit_paint_probe.h),
// drawn by their window's frame at each EDIT's rectangle. An EDIT is pictured (its background erase,
// its WM_PRINTCLIENT painting and its caret) only after a message that may change what it shows
// noted it, and only by the next frame of a window that draws such pictures. Neither a frame nor a
// paint ever marks an EDIT changed, and taking a picture notes nothing, so pictures and frames
// cannot drive each other round.
//
// Everything here runs on the UI thread that owns the EDITs and draws their window's frames.

#include <windows.h>
#include <d2d1_1.h>

#include <cstdint>

namespace quorl::ui {

// After (or before) a message that may change what a system-drawn EDIT shows: its text, selection,
// caret, focus, size, font, enabled state or its showing. When its painting may be lost and its
// parent is a window that draws such pictures, the EDIT is marked changed; the first mark since the
// last picture invalidates the parent's area under the EDIT (not the EDIT), unless a frame of it is
// being made, which pictures it anyway.
void NoteEditLookChanged(HWND edit);

// Held by a frame from the placing of its EDITs to their picturing: what the EDITs do meanwhile is
// pictured by that frame and asks for no other.
class EditPictureFrame {
public:
    EditPictureFrame();
    ~EditPictureFrame();
    EditPictureFrame(const EditPictureFrame&) = delete;
    EditPictureFrame& operator=(const EditPictureFrame&) = delete;

private:
    bool outer_;
};

// In a frame of `window`, after its EDITs were placed: from then on the window draws pictures of its
// EDITs. Where the painting is measured to reach nothing, every child EDIT of it marked changed is
// pictured again (a hidden one loses its picture); where it reaches pixels, the window's pictures
// are dropped; while it is not measured, the marks wait.
void RefreshChangedEditPictures(HWND window);

// Inside the frame's drawing, after the window's content: each kept picture of a shown child EDIT
// of `window`, at the EDIT's client rectangle in the window's client pixels. `generation` names the
// device context, whose bitmaps are made again when it changes.
void DrawEditPictures(ID2D1DeviceContext* context, uint64_t generation, HWND window);

// The EDIT is going away, or is drawn otherwise from now on: its picture is dropped.
void ForgetEditPicture(HWND edit);

}  // namespace quorl::ui
