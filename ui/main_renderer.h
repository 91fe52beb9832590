#pragma once

// The drawing object of a main window. It binds the shared renderer services at construction and
// makes its device resources only when it draws.

#include <wrl/client.h>

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "ui/compositor.h"
#include "ui/d2d1_declarations.h"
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

    // The sidebar's colour icons (ui/themed_svg.h): the compositor's device context as an SVG-capable
    // one, taken on first need; the documents made so far by resource id; the ids for which no document
    // could be made, not tried again. Discarding the device resources empties all three.
    Microsoft::WRL::ComPtr<ID2D1DeviceContext5> svgContext;
    std::unordered_map<uint32_t, Microsoft::WRL::ComPtr<ID2D1SvgDocument>> svgDocuments;
    std::unordered_set<uint32_t> failedSvgIcons;
};

}  // namespace quorl::ui
