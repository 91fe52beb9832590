#pragma once

// The shell context-menu session: the query a right press or a hover started for the Explorer
// entries of a selection or a folder background, the entries known for it (a remembered layout
// until the shell host's live answer is in), the registry verbs per context-menu key, the layouts
// met so far, the open menu's own entries and its record for the timing log. UI thread only; the
// loader threads reach it through posted messages.

#include <windows.h>
#include <unknwn.h>
#include <wrl/client.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/commands/ctx_menu_open_record.h"
#include "app/shell_menus/context_layout_cache.h"
#include "app/shell_menus/context_menu_config.h"
#include "app/shell_menus/shell_verbs.h"
#include "common/menu_icon_pixels.h"
#include "ipc/ctx_menu_item.h"
#include "ui/popups/fluent_menu.h"

namespace quorl::app {

// Command ids of the merged shell entries: grouped submenus (17 ids a group, the head first) and
// single shell items (the first id plus the item's number).
inline constexpr int32_t kShellGroupFirstId = 6000;
inline constexpr int32_t kShellItemFirstId = 8000;
inline constexpr int32_t kShellGroupSpan = 17;
// Numbers of the items of a remembered layout while it stands in for the live answer; they never
// name a live item.
inline constexpr uint32_t kShellPlaceholderFirst = 0x7F00;
inline constexpr uint32_t kShellPlaceholderCount = 256;
// A host session older than this is cancelled rather than only ended when a new query replaces it.
inline constexpr uint64_t kShellHostSessionStaleMs = 15000;
// A key's verbs are loaded again only when their last load is at least this old.
inline constexpr uint64_t kShellVerbReloadMs = 5000;
// Where a shell command's folder is reloaded again after the one at once.
inline constexpr uint64_t kShellFirstLateReloadMs = 400;
inline constexpr uint64_t kShellSecondLateReloadMs = 1600;

// The requests the session sends to the shell host; ShellClientMenuHost() binds them to the
// process's client. Each returns the request id, 0 when the host refused it.
struct ShellMenuHost {
    std::function<uint32_t(const std::vector<std::wstring>& paths, uint32_t queryValue, bool flagA, bool flagB,
                           const std::vector<std::wstring>& secondPaths)>
        startMenuQuery;
    std::function<uint32_t(uint32_t queryRequestId, uint32_t commandId, const std::wstring& text,
                           const std::wstring& verb)>
        invokeMenuCommand;
    std::function<void(uint32_t queryRequestId)> endMenuSession;
    std::function<void(uint32_t requestId)> cancelRequest;
};

ShellMenuHost ShellClientMenuHost();

// The shell host's answer to a menu query, as its menu callback posts it to the window.
struct ShellMenuLiveAnswer {
    uint32_t requestId = 0;
    std::vector<ipc::CtxMenuItem> items;
    bool partial = false;
};

// One shell entry the session knows for its query.
struct ShellMenuEntry {
    // 8000 + number is its menu id; 0 for an entry that runs nothing.
    uint32_t number = 0;
    // The host's command id of a live entry.
    uint32_t commandId = 0;
    std::wstring text;
    std::wstring verb;
    std::wstring handlerName;
    bool hasCommand = false;
    bool enabled = true;
    bool separatorAfter = false;
    bool submenuHeader = false;
    bool childOfHeader = false;
    std::shared_ptr<const common::MenuIconPixels> icon;
};

class ShellMenuSession {
public:
    using PathDisplayFunction = std::function<std::wstring(const std::wstring& path)>;
    using VerbRequestFunction = std::function<void(const std::wstring& key)>;

    ShellMenuSession();
    ShellMenuSession(const ShellMenuSession&) = delete;
    ShellMenuSession& operator=(const ShellMenuSession&) = delete;

    // Seams: the shell host's requests and the millisecond clock (GetTickCount64 by default).
    void SetHost(ShellMenuHost host) { host_ = std::move(host); }
    void SetClock(std::function<uint64_t()> clock) { clock_ = std::move(clock); }

    // Starts the query for the paths, shown in their display form. A query with the same
    // background flag, paths, Shift state and hidden handlers as the current one only asks for the
    // key's verbs again; any other ends the current one and sends a new request to the shell host.
    // Nothing for an empty path list.
    void Start(const ContextMenuConfig& config, HWND window, std::vector<std::wstring> paths, bool background,
               std::wstring key, bool shift, const PathDisplayFunction& display,
               const VerbRequestFunction& requestVerbs);
    // Fills the entries from the remembered layout of the query's key while the live answer is not
    // in and nothing else is known; true when it did.
    bool Seed();
    // Keeps the open menu's own entries for later merges; the menu counts as open from now on.
    void SetOwnEntries(std::vector<ui::FluentMenuItem> entries);
    // The entries to show: the own entries, then the shell entries the configuration lets through.
    // `changed` is set when shell entries the configuration had not met were recorded in it.
    std::vector<ui::FluentMenuItem> Merge(ContextMenuConfig& config, std::vector<ui::FluentMenuItem> own,
                                          bool& changed);
    // Ends the current query (the host's menu session with it) and returns its key.
    std::wstring End();

    // Whether the key's verbs are to be loaded: never loaded, or (NeedsVerbReload) loaded at least
    // 5000 ms before `now`; never while a load of the key is outstanding. True marks the key as
    // requested.
    bool NeedsVerbs(const std::wstring& key);
    bool NeedsVerbReload(const std::wstring& key, uint64_t now);
    // Stores loaded verbs of a key; a result of another generation is dropped. True when they
    // changed the verbs of the current query's key.
    bool ApplyVerbs(const std::wstring& key, std::vector<ShellVerb> verbs, uint32_t generation);
    // The verbs known for a key: the loaded ones, else the machine-wide cache's.
    const std::vector<ShellVerb>* VerbsOf(const std::wstring& key) const;
    // The generation that loaded verbs and layouts must carry; a registry change moves it on.
    uint32_t Generation() const { return generation_; }

