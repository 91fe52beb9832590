#include "index/engine/index_directory.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <string>

#include "index/host/admin_folder.h"
#include "index/host/index_directories.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

namespace quorl::index {
namespace {

std::wstring DescriptorSddl(PSECURITY_DESCRIPTOR descriptor) {
    wchar_t* text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(
            descriptor, SDDL_REVISION_1, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &text, nullptr)) {
        return {};
    }
    std::wstring result = text;
    LocalFree(text);
    return result;
}

TEST(AdminOnlyFolder, DescriptorIsOwnedByAdministratorsAndOpenToSystemAndAdministratorsOnly) {
    AdminOnlySecurity security;
    ASSERT_NE(security.Attributes(), nullptr);
    EXPECT_EQ(security.Attributes()->lpSecurityDescriptor, security.Descriptor());
    EXPECT_FALSE(security.Attributes()->bInheritHandle);
    EXPECT_EQ(DescriptorSddl(security.Descriptor()), L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)");
}

bool OwnerIsAdministratorsOrSystem(const std::wstring& path) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                              nullptr, &descriptor) != ERROR_SUCCESS) {
        return false;
    }
    const bool trusted = IsWellKnownSid(owner, WinBuiltinAdministratorsSid) || IsWellKnownSid(owner, WinLocalSystemSid);
    LocalFree(descriptor);
    return trusted;
}

// What stands at the path decides: a folder of another owner, a file, a missing parent and no
// path at all give no folder. Under Wine a new folder keeps the user as its owner whatever
// descriptor it is made with (measured: CreateDirectoryW and SetNamedSecurityInfoW succeed and the
// owner read back is the user), so the routine refuses the folder it made itself there; on Windows
// in the service the same call makes an Administrators-owned folder that passes.
TEST(AdminOnlyFolder, RefusesWhatIsNotAnAdministratorsFolder) {
    test::TempDir dir;
    const std::wstring plain = dir.Child(L"plain");
    ASSERT_TRUE(CreateDirectoryW(plain.c_str(), nullptr));
    ASSERT_FALSE(OwnerIsAdministratorsOrSystem(plain)) << "the test needs a folder owned by the user";
    const std::wstring file = dir.Child(L"file");
    ASSERT_TRUE(test::WriteBytes(file, "x"));

    const struct {
        std::wstring path;
        DWORD error;
    } cases[] = {
        {plain, ERROR_ACCESS_DENIED},
        {file, ERROR_DIRECTORY},
        {dir.Child(L"missing\\index"), ERROR_PATH_NOT_FOUND},
        {L"", ERROR_INVALID_NAME},
    };
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_FALSE(IsAdminOwnedFolder(c.path));
        SetLastError(0);
        EXPECT_EQ(EnsureAdminOnlyFolder(c.path), L"");
        EXPECT_EQ(GetLastError(), c.error);
    }
}

TEST(AdminOnlyFolder, MakesTheFolderAndAcceptsItOnlyWhenTheOwnerHolds) {
    test::TempDir dir;
    const std::wstring folder = dir.Child(L"index");
    const std::wstring made = EnsureAdminOnlyFolder(folder);
    const DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << "the folder is made even where its owner cannot be set";
    EXPECT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    if (OwnerIsAdministratorsOrSystem(folder)) {
        EXPECT_EQ(made, folder);
        EXPECT_EQ(EnsureAdminOnlyFolder(folder), folder) << "an existing folder of the service is used again";
    } else {
        EXPECT_EQ(made, L"");
        EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
}

// Resets the process-wide directory state around each case.
class IndexDirectory : public ::testing::Test {
protected:
    void TearDown() override {
        SetIndexDirectoryOverride(std::wstring());
        SetMachineScope(false);
    }
};

TEST_F(IndexDirectory, OverrideThenScopeDecide) {
    EXPECT_FALSE(IsMachineScope());
    const std::wstring user = LocalDataDirectory();
    ASSERT_FALSE(user.empty());
    EXPECT_EQ(EnsureIndexDirectory(), user);
    EXPECT_EQ(SnapshotPath(), user + L"\\quorl-index.bin");

    test::TempDir dir;
    SetIndexDirectoryOverride(dir.Path());
    SetMachineScope(true);
    EXPECT_TRUE(IsMachineScope());
    EXPECT_EQ(EnsureIndexDirectory(), dir.Path()) << "the override wins over either scope";
    EXPECT_EQ(SnapshotPath(), dir.Path() + L"\\quorl-index.bin");

    SetIndexDirectoryOverride(std::wstring());
    SetMachineScope(false);
    EXPECT_EQ(EnsureIndexDirectory(), user);
}

// In machine scope the default folder goes through the same check: it is either refused, with no
// snapshot path, or an Administrators folder.
TEST_F(IndexDirectory, MachineScopeUsesOnlyAnAdministratorsFolder) {
    SetMachineScope(true);
    const std::wstring directory = EnsureIndexDirectory();
    if (directory.empty()) {
        EXPECT_EQ(SnapshotPath(), L"");
    } else {
        EXPECT_TRUE(OwnerIsAdministratorsOrSystem(directory)) << test::Narrow(directory);
        EXPECT_EQ(SnapshotPath(), directory + L"\\quorl-index.bin");
    }
}

}  // namespace
}  // namespace quorl::index
