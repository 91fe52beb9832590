/*
 * Builds the rows of the list under the omnibar from the typed text and the recent searches, then
 * shows it and acts on the row id the menu returns. Suggestions, history entries and their remove
 * buttons are told apart by id range alone, and an entry's id is its index in the history copy
 * taken for that pass of the loop. Removing or clearing entries reopens the list with a fresh
 * copy, while other outcomes end the loop. Searches run through the shared omnibar state: a choice
 * first sets scope and kind there, and the search code then reads them back together with the
 * edit's text.
 */
#include "app/input/search_history_popup.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <utility>

#include "app/window/app_state.h"
#include "app/input/edit_state.h"
#include "app/input/inline_edits.h"
#include "app/panes/location_texts.h"
#include "app/commands/menu_commands.h"
#include "app/input/omnibar_edit.h"
#include "app/input/omnibar_search.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/input/search_run.h"
#include "app/search/plain_words.h"
#include "app/window/shot_output.h"
#include "app/panes/window_ops/virtual_location.h"
#include "app/panes/window_tabs.h"
#include "common/fill_text.h"
#include "core/ui_language.h"
#include "fs/path_forms.h"
#include "ui/view_model/address_bar_layout.h"
#include "ui/renderer/main_renderer.h"

namespace quorl {
namespace {

// Id 0 belongs to headings and other rows that can't be chosen. Entry rows take 100 + index and
// their remove buttons 1000 + index, so the two ranges stay apart while the history holds at most
// 900 entries.
constexpr uint32_t kClearHistoryId = 2;
constexpr uint32_t kNameSearchId = 10;
// Has to stay one above kNameSearchId, because the row builder gets either id as kNameSearchId + k
// with k being 0 or 1.
constexpr uint32_t kContentSearchId = 11;
constexpr uint32_t kEverywhereId = 12;
constexpr uint32_t kFilterSearchId = 13;
constexpr uint32_t kFirstEntryId = 100;
constexpr uint32_t kFirstRemoveId = 1000;

constexpr wchar_t kNameSearchGlyph[] = L"\uE721";
constexpr wchar_t kContentSearchGlyph[] = L"\uE8A5";
constexpr wchar_t kEverywhereGlyph[] = L"\uE774";
constexpr wchar_t kFilterGlyph[] = L"\uE71C";
constexpr wchar_t kHistoryGlyph[] = L"\uE81C";
constexpr wchar_t kClearGlyph[] = L"\uE74D";

// A scope component longer than this is cut to one character less and an ellipsis, so the kind
// label at the row's end always keeps its room.
constexpr size_t kScopeDetailLength = 14;

// Strips spaces and tabs from both ends and keeps those inside: "  a b " gives begin 2 and end 5,
// so "a b". Text of blanks alone ends with begin equal to end and comes back empty.
std::wstring TrimBlanks(const std::wstring& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && (text[begin] == L' ' || text[begin] == L'\t')) ++begin;
    while (end > begin && (text[end - 1] == L' ' || text[end - 1] == L'\t')) --end;
    return text.substr(begin, end - begin);
}

// "C:\Work\Reports" gives "Reports". A scope without a slash, or one ending in a slash such as
// "C:\", is returned whole, so the result is empty only for an empty scope.
std::wstring LastComponent(const std::wstring& scope) {
    const size_t slash = scope.find_last_of(L"\\/");
    if (slash == std::wstring::npos || slash + 1 >= scope.size()) return scope;
    return scope.substr(slash + 1);
}

// Cuts the prefix off by length without comparing it, so the path must be a search location, which
// is what RecordSearchHistory adds. The size test is needed because substr throws when it starts
// past the end.
std::wstring EntryArgument(const app::SearchHistoryEntry& entry) {
    if (entry.path.size() < app::kSearchLocationPrefix.size()) return {};
    return entry.path.substr(app::kSearchLocationPrefix.size());
}

// The kind isn't stored as a field of its own here: it is read from the search text, and one
// content term is enough to label the entry a content search.
std::wstring EntryKindLabel(const app::SearchHistoryEntry& entry) {
    const bool content = !app::SplitSearchText(EntryArgument(entry)).content_terms.empty();
    return ui::LocalizedString(content ? 1801 : 1800);
}

}  // namespace

