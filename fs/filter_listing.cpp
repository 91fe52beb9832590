#include "fs/filter_listing.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "fs/group_listing.h"
#include "fs/sort_listing.h"

namespace quorl::app {

namespace {

std::wstring AsciiLowered(std::wstring_view text) {
    std::wstring out(text);
    for (wchar_t& c : out) {
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c + (L'a' - L'A'));
    }
    return out;
}

// The name a pane shows for an entry read before its renames: each rename, oldest first, moves the
// name on, so a rename of a rename ends at the last name. Empty when no rename applies.
std::wstring RenamedName(const std::wstring& name, const std::vector<LocalRename>& local_changes) {
    std::wstring current = name;
    bool renamed = false;
    for (const LocalRename& change : local_changes) {
        if (change.old_name.empty() || change.new_name.empty()) continue;
        if (AsciiLowered(current) != AsciiLowered(change.old_name)) continue;
        current = change.new_name;
        renamed = true;
    }
    return renamed ? current : std::wstring();
}

}  // namespace

std::vector<fs::DirEntry> FilterListing(const std::vector<fs::DirEntry>& installed,
                                        const std::vector<fs::DirEntry>& fresh,
                                        const std::vector<LocalRename>& local_changes, int column, int direction) {
    const size_t count = fresh.size();
    std::vector<fs::DirEntry> entries = fresh;
    if (!local_changes.empty()) {
        std::unordered_set<std::wstring> fresh_names;
        fresh_names.reserve(count);
        for (const fs::DirEntry& entry : fresh) fresh_names.insert(AsciiLowered(entry.name));
        for (fs::DirEntry& entry : entries) {
            std::wstring renamed = RenamedName(entry.name, local_changes);
            if (renamed.empty()) continue;
            // When another entry of the folder already bears the new name, the reload saw the
            // rename and this entry is a later item under the old name. A rename in letter case
            // only finds the entry's own name, which is no such sign.
            const std::wstring key = AsciiLowered(renamed);
            if (key != AsciiLowered(entry.name) && fresh_names.count(key) != 0) continue;
            entry.name = std::move(renamed);
        }
    }

    std::unordered_map<std::wstring, size_t> fresh_index;
    fresh_index.reserve(count);
    for (size_t i = 0; i < count; ++i) fresh_index.emplace(AsciiLowered(entries[i].name), i);

    const GroupScope* scope = ActiveGroupScope();
    std::vector<bool> taken(count, false);
    std::vector<size_t> kept;
    kept.reserve(std::min(installed.size(), count));
    for (const fs::DirEntry& shown : installed) {
        const auto found = fresh_index.find(AsciiLowered(shown.name));
        if (found == fresh_index.end() || taken[found->second]) continue;
        // A row left in a group it no longer belongs to would split that group.
        if (scope && CompareGroups(shown, entries[found->second], scope->Mode(), scope->Context(), column,
                                   direction) != 0) {
            continue;
        }
        taken[found->second] = true;
        kept.push_back(found->second);
    }

    std::vector<fs::DirEntry> merged;
    merged.reserve(count);
    size_t next = 0;
    auto skip_taken = [&] {
        while (next < count && taken[next]) ++next;
    };
    skip_taken();
    for (size_t index : kept) {
        while (next < count && EntrySortsBefore(entries[next], entries[index], column, direction)) {
            merged.push_back(std::move(entries[next]));
            ++next;
            skip_taken();
        }
        merged.push_back(std::move(entries[index]));
    }
    for (; next < count; ++next) {
        if (!taken[next]) merged.push_back(std::move(entries[next]));
    }
    return merged;
}

}  // namespace quorl::app
