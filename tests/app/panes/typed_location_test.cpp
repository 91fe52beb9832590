/*
 * Checks with tables of cases how typed text is read as a terminal command or as a location, and
 * which program belongs to each terminal kind. A location result has a flag and a text, and both
 * count: the text may be cleaned or expanded even when the flag says it was not resolved. Tests
 * that may reach the shell open a COM apartment first and keep it until they end.
 */
#include "app/panes/typed_location.h"

#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/scoped_environment.h"
#include "tests/support/wine.h"

namespace {

using quorl::ParseTerminalCommand;
using quorl::ResolveTypedLocation;
using quorl::TerminalProgramName;
using quorl::test::ScopedEnvironment;

// The shell parses "shell:" names through COM, as on the UI thread.
class ComApartment {
public:
    // The result is kept because the destructor has to know whether this call succeeded.
    ComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComApartment() {
        // Each successful start needs one matching end, also when COM was already running in this
        // mode on the thread. A failed start must not be matched, or it would undo somebody
        // else's.
        if (SUCCEEDED(result_)) CoUninitialize();
    }
    // A copy would end COM a second time for a single start.
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    HRESULT result_;
};

std::wstring WindowsFolder() {
    wchar_t buffer[MAX_PATH] = L"";
    const UINT length = GetWindowsDirectoryW(buffer, MAX_PATH);
    // The call returns 0 on failure, and the needed size when the buffer is too small. Both cases
    // give an empty string instead of a partial path.
    return std::wstring(buffer, length < MAX_PATH ? length : 0);
}

// The first word, with one ".exe" taken off and case ignored, must equal a known name in full.
// From "cmd.exe.exe" that leaves "cmd.exe", which is no name. Kind 0 means no terminal and comes
// with empty arguments, even if more text followed.
TEST(TypedLocation, TerminalNames) {
    struct Case {
        const char* name;
        const wchar_t* text;
        int32_t kind;
        const wchar_t* arguments;
    };
    // In the second row the outer blanks go, the word ends at the next blank and the blanks before
    // "/k" go too, but those between "/k" and "dir" belong to the arguments and stay.
    const Case cases[] = {
        {"capitals with .exe and arguments", L"CMD.EXE /k x", 1, L"/k x"},
        {"arguments trimmed, inner blanks kept", L"  cmd.exe   /k   dir  ", 1, L"/k   dir"},
        {"tab after the name", L"cmd\t/c ver", 1, L"/c ver"},
        {"Windows PowerShell in mixed case", L"PowerShell -NoExit", 2, L"-NoExit"},
        {"PowerShell 7 with .exe alone", L"pwsh.exe", 3, L""},
        {"ideographic spaces trim", L"\u3000pwsh\u3000-c x\u3000", 3, L"-c x"},
        {"terminal alone", L"wt", 4, L""},
        {"word that only begins with wt", L"wtx", 0, L""},
        {"quoted name", L"\"cmd\" /k", 0, L""},
        {"bare .exe is not stripped to nothing", L".exe", 0, L""},
        {"name with a path", L"C:\\Windows\\cmd.exe", 0, L""},
        {"name with .exe twice", L"cmd.exe.exe", 0, L""},
        {"empty", L"", 0, L""},
        {"blanks only", L" \t ", 0, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const quorl::TerminalCommand command = ParseTerminalCommand(c.text);
        EXPECT_EQ(command.kind, c.kind);
        EXPECT_EQ(command.arguments, c.arguments);
    }
}

TEST(TypedLocation, TerminalProgramNames) {
    struct Case {
        int32_t kind;
        const wchar_t* executable;
    };
    // The kinds are the ones ParseTerminalCommand gives. The last three rows cover its "no
    // terminal" value and a number on either side of the range, all without a program.
    const Case cases[] = {{1, L"cmd.exe"}, {2, L"powershell.exe"}, {3, L"pwsh.exe"}, {4, L"wt.exe"},
                          {0, nullptr},    {5, nullptr},           {-1, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const wchar_t* executable = TerminalProgramName(c.kind);
        if (c.executable == nullptr) {
            EXPECT_EQ(executable, nullptr);
        } else {
            // Stops before a null pointer reaches the string comparison.
            ASSERT_NE(executable, nullptr);
            EXPECT_STREQ(executable, c.executable);
        }
    }
}

// Rules that need no shell folder: the quotes and blanks, the environment, and the four names that
// are recognised without asking the shell.
TEST(TypedLocation, ResolvesWithoutTheShell) {
    ComApartment com;
    const ScopedEnvironment folder(L"QUORL_TYPED_FOLDER", L"C:\\Data");
    const ScopedEnvironment bin(L"QUORL_TYPED_BIN", L"shell:RecycleBinFolder");
    // Null leaves the variable undefined, so a value from the surrounding environment cannot
    // change the outcome.
    const ScopedEnvironment missing(L"QUORL_TYPED_MISSING", nullptr);
    struct Case {
        const char* name;
        const wchar_t* text;
        // The flag cannot be told from the text. This PC is resolved with an empty text, while a
        // lone run of quotes gives an empty text that is not resolved.
        bool resolved;
        const wchar_t* result;
    };
    // Quotes and blanks are taken off together, so "\" C:\Data \"" gives "C:\Data". Variables are
    // expanded before the shell names are looked at, hence the Recycle Bin by way of a variable;
    // with "\x" after it the expanded text comes back unresolved. "shell:" counts at the start of
    // the text, not inside a path.
    const Case cases[] = {
        {"This PC with a trailing separator", L"shell:MyComputerFolder\\", true, L""},
        {"This PC in other letter case with slashes", L"SHELL:mycomputerfolder//", true, L""},
        {"This PC by class id", L"shell:::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", true, L""},
        {"This PC with a path under it", L"shell:MyComputerFolder\\x", false, L"shell:MyComputerFolder\\x"},
        {"Recycle Bin", L"shell:RecycleBinFolder", true, L"quorl:recycle"},
        {"Recycle Bin by class id", L"  shell:::{645ff040-5081-101b-9f08-00aa002f954e}\\", true, L"quorl:recycle"},
        {"Recycle Bin with a path under it", L"shell:RecycleBinFolder\\x", false, L"shell:RecycleBinFolder\\x"},
        {"empty shell name", L"shell:", false, L"shell:"},
        {"empty shell name before a path", L"shell:/x", false, L"shell:/x"},
        {"undefined variable", L"%QUORL_TYPED_MISSING%\\x", false, L"%QUORL_TYPED_MISSING%\\x"},
        {"defined variable", L"%QUORL_TYPED_FOLDER%\\Reports", true, L"C:\\Data\\Reports"},
        {"variable naming the Recycle Bin", L"%QUORL_TYPED_BIN%", true, L"quorl:recycle"},
        {"variable naming a path under the Recycle Bin", L"%QUORL_TYPED_BIN%\\x", false, L"shell:RecycleBinFolder\\x"},
        {"quotes and blanks around a path", L" \"C:\\Data\" ", false, L"C:\\Data"},
        {"blanks inside the quotes", L"\" C:\\Data \"", false, L"C:\\Data"},
        {"quotes only", L"\"\"\"", false, L""},
        {"plain path untouched", L"C:\\Data\\shell:x", false, L"C:\\Data\\shell:x"},
        {"quorl location untouched", L"quorl:tag:2", false, L"quorl:tag:2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const quorl::TypedLocation location = ResolveTypedLocation(c.text);
        EXPECT_EQ(location.resolved, c.resolved);
        EXPECT_EQ(location.text, c.result);
    }
}

// The shell turns a known folder name into its path; the rest of the text follows with
// backslashes.
TEST(TypedLocation, ResolvesShellFolders) {
    QUORL_SKIP_UNDER_WINE("Wine parses every \"shell:\" name into an item whose path is "
                          "\"::{00000000-0000-0000-0000-000000000000}\"; Windows gives \"shell:Windows\" the "
                          "Windows folder, so \"shell:Windows/System32//\" resolves to its System32 folder");
    ComApartment com;
    // The expected path is asked from Windows, as the folder differs between machines. If it were
    // empty, the comparison would say nothing.
    const std::wstring windows = WindowsFolder();
    ASSERT_FALSE(windows.empty());
    struct Case {
        const char* name;
        const wchar_t* text;
        std::wstring result;
    };
    // In the last row the folder name ends at the first slash, so "Windows" goes to the shell. The
    // rest is joined with a backslash and loses its trailing slashes: the Windows folder plus
    // "\System32".
    const Case cases[] = {
        {"known folder", L"shell:Windows", windows},
        {"known folder in other letter case", L"SHELL:windows\\", windows},
        {"known folder with forward slashes after it", L"shell:Windows/System32//", windows + L"\\System32"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const quorl::TypedLocation location = ResolveTypedLocation(c.text);
        EXPECT_TRUE(location.resolved);
        EXPECT_EQ(location.text, c.result);
    }
}

// A name the shell gives no file-system path for is left to the caller as typed.
TEST(TypedLocation, UnknownShellFolderStaysUnresolved) {
    ComApartment com;
    // An empty string is how ShellFolderPath reports that there is no path.
    EXPECT_EQ(quorl::ShellFolderPath(L"shell:QuorlNoSuchFolder"), L"");
    const quorl::TypedLocation location = ResolveTypedLocation(L"shell:QuorlNoSuchFolder/x");
    EXPECT_FALSE(location.resolved);
    // The forward slash stays as typed; the change to backslashes belongs to names that could be
    // resolved.
    EXPECT_EQ(location.text, L"shell:QuorlNoSuchFolder/x");
}

}  // namespace
