/*
 * Checks the text in which the program keeps its windows, tabs, panes, tray and undo list between
 * runs. One sample session is written out twice, as data and as the exact expected text, and the
 * two are compared in both directions. Tables of small inputs then pin how the reader repairs,
 * replaces or ignores bad values, and how the writer clamps its own. The readers for parts of the
 * text are held to the same results as the reader of the whole file. Thousands of randomly damaged
 * copies are checked against independent member getters, and the last test goes through the real
 * file in the user's data folder, which a guard puts back afterwards.
 */
#include "app/settings/session_file.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/default_settings.h"
#include "app/panes/layout_text.h"
#include "app/panes/tray.h"
#include "common/data_folder.h"
#include "common/json.h"
#include "tests/app/fake_tray_query.h"
#include "tests/fs/remote_drives.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

namespace quorl::app {
namespace {

using test::Narrow;

// The order a session gets when its text gives none. It is a permutation of the ids 0 to 7, and
// several tests rely on the reader filling it in.
const std::vector<int32_t> kDefaultOrder = {6, 7, 1, 0, 2, 4, 3, 5};

// View 5 is the one written as "details", and it is also what the reader falls back to for a
// missing or unknown name.
PaneSnapshot Pane(std::wstring path, uint8_t view = 5) {
    PaneSnapshot pane;
    pane.path = std::move(path);
    pane.view = view;
    return pane;
}

LayoutTabSnapshot OnePaneTab(std::wstring path) {
    LayoutTabSnapshot tab;
    tab.panes.push_back(Pane(std::move(path)));
    return tab;
}

// Two windows, a group, a pinned tab, a three-pane tree with ratios, two tray groups and a closed
// window: every kind of record the file holds.
SessionData SmallSession() {
    // The first group of fields repeats what the first window holds further down. The file stores
    // both, and the reader uses the top level when there is no usable list of windows.
    SessionData session;
    session.left = 10;
    session.top = 20;
    session.right = 1210;
    session.bottom = 820;
    session.dark = true;
    session.path = L"C:\\Users\\me";
    session.sidebar_collapsed = 4;
    session.sidebar_order = kDefaultOrder;
    session.quick_access_hidden = 2;
    session.details_panel = true;
    session.details_panel_width = 360;
    session.tray.AddGroup({L"C:\\staged\\a.txt", L"C:\\staged\\dir"}, true);
    session.tray.AddGroup({L"C:\\staged\\b.txt"}, false);
    // Undo is kept as raw JSON text and placed in the file as it stands, so it has to be a valid
    // array.
    session.undo = L"[{\"kind\":\"rename\"}]";
    session.active_tab = 1;
    session.tab_groups.push_back({3, L"Music", 0x3366FF, false});

    LayoutTabSnapshot pinned = OnePaneTab(L"C:\\Users\\me");
    pinned.pinned = true;
    // Columns are fractions written in ten-thousandths: 0.45 becomes 4500. As the last two are
    // zero, three values are written instead of five.
    pinned.panes[0].cols = {0.45f, 0.2f, 0.15f, 0.0f, 0.0f};
    pinned.panes[0].search_cols = {0.4f, 0.3f, 0.2f, 0.1f};
    LayoutTabSnapshot songs;
    // Refers to the tab group by its id 3, not by its position in the list.
    songs.group = 3;
    songs.marker_rgb = 0xFF0000;
    songs.title = L"Songs";
    songs.layout = 3;
    songs.focused = 2;
    songs.target = 1;
    songs.split_ratios = {0.5f, 0.3f};
    // Each V or H is a split followed by its two halves, and each P is a pane. VPHPP is one pane
    // beside a split of two more, which matches the three panes and the two ratios.
    songs.split_tree = L"VPHPP";
    songs.panes = {Pane(L"D:\\Music", 1), Pane(L"D:\\Music\\A"), Pane(L"D:\\Music\\B", 7)};
    songs.panes[0].col_layout = true;
    // Unlike the fractions above, these widths are written as plain whole numbers, here 200 and
    // 120.
    songs.panes[0].col_widths = {200.0f, 120.0f};
    session.layout_tabs = {pinned, songs};

    WindowSessionSnapshot first;
    first.left = 10;
    first.top = 20;
    first.right = 1210;
    first.bottom = 820;
    first.sidebar_collapsed = 4;
    first.sidebar_order = kDefaultOrder;
    first.quick_access_hidden = 2;
    first.details_panel = true;
    first.details_panel_width = 360;
    first.layout_tabs = session.layout_tabs;
    first.tab_groups = session.tab_groups;
    first.active_tab = 1;
    // The second window differs from the first in most of its fields, so that a value taken from
    // the wrong window or left at its default shows up in the comparison.
    WindowSessionSnapshot second;
    second.left = 100;
    second.top = 120;
    second.right = 900;
    second.bottom = 700;
    second.maximized = true;
    second.sidebar_hidden = 8;
    second.sidebar_order = {3, 6, 7, 1, 0, 2, 4, 5};
    second.starred_expanded = false;
    second.details_preview_only = true;
    second.details_preview = false;
    second.layout_tabs = {OnePaneTab(L"E:\\Work")};
    second.window_name = L"Work";
    second.window_color = 2;
    session.windows = {first, second};

    ClosedWindowSnapshot closed;
    // Set explicitly because the reader puts the default order into a window whose text names
    // none. An empty order would not compare equal after a round trip.
    closed.sidebar_order = kDefaultOrder;
    closed.layout_tabs = {OnePaneTab(L"F:\\Photos")};
    closed.window_color = 4;
    closed.closed_name = L"Photos";
    session.closed_windows = {closed};
    return session;
}

// An empty split tree is left out altogether, while empty ratios and widths are written as empty
// strings. The target of -1 stands for none.
constexpr std::wstring_view kPinnedTab =
    LR"({"pinned":true,"group":0,"marker_rgb":0,"title":"","layout":0,"focused":0,"target":-1,"splitRatios":"",)"
    LR"("panes":[{"path":"C:\\Users\\me","view":"details","cols":"4500,2000,1500","searchCols":"4000,3000,2000,1000",)"
    LR"("colLayout":false,"colWidths":""}]})";
// The three panes show the view numbers by name: 1 is large-icons, 5 is details and 7 is content.
// The marker 0xFF0000 appears in decimal as 16711680.
constexpr std::wstring_view kSongsTab =
    LR"({"pinned":false,"group":3,"marker_rgb":16711680,"title":"Songs","layout":3,"focused":2,"target":1,)"
    LR"("splitRatios":"5000,3000","splitTree":"VPHPP","panes":[)"
    LR"({"path":"D:\\Music","view":"large-icons","cols":"0,0,0","searchCols":"0,0,0,0","colLayout":true,"colWidths":"200,120"},)"
    LR"({"path":"D:\\Music\\A","view":"details","cols":"0,0,0","searchCols":"0,0,0,0","colLayout":false,"colWidths":""},)"
    LR"({"path":"D:\\Music\\B","view":"content","cols":"0,0,0","searchCols":"0,0,0,0","colLayout":false,"colWidths":""}]})";

std::wstring OnePaneTabText(std::wstring_view escaped_path) {
    // The path goes in unchanged, so callers pass it already escaped for JSON, with doubled
    // backslashes.
    return LR"({"pinned":false,"group":0,"marker_rgb":0,"title":"","layout":0,"focused":0,"target":-1,"splitRatios":"",)"
           LR"("panes":[{"path":")" +
           std::wstring(escaped_path) +
           LR"(","view":"details","cols":"0,0,0","searchCols":"0,0,0,0","colLayout":false,"colWidths":""}]})";
}

