#include "fs/apply_changes.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <optional>
#include <unordered_map>
#include <utility>

#include "common/unique_handle.h"
#include "fs/path_forms.h"

namespace quorl::app {

namespace {

using fs::DirEntry;
using fs::DirNotifyEvent;

constexpr uint32_t kActionAdded = FILE_ACTION_ADDED;
constexpr uint32_t kActionRemoved = FILE_ACTION_REMOVED;
constexpr uint32_t kActionModified = FILE_ACTION_MODIFIED;
constexpr uint32_t kActionRenamedNewName = FILE_ACTION_RENAMED_NEW_NAME;

// The data lives in the cloud; reading it would download it.
constexpr DWORD kAttributeRecallOnDataAccess = 0x00400000;  // FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS

constexpr uint32_t kTagSymlink = 0xA000000C;     // IO_REPARSE_TAG_SYMLINK
constexpr uint32_t kTagMountPoint = 0xA0000003;  // IO_REPARSE_TAG_MOUNT_POINT

bool HasSeparator(const std::wstring& name) { return name.find_first_of(L"\\/") != std::wstring::npos; }

// Events name items as the system spelled them, which need not be the listing's spelling. The C
// library's towlower in its default locale folds only A to Z.
std::wstring FoldName(const std::wstring& name) {
    std::wstring folded = name;
    for (wchar_t& c : folded) c = static_cast<wchar_t>(std::towlower(c));
    return folded;
}

bool EndsWithIgnoringAsciiCase(const std::wstring& text, std::wstring_view suffix) {
    if (text.size() < suffix.size()) return false;
    const size_t start = text.size() - suffix.size();
    for (size_t i = 0; i < suffix.size(); ++i) {
        if (std::towlower(text[start + i]) != static_cast<wint_t>(suffix[i])) return false;
    }
    return true;
}

struct Row {
    DirEntry entry;
    bool alive = true;
};

// One call's working data: the rows (the listing first, appended rows after it), the name index
// into them and the re-read cache.
class ChangeApplier {
public:
    ChangeApplier(const std::vector<DirEntry>& listing, const std::wstring& folder, size_t event_count,
                  int32_t sort_column, int32_t sort_direction, const DirectoryChangeSources& sources)
        : listing_(listing), folder_(folder), column_(sort_column), direction_(sort_direction), sources_(sources) {
        index_.reserve(listing.size() + event_count);
        for (size_t i = 0; i < listing.size(); ++i) index_.emplace(FoldName(listing[i].name), i);
    }

    std::optional<size_t> Find(const std::wstring& name) const {
        const auto it = index_.find(FoldName(name));
        if (it == index_.end()) return std::nullopt;
        return it->second;
    }

    // Each distinct name is read at most once, so all events of a name see one state of the disk.
    const std::optional<DirEntry>& Reread(const std::wstring& name) {
        auto it = cache_.find(name);
        if (it != cache_.end()) return it->second;
        DirEntry entry;
        const bool found =
            sources_.stat_child ? sources_.stat_child(folder_, name, entry) : StatChild(folder_, name, entry);
        std::optional<DirEntry> value;
        if (found) value = std::move(entry);
        return cache_.emplace(name, std::move(value)).first->second;
    }

    bool TouchesLinkLikeEntry(const std::vector<DirNotifyEvent>& events) {
        for (const DirNotifyEvent& event : events) {
            if (event.action == kActionRemoved) continue;
            const std::wstring& key =
                event.action == kActionRenamedNewName && !event.old_name.empty() ? event.old_name : event.name;
            if (const auto listed = Find(key); listed && IsLinkLikeEntry(listing_[*listed])) return true;
            if (const auto& fresh = Reread(event.name); fresh && IsLinkLikeEntry(*fresh)) return true;
        }
        return false;
    }

    void Apply(const std::vector<DirNotifyEvent>& events) {
        rows_.reserve(listing_.size() + events.size());
        for (const DirEntry& entry : listing_) rows_.push_back({entry, true});
        for (const DirNotifyEvent& event : events) {
            switch (event.action) {
                case kActionRemoved:
                    if (const auto p = Find(event.name)) Drop(*p);
                    break;
                case kActionAdded:
                case kActionModified: {
                    const auto p = Find(event.name);
                    if (const auto& fresh = Reread(event.name)) {
                        Upsert(*fresh, p);
                    } else if (p) {
                        Drop(*p);
                    }
                    break;
                }
                case kActionRenamedNewName: {
                    auto p = Find(event.old_name.empty() ? event.name : event.old_name);
                    if (const auto& fresh = Reread(event.name)) {
                        const auto q = Find(event.name);
                        if (q && q != p) {
                            if (!p) {
                                // The new name was listed already: refresh that entry.
                                p = q;
                            } else {
                                // The renamed entry replaces the one that had its new name.
                                Drop(*q);
                            }
                        }
                        Upsert(*fresh, p);
                    } else if (p) {
                        Drop(*p);
                    }
                    break;
                }
                default:
                    break;
            }
        }
    }

