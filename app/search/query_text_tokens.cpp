#include "app/search/search_origin.h"

#include <initializer_list>

#include "app/search/search_text.h"

namespace quorl::app {

namespace {

bool IsTokenBlank(wchar_t c) { return c == L' ' || c == L'\t'; }
bool IsKeyColon(wchar_t c) { return c == L':' || c == L'\xFF1A'; }

bool KeyIsOneOf(std::wstring_view key, std::initializer_list<std::wstring_view> keywords) {
    for (const std::wstring_view keyword : keywords) {
        if (key == keyword) return true;
    }
    return false;
}

bool HasKeyColon(std::wstring_view body) { return body.find_first_of(L":\xFF1A") != std::wstring_view::npos; }

// Whether the text, written alone and unquoted, is read back as the plain name it is.
bool ReadsAsPlainName(const std::wstring& text) {
    index::Query query;
    if (index::ApplyQuerySwitch(index::QueryToken{text, false, false}, query)) return false;
    const index::QueryTerm read = index::ParseQueryTerm(text, false, false);
    return read.name_match == index::NameMatch::Contains && read.text == text && !read.on_path &&
           !read.folders_only && !read.files_only && read.extensions.empty() &&
           read.size_op == index::SizeOp::None && !read.has_date;
}

const index::QueryTerm* FirstTerm(const index::Query& query) {
    if (query.groups.empty() || query.groups.front().empty()) return nullptr;
    return &query.groups.front().front();
}

}  // namespace

std::vector<std::vector<QueryTextToken>> SplitQueryTextTokens(std::wstring_view text) {
    std::vector<std::vector<QueryTextToken>> groups(1);
    size_t at = 0;
    const size_t end = text.size();
    while (true) {
        while (at < end && IsTokenBlank(text[at])) ++at;
        if (at >= end) break;
        if (text[at] == L'|') {
            if (!groups.back().empty()) groups.emplace_back();
            ++at;
            continue;
        }
        const size_t start = at;
        bool negated = false;
        while (at < end && text[at] == L'!') {
            negated = !negated;
            ++at;
        }
        while (at < end && IsTokenBlank(text[at])) ++at;
        if (at >= end) break;
        const size_t body = at;
        if (text[at] == L'"') {
            const size_t close = text.find(L'"', at + 1);
            at = close == std::wstring_view::npos ? end : close + 1;
        } else {
            while (at < end && !IsTokenBlank(text[at]) && text[at] != L'|') {
                const wchar_t c = text[at++];
                if (!IsKeyColon(c) || at >= end || text[at] != L'"') continue;
                // A quoted value right after a keyword's colon belongs to the token, blanks and all,
                // and the token ends with its closing quote.
                const size_t close = text.find(L'"', at + 1);
                at = close == std::wstring_view::npos ? end : close + 1;
                break;
            }
        }
        // Marks right before a bar leave no body: they are dropped and the bar is read next.
        if (at == body) continue;
        QueryTextToken token;
        token.raw.assign(text.substr(start, at - start));
        token.body.assign(text.substr(body, at - body));
        token.quoted = text[body] == L'"';
        token.negated = negated;
        groups.back().push_back(std::move(token));
    }
    return groups;
}

bool LeavesQuoteOpen(const QueryTextToken& token) {
    const std::wstring_view body = token.body;
    if (token.quoted) return body.size() < 2 || body.back() != L'"';
    for (size_t i = 0; i + 1 < body.size(); ++i) {
        if (IsKeyColon(body[i]) && body[i + 1] == L'"') return body.find(L'"', i + 2) == std::wstring_view::npos;
    }
    return false;
}

TokenClass ClassifyQueryTextToken(const QueryTextToken& token, bool& scopeSeen, bool& queryWide,
                                  index::QueryTerm& term) {
    const index::Query query = index::ParseQuery(token.raw);
    std::wstring key;
    if (!token.quoted) key = index::FoldCase(token.body.substr(0, token.body.find_first_of(L":\xFF1A")));
    queryWide = true;
    if (!token.quoted && KeyIsOneOf(key, {L"content", L"\x5185\x5BB9", L"\x5305\x542B"})) {
        return token.negated ? TokenClass::ExcludedContent : TokenClass::Content;
    }
    if (!token.quoted && HasKeyColon(token.body)) {
        if (KeyIsOneOf(key, {L"contentmode", L"\x5185\x5BB9\x5339\x914D"})) return TokenClass::ContentMode;
        if (KeyIsOneOf(key, {L"ww", L"wholeword", L"\x5168\x8BCD"})) return TokenClass::WholeWord;
        if (KeyIsOneOf(key, {L"case", L"casesensitive", L"\x533A\x5206\x5927\x5C0F\x5199"})) {
            return TokenClass::MatchCase;
        }
    }
    if (!query.pinyin) return TokenClass::NoPinyin;
    if (!query.path_scope.empty() && !scopeSeen) {
        scopeSeen = true;
        return TokenClass::Scope;
    }
    queryWide = false;
    if (!query.path_scope.empty()) {
        // A second scope: behind a scope of its own the parser reads the token as the path term it
        // is in this text.
        const index::Query behind = index::ParseQuery(L"path:C:\\ " + token.raw);
        if (const index::QueryTerm* first = FirstTerm(behind)) term = *first;
        return TokenClass::None;
    }
    const index::QueryTerm* first = FirstTerm(query);
    if (first == nullptr) return TokenClass::None;
    term = *first;
    if (!token.quoted && KeyIsOneOf(key, {L"size", L"\x5927\x5C0F"})) return TokenClass::Size;
    if (!token.quoted && KeyIsOneOf(key, {L"dm", L"datemodified", L"\x4FEE\x6539", L"\x65E5\x671F"})) {
        return TokenClass::Date;
    }
    TokenClass result = TokenClass::None;
    if (!term.extensions.empty() || term.folders_only || term.files_only) result |= TokenClass::Type;
    if (term.name_match != index::NameMatch::None && !term.on_path) {
        result |= term.negated ? TokenClass::ExcludedName : TokenClass::Name;
    }
    return result;
}

std::wstring FormatTermText(const index::QueryTerm& term) {
    std::wstring text;
    if (term.name_match == index::NameMatch::Exact) {
        text = L"\"" + term.text + L"\"";
    } else if (term.name_match == index::NameMatch::Contains &&
               (term.text.find_first_of(L" :\xFF1A|!") != std::wstring::npos || !ReadsAsPlainName(term.text))) {
        // Quoting alone would make the name exact; the stars keep it a part of the name. A name
        // that is a bare keyword ("folder", the value of "file:folder") needs them too, or it would
        // be read back as that keyword.
        text = QuoteTermIfNeeded(L"*" + term.text + L"*");
    } else {
        text = QuoteTermIfNeeded(term.text);
    }
    return term.negated ? L"!" + text : text;
}

}  // namespace quorl::app