std::wstring SmallSessionText() {
    // The colour 0x3366FF is 3368703 in decimal. Both this text and the tabs below appear twice,
    // at the top level and in the first window.
    const std::wstring groups = LR"([{"id":3,"name":"Music","color":3368703,"collapsed":false}])";
    const std::wstring tabs = L"[" + std::wstring(kPinnedTab) + L"," + std::wstring(kSongsTab) + L"]";
    // Spelled out by hand rather than built with the writer, so a change of order, spacing or
    // number format in the writer is noticed. detailsPanel is written as 0 or 1, whereas the other
    // flags are true or false.
    return L"{\n"
           L"  \"version\":8,\n"
           L"  \"left\":10,\n"
           L"  \"top\":20,\n"
           L"  \"right\":1210,\n"
           L"  \"bottom\":820,\n"
           L"  \"maximized\":false,\n"
           L"  \"dark\":true,\n"
           LR"(  "path":"C:\\Users\\me",)" L"\n"
           L"  \"sidebarCollapsed\":4,\n"
           L"  \"sidebarHidden\":0,\n"
           L"  \"sidebarOrder\":\"6,7,1,0,2,4,3,5\",\n"
           L"  \"quickAccessHidden\":2,\n"
           L"  \"starredExpanded\":true,\n"
           L"  \"detailsPanel\":1,\n"
           L"  \"detailsPanelWidth\":360,\n"
           L"  \"detailsPreviewOnly\":false,\n"
           L"  \"detailsPreview\":true,\n"
           L"  \"tray\":[\n"
           LR"(  {"move":true,"items":["\\\\?\\C:\\staged\\a.txt","\\\\?\\C:\\staged\\dir"]},)" L"\n"
           LR"(  {"move":false,"items":["\\\\?\\C:\\staged\\b.txt"]})" L"\n"
           L"],\n"
           LR"(  "undo":[{"kind":"rename"}],)" L"\n"
           L"  \"activeTab\":1,\n"
           L"  \"tabGroups\":" + groups + L",\n"
           L"  \"layoutTabs\":" + tabs + L",\n"
           L"  \"focusedWindow\":0,\n"
           L"  \"windows\":[\n"
           LR"(    {"left":10,"top":20,"right":1210,"bottom":820,"maximized":false,)" L"\n"
           LR"(     "sidebarCollapsed":4,"sidebarHidden":0,"sidebarOrder":"6,7,1,0,2,4,3,5","quickAccessHidden":2,"starredExpanded":true,)" L"\n"
           LR"(     "detailsPanel":1,"detailsPanelWidth":360,"detailsPreviewOnly":false,"detailsPreview":true,)" L"\n"
           LR"(     "windowName":"","windowColor":-1,)" L"\n"
           LR"(     "activeTab":1,)" L"\n"
           L"     \"tabGroups\":" + groups + L",\n"
           L"     \"layoutTabs\":" + tabs + L"},\n"
           LR"(    {"left":100,"top":120,"right":900,"bottom":700,"maximized":true,)" L"\n"
           LR"(     "sidebarCollapsed":0,"sidebarHidden":8,"sidebarOrder":"3,6,7,1,0,2,4,5","quickAccessHidden":0,"starredExpanded":false,)" L"\n"
           LR"(     "detailsPanel":0,"detailsPanelWidth":340,"detailsPreviewOnly":true,"detailsPreview":false,)" L"\n"
           LR"(     "windowName":"Work","windowColor":2,)" L"\n"
           LR"(     "activeTab":0,)" L"\n"
           LR"(     "tabGroups":[],)" L"\n"
           L"     \"layoutTabs\":[" + OnePaneTabText(LR"(E:\\Work)") + L"]}\n"
           L"  ],\n"
           L"  \"closedWindows\":[\n"
           LR"(    {"left":0,"top":0,"right":0,"bottom":0,"maximized":false,)" L"\n"
           LR"(     "sidebarCollapsed":0,"sidebarHidden":0,"sidebarOrder":"6,7,1,0,2,4,3,5","quickAccessHidden":0,"starredExpanded":true,)" L"\n"
           LR"(     "detailsPanel":0,"detailsPanelWidth":340,"detailsPreviewOnly":false,"detailsPreview":true,)" L"\n"
           LR"(     "windowName":"","windowColor":4,)" L"\n"
           LR"(     "activeTab":0,)" L"\n"
           LR"(     "tabGroups":[],)" L"\n"
           L"     \"layoutTabs\":[" + OnePaneTabText(LR"(F:\\Photos)") + L"],\n"
           LR"(     "closedName":"Photos"})" L"\n"
           L"  ]\n"
           L"}\n";
}

class SessionFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The answers are stored under the extended form of the path, because that is the form in
        // which the tray asks for its items.
        query_.Answer(L"\\\\?\\C:\\staged\\a.txt", {FILE_ATTRIBUTE_ARCHIVE, 12});
        query_.Answer(L"\\\\?\\C:\\staged\\dir", {FILE_ATTRIBUTE_DIRECTORY, 0});
    }

    test::FakeTrayQuery query_;
};

TEST_F(SessionFileTest, SmallSessionIsWrittenAsSpelledOutAndReadsBackEqual) {
    const SessionData session = SmallSession();
    ASSERT_EQ(session.tray.groups.size(), 2u);
    // The 12 bytes of a.txt plus 0 for the directory. This confirms that the fake answers reached
    // the tray before the session is compared.
    EXPECT_EQ(session.tray.groups[0].total_bytes, 12u);

    const std::wstring text = WriteSession(session);
    EXPECT_EQ(text, SmallSessionText());

    SessionData read;
    // Parsing asks the fake about the tray items again, so sizes and attributes come from there
    // and not from the text.
    ASSERT_TRUE(ParseSessionJson(text, read));
    EXPECT_TRUE(read == session) << "read back:\n" << Narrow(WriteSession(read));
    // Already covered by the comparison of whole sessions, but these separate checks show which
    // part differs when it fails.
    EXPECT_EQ(read.tray, session.tray) << "the tray is rebuilt with the same ids and facts";
    EXPECT_EQ(read.windows, session.windows);
    EXPECT_EQ(read.closed_windows, session.closed_windows);
    // Writing what was read gives the same text again, so saving an unchanged session does not
    // alter the file.
    EXPECT_EQ(WriteSession(read), text);
}

