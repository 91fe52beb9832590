/*
 * Holds one process-wide observer in an atomic pointer and passes accesses to remote paths on to
 * it.
 */
#include "app/panes/network_access.h"

#include <atomic>

#include "fs/drive_type.h"

namespace quorl {

namespace {

std::atomic<NetworkAccessObserver> g_observer{nullptr};

}  // namespace

NetworkAccessObserver ReplaceNetworkAccessObserver(NetworkAccessObserver observer) {
    return g_observer.exchange(observer);
}

void AnnounceNetworkAccess(NetworkAccess access, const std::wstring& path) {
    // Loaded once, so a replacement on another thread cannot turn the checked pointer null before
    // the call.
    const NetworkAccessObserver observer = g_observer.load();
    if (observer == nullptr || !fs::IsRemotePath(path)) return;
    observer(access, path);
}

}  // namespace quorl
