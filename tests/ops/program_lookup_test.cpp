/*
 * Checks how a program name is turned into the full path of one file, without the current folder
 * taking part. ProgramLookupFixture supplies the places to search: temporary folders for system
 * programs and aliases, and a map for App Paths, all handed over through Sources(). The first two
 * tests plant files of the same names in the current folder, so a search there would show up as a
 * wrong result. The later tests cover the path-form check on its own, then the real registry and
 * the running system.
 */
#include "ops/program_lookup.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>
#include <utility>

#include "common/unique_handle.h"
#include "tests/support/temp_dir.h"

namespace quorl::ops {
namespace {

// A system folder, an alias folder and App Paths of the test's own: programs are files in the two
// folders, and each App Paths entry is a value per root.
class ProgramLookupFixture {
public:
    // CreateDirectoryW makes one level at a time, so the parent comes first. Without these
    // folders, the write of powershell.exe below v1.0 would fail.
    ProgramLookupFixture() {
        CreateDirectoryW(system_.Child(L"WindowsPowerShell").c_str(), nullptr);
        CreateDirectoryW(system_.Child(L"WindowsPowerShell\\v1.0").c_str(), nullptr);
    }

    // Creates the file and returns its full path, which the tests use as the expected result. The
    // content hardly matters: isFile in Sources() looks only at attributes.
    std::wstring SystemProgram(const std::wstring& relative) {
        const std::wstring path = system_.Child(relative);
        test::WriteBytes(path, "MZ");
        return path;
    }
    std::wstring AliasProgram(const std::wstring& name) {
        const std::wstring path = aliases_.Child(name);
        test::WriteBytes(path, "MZ");
        return path;
    }
    // Puts a file in a folder that Sources() does not name, so a bare name reaches it only through
    // an App Paths entry.
    std::wstring OtherProgram(const std::wstring& name) {
        const std::wstring path = elsewhere_.Child(name);
        test::WriteBytes(path, "MZ");
        return path;
    }
    // A second call with the same root and name replaces the value. The value is kept as given,
    // quotes included, so removing them is left to the lookup.
    void AppPath(HKEY root, const std::wstring& name, const std::wstring& value) { appPaths_[{root, name}] = value; }

    ProgramLookupSources Sources() const {
        ProgramLookupSources sources;
        sources.systemFolder = system_.Path();
        sources.aliasFolder = aliases_.Path();
        // Captures this, so the fixture must outlive the returned sources. An entry that was not
        // registered gives an empty string, the same answer ReadAppPathValue gives for a missing
        // key.
        sources.appPath = [this](HKEY root, const std::wstring& name) {
            const auto found = appPaths_.find({root, name});
            return found == appPaths_.end() ? std::wstring() : found->second;
        };
        // Asks the real file system, so a path counts only when it exists and is no folder. This
        // is what rejects the gone.exe entry and the folder named dir.exe.
        sources.isFile = [](const std::wstring& path) {
            const DWORD attributes = GetFileAttributesW(path.c_str());
            return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
        };
        return sources;
    }
    const std::wstring& Elsewhere() const { return elsewhere_.Path(); }

private:
    test::TempDir system_;
    test::TempDir aliases_;
    test::TempDir elsewhere_;
    // Keyed by root and name together, so one program can have different user and machine values,
    // as pwsh.exe does.
    std::map<std::pair<HKEY, std::wstring>, std::wstring> appPaths_;
};

// Each source gets a program that only it can supply, except pwsh.exe, which is registered under
// both roots to show that the user's entry wins. Expected paths are absolute, so a hit in the
// wrong folder cannot pass.
TEST(ProgramLookupTest, ProgramsAreFoundWhereTheSystemKeepsThemNeverInTheWorkingFolder) {
    ProgramLookupFixture where;
    const std::wstring cmd = where.SystemProgram(L"cmd.exe");
    const std::wstring powershell = where.SystemProgram(L"WindowsPowerShell\\v1.0\\powershell.exe");
    const std::wstring user_pwsh = where.OtherProgram(L"pwsh.exe");
    where.AppPath(HKEY_CURRENT_USER, L"pwsh.exe", L"\"" + user_pwsh + L"\"");
    where.AppPath(HKEY_LOCAL_MACHINE, L"pwsh.exe", where.OtherProgram(L"machine-pwsh.exe"));
    const std::wstring machine_tool = where.OtherProgram(L"tool.exe");
    where.AppPath(HKEY_LOCAL_MACHINE, L"tool.exe", machine_tool);
    where.AppPath(HKEY_CURRENT_USER, L"gone.exe", where.Elsewhere() + L"\\not there.exe");
    where.AppPath(HKEY_CURRENT_USER, L"relative.exe", L"relative.exe");
    const std::wstring wt = where.AliasProgram(L"wt.exe");
    // A program of the same name lies in the folder the user browses, which is also the working
    // folder of the terminal; it is never the one found.
    test::TempDir browsed;
    test::WriteBytes(browsed.Child(L"missing.exe"), "MZ");
    // The App Paths value for this name is the same bare text. Checked as a file, it would be
    // found in the current folder, so only refusing relative values gives the empty result.
    test::WriteBytes(browsed.Child(L"relative.exe"), "MZ");
    wchar_t before[MAX_PATH] = {};
    // The old folder is saved first because the current folder belongs to the whole process and
    // would otherwise carry over into later tests.
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, before), 0u);
    ASSERT_TRUE(SetCurrentDirectoryW(browsed.Path().c_str()));

