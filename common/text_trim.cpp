/*
 * Trims wide text by moving an index inward from each end until a unit is not blank. One function
 * edits its argument by the C library's white-space class, the other copies out a range by a fixed
 * set of four characters.
 */
#include "common/text_trim.h"

#include <cwctype>

namespace quorl {
namespace {

bool IsBlank(wchar_t unit) { return unit == L' ' || unit == L'\t' || unit == L'\r' || unit == L'\n'; }

bool IsSpace(wchar_t unit) { return std::iswspace(static_cast<std::wint_t>(unit)) != 0; }

}  // namespace

void TrimSpaces(std::wstring& text) {
    size_t end = text.size();
    while (end > 0 && IsSpace(text[end - 1])) --end;
    size_t begin = 0;
    while (begin < end && IsSpace(text[begin])) ++begin;
    // The tail is cut first, while end still fits the text: " ab " gives end 3 and begin 1,
    // leaving "ab".
    text.erase(end);
    text.erase(0, begin);
}

std::wstring TrimBlanks(std::wstring_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return std::wstring(text.substr(begin, end - begin));
}

}  // namespace quorl
