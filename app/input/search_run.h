#pragma once

// A search typed into the omnibar is a navigation: the active tab moves to a "quorl:search:"
// location whose argument is the query text, live while the user types (the location replaced in
// place) or finally on Enter. Also the tab's search state kept in step with its location, the folder
// a search tab goes back to, and the search history's feed. UI thread only.

#include <string>
#include <string_view>

namespace quorl {

class AppState;

namespace app {
struct Tab;
}

// Runs the omnibar's text as a search in the active tab; `live` while typing, else the final run.
void RunOmnibarSearch(AppState& state, bool live);

// "quorl:search:" followed by the query, unescaped.
std::wstring MakeSearchLocation(std::wstring_view query);

// The location a search tab goes back to: its return location, else the newest back-history entry
// that is not a search location; may be empty.
std::wstring LastFolderLocation(const app::Tab& tab);

// Adds a search location to the search history and hands the history to its writer when it
// changed; other locations are not recorded.
void RecordSearchHistory(AppState& state, const std::wstring& location);

// Hands a copy of the search history to its writer thread.
void PostSearchHistorySave(AppState& state);

// The window's active tab, or null.
app::Tab* ActivePane(AppState& state);

}  // namespace quorl