    std::vector<DirEntry> Result() {
        const size_t n = listing_.size();
        std::vector<size_t> added;
        for (size_t i = n; i < rows_.size(); ++i) {
            if (rows_[i].alive) added.push_back(i);
        }
        std::stable_sort(added.begin(), added.end(),
                         [&](size_t a, size_t b) { return SortsBefore(rows_[a].entry, rows_[b].entry); });
        std::vector<DirEntry> result;
        result.reserve(n + added.size());
        size_t next = 0;
        for (size_t i = 0; i < n; ++i) {
            if (!rows_[i].alive) continue;
            while (next < added.size() && SortsBefore(rows_[added[next]].entry, rows_[i].entry)) {
                result.push_back(std::move(rows_[added[next++]].entry));
            }
            result.push_back(std::move(rows_[i].entry));
        }
        while (next < added.size()) result.push_back(std::move(rows_[added[next++]].entry));
        return result;
    }

private:
    bool SortsBefore(const DirEntry& a, const DirEntry& b) const {
        return sources_.group_sorts_before && sources_.group_sorts_before(a, b, column_, direction_);
    }
    bool SameGroup(const DirEntry& a, const DirEntry& b) const {
        return !sources_.in_same_group || sources_.in_same_group(a, b, column_, direction_);
    }

    void Unindex(size_t position) {
        const auto it = index_.find(FoldName(rows_[position].entry.name));
        if (it != index_.end() && it->second == position) index_.erase(it);
    }

    void Drop(size_t position) {
        rows_[position].alive = false;
        Unindex(position);
    }

    // An entry that stays in its group keeps its place even when its sort key changed; one that
    // changes group (or is new) goes to the end of its group.
    void Upsert(const DirEntry& fresh, std::optional<size_t> position) {
        if (position && SameGroup(rows_[*position].entry, fresh)) {
            Unindex(*position);
            rows_[*position].entry = fresh;
            index_.insert_or_assign(FoldName(fresh.name), *position);
            return;
        }
        if (position) Drop(*position);
        rows_.push_back({fresh, true});
        index_.insert_or_assign(FoldName(fresh.name), rows_.size() - 1);
    }

    const std::vector<DirEntry>& listing_;
    const std::wstring& folder_;
    const int32_t column_;
    const int32_t direction_;
    const DirectoryChangeSources& sources_;
    std::unordered_map<std::wstring, size_t> index_;
    std::unordered_map<std::wstring, std::optional<DirEntry>> cache_;
    std::vector<Row> rows_;
};

}  // namespace

std::wstring JoinChildPath(const std::wstring& folder, const std::wstring& name) {
    if (folder.empty()) return name;
    if (folder.back() == L'\\' || folder.back() == L'/') return folder + name;
    return folder + L"\\" + name;
}

bool StatChild(const std::wstring& folder, const std::wstring& name, fs::DirEntry& entry) {
    if (name.empty() || HasSeparator(name)) return false;
    const std::wstring path = fs::ToExtendedPath(JoinChildPath(folder, name));
    if (path.empty()) return false;
    WIN32_FIND_DATAW data{};
    {
        common::UniqueFind find(
            FindFirstFileExW(path.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0));
        if (!find) return false;
    }
    entry = DirEntry{};
    entry.name = name;
    entry.attributes = data.dwFileAttributes;
    entry.is_directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entry.is_reparse_point = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    entry.reparse_tag = entry.is_reparse_point ? data.dwReserved0 : 0;
    entry.recall_on_access = (data.dwFileAttributes & kAttributeRecallOnDataAccess) != 0;
    entry.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    entry.modified = data.ftLastWriteTime;
    entry.created = data.ftCreationTime;
    entry.accessed = data.ftLastAccessTime;
    return true;
}

bool IsLinkLikeEntry(const fs::DirEntry& entry) {
    if ((entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
        (entry.reparse_tag == kTagSymlink || entry.reparse_tag == kTagMountPoint)) {
        return true;
    }
    return !entry.is_directory && entry.name.size() >= 4 &&
           (EndsWithIgnoringAsciiCase(entry.name, L".lnk") || EndsWithIgnoringAsciiCase(entry.name, L".url"));
}

int32_t ApplyDirectoryChanges(std::vector<fs::DirEntry>& listing, const std::wstring& folder,
                              const std::vector<fs::DirNotifyEvent>& events, int32_t sort_column,
                              int32_t sort_direction, const DirectoryChangeSources& sources) {
    if (events.empty()) return kChangesApplied;
    for (const DirNotifyEvent& event : events) {
        // Subfolder names (recursive watches) and unpaired old names cannot be placed in this listing.
        if (event.name.empty() || HasSeparator(event.name)) return kChangesNeedReload;
        if (event.action != kActionAdded && event.action != kActionRemoved && event.action != kActionModified &&
            event.action != kActionRenamedNewName) {
            return kChangesNeedReload;
        }
    }
    ChangeApplier applier(listing, folder, events.size(), sort_column, sort_direction, sources);
    if (applier.TouchesLinkLikeEntry(events)) return kChangesNeedReload;
    applier.Apply(events);
    listing = applier.Result();
    return kChangesApplied;
}

}  // namespace quorl::app
