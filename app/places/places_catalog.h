#pragma once

// The store of tags, network places, quick access, starred and recent items and workspaces, one
// per process. Built with empty tables and no save running.
//
// Paths in the catalog are kept in catalog form (CatalogPath) and compared by their path key
// (PathKey), so that "C:\Data\a.txt", "\\?\c:\data\A.TXT" and their other spellings name one item.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/places/tag_stream.h"

namespace quorl::app {

// One tag: a named, coloured list of files and folders.
struct TagEntry {
    // Stable identity, compared ignoring case.
    std::wstring id;
    // Display name.
    std::wstring name;
    // Colour as 0xRRGGBB.
    uint32_t rgb = 0;
    // Tagged items in catalog form, in the order they were tagged.
    std::vector<std::wstring> paths;
};

// One recently opened file or folder.
struct RecentItem {
    // In catalog form.
    std::wstring path;
    // 1 file, 2 folder, 0 not known.
    int32_t kind = 1;
    // When it was opened, as a FILETIME value.
    uint64_t opened_at = 0;
};

// One starred file or folder.
struct StarredItem {
    // In catalog form.
    std::wstring path;
    // 1 file, 2 folder, 0 not known yet (the listing of the starred view reports it).
    int32_t kind = 0;
    // The badge shown with the item (at most 12 characters; empty for none) and its colour as
    // 0xRRGGBB.
    std::wstring badge_text;
    uint32_t badge_colour = 0x0078D4;
};

// The badge of a Quick access path, kept apart from pinning.
struct QuickAccessBadge {
    // In catalog form.
    std::wstring path;
    std::wstring badge_text;
    // 0xRRGGBB.
    uint32_t badge_colour = 0x0078D4;
};

// A folder below a workspace's root that panes went to, with how often they did.
struct FrequentFolder {
    // In catalog form.
    std::wstring path;
    int32_t count = 0;
};

// A saved set of panes: the folder it belongs to, its layout preset and what each pane shows.
struct Workspace {
    // Display name.
    std::wstring name;
    // The root folder; the workspace's identity.
    std::wstring root;
    // The split-layout preset of the tab that was saved, 0 to 4.
    int32_t layout = 0;
    // The folder of each pane in layout order.
    std::vector<std::wstring> panes;
    // The view mode of each pane in the same order; at least as many as panes (details for the
    // missing ones) once saved or loaded.
    std::vector<uint8_t> views;
    // The folders below the root visited most, the highest count first, at most
    // kFrequentFolderLimit of them.
    std::vector<FrequentFolder> frequent_folders;
    static constexpr size_t kFrequentFolderLimit = 24;
};

// A network share or server the user keeps in the sidebar, with its last reachability probe.
struct NetworkPlace {
    // Display name; empty shows the path.
    std::wstring name;
    // The share or server; in catalog form when added in the program, as read when loaded.
    std::wstring unc;
    // The last probe: 0 not probed, 1 answered within 800 ms, 2 answered later, 3 no answer; and
    // its elapsed milliseconds. Kept in memory only.
    uint32_t probe_state = 0;
    uint32_t probe_time = 0;
};

// The first positions of the tag list hold the built-in colour tags, red to grey.
inline constexpr int32_t kBuiltInColourTags = 7;

// The colour a badge has until the user picks another.
inline constexpr uint32_t kDefaultBadgeColour = 0x0078D4;
// The longest badge text, in UTF-16 units.
inline constexpr size_t kBadgeTextLimit = 12;
// A badge text without surrounding spaces, tabs, CR and LF, cut to its first 12 units.
std::wstring NormalizeBadgeText(const std::wstring& text);

// The catalog form of a path: empty and "quorl:" texts unchanged, anything else in extended-length
// form, and empty when it cannot be normalised.
std::wstring CatalogPath(const std::wstring& path);
// The catalog form with the letters A to Z lower-cased; two paths are one item when their keys are
// equal.
std::wstring PathKey(const std::wstring& path);
// The text with the letters A to Z lower-cased, every other unit as it is: the tag, filter and path
// texts of the catalog fold no other letter.
std::wstring FoldAsciiCase(std::wstring_view text);
// Whether two texts are equal once A to Z are folded.
bool EqualFoldingAscii(std::wstring_view a, std::wstring_view b);
// Whether `path` is the item `root` or lies below it, A to Z folded: equal, or `root` is a shorter
// beginning of `path` that ends in a backslash or is followed by a backslash or a slash.
bool IsPathAtOrUnder(std::wstring_view path, std::wstring_view root);
// The name a network place or workspace gets when none is given: the last part of the path (a
// share's name, a folder's name, "C:" for a drive root), "Workspace" for an empty path.
std::wstring DefaultPlaceName(const std::wstring& path);
// A new tag identity: a fresh GUID in lower case without its braces (36 characters, 8-4-4-4-12
// hexadecimal digits), or "tag-" and the tick count when no GUID can be made.
std::wstring NewTagId();

// The kind of a starred or recent item: 0 not known, 1 file, 2 folder.
using PlaceKind = int32_t;

// A value copy of the lists that "places.json" holds, taken on the UI thread for a writer on
// another thread, with the tags generation its copy of the tags stands for.
struct PlacesSnapshot {
    std::vector<Workspace> workspaces;
    std::vector<TagEntry> tags;
    std::vector<NetworkPlace> network_places;
    std::vector<std::wstring> quick_access_paths;
    std::vector<StarredItem> starred_items;
    std::vector<QuickAccessBadge> quick_access_badges;
    std::vector<RecentItem> recent_items;
    int32_t active_workspace = -1;
    uint64_t tags_generation = 0;
};

// Where the catalog's saves take the time from: the debounce of the places file and the retries of
// the tags file. Tests drive their own clock instead of sleeping.
struct CatalogClock {
    // Milliseconds on a steady clock (GetTickCount64 by default).
    std::function<uint64_t()> now;
    // Waits on the condition variable until `predicate` holds or the clock reaches `deadline`;
    // the default waits on the steady clock.
    std::function<void(std::condition_variable&, std::unique_lock<std::mutex>&, uint64_t deadline,
                       const std::function<bool()>& predicate)>
        wait_until;
    static CatalogClock System();
    // The deadline of a wait that ends only when its predicate holds.
    static constexpr uint64_t kNoDeadline = UINT64_MAX;
};

// What the user should be told about the catalog's saving, as bits of one set: the files could not
// be read, so nothing of this run reaches the disk; tag saves keep failing, so the changes are kept
// in memory and in the places file's copy only.
inline constexpr uint32_t kSaveNoticeLoadFailed = 1u;
inline constexpr uint32_t kSaveNoticeTagSavesFailing = 2u;

class PlacesCatalog {
public:
    PlacesCatalog();
    // Stops the places save thread (it writes a snapshot still pending), writes a debounced save
    // that is due, then stops the tags save thread, which makes its last attempt at pending tags.
    ~PlacesCatalog();
    PlacesCatalog(const PlacesCatalog&) = delete;
    PlacesCatalog& operator=(const PlacesCatalog&) = delete;

