/*
 * Holds the tray's groups of paths and keeps their facts, byte totals and operation marks in step.
 * Paths enter through AddGroup or ReadJson, which both build items with MakeGroup; facts are
 * handed in, queried at once, or left pending until ApplyReadFacts delivers them. TakeItems marks
 * items and records their paths under the operation, and CompleteOperation must follow to drop
 * that record and release or remove the items. Removals of single items go through EraseItem, so
 * that the group's total follows. The attribute query is one process-wide pointer shared by the
 * tray and the free functions.
 */
#include "app/panes/tray.h"

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <unordered_map>

#include "app/panes/network_access.h"
#include "common/critical_errors.h"
#include "common/json.h"
#include "fs/drive_type.h"
#include "fs/path_forms.h"

namespace quorl::app {

namespace {

BOOL SystemAttributeQuery(const wchar_t* path, WIN32_FILE_ATTRIBUTE_DATA* data) {
    return GetFileAttributesExW(path, GetFileExInfoStandard, data);
}

// Atomic because workers read facts through it while another thread may replace it. It never holds
// null, so callers invoke the loaded pointer without a check.
std::atomic<TrayAttributeQuery> g_attribute_query{&SystemAttributeQuery};

bool EqualIgnoringCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    // An empty view may carry a null pointer, which CompareStringOrdinal rejects as an error
    // rather than reporting as equal.
    if (a.empty()) return true;
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// The item path lies at or beneath the folder path, both in extended form.
bool IsAtOrBeneath(std::wstring_view item, std::wstring_view folder) {
    if (EqualIgnoringCase(item, folder)) return true;
    if (folder.empty() || item.size() <= folder.size()) return false;
    if (!EqualIgnoringCase(item.substr(0, folder.size()), folder)) return false;
    // The prefix must end at a separator: for the folder "C:\a", the item "C:\a\x" has a backslash
    // right after the prefix, while "C:\ab" has a "b" there and is refused. A folder that itself
    // ends in a backslash, such as a drive root, already ends at one.
    return folder.back() == L'\\' || item[folder.size()] == L'\\';
}

bool IsAmong(std::wstring_view path, const std::vector<std::wstring>& paths) {
    return std::any_of(paths.begin(), paths.end(), [&](const std::wstring& other) { return EqualIgnoringCase(path, other); });
}

std::vector<std::wstring> ExtendedForms(const std::vector<std::wstring>& paths) {
    std::vector<std::wstring> extended;
    extended.reserve(paths.size());
    for (const std::wstring& path : paths) extended.push_back(fs::ToExtendedPath(path));
    return extended;
}

// Normalises the facts: a missing item gets no attributes, folder flag or size, and a folder gets
// size 0, whatever was handed in. Group totals rely on this when they subtract an item's size.
void SetFacts(TrayItem& item, const TrayItemFacts& facts) {
    item.exists = facts.exists;
    item.is_directory = facts.exists && facts.is_directory;
    item.attributes = facts.exists ? facts.attributes : 0;
    item.size = facts.exists && !facts.is_directory ? facts.size : 0;
}

// How an item whose facts nobody handed in comes by them.
enum class UnknownFacts {
    // Asked at once, unless the path lies on a share or a removable drive: such an item waits for
    // a worker to read them.
    AskLocal,
    // Asked at once, except on a share or a mapped network drive, where the item is taken as
    // existing with no known size, so that it is neither dropped as missing nor allowed to stall
    // the thread on a server that does not answer.
    AskOffNetwork,
};

// Known facts win over any query. Every call draws an id, even for a path that cannot be put in
// extended form; that item keeps its default facts, so it counts as missing and RemoveMissingItems
// takes it out.
TrayItem MakeItem(uint64_t& next_id, std::wstring&& path, const std::optional<TrayItemFacts>& known,
                  UnknownFacts unknown, fs::RemotePathTest& remote, fs::RemoteOrRemovablePathTest& slow) {
    TrayItem item;
    item.id = next_id++;
    item.path = fs::ToExtendedPath(std::move(path));
    if (item.path.empty()) return item;
    if (known) {
        SetFacts(item, *known);
        return item;
    }
    if (unknown == UnknownFacts::AskOffNetwork && remote(item.path)) {
        item.exists = true;
        return item;
    }
    if (unknown == UnknownFacts::AskLocal && slow(item.path)) {
        // Marked as existing until the answer comes, so that RemoveMissingItems does not drop it.
        // Its size stays 0 and adds nothing to the group's total yet.
        item.exists = true;
        item.facts_pending = true;
        return item;
    }
    SetFacts(item, ReadTrayItemFacts(item.path));
    return item;
}

// Takes the path strings over.
TrayGroup MakeGroup(uint64_t& next_id, std::span<std::wstring> paths, bool move,
                    std::span<const std::optional<TrayItemFacts>> known, UnknownFacts unknown) {
    static const std::optional<TrayItemFacts> kNotKnown;
    TrayGroup group;
    // The group draws its id before its items do: with next_id at 5 and two paths, the group is 5,
    // the items are 6 and 7, and the counter ends at 8.
    group.id = next_id++;
    group.move = move;
    group.items.reserve(paths.size());
    fs::RemotePathTest remote;
    fs::RemoteOrRemovablePathTest slow;
    for (size_t i = 0; i < paths.size(); ++i) {
        // `known` may be shorter than `paths`; positions past its end count as having no facts.
        group.items.push_back(
            MakeItem(next_id, std::move(paths[i]), i < known.size() ? known[i] : kNotKnown, unknown, remote, slow));
        const TrayItem& item = group.items.back();
        if (item.exists && !item.is_directory) group.total_bytes += item.size;
    }
    return group;
}

// How many more items the tray takes.
size_t RoomIn(const Tray& tray) {
    const size_t held = static_cast<size_t>(tray.ItemCount());
    return held < kMaxTrayItems ? kMaxTrayItems - held : 0;
}

// Can leave the group empty, which a group in the tray must not be, so each caller removes emptied
// groups afterwards. The position must be in range.
void EraseItem(TrayGroup& group, size_t item) {
    const uint64_t size = group.items[item].size;
    // Clamped because the total is unsigned: taking more than it holds would wrap round to a huge
    // number.
    group.total_bytes = size > group.total_bytes ? 0 : group.total_bytes - size;
    group.items.erase(group.items.begin() + static_cast<ptrdiff_t>(item));
}

void EraseEmptyGroups(std::vector<TrayGroup>& groups) {
    std::erase_if(groups, [](const TrayGroup& group) { return group.items.empty(); });
}

}  // namespace

std::vector<std::wstring> PresentTrayPaths(const Tray& tray) {
    std::vector<std::wstring> paths;
    fs::RemotePathTest drives;
    for (const TrayGroup& group : tray.groups) {
        for (const TrayItem& item : group.items) {
            if (item.path.empty()) continue;
            // The network test comes first and short-circuits, so a path on a server never reaches
            // the query.
            if (drives(item.path) || TrayPathExists(item.path)) paths.push_back(item.path);
        }
    }
    return paths;
}

bool TrayPathExists(const std::wstring& path) {
    const common::CriticalErrorsSilenced quiet;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    return g_attribute_query.load()(path.c_str(), &data) != FALSE;
}

TrayItemFacts ReadTrayItemFacts(const std::wstring& path) {
    TrayItemFacts facts;
    if (path.empty()) return facts;
    AnnounceNetworkAccess(NetworkAccess::Attributes, path);
    const common::CriticalErrorsSilenced quiet;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!g_attribute_query.load()(path.c_str(), &data)) return facts;
    facts.exists = true;
    facts.attributes = data.dwFileAttributes;
    facts.is_directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // The high half is widened before the shift, since shifting a 32-bit value by 32 bits is
    // undefined. High 1 and low 5 give 4294967301.
    if (!facts.is_directory) facts.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return facts;
}

