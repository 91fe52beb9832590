#include "app/search_form.h"

#include "index/query.h"

namespace quorl::app {

namespace {

struct QueryToken {
    std::wstring text;
    bool quoted = false;
    bool negated = false;
};

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

bool IsValueColon(wchar_t c) { return c == L':' || c == L'\xFF1A'; }

// The query language folds only A to Z, as towlower does in the "C" locale.
wchar_t Fold(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

// The tokens of a query text. The OR-groups that '|' separates do not matter for the content
// switches, which apply to the whole query, so '|' only ends a token here.
std::vector<QueryToken> TokenizeQuery(std::wstring_view text) {
    std::vector<QueryToken> tokens;
    size_t i = 0;
    const size_t n = text.size();
    while (true) {
        while (i < n && IsBlank(text[i])) ++i;
        if (i >= n) break;
        if (text[i] == L'|') {
            ++i;
            continue;
        }
        QueryToken token;
        while (i < n && text[i] == L'!') {
            token.negated = !token.negated;
            ++i;
        }
        if (i >= n) break;
        while (i < n && IsBlank(text[i])) ++i;
        if (i >= n) break;
        if (text[i] == L'"') {
            const size_t close = text.find(L'"', i + 1);
            const size_t end = close == std::wstring_view::npos ? n : close;
            token.text.assign(text.substr(i + 1, end - i - 1));
            token.quoted = true;
            i = close == std::wstring_view::npos ? n : close + 1;
        } else {
            const size_t start = i;
            while (i < n && !IsBlank(text[i]) && text[i] != L'|') {
                const wchar_t c = text[i++];
                if (!IsValueColon(c) || i >= n || text[i] != L'"') continue;
                // A quoted value right after a keyword's colon belongs to the token, blanks and
                // all, and the token ends with its closing quote.
                const size_t close = text.find(L'"', i + 1);
                i = close == std::wstring_view::npos ? n : close + 1;
                break;
            }
            token.text.assign(text.substr(start, i - start));
        }
        // A '!' right before '|' leaves an empty unquoted token, which is dropped.
        if (!token.text.empty() || token.quoted) tokens.push_back(std::move(token));
    }
    return tokens;
}

// The keyword test: the token starts with the keyword (folded), and either is exactly the
// keyword (an empty value) or continues with a colon; one pair of quotes around the value goes.
bool MatchKeyword(std::wstring_view token, std::wstring_view keyword, std::wstring& value) {
    if (token.size() < keyword.size()) return false;
    for (size_t k = 0; k < keyword.size(); ++k) {
        if (Fold(token[k]) != Fold(keyword[k])) return false;
    }
    if (token.size() == keyword.size()) {
        value.clear();
        return true;
    }
    if (!IsValueColon(token[keyword.size()])) return false;
    std::wstring_view rest = token.substr(keyword.size() + 1);
    if (rest.size() >= 2 && rest.front() == L'"' && rest.back() == L'"') rest = rest.substr(1, rest.size() - 2);
    value.assign(rest);
    return true;
}

bool MatchContentKeyword(std::wstring_view token, std::wstring& value) {
    static constexpr std::wstring_view kKeywords[] = {L"content", L"\x5185\x5BB9", L"\x5305\x542B"};
    for (std::wstring_view keyword : kKeywords) {
        if (MatchKeyword(token, keyword, value)) return true;
    }
    return false;
}

}  // namespace

SearchTextParts SplitSearchText(std::wstring_view text) {
    SearchTextParts parts;
    std::wstring value;
    for (const QueryToken& token : TokenizeQuery(text)) {
        // The option switches that come before the content switch ("ww:", "case:",
        // "contentmode:" and their aliases) can never also read as a content keyword, so they need
        // no test of their own here.
        if (token.quoted || !MatchContentKeyword(token.text, value) || value.empty()) continue;
        (token.negated ? parts.excluded_content_terms : parts.content_terms).push_back(value);
    }
    return parts;
}

SearchForm ParseSearchForm(std::wstring_view text, std::wstring_view folder) {
    SearchForm form;
    form.scope = index::ParseQuery(text).path_scope;
    form.folder.assign(folder);
    return form;
}

std::wstring SearchNameText(std::wstring_view text) {
    // The keywords whose tokens are not names: the path scope, the content switches and the
    // pinyin switch.
    static constexpr std::wstring_view kKeywords[] = {L"path", L"\x8DEF\x5F84", L"content", L"\x5185\x5BB9",
                                                      L"\x5305\x542B", L"nopinyin"};
    std::wstring name;
    for (const QueryToken& token : TokenizeQuery(text)) {
        if (token.negated || token.text.empty()) continue;
        bool keyword = false;
        std::wstring value;
        for (std::wstring_view candidate : kKeywords) {
            if (!token.quoted && MatchKeyword(token.text, candidate, value)) {
                keyword = true;
                break;
            }
        }
        if (keyword) continue;
        if (!name.empty()) name.push_back(L' ');
        name += token.text;
    }
    return name;
}

}  // namespace quorl::app
