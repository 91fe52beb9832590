// The identity of a main window without windows: names cleaned and chosen, the path helpers the
// automatic name stands on, the least used colour, the taskbar badge's pixels and the menu's entries.

#include "app/window/window_identity.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/window/app_state.h"
#include "app/panes/location_texts.h"
#include "app/settings/window_name.h"
#include "app/window/window_display_name.h"
#include "common/screen_dc.h"
#include "common/unique_handle.h"
#include "core/ui_language.h"

namespace quorl {
namespace {

// Cuts each UTF-16 unit down to one char, which is enough for the ASCII paths printed in failure
// messages here; other letters would come out garbled, so it is not a conversion to UTF-8.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// The limit is 48 UTF-16 units, not characters, and a cut may not leave half a surrogate pair
// behind. Controls have to be gone before the ends are trimmed: in " \x07 Name \r " a trim done
// first would stop at the control and leave a space at the front once that control was dropped.
TEST(SanitizeWindowNameTest, DropsControlsTrimsSpacesAndCutsAtWholeCharacters) {
    const std::wstring sixty(60, L'n');
    // 47 letters, then a character outside the basic plane whose high half is the 48th unit.
    const std::wstring split = std::wstring(47, L'a') + L"\U0001F600" + L"zz";
    // 46 letters plus a pair fill units 47 and 48 exactly, so the pair survives and only "zz" is
    // lost. With one letter more, as in the string above, the pair straddles the limit and the
    // result is 47 units long.
    const std::wstring whole = std::wstring(46, L'a') + L"\U0001F600" + L"zz";
    // The "Project" input is split after \x7F because a hex escape takes in every hex digit that
    // follows: the "e" and "c" of "ect" would otherwise become part of the character's number.
    struct Row {
        const char* name;
        std::wstring input;
        std::wstring expected;
    } rows[] = {
        {"space, tab and ideographic space trimmed", L" \tMy  work\u3000", L"My  work"},
        {"inner double spaces kept", L"a  b", L"a  b"},
        {"control characters anywhere removed", L"\x01Pro\x1Fj\x7F" L"ect\n", L"Project"},
        {"a control between spaces still trims", L" \x07 Name \r ", L"Name"},
        {"only spaces is empty", L" \t\u3000 ", L""},
        {"empty stays empty", L"", L""},
        {"sixty units keep 48", sixty, std::wstring(48, L'n')},
        {"a high surrogate at 48 goes too", split, std::wstring(47, L'a')},
        {"a whole pair inside 48 stays", whole, std::wstring(46, L'a') + L"\U0001F600"},
        {"letters beyond ASCII kept", L"\u00E9t\u00E9", L"\u00E9t\u00E9"},
    };
    for (const Row& row : rows) EXPECT_EQ(SanitizeWindowName(row.input), row.expected) << row.name;
}

// A folder's weight is the number of locations at or below it, and the deeper folder wins among
// equals. For C:\A\x, C:\A\y and D:\z, C:\A holds two and wins. A folder holding just one of
// several locations names nothing, which is why C:\x with D:\y gives an empty name, while a lone
// location names itself.
TEST(AutoWindowNameTest, NamesTheCommonFolderOrTheOneHoldingTheMostLocations) {
    struct Row {
        const char* name;
        std::vector<std::wstring> paths;
        std::wstring expected;
    } rows[] = {
        {"one shared parent", {L"C:\\A\\B\\x", L"C:\\A\\B\\y"}, L"C:\\A\\B"},
        {"two paths beat one", {L"C:\\A\\x", L"C:\\A\\y", L"D:\\z"}, L"C:\\A"},
        {"no common folder", {L"C:\\x", L"D:\\y"}, L""},
        {"only the root in common", {L"C:\\x", L"C:\\y"}, L""},
        {"both at the same root", {L"D:\\", L"d:"}, L"D:\\"},
        {"one folder names itself", {L"C:\\Work\\Project\\"}, L"C:\\Work\\Project"},
        {"slashes become backslashes", {L"C:/A/x", L"C:\\A\\y"}, L"C:\\A"},
        {"virtual and shell locations left out", {L"quorl:recent", L"::{20D04FE0}", L"", L"C:\\Tools"}, L"C:\\Tools"},
        {"virtual locations only", {L"quorl:starred", L"quorl:recycle"}, L""},
        {"no locations", {}, L""},
        {"a share and its folders", {L"\\\\srv\\share\\a", L"\\\\srv\\share\\b"}, L""},
        {"inside a share", {L"\\\\srv\\share\\a\\x", L"\\\\srv\\share\\a\\y"}, L"\\\\srv\\share\\a"},
        {"a name prefix is no folder", {L"C:\\Work", L"C:\\Workshop"}, L""},
        {"the deeper folder wins a tie", {L"C:\\A\\B\\x", L"C:\\A\\B\\y", L"D:\\P\\x", L"D:\\P\\y"}, L"C:\\A\\B"},
    };
    for (const Row& row : rows) EXPECT_EQ(AutoWindowName(row.paths), row.expected) << row.name;
}

// The three helpers must agree on where a path ends. A drive is a root with or without its
// separator, but a share is one only as \\srv\share: a trailing separator makes IsRootPath answer
// false, so callers have to pass share paths without it.
TEST(WindowPathHelpersTest, RootsContainmentAndParents) {
    struct RootRow {
        const wchar_t* path;
        bool root;
    } roots[] = {
        {L"C:", true},           {L"C:\\", true},         {L"C:/", true},        {L"C:\\x", false},
        {L"\\\\srv\\share", true}, {L"//srv/share", true}, {L"\\\\srv", false},   {L"\\\\srv\\", false},
        {L"\\\\srv\\share\\x", false}, {L"\\\\srv\\share\\", false}, {L"", false}, {L"x", false},
    };
    for (const RootRow& row : roots) EXPECT_EQ(IsRootPath(row.path), row.root) << Narrow(row.path);

    // A folder lies within itself, case does not matter, and a match must end at a separator, or
    // C:\Workshop would count as inside C:\Work. A folder that already ends in a separator, such
    // as C:\, needs no second one after it.
    struct WithinRow {
        const wchar_t* path;
        const wchar_t* folder;
        bool within;
    } within[] = {
        {L"C:\\Work", L"C:\\Work", true},    {L"c:\\work\\a", L"C:\\Work", true}, {L"C:\\Workshop", L"C:\\Work", false},
        {L"C:\\Work", L"C:\\", true},        {L"C:\\Wor", L"C:\\Work", false},    {L"D:\\Work", L"C:\\Work", false},
    };
    for (const WithinRow& row : within) {
        EXPECT_EQ(IsPathWithin(row.path, row.folder), row.within) << Narrow(row.path) << " in " << Narrow(row.folder);
    }

    struct ParentRow {
        const wchar_t* path;
        const wchar_t* parent;
    } parents[] = {
        {L"C:\\A\\B", L"C:\\A"},  {L"C:\\A", L"C:\\"}, {L"C:\\", L""}, {L"\\\\srv\\share\\x", L"\\\\srv\\share"},
        {L"\\\\srv\\share", L""}, {L"name", L""},      {L"\\x", L""},
    };
    for (const ParentRow& row : parents) EXPECT_EQ(ParentFolderPath(row.path), row.parent) << Narrow(row.path);
}

// One window is changed step by step so that a different source of the name wins each time. The
// order matters: windowName beats the other sources, so it stays empty until the last step.
TEST(WindowDisplayNameTest, OwnNameThenCommonFolderThenActiveTabThenProduct) {
    // The titles of program locations are texts of the UI language, which this test must load itself
    // rather than count on an earlier test of its program having loaded them.
    ui::InitUiLanguage(GetModuleHandleW(nullptr), L"en-US");
    const auto owned = std::make_unique<AppState>();
    AppState& state = *owned;
    ASSERT_TRUE(state.tabs.tabs.empty());
    EXPECT_EQ(WindowDisplayName(state), L"Quorl") << "a window without layout tabs";

    app::LayoutTab* first = state.tabs.AddTab(L"C:\\x");
    ASSERT_NE(first, nullptr);
    first->panes[0]->path = L"C:\\x";
    // The pointer to the first tab is used again after this call, so the test relies on AddTab
    // leaving existing tabs at their addresses.
    app::LayoutTab* second = state.tabs.AddTab(L"D:\\y");
    second->panes[0]->path = L"D:\\y";
    // Makes the second tab active, so that a title taken from the first tab by mistake would show.
    state.tabs.active_tab = 1;
    EXPECT_EQ(WindowDisplayName(state), app::LayoutTabTitle(*second)) << "no common folder: the active tab's title";

    // C:\x now holds both locations, itself and the folder below it, so the common folder takes
    // over from the active tab's title.
    second->panes[0]->path = L"C:\\x\\deeper";
    EXPECT_EQ(WindowDisplayName(state), LocationDisplayName(L"C:\\x"));

    // Virtual locations have no folder to share, so the name falls back to the active tab once
    // more.
    first->panes[0]->path = L"quorl:recent";
    second->panes[0]->path = L"quorl:starred";
    EXPECT_EQ(WindowDisplayName(state), app::LayoutTabTitle(*second)) << "virtual locations only";

    state.windowName = L"Taxes";
    EXPECT_EQ(WindowDisplayName(state), L"Taxes");
}

// Only indices 0 to 5 are counted, and the lowest index wins among equal counts. In the last row
// colours 0, 1 and 2 are used twice and 3, 4 and 5 once, so the answer is 3. In the row before it
// only the 0 is valid, which leaves 1 as the first unused colour.
TEST(LeastUsedWindowColorTest, CountsValidIndicesAndPrefersTheLowest) {
    struct Row {
        const char* name;
        std::vector<int32_t> used;
        int32_t expected;
    } rows[] = {
        {"none used", {}, 0},
        {"in opening order", {0, 1}, 2},
        {"all six once", {0, 1, 2, 3, 4, 5}, 0},
        {"a gap after a close", {0, 2, 3}, 1},
        {"out of range ignored", {-1, 6, 99, 0}, 1},
        {"least used, not first free", {0, 0, 1, 1, 2, 3, 4, 5, 2}, 3},
    };
    for (const Row& row : rows) EXPECT_EQ(LeastUsedWindowColor(row.used), row.expected) << row.name;
}

using common::UniqueBitmap;

// The colour image of an icon as 0xAARRGGBB, top row first.
std::vector<uint32_t> IconPixels(HICON icon, int size) {
    // GetIconInfo hands out new bitmaps that the caller must delete, so both are wrapped at once,
    // the mask too although its pixels are not read.
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) return {};
    UniqueBitmap colour(info.hbmColor);
    UniqueBitmap mask(info.hbmMask);
    BITMAPINFO header{};
    header.bmiHeader.biSize = sizeof(header.bmiHeader);
    header.bmiHeader.biWidth = size;
    // A negative height asks for rows from the top down; with a positive one the picture would be
    // upside down and the y of each lookup would be wrong.
    header.bmiHeader.biHeight = -size;
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    header.bmiHeader.biCompression = BI_RGB;
    std::vector<uint32_t> pixels(static_cast<size_t>(size) * static_cast<size_t>(size));
    const common::ScreenDc screen;
    // GetDIBits returns the number of rows copied. A short read gives an empty vector, which the
    // caller notices by its size, instead of pixels left at zero that would pass for transparent
    // ones.
    const int rows =
        GetDIBits(screen.Get(), colour.Get(), 0, static_cast<UINT>(size), pixels.data(), &header, DIB_RGB_COLORS);
    if (rows != size) return {};
    return pixels;
}

// Samples single pixels at two sizes and in two colours, since the shape must scale with the icon.
// At size 16 the centre is (8, 8) and the ring is probed at 1 and 14 on each axis.
TEST(IdentityBadgeTest, ADiscInTheWindowColourInsideAWhiteRingWithClearCorners) {
    for (const int size : {16, 24}) {
        for (const uint32_t colour : {kWindowColors[0], kWindowColors[4]}) {
            common::UniqueIcon icon(CreateIdentityBadgeIcon(colour, size));
            ASSERT_TRUE(icon.IsValid()) << size;
            ICONINFO info{};
            ASSERT_TRUE(GetIconInfo(icon.Get(), &info));
            // These bitmaps belong to the test and not to the icon; wrapping them before the next
            // assertion frees them even when that assertion leaves the test early.
            UniqueBitmap colour_bitmap(info.hbmColor);
            UniqueBitmap mask_bitmap(info.hbmMask);
            BITMAP bitmap{};
            ASSERT_NE(GetObjectW(info.hbmColor, sizeof(bitmap), &bitmap), 0);
            EXPECT_EQ(bitmap.bmWidth, size);
            EXPECT_EQ(bitmap.bmHeight, size);
            EXPECT_TRUE(info.fIcon);

            const std::vector<uint32_t> pixels = IconPixels(icon.Get(), size);
            // Must stop the test on a failed read, because the lookup below indexes the vector
            // without a bounds check.
            ASSERT_EQ(pixels.size(), static_cast<size_t>(size * size)) << size;
            const auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y * size + x)]; };
            const int c = size / 2;
            // The palette values carry no alpha, so full opacity is added before the comparison.
            EXPECT_EQ(at(c, c), 0xFF000000u | colour) << "the centre at " << size;
            // Just inside the outer edge, in the middle of each side: the opaque white ring.
            for (const POINT ring : {POINT{c, 1}, POINT{c, size - 2}, POINT{1, c}, POINT{size - 2, c}}) {
                EXPECT_EQ(at(ring.x, ring.y), 0xFFFFFFFFu) << "ring at " << ring.x << "," << ring.y << " of " << size;
            }
            for (const POINT corner : {POINT{0, 0}, POINT{size - 1, 0}, POINT{0, size - 1}, POINT{size - 1, size - 1}}) {
                EXPECT_EQ(at(corner.x, corner.y) >> 24, 0u) << "corner of " << size;
            }
            // The edge between ring and disc is soft: some pixel blends white with the colour.
            bool blended = false;
            // Looks for an opaque pixel whose red is neither that of white nor that of the disc.
            // Requiring full opacity leaves out the soft outer rim, where the ring fades into the
            // clear corners.
            for (const uint32_t pixel : pixels) {
                const uint32_t red = (pixel >> 16) & 0xFF;
                blended = blended || (pixel >> 24 == 0xFF && red != 0xFF && red != ((colour >> 16) & 0xFF));
            }
            // A colour whose own red is 0xFF mixes with white without changing that channel, so
            // the search could find nothing and such a colour is let through.
            EXPECT_TRUE(blended || ((colour >> 16) & 0xFF) == 0xFF) << size;
        }
    }
    // A size of zero or less gives no icon at all, so callers must be ready for a null handle.
    EXPECT_EQ(CreateIdentityBadgeIcon(kWindowColors[0], 0), nullptr);
    EXPECT_EQ(CreateIdentityBadgeIcon(kWindowColors[0], -16), nullptr);
}

