/*
 * Reads a query text into the flat members of a search form or, on a second path, into separate
 * lists and flags. ParseSearchForm copies the query-wide settings, then passes each term through a
 * kind, a size and a name reader; these share the form, the size flags and the named flag, so the
 * order of the terms can decide what the form shows. The size range, the date preset and the
 * origin are settled after that loop, the origin last. SplitSearchText goes from the parsed query
 * to its parts without a form, and IsContentOnly judges such parts.
 */
#include "app/search/search_form.h"

#include "app/search/search_origin.h"
#include "app/search/search_text.h"
#include "common/path_text.h"

namespace quorl::app {

namespace {

constexpr uint64_t kMegabyte = 1048576;

// A name pattern whose only wildcard is one trailing star.
bool IsPrefixPattern(const std::wstring& text) {
    // The empty check is needed because size() - 1 would wrap round to npos, which is also what
    // find returns when there is no star. For "rep*" the first star is at 3, the last position, so
    // it passes; "*rep*" has its first star at 0 and fails.
    return !text.empty() && text.find(L'?') == std::wstring::npos && text.find(L'*') == text.size() - 1;
}

// What the size terms of a query have set so far.
struct SizeReading {
    // The range from 1 to 10 MB can arrive as two terms, while ReadSize sees one at a time. Each
    // half is remembered here until ParseSearchForm has read all terms.
    bool at_least_1mb = false;
    bool at_most_10mb = false;
};

// Folder is sticky: once a bare folder condition has set it, later extension lists are ignored,
// while a folder condition after a list still replaces the kind. A folder condition that also
// carries a name does not set the kind.
void ReadKind(const index::QueryTerm& term, SearchForm& form) {
    if (term.folders_only && term.name_match == index::NameMatch::None && term.extensions.empty()) {
        form.kind = index::SearchKind::Folder;
    } else if (!term.extensions.empty() && form.kind != index::SearchKind::Folder) {
        form.kind = KindOfExtensionList(term.extensions);
        // Among several lists the last one wins, so the items of an earlier Custom list must go. A
        // list that matches a built-in kind leaves this member empty, as the kind alone stands for
        // it.
        form.extensions.clear();
        if (form.kind == index::SearchKind::Custom) {
            for (const std::wstring& extension : term.extensions) {
                if (!form.extensions.empty()) form.extensions.push_back(L';');
                form.extensions += extension;
            }
        }
    }
}

// The presets replace one another; any other size is Custom unless a preset is set already.
void ReadSize(const index::QueryTerm& term, SearchForm& form, SizeReading& reading) {
    const auto preset = [&form](SearchSizePreset value) { form.size_preset = value; };
    const auto custom = [&form] {
        if (form.size_preset == SearchSizePreset::None) form.size_preset = SearchSizePreset::Custom;
    };
    const uint64_t value = term.size_value;
    switch (term.size_op) {
        case index::SizeOp::None:
            return;
        case index::SizeOp::Equal:
            return value == 0 ? preset(SearchSizePreset::Empty) : custom();
        case index::SizeOp::Less:
            return value == kMegabyte ? preset(SearchSizePreset::Under1MB) : custom();
        case index::SizeOp::Greater:
            // Values are compared in bytes, so only the exact bound selects a preset: above
            // 10485760 is Over10MB, above 10485761 is Custom.
            if (value == 10 * kMegabyte) return preset(SearchSizePreset::Over10MB);
            if (value == 100 * kMegabyte) return preset(SearchSizePreset::Over100MB);
            if (value == 1024 * kMegabyte) return preset(SearchSizePreset::Over1GB);
            return custom();
        case index::SizeOp::AtLeast:
            // One half alone stays Custom. The flag only lets ParseSearchForm raise it to the
            // range preset if the other half turns up in whatever order.
            if (value == kMegabyte) reading.at_least_1mb = true;
            return custom();
        case index::SizeOp::AtMost:
            if (value == 10 * kMegabyte) reading.at_most_10mb = true;
            return custom();
        case index::SizeOp::Range:
            return custom();
    }
}

// The last negated name is the excluded one; the first positive name sets the text and its mode,
// and later plain words join it only while it is made of words.
void ReadName(const index::QueryTerm& term, SearchForm& form, bool& named) {
    // Path conditions and terms without a name leave the name members alone and do not use up the
    // place of the first name.
    if (term.name_match == index::NameMatch::None || term.on_path) return;
    if (term.negated) {
        form.excluded_name = term.text;
        return;
    }
    if (!named) {
        named = true;
        form.name_text = term.text;
        form.name_mode = SearchNameMode::Words;
        if (term.name_match == index::NameMatch::Exact) {
            form.name_mode = SearchNameMode::Exact;
        } else if (term.name_match == index::NameMatch::Wildcard && IsPrefixPattern(term.text)) {
            form.name_mode = SearchNameMode::Wildcard;
            // The mode now says that a star follows, so the text drops it: "rep*" becomes "rep" in
            // Wildcard mode. A pattern such as "a*b" keeps its star and stays in Words mode.
            form.name_text.pop_back();
        }
    } else if (form.name_mode == SearchNameMode::Words && term.name_match == index::NameMatch::Contains) {
        form.name_text.push_back(L' ');
        form.name_text += term.text;
    }
}

}  // namespace

SearchForm ParseSearchForm(std::wstring_view text, std::wstring_view folder) {
    SearchForm form;
    // The prefix is removed before the comparison with the scope below, where a prefixed spelling
    // of the same folder would differ in length and not match.
    form.current_folder = StripLongPathPrefix(folder);
    const index::Query query = index::ParseQuery(text);
    form.pinyin = query.pinyin;
    form.content_mode = query.content_mode;
    form.whole_word = query.whole_word;
    form.match_case = query.case_sensitive;
    form.content_text = JoinWithBlanks(query.content_terms);
    form.excluded_content = JoinWithBlanks(query.excluded_content_terms);
    if (!query.path_scope.empty()) {
        form.scope_path = query.path_scope;
        // Without a current folder a scope is a ChosenPath. With one, the two must have equal
        // length and match after case folding to count as CurrentFolder.
        form.path_mode = !form.current_folder.empty() && EqualsFolded(form.current_folder, form.scope_path)
                             ? SearchPathMode::CurrentFolder
                             : SearchPathMode::ChosenPath;
    }

    // The form has no alternatives: the terms of every group are read as one.
    SizeReading size;
    bool named = false;
    for (const std::vector<index::QueryTerm>& group : query.groups) {
        for (const index::QueryTerm& term : group) {
            ReadKind(term, form);
            ReadSize(term, form, size);
            ReadName(term, form, named);
        }
    }
    // Runs after the loop because both halves must be known, and replaces whatever preset the
    // terms left. It also has to precede the next line, so that "size:>=1mb size:<=10mb" ends as a
    // preset and no size text is collected for it.
    if (size.at_least_1mb && size.at_most_10mb) form.size_preset = SearchSizePreset::From1To10MB;
    if (form.size_preset == SearchSizePreset::Custom) form.size_text = CollectSizeTokens(text);
    // Date words resolve against the day of the parse, so the form keeps the preset the text names.
    form.date_preset = DatePresetOfText(text);
    // Must stay the last change to the form: the origin stores a copy of it, and
    // FormatAgainstOrigin takes a member that differs from that copy as edited. It also reads
    // date_preset, set just above.
    AttachSearchOrigin(form, text);
    return form;
}

// Takes the content terms as separate lists, where ParseSearchForm joins them into one string
// each, and chooses no presets. The local query is not const so that its strings and lists can be
// moved out.
SearchTextParts SplitSearchText(std::wstring_view text) {
    index::Query query = index::ParseQuery(text);
    SearchTextParts parts;
    parts.name_query = index::NameQueryText(text);
    parts.scope_path = std::move(query.path_scope);
    parts.content_terms = std::move(query.content_terms);
    parts.excluded_content_terms = std::move(query.excluded_content_terms);
    parts.content_mode = query.content_mode;
    parts.whole_word = query.whole_word;
    parts.match_case = query.case_sensitive;
    parts.has_extension_filter = query.HasExtensionTerms();
    parts.has_name_terms = query.HasNameTerms();
    parts.has_kind_filter = query.HasFileOrFolderTerms();
    return parts;
}

// An excluded content term is enough to count as content. A scope, extension, name or kind
// condition makes the answer false; size and date conditions are not tested here.
bool IsContentOnly(const SearchTextParts& parts) {
    return (!parts.content_terms.empty() || !parts.excluded_content_terms.empty()) && parts.scope_path.empty() &&
           !parts.has_extension_filter && !parts.has_name_terms && !parts.has_kind_filter;
}

}  // namespace quorl::app