    const struct {
        const char* name;
        std::wstring program;
        std::wstring expected;
    } rows[] = {
        {"in the system folder", L"cmd.exe", cmd},
        {"Windows PowerShell's own folder below it", L"powershell.exe", powershell},
        {"the user's App Paths, quotes removed, before the machine's", L"pwsh.exe", user_pwsh},
        {"the machine's App Paths", L"tool.exe", machine_tool},
        {"an app execution alias", L"wt.exe", wt},
        {"missing everywhere: nothing, not the browsed folder's", L"missing.exe", std::wstring()},
        {"an App Paths entry whose file is gone", L"gone.exe", std::wstring()},
        {"a relative App Paths value is never looked up", L"relative.exe", std::wstring()},
        {"a name with a folder is no bare name", L"sub\\cmd.exe", std::wstring()},
        {"a quoted name", L"\"cmd.exe\"", std::wstring()},
        {"a drive-relative name", L"C:cmd.exe", std::wstring()},
        {"empty", std::wstring(), std::wstring()},
    };
    // EXPECT and not ASSERT: a failing row must not return early and skip the restore of the
    // current folder below.
    for (const auto& row : rows) EXPECT_EQ(FindProgramByName(row.program, where.Sources()), row.expected) << row.name;
    // Done while browsed still exists, since Windows will not remove a folder that is the current
    // folder of a process.
    SetCurrentDirectoryW(before);
}

TEST(ProgramLookupTest, AProgramResolvesToOneFileByItsFullPathOrWhereTheSystemKeepsIt) {
    ProgramLookupFixture where;
    const std::wstring cmd = where.SystemProgram(L"cmd.exe");
    const std::wstring wt = where.AliasProgram(L"wt.exe");
    // The path ends in the four characters .exe; one row cuts them off and expects the extension
    // to be added again.
    const std::wstring tool = where.OtherProgram(L"tool.exe");
    // A folder with a program's extension: the name looks right and the path exists, so only the
    // file check can refuse it.
    const std::wstring folderNamedLikeAProgram = where.Elsewhere() + L"\\dir.exe";
    ASSERT_TRUE(CreateDirectoryW(folderNamedLikeAProgram.c_str(), nullptr));
    // Programs of these names lie in the current folder; they are never the ones found.
    test::TempDir current;
    test::WriteBytes(current.Child(L"local.exe"), "MZ");
    // The alias folder holds a wt.exe too, so the row for wt shows which of the two is chosen.
    test::WriteBytes(current.Child(L"wt.exe"), "MZ");
    CreateDirectoryW(current.Child(L"sub").c_str(), nullptr);
    test::WriteBytes(current.Child(L"sub\\local.exe"), "MZ");
    wchar_t before[MAX_PATH] = {};
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, before), 0u);
    ASSERT_TRUE(SetCurrentDirectoryW(current.Path().c_str()));

    const struct {
        const char* name;
        std::wstring program;
        std::wstring expected;  // empty: refused
    } rows[] = {
        {"a bare name in the system folder", L"cmd.exe", cmd},
        {"the extension is added", L"cmd", cmd},
        {"an app execution alias, not the current folder's", L"wt", wt},
        {"only in the current folder", L"local.exe", L""},
        {"a relative name", L".\\local.exe", L""},
        {"a name below the current folder", L"sub\\local.exe", L""},
        {"a drive-relative name", L"C:local.exe", L""},
        {"a full path", tool, tool},
        {"a full path without its extension", tool.substr(0, tool.size() - 4), tool},
        {"a folder is no program", folderNamedLikeAProgram, L""},
        {"a full path that is not there", where.Elsewhere() + L"\\gone.exe", L""},
        {"a quote", L"\"" + tool + L"\"", L""},
        {"empty", L"", L""},
    };
    for (const auto& row : rows) {
        // Starts with a leftover text, so a refused name passes only if the function empties the
        // output.
        std::wstring found = L"left";
        // An empty expected path means refusal, so the return value must be true exactly when a
        // path is expected.
        EXPECT_EQ(ResolveExecutable(row.program, found, where.Sources()), !row.expected.empty()) << row.name;
        EXPECT_EQ(found, row.expected) << row.name;
    }
    std::wstring found;
    // Without the third argument the real system folders and App Paths are searched; local.exe
    // lies in the current folder at this point and must still be refused.
    EXPECT_FALSE(ResolveExecutable(L"local.exe", found)) << "nor with the running system's sources";
    SetCurrentDirectoryW(before);
}

