#pragma once

// The item-details worker: the file times, the shell's type name and the property texts of the
// item that a details panel shows, read on one thread of the process and posted to the window that
// asked as ItemDetailsReady (WM_APP+47) with an owned payload.

#include <windows.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/places/drive_properties.h"

namespace quorl {

// The payload of ItemDetailsReady.
struct ItemDetails {
    std::wstring path;
    bool has_times = false;
    FILETIME created{};
    FILETIME modified{};
    FILETIME accessed{};
    // Empty when the shell knows no type name.
    std::wstring type_name;
    // Owner, rights and volume texts.
    AccessAndVolumeDetails properties;
};

// Reads the details of one path: the attribute times, the type name of the display form of the path
// (without its "\\?\" prefix) and the owner, rights and volume texts. A path whose attributes or
// type cannot be read still gives a record, with `has_times` false and an empty type name. COM must
// be initialised on the calling thread.
std::unique_ptr<ItemDetails> ReadItemDetails(const std::wstring& path);

class ItemDetailsWorker {
public:
    using Reader = std::function<std::unique_ptr<ItemDetails>(const std::wstring& path)>;

    explicit ItemDetailsWorker(Reader reader = ReadItemDetails);
    // Only workers made for a purpose of their own are destroyed (the process's worker never is):
    // the thread is told to end and joined.
    ~ItemDetailsWorker();
    ItemDetailsWorker(const ItemDetailsWorker&) = delete;
    ItemDetailsWorker& operator=(const ItemDetailsWorker&) = delete;

    // The worker of the process, made by the first call and never destroyed, so that its thread is
    // never left joinable in a destructor at exit.
    static ItemDetailsWorker& Process();

    // Replaces the window's pending request with this one (the latest request of a window wins)
    // and wakes the thread, starting it on first use. Each window keeps a request of its own, so
    // one window's request is never lost when another asks; the windows are answered in the order
    // their requests first waited. Ignored for a null window or an empty path. A thread that cannot
    // be started leaves the request pending and throws nothing; the next request starts it again.
    void Submit(HWND target_window, const std::wstring& path);

    // Whether the thread runs (tests).
    bool Running();

private:
    void Run();

    Reader reader_;
    std::mutex mutex_;
    std::condition_variable wake_;
    // The waiting requests, one per window, in the order they first waited.
    struct PendingRequest {
        HWND window = nullptr;
        std::wstring path;
    };
    std::deque<PendingRequest> pending_;
    bool stop_ = false;
    std::thread thread_;
};

// The details request of a details panel, through the process's worker.
void RequestItemDetails(HWND target_window, const std::wstring& path);

}  // namespace quorl
