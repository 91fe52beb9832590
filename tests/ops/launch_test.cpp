/*
 * Checks what ShellExecuteVerb, LaunchProgram and LaunchCommandLine hand to Windows and how they
 * turn its answers into results, without starting anything. A test sets the answers on a
 * FakeLaunchSystem and passes its Api() into the launch call; the two static fakes then record the
 * arguments in the instance that `current` points to. The recorded calls are compared along with
 * the returned errors and flags. Each table row gets a new fake, so calls and answers do not carry
 * over between rows.
 */
#include "ops/launch.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace quorl::ops {
namespace {

// What the launches handed the system, and what the system is made to answer; nothing starts. The
// system calls are plain functions, so the one fake in use is reached through a pointer.
struct FakeLaunchSystem {
    struct ShellCall {
        std::wstring verb;
        std::wstring file;
        std::wstring parameters;
        std::wstring directory;
        DWORD size = 0;
        ULONG mask = 0;
        bool hasItems = false;
        HWND owner = nullptr;
        int show = 0;
    };
    struct ProcessCall {
        bool hasApplication = false;
        std::wstring commandLine;
        std::wstring directory;
        bool inherits = false;
        DWORD creationFlags = 0;
        bool hasEnvironment = false;
        DWORD startupSize = 0;
        DWORD startupFlags = 0;
        WORD show = 0;
    };
    std::vector<ShellCall> shellCalls;
    std::vector<ProcessCall> processCalls;
    // The last error of each shell call in turn, 0 succeeds; the last one repeats. kNoError fails
    // without a last error.
    std::vector<DWORD> shellAnswers;
    DWORD processAnswer = 0;
    // Whether a successful shell call hands back a process (a handle of this process).
    bool returnsProcess = false;
    static constexpr DWORD kNoError = 0xFFFFFFFF;

    // The newest fake takes the calls, and its destructor clears the pointer rather than restoring
    // an earlier one. While two are alive the older receives nothing, and once the newer is gone
    // no fake may be called until another is built.
    FakeLaunchSystem() { current = this; }
    ~FakeLaunchSystem() { current = nullptr; }
    FakeLaunchSystem(const FakeLaunchSystem&) = delete;
    FakeLaunchSystem& operator=(const FakeLaunchSystem&) = delete;

    ProcessLaunchApi Api() const { return ProcessLaunchApi{&FakeCreateProcess, &FakeShellExecute}; }

    static BOOL WINAPI FakeShellExecute(SHELLEXECUTEINFOW* info) {
        FakeLaunchSystem& self = *current;
        ShellCall call;
        call.verb = info->lpVerb != nullptr ? info->lpVerb : L"<none>";
        call.file = info->lpFile != nullptr ? info->lpFile : L"";
        call.parameters = info->lpParameters != nullptr ? info->lpParameters : L"<none>";
        call.directory = info->lpDirectory != nullptr ? info->lpDirectory : L"<none>";
        call.size = info->cbSize;
        call.mask = info->fMask;
        call.hasItems = info->lpIDList != nullptr;
        call.owner = info->hwnd;
        call.show = info->nShow;
        self.shellCalls.push_back(call);
        // The call is already recorded, so the size is at least 1 and the index cannot wrap below
        // zero. With answers {740, 0} the first call takes index 0 and gets 740, the second takes
        // index 1 and gets 0, and a third would take min(3, 2) - 1 = 1 and get 0 again.
        const DWORD answer =
            self.shellAnswers.empty() ? 0 : self.shellAnswers[std::min(self.shellCalls.size(), self.shellAnswers.size()) - 1];
        info->hProcess = nullptr;
        info->hInstApp = reinterpret_cast<HINSTANCE>(answer == 0 ? 42 : 0);
        if (answer == 0 && self.returnsProcess) {
            // GetCurrentProcess gives a pseudo handle; duplicating it makes a real one that the
            // receiver can own and close, and whose process ID the test knows.
            DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &info->hProcess, 0, FALSE,
                            DUPLICATE_SAME_ACCESS);
        }
        // Set after DuplicateHandle, which could otherwise overwrite the last error that the
        // caller is to read.
        SetLastError(answer == kNoError ? 0 : answer);
        return answer == 0 ? TRUE : FALSE;
    }

    static BOOL WINAPI FakeCreateProcess(LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES,
                                         LPSECURITY_ATTRIBUTES, BOOL inherit, DWORD flags, LPVOID environment,
                                         LPCWSTR folder, LPSTARTUPINFOW startup, LPPROCESS_INFORMATION process) {
        FakeLaunchSystem& self = *current;
        // Filled by position, so the order must follow the fields of ProcessCall. The command line
        // is copied into a std::wstring and must not be null. The process information that goes
        // back is zeroed even on success, so no handles come with it.
        self.processCalls.push_back({application != nullptr, commandLine, folder != nullptr ? folder : L"<none>",
                                     inherit != FALSE, flags, environment != nullptr, startup->cb, startup->dwFlags,
                                     startup->wShowWindow});
        *process = PROCESS_INFORMATION{};
        SetLastError(self.processAnswer == kNoError ? 0 : self.processAnswer);
        return self.processAnswer == 0 ? TRUE : FALSE;
    }

