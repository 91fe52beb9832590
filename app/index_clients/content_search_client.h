#pragma once

// The client of the content-search agents. The main program holds two: one for the windows'
// content searches and one for the duplicate finder.
//
// Built idle: no agent is started, so the client searches contents on demand (mode 0), has not
// read the content index configuration, runs no query and has no status of the content index.
// The worker that talks to the agents stores what they report with StoreStatus and
// MarkConfigLoaded; until it exists nothing calls them but tests.

#include <windows.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/unique_handle.h"

namespace quorl::index {

// Folder names that the content index skips unless its database stores exclusions of its own.
inline constexpr const wchar_t* kDefaultIgnoredFolderNames[] = {L".git", L"node_modules", L"target", L"build",
                                                               L"dist"};

// One indexed root: a folder and the text encoding assumed for its files.
struct ContentIndexRoot {
    std::wstring path;
    uint32_t encoding = 0;

    bool operator==(const ContentIndexRoot&) const = default;
};

// The content index configuration: what is indexed and the limits. Reading it from the content
// index database starts from these defaults.
struct ContentIndexConfig {
    ContentIndexConfig();

    std::vector<ContentIndexRoot> roots;
    std::vector<std::wstring> excludedNames;
    std::vector<std::wstring> excludedPaths;
    // The roots follow the volumes that the file-name index covers.
    bool sharedScope = false;
    uint32_t defaultEncoding = 0;
    uint64_t maximumFileBytes = 0x4000000;
    uint64_t maximumDocumentBytes = 0x20000000;

    bool operator==(const ContentIndexConfig&) const = default;
};

// What the content index agent last reported of one of its roots.
struct ContentIndexRootStatus {
    std::wstring path;
    uint64_t indexed = 0;
    uint64_t pending = 0;
    uint32_t state = 0;
    // How many files of the root failed, and the root's availability and indexing flags (bits 0
    // and 1 of the agent's root flags).
    uint32_t failed = 0;
    bool available = true;
    bool indexing = false;
};

// What the content index agent last reported of itself. `changeCounter` moves whenever the index
// has moved on (files added, updated or removed), so a search that ran before it moved may find
// more now; 0 means the index has reported nothing yet.
struct ContentIndexStatus {
    uint64_t changeCounter = 0;
    uint64_t indexed = 0;
    uint64_t skipped = 0;
    uint64_t failed = 0;
    uint64_t pending = 0;
    // The agent's own totals of files seen and bytes indexed; shown nowhere yet.
    uint64_t seen = 0;
    uint64_t indexedBytes = 0;
    bool paused = false;
    bool indexing = false;
    // The agent's error code for the index as a whole; 0 when it is healthy, and not 0 also while
    // the agent cannot be reached at all.
    int32_t statusCode = 0;
    // The agent's message for the status code, and the folder it is working on.
    std::wstring message;
    std::wstring currentPath;
    std::vector<ContentIndexRootStatus> roots;
};

class ContentSearchClient {
public:
    ContentSearchClient() = default;
    ~ContentSearchClient() { Shutdown(); }
    ContentSearchClient(const ContentSearchClient&) = delete;
    ContentSearchClient& operator=(const ContentSearchClient&) = delete;

    // Signals the stop event, joins the worker and closes the agents' job object; the client can
    // be activated again afterwards. Safe when idle.
    void Shutdown();

    // Copies made under the client's lock, so that the UI thread never reads a half-written
    // record while the worker stores a new one.
    ContentIndexStatus StatusSnapshot() const;
    ContentIndexConfig ConfigSnapshot() const;
    // Whether the configuration was read from the content index (and written back once); before
    // that a configuration built from it would overwrite what the user set.
    bool ConfigLoaded() const;
    // The id of the query the client runs now; 0 when none runs.
    uint64_t CurrentQueryId() const;

    // Keeps the configuration as the one in force and queues it for the content index agent, which
    // takes the newest queued one when it next asks; an agent that is not running finds it there
    // when it starts.
    void ApplyConfig(const ContentIndexConfig& next);
    // Takes the configuration queued for the agent, if one waits; the agent's worker calls it.
    std::optional<ContentIndexConfig> TakeQueuedConfig();

    // Cancels the content query with that id. No query runs while the client is idle, so there is
    // nothing to stop; a cancelled id is no longer the current query.
    void Cancel(uint64_t queryId);

    // Stores what the agent reported: the index status, and that the configuration was read.
    void StoreStatus(ContentIndexStatus next);
    void MarkConfigLoaded(const ContentIndexConfig& loaded);

    // 1: contents are searched through the content index; any other value: on demand, by a scan
    // of the searched folders.
    int32_t mode = 0;

    common::UniqueKernelHandle stopEvent;
    common::UniqueKernelHandle job;
    std::thread worker;

private:
    mutable std::mutex mutex_;
    ContentIndexConfig config_;
    std::optional<ContentIndexConfig> queuedConfig_;
    ContentIndexStatus status_;
    bool configLoaded_ = false;
    uint64_t currentQueryId_ = 0;
};

}  // namespace quorl::index
