#pragma once

// The client of the content-search agents. The main program holds two: one for the windows'
// content searches and one for the duplicate finder. Built idle.

#include <windows.h>

#include <cstdint>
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
};

// The content index configuration: what is indexed and the limits. Reading it from the content
// index database starts from these defaults.
struct ContentIndexConfig {
    ContentIndexConfig();

    std::vector<ContentIndexRoot> roots;
    std::vector<std::wstring> excludedNames;
    std::vector<std::wstring> excludedPaths;
    bool sharedScope = false;
    uint32_t defaultEncoding = 0;
    uint64_t maximumFileBytes = 0x4000000;
    uint64_t maximumDocumentBytes = 0x20000000;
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

    ContentIndexConfig config;
    common::UniqueKernelHandle stopEvent;
    common::UniqueKernelHandle job;
    std::thread worker;
};

}  // namespace quorl::index
