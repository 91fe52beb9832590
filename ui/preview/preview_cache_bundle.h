#pragma once

// The icon and preview caches of a process, which the renderers of all main windows share; the folder
// picker makes a bundle of its own. Declaration order is the order of construction; destruction runs
// in reverse, each cache stopping its own worker and host process.

#include "core/bounded_join.h"
#include "ui/preview/folder_thumbnail_client.h"
#include "ui/preview/icon_caches.h"
#include "ui/preview/preview_client.h"

namespace quorl::ui {

struct PreviewCacheBundle {
    PreviewCacheBundle() = default;
    PreviewCacheBundle(const PreviewCacheBundle&) = delete;
    PreviewCacheBundle& operator=(const PreviewCacheBundle&) = delete;

    // Stops every cache's worker and host process, in member order, when the last main window goes;
    // the caches stay usable and start again when asked. The shell icon worker is waited for within
    // its bound only, since it may be inside a shell query on a share.
    void Shutdown() {
        shellIcons.StopWithin(diag::kWorkerCloseBoundMs);
        fileTypeIcons.Stop();
        thumbnails.Shutdown();
        folderThumbnails.Shutdown();
        previews.Shutdown();
        hoverPreviews.Shutdown();
    }

    ShellIconCache shellIcons;
    FileTypeIconCache fileTypeIcons;
    // Thumbnails of list rows: 96 MiB, 1024 entries.
    preview::PreviewClient thumbnails{0x6000000, 1024};
    FolderThumbnailClient folderThumbnails;
    // The details pane: 48 MiB, 24 entries.
    preview::PreviewClient previews{0x3000000, 24};
    // The hover card: 32 MiB, 24 entries.
    preview::PreviewClient hoverPreviews{0x2000000, 24};
};

}  // namespace quorl::ui
