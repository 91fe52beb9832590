#include "app/search/search_text.h"

#include <cwctype>

namespace quorl::app {

namespace {

bool IsListSpace(wchar_t c) { return std::iswspace(c) != 0; }

// The date tokens of DatePresetOfText end at a blank, a tab, a bar or a quote.
bool EndsDateToken(wchar_t c) { return c == L' ' || c == L'\t' || c == L'|' || c == L'"'; }

}  // namespace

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
        if (item.empty()) continue;
        if (!joined.empty()) joined.push_back(L';');
        joined += item;
    }
    return joined;
}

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
    static constexpr std::wstring_view kPresetKeys[] = {L"dm:", L"datemodified:"};
    static constexpr std::wstring_view kCustomKeys[] = {L"dm:", L"datemodified:", L"\x4FEE\x6539:", L"\x65E5\x671F:"};
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const wchar_t c = text[i];
        if (c == L'"') {
            // A quoted stretch is a name, whatever it holds.
            const size_t close = text.find(L'"', i + 1);
            i = close == std::wstring_view::npos ? n : close + 1;
            continue;
        }
        if (c == L' ' || c == L'\t' || c == L'|') {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < n && !EndsDateToken(text[i])) ++i;
        const std::wstring token = index::FoldCase(text.substr(start, i - start));
        if (token.front() == L'!') continue;
        for (const std::wstring_view key : kPresetKeys) {
            if (!token.starts_with(key)) continue;
            const std::wstring_view value = std::wstring_view(token).substr(key.size());
            for (const Preset& preset : kPresets) {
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
        const std::wstring folded = index::FoldCase(token);
        if (folded.starts_with(L"size:") || folded.starts_with(L"\x5927\x5C0F:")) kept.push_back(std::move(token));
    }
    return JoinWithBlanks(kept);
}

}  // namespace quorl::app
