#pragma once

// The quick-preview window of a main window. Built without a window, with its own compositor and
// its own preview client; the window is created on first use.
//
// The file commands of the preview (open, cut, copy, delete, …) are carried out by the owner: the
// preview queues a record under a fresh key and posts the owner its command message with the
// command in wParam and the key in lParam; the owner's handler takes the record back by that key.
// A message that arrives after the queue was cleared finds nothing and does nothing. UI thread
// only; the owner runs on the same thread, so the queue needs no lock.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <map>

#include "common/owned_window.h"
#include "ui/graphics/compositor.h"
#include "ui/preview/preview_client.h"
#include "ui/quick_preview/queued_preview_command.h"
#include "ui/quick_preview/quick_preview_surface.h"

namespace quorl::ui {

inline constexpr wchar_t kQuickPreviewClass[] = L"Quorl.QuickPreview";

class QuickPreviewWindow final : public QuickPreviewSurface {
public:
    // At most this many commands wait for the owner; further ones are dropped.
    static constexpr size_t kMaxQueuedCommands = 32;

    QuickPreviewWindow() = default;
    QuickPreviewWindow(const QuickPreviewWindow&) = delete;
    QuickPreviewWindow& operator=(const QuickPreviewWindow&) = delete;

    // Registers the class and creates the hidden window owned by `owner`, once, with the messages
    // it posts to the owner: navigate (a step), open, and queued command. True when the window
    // exists.
    bool Create(HWND owner, UINT navigate_message, UINT type_ahead_message, UINT command_message) override;

    // Whether the preview window exists and is shown.
    bool IsOpen() const override {
        const HWND shown = window.Get();
        return shown != nullptr && IsWindow(shown) && IsWindowVisible(shown);
    }
    // Hides an open preview and drops the commands still queued; the window stays made for its
    // next use.
    void Close() override;

    // Takes the item and shows the window without taking the focus from its owner; nothing before
    // Create. The item's contents are not drawn yet: the window shows an empty frame.
    void Open(const QuickPreviewItem& item, bool dark, WindowEffect effect, bool plain_rendering,
              std::optional<POINT> origin) override;
    // Takes the item as the one shown, with its starred mark.
    void SetItem(const QuickPreviewItem& item) override;
    const QuickPreviewItem& CurrentItem() const override { return item_; }

    // Queues a command for the owner and posts the owner the command message (wParam the command,
    // lParam the key). Nothing without an owner or its message, for command 0, for an empty path or
    // while kMaxQueuedCommands wait; a post that fails takes the record out again. True when posted.
    bool QueueCommand(QueuedPreviewCommand command);
    // Moves the record queued under `key` out of the queue; false for a key it does not hold.
    bool TakeQueuedCommand(uint64_t key, QueuedPreviewCommand& out);
    size_t QueuedCommandCount() const { return queued_.size(); }

    // The starred mark of the shown item, set by the owner after it starred or unstarred it.
    void SetStarred(bool on) override {
        starred_ = on;
        item_.starred = on;
    }
    bool Starred() const { return starred_; }

    // 48 MiB and 192 entries: paging through a folder keeps its neighbours at hand.
    preview::PreviewClient previews{0x3000000, 192};
    Compositor compositor;
    // Declared last, so the window goes before the compositor and client it draws with.
    OwnedWindow window;

private:
    HWND owner_ = nullptr;
    UINT navigateMessage_ = 0;
    UINT typeAheadMessage_ = 0;
    UINT commandMessage_ = 0;
    std::map<uint64_t, QueuedPreviewCommand> queued_;
    uint64_t lastKey_ = 0;
    bool starred_ = false;
    QuickPreviewItem item_;
    bool dark_ = false;
    WindowEffect effect_ = WindowEffect::None;
    bool plainRendering_ = false;
};

}  // namespace quorl::ui
