// The query-wide switches: pinyin off, the whole-word, case and content-mode options, the content
// words and the path scope. A token that one of them consumes is no term of any group.

#include "index/query/query.h"

#include "common/path_text.h"
#include "index/query/query_keywords.h"

namespace quorl::index {

namespace {

// A content-mode value; anything it does not name, an empty value included, means all words.
ContentMode ContentModeOfValue(std::wstring_view value) {
    if (EqualsFoldedWord(value, L"any") || EqualsFoldedWord(value, L"or") || EqualsFoldedWord(value, L"\x4EFB\x4E00")) {
        return ContentMode::Any;
    }
    if (EqualsFoldedWord(value, L"phrase") || EqualsFoldedWord(value, L"\x77ED\x8BED")) return ContentMode::Phrase;
    return ContentMode::All;
}

// The token is "nopinyin:" itself, in any case; with a value it is an ordinary name.
bool IsNoPinyinSwitch(std::wstring_view text) {
    constexpr std::wstring_view kSwitch = L"nopinyin:";
    return text.size() == kSwitch.size() && MatchKeyword(text, kSwitch, nullptr);
}

}  // namespace

bool MatchPathKeyword(std::wstring_view token, std::wstring* value) {
    return MatchAnyKeyword(token, {L"path", L"\x8DEF\x5F84"}, value);
}

bool IsAbsolutePathValue(std::wstring_view value) {
    if (value.size() < 2) return false;
    if (IsAsciiLetterUnit(value[0]) && value[1] == L':') return true;
    return value[0] == L'\\' && value[1] == L'\\';
}

OptionSwitch MatchOptionSwitch(std::wstring_view text, std::wstring* value) {
    static constexpr struct {
        std::wstring_view keyword;
        OptionSwitch option;
    } kOptions[] = {
        {L"ww", OptionSwitch::WholeWord},
        {L"wholeword", OptionSwitch::WholeWord},
        {L"\x5168\x8BCD", OptionSwitch::WholeWord},
        {L"case", OptionSwitch::CaseSensitive},
        {L"casesensitive", OptionSwitch::CaseSensitive},
        {L"\x533A\x5206\x5927\x5C0F\x5199", OptionSwitch::CaseSensitive},
        {L"contentmode", OptionSwitch::ContentMode},
        {L"\x5185\x5BB9\x5339\x914D", OptionSwitch::ContentMode},
    };
    for (const auto& entry : kOptions) {
        if (text.size() > entry.keyword.size() && MatchKeyword(text, entry.keyword, value)) return entry.option;
    }
    return OptionSwitch::None;
}

bool ApplyOptionSwitch(std::wstring_view text, Query& query) {
    std::wstring value;
    switch (MatchOptionSwitch(text, &value)) {
        case OptionSwitch::WholeWord:
            query.whole_word = true;
            return true;
        case OptionSwitch::CaseSensitive:
            query.case_sensitive = true;
            return true;
        case OptionSwitch::ContentMode:
            query.content_mode = ContentModeOfValue(value);
            return true;
        case OptionSwitch::None:
            break;
    }
    return false;
}

bool MatchContentKeyword(std::wstring_view text, std::wstring* value) {
    return MatchAnyKeyword(text, {L"content", L"\x5185\x5BB9", L"\x5305\x542B"}, value);
}

bool ApplyQuerySwitch(const QueryToken& token, Query& query) {
    if (token.quoted) return false;
    if (!token.negated && IsNoPinyinSwitch(token.text)) {
        query.pinyin = false;
        return true;
    }
    // The options know no negation: "!ww:" switches whole words on all the same.
    if (ApplyOptionSwitch(token.text, query)) return true;
    std::wstring value;
    if (MatchContentKeyword(token.text, &value)) {
        if (!value.empty()) (token.negated ? query.excluded_content_terms : query.content_terms).push_back(value);
        return true;
    }
    if (!token.negated && query.path_scope.empty() && MatchPathKeyword(token.text, &value) &&
        IsAbsolutePathValue(value)) {
        query.path_scope = StripLongPathPrefix(value);
        return true;
    }
    return false;
}

}  // namespace quorl::index