    static inline FakeLaunchSystem* current = nullptr;
};

// 0x40 | 0x100 | 0x400 = 0x540, the value the verb test writes out: the process handle is handed
// back, the call completes before it returns, and the shell shows no error box.
constexpr ULONG kPlainLaunchMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;

TEST(LaunchTest, ShellVerbsGoToTheShellWithTheirDisplayFormsAndMasks) {
    FakeLaunchSystem system;
    system.returnsProcess = true;
    const HWND owner = reinterpret_cast<HWND>(0x1234);
    const ShellExecuteResult named =
        ShellExecuteVerb(L"\\\\?\\C:\\Tools\\a.txt", L"edit", L"-x", L"\\\\?\\C:\\Tools", owner, system.Api());
    EXPECT_EQ(named.error, 0u);
    EXPECT_EQ(named.processId, GetCurrentProcessId()) << "the process the shell handed back";
    ASSERT_EQ(system.shellCalls.size(), 1u);
    EXPECT_EQ(system.shellCalls[0].verb, L"edit");
    EXPECT_EQ(system.shellCalls[0].file, L"C:\\Tools\\a.txt");
    EXPECT_EQ(system.shellCalls[0].directory, L"C:\\Tools");
    EXPECT_EQ(system.shellCalls[0].parameters, L"-x");
    // The size of SHELLEXECUTEINFOW in a 64-bit build; cbSize has to hold it for the shell to
    // accept the structure.
    EXPECT_EQ(system.shellCalls[0].size, 112u);
    EXPECT_EQ(system.shellCalls[0].owner, owner);
    EXPECT_EQ(system.shellCalls[0].show, SW_SHOWNORMAL);
    EXPECT_EQ(system.shellCalls[0].mask, 0x540u) << "a named verb does not go through the ID list";
    EXPECT_EQ(named.mask, 0x540u);

    // The default verb is the ID list's; the system folder always parses.
    system.returnsProcess = false;
    wchar_t systemFolder[MAX_PATH] = {};
    ASSERT_NE(GetSystemDirectoryW(systemFolder, MAX_PATH), 0u);
    const ShellExecuteResult byDefault = ShellExecuteVerb(systemFolder, L"", L"", L"", nullptr, system.Api());
    ASSERT_EQ(system.shellCalls.size(), 2u);
    EXPECT_EQ(system.shellCalls[1].verb, L"<none>");
    EXPECT_EQ(system.shellCalls[1].parameters, L"<none>");
    EXPECT_EQ(system.shellCalls[1].directory, L"<none>");
    EXPECT_TRUE(system.shellCalls[1].hasItems);
    // 0x540 plus SEE_MASK_INVOKEIDLIST (0x0C), which goes with the item list checked above.
    EXPECT_EQ(byDefault.mask, 0x54Cu);
    EXPECT_EQ(byDefault.processId, 0u) << "no process came back";

    // The empty path has an answer of 0, so a call that reached the shell would succeed; the
    // expected error can come only from a check made beforehand. In the last row the failure
    // leaves GetLastError at 0, which must not be passed on as success.
    const struct {
        const char* name;
        std::wstring path;
        DWORD answer;
        uint32_t expected;
    } failures[] = {
        {"an empty path reaches no shell", L"", 0, ERROR_INVALID_PARAMETER},
        {"the shell's error", L"C:\\a.txt", ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
        {"a failure without an error", L"C:\\a.txt", FakeLaunchSystem::kNoError, ERROR_GEN_FAILURE},
    };
    for (const auto& row : failures) {
        FakeLaunchSystem failing;
        failing.shellAnswers = {row.answer};
        const ShellExecuteResult result = ShellExecuteVerb(row.path, L"open", L"", L"", nullptr, failing.Api());
        EXPECT_EQ(result.error, row.expected) << row.name;
        EXPECT_EQ(failing.shellCalls.size(), row.path.empty() ? 0u : 1u) << row.name;
    }
}

// A start that Windows says needs administrator rights is made again with "runas", whose prompt the
// user answers; only a program given by its full path is started at all.
TEST(LaunchTest, ProgramsStartWithOpenAndAgainAsAdministratorWhenWindowsAsks) {
    // The braces of `expected` are read as error, firstError and elevationRequested. 740 is
    // ERROR_ELEVATION_REQUIRED, the one answer here that leads to a second start. When the user
    // declines, open gives 740 and runas gives ERROR_CANCELLED, so error is ERROR_CANCELLED while
    // firstError keeps 740. Without a second start both errors are the same.
    const struct {
        const char* name;
        std::wstring program;
        std::vector<DWORD> answers;
        LaunchResult expected;
        std::vector<std::wstring> verbs;
    } rows[] = {
        {"started", L"C:\\Apps\\wt.exe", {0}, {0, 0, false}, {L"open"}},
        {"administrator rights, granted", L"C:\\Apps\\wt.exe", {740, 0}, {0, 740, true}, {L"open", L"runas"}},
        {"administrator rights, declined", L"C:\\Apps\\wt.exe", {740, ERROR_CANCELLED}, {ERROR_CANCELLED, 740, true},
         {L"open", L"runas"}},
        {"the second start fails without an error", L"C:\\Apps\\wt.exe", {740, FakeLaunchSystem::kNoError},
         {ERROR_GEN_FAILURE, 740, true}, {L"open", L"runas"}},
        {"another failure is not repeated", L"C:\\Apps\\wt.exe", {ERROR_FILE_NOT_FOUND},
         {ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND, false}, {L"open"}},
        {"a bare name is never looked for in the working folder", L"wt.exe", {0},
         {ERROR_BAD_PATHNAME, ERROR_BAD_PATHNAME, false}, {}},
        {"nor a relative one", L".\\wt.exe", {0}, {ERROR_BAD_PATHNAME, ERROR_BAD_PATHNAME, false}, {}},
        {"an empty program", L"", {0}, {ERROR_INVALID_PARAMETER, ERROR_INVALID_PARAMETER, false}, {}},
    };
    for (const auto& row : rows) {
        FakeLaunchSystem system;
        system.shellAnswers = row.answers;
        const LaunchResult result =
            LaunchProgram(row.program, L"-d \"C:\\Work\"", L"\\\\?\\C:\\Work", nullptr, system.Api());
        EXPECT_EQ(result.error, row.expected.error) << row.name;
        EXPECT_EQ(result.firstError, row.expected.firstError) << row.name;
        EXPECT_EQ(result.elevationRequested, row.expected.elevationRequested) << row.name;
        ASSERT_EQ(system.shellCalls.size(), row.verbs.size()) << row.name;
        for (size_t i = 0; i < row.verbs.size(); ++i) {
            const FakeLaunchSystem::ShellCall& call = system.shellCalls[i];
            // Only the verb differs between the two starts; program, parameters, folder and mask
            // must be the same.
            EXPECT_EQ(call.verb, row.verbs[i]) << row.name;
            EXPECT_EQ(call.file, row.program) << row.name;
            EXPECT_EQ(call.parameters, L"-d \"C:\\Work\"") << row.name;
            EXPECT_EQ(call.directory, L"C:\\Work") << row.name;
            EXPECT_EQ(call.mask, kPlainLaunchMask) << row.name;
            EXPECT_FALSE(call.hasItems) << row.name;
        }
    }
    FakeLaunchSystem system;
    // Empty parameters and an empty folder must reach the shell as null, not as empty strings. A
    // fake with no answers set succeeds.
    EXPECT_EQ(LaunchProgram(L"C:\\Apps\\tool.exe", L"", L"", nullptr, system.Api()).error, 0u);
    ASSERT_EQ(system.shellCalls.size(), 1u);
    EXPECT_EQ(system.shellCalls[0].parameters, L"<none>");
    EXPECT_EQ(system.shellCalls[0].directory, L"<none>");
}

// Program files of the test's own, for the lines that go to the shell as administrator.
class PlantedPrograms {
public:
    PlantedPrograms() {
        CreateDirectoryW(folder_.Child(L"Program Files").c_str(), nullptr);
        CreateDirectoryW(folder_.Child(L"Program Files\\App").c_str(), nullptr);
        test::WriteBytes(App(), "MZ");
    }
    // The blank in "Program Files" matters: cut there, the path ends in \Program, and Program.exe
    // in the same folder would match it.
    std::wstring App() const { return folder_.Child(L"Program Files\\App\\app.exe"); }
    // A program at the first blank of the app's unquoted path.
    void PlantAtFirstBlank() { test::WriteBytes(folder_.Child(L"Program.exe"), "MZ"); }

private:
    test::TempDir folder_;
};

TEST(LaunchTest, CommandLinesRunThroughProcessCreationAndAsAdministratorOnlyForOneFoundProgram) {
    PlantedPrograms programs;
    const std::wstring app = programs.App();
    // A createAnswer of 740 with elevationRequested false marks a line that needs administrator
    // rights but does not lead to one found program: error is ERROR_BAD_PATHNAME, firstError stays
    // 740 and the shell is not called. In the planted row, the unquoted line could mean
    // Program.exe with the rest as its arguments, or app.exe with -y.
    const struct {
        const char* name;
        std::wstring line;
        DWORD createAnswer;
        std::vector<DWORD> shellAnswers;
        bool planted;
        LaunchResult expected;
        std::wstring runasParameters;  // empty: no start as administrator
    } rows[] = {
        {"started", L"app \"C:\\a b\\\\\"", 0, {}, false, {0, 0, false}, L""},
        {"another failure", L"app x", ERROR_FILE_NOT_FOUND, {}, false,
         {ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND, false}, L""},
        {"a failure without an error", L"app x", FakeLaunchSystem::kNoError, {}, false,
         {ERROR_GEN_FAILURE, ERROR_GEN_FAILURE, false}, L""},
        {"administrator rights for a quoted program", L"\"" + app + L"\" -y \"a b\"", 740, {0}, false, {0, 740, true},
         L"-y \"a b\""},
        {"declined at Windows' prompt", L"\"" + app + L"\" -y", 740, {ERROR_CANCELLED}, false,
         {ERROR_CANCELLED, 740, true}, L"-y"},
        {"an unquoted program with blanks in its folder", app + L"  -y", 740, {0}, false, {0, 740, true}, L"-y"},
        {"a program planted at its first blank makes the line ambiguous", app + L" -y", 740, {0}, true,
         {ERROR_BAD_PATHNAME, 740, false}, L""},
        {"the quoted program is still the one meant", L"\"" + app + L"\" -y", 740, {0}, true, {0, 740, true}, L"-y"},
        {"a line break is no line to split", L"\"" + app + L"\" -y\r\nother.exe", 740, {0}, false,
         {ERROR_BAD_PATHNAME, 740, false}, L""},
        {"a program that is not found", L"\"C:\\no such folder 5d1\\x.exe\" -y", 740, {0}, false,
         {ERROR_BAD_PATHNAME, 740, false}, L""},
        {"an empty line", L"", 0, {}, false, {ERROR_INVALID_PARAMETER, ERROR_INVALID_PARAMETER, false}, L""},
    };
    for (const auto& row : rows) {
        // The planted file stays for the rows after it, as one PlantedPrograms serves the whole
        // table. The unquoted row that must succeed therefore has to come before the first planted
        // one.
        if (row.planted) programs.PlantAtFirstBlank();
        FakeLaunchSystem system;
        system.processAnswer = row.createAnswer;
        system.shellAnswers = row.shellAnswers;
        const LaunchResult result = LaunchCommandLine(row.line, L"\\\\?\\C:\\a b", nullptr, system.Api());
        EXPECT_EQ(result.error, row.expected.error) << row.name;
        EXPECT_EQ(result.firstError, row.expected.firstError) << row.name;
        EXPECT_EQ(result.elevationRequested, row.expected.elevationRequested) << row.name;
        if (row.line.empty()) {
            EXPECT_TRUE(system.processCalls.empty()) << row.name;
            continue;
        }
        // Process creation is always tried first, with the line unchanged.
        ASSERT_EQ(system.processCalls.size(), 1u) << row.name;
        const FakeLaunchSystem::ProcessCall& call = system.processCalls[0];
        EXPECT_FALSE(call.hasApplication) << row.name;
        EXPECT_EQ(call.commandLine, row.line) << row.name;
        EXPECT_EQ(call.directory, L"C:\\a b") << row.name;
        EXPECT_FALSE(call.inherits) << row.name;
        EXPECT_EQ(call.creationFlags, 0u) << row.name;
        EXPECT_FALSE(call.hasEnvironment) << row.name;
        // The size of STARTUPINFOW in a 64-bit build.
        EXPECT_EQ(call.startupSize, 104u) << row.name;
        // Windows ignores wShowWindow without this flag, so the show value checked next would have
        // no effect.
        EXPECT_EQ(call.startupFlags, static_cast<DWORD>(STARTF_USESHOWWINDOW)) << row.name;
        EXPECT_EQ(call.show, SW_SHOWNORMAL) << row.name;
        if (row.runasParameters.empty()) {
            EXPECT_TRUE(system.shellCalls.empty()) << row.name << ": nothing went to the shell as administrator";
            continue;
        }
        ASSERT_EQ(system.shellCalls.size(), 1u) << row.name;
        EXPECT_EQ(system.shellCalls[0].verb, L"runas") << row.name;
        EXPECT_EQ(system.shellCalls[0].file, app) << row.name << ": the program by its full path";
        // What follows the program, without the blanks between: two blanks before -y leave just
        // -y, while the quotes inside the arguments stay.
        EXPECT_EQ(system.shellCalls[0].parameters, row.runasParameters) << row.name;
        EXPECT_EQ(system.shellCalls[0].directory, L"C:\\a b") << row.name;
        EXPECT_EQ(system.shellCalls[0].mask, kPlainLaunchMask) << row.name;
    }
}

}  // namespace
}  // namespace quorl::ops
