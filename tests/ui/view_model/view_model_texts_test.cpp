// The status hint and the small texts of the window view model, and the string tables' formats.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cwctype>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/window/app_state.h"
#include "app/panes/location_texts.h"
#include "app/panes/window_tabs.h"
#include "core/ui_language.h"
#include "fs/dir_entry.h"
#include "tests/app/pane_test_support.h"
#include "ui/view_model/builder/window_state_texts.h"
#include "ui/view_model/hit_result.h"
#include "ui/view_model/view_model_texts.h"

namespace {

using quorl::ui::ElementId;

// Looks the text up at the moment of the call, so the result follows the UI language set at that
// time.
const std::wstring& T(int32_t id) { return quorl::ui::LocalizedString(id); }

// The UI language outlives a single test, so the fixture sets the strings up before each one and
// puts en-US back after it. A test may switch languages and simply leave it that way.
class EnglishTexts : public ::testing::Test {
protected:
    void SetUp() override { quorl::test::UseTestStrings(); }
    void TearDown() override { quorl::ui::SetUiLanguage(L"en-US"); }
};

// The rows sit on both sides of a group boundary (999 and 1,000) and end with the largest 64-bit
// value, which needs 20 digits and 6 commas. A buffer or a signed conversion that is too small
// shows up there.
TEST(FormatCount, GroupsDigitsByThree) {
    const struct {
        uint64_t value;
        const wchar_t* text;
    } cases[] = {
        {0, L"0"},
        {7, L"7"},
        {100, L"100"},
        {999, L"999"},
        {1000, L"1,000"},
        {65536, L"65,536"},
        {999999, L"999,999"},
        {1234567, L"1,234,567"},
        {std::numeric_limits<uint64_t>::max(), L"18,446,744,073,709,551,615"},
    };
    for (const auto& c : cases) EXPECT_EQ(quorl::FormatCount(c.value), c.text) << c.value;
}

// Bits without a name in the list are left out: 0x21 is read-only (0x1) plus archive (0x20) and
// gives "Read-only" alone. "Normal" stands in when no named bit remains, so 0x880 gives just
// "Compressed" although it contains 0x80. The order is fixed and not numeric: encrypted (0x4000)
// comes before reparse point (0x400).
TEST_F(EnglishTexts, AttributesNameTheSetOnesInOrder) {
    const struct {
        uint32_t attributes;
        const wchar_t* text;
    } cases[] = {
        {0x21, L"Read-only"},
        {0x880, L"Compressed"},
        {0, L"Normal"},
        {0x80, L"Normal"},
        {0x7, L"Read-only, Hidden, System"},
        {0x4C07, L"Read-only, Hidden, System, Compressed, Encrypted, Reparse point"},
        {0x4400, L"Encrypted, Reparse point"},
    };
    for (const auto& c : cases) EXPECT_EQ(quorl::AttributesText(c.attributes), c.text) << std::hex << c.attributes;
}

TEST_F(EnglishTexts, ChineseAttributesJoinWithTheEnumerationComma) {
    quorl::ui::SetUiLanguage(L"zh-CN");
    // Checked twice on purpose: against the table's own entries, which pins the separator, and
    // against the literal words below, which pins the entries themselves.
    EXPECT_EQ(quorl::AttributesText(0x7), T(1559) + L"\u3001" + T(1560) + L"\u3001" + T(1561));
    EXPECT_EQ(quorl::AttributesText(0x7), L"只读、隐藏、系统");
    EXPECT_EQ(quorl::AttributesText(0), L"普通");
    EXPECT_EQ(quorl::LinkKindText(quorl::kLinkJunction), L"目录联接");
}

// A tag counts only together with the reparse attribute 0x400; the rows with attributes 0 carry
// valid link tags and still give kLinkNone. Other bits do not disturb it: 0x410 is a directory
// with the reparse attribute. A reparse point with some other tag is no link either.
TEST_F(EnglishTexts, LinkKindsNeedTheReparseAttribute) {
    const struct {
        uint32_t attributes;
        uint32_t tag;
        int32_t kind;
    } cases[] = {
        {0x400, 0xA0000003, quorl::kLinkJunction},
        {0x410, 0xA000000C, quorl::kLinkSymbolic},
        {0, 0xA000000C, quorl::kLinkNone},
        {0, 0xA0000003, quorl::kLinkNone},
        {0x400, 0x80000017, quorl::kLinkNone},
        {0x400, 0, quorl::kLinkNone},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quorl::LinkKindOf(c.attributes, c.tag), c.kind) << std::hex << c.attributes << " " << c.tag;
    }
    EXPECT_EQ(quorl::LinkKindText(quorl::kLinkSymbolic), L"Symbolic link");
    EXPECT_EQ(quorl::LinkKindText(quorl::kLinkJunction), L"Junction");
    EXPECT_EQ(quorl::LinkKindText(quorl::kLinkNone), L"");
    // A kind outside the known ones gives an empty text, the same as kLinkNone.
    EXPECT_EQ(quorl::LinkKindText(3), L"");
}

