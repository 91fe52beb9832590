#include "ops/launch.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quorl::ops {
namespace {

// What the launch handed the system, and what the system is made to answer; nothing starts.
struct FakeSystem {
    struct ShellCall {
        std::wstring verb;
        std::wstring file;
        std::wstring parameters;
        std::wstring directory;
        ULONG mask = 0;
        bool hasItems = false;
        int show = 0;
    };
    struct ProcessCall {
        std::wstring commandLine;
        std::wstring directory;
        DWORD flags = 0;
        WORD show = 0;
    };
    std::vector<ShellCall> shellCalls;
    std::vector<ProcessCall> processCalls;
    std::vector<DWORD> shellAnswers;  // 0 succeeds; consumed front first, the last one repeats
    DWORD processAnswer = 0;

    LaunchFunctions Functions() {
        LaunchFunctions functions;
        functions.shellExecute = [this](SHELLEXECUTEINFOW* info) -> BOOL {
            ShellCall call;
            call.verb = info->lpVerb != nullptr ? info->lpVerb : L"<none>";
            call.file = info->lpFile != nullptr ? info->lpFile : L"";
            call.parameters = info->lpParameters != nullptr ? info->lpParameters : L"<none>";
            call.directory = info->lpDirectory != nullptr ? info->lpDirectory : L"<none>";
            call.mask = info->fMask;
            call.hasItems = info->lpIDList != nullptr;
            call.show = info->nShow;
            shellCalls.push_back(call);
            const size_t index = std::min(shellCalls.size() - 1, shellAnswers.empty() ? 0 : shellAnswers.size() - 1);
            const DWORD answer = shellAnswers.empty() ? 0 : shellAnswers[index];
            info->hProcess = nullptr;
            info->hInstApp = reinterpret_cast<HINSTANCE>(answer == 0 ? 42 : 0);
            SetLastError(answer);
            return answer == 0 ? TRUE : FALSE;
        };
        functions.createProcess = [this](wchar_t* commandLine, const wchar_t* folder, STARTUPINFOW* startup,
                                         PROCESS_INFORMATION* process) -> BOOL {
            processCalls.push_back(
                {commandLine, folder != nullptr ? folder : L"<none>", startup->dwFlags, startup->wShowWindow});
            *process = PROCESS_INFORMATION{};
            SetLastError(processAnswer);
            return processAnswer == 0 ? TRUE : FALSE;
        };
        return functions;
    }
};

TEST(LaunchTest, ShellVerbsGoToTheShellWithTheirDisplayFormsAndMasks) {
    FakeSystem system;
    const ShellVerbLaunch named =
        LaunchShellVerb(L"\\\\?\\C:\\Tools\\a.txt", L"edit", L"-x", L"\\\\?\\C:\\Tools", nullptr, system.Functions());
    EXPECT_EQ(named.error, 0u);
    ASSERT_EQ(system.shellCalls.size(), 1u);
    EXPECT_EQ(system.shellCalls[0].verb, L"edit");
    EXPECT_EQ(system.shellCalls[0].file, L"C:\\Tools\\a.txt");
    EXPECT_EQ(system.shellCalls[0].directory, L"C:\\Tools");
    EXPECT_EQ(system.shellCalls[0].parameters, L"-x");
    EXPECT_EQ(system.shellCalls[0].show, SW_SHOWNORMAL);
    const ULONG base = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    EXPECT_EQ(system.shellCalls[0].mask, base) << "a named verb does not go through the ID list";
    EXPECT_EQ(named.mask, base);

    // The default verb is the ID list's; the system folder always parses.
    wchar_t systemFolder[MAX_PATH] = {};
    ASSERT_NE(GetSystemDirectoryW(systemFolder, MAX_PATH), 0u);
    const ShellVerbLaunch byDefault = LaunchShellVerb(systemFolder, L"", L"", L"", nullptr, system.Functions());
    ASSERT_EQ(system.shellCalls.size(), 2u);
    EXPECT_EQ(system.shellCalls[1].verb, L"<none>");
    EXPECT_EQ(system.shellCalls[1].parameters, L"<none>");
    EXPECT_EQ(system.shellCalls[1].directory, L"<none>");
    EXPECT_TRUE(system.shellCalls[1].hasItems);
    EXPECT_EQ(byDefault.mask, base | SEE_MASK_INVOKEIDLIST);

    const struct {
        const char* name;
        std::wstring target;
        DWORD answer;
        uint32_t expected;
    } failures[] = {
        {"an empty target reaches no shell", L"", 0, ERROR_INVALID_PARAMETER},
        {"the shell's error", L"C:\\a.txt", ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
        {"a failure without an error", L"C:\\a.txt", 0xFFFFFFFF, ERROR_GEN_FAILURE},
    };
    for (const auto& row : failures) {
        FakeSystem failing;
        failing.shellAnswers = {row.answer};
        LaunchFunctions functions = failing.Functions();
        if (row.answer == 0xFFFFFFFF) {
            functions.shellExecute = [](SHELLEXECUTEINFOW* info) -> BOOL {
                info->hInstApp = nullptr;
                SetLastError(0);
                return FALSE;
            };
        }
        EXPECT_EQ(LaunchShellVerb(row.target, L"open", L"", L"", nullptr, functions).error, row.expected) << row.name;
        if (row.target.empty()) {
            EXPECT_TRUE(failing.shellCalls.empty()) << row.name;
        }
    }
}

// A program that needs administrator rights comes back with 740; only the caller may ask again
// with "runas", after the user said yes.
TEST(LaunchTest, TerminalsStartWithOpenAndNeverRepeatAsAdministratorByThemselves) {
    FakeSystem system;
    system.shellAnswers = {kErrorElevationRequired};
    const TerminalLaunch refused =
        LaunchTerminal(L"C:\\Apps\\wt.exe", L"-d \"C:\\Work\"", L"C:\\Work", nullptr, system.Functions());
    EXPECT_EQ(refused.error, kErrorElevationRequired);
    EXPECT_EQ(refused.firstError, kErrorElevationRequired);
    EXPECT_FALSE(refused.elevationRequested);
    ASSERT_EQ(system.shellCalls.size(), 1u) << "no second attempt";
    EXPECT_EQ(system.shellCalls[0].verb, L"open");
    EXPECT_EQ(system.shellCalls[0].file, L"C:\\Apps\\wt.exe");
    EXPECT_EQ(system.shellCalls[0].parameters, L"-d \"C:\\Work\"");
    EXPECT_EQ(system.shellCalls[0].directory, L"C:\\Work");

    system.shellAnswers = {0};
    const TerminalLaunch asked = LaunchTerminal(L"C:\\Apps\\wt.exe", L"", L"", nullptr, system.Functions(), true);
    EXPECT_EQ(asked.error, 0u);
    EXPECT_TRUE(asked.elevationRequested);
    ASSERT_EQ(system.shellCalls.size(), 2u);
    EXPECT_EQ(system.shellCalls[1].verb, L"runas");
    EXPECT_EQ(system.shellCalls[1].parameters, L"<none>");

    const TerminalLaunch empty = LaunchTerminal(L"", L"", L"", nullptr, system.Functions());
    EXPECT_EQ(empty.error, static_cast<uint32_t>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(empty.firstError, static_cast<uint32_t>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(system.shellCalls.size(), 2u);
}

TEST(LaunchTest, CommandLinesRunThroughCreateProcessAndAsAdministratorOnlyWhenAsked) {
    FakeSystem system;
    const CommandLineLaunch plain =
        RunCommandLine(L"app \"C:\\a b\\\\\"", L"\\\\?\\C:\\a b", nullptr, system.Functions());
    EXPECT_EQ(plain.error, 0u);
    ASSERT_EQ(system.processCalls.size(), 1u);
    EXPECT_EQ(system.processCalls[0].commandLine, L"app \"C:\\a b\\\\\"");
    EXPECT_EQ(system.processCalls[0].directory, L"C:\\a b");
    EXPECT_EQ(system.processCalls[0].flags, static_cast<DWORD>(STARTF_USESHOWWINDOW));
    EXPECT_EQ(system.processCalls[0].show, SW_SHOWNORMAL);

    system.processAnswer = kErrorElevationRequired;
    const CommandLineLaunch refused = RunCommandLine(L"\"C:\\Tools\\x.exe\" -y", L"", nullptr, system.Functions());
    EXPECT_EQ(refused.error, kErrorElevationRequired);
    EXPECT_EQ(refused.createError, kErrorElevationRequired);
    EXPECT_FALSE(refused.elevationRequested);
    EXPECT_TRUE(system.shellCalls.empty()) << "nothing went to the shell as administrator unasked";
    EXPECT_EQ(system.processCalls[1].directory, L"<none>");

    const CommandLineLaunch asked =
        RunCommandLine(L"\"C:\\Tools\\x.exe\" -y", L"C:\\Tools", nullptr, system.Functions(), true);
    EXPECT_EQ(asked.error, 0u);
    EXPECT_TRUE(asked.elevationRequested);
    ASSERT_EQ(system.shellCalls.size(), 1u);
    EXPECT_EQ(system.shellCalls[0].verb, L"runas");
    EXPECT_EQ(system.shellCalls[0].file, L"C:\\Tools\\x.exe");
    EXPECT_EQ(system.shellCalls[0].parameters, L"-y");
    EXPECT_EQ(system.shellCalls[0].directory, L"C:\\Tools");

    EXPECT_EQ(RunCommandLine(L"\"C:\\Tools\\x.exe -y", L"", nullptr, system.Functions(), true).error,
              static_cast<uint32_t>(ERROR_BAD_PATHNAME));
    const CommandLineLaunch empty = RunCommandLine(L"", L"", nullptr, system.Functions());
    EXPECT_EQ(empty.error, static_cast<uint32_t>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(empty.createError, static_cast<uint32_t>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(system.processCalls.size(), 2u);
    EXPECT_EQ(system.shellCalls.size(), 1u);
}

}  // namespace
}  // namespace quorl::ops
