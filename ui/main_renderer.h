#pragma once

// The drawing object of a main window. It binds the shared renderer services at construction and
// makes its device resources only when it draws.

#include <cstdint>

#include "ui/compositor.h"
#include "ui/renderer_services.h"
#include "ui/window_material.h"

namespace quorl::ui {

class MainRenderer {
public:
    explicit MainRenderer(RendererServices& services)
        : shellIcons(services.shellIcons),
          fileTypeIcons(services.fileTypeIcons),
          thumbnails(services.thumbnails),
          folderThumbnails(services.folderThumbnails),
          previews(services.previews),
          hoverPreviews(services.hoverPreviews) {}
    MainRenderer(const MainRenderer&) = delete;
    MainRenderer& operator=(const MainRenderer&) = delete;

    ShellIconCache& shellIcons;
    FileTypeIconCache& fileTypeIcons;
    preview::PreviewClient& thumbnails;
    FolderThumbnailClient& folderThumbnails;
    preview::PreviewClient& previews;
    preview::PreviewClient& hoverPreviews;
    // Whether anything the renderer draws is still moving at `now` (GetTickCount64), so that the
    // window's frame clock keeps painting. Nothing it draws animates yet.
    bool NeedsAnimationFrames(uint64_t now) const {
        (void)now;
        return false;
    }

    // The window's compositor; null until window creation binds it.
    Compositor* compositor = nullptr;

    // The window's background image with the material made from it, drawn behind the content.
    WindowMaterial windowMaterial;
};

}  // namespace quorl::ui
