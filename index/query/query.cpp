#include "index/query/query.h"

#include "index/query/query_keywords.h"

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

// Out of line, so that the callers of CaseFoldTable, which run once per name in the matchers, pay
// only for the check that the table exists and not for the registers the loop needs.
[[gnu::noinline]] std::unique_ptr<FoldTable> BuildFoldTable() {
    auto built = std::make_unique<FoldTable>();
    for (size_t unit = 0; unit < built->size(); ++unit) (*built)[unit] = FoldRule(static_cast<wchar_t>(unit));
    return built;
}

}  // namespace

// Built once under the run time's thread-safe static initialisation and read-only afterwards, so
// every thread that parses or matches shares it without locking.
const FoldTable& CaseFoldTable() {
    static const std::unique_ptr<FoldTable> table = BuildFoldTable();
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
        while (at < end && IsQueryBlank(text[at])) ++at;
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
        while (at < end && IsQueryBlank(text[at])) ++at;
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
            while (at < end && !IsQueryBlank(text[at]) && text[at] != L'|') {
                const wchar_t unit = text[at++];
                if (!IsKeywordColon(unit) || at >= end || text[at] != L'"') continue;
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
        if (!IsKeywordColon(token[keyword.size()])) return false;
        rest = token.substr(keyword.size() + 1);
        if (rest.size() >= 2 && rest.front() == L'"' && rest.back() == L'"') rest = rest.substr(1, rest.size() - 2);
    }
    if (value) value->assign(rest);
    return true;
}

bool EqualsFoldedWord(std::wstring_view text, std::wstring_view word) {
    if (text.size() != word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
        if (FoldUnit(text[i]) != word[i]) return false;
    }
    return true;
}

bool MatchAnyKeyword(std::wstring_view token, std::initializer_list<std::wstring_view> keywords,
                     std::wstring* value) {
    for (const std::wstring_view keyword : keywords) {
        if (MatchKeyword(token, keyword, value)) return true;
    }
    return false;
}

bool HasAdjacentAsciiLetters(std::wstring_view text) {
    for (size_t i = 1; i < text.size(); ++i) {
        if (IsAsciiLetterUnit(text[i - 1]) && IsAsciiLetterUnit(text[i])) return true;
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
    // One content value with a blank in it was written as a phrase (content:"annual report").
    if (query.content_terms.size() == 1 && query.content_mode == ContentMode::All &&
        query.content_terms.front().find(L' ') != std::wstring::npos) {
        query.content_mode = ContentMode::Phrase;
    }
    return query;
}

}  // namespace quorl::index
