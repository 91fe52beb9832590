/*
 * Builds a search location by putting the shared prefix before the unchanged query and hands out
 * the state's active pane pointer; the other functions do nothing or return empty text.
 */
#include "app/search_run.h"

#include "app/app_state.h"

namespace quorl {

void RunOmnibarSearch(AppState&, bool) {}

std::wstring MakeSearchLocation(std::wstring_view query) {
    return std::wstring(app::kSearchLocationPrefix) + std::wstring(query);
}

void app::Tab::SyncSearchState() {}

std::wstring LastFolderLocation(const app::Tab&) { return {}; }

void RecordSearchHistory(AppState&, const std::wstring&) {}

void PostSearchHistorySave(AppState&) {}

app::Tab* ActivePane(AppState& state) { return state.activePane; }

}  // namespace quorl
