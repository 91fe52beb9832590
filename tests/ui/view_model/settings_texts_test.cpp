// Every format text that the settings page model fills has, in each of the three string tables,
// exactly the places the model fills, so that no value is lost and no place stays empty; and the
// texts the model shows exist in all three tables.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "common/fill_text.h"
#include "core/ui_language.h"
#include "tests/ui/view_model/string_table_checks.h"

namespace {

TEST(SettingsTextsTest, EveryFormatHasThePlacesTheModelFills) {
    quorl::ui::InitUiLanguage(GetModuleHandleW(nullptr), L"en-US");
    const struct {
        int32_t id;
        int places;
    } formats[] = {
        {1102, 1}, {1260, 1}, {1284, 1}, {1285, 1}, {1303, 1}, {1359, 2}, {1360, 2}, {1361, 1}, {1362, 2},
        {1363, 2}, {1482, 1}, {1930, 2}, {1993, 3}, {1994, 1},
    };
    for (const auto& format : formats) {
        for (const LANGID table : quorl::ui::kStringTables) {
            const std::wstring text = quorl::ui::LoadResourceString(format.id, table);
            ASSERT_FALSE(text.empty()) << format.id << " in table " << table;
            EXPECT_EQ(quorl::ui::CountFormatPlaces(text), format.places) << format.id << " in table " << table;
            // Filled, no place is left and every value given lands in the text.
            const std::wstring filled = quorl::FillText(text, {L"\u2460", L"\u2461", L"\u2462"}, 256);
            EXPECT_EQ(quorl::ui::CountFormatPlaces(filled), 0) << format.id << " in table " << table;
            for (int value = 0; value < format.places; ++value) {
                EXPECT_NE(filled.find(static_cast<wchar_t>(0x2460 + value)), std::wstring::npos)
                    << format.id << " in table " << table << " value " << value;
            }
        }
    }
}

TEST(SettingsTextsTest, TheModelsTextsExistInEveryTable) {
    const int32_t ids[] = {1000, 1048, 1054, 1222, 1223, 1224, 1279, 1280, 1298, 1300, 1301, 1302, 1304, 1305,
                           1351, 1358, 1364, 1366, 1442, 1446, 1448, 1449, 1450, 1451, 1481, 1483, 1824, 1825,
                           1826, 1920, 1940, 1992, 1995, 1996, 1997, 2402, 2403, 2404, 2405, 2406, 2451, 2488,
                           2518, 2548, 2577};
    quorl::ui::ExpectTextsInEveryTable(ids, quorl::ui::ChineseText::kSamePlaces);
}

}  // namespace
