// Both calls change the whole process for good, so this program holds them alone, in one test.

#include "core/process_hardening.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "common/path_text.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace quorl::diag {
namespace {

std::wstring CurrentFolder() {
    wchar_t folder[MAX_PATH] = {};
    // On success the returned length leaves out the terminating null; if the buffer is too small
    // it is the size needed, null included. A result of MAX_PATH or more therefore means no usable
    // path, and is reported as empty, like a failure.
    const DWORD length = GetCurrentDirectoryW(MAX_PATH, folder);
    return length == 0 || length >= MAX_PATH ? std::wstring() : std::wstring(folder, length);
}

TEST(ProcessHardeningTest, ADllOrFolderTheUserOpenedIsNeverSearchedAgain) {
    // A DLL planted in the folder the program was started in, or that became its current one.
    test::TempDir planted;
    // The copy gets a name of its own, so a probe under the original name cannot satisfy a lookup
    // meant for the planted one.
    const std::wstring probe = planted.Child(L"quorl_planted_probe.dll");
    ASSERT_TRUE(CopyFileW(test::SiblingProgram(L"quorl_dll_search_probe.dll").c_str(), probe.c_str(), FALSE));
    ASSERT_TRUE(SetCurrentDirectoryW(planted.Path().c_str()));
    HMODULE before = LoadLibraryW(L"quorl_planted_probe.dll");
    ASSERT_NE(before, nullptr) << "the current folder is searched before the hardening";
    // While a module stays loaded, LoadLibraryW finds it by base name without searching, so the
    // later check needs this release.
    FreeLibrary(before);

    ASSERT_TRUE(HardenDllSearch());
    // Set again so that the result below depends on the search order, even if the call above moved
    // the current folder.
    ASSERT_TRUE(SetCurrentDirectoryW(planted.Path().c_str()));
    SetLastError(0);
    HMODULE after = LoadLibraryW(L"quorl_planted_probe.dll");
    EXPECT_EQ(after, nullptr) << "the planted DLL was loaded by name";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    if (after != nullptr) FreeLibrary(after);
    HMODULE system = LoadLibraryW(L"version.dll");
    EXPECT_NE(system, nullptr) << "the system folder is still searched";
    if (system != nullptr) FreeLibrary(system);
    HMODULE own = LoadLibraryW(L"quorl_dll_search_probe.dll");
    EXPECT_NE(own, nullptr) << "and the program's own folder";
    if (own != nullptr) FreeLibrary(own);
    // This also shows that the planted file is still loadable, so the failure by name came from
    // the search.
    HMODULE by_path = LoadLibraryW(probe.c_str());
    EXPECT_NE(by_path, nullptr) << "a full path loads what it names";
    if (by_path != nullptr) FreeLibrary(by_path);

    const std::wstring left_for = LeaveStartingFolder();
    EXPECT_EQ(left_for, ExecutableFolder());
    // The comparison ignores case, since two spellings of one Windows path may differ in it.
    EXPECT_EQ(CompareStringOrdinal(CurrentFolder().c_str(), -1, ExecutableFolder().c_str(), -1, TRUE), CSTR_EQUAL)
        << "the program's folder is the current one, not the folder it was started in";
}

}  // namespace
}  // namespace quorl::diag
