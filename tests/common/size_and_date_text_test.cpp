// File times as the rows, the details and the conflict window show them.

#include "common/size_and_date_text.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cwctype>
#include <string>

namespace quorl {
namespace {

// Whether the text reads "YYYY-MM-DD hh:mm".
bool IsDateAndMinute(const std::wstring& text) {
    if (text.size() != 16) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t expected = i == 4 || i == 7 ? L'-' : i == 10 ? L' ' : i == 13 ? L':' : 0;
        if (expected != 0 ? text[i] != expected : !std::iswdigit(text[i])) return false;
    }
    return true;
}

TEST(SizeAndDateTextTest, AFileTimeReadsAsLocalDateAndMinuteOrTheFallback) {
    // 2022-07-01 12:00:00 UTC: no time zone moves it out of its month.
    const uint64_t midYear = 133011504000000000ULL;
    const std::wstring text = FormatLocalFileTime(midYear, L"Unknown");
    EXPECT_TRUE(IsDateAndMinute(text)) << std::string(text.begin(), text.end());
    EXPECT_EQ(text.substr(0, 8), L"2022-07-");

    const struct {
        const char* name;
        uint64_t time;
    } unreadable[] = {
        {"zero", 0},
        {"beyond what the system converts", 0xFFFFFFFFFFFFFFFFULL},
        {"the sign bit set", 0x8000000000000000ULL},
    };
    for (const auto& c : unreadable) EXPECT_EQ(FormatLocalFileTime(c.time, L"Unknown"), L"Unknown") << c.name;
    EXPECT_TRUE(FormatLocalFileTime(0, std::wstring()).empty()) << "an empty fallback stays empty";
}

}  // namespace
}  // namespace quorl