// The dot is part of the ending, so "lnk" and "aurl" do not count, while ".Lnk" counts with
// nothing before the dot. Letter case is ignored.
TEST(IsShortcutFileName, EndsInLnkOrUrl) {
    const struct {
        const wchar_t* name;
        bool shortcut;
    } cases[] = {
        {L"a.lnk", true}, {L"Site.URL", true}, {L".Lnk", true}, {L"lnk", false},       {L"a.lnkx", false},
        {L"a.txt", false}, {L"", false},       {L"aurl", false}, {L"x.uRl", true},     {L"a.ln", false},
    };
    for (const auto& c : cases) EXPECT_EQ(quorl::IsShortcutFileName(c.name), c.shortcut) << c.name;
}

// Each call allocates its own vector, so panes and tabs filled through it share no rows.
quorl::app::ListingSnapshot Listing(std::initializer_list<quorl::fs::DirEntry> entries) {
    return std::make_shared<std::vector<quorl::fs::DirEntry>>(entries);
}

// An empty path, the default, means the entry does not know its own location, and the path has to
// be built from the tab's folder and the name.
quorl::fs::DirEntry Entry(const wchar_t* name, bool folder = false, const wchar_t* path = L"") {
    quorl::fs::DirEntry entry;
    entry.name = name;
    entry.is_directory = folder;
    entry.path = path;
    return entry;
}

// An entry's own path wins over the folder, in a search as well as in C:\. Otherwise folder and
// name are joined, with no second separator after "C:\" and with a device prefix kept. The result
// is empty when there is nothing to join to (a virtual location or an empty folder) or when the
// row is outside the listing on either side.
TEST(TabRowPath, JoinsFolderAndNameWithOneSeparator) {
    const struct {
        const wchar_t* folder;
        quorl::fs::DirEntry entry;
        int32_t row;
        const wchar_t* path;
    } cases[] = {
        {L"C:\\", Entry(L"a.txt"), 0, L"C:\\a.txt"},
        {L"D:\\x", Entry(L"a.txt"), 0, L"D:\\x\\a.txt"},
        {L"\\\\?\\D:\\x", Entry(L"a.txt"), 0, L"\\\\?\\D:\\x\\a.txt"},
        {L"quorl:recent", Entry(L"a.txt"), 0, L""},
        {L"quorl:search:abc", Entry(L"a.txt", false, L"E:\\found\\a.txt"), 0, L"E:\\found\\a.txt"},
        {L"C:\\", Entry(L"a.txt", false, L"F:\\own\\a.txt"), 0, L"F:\\own\\a.txt"},
        {L"C:\\", Entry(L"a.txt"), 1, L""},
        {L"C:\\", Entry(L"a.txt"), -1, L""},
        {L"", Entry(L"a.txt"), 0, L""},
    };
    for (const auto& c : cases) {
        quorl::app::Tab tab;
        tab.path = c.folder;
        tab.listing = Listing({c.entry});
        EXPECT_EQ(quorl::TabRowPath(tab, c.row), c.path) << c.folder << " row " << c.row;
    }
    // A tab whose listing was not set must give an empty path even for row 0.
    quorl::app::Tab no_listing;
    no_listing.path = L"C:\\";
    EXPECT_EQ(quorl::TabRowPath(no_listing, 0), L"");
}

