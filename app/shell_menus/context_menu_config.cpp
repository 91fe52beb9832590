/*
 * Decides which shell entries the context menu shows and keeps score of slow menu handlers.
 * RecordHandlerTiming counts answers and sets a handler's flags; ItemEnabled combines those flags
 * with the user's per-key decisions and the category switches, and the hidden-key functions
 * collect the outcome for a whole configuration. Handler names and entry keys share one text form,
 * which is how a timing finds the entry it switches off. The own-command orders are stored in a
 * reduced form and expanded again when read.
 */
#include "app/shell_menus/context_menu_config.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <utility>

#include "ui/view_model/own_menu_commands.h"

namespace quorl::app {

namespace {

// The shell's own menu handler answers fast however it is timed; it is never throttled.
constexpr std::wstring_view kExcludedHandler = L"{7ba4c740-9e81-11cf-99d3-00aa004ae837}";

}  // namespace

int32_t ShellItemCategory(uint32_t type) {
    switch (type) {
        case kShellItemShare: return kShellSectionShare;
        case kShellItemOpenWith: return kShellSectionOpenWith;
        case kShellItemPrint: return kShellSectionPrint;
        case kShellItemWallpaper:
        case kShellItemRotate:
        case kShellItemShortcut:
        case kShellItemSystemExtra: return kShellSectionExtras;
        default: return kShellSectionSoftware;
    }
}

bool ContextMenuConfig::CategoryShown(int32_t section) const {
    switch (section) {
        case kShellSectionOpenWith: return categories.openWith;
        case kShellSectionShare: return categories.share;
        case kShellSectionExtras:
            // Four switches share this one section, so it counts as shown as soon as one of them
            // is on.
            return categories.wallpaper || categories.rotate || categories.shortcut || categories.systemExtra;
        case kShellSectionPrint: return categories.print;
        default: return categories.software;
    }
}

bool ContextMenuConfig::ItemEnabled(const ContextMenuSeenItem& item) const {
    bool shown = false;
    // A recorded decision wins even when it is false; the switches are consulted just for keys
    // without one.
    if (const auto found = items.find(item.key); found != items.end()) {
        shown = found->second;
    } else if (item.fromCom && item.type == kShellItemOpenWith) {
        shown = categories.openWithCom;
    } else {
        switch (item.type) {
            case kShellItemShare: shown = categories.share; break;
            case kShellItemWallpaper: shown = categories.wallpaper; break;
            case kShellItemRotate: shown = categories.rotate; break;
            case kShellItemShortcut: shown = categories.shortcut; break;
            case kShellItemOpenWith: shown = categories.openWith; break;
            case kShellItemSystemExtra: shown = categories.systemExtra; break;
            case kShellItemPrint: shown = categories.print; break;
            default: shown = categories.software; break;
        }
    }
    // The slow flag is applied last, so it hides an entry that the user explicitly switched on.
    return shown && !ItemSlowDisabled(item.key);
}

bool ContextMenuConfig::ItemSlowDisabled(const std::wstring& key) const {
    const auto found = handlers.find(key);
    return found != handlers.end() && found->second.skipped;
}

std::vector<uint8_t> ContextMenuConfig::ItemOrder(uint32_t kind) const {
    if (kind >= ownOrders.size()) return {};
    // An empty stored order is normalized too, which is how the default comes back as a complete
    // list.
    return NormalizeMenuOrder(kind, ownOrders[kind]);
}

void ContextMenuConfig::SetItemOrder(uint32_t kind, const std::vector<uint8_t>& order) {
    if (kind >= ownOrders.size()) return;
    std::vector<uint8_t> normalized = NormalizeMenuOrder(kind, order);
    // Storing the default as empty lets the two be told apart later by emptiness alone.
    if (normalized == ReorderableMenuSlots(kind)) normalized.clear();
    ownOrders[kind] = std::move(normalized);
}

bool ContextMenuConfig::NoteSeenItem(const std::wstring& key, const std::wstring& text) {
    // A full list refuses everything at once, before the search for a duplicate; false therefore
    // means either known or full.
    if (seen.size() >= kMaxSeenMenuItems) return false;
    for (const ContextMenuSeenItem& item : seen) {
        if (item.key == key) return false;
    }
    ContextMenuSeenItem item;
    item.key = key;
    item.text = text;
    seen.push_back(std::move(item));
    return true;
}

std::vector<const std::wstring*> ContextMenuConfig::HiddenKeyRefs() const {
    // The three sources can name the same key: a seen entry the user switched off turns up from
    // both seen and items.
    std::vector<const std::wstring*> keys;
    keys.reserve(seen.size() + items.size() + handlers.size());
    for (const ContextMenuSeenItem& item : seen) {
        if (!ItemEnabled(item)) keys.push_back(&item.key);
    }
    for (const auto& [key, enabled] : items) {
        if (!enabled) keys.push_back(&key);
    }
    for (const auto& [key, timing] : handlers) {
        if (timing.skipped) keys.push_back(&key);
    }
    // std::wstring's ordering compares code units, which is the order the page lists them in.
    std::sort(keys.begin(), keys.end(), [](const std::wstring* a, const std::wstring* b) { return *a < *b; });
    // std::unique drops just neighbouring equals, so the sort has to come first. Text is compared,
    // not addresses, because equal keys may live in different containers.
    keys.erase(std::unique(keys.begin(), keys.end(), [](const std::wstring* a, const std::wstring* b) { return *a == *b; }),
               keys.end());
    return keys;
}

std::vector<std::wstring> ContextMenuConfig::HiddenKeys() const {
    const std::vector<const std::wstring*> refs = HiddenKeyRefs();
    std::vector<std::wstring> keys;
    keys.reserve(refs.size());
    for (const std::wstring* key : refs) keys.push_back(*key);
    return keys;
}

std::wstring ContextMenuHandlerKey(std::wstring_view handler_name) {
    std::wstring key;
    ContextMenuHandlerKeyInto(handler_name, key);
    return key;
}

void ContextMenuHandlerKeyInto(std::wstring_view handler_name, std::wstring& key) {
    // assign replaces the old content but can keep the buffer, which spares an allocation when one
    // string serves many handlers.
    key.assign(L"h:");
    for (const wchar_t c : handler_name) key.push_back(static_cast<wchar_t>(std::towlower(c)));
}

bool IsExcludedMenuHandler(std::wstring_view clsid) {
    if (clsid.size() != kExcludedHandler.size()) return false;
    for (size_t i = 0; i < clsid.size(); ++i) {
        // Only the argument is lower-cased, so the constant must stay in lower case or nothing
        // would match it.
        if (static_cast<wchar_t>(std::towlower(clsid[i])) != kExcludedHandler[i]) return false;
    }
    return true;
}

bool RecordHandlerTiming(ContextMenuConfig& config, const std::wstring& key, uint32_t ms) {
    if (key.empty() || (key.starts_with(L"h:") && IsExcludedMenuHandler(std::wstring_view(key).substr(2)))) {
        return false;
    }
    // The entry is created on the first answer, even a fast one, so lastMs is known for handlers
    // that never counted as slow.
    HandlerTiming& timing = config.handlers[key];
    timing.lastMs = ms;
    if (ms < 500) return false;
    if (ms >= 1000) {
        // The third answer of 1000 ms or more trips both flags: after 1200, 1500 and 1100 ms the
        // count is 3. Fast answers in between do not lower the count, and nothing here clears a
        // flag once it is set.
        if (++timing.slowAnswers > 2) {
            timing.delayed = true;
            timing.skipped = true;
        }
    } else if (++timing.mediumAnswers > 2) {
        // Medium answers have a count of their own: two of 1200 ms and two of 700 ms set no flag,
        // while a third of 700 ms sets this one.
        timing.delayed = true;
    }
    return true;
}

}  // namespace quorl::app
