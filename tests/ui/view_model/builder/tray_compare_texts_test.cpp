/*
 * Checks the texts and states that BuildTrayCompareTexts writes into a compare view for two tray
 * items. File sizes and times come from a metadata job that answers later, so most tests use
 * BuildAnswered, which builds once to start the job, polls until it has answered and builds again.
 * In most tests the job reads a map in the fixture, which SetFile fills and Hold can block. Files
 * that differ also start a text check through a replaceable thread start, and the three starts
 * defined here record it, refuse it or run it on a thread that can be joined.
 */
#include "ui/view_model/builder/tray_compare_texts.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/commands/command_availability.h"
#include "app/window/app_state.h"
#include "app/file_tools/file_tools.h"
#include "app/file_tools/tray_compare_job.h"
#include "tests/support/temp_dir.h"

namespace quorl {
namespace {

using namespace std::chrono_literals;

// FILETIME counts steps of 100 nanoseconds, so one second is ten million of them.
constexpr uint64_t kSecond = 10'000'000;
// 2026-06-15 12:00 UTC as a FILETIME value.
constexpr uint64_t kJune2026 = 134'259'984'000'000'000ULL;

// A FILETIME holds the value as two 32-bit halves, the low one cut out by the mask and the high
// one by the shift.
FILETIME FileTimeOf(uint64_t value) {
    return FILETIME{static_cast<DWORD>(value & 0xFFFFFFFFu), static_cast<DWORD>(value >> 32)};
}

// Writing only a size, as in {10}, leaves the time at the default, so two such files have equal
// dates and neither is newer.
struct FakeFile {
    uint64_t size = 0;
    uint64_t modified = kJune2026;
};

// A window state whose tray holds two files that exist only in the metadata fixture.
class TrayCompareTextsTest : public ::testing::Test {
protected:
    void SetUp() override { SetItems(L"\\\\?\\C:\\a\\report.txt", L"\\\\?\\D:\\a\\report.txt"); }

    void SetItems(const std::wstring& first, const std::wstring& second, uint64_t first_size = 100,
                  uint64_t second_size = 100) {
        // Each call hands out new ids, and the job is asked by ids and paths together. A test that
        // reuses the same two paths in a loop thus asks for a new pair each time and not for the
        // answer of the round before.
        items_[0].id = next_id_++;
        items_[0].path = first;
        items_[0].size = first_size;
        items_[0].exists = true;
        items_[1].id = next_id_++;
        items_[1].path = second;
        items_[1].size = second_size;
        items_[1].exists = true;
    }

    // Metadata read from `files_`; a read of a path that is not there fails; `hold_` keeps every
    // read waiting.
    void UseFixtureMetadata() {
        state_.tray_compare_metadata = std::make_unique<app::TrayCompareMetadata>(
            [this](const std::wstring& path, WIN32_FILE_ATTRIBUTE_DATA& data) -> DWORD {
                std::unique_lock lock(mutex_);
                // The wait gives up the mutex while hold_ is set, so SetFile and Hold can still
                // take it from the test's thread.
                released_.wait(lock, [&] { return !hold_; });
                const auto found = files_.find(path);
                if (found == files_.end()) return ERROR_PATH_NOT_FOUND;
                data = {};
                // The size is split in two halves as Windows reports it. The case of 5 TB needs
                // the high one: 5 * 2^40 has 1280 there and 0 in the low half.
                data.nFileSizeLow = static_cast<DWORD>(found->second.size);
                data.nFileSizeHigh = static_cast<DWORD>(found->second.size >> 32);
                data.ftLastWriteTime = FileTimeOf(found->second.modified);
                return 0;
            },
            [] { return uint64_t{1000}; });
    }
    void SetFile(const std::wstring& path, FakeFile file) {
        std::lock_guard lock(mutex_);
        files_[path] = file;
    }
    void Hold(bool hold) {
        {
            std::lock_guard lock(mutex_);
            hold_ = hold;
        }
        released_.notify_all();
    }
    // Two files of 10 and 11 bytes: different contents without a comparison.
    void UseDifferentlySizedPair() {
        UseFixtureMetadata();
        SetItems(L"C:\\t\\1.txt", L"C:\\t\\2.txt");
        SetFile(L"C:\\t\\1.txt", {10});
        SetFile(L"C:\\t\\2.txt", {11});
    }
    std::array<const app::TrayItem*, 2> Items() const { return {&items_[0], &items_[1]}; }

