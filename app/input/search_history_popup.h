#pragma once

// The list that drops down under the omnibar's text box in search mode: suggestions for the typed
// text and the recent searches, filtered by it. A popup menu in search mode whose search text is the
// omnibar EDIT itself, so the user keeps typing in the omnibar while the list follows. UI thread
// only.

#include <cstdint>
#include <string>
#include <vector>

#include "app/search/search_form.h"
#include "app/settings/search_history.h"
#include "ui/popups/fluent_menu.h"

namespace quorl {

class AppState;

// Shows the popup while the omnibar searches and acts on the choice. It stays open across removing
// entries and clearing the history (reopening with a fresh copy and the typed text); every other
// choice closes it.
void ShowAddressSearchHistory(AppState& state);

// The suggestion rows under construction: the list, and the two values their labels are filled
// with (the scope's name and the trimmed typed text).
struct SearchHistoryRowBuilder {
    std::vector<ui::FluentMenuItem> list;
    std::wstring scopeName;
    std::wstring text;
};

// Appends one suggestion row whose label is the string formatted with (scope name, text), or with
// the text alone when `withScope` is false; the key hint goes to the row's end.
void AddHistoryActionRow(SearchHistoryRowBuilder& rows, uint32_t id, uint32_t stringId, const wchar_t* icon,
                         const wchar_t* keyHint, bool withScope);

// Appends a heading row: not a choice.
void AddMenuHeading(std::vector<ui::FluentMenuItem>& list, uint32_t stringId);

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
