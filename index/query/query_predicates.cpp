// What callers ask of a parsed query: which kinds of condition it holds, whether the index host may
// answer it as one plain name, and whether a new text only narrows the previous one.

#include "index/query/query.h"

namespace quorl::index {

namespace {

template <typename Test>
bool AnyTerm(const Query& query, Test test) {
    for (const auto& group : query.groups) {
        for (const QueryTerm& term : group) {
            if (test(term)) return true;
        }
    }
    return false;
}

const QueryTerm* SoleTerm(const Query& query) {
    if (query.groups.size() != 1 || query.groups.front().size() != 1) return nullptr;
    return &query.groups.front().front();
}

}  // namespace

bool Query::HasContentTerms() const { return !content_terms.empty() || !excluded_content_terms.empty(); }

bool Query::HasExtensionTerms() const {
    return AnyTerm(*this, [](const QueryTerm& term) { return !term.extensions.empty(); });
}

bool Query::HasFileOrFolderTerms() const {
    return AnyTerm(*this, [](const QueryTerm& term) { return term.folders_only || term.files_only; });
}

bool Query::HasNameTerms() const {
    return AnyTerm(*this, [](const QueryTerm& term) { return term.name_match != NameMatch::None && !term.on_path; });
}

bool Query::HasPinyinTerms() const {
    return AnyTerm(*this, [](const QueryTerm& term) { return term.pinyin; });
}

bool Query::IsSimpleNameQuery() const {
    const QueryTerm* term = SoleTerm(*this);
    return term && !term->negated && !term->on_path && !term->folders_only && !term->files_only &&
           term->extensions.empty() && term->size_op == SizeOp::None && !term->has_date &&
           (term->name_match == NameMatch::Contains || term->name_match == NameMatch::Exact);
}

bool Query::HasSizeOrDateTerms() const {
    return AnyTerm(*this, [](const QueryTerm& term) { return term.size_op != SizeOp::None || term.has_date; });
}

bool IsQueryNarrowing(std::wstring_view previous, std::wstring_view next) {
    if (previous.empty()) return false;
    const Query before = ParseQuery(previous);
    const Query after = ParseQuery(next);
    // A pinyin match may accept a longer text's names that the shorter text's did not, so only the
    // plain substring test narrows.
    const auto plainContains = [](const Query& query) {
        return query.IsSimpleNameQuery() && SoleTerm(query)->name_match == NameMatch::Contains &&
               !SoleTerm(query)->pinyin && !query.HasContentTerms();
    };
    if (!plainContains(before) || !plainContains(after) || before.path_scope != after.path_scope) return false;
    const std::wstring& was = SoleTerm(before)->text;
    const std::wstring& now = SoleTerm(after)->text;
    return !was.empty() && now.size() >= was.size() && std::wstring_view(now).substr(0, was.size()) == was;
}

}  // namespace quorl::index