TrayAttributeQuery ReplaceTrayAttributeQuery(TrayAttributeQuery query) {
    return g_attribute_query.exchange(query != nullptr ? query : &SystemAttributeQuery);
}

int32_t Tray::ItemCount() const {
    size_t count = 0;
    for (const TrayGroup& group : groups) count += group.items.size();
    // Clamped so that the conversion to a signed 32-bit count cannot overflow.
    return static_cast<int32_t>(std::min<size_t>(count, INT32_MAX));
}

void Tray::Clear() { groups.clear(); }

size_t Tray::AddGroup(const std::vector<std::wstring>& paths, bool move,
                      std::span<const std::optional<TrayItemFacts>> known) {
    // Cut to the free room before copying, so that a very long list does not cost copies of paths
    // the tray would refuse. The temporary vector then selects the overload that takes the strings
    // over.
    const size_t taken = std::min(paths.size(), RoomIn(*this));
    return AddGroup(std::vector<std::wstring>(paths.begin(), paths.begin() + static_cast<ptrdiff_t>(taken)), move, known);
}

size_t Tray::AddGroup(std::vector<std::wstring>&& paths, bool move, std::span<const std::optional<TrayItemFacts>> known) {
    // The first paths win when room is short: with 9998 items held, five paths add the first two
    // and the result is 2. The taken strings are left moved-from in the caller's vector.
    const std::span<std::wstring> taken(paths.data(), std::min(paths.size(), RoomIn(*this)));
    if (taken.empty()) return 0;
    groups.push_back(MakeGroup(next_id, taken, move, known.first(std::min(known.size(), taken.size())),
                               UnknownFacts::AskLocal));
    return groups.back().items.size();
}

