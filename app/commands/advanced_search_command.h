#pragma once

// The advanced search window as a main window opens it: started from the active location's query
// and the search box's text, limited to the shown folder where that is what the user is looking
// at, with a live count of what the composed query finds, and the query it returns run as a
// search. UI thread only.
//
// The window and the index's name search are handed in as functions, so that the command runs
// the window the program provides and the search start of the window's index client.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "app/search/search_form.h"
#include "index/query/folder_search_request.h"

namespace quorl {

class AppState;

// The window's message that carries the count of its current query in wParam.
inline constexpr UINT kAdvancedSearchCountMessage = WM_APP + 705;

// Called by the advanced search window with its own handle and its current query text.
using AdvancedSearchCount = std::function<void(HWND window, const std::wstring& query)>;

// What the advanced search window is opened with.
struct AdvancedSearchWindowArgs {
    HWND owner = nullptr;
    app::SearchForm form;
    bool dark = false;
    // The accent colour of the window, each part 0 to 1.
    float accent_r = 0, accent_g = 0, accent_b = 0, accent_a = 0;
    AdvancedSearchCount count;
    bool selection_outline = false;
};

// Runs the window modally and returns the composed query text, empty when it was cancelled.
using AdvancedSearchWindowRunner = std::function<std::wstring(const AdvancedSearchWindowArgs& args)>;
// Starts an index name search under a request id; its results come back to the window by that id.
using CountSearchStarter = std::function<void(AppState& state, const FolderSearchRequest& request, uint32_t id)>;

// The window's own start of a count search: the index client's name search under that id.
void StartCountSearch(AppState& state, const FolderSearchRequest& request, uint32_t id);

// Opens the advanced search window (`run`) over the window and navigates to the search it
// returns; `from_search_box` when the search box asked for it.
void ShowAdvancedSearch(AppState& state, bool from_search_box, const AdvancedSearchWindowRunner& run,
                        const CountSearchStarter& start = StartCountSearch);

// The count callback handed to the window: each call starts a one-result name search for the
// window's query under a new request id, remembered with the window's handle.
AdvancedSearchCount AdvancedSearchCountCallback(AppState& state, CountSearchStarter start);

// Hands the total of a name search's results to the advanced search window when `id` is its
// current count request: posts kAdvancedSearchCountMessage with the total. False for another id.
bool PostAdvancedSearchCount(const AppState& state, uint32_t id, uint64_t total);

}  // namespace quorl
