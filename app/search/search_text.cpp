/*
 * Splits, joins, compares and quotes pieces of query text for the form code. The two quoting
 * functions decide separately what needs quotes, then share WithoutQuotes, because a quote inside
 * a quoted value would end it early.
 */
#include "app/search/search_text.h"

#include <cwctype>

#include "common/path_text.h"
#include "common/text_trim.h"

namespace quorl::app {

namespace {

bool IsSearchSpace(wchar_t c) { return std::iswspace(c) != 0; }

std::wstring WithoutQuotes(std::wstring_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (const wchar_t c : text) {
        if (c != L'"') out.push_back(c);
    }
    return out;
}

}  // namespace

std::vector<std::wstring> SplitWhitespace(std::wstring_view text) {
    std::vector<std::wstring> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsSearchSpace(text[i])) ++i;
        const size_t start = i;
        while (i < text.size() && !IsSearchSpace(text[i])) ++i;
        if (i > start) words.emplace_back(text.substr(start, i - start));
    }
    return words;
}

void TrimWhitespace(std::wstring& text) { TrimSpaces(text); }

std::wstring JoinWithBlanks(const std::vector<std::wstring>& items) {
    std::wstring joined;
    for (const std::wstring& item : items) {
        // Skipping empty items keeps blanks from doubling and lets callers pass members that may
        // be empty.
        if (item.empty()) continue;
        if (!joined.empty()) joined.push_back(L' ');
        joined += item;
    }
    return joined;
}

// Folds one unit at a time; the length check also keeps the index valid for both texts.
bool EqualsFolded(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (index::FoldUnit(a[i]) != index::FoldUnit(b[i])) return false;
    }
    return true;
}

std::wstring QuoteTermIfNeeded(std::wstring_view text) {
    if (text.empty()) return {};
    // A leading '!' would negate; the listed characters would split the term or make it a keyword.
    // So "annual report" gains quotes, while "report" stays bare.
    const bool needs = text.front() == L'!' || text.find_first_of(L" \t\":|\xFF1A") != std::wstring_view::npos;
    if (!needs) return std::wstring(text);
    return L"\"" + WithoutQuotes(text) + L"\"";
}

std::wstring QuotePathIfNeeded(std::wstring_view path) {
    std::wstring plain = StripLongPathPrefix(path);
    // Trimming comes before the test, so blanks at the ends alone do not cause quotes.
    TrimWhitespace(plain);
    if (plain.find_first_of(L"\t \"|") == std::wstring::npos) return plain;
    return L"\"" + WithoutQuotes(plain) + L"\"";
}

}  // namespace quorl::app
