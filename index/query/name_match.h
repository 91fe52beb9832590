#pragma once

// How a parsed query decides whether one file or folder matches, how a matching name ranks, and
// how a name written in Chinese characters matches Latin letters through its pinyin readings.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "index/query/query.h"

namespace quorl::index {

// The longest wildcard pattern that can match; a longer one matches nothing, which keeps the
// cost of one name within this many times its length.
inline constexpr size_t kMaxWildcardPatternUnits = 256;
// The longest text the pinyin match tries; a longer one is no pinyin spelling of a name.
inline constexpr size_t kMaxPinyinQueryUnits = 64;

// The span of a name that a pinyin match covers.
struct FuzzyMatch {
    // 0 no match; 1 matched with whole syllables (the last one may be cut short at the end of the
    // query); 2 matched only when initials were allowed.
    uint8_t kind = 0;
    uint32_t start = 0;   // first UTF-16 unit of the name covered
    uint32_t length = 0;  // UTF-16 units covered
};

// One term against one item: its full path, its name, whether it is a folder, its size (0 for
// folders) and its last-write time (UTC FILETIME, 0 when unknown).
bool MatchTerm(std::wstring_view path, std::wstring_view name, bool isFolder, uint64_t size, uint64_t modified,
               const QueryTerm& term);
// The term's name condition on one text (a name or one path component), by its `name_match`;
// negation is the caller's.
bool MatchNameText(std::wstring_view text, const QueryTerm& term);
// The term text occurs in the text, each text unit folded (an empty term text always does).
bool ContainsFolded(std::wstring_view text, const QueryTerm& term);
// The folded text is the term text.
bool EqualsFolded(std::wstring_view text, const QueryTerm& term);
// The term text as a pattern ('*' any run, '?' any one unit) covers the whole folded text; a
// pattern longer than kMaxWildcardPatternUnits never does.
bool MatchWildcard(std::wstring_view text, const QueryTerm& term);
// The pinyin match of a name against a query text; none for a text longer than
// kMaxPinyinQueryUnits or without two adjacent ASCII letters.
FuzzyMatch FuzzyNameMatch(std::wstring_view name, std::wstring_view query);
// One pass of the pinyin alignment, with or without initials; none for an empty text or one
// longer than kMaxPinyinQueryUnits.
FuzzyMatch PinyinAlign(std::wstring_view name, std::wstring_view query, bool initialsAllowed);
// The relevance of a name for a ranked result list; higher ranks first.
int RankName(std::wstring_view name, bool isFolder, const Query& query);

// The bare conditions of a term, without their `exclude_...` flags, for the index host.
// The name's extension is in the term's extension list (always true for an empty list).
bool MatchExtensionTerm(std::wstring_view name, const QueryTerm& term);
// The size satisfies the term's size operator (always true without one).
bool MatchSizeTerm(uint64_t size, const QueryTerm& term);
// The FILETIME lies in the term's date range (always true without a date).
bool MatchDateTerm(uint64_t modified, const QueryTerm& term);

}  // namespace quorl::index
