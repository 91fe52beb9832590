#pragma once

// Named searches that the sidebar lists and that open as "quorl:saved-search:<index>" locations.
// They come from saved_searches.json in the data folder, which the program only reads: the user or
// another tool writes it, so the list is whatever the file holds that passes the checks.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorl::app {

inline constexpr size_t kMaxSavedSearches = 100;
inline constexpr size_t kMaxSavedSearchNameLength = 128;
inline constexpr size_t kMaxSavedSearchRootLength = 32768;
inline constexpr size_t kMaxSavedSearchQueryLength = 4096;
inline constexpr std::wstring_view kSavedSearchesFileName = L"saved_searches.json";

enum class SavedSearchMode : uint8_t {
    kName = 0,        // file text "name"
    kContent = 1,     // file text "content"
    kDuplicates = 2,  // file text "duplicates"
};

struct SavedSearch {
    // Title shown in the sidebar.
    std::wstring name;
    SavedSearchMode mode = SavedSearchMode::kName;
    // Folder that the search covers.
    std::wstring root;
    // Search text; only a duplicate search may leave it empty.
    std::wstring query;
    // The search includes subfolders.
    bool recursive = true;

    // Trims the name and the root (not the query) and tells whether the entry can be listed.
    bool Normalize();
};

// "<data folder>\saved_searches.json", or empty when there is no data folder.
std::wstring SavedSearchesPath();

// Hands the raw text of each object in the "searches" array of the top-level object to visit, in
// file order, as a view into file_text; the walk ends early when visit returns false. Values that
// are not objects are passed over; a walk that runs into damage ends after the objects it could
// cut out before.
void ForEachSearchObject(std::wstring_view file_text, const std::function<bool(std::wstring_view)>& visit);

// The raw texts of all those objects, in file order.
std::vector<std::wstring> ExtractSearchObjects(std::wstring_view file_text);

// The saved searches of the process, in file order; the index is an entry's identity in
// "quorl:saved-search:" locations, so the list changes only when it is loaded again.
class SavedSearchStore {
public:
    // Loads SavedSearchesPath(); false without a data folder, with the list unchanged.
    bool Load();
    // Loads the file. A missing file empties the list and succeeds; any other read failure empties
    // it and fails; a schema other than 1 fails and keeps the previous list.
    bool LoadFile(const std::wstring& path);

    const std::vector<SavedSearch>& Searches() const { return searches_; }
    // The entry with the index, or null.
    const SavedSearch* Find(size_t index) const { return index < searches_.size() ? &searches_[index] : nullptr; }

private:
    std::vector<SavedSearch> searches_;
};

}  // namespace quorl::app
