#pragma once

// The staging tray: groups of items collected from any window of the process for a later copy or
// move. Every cut or copy adds its items as one group; an operation that works on tray items marks
// them as taken, so that no second operation is offered them, and when it finishes its moved items
// leave the tray and the others become free again. UI thread only.

#include <windows.h>

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fs/drive_type.h"

namespace quorl::app {

// What the tray knows of an item's file: the answer of the attribute query, or the same facts as a
// listing that has just read the folder holds them.
struct TrayItemFacts {
    bool exists = false;
    bool is_directory = false;
    uint32_t attributes = 0;
    // The file size of an existing non-folder; 0 otherwise.
    uint64_t size = 0;

    bool operator==(const TrayItemFacts&) const = default;
};

struct TrayItem {
    uint64_t id = 0;
    // The operation that took the item; 0 while it is free.
    uint64_t operation = 0;
    // The taking operation moves the item.
    bool moving = false;
    // The path as it was when the item was taken; empty while it is free.
    std::wstring taken_path;
    // Extended-length form; empty when the path could not be put in that form.
    std::wstring path;
    // The facts of the attribute query made when the item entered the tray; never refreshed.
    bool exists = false;
    bool is_directory = false;
    uint32_t attributes = 0;
    // The file size of an existing non-folder; 0 otherwise.
    uint64_t size = 0;
    // The item lies on a share or a removable drive and its facts are being read on a worker,
    // since asking there from the UI thread could hold the window. Until they come the item counts
    // as present, with no known size or attributes, so that nothing drops or skips it as missing.
    bool facts_pending = false;

    bool operator==(const TrayItem&) const = default;
};

struct TrayGroup {
    uint64_t id = 0;
    // Never empty while the group is in the tray.
    std::vector<TrayItem> items;
    // Collected by a cut: the group is to be moved, else copied.
    bool move = false;
    // Sum of `size` over the existing non-folder items; lowered by removals, never below 0.
    uint64_t total_bytes = 0;

    bool operator==(const TrayGroup&) const = default;
};

// The most items the tray holds, over all its groups: an item whose facts nobody hands in costs an
// attribute query when it enters, each costs a card when the tray is drawn, and a dropped list can
// name any number of files.
inline constexpr size_t kMaxTrayItems = 10000;

class Tray {
public:
    // In the order of adding.
    std::vector<TrayGroup> groups;
    // Every new group and every new item takes this id and increments it. Ids are never reused:
    // clearing the tray keeps the counter.
    uint64_t next_id = 1;
    // For every operation that took tray items, the paths it took.
    std::map<uint64_t, std::vector<std::wstring>> operation_paths;

    bool operator==(const Tray&) const = default;

    // The items of every group together.
    int32_t ItemCount() const;
    // Removes every group; the id counter and the taken paths stay.
    void Clear();
    // Appends one group for the paths, in their order; nothing for an empty list. Each item's facts
    // come from one attribute query; a failed query leaves the item in the tray as missing. The
    // tray holds at most kMaxTrayItems items: paths beyond that are not added. Returns how many
    // were.
    //
    // `known` runs parallel to `paths` (it may be shorter): a path whose entry holds facts takes
    // them as they are and is not asked, as when a pane hands in what its listing read. A path
    // with no known facts on a share or a removable drive is not asked either: its item is left
    // with `facts_pending`, for the caller to have it read on a worker (ReadTrayItemFacts) and
    // given its facts with ApplyReadFacts.
    size_t AddGroup(const std::vector<std::wstring>& paths, bool move,
                    std::span<const std::optional<TrayItemFacts>> known = {});
    // The same, the items taking the path strings over instead of copying them.
    size_t AddGroup(std::vector<std::wstring>&& paths, bool move,
                    std::span<const std::optional<TrayItemFacts>> known = {});
    // Out-of-range positions do nothing in these three.
    void RemoveGroup(size_t group);
    // Lowers the group's total by the item's size and removes the group once it is empty.
    void RemoveItem(size_t group, size_t item);
    void SetGroupMove(size_t group, bool move);
    // Removes every item that did not exist when it was added or read; returns how many went.
    size_t RemoveMissingItems();
    // Removes the items at or beneath each path, ignoring case: "C:\a" removes "C:\a" and
    // "C:\a\x", not "C:\ab".
    void RemovePaths(const std::vector<std::wstring>& paths);
    // Follows an item that was moved or renamed: items at or beneath `from` (ignoring case) take
    // the new prefix `to`, keeping what follows it. Empty or unnormalisable paths change nothing.
    void FollowMovedPath(const std::wstring& from, const std::wstring& to);
    // Whether an operation has taken this path.
    bool IsPathTaken(const std::wstring& path) const;
    // Marks the free items with these ids as taken by the operation (0 does nothing). Items that
    // another operation holds stay with it.
    void TakeItems(uint64_t operation, const std::vector<uint64_t>& item_ids, bool moving);
    // Takes, for moving, the items whose paths are listed, in every group or in the given one.
    void TakeItemsByPath(uint64_t operation, const std::vector<std::wstring>& paths,
                         std::optional<size_t> group = std::nullopt);
    // Ends an operation (0 does nothing): an item it took for moving whose path is among the done
    // paths leaves the tray; every other item it took becomes free. Emptied groups are removed.
    void CompleteOperation(uint64_t operation, const std::vector<std::wstring>& done_paths);

    // Gives the items whose facts were pending the facts read for them, by item id, and adds the
    // sizes to their groups' totals. An item that has left the tray, that an operation has taken
    // meanwhile, or whose path is no longer the one read (it followed a move) is left as it is.
    // Returns how many items took their facts.
    struct ReadFacts {
        uint64_t item_id = 0;
        std::wstring path;
        TrayItemFacts facts;
    };
    size_t ApplyReadFacts(const std::vector<ReadFacts>& read);

    // The "tray" member of session.json: the move flag and the paths of each group.
    void WriteJson(std::wstring& out) const;
    // Replaces the groups from that form. False, changing no group, when the text is not exactly
    // one well-formed array. Items on a network path are not queried: a session file must not make
    // the program reach a server at start-up, so such an item is taken as existing, of size 0.
    bool ReadJson(std::wstring_view text);
};

// The paths of the tray's items that can be handed on (copied as text, dragged out), in tray order:
// every item whose path exists now. An item on a share or a mapped network drive is taken as
// existing without being asked, since the thread that asks is the UI thread and a server that does
// not answer would hold the window; the others are asked through the tray's attribute query with
// critical-error boxes off, so an item on an empty card reader is missing at once.
std::vector<std::wstring> PresentTrayPaths(const Tray& tray);

// Whether one item's path exists now, asked through the tray's attribute query with critical-error
// boxes off. Callers on the UI thread keep network paths away from it.
bool TrayPathExists(const std::wstring& path);

// The facts of one path (extended form) as the tray's attribute query answers, asked with
// critical-error boxes off; all zero when the query fails. Safe on any thread: workers use it for
// the items whose facts are pending.
TrayItemFacts ReadTrayItemFacts(const std::wstring& path);

// The attribute query of the tray: GetFileAttributesExW at the standard information level.
using TrayAttributeQuery = BOOL (*)(const wchar_t* path, WIN32_FILE_ATTRIBUTE_DATA* data);

// Installs `query` for the whole process and returns the one it replaced; null installs the
// system's query again. Tests use it to see which paths the tray asks about.
TrayAttributeQuery ReplaceTrayAttributeQuery(TrayAttributeQuery query);

}  // namespace quorl::app
