#pragma once

// Tag discovery: the tags that other programs or earlier runs stored in the "Quorl.Tag" streams of
// files on screen are read on the worker pool and merged into the places catalog on the UI thread
// (ImportedTagsReady, WM_APP+44).
//
// A path's key moves from absent to pending (asked for) to done (answer applied), so each path is
// read at most once while its key stays done. The done set is bounded: past its limit it is
// cleared, which only means that paths seen again are read again. A task that the pool drops
// releases its pending keys, so that they are asked for again.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "app/places/tag_stream.h"
#include "app/panes/window_tabs.h"

namespace quorl {

class AppState;

// One element of the ImportedTagsReady payload.
struct DiscoveredTags {
    // The path as it was asked for.
    std::wstring path;
    std::vector<app::TagStreamRecord> stream_tags;
    // Read only when `stream_tags` is empty.
    std::vector<std::wstring> legacy_tags;
};

// 64-bit FNV-1a over the key's UTF-16 units as little-endian bytes.
uint64_t PathKeyFnv1a(std::wstring_view key);
struct PathKeyHash {
    size_t operator()(const std::wstring& key) const noexcept { return static_cast<size_t>(PathKeyFnv1a(key)); }
};
using PathKeySet = std::unordered_set<std::wstring, PathKeyHash>;

// The most keys the done set keeps before it is cleared.
inline constexpr size_t kTagDiscoveryDoneLimit = 65536;

// The two key sets of the process. UI thread only.
struct TagDiscoverySets {
    PathKeySet pending;
    PathKeySet done;
    // Marks the key done, clearing the set first when it is full.
    void MarkDone(const std::wstring& key);
};

// How the task reads a path's stream; tests put a reader of their own in its place.
struct TagStreamReader {
    std::function<std::vector<app::TagStreamRecord>(const std::wstring&)> parse = app::ParseTagStream;
    std::function<std::vector<std::wstring>(const std::wstring&)> read_legacy = app::ReadFileTags;
};

// Asks for the tags of the given rows of the pane: rows without a path, "quorl:" rows, network
// rows, rows whose tags the catalog knows, and rows whose key is pending or done are left out. The
// rest go to one pool task; true when one was posted.
bool QueueTagDiscoveryForRows(AppState& state, const app::Tab& pane, const std::vector<int32_t>& rows);

// Asks for the tags of the active pane's rows that are on screen now, through
// QueueTagDiscoveryForRows. Called on every tick of the main timer; true when a task was posted.
bool QueueVisibleTagDiscovery(AppState& state);

// The task's body: reads every path in order and posts the records to `target` as ImportedTagsReady
// (the payload is freed when there is no target or the post fails).
void TagDiscoveryTask(const std::vector<std::wstring>& paths, HWND target, const TagStreamReader& reader);

// The handler of ImportedTagsReady: moves each key from pending to done, merges the records into
// the catalog and repaints the window when the catalog's tags changed.
void ApplyDiscoveredTags(AppState& state, const std::vector<DiscoveredTags>& found);

}  // namespace quorl
