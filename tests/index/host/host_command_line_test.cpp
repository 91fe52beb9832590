/*
 * Pins down how a list of arguments becomes a HostCommand: the host's role, its crash kind and,
 * for a test host, an id and two folders. ParseHostCommandLine expects the program path as the
 * first entry; SplitCommandLine makes such a list from one string, and HostCrashOptions turns the
 * parsed command into crash settings. The tests call these functions directly and start no host
 * process. Another test holds the pipe and mutex names to their exact text.
 */
#include "index/host/host_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "index/host/index_host_entry.h"

namespace quorl::index {
namespace {

using Kind = crash::ProcessKind;

// Role and crash kind are checked apart because they need not agree. --content-agent without an id
// falls back to UserHost but keeps the ContentAgent kind, while --test-network-agent n gives
// RoleNotBuilt with the plain IndexHelper kind. The switch must match exactly: --SERVICE and
// /service are treated like an unknown switch and run the user host.
TEST(HostCommandLine, TheFirstArgumentChoosesTheRole) {
    // These two lie on either side of the length limit: 64 units are accepted as a test id, 65
    // give BadTestId.
    const std::wstring id64(64, L'x');
    const std::wstring id65(65, L'x');
    struct Case {
        const char* name;
        std::vector<std::wstring> arguments;  // after the program path
        HostRole role;
        Kind kind;
        // A refused id is not handed on: the row for a.b expects BadTestId and does not expect
        // that text back.
        std::wstring test_id;
        // The two folders count only as a pair. The row that gives D:\scan alone is still a
        // TestHost but does not expect the folder back; with D:\idx after it both are expected,
        // and a further x changes nothing.
        std::wstring scan;
        std::wstring index;
    };
    // How strictly the arguments after a switch are counted depends on the switch. --content-agent
    // takes exactly one, so none, or both 7 and 8, lead to UserHost, and --content-index-agent
    // with 7 alone does too. --service with an extra x and --rebuild-index with nothing after it
    // keep RoleNotBuilt.
    const Case cases[] = {
        {"no arguments", {}, HostRole::UserHost, Kind::IndexHelper, L"", L"", L""},
        {"an unknown switch", {L"--help"}, HostRole::UserHost, Kind::IndexHelper, L"", L"", L""},
        {"the service switch in capitals", {L"--SERVICE"}, HostRole::UserHost, Kind::IndexHelper, L"", L"", L""},
        {"a slash form", {L"/service"}, HostRole::UserHost, Kind::IndexHelper, L"", L"", L""},
        {"a longer switch", {L"--test-hostx", L"abc"}, HostRole::UserHost, Kind::IndexHelper, L"", L"", L""},
        {"the service", {L"--service"}, HostRole::RoleNotBuilt, Kind::IndexService, L"", L"", L""},
        {"the service with more", {L"--service", L"x"}, HostRole::RoleNotBuilt, Kind::IndexService, L"", L"", L""},
        {"install", {L"--install"}, HostRole::RoleNotBuilt, Kind::IndexHelper, L"", L"", L""},
        {"uninstall", {L"--uninstall"}, HostRole::RoleNotBuilt, Kind::IndexHelper, L"", L"", L""},
        {"diagnostics", {L"--export-diagnostics", L"D:\\out"}, HostRole::RoleNotBuilt, Kind::IndexHelper, L"", L"",
         L""},
        {"a configuration command", {L"--configure-volume", L"C:", L"--enable"}, HostRole::RoleNotBuilt,
         Kind::IndexHelper, L"", L"", L""},
        {"a rebuild without its arguments", {L"--rebuild-index"}, HostRole::RoleNotBuilt, Kind::IndexHelper, L"", L"",
         L""},
        {"the network agent", {L"--network-agent"}, HostRole::RoleNotBuilt, Kind::NetworkAgent, L"", L"", L""},
        {"the test network agent", {L"--test-network-agent", L"n"}, HostRole::RoleNotBuilt, Kind::IndexHelper, L"",
         L"", L""},
        {"the test network agent without a name", {L"--test-network-agent"}, HostRole::UserHost, Kind::IndexHelper,
         L"", L"", L""},
        {"a content agent", {L"--content-agent", L"7"}, HostRole::RoleNotBuilt, Kind::ContentAgent, L"", L"", L""},
        {"a content agent without an id", {L"--content-agent"}, HostRole::UserHost, Kind::ContentAgent, L"", L"",
         L""},
        {"a content agent with two more", {L"--content-agent", L"7", L"8"}, HostRole::UserHost, Kind::ContentAgent,
         L"", L"", L""},
        {"an instant agent", {L"--content-instant-agent", L"7", L"12"}, HostRole::RoleNotBuilt, Kind::IndexHelper,
         L"", L"", L""},
        {"an index agent", {L"--content-index-agent", L"7", L"12"}, HostRole::RoleNotBuilt, Kind::IndexHelper, L"",
         L"", L""},
        {"an index agent without its parent", {L"--content-index-agent", L"7"}, HostRole::UserHost,
         Kind::IndexHelper, L"", L"", L""},
        {"an observer", {L"--content-index-observer", L"7", L"12"}, HostRole::RoleNotBuilt, Kind::IndexHelper, L"",
         L"", L""},
        {"a test host without an id", {L"--test-host"}, HostRole::UserHost, Kind::IndexHelper, L"", L"", L""},
        {"a test host", {L"--test-host", L"abc"}, HostRole::TestHost, Kind::IndexHelper, L"abc", L"", L""},
        {"a test host with a scan folder alone", {L"--test-host", L"abc", L"D:\\scan"}, HostRole::TestHost,
         Kind::IndexHelper, L"abc", L"", L""},
        {"a test host with a tree", {L"--test-host", L"abc", L"D:\\scan", L"D:\\idx"}, HostRole::TestHost,
         Kind::IndexHelper, L"abc", L"D:\\scan", L"D:\\idx"},
        {"a test host with more", {L"--test-host", L"abc", L"D:\\scan", L"D:\\idx", L"x"}, HostRole::TestHost,
         Kind::IndexHelper, L"abc", L"D:\\scan", L"D:\\idx"},
        {"every allowed character", {L"--test-host", L"Az-09_"}, HostRole::TestHost, Kind::IndexHelper, L"Az-09_",
         L"", L""},
        {"an id of 64 units", {L"--test-host", id64}, HostRole::TestHost, Kind::IndexHelper, id64, L"", L""},
        {"an id of 65 units", {L"--test-host", id65}, HostRole::BadTestId, Kind::IndexHelper, L"", L"", L""},
        {"an id with a dot", {L"--test-host", L"a.b"}, HostRole::BadTestId, Kind::IndexHelper, L"", L"", L""},
        {"an empty id", {L"--test-host", L""}, HostRole::BadTestId, Kind::IndexHelper, L"", L"", L""},
        {"an id with a blank", {L"--test-host", L"a b"}, HostRole::BadTestId, Kind::IndexHelper, L"", L"", L""},
        {"an id with a backslash", {L"--test-host", L"a\\b"}, HostRole::BadTestId, Kind::IndexHelper, L"", L"", L""},
        {"an id with a letter beyond ASCII", {L"--test-host", L"\u00e9"}, HostRole::BadTestId, Kind::IndexHelper,
         L"", L"", L""},
    };
    for (const Case& row : cases) {
        // The parser takes entry 0 for the program path, so the row's switch has to land at entry
        // 1; without this entry --service would stand where the path belongs.
        std::vector<std::wstring> arguments{L"C:\\Quorl\\Quorl.Index.exe"};
        arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
        const HostCommand command = ParseHostCommandLine(arguments);
        // These checks do not stop the loop, and the row's name in the message tells which of the
        // cases failed.
        EXPECT_EQ(command.role, row.role) << row.name;
        EXPECT_EQ(command.crash_kind, row.kind) << row.name;
        // Only the two --service rows have the IndexService kind, so the other rows, the network
        // agent's included, must not ask for machine-wide crash handling.
        EXPECT_EQ(command.machine_wide_crash, row.kind == Kind::IndexService) << row.name;
        EXPECT_EQ(command.test_id, row.test_id) << row.name;
        EXPECT_EQ(command.scan_folder, row.scan) << row.name;
        EXPECT_EQ(command.index_folder, row.index) << row.name;
        // The options are built from the parsed command, not from the row, so this also shows that
        // kind and scope survive the second step.
        const crash::CrashOptions options = HostCrashOptions(command);
        EXPECT_EQ(options.kind, row.kind) << row.name;
        EXPECT_EQ(options.machine_wide, row.kind == Kind::IndexService) << row.name;
        // Holds for the rows with an index folder too: D:\idx must not turn up as the crash data
        // root.
        EXPECT_TRUE(options.data_root.empty()) << row.name;
    }
}

// Here even the program path is absent, so the parser may not read entry 0 unchecked. The result
// is the same as for a list holding the path alone.
TEST(HostCommandLine, AnEmptyListRunsTheUserModeHost) {
    const HostCommand command = ParseHostCommandLine({});
    EXPECT_EQ(command.role, HostRole::UserHost);
    EXPECT_EQ(command.crash_kind, Kind::IndexHelper);
}

TEST(HostCommandLine, NamesOfTheHostsPipesAndMutexes) {
    EXPECT_EQ(TestHostPipeName(L"abc"), L"\\\\.\\pipe\\QuorlIndex.Test.abc");
    EXPECT_EQ(TestHostMutexName(L"abc"), L"Local\\Quorl.Index.Test.abc");
    EXPECT_EQ(UserHostPipeName(L"S-1-5-21-7-8-9-1001"), L"\\\\.\\pipe\\QuorlIndex.User.S-1-5-21-7-8-9-1001");
    EXPECT_EQ(UserHostPipeName(L""), L"");
}

TEST(HostCommandLine, TheProcessCommandLineIsSplitAsTheSystemSplitsIt) {
    // Two of the five arguments are quoted because they contain a blank. The quotes must go and
    // the blanks stay, while the backslashes in D:\idx, not being followed by a quote, are kept as
    // they are.
    const std::vector<std::wstring> arguments =
        SplitCommandLine(L"\"C:\\Program Files\\Quorl\\Quorl.Index.exe\" --test-host abc \"D:\\a tree\" D:\\idx");
    const std::vector<std::wstring> expected{L"C:\\Program Files\\Quorl\\Quorl.Index.exe", L"--test-host", L"abc",
                                             L"D:\\a tree", L"D:\\idx"};
    EXPECT_EQ(arguments, expected);
    const HostCommand command = ParseHostCommandLine(arguments);
    EXPECT_EQ(command.role, HostRole::TestHost);
    // Had the split broken at the blank, the scan folder would have been cut short and its second
    // half would have moved into the index folder's place.
    EXPECT_EQ(command.scan_folder, L"D:\\a tree");
}

}  // namespace
}  // namespace quorl::index
