#pragma once

// The client of a preview host process: thumbnails and previews are made out of process and kept
// in a bounded cache. Built with its cache limits, no host process and no worker.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "common/unique_handle.h"

namespace quorl::preview {

class PreviewClient {
public:
    PreviewClient(uint64_t cache_bytes, uint32_t cache_entries)
        : cacheBytes(cache_bytes), cacheEntries(cache_entries) {}
    // Stops and joins the worker and ends the host process.
    ~PreviewClient() { Shutdown(); }
    PreviewClient(const PreviewClient&) = delete;
    PreviewClient& operator=(const PreviewClient&) = delete;

    // Like the destructor, but the client stays usable and starts again on the next request.
    void Shutdown();

    const uint64_t cacheBytes;
    const uint32_t cacheEntries;
    std::atomic<bool> stop{false};
    std::thread worker;
    common::UniqueKernelHandle hostProcess;
};

}  // namespace quorl::preview