TEST_F(SessionFileTest, TextThatIsNotOneObjectReadsNothing) {
    // Errors of syntax anywhere in the text refuse all of it, unlike bad values, which are
    // repaired. The last row is well-formed JSON and fails for its depth alone: 70 nested arrays
    // inside the object.
    const struct {
        const char* name;
        std::wstring text;
    } rows[] = {
        {"empty", L""},
        {"blanks", L" \r\n\t"},
        {"array", L"[]"},
        {"open brace", L"{"},
        {"junk after the object", L"{}x"},
        {"two objects", L"{} {}"},
        {"trailing comma", LR"({"left":1,})"},
        {"hexadecimal number", LR"({"left":0x10})"},
        {"nested too deep", L"{\"a\":" + std::wstring(70, L'[') + std::wstring(70, L']') + L"}"},
    };
    for (const auto& row : rows) {
        SessionData read;
        // A marker value: on failure the caller's session must be left as it was, not partly
        // filled.
        read.path = L"untouched";
        EXPECT_FALSE(ParseSessionJson(row.text, read)) << row.name;
        EXPECT_EQ(read.path, L"untouched") << row.name;
        EXPECT_TRUE(read.windows.empty()) << row.name;
    }
    SessionData read;
    EXPECT_TRUE(ParseSessionJson(L" \n{}\r\n", read)) << "blanks around the object are allowed";
}

TEST_F(SessionFileTest, FileWithoutWindowsBecomesOneWindowOfTheTopLevel) {
    // Has no windows member. The focus of 4 points at a window that does not exist, and the order,
    // the name and the colour are missing, so their defaults are visible in the result.
    const std::wstring text =
        LR"({"version":8,"left":5,"top":6,"right":700,"bottom":500,"maximized":true,"sidebarHidden":3,)"
        LR"("quickAccessHidden":9,"detailsPanel":7,"detailsPanelWidth":420,"activeTab":1,)"
        LR"("tabGroups":[{"id":2,"name":"G","color":5,"collapsed":true}],)"
        LR"("layoutTabs":[{"panes":[{"path":"C:\\a"}]},{"group":2,"panes":[{"path":"C:\\b"}]}],"focusedWindow":4})";
    SessionData read;
    ASSERT_TRUE(ParseSessionJson(text, read));
    ASSERT_EQ(read.windows.size(), 1u);
    const WindowSessionSnapshot& window = read.windows[0];
    // With one window made from the top level, the focus is brought back from 4 to its index, 0.
    EXPECT_EQ(read.focused_window, 0);
    EXPECT_EQ(window.left, 5);
    EXPECT_EQ(window.bottom, 500);
    EXPECT_TRUE(window.maximized);
    EXPECT_EQ(window.sidebar_hidden, 3u);
    EXPECT_EQ(window.quick_access_hidden, 9u);
    // The panel flag is read as a number, and 7 counts as on because it is not zero.
    EXPECT_TRUE(window.details_panel);
    EXPECT_EQ(window.details_panel_width, 420);
    EXPECT_EQ(window.sidebar_order, kDefaultOrder);
    EXPECT_TRUE(window.starred_expanded);
    EXPECT_EQ(window.window_color, -1);
    EXPECT_TRUE(window.window_name.empty());
    EXPECT_EQ(window.active_tab, 1);
    // The window gets the tabs of the top level, and the top-level list keeps them as well.
    EXPECT_EQ(window.layout_tabs, read.layout_tabs);
    ASSERT_EQ(window.layout_tabs.size(), 2u);
    EXPECT_EQ(window.layout_tabs[1].panes[0].path, L"C:\\b");
    EXPECT_EQ(window.tab_groups, read.tab_groups);
    ASSERT_EQ(read.tab_groups.size(), 1u);
    EXPECT_EQ(read.tab_groups[0].color, 5u);
    EXPECT_TRUE(read.tab_groups[0].collapsed);
}