// Tries each start position in turn. "GET" is found in "Budget 2024" at position 3. An empty part
// matches any text, and the size test rejects a part that could not fit.
bool ContainsNoCase(const std::wstring& text, const std::wstring& part) {
    if (part.empty()) return true;
    if (part.size() > text.size()) return false;
    for (size_t at = 0; at + part.size() <= text.size(); ++at) {
        size_t i = 0;
        while (i < part.size() && std::towlower(text[at + i]) == std::towlower(part[i])) ++i;
        if (i == part.size()) return true;
    }
    return false;
}

// The path mode decides which field of the parsed form holds the scope. Any other mode gets the
// same string the suggestion rows use when no folder limits the search.
std::wstring SearchHistoryScopeText(const app::SearchHistoryEntry& entry) {
    const app::SearchForm form = app::ParseSearchForm(EntryArgument(entry), L"");
    if (form.path_mode == app::SearchPathMode::ChosenPath) return form.scope_path;
    if (form.path_mode == app::SearchPathMode::CurrentFolder) return form.current_folder;
    return ui::LocalizedString(1834);
}

// Parts are added in the fixed order kind, date, size. A value without a case of its own adds
// nothing, so a form without such filters gives an empty string.
std::wstring DescribeSearchFilters(const app::SearchForm& form) {
    std::vector<std::wstring> parts;
    switch (form.kind) {
        case index::SearchKind::Folder: parts.push_back(ui::LocalizedString(1380)); break;
        case index::SearchKind::Document: parts.push_back(ui::LocalizedString(1381)); break;
        case index::SearchKind::Image: parts.push_back(ui::LocalizedString(1382)); break;
        case index::SearchKind::Video: parts.push_back(ui::LocalizedString(1383)); break;
        case index::SearchKind::Audio: parts.push_back(ui::LocalizedString(1384)); break;
        case index::SearchKind::Archive: parts.push_back(ui::LocalizedString(1385)); break;
        case index::SearchKind::Code: parts.push_back(ui::LocalizedString(1386)); break;
        case index::SearchKind::Custom: {
            // The leading dot belongs to the first extension and each semicolon brings the dot of
            // the next: "jpg;png" becomes ".JPG .PNG".
            std::wstring list = L".";
            for (const wchar_t c : form.extensions) {
                if (c == L';') {
                    list += L" .";
                } else {
                    list += static_cast<wchar_t>(std::towupper(c));
                }
            }
            parts.push_back(std::move(list));
            break;
        }
        case index::SearchKind::Any: break;
    }
    switch (form.date_preset) {
        case app::SearchDatePreset::Today: parts.push_back(ui::LocalizedString(1394)); break;
        case app::SearchDatePreset::Yesterday: parts.push_back(ui::LocalizedString(1395)); break;
        case app::SearchDatePreset::ThisWeek: parts.push_back(ui::LocalizedString(1396)); break;
        case app::SearchDatePreset::ThisMonth: parts.push_back(ui::LocalizedString(1397)); break;
        case app::SearchDatePreset::ThisYear: parts.push_back(ui::LocalizedString(1398)); break;
        default: break;
    }
    switch (form.size_preset) {
        case app::SearchSizePreset::Under1MB: parts.push_back(ui::LocalizedString(1402)); break;
        case app::SearchSizePreset::Over10MB: parts.push_back(ui::LocalizedString(1404)); break;
        case app::SearchSizePreset::Over100MB: parts.push_back(ui::LocalizedString(2149)); break;
        case app::SearchSizePreset::Over1GB: parts.push_back(ui::LocalizedString(2150)); break;
        case app::SearchSizePreset::Custom: {
            std::wstring size = form.size_text;
            // The compared piece is exactly five characters long, so containing "size:" here means
            // starting with it, in either case. "Size:>5mb" is shown as ">5mb".
            if (size.size() >= 5 && ContainsNoCase(size.substr(0, 5), L"size:")) size.erase(0, 5);
            parts.push_back(std::move(size));
            break;
        }
        default: break;
    }
    std::wstring joined;
    for (const std::wstring& part : parts) {
        if (!joined.empty()) joined += L" · ";
        joined += part;
    }
    return joined;
}