// Checks each code from 0 to 200 in both directions, so adding an element to the silent ones or
// dropping one fails here until this set is changed too.
TEST(ShowsTooltipInStatusBar, FalseExactlyForTheElementsThatNameThemselves) {
    const std::set<int32_t> silent = {0, 1, 30, 49, 55, 61, 63, 65, 72, 99, 100, 155};
    for (int32_t code = 0; code <= 200; ++code) {
        EXPECT_EQ(quorl::ShowsTooltipInStatusBar(static_cast<ElementId>(code)), silent.count(code) == 0) << code;
    }
}

// These kinds are the numbers StatusHintText hands back through its second parameter. 0 means a
// hint without an action, and numbers outside 1 to 8 have no label either.
TEST_F(EnglishTexts, HintActionLabels) {
    const struct {
        int32_t kind;
        const wchar_t* label;
    } cases[] = {
        {0, L""},
        {1, L"Add to tray"},
        {2, L"Compare"},
        {3, L"Differences only"},
        {4, L"Show all"},
        {5, L"Advanced search"},
        {6, L"All shortcuts"},
        {7, L"Open location"},
        {8, L"Search subfolders"},
        {9, L""},
        {-1, L""},
    };
    for (const auto& c : cases) EXPECT_EQ(quorl::StatusHintActionLabel(c.kind), c.label) << c.kind;
}

// A window with one layout tab of the given panes, the first active.
class StatusHint : public EnglishTexts {
protected:
    // Every pane gets the same three rows: 0 is a folder, 1 and 2 are files. The tests below pick
    // rows by these indexes, so changing the order here changes which hint they should expect.
    std::vector<quorl::app::Pane*> Panes(std::initializer_list<std::wstring> locations) {
        std::vector<quorl::app::Pane*> panes = quorl::test::AddLayoutTab(state_, locations);
        // Takes the last tab as the one just added, which matters when a test already holds other
        // tabs.
        quorl::app::LayoutTab& tab = *state_.tabs.tabs.back();
        tab.layout_kind = panes.size() >= 2 ? 1 : 0;
        tab.SyncLayout();
        state_.activePane = panes.front();
        for (quorl::app::Pane* pane : panes) {
            pane->listing = Listing({Entry(L"dir", true), Entry(L"a.txt"), Entry(L"b.txt")});
            // Tests that later move a pane assign path alone and leave listing_path on the first
            // location; the hints they expect follow path.
            pane->listing_path = pane->path;
        }
        return panes;
    }

    std::wstring Hint(int32_t expected_kind, const char* name) {
        // Starts at a value that no test expects, so a path through StatusHintText that forgets to
        // set the kind fails. StatusHintKind must then report the same kind for the same state,
        // since the two have to agree on which action the hint offers.
        int32_t kind = -1;
        std::wstring text = quorl::StatusHintText(state_, kind);
        EXPECT_EQ(kind, expected_kind) << name;
        EXPECT_EQ(quorl::StatusHintKind(state_), kind) << name;
        return text;
    }

    // Adds to the selection without clearing it first. The caret goes to the first row given, and
    // an empty list leaves it where it was.
    static void Select(quorl::app::Pane& pane, std::initializer_list<int32_t> rows) {
        for (const int32_t row : rows) pane.selected_rows.insert(row);
        if (rows.size() > 0) pane.caret = *rows.begin();
    }

    // GoogleTest builds a new fixture for each test, so each starts without tabs. Within a test
    // the state is kept, and later checks build on what earlier ones set.
    quorl::AppState state_;
};

TEST_F(StatusHint, NoPaneNoHint) { EXPECT_EQ(Hint(0, "no pane"), L""); }

