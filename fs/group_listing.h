#pragma once

// Grouping of listings: which group an entry falls in for each group mode (0 none, 1 name, 2 date,
// 3 type, 4 size, 5 tag, 6 location), the order of the groups for every sort column and direction,
// the identity key of a group, and the thread-local grouping scope through which the sorts learn the
// active grouping.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fs/dir_entry.h"
#include "fs/tag_catalog_snapshot.h"

namespace quorl::app {

// The tag groups of the items of one folder.
struct TagGroupMap {
    // Lower-cased item name (ASCII letters folded) to the index of its tag in the catalog.
    std::unordered_map<std::wstring, int32_t> items;
    // The group of items without a tag: the number of tags in the catalog.
    int32_t untagged_index = 0;
};

// What grouping needs besides the mode.
struct GroupContext {
    // UTC file times: [0] today, [1] yesterday, [2] start of this week, [3] start of last week,
    // [4] start of this month, [5] start of last month, [6] start of this year, [7] tomorrow.
    // All zero unless the context was made for date groups.
    std::array<uint64_t, 8> boundaries{};
    // The time that GroupOf uses for date groups: 5 created, 6 accessed, anything else modified.
    int32_t time_column = 1;
    // Tag groups of the listing's folder; null unless the mode is 5.
    std::shared_ptr<const TagGroupMap> tags;
};

// One active grouping on the calling thread. Scopes are automatic objects that stack: the newest
// is the one the sorts consult, and destroying it shows the one it hid again.
class GroupScope {
public:
    // Modes 1 to 6 are kept, anything else becomes 0. Date groups get boundaries computed now for
    // the modified time; tag groups get the tagged items of folder_path, which must be in the same
    // extended-length form as the tag catalog's paths.
    GroupScope(unsigned int mode, const std::wstring& folder_path);
    ~GroupScope();
    GroupScope(const GroupScope&) = delete;
    GroupScope& operator=(const GroupScope&) = delete;

    uint8_t Mode() const { return mode_; }
    const GroupContext& Context() const { return context_; }

private:
    uint8_t mode_ = 0;
    GroupContext context_;
    GroupScope* hidden_ = nullptr;
};

// The calling thread's newest scope when its mode is not 0; null otherwise (a mode-0 scope hides
// the scopes below it).
const GroupScope* ActiveGroupScope();

// True for folders and for shortcuts whose target is an existing folder.
bool IsFolderLikeEntry(const fs::DirEntry& entry);

// The text after the last "." of the name; empty when there is none or it is the first or last
// character (".gitignore", "file.").
std::wstring_view EntryExtension(const fs::DirEntry& entry);

// Compares the extensions with ASCII letters folded to lower case, unit by unit; a prefix goes
// first. Negative, zero or positive.
int CompareEntryExtensions(const fs::DirEntry& a, const fs::DirEntry& b);

// The group index of the entry for the mode.
int GroupOf(const fs::DirEntry& entry, uint8_t mode, const GroupContext& context);

// The identity of the entry's group, by which rows tell groups apart and remember collapsed ones.
std::wstring GroupKeyOf(const fs::DirEntry& entry, uint8_t mode, const GroupContext& context);

// Negative when a's group is shown before b's for this sort, zero in the same group.
int CompareGroups(const fs::DirEntry& a, const fs::DirEntry& b, uint8_t mode, const GroupContext& context,
                  int column, int direction);

// A context with the date boundaries of the local day now, the given time column and no tags.
GroupContext DateGroupBoundaries(int time_column);

// The same for a given local date (its time of day and day-of-week fields are recomputed), so
// callers and tests can ask for any day.
GroupContext DateGroupBoundariesFor(const SYSTEMTIME& local_now, int time_column);

// The date group (0 future to 8 older) of a UTC file time.
int DateGroupOf(uint64_t file_time, const GroupContext& context);

// The entry's path up to its last separator; empty when the path is empty or has none.
std::wstring_view EntryFolderPart(const fs::DirEntry& entry);

// The folder part as shown in a location group header: without the long-path prefix, and a bare
// drive completed with its backslash.
std::wstring EntryLocationText(const fs::DirEntry& entry);

// The tagged items directly inside the folder, from the current tag catalog snapshot.
std::shared_ptr<const TagGroupMap> BuildTagGroupMap(const std::wstring& folder_path);

// The process-wide current tag catalog snapshot; null until one is published. The tag code replaces
// it whole whenever the catalog changes.
std::shared_ptr<const TagCatalogSnapshot> GetTagCatalogSnapshot();
// The same, with a number that names the snapshot: every publication gets a new one, so a cache
// keyed on it never mistakes a new snapshot for a freed one that lived at the same address. 0
// while none is published.
std::shared_ptr<const TagCatalogSnapshot> GetTagCatalogSnapshot(uint64_t* serial);
void SetTagCatalogSnapshot(std::shared_ptr<const TagCatalogSnapshot> snapshot);

// Moves the entries so that groups follow each other in group order, keeping the incoming order
// within each group. The parallel strings, when given with exactly one per entry, move along.
void GroupListingStable(std::vector<fs::DirEntry>& listing, std::vector<std::wstring>* parallel, unsigned int mode,
                        int column, int direction);

// True when the calling thread has an active scope and a's group comes before b's.
bool GroupSortsBefore(const fs::DirEntry& a, const fs::DirEntry& b, int column, int direction);

// True when the calling thread has no active scope or both entries are in the same group.
bool InSameGroup(const fs::DirEntry& a, const fs::DirEntry& b, int column, int direction);

}  // namespace quorl::app
