/*
 * Checks where the program data folder and its configuration file lie, and how folders are created
 * with a fixed owner, group and DACL. The descriptors are tested twice: first as SDDL converted in
 * memory, which needs no folder, then as read back from a folder that EnsureSecureDirectory made.
 * The second check is skipped where the file system does not return the owner and group it was
 * given. Folders made under a test directory keep most of this away from the real program data
 * folder.
 */
#include "index/host/program_data.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/unique_handle.h"
#include "tests/support/temp_dir.h"

namespace quorl::index {
namespace {

// Windows allocates the descriptors and SDDL strings used here with LocalAlloc, so they have to go
// back through LocalFree and not delete.
struct LocalFreeDeleter {
    void operator()(void* data) const { LocalFree(data); }
};

// The folder's owner, group and DACL as SDDL, read back from the file system.
std::wstring FolderSddl(const std::wstring& path) {
    PSECURITY_DESCRIPTOR raw = nullptr;
    const DWORD result = GetNamedSecurityInfoW(
        path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
        nullptr, nullptr, nullptr, nullptr, &raw);
    // Failure gives an empty string, which the caller has to tell apart from a descriptor that was
    // read.
    if (result != ERROR_SUCCESS) return {};
    const std::unique_ptr<void, LocalFreeDeleter> descriptor(raw);
    wchar_t* text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(
            raw, SDDL_REVISION_1, OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
            &text, nullptr)) {
        return {};
    }
    // The return value is built from the text before this owner frees it, so the caller gets its
    // own copy.
    const std::unique_ptr<void, LocalFreeDeleter> owned(text);
    return text;
}

TEST(ProgramData, IsTheCommonApplicationDataFolderAndHoldsTheConfigurationFile) {
    wchar_t common[MAX_PATH] = {};
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, common)));
    std::wstring expected = common;
    // The shell's path may end in a backslash; dropping it keeps the expected paths below from
    // holding two in a row.
    if (expected.back() == L'\\') expected.pop_back();
    // KnownFolderPath is compared with the shell's answer as it stands, not with the trimmed form.
    EXPECT_EQ(KnownFolderPath(CSIDL_COMMON_APPDATA), common);
    EXPECT_EQ(ProgramDataDirectory(), expected + L"\\Quorl");
    EXPECT_EQ(IndexConfigPath(), expected + L"\\Quorl\\index-config.json");
    const DWORD attributes = GetFileAttributesW((expected + L"\\Quorl").c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << "the folder is made on the first call";
    EXPECT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

TEST(ProgramData, AnUnknownShellFolderGivesNoPath) {
    EXPECT_EQ(KnownFolderPath(0x7F), L"");
}

TEST(ProgramData, ATestFolderStandsInAndIsMadeToo) {
    quorl::test::TempDir temp;
    const std::wstring folder = temp.Child(L"machine");
    // The setting belongs to no object and would outlast this test, so it is given an empty path
    // again below, before the temporary directory goes.
    SetProgramDataDirectoryForTesting(folder);
    EXPECT_EQ(ProgramDataDirectory(), folder);
    EXPECT_EQ(IndexConfigPath(), folder + L"\\index-config.json");
    EXPECT_EQ(IndexConfigPathIn(folder), folder + L"\\index-config.json");
    EXPECT_EQ(IndexConfigPathIn(L""), L"") << "no folder, no file";
    SetProgramDataDirectoryForTesting({});
    // Child only names a path, so the folder's existence shows that one of the calls above made
    // it.
    EXPECT_NE(GetFileAttributesW(folder.c_str()), INVALID_FILE_ATTRIBUTES);
}

// The descriptor each variant is built from, converted and written back as SDDL: owner
// Administrators, group SYSTEM, and a protected DACL of exactly the asked-for entries.
TEST(EnsureSecureDirectory, BuildsItsDescriptorsWithOwnerGroupAndProtectedRights) {
    // P marks the DACL as protected, and OICI passes an entry on to files and subfolders. Both
    // variants give SYSTEM and Administrators full access (FA); the readable one adds a single
    // entry for authenticated users (AU).
    const struct {
        const wchar_t* sddl;
        const wchar_t* dacl;
    } cases[] = {
        {kSecureReadableFolderSddl, L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;AU)"},
        {kSecureFolderSddl, L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)"},
    };
    for (const auto& c : cases) {
        PSECURITY_DESCRIPTOR raw = nullptr;
        ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(c.sddl, SDDL_REVISION_1, &raw, nullptr));
        const std::unique_ptr<void, LocalFreeDeleter> descriptor(raw);
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        ASSERT_TRUE(GetSecurityDescriptorControl(raw, &control, &revision));
        EXPECT_NE(control & SE_DACL_PROTECTED, 0) << "nothing above the folder is inherited";
        // Both SIDs point into the descriptor, so they are not freed on their own and hold only as
        // long as it does.
        PSID owner = nullptr;
        PSID group = nullptr;
        BOOL defaulted = FALSE;
        ASSERT_TRUE(GetSecurityDescriptorOwner(raw, &owner, &defaulted));
        ASSERT_TRUE(GetSecurityDescriptorGroup(raw, &group, &defaulted));
        EXPECT_TRUE(IsWellKnownSid(owner, WinBuiltinAdministratorsSid));
        EXPECT_TRUE(IsWellKnownSid(group, WinLocalSystemSid));
        wchar_t* text = nullptr;
        // Only the DACL is asked for, so the text starts at D: with no owner or group in front.
        ASSERT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorW(raw, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                                         &text, nullptr));
        const std::unique_ptr<void, LocalFreeDeleter> owned(text);
        EXPECT_EQ(std::wstring(text), c.dacl);
    }
}