// The settings page is decided before show_hints is looked at. Once the same pane shows a real
// folder, the switch silences even the omnibar's hint, which otherwise ranks high.
TEST_F(StatusHint, SettingsAlwaysShowAndHintsOffSilenceTheRest) {
    quorl::app::Pane* pane = Panes({L"quorl:settings"}).front();
    state_.settings.show_hints = false;
    EXPECT_EQ(Hint(0, "settings, hints off"), T(1000));
    pane->path = L"C:\\x";
    state_.omnibar.searching = true;
    EXPECT_EQ(Hint(0, "omnibar edited, hints off"), L"");
}

// The selection and the omnibar are both set to show that a drag outranks them. dragOutFromTray
// picks the other text while dragOutActive stays on.
TEST_F(StatusHint, DragsTellHowTheyTransfer) {
    quorl::app::Pane* pane = Panes({L"C:\\x"}).front();
    Select(*pane, {1, 2});
    state_.omnibar.searching = true;
    state_.dragOutActive = true;
    EXPECT_EQ(Hint(0, "drag of rows"), T(2187));
    // Comparing with T alone would pass for any text under that id, so one phrase is pinned as
    // well.
    EXPECT_NE(T(2187).find(L"Ctrl copy"), std::wstring::npos);
    state_.dragOutFromTray = true;
    EXPECT_EQ(Hint(0, "drag from the tray"), T(2245));
}

// The hint is put together from four parts. The second and the last vary: the second offers a
// content search or a search everywhere, and the last points to the history or, when the pane
// already shows a search, to its results. The hovered tray card shows that the omnibar ranks above
// the tray.
TEST_F(StatusHint, OmnibarListsItsKeys) {
    quorl::app::Pane* pane = Panes({L"C:\\x"}).front();
    state_.omnibar.searching = true;
    state_.hover.element = ElementId::TrayCard;
    EXPECT_EQ(Hint(5, "everywhere, names"),
              L"Enter search  \u00B7  Alt+Enter search contents  \u00B7  Tab scope  \u00B7  \u2193 history");
    state_.omnibar.scopeIsCurrentFolder = true;
    state_.omnibar.contentSearch = true;
    pane->path = L"quorl:search:report";
    EXPECT_EQ(Hint(5, "this folder, contents, in a search"),
              L"Enter search  \u00B7  Shift+Enter search everywhere  \u00B7  Tab scope  \u00B7  \u2193 go to results");
}

// Two rows stay selected throughout, so the loop proves that hovering these elements beats the
// selection, and TrayClear at the end proves that other tray elements fall through to it.
TEST_F(StatusHint, TrayElementsGiveTheTrayHint) {
    quorl::app::Pane* pane = Panes({L"C:\\x"}).front();
    Select(*pane, {1, 2});
    for (const ElementId element : {ElementId::TrayCardRemove, ElementId::TrayCard, ElementId::TrayCardMode,
                                    ElementId::TrayPrevious, ElementId::TrayNext}) {
        state_.hover.element = element;
        EXPECT_EQ(Hint(0, "tray card"), T(2253)) << static_cast<int>(element);
        // Checks something for TrayCard alone: its tooltip must stay out of the status bar. For
        // the other elements the left side is already false.
        EXPECT_FALSE(element == ElementId::TrayCard && quorl::ShowsTooltipInStatusBar(element));
    }
    state_.hover.element = ElementId::TrayDestination;
    EXPECT_EQ(Hint(0, "destination"), T(2254));
    state_.hover.element = ElementId::TrayClear;
    EXPECT_EQ(Hint(1, "other tray element: the selection's hint"), T(2185));
}

// The two selected rows would give kind 1 by themselves; both the recycle bin and the comparison
// rank above them. The comparison keeps one text for both states and changes the action: kind 3
// ("Differences only") while all rows show, kind 4 ("Show all") once they are filtered.
TEST_F(StatusHint, RecycleBinAndCompare) {
    quorl::app::Pane* pane = Panes({L"quorl:recycle"}).front();
    Select(*pane, {1, 2});
    EXPECT_EQ(Hint(0, "recycle bin"), T(1431));
    pane->path = L"C:\\x";
    quorl::app::LayoutTab& tab = *state_.tabs.tabs.back();
    tab.compare_folders = true;
    EXPECT_EQ(Hint(3, "compare, all rows"), T(2190));
    tab.compare_only_differences = true;
    EXPECT_EQ(Hint(4, "compare, differences only"), T(2190));
}