void Tray::RemoveGroup(size_t group) {
    if (group < groups.size()) groups.erase(groups.begin() + static_cast<ptrdiff_t>(group));
}

void Tray::RemoveItem(size_t group, size_t item) {
    if (group >= groups.size() || item >= groups[group].items.size()) return;
    EraseItem(groups[group], item);
    if (groups[group].items.empty()) RemoveGroup(group);
}

void Tray::SetGroupMove(size_t group, bool move) {
    if (group < groups.size()) groups[group].move = move;
}

size_t Tray::RemoveMissingItems() {
    size_t removed = 0;
    for (TrayGroup& group : groups) {
        // Walks backwards, so that an erase shifts only items already visited.
        for (size_t item = group.items.size(); item-- > 0;) {
            if (group.items[item].exists) continue;
            EraseItem(group, item);
            ++removed;
        }
    }
    EraseEmptyGroups(groups);
    return removed;
}

void Tray::RemovePaths(const std::vector<std::wstring>& paths) {
    for (const std::wstring& path : paths) {
        if (path.empty()) continue;
        const std::wstring folder = fs::ToExtendedPath(path);
        // A path that has no extended form names nothing; as an empty prefix it would match all.
        if (folder.empty()) continue;
        // Groups and items are both walked from the end, since either may be erased on the way.
        // The group is removed last, because `items` refers into it.
        for (size_t group = groups.size(); group-- > 0;) {
            std::vector<TrayItem>& items = groups[group].items;
            for (size_t item = items.size(); item-- > 0;) {
                if (IsAtOrBeneath(items[item].path, folder)) EraseItem(groups[group], item);
            }
            if (items.empty()) RemoveGroup(group);
        }
    }
}

// Changes only `path`. `taken_path` and `operation_paths` keep the old name, so CompleteOperation
// can still match an item by the path its operation took.
void Tray::FollowMovedPath(const std::wstring& from, const std::wstring& to) {
    if (from.empty() || to.empty()) return;
    const std::wstring old_base = fs::ToExtendedPath(from);
    const std::wstring new_base = fs::ToExtendedPath(to);
    if (old_base.empty() || new_base.empty()) return;
    for (TrayGroup& group : groups) {
        for (TrayItem& item : group.items) {
            if (!IsAtOrBeneath(item.path, old_base)) continue;
            std::wstring rest = item.path.substr(old_base.size());
            // Exactly one separator has to join the two parts. Moving "C:\a" to "D:\" leaves the
            // rest "\x", whose backslash is dropped to give "D:\x"; moving "D:\" to "C:\a" leaves
            // "x", which gains one to give "C:\a\x".
            if (!rest.empty() && rest.front() == L'\\' && new_base.back() == L'\\') rest.erase(rest.begin());
            if (!rest.empty() && rest.front() != L'\\' && new_base.back() != L'\\') rest.insert(rest.begin(), L'\\');
            item.path = new_base + rest;
        }
    }
}

// Answers from the operations' records rather than from the items, so a path stays taken after its
// item was removed or the tray cleared, until CompleteOperation erases the record.
bool Tray::IsPathTaken(const std::wstring& path) const {
    const std::wstring extended = fs::ToExtendedPath(path);
    for (const auto& [operation, taken] : operation_paths) {
        if (IsAmong(extended, taken)) return true;
    }
    return false;
}

void Tray::TakeItems(uint64_t operation, const std::vector<uint64_t>& item_ids, bool moving) {
    if (operation == 0) return;
    for (TrayGroup& group : groups) {
        for (TrayItem& item : group.items) {
            if (item.operation != 0 || std::find(item_ids.begin(), item_ids.end(), item.id) == item_ids.end()) continue;
            item.operation = operation;
            item.moving = moving;
            // The current path is kept twice: here for matching this item at completion, and in
            // the operation's list for IsPathTaken.
            item.taken_path = item.path;
            operation_paths[operation].push_back(item.path);
        }
    }
}

// Turns paths into item ids and leaves the marking to TakeItems, which skips items already held.
// Without a group, the same path in two groups takes both items.
void Tray::TakeItemsByPath(uint64_t operation, const std::vector<std::wstring>& paths, std::optional<size_t> group) {
    const std::vector<std::wstring> extended = ExtendedForms(paths);
    std::vector<uint64_t> ids;
    for (size_t index = 0; index < groups.size(); ++index) {
        if (group && *group != index) continue;
        for (const TrayItem& item : groups[index].items) {
            if (IsAmong(item.path, extended)) ids.push_back(item.id);
        }
    }
    TakeItems(operation, ids, true);
}

