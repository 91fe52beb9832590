/*
 * Carries one shell menu from the query to the chosen command. Start asks the host for the
 * entries, and Seed can fill the list from a remembered layout meanwhile; TakeLiveAnswer then
 * replaces it with the real answer, and the merge turns whichever list is held into menu rows
 * behind the program's own. RunCommand maps a row's id back to an entry and invokes it while the
 * host session is still open, and End clears the query. Verbs, layouts and the open record are
 * kept apart from the query, so End leaves them alone.
 */
#include "app/shell_menus/shell_menu_session.h"

#include <algorithm>
#include <climits>
#include <cwctype>

#include "ipc/shell_client.h"

namespace quorl::app {
namespace {

// The configuration's key of a shell entry: its verb, else its handler, else its text.
std::wstring SessionEntryKey(const ShellMenuEntry& entry) {
    // Verb and text are lowercased below, so "Open" and "open" share one key.
    std::wstring key = !entry.verb.empty() ? entry.verb : entry.text;
    if (entry.verb.empty() && !entry.handlerName.empty()) return ContextMenuHandlerKey(entry.handlerName);
    for (wchar_t& c : key) c = static_cast<wchar_t>(std::towlower(c));
    return key;
}

// The command id, the number and the icon are left out: the first two hold for one answer only,
// and a seeded row is shown without an icon.
ContextLayoutItem SessionLayoutItem(const ShellMenuEntry& entry) {
    ContextLayoutItem item;
    item.text = entry.text;
    item.verb = entry.verb;
    item.hasCommand = entry.hasCommand;
    item.enabled = entry.enabled;
    item.separatorAfter = entry.separatorAfter;
    item.submenuHeader = entry.submenuHeader;
    item.childOfHeader = entry.childOfHeader;
    return item;
}

ui::FluentMenuItem SessionMenuItem(const ShellMenuEntry& entry) {
    ui::FluentMenuItem item;
    // RunCommand subtracts the same base again, so number 3 travels as kShellItemFirstId + 3. Rows
    // that cannot be run, submenu heads among them, get id 0.
    item.id = entry.hasCommand && !entry.submenuHeader ? static_cast<uint32_t>(kShellItemFirstId) + entry.number : 0;
    item.label = entry.text;
    item.enabled = entry.enabled;
    item.separatorAfter = entry.separatorAfter;
    item.iconPixels = entry.icon;
    return item;
}

}  // namespace

// The lambdas capture nothing and look the client up at each call. The session tests each function
// before calling it, so a host may leave some of them unset.
ShellMenuHost ShellClientMenuHost() {
    ShellMenuHost host;
    host.startMenuQuery = [](const std::vector<std::wstring>& paths, uint32_t queryValue, bool flagA, bool flagB,
                             const std::vector<std::wstring>& secondPaths) {
        return ipc::ShellClient::Instance().StartMenuQuery(paths, queryValue, flagA, flagB, secondPaths, {});
    };
    host.invokeMenuCommand = [](uint32_t queryRequestId, uint32_t commandId, const std::wstring& text,
                                const std::wstring& verb) {
        return ipc::ShellClient::Instance().InvokeMenuCommand(queryRequestId, commandId, text, verb, {});
    };
    host.endMenuSession = [](uint32_t queryRequestId) { ipc::ShellClient::Instance().EndMenuSession(queryRequestId); };
    host.cancelRequest = [](uint32_t requestId) { ipc::ShellClient::Instance().CancelRequest(requestId); };
    return host;
}

ShellMenuSession::ShellMenuSession() : host_(ShellClientMenuHost()) {}

void ShellMenuSession::Start(const ContextMenuConfig& config, HWND window, std::vector<std::wstring> paths,
                             bool background, std::wstring key, bool shift, const PathDisplayFunction& display,
                             const VerbRequestFunction& requestVerbs) {
    // An empty list changes nothing: a query started earlier stays in force.
    if (paths.empty()) return;
    if (display) {
        for (std::wstring& path : paths) path = display(path);
    }
    std::vector<std::wstring> hidden = config.HiddenKeys();
    // The paths are compared in their display form, since that is what queryPaths holds. A changed
    // list of hidden keys also counts as a new query.
    const bool repeated = queryPending && queryBackground == background && queryPaths == paths &&
                          queryShift_ == shift && queryHidden_ == hidden;
    if (repeated) {
        // The press already asked for this menu; only the verbs may have aged since.
        if (requestVerbs) requestVerbs(key);
        return;
    }
    // Has to come before the assignments below, because it clears the same fields and closes the
    // previous host session.
    End();
    window_ = window;
    queryPaths = std::move(paths);
    queryBackground = background;
    queryKey = std::move(key);
    queryShift_ = shift;
    queryHidden_ = std::move(hidden);
    queryPending = true;
    requestTick_ = Now();
    // Without a host function the id stays 0, and TakeLiveAnswer then accepts no answer; the query
    // still counts as pending, so Seed can work.
    requestId_ = host_.startMenuQuery ? host_.startMenuQuery(queryPaths, 0, shift, background, {}) : 0;
    if (requestVerbs) requestVerbs(queryKey);
}

bool ShellMenuSession::Seed() {
    // A remembered layout only fills a gap: it never replaces entries that are already there or a
    // live answer.
    if (live_ || !entries_.empty() || !queryPending) return false;
    const auto found = layouts_.find(ContextLayoutKeyHash(queryKey));
    if (found == layouts_.end() || found->second.empty()) return false;
    uint32_t placeholders = 0;
    for (const ContextLayoutItem& item : found->second) {
        ShellMenuEntry entry;
        entry.text = item.text;
        entry.verb = item.verb;
        entry.hasCommand = item.hasCommand;
        entry.enabled = item.enabled;
        entry.separatorAfter = item.separatorAfter;
        entry.submenuHeader = item.submenuHeader;
        entry.childOfHeader = item.childOfHeader;
        // Commands get numbers from kShellPlaceholderFirst upwards, the first +0, the second +1.
        // Once kShellPlaceholderCount are given out, the rest stay without one and the merge
        // leaves them out.
        if (item.hasCommand && placeholders < kShellPlaceholderCount) {
            entry.number = kShellPlaceholderFirst + placeholders++;
        }
        entries_.push_back(std::move(entry));
    }
    seeded_ = true;
    return true;
}

// Keeps the program's own rows so that RefreshMerge can build the menu again without the caller.
// The open flag set here is also what lets TakeLiveAnswer note how late the answer came.
void ShellMenuSession::SetOwnEntries(std::vector<ui::FluentMenuItem> entries) {
    ownEntries_ = std::move(entries);
    menuOpen_ = true;
}

std::vector<ui::FluentMenuItem> ShellMenuSession::Merge(ContextMenuConfig& config, std::vector<ui::FluentMenuItem> own,
                                                        bool& changed) {
    return MergeEntries(config, std::move(own), changed);
}

std::vector<ui::FluentMenuItem> ShellMenuSession::MergeEntries(ContextMenuConfig& config,
                                                               std::vector<ui::FluentMenuItem> own, bool& changed) {
    changed = false;
    // Both counts start again with each merge, so TakeOpenRecord reports what the latest merge
    // left out, not a sum over all refreshes.
    mergeHidden_ = 0;
    mergeUnnumbered_ = 0;
    std::vector<ui::FluentMenuItem> merged = std::move(own);
    bool first = true;
    // The merged position of the submenu head that the following child entries belong to.
    int64_t header = -1;
    for (const ShellMenuEntry& entry : entries_) {
        ContextMenuSeenItem seen;
        seen.key = SessionEntryKey(entry);
        seen.text = entry.text;
        seen.flyout = entry.submenuHeader;
        seen.fromCom = !entry.handlerName.empty();
        // Only live entries teach the configuration: a remembered layout may be out of date.
        if (live_ && !seen.key.empty()) {
            const bool known = std::any_of(config.seen.begin(), config.seen.end(),
                                           [&seen](const ContextMenuSeenItem& item) { return item.key == seen.key; });
            if (!known) {
                config.seen.push_back(seen);
                changed = true;
            }
        }
        if (!config.ItemEnabled(seen)) {
            ++mergeHidden_;
            continue;
        }
        // A seeded command without a placeholder number has no id of its own to be chosen by, so
        // it is not shown until the live answer brings it.
        if (seeded_ && entry.hasCommand && entry.number == 0) {
            ++mergeUnnumbered_;
            continue;
        }
        ui::FluentMenuItem item = SessionMenuItem(entry);
        // A child with no head before it falls through and becomes a top-level row.
        if (entry.childOfHeader && header >= 0) {
            merged[static_cast<size_t>(header)].submenu.push_back(std::move(item));
            continue;
        }
        // The shell's entries stand apart from the program's own.
        if (first && !merged.empty()) merged.back().separatorAfter = true;
        first = false;
        merged.push_back(std::move(item));
        // An index is kept because push_back may move the rows. With three own rows, a head that
        // comes first lands at 3 and its children go into merged[3].submenu; the next top-level
        // row that is no head sets -1 again.
        header = entry.submenuHeader ? static_cast<int64_t>(merged.size()) - 1 : -1;
    }
    return merged;
}

// Returns the key of the query that ended, copied before the fields are cleared. The own and shown
// entries and the merge counts stay, so the open record can still be taken afterwards.
std::wstring ShellMenuSession::End() {
    std::wstring key = queryKey;
    EndHostSession();
    queryPaths.clear();
    queryBackground = false;
    queryKey.clear();
    queryPending = false;
    queryShift_ = false;
    queryHidden_.clear();
    window_ = nullptr;
    live_ = false;
    seeded_ = false;
    entries_.clear();
    handlers.clear();
    callback = nullptr;
    return key;
}

void ShellMenuSession::EndHostSession() {
    if (requestId_ == 0) return;
    // A request that has reached the stale age is cancelled first and then ended like any other.
    // Setting the id to 0 afterwards makes a second call do nothing.
    if (Now() - requestTick_ >= kShellHostSessionStaleMs && host_.cancelRequest) host_.cancelRequest(requestId_);
    if (host_.endMenuSession) host_.endMenuSession(requestId_);
    requestId_ = 0;
}

// Answers true once per key and marks it requested, so the caller has to start the load then;
// further calls say false until RegistryChanged forgets the key.
bool ShellMenuSession::NeedsVerbs(const std::wstring& key) {
    if (key.empty()) return false;
    KeyVerbs& state = verbs_[key];
    if (state.requested || state.loaded) return false;
    state.requested = true;
    return true;
}

bool ShellMenuSession::NeedsVerbReload(const std::wstring& key, uint64_t now) {
    if (key.empty()) return false;
    const auto found = verbs_.find(key);
    if (found == verbs_.end()) return false;
    KeyVerbs& state = found->second;
    // The test of now against loadedAt comes before the subtraction, which is unsigned and would
    // wrap to a huge age. The old verbs stay loaded while the reload runs, so VerbsOf goes on
    // returning them.
    if (state.requested || !state.loaded || now < state.loadedAt || now - state.loadedAt < kShellVerbReloadMs) {
        return false;
    }
    state.requested = true;
    return true;
}

bool ShellMenuSession::ApplyVerbs(const std::wstring& key, std::vector<ShellVerb> verbs, uint32_t generation) {
    if (generation != generation_ || key.empty()) return false;
    KeyVerbs& state = verbs_[key];
    // Compared before the move below, since this may point at state.verbs itself. On a first load
    // it is the machine's cached list or null, and an empty answer where nothing was known is no
    // change.
    const std::vector<ShellVerb>* before = VerbsOf(key);
    const bool changed = before == nullptr ? !verbs.empty() : *before != verbs;
    state.verbs = std::move(verbs);
    state.loaded = true;
    state.requested = false;
    state.loadedAt = Now();
    // True only when the query now pending shows this key, so a load for another key causes no
    // refresh.
    return changed && queryPending && key == queryKey;
}

const std::vector<ShellVerb>* ShellMenuSession::VerbsOf(const std::wstring& key) const {
    const auto loaded = verbs_.find(key);
    // A loaded list wins even when it is empty. The pointer refers into the map and does not
    // outlive RegistryChanged.
    if (loaded != verbs_.end() && loaded->second.loaded) return &loaded->second.verbs;
    const auto cached = machineVerbs_.find(key);
    if (cached != machineVerbs_.end()) return &cached->second;
    return nullptr;
}

void ShellMenuSession::TakeLiveAnswer(ShellMenuLiveAnswer answer) {
    // Answers to an earlier query, or arriving after End, carry an id that no longer matches and
    // are dropped.
    if (!queryPending || answer.requestId == 0 || answer.requestId != requestId_) return;
    entries_.clear();
    uint32_t number = 0;
    for (ipc::CtxMenuItem& item : answer.items) {
        ShellMenuEntry entry;
        entry.commandId = item.commandId;
        entry.text = std::move(item.text);
        entry.verb = std::move(item.verb);
        entry.handlerName = std::move(item.handlerName);
        entry.hasCommand = !item.submenuHeader;
        entry.enabled = item.enabled;
        entry.separatorAfter = item.separatorFollows;
        entry.submenuHeader = item.submenuHeader;
        entry.childOfHeader = item.childOfHeader;
        entry.icon = std::move(item.icon);
        // Live numbers stay below the placeholders, so the two kinds of ids never meet.
        if (entry.hasCommand && number < kShellPlaceholderFirst) entry.number = number++;
        entries_.push_back(std::move(entry));
    }
    live_ = true;
    seeded_ = false;
    // Only the first live answer after opening is timed: opened at tick 1000 and answered at 1350
    // gives 350. A menu that was live when it opened is not timed.
    if (openRecord_ && menuOpen_ && openRecord_->liveAfterOpen < 0 && !openRecord_->liveAtOpen) {
        const uint64_t now = Now();
        const uint64_t waited = now > openTick_ ? now - openTick_ : 0;
        openRecord_->liveAfterOpen = static_cast<int32_t>(std::min<uint64_t>(waited, INT32_MAX));
    }
    // A partial answer is shown but not remembered, so it cannot replace a fuller layout kept from
    // before.
    if (!answer.partial) RememberLayout();
}

void ShellMenuSession::RememberLayout() {
    ContextLayout layout;
    layout.reserve(entries_.size());
    for (const ShellMenuEntry& entry : entries_) layout.push_back(SessionLayoutItem(entry));
    // A new key starts with an empty layout, which equals an empty answer and so reports no
    // change; Seed treats an empty layout as none.
    ContextLayout& kept = layouts_[ContextLayoutKeyHash(queryKey)];
    if (kept == layout) return;
    kept = std::move(layout);
    layoutsChanged_ = true;
}

void ShellMenuSession::ApplyLayouts(ContextLayoutMap layouts) {
    // emplace keeps an entry that is already there, so a layout learned in this run wins over the
    // one passed in.
    for (auto& [key, layout] : layouts) layouts_.emplace(key, std::move(layout));
    tracksLayouts_ = true;
}

bool ShellMenuSession::TakeLayoutChanges() {
    // Changes made before ApplyLayouts are not lost: the flag stays set and is reported once
    // tracking is on.
    if (!tracksLayouts_ || !layoutsChanged_) return false;
    layoutsChanged_ = false;
    return true;
}

void ShellMenuSession::RegistryChanged() {
    // With the states gone, NeedsVerbs answers true again for each key. A load begun under
    // generation 4 is refused by ApplyVerbs once the count is 5.
    verbs_.clear();
    machineVerbs_.clear();
    // Loads that started before the change may still answer; their generation no longer counts.
    ++generation_;
}

const ShellMenuEntry* ShellMenuSession::FindLiveEntry(const std::wstring& text, const std::wstring& verb) const {
    const auto usable = [this](const ShellMenuEntry& entry) {
        return entry.hasCommand && !(seeded_ && entry.number >= kShellPlaceholderFirst);
    };
    // The whole list is searched by text before the verb is tried, so a later entry with the right
    // text beats an earlier one that shares only the verb.
    if (!text.empty()) {
        for (const ShellMenuEntry& entry : entries_) {
            if (usable(entry) && entry.text == text) return &entry;
        }
    }
    if (!verb.empty()) {
        for (const ShellMenuEntry& entry : entries_) {
            if (usable(entry) && entry.verb == verb) return &entry;
        }
    }
    return nullptr;
}

bool ShellMenuSession::RunCommand(int32_t id, const std::function<void()>& wait, const std::function<void()>& after) {
    // Ids below the group range belong to the program's own rows: false tells the caller to run
    // the command itself.
    if (id < kShellGroupFirstId) {
        End();
        return false;
    }
    if (id < kShellItemFirstId) {
        // The grouped submenus ("Open with", "Send to") come from the registry verbs, which the merge
        // does not offer as groups yet, so no group entry names anything to run.
        End();
        if (after) after();
        return true;
    }
    const uint32_t number = static_cast<uint32_t>(id - kShellItemFirstId);
    // Copied out, because the wait below can bring the live answer, which replaces entries_ and
    // its numbers. A seeded row may be kShellPlaceholderFirst + 2 and come back as 7; its text or
    // verb finds it again.
    std::wstring text;
    std::wstring verb;
    for (const ShellMenuEntry& entry : entries_) {
        if (entry.hasCommand && entry.number == number) {
            text = entry.text;
            verb = entry.verb;
            break;
        }
    }
    if (!live_ && wait) wait();
    const ShellMenuEntry* chosen = FindLiveEntry(text, verb);
    // The invocation needs the host session and the entry, and End drops both, so it comes first.
    // When nothing matches, nothing is run, but the id still counts as handled.
    if (chosen != nullptr && live_ && requestId_ != 0 && host_.invokeMenuCommand) {
        host_.invokeMenuCommand(requestId_, chosen->commandId, chosen->text, chosen->verb);
    }
    End();
    if (after) after();
    return true;
}

bool ShellMenuSession::WaitForLive(HWND window, const std::function<void()>& pump, uint32_t timeoutMs) {
    if (window == nullptr || !queryPending || live_) return live_;
    // Messages already queued are handled first, since the wait below wakes only for input that
    // arrives after the queue was last looked at.
    if (pump) pump();
    const uint64_t deadline = GetTickCount64() + timeoutMs;
    // The pump can also end the query, so queryPending is tested on each round and not only live_.
    while (!live_ && queryPending) {
        const uint64_t now = GetTickCount64();
        if (now >= deadline) break;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
        if (pump) pump();
    }
    return live_;
}

void ShellMenuSession::ScheduleReloads(uint64_t now) {
    // Replaces reloads still due from an earlier call instead of adding to them.
    reloadsDue_ = {now + kShellFirstLateReloadMs, now + kShellSecondLateReloadMs};
}

int ShellMenuSession::DueReloads(uint64_t now) {
    // Each time is counted once and then erased: with 1300 and 1900 scheduled, a call at 1500
    // returns 1 and one at 2000 returns 1 again.
    const auto due = std::remove_if(reloadsDue_.begin(), reloadsDue_.end(), [now](uint64_t at) { return at <= now; });
    const int count = static_cast<int>(reloadsDue_.end() - due);
    reloadsDue_.erase(due, reloadsDue_.end());
    return count;
}

void ShellMenuSession::OpenRecord(uint32_t inputToOpen, uint32_t rows, bool seeded) {
    OpenRecord(inputToOpen, rows, seeded, Now());
}

void ShellMenuSession::OpenRecord(uint32_t inputToOpen, uint32_t rows, bool seeded, uint64_t now) {
    // Has to run before End, which clears the key and the background flag copied here. A record
    // not yet taken is replaced.
    CtxMenuOpenRecord record;
    record.key = queryKey;
    record.background = queryBackground;
    record.inputToOpen = inputToOpen;
    record.rowsOpen = rows;
    record.rowsFinal = rows;
    record.seeded = seeded;
    record.liveAtOpen = live_;
    // Without the live answer the shown list may still grow when it comes.
    record.mayGrow = queryPending && !live_;
    openRecord_ = std::move(record);
    openTick_ = now;
    updates_ = 0;
    seededUpdates_ = 0;
}

bool ShellMenuSession::TakeOpenRecord(bool shellCommand, CtxMenuOpenRecord& out) {
    // The record is handed out once; a second call returns false and leaves out untouched.
    if (!openRecord_) return false;
    openRecord_->shellCommand = shellCommand;
    openRecord_->dropped = mergeHidden_ + mergeUnnumbered_;
    out = std::move(*openRecord_);
    openRecord_.reset();
    return true;
}

std::vector<ui::FluentMenuItem> ShellMenuSession::RefreshMerge(ContextMenuConfig& config, uint64_t, bool& changed) {
    // Passes a copy of the own entries, so the menu can be merged again any number of times.
    return MergeEntries(config, ownEntries_, changed);
}

void ShellMenuSession::SetShownEntries(std::vector<ui::FluentMenuItem> entries) {
    shown_ = std::move(entries);
    // Counted from shown_, as entries has been moved from by now.
    shownCount_ = shown_.size();
}

void ShellMenuSession::NoteUpdate(uint32_t entryCount, uint64_t now) {
    if (!openRecord_) return;
    CtxMenuOpenRecord& record = *openRecord_;
    ++updates_;
    if (seeded_) ++seededUpdates_;
    ++record.refreshes;
    // Counts each change of the row count, also to fewer rows, and so has to be tested before
    // rowsFinal is overwritten below.
    if (entryCount != record.rowsFinal) ++record.grew;
    // The trace holds milliseconds since opening and rows: updates at 40 with 12 rows and at 300
    // with 14 give "40:12 300:14". It stops after 24 refreshes to stay short, while the counts go
    // on.
    if (record.refreshes <= 24) {
        if (!record.trace.empty()) record.trace += ' ';
        record.trace += std::to_string(now > openTick_ ? now - openTick_ : 0);
        record.trace += ':';
        record.trace += std::to_string(entryCount);
    }
    record.rowsFinal = entryCount;
    record.late = updates_;
    record.greyed = seededUpdates_;
}

void ShellMenuSession::MenuClosed() {
    // The query and its entries stay, so RunCommand can still look up the chosen row after the
    // menu has closed.
    menuOpen_ = false;
    shown_.clear();
    shownCount_ = 0;
}

}  // namespace quorl::app
