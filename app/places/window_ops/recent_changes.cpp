/*
 * Shows which folders changed recently, as badges on panes and rows, as a hover card and as the
 * "quorl:changes:" view. Painting collects the folders it shows, RefreshRecentChanges polls them
 * on a timer, and ApplyFolderChangePoll stores the answers in the badge cache that the next
 * painting and the card read. The view's rows take a separate path: RequestFolderChanges registers
 * a pending read, and DeliverChangesResult hands its answer to the pane that asked. Both kinds of
 * request draw their ids from one counter per window, and an answer whose id is no longer expected
 * is dropped.
 */
#include "app/places/window_ops/recent_changes.h"

#include <algorithm>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/commands/menu_commands.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/panes/window_tabs.h"
#include "app/places/change_summary.h"
#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "app/window/message_host.h"
#include "app/window/window_registry.h"
#include "app/window/window_repaint.h"
#include "core/ui_language.h"
#include "fs/path_forms.h"
#include "ui/graphics/view_mode.h"
#include "ui/popups/fluent_menu.h"
#include "ui/view_model/group_texts.h"
#include "ui/view_model/hit_result.h"
#include "ui/view_model/pane_view.h"
#include "ui/view_model/window_view_model.h"
#include "ui/view_model/window_ops/active_pane_queries.h"

