/*
 * Runs EnsureDirectory and PruneRuntimeLogs against real files in temporary folders. The pruning
 * tests create files with chosen last write times, note in a set which names must survive, run the
 * pass and compare that set with the folder's listing. The directory tests check the result
 * together with the error code left in GetLastError.
 */
#include "core/runtime_log.h"

#include "common/unique_handle.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using quorl::common::UniqueFile;
using quorl::common::UniqueFind;
using quorl::test::TempDir;

// 3600 seconds times 10,000,000 units of 100 ns.
constexpr uint64_t kHour = 36000000000ull;  // in FILETIME units

uint64_t Now() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

// Writes a file and gives it the last write time `when`.
void MakeLogFile(const std::wstring& path, uint64_t when) {
    // A failed ASSERT leaves only this helper, not the calling test, which goes on and then
    // reports a wrong listing.
    ASSERT_TRUE(quorl::test::WriteBytes(path, "{}\n"));
    // Permission to write attributes is enough for SetFileTime. The handle is closed on return, so
    // the file does not count as held open when pruning runs.
    UniqueFile file(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file.IsValid());
    FILETIME ft{static_cast<DWORD>(when), static_cast<DWORD>(when >> 32)};
    // The two null arguments leave the creation and access times as they are.
    ASSERT_TRUE(SetFileTime(file.Get(), nullptr, nullptr, &ft));
}

// Lists subfolders as well as files. A folder that cannot be searched gives an empty set.
std::set<std::wstring> NamesIn(const std::wstring& folder) {
    std::set<std::wstring> names;
    WIN32_FIND_DATAW data;
    UniqueFind find(FindFirstFileW((folder + L"\\*").c_str(), &data));
    if (!find) return names;
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..") names.insert(name);
    } while (FindNextFileW(find.Get(), &data));
    return names;
}

// Cuts each wide character to one byte, which is enough for the ASCII names used in the failure
// messages here.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

TEST(EnsureDirectory, CreatesOrAcceptsOnlyRealDirectories) {
    TempDir dir;
    ASSERT_TRUE(quorl::test::WriteBytes(dir.Child(L"a-file"), "x"));
    ASSERT_TRUE(CreateDirectoryW(dir.Child(L"existing").c_str(), nullptr));
    struct Case {
        const char* label;
        std::wstring path;
        bool ok;
        DWORD error;
    };
    // The missing\child case shows that only the last path component is created, not its parents.
    const Case cases[] = {
        {"new_folder", dir.Child(L"new"), true, 0},
        {"existing_folder", dir.Child(L"existing"), true, 0},
        {"existing_with_trailing_separator", dir.Child(L"existing\\"), true, 0},
        {"file_in_the_way", dir.Child(L"a-file"), false, ERROR_ACCESS_DENIED},
        {"missing_parent", dir.Child(L"missing\\child"), false, ERROR_PATH_NOT_FOUND},
        {"empty_path", std::wstring(), false, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        // Clears the code left by the previous case, so that it cannot be taken for one set by
        // this call.
        SetLastError(0);
        const bool ok = quorl::diag::EnsureDirectory(c.path);
        // Read at once, before other calls can change the thread's last error.
        const DWORD error = GetLastError();
        EXPECT_EQ(ok, c.ok) << c.label;
        if (c.ok) {
            const DWORD attributes = GetFileAttributesW(c.path.c_str());
            // INVALID_FILE_ATTRIBUTES has all bits set, so testing the directory bit alone would
            // also pass for a missing path.
            EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) << c.label;
        } else {
            EXPECT_EQ(error, c.error) << c.label;
        }
    }
}

