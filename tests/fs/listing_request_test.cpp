#include "fs/listing_request.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/unique_handle.h"
#include "fs/bounded_enumeration.h"
#include "fs/drive_type.h"
#include "fs/enumerate.h"
#include "fs/folder_identity.h"
#include "fs/listing_error.h"
#include "fs/path_forms.h"
#include "fs/sort_listing.h"
#include "tests/fs/remote_drives.h"
#include "tests/support/temp_dir.h"

namespace {

using quorl::app::ListingSource;
using quorl::app::ProcessListingRequest;
using quorl::app::WorkItem;
using quorl::app::WorkResult;
using quorl::common::UniqueKernelHandle;
using quorl::fs::DirEntry;
using quorl::fs::EnumerationCancelled;
using quorl::fs::RunBoundedEnumeration;

// How long a test waits for something that must happen; reaching it fails the test.
constexpr DWORD kListingRequestPatienceMs = 30000;

const std::function<bool()> kNeverStale = [] { return false; };

// A manual-reset event that stands in for a file system that does not answer until released.
class Gate {
public:
    Gate() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~Gate() { Open(); }
    void Open() { SetEvent(event_.Get()); }
    // True when opened within the time.
    bool Wait(DWORD ms = kListingRequestPatienceMs) const { return WaitForSingleObject(event_.Get(), ms) == WAIT_OBJECT_0; }

private:
    UniqueKernelHandle event_;
};

// Waits until every enumeration thread of both kinds has published its outcome, so that the
// process-wide counters are free for the next test.
bool AllEnumerationThreadsDone() {
    const ULONGLONG deadline = GetTickCount64() + kListingRequestPatienceMs;
    while (quorl::fs::EnumerationThreadsInFlight(true) != 0 || quorl::fs::EnumerationThreadsInFlight(false) != 0) {
        if (GetTickCount64() >= deadline) return false;
        Sleep(5);
    }
    return true;
}

// What a bounded enumeration ended with: "result:<value>", "cancelled" or the exception's text.
template <typename Body>
std::string Outcome(Body&& body) {
    try {
        return "result:" + std::to_string(body());
    } catch (const EnumerationCancelled&) {
        return "cancelled";
    } catch (const std::exception& e) {
        return e.what();
    }
}

class BoundedEnumerationTest : public testing::Test {
protected:
    void TearDown() override { EXPECT_TRUE(AllEnumerationThreadsDone()); }
};

TEST_F(BoundedEnumerationTest, ReturnsWhatTheProducerMadeOnItsOwnThread) {
    const DWORD caller = GetCurrentThreadId();
    DWORD producer_thread = caller;
    std::wstring seen_path;
    bool flag_was_set = true;
    const int value = RunBoundedEnumeration<int>(
        false, L"C:\\some\\folder", kNeverStale, 5000, [&](const std::wstring& path, std::atomic<bool>& cancel) {
            producer_thread = GetCurrentThreadId();
            seen_path = path;
            flag_was_set = cancel.load();
            return 42;
        });
    EXPECT_EQ(value, 42);
    EXPECT_EQ(seen_path, L"C:\\some\\folder");
    EXPECT_FALSE(flag_was_set);
    EXPECT_NE(producer_thread, caller);
    // The thread has given its place back by the time the caller has the result.
    EXPECT_EQ(quorl::fs::EnumerationThreadsInFlight(false), 0);
}

TEST_F(BoundedEnumerationTest, EndsWithTheProducersFailureOrTheCancellation) {
    struct Case {
        const char* name;
        bool stale_from_start;
        std::function<int()> producer;
        std::string expected;
        bool producer_runs;
    };
    const Case cases[] = {
        {"producer succeeds", false, [] { return 7; }, "result:7", true},
        {"producer fails", false, []() -> int { throw std::runtime_error("Access is denied"); }, "Access is denied", true},
        {"producer gives up", false, []() -> int { throw EnumerationCancelled(); }, "cancelled", true},
        {"stale before the start", true, [] { return 7; }, "cancelled", false},
    };
    for (const Case& c : cases) {
        std::atomic<bool> ran{false};
        const std::string outcome = Outcome([&] {
            return RunBoundedEnumeration<int>(
                true, L"\\\\srv\\share", [&] { return c.stale_from_start; }, 5000,
                [&](const std::wstring&, std::atomic<bool>&) {
                    ran = true;
                    return c.producer();
                });
        });
        EXPECT_EQ(outcome, c.expected) << c.name;
        EXPECT_EQ(ran.load(), c.producer_runs) << c.name;
    }
}

TEST_F(BoundedEnumerationTest, StaleRequestSetsTheCancelFlagAndLeavesAtOnce) {
    auto started = std::make_shared<std::atomic<bool>>(false);
    auto saw_flag = std::make_shared<Gate>();
    const std::string outcome = Outcome([&] {
        return RunBoundedEnumeration<int>(
            false, L"C:\\slow", [&] { return started->load(); }, 60000,
            [started, saw_flag](const std::wstring&, std::atomic<bool>& cancel) -> int {
                started->store(true);
                const ULONGLONG deadline = GetTickCount64() + kListingRequestPatienceMs;
                while (!cancel.load() && GetTickCount64() < deadline) Sleep(1);
                if (cancel.load()) saw_flag->Open();
                throw EnumerationCancelled();
            });
    });
    EXPECT_EQ(outcome, "cancelled");
    EXPECT_TRUE(saw_flag->Wait()) << "the abandoned producer never saw its cancel flag";
}

TEST_F(BoundedEnumerationTest, GivesUpAfterTheLimitWhileTheThreadStaysParked) {
    auto gate = std::make_shared<Gate>();
    const std::string outcome = Outcome([&] {
        return RunBoundedEnumeration<int>(false, L"C:\\hung", kNeverStale, 100,
                                          [gate](const std::wstring&, std::atomic<bool>&) {
                                              gate->Wait();
                                              return 1;
                                          });
    });
    EXPECT_EQ(outcome, "Directory enumeration timed out");
    EXPECT_EQ(quorl::fs::EnumerationThreadsInFlight(false), 1) << "the hung thread keeps its place";
    gate->Open();
    EXPECT_TRUE(AllEnumerationThreadsDone());
}

TEST_F(BoundedEnumerationTest, FourParkedThreadsOfOneKindBlockOnlyThatKind) {
    struct Case {
        const char* name;
        bool network;
    };
    const Case cases[] = {{"network", true}, {"local", false}};
    for (const Case& c : cases) {
        auto gate = std::make_shared<Gate>();
        const auto hang = [gate](const std::wstring&, std::atomic<bool>&) {
            gate->Wait();
            return 1;
        };
        for (int i = 0; i < quorl::fs::kMaxEnumerationThreadsPerKind; ++i) {
            EXPECT_EQ(Outcome([&] { return RunBoundedEnumeration<int>(c.network, L"x", kNeverStale, 50, hang); }),
                      "Directory enumeration timed out")
                << c.name << " " << i;
        }
        bool fifth_ran = false;
        EXPECT_EQ(Outcome([&] {
                      return RunBoundedEnumeration<int>(c.network, L"x", kNeverStale, 5000,
                                                        [&](const std::wstring&, std::atomic<bool>&) {
                                                            fifth_ran = true;
                                                            return 5;
                                                        });
                  }),
                  "Directory provider capacity exhausted")
            << c.name;
        EXPECT_FALSE(fifth_ran) << c.name << ": no thread may start once the kind is full";
        EXPECT_EQ(Outcome([&] {
                      return RunBoundedEnumeration<int>(!c.network, L"y", kNeverStale, 5000,
                                                        [](const std::wstring&, std::atomic<bool>&) { return 6; });
                  }),
                  "result:6")
            << c.name << ": the other kind is not limited";

        gate->Open();
        ASSERT_TRUE(AllEnumerationThreadsDone()) << c.name;
        EXPECT_EQ(Outcome([&] {
                      return RunBoundedEnumeration<int>(c.network, L"x", kNeverStale, 5000,
                                                        [](const std::wstring&, std::atomic<bool>&) { return 8; });
                  }),
                  "result:8")
            << c.name << ": places come back when the parked threads end";
    }
}

// --- Request processing -----------------------------------------------------------------------

FILETIME FileTimeOf(uint64_t value) {
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(value);
    time.dwHighDateTime = static_cast<DWORD>(value >> 32);
    return time;
}

uint64_t ValueOf(const FILETIME& time) {
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

std::vector<std::wstring> NamesOf(const WorkResult& result) {
    std::vector<std::wstring> names;
    if (result.entries) {
        for (const DirEntry& entry : *result.entries) names.push_back(entry.name);
    }
    return names;
}

WorkItem FolderItem(const std::wstring& path, int column = 0, int direction = 0, int group_mode = 0) {
    WorkItem item;
    item.path = path;
    item.generation = 11;
    item.sort_column = column;
    item.sort_direction = direction;
    item.group_mode = group_mode;
    return item;
}

WorkItem PathsItem(const std::wstring& path, std::vector<std::wstring> paths, std::vector<uint64_t> times,
                   bool skip_sort) {
    WorkItem item = FolderItem(path);
    item.load_paths = true;
    item.skip_sort = skip_sort;
    item.paths = std::move(paths);
    item.path_times = std::move(times);
    return item;
}

// A stale check that answers true exactly on its call number `stale_on` (1-based) and counts calls.
struct CountingCheck {
    std::shared_ptr<std::atomic<uint64_t>> calls = std::make_shared<std::atomic<uint64_t>>(0);
    uint64_t stale_on = 0;

    std::function<bool()> Function() const {
        return [calls = calls, stale_on = stale_on] { return ++*calls == stale_on; };
    }
};

// A query for explicit paths that finds every path as a small file, without touching a disk.
bool FakeFile(const std::wstring&, WIN32_FILE_ATTRIBUTE_DATA& data) {
    data = {};
    data.dwFileAttributes = FILE_ATTRIBUTE_ARCHIVE;
    data.nFileSizeLow = 10;
    data.ftLastWriteTime = FileTimeOf(5000);
    return true;
}

class ListingRequestTest : public testing::Test {
protected:
    void SetUp() override { quorl::app::SetFolderSortMode(quorl::app::kFoldersFirst); }
    void TearDown() override { EXPECT_TRUE(AllEnumerationThreadsDone()); }

    quorl::test::TempDir dir_;
};

TEST_F(ListingRequestTest, ExplicitPathsGetTheirRowsAndTimesByPosition) {
    ASSERT_TRUE(quorl::test::WriteBytes(dir_.Child(L"a.txt"), "abc"));
    ASSERT_TRUE(CreateDirectoryW(dir_.Child(L"sub").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(dir_.Child(L".git").c_str(), nullptr));
    const std::wstring extended_a = L"\\\\?\\" + dir_.Child(L"a.txt");
    const uint64_t kGivenTime = 133000000000000000ull;

    WorkItem item = PathsItem(dir_.Path(),
                              {std::wstring(), dir_.Child(L"a.txt"), L"quorl:recent", dir_.Child(L"sub\\"),
                               dir_.Child(L"missing.txt"), extended_a},
                              {5, 0, 7, kGivenTime}, true);
    const WorkResult result = ProcessListingRequest(item, kNeverStale, quorl::app::SystemListingSource());

    ASSERT_FALSE(result.failed);
    ASSERT_FALSE(result.cancelled);
    ASSERT_TRUE(result.entries);
    EXPECT_EQ(result.path, dir_.Path());
    EXPECT_EQ(result.generation, 11u);
    EXPECT_EQ(result.git_root, dir_.Path());
    quorl::fs::FolderIdentity expected_identity;
    quorl::fs::ReadFolderIdentity(dir_.Path(), expected_identity);
    EXPECT_EQ(result.identity, expected_identity);

    // Without sorting the rows keep the order of the paths; the empty and the virtual path give none.
    ASSERT_EQ(NamesOf(result), (std::vector<std::wstring>{L"a.txt", L"sub", L"missing.txt", L"a.txt"}));
    const auto& rows = *result.entries;
    EXPECT_EQ(rows[0].path, dir_.Child(L"a.txt"));
    EXPECT_EQ(rows[0].size, 3u);
    EXPECT_FALSE(rows[0].is_directory);
    EXPECT_NE(ValueOf(rows[0].modified), 0u) << "a time of 0 keeps the file's own";
    EXPECT_NE(ValueOf(rows[0].modified), 5u) << "the time of the skipped empty path must not shift onto it";

    EXPECT_EQ(rows[1].path, dir_.Child(L"sub\\"));
    EXPECT_TRUE(rows[1].is_directory);
    EXPECT_NE(rows[1].attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(ValueOf(rows[1].modified), kGivenTime);

    EXPECT_EQ(rows[2].path, dir_.Child(L"missing.txt"));
    EXPECT_EQ(rows[2].attributes, 0u);
    EXPECT_EQ(rows[2].size, 0u);
    EXPECT_EQ(ValueOf(rows[2].modified), 0u);

    EXPECT_EQ(rows[3].path, extended_a);
    EXPECT_EQ(rows[3].size, 3u);
}

TEST_F(ListingRequestTest, ExplicitPathNamesComeFromThePlainForm) {
    struct Case {
        const char* name;
        std::wstring path;
        bool given_form_answers;
        std::wstring expected_name;
        std::vector<std::wstring> expected_queries;
    };
    const Case cases[] = {
        {"extended share path falls back to the plain form", L"\\\\?\\UNC\\srv\\share\\f.txt", false, L"f.txt",
         {L"\\\\?\\UNC\\srv\\share\\f.txt", L"\\\\srv\\share\\f.txt"}},
        {"extended drive path with trailing separator", L"\\\\?\\C:\\a\\b\\", false, L"b",
         {L"\\\\?\\C:\\a\\b\\", L"C:\\a\\b"}},
        {"the given form answers first", L"\\\\?\\C:\\a\\b\\", true, L"b", {L"\\\\?\\C:\\a\\b\\"}},
        {"forward slashes", L"C:/a/b.txt", false, L"b.txt", {L"C:/a/b.txt"}},
        {"no separator", L"name", false, L"name", {L"name"}},
        {"a drive root keeps its colon", L"D:\\", false, L"D:", {L"D:\\", L"D:"}},
    };
    for (const Case& c : cases) {
        std::vector<std::wstring> queries;
        ListingSource source = quorl::app::SystemListingSource();
        source.query_attributes = [&](const std::wstring& path, WIN32_FILE_ATTRIBUTE_DATA& data) {
            queries.push_back(path);
            if (queries.size() == 1 && !c.given_form_answers) return false;
            return FakeFile(path, data);
        };
        const WorkResult result = ProcessListingRequest(PathsItem(L"quorl:search", {c.path}, {}, true), kNeverStale,
                                                        source);
        ASSERT_TRUE(result.entries) << c.name;
        ASSERT_EQ(result.entries->size(), 1u) << c.name;
        const DirEntry& row = result.entries->front();
        EXPECT_EQ(row.name, c.expected_name) << c.name;
        EXPECT_EQ(row.path, c.path) << c.name;
        EXPECT_EQ(queries, c.expected_queries) << c.name;
        const bool found = c.given_form_answers || c.expected_queries.size() == 2;
        EXPECT_EQ(row.size, found ? 10u : 0u) << c.name;
        EXPECT_TRUE(result.git_root.empty()) << c.name << ": a virtual location has no working copy";
    }
}

TEST_F(ListingRequestTest, ExplicitPathListIsCheckedBeforeEveryPath) {
    std::vector<std::wstring> paths;
    for (int i = 0; i < 300; ++i) paths.push_back(L"C:\\fake\\f" + std::to_wstring(i) + L".txt");

    CountingCheck check;
    std::vector<uint64_t> checks_before_path;
    ListingSource source = quorl::app::SystemListingSource();
    source.query_attributes = [&](const std::wstring& path, WIN32_FILE_ATTRIBUTE_DATA& data) {
        checks_before_path.push_back(check.calls->load());
        return FakeFile(path, data);
    };
    const WorkResult result = ProcessListingRequest(PathsItem(dir_.Path(), paths, {}, true), check.Function(), source);
    ASSERT_TRUE(result.entries);
    EXPECT_EQ(result.entries->size(), 300u);
    ASSERT_EQ(checks_before_path.size(), 300u);
    for (size_t i = 0; i < checks_before_path.size(); ++i) {
        ASSERT_EQ(checks_before_path[i], i + 1) << "path " << i;
    }
}

TEST_F(ListingRequestTest, EachCheckPointCancelsTheRequest) {
    std::vector<std::wstring> paths;
    for (int i = 0; i < 300; ++i) paths.push_back(L"C:\\fake\\f" + std::to_wstring(i) + L".txt");
    struct Case {
        const char* name;
        uint64_t stale_on;
        bool cancelled;
        size_t paths_queried;
    };
    // 300 paths are checked before each path; then after loading and after sorting.
    const Case cases[] = {
        {"before path 0", 1, true, 0},       {"before path 1", 2, true, 1},   {"before path 128", 129, true, 128},
        {"before the last path", 300, true, 299}, {"after loading", 301, true, 300}, {"after sorting", 302, true, 300},
        {"never", 0, false, 300},
    };
    for (const Case& c : cases) {
        CountingCheck check;
        check.stale_on = c.stale_on;
        size_t queried = 0;
        ListingSource source = quorl::app::SystemListingSource();
        source.query_attributes = [&](const std::wstring& path, WIN32_FILE_ATTRIBUTE_DATA& data) {
            ++queried;
            return FakeFile(path, data);
        };
        const WorkResult result =
            ProcessListingRequest(PathsItem(dir_.Path(), paths, {}, true), check.Function(), source);
        EXPECT_EQ(result.cancelled, c.cancelled) << c.name;
        EXPECT_FALSE(result.failed) << c.name;
        EXPECT_EQ(result.entries != nullptr, !c.cancelled) << c.name;
        EXPECT_EQ(queried, c.paths_queried) << c.name;
    }
}

TEST_F(ListingRequestTest, SortOfASupersededRequestIsAbandoned) {
    // Enough rows that the sort calls its progress callable more than 8192 times.
    constexpr int kRows = 20000;
    std::vector<std::wstring> paths;
    for (int i = kRows - 1; i >= 0; --i) paths.push_back(L"C:\\fake\\f" + std::to_wstring(i) + L".txt");
    const uint64_t load_checks = kRows;
    ListingSource source = quorl::app::SystemListingSource();
    source.query_attributes = &FakeFile;

    struct Case {
        const char* name;
        uint64_t stale_on;
        bool cancelled;
    };
    const Case cases[] = {
        {"stale after loading", load_checks + 1, true},
        {"stale at the sort's first check", load_checks + 2, true},
        {"never stale", 0, false},
    };
    for (const Case& c : cases) {
        CountingCheck check;
        check.stale_on = c.stale_on;
        const WorkResult result =
            ProcessListingRequest(PathsItem(dir_.Path(), paths, {}, false), check.Function(), source);
        EXPECT_EQ(result.cancelled, c.cancelled) << c.name;
        if (c.cancelled) {
            EXPECT_FALSE(result.entries) << c.name;
            continue;
        }
        ASSERT_TRUE(result.entries) << c.name;
        // Besides the load checks and the two between the phases, the sort asks once per 8192 of
        // its calls: at least once for this many rows, and far fewer times than it compares.
        const uint64_t sort_checks = check.calls->load() - (load_checks + 2);
        EXPECT_GE(sort_checks, 1u) << c.name;
        EXPECT_LE(sort_checks, 200u) << c.name;
        ASSERT_EQ(result.entries->size(), static_cast<size_t>(kRows)) << c.name;
        EXPECT_EQ(result.entries->front().name, L"f0.txt") << c.name;
        EXPECT_EQ(result.entries->back().name, L"f" + std::to_wstring(kRows - 1) + L".txt") << c.name;
    }
}

TEST_F(ListingRequestTest, FolderListingsAreGroupedAndSorted) {
    ASSERT_TRUE(CreateDirectoryW(dir_.Child(L".git").c_str(), nullptr));
    const std::wstring folder = dir_.Child(L"listed");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((folder + L"\\a_dir").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((folder + L"\\b_dir").c_str(), nullptr));
    ASSERT_TRUE(quorl::test::WriteBytes(folder + L"\\zeta.txt", "z"));
    ASSERT_TRUE(quorl::test::WriteBytes(folder + L"\\beta.txt", "bbbbb"));
    ASSERT_TRUE(quorl::test::WriteBytes(folder + L"\\alpha.txt", std::string(500, 'a')));
    auto sizes = std::make_shared<quorl::app::FolderSizeMap>();
    (*sizes)[L"a_dir"] = 100;
    (*sizes)[L"b_dir"] = 5;

    struct Case {
        const char* name;
        int column;
        int direction;
        int group_mode;
        bool with_sizes;
        std::vector<std::wstring> expected;
    };
    const Case cases[] = {
        {"name ascending", 0, 0, 0, false, {L"a_dir", L"b_dir", L"alpha.txt", L"beta.txt", L"zeta.txt"}},
        {"name descending keeps folders first", 0, 1, 0, false,
         {L"b_dir", L"a_dir", L"zeta.txt", L"beta.txt", L"alpha.txt"}},
        {"size ascending", 3, 0, 0, false, {L"a_dir", L"b_dir", L"zeta.txt", L"beta.txt", L"alpha.txt"}},
        {"size ascending in name groups", 3, 0, 1, false,
         {L"a_dir", L"b_dir", L"beta.txt", L"alpha.txt", L"zeta.txt"}},
        {"size ascending with folder sizes", 3, 0, 0, true,
         {L"b_dir", L"a_dir", L"zeta.txt", L"beta.txt", L"alpha.txt"}},
        {"name ascending ignores folder sizes", 0, 0, 0, true,
         {L"a_dir", L"b_dir", L"alpha.txt", L"beta.txt", L"zeta.txt"}},
    };
    quorl::fs::FolderIdentity expected_identity;
    quorl::fs::ReadFolderIdentity(folder, expected_identity);
    for (const Case& c : cases) {
        WorkItem item = FolderItem(folder, c.column, c.direction, c.group_mode);
        if (c.with_sizes) item.folder_sizes = sizes;
        const WorkResult result = ProcessListingRequest(item, kNeverStale, quorl::app::SystemListingSource());
        ASSERT_FALSE(result.failed) << c.name;
        EXPECT_EQ(NamesOf(result), c.expected) << c.name;
        EXPECT_EQ(result.git_root, dir_.Path()) << c.name;
        EXPECT_EQ(result.identity, expected_identity) << c.name;
        EXPECT_FALSE(result.recycle_totals.valid) << c.name;
    }
}

TEST_F(ListingRequestTest, LocationsOfEveryKindGiveFlagsNotTexts) {
    struct Case {
        const char* name;
        std::wstring path;
        bool failed;
    };
    const Case cases[] = {
        {"the drive list", std::wstring(), false},
        {"the Recycle Bin", L"quorl:recycle", false},
        {"a misspelt Recycle Bin is an ordinary path", L"quorl:recycle\\", true},
        {"a missing folder", dir_.Child(L"missing"), true},
        {"an unknown server's share", L"\\\\quorl-no-such-server.invalid\\share", true},
    };
    for (const Case& c : cases) {
        const WorkResult result = ProcessListingRequest(FolderItem(c.path), kNeverStale,
                                                        quorl::app::SystemListingSource());
        EXPECT_EQ(result.path, c.path) << c.name;
        EXPECT_EQ(result.failed, c.failed) << c.name;
        EXPECT_FALSE(result.cancelled) << c.name;
        EXPECT_FALSE(result.volume_locked) << c.name;
        EXPECT_EQ(result.entries == nullptr, c.failed) << c.name;
        EXPECT_TRUE(result.git_root.empty()) << c.name;
    }

    const WorkResult drives = ProcessListingRequest(FolderItem(std::wstring()), kNeverStale,
                                                    quorl::app::SystemListingSource());
    ASSERT_TRUE(drives.entries);
    ASSERT_FALSE(drives.entries->empty());
    for (const DirEntry& row : *drives.entries) EXPECT_NE(row.drive_type, 0u) << row.name;
}

TEST_F(ListingRequestTest, EachLocationGoesToItsOwnLoader) {
    std::vector<std::wstring> listed;
    int recycle_calls = 0;
    int lock_tests = 0;
    bool recycle_throws = false;
    ListingSource source = quorl::app::SystemListingSource();
    source.list_directory = [&](const std::wstring& path, std::vector<DirEntry>& rows, const std::atomic<bool>*) {
        listed.push_back(path);
        if (path == L"D:\\locked") throw std::runtime_error("The drive is locked");
        DirEntry row;
        row.name = L"row";
        rows.push_back(row);
    };
    source.list_recycle_bin = [&](std::vector<DirEntry>& rows, quorl::fs::RecycleBinTotals* totals) {
        ++recycle_calls;
        if (recycle_throws) throw std::runtime_error("Recycle Bin unreadable");
        DirEntry deleted;
        deleted.name = L"old.lnk";
        deleted.link_target = L"kept";
        DirEntry other;
        other.name = L"another.txt";
        rows.push_back(deleted);
        rows.push_back(other);
        totals->bytes = 1234;
        totals->items = 2;
        totals->valid = true;
    };
    source.is_locked_volume = [&](const std::wstring& path) {
        ++lock_tests;
        return path == L"D:\\locked";
    };

    const WorkResult recycle = ProcessListingRequest(FolderItem(L"quorl:recycle"), kNeverStale, source);
    EXPECT_EQ(recycle_calls, 1);
    EXPECT_TRUE(listed.empty());
    ASSERT_TRUE(recycle.entries);
    EXPECT_EQ(NamesOf(recycle), (std::vector<std::wstring>{L"another.txt", L"old.lnk"})) << "sorted by name";
    EXPECT_EQ(recycle.entries->back().link_target, L"kept") << "deleted shortcuts are not followed";
    EXPECT_TRUE(recycle.recycle_totals.valid);
    EXPECT_EQ(recycle.recycle_totals.bytes, 1234);
    EXPECT_EQ(recycle.recycle_totals.items, 2);

    const WorkResult misspelt = ProcessListingRequest(FolderItem(L"quorl:recycle\\"), kNeverStale, source);
    EXPECT_EQ(recycle_calls, 1);
    EXPECT_EQ(listed, (std::vector<std::wstring>{L"quorl:recycle\\"}));
    EXPECT_FALSE(misspelt.recycle_totals.valid);

    recycle_throws = true;
    const WorkResult broken_bin = ProcessListingRequest(FolderItem(L"quorl:recycle"), kNeverStale, source);
    EXPECT_TRUE(broken_bin.failed);
    EXPECT_FALSE(broken_bin.cancelled);
    EXPECT_FALSE(broken_bin.entries);
    EXPECT_FALSE(broken_bin.volume_locked);
    EXPECT_EQ(lock_tests, 0) << "a failed Recycle Bin is not tested for a locked drive";

    const WorkResult locked = ProcessListingRequest(FolderItem(L"D:\\locked"), kNeverStale, source);
    EXPECT_TRUE(locked.failed);
    EXPECT_TRUE(locked.volume_locked);
    EXPECT_FALSE(locked.entries);
    EXPECT_EQ(lock_tests, 1);
}

TEST_F(ListingRequestTest, AFailedListingCarriesTheSystemsCodeWhenItGaveOne) {
    struct Case {
        const char* name;
        std::function<void()> fail;
        uint32_t error;
    };
    const Case cases[] = {
        {"refused sign-in", [] { throw quorl::fs::ListingError(1326, "FindFirstFileExW failed, error=1326"); }, 1326},
        {"server not found", [] { throw quorl::fs::ListingError(53, "FindFirstFileExW failed, error=53"); }, 53},
        {"no code", [] { throw std::runtime_error("Directory enumeration timed out"); }, 0},
    };
    for (const Case& c : cases) {
        ListingSource source = quorl::app::SystemListingSource();
        source.list_directory = [&c](const std::wstring&, std::vector<DirEntry>&, const std::atomic<bool>*) {
            c.fail();
        };
        source.is_locked_volume = [](const std::wstring&) { return false; };
        const WorkResult result = ProcessListingRequest(FolderItem(L"D:\\refused"), kNeverStale, source);
        EXPECT_TRUE(result.failed) << c.name;
        EXPECT_EQ(result.error, c.error) << c.name;
    }
}

TEST(FindFirstListing, AMissingFolderGivesItsWin32Code) {
    quorl::test::TempDir dir;
    std::vector<DirEntry> rows;
    try {
        quorl::fs::ListDirectoryFindFirst(quorl::fs::ToExtendedPath(dir.Child(L"gone")), rows, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const quorl::fs::ListingError& error) {
        EXPECT_EQ(error.code(), static_cast<uint32_t>(ERROR_PATH_NOT_FOUND));
    }
}

TEST_F(ListingRequestTest, FailureOfAStaleRequestIsACancellation) {
    auto listed = std::make_shared<std::atomic<bool>>(false);
    ListingSource source = quorl::app::SystemListingSource();
    source.list_directory = [listed](const std::wstring&, std::vector<DirEntry>&, const std::atomic<bool>*) {
        listed->store(true);
        throw std::runtime_error("The network name cannot be found");
    };
    const WorkResult result =
        ProcessListingRequest(FolderItem(L"\\\\srv\\share"), [listed] { return listed->load(); }, source);
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.failed);
    EXPECT_FALSE(result.volume_locked);
}

TEST_F(ListingRequestTest, FolderThatHangsFailsAfterFifteenSeconds) {
    // The hung listing answers on its own after a minute, so a missing limit shows as a listing
    // that did not fail instead of a test that never ends.
    auto gate = std::make_shared<Gate>();
    ListingSource source = quorl::app::SystemListingSource();
    source.list_directory = [gate](const std::wstring&, std::vector<DirEntry>& rows, const std::atomic<bool>*) {
        gate->Wait(60000);
        rows.push_back(DirEntry{});
    };
    const WorkResult result = ProcessListingRequest(FolderItem(dir_.Path()), kNeverStale, source);
    EXPECT_TRUE(result.failed);
    EXPECT_FALSE(result.cancelled);
    EXPECT_FALSE(result.entries);
    EXPECT_EQ(quorl::fs::EnumerationThreadsInFlight(false), 1) << "the hung thread stays parked";
    gate->Open();
}

TEST(IsLockedVolumePath, AsksTheDriveRootForTheLockedVolumeError) {
    constexpr DWORD kLocked = 0x80310000;
    struct Case {
        const char* name;
        std::wstring path;
        DWORD answer;  // what the root query returns
        DWORD error;   // the last error it leaves
        bool expected;
        std::wstring expected_root;  // empty when the root must not be asked
    };
    const Case cases[] = {
        {"locked drive", L"D:\\data", INVALID_FILE_ATTRIBUTES, kLocked, true, L"D:\\"},
        {"lower-case letter and forward slash", L"d:/data", INVALID_FILE_ATTRIBUTES, kLocked, true, L"D:\\"},
        {"extended form", L"\\\\?\\e:\\x", INVALID_FILE_ATTRIBUTES, kLocked, true, L"E:\\"},
        {"bare drive", L"F:", INVALID_FILE_ATTRIBUTES, kLocked, true, L"F:\\"},
        {"drive not ready", L"G:\\x", INVALID_FILE_ATTRIBUTES, ERROR_NOT_READY, false, L"G:\\"},
        {"root answers", L"H:\\x", FILE_ATTRIBUTE_DIRECTORY, kLocked, false, L"H:\\"},
        {"share path", L"\\\\srv\\share", INVALID_FILE_ATTRIBUTES, kLocked, false, std::wstring()},
        {"extended share path", L"\\\\?\\UNC\\srv\\share", INVALID_FILE_ATTRIBUTES, kLocked, false, std::wstring()},
        {"virtual location", L"quorl:recycle", INVALID_FILE_ATTRIBUTES, kLocked, false, std::wstring()},
        {"digit instead of a letter", L"1:\\x", INVALID_FILE_ATTRIBUTES, kLocked, false, std::wstring()},
        {"drive-relative path", L"C:x", INVALID_FILE_ATTRIBUTES, kLocked, false, std::wstring()},
        {"empty path", std::wstring(), INVALID_FILE_ATTRIBUTES, kLocked, false, std::wstring()},
        {"mapped network drive", L"N:\\data", INVALID_FILE_ATTRIBUTES, kLocked, false, std::wstring()},
        {"mapped network drive in extended form", L"\\\\?\\n:\\x", INVALID_FILE_ATTRIBUTES, kLocked, false,
         std::wstring()},
    };
    const quorl::test::RemoteDrives mapped(L"N");
    for (const Case& c : cases) {
        std::wstring asked;
        const bool locked = quorl::app::IsLockedVolumePathWith(c.path, [&](const std::wstring& root) {
            asked = root;
            SetLastError(c.error);
            return c.answer;
        });
        EXPECT_EQ(locked, c.expected) << c.name;
        EXPECT_EQ(asked, c.expected_root) << c.name;
    }
}

TEST_F(ListingRequestTest, WorkingCopiesAreNotLookedForOnMappedNetworkDrives) {
    ASSERT_TRUE(CreateDirectoryW(dir_.Child(L".git").c_str(), nullptr));
    const std::wstring folder = dir_.Child(L"listed");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(quorl::test::WriteBytes(folder + L"\\a.txt", "a"));
    const wchar_t letter = quorl::fs::DriveLetterOf(folder);
    ASSERT_NE(letter, 0) << "the temporary folder lies on a drive";
    struct Case {
        const char* name;
        WorkItem item;
        bool drive_mapped;
        std::wstring expected_root;
    };
    const Case cases[] = {
        {"folder on a local drive", FolderItem(folder), false, dir_.Path()},
        {"folder on a mapped drive", FolderItem(folder), true, std::wstring()},
        {"path list of a local folder", PathsItem(folder, {folder + L"\\a.txt"}, {}, true), false, dir_.Path()},
        {"path list of a mapped folder", PathsItem(folder, {folder + L"\\a.txt"}, {}, true), true, std::wstring()},
    };
    for (const Case& c : cases) {
        std::optional<quorl::test::RemoteDrives> mapped;
        if (c.drive_mapped) mapped.emplace(std::wstring(1, letter));
        const WorkResult result = ProcessListingRequest(c.item, kNeverStale, quorl::app::SystemListingSource());
        ASSERT_TRUE(result.entries) << c.name;
        EXPECT_EQ(NamesOf(result), std::vector<std::wstring>{L"a.txt"}) << c.name;
        EXPECT_EQ(result.git_root, c.expected_root) << c.name;
    }
}

TEST(IsLockedVolumePath, UnlockedDriveOfTheTemporaryFolderIsNotLocked) {
    quorl::test::TempDir dir;
    EXPECT_FALSE(quorl::app::IsLockedVolumePath(dir.Path()));
    // The thread's error mode is given back as it was.
    const DWORD before = GetThreadErrorMode();
    quorl::app::IsLockedVolumePath(dir.Path());
    EXPECT_EQ(GetThreadErrorMode(), before);
}

}  // namespace