TEST(WindowIdentityMenuItemsTest, SixSwatchesThenTheAutomaticNameAndTheOverview) {
    const std::vector<ui::FluentMenuItem> items = BuildWindowIdentityMenuItems(3, false);
    ASSERT_EQ(items.size(), 3u);
    const ui::FluentMenuItem& swatches = items[0];
    EXPECT_TRUE(swatches.separatorAfter);
    ASSERT_EQ(swatches.buttons.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        const ui::FluentMenuButton& button = swatches.buttons[i];
        // Swatch ids run from 10 to 15, clear of the ids 1 and 2 of the entries below, so a chosen
        // id minus 10 is the colour's index.
        EXPECT_EQ(button.id, static_cast<int32_t>(10 + i));
        EXPECT_EQ(button.selected, i == 3) << i;
        // Palette bytes become fractions of 255, with red taken from bits 16 to 23 and blue from
        // the lowest eight.
        EXPECT_FLOAT_EQ(button.color.r, static_cast<float>((kWindowColors[i] >> 16) & 0xFF) / 255.0f) << i;
        EXPECT_FLOAT_EQ(button.color.b, static_cast<float>(kWindowColors[i] & 0xFF) / 255.0f) << i;
        EXPECT_FLOAT_EQ(button.color.a, 1.0f);
    }
    EXPECT_EQ(items[1].id, 1u);
    EXPECT_FALSE(items[1].enabled) << "no name of its own to drop";
    EXPECT_EQ(items[1].icon, L"\uE72C");
    EXPECT_EQ(items[2].id, 2u);
    EXPECT_EQ(items[2].detail, L"Ctrl+Shift+O");
    EXPECT_EQ(items[2].icon, L"\uE8A9");

    // The second argument tells whether the window has a name of its own; only then can the
    // automatic name be chosen, as there is something to give up.
    EXPECT_TRUE(BuildWindowIdentityMenuItems(-1, true)[1].enabled);
    for (const ui::FluentMenuButton& button : BuildWindowIdentityMenuItems(-1, true)[0].buttons) {
        EXPECT_FALSE(button.selected) << "a window without a colour checks none";
    }
}

}  // namespace
}  // namespace quorl
