#include "index/content_search_client.h"

namespace quorl::index {

ContentIndexConfig::ContentIndexConfig()
    : excludedNames(std::begin(kDefaultIgnoredFolderNames), std::end(kDefaultIgnoredFolderNames)) {}

void ContentSearchClient::Shutdown() {
    if (stopEvent) SetEvent(stopEvent.Get());
    if (worker.joinable()) worker.join();
    // The agents run in a kill-on-close job, so closing it ends any agent still running.
    job.Reset();
    stopEvent.Reset();
}

}  // namespace quorl::index
