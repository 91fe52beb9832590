#include "index/index_host_connection.h"

#include <utility>

namespace quorl::index {

IndexHostConnection::~IndexHostConnection() { Stop(); }

void IndexHostConnection::Stop() {
    // Cancelling first ends a read or write that would otherwise block the joins below forever.
    if (pipe) CancelIoEx(pipe.Get(), nullptr);
    if (reader.joinable()) reader.join();
    if (writer.joinable()) writer.join();
    pipe.Reset();
    std::lock_guard lock(mutex_);
    hasScope_ = false;
    volumes_.clear();
    excludedPaths_.clear();
}

bool IndexHostConnection::SubmitQuery(const NameSearchRequest&, uint64_t) {
    // Queries travel only through the writer thread of a started connection, which encodes them
    // for the pipe. The connection is never started yet, so a query is refused rather than kept
    // where no writer would ever send it.
    return false;
}

bool IndexHostConnection::IndexedScope(std::vector<IndexedVolume>& volumes,
                                       std::vector<std::wstring>& excludedPaths) const {
    std::lock_guard lock(mutex_);
    if (!hasScope_) return false;
    volumes = volumes_;
    excludedPaths = excludedPaths_;
    return true;
}

void IndexHostConnection::StoreIndexedScope(std::vector<IndexedVolume> volumes, std::vector<std::wstring> excludedPaths) {
    std::lock_guard lock(mutex_);
    volumes_ = std::move(volumes);
    excludedPaths_ = std::move(excludedPaths);
    hasScope_ = true;
}

}  // namespace quorl::index
