#include "index/query/name_match.h"

#include "index/query/pinyin_readings.h"

namespace quorl::index {

namespace {

// Greedy matching with one remembered star: never recursive, and at most pattern length times
// name length steps. A run of stars is one star. A '*' in the pattern is always a star, even
// where the name holds one. `fold` maps a name unit before the comparison.
template <typename Fold>
bool WildcardCovers(std::wstring_view name, std::wstring_view pattern, Fold fold) {
    size_t n = 0, p = 0;
    size_t afterStar = std::wstring_view::npos, resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == L'*') {
            while (p < pattern.size() && pattern[p] == L'*') ++p;
            afterStar = p;
            resumeAt = n;
        } else if (p < pattern.size() && (pattern[p] == L'?' || pattern[p] == fold(name[n]))) {
            ++n;
            ++p;
        } else if (afterStar != std::wstring_view::npos) {
            p = afterStar;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*') ++p;
    return p == pattern.size();
}

// Whether the folded text stands in the name at `at`; the caller keeps at + text.size() within
// the name.
bool OccursFoldedAt(const std::array<wchar_t, 65536>& table, std::wstring_view name, size_t at,
                    std::wstring_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (table[static_cast<uint16_t>(name[at + i])] != text[i]) return false;
    }
    return true;
}

// A unit before a match that makes the match the start of a word: ASCII, neither a letter nor a
// digit ("annual_report", "2024-report").
bool IsWordSeparatorUnit(wchar_t unit) {
    if (unit >= 128) return false;
    return !((unit >= L'a' && unit <= L'z') || (unit >= L'A' && unit <= L'Z') || (unit >= L'0' && unit <= L'9'));
}

// The plain left-to-right search of a folded text in a name, each name unit folded. Inline: it
// runs for every item of a search, in MatchTerm as in ContainsFolded.
[[gnu::always_inline]] inline bool OccursFolded(std::wstring_view name, std::wstring_view text) {
    if (text.empty()) return true;
    if (name.size() < text.size()) return false;
    const auto& table = CaseFoldTable();
    const wchar_t first = text.front();
    const std::wstring_view rest = text.substr(1);
    const size_t lastStart = name.size() - text.size();
    for (size_t at = 0; at <= lastStart; ++at) {
        if (table[static_cast<uint16_t>(name[at])] == first && OccursFoldedAt(table, name, at + 1, rest)) return true;
    }
    return false;
}

// The name condition on one text, written here once for MatchNameText and MatchTerm, which runs
// it for every item of a search and so keeps it inline.
[[gnu::always_inline]] inline bool NameTextHolds(std::wstring_view text, const QueryTerm& term) {
    switch (term.name_match) {
        case NameMatch::Exact:
            return EqualsFolded(text, term);
        case NameMatch::Wildcard:
            return MatchWildcard(text, term);
        case NameMatch::Contains:
            if (OccursFolded(text, term.text)) return true;
            // Most names hold no unit that could have a reading, and the test of that is cheaper
            // than the call.
            return term.pinyin && HasUnitFromFirstPinyinCodePoint(text) && FuzzyNameMatch(text, term.text).kind != 0;
        default:
            return true;
    }
}

int PinyinTermScore(std::wstring_view name, const QueryTerm& term) {
    if (!term.pinyin) return 0;
    const FuzzyMatch fuzzy = FuzzyNameMatch(name, term.text);
    if (fuzzy.kind == 0) return 0;
    return fuzzy.kind == 1 ? 200 : 100;
}

int NameTermScore(std::wstring_view name, const QueryTerm& term) {
    if (term.name_match == NameMatch::Wildcard) return MatchWildcard(name, term) ? 150 : PinyinTermScore(name, term);
    if (EqualsFolded(name, term)) return 600;
    const std::wstring_view text = term.text;
    if (name.size() >= text.size()) {
        const auto& table = CaseFoldTable();
        if (OccursFoldedAt(table, name, 0, text)) return 500;
        for (size_t at = 1; at + text.size() <= name.size(); ++at) {
            if (IsWordSeparatorUnit(name[at - 1]) && OccursFoldedAt(table, name, at, text)) return 400;
        }
    }
    if (ContainsFolded(name, term)) return 300;
    return PinyinTermScore(name, term);
}

// The drive, every folder and the name are the components of a path, cut at both separators; a
// component never holds one, so a text with a separator in it matches none of them.
bool AnyPathComponentMatches(std::wstring_view path, const QueryTerm& term) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t stop = path.find_first_of(L"\\/", start);
        if (stop == std::wstring_view::npos) stop = path.size();
        if (stop > start && NameTextHolds(path.substr(start, stop - start), term)) return true;
        start = stop + 1;
    }
    return false;
}

}  // namespace

