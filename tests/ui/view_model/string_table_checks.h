#pragma once

// Checks of the texts in this program's three string tables (English, simplified and traditional
// Chinese): that each text is in every table, and, as a caller asks, that the Chinese tables
// translate it or keep its format places.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/ui_language.h"

namespace quorl::ui {

inline constexpr LANGID kStringTables[] = {kLangIdEnUs, kLangIdZhCn, kLangIdZhTw};

// The places of a format text, as the bounded formatter reads them.
inline int CountFormatPlaces(std::wstring_view format) {
    int places = 0;
    for (size_t i = 0; i + 1 < format.size(); ++i) {
        if (format[i] != L'%') continue;
        if (format[i + 1] == L'%') {
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (end < format.size() && std::wstring_view(L"-+ #0123456789.*hlLzjtIqw").find(format[end]) != std::wstring_view::npos) {
            ++end;
        }
        if (end < format.size() && std::wstring_view(L"diouxXsScCfFeEgGaAp").find(format[end]) != std::wstring_view::npos) {
            ++places;
            i = end;
        }
    }
    return places;
}

// What ExpectTextsInEveryTable checks of each Chinese text besides its being there.
enum class ChineseText {
    kPresent,     // only that it is there
    kTranslated,  // that it differs from the English text
    kSamePlaces,  // that it has as many format places as the English text
};

// Every text `ids` names is in every table, and each Chinese text is as `check` asks.
inline void ExpectTextsInEveryTable(std::span<const int32_t> ids, ChineseText check) {
    for (const int32_t id : ids) {
        const std::wstring english = LoadResourceString(id, kLangIdEnUs);
        EXPECT_FALSE(english.empty()) << id << " in table " << kLangIdEnUs;
        for (const LANGID table : {kLangIdZhCn, kLangIdZhTw}) {
            const std::wstring text = LoadResourceString(id, table);
            EXPECT_FALSE(text.empty()) << id << " in table " << table;
            if (check == ChineseText::kTranslated) {
                EXPECT_NE(text, english) << id << " in table " << table;
            }
            if (check == ChineseText::kSamePlaces) {
                EXPECT_EQ(CountFormatPlaces(text), CountFormatPlaces(english)) << id << " in table " << table;
            }
        }
    }
}

}  // namespace quorl::ui
