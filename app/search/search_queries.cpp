/*
 * Answers questions about a query text and edits it by way of the search form: the text is parsed,
 * members are read or changed, and the edits are written back with FormatSearchForm. Each parse is
 * given an empty current folder, so a scope found in the text comes out as ChosenPath. The facet
 * numbers that SearchFacetKinds reports are the codes ApplySearchSuggestion accepts.
 */
#include "app/search/search_form.h"

#include <utility>

#include "app/search/search_text.h"

namespace quorl::app {

std::wstring SearchNameText(std::wstring_view text) {
    SearchForm form = ParseSearchForm(text, std::wstring_view());
    return !form.content_text.empty() ? std::move(form.content_text) : std::move(form.name_text);
}

// Fills the array from the front in ascending order and returns how many entries are valid; the
// entries after that are left as they were. The three conditions add at most one entry each, so
// the array cannot overflow.
int32_t SearchFacetKinds(std::wstring_view text, std::array<uint8_t, 3>& kinds) {
    const SearchForm form = ParseSearchForm(text, std::wstring_view());
    size_t count = 0;
    if (form.kind != index::SearchKind::Any || form.date_preset != SearchDatePreset::None ||
        form.size_preset != SearchSizePreset::None) {
        kinds[count++] = 0;
    }
    // The name is reported only while there is no content text.
    if (form.content_text.empty() && !form.name_text.empty()) kinds[count++] = 1;
    if (form.path_mode != SearchPathMode::None) kinds[count++] = 2;
    return static_cast<int32_t>(count);
}

std::wstring ApplySearchSuggestion(std::wstring_view text, int32_t code) {
    SearchForm form = ParseSearchForm(text, std::wstring_view());
    switch (code) {
        case 0:
            form.kind = index::SearchKind::Any;
            form.extensions.clear();
            form.date_preset = SearchDatePreset::None;
            form.date_from.clear();
            form.date_to.clear();
            form.size_preset = SearchSizePreset::None;
            form.size_text.clear();
            break;
        case 1: {
            // With no name to move, the form goes on to be formatted unedited.
            if (form.name_text.empty()) break;
            // A quoted name of several words is looked for as that phrase; the name words of any
            // other name each have to occur, as content words do by default. A name to leave out
            // still limits which files are read.
            const bool phrase = form.name_mode == SearchNameMode::Exact && form.content_text.empty() &&
                                form.name_text.find(L' ') != std::wstring::npos;
            // The phrase test above has to come first, since this line fills content_text.
            // Existing content stays in front: "budget" and the name "annual report" give "budget
            // annual report", with the content mode unchanged.
            form.content_text = JoinWithBlanks({form.content_text, form.name_text});
            if (phrase) form.content_mode = index::ContentMode::Phrase;
            form.name_text.clear();
            form.name_mode = SearchNameMode::Words;
            break;
        }
        case 2:
            form.path_mode = SearchPathMode::None;
            form.current_folder.clear();
            form.scope_path.clear();
            break;
        default:
            return std::wstring(text);
    }
    return FormatSearchForm(form);
}

// An empty folder returns the text as it is and does not remove a scope; QueryWithoutScopePath
// does that.
std::wstring QueryWithScopePath(std::wstring_view text, std::wstring_view folder) {
    if (folder.empty()) return std::wstring(text);
    SearchForm form = ParseSearchForm(text, std::wstring_view());
    form.path_mode = SearchPathMode::ChosenPath;
    form.scope_path.assign(folder);
    return FormatSearchForm(form);
}

std::wstring QueryWithoutScopePath(std::wstring_view text) {
    SearchForm form = ParseSearchForm(text, std::wstring_view());
    form.path_mode = SearchPathMode::None;
    form.current_folder.clear();
    form.scope_path.clear();
    return FormatSearchForm(form);
}

}  // namespace quorl::app