    // Builds once the metadata job has answered.
    ui::TrayCompareView BuildAnswered(TrayProbeThreadStart start = StartDetachedProbeThread) {
        // Needs the build to leave a metadata job in the state, as the loop below asks that job
        // directly.
        ui::TrayCompareView out;
        BuildTrayCompareTexts(state_, Items(), out, start);
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        // State 0 means no answer yet. The loop also ends at the deadline, so a job that stays
        // silent shows up as failed expectations and not as a hang.
        while (state_.tray_compare_metadata->Request(items_[0].id, items_[1].id, items_[0].path, items_[1].path,
                                                     nullptr)
                       .state == 0 &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
        // Cleared so that nothing the first, unanswered build wrote can pass for a result of the
        // second.
        out = {};
        BuildTrayCompareTexts(state_, Items(), out, start);
        return out;
    }

    AppState state_;
    std::array<app::TrayItem, 2> items_;
    uint64_t next_id_ = 1;
    std::mutex mutex_;
    std::condition_variable released_;
    std::map<std::wstring, FakeFile> files_;
    bool hold_ = false;
};

// A start that records what it was asked to run and runs nothing.
std::vector<std::shared_ptr<TrayTextProbe>> g_started;
// The start owns the record it is given. The record is freed on return, while its probe lives on
// in g_started. That list spans tests, so a test that counts starts has to clear it first.
void RecordingStart(void (*)(TrayTextProbeLaunch*), TrayTextProbeLaunch* record) {
    const std::unique_ptr<TrayTextProbeLaunch> owned(record);
    g_started.push_back(owned->probe);
}

// A start that fails as std::thread does when the system has no thread to give; remembers the
// probe weakly, so that the test sees whether anything still holds it.
std::weak_ptr<TrayTextProbe> g_refused;
// A start that throws leaves the record to its caller, so it is not freed here.
void RefusingStart(void (*)(TrayTextProbeLaunch*), TrayTextProbeLaunch* record) {
    g_refused = record->probe;
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

// A start on a thread the test can join.
std::vector<std::thread> g_threads;
// The body takes over the record on the new thread. The test has to join the thread before
// removing it from the list, because destroying a joinable std::thread ends the process.
void JoinableStart(void (*body)(TrayTextProbeLaunch*), TrayTextProbeLaunch* record) {
    g_threads.emplace_back(body, record);
}

TEST_F(TrayCompareTextsTest, FolderTextsTellEquallyNamedFoldersApart) {
    struct Case {
        const wchar_t* name;
        std::wstring first;
        std::wstring second;
        std::wstring folder0;
        std::wstring folder1;
    };
    const Case cases[] = {
        {L"same name on two drives", L"\\\\?\\C:\\a\\report.txt", L"\\\\?\\D:\\a\\report.txt", L"C:\\a", L"D:\\a"},
        {L"two folders", L"\\\\?\\C:\\a\\report.txt", L"\\\\?\\C:\\b\\report.txt", L"a", L"b"},
        {L"a drive root", L"\\\\?\\C:\\report.txt", L"\\\\?\\C:\\x\\y\\report.txt", L"C:", L"y"},
        {L"one folder", L"\\\\?\\C:\\a\\one.txt", L"\\\\?\\C:\\a\\two.txt", L"a", L"a"},
        {L"a share", L"\\\\?\\UNC\\server\\share\\r.txt", L"C:/docs/r.txt", L"share", L"docs"},
    };
    UseFixtureMetadata();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetItems(c.first, c.second);
        ui::TrayCompareView out;
        BuildTrayCompareTexts(state_, Items(), out, RecordingStart);
        EXPECT_EQ(out.folders[0], c.folder0);
        EXPECT_EQ(out.folders[1], c.folder1);
        EXPECT_EQ(out.names[0], c.first.substr(c.first.find_last_of(L"\\/") + 1));
    }
}

TEST_F(TrayCompareTextsTest, SizesComeFromTheMetadataInTheSpacedForm) {
    UseFixtureMetadata();
    struct Case {
        uint64_t bytes;
        const wchar_t* text;
    };
    // The unit changes at 1024, so 1023 stays in bytes. TB is the largest unit: 2 * 2^50 bytes are
    // 2048 * 2^40 and are written as 2048.0 TB.
    const Case cases[] = {
        {0, L"0 B"},
        {1023, L"1023 B"},
        {1024, L"1.0 KB"},
        {5ULL << 40, L"5.0 TB"},
        {2ULL << 50, L"2048.0 TB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The tray's own sizes are 7 here, so a text taken from the items instead of the metadata
        // would read "7 B".
        SetItems(L"C:\\x\\a.bin", L"C:\\x\\b.bin", 7, 7);
        SetFile(L"C:\\x\\a.bin", {c.bytes});
        SetFile(L"C:\\x\\b.bin", {1024});
        const ui::TrayCompareView out = BuildAnswered(RecordingStart);
        EXPECT_EQ(out.sizes[0], c.text);
        EXPECT_EQ(out.sizes[1], L"1.0 KB");
        EXPECT_EQ(out.sizes_differ, c.bytes != 1024);
    }
}

TEST_F(TrayCompareTextsTest, NewerNeedsMoreThanTwoSeconds) {
    UseFixtureMetadata();
    struct Case {
        const char* name;
        uint64_t first;
        uint64_t second;
        int32_t newer;
    };
    // The difference has to be above two seconds: 20,000,000 steps still give -1, while 25,000,000
    // give the index of the later file, 0 or 1.
    const Case cases[] = {
        {"1.5 s apart", kJune2026 + kSecond * 3 / 2, kJune2026, -1},
        {"exactly 2 s apart", kJune2026, kJune2026 + 2 * kSecond, -1},
        {"first 2.5 s later", kJune2026 + kSecond * 5 / 2, kJune2026, 0},
        {"second 2.5 s later", kJune2026, kJune2026 + kSecond * 5 / 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetItems(L"C:\\t\\1.txt", L"C:\\t\\2.txt");
        SetFile(L"C:\\t\\1.txt", {10, c.first});
        SetFile(L"C:\\t\\2.txt", {10, c.second});
        EXPECT_EQ(BuildAnswered(RecordingStart).newer, c.newer);
    }
}

TEST_F(TrayCompareTextsTest, DatesOfAnotherYearShowTheDay) {
    UseFixtureMetadata();
    SetItems(L"C:\\t\\old.txt", L"C:\\t\\new.txt");
    // 2001-06-15 12:00 UTC: the 14th to the 16th in any time zone.
    SetFile(L"C:\\t\\old.txt", {1, 126'370'800'000'000'000ULL});
    FILETIME now_time{};
    GetSystemTimeAsFileTime(&now_time);
    const uint64_t now = static_cast<uint64_t>(now_time.dwHighDateTime) << 32 | now_time.dwLowDateTime;
    SetFile(L"C:\\t\\new.txt", {1, now});
    const ui::TrayCompareView out = BuildAnswered(RecordingStart);
    // Only the first digit of the day is compared, because the local day is the 14th, 15th or 16th
    // depending on the time zone. The length of 10 shows that no time of day follows.
    EXPECT_EQ(out.dates[0].substr(0, 9), L"2001-06-1");
    EXPECT_EQ(out.dates[0].size(), 10u);
    // This year's date: "MM-DD hh:mm".
    ASSERT_EQ(out.dates[1].size(), 11u);
    EXPECT_EQ(out.dates[1][2], L'-');
    EXPECT_EQ(out.dates[1][5], L' ');
    EXPECT_EQ(out.dates[1][8], L':');
    EXPECT_EQ(out.newer, 1);
}

TEST_F(TrayCompareTextsTest, WhileTheMetadataIsReadTheBuilderDatesAndTheTraySizesStay) {
    UseFixtureMetadata();
    Hold(true);
    SetItems(L"C:\\t\\1.txt", L"C:\\t\\2.txt", 1023, 1024);
    ui::TrayCompareView out;
    // Filled beforehand to tell the two treatments apart: the dates are left as they were, while
    // newer is put back to -1 because no times are known yet.
    out.dates = {L"kept 0", L"kept 1"};
    out.newer = 0;
    BuildTrayCompareTexts(state_, Items(), out, RecordingStart);
    EXPECT_EQ(out.dates[0], L"kept 0");
    EXPECT_EQ(out.dates[1], L"kept 1");
    EXPECT_EQ(out.sizes[0], L"1023 B");
    EXPECT_EQ(out.sizes[1], L"1.0 KB");
    EXPECT_EQ(out.newer, -1);
    EXPECT_EQ(out.content_state, 1);
    // Lets go of the waiting reads, so that none is left blocked on the fixture's condition when
    // the test ends.
    Hold(false);
}

TEST_F(TrayCompareTextsTest, AFailedMetadataJobShowsTheComparisonAsFailed) {
    UseFixtureMetadata();
    SetItems(L"C:\\t\\gone.txt", L"C:\\t\\also.txt");
    // Neither path was given to SetFile, so the reads end with ERROR_PATH_NOT_FOUND.
    const ui::TrayCompareView out = BuildAnswered(RecordingStart);
    EXPECT_EQ(out.content_state, 4);
    EXPECT_EQ(out.newer, -1);
}

TEST_F(TrayCompareTextsTest, TheContentStateFollowsTheJobForThisPair) {
    UseFixtureMetadata();
    SetItems(L"C:\\t\\1.txt", L"C:\\t\\2.txt");
    SetFile(L"C:\\t\\1.txt", {10});
    SetFile(L"C:\\t\\2.txt", {10});
    g_started.clear();
    // Both files have 10 bytes, so the sizes decide nothing, and without a comparison job the
    // state is 0.
    EXPECT_EQ(BuildAnswered(RecordingStart).content_state, 0);

    auto job = std::make_shared<TrayCompareJob>();
    job->left = L"C:\\t\\1.txt";
    job->right = L"C:\\t\\other.txt";
    job->verdict.store(kTrayCompareIdentical);
    state_.tray_compare_job = job;
    // The job's verdict is ignored because its right path is not the second item's; the result
    // stays as if there were no job.
    EXPECT_EQ(BuildAnswered(RecordingStart).content_state, 0);

    job->right = L"C:\\t\\2.txt";
    for (const int32_t verdict : {kTrayCompareRunning, kTrayCompareIdentical, kTrayCompareFailed}) {
        job->verdict.store(verdict);
        EXPECT_EQ(BuildAnswered(RecordingStart).content_state, verdict);
    }
    EXPECT_TRUE(g_started.empty());

    // Different contents start the text check once for the pair; the card stays undecided.
    job->verdict.store(kTrayCompareDifferent);
    ui::TrayCompareView out = BuildAnswered(RecordingStart);
    EXPECT_EQ(out.content_state, 3);
    EXPECT_EQ(out.text_verdict, -1);
    // BuildAnswered builds twice, so a count of one shows that the probe kept in the state stops a
    // second start for the same pair.
    ASSERT_EQ(g_started.size(), 1u);
    EXPECT_EQ(g_started[0]->left, L"C:\\t\\1.txt");
    EXPECT_EQ(g_started[0]->right, L"C:\\t\\2.txt");
    EXPECT_EQ(state_.tray_text_probe, g_started[0]);
    // The recorded probe does not run, so the test writes its verdict. A 2 there appears as 0 in
    // the view, and -1 stands for undecided.
    g_started[0]->verdict.store(2);
    out = BuildAnswered(RecordingStart);
    EXPECT_EQ(out.text_verdict, 0);
    EXPECT_EQ(g_started.size(), 1u);
}

TEST_F(TrayCompareTextsTest, DifferentSizesAreDifferentContentsAndAskForTheTextCheck) {
    UseDifferentlySizedPair();
    g_started.clear();
    const ui::TrayCompareView out = BuildAnswered(RecordingStart);
    EXPECT_TRUE(out.sizes_differ);
    // No comparison job is set in this test; 10 against 11 bytes is enough to settle the contents.
    EXPECT_EQ(out.content_state, 3);
    EXPECT_EQ(g_started.size(), 1u);
}

TEST_F(TrayCompareTextsTest, AProbeThreadThatCannotStartLeavesNothingBehindAndIsTriedAgain) {
    UseDifferentlySizedPair();
    ui::TrayCompareView out;
    EXPECT_NO_THROW(out = BuildAnswered(RefusingStart));
    EXPECT_EQ(out.content_state, 3);
    EXPECT_EQ(out.text_verdict, -1);
    // The state must not keep a probe that did not start, as a stored one would keep the next
    // build from trying again.
    EXPECT_EQ(state_.tray_text_probe, nullptr);
    // The launch record held the probe; nothing holds it any more, so the record was freed.
    EXPECT_TRUE(g_refused.expired());

    g_started.clear();
    BuildAnswered(RecordingStart);
    EXPECT_EQ(g_started.size(), 1u);
    EXPECT_NE(state_.tray_text_probe, nullptr);
}

TEST_F(TrayCompareTextsTest, TheProbeThreadDecidesOnTheRealFiles) {
    test::TempDir dir;
    ASSERT_TRUE(test::WriteBytes(dir.Child(L"a.txt"), "first line\r\nsecond\r\n"));
    ASSERT_TRUE(test::WriteBytes(dir.Child(L"b.txt"), "first line\r\nthird\r\n"));
    // The length is passed because the literal contains zero bytes, at which the string would
    // otherwise end.
    ASSERT_TRUE(test::WriteBytes(dir.Child(L"c.bin"), std::string("MZ\0\0\x90\x01", 6)));
    struct Case {
        const wchar_t* second;
        int32_t verdict;
    };
    // Two text files offer their differences while the text compare window can open; until then
    // the card only says that they differ.
    const int32_t text_pair = CommandAvailable(CommandKind::TextCompare) ? 1 : -1;
    for (const Case& c : {Case{L"b.txt", text_pair}, Case{L"c.bin", 0}}) {
        SCOPED_TRACE(c.second);
        SetItems(dir.Child(L"a.txt"), dir.Child(c.second));
        // Drops the job of the round before, so that the build sets up a new one, which reads the
        // real files. The two texts have 20 and 19 bytes, so their sizes already make them
        // different.
        state_.tray_compare_metadata.reset();
        ui::TrayCompareView out = BuildAnswered(JoinableStart);
        EXPECT_EQ(out.content_state, 3);
        ASSERT_EQ(g_threads.size(), 1u);
        // After the join the probe's verdict is final, so the next build can show it and has no
        // reason to start another thread.
        g_threads[0].join();
        g_threads.clear();
        out = BuildAnswered(JoinableStart);
        EXPECT_EQ(out.text_verdict, c.verdict);
        EXPECT_TRUE(g_threads.empty());
    }
}

}  // namespace
}  // namespace quorl