// The rows also fix the ranking. Two selected rows beat an offline pane, but an offline pane beats
// a single selected row. With one row, the row's type decides: row 0 is the folder, row 1 a file.
// In a search the same file offers its location instead.
TEST_F(StatusHint, BySelection) {
    const struct {
        const char* name;
        const wchar_t* location;
        std::vector<int32_t> rows;
        bool offline;
        int32_t kind;
        int32_t id;
    } cases[] = {
        {"two rows", L"C:\\x", {1, 2}, false, 1, 2185},
        {"two rows read-only", L"\\\\srv\\share", {1, 2}, true, 1, 2185},
        {"read-only", L"\\\\srv\\share", {}, true, 0, 2195},
        {"read-only, one row", L"\\\\srv\\share", {0}, true, 0, 2195},
        {"a folder", L"C:\\x", {0}, false, 0, 2184},
        {"a file", L"C:\\x", {1}, false, 0, 1430},
        {"a search result", L"quorl:search:a", {1}, false, 7, 2239},
        {"a search, nothing selected", L"quorl:search:a", {}, false, 5, 2193},
        {"one pane, nothing selected", L"C:\\x", {}, false, 6, 1429},
    };
    for (const auto& c : cases) {
        // Leaves activePane on the pane of the previous case until Panes sets it again, so no hint
        // may be asked for between these two lines.
        state_.tabs.tabs.clear();
        quorl::app::Pane* pane = Panes({c.location}).front();
        pane->offline = c.offline;
        for (const int32_t row : c.rows) pane->selected_rows.insert(row);
        // The caret is set just for cases with rows, because front() on an empty vector is
        // undefined.
        if (!c.rows.empty()) pane->caret = c.rows.front();
        EXPECT_EQ(Hint(c.kind, c.name), T(c.id)) << c.name;
    }
}

// Nothing is selected, so the second pane makes the difference: one pane in the same state gives
// kind 6 and text 1429.
TEST_F(StatusHint, TwoPanesOfferTheComparison) {
    Panes({L"C:\\x", L"D:\\y"});
    EXPECT_EQ(Hint(2, "two panes"), T(2188));
}

// The text is the same in a real folder and a virtual location, but searching subfolders (kind 8)
// needs a real folder, so the virtual one gets no action.
TEST_F(StatusHint, FilterTextAndTheFilterBox) {
    quorl::app::Pane* pane = Panes({L"C:\\x"}).front();
    pane->filter_text = L"a";
    EXPECT_EQ(Hint(8, "filtered real folder"), T(2241));
    pane->path = L"quorl:recent";
    EXPECT_EQ(Hint(0, "filtered virtual location"), T(2241));
    pane->path = L"C:\\x";
    state_.filterEdit.open = true;
    // filter_text is still L"a" here; a box reopened on an existing filter nevertheless goes back
    // to the plain hint of an idle pane.
    state_.filterEdit.reopened = true;
    EXPECT_EQ(Hint(6, "box reopened on the filter"), T(1429));
    state_.filterEdit.reopened = false;
    Select(*pane, {1, 2});
    EXPECT_EQ(Hint(8, "box open for a new filter beats the selection"), T(2241));
}

