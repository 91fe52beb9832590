// The context-menu timing line: the key's escaping to plain ASCII, the members in their order
// without spaces, and the record the shell menu session keeps from a menu's opening until it is
// taken out once.

#include <gtest/gtest.h>

#include <string>

#include "app/commands/ctx_menu_timing.h"
#include "app/shell_menus/shell_menu_session.h"

namespace quorl {
namespace {

TEST(CtxMenuTiming, TheKeyIsEscapedToPrintableAscii) {
    struct Case {
        const char* name;
        std::wstring key;
        std::string escaped;
    };
    const Case cases[] = {
        {"plain_extension", L".txt", ".txt"},
        {"e_acute", L".caf\u00e9", ".caf\\u00e9"},
        {"backslash", L"C:\\", "C:\\u005c"},
        {"double_quote", L"a\"b", "a\\u0022b"},
        {"control_characters", L"\t\n\x1f", "\\u0009\\u000a\\u001f"},
        {"delete_is_not_printable", L"\x7f", "\\u007f"},
        {"space_and_tilde_stay", L" ~", " ~"},
        {"cjk_in_lower_case_hex", L"\u6587\uABCD", "\\u6587\\uabcd"},
        {"surrogate_pair_is_two_units", L"\xD83D\xDE00", "\\ud83d\\ude00"},
        {"empty", L"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(JsonEscapeAscii(c.key), c.escaped) << c.name;
}

TEST(CtxMenuTiming, TheLineHoldsEveryMemberInOrderWithoutSpaces) {
    // The numbers set here all differ, so two of them printed in each other's place change the
    // line. The order of these assignments does not count: rowsFinal is set late but printed
    // before the trace.
    CtxMenuOpenRecord record;
    record.key = L".caf\u00e9";
    record.background = true;
    record.inputToOpen = 12;
    record.rowsOpen = 9;
    record.seeded = true;
    record.liveAtOpen = false;
    record.liveAfterOpen = 380;
    record.refreshes = 2;
    record.grew = 1;
    record.trace = "120:14 380:17";
    record.mayGrow = true;
    record.late = 3;
    record.greyed = 4;
    record.dropped = 5;
    record.rowsFinal = 17;
    record.shellCommand = true;
    // The tick is the largest 64-bit value, which a signed or floating-point conversion would not
    // print intact.
    EXPECT_EQ(FormatCtxMenuLine(record, 18446744073709551615ull),
              "{\"event\":\"ctx_menu\",\"tick_ms\":18446744073709551615,\"key\":\".caf\\u00e9\",\"background\":true,"
              "\"input_to_open_ms\":12,\"rows_open\":9,\"seeded\":true,\"live_at_open\":false,"
              "\"live_after_open_ms\":380,\"refreshes\":2,\"grew\":1,\"rows_final\":17,\"trace\":\"120:14 380:17\","
              "\"may_grow\":true,\"late\":3,\"greyed\":4,\"dropped\":5,\"shell_command\":true}\n");
}

TEST(CtxMenuTiming, AMenuWithoutShellVerbsIsLoggedAsOpenedAndClosedUnchanged) {
    app::ShellMenuSession session;
    session.queryKey = L":bg";
    session.queryBackground = true;
    // The key and the background flag are set on the session before this call starts the record.
    // Without a later refresh rowsFinal stays at the 11 rows of the opening and liveAfterOpen at
    // -1.
    session.OpenRecord(4294967295u, 11, false);
    CtxMenuOpenRecord record;
    ASSERT_TRUE(session.TakeOpenRecord(false, record));
    EXPECT_EQ(FormatCtxMenuLine(record, 5),
              "{\"event\":\"ctx_menu\",\"tick_ms\":5,\"key\":\":bg\",\"background\":true,\"input_to_open_ms\":4294967295,"
              "\"rows_open\":11,\"seeded\":false,\"live_at_open\":false,\"live_after_open_ms\":-1,\"refreshes\":0,"
              "\"grew\":0,\"rows_final\":11,\"trace\":\"\",\"may_grow\":false,\"late\":0,\"greyed\":0,\"dropped\":0,"
              "\"shell_command\":false}\n");
}

TEST(CtxMenuTiming, TheSessionHandsOutEachOpeningOnceAndTheLatestOpeningWins) {
    app::ShellMenuSession session;
    CtxMenuOpenRecord record;
    EXPECT_FALSE(session.TakeOpenRecord(false, record)) << "no menu opened yet";

    session.queryKey = L".txt";
    session.OpenRecord(1, 3, false);
    session.queryKey = L".md";
    // The first record was not taken, and this opening replaces it instead of queueing behind it:
    // the take below yields 2, 4 and true, not 1, 3 and false.
    session.OpenRecord(2, 4, true);
    // Ending the query does not lose the open menu's record.
    session.End();
    // The first argument ends up in the record's shellCommand.
    ASSERT_TRUE(session.TakeOpenRecord(true, record));
    EXPECT_EQ(record.key, L".md");
    EXPECT_FALSE(record.background);
    EXPECT_EQ(record.inputToOpen, 2u);
    EXPECT_EQ(record.rowsOpen, 4u);
    EXPECT_EQ(record.rowsFinal, 4u);
    EXPECT_TRUE(record.seeded);
    EXPECT_TRUE(record.shellCommand);
    EXPECT_FALSE(session.TakeOpenRecord(false, record)) << "taken out once";
}

}  // namespace
}  // namespace quorl
