#pragma once

// The list that drops down under the omnibar's text box in search mode: suggestions for the typed
// text and the recent searches, filtered by it. A popup menu in search mode whose search text is the
// omnibar EDIT itself, so the user keeps typing in the omnibar while the list follows. UI thread
// only.

#include <cstdint>
#include <string>
#include <vector>

#include "app/search_form.h"
#include "app/search_history.h"
#include "ui/fluent_menu.h"

namespace quorl {

class AppState;

// Shows the popup while the omnibar searches and acts on the choice.
void ShowAddressSearchHistory(AppState& state);

// The rows of the popup for the typed text, over a copy of the history.
std::vector<ui::FluentMenuItem> BuildSearchHistoryItems(AppState& state,
                                                        const std::vector<app::SearchHistoryEntry>& history,
                                                        const std::wstring& typed);

// The scope an entry searched: its path scope, its folder scope, or "All".
std::wstring SearchHistoryScopeText(const app::SearchHistoryEntry& entry);

// The recognised filters of a form, joined by " · ": its kind, date preset and size.
std::wstring DescribeSearchFilters(const app::SearchForm& form);

// Whether the text contains the part, both lower-cased character by character.
bool ContainsNoCase(const std::wstring& text, const std::wstring& part);

}  // namespace quorl
