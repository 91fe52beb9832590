#include "common/size_and_date_text.h"

#include <windows.h>

#include <cstdio>
#include <iterator>

// Sizes are printed by mingw's own printf, not by whichever C runtime the system provides: the
// runtimes round "%.1f" of an exact half differently, and a size must read the same under Wine as
// on Windows.
#if !defined(__USE_MINGW_ANSI_STDIO) || !__USE_MINGW_ANSI_STDIO
#error "byte sizes need mingw's printf (__USE_MINGW_ANSI_STDIO)"
#endif

namespace quorl {

std::wstring FormatLocalFileTime(uint64_t file_time, const std::wstring& fallback) {
    if (file_time == 0) return fallback;
    FILETIME utc{static_cast<DWORD>(file_time), static_cast<DWORD>(file_time >> 32)};
    FILETIME local{};
    SYSTEMTIME time{};
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &time)) return fallback;
    wchar_t text[32] = {};
    std::swprintf(text, std::size(text), L"%04u-%02u-%02u %02u:%02u", static_cast<unsigned>(time.wYear),
                  static_cast<unsigned>(time.wMonth), static_cast<unsigned>(time.wDay),
                  static_cast<unsigned>(time.wHour), static_cast<unsigned>(time.wMinute));
    return text;
}

std::wstring FormatByteSize(uint64_t bytes, bool empty_for_zero, int32_t style) {
    if (empty_for_zero && bytes == 0) return {};
    static constexpr const char* kSpacedUnits[] = {"B", "KB", "MB", "GB", "TB"};
    static constexpr const char* kCompactUnits[] = {"B", "K", "M", "G", "TB"};
    double x = static_cast<double>(bytes);
    int unit = 0;
    while (x >= 1024.0 && unit < 4) {
        x /= 1024.0;
        ++unit;
    }
    char buffer[64];
    const unsigned long long count = bytes;
    if (style == kByteSizeCompact) {
        if (unit == 0) {
            std::snprintf(buffer, sizeof buffer, "%lluB", count);
        } else {
            std::snprintf(buffer, sizeof buffer, x >= 10.0 ? "%.0f%s" : "%.1f%s", x, kCompactUnits[unit]);
        }
    } else if (unit == 0) {
        std::snprintf(buffer, sizeof buffer, "%llu %s", count, kSpacedUnits[0]);
    } else {
        std::snprintf(buffer, sizeof buffer, "%.1f %s", x, kSpacedUnits[unit]);
    }
    // The text is ASCII, so each byte is one unit.
    std::wstring text;
    for (const char* c = buffer; *c != '\0'; ++c) text += static_cast<wchar_t>(static_cast<unsigned char>(*c));
    return text;
}

}  // namespace quorl
