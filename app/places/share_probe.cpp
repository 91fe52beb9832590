/*
 * Connects to network shares on detached threads and keeps a process-wide book so that a share is
 * not tried twice at once. StartNetworkShareConnect reduces the path to its root, claims the
 * root's lower-case key under the lock and starts the thread. The thread makes the slow call
 * without the lock, then releases the key, notes the time of a success and posts the result.
 */
#include "app/places/share_probe.h"

#include <winnetwk.h>

#include <atomic>
#include <cwctype>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "app/places/share_connect.h"
#include "common/owned_payload.h"

namespace quorl {

namespace {

// A share that has just been connected answers the next listing; another prompt right after the
// first would only ask the user again.
constexpr uint64_t kShareQuietMs = 15000;

// The mutex guards both containers. A key is in `connecting` from the claim in
// StartNetworkShareConnect until its thread has its answer or fails to start.
struct ShareConnectBook {
    std::mutex mutex;
    std::unordered_set<std::wstring> connecting;
    // GetTickCount64 of the last connection that succeeded, per share key.
    std::unordered_map<std::wstring, uint64_t> lastConnected;
};

// Each connection thread holds the book too, so that one finishing while the process ends still
// finds it.
const std::shared_ptr<ShareConnectBook>& ShareConnectBookOfProcess() {
    static const std::shared_ptr<ShareConnectBook> book = std::make_shared<ShareConnectBook>();
    return book;
}

// Only the key is folded, so "\\SRV\Docs" and "\\srv\docs" share one entry while the connection
// and its result keep the caller's letter case.
std::wstring ShareKeyOf(const std::wstring& share_root) {
    std::wstring key = share_root;
    for (wchar_t& c : key) c = static_cast<wchar_t>(std::towlower(c));
    return key;
}

uint32_t SystemShareConnect(HWND owner, const std::wstring& share_root) {
    // lpRemoteName takes a pointer to non-const text, hence the local copy, which outlives the
    // call.
    std::wstring remote = share_root;
    NETRESOURCEW resource{};
    resource.dwType = RESOURCETYPE_DISK;
    resource.lpRemoteName = remote.data();
    return WNetAddConnection3W(owner, &resource, nullptr, nullptr, CONNECT_INTERACTIVE);
}

std::atomic<ShareConnectCall> g_share_connect{&SystemShareConnect};

uint64_t SystemShareClock() { return GetTickCount64(); }

std::atomic<ShareConnectClock> g_share_clock{&SystemShareClock};

void ConnectNetworkShareThread(std::shared_ptr<ShareConnectBook> book, std::wstring share_root, std::wstring key,
                               UINT message, HWND notify, HWND owner, ShareConnectCall connect) {
    // The owner may have been destroyed since the start; the prompt then opens without one.
    const uint32_t error = connect(IsWindow(owner) ? owner : nullptr, share_root);
    {
        // The key goes and the success time comes under one lock, so no second start slips in
        // between. Both precede the post, so a handler of the message no longer finds this
        // connection pending.
        const std::lock_guard<std::mutex> lock(book->mutex);
        book->connecting.erase(key);
        if (error == 0) book->lastConnected[key] = g_share_clock.load()();
    }
    auto result = std::make_unique<ShareConnectResult>();
    result->share_root = std::move(share_root);
    result->error = error;
    if (IsWindow(notify)) PostOwnedPayload(notify, message, std::move(result));
}

}  // namespace

ShareConnectCall ReplaceShareConnectCall(ShareConnectCall call) {
    return g_share_connect.exchange(call != nullptr ? call : &SystemShareConnect);
}

ShareConnectClock ReplaceShareConnectClock(ShareConnectClock clock) {
    return g_share_clock.exchange(clock != nullptr ? clock : &SystemShareClock);
}

bool StartNetworkShareConnect(HWND owner, HWND notify, UINT message, const std::wstring& path) {
    std::wstring share_root = ShareRootOf(path);
    if (share_root.empty() || notify == nullptr) return false;
    std::wstring key = ShareKeyOf(share_root);
    const std::shared_ptr<ShareConnectBook>& shared = ShareConnectBookOfProcess();
    ShareConnectBook& book = *shared;
    {
        const std::lock_guard<std::mutex> lock(book.mutex);
        const auto last = book.lastConnected.find(key);
        // With a success at 10000, a start at 24999 is refused (14999 ms) and one at 25000 goes
        // through.
        if (last != book.lastConnected.end() && g_share_clock.load()() - last->second < kShareQuietMs) return false;
        // The insert tests and claims in one step; a key already present means a connection is
        // running.
        if (!book.connecting.insert(key).second) return false;
    }
    try {
        std::thread(ConnectNetworkShareThread, shared, std::move(share_root), key, message, notify, owner,
                    g_share_connect.load())
            .detach();
    } catch (const std::system_error&) {
        // Without a thread nobody else would release the key, and the share would stay pending for
        // good.
        const std::lock_guard<std::mutex> lock(book.mutex);
        book.connecting.erase(key);
        return false;
    }
    return true;
}

bool IsShareConnectPending(const std::wstring& path) {
    const std::wstring share_root = ShareRootOf(path);
    if (share_root.empty()) return false;
    ShareConnectBook& book = *ShareConnectBookOfProcess();
    const std::lock_guard<std::mutex> lock(book.mutex);
    return book.connecting.count(ShareKeyOf(share_root)) != 0;
}

}  // namespace quorl