    // Reads "places.json", "tags.json" and "tags.pending.json" of the data folder and replaces the
    // whole content with what they hold; the default tags are added when none are stored. Stops
    // both save threads first. `load_failed` tells whether it worked.
    void Load();
    // Writes "places.json" now; true without writing while `persist_enabled` is off, false without
    // writing after a failed load. A failed write leaves a save due a second later.
    bool SavePlaces();
    // Asks for a save about a second from now (for frequent, low-value changes).
    void MarkPlacesDirty();
    // Called on every tick of the main timer: hands a snapshot to the places save thread when a
    // debounced save is due.
    void FlushPlacesIfDue();
    // Takes a snapshot and hands it to the places save thread (started when none runs).
    void PostPlacesSnapshot();
    PlacesSnapshot Snapshot();
    // Queues a copy of the tags for the tags save thread; every change of the tags ends here.
    void ScheduleTagSave();
    void EndPlacesSaveThread();
    void EndTagsSaveThread();
    // The save notices raised since the last call (kSaveNotice... bits), each reported once; any
    // thread may raise them, the UI thread takes them.
    uint32_t TakeSaveNotices() { return save_notices.exchange(0); }
    void RaiseSaveNotice(uint32_t notice) { save_notices.fetch_or(notice); }

    // The id of the tag whose id equals the text ignoring case; else, when the whole text converts
    // as a signed decimal number (wcstol) that names a position of the list, the id of the tag
    // there; else empty.
    std::wstring ResolveTagId(const std::wstring& text) const;
    // The position of the first tag whose id equals the id ignoring case; -1 when none does.
    int32_t TagIndex(const std::wstring& id) const;
    // The first tag whose id equals the id ignoring case; null when none does. Valid until the tag
    // list changes.
    const TagEntry* FindTag(const std::wstring& id) const;
    // A copy of that tag's paths; empty when no tag has the id.
    std::vector<std::wstring> TagPaths(const std::wstring& id) const;
    // Gives the tag the name without its surrounding blanks. False, changing nothing, when no tag
    // has the id, when the name is empty then, or when another tag has that name already (A to Z
    // folded, as tag names are compared everywhere). A new name counts a change of the views.
    bool RenameTag(const std::wstring& id, const std::wstring& name);
    // A copy of the positions, ascending, of the tags that carry the path; empty when none does.
    std::vector<int32_t> PathTags(const std::wstring& path) const;
    // Derives `path_tags` from `tags` again, gives a tag without an id a new one and counts a new
    // revision. Every change of a tag's paths ends here.
    void RebuildTagIndex();
    // RebuildTagIndex after the tag list itself changed (a new order), counted as a change of the
    // catalog so that it is stored.
    void RebuildAndSaveTags();
    // Only when there are no tags: the seven colour tags, red to grey, with their fixed ids and
    // names in the language of this start, then RebuildTagIndex. A catalog whose stored list is
    // empty starts with them again.
    void SeedDefaultTags();
    // The positions of the tags stored for the path, or null when none carries it.
    const std::vector<int32_t>* FindPathTags(const std::wstring& path) const;
    // Merges what a file's tag stream holds. Each of the first 64 records finds its tag by id
    // (ignoring case; an id that is no valid tag id is not looked up), else by name (control
    // characters dropped, trimmed, ignoring case), else becomes a new tag at the end with the
    // record's id (a new one when it is not valid), its name ("Imported tag" when blank) and
    // colour; no tag is made once there are 1,000. Without records, each of the first 64 names
    // (older form) adds the path to every tag of that name and none is made. The path joins a
    // tag's list unless it is there already; when anything changed the index is rebuilt and the
    // tags are saved. Empty and "quorl:" paths are ignored.
    void ImportFileTags(const std::wstring& path, const std::vector<TagStreamRecord>& records,
                        const std::vector<std::wstring>& names);
    // How much one file's stream may give, and the number of tags beyond which an import makes
    // none: a foreign stream must not grow the catalog without bound.
    static constexpr size_t kImportedRecordLimit = 64;
    static constexpr size_t kImportedTagCeiling = 1000;

