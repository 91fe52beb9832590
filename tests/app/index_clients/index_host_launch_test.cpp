/*
 * Checks the command line built for the index host, the finding of its executable in a service
 * command, and what an export run returns and leaves on disk. Text functions are checked against
 * tables, and quoted text is also read back through the Windows parser. The elevated tests start a
 * stub program that lies beside the test program; environment variables tell it which folder to
 * export and where to record its arguments, and the tests then inspect the files it wrote. The
 * last test exports a whole package with the program's own index host lookup.
 */
#include "app/index_clients/index_host_launch.h"

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include "common/command_line.h"
#include "common/path_text.h"
#include "common/unique_handle.h"
#include "core/diagnostics_export.h"
#include "tests/core/diagnostics_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"
#include "tests/support/wine.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using quorl::test::Narrow;
using quorl::QuoteCommandLineArgument;
using quorl::test::ReadText;
using quorl::test::TempDir;

struct LocalFreeDeleter {
    // CommandLineToArgvW returns the pointers and their strings as one block, so a single
    // LocalFree releases everything.
    void operator()(LPWSTR* p) const noexcept { LocalFree(p); }
};

// How the started program reads its command line back.
std::vector<std::wstring> ParseArguments(const std::wstring& parameters) {
    // The parser reads the first word by separate rules meant for a program name, so a made-up
    // name takes that place and is skipped when the result is copied.
    int count = 0;
    std::unique_ptr<LPWSTR, LocalFreeDeleter> argv(CommandLineToArgvW((L"host.exe " + parameters).c_str(), &count));
    if (!argv) return {};
    return std::vector<std::wstring>(argv.get() + 1, argv.get() + count);
}

TEST(IndexHostLaunch, QuotedArgumentsReadBackUnchanged) {
    struct Case {
        const wchar_t* argument;
        const wchar_t* quoted;
    };
    // Backslashes are doubled only directly before a quote, the closing one included: one at the
    // end becomes two and two become four. In a\"b the backslash is doubled and one more escapes
    // the quote, giving three. An empty argument needs its pair of quotes or it would vanish from
    // the command line.
    const std::vector<Case> cases = {
        {L"C:\\Users\\me\\out", L"\"C:\\Users\\me\\out\""},
        {L"C:\\with space\\out", L"\"C:\\with space\\out\""},
        {L"C:\\trailing\\", L"\"C:\\trailing\\\\\""},
        {L"C:\\two\\\\", L"\"C:\\two\\\\\\\\\""},
        {L"a\"b", L"\"a\\\"b\""},
        {L"a\\\"b", L"\"a\\\\\\\"b\""},
        {L"", L"\"\""},
        {L"\\\\server\\share\\x y", L"\"\\\\server\\share\\x y\""},
    };
    for (const Case& c : cases) {
        const std::wstring quoted = QuoteCommandLineArgument(c.argument);
        EXPECT_EQ(quoted, c.quoted) << Narrow(c.argument);
        // The second argument exposes a closing quote that was escaped by mistake, because "next"
        // would then be swallowed into the first.
        EXPECT_EQ(ParseArguments(quoted + L" next"), (std::vector<std::wstring>{c.argument, L"next"}))
            << Narrow(c.argument);
    }
}

TEST(IndexHostLaunch, ExportParameters) {
    EXPECT_EQ(quorl::index::BuildIndexHostExportParameters(L"C:\\pkg dir\\IndexService", false),
              L"--export-diagnostics \"C:\\pkg dir\\IndexService\"");
    // The folder's last backslash must be doubled, or it would escape the closing quote and
    // --include-dumps would become part of the path.
    EXPECT_EQ(quorl::index::BuildIndexHostExportParameters(L"C:\\pkg\\", true),
              L"--export-diagnostics \"C:\\pkg\\\\\" --include-dumps");
    EXPECT_EQ(ParseArguments(quorl::index::BuildIndexHostExportParameters(L"C:\\pkg\\", true)),
              (std::vector<std::wstring>{L"--export-diagnostics", L"C:\\pkg\\", L"--include-dumps"}));
}

