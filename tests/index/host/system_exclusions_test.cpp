/*
 * Tests which folders the system exclusion groups stand for and how user profile folders are
 * gathered from the registry's profile list. Expected paths come from Windows calls and from
 * ProfileFolderPaths itself, so they follow the machine that runs the tests. One test varies the
 * configuration over the profiles already present; the other adds its own profile subkeys under
 * HKEY_LOCAL_MACHINE and therefore needs the right to write there. Both need the machine to list
 * at least one usable profile beforehand.
 */
#include "index/host/system_exclusions.h"

#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/index_clients/index_volumes.h"
#include "common/unique_handle.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/text.h"

namespace quorl::index {
namespace {

using Paths = std::vector<std::wstring>;

constexpr wchar_t kProfileList[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
// The order matters: the expected temporary folders are built in this order and compared as whole
// lists.
constexpr const wchar_t* kProfileSuffixes[] = {L"\\AppData\\Local\\Temp",
                                               L"\\AppData\\Local\\Microsoft\\Windows\\INetCache",
                                               L"\\AppData\\Local\\CrashDumps"};

// The Windows call returns 0 on failure and the needed size when the buffer is too small, so both
// cases give an empty string here.
std::wstring SystemWindowsFolder() {
    wchar_t path[MAX_PATH] = {};
    const UINT length = GetSystemWindowsDirectoryW(path, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(path, length) : std::wstring();
}

std::wstring CommonDataFolder() {
    wchar_t path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
    return path;
}

// Takes the first list by value, so the caller's list stays as it was and the result keeps the
// order of both.
Paths Joined(Paths first, const Paths& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

Paths WithSuffix(const Paths& folders, const std::wstring& suffix) {
    Paths joined;
    for (const std::wstring& folder : folders) joined.push_back(folder + suffix);
    return joined;
}

// ProfileFolderPaths appends to the list it is given, so starting from an empty one leaves just
// the profile paths.
Paths ProfilesWithSuffix(const wchar_t* suffix) {
    Paths paths;
    ProfileFolderPaths(suffix, paths);
    return paths;
}

// Profiles of the machine's profile list that live as long as the object: each subkey is made
// when added and deleted again, with what it holds, when the object goes.
class TestProfiles {
public:
    TestProfiles() = default;
    TestProfiles(const TestProfiles&) = delete;
    TestProfiles& operator=(const TestProfiles&) = delete;
    ~TestProfiles() {
        // The delete has to name the same 64-bit registry view the key was created in. It works on
        // keys without subkeys, which holds here because only a value is ever written.
        for (const std::wstring& key : keys_) RegDeleteKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), KEY_WOW64_64KEY, 0);
    }

    // A subkey whose "ProfileImagePath" has the given type and bytes; no value when `type` is REG_NONE.
    void Add(const std::wstring& name, DWORD type, const void* data, DWORD size) {
        const std::wstring key = std::wstring(kProfileList) + L"\\" + name;
        common::UniqueRegKey profile;
        // A failed assertion returns from this method only, so a caller that adds profiles has to
        // check for a fatal failure itself.
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_64KEY,
                                  nullptr, profile.Put(), nullptr),
                  ERROR_SUCCESS)
            << quorl::test::Narrow(key);
        // Recorded before the value is written, so that the key is still deleted if writing the
        // value fails.
        keys_.push_back(key);
        if (type == REG_NONE) return;
        ASSERT_EQ(RegSetValueExW(profile.Get(), L"ProfileImagePath", 0, type, static_cast<const BYTE*>(data), size),
                  ERROR_SUCCESS);
    }