TEST_F(SessionFileTest, TopLevelValuesAreClampedOrReplaced) {
    // Makes an array of windows whose left values are their indexes, as in
    // [{"left":0},{"left":1},{"left":2}] for a count of 3.
    const auto windows = [](int count) {
        std::wstring list;
        for (int i = 0; i < count; ++i) list += (i ? L"," : L"") + std::wstring(LR"({"left":)") + std::to_wstring(i) + L"}";
        return L"[" + list + L"]";
    };
    // Two repairs must not be confused: a focus out of range moves to the nearest window, whereas
    // a panel width outside 300 to 4000 is replaced by the default of 340.
    const struct {
        const char* name;
        std::wstring text;
        std::function<void(const SessionData&)> check;
    } rows[] = {
        {"focus past the last window", L"{\"focusedWindow\":7,\"windows\":" + windows(3) + L"}",
         [](const SessionData& s) { EXPECT_EQ(s.focused_window, 2); }},
        {"negative focus", L"{\"focusedWindow\":-3,\"windows\":" + windows(3) + L"}",
         [](const SessionData& s) { EXPECT_EQ(s.focused_window, 0); }},
        {"windows that hold no object", LR"({"left":4,"windows":[1,"x",[]]})",
         [](const SessionData& s) {
             // Elements that are not objects are skipped. As none is left, the list counts as
             // absent and the top level becomes the one window, bringing its left of 4 with it.
             ASSERT_EQ(s.windows.size(), 1u);
             EXPECT_EQ(s.windows[0].left, 4);
         }},
        {"panel width too wide", LR"({"detailsPanelWidth":5000})",
         [](const SessionData& s) { EXPECT_EQ(s.details_panel_width, 340); }},
        {"panel width too narrow", LR"({"detailsPanelWidth":250})",
         [](const SessionData& s) { EXPECT_EQ(s.details_panel_width, 340); }},
        {"panel width at the limits", LR"({"detailsPanelWidth":4000,"windows":[{"detailsPanelWidth":300}]})",
         [](const SessionData& s) {
             // Both ends of the range belong to it, so 4000 and 300 are kept as they are.
             EXPECT_EQ(s.details_panel_width, 4000);
             EXPECT_EQ(s.windows[0].details_panel_width, 300);
         }},
        {"version 6 ignores quick access at the top only", LR"({"version":6,"quickAccessHidden":5,"windows":[{"quickAccessHidden":6}]})",
         [](const SessionData& s) {
             // Before version 7 the value at the top level is ignored, but the one inside a window
             // is read whatever the version.
             EXPECT_EQ(s.quick_access_hidden, 0u);
             EXPECT_EQ(s.windows[0].quick_access_hidden, 6u);
         }},
        {"version 7 reads quick access", LR"({"version":7,"quickAccessHidden":5})",
         [](const SessionData& s) { EXPECT_EQ(s.quick_access_hidden, 5u); }},
        {"starred nowhere", LR"({"windows":[{"left":1}]})",
         [](const SessionData& s) {
             // If the key is nowhere in the text, the default is expanded. In the next row the key
             // stands in a window alone, and that is enough to turn the top-level default to
             // false.
             EXPECT_TRUE(s.starred_expanded);
             EXPECT_TRUE(s.windows[0].starred_expanded);
         }},
        {"starred only in a window", LR"({"windows":[{"starredExpanded":true}]})",
         [](const SessionData& s) { EXPECT_FALSE(s.starred_expanded) << "the key is in the text"; }},
        {"window colours out of range", LR"({"windows":[{"windowColor":6},{"windowColor":-2},{"windowColor":5},{}]})",
         [](const SessionData& s) {
             ASSERT_EQ(s.windows.size(), 4u);
             // Valid colours are 0 to 5. The values 6 and -2 as well as a missing member all end
             // as -1, the value for no colour.
             EXPECT_EQ(s.windows[0].window_color, -1);
             EXPECT_EQ(s.windows[1].window_color, -1);
             EXPECT_EQ(s.windows[2].window_color, 5);
             EXPECT_EQ(s.windows[3].window_color, -1);
         }},
        {"window flags read by their first letters",
         LR"({"windows":[{"maximized":1,"starredExpanded":0,"detailsPreview":"false","detailsPreviewOnly":true,"detailsPanel":-1}]})",
         [](const SessionData& s) {
             // The number 1 is not the word true, so maximized keeps its default of false. In the
             // same way 0 and the quoted "false" leave the other two flags at true. detailsPanel
             // is the exception: it is read as a number, and -1 is not zero.
             EXPECT_FALSE(s.windows[0].maximized);
             EXPECT_TRUE(s.windows[0].starred_expanded);
             EXPECT_TRUE(s.windows[0].details_preview);
             EXPECT_TRUE(s.windows[0].details_preview_only);
             EXPECT_TRUE(s.windows[0].details_panel);
         }},
        {"window names are cleaned",
         L"{\"windows\":[{\"windowName\":\" \\u3000\\tA\\u0001B\\u007f \"},{\"windowName\":\"" + std::wstring(47, L'x') +
             L"\\ud83d\\ude00\"}]}",
         [](const SessionData& s) {
             // Blanks at the ends go, including the ideographic space U+3000, and control units
             // are removed inside the name too. The second name has 47 + 2 = 49 units; a cut after
             // 48 would split the surrogate pair, so the whole pair is dropped.
             EXPECT_EQ(s.windows[0].window_name, L"AB");
             EXPECT_EQ(s.windows[1].window_name, std::wstring(47, L'x')) << "no half pair at the cut";
         }},
        {"undo and tray that are no arrays", LR"({"undo":{"a":1},"tray":"x"})",
         [](const SessionData& s) {
             EXPECT_TRUE(s.undo.empty());
             EXPECT_TRUE(s.tray.groups.empty());
         }},
        {"undo is kept as written", L"{\"undo\":[ {\"a\" : [1]} ,\n 2 ]}",
         [](const SessionData& s) { EXPECT_EQ(s.undo, L"[ {\"a\" : [1]} ,\n 2 ]"); }},
        {"the first of two members counts", LR"({"left":1,"left":2,"path":"a","path":"b"})",
         [](const SessionData& s) {
             // A later member of the same name does not override the first one. The member getters
             // used further down follow the same rule, or the comparison of damaged texts would
             // fail.
             EXPECT_EQ(s.left, 1);
             EXPECT_EQ(s.path, L"a");
         }},
        {"escaped keys are matched decoded", LR"({"\u006ceft":3,"pa\u0074h":"p"})",
         [](const SessionData& s) {
             // The escapes stand for l and t, so keys are compared after decoding and not by their
             // raw text.
             EXPECT_EQ(s.left, 3);
             EXPECT_EQ(s.path, L"p");
         }},
        {"integers read by their leading digits", LR"({"left":12.7,"top":-4e2,"right":"9","bottom":4294967297})",
         [](const SessionData& s) {
             // Reading stops at the first character that is no digit: 12.7 gives 12 and -4e2 gives
             // -4. A quoted number gives 0, and 4294967297 is 2^32 + 1, which wraps to 1.
             EXPECT_EQ(s.left, 12);
             EXPECT_EQ(s.top, -4);
             EXPECT_EQ(s.right, 0);
             EXPECT_EQ(s.bottom, 1) << "wraps modulo 2^32";
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SessionData read;
        // Each of these texts is valid JSON, so parsing must succeed and the odd value is dealt
        // with on its own.
        ASSERT_TRUE(ParseSessionJson(row.text, read));
        row.check(read);
    }
}

TEST_F(SessionFileTest, ClosedWindowsKeepTheLastFiveWithTabs) {
    std::wstring list;
    for (int i = 1; i <= 8; ++i) {
        // The seventh has no tabs and is dropped before the last five are chosen.
        const std::wstring tabs = i == 7 ? L"[]" : L"[{\"panes\":[{\"path\":\"C:\\\\" + std::to_wstring(i) + L"\"}]}]";
        // The colour is the index modulo 6, which keeps it in the valid range and lets the eighth
        // window be recognised by its 2.
        list += (i > 1 ? L"," : L"") + std::wstring(L"{\"closedName\":\"c") + std::to_wstring(i) +
                L"\",\"windowColor\":" + std::to_wstring(i % 6) + L",\"layoutTabs\":" + tabs + L"}";
    }
    SessionData read;
    // The extra element has no tabs and a number for a name, so it is dropped as the seventh is.
    // Those with tabs are 1 to 6 and 8, and the last five of these are 3, 4, 5, 6 and 8.
    ASSERT_TRUE(ParseSessionJson(L"{\"closedWindows\":[" + list + L",{\"closedName\":7}]}", read));
    std::vector<std::wstring> names;
    for (const ClosedWindowSnapshot& window : read.closed_windows) names.push_back(window.closed_name);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"c3", L"c4", L"c5", L"c6", L"c8"}));
    ASSERT_EQ(read.closed_windows.size(), 5u);
    EXPECT_EQ(read.closed_windows[4].window_color, 2);
    EXPECT_EQ(read.closed_windows[4].layout_tabs[0].panes[0].path, L"C:\\8");

    // Held in memory, more than five are written as the last five.
    SessionData many;
    // These windows are closed in the order w0 to w6. The newest stand at the end, so w0 and w1
    // are the ones given up.
    for (int i = 0; i < 7; ++i) {
        ClosedWindowSnapshot window;
        window.layout_tabs = {OnePaneTab(L"C:\\x")};
        window.closed_name = L"w" + std::to_wstring(i);
        many.closed_windows.push_back(window);
    }
    SessionData again;
    ASSERT_TRUE(ParseSessionJson(WriteSession(many), again));
    names.clear();
    for (const ClosedWindowSnapshot& window : again.closed_windows) names.push_back(window.closed_name);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"w2", L"w3", L"w4", L"w5", L"w6"}));
}

TEST_F(SessionFileTest, WrittenValuesAreClampedAndEmptyUndoIsAnArray) {
    SessionData session;
    // The writer moves a width to the nearest limit, so 5000 becomes 4000 and the window's 100
    // becomes 300. A reader given those raw numbers would have put 340 in their place.
    session.details_panel_width = 5000;
    session.focused_window = 9;
    WindowSessionSnapshot window;
    window.details_panel_width = 100;
    session.windows = {window, window};
    const std::wstring text = WriteSession(session);
    EXPECT_NE(text.find(L"\n  \"detailsPanelWidth\":4000,\n"), std::wstring::npos);
    EXPECT_NE(text.find(L"\"detailsPanel\":0,\"detailsPanelWidth\":300,"), std::wstring::npos);
    EXPECT_NE(text.find(L"\n  \"undo\":[],\n"), std::wstring::npos);
    // With two windows, the focus of 9 is written as the last index, 1.
    EXPECT_NE(text.find(L"\n  \"focusedWindow\":1,\n"), std::wstring::npos);
    // An empty tray still takes two lines, as the brackets are written on lines of their own.
    EXPECT_NE(text.find(L"\n  \"tray\":[\n],\n"), std::wstring::npos);
    EXPECT_EQ(text.find(L"closedWindows"), std::wstring::npos) << "no closed windows, no member";

    SessionData without_windows;
    const std::wstring bare = WriteSession(without_windows);
    // Without windows the text ends after the top-level tabs. Reading it back then goes the way of
    // a file that has no windows.
    EXPECT_TRUE(bare.ends_with(L"\"layoutTabs\":[]\n}\n")) << Narrow(bare);
    EXPECT_EQ(bare.find(L"focusedWindow"), std::wstring::npos);
}

