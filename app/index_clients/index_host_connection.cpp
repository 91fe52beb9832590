#include "app/index_clients/index_host_connection.h"

#include <utility>

namespace quorl::index {

IndexHostConnection::~IndexHostConnection() { Stop(); }

void IndexHostConnection::Stop() {
    // Cancelling first ends a read or write that would otherwise block the joins below forever.
    if (pipe) CancelIoEx(pipe.Get(), nullptr);
    if (reader.joinable()) reader.join();
    if (writer.joinable()) writer.join();
    pipe.Reset();
    connected.store(0);
    std::lock_guard lock(mutex_);
    hasScope_ = false;
    reply_ = IndexHostStatusReply();
}

bool IndexHostConnection::SubmitQuery(const FolderSearchRequest&, uint64_t) {
    // Queries travel only through the writer thread of a started connection, which encodes them
    // for the pipe. The connection is never started yet, so a query is refused rather than kept
    // where no writer would ever send it.
    return false;
}

bool IndexHostConnection::IndexedScope(std::vector<VolumeInfo>& volumes,
                                       std::vector<std::wstring>& excludedPaths) const {
    std::lock_guard lock(mutex_);
    if (!hasScope_) return false;
    volumes = reply_.volumes;
    excludedPaths = reply_.excludedPaths;
    return true;
}

void IndexHostConnection::StoreIndexedScope(std::vector<VolumeInfo> volumes, std::vector<std::wstring> excludedPaths) {
    std::lock_guard lock(mutex_);
    reply_.volumes = std::move(volumes);
    reply_.excludedPaths = std::move(excludedPaths);
    hasScope_ = true;
}

void IndexHostConnection::StoreStatusReply(IndexHostStatusReply reply) {
    std::lock_guard lock(mutex_);
    reply_ = std::move(reply);
    hasScope_ = true;
}

bool IndexHostConnection::HasConfiguration() const {
    std::lock_guard lock(mutex_);
    return reply_.configuration != 0;
}

std::wstring IndexHostConnection::StatusText() const {
    std::lock_guard lock(mutex_);
    return reply_.statusText;
}

std::wstring IndexHostConnection::IndexPath() const {
    std::lock_guard lock(mutex_);
    return reply_.indexPath;
}

std::vector<std::wstring> IndexHostConnection::ExcludedPaths() const {
    std::lock_guard lock(mutex_);
    return reply_.excludedPaths;
}

bool IndexHostConnection::SystemExclusions(bool& on, std::vector<std::wstring>& groups) const {
    std::lock_guard lock(mutex_);
    if (!reply_.systemExclusionsReported) return false;
    on = reply_.systemExclusionsOn;
    groups = reply_.systemExclusionGroups;
    return true;
}

std::vector<VolumeInfo> IndexHostConnection::Volumes() const {
    std::lock_guard lock(mutex_);
    return reply_.volumes;
}

}  // namespace quorl::index
