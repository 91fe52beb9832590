/*
 * Turns recorded folder changes and the current time into badge texts, cache keys and list rows.
 * SummarizeFolderChanges first checks that the last change falls in the chosen window, then picks
 * a label by age and builds the detail text. LocalMidnight supplies the day boundaries for the
 * windows, the labels and the cache keys, so they agree on when a day begins. Times are unsigned
 * Unix seconds, which is why subtractions are guarded against going below zero.
 */
#include "app/places/change_summary.h"

#include <windows.h>

#include <cwchar>
#include <ctime>

#include "core/ui_language.h"
#include "fs/path_forms.h"

namespace quorl {

namespace {

constexpr uint64_t kDaySeconds = 86400;
constexpr uint64_t kJustNowSeconds = 300;
// A last change up to 60 seconds ahead of now is still accepted, and is then labelled as just now.
constexpr uint64_t kAheadTolerance = 60;
constexpr int32_t kTextToday = 1726;
constexpr int32_t kTextLastThreeDays = 1727;
constexpr int32_t kTextLastSevenDays = 1728;
constexpr int32_t kTextJustNow = 1729;
constexpr int32_t kTextYesterday = 1730;
constexpr int32_t kTextDaysAgo = 1731;
// Kinds 0 to 5 use consecutive ids from here, 1732 to 1737, so the order of these texts must
// follow the kind numbers.
constexpr int32_t kTextFirstKind = 1732;
constexpr int32_t kTextSubfoldersIncluded = 1744;
constexpr int32_t kTextAllKinds = 1745;
constexpr wchar_t kDot[] = L" \u00B7 ";

bool LocalParts(uint64_t t, std::tm& out) {
    const std::time_t value = static_cast<std::time_t>(t);
    return localtime_s(&out, &value) == 0;
}

std::wstring LocalDateText(uint64_t t) {
    std::tm parts{};
    if (!LocalParts(t, parts)) return std::wstring();
    wchar_t text[32] = {};
    std::swprintf(text, 32, L"%04u-%02u-%02u %02u:%02u", static_cast<unsigned>(parts.tm_year + 1900),
                  static_cast<unsigned>(parts.tm_mon + 1), static_cast<unsigned>(parts.tm_mday),
                  static_cast<unsigned>(parts.tm_hour), static_cast<unsigned>(parts.tm_min));
    return text;
}

std::wstring AfterLastSeparator(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

}  // namespace

uint64_t UnixNow() {
    const std::time_t now = std::time(nullptr);
    // std::time reports failure as -1, which would become a huge value if cast to unsigned.
    return now < 0 ? 0 : static_cast<uint64_t>(now);
}

uint64_t LocalMidnight(uint64_t t) {
    std::tm parts{};
    if (!LocalParts(t, parts)) return t;
    parts.tm_hour = 0;
    parts.tm_min = 0;
    parts.tm_sec = 0;
    // Lets mktime work out whether daylight saving applied at midnight. Keeping the flag of `t`
    // would give a result an hour off on a day when the clocks change between midnight and `t`.
    parts.tm_isdst = -1;
    const std::time_t midnight = std::mktime(&parts);
    if (midnight < 0) return t;
    return static_cast<uint64_t>(midnight);
}

uint64_t ChangesWindowStart(int32_t window, uint64_t now) {
    if (window == 1) return LocalMidnight(now);
    const uint64_t span = window == 3 ? 3 * kDaySeconds : 7 * kDaySeconds;
    // Windows other than 1 are rolling spans, not calendar days: window 3 reaches back exactly 72
    // hours. A span longer than `now` gives 0 instead of wrapping.
    return now > span ? now - span : 0;
}

int32_t ChangesWindowTextId(int32_t window) {
    if (window == 1) return kTextToday;
    if (window == 3) return kTextLastThreeDays;
    return kTextLastSevenDays;
}

int32_t ChangeKindTextId(int32_t kind) {
    if (kind < 0 || kind > 5) return kTextAllKinds;
    return kTextFirstKind + kind;
}

std::wstring FolderChangeKey(const std::wstring& path) {
    std::wstring key = fs::ToExtendedPath(path);
    // The extended form of a drive root is seven characters and keeps its backslash.
    while (key.size() > 7 && (key.back() == L'\\')) key.pop_back();
    // Windows names normally ignore case, so Work and WORK have to give one key.
    for (wchar_t& c : key) c = static_cast<wchar_t>(towlower(c));
    return key;
}

std::wstring FolderChangeCacheKey(const std::wstring& path, int32_t window, uint64_t now) {
    std::wstring key = FolderChangeKey(path);
    // A Windows path cannot contain a line feed, so the path and the window number stay distinct.
    key += L'\n';
    key += std::to_wstring(window);
    if (window == 1) {
        key += L':';
        key += std::to_wstring(LocalMidnight(now));
    }
    return key;
}

FolderChangeSummary SummarizeFolderChanges(const index::FolderChangeState& state, int32_t window, uint64_t now) {
    FolderChangeSummary summary;
    const uint64_t last = state.last_change;
    // A summary returned early has count 0 and empty texts, which means there is nothing to show.
    if (state.change_count == 0 || state.blocking != 0 || last == 0) return summary;
    if (last < ChangesWindowStart(window, now) || last > now + kAheadTolerance) return summary;
    const uint64_t midnight = LocalMidnight(now);
    summary.count = state.change_count;
    summary.flag = state.flag;
    summary.not_today = last < midnight;
    // The first test also protects the subtraction, which would wrap for a change ahead of now.
    // This case comes before the day cases: a change at 23:58 seen at 00:01 reads as just now
    // although not_today is set.
    if (last > now || now - last < kJustNowSeconds) {
        summary.label = ui::LocalizedString(kTextJustNow);
    } else if (last >= midnight) {
        summary.label = ui::LocalizedString(kTextToday);
    } else if (last >= LocalMidnight(midnight > kDaySeconds / 2 ? midnight - kDaySeconds / 2 : 0)) {
        // Half a day back from midnight lies in yesterday whatever the clock shift of the night.
        summary.label = ui::LocalizedString(kTextYesterday);
    } else {
        uint64_t days = (now - last) / kDaySeconds;
        // Whole 24-hour periods can undercount calendar days: a change on Monday at 20:00 seen on
        // Wednesday at 08:00 is 36 hours old, which divides to 1, yet it lies before yesterday.
        if (days < 2) days = 2;
        wchar_t text[128] = {};
        // The localized text serves as the format string, so it must contain exactly one
        // conversion, for an int.
        std::swprintf(text, 128, ui::LocalizedString(kTextDaysAgo).c_str(), static_cast<int>(days));
        summary.label = text;
    }
    summary.detail = ui::LocalizedString(ChangesWindowTextId(window)) + kDot + ui::LocalizedString(kTextSubfoldersIncluded);
    summary.detail += L'\n';
    summary.detail += LocalDateText(last);
    std::wstring counts;
    for (int32_t kind = 0; kind < 6; ++kind) {
        const uint32_t n = state.kind_counts[kind];
        if (n == 0) continue;
        if (!counts.empty()) counts += kDot;
        counts += ui::LocalizedString(ChangeKindTextId(kind)) + L" " + std::to_wstring(n);
    }
    if (!counts.empty()) summary.detail += L"\n" + counts;
    return summary;
}

fs::DirEntry ChangeRowFromRecord(const index::ChangeRecord& record) {
    fs::DirEntry row;
    // A kind 5 record with a second path is listed under that path, and related_path then holds
    // the same value as path.
    const bool moved_out = record.kind == 5 && !record.second_path.empty();
    const std::wstring& path = moved_out ? record.second_path : record.path;
    row.name = AfterLastSeparator(path);
    row.path = path;
    // FILETIME counts 100-nanosecond units from 1601, and 11644473600 is the number of seconds
    // from then to 1970. Record time 0 therefore becomes 116444736000000000.
    const uint64_t ticks = (record.time + 11644473600ULL) * 10000000ULL;
    row.modified.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
    row.modified.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    row.is_directory = record.is_directory != 0;
    row.attributes = row.is_directory ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    row.missing = record.kind == 2 || record.kind == 5;
    row.note = ui::LocalizedString(ChangeKindTextId(static_cast<int32_t>(record.kind)));
    row.related_path = record.second_path;
    return row;
}

int32_t ChangesWindowFromChoice(int32_t choice) {
    switch (choice) {
        case 1:
            return 1;
        case 2:
            return 3;
        case 3:
            return 7;
        default:
            // Callers need to check for 0 themselves, since ChangesWindowStart would treat it as
            // the seven-day window.
            return 0;
    }
}

int32_t ChangesKindFromChoice(int32_t choice) {
    // -2 marks an invalid choice because -1, from choice 1, already stands for all kinds.
    if (choice < 1 || choice > 7) return -2;
    return choice - 2;
}

}  // namespace quorl