TEST(IndexHostLaunch, ExecutableFromServiceCommand) {
    struct Case {
        const wchar_t* command;
        const wchar_t* executable;
    };
    // A quoted command gives the text between its quotes. An unquoted one is cut after .exe in
    // either case, so the space in Program Files does not end it; without .exe it ends at the next
    // space. Leading spaces are skipped.
    const std::vector<Case> cases = {
        {L"\"C:\\Program Files\\Quorl\\Quorl.Index.exe\" --service", L"C:\\Program Files\\Quorl\\Quorl.Index.exe"},
        {L"\"C:\\Program Files\\Quorl\\Quorl.Index.exe\"", L"C:\\Program Files\\Quorl\\Quorl.Index.exe"},
        {L"C:\\Quorl\\Quorl.Index.exe --service", L"C:\\Quorl\\Quorl.Index.exe"},
        {L"C:\\Program Files\\Quorl\\Quorl.Index.EXE --service", L"C:\\Program Files\\Quorl\\Quorl.Index.EXE"},
        {L"C:\\Program Files\\Quorl\\Quorl.Index.exe", L"C:\\Program Files\\Quorl\\Quorl.Index.exe"},
        {L"  C:\\Quorl\\host --service", L"C:\\Quorl\\host"},
        {L"", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quorl::index::ExecutableFromServiceCommand(c.command), c.executable) << Narrow(c.command);
    }
}

TEST(IndexHostLaunch, NoIndexHostMeansNoStart) {
    TempDir temp;
    EXPECT_FALSE(quorl::index::RunIndexHostExecutable(temp.Child(L"Quorl.Index.exe"), temp.Path(), false));
    EXPECT_FALSE(quorl::index::RunIndexHostExecutable(std::wstring(), temp.Path(), false));
    EXPECT_FALSE(quorl::index::RunIndexHostExecutable(temp.Path(), temp.Path(), false)) << "a folder is no program";
    // With a host installed, the elevated call below would really start it, so the test stops
    // here. The checks above name their own paths and have already run.
    if (!quorl::index::LocateIndexHostExecutable().empty()) {
        GTEST_SKIP() << "an index host is installed on this machine";
    }
    EXPECT_FALSE(quorl::index::RunIndexHostElevated(temp.Path(), false));
    // None of the failed starts may leave anything in the destination folder.
    EXPECT_EQ(quorl::test::FolderNames(temp.Path()), std::set<std::wstring>{});
}

class ElevatedExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp keeps the test body from running, but TearDown still runs, so it must
        // cope with variables that were never set.
        if (!quorl::test::IsRunningUnderWine() && !quorl::diag::IsProcessElevated()) {
            GTEST_SKIP() << "on Windows the runas verb would wait for a person at the consent prompt";
        }
        stub_ = quorl::ExecutableFolder() + L"\\quorl_index_export_stub.exe";
        ASSERT_TRUE(quorl::test::FileExists(stub_));
        source_ = temp_.Child(L"machine data");
        ASSERT_TRUE(quorl::test::MakeFile(source_, L"Diagnostics\\Runtime\\index-service-5.jsonl",
                                          "{\"event\":\"index_write_failure\",\"severity\":2}\n"));
        ASSERT_TRUE(quorl::test::MakeFile(source_, L"Diagnostics\\Crashes\\c.dmp", "dump"));
        // Set on this process because the stub inherits its environment; its command line stays
        // exactly what the code under test builds.
        SetEnvironmentVariableW(L"QUORL_TEST_EXPORT_SOURCE", source_.c_str());
        SetEnvironmentVariableW(L"QUORL_TEST_EXPORT_ARGUMENTS", temp_.Child(L"arguments.txt").c_str());
    }
    void TearDown() override {
        // A null value removes the variable, so programs started by later tests do not see it.
        SetEnvironmentVariableW(L"QUORL_TEST_EXPORT_SOURCE", nullptr);
        SetEnvironmentVariableW(L"QUORL_TEST_EXPORT_ARGUMENTS", nullptr);
    }

    TempDir temp_;
    std::wstring stub_;
    std::wstring source_;
};

