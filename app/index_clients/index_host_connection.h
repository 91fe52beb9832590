#pragma once

// The client of the index host's pipe, one per process. Built idle: no pipe, no threads; it
// connects only when the first main window starts it. While it is not connected no query is sent
// and no status arrives, so the index-backed searches wait for an answer that does not come.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/unique_handle.h"
#include "index/query/folder_search_request.h"
#include "app/index_clients/volume_info.h"

namespace quorl::index {

inline constexpr wchar_t kIndexHostPipeName[] = L"\\\\.\\pipe\\QuorlIndex";
// Shown until the connection reports a state of its own.
inline constexpr wchar_t kIndexNotConnectedText[] = L"索引未连接";

// What the index host's last status reply said, as the connection keeps it.
struct IndexHostStatusReply {
    // The reply's first 32-bit value: not 0 when the reply carried the index configuration.
    uint32_t configuration = 0;
    // The host's status line, in Simplified Chinese.
    std::wstring statusText = kIndexNotConnectedText;
    // Where the index is stored.
    std::wstring indexPath;
    std::vector<std::wstring> excludedPaths;
    // Whether the reply reported the built-in exclusions, their switch and the group names
    // ("windows", "temp", "old", "programdata", "node_modules").
    bool systemExclusionsReported = false;
    bool systemExclusionsOn = false;
    std::vector<std::wstring> systemExclusionGroups;
    std::vector<VolumeInfo> volumes;
};

class IndexHostConnection {
public:
    IndexHostConnection() = default;
    // Stops: the reader and writer must not outlive the record they read.
    ~IndexHostConnection();
    IndexHostConnection(const IndexHostConnection&) = delete;
    IndexHostConnection& operator=(const IndexHostConnection&) = delete;

    // Cancels pending I/O, closes the pipe and joins the reader and writer. Safe when idle. The
    // last status reply is forgotten with the connection.
    void Stop();

    // Registers a file-name query for the writer to send. False while the connection is not up
    // (always, until the connection can be started): the query is not kept, and no answer will
    // arrive for it.
    bool SubmitQuery(const FolderSearchRequest& request, uint64_t queryId);

    // Copies the volumes and the excluded folders of the last status reply; false while not
    // connected or before the first status reply.
    bool IndexedScope(std::vector<VolumeInfo>& volumes, std::vector<std::wstring>& excludedPaths) const;
    // Records the scope of a status reply (its volumes and excluded folders) and keeps the rest of
    // the last reply.
    void StoreIndexedScope(std::vector<VolumeInfo> volumes, std::vector<std::wstring> excludedPaths);
    // Records a whole status reply; the reader calls it for every reply.
    void StoreStatusReply(IndexHostStatusReply reply);

    // Copies of the last status reply's parts, each taken under the connection's lock so that the
    // UI thread never waits on the pipe nor reads a reply half stored.
    // True when the last reply carried the index configuration.
    bool HasConfiguration() const;
    // The status line in Simplified Chinese; the caller translates it.
    std::wstring StatusText() const;
    std::wstring IndexPath() const;
    std::vector<std::wstring> ExcludedPaths() const;
    // False when the reply did not report the built-in exclusions; else their switch and groups.
    bool SystemExclusions(bool& on, std::vector<std::wstring>& groups) const;
    std::vector<VolumeInfo> Volumes() const;

    std::wstring pipeName = kIndexHostPipeName;
    // Set while the pipe is connected; read by any thread without the lock.
    std::atomic<uint8_t> connected{0};
    common::UniqueFile pipe;
    std::thread reader;
    std::thread writer;

private:
    mutable std::mutex mutex_;
    bool hasScope_ = false;
    IndexHostStatusReply reply_;
};

}  // namespace quorl::index