bool ContainsFolded(std::wstring_view name, const QueryTerm& term) { return OccursFolded(name, term.text); }

bool EqualsFolded(std::wstring_view name, const QueryTerm& term) {
    return name.size() == term.text.size() && OccursFoldedAt(CaseFoldTable(), name, 0, term.text);
}

bool MatchExtensionTerm(std::wstring_view name, const QueryTerm& term) {
    if (term.extensions.empty()) return true;
    // The extension follows the last dot of the last component; a name that ends in a dot, or has
    // none, has an empty one.
    std::wstring_view extension;
    for (size_t at = name.size(); at > 0; --at) {
        const wchar_t unit = name[at - 1];
        if (unit == L'\\' || unit == L'/') break;
        if (unit == L'.') {
            extension = name.substr(at);
            break;
        }
    }
    for (const std::wstring& entry : term.extensions) {
        if (entry.size() == extension.size() && OccursFoldedAt(CaseFoldTable(), extension, 0, entry)) return true;
    }
    return false;
}

bool MatchSizeTerm(uint64_t size, const QueryTerm& term) {
    const uint64_t v = term.size_value;
    switch (term.size_op) {
        case SizeOp::Equal:
            return size == v;
        case SizeOp::Greater:
            return size > v;
        case SizeOp::AtLeast:
            return size >= v;
        case SizeOp::Less:
            return size < v;
        case SizeOp::AtMost:
            return size <= v;
        case SizeOp::Range:
            return v <= size && (term.size_max == 0 || size < term.size_max);
        default:
            return true;
    }
}

bool MatchDateTerm(uint64_t modified, const QueryTerm& term) {
    if (!term.has_date) return true;
    return modified >= term.date_from && (term.date_to == 0 || modified < term.date_to);
}

int RankName(std::wstring_view text, bool isFolder, const Query& query) {
    int best = 0;
    for (const auto& group : query.groups) {
        for (const QueryTerm& term : group) {
            if (term.negated || term.name_match == NameMatch::None || term.text.empty()) continue;
            const int score = NameTermScore(text, term);
            if (score > best) best = score;
        }
    }
    int result = best == 0 ? 1 : best;
    if (isFolder) result += 40;
    if (text.size() < 24) result += 24 - static_cast<int>(text.size());
    return result;
}

bool MatchWildcard(std::wstring_view text, const QueryTerm& term) {
    if (term.text.size() > kMaxWildcardPatternUnits) return false;
    const auto& table = CaseFoldTable();
    return WildcardCovers(text, term.text, [&table](wchar_t unit) { return table[static_cast<uint16_t>(unit)]; });
}

bool MatchTerm(std::wstring_view path, std::wstring_view name, bool isFolder, uint64_t size, uint64_t modified,
               const QueryTerm& term) {
    // The cheap tests first; the name, which may run the pinyin match, last.
    if (term.folders_only && !isFolder) return false;
    if (term.files_only && isFolder) return false;
    if (!term.extensions.empty() && MatchExtensionTerm(name, term) == term.exclude_extensions) return false;
    if (term.size_op != SizeOp::None && MatchSizeTerm(size, term) == term.exclude_size) return false;
    if (term.has_date) {
        // An unknown time lies in no range: it fails every date term and passes every negated one.
        const bool inside = modified != 0 && MatchDateTerm(modified, term);
        if (inside == term.exclude_date) return false;
    }
    if (term.name_match == NameMatch::None) return true;
    bool holds;
    if (!term.on_path) {
        holds = NameTextHolds(name, term);
    } else if (term.name_match == NameMatch::Wildcard) {
        holds = MatchWildcard(path, term);
    } else {
        holds = AnyPathComponentMatches(path, term);
    }
    return holds != term.negated;
}

bool MatchNameText(std::wstring_view text, const QueryTerm& term) { return NameTextHolds(text, term); }

}  // namespace quorl::index
