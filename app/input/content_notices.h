#pragma once

// The notices over the rows of content-search tabs, which tell how far the content index covers the
// search, the restart of a stalled content search once the index moved on, the content index
// configuration kept in step with the file-name index, and the recent-changes tabs brought in line
// with the change-tracking setting. Driven by the omnibar's timer work. UI thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "app/index_clients/content_search_client.h"
#include "app/index_clients/index_host_connection.h"

namespace quorl {

class AppState;

namespace app {
struct Tab;
}

// A content search that the index has moved on from is restarted at most this often while the
// index is still indexing, so that a search is not run again at every refresh while files keep
// arriving.
inline constexpr uint64_t kIndexingRestartIntervalMs = 10000;

// The content status refresh of the omnibar's tick: runs when more than 749 ms have passed since
// the last one (whose time it stores first) and otherwise does nothing. True when the window needs
// a repaint.
bool RefreshContentStatus(AppState& state, uint64_t now);

// What one refresh hands to the step of each tab.
struct ContentRefreshContext {
    AppState& state;
    // GetTickCount64 of the refresh.
    uint64_t now = 0;
    // The content index status taken for this refresh, and the window's status line.
    index::ContentIndexStatus status;
    std::wstring statusText;
    // Some pane of the window runs the client's current content query, or this refresh restarted a
    // search already; either way no further search is restarted in this refresh.
    bool anyRunning = false;
    bool repaint = false;
};

// The refresh of one tab: the status notice of a content-search tab and the restart of its stalled
// search.
void RefreshTabContentNotice(ContentRefreshContext& context, app::Tab& tab);

// Whether a notice title is one of the four content status notices, which the refresh replaces;
// every other notice is left to whoever set it.
bool IsContentStatusNotice(const std::wstring& title);

// The content index's status line: the on-demand line while contents are not searched through the
// index, else its counts.
std::wstring ContentIndexStatusText(const AppState& state);

// The configuration that makes the content index follow the file-name index: one root for every
// NTFS volume that is enabled for indexing (with the per-root value of a matching current root,
// else the default), the host's excluded folders, both normalised, sorted and unique. The other
// members are those of `current`.
index::ContentIndexConfig MergeContentRootStatus(const index::ContentIndexConfig& current,
                                                 const std::vector<index::VolumeInfo>& volumes,
                                                 const std::vector<std::wstring>& excludedPaths);

// The comparison key of a root folder: '/' made '\', trailing '\' removed while longer than three
// characters, lower-cased.
std::wstring NormalizeRootKey(std::wstring path);

// Appends the flat little-endian form of a content index configuration.
void SerializeContentConfig(const index::ContentIndexConfig& config, std::vector<uint8_t>& out);

// Turns change tracking off or on in every open recent-changes tab of the window, with the day
// range of the setting.
void ApplyChangeTrackingToTabs(AppState& state, bool tracking, int32_t dayRange);

}  // namespace quorl
