#pragma once

// The icon and preview services that the renderers of all main windows share. Declaration order
// is the order of construction; destruction runs in reverse, each service stopping its own worker
// and host process.

#include "ui/preview_client.h"
#include "ui/folder_thumbnail_client.h"
#include "ui/icon_caches.h"

namespace quorl::ui {

struct RendererServices {
    RendererServices() = default;
    RendererServices(const RendererServices&) = delete;
    RendererServices& operator=(const RendererServices&) = delete;

    ShellIconCache shellIcons;
    FileTypeIconCache fileTypeIcons;
    // Thumbnails of list rows: 96 MiB, 1024 entries.
    preview::PreviewClient thumbnails{0x6000000, 1024};
    FolderThumbnailClient folderThumbnails;
    // 48 MiB, 24 entries.
    preview::PreviewClient previews{0x3000000, 24};
    // The hover card: 32 MiB, 24 entries.
    preview::PreviewClient hoverPreviews{0x2000000, 24};
};

}  // namespace quorl::ui