// The zero id matches none of the choices handled after the popup closes, and the row is disabled
// as well.
void AddMenuHeading(std::vector<ui::FluentMenuItem>& list, uint32_t stringId) {
    ui::FluentMenuItem heading;
    heading.id = 0;
    heading.label = ui::LocalizedString(static_cast<int32_t>(stringId));
    heading.enabled = false;
    list.push_back(std::move(heading));
}

void AddHistoryActionRow(SearchHistoryRowBuilder& rows, uint32_t id, uint32_t stringId, const wchar_t* icon,
                         const wchar_t* keyHint, bool withScope) {
    ui::FluentMenuItem row;
    row.id = id;
    const std::wstring format = ui::LocalizedString(static_cast<int32_t>(stringId));
    // The typed text is the second argument with a scope and the first without one, so a string
    // must be written for the form its caller picks: 2115 and 2116 take two values, 2117 takes
    // one.
    row.label = withScope ? FillText(format, {rows.scopeName, rows.text}, 0) : FillText(format, {rows.text}, 0);
    row.icon = icon;
    row.detail = keyHint;
    rows.list.push_back(std::move(row));
}

// Lists the suggestions first, then the matching entries, then the clear row. Suggestions depend
// on the trimmed text, but the entry filter and the clear row look at the text as typed, so a lone
// blank gives no suggestions and still filters the entries.
std::vector<ui::FluentMenuItem> BuildSearchHistoryItems(AppState& state,
                                                        const std::vector<app::SearchHistoryEntry>& history,
                                                        const std::wstring& typed) {
    const OmnibarState& omnibar = state.omnibar;
    SearchHistoryRowBuilder rows;
    rows.text = TrimBlanks(typed);
    if (!rows.text.empty()) {
        // The flag alone doesn't limit a search: without a folder to limit it to, the rows name
        // the unlimited scope.
        const bool folderScope = omnibar.scopeIsCurrentFolder && !omnibar.scopeFolder.empty();
        rows.scopeName = folderScope ? LocationDisplayName(omnibar.scopeFolder) : ui::LocalizedString(1834);
        AddMenuHeading(rows.list, 2114);
        // Filter words are looked for in name searches only. In a content search the typed words
        // are the content to find.
        if (!omnibar.contentSearch) {
            app::SearchForm filters;
            std::wstring rest;
            if (app::ApplyPlainWords(rows.text, filters, rest)) {
                ui::FluentMenuItem row;
                row.id = kFilterSearchId;
                row.icon = kFilterGlyph;
                const std::wstring description = DescribeSearchFilters(filters);
                // When the filter words used up the whole text, a string without a place for the
                // remaining words is taken.
                row.label = !rest.empty() ? FillText(ui::LocalizedString(2154), {rest, description}, 0)
                                          : FillText(ui::LocalizedString(2155), {description}, 0);
                rows.list.push_back(std::move(row));
            }
        }
        // Puts the current kind first. In a name search k is 0, giving id 10 with string 2115 on
        // Enter, then id 11 with 2116 on Alt+Enter. In a content search k is 1, the order turns
        // round and the second row has no key, matching the Alt handling after the popup closes.
        const uint32_t k = omnibar.contentSearch ? 1 : 0;
        const wchar_t* glyphs[2] = {kNameSearchGlyph, kContentSearchGlyph};
        AddHistoryActionRow(rows, kNameSearchId + k, 2115 + k, glyphs[k], L"Enter", true);
        AddHistoryActionRow(rows, kNameSearchId + (1 - k), 2115 + (1 - k), glyphs[1 - k], k == 0 ? L"Alt+Enter" : L"",
                            true);
        // Without a folder scope the first row already searches everywhere, so this one would
        // repeat it.
        if (folderScope) AddHistoryActionRow(rows, kEverywhereId, 2117, kEverywhereGlyph, L"Shift+Enter", false);
    }

    std::vector<ui::FluentMenuItem> entries;
    // The index counts skipped entries too, because the ids are turned back into positions in this
    // same vector. If only the third entry matches, its row still gets 102 and its remove button
    // 1002.
    for (size_t i = 0; i < history.size(); ++i) {
        const app::SearchHistoryEntry& entry = history[i];
        const std::wstring scope = SearchHistoryScopeText(entry);
        if (!typed.empty() && !ContainsNoCase(entry.query, typed) && !ContainsNoCase(scope, typed)) continue;
        const std::wstring kind = EntryKindLabel(entry);
        std::wstring shortScope = LastComponent(scope);
        // "QuarterlyReports" has 16 characters, so it keeps 13 and becomes "QuarterlyRepo…", 14 in
        // all. A name of exactly 14 stays as it is.
        if (shortScope.size() > kScopeDetailLength) shortScope = shortScope.substr(0, kScopeDetailLength - 1) + L"…";
        ui::FluentMenuItem row;
        row.id = kFirstEntryId + static_cast<uint32_t>(i);
        row.trailingId = kFirstRemoveId + static_cast<uint32_t>(i);
        row.label = entry.query;
        row.icon = kHistoryGlyph;
        row.iconScale = 1.0f;
        row.detail = shortScope + L" · " + kind;
        // Carries the full scope, since the row's own detail shows just its last component,
        // possibly shortened.
        row.tooltip = entry.query + L"\n" + scope + L" · " + kind;
        entries.push_back(std::move(row));
    }
    if (!entries.empty()) {
        // With suggestions above, the entries get the heading for matches, otherwise the plain
        // history heading.
        AddMenuHeading(rows.list, rows.text.empty() ? 1686 : 2118);
        for (ui::FluentMenuItem& row : entries) rows.list.push_back(std::move(row));
    } else if (rows.text.empty()) {
        // Reached when no entry is listed and there are no suggestions either. With suggestions
        // present, a missing match simply leaves out the history section.
        AddMenuHeading(rows.list, 1686);
        ui::FluentMenuItem none;
        none.id = 0;
        none.label = ui::LocalizedString(1687);
        none.enabled = false;
        rows.list.push_back(std::move(none));
    }
    if (!history.empty() && typed.empty()) {
        // The list can't be empty here: it holds suggestions, entries or the placeholder row, so
        // back() has a row to mark.
        rows.list.back().separatorAfter = true;
        ui::FluentMenuItem clear;
        clear.id = kClearHistoryId;
        clear.dimmed = true;
        clear.icon = kClearGlyph;
        clear.label = ui::LocalizedString(1688);
        rows.list.push_back(std::move(clear));
    }
    // A member of a local object isn't moved implicitly on return, so without std::move the whole
    // list would be copied.
    return std::move(rows.list);
}

