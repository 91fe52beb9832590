/*
 * Runs the diagnostics package export against real folders and checks its result, error text, file
 * layout, summary and archive. The fixture points the export at temporary folders and replaces the
 * index service host with a recorder. A test plants files, sets the host's answer or installs a
 * hook that acts between the folder check and the writing, then calls Package and reads the
 * outcome back. Folder and environment are fixture state, so a change to them counts from the next
 * call on.
 */
#include "core/diagnostics_export.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "core/diag_zip.h"
#include "core/ui_language.h"
#include "tests/core/diagnostics_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wine.h"

#include <set>
#include <stdexcept>
#include <string>

namespace {

using quorl::PackageEnvironment;
using quorl::test::FolderNames;
using quorl::test::MakeFile;
using quorl::test::ReadText;
using quorl::test::TempDir;

constexpr wchar_t kChooseEmptyText[] = L"Choose an empty folder for the diagnostics package.";

// Builds the whole expected file, CRLF line ends included, so a changed word anywhere in the
// summary fails the tests that compare it.
std::string Summary(const char* user, const char* index, const char* dumps) {
    return std::string("Quorl diagnostic feedback package\r\n\r\nUser logs: ") + user +
           "\r\nIndex service logs: " + index + "\r\nCrash dumps: " + dumps +
           "\r\n\r\nSend Quorl-diagnostics.zip after reviewing it.\r\n"
           "User/summary.txt and User/support-report.json describe recent failures, binaries and missing "
           "evidence.\r\n"
           "An exported file set does not guarantee every process or event was captured.\r\n";
}

// The names stored in an archive, read from its central directory records.
std::set<std::string> ArchiveNames(const std::wstring& path) {
    const std::string bytes = ReadText(path);
    std::set<std::string> names;
    // The fixed part of a record is 46 bytes, so the size check keeps the reads at offsets 28 and
    // 29 inside the buffer. The search resumes past the 4 signature bytes; otherwise it would find
    // the same record for ever.
    for (size_t at = bytes.find("PK\x01\x02"); at != std::string::npos && at + 46 <= bytes.size();
         at = bytes.find("PK\x01\x02", at + 4)) {
        // The length is stored low byte first: 0x18 and 0x00 give 24, the length of
        // User/Runtime/app-3.jsonl. Without the casts, a byte of 0x80 or more would be
        // sign-extended where char is signed.
        const size_t length = static_cast<unsigned char>(bytes[at + 28]) | (static_cast<unsigned char>(bytes[at + 29]) << 8);
        names.insert(bytes.substr(at + 46, length));
    }
    return names;
}

class PackageTest : public ::testing::Test {
protected:
    // The chosen folder and the data folder are created empty, while the program folder and the
    // index configuration are only named. LayoutOfAPackage therefore expects read errors for both
    // in the report.
    PackageTest() : folder_(temp_.Child(L"package")) {
        CreateDirectoryW(folder_.c_str(), nullptr);
        environment_.source_root = temp_.Child(L"data");
        CreateDirectoryW(environment_.source_root.c_str(), nullptr);
        environment_.program_folder = temp_.Child(L"programs");
        environment_.index_config_path = temp_.Child(L"index-config.json");
        // Stands in for the index service host and writes no files. It reads index_result_ when
        // called, so a test can set the answer after construction. The suffix puts both arguments
        // into one string that a test can compare.
        environment_.run_index_host = [this](const std::wstring& folder, bool include_dumps) {
            index_calls_.push_back(folder + (include_dumps ? L" dumps" : L""));
            return index_result_;
        };
    }

    bool Package(bool include_index_service, bool include_dumps) {
        // The leftover text shows whether a successful export clears the error, since those tests
        // expect an empty string.
        error_ = L"stale";
        return quorl::ExportDiagnosticsPackageWith(folder_, include_index_service, include_dumps, error_,
                                                   environment_);
    }

    std::wstring In(const std::wstring& relative) const { return folder_ + L"\\" + relative; }