TEST(SidebarOrderTest, ParsesAndNormalises) {
    // The result holds all eight ids. The valid ones come first in the given order, and the
    // missing ones follow in ascending order, except for 7, which is put ahead of 0, 1 and 2: from
    // 3,6,1 comes 3,6,7,1 and then 0,2,4,5. An item must be exactly one id, so " 4", "4x", "+3"
    // and "07" are ignored, and 3 and 4 end up among the missing ones. If no item is valid, the
    // default order is used.
    const struct {
        const char* name;
        std::wstring text;
        std::vector<int32_t> order;
    } rows[] = {
        {"lacks 7 and 6", L"1,0,2", {7, 1, 0, 2, 3, 4, 5, 6}},
        {"lacks 7 only", L"3,6,1", {3, 6, 7, 1, 0, 2, 4, 5}},
        {"complete", L"0,1,2,3,4,5,6,7", {0, 1, 2, 3, 4, 5, 6, 7}},
        {"empty", L"", kDefaultOrder},
        {"nothing valid", L"9,a", kDefaultOrder},
        {"repeats and blanks", L"5,5, 4,4x,+3,07", {5, 7, 0, 1, 2, 3, 4, 6}},
        {"huge digits", L"99999999999999999999,2", {7, 2, 0, 1, 3, 4, 5, 6}},
    };
    for (const auto& row : rows) EXPECT_EQ(ParseSidebarOrder(row.text), row.order) << row.name;
}

TEST(LayoutTextTest, WellFormedTreesHoldOneToFourPanes) {
    // The text must be used up exactly when the tree is complete. VPPP has a letter left over and
    // PVP goes on after a finished pane. VVVPPPVPP is a proper tree but has five panes, one more
    // than allowed. Lower-case letters are not accepted.
    const struct {
        const char* text;
        bool well_formed;
    } rows[] = {
        {"P", true},       {"VPP", true},      {"HPP", true},       {"VPHPP", true},     {"VVPPP", true},
        {"HVPPVPP", true}, {"", false},        {"PP", false},       {"PVP", false},      {"VPPP", false},
        {"VPX", false},    {"vpp", false},     {"HVPPVPPP", false}, {"VVVPPPVPP", false},
    };
    for (const auto& row : rows) {
        const std::string narrow = row.text;
        // Widening letter by letter is enough here, because the texts are plain ASCII.
        EXPECT_EQ(IsWellFormedLayoutText(std::wstring(narrow.begin(), narrow.end())), row.well_formed) << row.text;
    }
}

// A tab read through both readers: the one of a single tab array and the one of a whole file.
std::vector<LayoutTabSnapshot> ReadTabsBothWays(const std::wstring& tab) {
    // Both readers get the same tab text, and their results must match, so each row of the table
    // below covers the two of them at once.
    std::vector<LayoutTabSnapshot> alone;
    EXPECT_TRUE(ReadLayoutTabSnapshots(L"[" + tab + L"]", alone));
    SessionData session;
    EXPECT_TRUE(ParseSessionJson(L"{\"layoutTabs\":[" + tab + L"]}", session));
    EXPECT_EQ(session.layout_tabs, alone) << "both readers agree";
    return alone;
}

