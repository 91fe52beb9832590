#include "index/query/query.h"

#include "common/path_text.h"

#include <emmintrin.h>

#include <array>
#include <memory>

namespace quorl::index {

namespace {

using FoldTable = std::array<wchar_t, 65536>;

// The C locale lowers only the ASCII capitals; computing it directly keeps the fold independent
// of whatever locale the process has set.
constexpr wchar_t FoldRule(wchar_t unit) {
    return unit >= L'A' && unit <= L'Z' ? static_cast<wchar_t>(unit - L'A' + L'a') : unit;
}

// The units one SSE2 register holds.
constexpr size_t kFoldBlock = sizeof(__m128i) / sizeof(wchar_t);

bool IsBlank(wchar_t unit) { return unit == L' ' || unit == L'\t'; }
bool IsColon(wchar_t unit) { return unit == L':' || unit == L'\xFF1A'; }
bool IsAsciiLetter(wchar_t unit) { return (unit >= L'a' && unit <= L'z') || (unit >= L'A' && unit <= L'Z'); }

// An absolute folder: a drive letter and a colon, or two backslashes.
bool IsAbsolutePathValue(std::wstring_view value) {
    if (value.size() < 2) return false;
    if (IsAsciiLetter(value[0]) && value[1] == L':') return true;
    return value[0] == L'\\' && value[1] == L'\\';
}

bool MatchPathKeyword(std::wstring_view token, std::wstring* value) {
    return MatchKeyword(token, L"path", value) || MatchKeyword(token, L"\x8DEF\x5F84", value);
}

const QueryTerm* SoleTerm(const Query& query) {
    if (query.groups.size() != 1 || query.groups.front().size() != 1) return nullptr;
    return &query.groups.front().front();
}

}  // namespace

// Built once under the run time's thread-safe static initialisation and read-only afterwards, so
// every thread that parses or matches shares it without locking.
const FoldTable& CaseFoldTable() {
    static const std::unique_ptr<FoldTable> table = [] {
        auto built = std::make_unique<FoldTable>();
        for (size_t unit = 0; unit < built->size(); ++unit) (*built)[unit] = FoldRule(static_cast<wchar_t>(unit));
        return built;
    }();
    return *table;
}

wchar_t FoldUnit(wchar_t unit) { return CaseFoldTable()[static_cast<uint16_t>(unit)]; }

void FoldCaseInto(std::wstring_view text, wchar_t* out) {
    // The rule the table is built from, applied directly eight units at a time: the same units as
    // the table gives, without a dependent load per unit into its 128 KB.
    const __m128i capitalA = _mm_set1_epi16(static_cast<short>(L'A'));
    const __m128i lastCapital = _mm_set1_epi16(static_cast<short>(L'Z' - L'A'));
    const __m128i toSmall = _mm_set1_epi16(static_cast<short>(L'a' - L'A'));
    size_t i = 0;
    for (; text.size() - i >= kFoldBlock; i += kFoldBlock) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        // A capital lies at most 'Z' - 'A' above 'A' as an unsigned difference, which the
        // saturating subtraction turns into zero; every other unit, below 'A' included, stays above.
        const __m128i capital = _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(units, capitalA), lastCapital),
                                                _mm_setzero_si128());
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_add_epi16(units, _mm_and_si128(capital, toSmall)));
    }
    for (; i < text.size(); ++i) out[i] = FoldRule(text[i]);
}

std::wstring FoldCase(std::wstring_view text) {
    std::wstring folded(text.size(), L'\0');
    FoldCaseInto(text, folded.data());
    return folded;
}

void QueryTerm::SetName(std::wstring_view value, bool quoted) {
    std::wstring folded = FoldCase(value);
    if (folded.empty()) return;
    if (folded.find_first_of(L"*?") != std::wstring::npos) {
        name_match = NameMatch::Wildcard;
    } else {
        name_match = quoted ? NameMatch::Exact : NameMatch::Contains;
    }
    text = std::move(folded);
}

std::vector<QueryToken> TokenizeQuery(std::wstring_view text, std::vector<size_t>* groupStarts) {
    std::vector<QueryToken> tokens;
    size_t at = 0;
    const size_t end = text.size();
    while (true) {
        while (at < end && IsBlank(text[at])) ++at;
        if (at >= end) break;
        if (text[at] == L'|') {
            if (groupStarts) groupStarts->push_back(tokens.size());
            ++at;
            continue;
        }
        bool negated = false;
        while (at < end && text[at] == L'!') {
            negated = !negated;
            ++at;
        }
        if (at >= end) break;
        while (at < end && IsBlank(text[at])) ++at;
        if (at >= end) break;

        QueryToken token;
        token.negated = negated;
        if (text[at] == L'"') {
            token.quoted = true;
            const size_t close = text.find(L'"', at + 1);
            const size_t stop = close == std::wstring_view::npos ? end : close;
            token.text.assign(text.substr(at + 1, stop - at - 1));
            at = close == std::wstring_view::npos ? end : close + 1;
        } else {
            const size_t start = at;
            while (at < end && !IsBlank(text[at]) && text[at] != L'|') {
                const wchar_t unit = text[at++];
                if (!IsColon(unit) || at >= end || text[at] != L'"') continue;
                // A quoted value right after a keyword's colon belongs to the token, blanks and all.
                const size_t close = text.find(L'"', at + 1);
                at = close == std::wstring_view::npos ? end : close + 1;
                break;
            }
            token.text.assign(text.substr(start, at - start));
        }
        if (!token.text.empty() || token.quoted) tokens.push_back(std::move(token));
    }
    return tokens;
}

