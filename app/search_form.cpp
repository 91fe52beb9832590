#include "app/search_form.h"

#include "index/query.h"

#include <initializer_list>

namespace quorl::app {

namespace {

struct QueryToken {
    std::wstring text;
    bool quoted = false;
    bool negated = false;
    // Where the token stands in the query text, its '!' marks included.
    size_t begin = 0;
    size_t end = 0;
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
        token.begin = i;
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
        token.end = i;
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

bool MatchAnyKeyword(std::wstring_view token, std::initializer_list<std::wstring_view> keywords, std::wstring& value) {
    for (std::wstring_view keyword : keywords) {
        if (MatchKeyword(token, keyword, value)) return true;
    }
    return false;
}

// What a token of a query is, as far as the suggestions rewrite it.
enum class TokenKind {
    kName,          // a name term of the item's own name
    kFilter,        // an extension, type, date or size condition
    kFolderOrFile,  // a folder-only or file-only condition, with a name when it has a value
    kScope,         // the query's path scope
    kOther,         // content and option switches, path terms and everything else
};

bool IsAbsoluteFolder(std::wstring_view value) {
    if (value.size() < 2) return false;
    const wchar_t first = value[0];
    const bool letter = (first >= L'A' && first <= L'Z') || (first >= L'a' && first <= L'z');
    return (letter && value[1] == L':') || (value[0] == L'\\' && value[1] == L'\\');
}

TokenKind ClassifyToken(const QueryToken& token, bool& scope_seen, std::wstring& value) {
    value.clear();
    if (token.quoted) return TokenKind::kName;
    const std::wstring_view text = token.text;
    if (MatchContentKeyword(text, value)) return TokenKind::kOther;
    if (MatchAnyKeyword(text, {L"ext", L"type", L"kind", L"\x7C7B\x578B", L"\x79CD\x7C7B", L"size", L"\x5927\x5C0F", L"dm",
                               L"datemodified", L"\x4FEE\x6539", L"\x65E5\x671F"},
                        value)) {
        return TokenKind::kFilter;
    }
    if (MatchAnyKeyword(text, {L"folder", L"\x6587\x4EF6\x5939", L"file", L"\x6587\x4EF6"}, value)) {
        return TokenKind::kFolderOrFile;
    }
    if (MatchAnyKeyword(text, {L"path", L"\x8DEF\x5F84"}, value)) {
        if (!token.negated && !scope_seen && IsAbsoluteFolder(value)) {
            scope_seen = true;
            return TokenKind::kScope;
        }
        return TokenKind::kOther;
    }
    // The switches: a keyword with its colon.
    for (const std::wstring_view keyword : {L"nopinyin", L"ww", L"wholeword", L"\x5168\x8BCD", L"case", L"casesensitive",
                                            L"\x533A\x5206\x5927\x5C0F\x5199", L"contentmode", L"\x5185\x5BB9\x5339\x914D"}) {
        if (text.size() > keyword.size() && MatchKeyword(text, keyword, value)) return TokenKind::kOther;
    }
    value.clear();
    if (text.find_first_of(L"\\/") != std::wstring_view::npos) return TokenKind::kOther;
    return TokenKind::kName;
}

// A value written as one token of a query.
std::wstring QuotedIfNeeded(std::wstring_view value) {
    if (value.find_first_of(L" \t|") == std::wstring_view::npos) return std::wstring(value);
    return L"\"" + std::wstring(value) + L"\"";
}

// The text with runs of blanks made one and none at either end.
std::wstring CollapseBlanks(std::wstring_view text) {
    std::wstring out;
    for (const wchar_t c : text) {
        if (IsBlank(c)) {
            if (!out.empty() && out.back() != L' ') out.push_back(L' ');
        } else {
            out.push_back(c);
        }
    }
    while (!out.empty() && out.back() == L' ') out.pop_back();
    return out;
}

}  // namespace

std::wstring RewriteSearchForKind(std::wstring_view text, int32_t kind) {
    if (kind < 0 || kind > 2) return std::wstring(text);
    const std::vector<QueryToken> tokens = TokenizeQuery(text);
    // Each token is kept as typed, dropped, or replaced by another text.
    std::wstring rewritten;
    std::wstring moved_names;
    size_t at = 0;
    bool scope_seen = false;
    bool changed = false;
    std::wstring value;
    for (const QueryToken& token : tokens) {
        const TokenKind token_kind = ClassifyToken(token, scope_seen, value);
        bool drop = false;
        std::wstring replacement;
        if (kind == 0 && token_kind == TokenKind::kFilter) {
            drop = true;
        } else if (kind == 0 && token_kind == TokenKind::kFolderOrFile) {
            // Without its folder or file condition a named one is left with its name.
            drop = true;
            if (!value.empty()) replacement = (token.negated ? L"!" : L"") + QuotedIfNeeded(value);
        } else if (kind == 1 && token_kind == TokenKind::kName && !token.negated && !token.text.empty()) {
            drop = true;
            if (!moved_names.empty()) moved_names.push_back(L' ');
            moved_names += token.text;
        } else if (kind == 2 && token_kind == TokenKind::kScope) {
            drop = true;
        }
        if (!drop) continue;
        changed = true;
        rewritten.append(text.substr(at, token.begin - at));
        if (!replacement.empty()) rewritten += L' ' + replacement + L' ';
        rewritten.push_back(L' ');
        at = token.end;
    }
    if (!changed) return std::wstring(text);
    rewritten.append(text.substr(at));
    if (!moved_names.empty()) rewritten += L" content:" + QuotedIfNeeded(moved_names);
    return CollapseBlanks(rewritten);
}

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
