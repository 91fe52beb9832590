#pragma once

// The notices over the rows of content-search tabs, which tell how far the content index covers the
// search, the restart of a stalled content search once the index moved on, the content index
// configuration kept in step with the file-name index, and the recent-changes tabs brought in line
// with the change-tracking setting. Driven by the omnibar's timer work. UI thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "index/content_search_client.h"

namespace quorl {

class AppState;

// The content status refresh of the omnibar's tick, at most once every 750 ms; true when the window
// needs a repaint.
bool RefreshContentStatus(AppState& state, uint64_t now);

// The comparison key of a root folder: '/' made '\', trailing '\' removed while longer than three
// characters, lower-cased.
std::wstring NormalizeRootKey(std::wstring path);

// Appends the flat little-endian form of a content index configuration.
void SerializeContentConfig(const index::ContentIndexConfig& config, std::vector<uint8_t>& out);

// Turns change tracking off or on in every open recent-changes tab of the window.
void ApplyChangeTrackingToTabs(AppState& state, bool tracking, int32_t dayRange);

}  // namespace quorl