namespace quorl {

namespace {

constexpr int32_t kTextRecentFolderChanges = 1723;
constexpr int32_t kTextChangeTime = 1725;
constexpr int32_t kTextReadingChangeRecords = 1741;
constexpr int32_t kTextNotSupportedHere = 1743;
constexpr int32_t kTextChangesTurnedOff = 1747;
constexpr int32_t kTextOnlyRecordedChanges = 1749;
constexpr int32_t kTextNoChangesInRange = 1750;
constexpr int32_t kTextCannotReadChangeRecords = 1751;
constexpr int32_t kTextCannotUpdateChanges = 1752;
constexpr uint32_t kRecordsPerRead = 200;
// Bounds one poll. It also bounds the cache entries that trimming must keep, and since it lies
// well below kMostCachedStates, trimming can always get down to its limit.
constexpr size_t kMostPolledFolders = 256;
constexpr size_t kMostCachedStates = 2048;
constexpr uint64_t kPollSpacingMs = 500;
// An unchanged set of folders is asked about again after this longer pause, while a changed set
// waits just kPollSpacingMs.
constexpr uint64_t kSamePollSpacingMs = 2000;
constexpr uint64_t kAutoRefreshMs = 5000;
// The card stays this long after the pointer left both the badge and the card.
constexpr uint64_t kCardLingerMs = 350;
constexpr wchar_t kChangesPrefix[] = L"quorl:changes:";

std::wstring LastComponent(const std::wstring& folder) {
    const size_t slash = folder.find_last_of(L"\\/");
    return slash == std::wstring::npos ? folder : folder.substr(slash + 1);
}

bool HasRows(const app::Tab& pane) { return pane.listing && !pane.listing->empty(); }

int64_t GenerationOf(const app::Tab& pane) { return pane.listing_generation; }

// The path of a listed entry: its own full path when it has one, else its name in the pane's folder.
std::wstring EntryFullPath(const app::Tab& pane, const fs::DirEntry& entry) {
    if (!entry.path.empty()) return entry.path;
    if (pane.path.empty()) return {};
    return ui::JoinRowPath(pane.path, entry.name);
}

ui::PathChip ChipOf(const FolderChangeSummary& summary, const std::wstring& folder) {
    ui::PathChip chip;
    chip.label = summary.label;
    chip.folder = folder;
    // The count is capped before the cast, so that 3000000000 becomes 2147483647 and not a
    // negative number.
    chip.count = static_cast<int32_t>(std::min<uint32_t>(summary.count, INT32_MAX));
    chip.state = summary.flag;
    return chip;
}

// The summary of a folder from the badge cache, without collecting it for the next poll.
FolderChangeSummary CachedSummary(const index::ChangeFeedClient& feed, const std::wstring& folder, int32_t days,
                                  uint64_t now) {
    // The key is made from the folder, the number of days and the current time, so a state stored
    // for another number of days is looked up under a different key. A folder without an entry
    // gives a default summary, and callers treat its empty label as nothing to show.
    const auto found = feed.badge_cache.find(FolderChangeCacheKey(folder, days, now));
    return found == feed.badge_cache.end() ? FolderChangeSummary{} : SummarizeFolderChanges(found->second, days, now);
}

// The badge of a folder from the window's cache; collects the folder for the next poll.
FolderChangeSummary BadgeOf(AppState& state, const std::wstring& folder, uint64_t now) {
    if (folder.empty() || fs::IsVirtualPath(folder)) return {};
    index::ChangeFeedClient& feed = state.changeFeed;
    // Collected even when the cache has nothing yet, because this is how a folder gets into a poll
    // at all. Duplicates are harmless here: RefreshRecentChanges sorts them out of its copy.
    feed.collected_folders.push_back(FolderChangeKey(folder));
    return CachedSummary(feed, folder, state.settings.change_tracking_days, now);
}

bool IsChangeCardElement(ui::ElementId element) {
    return element == ui::ElementId::ChangesPathChip || element == ui::ElementId::ChangesPopup;
}

// The timer's part of the card: it goes 350 ms after the pointer left badge and card, and follows
// the cached state of its folder, going when the folder has nothing to show any more.
bool FollowChangeCard(AppState& state, uint64_t tick) {
    index::ChangeCard& card = state.changeFeed.card;
    if (!card.visible) return false;
    // The deadline counts just while the pointer is elsewhere. Over the badge or the card the card
    // stays, even when no mouse move has renewed the deadline.
    if (!IsChangeCardElement(state.hover.element) && tick >= card.hide_deadline) {
        card.visible = false;
        return true;
    }
    // Reads with view_days, the number of days under which ApplyFolderChangePoll stored the
    // states, and not with the setting, which may have changed a moment ago.
    const FolderChangeSummary summary = CachedSummary(state.changeFeed, card.folder, state.changeFeed.view_days, UnixNow());
    if (summary.label.empty()) {
        card.visible = false;
        return true;
    }
    // An unchanged text reports no redraw, so that a resting card does not repaint the window on
    // every timer tick.
    if (summary.detail == card.detail) return false;
    card.detail = summary.detail;
    return true;
}

void ShowTurnedOff(app::Tab& pane) {
    pane.status_text = ui::LocalizedString(kTextChangesTurnedOff);
    pane.status_detail = HasRows(pane) ? pane.status_text : std::wstring();
}

// Reads the view again after a choice of its selectors.
void Reread(AppState& state, app::Tab& pane) {
    const std::wstring folder = ChangesViewPath(pane);
    if (folder.empty()) return;
    RequestFolderChanges(state, pane, folder, false, false);
    Repaint(state);
}

ui::FluentMenuItem MenuEntry(uint32_t id, int32_t text, bool checked) {
    ui::FluentMenuItem item;
    item.id = id;
    item.label = ui::LocalizedString(text);
    item.isChecked = checked;
    return item;
}

// The window whose layout tabs hold the pane, among every registered window when `owner` is
// registered (a pane may have moved to another window since it asked); `owner` when none holds it.
AppState& WindowHoldingPane(AppState& owner, const void* pane) {
    AppState* holder = nullptr;
    ForEachWindow(owner, [&holder, pane](AppState& window) {
        if (holder != nullptr) return;
        // The pane is compared by address and not dereferenced, because it may have been closed
        // since it asked. In that case no window matches and the owner is returned.
        for (const app::Pane* candidate : window.tabs.Panes()) {
            if (candidate == pane) {
                holder = &window;
                return;
            }
        }
    });
    return holder != nullptr ? *holder : owner;
}

// Takes what the window's own client holds for the answer `id` and applies it: the rows go to the
// pane that asked, in whichever window holds it now, and the window whose rows or badges changed
// is repainted.
void TakeChangeFeedAnswer(AppState& window, int32_t id, bool is_read) {
    index::ChangeFeedClient& feed = window.changeFeed;
    index::ChangeFeedResult result;
    if (is_read) {
        // Taking the result is also the test of ownership: a window whose client holds no answer
        // under this id stops here and changes nothing.
        if (!feed.TakeChanges(id, result)) return;
        DeliverChangesResult(window, id, result);
        return;
    }
    if (!feed.TakePoll(id, result)) return;
    if (ApplyFolderChangePoll(window, id, result)) Repaint(window);
}

uint32_t PopupAt(AppState& state, POINT client, std::vector<ui::FluentMenuItem> entries) {
    if (!EnsureFluentMenu(state)) return 0;
    // The menu wants screen coordinates, so the client point is converted when there is a window.
    // The result is the chosen entry's id, or 0 when the menu could not be made.
    POINT screen = client;
    if (state.hwnd != nullptr) ClientToScreen(state.hwnd, &screen);
    return state.popupMenu->Popup(screen, std::move(entries));
}

}  // namespace

std::wstring ChangesTargetPath(AppState& state, const ui::HitResult& hit) {
    app::Tab* pane = hit.pane >= 0 ? PaneTabAt(state, hit.pane) : nullptr;
    if (pane == nullptr) return {};
    // A negative index means the badge in the pane's header. It stands for the pane's own folder,
    // or in a changes view for the folder whose changes are listed; other virtual locations give
    // an empty path. With an index the target is that row, and an index past the end of the
    // listing gives an empty path too.
    if (hit.index < 0) return fs::IsVirtualPath(pane->path) ? ChangesViewPath(*pane) : pane->path;
    if (static_cast<uint64_t>(hit.index) >= pane->RowCount()) return {};
    return EntryFullPath(*pane, pane->EntryAt(static_cast<uint64_t>(hit.index)));
}

std::wstring ChangesViewPath(const app::Tab& pane) {
    std::wstring kind;
    std::wstring argument;
    // Undoes the prefix that OpenRecentChanges puts before the folder. An empty result doubles as
    // the test that a pane is not a changes view, and the callers here rely on it.
    if (!ParseVirtualLocation(pane.path, &kind, &argument) || kind != L"changes") return {};
    return argument;
}

void OpenRecentChanges(AppState& state, const std::wstring& folder) {
    if (folder.empty() || fs::IsVirtualPath(folder)) return;
    if (state.activePane != nullptr) {
        // Range and filter are set before navigating, because RequestFolderChanges reads both from
        // the pane. A filter left from an earlier view would otherwise narrow the new one.
        state.activePane->changes_window_days = state.settings.change_tracking_days;
        state.activePane->changes_kind_filter = -1;
    }
    state.changeFeed.card.visible = false;
    NavigateTo(state, kChangesPrefix + fs::ToExtendedPath(folder));
}

// Starts one read for a changes view. A plain read empties the view and begins at cursor 0;
// load_more keeps the rows and continues at the pane's cursor; silent keeps rows, selection and
// status text in place until the answer replaces them. With tracking switched off no request is
// sent, and the pane is left not loading, with the notice as its status unless the read was
// silent.
void RequestFolderChanges(AppState& state, app::Tab& pane, const std::wstring& folder, bool load_more, bool silent) {
    pane.title_override = ui::LocalizedString(kTextRecentFolderChanges) + L" \u00B7 " + LastComponent(folder);
    pane.view_mode = ui::ViewMode::kDetails;
    const bool tracking = state.settings.change_tracking_enabled;
    if (!silent) pane.status_text = ui::LocalizedString(tracking ? kTextReadingChangeRecords : kTextChangesTurnedOff);
    if (!load_more && !silent) {
        pane.status_detail.clear();
        pane.ClearSelection();
        pane.SetListing(std::make_shared<const std::vector<fs::DirEntry>>());
        pane.changes_cursor = 0;
        pane.scroll_y = 0.0;
    }
    if (!tracking) {
        pane.loading = false;
        return;
    }
    index::ChangeFeedClient& feed = state.changeFeed;
    pane.loading = true;
    const int32_t id = ++feed.request_counter;
    // A pane that moved here from another window may still wait there for an answer under an id
    // that this window's counter could give out again.
    ForEachWindow(state, [&pane](AppState& window) {
        // This also drops an earlier read of the same pane in this window, so a pane has at most
        // one pending read, and a late answer to the older one finds no entry.
        std::erase_if(window.changeFeed.pending_reads, [&pane](const auto& read) { return read.second.pane == &pane; });
    });
    pane.changes_request_id = static_cast<uint32_t>(id);
    // Recorded after the listing was emptied above, so the answer is checked against the location
    // and generation the pane has while it waits. If either changes before the answer comes,
    // ApplyChangesResultToPane discards it.
    feed.pending_reads[id] = index::PendingChangesRead{&pane, pane.path, GenerationOf(pane), load_more};
    const uint64_t from = ChangesWindowStart(pane.changes_window_days, UnixNow());
    feed.RequestChanges(folder, from, load_more ? pane.changes_cursor : 0, kRecordsPerRead, id,
                        pane.changes_kind_filter);
}

void ApplyChangesResultToPane(const index::PendingChangesRead& read, int32_t request_id,
                              const index::ChangeFeedResult& result, app::Tab& pane) {
    // Called for every pane of the holding window, so the first test picks the one that asked. The
    // others turn away an answer for a folder the pane has left, for a listing replaced meanwhile,
    // or for a request that a newer one has overtaken.
    if (read.pane != &pane || pane.path != read.location || GenerationOf(pane) != read.listing_generation) return;
    if (pane.changes_request_id != static_cast<uint32_t>(request_id)) return;
    pane.loading = false;
    // Statuses 0 and 1 carry usable records. Any other status leaves the listing and the cursor as
    // they are, so rows already shown stay, and the notice then goes into the detail line as well.
    if (result.status != 0 && result.status != 1) {
        const bool has_rows = HasRows(pane);
        const int32_t text = result.status == 5 ? kTextNotSupportedHere
                             : has_rows         ? kTextCannotUpdateChanges
                                                : kTextCannotReadChangeRecords;
        pane.status_text = ui::LocalizedString(text);
        pane.status_detail = has_rows ? pane.status_text : std::wstring();
        return;
    }
    auto rows = std::make_shared<std::vector<fs::DirEntry>>();
    // The new page is appended to a copy, since the current listing is held through a shared
    // pointer and other holders may still be reading it. With 200 rows listed and 150 accepted
    // records, the pane gets a new listing of 350 rows.
    if (read.load_more && pane.listing) *rows = *pane.listing;
    for (const index::ChangeRecord& record : result.records) {
        // Records of another origin are left out, so a page can add fewer rows than it has
        // records. Whether more can be read is therefore told by the cursor and not by the number
        // of rows.
        if (record.origin == 0) rows->push_back(ChangeRowFromRecord(record));
    }
    pane.SetListing(std::move(rows));
    pane.changes_cursor = result.cursor;
    pane.status_text = ui::LocalizedString(kTextNoChangesInRange);
    pane.status_detail.clear();
}

void DeliverChangesResult(AppState& state, int32_t request_id, const index::ChangeFeedResult& result) {
    index::ChangeFeedClient& feed = state.changeFeed;
    const auto found = feed.pending_reads.find(request_id);
    if (found == feed.pending_reads.end()) return;
    // Copied before the erase, which would leave a reference into the map dangling. The entry goes
    // even when the answer is then ignored, so that no id is delivered twice.
    const index::PendingChangesRead read = found->second;
    feed.pending_reads.erase(found);
    if (!feed.Enabled() || !state.settings.change_tracking_enabled) return;
    AppState& holder = WindowHoldingPane(state, read.pane);
    for (app::Pane* pane : holder.tabs.Panes()) ApplyChangesResultToPane(read, request_id, result, *pane);
    Repaint(holder);
}

bool ApplyFolderChangePoll(AppState& state, int32_t request_id, const index::ChangeFeedResult& result) {
    index::ChangeFeedClient& feed = state.changeFeed;
    // Just the latest poll counts, and just while the number of days it was asked for is still the
    // setting. Otherwise its states would be stored under keys for a different range.
    if (request_id != feed.poll_id || !feed.Enabled() || !state.settings.change_tracking_enabled ||
        state.settings.change_tracking_days != feed.view_days) {
        return false;
    }
    feed.poll_pending = false;
    const uint64_t now = UnixNow();
    std::set<std::wstring> wanted;
    // Wanted keys and answer keys are made with the same `now`, so that one folder gives the same
    // key on both sides. Answers for folders outside the poll are skipped.
    for (const std::wstring& folder : feed.polled_folders) wanted.insert(FolderChangeCacheKey(folder, feed.view_days, now));
    for (const index::FolderChangeState& folder : result.folders) {
        const std::wstring key = FolderChangeCacheKey(folder.folder, feed.view_days, now);
        if (!wanted.contains(key)) continue;
        // A failed answer does not wipe the changes already known.
        const bool answered = folder.status == 0 || folder.status == 1 || folder.status == 5;
        // Statuses 0, 1 and 5 are stored even with a count of zero, which clears an old badge.
        // With another status a state is stored when it still reports changes, and skipped at
        // zero.
        if (!answered && folder.change_count == 0) continue;
        feed.badge_cache[key] = folder;
    }
    // Removes entries until the limit is met, sparing the folders just polled. With 2100 cached
    // states 52 others go, and the loop ends at 2048.
    for (auto it = feed.badge_cache.begin(); it != feed.badge_cache.end() && feed.badge_cache.size() > kMostCachedStates;) {
        it = wanted.contains(it->first) ? std::next(it) : feed.badge_cache.erase(it);
    }
    return true;
}

void HandleChangeFeedMessage(AppState& state, uint32_t request_id, bool is_read) {
    // Every window's client posts to the one host window, which hands each answer to the front
    // window, and request ids count per window: so every window looks in its own client for an
    // answer of this id, and one that holds none lets the message pass.
    const auto id = static_cast<int32_t>(request_id);
    ForEachWindow(state, [id, is_read](AppState& window) { TakeChangeFeedAnswer(window, id, is_read); });
}

void FillChangesPaneView(AppState& state, app::Tab& pane, ui::PaneView& view, const D2D1_RECT_F& rect) {
    view.path_chip = {};
    const std::wstring folder = ChangesViewPath(pane);
    const bool is_changes = !folder.empty();
    if (is_changes) {
        view.changes_flag = true;
        view.changes_strip.first_text = ui::LocalizedString(ChangesWindowTextId(pane.changes_window_days));
        view.changes_strip.second_text = ui::LocalizedString(ChangeKindTextId(pane.changes_kind_filter));
        view.changes_strip.flag = HasRows(pane);
        // A cursor of 0 means that there is no further page. During a read the offer is withheld,
        // matching the command, which ignores the button then.
        view.changes_more = pane.changes_cursor != 0 && !pane.loading;
        // The status lines lead, as the info band lays them out over the strip; the notice and the
        // change-time column title follow for the header.
        view.changes_texts = {pane.status_text, pane.status_detail, ui::LocalizedString(kTextOnlyRecordedChanges),
                              ui::LocalizedString(kTextChangeTime)};
    }
    if (!state.settings.change_tracking_enabled) return;
    const uint64_t now = UnixNow();
    const std::wstring header = is_changes ? folder : pane.path;
    const FolderChangeSummary summary = BadgeOf(state, header, now);
    view.path_chip = ChipOf(summary, header);
    // Rows get badges just in panes of real folders. In a changes view the rows are change
    // records, and the header badge set above is all it gets.
    if (is_changes || fs::IsVirtualPath(pane.path) || !pane.listing) return;
    // Limiting the work to the visible rows also limits the poll, since BadgeOf collects every
    // folder it is asked about.
    const auto [first, last] = state.renderer.PaneVisibleRange(view, rect);
    if (first < 0) return;
    std::shared_ptr<std::unordered_map<int32_t, ui::PathChip>> chips;
    const uint64_t count = pane.RowCount();
    for (int32_t position = first; position <= last; ++position) {
        // The position on screen and the row in the listing can differ, so the map is keyed by the
        // listing row. Positions without a valid row are passed over.
        const int32_t source = ui::PaneViewSourceIndex(view, position);
        if (source < 0 || static_cast<uint64_t>(source) >= count) continue;
        const fs::DirEntry entry = pane.EntryAt(static_cast<uint64_t>(source));
        if (!entry.is_directory || entry.missing) continue;
        const std::wstring path = EntryFullPath(pane, entry);
        const FolderChangeSummary row = BadgeOf(state, path, now);
        if (row.label.empty()) continue;
        // Made with the first badge, so a pane without any passes on a null pointer and not an
        // empty map.
        if (!chips) chips = std::make_shared<std::unordered_map<int32_t, ui::PathChip>>();
        (*chips)[source] = ChipOf(row, path);
    }
    view.row_path_chips = std::move(chips);
}

void FillChangesView(AppState& state, app::Tab& pane, ui::PaneView& view, const D2D1_RECT_F& rect) {
    FillChangesPaneView(state, pane, view, rect);
}

void HoverChangeBadge(AppState& state, const ui::HitResult& hit, POINT mouse, uint64_t now_ms) {
    index::ChangeCard& card = state.changeFeed.card;
    // Resting on the card renews its deadline without looking anything up, so that the pointer can
    // move from the badge onto the card. Over other elements the deadline is left to run out, and
    // FollowChangeCard takes the card down.
    if (hit.element == ui::ElementId::ChangesPopup) {
        card.hide_deadline = now_ms + kCardLingerMs;
        return;
    }
    if (hit.element != ui::ElementId::ChangesPathChip) return;
    const std::wstring folder = ChangesTargetPath(state, hit);
    const FolderChangeSummary summary =
        folder.empty() || fs::IsVirtualPath(folder)
            ? FolderChangeSummary{}
            : CachedSummary(state.changeFeed, folder, state.settings.change_tracking_days, UnixNow());
    if (summary.label.empty()) {
        card.visible = false;
        return;
    }
    // The card keeps its place while the pointer moves over the same badge.
    if (!card.visible || card.folder != folder) {
        card.folder = folder;
        card.anchor_x = static_cast<float>(mouse.x);
        card.anchor_y = static_cast<float>(mouse.y);
    }
    card.visible = true;
    card.detail = summary.detail;
    card.pane = hit.pane;
    card.row = hit.index;
    // Each move over the badge pushes the end forward: at tick 10000 the card may go from tick
    // 10350 on, if the pointer has left by then.
    card.hide_deadline = now_ms + kCardLingerMs;
    state.hover.pending_tooltip.clear();
}

void HoverChangeBadge(AppState& state, const ui::HitResult& hit, POINT mouse) {
    HoverChangeBadge(state, hit, mouse, GetTickCount64());
}

void FillChangeCardView(AppState& state, ui::WindowViewModel& vm) {
    const index::ChangeCard& card = state.changeFeed.card;
    vm.changes_popup = {};
    vm.changes_popup.visible = card.visible;
    if (!card.visible) return;
    vm.changes_popup.anchor_x = static_cast<int32_t>(card.anchor_x);
    vm.changes_popup.anchor_y = static_cast<int32_t>(card.anchor_y);
    vm.changes_popup.text = card.detail;
    vm.changes_popup_pane = card.pane;
    vm.changes_popup_index = card.row;
    // The card replaces the tooltip, so this has to run after the tooltip text was put into the
    // view model.
    vm.tooltip_text.clear();
}

// Returns true when the click belongs to the changes feature, even if it had no effect, and false
// to let other handlers try. The three strip buttons act on the active pane and need it to be a
// changes view.
bool HandleChangesElementCommand(AppState& state, const ui::HitResult& hit, POINT client) {
    using E = ui::ElementId;
    switch (hit.element) {
        case E::ChangesPathChip:
            OpenRecentChanges(state, ChangesTargetPath(state, hit));
            return true;
        case E::ChangesPopup:
            OpenRecentChanges(state, state.changeFeed.card.folder);
            return true;
        case E::ChangesRangeButton:
        case E::ChangesFilterButton:
        case E::ChangesRescanButton:
            break;
        default:
            return false;
    }
    app::Tab* pane = state.activePane;
    if (pane == nullptr) return false;
    const std::wstring folder = ChangesViewPath(*pane);
    if (folder.empty()) return false;
    if (hit.element == E::ChangesRescanButton) {
        // Continues at the cursor, so there is nothing to do without a further page. During a
        // running read a second request would ask for the same page again.
        if (pane->changes_cursor == 0 || pane->loading) return true;
        RequestFolderChanges(state, *pane, folder, true, false);
        Repaint(state);
        return true;
    }
    std::vector<ui::FluentMenuItem> entries;
    if (hit.element == E::ChangesRangeButton) {
        entries.push_back(MenuEntry(1, ChangesWindowTextId(1), pane->changes_window_days == 1));
        entries.push_back(MenuEntry(2, ChangesWindowTextId(3), pane->changes_window_days == 3));
        // Also checked for any number of days other than 1 and 3, so that exactly one entry is
        // marked even when the setting holds a value the menu does not offer.
        entries.push_back(MenuEntry(3, ChangesWindowTextId(7), pane->changes_window_days != 1 && pane->changes_window_days != 3));
        const int32_t window = ChangesWindowFromChoice(static_cast<int32_t>(PopupAt(state, client, std::move(entries))));
        if (window == 0) return true;
        // The menu ran modally: the pane may have moved on meanwhile.
        if (state.activePane != pane || ChangesViewPath(*pane).empty()) return true;
        pane->changes_window_days = window;
        Reread(state, *pane);
        return true;
    }
    for (int32_t choice = 1; choice <= 7; ++choice) {
        const int32_t kind = ChangesKindFromChoice(choice);
        entries.push_back(MenuEntry(static_cast<uint32_t>(choice), ChangeKindTextId(kind), pane->changes_kind_filter == kind));
    }
    const int32_t kind = ChangesKindFromChoice(static_cast<int32_t>(PopupAt(state, client, std::move(entries))));
    // -2 stands for no choice and leaves the filter alone. -1 must not be treated the same way, as
    // it is the value OpenRecentChanges resets the filter to.
    if (kind == -2) return true;
    // The pointer is compared before it is read, so a pane that is no longer active after the menu
    // closed is not touched.
    if (state.activePane != pane || ChangesViewPath(*pane).empty()) return true;
    pane->changes_kind_filter = kind;
    Reread(state, *pane);
    return true;
}

void StartChangeFeed(AppState& state) {
    index::ChangeFeedClient& feed = state.changeFeed;
    // Copies the settings first, so that the next RefreshRecentChanges sees no difference and does
    // not reset the feed. The target is set before enabling, so that an answer has a window to go
    // to from the start.
    feed.view_enabled = state.settings.change_tracking_enabled;
    feed.view_days = state.settings.change_tracking_days;
    feed.SetTarget(MessageHostWindow(state), AppMessage::ChangesViewRefresh);
    feed.SetEnabled(feed.view_enabled);
}

// The timer's work; the result tells the caller whether to repaint. In order it updates the card,
// applies changed settings, stops for a hidden window, reads idle changes views again and finally
// polls the badges. The later steps rely on the earlier ones, as the poll uses the number of days
// just taken over.
bool RefreshRecentChanges(AppState& state) {
    index::ChangeFeedClient& feed = state.changeFeed;
    const uint64_t tick = GetTickCount64();
    bool redraw = FollowChangeCard(state, tick);
    const bool enabled = state.settings.change_tracking_enabled;
    const int32_t days = state.settings.change_tracking_days;
    if (enabled != feed.view_enabled || days != feed.view_days) {
        feed.view_enabled = enabled;
        feed.view_days = days;
        feed.SetEnabled(enabled);
        // When just the number of days changes, the cache may stay, because its keys are made with
        // that number.
        if (!enabled) feed.badge_cache.clear();
        feed.polled_folders.clear();
        feed.card.visible = false;
        // With poll_id at 0 and the pending reads cleared, answers to requests made under the old
        // settings are no longer recognised. Resetting last_poll_time lifts the spacing, so the
        // new range can be polled within this same call.
        feed.poll_id = 0;
        feed.poll_pending = false;
        feed.pending_reads.clear();
        feed.last_poll_time = 0;
        for (app::Pane* pane : state.tabs.Panes()) {
            const std::wstring folder = ChangesViewPath(*pane);
            if (folder.empty()) continue;
            pane->loading = false;
            pane->changes_request_id = 0;
            // The new setting overrides a range chosen in the view's own menu. The view is then
            // read again, or shows that tracking is off.
            pane->changes_window_days = days;
            if (enabled) {
                RequestFolderChanges(state, *pane, folder, false, false);
            } else {
                ShowTurnedOff(*pane);
            }
        }
        redraw = true;
    }
    if (!enabled || state.shared.selfTest) return redraw;
    // A hidden or minimised window sends no requests. Its card is taken down, and a redraw is
    // asked for just when the card was up.
    if (state.hwnd == nullptr || !IsWindowVisible(state.hwnd) || IsIconic(state.hwnd)) {
        if (feed.card.visible) redraw = true;
        feed.card.visible = false;
        return redraw;
    }
    if (tick - feed.last_refresh_time >= kAutoRefreshMs) {
        feed.last_refresh_time = tick;
        // Only views nobody is paging, scrolling or selecting in are read again, silently.
        if (const app::LayoutTab* layout = state.tabs.ActiveTab(); layout != nullptr) {
            for (const std::unique_ptr<app::Pane>& pane : layout->panes) {
                // A silent read starts over at the first page and replaces the rows, which would
                // disturb a selection, a scroll position or a list with further pages to load.
                if (!pane || pane->loading || pane->SelectedCount() != 0 || pane->scroll_y != 0.0 ||
                    pane->changes_cursor != 0) {
                    continue;
                }
                const std::wstring folder = ChangesViewPath(*pane);
                if (!folder.empty()) RequestFolderChanges(state, *pane, folder, false, true);
            }
        }
    }
    if (feed.last_poll_time != 0 && tick - feed.last_poll_time < kPollSpacingMs) return redraw;
    std::vector<std::wstring> folders = feed.collected_folders;
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    // Cut after sorting, so the same folders are kept each time and the comparison with the last
    // poll stays stable.
    if (folders.size() > kMostPolledFolders) folders.resize(kMostPolledFolders);
    // After a poll at tick 10000, a newly visible folder can be polled from 10500 on, while the
    // same set waits until 12000 and for the outstanding answer.
    if (folders == feed.polled_folders &&
        (feed.poll_pending || (feed.last_poll_time != 0 && tick - feed.last_poll_time < kSamePollSpacingMs))) {
        return redraw;
    }
    feed.last_poll_time = tick;
    feed.polled_folders = std::move(folders);
    if (feed.polled_folders.empty()) return redraw;
    // A new id makes any earlier poll obsolete: ApplyFolderChangePoll compares with poll_id and
    // drops the older answer.
    feed.poll_id = ++feed.request_counter;
    feed.poll_pending = true;
    feed.RequestPoll(feed.polled_folders, ChangesWindowStart(days, UnixNow()), feed.poll_id);
    return redraw;
}

}  // namespace quorl
