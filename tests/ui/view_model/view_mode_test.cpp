// View modes by number and by name: the one table that settings and session files share, and what
// each mode shows.

#include "ui/graphics/view_mode.h"

#include <gtest/gtest.h>

#include <string>

namespace quorl::ui {
namespace {

// ParseViewMode has no error result: text it does not know comes back as kDetails. The rows that
// expect kDetails for anything but L"details" are therefore rejections. They pin an exact match
// with no trimming and no prefixes, and case folding limited to ASCII, so the dotted capital I
// (U+0130) does not turn into the i of "tiles".
TEST(ViewModeTest, NamesReadBackAsTheirModes) {
    const struct {
        const char* name;
        std::wstring text;
        ViewMode mode;
    } rows[] = {
        {"first", L"extra-large-icons", ViewMode::kExtraLargeIcons},
        {"large", L"large-icons", ViewMode::kLargeIcons},
        {"medium", L"medium-icons", ViewMode::kMediumIcons},
        {"small", L"small-icons", ViewMode::kSmallIcons},
        {"list", L"list", ViewMode::kList},
        {"details", L"details", ViewMode::kDetails},
        {"tiles", L"tiles", ViewMode::kTiles},
        {"last", L"content", ViewMode::kContent},
        {"letter case is ignored", L"Large-Icons", ViewMode::kLargeIcons},
        {"all capitals", L"TILES", ViewMode::kTiles},
        {"a leading blank is not the name", L" tiles", ViewMode::kDetails},
        {"empty: details", std::wstring(), ViewMode::kDetails},
        {"unknown: details", L"thumbnails", ViewMode::kDetails},
        {"a prefix is not the name", L"large", ViewMode::kDetails},
        {"trailing space is not ignored", L"list ", ViewMode::kDetails},
        {"only A to Z fold", L"T\u0130LES", ViewMode::kDetails},
    };
    for (const auto& row : rows) EXPECT_EQ(ParseViewMode(row.text), row.mode) << row.name;
}

TEST(ViewModeTest, EveryModeHasTheNameThatParsesToItAndOthersAreDetails) {
    for (uint8_t mode = 0; mode < kViewModeCount; ++mode) {
        const ViewMode view = static_cast<ViewMode>(mode);
        EXPECT_EQ(ParseViewMode(ViewModeName(view)), view) << static_cast<int>(mode);
    }
    // 8 is the first number after kContent (7) and 255 the largest byte. ViewModeName has to
    // answer for values outside the enumeration too.
    EXPECT_EQ(ViewModeName(static_cast<ViewMode>(8)), L"details");
    EXPECT_EQ(ViewModeName(static_cast<ViewMode>(255)), L"details");
    // INT32_MIN guards the order of check and narrowing: its low byte is 0, so cutting the value
    // to a byte before the range check would give kExtraLargeIcons instead of kDetails.
    const struct {
        int32_t value;
        ViewMode mode;
    } numbers[] = {{0, ViewMode::kExtraLargeIcons}, {7, ViewMode::kContent}, {8, ViewMode::kDetails},
                   {-1, ViewMode::kDetails},        {255, ViewMode::kDetails}, {INT32_MIN, ViewMode::kDetails}};
    for (const auto& row : numbers) EXPECT_EQ(NormalizeViewMode(row.value), row.mode) << row.value;
    EXPECT_EQ(NormalizeViewModeByte(6), ViewMode::kTiles);
    EXPECT_EQ(NormalizeViewModeByte(9), ViewMode::kDetails);
}

// The three answers are independent of each other: details (5) shows sizes without thumbnails,
// small icons (3) and list (4) show neither. Numbers past the last mode answer false to all three,
// even IsDetailsView, although parsing and normalizing turn them into details. A caller that wants
// the fallback must normalize first.
TEST(ViewModeTest, WhatEachModeShows) {
    const struct {
        uint8_t mode;
        bool details;
        bool thumbnails;
        bool sizes;
    } rows[] = {
        {0, false, true, true},  {1, false, true, true},   {2, false, true, true},   {3, false, false, false},
        {4, false, false, false}, {5, true, false, true},  {6, false, true, true},   {7, false, true, true},
        {8, false, false, false}, {200, false, false, false},
    };
    for (const auto& row : rows) {
        const ViewMode mode = static_cast<ViewMode>(row.mode);
        EXPECT_EQ(IsDetailsView(mode), row.details) << static_cast<int>(row.mode);
        EXPECT_EQ(ViewModeUsesThumbnails(mode), row.thumbnails) << static_cast<int>(row.mode);
        EXPECT_EQ(ViewModeShowsSize(mode), row.sizes) << static_cast<int>(row.mode);
    }
}

}  // namespace
}  // namespace quorl::ui