void Tray::CompleteOperation(uint64_t operation, const std::vector<std::wstring>& done_paths) {
    if (operation == 0) return;
    // The record goes even when no item carries the operation any more, since IsPathTaken would
    // otherwise report its paths for ever.
    operation_paths.erase(operation);
    const std::vector<std::wstring> done = ExtendedForms(done_paths);
    for (size_t group = groups.size(); group-- > 0;) {
        std::vector<TrayItem>& items = groups[group].items;
        for (size_t index = items.size(); index-- > 0;) {
            TrayItem& item = items[index];
            if (item.operation != operation) continue;
            // Compared by the path at the time of taking, as `path` may have followed a rename
            // since. Items taken for copying are freed even when their path is listed as done.
            if (item.moving && IsAmong(item.taken_path, done)) {
                EraseItem(groups[group], index);
                // After the erase `item` no longer refers to the finished item, so the lines that
                // free it must not run.
                continue;
            }
            item.operation = 0;
            item.moving = false;
            item.taken_path.clear();
        }
    }
    EraseEmptyGroups(groups);
}

size_t Tray::ApplyReadFacts(const std::vector<ReadFacts>& read) {
    if (read.empty()) return 0;
    std::unordered_map<uint64_t, const ReadFacts*> by_id;
    by_id.reserve(read.size());
    // The map points into `read`, which outlives it here. When an id occurs twice, the first
    // answer is kept.
    for (const ReadFacts& answer : read) by_id.emplace(answer.item_id, &answer);
    size_t applied = 0;
    for (TrayGroup& group : groups) {
        for (TrayItem& item : group.items) {
            if (!item.facts_pending || item.operation != 0) continue;
            const auto found = by_id.find(item.id);
            if (found == by_id.end() || !EqualIgnoringCase(found->second->path, item.path)) continue;
            SetFacts(item, found->second->facts);
            item.facts_pending = false;
            // A pending item had size 0 in the total, so its size is added here once; clearing the
            // flag keeps a repeated answer from adding it again. An answer of "missing" leaves the
            // item in place until RemoveMissingItems.
            if (item.exists && !item.is_directory) group.total_bytes += item.size;
            ++applied;
        }
    }
    return applied;
}

// Overwrites `out`. Ids, facts and operation marks are not written; ReadJson draws new ids and
// finds the facts again. An empty tray gives an opening and a closing bracket on two lines.
void Tray::WriteJson(std::wstring& out) const {
    out = L"[\n";
    for (size_t group = 0; group < groups.size(); ++group) {
        out += groups[group].move ? L"  {\"move\":true,\"items\":[" : L"  {\"move\":false,\"items\":[";
        for (size_t item = 0; item < groups[group].items.size(); ++item) {
            if (item != 0) out += L',';
            out += L'"';
            JsonAppendEscaped(groups[group].items[item].path, out);
            out += L'"';
        }
        out += L"]}";
        if (group + 1 < groups.size()) out += L',';
        out += L'\n';
    }
    out += L']';
}

bool Tray::ReadJson(std::wstring_view text) {
    JsonCursor cursor(text, false);
    if (!JsonExpect(cursor, L'[')) return false;
    const size_t open = static_cast<size_t>(cursor.position - 1);
    // Steps back onto the opening bracket, so that the whole array is skipped as one value and its
    // syntax is checked before any group is built.
    cursor.position = open;
    if (!JsonSkipValue(cursor, 0)) return false;
    size_t end = static_cast<size_t>(cursor.position);
    JsonSkipSpace(text, end);
    // Only white space may follow the array.
    if (end != text.size()) return false;

    const int64_t close = JsonFindMatchingBracket(text, open);
    if (close < 0) return false;
    std::vector<TrayGroup> read;
    const bool walked = JsonForEachRawElement(
        text.substr(open, static_cast<size_t>(close) - open + 1), [&](std::wstring_view element) {
            // An element that is not an object is passed over without failing the read.
            if (element.empty() || element.front() != L'{') return;
            const bool move = JsonGetBool(element, L"move", false);
            std::vector<std::wstring> paths = JsonGetStringArray(element, L"items");
            // A saved tray never holds more than the tray takes.
            size_t held = 0;
            // Counts the groups read so far, not those now in the tray, because the new groups
            // replace them.
            for (const TrayGroup& group : read) held += group.items.size();
            paths.resize(std::min(paths.size(), held < kMaxTrayItems ? kMaxTrayItems - held : 0));
            if (paths.empty()) {
                // A group without items is dropped, but the id it drew is not given back.
                ++next_id;
                return;
            }
            read.push_back(MakeGroup(next_id, paths, move, {}, UnknownFacts::AskOffNetwork));
        });
    if (!walked) return false;
    // Swapped in only after the whole walk succeeded. Ids drawn by a failed read stay used, and
    // `operation_paths` is left as it was.
    groups = std::move(read);
    return true;
}

}  // namespace quorl::app
