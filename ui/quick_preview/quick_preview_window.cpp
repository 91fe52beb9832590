#include "ui/quick_preview/quick_preview_window.h"

#include <utility>

#include "core/ui_language.h"

namespace quorl::ui {

namespace {

constexpr int32_t kQuickPreviewTitle = 1039;

bool RegisterQuickPreviewClass(HINSTANCE instance) {
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof(existing);
    if (GetClassInfoExW(instance, kQuickPreviewClass, &existing)) return true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kQuickPreviewClass;
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

bool QuickPreviewWindow::Create(HWND owner, UINT navigate_message, UINT type_ahead_message, UINT command_message) {
    if (window.Get() != nullptr && IsWindow(window.Get())) return true;
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!RegisterQuickPreviewClass(instance)) return false;
    // A tool window owned by the main window: it stays above its owner and out of the taskbar.
    const HWND made = CreateWindowExW(WS_EX_TOOLWINDOW, kQuickPreviewClass, LocalizedString(kQuickPreviewTitle).c_str(),
                                      WS_POPUP | WS_CLIPCHILDREN, 0, 0, 640, 480, owner, nullptr, instance, nullptr);
    if (made == nullptr) return false;
    window.Adopt(made);
    owner_ = owner;
    navigateMessage_ = navigate_message;
    typeAheadMessage_ = type_ahead_message;
    commandMessage_ = command_message;
    return true;
}

void QuickPreviewWindow::Close() {
    // Commands queued for the item shown until now must not act once it is gone.
    queued_.clear();
    if (IsOpen()) ShowWindow(window.Get(), SW_HIDE);
}

void QuickPreviewWindow::Open(const QuickPreviewItem& item, bool dark, WindowEffect effect, bool plain_rendering,
                              std::optional<POINT> origin) {
    const HWND shown = window.Get();
    if (shown == nullptr || !IsWindow(shown)) return;
    // The zoom out of the origin comes with the drawing of the item; until then the window opens
    // where it stands.
    (void)origin;
    dark_ = dark;
    effect_ = effect;
    plainRendering_ = plain_rendering;
    SetItem(item);
    ShowWindow(shown, SW_SHOWNOACTIVATE);
}

void QuickPreviewWindow::SetItem(const QuickPreviewItem& item) {
    // Commands queued for the item shown until now must not act on the next one.
    if (item.path != item_.path) queued_.clear();
    item_ = item;
    starred_ = item.starred;
}

bool QuickPreviewWindow::QueueCommand(QueuedPreviewCommand command) {
    if (owner_ == nullptr || commandMessage_ == 0 || command.kind == 0 || command.path.empty()) return false;
    if (queued_.size() >= kMaxQueuedCommands) return false;
    uint64_t key = lastKey_;
    do {
        ++key;
    } while (key == 0 || queued_.count(key) != 0);
    lastKey_ = key;
    const int32_t kind = command.kind;
    queued_.emplace(key, std::move(command));
    if (!PostMessageW(owner_, commandMessage_, static_cast<WPARAM>(kind), static_cast<LPARAM>(key))) {
        queued_.erase(key);
        return false;
    }
    return true;
}

bool QuickPreviewWindow::TakeQueuedCommand(uint64_t key, QueuedPreviewCommand& out) {
    const auto found = queued_.find(key);
    if (found == queued_.end()) return false;
    out = std::move(found->second);
    queued_.erase(found);
    return true;
}

}  // namespace quorl::ui
