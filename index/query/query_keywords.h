#pragma once

// The keyword and switch tests that the parser, the term builder and the name-text rebuild share,
// so that the three read one token alike. Not for callers outside the query parser.

#include <initializer_list>
#include <string>
#include <string_view>

#include "index/query/query.h"

namespace quorl::index {

inline bool IsQueryBlank(wchar_t unit) { return unit == L' ' || unit == L'\t'; }
// ':' or the full-width colon U+FF1A, which Chinese input methods type.
inline bool IsKeywordColon(wchar_t unit) { return unit == L':' || unit == L'\xFF1A'; }
inline bool IsAsciiLetterUnit(wchar_t unit) {
    return (unit >= L'a' && unit <= L'z') || (unit >= L'A' && unit <= L'Z');
}

// Whether the text, folded, is the word, which is written folded already; no string is built.
bool EqualsFoldedWord(std::wstring_view text, std::wstring_view word);

// The first of the keywords that the token is, bare or with a value.
bool MatchAnyKeyword(std::wstring_view token, std::initializer_list<std::wstring_view> keywords,
                     std::wstring* value);

// "path" or "路径", bare or with a value.
bool MatchPathKeyword(std::wstring_view token, std::wstring* value);

// A folder that can scope a search: a drive letter and a colon, or two backslashes.
bool IsAbsolutePathValue(std::wstring_view value);

// The query-wide options a token can switch on.
enum class OptionSwitch {
    None,
    WholeWord,
    CaseSensitive,
    ContentMode,
};

// Which option the text switches; the keyword must be followed by a colon, so that the bare words
// stay name terms. `value` receives what follows the colon.
OptionSwitch MatchOptionSwitch(std::wstring_view text, std::wstring* value);

}  // namespace quorl::index