    // The tags in their order; a tag's position is its index everywhere else.
    std::vector<TagEntry> tags;
    // Path key to the ascending positions of the tags that list the path; only RebuildTagIndex
    // writes it.
    std::unordered_map<std::wstring, std::vector<int32_t>> path_tags;
    // Recently opened items, the newest first.
    std::vector<RecentItem> recent_items;
    uint64_t RecentItemCount() const { return recent_items.size(); }
    // The longest the recent list grows; the oldest items fall off.
    static constexpr size_t kRecentItemLimit = 100;
    // Puts the path first among the recent items, opened now, replacing the entry that names the
    // same item: kind 1 a file, 2 a folder, 0 keeps the kind already stored (a new item then has
    // kind 0 until a listing tells). The oldest item beyond the hundredth goes. Empty and "quorl:"
    // paths are ignored. Saved about a second later.
    void AddRecent(const std::wstring& path, PlaceKind kind);
    // The same with the time it was opened given as a FILETIME value.
    void AddRecent(const std::wstring& path, PlaceKind kind, uint64_t opened_at);
    // Up to `limit` (at least one) recent folders, the newest first.
    std::vector<std::wstring> RecentFolders(size_t limit) const;
    // The recent items of a sub-view: 1 folders only, 2 files only, any other value all; newest
    // first.
    std::vector<RecentItem> RecentItems(int32_t sub_view) const;

