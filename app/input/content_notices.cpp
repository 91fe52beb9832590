/*
 * Keeps the notices and status line of content searches in step with the content index, and
 * recent-changes panes in step with their setting. A timed refresh first brings the index
 * configuration in line with the volumes and excluded folders of the name index, then rebuilds the
 * status line and passes one shared context through the panes. That context carries the status,
 * the repaint wish and the mark that a search is already running, so the first pane that restarts
 * its search blocks the panes after it. The change-tracking part stands apart from the refresh and
 * works on the panes directly.
 */
#include "app/input/content_notices.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <memory>
#include <utility>

#include "app/window/app_state.h"
#include "app/panes/window_ops/pane_search.h"
#include "app/places/window_ops/recent_changes.h"
#include "app/search/search_form.h"
#include "app/panes/window_ops/virtual_location.h"
#include "core/ui_language.h"

namespace quorl {

namespace {

constexpr int32_t kTextIndexingContents = 1824;
constexpr int32_t kTextContentIndexingPaused = 1825;
constexpr int32_t kTextCoverageIncomplete = 1827;
constexpr int32_t kTextSearchingContentIndexedFolders = 1838;
constexpr int32_t kTextSearchOnDemand = 1940;
constexpr int32_t kTextChangesTurnedOff = 1747;
constexpr int32_t kTextOnlyRecordedChanges = 1749;

constexpr uint64_t kRefreshIntervalMs = 750;

// The client searches through the content index only in this mode.
constexpr int32_t kIndexedContentMode = 1;

// A search counts as a content search when it has at least one wanted or excluded content term;
// one that has neither is left alone by the refresh.
bool IsContentSearchLocation(const std::wstring& location, std::wstring* argument) {
    std::wstring kind;
    if (!ParseVirtualLocation(location, &kind, argument) || kind != L"search") return false;
    const app::SearchTextParts parts = app::SplitSearchText(*argument);
    return !parts.content_terms.empty() || !parts.excluded_content_terms.empty();
}

// The order of the tests is the order of precedence: a paused index with 3 skipped files is
// reported as paused, not as incomplete. The failed count alone does not change the title; it
// shows only in the status line.
int32_t StatusNoticeTitle(const index::ContentIndexStatus& status) {
    if (status.paused) return kTextContentIndexingPaused;
    if (status.indexing) return kTextIndexingContents;
    if (status.statusCode != 0 || status.skipped != 0) return kTextCoverageIncomplete;
    return kTextSearchingContentIndexedFolders;
}

// The content index configuration changes only when the name index's scope does, so that the
// agent is not handed the same configuration at every refresh.
void SyncContentConfig(AppState& state) {
    // The merge starts from the client's current configuration, so it has to wait until that is
    // loaded.
    if (state.testInstance || !state.contentSearch.ConfigLoaded()) return;
    std::vector<index::VolumeInfo> volumes;
    std::vector<std::wstring> excluded;
    // Without a scope from the name index the current roots stay; merging an empty volume list
    // would remove them all.
    if (!state.indexClient.IndexedScope(volumes, excluded)) return;
    const index::ContentIndexConfig current = state.contentSearch.ConfigSnapshot();
    const index::ContentIndexConfig merged = MergeContentRootStatus(current, volumes, excluded);
    std::vector<uint8_t> before;
    std::vector<uint8_t> after;
    SerializeContentConfig(current, before);
    SerializeContentConfig(merged, after);
    // The merged form is sorted and lower-cased, so a current configuration that differs only in
    // root order or letter case also counts as changed and is applied.
    if (before != after) state.contentSearch.ApplyConfig(merged);
}

// Lowest byte first: 1838 (0x072E) becomes 2E 07 00 00.
void AppendU32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void AppendU64(std::vector<uint8_t>& out, uint64_t value) {
    for (int shift = 0; shift < 64; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// The length, counted in UTF-16 units, goes first so that neighbouring texts cannot run together:
// "ab", "c" and "a", "bc" give different bytes.
void AppendText(std::vector<uint8_t>& out, const std::wstring& text) {
    AppendU32(out, static_cast<uint32_t>(text.size()));
    for (const wchar_t unit : text) {
        const auto value = static_cast<uint16_t>(unit);
        out.push_back(static_cast<uint8_t>(value));
        out.push_back(static_cast<uint8_t>(value >> 8));
    }
}

void AppendTextList(std::vector<uint8_t>& out, const std::vector<std::wstring>& texts) {
    AppendU32(out, static_cast<uint32_t>(texts.size()));
    for (const std::wstring& text : texts) AppendText(out, text);
}

}  // namespace

// An empty title means no notice and is turned away before the comparison, so it cannot match a
// text that comes back empty.
bool IsContentStatusNotice(const std::wstring& title) {
    if (title.empty()) return false;
    for (const int32_t id : {kTextCoverageIncomplete, kTextSearchingContentIndexedFolders, kTextIndexingContents,
                             kTextContentIndexingPaused}) {
        if (title == ui::LocalizedString(id)) return true;
    }
    return false;
}

// In English the counts read, for example, "Indexed 120 · Pending 4 · Skipped 2 · Failed 0".
std::wstring ContentIndexStatusText(const AppState& state) {
    if (state.contentSearch.mode != kIndexedContentMode) return ui::LocalizedString(kTextSearchOnDemand);
    const index::ContentIndexStatus status = state.contentSearch.StatusSnapshot();
    const wchar_t* const separator = L" \u00B7 ";
    return ui::PickLocalized(L"\u5DF2\u7D22\u5F15 ", L"Indexed ") + std::to_wstring(status.indexed) + separator +
           ui::PickLocalized(L"\u5F85\u5904\u7406 ", L"Pending ") + std::to_wstring(status.pending) + separator +
           ui::PickLocalized(L"\u5DF2\u8DF3\u8FC7 ", L"Skipped ") + std::to_wstring(status.skipped) + separator +
           ui::PickLocalized(L"\u5931\u8D25 ", L"Failed ") + std::to_wstring(status.failed);
}

bool RefreshContentStatus(AppState& state, uint64_t now) {
    OmnibarState& omnibar = state.omnibar;
    // The first test guards the unsigned subtraction: with now at 1000 and the last refresh at
    // 1500 the difference would wrap to a huge value and pass as a long wait.
    if (now <= omnibar.lastStatusRefresh || now - omnibar.lastStatusRefresh < kRefreshIntervalMs) return false;
    omnibar.lastStatusRefresh = now;

    SyncContentConfig(state);

    bool repaint = false;
    std::wstring text = ContentIndexStatusText(state);
    if (text != omnibar.contentStatusText) {
        omnibar.contentStatusText = std::move(text);
        repaint = true;
    }

    const std::vector<app::Pane*> panes = state.tabs.Panes();
    const uint64_t current_query = state.contentSearch.CurrentQueryId();
    // A request id of 0 is ruled out, since otherwise a pane without a request would match a
    // client whose current query id is also 0.
    const bool any_running = std::any_of(panes.begin(), panes.end(), [current_query](const app::Pane* pane) {
        return pane->content_search_running && pane->content_search_request_id != 0 &&
               pane->content_search_request_id == current_query;
    });
    ContentRefreshContext context{state, now, state.contentSearch.StatusSnapshot(), omnibar.contentStatusText,
                                  any_running, repaint};
    for (app::Pane* pane : panes) RefreshTabContentNotice(context, *pane);
    return context.repaint;
}

void RefreshTabContentNotice(ContentRefreshContext& context, app::Tab& tab) {
    std::wstring argument;
    if (!IsContentSearchLocation(tab.path, &argument)) return;

    // Only a status notice already on the tab is updated; a tab with no notice or a different one
    // gets none here, but can still reach the restart below.
    if (IsContentStatusNotice(tab.banner_title)) {
        if (tab.content_search_running && !tab.keep_index_notice) {
            // A running search shows its own progress.
            tab.banner_title.clear();
            tab.banner_text.clear();
            context.repaint = true;
        } else {
            const std::wstring& title = ui::LocalizedString(StatusNoticeTitle(context.status));
            if (tab.banner_title != title || tab.banner_text != context.statusText) {
                tab.banner_title = title;
                tab.banner_text = context.statusText;
                context.repaint = true;
            }
        }
    }

    AppState& state = context.state;
    const uint64_t counter = context.status.changeCounter;
    if (tab.results_frozen || tab.content_search_status != 0) return;
    if (state.contentSearch.mode != kIndexedContentMode) return;
    // Despite its name, content_index_status is compared as a change counter: the search is stale
    // when it differs from the index's present one. A counter of 0 gives nothing to compare with.
    if (counter == 0 || counter == tab.content_index_status) return;
    if (context.anyRunning || tab.content_session || tab.content_search_running) return;
    if (tab.search_restart_pending || tab.keep_index_notice) return;
    // Neither the user's typing nor a rename is overtaken by a reload of the rows.
    if (state.omnibar.liveQueryDue != 0 || state.rename.row >= 0) return;
    // While files keep arriving the counter moves at every refresh.
    if (context.status.indexing && tab.content_restart_tick != 0 &&
        context.now - tab.content_restart_tick < kIndexingRestartIntervalMs) {
        // With a restart at tick 50000 and indexing still going on, refreshes up to 59999 end here
        // and one at 60000 may go on. A tick of 0 stands for no restart yet and is not held back.
        return;
    }

    // Has to come before the new search, while the tab still has the rows the focus belongs to.
    RememberFocusedRowPath(tab);
    StartTabSearch(state, tab, argument, true);
    tab.content_restart_tick = context.now;
    // One restart per refresh, whether or not the restarted search is running yet.
    context.anyRunning = true;
    context.repaint = true;
}

// Roots are rebuilt from the volumes, not added to: a current root without a matching volume is
// dropped along with its encoding.
index::ContentIndexConfig MergeContentRootStatus(const index::ContentIndexConfig& current,
                                                 const std::vector<index::VolumeInfo>& volumes,
                                                 const std::vector<std::wstring>& excludedPaths) {
    index::ContentIndexConfig merged = current;
    merged.sharedScope = true;
    merged.roots.clear();
    for (const index::VolumeInfo& volume : volumes) {
        constexpr uint32_t kWanted = index::kVolumeNtfs | index::kVolumeIndexEnabled;
        // Both flags must be set; comparing with the whole mask turns away a volume that has only
        // one of them.
        if ((volume.flags & kWanted) != kWanted || volume.rootPath.empty()) continue;
        index::ContentIndexRoot root{NormalizeRootKey(volume.rootPath), current.defaultEncoding};
        for (const index::ContentIndexRoot& known : current.roots) {
            // The known path is normalised too, so a stored "C:/" still hands its encoding to the
            // root "c:\".
            if (NormalizeRootKey(known.path) == root.path) root.encoding = known.encoding;
        }
        merged.roots.push_back(std::move(root));
    }
    // wchar_t is an unsigned 16-bit unit here, so the string order is the order of UTF-16 units.
    std::sort(merged.roots.begin(), merged.roots.end(),
              [](const index::ContentIndexRoot& a, const index::ContentIndexRoot& b) { return a.path < b.path; });

    merged.excludedPaths.clear();
    for (const std::wstring& path : excludedPaths) merged.excludedPaths.push_back(NormalizeRootKey(path));
    std::sort(merged.excludedPaths.begin(), merged.excludedPaths.end());
    // std::unique removes only adjacent duplicates and so relies on the sort above. "D:/Tmp/" and
    // "d:\tmp" both become "d:\tmp" and leave one entry.
    merged.excludedPaths.erase(std::unique(merged.excludedPaths.begin(), merged.excludedPaths.end()),
                               merged.excludedPaths.end());
    return merged;
}

// Slashes are converted first so that a trailing '/' is trimmed as well. The limit of three
// characters keeps the backslash of a drive root: "C:/" becomes "c:\", not "c:".
std::wstring NormalizeRootKey(std::wstring path) {
    std::replace(path.begin(), path.end(), L'/', L'\\');
    while (path.size() > 3 && path.back() == L'\\') path.pop_back();
    for (wchar_t& unit : path) unit = static_cast<wchar_t>(towlower(unit));
    return path;
}

// SyncContentConfig compares these bytes to detect a change, so a member that the merge alters
// must be written here or its change is never applied. The output is appended to, so a comparison
// needs buffers that start empty.
void SerializeContentConfig(const index::ContentIndexConfig& config, std::vector<uint8_t>& out) {
    AppendU64(out, config.maximumFileBytes);
    AppendU32(out, static_cast<uint32_t>(config.roots.size()));
    for (const index::ContentIndexRoot& root : config.roots) {
        AppendText(out, root.path);
        AppendU32(out, root.encoding);
    }
    AppendTextList(out, config.excludedNames);
    AppendU32(out, config.sharedScope ? 1u : 0u);
    AppendTextList(out, config.excludedPaths);
    AppendU32(out, config.defaultEncoding);
    AppendU64(out, config.maximumDocumentBytes);
}

void ApplyChangeTrackingToTabs(AppState& state, bool tracking, int32_t dayRange) {
    for (app::Pane* pane : state.tabs.Panes()) {
        std::wstring kind;
        std::wstring argument;
        if (!ParseVirtualLocation(pane->path, &kind, &argument) || kind != L"changes" || argument.empty()) continue;
        // What was read belongs to the old setting.
        pane->changes_cursor = 0;
        // Set before the request below, which is handed this pane, and also when tracking is off.
        pane->changes_window_days = dayRange;
        if (tracking) {
            RequestFolderChanges(state, *pane, argument, false, false);
            continue;
        }
        // With tracking off nothing is requested and the listing is not touched, so rows already
        // read stay under the changed texts.
        pane->banner_text = ui::LocalizedString(kTextOnlyRecordedChanges);
        pane->status_text = ui::LocalizedString(kTextChangesTurnedOff);
        const bool has_rows = pane->listing && !pane->listing->empty();
        // The detail repeats the status only when there are rows; for an empty or absent listing
        // it is cleared.
        pane->status_detail = has_rows ? pane->status_text : std::wstring();
    }
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
}

}  // namespace quorl