// Uses a real EDIT control. As a popup it needs no parent window, and without WS_VISIBLE it does
// not appear. The text is read when a row is being renamed and the box exists; each missing
// condition gives an empty string.
TEST(RenameEditText, ReadsTheBoxWhileARowIsRenamed) {
    quorl::AppState state;
    const HWND edit = CreateWindowExW(0, L"EDIT", L"new name.txt", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(edit, nullptr);
    state.rename.edit = edit;
    EXPECT_EQ(quorl::RenameEditText(state), L"") << "no row is renamed";
    state.rename.row = 3;
    EXPECT_EQ(quorl::RenameEditText(state), L"new name.txt");
    SetWindowTextW(edit, L"");
    EXPECT_EQ(quorl::RenameEditText(state), L"") << "empty box";
    // state.rename.edit keeps the old handle value after this, which is the point: RenameEditText
    // has to cope with a handle whose window is gone. The SetWindowTextW that follows fails for
    // the same reason.
    DestroyWindow(edit);
    SetWindowTextW(edit, L"gone");
    EXPECT_EQ(quorl::RenameEditText(state), L"") << "destroyed box";
}

// The UNC form needs more than cutting the prefix: the two leading backslashes of "\\srv" have to
// be put back. Paths without a prefix pass unchanged.
TEST(PlainPathText, DropsDevicePrefixes) {
    EXPECT_EQ(quorl::PlainPathText(L"\\\\?\\C:\\x"), L"C:\\x");
    EXPECT_EQ(quorl::PlainPathText(L"\\\\?\\UNC\\srv\\share"), L"\\\\srv\\share");
    EXPECT_EQ(quorl::PlainPathText(L"D:\\y"), L"D:\\y");
}

// FillText with up to six values from a vector.
std::wstring Fill(const std::wstring& format, const std::vector<std::wstring>& values, size_t capacity) {
    // The views point into values, which outlives each call below. Padding to six makes v[0] to
    // v[5] valid for every case.
    std::vector<std::wstring_view> v(values.begin(), values.end());
    v.resize(6);
    // The length of a braced list is fixed at compile time, so each count needs its own call. More
    // than six values would be cut to six.
    switch (values.size()) {
        case 0: return quorl::FillText(format, {}, capacity);
        case 1: return quorl::FillText(format, {v[0]}, capacity);
        case 2: return quorl::FillText(format, {v[0], v[1]}, capacity);
        case 3: return quorl::FillText(format, {v[0], v[1], v[2]}, capacity);
        case 4: return quorl::FillText(format, {v[0], v[1], v[2], v[3]}, capacity);
        case 5: return quorl::FillText(format, {v[0], v[1], v[2], v[3], v[4]}, capacity);
        default: return quorl::FillText(format, {v[0], v[1], v[2], v[3], v[4], v[5]}, capacity);
    }
}

// Capacity counts the terminator as a C buffer does, so 4 leaves room for "abc"; 0 sets no limit.
// The emoji takes two UTF-16 units: with capacity 4 just one of them would fit, so both are
// dropped and "ab" remains, while 5 holds the whole text. A place without a value becomes empty,
// and a lone percent sign at the end stays.
TEST(FillText, ReadsEveryPlaceTheWindowsWay) {
    const struct {
        const wchar_t* format;
        std::vector<std::wstring> values;
        size_t capacity;
        const wchar_t* text;
    } cases[] = {
        {L"%s selected", {L"3"}, 64, L"3 selected"},
        {L"%llu files, %llu folders", {L"12", L"3"}, 96, L"12 files, 3 folders"},
        {L"Downloading update %d%% \u00B7 %.1f / %.1f MiB", {L"37", L"3.0", L"8.0"}, 256,
         L"Downloading update 37% \u00B7 3.0 / 8.0 MiB"},
        {L"%zu items, %lu code, %I64u bytes", {L"1", L"2", L"3"}, 0, L"1 items, 2 code, 3 bytes"},
        {L"Quorl %s is available", {}, 160, L"Quorl  is available"},
        {L"100%% sure", {L"x"}, 0, L"100% sure"},
        {L"50%", {}, 0, L"50%"},
        {L"% s is a place too", {L"x"}, 0, L"x is a place too"},
        {L"%s", {L"abcdef"}, 4, L"abc"},
        {L"%s", {L"ab\U0001F600"}, 4, L"ab"},
        {L"%s", {L"ab\U0001F600"}, 5, L"ab\U0001F600"},
    };
    for (const auto& c : cases) {
        const std::wstring text = Fill(c.format, c.values, c.capacity);
        EXPECT_EQ(text, c.text) << c.format;
    }
}

// The places of a format text in order, as printf would see them ("%%" is none).
std::vector<std::wstring> Places(const std::wstring& format) {
    std::vector<std::wstring> places;
    for (size_t i = 0; i + 1 < format.size(); ++i) {
        if (format[i] != L'%') continue;
        // Steps over both signs; otherwise the second one of "%%s" would start a false place "%s".
        if (format[i + 1] == L'%') {
            ++i;
            continue;
        }
        size_t end = i + 1;
        // Skips flags, width, precision and length letters; the first character outside this set
        // is the conversion. For "%.1f" the scan passes "." and "1" and stops at "f", so the place
        // is all four characters. If the text ends first, there is no place.
        while (end < format.size() && std::wstring(L"-+ #0123456789.*hlLzjtIqw").find(format[end]) != std::wstring::npos) {
            ++end;
        }
        if (end < format.size()) places.push_back(format.substr(i, end - i + 1));
        i = end;
    }
    return places;
}

// The numbered places "%1" to "%9" of a text that the program fills itself (a digit followed by
// neither a letter nor another digit, so that no printf width is taken for one), sorted: a language
// may put them in another order.
std::vector<std::wstring> NumberedPlaces(const std::wstring& text) {
    std::vector<std::wstring> places;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != L'%' || text[i + 1] < L'1' || text[i + 1] > L'9') continue;
        // A space stands in for the end of the text, so a closing "%1" still counts.
        const wchar_t next = i + 2 < text.size() ? text[i + 2] : L' ';
        // "%12" and "%1d" are passed over as printf widths. The letter test is limited to ASCII
        // because iswalpha may also accept Chinese characters, which can directly follow a place
        // in those tables.
        if ((next >= L'0' && next <= L'9') || (next < 0x80 && std::iswalpha(next))) continue;
        places.push_back(text.substr(i, 2));
        ++i;
    }
    std::sort(places.begin(), places.end());
    return places;
}