    void AddText(const std::wstring& name, DWORD type, const std::wstring& text) {
        // The registry wants the size in bytes with the terminating null included: an empty text
        // is stored as 2 bytes.
        Add(name, type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }

private:
    std::vector<std::wstring> keys_;
};

IndexConfig WithGroups(bool exclude_system, Paths groups) {
    IndexConfig config;
    config.exclude_system = exclude_system;
    config.system_exclusion_groups = std::move(groups);
    return config;
}

TEST(SystemExclusionPaths, ListsTheFoldersOfTheActiveGroupsInGroupOrder) {
    const std::wstring windows = SystemWindowsFolder();
    const std::wstring data = CommonDataFolder();
    // These checks make the first two characters a drive such as "C:", which the expected paths of
    // the "old" group are built on.
    ASSERT_GE(windows.size(), 3u);
    ASSERT_EQ(windows[1], L':');
    ASSERT_GT(data.size(), 3u);
    const std::wstring drive = windows.substr(0, 2);
    Paths temp = {windows + L"\\Temp"};
    for (const wchar_t* suffix : kProfileSuffixes) temp = Joined(temp, ProfilesWithSuffix(suffix));
    ASSERT_GT(temp.size(), 1u) << "the prefix has a user profile";
    const Paths old = {drive + L"\\Windows.old", drive + L"\\$WINDOWS.~BT", drive + L"\\$Windows.~WS",
                       drive + L"\\$WinREAgent"};

    // The result follows a fixed order of windows, temp, old and programdata, whatever order the
    // configuration lists them in. The node_modules group adds no path and shows up only in
    // ExcludesNodeModules. Names must match in case, and switching the built-in exclusions off
    // silences every group.
    const struct {
        const char* name;
        bool exclude_system;
        Paths groups;
        Paths paths;
        bool node_modules;
    } cases[] = {
        {"no group", true, {}, {}, false},
        {"windows alone", true, {L"windows"}, {windows}, false},
        {"temp alone", true, {L"temp"}, temp, false},
        {"old alone", true, {L"old"}, old, false},
        {"programdata alone", true, {L"programdata"}, {data}, false},
        {"node_modules names no folder", true, {L"node_modules"}, {}, true},
        {"all groups, listed in another order",
         true,
         {L"node_modules", L"programdata", L"old", L"temp", L"windows"},
         Joined(Joined(Paths{windows}, temp), Joined(old, Paths{data})),
         true},
        {"a group listed twice counts once", true, {L"old", L"old"}, old, false},
        {"built-in exclusions off", false, {L"windows", L"temp", L"old", L"programdata", L"node_modules"}, {}, false},
        {"group names differing in case", true, {L"Windows", L"TEMP", L"Old", L"ProgramData", L"Node_Modules"}, {},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const IndexConfig config = WithGroups(c.exclude_system, c.groups);
        EXPECT_EQ(SystemExclusionPaths(config), c.paths);
        EXPECT_EQ(config.ExcludesNodeModules(), c.node_modules);
    }
}

TEST(ProfileFolderPaths, AddsEachProfileOnADriveThatFitsAPath) {
    // An empty suffix gives the profile folders themselves. They have to be read before the test
    // adds its own, since they form the first part of the expected list.
    const Paths before = ProfilesWithSuffix(L"");
    ASSERT_FALSE(before.empty()) << "the prefix has a user profile";

    wchar_t system_drive[MAX_PATH] = {};
    ASSERT_GT(GetEnvironmentVariableW(L"SystemDrive", system_drive, MAX_PATH), 0u);
    // A variable of the test's own makes expansions of an exact length.
    const std::wstring long_root = L"C:\\" + std::wstring(240, L'r');
    quorl::test::ScopedEnvironment root_variable(L"QUORL_TEST_PROFILE_ROOT", long_root.c_str());
    // The root has 3 + 240 = 243 characters. For a length of 259 the head takes 244 with its
    // backslash and 15 fill characters make up the rest.
    const auto padded_to = [&](size_t length) {
        const std::wstring head = long_root + L"\\";
        return head + std::wstring(length - head.size(), L'p');
    };
    const std::wstring fits = padded_to(259);
    // This has 3 + 255 = 258 characters, 259 with the terminating null. It is still expected in
    // the result, while profile "l" with one character more is not.
    const std::wstring stored_limit = L"E:\\" + std::wstring(255, L's');
    const DWORD not_text = 1000;

    TestProfiles profiles;
    // The names sort after the machine's own profiles and in the order they are made, so the
    // registry lists them in that order.
    const wchar_t* const base = L"S-1-5-21-9999-quorl-";
    profiles.AddText(base + std::wstring(L"a"), REG_EXPAND_SZ, L"%SystemDrive%\\Users\\quorl-a");
    // A network path has no drive letter, so this profile is left out.
    profiles.AddText(base + std::wstring(L"b"), REG_SZ, L"\\\\server\\profiles\\quorl-b");
    profiles.AddText(base + std::wstring(L"c"), REG_SZ, L"D:\\Profiles\\quorl-c");
    // Stored longer than the 259 characters read, though it expands to fewer.
    profiles.AddText(base + std::wstring(L"d"), REG_EXPAND_SZ, L"%SystemDrive%\\" + std::wstring(252, L'd'));
    profiles.Add(base + std::wstring(L"e"), REG_DWORD, &not_text, sizeof(not_text));
    // The part from position 243 is a backslash and 15 characters, so the expansion has 243 + 16 =
    // 259 characters and fits. The next profile expands to 260 and is dropped.
    profiles.AddText(base + std::wstring(L"f"), REG_EXPAND_SZ, L"%QUORL_TEST_PROFILE_ROOT%" + fits.substr(243));
    profiles.AddText(base + std::wstring(L"g"), REG_EXPAND_SZ, L"%QUORL_TEST_PROFILE_ROOT%" + fits.substr(243) + L"x");
    profiles.AddText(base + std::wstring(L"h"), REG_SZ, L"");
    profiles.Add(base + std::wstring(L"i"), REG_NONE, nullptr, 0);
    // Windows leaves the name of an unknown variable in place when expanding, so this text does
    // not begin with a drive.
    profiles.AddText(base + std::wstring(L"j"), REG_EXPAND_SZ, L"%QUORL_TEST_NO_SUCH_VARIABLE%\\quorl-j");
    profiles.AddText(base + std::wstring(L"k"), REG_SZ, stored_limit);
    profiles.AddText(base + std::wstring(L"l"), REG_SZ, stored_limit + L"s");
    // A good profile after several rejected ones shows that a rejected entry does not end the
    // listing.
    profiles.AddText(base + std::wstring(L"m"), REG_SZ, L"F:\\Profiles\\quorl-m");
    if (::testing::Test::HasFatalFailure()) return;

    // Of the thirteen profiles only a, c, f, k and m remain, in registry order.
    const Paths added = {std::wstring(system_drive) + L"\\Users\\quorl-a", L"D:\\Profiles\\quorl-c", fits,
                         stored_limit, L"F:\\Profiles\\quorl-m"};
    const std::wstring suffix = L"\\AppData\\Local\\Temp";
    Paths paths = {L"kept"};
    ProfileFolderPaths(suffix, paths);
    EXPECT_EQ(paths, Joined({L"kept"}, WithSuffix(Joined(before, added), suffix)))
        << "appended after what the list held";

    // The temporary folders come grouped by suffix: every profile for one before any for the next.
    Paths temp = {SystemWindowsFolder() + L"\\Temp"};
    for (const wchar_t* each : kProfileSuffixes) temp = Joined(temp, WithSuffix(Joined(before, added), each));
    EXPECT_EQ(SystemExclusionPaths(WithGroups(true, {L"temp"})), temp);
}

}  // namespace
}  // namespace quorl::index