// A full path names the same file whatever the current folder is. C:cmd.exe depends on the current
// folder of drive C, and \cmd.exe on the current drive, so both fail. A share needs something
// below it: \\server\share alone names no file. The extended prefix is accepted before a drive or
// UNC path, but not before a volume name.
TEST(ProgramLookupTest, OnlyFullPathsAreProgramPaths) {
    const struct {
        std::wstring path;
        bool full;
    } rows[] = {
        {L"C:\\Windows\\System32\\cmd.exe", true},
        {L"c:/tools/x.exe", true},
        {L"\\\\server\\share\\x.exe", true},
        {L"\\\\?\\C:\\x.exe", true},
        {L"\\\\?\\UNC\\server\\share\\x.exe", true},
        {L"cmd.exe", false},
        {L"bin\\cmd.exe", false},
        {L".\\cmd.exe", false},
        {L"C:cmd.exe", false},
        {L"\\cmd.exe", false},
        {L"\\\\server\\share", false},
        {L"\\\\server", false},
        {L"\\\\.\\pipe\\x", false},
        {L"\\\\?\\Volume{1}\\x.exe", false},
        {L"", false},
    };
    for (const auto& row : rows) {
        // Narrowing character by character is enough for the message, as the paths in the table
        // are plain ASCII.
        EXPECT_EQ(IsFullProgramPath(row.path), row.full) << std::string(row.path.begin(), row.path.end());
    }
}

TEST(ProgramLookupTest, AppPathsAreReadFromTheRegistryExpandedAndWhole) {
    // The process id keeps test runs at the same time from sharing a key, and makes it unlikely
    // that the entry exists before the first check.
    const std::wstring name = L"quorl-lookup-test-" + std::to_wstring(GetCurrentProcessId()) + L".exe";
    const std::wstring key_path = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + name;
    EXPECT_EQ(ReadAppPathValue(HKEY_CURRENT_USER, name), L"") << "no entry";
    common::UniqueRegKey key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key_path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.Put(),
                              nullptr),
              ERROR_SUCCESS);
    // Set in this process only, which is where the expansion of the REG_EXPAND_SZ row takes place.
    SetEnvironmentVariableW(L"QUORL_LOOKUP_ROOT", L"D:\\Apps");
    const struct {
        const char* name;
        DWORD type;
        std::wstring data;
        // The registry stores as many bytes as it is told, so a text can lack its terminator; the
        // reader must not run past the end or lose the last character.
        bool with_nul;
        std::wstring expected;
    } rows[] = {
        {"a plain text", REG_SZ, L"C:\\Apps\\x.exe", true, L"C:\\Apps\\x.exe"},
        {"a text without its NUL", REG_SZ, L"C:\\Apps\\y.exe", false, L"C:\\Apps\\y.exe"},
        {"variables are expanded", REG_EXPAND_SZ, L"%QUORL_LOOKUP_ROOT%\\x.exe", true, L"D:\\Apps\\x.exe"},
        {"a number is no path", REG_DWORD, std::wstring(L"\x1\x0", 2), false, L""},
    };
    for (const auto& row : rows) {
        // For the row without its NUL, 13 characters give 26 bytes; with the terminator it would
        // be 28.
        const DWORD bytes = static_cast<DWORD>((row.data.size() + (row.with_nul ? 1 : 0)) * sizeof(wchar_t));
        // The null value name selects the key's default value, so each row overwrites the one
        // before. The number row passes four bytes, its two wchar_t units, one of which is zero
        // and therefore needs the explicit length in the table.
        ASSERT_EQ(RegSetValueExW(key.Get(), nullptr, 0, row.type, reinterpret_cast<const BYTE*>(row.data.c_str()),
                                 row.type == REG_DWORD ? sizeof(DWORD) : bytes),
                  ERROR_SUCCESS)
            << row.name;
        EXPECT_EQ(ReadAppPathValue(HKEY_CURRENT_USER, name), row.expected) << row.name;
    }
    // Closed before the delete, because a registry key is not really removed until its last handle
    // is closed.
    key.Reset();
    RegDeleteKeyW(HKEY_CURRENT_USER, key_path.c_str());
    SetEnvironmentVariableW(L"QUORL_LOOKUP_ROOT", nullptr);
}

TEST(ProgramLookupTest, TheRunningSystemGivesTheCommandPromptFromItsSystemFolder) {
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    ASSERT_GT(length, 0u);
    // The length returned on success leaves out the terminating NUL, so it can be used directly as
    // the string's length.
    const std::wstring expected = std::wstring(folder, length) + L"\\cmd.exe";
    EXPECT_EQ(SystemFolderProgram(L"cmd.exe"), expected);
    for (const wchar_t* name : {L"cmd.exe", L"cmd"}) {
        std::wstring resolved;
        EXPECT_TRUE(ResolveExecutable(name, resolved));
        EXPECT_EQ(resolved, expected);
    }
}

}  // namespace
}  // namespace quorl::ops
