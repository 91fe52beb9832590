#include "app/search/search_origin.h"

#include <utility>

#include "app/search/search_text.h"

namespace quorl::app {

namespace {

constexpr TokenClass kNameClasses = TokenClass::Name | TokenClass::ExcludedName;

// What a walk over the tokens of query texts builds: the query-wide part and the text of each
// alternative.
struct RewrittenQuery {
    std::wstring query_wide;
    std::vector<std::wstring> groups;
    // An alternative lost every term it had, so the alternatives no longer mean what they meant.
    bool gave_up = false;
    // The text's last token when its quote is left open: it must stay last, or what is written
    // after it would be read inside its quote. Set with whether it applies to the whole query.
    std::wstring open_tail;
    bool open_tail_query_wide = false;
};

void AppendPiece(std::wstring& target, std::wstring_view piece) {
    if (piece.empty()) return;
    if (!target.empty()) target.push_back(L' ');
    target += piece;
}

// The categories in which `form` differs from `was`, with the changed members copied into `delta`.
TokenClass ChangedClasses(const SearchForm& form, const SearchForm& was, SearchForm& delta) {
    TokenClass changed = TokenClass::None;
    if (form.name_text != was.name_text || form.name_mode != was.name_mode) {
        changed |= TokenClass::Name;
        delta.name_text = form.name_text;
        delta.name_mode = form.name_mode;
    }
    if (form.excluded_name != was.excluded_name) {
        changed |= TokenClass::ExcludedName;
        delta.excluded_name = form.excluded_name;
    }
    const bool both_custom = form.kind == index::SearchKind::Custom && was.kind == index::SearchKind::Custom;
    if (form.kind != was.kind ||
        (both_custom && NormalizeExtensionList(form.extensions) != NormalizeExtensionList(was.extensions))) {
        changed |= TokenClass::Type;
        delta.kind = form.kind;
        delta.extensions = form.extensions;
    }
    if (SearchFormScopePath(form) != SearchFormScopePath(was)) {
        changed |= TokenClass::Scope;
        delta.path_mode = form.path_mode;
        delta.current_folder = form.current_folder;
        delta.scope_path = form.scope_path;
    }
    if (form.date_preset != was.date_preset || form.date_from != was.date_from || form.date_to != was.date_to) {
        changed |= TokenClass::Date;
        delta.date_preset = form.date_preset;
        delta.date_from = form.date_from;
        delta.date_to = form.date_to;
    }
    if (form.size_preset != was.size_preset || form.size_text != was.size_text) {
        changed |= TokenClass::Size;
        delta.size_preset = form.size_preset;
        delta.size_text = form.size_text;
    }
    if (form.content_text != was.content_text || form.content_mode != was.content_mode) {
        changed |= TokenClass::Content | TokenClass::ContentMode;
        delta.content_text = form.content_text;
        delta.content_mode = form.content_mode;
    }
    if (form.excluded_content != was.excluded_content) {
        changed |= TokenClass::ExcludedContent;
        delta.excluded_content = form.excluded_content;
    }
    if (form.whole_word != was.whole_word) {
        changed |= TokenClass::WholeWord;
        delta.whole_word = form.whole_word;
    }
    if (form.match_case != was.match_case) {
        changed |= TokenClass::MatchCase;
        delta.match_case = form.match_case;
    }
    if (form.pinyin != was.pinyin) {
        changed |= TokenClass::NoPinyin;
        delta.pinyin = form.pinyin;
    }
    return changed;
}

// Walks the tokens of a text that stands first: the tokens of the `changed` categories are left
// out, the others kept as typed, query-wide ones in front. `scopeCleared` says that the query no
// longer has a scope, so that a second absolute path, which would become the scope when read
// again, is written as the path condition it was.
void KeepTokens(std::wstring_view text, TokenClass changed, bool scopeCleared, bool& scopeSeen,
                RewrittenQuery& out) {
    for (const std::vector<QueryTextToken>& group : SplitQueryTextTokens(text)) {
        std::wstring group_text;
        bool has_terms = false;
        for (const QueryTextToken& token : group) {
            bool query_wide = false;
            index::QueryTerm term;
            const TokenClass category = ClassifyQueryTextToken(token, scopeSeen, query_wide, term);
            if (!query_wide) has_terms = true;
            if (Shares(category, changed)) {
                // A folder or file condition with a name keeps the half that did not change.
                const TokenClass names = category & kNameClasses;
                if (Shares(category, TokenClass::Type) && names != TokenClass::None) {
                    if (!Shares(changed, TokenClass::Type)) {
                        AppendPiece(group_text, term.folders_only ? L"folder:" : L"file:");
                    }
                    if (!Shares(names, changed)) AppendPiece(group_text, FormatTermText(term));
                }
                continue;
            }
            if (!query_wide && term.on_path && scopeCleared && !index::ParseQuery(token.raw).path_scope.empty()) {
                const std::wstring value =
                    term.name_match == index::NameMatch::Contains ? L"*" + term.text + L"*" : term.text;
                AppendPiece(group_text, L"path:" + QuoteTermIfNeeded(value));
                continue;
            }
            if (LeavesQuoteOpen(token)) {
                out.open_tail = token.raw;
                out.open_tail_query_wide = query_wide;
                continue;
            }
            AppendPiece(query_wide ? out.query_wide : group_text, token.raw);
        }
        if (!has_terms) continue;
        if (group_text.empty() && (out.open_tail.empty() || out.open_tail_query_wide)) out.gave_up = true;
        out.groups.push_back(std::move(group_text));
    }
}

// The tokens of a composed text: query-wide ones join the query-wide part, the others are returned
// to be added to every alternative.
std::wstring AddedTerms(std::wstring_view composed, bool& scopeSeen, RewrittenQuery& out) {
    std::wstring terms;
    for (const std::vector<QueryTextToken>& group : SplitQueryTextTokens(composed)) {
        for (const QueryTextToken& token : group) {
            bool query_wide = false;
            index::QueryTerm term;
            ClassifyQueryTextToken(token, scopeSeen, query_wide, term);
            AppendPiece(query_wide ? out.query_wide : terms, token.raw);
        }
    }
    return terms;
}

std::wstring JoinRewrittenQuery(RewrittenQuery& query, std::wstring_view added) {
    if (query.groups.empty() || query.gave_up) {
        query.groups.assign(1, std::wstring());
        // A term of the last alternative goes with the alternatives given up.
        if (!query.open_tail_query_wide) query.open_tail.clear();
    }
    std::wstring joined;
    for (size_t i = 0; i < query.groups.size(); ++i) {
        AppendPiece(query.groups[i], added);
        if (i > 0) joined += L" | ";
        joined += query.groups[i];
    }
    std::wstring result = std::move(query.query_wide);
    if (!result.empty() && !joined.empty()) result.push_back(L' ');
    result += joined;
    AppendPiece(result, query.open_tail);
    return result;
}

// The value of the first date keyword of a text that has one, without a pair of quotes around it.
bool FirstDateValue(std::wstring_view text, std::wstring& value) {
    bool scope_seen = false;
    for (const std::vector<QueryTextToken>& group : SplitQueryTextTokens(text)) {
        for (const QueryTextToken& token : group) {
            bool query_wide = false;
            index::QueryTerm term;
            const TokenClass category = ClassifyQueryTextToken(token, scope_seen, query_wide, term);
            const size_t colon = token.body.find_first_of(L":\xFF1A");
            if (category != TokenClass::Date || token.negated || colon == std::wstring::npos) continue;
            value = token.body.substr(colon + 1);
            if (value.size() > 1 && value.front() == L'"' && value.back() == L'"') {
                value = value.substr(1, value.size() - 2);
            }
            return true;
        }
    }
    return false;
}

}  // namespace

void AttachSearchOrigin(SearchForm& form, std::wstring_view text) {
    std::wstring value;
    if (form.date_preset == SearchDatePreset::Custom && FirstDateValue(text, value)) {
        const size_t range = value.find(L"..");
        if (range == std::wstring::npos) {
            form.date_from = std::move(value);
            form.date_to.clear();
        } else {
            form.date_from = value.substr(0, range);
            form.date_to = value.substr(range + 2);
        }
    }
    auto origin = std::make_shared<AdvancedSearchOrigin>();
    origin->text.assign(text);
    origin->form = form;
    origin->form.origin.reset();
    form.origin = std::move(origin);
}

std::wstring FormatAgainstOrigin(const SearchForm& form) {
    if (!form.origin) return ComposeSearchForm(form);
    SearchForm delta;
    const TokenClass changed = ChangedClasses(form, form.origin->form, delta);
    if (changed == TokenClass::None) return form.origin->text;
    const bool scope_cleared = Shares(changed, TokenClass::Scope) && SearchFormScopePath(form).empty();
    RewrittenQuery query;
    bool scope_seen = false;
    KeepTokens(form.origin->text, changed, scope_cleared, scope_seen, query);
    bool delta_scope_seen = false;
    const std::wstring added = AddedTerms(ComposeSearchForm(delta), delta_scope_seen, query);
    return JoinRewrittenQuery(query, added);
}

std::wstring MergeRawQueryText(std::wstring_view raw, std::wstring_view composed) {
    RewrittenQuery query;
    // A scope of the composed text after the raw text's own is a path condition, as the parser
    // would read it.
    bool scope_seen = false;
    KeepTokens(raw, TokenClass::None, false, scope_seen, query);
    const std::wstring added = AddedTerms(composed, scope_seen, query);
    return JoinRewrittenQuery(query, added);
}

}  // namespace quorl::app