// Texts with numbered places: every language has the same places, and filling them leaves every
// value and no place behind.
TEST(StringTables, EveryNumberedTextHasTheSamePlacesInEveryLanguage) {
    const LANGID languages[] = {quorl::ui::kLangIdEnUs, quorl::ui::kLangIdZhCn, quorl::ui::kLangIdZhTw};
    // The string tables are read from the resources of the running test program itself.
    const HMODULE module = GetModuleHandleW(nullptr);
    int32_t texts = 0;
    for (int32_t id = 1; id < 4096; ++id) {
        const std::wstring english = quorl::ui::LoadResourceStringFrom(module, id, quorl::ui::kLangIdEnUs);
        const std::vector<std::wstring> places = NumberedPlaces(english);
        // English decides which ids are checked; an id with no English text or no numbered place
        // is skipped.
        if (places.empty()) continue;
        ++texts;
        for (const LANGID language : languages) {
            std::wstring text = quorl::ui::LoadResourceStringFrom(module, id, language);
            ASSERT_FALSE(text.empty()) << "id " << id << " missing in table " << language;
            EXPECT_EQ(NumberedPlaces(text), places) << "id " << id << " in table " << language;
            for (const std::wstring& place : places) {
                // The value contains no percent sign, so a filled spot cannot be taken for a place
                // again. "%2" becomes "<2>".
                const std::wstring value = L"<" + place.substr(1) + L">";
                // Replaces every occurrence, since a text may use a place more than once, and goes
                // on searching behind the inserted value.
                for (size_t at = text.find(place); at != std::wstring::npos; at = text.find(place, at + value.size())) {
                    text.replace(at, place.size(), value);
                }
                EXPECT_NE(text.find(value), std::wstring::npos) << "id " << id << " table " << language;
            }
            // Nothing here turns "%%" into a single sign, so a text with numbered places fails if
            // it holds any other percent sign.
            EXPECT_EQ(text.find(L'%'), std::wstring::npos) << "id " << id << " table " << language << " keeps a place";
        }
    }
    // Without this the test would pass when no table could be loaded and every id was skipped.
    EXPECT_GT(texts, 0);
}

