// Which rows of a pane are displayed: the attribute switches of the pane and its filter text.

#include "app/panes/pane_filter.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "app/places/places_catalog.h"
#include "app/panes/window_tabs.h"
#include "fs/path_forms.h"

namespace quorl::app {

namespace {

// The colour words that the built-in colour tags answer to besides their names, in the simplified
// and the traditional script; the orange tag also answers to yellow.
struct ColourWords {
    const wchar_t* simplified;
    const wchar_t* traditional;
};
constexpr ColourWords kColourWords[kBuiltInColourTags] = {
    {L"\u7EA2", L"\u7D05"},  // red
    {L"\u6A59", L"\u6A59"},  // orange
    {L"\u7EFF", L"\u7DA0"},  // green
    {L"\u9752", L"\u9752"},  // cyan
    {L"\u7D2B", L"\u7D2B"},  // purple
    {L"\u84DD", L"\u85CD"},  // blue
    {L"\u7070", L"\u7070"},  // grey
};
constexpr const wchar_t* kYellowSimplified = L"\u9EC4";
constexpr const wchar_t* kYellowTraditional = L"\u9EC3";

bool IsFilterSpace(wchar_t c) { return iswspace(static_cast<wint_t>(c)) != 0; }

bool HasWildcard(const std::wstring& pattern) { return pattern.find_first_of(L"*?") != std::wstring::npos; }

wchar_t FoldUnit(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

// Whole-name match of a folded pattern with "*" (any run, also none) and "?" (one unit), the name
// folded unit by unit. On a mismatch the match goes back to the last "*" and lets it take one more
// unit, so the cost stays proportional to the name times the pattern at worst.
bool WildcardMatches(std::wstring_view name, std::wstring_view pattern) {
    size_t n = 0;
    size_t p = 0;
    size_t star = std::wstring_view::npos;
    size_t star_name = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == L'*') {
            star = p++;
            star_name = n;
        } else if (p < pattern.size() && (pattern[p] == L'?' || pattern[p] == FoldUnit(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::wstring_view::npos) {
            p = star + 1;
            n = ++star_name;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*') ++p;
    return p == pattern.size();
}

// Whether a folded pattern occurs in a name, the name folded unit by unit where it stands: the
// filter runs over every row at each typed character, so it copies nothing.
bool ContainsFolded(std::wstring_view name, std::wstring_view pattern) {
    if (pattern.size() > name.size()) return false;
    const wchar_t first = pattern.front();
    const size_t last_start = name.size() - pattern.size();
    for (size_t start = 0; start <= last_start; ++start) {
        if (FoldUnit(name[start]) != first) continue;
        size_t i = 1;
        while (i < pattern.size() && FoldUnit(name[start + i]) == pattern[i]) ++i;
        if (i == pattern.size()) return true;
    }
    return false;
}

// NameMatchesFilter for a pattern folded already, and told whether it holds a wildcard.
bool FoldedPatternMatches(std::wstring_view name, std::wstring_view pattern, bool wildcard) {
    if (pattern.empty()) return true;
    return wildcard ? WildcardMatches(name, pattern) : ContainsFolded(name, pattern);
}

// A text of white space alone parses to nothing; it is then matched as it stands, so that such a
// filter keeps the names that hold that white space rather than showing everything.
std::wstring NamePatternOf(const std::wstring& text, std::wstring pattern, const std::vector<std::wstring>& terms) {
    if (pattern.empty() && terms.empty() && !text.empty()) return FoldAsciiCase(text);
    return pattern;
}

// The full path of a listing entry as the catalog knows it; empty for a row of a virtual location
// that carries no path of its own.
std::wstring EntryFullPath(const std::wstring& folder, const fs::DirEntry& entry) {
    if (!entry.path.empty()) return entry.path;
    if (fs::IsVirtualPath(folder)) return {};
    std::wstring full = folder;
    if (full.empty() || full.back() != L'\\') full.push_back(L'\\');
    full += entry.name;
    return full;
}

}  // namespace

void ParseFilterText(const std::wstring& text, std::wstring& pattern, std::vector<std::wstring>& terms) {
    pattern.clear();
    terms.clear();
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsFilterSpace(text[i])) ++i;
        const size_t start = i;
        while (i < text.size() && !IsFilterSpace(text[i])) ++i;
        if (i == start) break;
        const std::wstring_view token(text.data() + start, i - start);
        if (token.size() > 1 && token.front() == L'#') {
            terms.push_back(FoldAsciiCase(token.substr(1)));
            continue;
        }
        if (!pattern.empty()) pattern.push_back(L' ');
        pattern.append(token);
    }
    pattern = FoldAsciiCase(pattern);
}

bool NameMatchesFilter(const std::wstring& name, const std::wstring& pattern) {
    const std::wstring folded_pattern = FoldAsciiCase(pattern);
    return FoldedPatternMatches(name, folded_pattern, HasWildcard(folded_pattern));
}

bool TagMatchesTerm(const TagEntry& tag, int32_t position, const std::wstring& term) {
    if (term.empty()) return true;
    if (FoldAsciiCase(tag.name).find(term) != std::wstring::npos) return true;
    if (position >= 0 && position < kBuiltInColourTags) {
        const ColourWords& words = kColourWords[position];
        if (term == words.simplified || term == words.traditional) return true;
    }
    return position == 1 && (term == kYellowSimplified || term == kYellowTraditional);
}

std::function<bool(const fs::DirEntry&)> ContentFilter(const std::wstring& text, const PlacesCatalog& catalog) {
    if (text.empty()) return {};
    std::wstring parsed;
    std::vector<std::wstring> terms;
    ParseFilterText(text, parsed, terms);
    std::wstring pattern = NamePatternOf(text, std::move(parsed), terms);
    std::unordered_set<std::wstring> allowed;
    for (size_t i = 0; i < catalog.tags.size(); ++i) {
        const TagEntry& tag = catalog.tags[i];
        for (const std::wstring& term : terms) {
            if (!TagMatchesTerm(tag, static_cast<int32_t>(i), term)) continue;
            for (const std::wstring& path : tag.paths) allowed.insert(PathKey(path));
            break;
        }
    }
    const bool has_terms = !terms.empty();
    const bool wildcard = HasWildcard(pattern);
    return [pattern = std::move(pattern), wildcard, has_terms, allowed = std::move(allowed)](const fs::DirEntry& entry) {
        if (!FoldedPatternMatches(entry.name, pattern, wildcard)) return false;
        // Both sides in the catalog's key form: result paths come in plain as well as in extended
        // form, while the catalog keeps only the extended one.
        return !has_terms || allowed.count(PathKey(entry.path)) != 0;
    };
}

void Tab::SetShowHidden(bool on) {
    if (show_hidden == on) return;
    show_hidden = on;
    ClearSelection();
    // Installed again, the listing's shown entries are counted under the new rule.
    SetListing(ListingSnapshot(listing));
    scroll_y = 0.0f;
    ++view_serial;
}

void Tab::SetShowProtectedOsFiles(bool on) {
    if (show_protected_os_files == on) return;
    show_protected_os_files = on;
    ClearSelection();
    SetListing(ListingSnapshot(listing));
    scroll_y = 0.0f;
    ++view_serial;
}

void Tab::ComputeVisibleRows(const PlacesCatalog* catalog, std::vector<int32_t>& out) const {
    out.clear();
    if (!listing) return;
    const uint64_t total = RowCount();
    const int32_t count = total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(total);
    // The content result store filters its rows itself.
    if (content_results) {
        out.reserve(static_cast<size_t>(count));
        for (int32_t row = 0; row < count; ++row) out.push_back(row);
        return;
    }
    if (filter_text.empty() && show_hidden && show_protected_os_files) {
        for (int32_t row = 0; row < count; ++row) {
            if (IsRowVisible(row)) out.push_back(row);
        }
        return;
    }

    std::wstring parsed;
    std::vector<std::wstring> terms;
    ParseFilterText(filter_text, parsed, terms);
    const std::wstring pattern = NamePatternOf(filter_text, std::move(parsed), terms);
    const bool wildcard = HasWildcard(pattern);
    // Whether each tag answers to a term is the same for every row, so it is decided once.
    std::vector<bool> tag_matches;
    if (!terms.empty() && catalog != nullptr) {
        tag_matches.resize(catalog->tags.size());
        for (size_t i = 0; i < catalog->tags.size(); ++i) {
            for (const std::wstring& term : terms) {
                if (TagMatchesTerm(catalog->tags[i], static_cast<int32_t>(i), term)) {
                    tag_matches[i] = true;
                    break;
                }
            }
        }
    }
    // The filter runs over every row at each typed character: the attribute rule, which reads only
    // the hidden and the system attribute, is asked once for each of their four combinations, and
    // the rows are read from the listing directly.
    constexpr uint32_t kRuleAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    const bool shown_with[4] = {IsEntryShown(0), IsEntryShown(FILE_ATTRIBUTE_HIDDEN),
                                IsEntryShown(FILE_ATTRIBUTE_SYSTEM), IsEntryShown(kRuleAttributes)};
    auto shown = [&shown_with](uint32_t attributes) {
        const uint32_t bits = attributes & kRuleAttributes;
        return shown_with[((bits & FILE_ATTRIBUTE_HIDDEN) != 0 ? 1 : 0) | ((bits & FILE_ATTRIBUTE_SYSTEM) != 0 ? 2 : 0)];
    };
    const int32_t listed = static_cast<int32_t>(std::min<uint64_t>(static_cast<uint64_t>(count), listing->size()));
    const std::vector<fs::DirEntry>& entries = *listing;
    const std::wstring_view folded_pattern = pattern;
    for (int32_t row = 0; row < listed; ++row) {
        const fs::DirEntry& entry = entries[static_cast<size_t>(row)];
        if (!shown(entry.attributes)) continue;
        if (!FoldedPatternMatches(entry.name, folded_pattern, wildcard)) continue;
        if (!terms.empty()) {
            if (catalog == nullptr) continue;
            bool tagged = false;
            for (const int32_t position : catalog->PathTags(EntryFullPath(path, entry))) {
                if (position >= 0 && static_cast<size_t>(position) < tag_matches.size() && tag_matches[position]) {
                    tagged = true;
                    break;
                }
            }
            if (!tagged) continue;
        }
        out.push_back(row);
    }
}

bool Tab::NarrowVisibleRows(const std::wstring& previous_filter, const std::vector<int32_t>& previous,
                            std::vector<int32_t>& out) const {
    if (content_results || !listing) return false;
    std::wstring parsed;
    std::vector<std::wstring> terms;
    ParseFilterText(previous_filter, parsed, terms);
    if (!terms.empty()) return false;
    const std::wstring previous_pattern = NamePatternOf(previous_filter, std::move(parsed), terms);
    ParseFilterText(filter_text, parsed, terms);
    if (!terms.empty()) return false;
    const std::wstring pattern = NamePatternOf(filter_text, std::move(parsed), terms);
    // A name that holds the new pattern holds every part of it, the previous pattern among them.
    if (HasWildcard(previous_pattern) || HasWildcard(pattern)) return false;
    if (pattern.find(previous_pattern) == std::wstring::npos) return false;

    out.clear();
    out.reserve(previous.size());
    const std::vector<fs::DirEntry>& entries = *listing;
    const std::wstring_view folded_pattern = pattern;
    for (const int32_t row : previous) {
        if (row < 0 || static_cast<size_t>(row) >= entries.size()) continue;
        if (FoldedPatternMatches(entries[static_cast<size_t>(row)].name, folded_pattern, false)) out.push_back(row);
    }
    return true;
}

}  // namespace quorl::app
