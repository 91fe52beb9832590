/*
 * Scans raw text for the extension, date and size members of the form. Extension lists are brought
 * to one spelling or matched to a kind, while date and size keywords are found by comparing the
 * start of each case-folded token. Dates go through the parser's tokens, sizes through a plain
 * split at white space, so the two treat quotes differently.
 */
#include "app/search/search_text.h"

#include <cwctype>

namespace quorl::app {

namespace {

bool IsListSpace(wchar_t c) { return std::iswspace(c) != 0; }

}  // namespace

// Each pass skips separators and stars, takes a run up to the next separator, then strips full
// stops from both ends. For "*.JPG, .png" the runs are ".JPG" and ".png", giving "JPG;png".
std::wstring NormalizeExtensionList(std::wstring_view text) {
    const auto separates = [](wchar_t c) { return IsListSpace(c) || c == L',' || c == L';'; };
    std::wstring joined;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (separates(text[i]) || text[i] == L'*')) ++i;
        const size_t start = i;
        while (i < text.size() && !separates(text[i])) ++i;
        std::wstring_view item = text.substr(start, i - start);
        while (!item.empty() && item.front() == L'.') item.remove_prefix(1);
        while (!item.empty() && item.back() == L'.') item.remove_suffix(1);
        // A run of nothing but full stops, or the end of the text after trailing separators,
        // leaves no item.
        if (item.empty()) continue;
        if (!joined.empty()) joined.push_back(L';');
        joined += item;
    }
    return joined;
}

// The whole list is compared as one string, so order and completeness count: a kind's own
// extensions in another order, or with one left out, are Custom. Letter case does not matter.
index::SearchKind KindOfExtensionList(const std::vector<std::wstring>& extensions) {
    if (extensions.empty()) return index::SearchKind::Any;
    std::wstring joined;
    for (const std::wstring& item : extensions) {
        if (!joined.empty()) joined.push_back(L';');
        joined += item;
    }
    for (const index::SearchKind kind : {index::SearchKind::Document, index::SearchKind::Image,
                                         index::SearchKind::Video, index::SearchKind::Audio,
                                         index::SearchKind::Archive, index::SearchKind::Code}) {
        if (EqualsFolded(joined, index::SearchKindExtensionText(kind))) return kind;
    }
    return index::SearchKind::Custom;
}

SearchDatePreset DatePresetOfText(std::wstring_view text) {
    struct Preset {
        std::wstring_view value;
        SearchDatePreset preset;
    };
    static constexpr Preset kPresets[] = {
        {L"today", SearchDatePreset::Today},         {L"yesterday", SearchDatePreset::Yesterday},
        {L"thisweek", SearchDatePreset::ThisWeek},   {L"thismonth", SearchDatePreset::ThisMonth},
        {L"thisyear", SearchDatePreset::ThisYear},
    };
    // Only these keywords can lead to a named preset. A keyword found only in the second table
    // gives Custom whatever its value is.
    static constexpr std::wstring_view kPresetKeys[] = {L"dm:", L"datemodified:"};
    static constexpr std::wstring_view kCustomKeys[] = {L"dm:", L"datemodified:", L"\x4FEE\x6539:", L"\x65E5\x671F:"};
    // The tokens the parser reads, so that a quote inside a word, which the parser takes as an
    // ordinary character, hides no date keyword after it. A quoted token is a name, whatever it
    // holds, and a negated one sets no preset.
    for (const index::QueryToken& read : index::TokenizeQuery(text)) {
        if (read.quoted || read.negated) continue;
        // The tables hold folded spellings, so the token is folded to let "DM:Today" match "dm:"
        // and "today".
        const std::wstring token = index::FoldCase(read.text);
        for (const std::wstring_view key : kPresetKeys) {
            if (!token.starts_with(key)) continue;
            const std::wstring_view value = std::wstring_view(token).substr(key.size());
            for (const Preset& preset : kPresets) {
                // The value must match in full: "dm:today" is Today, while "dm:today..yesterday"
                // matches no preset and falls through to Custom below.
                if (value == preset.value) return preset.preset;
            }
        }
        for (const std::wstring_view key : kCustomKeys) {
            if (token.starts_with(key)) return SearchDatePreset::Custom;
        }
    }
    return SearchDatePreset::None;
}

std::wstring CollectSizeTokens(std::wstring_view text) {
    std::vector<std::wstring> kept;
    for (std::wstring& token : SplitWhitespace(text)) {
        // The folded copy serves only the comparison. The token itself is kept, so "report
        // Size:>5MB" yields "Size:>5MB".
        const std::wstring folded = index::FoldCase(token);
        if (folded.starts_with(L"size:") || folded.starts_with(L"\x5927\x5C0F:")) kept.push_back(std::move(token));
    }
    return JoinWithBlanks(kept);
}

}  // namespace quorl::app
