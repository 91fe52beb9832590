/*
 * Checks where an output file may be written and what is on disk afterwards, using real files in a
 * temporary folder. CheckOutputPath gives either the full path or a refusal text, and
 * WriteOutputFile gives an empty string on success or the refusal. Their "With" forms take a
 * folder query; LinkingFolders supplies one that makes chosen folders read as links, so the link
 * rules can be tested without the right to create links. The last two tests use a Linux folder
 * under Wine and real symbolic links, and skip themselves where the system does not offer these.
 */
#include "app/window/shot_output.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/support/text.h"
#include "tests/support/wine.h"

namespace quorl {
namespace {

using test::Narrow;

// Tells whether the system reports the path itself as a link. The failure value has every bit set,
// so without the first comparison a missing path would seem to carry the reparse flag.
bool ShowsAsReparsePoint(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool Contains(const std::wstring& text, const std::wstring& part) { return text.find(part) != std::wstring::npos; }

// Answers the folder query as the file system does, except that the folders named in `links`
// read as reparse points, from the given call on (1: the first time the folder is asked about).
class LinkingFolders {
public:
    // Marks a folder by its exact text. The string must match the form in which the checked code
    // asks, for example without a trailing backslash, or the link is never seen.
    void Link(const std::wstring& folder, int from_call = 1) { links_[folder] = from_call; }
    // The returned function holds a pointer to this object, so the object must outlive every check
    // or write that uses it. Folders without a link are counted too, which lets a test prove that
    // they were asked about.
    FolderAttributesQuery Query() {
        return [this](const std::wstring& folder, HANDLE handle) {
            const DWORD real = FolderAttributesOf(folder, handle);
            // Counted before the comparison, so the first question is call 1. With from_call 2,
            // call 1 gives the real attributes and call 2 adds the reparse flag.
            const int call = ++calls_[folder];
            const auto link = links_.find(folder);
            if (link == links_.end() || call < link->second) return real;
            // The flag is added to the real attributes, so the folder still reads as a folder and
            // only the link can be the ground for refusal.
            return real | FILE_ATTRIBUTE_REPARSE_POINT;
        };
    }
    // Uses find because operator[] would insert an entry and cannot be called on a const map. A
    // folder that was never asked about gives 0.
    int Calls(const std::wstring& folder) const {
        const auto found = calls_.find(folder);
        return found == calls_.end() ? 0 : found->second;
    }

private:
    // Folder to the number of the first call that reads as a link.
    std::map<std::wstring, int> links_;
    std::map<std::wstring, int> calls_;
};

class ShotOutputTest : public ::testing::Test {
protected:
    test::TempDir dir;
};

TEST_F(ShotOutputTest, DevicesAndOddFormsAreRefusedWithTheirReason) {
    // Made beforehand so that the second row meets a file that is already there, while the first
    // row names one that is not.
    ASSERT_TRUE(test::WriteBytes(dir.Child(L"existing.png"), "x"));
    const struct {
        const char* name;
        std::wstring path;
        const wchar_t* reason;  // null: accepted
    } rows[] = {
        {"a new file in an existing folder", dir.Child(L"shot.png"), nullptr},
        {"an existing plain file", dir.Child(L"existing.png"), nullptr},
        {"COM10 is a plain name", dir.Child(L"COM10.png"), nullptr},
        {"device namespace", L"\\\\.\\NUL", L"device"},
        {"device namespace drive", L"\\\\.\\C:\\x.png", L"device"},
        {"object namespace", L"\\\\?\\GLOBALROOT\\Device\\Null", L"device"},
        {"long path form", L"\\\\?\\" + dir.Child(L"x.png"), L"device"},
        {"CON in a folder", dir.Child(L"CON"), L"\"CON\" is the name of a device"},
        {"nul with an extension", dir.Child(L"nul.png"), L"name of a device"},
        {"COM1 with an extension", dir.Child(L"com1.txt"), L"name of a device"},
        {"LPT9", dir.Child(L"LPT9"), L"name of a device"},
        {"a stream", dir.Child(L"x.png:stream"), L"stream"},
        {"forward slashes", L"C:/x/shot.png", L"forward slash"},
        {"dot dot", dir.Child(L"..\\x.png"), L"\"..\""},
        {"a wildcard", dir.Child(L"x*.png"), L"cannot hold"},
        {"missing folder", dir.Child(L"missing\\x.png"), L"does not exist"},
        {"a missing folder above another", dir.Child(L"missing\\deeper\\x.png"), L"missing\" does not exist"},
        {"a folder", dir.Path(), L"folder, not a file"},
        {"a trailing backslash", dir.Child(L"x\\"), L"folder, not a file"},
        {"UNC without a share", L"\\\\server", L"no share"},
        {"too long", dir.Child(std::wstring(MAX_PATH, L'x')), L"longer than 259"},
        {"empty", L"", L"empty"},
    };
    // Each reason is only a part of the refusal text, and some parts are chosen to tell close
    // cases apart. For missing\deeper\x.png the closing quote directly after "missing" shows that
    // the topmost missing folder is named, not "deeper". The limit of 259 is MAX_PATH, 260, less
    // the terminating null.
    for (const auto& row : rows) {
        const OutputPathCheck check = CheckOutputPath(row.path);
        if (row.reason == nullptr) {
            EXPECT_TRUE(check.Accepted()) << row.name << ": " << Narrow(check.refusal);
        } else {
            EXPECT_FALSE(check.Accepted()) << row.name;
            EXPECT_TRUE(Contains(check.refusal, row.reason)) << row.name << ": " << Narrow(check.refusal);
        }
        // The yes-or-no form must agree with the detailed check on every row, so a rule added to
        // one has to hold in the other.
        EXPECT_EQ(IsSafeOutputPath(row.path), row.reason == nullptr) << row.name;
    }
}

TEST_F(ShotOutputTest, RelativePathsAreResolvedAgainstTheCurrentFolder) {
    ASSERT_TRUE(CreateDirectoryW(dir.Child(L"shots").c_str(), nullptr));
    // The current folder belongs to the whole process, so it is remembered here and put back at
    // the end. Windows also refuses to delete a folder that is still some process's current one,
    // which would keep the temporary folder from being removed.
    wchar_t before[MAX_PATH] = {};
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, before), 0u);
    ASSERT_TRUE(SetCurrentDirectoryW(dir.Path().c_str()));
    // The drive row takes the first two characters of the temporary path. "C:" and "out.png" give
    // "C:out.png", which has no backslash after the colon and so means the current folder of that
    // drive, not its root.
    const struct {
        const char* name;
        std::wstring path;
        std::wstring full;  // empty: refused
    } rows[] = {
        {"a name alone", L"out.png", dir.Child(L"out.png")},
        {"a folder and a name", L"shots\\out.png", dir.Child(L"shots\\out.png")},
        {"forward slashes become backslashes", L"shots/out.png", dir.Child(L"shots\\out.png")},
        {"a dot folder", L".\\out.png", dir.Child(L"out.png")},
        {"the drive's current folder", dir.Path().substr(0, 2) + L"out.png", dir.Child(L"out.png")},
        {"a missing folder is still refused", L"missing\\out.png", L""},
        {"a device name is still refused", L"shots\\CON.png", L""},
    };
    // The rows use EXPECT and not ASSERT, so a failing row still reaches the line that restores
    // the current folder.
    for (const auto& row : rows) {
        const OutputPathCheck check = CheckOutputPath(row.path);
        if (row.full.empty()) {
            EXPECT_FALSE(check.Accepted()) << row.name << ": " << Narrow(check.path);
        } else {
            EXPECT_TRUE(check.Accepted()) << row.name << ": " << Narrow(check.refusal);
            EXPECT_EQ(check.path, row.full) << row.name;
        }
    }
    ASSERT_TRUE(SetCurrentDirectoryW(before));
}

TEST_F(ShotOutputTest, EveryFolderOnTheWayIsCheckedForALink) {
    ASSERT_TRUE(CreateDirectoryW(dir.Child(L"a").c_str(), nullptr));
    // CreateDirectoryW makes only the last folder of a path, so "a" has to exist first.
    ASSERT_TRUE(CreateDirectoryW(dir.Child(L"a\\b").c_str(), nullptr));
    const std::wstring target = dir.Child(L"a\\b\\x.png");
    // Cuts the last name off the temporary path, so C:\t\dir gives C:\t. A link there lies outside
    // anything the test made and must still be found.
    const std::wstring above = dir.Path().substr(0, dir.Path().find_last_of(L'\\'));
    const struct {
        const char* name;
        std::wstring link;  // empty: none
    } rows[] = {
        {"no link", L""},
        {"the parent", dir.Child(L"a\\b")},
        {"the grandparent", dir.Child(L"a")},
        {"a folder above the test's own", above},
    };
    for (const auto& row : rows) {
        // A new object for each row, so that counts and links from the row before do not carry
        // over.
        LinkingFolders folders;
        if (!row.link.empty()) folders.Link(row.link);
        const OutputPathCheck check = CheckOutputPathWith(target, folders.Query());
        if (row.link.empty()) {
            EXPECT_TRUE(check.Accepted()) << row.name << ": " << Narrow(check.refusal);
            // Exactly one call: 0 would mean that a folder was passed over.
            EXPECT_EQ(folders.Calls(dir.Child(L"a")), 1) << "every folder is asked about";
            EXPECT_EQ(folders.Calls(above), 1) << "every folder is asked about";
        } else {
            EXPECT_FALSE(check.Accepted()) << row.name;
            // The refusal has to quote the very folder that is the link, so that the user can tell
            // which part of the path is at fault.
            EXPECT_TRUE(Contains(check.refusal, L"\"" + row.link + L"\" is a link")) << row.name << ": "
                                                                                     << Narrow(check.refusal);
        }
    }
}

TEST_F(ShotOutputTest, WritingReplacesTheWholeContentOfAPlainFile) {
    const std::wstring existing = dir.Child(L"existing.png");
    // Longer than the new content on purpose. Writing over the start without cutting the file
    // would leave "newonger old content".
    ASSERT_TRUE(test::WriteBytes(existing, "a longer old content"));
    EXPECT_EQ(WriteOutputFile(existing, "new", 3), L"");
    std::string content;
    ASSERT_TRUE(test::ReadBytes(existing, content));
    EXPECT_EQ(content, "new") << "the old content does not outlive the write";

    const std::wstring fresh = dir.Child(L"fresh.png");
    EXPECT_EQ(WriteOutputFile(fresh, "png", 3), L"");
    ASSERT_TRUE(test::ReadBytes(fresh, content));
    EXPECT_EQ(content, "png");

    // CheckOutputPath resolves a relative path, but the writer refuses one. Callers must therefore
    // pass on the checked full path and not the text they were given.
    EXPECT_NE(WriteOutputFile(L"fresh.png", "x", 1), L"") << "only a full path is written";
    EXPECT_TRUE(Contains(WriteOutputFile(dir.Child(L"missing\\x.png"), "x", 1), L"does not exist"));
    // A folder whose name looks like that of a picture, so the refusal cannot come from the name.
    ASSERT_TRUE(CreateDirectoryW(dir.Child(L"folder.png").c_str(), nullptr));
    EXPECT_NE(WriteOutputFile(dir.Child(L"folder.png"), "x", 1), L"") << "a folder is not a file";
    EXPECT_EQ(GetFileAttributesW(dir.Child(L"folder.png").c_str()) & FILE_ATTRIBUTE_DIRECTORY,
              static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
}

TEST_F(ShotOutputTest, AFolderThatBecomesALinkWhileTheFileIsOpenedStopsTheWrite) {
    ASSERT_TRUE(CreateDirectoryW(dir.Child(L"a").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(dir.Child(L"a\\b").c_str(), nullptr));
    const std::wstring existing = dir.Child(L"a\\b\\existing.png");
    // The old content must differ from what is written below, or a write that went through would
    // not be noticed.
    ASSERT_TRUE(test::WriteBytes(existing, "keep"));
    const struct {
        const char* name;
        std::wstring file;
        bool existed;
    } rows[] = {
        {"an existing file keeps its content", existing, true},
        {"a new file is removed again", dir.Child(L"a\\b\\new.png"), false},
    };
    for (const auto& row : rows) {
        LinkingFolders folders;
        // Plain when the folders are first opened and checked, a link by the time the file is open.
        folders.Link(dir.Child(L"a"), 2);
        // The link shows only from the second question about "a". A writer that checked the
        // folders once, before opening the file, would miss it and write.
        const std::wstring refusal = WriteOutputFileWith(row.file, "new", 3, folders.Query());
        EXPECT_TRUE(Contains(refusal, L"is a link")) << row.name << ": " << Narrow(refusal);
        std::string content;
        // An existing file may be emptied only after the second check, otherwise "keep" would be
        // lost although the write was refused.
        if (row.existed) {
            ASSERT_TRUE(test::ReadBytes(row.file, content)) << row.name;
            EXPECT_EQ(content, "keep") << row.name;
        } else {
            // Opening a new file creates it, so a refusal after that point has to delete it again.
            EXPECT_FALSE(test::FileExists(row.file)) << row.name;
        }
    }
}

TEST_F(ShotOutputTest, AFolderOfTheLinuxSideIsWrittenUnderWine) {
    if (!test::IsRunningUnderWine()) GTEST_SKIP() << "only Wine shows the Linux file system as drive Z:";
    const DWORD tmp = GetFileAttributesW(L"Z:\\tmp");
    if (tmp == INVALID_FILE_ATTRIBUTES || (tmp & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        GTEST_SKIP() << "this machine has no /tmp folder";
    }
    // The process id keeps test runs at the same time apart. A folder left by an earlier run with
    // the same id is accepted.
    const std::wstring folder = L"Z:\\tmp\\quorl-shot-output-" + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    const std::wstring file = folder + L"\\x.png";
    const OutputPathCheck check = CheckOutputPath(file);
    EXPECT_TRUE(check.Accepted()) << Narrow(check.refusal);
    EXPECT_EQ(WriteOutputFile(file, "png", 3), L"");
    std::string content;
    // An EXPECT, like the checks around it, so that the clean-up below runs even when one fails.
    // This folder is outside the fixture's temporary one, and nothing else here removes it.
    EXPECT_TRUE(test::ReadBytes(file, content));
    EXPECT_EQ(content, "png");
    DeleteFileW(file.c_str());
    // Works only on an empty folder, so the file has to be deleted first.
    RemoveDirectoryW(folder.c_str());
}

TEST_F(ShotOutputTest, ReparsePointsOnTheWayAreRefused) {
    ASSERT_TRUE(test::WriteBytes(dir.Child(L"real.png"), "x"));
    ASSERT_TRUE(CreateDirectoryW(dir.Child(L"realdir").c_str(), nullptr));
    // With this folder in place linkdir\sub leads to a folder that exists, so a refusal below
    // cannot be put down to a missing folder.
    ASSERT_TRUE(CreateDirectoryW(dir.Child(L"realdir\\sub").c_str(), nullptr));
    // Flag 0 makes a link to a file; a link to a folder needs the directory flag.
    const bool file_link = CreateSymbolicLinkW(dir.Child(L"link.png").c_str(), dir.Child(L"real.png").c_str(), 0);
    const bool dir_link = CreateSymbolicLinkW(dir.Child(L"linkdir").c_str(), dir.Child(L"realdir").c_str(),
                                              SYMBOLIC_LINK_FLAG_DIRECTORY);
    if (!file_link || !dir_link) {
        GTEST_SKIP() << "symbolic links cannot be made here (error " << GetLastError()
                     << "); on Windows with the right to create them, all three are refused";
    }
    // Making a link does not mean that the system reports it as one. Each group of checks below
    // runs only if its link shows as a reparse point, since otherwise there is nothing for the
    // code to detect.
    const bool shows_dir_link = ShowsAsReparsePoint(dir.Child(L"linkdir"));
    const bool shows_file_link = ShowsAsReparsePoint(dir.Child(L"link.png"));
    if (shows_dir_link) {
        EXPECT_FALSE(IsSafeOutputPath(dir.Child(L"linkdir\\x.png"))) << "a linked parent folder";
        // Here the direct parent, sub, is a plain folder and the link is one level higher. A check
        // of the parent alone would accept this path.
        EXPECT_FALSE(IsSafeOutputPath(dir.Child(L"linkdir\\sub\\x.png"))) << "a linked grandparent folder";
        EXPECT_NE(WriteOutputFile(dir.Child(L"linkdir\\sub\\x.png"), "x", 1), L"");
        EXPECT_FALSE(test::FileExists(dir.Child(L"realdir\\sub\\x.png"))) << "nothing written through the link";
    }
    if (shows_file_link) {
        EXPECT_FALSE(IsSafeOutputPath(dir.Child(L"link.png"))) << "a link at the target";
        // Writes "y" where the target holds "x", so a write that followed the link would show in
        // real.png.
        EXPECT_NE(WriteOutputFile(dir.Child(L"link.png"), "y", 1), L"");
        std::string kept;
        ASSERT_TRUE(test::ReadBytes(dir.Child(L"real.png"), kept));
        EXPECT_EQ(kept, "x") << "the link's target is left alone";
    }
    // Removes the link itself and leaves realdir and its content alone; DeleteFileW does the same
    // for the file link.
    RemoveDirectoryW(dir.Child(L"linkdir").c_str());
    DeleteFileW(dir.Child(L"link.png").c_str());
    // Skipped at the end and not at the start, so that the checks which could run have run, and
    // the report still says that some were left out.
    if (test::IsRunningUnderWine() && !(shows_dir_link && shows_file_link)) {
        GTEST_SKIP() << "Wine shows some symbolic links as the file or folder they point to, not as reparse "
                        "points; on Windows a link at the target and linked folders on the way are all refused";
    }
}

}  // namespace
}  // namespace quorl
