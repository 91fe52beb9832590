#pragma once

// A file command that the quick preview hands to its owner window: the preview does not carry
// file work out itself, it queues this record and posts the owner the record's key.

#include <cstdint>
#include <string>

namespace quorl {

namespace ui {

// The commands the preview queues, by the number a record carries.
enum class PreviewItemCommand : int32_t {
    Open = 1,
    Cut = 2,
    Copy = 3,
    CopyPath = 4,
    Star = 5,
    Rename = 6,
    Delete = 7,
    Properties = 8,
    // The offers of the media and the image enhancement packs.
    InstallMediaPack = 9,
    InstallImagePack = 10,
};

}  // namespace ui

struct QueuedPreviewCommand {
    // A ui::PreviewItemCommand number.
    int32_t kind = 0;
    // The item's full path and its name.
    std::wstring path;
    std::wstring name;
    // Its Win32 file attributes, last-write time (FILETIME) and size in bytes, and whether it was
    // starred when the command was queued.
    uint32_t attributes = 0;
    uint64_t lastWrite = 0;
    uint64_t size = 0;
    bool starred = false;
    // Cut, rename and delete are refused for the item (a Recycle Bin row, a read-only view).
    bool notModifiable = false;
    // Shift was held: a delete goes past the Recycle Bin.
    bool permanent = false;
    // The item is not a row of the owner's active pane (an entry of a previewed folder).
    bool outsidePane = false;
};

}  // namespace quorl
