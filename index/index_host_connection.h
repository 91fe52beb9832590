#pragma once

// The client of the index host's pipe, one per process. Built idle: no pipe, no threads; it
// connects only when the first main window starts it. While it is not connected no query is sent
// and no status arrives, so the index-backed searches wait for an answer that does not come.

#include <windows.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/unique_handle.h"
#include "index/name_search_request.h"

namespace quorl::index {

inline constexpr wchar_t kIndexHostPipeName[] = L"\\\\.\\pipe\\QuorlIndex";
// Shown until the connection reports a state of its own.
inline constexpr wchar_t kIndexNotConnectedText[] = L"索引未连接";

// Flag bits of an indexed volume.
inline constexpr uint32_t kVolumeInfoRead = 1u << 0;
inline constexpr uint32_t kVolumeNtfs = 1u << 1;
inline constexpr uint32_t kVolumeIndexEnabled = 1u << 2;

// One volume as the index host's status reply describes it.
struct IndexedVolume {
    std::wstring rootPath;
    uint32_t flags = 0;
    uint64_t fileCount = 0;
    uint64_t folderCount = 0;
};

class IndexHostConnection {
public:
    IndexHostConnection() = default;
    // Stops: the reader and writer must not outlive the record they read.
    ~IndexHostConnection();
    IndexHostConnection(const IndexHostConnection&) = delete;
    IndexHostConnection& operator=(const IndexHostConnection&) = delete;

    // Cancels pending I/O, closes the pipe and joins the reader and writer. Safe when idle. The
    // scope of the last status reply is forgotten with the connection.
    void Stop();

    // Registers a file-name query for the writer to send. False while the connection is not up
    // (always, until the connection can be started): the query is not kept, and no answer will
    // arrive for it.
    bool SubmitQuery(const NameSearchRequest& request, uint64_t queryId);

    // Copies the volumes and the excluded folders of the last status reply; false while not
    // connected or before the first status reply.
    bool IndexedScope(std::vector<IndexedVolume>& volumes, std::vector<std::wstring>& excludedPaths) const;
    // Records the scope of a status reply; the reader calls it for every reply.
    void StoreIndexedScope(std::vector<IndexedVolume> volumes, std::vector<std::wstring> excludedPaths);

    std::wstring pipeName = kIndexHostPipeName;
    std::wstring statusText = kIndexNotConnectedText;
    common::UniqueFile pipe;
    std::thread reader;
    std::thread writer;

private:
    mutable std::mutex mutex_;
    bool hasScope_ = false;
    std::vector<IndexedVolume> volumes_;
    std::vector<std::wstring> excludedPaths_;
};

}  // namespace quorl::index