TEST(StringTables, EveryFormatHasTheSamePlacesInEveryLanguage) {
    const LANGID languages[] = {quorl::ui::kLangIdEnUs, quorl::ui::kLangIdZhCn, quorl::ui::kLangIdZhTw};
    const HMODULE module = GetModuleHandleW(nullptr);
    int32_t formats = 0;
    for (int32_t id = 1; id < 4096; ++id) {
        const std::wstring english = quorl::ui::LoadResourceStringFrom(module, id, quorl::ui::kLangIdEnUs);
        // Texts with numbered places are filled by the program, not by printf (the test above).
        if (!NumberedPlaces(english).empty()) continue;
        const std::vector<std::wstring> places = Places(english);
        if (places.empty()) continue;
        ++formats;
        for (const LANGID language : languages) {
            const std::wstring format = quorl::ui::LoadResourceStringFrom(module, id, language);
            ASSERT_FALSE(format.empty()) << "id " << id << " missing in table " << language;
            // Places are compared unsorted here: printf takes its arguments by position, so a
            // translation that swaps "%s" and "%d" would read the wrong argument.
            EXPECT_EQ(Places(format), places) << "id " << id << " in table " << language;
            std::vector<std::wstring> values;
            for (size_t i = 0; i < places.size(); ++i) values.push_back(L"<" + std::to_wstring(i) + L">");
            // Fill handles six values at most. Stopping here keeps a longer format from being cut
            // silently and then reported as a lost value.
            ASSERT_LE(values.size(), 6u) << "id " << id;
            const std::wstring text = Fill(format, values, 0);
            size_t at = 0;
            for (const std::wstring& value : values) {
                // Each search starts where the previous value was found, so the values must appear
                // in order as well as be present.
                at = text.find(value, at);
                EXPECT_NE(at, std::wstring::npos) << "id " << id << " table " << language << " lost a value";
                if (at == std::wstring::npos) break;
            }
            // Each "%%" of the format leaves one sign in the filled text. Counting in steps of two
            // makes "%%%%" two pairs, not three, and any sign beyond that number is a place left
            // unfilled.
            size_t escaped = 0;
            for (size_t at_percent = format.find(L"%%"); at_percent != std::wstring::npos;
                 at_percent = format.find(L"%%", at_percent + 2)) {
                ++escaped;
            }
            EXPECT_EQ(static_cast<size_t>(std::count(text.begin(), text.end(), L'%')), escaped)
                << "id " << id << " table " << language << " keeps a place";
        }
    }
    EXPECT_GT(formats, 0);
}

// The two sweeps above skip texts without places, so a missing plain text would go unnoticed
// there. This fixed list covers the ones the hints and details use and also requires each Chinese
// text to differ from the English one, which catches entries copied over untranslated.
TEST(StringTables, TheHintAndDetailTextsExistInEveryLanguage) {
    const LANGID languages[] = {quorl::ui::kLangIdEnUs, quorl::ui::kLangIdZhCn, quorl::ui::kLangIdZhTw};
    const int32_t ids[] = {1000, 2245, 2187, 2233, 2234, 2235, 2236, 2237, 2238, 2253, 2254, 1431, 2190, 2185,
                           2195, 2184, 1430, 2239, 2193, 1429, 2188, 2241, 2186, 2189, 2191, 2192, 2194, 2196,
                           2240, 2242, 1559, 1560, 1561, 1562, 1563, 1564, 1565};
    const HMODULE module = GetModuleHandleW(nullptr);
    for (const int32_t id : ids) {
        const std::wstring english = quorl::ui::LoadResourceStringFrom(module, id, quorl::ui::kLangIdEnUs);
        for (const LANGID language : languages) {
            const std::wstring text = quorl::ui::LoadResourceStringFrom(module, id, language);
            EXPECT_FALSE(text.empty()) << "id " << id << " table " << language;
            if (language != quorl::ui::kLangIdEnUs) {
                EXPECT_NE(text, english) << "id " << id << " untranslated";
            }
        }
    }
}

}  // namespace
