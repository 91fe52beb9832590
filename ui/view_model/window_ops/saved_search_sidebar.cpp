/*
 * Turns the saved searches into sidebar rows, rebuilding the whole list on each call so that no
 * row keeps an outdated position.
 */
#include "ui/view_model/window_ops/saved_search_sidebar.h"

#include <array>
#include <cstdint>
#include <string>

#include "app/window/app_state.h"
#include "app/places/places_catalog.h"
#include "app/settings/saved_searches.h"

namespace quorl {

namespace {

constexpr wchar_t kGlyphSearch[] = L"\xE721";
constexpr wchar_t kGlyphDuplicates[] = L"\xE8EF";
constexpr uint32_t kNameSearchRgb = 0x22C55E;
constexpr uint32_t kContentSearchRgb = 0x0EA5E9;
constexpr uint32_t kDuplicateSearchRgb = 0xF59E0B;

// Splits 0xRRGGBB into red, green, blue and an opaque alpha, each from 0 to 1. For 0x22C55E that
// is 34/255, 197/255 and 94/255, or about 0.13, 0.77 and 0.37.
std::array<float, 4> Rgba(uint32_t rgb) {
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(rgb & 0xFF) / 255.0f, 1.0f};
}

}  // namespace

void RefreshSavedSearchSidebar(AppState& state) {
    std::vector<app::SidebarRow>& entries = state.shared.sidebar.saved_searches;
    const std::vector<app::SavedSearch>& searches = state.savedSearches.Searches();
    entries.clear();
    entries.reserve(searches.size());
    for (size_t j = 0; j < searches.size(); ++j) {
        const app::SavedSearch& search = searches[j];
        const bool duplicates = search.mode == app::SavedSearchMode::kDuplicates;
        app::SidebarRow entry;
        entry.title = search.name;
        entry.detail = search.root;
        // Name and content searches share this glyph and the "Find" key; only the accent colour
        // below tells them apart.
        entry.glyph = duplicates ? kGlyphDuplicates : kGlyphSearch;
        entry.key = duplicates ? L"Dup" : L"Find";
        entry.second_colour = Rgba(duplicates                                          ? kDuplicateSearchRgb
                                   : search.mode == app::SavedSearchMode::kContent ? kContentSearchRgb
                                                                                   : kNameSearchRgb);
        // The position is an index into the current list, so a location made before a search was
        // removed or moved may name another one. Call this again after such a change.
        entry.location = L"quorl:saved-search:" + std::to_wstring(j);
        entries.push_back(std::move(entry));
    }
}

}  // namespace quorl