namespace {

constexpr int32_t kStringSearchHistory = 1686;
// Windows limits an environment variable to 32,767 characters, so this leaves room for the
// terminator.
constexpr DWORD kShotPathCapacity = 32768;

// Without a window the rectangle stays zeroed and the width is 0.
float ClientWidthOf(const AppState& state) {
    RECT client{};
    if (state.hwnd != nullptr) GetClientRect(state.hwnd, &client);
    return static_cast<float>(client.right - client.left);
}

// The search box's text box in screen coordinates, where the list drops down from.
RECT OmnibarTextBoxOnScreen(AppState& state) {
    const D2D1_RECT_F box =
        ui::LayoutAddressBar(state.renderer.SearchBoxRect(ClientWidthOf(state)), state.dpiScale).edit;
    RECT rect{static_cast<LONG>(box.left), static_cast<LONG>(box.top), static_cast<LONG>(box.right),
              static_cast<LONG>(box.bottom)};
    // Both corners are mapped as two points, and a null target window means the screen. Without a
    // window the rectangle stays in client coordinates.
    if (state.hwnd != nullptr) MapWindowPoints(state.hwnd, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// The picture file of a screenshot run, or empty outside one. Only a test instance's screenshot
// honours the variable.
std::wstring HistoryShotPath(const AppState& state) {
    if (!state.launch.shot || !state.testInstance) return {};
    std::wstring path(kShotPathCapacity, L'\0');
    const DWORD length = GetEnvironmentVariableW(L"QUORL_TEST_HISTORY_SHOT", path.data(), kShotPathCapacity);
    // Zero means the variable is unset or empty. When the buffer is too small the call returns the
    // size it needs, which must not be taken for a length.
    if (length == 0 || length >= kShotPathCapacity) return {};
    path.resize(length);
    return path;
}

// Zero stands for nothing pending. Otherwise a live query or history entry scheduled by earlier
// typing could still come due after the list has navigated elsewhere.
void ClearOmnibarDueTimes(OmnibarState& omnibar) {
    omnibar.liveQueryDue = 0;
    omnibar.historyDue = 0;
}

// A search from the list with the recognised filter words: the rest of the text, limited to the
// scope folder when the omnibar searches there, with the filters put over what the text says.
std::wstring FilteredSearchLocation(const AppState& state, const std::wstring& typed) {
    const OmnibarState& omnibar = state.omnibar;
    app::SearchForm filters;
    std::wstring rest;
    app::ApplyPlainWords(typed, filters, rest);
    const bool folderScope = omnibar.scopeIsCurrentFolder && !omnibar.scopeFolder.empty();
    const std::wstring query = folderScope ? app::QueryWithScopePath(rest, omnibar.scopeFolder) : rest;
    // The remaining text is parsed again so that filters written in it survive. Below, a
    // recognised filter replaces its counterpart and an unset one leaves the text's own value.
    app::SearchForm form = app::ParseSearchForm(query, L"");
    if (filters.kind != index::SearchKind::Any) {
        form.kind = filters.kind;
        // Kind and extensions travel together, as a custom kind is described by its extensions.
        // The size preset and its text do the same below.
        form.extensions = filters.extensions;
    }
    if (filters.date_preset != app::SearchDatePreset::None) form.date_preset = filters.date_preset;
    if (filters.size_preset != app::SearchSizePreset::None) {
        form.size_preset = filters.size_preset;
        form.size_text = filters.size_text;
    }
    return std::wstring(app::kSearchLocationPrefix) + app::FormatSearchForm(form);
}

// Runs the omnibar's text as the final search and ends the edit, the list's choice of scope and
// kind already made.
void RunChosenSearch(AppState& state) {
    StoreOmnibarStateInTab(state);
    // Reads the text out of the edit itself, so it has to come before the edit is finished.
    // Passing false for a live search records it in the history at once instead of after a delay.
    RunOmnibarSearch(state, false);
    FinishOmnibarSearchEdit(state, false);
}

// Leaves the edit and goes to a search location, then takes up search mode again there.
void NavigateToSearch(AppState& state, const std::wstring& location, bool record) {
    // Pending work is dropped before the edit ends, and the edit begins again only after the
    // navigation, so that it starts on the new location.
    ClearOmnibarDueTimes(state.omnibar);
    EndOmnibarEdit(state, false);
    NavigateTo(state, location);
    if (record) RecordSearchHistory(state, location);
    BeginOmnibarEdit(state);
}

void SetSearchKind(AppState& state, bool content) {
    // An unchanged kind leaves the cue alone.
    if (state.omnibar.contentSearch == content) return;
    state.omnibar.contentSearch = content;
    SetOmnibarSearchCue(state);
}

}  // namespace

// Works as a loop around a popup call that returns the chosen id. Once historyOpen is set, leave
// the loop by break rather than return, because the code after it restores the flags and serves a
// waiting scope menu.
void ShowAddressSearchHistory(AppState& state) {
    OmnibarState& omnibar = state.omnibar;
    if (!omnibar.searching || omnibar.historyOpen) return;
    if (omnibar.edit == nullptr || !IsWindow(omnibar.edit)) return;
    // The popup menu object is shared through the state, so an open one is left to whoever opened
    // it.
    if (!EnsureFluentMenu(state) || state.popupMenu == nullptr || state.popupMenu->isOpen) return;
    app::Tab* const tab = ActivePane(state);
    if (tab == nullptr) return;
    // With neither text nor history there is nothing to suggest or list.
    if (InlineEditText(omnibar.edit).empty() && state.searchHistory.entries.empty()) return;

    ui::FluentMenu& menu = *state.popupMenu;
    omnibar.historyOpen = true;
    // The earlier value is put back at the end, so a setting made by someone else outlasts the
    // popup.
    const bool keepEdit = omnibar.keepEditOnFocusLoss;
    omnibar.keepEditOnFocusLoss = true;

    bool first = true;
    while (omnibar.searching && ActivePane(state) == tab && omnibar.edit != nullptr && IsWindow(omnibar.edit)) {
        // A copy, because removing or clearing changes the stored entries while the row ids still
        // count positions in the list that was shown.
        const std::vector<app::SearchHistoryEntry> history = state.searchHistory.entries;
        const RECT textBox = OmnibarTextBoxOnScreen(state);
        const std::wstring editText = InlineEditText(omnibar.edit);

        menu.editRect = textBox;
        menu.hasEditRect = true;
        menu.attachedEdit = omnibar.edit;
        const float scale = state.dpiScale > 0 ? state.dpiScale : 1.0f;
        // Pixels become device-independent units before the minimum applies: 600 pixels at scale
        // 1.5 give 400, while 450 give 300 and are raised to 360.
        menu.widthDip = std::max(360.0f, static_cast<float>(textBox.right - textBox.left) / scale);
        menu.maxRows = 9;
        menu.initialQuery = editText;
        menu.placeholder = ui::LocalizedString(kStringSearchHistory);
        menu.selectAllOnOpen = false;
        // With no row selected at first, Enter can mean the typed text itself, which is handled
        // below through enterWithoutChoice.
        menu.preselectFirst = false;

        const std::wstring shotPath = HistoryShotPath(state);
        // A screenshot run draws the unfiltered list into a file and leaves the loop without
        // opening the popup.
        if (!shotPath.empty()) {
            menu.SetAccent(state.dark, D2D1_COLOR_F{state.accentColor.r, state.accentColor.g, state.accentColor.b,
                                                    state.accentColor.a > 0 ? state.accentColor.a : 1.0f});
            // The path comes from the environment: no device, stream or linked folder is written.
            const OutputPathCheck check = CheckOutputPath(shotPath);
            if (!check.Accepted()) {
                ReportToStandardError(L"the history picture was not written to \"" + check.path + L"\": " +
                                      check.refusal + L".");
            } else if (!menu.RenderToPng(check.path, BuildSearchHistoryItems(state, history, std::wstring()), -1)) {
                ReportToStandardError(L"the history picture could not be written to \"" + check.path + L"\".");
            }
            // The picture takes none of the one-shot options a shown popup would have used up.
            menu.attachedEdit = nullptr;
            menu.hasEditRect = false;
            menu.initialQuery.clear();
            menu.widthDip = 0;
            menu.maxRows = 0;
            menu.selectAllOnOpen = true;
            menu.preselectFirst = true;
            break;
        }

        // A click into text that is already there shows the whole history first; the next
        // keystroke asks the provider for the list of the typed text.
        std::vector<ui::FluentMenuItem> items = BuildSearchHistoryItems(state, history, first ? std::wstring() : editText);
        // Passes after a removal therefore build their first rows from the edit's text, and the
        // list stays filtered as it was.
        first = false;
        AppState* const owner = &state;
        // The provider holds its own copy of the same history, so rows rebuilt during typing carry
        // ids that fit the copy used to read the choice.
        ui::FluentMenuItemProvider provider = [owner, history](const std::wstring& query) {
            return BuildSearchHistoryItems(*owner, history, query);
        };
        const POINT at{textBox.left, textBox.top};
        const uint32_t chosen = menu.Popup(at, std::move(items), std::move(provider));
        const std::wstring typed = menu.query;

        // The mode or the active tab may have changed while the popup was up. The choice was made
        // for the earlier tab, so it is dropped.
        if (!omnibar.searching || ActivePane(state) != tab) break;
        const size_t count = history.size();
        if (chosen == kClearHistoryId) {
            // A save is posted only when the store reports a change, and the next pass shows the
            // emptied history.
            if (state.searchHistory.Clear()) PostSearchHistorySave(state);
            continue;
        }
        // The upper bound keeps the index inside the copy: with three entries, 1001 means index 1
        // and 1003 is no remove button. The entry is removed by its path, not by its position.
        if (chosen >= kFirstRemoveId && chosen < kFirstRemoveId + count) {
            if (state.searchHistory.Remove(history[chosen - kFirstRemoveId].path)) PostSearchHistorySave(state);
            continue;
        }
        if (chosen == kFilterSearchId) {
            NavigateToSearch(state, FilteredSearchLocation(state, typed), true);
        } else if (chosen == kNameSearchId || chosen == kContentSearchId || chosen == kEverywhereId) {
            if (chosen == kEverywhereId) {
                // Only the scope is widened and the current kind stays. The name and content rows
                // do the reverse, keeping the scope and setting the kind.
                omnibar.scopeIsCurrentFolder = false;
            } else {
                SetSearchKind(state, chosen == kContentSearchId);
            }
            RunChosenSearch(state);
        } else if (chosen >= kFirstEntryId && chosen < kFirstEntryId + count) {
            // Not recorded again, since the location was taken from the history.
            NavigateToSearch(state, history[chosen - kFirstEntryId].path, false);
        } else {
            // Covers both a dismissed list and Enter without a selected row. A dismissal stores
            // the state and runs nothing.
            StoreOmnibarStateInTab(state);
            if (menu.enterWithoutChoice) {
                // The high bit says the key is down. Shift and Alt do here what their key hints
                // promise on the suggestion rows, and held together they widen the scope and
                // switch to contents.
                if ((GetKeyState(VK_SHIFT) & 0x8000) != 0) omnibar.scopeIsCurrentFolder = false;
                if ((GetKeyState(VK_MENU) & 0x8000) != 0 && !omnibar.contentSearch) SetSearchKind(state, true);
                RunOmnibarSearch(state, false);
                FinishOmnibarSearchEdit(state, false);
            }
        }
        break;
    }

    omnibar.keepEditOnFocusLoss = keepEdit;
    omnibar.historyOpen = false;
    // A scope menu asked for while the list was up opens only now, after historyOpen is cleared.
    // The request is reset first so that it is served once, and it lapses if the search or the tab
    // is no longer the same.
    if (omnibar.scopeMenuWanted) {
        omnibar.scopeMenuWanted = false;
        if (omnibar.searching && ActivePane(state) == tab) ShowOmnibarScopeMenu(state);
    }
}

}  // namespace quorl
