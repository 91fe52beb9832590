/*
 * Turns a single comparison word such as ">10mb" into the size members of a search form. The word
 * is checked in full before the form is touched, so a false result leaves the form unchanged.
 * Words in the preset table set that preset; other valid ones become a Custom size with its own
 * text.
 */
#include "app/search/plain_words.h"

#include <algorithm>
#include <cwctype>

#include "index/query/query.h"

namespace quorl::app {

namespace {

bool IsSizeNumberUnit(wchar_t c) { return std::iswdigit(c) != 0 || c == L'.'; }

}  // namespace

// For ">=5mb" the bound starts at 2 and splits into "5" and "mb". A bare number is accepted, but
// units are compared as they stand, so "MB" is refused.
bool ApplySizeWord(std::wstring_view word, SearchForm& form) {
    if (word.empty() || (word.front() != L'>' && word.front() != L'<')) return false;
    size_t at = 1;
    if (at < word.size() && word[at] == L'=') ++at;
    const std::wstring_view bound = word.substr(at);
    size_t digits = 0;
    while (digits < bound.size() && IsSizeNumberUnit(bound[digits])) ++digits;
    if (digits == 0) return false;
    const std::wstring_view unit = bound.substr(digits);
    static constexpr std::wstring_view kUnits[] = {L"", L"k", L"kb", L"m", L"mb", L"g", L"gb"};
    if (std::find(std::begin(kUnits), std::end(kUnits), unit) == std::end(kUnits)) return false;
    // The bound becomes a "size:" term: a number the parser cannot read (a decimal point, more
    // than 64 bits) would filter nothing while the suggestion said it filters.
    uint64_t bytes = 0;
    if (!index::ParseSizeValue(bound, bytes)) return false;

    struct Preset {
        std::wstring_view word;
        SearchSizePreset preset;
    };
    static constexpr Preset kPresets[] = {
        {L">10mb", SearchSizePreset::Over10MB},   {L">10m", SearchSizePreset::Over10MB},
        {L">100mb", SearchSizePreset::Over100MB}, {L">100m", SearchSizePreset::Over100MB},
        {L">1gb", SearchSizePreset::Over1GB},     {L">1g", SearchSizePreset::Over1GB},
        {L"<1mb", SearchSizePreset::Under1MB},    {L"<1m", SearchSizePreset::Under1MB},
    };
    for (const Preset& preset : kPresets) {
        // The whole word is compared, operator included: ">=10mb" is not ">10mb" and becomes
        // Custom with the text "size:>=10mb".
        if (word != preset.word) continue;
        form.size_preset = preset.preset;
        return true;
    }
    form.size_preset = SearchSizePreset::Custom;
    form.size_text = L"size:" + std::wstring(word);
    return true;
}

}  // namespace quorl::app
