#pragma once

// Thumbnails of folders in the large-icon views (one preview of their contents, or a stack of three),
// made through a preview client of its own. An entry lives while its folder is drawn: every frame
// starts by marking all entries unseen and ends by dropping those that were not drawn.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "ui/preview/preview_client.h"

namespace quorl::ui {

struct FolderThumbnailEntry {
    // GetTickCount64 when the entry was made or last reset.
    uint64_t firstSeen = 0;
    // The caller's generation of the folder; a new one resets the entry.
    uint64_t generation = 0;
    // Drawn in the current frame.
    bool seen = false;
    // The next request regenerates the picture instead of taking the host's cached one.
    bool refresh = false;
    bool requested = false;
    bool inFlight = false;
    // The budget check refused a request; cleared when the entries change.
    bool overBudget = false;
    uint64_t byteEstimate = 0;
};

class FolderThumbnailClient {
public:
    FolderThumbnailClient() { client.lowPriorityHost.store(true); }
    FolderThumbnailClient(const FolderThumbnailClient&) = delete;
    FolderThumbnailClient& operator=(const FolderThumbnailClient&) = delete;

    // Marks every entry as not drawn in this frame.
    void BeginFrame();
    // Drops the entries that were not drawn in this frame; once the set changed, the others may ask
    // again (their budget refusals are forgotten, and entries without an answer are requested anew).
    void EndFrame();
    // Forgets every entry and ends the client's worker and host; both stay usable.
    void Shutdown();

    // Draws the thumbnail of the folder at `path` into `rect` with the opacity, answering like
    // PreviewClient::DrawThumbnail; `single` asks for one picture of the folder, otherwise a stack of
    // its contents. 4 without a device context, for an empty path or a pixel size below 24. The host
    // does not make folder pictures yet, so every folder answers 4.
    int DrawFolderThumbnail(ID2D1DeviceContext* dc, const D2D1_RECT_F& rect, std::wstring_view path,
                            uint32_t attributes, int32_t pixelSize, uint64_t generation, uint64_t modified,
                            uint64_t size, float opacity, bool flag, D2D1_RECT_F* covered, bool single);

    // Set when an entry was added, reset or removed during the frame.
    bool changed = false;
    // 16 MiB and 128 pictures.
    preview::PreviewClient client{0x1000000, 128};
    // By cache key; touched only on the UI thread.
    std::unordered_map<std::wstring, FolderThumbnailEntry> entries;
};

}  // namespace quorl::ui
