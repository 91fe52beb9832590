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

// Events name items as the system spelled them, which need not be the listing's spelling. Names
// are matched with A to Z folded and every other unit as it is, as the C library's towlower does in
// its default locale; folding inline keeps the index of a large folder cheap to build.
wchar_t FoldUnit(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + (L'a' - L'A')) : c; }

std::wstring FoldName(const std::wstring& name) {
    std::wstring folded = name;
    for (wchar_t& c : folded) c = FoldUnit(c);
    return folded;
}

// FNV-1a over the folded name.
uint64_t FoldedHash(std::wstring_view name) {
    uint64_t hash = 14695981039346656037ull;
    for (const wchar_t c : name) {
        hash ^= static_cast<uint16_t>(FoldUnit(c));
        hash *= 1099511628211ull;
    }
    return hash;
}

bool EqualsFolded(std::wstring_view name, std::wstring_view folded) {
    if (name.size() != folded.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        if (FoldUnit(name[i]) != folded[i]) return false;
    }
    return true;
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

// One call's working data. The listing (the caller's own copy) is patched in place: positions
// below its size are its rows, higher positions the rows that the batch adds. Names are found
// through a hash table over the listing as it came in, built without copying a name, and an
// overlay of the names the batch touched; so a batch costs one pass over the listing to index it
// and, only when rows come or go, one pass to close the gaps, whatever the folder's size.
class ChangeApplier {
public:
    ChangeApplier(std::vector<DirEntry>& listing, const std::wstring& folder, int32_t sort_column,
                  int32_t sort_direction, const DirectoryChangeSources& sources)
        : listing_(listing),
          listed_count_(listing.size()),
          folder_(folder),
          column_(sort_column),
          direction_(sort_direction),
          sources_(sources) {
        BuildIndex();
    }

    std::optional<size_t> Find(const std::wstring& name) const { return FindFolded(FoldName(name)); }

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
            if (const auto listed = Find(key); listed && IsLinkLikeEntry(At(*listed))) return true;
            if (const auto& fresh = Reread(event.name); fresh && IsLinkLikeEntry(*fresh)) return true;
        }
        return false;
    }

    void Apply(const std::vector<DirNotifyEvent>& events) {
        dropped_.assign(listed_count_, 0);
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

    // Closes the gaps of dropped rows and places each added row at the end of its group.
    void Finish() {
        std::vector<size_t> added;
        for (size_t i = 0; i < added_.size(); ++i) {
            if (added_[i].alive) added.push_back(i);
        }
        if (dropped_count_ == 0 && added.empty()) return;
        std::stable_sort(added.begin(), added.end(),
                         [&](size_t a, size_t b) { return SortsBefore(added_[a].entry, added_[b].entry); });
        // The listing's groups are contiguous and in order, so the rows before which an added row
        // belongs, those of a group that sorts after its own, form a suffix: found by bisection.
        std::vector<size_t> places(added.size());
        size_t low = 0;
        for (size_t k = 0; k < added.size(); ++k) {
            const DirEntry& entry = added_[added[k]].entry;
            size_t lo = low;
            size_t hi = listed_count_;
            while (lo < hi) {
                const size_t mid = lo + (hi - lo) / 2;
                if (SortsBefore(entry, listing_[mid])) {
                    hi = mid;
                } else {
                    lo = mid + 1;
                }
            }
            places[k] = lo;
            low = lo;
        }
        // In place, without a second buffer: first the surviving rows close up to the front (the
        // place of each added row is counted again in surviving rows), then the added rows open
        // their gaps from the back, each row moving once per pass.
        size_t kept = 0;
        size_t k = 0;
        for (size_t i = 0; i < listed_count_; ++i) {
            while (k < added.size() && places[k] <= i) places[k++] = kept;
            if (dropped_[i] != 0) continue;
            if (kept != i) listing_[kept] = std::move(listing_[i]);
            ++kept;
        }
        while (k < added.size()) places[k++] = kept;
        listing_.resize(kept + added.size());
        size_t write = listing_.size();
        size_t read = kept;
        for (size_t j = added.size(); j-- > 0;) {
            while (read > places[j]) listing_[--write] = std::move(listing_[--read]);
            listing_[--write] = std::move(added_[added[j]].entry);
        }
    }

private:
    static constexpr uint32_t kEmptySlot = UINT32_MAX;

    DirEntry& At(size_t position) {
        return position < listed_count_ ? listing_[position] : added_[position - listed_count_].entry;
    }

    // Open addressing over the listing's rows; the first row of each folded name is the one found.
    void BuildIndex() {
        size_t capacity = 16;
        while (capacity < listed_count_ * 2) capacity *= 2;
        slots_.assign(capacity, kEmptySlot);
        hashes_.resize(listed_count_);
        const size_t mask = capacity - 1;
        for (size_t i = 0; i < listed_count_; ++i) {
            const std::wstring& name = listing_[i].name;
            const uint64_t hash = FoldedHash(name);
            hashes_[i] = hash;
            size_t slot = static_cast<size_t>(hash) & mask;
            bool known = false;
            while (slots_[slot] != kEmptySlot) {
                const uint32_t other = slots_[slot];
                if (hashes_[other] == hash && name.size() == listing_[other].name.size() &&
                    EqualsFolded(name, FoldName(listing_[other].name))) {
                    known = true;
                    break;
                }
                slot = (slot + 1) & mask;
            }
            if (!known) slots_[slot] = static_cast<uint32_t>(i);
        }
    }

    std::optional<size_t> FindFolded(const std::wstring& folded) const {
        if (const auto touched = overlay_.find(folded); touched != overlay_.end()) return touched->second;
        // Rows patched in place carry new names, but every name whose row changed is in the
        // overlay, which is asked first.
        const uint64_t hash = FoldedHash(folded);
        const size_t mask = slots_.size() - 1;
        for (size_t slot = static_cast<size_t>(hash) & mask; slots_[slot] != kEmptySlot; slot = (slot + 1) & mask) {
            const uint32_t row = slots_[slot];
            if (hashes_[row] == hash && EqualsFolded(listing_[row].name, folded)) return row;
        }
        return std::nullopt;
    }

    bool SortsBefore(const DirEntry& a, const DirEntry& b) const {
        return sources_.group_sorts_before && sources_.group_sorts_before(a, b, column_, direction_);
    }
    bool SameGroup(const DirEntry& a, const DirEntry& b) const {
        return !sources_.in_same_group || sources_.in_same_group(a, b, column_, direction_);
    }

    void Unindex(size_t position) {
        std::wstring key = FoldName(At(position).name);
        if (FindFolded(key) == position) overlay_.insert_or_assign(std::move(key), std::nullopt);
    }

    void Drop(size_t position) {
        Unindex(position);
        if (position < listed_count_) {
            if (dropped_[position] == 0) ++dropped_count_;
            dropped_[position] = 1;
        } else {
            added_[position - listed_count_].alive = false;
        }
    }

    // An entry that stays in its group keeps its place even when its sort key changed; one that
    // changes group (or is new) goes to the end of its group.
    void Upsert(const DirEntry& fresh, std::optional<size_t> position) {
        if (position && SameGroup(At(*position), fresh)) {
            Unindex(*position);
            At(*position) = fresh;
            overlay_.insert_or_assign(FoldName(fresh.name), *position);
            return;
        }
        if (position) Drop(*position);
        added_.push_back({fresh, true});
        overlay_.insert_or_assign(FoldName(fresh.name), listed_count_ + added_.size() - 1);
    }

    std::vector<DirEntry>& listing_;
    const size_t listed_count_;
    const std::wstring& folder_;
    const int32_t column_;
    const int32_t direction_;
    const DirectoryChangeSources& sources_;
    std::vector<uint32_t> slots_;
    std::vector<uint64_t> hashes_;
    std::unordered_map<std::wstring, std::optional<size_t>> overlay_;
    std::unordered_map<std::wstring, std::optional<DirEntry>> cache_;
    std::vector<Row> added_;
    std::vector<uint8_t> dropped_;
    size_t dropped_count_ = 0;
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
    // One attribute query reads a single item; a directory search for its name would scan the
    // folder on some file systems, which a batch of hundreds of names in a large folder feels.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
    uint32_t reparse_tag = 0;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        // Only the directory entry tells what kind of reparse point the item is.
        WIN32_FIND_DATAW found{};
        common::UniqueFind find(
            FindFirstFileExW(path.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0));
        if (!find) return false;
        data.dwFileAttributes = found.dwFileAttributes;
        data.ftCreationTime = found.ftCreationTime;
        data.ftLastAccessTime = found.ftLastAccessTime;
        data.ftLastWriteTime = found.ftLastWriteTime;
        data.nFileSizeHigh = found.nFileSizeHigh;
        data.nFileSizeLow = found.nFileSizeLow;
        reparse_tag = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? found.dwReserved0 : 0;
    }
    entry = DirEntry{};
    entry.name = name;
    entry.attributes = data.dwFileAttributes;
    entry.is_directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entry.is_reparse_point = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    entry.reparse_tag = reparse_tag;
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
    ChangeApplier applier(listing, folder, sort_column, sort_direction, sources);
    if (applier.TouchesLinkLikeEntry(events)) return kChangesNeedReload;
    applier.Apply(events);
    applier.Finish();
    return kChangesApplied;
}

}  // namespace quorl::app
