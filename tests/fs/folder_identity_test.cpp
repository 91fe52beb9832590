/*
 * Checks on real folders in a temporary directory that an identity belongs to the folder and not
 * to the path used to reach it. Different spellings of one path agree, two folders differ, and a
 * rename carries the identity along. The last test covers paths that cannot be read, where the
 * call returns false and leaves a default identity.
 */
#include "fs/folder_identity.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace {

using quorl::fs::FolderIdentity;
using quorl::fs::ReadFolderIdentity;

TEST(ReadFolderIdentity, ReadsTheSameIdentityForEveryFormOfAFolder) {
    quorl::test::TempDir dir;
    const std::wstring folder = dir.Child(L"work");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));

    FolderIdentity plain;
    ASSERT_TRUE(ReadFolderIdentity(folder, plain));
    // One half of the index has to be set, because two identities left at zero would also compare
    // equal in the loop below.
    EXPECT_TRUE(plain.file_index_high != 0 || plain.file_index_low != 0);

    const std::wstring forms[] = {L"\\\\?\\" + folder, folder + L"\\", dir.Path() + L"\\.\\work"};
    for (const std::wstring& form : forms) {
        FolderIdentity other;
        EXPECT_TRUE(ReadFolderIdentity(form, other)) << form;
        EXPECT_EQ(other, plain);
    }
}

TEST(ReadFolderIdentity, TellsFoldersApartAndNoticesAReplacedFolder) {
    quorl::test::TempDir dir;
    const std::wstring first = dir.Child(L"first");
    const std::wstring second = dir.Child(L"second");
    ASSERT_TRUE(CreateDirectoryW(first.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(second.c_str(), nullptr));

    FolderIdentity a, b;
    ASSERT_TRUE(ReadFolderIdentity(first, a));
    ASSERT_TRUE(ReadFolderIdentity(second, b));
    EXPECT_NE(a, b);
    EXPECT_EQ(a.volume_serial, b.volume_serial) << "both lie on one volume";

    // The old folder stays alive under another name, so the new one cannot reuse its index.
    ASSERT_TRUE(MoveFileW(first.c_str(), dir.Child(L"first-old").c_str()));
    ASSERT_TRUE(CreateDirectoryW(first.c_str(), nullptr));
    FolderIdentity replaced;
    ASSERT_TRUE(ReadFolderIdentity(first, replaced));
    EXPECT_NE(replaced, a);

    FolderIdentity moved;
    ASSERT_TRUE(ReadFolderIdentity(dir.Child(L"first-old"), moved));
    EXPECT_EQ(moved, a) << "the identity follows the folder, not the path";
}

TEST(ReadFolderIdentity, GivesFalseAndAZeroIdentityWhenNothingCanBeRead) {
    quorl::test::TempDir dir;
    // The NUL counts towards the string's length. Read as a C string, the path would end at the
    // temporary folder, which exists, and the read would succeed.
    std::wstring with_nul = dir.Path();
    with_nul.push_back(L'\0');
    with_nul += L"x";
    struct Case {
        const char* name;
        std::wstring path;
    };
    const Case cases[] = {
        {"empty path", std::wstring()},
        {"virtual location", L"quorl:recycle"},
        {"virtual location naming a real folder after the prefix", L"quorl:" + dir.Path()},
        {"missing folder", dir.Child(L"missing")},
        {"missing parent", dir.Child(L"missing\\child")},
        {"invalid path", with_nul},
    };
    for (const Case& c : cases) {
        // Starts with nonzero fields, so a failed read that left the output untouched would be
        // noticed.
        FolderIdentity identity{1, 2, 3};
        EXPECT_FALSE(ReadFolderIdentity(c.path, identity)) << c.name;
        EXPECT_EQ(identity, FolderIdentity{}) << c.name;
    }
}

}  // namespace