    // Declared before folder_ because members are initialised in declaration order and folder_ is
    // built from it.
    TempDir temp_;
    std::wstring folder_;
    PackageEnvironment environment_;
    std::vector<std::wstring> index_calls_;
    bool index_result_ = false;
    std::wstring error_;
};

TEST_F(PackageTest, LayoutOfAPackage) {
    ASSERT_TRUE(MakeFile(environment_.source_root, L"Diagnostics\\Runtime\\app-3.jsonl", "{\"event\":\"a\"}\n"));
    // Dumps are not requested below, and the expected User listing has no Crashes folder although
    // this file exists.
    ASSERT_TRUE(MakeFile(environment_.source_root, L"Diagnostics\\Crashes\\x.json", "{}"));
    EXPECT_TRUE(Package(false, false));
    EXPECT_EQ(error_, L"");
    EXPECT_EQ(FolderNames(folder_),
              (std::set<std::wstring>{L"User\\", L"feedback-summary.txt", L"Quorl-diagnostics.zip"}));
    EXPECT_EQ(FolderNames(In(L"User")), (std::set<std::wstring>{L"Runtime\\", L"diagnostics-manifest.json",
                                                                L"support-report.json", L"summary.txt"}));
    EXPECT_EQ(ReadText(In(L"feedback-summary.txt")), Summary("exported", "not requested", "excluded"));
    EXPECT_TRUE(index_calls_.empty());
    EXPECT_EQ(ArchiveNames(In(L"Quorl-diagnostics.zip")),
              (std::set<std::string>{"User/Runtime/app-3.jsonl", "User/diagnostics-manifest.json",
                                     "User/support-report.json", "User/summary.txt", "feedback-summary.txt"}));

    // The user export collects system information and names the program files.
    const std::string report = ReadText(In(L"User\\support-report.json"));
    EXPECT_EQ(report.find("\"not_collected\""), std::string::npos);
    EXPECT_NE(report.find("\"binaries\":[{\"name\":\"quorl.exe\",\"read_error\":"), std::string::npos);
    EXPECT_NE(report.find("\"configuration\":{\"read_error\":2,\"available\":false}"), std::string::npos);
}

TEST_F(PackageTest, DumpsAndTheIndexServiceWhenAsked) {
    ASSERT_TRUE(MakeFile(environment_.source_root, L"Diagnostics\\Crashes\\x.dmp", "dump"));
    index_result_ = true;
    EXPECT_TRUE(Package(true, true));
    EXPECT_EQ(error_, L"");
    EXPECT_EQ(index_calls_, std::vector<std::wstring>{In(L"IndexService") + L" dumps"});
    EXPECT_EQ(ReadText(In(L"feedback-summary.txt")),
              Summary("exported", "exported", "explicitly included; may contain private information"));
    EXPECT_EQ(ReadText(In(L"User\\Crashes\\x.dmp")), "dump");
    EXPECT_TRUE(FolderNames(folder_).contains(L"IndexService\\"));
}

TEST_F(PackageTest, DeclinedIndexServiceStillGivesAnArchive) {
    index_result_ = false;
    EXPECT_TRUE(Package(true, false));
    EXPECT_EQ(error_, L"");
    EXPECT_EQ(index_calls_, std::vector<std::wstring>{In(L"IndexService")});
    EXPECT_EQ(ReadText(In(L"feedback-summary.txt")),
              Summary("exported", "unavailable or administrator permission declined", "excluded"));
    EXPECT_EQ(FolderNames(In(L"IndexService")), std::set<std::wstring>{});
    EXPECT_TRUE(quorl::test::FileExists(In(L"Quorl-diagnostics.zip")));
}

TEST_F(PackageTest, PartialUserExportIsReportedOnlyInTheSummary) {
    // MakeFolders makes app-1.jsonl itself a folder, so something named like a runtime log cannot
    // be read as a file and the user export ends incomplete.
    ASSERT_TRUE(quorl::test::MakeFolders(environment_.source_root + L"\\Diagnostics\\Runtime\\app-1.jsonl"));
    EXPECT_TRUE(Package(false, false));
    EXPECT_EQ(error_, L"");
    EXPECT_EQ(ReadText(In(L"feedback-summary.txt")), Summary("partial or unavailable", "not requested", "excluded"));
    EXPECT_NE(ReadText(In(L"User\\diagnostics-manifest.json")).find("\"complete\":false"), std::string::npos);
}

TEST_F(PackageTest, ChosenFolderMustBeAnEmptyPlainFolder) {
    {
        SCOPED_TRACE("folder holding a file");
        ASSERT_TRUE(quorl::test::WriteBytes(In(L"mine.txt"), "x"));
        EXPECT_FALSE(Package(false, false));
        EXPECT_EQ(error_, kChooseEmptyText);
        EXPECT_EQ(FolderNames(folder_), std::set<std::wstring>{L"mine.txt"});
    }
    {
        SCOPED_TRACE("missing folder");
        folder_ = temp_.Child(L"nowhere");
        EXPECT_FALSE(Package(false, false));
        EXPECT_EQ(error_, kChooseEmptyText);
        EXPECT_FALSE(quorl::test::FileExists(folder_));
    }
    {
        SCOPED_TRACE("a file");
        // Relies on the first block: mine.txt still lies in the original package folder.
        folder_ = temp_.Child(L"package\\mine.txt");
        EXPECT_FALSE(Package(false, false));
        EXPECT_EQ(error_, kChooseEmptyText);
    }
}

// The refusal must come before anything is written, since a write through the junction would land
// in the other folder.
TEST_F(PackageTest, JunctionAsTheChosenFolderIsRefused) {
    TempDir elsewhere;
    if (!quorl::test::MakeJunction(temp_.Child(L"linked"), elsewhere.Path())) {
        if (quorl::test::IsRunningUnderWine()) {
            GTEST_SKIP() << "Wine 8 cannot create junctions (FSCTL_SET_REPARSE_POINT fails); on Windows a junction "
                            "as the chosen folder gives \"Choose an empty folder for the diagnostics package.\"";
        }
        FAIL() << "junction could not be made: " << GetLastError();
    }
    folder_ = temp_.Child(L"linked");
    EXPECT_FALSE(Package(false, false));
    EXPECT_EQ(error_, kChooseEmptyText);
    EXPECT_EQ(FolderNames(elsewhere.Path()), std::set<std::wstring>{});
}

TEST_F(PackageTest, UserFolderAppearingAfterTheCheckIsReportedWithAReason) {
    // The hook runs once the chosen folder has passed as empty. Had User been there before the
    // call, the emptiness check would have refused the folder with its own text instead.
    environment_.after_folder_check = [](const std::wstring& folder) {
        CreateDirectoryW((folder + L"\\User").c_str(), nullptr);
    };
    EXPECT_FALSE(Package(false, false));
    EXPECT_EQ(error_,
              L"The chosen folder already contains a User folder, so the diagnostics package was not exported. "
              L"Choose an empty folder and try again.");
    EXPECT_EQ(FolderNames(In(L"User")), std::set<std::wstring>{}) << "nothing is written into a foreign folder";

    // The hook left User behind, and the next run would stop at the emptiness check.
    // RemoveDirectoryW removes only empty folders, which suffices because the export wrote nothing
    // into this one.
    RemoveDirectoryW(In(L"User").c_str());
    quorl::ui::InitUiLanguage(nullptr, L"zh-CN");
    EXPECT_FALSE(Package(false, false));
    const std::wstring chinese = error_;
    RemoveDirectoryW(In(L"User").c_str());
    quorl::ui::InitUiLanguage(nullptr, L"zh-TW");
    EXPECT_FALSE(Package(false, false));
    const std::wstring traditional = error_;
    // The language stays set after the call, and other tests compare English texts.
    quorl::ui::InitUiLanguage(nullptr, L"en-US");
    EXPECT_EQ(chinese, L"所选文件夹中已有 User 文件夹，诊断包未导出。请选择空文件夹后重试。");
    EXPECT_EQ(traditional, L"所選資料夾中已有 User 資料夾，診斷包未匯出。請選擇空資料夾後重試。");
}

TEST_F(PackageTest, SummaryThatCannotBeWrittenFailsThePackage) {
    environment_.after_folder_check = [](const std::wstring& folder) {
        // A folder under the summary's name keeps the file from being created. The user export is
        // already done by then and stays, but no archive is made.
        CreateDirectoryW((folder + L"\\feedback-summary.txt").c_str(), nullptr);
    };
    EXPECT_FALSE(Package(false, false));
    EXPECT_EQ(error_, L"Could not write feedback summary.");
    EXPECT_FALSE(quorl::test::FileExists(In(L"Quorl-diagnostics.zip")));
    EXPECT_TRUE(quorl::test::FileExists(In(L"User\\diagnostics-manifest.json"))) << "the export stays";
}

TEST_F(PackageTest, ArchiveFailureKeepsTheFolder) {
    environment_.after_folder_check = [](const std::wstring& folder) {
        // The archive's name is taken only after the emptiness check, so the failure comes from
        // the archive step and the existing file must survive unchanged.
        quorl::test::WriteBytes(folder + L"\\Quorl-diagnostics.zip", "not mine to replace");
    };
    EXPECT_FALSE(Package(false, false));
    EXPECT_EQ(error_, quorl::diag::kZipFailedText);
    EXPECT_EQ(ReadText(In(L"Quorl-diagnostics.zip")), "not mine to replace");
    EXPECT_TRUE(quorl::test::FileExists(In(L"feedback-summary.txt")));
}

TEST_F(PackageTest, ExceptionsEndTheCommandWithTheIncompleteText) {
    // The index service has to be requested below, or this host would not be called. The exception
    // turns into a fixed text without its message, and the user files written before the host ran
    // remain.
    environment_.run_index_host = [](const std::wstring&, bool) -> bool { throw std::runtime_error("boom"); };
    EXPECT_FALSE(Package(true, false));
    EXPECT_EQ(error_, L"The diagnostic package is incomplete. Exported files remain in the selected folder.");
    EXPECT_TRUE(quorl::test::FileExists(In(L"User\\summary.txt")));
}

}  // namespace
