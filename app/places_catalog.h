#pragma once

// The store of tags, network places, quick access, starred and recent items and workspaces, one
// per process. Built with empty tables and no save running.
//
// Paths in the catalog are kept in catalog form (CatalogPath) and compared by their path key
// (PathKey), so that "C:\Data\a.txt", "\\?\c:\data\A.TXT" and their other spellings name one item.

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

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
    // 1 file, 2 folder.
    int32_t kind = 1;
    // When it was opened, as a FILETIME value.
    uint64_t time = 0;
};

// The first positions of the tag list hold the built-in colour tags, red to grey.
inline constexpr int32_t kBuiltInColourTags = 7;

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

class PlacesCatalog {
public:
    PlacesCatalog() = default;
    // Joins a save that is still running, so that "places.json" is never left half written.
    ~PlacesCatalog() {
        if (saveThread.joinable()) saveThread.join();
    }
    PlacesCatalog(const PlacesCatalog&) = delete;
    PlacesCatalog& operator=(const PlacesCatalog&) = delete;

    // The id of the tag whose id equals the text ignoring case; else, when the whole text is a
    // decimal number naming a position of the list, the id of the tag there; else empty.
    std::wstring ResolveTagId(const std::wstring& text) const;
    // The position of the first tag whose id equals the id ignoring case; -1 when none does.
    int32_t TagIndex(const std::wstring& id) const;
    // A copy of the positions, ascending, of the tags that carry the path; empty when none does.
    std::vector<int32_t> PathTags(const std::wstring& path) const;
    // Derives `path_tags` from `tags` again, gives a tag without an id a new one and counts a new
    // revision. Every change of a tag's paths ends here.
    void RebuildTagIndex();

    // The tags in their order; a tag's position is its index everywhere else.
    std::vector<TagEntry> tags;
    // Path key to the ascending positions of the tags that list the path; only RebuildTagIndex
    // writes it.
    std::unordered_map<std::wstring, std::vector<int32_t>> path_tags;
    // Recently opened items, the newest first.
    std::vector<RecentItem> recent_items;
    uint64_t RecentItemCount() const { return recent_items.size(); }
    // Records the kind (1 file, 2 folder) that a listing of the recent items found for the item at
    // the path; a change counts as a change of the catalog.
    void SetRecentItemKind(const std::wstring& path, int32_t kind);

    // Grows when what the views show of the tags changes; views compare it with the value they
    // last drew from.
    uint64_t revision = 1;
    // Grows with every change of the catalog. Written on the UI thread under `mutex`, read by the
    // save thread under it; the UI thread, its only writer, may read it without the lock.
    uint64_t places_generation = 0;

    std::mutex mutex;
    std::thread saveThread;
};

// One row of the sidebar as the places code builds it.
struct SidebarEntry {
    std::wstring title;
    // Second text: the free space of a drive ("12G / 100G").
    std::wstring detail;
    // One character of the icon font.
    std::wstring glyph;
    // A short English name of the kind of row, such as "Desktop" or "Drive".
    std::wstring tag_text;
    // 0x00RRGGBB.
    uint32_t accent_rgb = 0;
    // RGBA of the glyph.
    std::array<float, 4> glyph_colour{};
    // The drive has less than a tenth of its space free.
    bool low_space = false;
    // What a click opens: a folder or drive in extended form, or a "quorl:" location.
    std::wstring path;
    // Share of the drive in use, 0 to 1.
    float used_fraction = 0.0f;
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