    // Starred items, the folders first, each group in the user's order.
    std::vector<StarredItem> starred_items;
    // The path keys of the starred items; RebuildStarredKeys derives it from the list.
    std::unordered_set<std::wstring> starred_keys;
    void RebuildStarredKeys();
    // The starred paths: folders first, then the other items, each in catalog order.
    std::vector<std::wstring> StarredPaths() const;
    // Whether the path, in any spelling, is starred.
    bool IsStarred(const std::wstring& path) const;
    // The first starred item that names the same item as the path (by path key); null when none
    // does. Valid until the starred list changes.
    const StarredItem* FindStarredItem(const std::wstring& path) const;
    // The first recent item that names the same item as the path; null when none does.
    const RecentItem* FindRecentItem(const std::wstring& path) const;
    // Stars the path with its kind (1 file, 2 folder), or unstars it when it is starred already;
    // true when it is starred now. A new folder goes behind the other folders, anything else to
    // the end. Empty and "quorl:" paths change nothing (false). Saved at once.
    bool ToggleStarred(const std::wstring& path, PlaceKind kind);
    // Records the kind a listing found for a starred item; the list is reordered so that the
    // folders stay first. False for kind 0, no such item or the same kind. Saved a second later.
    bool SetStarredKind(const std::wstring& path, PlaceKind kind);
    // Forgets every recent item; true when there were any, which is saved.
    bool ClearRecent();
    // The paths of the starred folders in list order.
    std::vector<std::wstring> StarredFolders() const;
    // Moves the starred folder to position `target` among the folders (limited to the last one);
    // false when no starred folder has the path or it is there already. Saved at once.
    bool MoveStarredFolder(const std::wstring& path, int32_t target);

    // The folders pinned to Quick access, in their order (catalog form).
    std::vector<std::wstring> quick_access_paths;
    // Whether an entry names the same item as the path.
    bool IsQuickAccessPath(const std::wstring& path) const;
    // Moves the entry to the insertion point `index` of the current list (0 before the first entry,
    // the count after the last); false when no entry has the path or the move changes nothing.
    // Saved at once.
    bool MoveQuickAccessPath(const std::wstring& path, int32_t index);
    // Pins the folders (appended in the order given, each once by path key) or unpins them (every
    // entry with the path's key goes); empty and "quorl:" paths are skipped. True when the list
    // changed, which is saved.
    bool SetQuickAccessPinned(const std::vector<std::wstring>& paths, bool pin);
    // Adds the tag at the position to the paths, or takes it off them; each path counts once by its
    // key, empty and "quorl:" paths are skipped. The paths whose tags changed are appended to
    // `changed` in the order given, for their tag streams to be rewritten. False, changing nothing,
    // for a position that names no tag or when no path changed.
    bool SetTagOnPaths(int32_t index, const std::vector<std::wstring>& paths, bool add,
                       std::vector<std::wstring>* changed);
    // The same, also handing out the key of each changed path, so that a caller that looks the
    // paths up again need not derive their keys a second time.
    bool SetTagOnPaths(int32_t index, const std::vector<std::wstring>& paths, bool add,
                       std::vector<std::wstring>* changed, std::vector<std::wstring>* changed_keys);

    // How many of the paths (counted as given) carry the tag with the id: 0 none (also for no paths
    // or an unknown id), 1 some, 2 all.
    int32_t TagCoverage(const std::wstring& id, const std::vector<std::wstring>& paths) const;
    // SetTagOnPaths for the tag with the id, appending the stream update of every changed path to
    // `out` (or writing it at once when `out` is null); false for an unknown id or no change.
    bool ApplyTagById(const std::wstring& id, const std::vector<std::wstring>& paths, bool add,
                      std::vector<TagAdsUpdate>* out);
    // A new tag at the end of the list with the trimmed name and the low 24 bits of the colour; its
    // id, or empty when the trimmed name is empty or another tag has it already (A to Z folded).
    std::wstring CreateTag(const std::wstring& name, uint32_t rgb);
    // Removes the tag and yields the stream updates of its former paths (their remaining tags);
    // the number of paths it had, 0 also for an unknown id.
    size_t DeleteTag(const std::wstring& id, std::vector<TagAdsUpdate>* out);
    // Gives the tag the low 24 bits of the colour; false for an unknown id or an unchanged colour.
    bool SetTagColor(const std::wstring& id, uint32_t rgb);
    // Rebuilds the index and yields each path's stream update from its tags now (no tags: empty
    // records), appended to `out` or written at once when it is null; counts a change.
    void StreamUpdatesForPaths(const std::vector<std::wstring>& paths, std::vector<TagAdsUpdate>* out);
    // Sets the badge text (trimmed, at most 12 units) and colour of a starred item; true when
    // either changed, which is saved.
    bool SetStarredBadge(const std::wstring& path, const std::wstring& text, uint32_t rgb);
    // The same for the badge of a Quick access path: an empty text with the default colour removes
    // the record, anything else adds or replaces it; true when something changed, which is saved.
    bool SetQuickAccessBadge(const std::wstring& path, const std::wstring& text, uint32_t rgb);
    // Forgets every recent item that names the same item as the path; true when one went, which is
    // saved.
    bool RemoveRecent(const std::wstring& path);

