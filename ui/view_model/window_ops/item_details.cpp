#include "ui/view_model/window_ops/item_details.h"

#include <objbase.h>
#include <shellapi.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include "app/window/app_messages.h"
#include "app/places/drive_properties.h"
#include "common/critical_errors.h"
#include "common/owned_payload.h"
#include "common/path_text.h"

namespace quorl {

std::unique_ptr<ItemDetails> ReadItemDetails(const std::wstring& path) {
    auto details = std::make_unique<ItemDetails>();
    details->path = path;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        details->has_times = true;
        details->created = data.ftCreationTime;
        details->modified = data.ftLastWriteTime;
        details->accessed = data.ftLastAccessTime;
    }
    const std::wstring display = StripLongPathPrefix(path);
    SHFILEINFOW info{};
    if (SHGetFileInfoW(display.c_str(), 0, &info, sizeof(info), SHGFI_TYPENAME) != 0 && info.szTypeName[0] != L'\0') {
        details->type_name = info.szTypeName;
    }
    details->properties = ReadAccessAndVolumeDetails(path);
    return details;
}

ItemDetailsWorker::ItemDetailsWorker(Reader reader) : reader_(std::move(reader)) {}

ItemDetailsWorker::~ItemDetailsWorker() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

ItemDetailsWorker& ItemDetailsWorker::Process() {
    // Deliberately never freed: a worker destroyed at exit would have to join a thread that may be
    // inside the shell, and a joinable thread left in a destroyed std::thread ends the process with
    // std::terminate. The process's end takes the thread with it.
    static ItemDetailsWorker* const worker = new ItemDetailsWorker();
    return *worker;
}

void ItemDetailsWorker::Submit(HWND target_window, const std::wstring& path) {
    if (target_window == nullptr || path.empty()) return;
    {
        std::lock_guard lock(mutex_);
        const auto same_window = std::find_if(pending_.begin(), pending_.end(),
                                              [target_window](const PendingRequest& r) { return r.window == target_window; });
        if (same_window != pending_.end()) {
            same_window->path = path;
        } else {
            pending_.push_back(PendingRequest{target_window, path});
        }
        if (!thread_.joinable()) {
            try {
                thread_ = std::thread([this] { Run(); });
            } catch (const std::system_error&) {
                // The request stays pending for the thread that the next request starts.
            }
        }
    }
    wake_.notify_one();
}

bool ItemDetailsWorker::Running() {
    std::lock_guard lock(mutex_);
    return thread_.joinable();
}

void ItemDetailsWorker::Run() {
    // Details of an item on an empty card reader or disc drive fail at once instead of asking for
    // a disk.
    common::SilenceCriticalErrorsForThread();
    // The shell's type names need COM on this thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    for (;;) {
        HWND target = nullptr;
        std::wstring path;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return !pending_.empty() || stop_; });
            if (stop_) break;
            target = pending_.front().window;
            path = std::move(pending_.front().path);
            pending_.pop_front();
        }
        std::unique_ptr<ItemDetails> details = reader_ ? reader_(path) : nullptr;
        if (!details) continue;
        // A failed post (the window is gone) frees the payload.
        PostOwnedPayload(target, AppMessage::ItemDetailsReady, std::move(details));
    }
    if (SUCCEEDED(com)) CoUninitialize();
}

void RequestItemDetails(HWND target_window, const std::wstring& path) {
    ItemDetailsWorker::Process().Submit(target_window, path);
}

}  // namespace quorl
