#pragma once

// Thumbnails of folders (a preview of their first images), made through a preview client of its
// own. Built without requests and without a host process.

#include <cstdint>

#include "ui/preview_client.h"

namespace quorl::ui {

class FolderThumbnailClient {
public:
    FolderThumbnailClient() = default;
    FolderThumbnailClient(const FolderThumbnailClient&) = delete;
    FolderThumbnailClient& operator=(const FolderThumbnailClient&) = delete;

    // Ends its preview client's worker and host process; the client stays usable.
    void Shutdown() { previews.Shutdown(); }

    // A folder thumbnail is a small picture; a handful of folders' worth of pictures is enough.
    preview::PreviewClient previews{0x1000000, 64};
};

}  // namespace quorl::ui