    // The badges of Quick access paths.
    std::vector<QuickAccessBadge> quick_access_badges;
    // The first badge whose path equals the catalog form of the path, A to Z folded; null for an
    // empty path or when none does.
    const QuickAccessBadge* FindQuickAccessBadge(const std::wstring& path) const;
    // Whether the tag at the position carries the path; false for a position that names no tag.
    bool PathHasTag(const std::wstring& path, int32_t tag) const;

    // Items that the program's file operations copied, moved or deleted. Each takes the item at the
    // path and everything below it (IsPathAtOrUnder on catalog forms, so "C:\a" takes "C:\a\x"
    // and not "C:\ab"). A copy gives the copies the tags and the stars of their originals (new
    // stars at the end of the list). A move gives the new path to the tags, Quick access paths,
    // starred and recent items and Quick access badges that named the old one, each pinned path
    // and badge once. A deletion forgets the item in the tags, starred and recent items; pins and
    // their badges stay. Empty and "quorl:" paths change nothing. True when anything changed, which
    // rebuilds the indices and is saved.
    bool CopyPathEntries(const std::wstring& source, const std::wstring& destination);
    bool MovePathEntries(const std::wstring& old_path, const std::wstring& new_path);
    bool ForgetPathEntries(const std::wstring& deleted_path);

    // Saved workspaces and the one saved or opened last (-1 none).
    std::vector<Workspace> workspaces;
    int32_t active_workspace = -1;
    // The index of the first workspace whose root, in catalog form, equals the catalog form of the
    // root exactly; -1 when none does.
    int32_t FindWorkspace(const std::wstring& root) const;
    // Saves the layout, pane folders and view modes as the workspace of the root (a new one at the
    // end, named after the root when no name is given; an existing one keeps its root and frequent
    // folders, and its name when none is given), makes it the active one and saves the catalog.
    // The views are filled up with details for panes without one. Its index; -1 for an empty root.
    int32_t SaveWorkspace(const std::wstring& root, const std::wstring& name, int32_t layout,
                          const std::vector<std::wstring>& panes, const std::vector<uint8_t>& views);
    // Remove the workspace of the root or at the index and save; the active index follows. False
    // when none is there.
    bool RemoveWorkspace(const std::wstring& root);
    bool RemoveWorkspaceAt(int32_t index);
    // Replaces layout, panes and views of the workspace at the index (an invalid one does nothing);
    // the caller saves.
    void UpdateWorkspaceLayout(int32_t index, int32_t layout, const std::vector<std::wstring>& panes,
                               const std::vector<uint8_t>& views);
    // Counts a visit of the folder in every workspace whose root lies strictly above it (the
    // comparison is exact, letter case included, on catalog forms); the root itself is never
    // counted. The folder just counted goes before the others of its count, so that a new folder
    // takes the place of the least visited one in a full list. Neither saves nor counts a change:
    // the counts travel with the next save.
    void CountWorkspaceVisit(const std::wstring& path);
    // The paths of the first `count` frequent folders of the workspace at the index, in list order;
    // empty for an index that names none.
    std::vector<std::wstring> WorkspaceFrequentPaths(int32_t index, size_t count) const;

    // Saved network places.
    std::vector<NetworkPlace> network_places;
    // The index of the first saved place whose path, in catalog form, equals the catalog form of the
    // path exactly; -1 when none does.
    int32_t FindNetworkPlace(const std::wstring& path) const;
    // Saves the share or server (in catalog form) with the name, or its last part when the name is
    // empty, and saves the catalog; a path saved already keeps its name and index. The index; -1
    // for an empty path.
    int32_t AddNetworkPlace(const std::wstring& path, const std::wstring& name);
    // Forgets the saved place and saves; false when none has the path.
    bool RemoveNetworkPlace(const std::wstring& path);
    // Keeps the last probe's state and elapsed milliseconds with the place of the path (matched as
    // FindNetworkPlace matches); nothing when none has it. Kept in memory only.
    void SetNetworkPlaceStatus(const std::wstring& path, uint32_t probe_state, uint32_t probe_time);
    // Records the kind (1 file, 2 folder) that a listing of the recent items found for the item at
    // the path; the item keeps its place. False for kind 0, no such item or the same kind. Saved
    // about a second later.
    bool SetRecentKind(const std::wstring& path, PlaceKind kind);

