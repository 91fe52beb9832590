// View modes by number and by name: the one table that settings and session files share.

#include "ui/view_mode.h"

#include <gtest/gtest.h>

#include <string>

namespace quorl::ui {
namespace {

// Checks the mapping between the view modes 0 to 7 and their names in both directions, with
// details (5) as the answer to whatever lies outside it. Names must match in full, and only the
// letters A to Z ignore case: U+0130 becomes an i under Turkish casing rules, yet must not make
// the text match "tiles".
TEST(ViewModeTest, NamesReadBackAsTheirModes) {
    const struct {
        const char* name;
        std::wstring text;
        uint8_t mode;
    } rows[] = {
        {"first", L"extra-large-icons", 0},
        {"large", L"large-icons", 1},
        {"medium", L"medium-icons", 2},
        {"small", L"small-icons", 3},
        {"list", L"list", 4},
        {"details", L"details", 5},
        {"tiles", L"tiles", 6},
        {"last", L"content", 7},
        {"letter case is ignored", L"Large-Icons", 1},
        {"all capitals", L"TILES", 6},
        {"empty: details", std::wstring(), 5},
        {"unknown: details", L"thumbnails", 5},
        {"a prefix is not the name", L"large", 5},
        {"trailing space is not ignored", L"list ", 5},
        {"only A to Z fold", L"T\u0130LES", 5},
    };
    for (const auto& row : rows) EXPECT_EQ(ParseViewMode(row.text), row.mode) << row.name;
}

TEST(ViewModeTest, EveryModeHasTheNameThatParsesToItAndOthersAreDetails) {
    for (uint8_t mode = 0; mode < kViewModeCount; ++mode) {
        EXPECT_EQ(ParseViewMode(ViewModeName(mode)), mode) << static_cast<int>(mode);
    }
    EXPECT_EQ(ViewModeName(8), L"details");
    EXPECT_EQ(ViewModeName(255), L"details");
    const struct {
        int32_t value;
        uint8_t mode;
    } numbers[] = {{0, 0}, {7, 7}, {8, 5}, {-1, 5}, {255, 5}, {INT32_MIN, 5}};
    // The range check has to come before any narrowing to a byte: the low byte of INT32_MIN is 0,
    // which would pass as mode 0 instead of giving 5.
    for (const auto& row : numbers) EXPECT_EQ(NormalizeViewMode(row.value), row.mode) << row.value;
    EXPECT_EQ(NormalizeViewModeByte(6), 6);
    EXPECT_EQ(NormalizeViewModeByte(9), 5);
}

}  // namespace
}  // namespace quorl::ui
