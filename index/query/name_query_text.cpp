// The name part of a query text: the text rebuilt from its tokens without the path scope, the
// option switches and the content words, for the places that send or show only the name search.

#include "index/query/query.h"

#include "index/query/query_keywords.h"

namespace quorl::index {

namespace {

// The token that ParseQuery would take as the query's path scope, while none is taken yet.
bool IsPathScopeToken(const QueryToken& token) {
    std::wstring value;
    return !token.quoted && !token.negated && MatchPathKeyword(token.text, &value) && IsAbsolutePathValue(value);
}

void AppendToken(std::wstring& out, const QueryToken& token) {
    if (!out.empty() && out.back() != L' ') out += L' ';
    if (token.negated) out += L'!';
    if (token.quoted) out += L'"';
    out += token.text;
    if (token.quoted) out += L'"';
}

}  // namespace

bool IsSwitchToken(const QueryToken& token) {
    if (token.quoted) return false;
    return MatchOptionSwitch(token.text, nullptr) != OptionSwitch::None || MatchContentKeyword(token.text, nullptr);
}

std::wstring NameQueryText(std::wstring_view text) {
    std::vector<size_t> groupStarts;
    const std::vector<QueryToken> tokens = TokenizeQuery(text, &groupStarts);
    std::wstring out;
    bool scopeTaken = false;
    bool appendedInGroup = false;
    size_t nextStart = 0;
    for (size_t index = 0; index < tokens.size(); ++index) {
        for (; nextStart < groupStarts.size() && groupStarts[nextStart] <= index; ++nextStart) {
            if (!out.empty() && appendedInGroup) out += L" |";
            appendedInGroup = false;
        }
        const QueryToken& token = tokens[index];
        if (!scopeTaken && IsPathScopeToken(token)) {
            scopeTaken = true;
            continue;
        }
        if (IsSwitchToken(token)) continue;
        AppendToken(out, token);
        appendedInGroup = true;
    }
    while (!out.empty() && (out.back() == L' ' || out.back() == L'|')) out.pop_back();
    return out;
}

}  // namespace quorl::index