TEST(LayoutTabReadTest, TabAndPaneMembersAreReadAndRepaired) {
    // Well-formed by its count, a million letters long.
    const std::wstring million = std::wstring(500'000, L'V') + std::wstring(500'001, L'P');
    // Lists differ in how they treat a bad item. Ratios and column widths drop that item and keep
    // the rest, while the column fractions are rejected as a whole if one value or the number of
    // values is wrong. A missing target means -1, but one that is present and not a number reads
    // as 0.
    const struct {
        const char* name;
        std::wstring tab;
        std::function<void(const LayoutTabSnapshot&)> check;
    } rows[] = {
        {"no target", LR"({"panes":[{}]})", [](const LayoutTabSnapshot& t) { EXPECT_EQ(t.target, -1); }},
        {"target 0", LR"({"target":0,"panes":[{}]})", [](const LayoutTabSnapshot& t) { EXPECT_EQ(t.target, 0); }},
        {"target that is no number", LR"({"target":"x"})", [](const LayoutTabSnapshot& t) { EXPECT_EQ(t.target, 0); }},
        {"marker below 0", LR"({"marker_rgb":-5})", [](const LayoutTabSnapshot& t) { EXPECT_EQ(t.marker_rgb, 0u); }},
        {"marker too large", LR"({"marker_rgb":33554432})",
         [](const LayoutTabSnapshot& t) { EXPECT_EQ(t.marker_rgb, 16777215u); }},
        {"tree VPP kept", LR"({"splitTree":"VPP"})", [](const LayoutTabSnapshot& t) { EXPECT_EQ(t.split_tree, L"VPP"); }},
        {"tree HVPPP kept", LR"({"splitTree":"HVPPP"})",
         [](const LayoutTabSnapshot& t) { EXPECT_EQ(t.split_tree, L"HVPPP"); }},
        {"tree of four panes kept", LR"({"splitTree":"HVPPVPP"})",
         [](const LayoutTabSnapshot& t) { EXPECT_EQ(t.split_tree, L"HVPPVPP"); }},
        {"tree VP emptied", LR"({"splitTree":"VP"})", [](const LayoutTabSnapshot& t) { EXPECT_TRUE(t.split_tree.empty()); }},
        {"tree PP emptied", LR"({"splitTree":"PP"})", [](const LayoutTabSnapshot& t) { EXPECT_TRUE(t.split_tree.empty()); }},
        {"tree VPX emptied", LR"({"splitTree":"VPX"})", [](const LayoutTabSnapshot& t) { EXPECT_TRUE(t.split_tree.empty()); }},
        {"tree of five panes emptied", LR"({"splitTree":"VPVPVPVPP"})",
         [](const LayoutTabSnapshot& t) { EXPECT_TRUE(t.split_tree.empty()); }},
        {"million-letter tree restores as the preset", LR"({"layout":4,"splitTree":")" + million + LR"("})",
         [](const LayoutTabSnapshot& t) {
             // A tree with n splits needs n + 1 panes, and 500,000 V with 500,001 P meets that
             // count. The tree is emptied all the same, since four panes are the limit, and the
             // layout number stays to restore from.
             EXPECT_TRUE(t.split_tree.empty());
             EXPECT_EQ(t.layout, 4);
         }},
        {"ratios in range", LR"({"splitRatios":"5000, 1,9999,0,10000,-5,x,7000abc"})",
         [](const LayoutTabSnapshot& t) { EXPECT_EQ(t.split_ratios, (std::vector<float>{0.5f, 0.0001f, 0.9999f, 0.7f})); }},
        {"three cols", LR"({"panes":[{"cols":"4500,2000,1500"}]})",
         [](const LayoutTabSnapshot& t) {
             // Three values fill the first three columns as ten-thousandths, 4500 giving 0.45, and
             // the last two stay at zero.
             EXPECT_EQ(t.panes[0].cols, (std::array<float, 5>{0.45f, 0.2f, 0.15f, 0.0f, 0.0f}));
         }},
        {"five cols", LR"({"panes":[{"cols":"1,2,3,4, 5"}]})",
         [](const LayoutTabSnapshot& t) {
             // The blank before the 5 is allowed, and five values are the other accepted count.
             EXPECT_EQ(t.panes[0].cols, (std::array<float, 5>{0.0001f, 0.0002f, 0.0003f, 0.0004f, 0.0005f}));
         }},
        {"four cols are none", LR"({"panes":[{"cols":"1,2,3,4"}]})",
         [](const LayoutTabSnapshot& t) { EXPECT_EQ(t.panes[0].cols, (std::array<float, 5>{})); }},
        {"negative col", LR"({"panes":[{"cols":"1,-2,3"}]})",
         [](const LayoutTabSnapshot& t) { EXPECT_EQ(t.panes[0].cols, (std::array<float, 5>{})); }},
        {"col above the limit", LR"({"panes":[{"cols":"1,40000001,3"}]})",
         [](const LayoutTabSnapshot& t) { EXPECT_EQ(t.panes[0].cols, (std::array<float, 5>{})); }},
        {"col at the limit", LR"({"panes":[{"cols":"40000000,0,0"}]})",
         [](const LayoutTabSnapshot& t) { EXPECT_EQ(t.panes[0].cols[0], 4000.0f); }},
        {"search cols", LR"({"panes":[{"searchCols":"1000,2000,3000,4000"},{"searchCols":"1,2,3"}]})",
         [](const LayoutTabSnapshot& t) {
             // Search columns need exactly four values, so the three of the second pane leave it
             // with zeros.
             EXPECT_EQ(t.panes[0].search_cols, (std::array<float, 4>{0.1f, 0.2f, 0.3f, 0.4f}));
             EXPECT_EQ(t.panes[1].search_cols, (std::array<float, 4>{}));
         }},
        {"col widths", LR"({"panes":[{"colWidths":"200,0,5000,-3"}]})",
         [](const LayoutTabSnapshot& t) { EXPECT_EQ(t.panes[0].col_widths, (std::vector<float>{200.0f})); }},
        {"view names", LR"({"panes":[{"view":"LIST"},{"view":"nonsense"},{}]})",
         [](const LayoutTabSnapshot& t) {
             // View names are matched without regard to case. Both an unknown name and a missing
             // one give 5, the details view.
             EXPECT_EQ(t.panes[0].view, 4);
             EXPECT_EQ(t.panes[1].view, 5);
             EXPECT_EQ(t.panes[2].view, 5);
         }},
        {"a tab takes its first four panes", LR"({"panes":[{"path":"1"},2,{"path":"2"},{"path":"3"},{"path":"4"},{"path":"5"}]})",
         [](const LayoutTabSnapshot& t) {
             // The bare 2 in the list is skipped and takes no place, so the fourth pane is the one
             // with path 4, and the fifth object is cut off.
             ASSERT_EQ(t.panes.size(), 4u);
             EXPECT_EQ(t.panes[3].path, L"4");
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<LayoutTabSnapshot> tabs = ReadTabsBothWays(row.tab);
        // Makes sure that there is a first tab before the row's check looks at it.
        ASSERT_EQ(tabs.size(), 1u);
        row.check(tabs[0]);
    }
}

TEST(LayoutTabReadTest, ColumnsAndWidthsAreWrittenAsRead) {
    SessionData session;
    ASSERT_TRUE(ParseSessionJson(LR"({"layoutTabs":[{"panes":[{"cols":"4500,2000,1500","colWidths":"200,0,5000,-3"}]}]})",
                                 session));
    // The widths 0, 5000 and -3 were dropped on reading, so only 200 is left to be written.
    const std::wstring tabs = WriteLayoutTabsJson(session.layout_tabs);
    EXPECT_NE(tabs.find(LR"("cols":"4500,2000,1500")"), std::wstring::npos) << Narrow(tabs);
    EXPECT_NE(tabs.find(LR"("colWidths":"200")"), std::wstring::npos) << Narrow(tabs);

    // Values that do not fit are written as 0; a fourth or fifth column makes five values.
    PaneSnapshot pane;
    // 0.03125 is exact in binary, so its ten-thousandths are exactly 312.5.
    pane.cols = {1e10f, -0.03125f, 0.03125f, 0.0f, 0.25f};
    // Half values are rounded away from zero: 10.5 gives 11, just as 312.5 above gives 313 and
    // -312.5 gives -313. A negative or infinite width is written as 0.
    pane.col_widths = {-4.0f, 10.5f, std::numeric_limits<float>::infinity()};
    LayoutTabSnapshot tab;
    tab.panes = {pane};
    // NaN cannot be turned into an integer, so it needs a case of its own and is written as 0.
    tab.split_ratios = {std::numeric_limits<float>::quiet_NaN(), 0.33335f};
    const std::wstring text = WriteLayoutTabsJson({tab});
    // The first value is too large once multiplied by 10,000 and becomes 0. Because the fifth
    // column is not zero, all five values are written.
    EXPECT_NE(text.find(LR"("cols":"0,-313,313,0,2500")"), std::wstring::npos) << Narrow(text);
    EXPECT_NE(text.find(LR"("colWidths":"0,11,0")"), std::wstring::npos) << Narrow(text);
    EXPECT_NE(text.find(LR"("splitRatios":"0,3334")"), std::wstring::npos) << Narrow(text);
    EXPECT_EQ(text.find(L"splitTree"), std::wstring::npos) << "no tree, no member";
}

TEST(LayoutTabReadTest, PartReadersNeedBracketedArrays) {
    // Both vectors start with an element, so that the checks for emptiness prove something. These
    // part readers clear their output when they fail, unlike ParseSessionJson, which leaves it
    // alone.
    std::vector<LayoutTabSnapshot> tabs = {LayoutTabSnapshot{}};
    std::vector<GroupSessionSnapshot> groups = {GroupSessionSnapshot{}};
    // The last text has brackets at both ends but lacks an element before the comma, so matching
    // brackets alone are not enough.
    for (const std::wstring& text : {std::wstring(L""), std::wstring(L"["), std::wstring(L"{}"), std::wstring(L"[,{}]")}) {
        EXPECT_FALSE(ReadLayoutTabSnapshots(text, tabs)) << Narrow(text);
        EXPECT_TRUE(tabs.empty());
        EXPECT_FALSE(ReadGroupSnapshots(text, groups)) << Narrow(text);
        EXPECT_TRUE(groups.empty());
    }
    // An element that does not read is a tab of defaults, and its groups a group of defaults.
    ASSERT_TRUE(ReadLayoutTabSnapshots(LR"([{"pinned":true,},{"pinned":true}])", tabs));
    // The first element has a trailing comma and cannot be read. It still counts as a tab, so the
    // one after it keeps its position.
    ASSERT_EQ(tabs.size(), 2u);
    EXPECT_FALSE(tabs[0].pinned);
    EXPECT_EQ(tabs[0].target, -1);
    EXPECT_TRUE(tabs[1].pinned);
    ASSERT_TRUE(ReadGroupSnapshots(LR"([{"id":4,"color":-7},{"id":"x","color":0x10},{"id":9,"color":7}])", groups));
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].id, 4);
    // A negative colour becomes 0 and is not taken as a large unsigned number.
    EXPECT_EQ(groups[0].color, 0u);
    EXPECT_EQ(groups[1].id, 0);
    EXPECT_EQ(groups[1].color, 0u) << "hexadecimal reads as its leading 0";
    EXPECT_EQ(groups[2].color, 7u);

    // The closing brace is missing, so neither left nor windowColor is taken over, although both
    // could be found in the text.
    const WindowSessionSnapshot broken = ReadWindowSnapshot(LR"({"left":3,"windowColor":2)");
    WindowSessionSnapshot defaults;
    // The reader supplies this order even for a window it cannot read, so the expected value needs
    // it too.
    defaults.sidebar_order = kDefaultOrder;
    EXPECT_EQ(broken, defaults) << "a window that does not read is one of defaults";
}