TEST_F(ElevatedExportTest, HostReceivesTheFolderAndExportsDumpsOnlyWhenAsked) {
    const std::wstring with_dumps = temp_.Child(L"Index Service");
    ASSERT_TRUE(CreateDirectoryW(with_dumps.c_str(), nullptr));
    // A space and a trailing backslash together: the recorded arguments show that the folder
    // arrived as one argument, backslash kept, with the switch after it.
    EXPECT_TRUE(quorl::index::RunIndexHostExecutable(stub_, with_dumps + L"\\", true));
    EXPECT_EQ(ReadText(temp_.Child(L"arguments.txt")),
              "--export-diagnostics\n" + Narrow(with_dumps) + "\\\n--include-dumps\n");
    EXPECT_EQ(ReadText(with_dumps + L"\\Crashes\\c.dmp"), "dump");
    EXPECT_NE(ReadText(with_dumps + L"\\diagnostics-manifest.json").find("\"includes_dumps\":true,"),
              std::string::npos);
    // The single pattern comes from the one index_write_failure event that SetUp put into the
    // source log.
    EXPECT_NE(ReadText(with_dumps + L"\\support-report.json").find("\"failure_patterns\":1,"), std::string::npos);

    const std::wstring without_dumps = temp_.Child(L"plain");
    ASSERT_TRUE(CreateDirectoryW(without_dumps.c_str(), nullptr));
    EXPECT_TRUE(quorl::index::RunIndexHostExecutable(stub_, without_dumps, false));
    // Without dumps the Crashes folder is not even created, though the source has one; the runtime
    // log is still exported.
    EXPECT_FALSE(quorl::test::FileExists(without_dumps + L"\\Crashes"));
    EXPECT_TRUE(quorl::test::FileExists(without_dumps + L"\\Runtime\\index-service-5.jsonl"));
}

TEST_F(ElevatedExportTest, FailedHostExportIsFalse) {
    // The destination has to exist already: the export fails instead of creating it.
    EXPECT_FALSE(quorl::index::RunIndexHostExecutable(stub_, temp_.Child(L"missing"), false));
    const std::wstring full = temp_.Child(L"full");
    ASSERT_TRUE(quorl::test::MakeFile(full, L"mine.txt", "x"));
    // A folder that already holds something is refused, and the check below shows that nothing was
    // added to it or removed.
    EXPECT_FALSE(quorl::index::RunIndexHostExecutable(stub_, full, false));
    EXPECT_EQ(quorl::test::FolderNames(full), std::set<std::wstring>{L"mine.txt"});
}

// The program's own command: the per-user data folder as source and the real index host, which
// the test program's folder does not hold and Wine has no service for.
TEST(ExportDiagnosticsPackage, IndexHostThatCannotRunIsNamedInTheSummary) {
    TempDir temp;
    // Filled beforehand to show that a successful export clears the text.
    std::wstring error = L"stale";
    // An index host that cannot run does not fail the export: the user's part is still packed, and
    // only the summary tells that the service logs are absent.
    EXPECT_TRUE(quorl::ExportDiagnosticsPackage(temp.Path(), true, false, error, quorl::index::DiagnosticsIndexHost()))
        << error.size();
    EXPECT_EQ(error, L"");
    EXPECT_TRUE(ReadText(temp.Child(L"feedback-summary.txt"))
                    .starts_with("Quorl diagnostic feedback package\r\n\r\nUser logs: "));
    EXPECT_NE(ReadText(temp.Child(L"feedback-summary.txt"))
                  .find("\r\nIndex service logs: unavailable or administrator permission declined\r\n"),
              std::string::npos);
    EXPECT_EQ(quorl::test::FolderNames(temp.Child(L"IndexService")), std::set<std::wstring>{});
    EXPECT_TRUE(quorl::test::FileExists(temp.Child(L"User\\support-report.json")));
    EXPECT_TRUE(quorl::test::FileExists(temp.Child(L"Quorl-diagnostics.zip")));
}

}  // namespace