    // Installs the host's answer for the current query; an answer to another request is dropped.
    void TakeLiveAnswer(ShellMenuLiveAnswer answer);
    bool LiveAnswerIn() const { return live_; }
    bool Seeded() const { return seeded_; }
    const std::vector<ShellMenuEntry>& Entries() const { return entries_; }

    void InstallVerbCache(ShellVerbMap verbs) { machineVerbs_ = std::move(verbs); }
    // Takes the layouts read from the cache file; the ones met in this run stay.
    void ApplyLayouts(ContextLayoutMap layouts);
    ContextLayoutMap LayoutSnapshot() const { return layouts_; }
    // Whether layouts are followed for saving (the cache was loaded) and one changed since the last
    // call; the mark is cleared.
    bool TakeLayoutChanges();
    // Forgets what was read from the registry: the loaded and the cached verbs of every key.
    void RegistryChanged();

    // Runs a chosen shell entry: below 6000 nothing is handled and false returned; grouped entries
    // (6000 to 7999) and single items (8000 and up) are run, `wait` is called before a single item is
    // looked up in a list that is not live yet, and `after` once the entry ran. The session ends in
    // every case.
    bool RunCommand(int32_t id, const std::function<void()>& wait, const std::function<void()>& after);
    // Waits for the live answer of the current query: at once without a window, a query or when it
    // is in; else pumps, then sleeps in MsgWaitForMultipleObjects until it is in or `timeoutMs` passed,
    // pumping after each wake. True when the answer is in.
    bool WaitForLive(HWND window, const std::function<void()>& pump, uint32_t timeoutMs);

    // The late reloads after a shell command, and how many of them are due at `now` (those are
    // forgotten).
    void ScheduleReloads(uint64_t now);
    int DueReloads(uint64_t now);

    // Starts the record of the menu that opens now, `inputToOpen` ms after its input message, with
    // `rows` entries; a record still pending from an earlier menu is replaced. Key and background
    // come from the current query.
    void OpenRecord(uint32_t inputToOpen, uint32_t rows, bool seeded);
    void OpenRecord(uint32_t inputToOpen, uint32_t rows, bool seeded, uint64_t now);
    // Hands out the pending record, completed with whether a shell entry was chosen, and forgets
    // it; false when no menu opened since the last one was taken.
    bool TakeOpenRecord(bool shellCommand, CtxMenuOpenRecord& out);

    // The open menu's in-place update: the merge again with the kept own entries, the list that the
    // popup accepted, and the record's update fields.
    std::vector<ui::FluentMenuItem> RefreshMerge(ContextMenuConfig& config, uint64_t now, bool& changed);
    void SetShownEntries(std::vector<ui::FluentMenuItem> entries);
    void NoteUpdate(uint32_t entryCount, uint64_t now);
    // The popup returned: the menu is no longer open and its shown list is dropped.
    void MenuClosed();
    bool MenuOpen() const { return menuOpen_; }
    size_t ShownCount() const { return shownCount_; }

    // The current query: the paths in display form, whether they stand for a folder background,
    // and the context key of the row set (":bg" for a background).
    std::vector<std::wstring> queryPaths;
    bool queryBackground = false;
    std::wstring queryKey;
    // A query was started and the session was not ended since.
    bool queryPending = false;

    std::vector<Microsoft::WRL::ComPtr<IUnknown>> handlers;
    std::function<void()> callback;

private:
    struct KeyVerbs {
        std::vector<ShellVerb> verbs;
        uint64_t loadedAt = 0;
        bool loaded = false;
        bool requested = false;
    };

    uint64_t Now() const { return clock_ ? clock_() : GetTickCount64(); }
    void EndHostSession();
    std::vector<ui::FluentMenuItem> MergeEntries(ContextMenuConfig& config, std::vector<ui::FluentMenuItem> own,
                                                 bool& changed);
    void RememberLayout();
    const ShellMenuEntry* FindLiveEntry(const std::wstring& text, const std::wstring& verb) const;

    ShellMenuHost host_;
    std::function<uint64_t()> clock_;
    HWND window_ = nullptr;
    bool queryShift_ = false;
    std::vector<std::wstring> queryHidden_;
    uint32_t requestId_ = 0;
    uint64_t requestTick_ = 0;
    bool live_ = false;
    bool seeded_ = false;
    std::vector<ShellMenuEntry> entries_;

    uint32_t generation_ = 1;
    std::unordered_map<std::wstring, KeyVerbs> verbs_;
    ShellVerbMap machineVerbs_;
    ContextLayoutMap layouts_;
    bool tracksLayouts_ = false;
    bool layoutsChanged_ = false;

    std::vector<ui::FluentMenuItem> ownEntries_;
    std::vector<ui::FluentMenuItem> shown_;
    size_t shownCount_ = 0;
    bool menuOpen_ = false;
    // What the last merge left out: entries the configuration hides, and entries of a remembered
    // layout beyond its placeholder numbers.
    uint32_t mergeHidden_ = 0;
    uint32_t mergeUnnumbered_ = 0;
    uint32_t updates_ = 0;
    uint32_t seededUpdates_ = 0;

    std::vector<uint64_t> reloadsDue_;
    std::optional<CtxMenuOpenRecord> openRecord_;
    uint64_t openTick_ = 0;
};

}  // namespace quorl::app