// Counts of elements past the caps: the rest of the file reads on.
TEST(SessionCapsTest, ElementsPastTheCapsAreIgnored) {
    // Returns a complete array with its brackets, ready to be used as the value of a member.
    const auto repeat = [](const std::wstring& element, size_t count) {
        std::wstring list = L"[";
        for (size_t i = 0; i < count; ++i) list += (i ? L"," : L"") + element;
        return list + L"]";
    };
    const std::wstring tab = LR"({"panes":[{"path":"C:\\t"}]})";
    // Ten more than the cap, and so are the tabs below. The surplus has to be ignored without
    // making the text invalid.
    const std::wstring group_list = repeat(LR"({"id":1})", kMaxWindowGroups + 10);
    const std::wstring tab_list = repeat(tab, kMaxWindowTabs + 10);
    // activeTab comes after both long arrays, so it is read correctly only if the reader skips to
    // the real end of each array.
    const std::wstring window = L"{\"layoutTabs\":" + tab_list + L",\"tabGroups\":" + group_list + L",\"activeTab\":3}";
    // The window with the full lists is the last one read; twenty more follow it.
    std::wstring windows = L"[";
    // One window fewer than the cap, so that the full window added next takes the last place that
    // is kept.
    for (size_t i = 0; i + 1 < kMaxSessionWindows; ++i) windows += LR"({"left":1},)";
    windows += window;
    for (int i = 0; i < 20; ++i) windows += LR"(,{"left":2})";
    windows += L"]";
    const std::wstring text = L"{\"layoutTabs\":" + tab_list + L",\"tabGroups\":" + group_list + L",\"windows\":" +
                              windows + L",\"focusedWindow\":300,\"activeTab\":2}";
    SessionData read;
    ASSERT_TRUE(ParseSessionJson(text, read));
    EXPECT_EQ(read.layout_tabs.size(), kMaxWindowTabs);
    EXPECT_EQ(read.tab_groups.size(), kMaxWindowGroups);
    ASSERT_EQ(read.windows.size(), kMaxSessionWindows);
    // The focus of 300 is limited by the number of windows kept, not by the number of windows in
    // the text.
    EXPECT_EQ(read.focused_window, static_cast<int32_t>(kMaxSessionWindows) - 1);
    const WindowSessionSnapshot& last = read.windows.back();
    EXPECT_EQ(last.layout_tabs.size(), kMaxWindowTabs);
    EXPECT_EQ(last.tab_groups.size(), kMaxWindowGroups);
    EXPECT_EQ(last.active_tab, 3) << "members after a capped array still read";
    EXPECT_EQ(read.active_tab, 2);

    std::vector<LayoutTabSnapshot> tabs;
    // The reader of a single array applies the same cap as the reader of the whole file.
    ASSERT_TRUE(ReadLayoutTabSnapshots(tab_list, tabs));
    EXPECT_EQ(tabs.size(), kMaxWindowTabs);
    std::vector<GroupSessionSnapshot> groups;
    ASSERT_TRUE(ReadGroupSnapshots(group_list, groups));
    EXPECT_EQ(groups.size(), kMaxWindowGroups);
}

TEST_F(SessionFileTest, TrayItemsOnTheNetworkAreNotQueriedAndStay) {
    test::TempDir folder;
    const std::wstring local = folder.Child(L"local.txt");
    const std::wstring mapped = L"M:\\docs\\report.txt";
    const std::wstring share = L"\\\\srv\\share\\plan.txt";
    // Makes drive M count as a network drive for this test, so that a path with a plain drive
    // letter is recognised as remote too.
    const test::RemoteDrives drives(L"M");
    std::wstring tray_text = L"[\n  {\"move\":true,\"items\":[";
    for (const std::wstring& path : {share, mapped, local}) {
        tray_text += (path == share ? L"\"" : L",\"");
        // The paths contain backslashes, which would be invalid or misread in the JSON text
        // without escaping.
        JsonAppendEscaped(path, tray_text);
        tray_text += L"\"";
    }
    tray_text += L"]}\n]";
    SessionData read;
    ASSERT_TRUE(ParseSessionJson(L"{\"tray\":" + tray_text + L"}", read));

    for (const std::wstring& asked : test::FakeTrayQuery::AskedPaths()) {
        EXPECT_FALSE(fs::IsRemotePath(asked)) << "asked about a network path: " << Narrow(asked);
    }
    // Together with the loop above, this shows that the local item was asked about. The loop alone
    // would also pass if nothing had been asked.
    EXPECT_EQ(test::FakeTrayQuery::AskedPaths().size(), 1u) << "only the local item is queried";
    ASSERT_EQ(read.tray.groups.size(), 1u);
    const std::vector<TrayItem>& items = read.tray.groups[0].items;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].path, L"\\\\?\\UNC\\srv\\share\\plan.txt");
    for (size_t i : {0u, 1u}) {
        // An item that is not queried is taken to exist, with size and attributes left at 0.
        // Otherwise the removal below would throw away files on a drive that was merely not asked.
        EXPECT_TRUE(items[i].exists) << i;
        EXPECT_EQ(items[i].size, 0u) << i;
        EXPECT_EQ(items[i].attributes, 0u) << i;
    }
    EXPECT_FALSE(items[2].exists) << "the local file was never written";
    // The return value is the number of items removed, here the local one. The group itself stays,
    // because it still holds the two network items.
    EXPECT_EQ(read.tray.RemoveMissingItems(), 1u);
    ASSERT_EQ(read.tray.groups.size(), 1u);
    EXPECT_EQ(read.tray.groups[0].items.size(), 2u) << "the network items stay";
}