    // Grows when what the views show of the tags or the starred items changes; views compare it
    // with the value they last drew from.
    uint64_t revision = 1;

    // Off in the self-test modes (set before Load): nothing is ever written.
    bool persist_enabled = true;
    // Set by Load when a file could not be read: no save writes anything for the run, so that the
    // file is never overwritten.
    bool load_failed = false;
    // Set by a Load that worked. Until then nothing is written either: a save would replace files
    // that the catalog never read (a catalog made for a test or a tool, or one whose Load was
    // forgotten) with lists that lack what they held.
    bool loaded = false;
    // The clock of the debounce and the retries.
    CatalogClock clock = CatalogClock::System();

    // The tags save state: the newest copy not yet written and its generation.
    std::mutex tags_mutex;
    std::condition_variable tags_wake;
    std::optional<std::pair<std::vector<TagEntry>, uint64_t>> pending_tags;
    uint64_t tags_generation = 0;
    uint32_t last_tag_save_error = 0;
    std::mutex tags_write_mutex;
    std::thread tags_thread;
    bool tags_stop = false;

    // The places save state.
    std::mutex places_mutex;
    std::condition_variable places_wake;
    std::optional<std::pair<PlacesSnapshot, uint64_t>> pending_places;
    std::thread places_thread;
    bool places_stop = false;
    std::mutex places_write_mutex;
    // Grows with every change that is to be saved. Written on the UI thread under
    // `places_mutex`, read by the save thread under it; the UI thread, its only writer, may read it
    // without the lock (the views compare it to know when the lists changed).
    uint64_t places_generation = 0;
    // When a debounced save is due (clock milliseconds); 0 when none is waiting.
    uint64_t places_due_tick = 0;
    // The notices not yet taken by TakeSaveNotices.
    std::atomic<uint32_t> save_notices{0};
};

// One row of the sidebar as the places code builds it. A default row has badge colour 0x0078D4,
// slot -1 and everything else empty or zero.
struct SidebarRow {
    std::wstring title;
    // Second text: the free space of a drive ("12G / 100G"), the Recycle Bin's count and size, a
    // saved search's or network location's subtitle.
    std::wstring detail;
    // One character of the icon font.
    std::wstring glyph;
    // A short fixed word naming the kind of row, such as "Desktop", "Drive" or "Net".
    std::wstring key;
    // A small badge at the row's end; empty for none. Its colour is 0x00RRGGBB.
    std::wstring badge_text;
    uint32_t badge_colour = 0x0078D4;
    // RGBA of the glyph.
    std::array<float, 4> icon_colour{};
    // RGBA of a second accent, such as the kind of a saved search; all zero for none.
    std::array<float, 4> second_colour{};
    // The drive has less than a tenth of its space free.
    bool low_space = false;
    // Drawn as a tag (a colour dot instead of a glyph), and with its count shown.
    bool tag_style = false;
    bool count_shown = false;
    uint32_t count = 0;
    // What a click opens: a folder or drive in extended form, or a "quorl:" location.
    std::wstring location;
    bool is_drive = false;
    // Share of the drive in use, 0 to 1.
    float used_fraction = 0.0f;
    // Only the Starred row: it lists the starred folders under it.
    bool expandable = false;
    // A fixed place the user may hide: Recent 0, Desktop 1, Downloads 2, Recycle Bin 3; -1 otherwise.
    int32_t slot = -1;
};

// The sidebar rows that every window of the process shows alike.
struct SidebarModel {
    // The network locations Windows keeps for the user, as the last network-locations load found them.
    std::vector<SidebarRow> networks;
    // Recent, Desktop, Downloads and the Recycle Bin (its count and size as detail).
    std::vector<SidebarRow> places;
    // One row per saved search, in the store's order (RefreshSavedSearchSidebar).
    std::vector<SidebarRow> saved_searches;
    // The drives: display name as title and the root as location. The column view titles a root
    // column with the name of its drive.
    std::vector<SidebarRow> drives;
    std::vector<SidebarRow> onedrive;
    // The single Starred row.
    std::vector<SidebarRow> starred;
};

// One place of a window's sidebar whose existence the window follows.
struct PlaceItem {
    // Names a special place (Recent, the Recycle Bin, a drive); empty for a plain folder.
    std::wstring special_item;
    std::wstring path;
    // Whether the path was found the last time it was looked for.
    bool exists = true;
};

// The place items of one sidebar section.
struct PlaceSection {
    std::vector<PlaceItem> items;
};

}  // namespace quorl::app
