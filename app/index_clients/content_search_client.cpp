/*
 * Keeps the configuration, status and current query id of a content-search client behind one mutex
 * and hands them between threads as whole copies. ApplyConfig puts a configuration in a queue with
 * a single place, which TakeQueuedConfig empties. Shutdown signals and joins the worker before it
 * closes any handle.
 */
#include "app/index_clients/content_search_client.h"

#include <utility>

namespace quorl::index {

ContentIndexConfig::ContentIndexConfig()
    : excludedNames(std::begin(kDefaultIgnoredFolderNames), std::end(kDefaultIgnoredFolderNames)) {}

void ContentSearchClient::Shutdown() {
    if (stopEvent) SetEvent(stopEvent.Get());
    // The mutex must not be held during the join: a worker inside StoreStatus needs it to finish,
    // and the join would never return.
    if (worker.joinable()) worker.join();
    // The agents run in a kill-on-close job, so closing it ends any agent still running.
    job.Reset();
    stopEvent.Reset();
    std::lock_guard lock(mutex_);
    currentQueryId_ = 0;
}

ContentIndexStatus ContentSearchClient::StatusSnapshot() const {
    std::lock_guard lock(mutex_);
    return status_;
}

ContentIndexConfig ContentSearchClient::ConfigSnapshot() const {
    std::lock_guard lock(mutex_);
    return config_;
}

bool ContentSearchClient::ConfigLoaded() const {
    std::lock_guard lock(mutex_);
    return configLoaded_;
}

uint64_t ContentSearchClient::CurrentQueryId() const {
    std::lock_guard lock(mutex_);
    return currentQueryId_;
}

void ContentSearchClient::ApplyConfig(const ContentIndexConfig& next) {
    std::lock_guard lock(mutex_);
    config_ = next;
    queuedConfig_ = next;
}

std::optional<ContentIndexConfig> ContentSearchClient::TakeQueuedConfig() {
    std::lock_guard lock(mutex_);
    return std::exchange(queuedConfig_, std::nullopt);
}

void ContentSearchClient::Cancel(uint64_t queryId) {
    std::lock_guard lock(mutex_);
    // A late cancel for query 4 leaves query 5 current, and 0 never matches because it means no
    // query.
    if (queryId != 0 && queryId == currentQueryId_) currentQueryId_ = 0;
}

void ContentSearchClient::StoreStatus(ContentIndexStatus next) {
    std::lock_guard lock(mutex_);
    status_ = std::move(next);
}

void ContentSearchClient::MarkConfigLoaded(const ContentIndexConfig& loaded) {
    std::lock_guard lock(mutex_);
    config_ = loaded;
    configLoaded_ = true;
}

}  // namespace quorl::index