// Damaged copies of a real session: the read must agree with the strict check on what is a file at
// all, never run outside the text, give the values the member getters give, and whatever it reads
// must write a text that reads back as itself.
TEST_F(SessionFileTest, DamagedTextsReadAsTheGettersReadThemAndWriteAFixedPoint) {
    const std::wstring original = SmallSessionText();
    // Consists of characters that mean something in this format, so replacements often yield text
    // that is nearly valid instead of plain junk.
    const std::wstring_view alphabet = L"{}[]\",:\\-0123456789tfnuexVHP \n";
    // A fixed start value gives the same damage in each run, so a failure can be found again by
    // its round number.
    uint32_t state = 12345;
    const auto next = [&state](uint32_t bound) {
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after few steps, because its modulus is a power
        // of two. Shifting them out gives better spread positions.
        return (state >> 8) % bound;
    };
    int read_count = 0;
    for (int round = 0; round < 3000; ++round) {
        std::wstring text = original;
        // One to three edits a round. The original is long and an edit erases at most four
        // characters, so the text cannot become empty and leave next() with a bound of 0.
        for (uint32_t edits = 1 + next(3); edits > 0; --edits) {
            const size_t at = next(static_cast<uint32_t>(text.size()));
            switch (next(3)) {
                case 0: text[at] = alphabet[next(static_cast<uint32_t>(alphabet.size()))]; break;
                case 1: text.erase(at, 1 + next(4)); break;
                // Inserts 1 to 12 characters copied from elsewhere in the text, which can produce
                // repeated members and nested fragments.
                default: text.insert(at, text.substr(next(static_cast<uint32_t>(text.size())), 1 + next(12))); break;
            }
        }
        SessionData read;
        const bool ok = ParseSessionJson(text, read);
        // The strict check is a separate decision about the same text, so the reader may be
        // neither more tolerant nor stricter than it.
        ASSERT_EQ(ok, JsonIsObjectText(text, false)) << "round " << round << ":\n" << Narrow(text);
        if (!ok) continue;
        ++read_count;
        // The reader walks the text once; the getters look every member up on their own. They agree.
        const std::string trace = "round " + std::to_string(round) + ":\n" + Narrow(text);
        ASSERT_EQ(read.left, JsonGetInt(text, L"left", 0)) << trace;
        ASSERT_EQ(read.bottom, JsonGetInt(text, L"bottom", 0)) << trace;
        ASSERT_EQ(read.dark, JsonGetBool(text, L"dark", false)) << trace;
        ASSERT_EQ(read.path, JsonGetString(text, L"path")) << trace;
        ASSERT_EQ(read.active_tab, JsonGetInt(text, L"activeTab", 0)) << trace;
        std::wstring inner;
        std::vector<std::wstring> windows;
        // The windows are compared only if the text really has some. Otherwise the reader makes
        // one from the top level, and there is nothing to match it with.
        if (JsonArrayMemberText(text, L"windows", inner) && JsonSplitObjects(inner, windows) && !windows.empty()) {
            ASSERT_EQ(read.windows.size(), windows.size()) << trace;
            for (size_t w = 0; w < windows.size(); ++w) {
                ASSERT_EQ(read.windows[w].right, JsonGetInt(windows[w], L"right", 0)) << trace;
                ASSERT_EQ(read.windows[w].maximized, JsonGetBool(windows[w], L"maximized", false)) << trace;
                std::vector<std::wstring> tabs;
                // Damage may have removed the tab list or turned it into something else; the
                // values of the window itself have been compared by then.
                if (!JsonArrayMemberText(windows[w], L"layoutTabs", inner) || !JsonSplitObjects(inner, tabs)) continue;
                ASSERT_EQ(read.windows[w].layout_tabs.size(), tabs.size()) << trace;
                for (size_t t = 0; t < tabs.size(); ++t) {
                    const LayoutTabSnapshot& tab = read.windows[w].layout_tabs[t];
                    ASSERT_EQ(tab.pinned, JsonGetBool(tabs[t], L"pinned", false)) << trace;
                    ASSERT_EQ(tab.title, JsonGetString(tabs[t], L"title")) << trace;
                    ASSERT_EQ(tab.focused, JsonGetInt(tabs[t], L"focused", 0)) << trace;
                }
            }
        }
        const std::wstring written = WriteSession(read);
        SessionData again;
        ASSERT_TRUE(ParseSessionJson(written, again)) << "round " << round << ":\n" << Narrow(written);
        // The first writing may differ from the damaged text, since values were repaired on the
        // way. The repaired form must then be stable: reading and writing it once more changes
        // nothing.
        ASSERT_EQ(WriteSession(again), written) << "round " << round << ":\n" << Narrow(text);
    }
    // If nearly every round were refused, the comparisons above would hardly run and the test
    // would pass without showing much.
    EXPECT_GT(read_count, 100) << "enough damaged texts still read to exercise the reader";
}

// Keeps the user's session.json of the test prefix as it was.
class SavedSessionFile {
public:
    // Takes its copy on construction, so it has to be created before the test first writes to the
    // path.
    explicit SavedSessionFile(std::wstring path) : path_(std::move(path)) {
        std::string bytes;
        // If there is no file to read, before_ stays without a value, and the destructor takes
        // that to mean that the file should not exist.
        if (test::ReadBytes(path_, bytes)) before_ = bytes;
    }
    // Runs when the test leaves its scope, also when a failed ASSERT returns early, so the file is
    // put back in those cases as well.
    ~SavedSessionFile() {
        if (before_) {
            test::WriteBytes(path_, *before_);
        } else {
            DeleteFileW(path_.c_str());
        }
    }
    // A copy would restore the same file a second time when it is destroyed, so copying is ruled
    // out.
    SavedSessionFile(const SavedSessionFile&) = delete;
    SavedSessionFile& operator=(const SavedSessionFile&) = delete;

private:
    std::wstring path_;
    // The optional keeps an empty file apart from a missing one: the first is written back with no
    // bytes, the second is deleted.
    std::optional<std::string> before_;
};

TEST_F(SessionFileTest, SavedFileLoadsBackAndDamagedFilesDoNot) {
    const std::wstring folder = GetUserDataDirectory();
    if (folder.empty()) GTEST_SKIP() << "no per-user data folder on this machine";
    const std::wstring path = folder + L"\\session.json";
    // Declared before the first save and destroyed at the end of the test, after the deletion
    // further down.
    const SavedSessionFile saved(path);

    const SessionData session = SmallSession();
    ASSERT_TRUE(SaveSessionFile(WriteSession(session)));
    SessionData loaded;
    ASSERT_TRUE(LoadSession(loaded));
    EXPECT_TRUE(loaded == session);
    std::string bytes;
    ASSERT_TRUE(test::ReadBytes(path, bytes));
    // These are exactly the first 16 bytes: no byte-order mark comes before the brace, and the
    // line ends in a bare line feed.
    EXPECT_EQ(bytes.substr(0, 16), "{\n  \"version\":8,");

    // The byte ff cannot occur in UTF-8, so the last row fails when the bytes are converted,
    // before its JSON matters.
    const struct {
        const char* name;
        std::string bytes;
    } damaged[] = {{"empty", ""}, {"open brace", "{"}, {"array", "[]"}, {"not UTF-8", "{\"path\":\"\xff\"}"}};
    for (const auto& row : damaged) {
        ASSERT_TRUE(test::WriteBytes(path, row.bytes)) << row.name;
        SessionData read;
        EXPECT_FALSE(LoadSession(read)) << row.name;
    }
    // Removes the damaged file left by the loop, so that the last load meets a missing file rather
    // than a bad one.
    ASSERT_TRUE(DeleteFileW(path.c_str()));
    SessionData read;
    EXPECT_FALSE(LoadSession(read)) << "no file";
}

}  // namespace
}  // namespace quorl::app
