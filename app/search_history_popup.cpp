/*
 * Nothing here shows a popup or reads its arguments: the calls return at once, with no rows, empty
 * text or false, so callers must cope with empty results.
 */
#include "app/search_history_popup.h"

#include "app/app_state.h"

namespace quorl {

void ShowAddressSearchHistory(AppState&) {}

std::vector<ui::FluentMenuItem> BuildSearchHistoryItems(AppState&, const std::vector<app::SearchHistoryEntry>&,
                                                        const std::wstring&) {
    return {};
}

std::wstring SearchHistoryScopeText(const app::SearchHistoryEntry&) { return {}; }

std::wstring DescribeSearchFilters(const app::SearchForm&) { return {}; }

bool ContainsNoCase(const std::wstring&, const std::wstring&) { return false; }

}  // namespace quorl
