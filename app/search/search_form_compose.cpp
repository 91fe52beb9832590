/*
 * Turns a search form back into query text. FormatSearchForm picks one of three routes: merging
 * raw text with the composed members, rewriting against the origin, or plain composition.
 * Composition runs the Add helpers in sequence, and each appends zero or more finished terms to
 * one shared vector that is joined at the end. The order of those calls is therefore the order of
 * terms in the text, and a member at its default or blank adds no term.
 */
#include "app/search/search_form.h"

#include "app/search/search_origin.h"
#include "app/search/search_text.h"
#include "common/path_text.h"

namespace quorl::app {

namespace {

std::wstring Trimmed(std::wstring_view text) {
    std::wstring copy(text);
    TrimWhitespace(copy);
    return copy;
}

// Blank names add nothing, so a form with filters alone yields no stray quotes or lone star.
void AddName(const SearchForm& form, std::vector<std::wstring>& parts) {
    const std::wstring name = Trimmed(form.name_text);
    if (name.empty()) return;
    switch (form.name_mode) {
        case SearchNameMode::Exact:
            parts.push_back(L"\"" + name + L"\"");
            return;
        case SearchNameMode::Wildcard:
            // The form holds a prefix pattern without its star, so "rep" is written as rep*. A
            // name that already holds a star or question mark, such as "r?p", is kept as it is,
            // since another star would widen the match.
            parts.push_back(QuoteTermIfNeeded(name.find_first_of(L"*?") == std::wstring::npos ? name + L"*" : name));
            return;
        case SearchNameMode::Words:
            // Words are quoted one by one; quoting the whole name would turn "red car" into a
            // single term.
            for (const std::wstring& word : SplitWhitespace(name)) parts.push_back(QuoteTermIfNeeded(word));
            return;
    }
}

void AddKind(const SearchForm& form, std::vector<std::wstring>& parts) {
    switch (form.kind) {
        case index::SearchKind::Any:
            return;
        case index::SearchKind::Folder:
            parts.emplace_back(L"folder:");
            return;
        case index::SearchKind::Custom: {
            const std::wstring list = NormalizeExtensionList(form.extensions);
            // The list is tested after normalizing, so a Custom kind whose list comes out empty
            // leaves no bare "ext:" behind.
            if (!list.empty()) parts.push_back(L"ext:" + list);
            return;
        }
        default:
            parts.push_back(std::wstring(L"type:") + index::SearchKindName(form.kind));
            return;
    }
}

void AddDate(const SearchForm& form, std::vector<std::wstring>& parts) {
    switch (form.date_preset) {
        case SearchDatePreset::None:
            return;
        case SearchDatePreset::Today:
            parts.emplace_back(L"dm:today");
            return;
        case SearchDatePreset::Yesterday:
            parts.emplace_back(L"dm:yesterday");
            return;
        case SearchDatePreset::ThisWeek:
            parts.emplace_back(L"dm:thisweek");
            return;
        case SearchDatePreset::ThisMonth:
            parts.emplace_back(L"dm:thismonth");
            return;
        case SearchDatePreset::ThisYear:
            parts.emplace_back(L"dm:thisyear");
            return;
        case SearchDatePreset::Custom: {
            const std::wstring from = Trimmed(form.date_from);
            const std::wstring to = Trimmed(form.date_to);
            if (!from.empty() && !to.empty()) {
                parts.push_back(L"dm:" + from + L".." + to);
            } else if (!from.empty() || !to.empty()) {
                // Exactly one end is filled here, so joining both gives just that one, with no
                // ".." range.
                parts.push_back(L"dm:" + from + to);
            }
            return;
        }
    }
}

void AddSize(const SearchForm& form, std::vector<std::wstring>& parts) {
    switch (form.size_preset) {
        case SearchSizePreset::None:
            return;
        case SearchSizePreset::Empty:
            parts.emplace_back(L"size:empty");
            return;
        case SearchSizePreset::Under1MB:
            parts.emplace_back(L"size:<1mb");
            return;
        case SearchSizePreset::From1To10MB:
            // The range needs two terms, one for each bound, and both bounds are inclusive.
            parts.emplace_back(L"size:>=1mb");
            parts.emplace_back(L"size:<=10mb");
            return;
        case SearchSizePreset::Over10MB:
            parts.emplace_back(L"size:>10mb");
            return;
        case SearchSizePreset::Over100MB:
            parts.emplace_back(L"size:>100mb");
            return;
        case SearchSizePreset::Over1GB:
            parts.emplace_back(L"size:>1gb");
            return;
        case SearchSizePreset::Custom: {
            const std::wstring size = Trimmed(form.size_text);
            if (size.empty()) return;
            // Size tokens collected from a query already carry their keyword, in any letter case.
            const std::wstring folded = index::FoldCase(size);
            // Folding is only for this test; the text written keeps its typed letter case. "10mb"
            // becomes size:10mb, while "Size:>1mb size:<5mb" passes unchanged, because a second
            // keyword in front would spoil the first token.
            const bool keyed =
                folded.find(L"size:") != std::wstring::npos || folded.find(L"\x5927\x5C0F:") != std::wstring::npos;
            parts.push_back(keyed ? size : L"size:" + size);
            return;
        }
    }
}

void AddContent(const SearchForm& form, std::vector<std::wstring>& parts) {
    const std::wstring content = Trimmed(form.content_text);
    if (!content.empty()) {
        if (form.content_mode == index::ContentMode::Phrase) {
            // A phrase stays one term with its inner blanks, unlike the other modes, which write
            // one content term per word.
            parts.push_back(L"content:" + QuoteTermIfNeeded(content));
            parts.emplace_back(L"contentmode:phrase");
        } else {
            // All is the form's default mode and gets no switch. With Any, "red blue" gives
            // contentmode:any content:red content:blue.
            if (form.content_mode == index::ContentMode::Any) parts.emplace_back(L"contentmode:any");
            for (const std::wstring& word : SplitWhitespace(content)) {
                parts.push_back(L"content:" + QuoteTermIfNeeded(word));
            }
        }
    }
    // Excluded words are written even when there are no content words to find.
    for (const std::wstring& word : SplitWhitespace(form.excluded_content)) {
        parts.push_back(L"!content:" + QuoteTermIfNeeded(word));
    }
}

}  // namespace

std::wstring SearchFormScopePath(const SearchForm& form) {
    switch (form.path_mode) {
        case SearchPathMode::CurrentFolder:
            return StripLongPathPrefix(form.current_folder);
        case SearchPathMode::ChosenPath:
            return StripLongPathPrefix(form.scope_path);
        case SearchPathMode::None:
            break;
    }
    return {};
}

std::wstring ComposeSearchForm(const SearchForm& form) {
    std::vector<std::wstring> parts;
    AddName(form, parts);
    const std::wstring excluded_name = Trimmed(form.excluded_name);
    if (!excluded_name.empty()) parts.push_back(L"!" + QuoteTermIfNeeded(excluded_name));
    AddKind(form, parts);
    std::wstring folder;
    if (form.path_mode == SearchPathMode::CurrentFolder) folder = form.current_folder;
    if (form.path_mode == SearchPathMode::ChosenPath) folder = form.scope_path;
    // Trimming comes before the empty test, so a folder of blanks writes no "path:" term.
    TrimWhitespace(folder);
    if (!folder.empty()) parts.push_back(L"path:" + QuotePathIfNeeded(folder));
    AddDate(form, parts);
    AddSize(form, parts);
    AddContent(form, parts);
    if (form.whole_word) parts.emplace_back(L"ww:");
    if (form.match_case) parts.emplace_back(L"case:");
    if (!form.pinyin) parts.emplace_back(L"nopinyin:");
    return JoinWithBlanks(parts);
}

std::wstring FormatSearchForm(const SearchForm& form) {
    // This test comes before the origin test, so a parsed form switched to raw text is merged and
    // not compared with its origin.
    if (form.keep_raw_text) {
        SearchForm members = form;
        // The raw text sits in the name member; left there, it would be composed as name words and
        // then merged with itself.
        members.name_text.clear();
        members.keep_raw_text = false;
        members.origin.reset();
        const std::wstring composed = ComposeSearchForm(members);
        const std::wstring raw = Trimmed(form.name_text);
        // With no other member set there is nothing to merge, and the trimmed raw text is the
        // whole result.
        return composed.empty() ? raw : MergeRawQueryText(raw, composed);
    }
    if (form.origin) return FormatAgainstOrigin(form);
    return ComposeSearchForm(form);
}

}  // namespace quorl::app