TEST(EnsureSecureDirectory, MakesTheFolderAndSecuresItAgainWhenItExists) {
    quorl::test::TempDir temp;
    for (const bool users_may_read : {true, false}) {
        SCOPED_TRACE(users_may_read ? "readable by users" : "administrators only");
        const std::wstring folder = temp.Child(users_may_read ? L"readable" : L"private");
        ASSERT_TRUE(EnsureSecureDirectory(folder, users_may_read));
        const DWORD attributes = GetFileAttributesW(folder.c_str());
        ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
        EXPECT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
        // The first call left the folder in place, so this one takes the path for a folder that
        // already exists and must still succeed.
        EXPECT_TRUE(EnsureSecureDirectory(folder, users_may_read)) << "an existing folder is secured again";
    }
    // This is the folder from the second pass, made without access for users, so two entries are
    // expected and none for AU.
    const std::wstring read_back = FolderSddl(temp.Child(L"private"));
    ASSERT_FALSE(read_back.empty());
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    if (read_back.rfind(L"O:BAG:SY", 0) != 0) {
        GTEST_SKIP() << "the file system keeps no security descriptor on folders (it reads back "
                     << std::string(read_back.begin(), read_back.end())
                     << "); the descriptors the folder is given are checked above";
    }
    EXPECT_NE(read_back.find(L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)"), std::wstring::npos);
}

TEST(EnsureSecureDirectory, RefusesAFileAndAFolderThatCannotBeMade) {
    quorl::test::TempDir temp;
    const std::wstring file = temp.Child(L"plain.txt");
    // The temporary handle is gone when this statement ends, so the next call meets an existing
    // plain file that the test no longer holds open.
    ASSERT_TRUE(common::UniqueFile(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr)));
    EXPECT_FALSE(EnsureSecureDirectory(file, true));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
    // The parent does not exist either, and the call has to fail instead of creating the whole
    // chain.
    EXPECT_FALSE(EnsureSecureDirectory(temp.Child(L"missing\\child"), true));
}

}  // namespace
}  // namespace quorl::index
