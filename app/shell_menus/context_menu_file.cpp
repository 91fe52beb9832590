/*
 * Turns the context-menu configuration into JSON text and back, and loads and saves it in the
 * user's data folder. A load reads the text, parses it section by section, brings old keys to the
 * present form, merges the archiver rows and, for an older version, resets the handler counts and
 * writes the result back. The loadFailed flag set by a load makes later saves refuse, so loading
 * has to come before saving. Parser and serializer must agree on member names, since unknown or
 * missing ones fall back to defaults.
 */
#include "app/shell_menus/context_menu_file.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/data_folder.h"
#include "common/json.h"
#include "common/menu_text.h"
#include "common/text_file.h"
#include "ui/view_model/own_menu_commands.h"

namespace quorl::app {

namespace {

constexpr std::wstring_view kConfigFileName = L"\\context_menu.json";
constexpr std::wstring_view kQuickAccessKey = L"quorl:quick-access";
constexpr std::wstring_view kCompressToKey = L"v:compress-to";
// The handler of the system's Send To menu is always fast and is never recorded.
constexpr std::wstring_view kSendToHandlerKey = L"h:{7ba4c740-9e81-11cf-99d3-00aa004ae837}";

// The item type names of the file, indexed by kShellItem*.
constexpr std::array<std::wstring_view, 8> kItemTypeNames = {L"software", L"share",    L"wallpaper",    L"rotate",
                                                             L"shortcut", L"open_with", L"system_extra", L"print"};
// The own menu kinds' names in "quorl_order", indexed by kind.
constexpr std::array<std::wstring_view, 3> kOwnMenuKindNames = {L"item", L"background", L"row_buttons"};

// A name that is not in the table, including the empty text of a missing member, reads as
// software, so one odd category does not cost the entry.
uint32_t ItemTypeOfName(std::wstring_view name) {
    for (size_t i = 0; i < kItemTypeNames.size(); ++i) {
        if (kItemTypeNames[i] == name) return static_cast<uint32_t>(i);
    }
    return kShellItemSoftware;
}

std::wstring_view ItemTypeName(uint32_t type) {
    // An out-of-range type is written as software, matching how ItemTypeOfName reads unknown
    // names.
    return type < kItemTypeNames.size() ? kItemTypeNames[type] : kItemTypeNames[kShellItemSoftware];
}

// Calls visit with the key and the raw value text of every member of an object text, in order.
// Stops at the first member that does not read, keeping the ones already visited.
template <typename Visit>
void ForEachConfigMember(std::wstring_view object, Visit&& visit) {
    JsonCursor cursor(object);
    if (!JsonExpect(cursor, L'{') || JsonExpect(cursor, L'}')) return;
    std::wstring key;
    for (;;) {
        if (!JsonReadString(cursor, &key) || !JsonExpect(cursor, L':')) return;
        size_t start = static_cast<size_t>(cursor.position);
        // Blanks after the colon are skipped so that the value passed on starts with its first
        // real character; the callback for handlers tests that character for an opening brace.
        JsonSkipSpace(object, start);
        if (!JsonSkipValue(cursor, 1)) return;
        visit(key, object.substr(start, static_cast<size_t>(cursor.position) - start));
        // After a value either the closing brace ends the walk or a comma must follow; anything
        // else stops it too.
        if (JsonExpect(cursor, L'}') || !JsonExpect(cursor, L',')) return;
    }
}

// A count read from an object member: missing or negative values are 0.
uint32_t ReadConfigCount(std::wstring_view object, std::wstring_view key) {
    const int32_t value = JsonGetInt(object, key, 0);
    return value < 0 ? 0u : static_cast<uint32_t>(value);
}

// The argument must already be in ShellItemKey form, as the labels are; a raw menu text could fail
// to match.
bool IsQuickAccessLabelKey(const std::wstring& item_key) {
    // "Pin to Quick access" in English, Simplified and Traditional Chinese: older versions stored
    // the own Quick-access entry under its shell verb's text.
    static const std::array<std::wstring, 3> kLabelKeys = {ShellItemKey(L"Pin to Quick access"),
                                                           ShellItemKey(L"\u56FA\u5B9A\u5230\u5FEB\u901F\u8BBF\u95EE"),
                                                           ShellItemKey(L"\u56FA\u5B9A\u5230\u5FEB\u901F\u5B58\u53D6")};
    for (const std::wstring& label : kLabelKeys) {
        if (label == item_key) return true;
    }
    return false;
}

bool HasVerbOrFlyoutPrefix(const std::wstring& key) {
    return key.size() >= 2 && (key.starts_with(L"v:") || key.starts_with(L"f:"));
}

// Brings the keys of older versions to today's form: every verb and flyout key is rebuilt from its
// text, so that keys differing only in case, blanks or a trailing hint meet in one, and the old
// Quick-access verb becomes the own Quick-access entry.
void NormalizeSeenKeys(ContextMenuConfig& config) {
    // Taken before the rewriting below, while the keys still have the spelling used in the items
    // map.
    std::unordered_set<std::wstring> seen_keys;
    for (const ContextMenuSeenItem& item : config.seen) seen_keys.insert(item.key);

    std::unordered_set<std::wstring> quick_access_keys;
    for (const auto& [key, enabled] : config.items) {
        // A decision without a seen entry has no menu text, type or flyout mark to go by, so the
        // text inside its key must identify it. Keys that do have a seen entry get the stricter
        // test in the next loop.
        if (!seen_keys.contains(key) && key.starts_with(L"v:") && IsQuickAccessLabelKey(ShellItemKey(key.substr(2)))) {
            quick_access_keys.insert(key);
        }
    }

    std::vector<ContextMenuSeenItem> rebuilt;
    rebuilt.reserve(config.seen.size());
    std::unordered_set<std::wstring> kept;
    for (ContextMenuSeenItem& item : config.seen) {
        std::wstring key = item.key;
        const std::wstring text_key = ShellItemKey(item.text);
        // All of these must hold: a plain static verb of the software type whose text and key both
        // name the label. A COM entry or a submenu with the same text keeps its own identity.
        const bool old_quick_access = item.key.starts_with(L"v:") && !item.flyout && !item.fromCom &&
                                      item.type == kShellItemSoftware && IsQuickAccessLabelKey(text_key) &&
                                      ShellItemKey(item.key.substr(2)) == text_key;
        if (old_quick_access) {
            // The old spelling is remembered so that the user's decision stored under it can be
            // moved as well.
            quick_access_keys.insert(item.key);
            key = std::wstring(kQuickAccessKey);
        } else if (item.key.starts_with(L"v:") || item.key.starts_with(L"f:")) {
            // The prefix follows the entry's flyout mark, not its old key: a v: entry marked as a
            // flyout becomes f: plus the key of its text.
            key = (item.flyout ? L"f:" : L"v:") + text_key;
        }
        // When two entries end up with one key the earlier one stays, which keeps the order in
        // which entries were met.
        if (key.empty() || kept.contains(key)) continue;
        kept.insert(key);
        item.key = std::move(key);
        rebuilt.push_back(std::move(item));
    }
    config.seen = std::move(rebuilt);

    // Read from the map before it is rebuilt: a decision already stored under the present key
    // wins, and the old ones are then discarded.
    const bool had_quick_access = config.items.contains(std::wstring(kQuickAccessKey));
    std::unordered_map<std::wstring, bool> items;
    for (const auto& [key, enabled] : config.items) {
        std::wstring new_key;
        if (quick_access_keys.contains(key)) {
            if (had_quick_access) continue;
            new_key = std::wstring(kQuickAccessKey);
        } else if (HasVerbOrFlyoutPrefix(key)) {
            // The two-character prefix is kept and the rest goes through ShellItemKey, so the
            // result has the same form as the seen keys rebuilt above.
            new_key = key.substr(0, 2) + ShellItemKey(key.substr(2));
        } else {
            new_key = key;
        }
        // Two old keys that meet stay shown only when both were.
        const auto [place, inserted] = items.try_emplace(std::move(new_key), enabled);
        // One true and one false give false whichever comes first, so the unordered map's
        // iteration order cannot change the result.
        if (!inserted) place->second = place->second && enabled;
    }
    config.items = std::move(items);
}

// Every compress-to and add-to-archive row stands under the one entry "v:compress-to"; the user's
// decisions on single archivers' rows go to it when they agree.
void MergeCompressToEntries(ContextMenuConfig& config) {
    // These two record which decisions were found on the dropped rows, not how many.
    bool any_enabled = false;
    bool any_disabled = false;
    bool dropped = false;
    bool has_entry = false;
    std::vector<ContextMenuSeenItem> kept;
    kept.reserve(config.seen.size());
    for (ContextMenuSeenItem& item : config.seen) {
        // Tested before the text, so the shared entry itself is kept whatever its text says.
        if (item.key == kCompressToKey) {
            has_entry = true;
        } else if (!item.flyout && IsCompressToItem(item.text)) {
            dropped = true;
            if (const auto found = config.items.find(item.key); found != config.items.end()) {
                (found->second ? any_enabled : any_disabled) = true;
                // The row disappears from the seen list, so its decision goes too; otherwise it
                // would linger under a key that no longer has an entry.
                config.items.erase(found);
            }
            continue;
        }
        kept.push_back(std::move(item));
    }
    config.seen = std::move(kept);
    // The shared entry is added once, at the end, and just when a row was folded into it; a
    // configuration without archiver rows gains nothing.
    if (dropped && !has_entry) {
        ContextMenuSeenItem entry;
        entry.key = std::wstring(kCompressToKey);
        entry.text = L"\u538B\u7F29\u4E3A\u2026";  // 压缩为…
        entry.type = kShellItemSoftware;
        entry.fromCom = true;
        config.seen.push_back(std::move(entry));
    }
    // Unequal means that the decisions found all agree: only true values give true, only false
    // values give false. With a mix, or with none, a decision already stored for the shared key is
    // left alone.
    if (any_enabled != any_disabled) config.items[std::wstring(kCompressToKey)] = any_enabled;
}

void ReadOwnOrders(ContextMenuConfig& config, const std::wstring& orders) {
    for (size_t kind = 0; kind < kOwnMenuKindNames.size(); ++kind) {
        std::wstring value;
        const int64_t found = orders.empty() ? -1 : JsonFindMemberIn(orders, kOwnMenuKindNames[kind]);
        if (found >= 0 && orders[static_cast<size_t>(found)] == L'"') {
            // Skips the opening quote, since the body reader starts at the first character of the
            // content. A member that is not a string leaves the value empty.
            size_t offset = static_cast<size_t>(found) + 1;
            if (!JsonReadStringBody(orders, offset, value)) value.clear();
        }
        std::vector<uint8_t> order;
        size_t start = 0;
        // The bound is inclusive so that the loop ends cleanly after the last name. For "a,b" the
        // names start at 0 and 2; the second ends at 3, the length, and start becomes 4. An empty
        // value yields one empty name.
        while (start <= value.size()) {
            const size_t comma = std::min(value.find(L',', start), value.size());
            const std::wstring_view name = std::wstring_view(value).substr(start, comma - start);
            for (uint32_t command = 0; command < kOwnMenuCommandCount; ++command) {
                // A name that matches no command is passed over, so the remaining names still
                // count.
                if (name == OwnMenuItemKey(command)) {
                    order.push_back(static_cast<uint8_t>(command));
                    break;
                }
            }
            start = comma + 1;
        }
        // SetItemOrder completes the list and stores a default order as empty, so a short or
        // partly unknown list is acceptable here.
        config.SetItemOrder(static_cast<uint32_t>(kind), order);
    }
}

void AppendConfigBool(std::wstring& out, bool value) { out += value ? L"true" : L"false"; }

// `"key":` with the key escaped.
void AppendConfigKey(std::wstring& out, std::wstring_view key) {
    out += L'"';
    JsonAppendEscaped(key, out);
    out += L"\":";
}

}  // namespace

bool ParseContextMenuConfig(ContextMenuConfig& config, const std::wstring& text) {
    // Checked before anything is assigned, so text that is not an object leaves the configuration
    // as it was.
    if (!JsonIsObjectText(text, false)) return false;

    config.openWithMru = JsonGetInt(text, L"open_with_mru", 2);
    // Values outside 0 to 8 return to 2 rather than to the nearest bound: 9 becomes 2, not 8.
    if (config.openWithMru < 0 || config.openWithMru > 8) config.openWithMru = 2;

    std::wstring categories = JsonFindObject(text, L"categories");
    // Without a categories object the same switch names are looked up in the top-level object.
    if (categories.empty()) categories = text;
    ContextMenuCategories& c = config.categories;
    c.software = JsonGetBool(categories, L"software", true);
    c.share = JsonGetBool(categories, L"share", false);
    c.wallpaper = JsonGetBool(categories, L"wallpaper", false);
    c.rotate = JsonGetBool(categories, L"rotate", false);
    c.shortcut = JsonGetBool(categories, L"shortcut", false);
    c.openWith = JsonGetBool(categories, L"open_with", true);
    c.openWithCom = JsonGetBool(categories, L"open_with_com", false);
    c.systemExtra = JsonGetBool(categories, L"system_extra", false);
    c.print = JsonGetBool(categories, L"print", true);

    config.hiddenOwnCommands = 0;
    const std::wstring own_items = JsonFindObject(text, L"quorl_items");
    if (!own_items.empty()) {
        // One bit per command: command 3 sets 0x8. The mask has 32 bits, so the command count must
        // not exceed 32.
        for (uint32_t command = 0; command < kOwnMenuCommandCount; ++command) {
            // Only the literal false hides a command; any other value leaves it shown.
            if (!JsonGetBool(own_items, OwnMenuItemKey(command), true)) config.hiddenOwnCommands |= 1u << command;
        }
    }

    // Cleared even when the file has no order section, because ReadOwnOrders is then not called
    // and old orders would survive a second parse.
    for (std::vector<uint8_t>& order : config.ownOrders) order.clear();
    const std::wstring orders = JsonFindObject(text, L"quorl_order");
    if (!orders.empty()) ReadOwnOrders(config, orders);

    config.items.clear();
    ForEachConfigMember(JsonFindObject(text, L"items"), [&config](const std::wstring& key, std::wstring_view value) {
        // If a key occurs twice the later member wins; one without an enabled value counts as
        // switched on.
        config.items[key] = JsonGetBool(value, L"enabled", true);
    });

    config.seen.clear();
    const std::wstring seen = JsonFindBracketed(text, L"seen", L'[');
    if (!seen.empty()) {
        JsonForEachRawElement(seen, [&config](std::wstring_view element) {
            if (element.empty() || element.front() != L'{') return;
            ContextMenuSeenItem item;
            item.key = JsonGetString(element, L"key");
            item.text = JsonGetString(element, L"text");
            // An entry needs both: the key to be found by, and the text from which
            // NormalizeSeenKeys rebuilds verb and flyout keys.
            if (item.key.empty() || item.text.empty()) return;
            item.flyout = JsonGetString(element, L"kind") == L"flyout";
            item.fromCom = JsonGetString(element, L"source") == L"com";
            item.type = ItemTypeOfName(JsonGetString(element, L"category"));
            config.seen.push_back(std::move(item));
        });
    }

    // The order matters: merging looks up decisions by the seen entries' keys, and the two match
    // reliably only after both have been rewritten to one form.
    NormalizeSeenKeys(config);
    MergeCompressToEntries(config);

    config.handlers.clear();
    ForEachConfigMember(JsonFindObject(text, L"slow_ext"), [&config](const std::wstring& key, std::wstring_view value) {
        if (key.empty() || value.empty() || value.front() != L'{') return;
        HandlerTiming timing;
        timing.lastMs = ReadConfigCount(value, L"ms");
        // The names in the file do not match the fields' names: "slow" holds the medium count and
        // "timeout" the slow one. The serializer uses the same pairing, and swapping one side
        // alone would exchange the counts.
        timing.mediumAnswers = ReadConfigCount(value, L"slow");
        timing.slowAnswers = ReadConfigCount(value, L"timeout");
        timing.delayed = JsonGetBool(value, L"deferred", false);
        timing.skipped = JsonGetBool(value, L"disabled", false);
        config.handlers[key] = timing;
    });
    config.handlers.erase(std::wstring(kSendToHandlerKey));

    config.migrated = false;
    // A file without a version member is taken as version 1 and upgraded.
    if (JsonGetInt(text, L"version", 1) < 2) {
        // Older versions counted answers by other rules: the handlers' counts start over, and the
        // entries that are no handlers are dropped.
        for (auto it = config.handlers.begin(); it != config.handlers.end();) {
            if (it->first.size() > 2 && it->first.starts_with(L"h:")) {
                // Only the last time survives; both counts return to 0 and both flags to false, so
                // a handler that had been switched off is asked again.
                it->second = HandlerTiming{it->second.lastMs};
                ++it;
            } else {
                // erase returns the next element, so the iterator is not advanced here; doing so
                // would skip an entry.
                it = config.handlers.erase(it);
            }
        }
        for (ContextMenuSeenItem& item : config.seen) {
            // With the mark cleared, ItemEnabled applies the open_with switch to such a submenu
            // instead of open_with_com. Under the default switches that changes it from hidden to
            // shown.
            if (item.flyout && item.type == kShellItemOpenWith) item.fromCom = false;
        }
        config.migrated = true;
    }
    return true;
}

// Builds the complete file text in memory. Items and handlers are written in the iteration order
// of their unordered maps, so equal configurations need not give identical text.
std::wstring SerializeContextMenuConfig(const ContextMenuConfig& config) {
    std::wstring out = L"{\n  \"version\":";
    out += std::to_wstring(kContextMenuConfigVersion);
    out += L",\n  \"open_with_mru\":";
    out += std::to_wstring(config.openWithMru);
    out += L",\n  \"categories\":{\n";
    const ContextMenuCategories& c = config.categories;
    const std::array<std::pair<std::wstring_view, bool>, 9> switches = {{{L"software", c.software},
                                                                         {L"share", c.share},
                                                                         {L"wallpaper", c.wallpaper},
                                                                         {L"rotate", c.rotate},
                                                                         {L"shortcut", c.shortcut},
                                                                         {L"open_with", c.openWith},
                                                                         {L"open_with_com", c.openWithCom},
                                                                         {L"system_extra", c.systemExtra},
                                                                         {L"print", c.print}}};
    for (size_t i = 0; i < switches.size(); ++i) {
        out += L"    ";
        AppendConfigKey(out, switches[i].first);
        AppendConfigBool(out, switches[i].second);
        // JSON allows no comma after the last member, so the last line gets a bare line break; the
        // two section writers below follow the same rule.
        out += i + 1 < switches.size() ? L",\n" : L"\n";
    }
    out += L"  },\n  \"quorl_items\":{";

    std::vector<std::wstring> lines;
    for (uint32_t command = 0; command < kOwnMenuCommandCount; ++command) {
        // Just the hidden commands are written, because the parser takes a missing one as shown.
        if ((config.hiddenOwnCommands & (1u << command)) == 0) continue;
        std::wstring line = L"    ";
        AppendConfigKey(line, OwnMenuItemKey(command));
        line += L"false";
        lines.push_back(std::move(line));
    }
    // A section without lines is written "{}" on the member's own line.
    const auto appendCompact = [&out, &lines]() {
        if (lines.empty()) {
            out += L"}";
            return;
        }
        out += L"\n";
        for (size_t i = 0; i < lines.size(); ++i) {
            out += lines[i];
            out += i + 1 < lines.size() ? L",\n" : L"\n";
        }
        out += L"  }";
    };
    appendCompact();
    out += L",\n  \"quorl_order\":{";

    // Both section writers read this one shared vector, so it has to be emptied before each
    // section is collected; otherwise lines of the previous section would be repeated.
    lines.clear();
    for (uint32_t kind = 0; kind < kOwnMenuKindNames.size(); ++kind) {
        const std::vector<uint8_t> order = config.ItemOrder(kind);
        // A kind in its default order gets no line, and the parser leaves a missing kind empty,
        // which again means the default.
        if (order == ReorderableMenuSlots(kind)) continue;
        std::wstring line = L"    ";
        AppendConfigKey(line, kOwnMenuKindNames[kind]);
        line += L'"';
        for (size_t i = 0; i < order.size(); ++i) {
            if (i > 0) line += L',';
            line += OwnMenuItemKey(order[i]);
        }
        line += L'"';
        lines.push_back(std::move(line));
    }
    appendCompact();

    // Sections with braces on lines of their own, even when empty.
    const auto appendBlock = [&out, &lines](wchar_t open, wchar_t close) {
        out += open;
        out += L'\n';
        for (size_t i = 0; i < lines.size(); ++i) {
            out += lines[i];
            out += i + 1 < lines.size() ? L",\n" : L"\n";
        }
        out += L"  ";
        out += close;
    };

    out += L",\n  \"items\":";
    lines.clear();
    for (const auto& [key, enabled] : config.items) {
        std::wstring line = L"    ";
        AppendConfigKey(line, key);
        line += L"{\"enabled\":";
        AppendConfigBool(line, enabled);
        line += L'}';
        lines.push_back(std::move(line));
    }
    appendBlock(L'{', L'}');

    out += L",\n  \"seen\":";
    lines.clear();
    for (const ContextMenuSeenItem& item : config.seen) {
        std::wstring line = L"    {";
        AppendConfigKey(line, L"key");
        line += L'"';
        // Keys and menu texts can contain quotes or backslashes, which would end the string early
        // or alter it if written raw.
        JsonAppendEscaped(item.key, line);
        line += L"\",";
        AppendConfigKey(line, L"text");
        line += L'"';
        JsonAppendEscaped(item.text, line);
        line += L"\",\"kind\":\"";
        line += item.flyout ? L"flyout" : L"verb";
        line += L"\",\"category\":\"";
        line += ItemTypeName(item.type);
        line += L"\",\"source\":\"";
        line += item.fromCom ? L"com" : L"static";
        line += L"\"}";
        lines.push_back(std::move(line));
    }
    appendBlock(L'[', L']');

    out += L",\n  \"slow_ext\":";
    lines.clear();
    for (const auto& [key, timing] : config.handlers) {
        std::wstring line = L"    ";
        AppendConfigKey(line, key);
        line += L"{\"ms\":" + std::to_wstring(timing.lastMs);
        line += L",\"slow\":" + std::to_wstring(timing.mediumAnswers);
        line += L",\"timeout\":" + std::to_wstring(timing.slowAnswers);
        line += L",\"deferred\":";
        AppendConfigBool(line, timing.delayed);
        line += L",\"disabled\":";
        AppendConfigBool(line, timing.skipped);
        line += L'}';
        lines.push_back(std::move(line));
    }
    appendBlock(L'{', L'}');
    out += L"\n}\n";
    return out;
}

bool LoadContextMenuConfig(ContextMenuConfig& config) { return LoadContextMenuConfig(config, GetUserDataDirectory()); }

bool LoadContextMenuConfig(ContextMenuConfig& config, const std::wstring& data_folder) {
    if (data_folder.empty()) {
        // Without a folder the load counts as failed, which also blocks later saves of this
        // configuration.
        config.loadFailed = true;
        return false;
    }
    const std::wstring path = data_folder + std::wstring(kConfigFileName);
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        // The error code is fetched at once, before another system call can replace it.
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            config.loadFailed = false;
            // A missing file is a normal first start: the configuration keeps the values it came
            // with and may be saved. Other errors, such as denied access, go on to the read below,
            // whose failure blocks saving.
            return true;
        }
    }
    std::wstring text;
    if (!ReadTextFile(path, text) || !ParseContextMenuConfig(config, text)) {
        // Never write over a file that could not be used: the user or a later version may still
        // repair it.
        config.loadFailed = true;
        return false;
    }
    // This has to precede the save below, which refuses to write while the flag is set.
    config.loadFailed = false;
    if (config.migrated) {
        // The result is not checked: if the write fails, the file still has its old version number
        // and the next load repeats the upgrade.
        SaveContextMenuConfig(config, data_folder);
        config.migrated = false;
    }
    return true;
}

bool SaveContextMenuConfig(const ContextMenuConfig& config) {
    // Tested before loadFailed, so a run that must not write reports success even after a failed
    // load.
    if (!config.persist) return true;
    if (config.loadFailed) return false;
    return SaveContextMenuConfig(config, GetUserDataDirectory());
}

bool SaveContextMenuConfig(const ContextMenuConfig& config, const std::wstring& data_folder) {
    if (!config.persist) return true;
    // Repeated here because this overload is also called directly, as the load does after an
    // upgrade.
    if (config.loadFailed || data_folder.empty()) return false;
    return WriteFileAtomically(data_folder + std::wstring(kConfigFileName), SerializeContextMenuConfig(config));
}

}  // namespace quorl::app
