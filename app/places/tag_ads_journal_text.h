#pragma once

// The text of "tag_ads_pending.dat": the stream writes that were promised and not done yet. The
// header "QUORL_ADS_PENDING_1\n", then one entry per file in ascending order of its path key, with
// no separators: the path as a counted text ("12:\\?\C:\a.txt"), the number of records and ":",
// then per record the id and the name as counted texts and the colour in decimal with ":". The
// names of an update are not kept; an entry read back has none.

#include <map>
#include <string>
#include <string_view>

#include "app/places/tag_stream.h"

namespace quorl::app {

inline constexpr wchar_t kTagAdsJournalHeader[] = L"QUORL_ADS_PENDING_1\n";
inline constexpr size_t kTagAdsJournalHeaderLength = 20;
// A number is refused once its value exceeds this before another digit is read.
inline constexpr uint32_t kTagAdsJournalNumberLimit = 16000000;
inline constexpr uint32_t kTagAdsJournalRecordLimit = 100000;
inline constexpr uint32_t kTagAdsJournalColourLimit = 0xFFFFFF;

// The pending writes by path key (PathKey: catalog form with A to Z lower-cased). The map's
// ordinal order of UTF-16 units is the order of the entries in the file.
using TagAdsPendingMap = std::map<std::wstring, TagAdsUpdate>;

// The journal text of the map: the header alone for an empty map.
std::wstring TagAdsJournalText(const TagAdsPendingMap& pending);

// Reads a journal text into `pending` (cleared first). False for a text shorter than the header or
// without it, for an entry with an empty path, and for any number or counted text that breaks the
// rules; `pending` is then empty. An entry whose path key repeats replaces the earlier one.
bool ParseTagAdsJournal(std::wstring_view text, TagAdsPendingMap& pending);

}  // namespace quorl::app