TEST(EnsureDirectory, RefusesADirectorySymbolicLink) {
    QUORL_SKIP_UNDER_WINE("CreateSymbolicLinkW creates nothing under Wine; Windows makes a reparse point "
                          "that EnsureDirectory refuses with ERROR_ACCESS_DENIED");
    TempDir dir;
    ASSERT_TRUE(CreateDirectoryW(dir.Child(L"target").c_str(), nullptr));
    // The link leads to a real directory, so a refusal can only come from its being a link.
    const std::wstring link = dir.Child(L"link");
    if (!CreateSymbolicLinkW(link.c_str(), dir.Child(L"target").c_str(),
                             SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
        GTEST_SKIP() << "symbolic links need developer mode or the privilege; error " << GetLastError();
    }
    SetLastError(0);
    EXPECT_FALSE(quorl::diag::EnsureDirectory(link));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

// Logs of several earlier processes lie in one runtime folder; the newest 24 event files and
// the newest 12 critical files stay, this process's own files always stay, files held open stay,
// and anything not named like a log is never touched.
TEST(PruneRuntimeLogs, KeepsTheNewestFilesOfEachGroupAcrossProcesses) {
    TempDir dir;
    const std::wstring folder = dir.Path();
    // Ages are counted back from a single moment, so the order of the files does not depend on how
    // long creating them takes.
    const uint64_t base = Now();
    // The 30 event files give six to each component, so a limit applied per component instead of
    // to the whole group would delete nothing and fail the test.
    const wchar_t* const components[] = {L"app", L"index-service", L"preview", L"shell", L"index-helper"};

    std::set<std::wstring> expected;
    std::vector<std::wstring> event_names;
    for (int i = 0; i < 30; ++i) {
        // Newest first: file i is i hours old. Every third one is a rotated generation.
        std::wstring name = std::wstring(components[i % 5]) + L"-" + std::to_wstring(1000 + i) +
                            (i % 3 == 2 ? L".jsonl.1" : L".jsonl");
        MakeLogFile(dir.Child(name), base - static_cast<uint64_t>(i) * kHour);
        event_names.push_back(name);
        if (i < 24) expected.insert(name);
    }
    for (int i = 0; i < 15; ++i) {
        std::wstring name = std::wstring(components[i % 5]) + L"-" + std::to_wstring(2000 + i) + L".critical.jsonl";
        // The half hour places each critical file between two event files in age, so ranking both
        // groups together would keep the wrong files.
        MakeLogFile(dir.Child(name), base - static_cast<uint64_t>(i) * kHour - kHour / 2);
        if (i < 12) expected.insert(name);
    }
    // This process's own files are the oldest of all and still stay.
    for (const wchar_t* name : {L"test-77.jsonl", L"test-77.jsonl.1", L"test-77.critical.jsonl"}) {
        MakeLogFile(dir.Child(name), base - 1000 * kHour);
        expected.insert(name);
    }
    // Not named like a log file, or not a plain file.
    for (const wchar_t* name : {L"app-5.jsonl.2", L"app-5.critical.jsonl.tmp", L"notes.txt", L"app-5.jsonlx"}) {
        MakeLogFile(dir.Child(name), base - 2000 * kHour);
        expected.insert(name);
    }
    // The name fits the event file pattern, but a directory must stay.
    ASSERT_TRUE(CreateDirectoryW(dir.Child(L"folder-9.jsonl").c_str(), nullptr));
    expected.insert(L"folder-9.jsonl");

    // Another process is appending to the oldest event file right now.
    UniqueFile held(CreateFileW(dir.Child(event_names[29]).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    // The handle shares delete access, so a plain DeleteFileW would not be refused. The file stays
    // only if the pruning itself takes notice of the open handle.
    ASSERT_TRUE(held.IsValid());
    expected.insert(event_names[29]);

    // Of 53 entries, eight must go: event files 24 to 28 and critical files 12 to 14. Event file
    // 29 is over the limit too but is held.
    quorl::diag::PruneRuntimeLogs(folder, L"test-77.jsonl");
    // Closed before the listing, since a file deleted while open can keep its name until the last
    // handle is gone and would look as if it had been kept.
    held.Reset();

    const std::set<std::wstring> remaining = NamesIn(folder);
    // Two one-way loops name each wrong file and say whether it was deleted or kept by mistake.
    for (const std::wstring& name : expected) EXPECT_TRUE(remaining.count(name)) << "deleted: " << Narrow(name);
    for (const std::wstring& name : remaining) EXPECT_TRUE(expected.count(name)) << "kept: " << Narrow(name);

    // Once the file is no longer held, the next pass removes it.
    quorl::diag::PruneRuntimeLogs(folder, L"test-77.jsonl");
    EXPECT_FALSE(quorl::test::FileExists(dir.Child(event_names[29])));
    // Index 23 is the 24th newest, the last place within the limit, and must survive both passes.
    EXPECT_TRUE(quorl::test::FileExists(dir.Child(event_names[23])));
}

TEST(PruneRuntimeLogs, LeavesGroupsWithinTheirLimitsAlone) {
    TempDir dir;
    const uint64_t base = Now();
    std::set<std::wstring> expected;
    // Exactly 24 event files and 12 critical files: a limit that is off by one would delete the
    // oldest of a group.
    for (int i = 0; i < 24; ++i) {
        std::wstring name = L"app-" + std::to_wstring(i) + L".jsonl";
        MakeLogFile(dir.Child(name), base - static_cast<uint64_t>(i) * kHour);
        expected.insert(name);
    }
    for (int i = 0; i < 12; ++i) {
        std::wstring name = L"app-" + std::to_wstring(i) + L".critical.jsonl";
        // Older than every event file: critical files must not count against the event group.
        MakeLogFile(dir.Child(name), base - 500 * kHour - static_cast<uint64_t>(i) * kHour);
        expected.insert(name);
    }
    quorl::diag::PruneRuntimeLogs(dir.Path(), L"test-1.jsonl");
    EXPECT_EQ(NamesIn(dir.Path()), expected);
}

TEST(PruneRuntimeLogs, MissingFolderIsNotAnError) {
    TempDir dir;
    quorl::diag::PruneRuntimeLogs(dir.Child(L"absent"), L"test-1.jsonl");
    // The pass must not create the folder it was asked to clean.
    EXPECT_FALSE(quorl::test::FileExists(dir.Child(L"absent")));
}

}  // namespace
