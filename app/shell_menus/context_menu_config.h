#pragma once

// The contents of "context_menu.json" in memory: which categories of shell entries the item
// context menu shows, and what the program learned about the shell's menu handlers.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quorl::app {

inline constexpr int32_t kContextMenuConfigVersion = 2;
// The most entries the seen list takes through ContextMenuConfig::NoteSeenItem.
inline constexpr size_t kMaxSeenMenuItems = 400;

struct ContextMenuCategories {
    bool software = true;
    bool share = false;
    bool wallpaper = false;
    bool rotate = false;
    bool shortcut = false;
    bool openWith = true;
    bool openWithCom = false;
    bool systemExtra = false;
    bool print = true;
};

// How one shell menu handler answered so far.
struct HandlerTiming {
    uint32_t lastMs = 0;
    uint32_t slowAnswers = 0;
    uint32_t mediumAnswers = 0;
    bool delayed = false;  // first flag: asked for late
    bool skipped = false;  // second flag: not asked at all
};

// Shell item types: what kind of entry a shell menu item is, as the menu classifier records it.
inline constexpr uint32_t kShellItemSoftware = 0;
inline constexpr uint32_t kShellItemShare = 1;
inline constexpr uint32_t kShellItemWallpaper = 2;
inline constexpr uint32_t kShellItemRotate = 3;
inline constexpr uint32_t kShellItemShortcut = 4;
inline constexpr uint32_t kShellItemOpenWith = 5;
inline constexpr uint32_t kShellItemSystemExtra = 6;
inline constexpr uint32_t kShellItemPrint = 7;

// The sections of shell entries that the settings page switches: 0 other entries ("software"),
// 1 open with, 2 share, 3 the extras (wallpaper, rotate, shortcut, system extras), 4 print.
inline constexpr int32_t kShellSectionSoftware = 0;
inline constexpr int32_t kShellSectionOpenWith = 1;
inline constexpr int32_t kShellSectionShare = 2;
inline constexpr int32_t kShellSectionExtras = 3;
inline constexpr int32_t kShellSectionPrint = 4;

// The section of a shell item type: share 2, open with 1, print 4, wallpaper, rotate, shortcut and
// system extras 3, anything else 0.
int32_t ShellItemCategory(uint32_t type);

// A shell menu entry met so far: its key, its menu text, the item type and how it was met.
struct ContextMenuSeenItem {
    std::wstring key;
    std::wstring text;
    uint32_t type = kShellItemSoftware;
    // The entry opens a submenu.
    bool flyout = false;
    // The entry came from a COM handler rather than a static registry verb.
    bool fromCom = false;
};

struct ContextMenuConfig {
    // False while nothing may be written: a test run, whose choices are never the user's. Saving
    // then writes nothing and reports success.
    bool persist = true;
    // The file exists but could not be read or parsed; saving is refused for the rest of the run,
    // so that the user's file is never replaced by defaults.
    bool loadFailed = false;
    // The parse upgraded a file of an older version; the load writes it back at once.
    bool migrated = false;
    int32_t openWithMru = 2;
    ContextMenuCategories categories;
    std::unordered_map<std::wstring, HandlerTiming> handlers;
    // The shell entries in the order they were met.
    std::vector<ContextMenuSeenItem> seen;
    // Per-key decisions of the user, which win over the section switches.
    std::unordered_map<std::wstring, bool> items;
    // Bit j set: own command j is switched off.
    uint32_t hiddenOwnCommands = 0;
    // The saved order of the own commands of menu kinds 0 (item menu), 1 (background menu) and 2
    // (row buttons); empty for the default order.
    std::array<std::vector<uint8_t>, 3> ownOrders;

    // The switch of a section (kShellSection*); any other value reads the "software" switch.
    bool CategoryShown(int32_t section) const;
    // Whether a shell entry is shown: the user's decision for its key, else the switch of its item
    // type (COM open-with entries have a switch of their own); never while its handler is switched
    // off as slow.
    bool ItemEnabled(const ContextMenuSeenItem& item) const;
    // Whether the slow-handler entry of the key exists and is switched off.
    bool ItemSlowDisabled(const std::wstring& key) const;
    // The complete own-command order of menu kind 0 to 2; empty for any other kind.
    std::vector<uint8_t> ItemOrder(uint32_t kind) const;
    // Stores the own-command order of menu kind 0 to 2 normalized, or empty when it is the kind's
    // default order, so that a default order is never written out; other kinds are ignored.
    void SetItemOrder(uint32_t kind, const std::vector<uint8_t>& order);
    // Adds a menu entry to the seen list unless its key is there already or the list is full (400
    // entries, so that a file of a long-lived profile stays small); true when it was added.
    bool NoteSeenItem(const std::wstring& key, const std::wstring& text);
    // The keys the program's menu hides: shell entries not shown, the user's switched-off keys and
    // the handlers switched off as slow; sorted by code units, each once.
    std::vector<std::wstring> HiddenKeys() const;
    // The same keys as pointers into the configuration, valid until it next changes; for the
    // system context-menu page, which compares them with what it has on every frame.
    std::vector<const std::wstring*> HiddenKeyRefs() const;
};

// "h:" followed by the handler name lower-cased character by character.
std::wstring ContextMenuHandlerKey(std::wstring_view handler_name);
// The same written into `key`, whose buffer is reused.
void ContextMenuHandlerKeyInto(std::wstring_view handler_name, std::wstring& key);

// True for the one handler whose answer times are never recorded, given its CLSID text in any case.
bool IsExcludedMenuHandler(std::wstring_view clsid);

// Stores the time of one answer of a handler and counts it: 1000 ms or more is slow (more than two slow answers set both
// flags), 500 to 999 ms medium (more than two set the first flag); faster answers and the empty
// key or the key of the handler that is always fast count nothing. True when an answer counted.
bool RecordHandlerTiming(ContextMenuConfig& config, const std::wstring& key, uint32_t ms);

}  // namespace quorl::app
