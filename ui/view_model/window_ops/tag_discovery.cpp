/*
 * Finds files on screen whose tags are not yet known and has a worker read them, without asking
 * again while an answer is due. QueueVisibleTagDiscovery turns screen items into row numbers,
 * QueueTagDiscoveryForRows filters them and posts one task, TagDiscoveryTask reads the files, and
 * ApplyDiscoveredTags merges the records. The key sets have no lock and stay on the UI thread; the
 * worker gets its own copies of the paths and the reader.
 */
#include "ui/view_model/window_ops/tag_discovery.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "app/window/message_host.h"
#include "ui/view_model/window_ops/pane_paths.h"
#include "app/panes/window_ops/row_presentation.h"
#include "common/owned_payload.h"
#include "fs/drive_type.h"
#include "fs/path_forms.h"
#include "ui/view_model/window_ops/active_pane_queries.h"
#include "ui/view_model/pane_view.h"
#include "ui/view_model/view_model_texts.h"

namespace quorl {

namespace {

constexpr uint64_t kFnvOffsetBasis = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

// Held by every copy of a posted task. When the pool drops the task without running it, the last
// copy goes on the UI thread (in the post, or in the pool's stop) and gives the keys back, so that
// the rows are asked for again instead of staying pending for good.
struct PendingKeysRelease {
    std::shared_ptr<TagDiscoverySets> sets;
    std::vector<std::wstring> keys;
    DWORD ui_thread = GetCurrentThreadId();
    std::atomic<bool> ran{false};

    ~PendingKeysRelease() {
        // After a run the keys stay pending until ApplyDiscoveredTags takes them, even when the
        // last copy goes on the UI thread. On another thread the sets must not be touched.
        if (ran.load() || GetCurrentThreadId() != ui_thread) return;
        for (const std::wstring& key : keys) sets->pending.erase(key);
    }
};

}  // namespace

uint64_t PathKeyFnv1a(std::wstring_view key) {
    uint64_t hash = kFnvOffsetBasis;
    for (const wchar_t unit : key) {
        const auto value = static_cast<uint16_t>(unit);
        // The low byte goes in first, so L'A' (0x0041) feeds 0x41 and then 0x00. The product wraps
        // at 64 bits, as FNV expects.
        hash = (hash ^ (value & 0xFF)) * kFnvPrime;
        hash = (hash ^ (value >> 8)) * kFnvPrime;
    }
    return hash;
}

void TagDiscoverySets::MarkDone(const std::wstring& key) {
    // A new key arriving at 65536 stored keys empties the set and is then its only member; a key
    // already present clears nothing.
    if (done.size() >= kTagDiscoveryDoneLimit && done.find(key) == done.end()) done.clear();
    done.insert(key);
}

bool QueueTagDiscoveryForRows(AppState& state, const app::Tab& pane, const std::vector<int32_t>& rows) {
    TagDiscoverySets& sets = *state.shared.tagDiscovery;
    std::vector<std::wstring> batch;
    std::vector<std::wstring> keys;
    // Opening one stream per row of a share would wait on the server for each.
    fs::RemotePathTest remote;
    for (const int32_t row : rows) {
        const std::wstring path = TabRowPath(pane, row);
        if (path.empty() || fs::IsVirtualPath(path) || remote(path)) continue;
        if (state.places.FindPathTags(path) != nullptr) continue;
        std::wstring key = NormalizedPathKey(path);
        if (key.empty() || sets.done.count(key) != 0) continue;
        // The insert fails when the key is already pending or an earlier row of this call had it.
        // It is the last check, so that every key added here also enters the batch and can be
        // given back.
        if (!sets.pending.insert(key).second) continue;
        batch.push_back(path);
        keys.push_back(std::move(key));
    }
    if (batch.empty()) return false;
    const HWND target = MessageHostWindow(state);
    auto release = std::make_shared<PendingKeysRelease>();
    release->sets = state.shared.tagDiscovery;
    release->keys = std::move(keys);
    const TagStreamReader reader = state.shared.tagStreamReader;
    state.workerPool.Post([release, paths = std::move(batch), target, reader] {
        // Set before the reading starts: from here on the keys wait for the answer and are no
        // longer given back by the release.
        release->ran.store(true);
        TagDiscoveryTask(paths, target, reader);
    });
    return true;
}

bool QueueVisibleTagDiscovery(AppState& state) {
    app::Tab* pane = state.activePane;
    if (pane == nullptr || pane->placeholder || !pane->listing || pane->RowCount() == 0) return false;

    ui::PaneView view;
    BuildRowPresentation(view, pane, &state.places);
    const D2D1_RECT_F cell = ActivePaneRect(state);
    const D2D1_RECT_F area = state.renderer.PaneContentRect(view, cell);
    // The negated comparisons also turn down a rectangle with a NaN edge.
    if (!(area.left < area.right) || !(area.top < area.bottom)) return false;

    auto [first, last] = state.renderer.PaneVisibleRange(view, cell);
    if (first < 0 || last < first) return false;
    const uint64_t count = ui::PaneViewRowCount(view);
    if (count == 0) return false;
    // Keeps the range inside the view: with 10 rows, a last item of 12 becomes 9.
    last = static_cast<int32_t>(std::min<uint64_t>(static_cast<uint64_t>(last), count - 1));

    std::vector<int32_t> rows;
    for (int32_t item = first; item <= last; ++item) {
        const D2D1_RECT_F rect = state.renderer.PaneItemRect(view, cell, item);
        if (!(rect.left < rect.right) || !(rect.top < rect.bottom)) continue;
        // An item must overlap the content area; one that merely touches its edge is left out.
        if (!(rect.right > area.left && rect.left < area.right && rect.bottom > area.top && rect.top < area.bottom)) {
            continue;
        }
        const int32_t row = ui::PaneViewSourceIndex(view, item);
        if (row < 0) continue;
        rows.push_back(row);
    }
    if (rows.empty()) return false;
    return QueueTagDiscoveryForRows(state, *pane, rows);
}

void TagDiscoveryTask(const std::vector<std::wstring>& paths, HWND target, const TagStreamReader& reader) {
    auto found = std::make_unique<std::vector<DiscoveredTags>>();
    found->reserve(paths.size());
    for (const std::wstring& path : paths) {
        DiscoveredTags tags;
        tags.path = path;
        if (reader.parse) tags.stream_tags = reader.parse(path);
        if (tags.stream_tags.empty() && reader.read_legacy) tags.legacy_tags = reader.read_legacy(path);
        // A path without tags gets a record too, since ApplyDiscoveredTags needs one to move its
        // key from pending to done.
        found->push_back(std::move(tags));
    }
    PostOwnedPayload(target, AppMessage::ImportedTagsReady, std::move(found));
}

void ApplyDiscoveredTags(AppState& state, const std::vector<DiscoveredTags>& found) {
    TagDiscoverySets& sets = *state.shared.tagDiscovery;
    const uint64_t revision = state.places.revision;
    for (const DiscoveredTags& tags : found) {
        // Made by the same function as when the path was queued, so it matches the pending key.
        const std::wstring key = NormalizedPathKey(tags.path);
        sets.pending.erase(key);
        sets.MarkDone(key);
        state.places.ImportFileTags(tags.path, tags.stream_tags, tags.legacy_tags);
    }
    // Comparing revisions once after the loop gives at most one repaint for the batch, and none
    // when the imports changed nothing.
    if (state.places.revision != revision && state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
}

}  // namespace quorl