bool MatchKeyword(std::wstring_view token, std::wstring_view keyword, std::wstring* value) {
    if (token.size() < keyword.size()) return false;
    for (size_t i = 0; i < keyword.size(); ++i) {
        if (FoldUnit(token[i]) != FoldUnit(keyword[i])) return false;
    }
    std::wstring_view rest;
    if (token.size() > keyword.size()) {
        if (!IsColon(token[keyword.size()])) return false;
        rest = token.substr(keyword.size() + 1);
        if (rest.size() >= 2 && rest.front() == L'"' && rest.back() == L'"') rest = rest.substr(1, rest.size() - 2);
    }
    if (value) value->assign(rest);
    return true;
}

bool ApplyQuerySwitch(const QueryToken& token, Query& query) {
    if (token.quoted) return false;
    if (!token.negated && FoldCase(token.text) == L"nopinyin:") {
        query.pinyin = false;
        return true;
    }
    std::wstring value;
    if (MatchPathKeyword(token.text, &value) && !token.negated && query.path_scope.empty() &&
        IsAbsolutePathValue(value)) {
        query.path_scope = StripLongPathPrefix(value);
        return true;
    }
    return false;
}

QueryTerm ParseQueryTerm(std::wstring_view text, bool quoted, bool negated) {
    QueryTerm term;
    term.negated = negated;
    if (quoted) {
        term.SetName(text, true);
        return term;
    }
    std::wstring value;
    if (MatchPathKeyword(text, &value)) {
        term.SetName(value, false);
        term.on_path = true;
        return term;
    }
    term.SetName(text, false);
    if (!term.text.empty() && text.find_first_of(L"\\/") != std::wstring_view::npos) term.on_path = true;
    return term;
}

bool HasAdjacentAsciiLetters(std::wstring_view text) {
    for (size_t i = 1; i < text.size(); ++i) {
        if (IsAsciiLetter(text[i - 1]) && IsAsciiLetter(text[i])) return true;
    }
    return false;
}

Query ParseQuery(std::wstring_view text) {
    Query query;
    query.groups.emplace_back();
    std::vector<size_t> groupStarts;
    std::vector<QueryToken> tokens = TokenizeQuery(text, &groupStarts);
    size_t nextStart = 0;
    for (size_t index = 0; index < tokens.size(); ++index) {
        for (; nextStart < groupStarts.size() && groupStarts[nextStart] <= index; ++nextStart) {
            if (groupStarts[nextStart] == index && !query.groups.back().empty()) query.groups.emplace_back();
        }
        const QueryToken& token = tokens[index];
        if (ApplyQuerySwitch(token, query)) continue;
        query.groups.back().push_back(ParseQueryTerm(token.text, token.quoted, token.negated));
    }
    while (!query.groups.empty() && query.groups.back().empty()) query.groups.pop_back();
    for (auto& group : query.groups) {
        for (QueryTerm& term : group) {
            term.pinyin = query.pinyin && !term.on_path && term.name_match == NameMatch::Contains &&
                          HasAdjacentAsciiLetters(term.text);
        }
    }
    return query;
}

bool Query::IsSimpleNameQuery() const {
    const QueryTerm* term = SoleTerm(*this);
    return term && !term->negated && !term->on_path && !term->folders_only && !term->files_only &&
           term->extensions.empty() && term->size_op == SizeOp::None && !term->has_date &&
           (term->name_match == NameMatch::Contains || term->name_match == NameMatch::Exact);
}

bool Query::HasSizeOrDateTerms() const {
    for (const auto& group : groups) {
        for (const QueryTerm& term : group) {
            if (term.size_op != SizeOp::None || term.has_date) return true;
        }
    }
    return false;
}

bool IsQueryNarrowing(std::wstring_view previous, std::wstring_view next) {
    if (previous.empty()) return false;
    const Query before = ParseQuery(previous);
    const Query after = ParseQuery(next);
    // A pinyin match may accept a longer text's names that the shorter text's did not, so only the
    // plain substring test narrows.
    const auto plainContains = [](const Query& query) {
        return query.IsSimpleNameQuery() && SoleTerm(query)->name_match == NameMatch::Contains &&
               !SoleTerm(query)->pinyin && query.content_terms.empty() && query.excluded_content_terms.empty();
    };
    if (!plainContains(before) || !plainContains(after) || before.path_scope != after.path_scope) return false;
    const std::wstring& was = SoleTerm(before)->text;
    const std::wstring& now = SoleTerm(after)->text;
    return !was.empty() && now.size() >= was.size() && std::wstring_view(now).substr(0, was.size()) == was;
}

}  // namespace quorl::index
