// The tag stream sync: the journal's text and its rules, chains of drains run through StartDrain on
// test workers (with a stream writer that counts where no volume keeps streams, and with the real
// one on Wine's drives, which keep none), a damaged journal, two chains at once, the notice lines
// of panes and the tag import that waits for pending writes. Every test works in a data folder of
// its own.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/places/places_catalog.h"
#include "app/places/stream_volume.h"
#include "app/places/tag_ads_journal.h"
#include "app/places/tag_sync.h"
#include "app/places/tag_sync_notice.h"
#include "app/places/window_ops/tag_ads.h"
#include "app/places/window_ops/tag_sync_report.h"
#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "common/data_folder.h"
#include "common/owned_payload.h"
#include "common/path_text.h"
#include "common/text_file.h"
#include "common/unique_handle.h"
#include "tests/app/pane_test_support.h"
#include "tests/support/wine.h"

namespace quorl {
namespace {

using app::TagAdsFailure;
using app::TagAdsUpdate;
using app::TagStreamRecord;

// A journal without entries is this header line, not an empty or missing file; the tests compare
// with it to show that no write is owed.
constexpr wchar_t kHeaderOnly[] = L"QUORL_ADS_PENDING_1\n";

// A folder of its own under the temporary folder, removed with the files left in it.
class SyncFolder {
public:
    // The label is the test's name, so each test in a process gets its own folder, and the process
    // id separates processes.
    explicit SyncFolder(const std::wstring& label) {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        path_ = std::wstring(temp) + L"quorl_sync_" + label + L"_" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(path_.c_str(), nullptr);
    }
    ~SyncFolder() {
        // DeleteFileW does not remove subfolders. A test that makes one has to remove it itself,
        // or the folder stays behind.
        for (const std::wstring& name : Names()) DeleteFileW((path_ + L"\\" + name).c_str());
        RemoveDirectoryW(path_.c_str());
    }
    const std::wstring& Path() const { return path_; }
    std::wstring File(const std::wstring& name) const { return path_ + L"\\" + name; }
    std::vector<std::wstring> Names() const {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW found{};
        // The handle closes the search on each return, so no open search is left to hold the
        // folder when the destructor removes it.
        common::UniqueFind search(FindFirstFileW((path_ + L"\\*").c_str(), &found));
        if (!search) return names;
        do {
            const std::wstring name = found.cFileName;
            if (name != L"." && name != L"..") names.push_back(name);
        } while (FindNextFileW(search.Get(), &found));
        return names;
    }

private:
    std::wstring path_;
};

// Takes raw bytes so that a journal can hold what the text writer would not produce, such as
// invalid UTF-8. An empty string makes an empty file without a call to WriteFile.
bool WriteBytes(const std::wstring& path, const std::string& bytes) {
    common::UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    return file.IsValid() &&
           (bytes.empty() ||
            WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) &&
           written == bytes.size();
}

TagAdsUpdate Update(const std::wstring& path, std::vector<TagStreamRecord> records) {
    TagAdsUpdate update;
    update.path = path;
    // The names are copied out before the records are moved from; in the other order the loop
    // would find nothing.
    for (const TagStreamRecord& record : records) update.names.push_back(record.name);
    update.records = std::move(records);
    return update;
}

// The journal writes the colour in decimal: 0xEF4444 is 239 * 65536 + 68 * 256 + 68 = 15680580,
// the number at the end of the expected journal texts.
const TagStreamRecord kUrgent{L"finder-red", L"Urgent", 0xEF4444};

// Runs the jobs posted to it one after the other on a thread of its own, as a pool's exclusive
// tasks run, and collects the reports of the chains started with it. A gate can hold back every
// job after the first until it opens.
class DrainRunner {
public:
    DrainRunner() : thread_([this] { Run(); }) {}
    // Sets both flags under the lock so the thread cannot miss them. Run returns only once the
    // queue is empty, so jobs still queued, even behind a closed gate, are run before the join.
    ~DrainRunner() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            stop_ = true;
            gate_open_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    // The function keeps a pointer to this runner, so the runner must outlive the chain. A running
    // job may call it to queue the next drain, because Run does not hold the lock during a job.
    std::function<void(std::function<void()>)> Post() {
        return [this](std::function<void()> job) {
            std::lock_guard<std::mutex> hold(lock_);
            jobs_.push_back(std::move(job));
            wake_.notify_all();
        };
    }
    // Stores one report per drain, in order of arrival, and wakes whoever waits for a report. It
    // is called on the runner's thread, hence the lock.
    std::function<void(std::vector<TagAdsFailure>)> Done() {
        return [this](std::vector<TagAdsFailure> failures) {
            std::lock_guard<std::mutex> hold(lock_);
            reports_.push_back(std::move(failures));
            wake_.notify_all();
        };
    }
    void Start(std::vector<TagAdsUpdate> updates) { app::StartDrain(std::move(updates), Post(), Done()); }

    // Holds every job after the first until OpenGate.
    void CloseGate() {
        // Must come before Start: a gate closed later may find further jobs already run.
        std::lock_guard<std::mutex> hold(lock_);
        gate_open_ = false;
    }
    void OpenGate() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            gate_open_ = true;
        }
        wake_.notify_all();
    }

    // Waits until a report without "pending" arrived (the chain ended) and returns every report.
    std::vector<std::vector<TagAdsFailure>> WaitForChainEnd() {
        std::unique_lock<std::mutex> hold(lock_);
        // The 30 seconds bound a hang. On a time-out the test is marked as failed, and the reports
        // so far are still returned.
        const bool ended = wake_.wait_for(hold, std::chrono::seconds(30), [this] { return ChainEndedLocked(); });
        EXPECT_TRUE(ended) << "the chain did not end";
        return reports_;
    }
    // Waits for at most `bound` until `count` reports arrived; whether they did.
    bool WaitForReports(size_t count, std::chrono::milliseconds bound) {
        std::unique_lock<std::mutex> hold(lock_);
        return wake_.wait_for(hold, bound, [this, count] { return reports_.size() >= count; });
    }
    // Lets a stream writer find out which runner's drain is calling it.
    std::thread::id ThreadId() const { return thread_.get_id(); }

private:
    // Expects lock_ to be held. An empty report ends a chain, and so does one whose failures are
    // all of other kinds: those entries wait for a later chain, while a pending one means another
    // drain follows.
    bool ChainEndedLocked() const {
        for (const std::vector<TagAdsFailure>& report : reports_) {
            bool pending = false;
            for (const TagAdsFailure& failure : report) pending = pending || failure.kind == app::kTagAdsPending;
            if (!pending) return true;
        }
        return false;
    }
    void Run() {
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            // ran_ == 0 lets the first job pass a closed gate; the later ones need the gate open.
            // stop_ wakes the thread in any state.
            wake_.wait(hold, [this] { return stop_ || (!jobs_.empty() && (gate_open_ || ran_ == 0)); });
            // An empty queue at this point can only mean stop_, since the other half of the
            // condition requires a job.
            if (jobs_.empty()) return;
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            ++ran_;
            // The job calls Post and Done, which take the same lock. Keeping it held would lock
            // the thread against itself, as std::mutex is not recursive.
            hold.unlock();
            job();
            hold.lock();
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::vector<TagAdsFailure>> reports_;
    size_t ran_ = 0;
    bool gate_open_ = true;
    bool stop_ = false;
    // Declared last on purpose of order: members are built as declared, and the new thread uses
    // the lock, the queue and the flags at once.
    std::thread thread_;
};

// The paths a test writer was asked to write, and whether each write succeeds.
class CountingWriter {
public:
    // Installs itself as the writer for the whole process through a pointer to this object, so no
    // drain may run after its destructor. The tests declare it before their runner, whose
    // destructor then joins the thread first.
    explicit CountingWriter(DWORD failure = ERROR_SUCCESS) : failure_(failure) {
        app::SetTagStreamWriterForTesting([this](const std::wstring& path, const std::vector<TagStreamRecord>&) {
            std::lock_guard<std::mutex> hold(lock_);
            // Recorded before the outcome is decided, so failed attempts count in Written as well.
            written_.push_back(path);
            if (failure_ == ERROR_SUCCESS) return true;
            // The sync takes the reason of a failed write from the thread's last error, so it is
            // set right before returning false.
            SetLastError(failure_);
            return false;
        });
    }
    ~CountingWriter() { app::SetTagStreamWriterForTesting({}); }
    // May be called between chains; the lock is needed because the writer reads the value on
    // another thread.
    void FailWith(DWORD error) {
        std::lock_guard<std::mutex> hold(lock_);
        failure_ = error;
    }
    // Returns a copy taken under the lock, so a test can look through it while a drain may still
    // add paths.
    std::vector<std::wstring> Written() {
        std::lock_guard<std::mutex> hold(lock_);
        return written_;
    }

private:
    std::mutex lock_;
    DWORD failure_;
    std::vector<std::wstring> written_;
};

// A volume reader that claims named streams everywhere, so that a failed write is not put down to
// a volume without them.
bool ClaimStreams(const std::wstring&, uint32_t* flags) {
    *flags = FILE_NAMED_STREAMS | 0xa;
    return true;
}

class TagSyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::UseTestStrings();
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string name = info->name();
        // Widening the name character by character works because test names are C++ identifiers in
        // plain ASCII.
        folder_ = std::make_unique<SyncFolder>(std::wstring(name.begin(), name.end()));
        // Set before any journal access, so the test reads and writes its own journal and not the
        // user's.
        app::SetUserDataDirectoryForTesting(folder_->Path());
    }
    void TearDown() override {
        app::SetVolumeFlagsReader(nullptr);
        // The override is taken off before the folder is deleted, so no later lookup points into a
        // removed folder.
        app::SetUserDataDirectoryForTesting(L"");
        folder_.reset();
    }

    // Expects a journal to exist. If it cannot be read, the test is marked as failed and gets an
    // empty text.
    std::wstring JournalText() const {
        std::wstring text;
        EXPECT_TRUE(ReadTextFile(folder_->File(app::kTagAdsJournalName), text));
        return text;
    }
    // Files for the test, named "f000.txt" on in the test's folder.
    std::vector<TagAdsUpdate> Files(size_t count, const wchar_t* prefix = L"f") const {
        std::vector<TagAdsUpdate> updates;
        for (size_t i = 0; i < count; ++i) {
            wchar_t name[32] = {};
            swprintf(name, 32, L"%ls%03zu.txt", prefix, i);
            updates.push_back(Update(folder_->File(name), {kUrgent}));
        }
        return updates;
    }

    std::unique_ptr<SyncFolder> folder_;
};

size_t CountKind(const std::vector<TagAdsFailure>& report, uint32_t kind) {
    size_t count = 0;
    for (const TagAdsFailure& failure : report) count += failure.kind == kind ? 1 : 0;
    return count;
}

// --- The journal text -------------------------------------------------------------------------

TEST(TagAdsJournalText, OneFileWithTheDefaultRedTag) {
    app::TagAdsPendingMap pending;
    pending[app::PathKey(L"\\\\?\\C:\\a.txt")] = Update(L"\\\\?\\C:\\a.txt", {kUrgent});
    // Each text is preceded by its length and each number is closed by a colon. The path has 12
    // characters, 1 record follows, then an id of 10, a name of 6 and the colour.
    EXPECT_EQ(app::TagAdsJournalText(pending),
              L"QUORL_ADS_PENDING_1\n12:\\\\?\\C:\\a.txt1:10:finder-red6:Urgent15680580:");
    EXPECT_EQ(app::TagAdsJournalText({}), kHeaderOnly);

    // Written and read back: the records and paths stay, the names of the update are not kept.
    pending[app::PathKey(L"\\\\?\\C:\\b.txt")] = Update(L"\\\\?\\C:\\b.txt", {{L"x", L"", 0}, {L"", L"a:b", 0x123456}});
    // An update without records is a real entry, since it asks for the stream to be removed. It
    // must not vanish on the way through the journal.
    pending[app::PathKey(L"\\\\?\\C:\\c.txt")] = Update(L"\\\\?\\C:\\c.txt", {});
    app::TagAdsPendingMap read;
    ASSERT_TRUE(app::ParseTagAdsJournal(app::TagAdsJournalText(pending), read));
    ASSERT_EQ(read.size(), 3u);
    for (const auto& [key, update] : pending) {
        ASSERT_EQ(read.count(key), 1u);
        const TagAdsUpdate& back = read.at(key);
        EXPECT_EQ(back.path, update.path);
        EXPECT_TRUE(back.names.empty());
        ASSERT_EQ(back.records.size(), update.records.size());
        for (size_t i = 0; i < back.records.size(); ++i) {
            EXPECT_EQ(back.records[i].id, update.records[i].id);
            EXPECT_EQ(back.records[i].name, update.records[i].name);
            EXPECT_EQ(back.records[i].rgb, update.records[i].rgb);
        }
    }
}

TEST(TagAdsJournalText, WhichTextsAreJournals) {
    const std::wstring entry = L"12:\\\\?\\C:\\a.txt1:10:finder-red6:Urgent15680580:";
    // Each "0:0:0:" is a complete record with empty id, empty name and colour 0. The two texts
    // hold one record more than the limit and exactly the limit, and the count in front matches,
    // so the limit alone decides.
    std::wstring hundred_thousand_and_one = std::wstring(kHeaderOnly) + L"12:\\\\?\\C:\\a.txt100001:";
    for (int i = 0; i < 100001; ++i) hundred_thousand_and_one += L"0:0:0:";
    std::wstring hundred_thousand = std::wstring(kHeaderOnly) + L"12:\\\\?\\C:\\a.txt100000:";
    for (int i = 0; i < 100000; ++i) hundred_thousand += L"0:0:0:";
    // Numbers are tested on both sides of their limits: 16777215 is 0xFFFFFF and passes, one more
    // fails. 4294967297 is 2^32 + 1, hence the wrap to 1. In 160000010 the first eight digits
    // already give 16,000,001, above the limit. The length 13 fails because just 12 characters
    // follow.
    const struct {
        const char* label;
        std::wstring text;
        bool valid;
        size_t entries;
    } cases[] = {
        {"the header alone", kHeaderOnly, true, 0},
        {"one entry", std::wstring(kHeaderOnly) + entry, true, 1},
        {"an empty text", L"", false, 0},
        {"another header", L"QUORL_ADS_PENDING_2\n" + entry, false, 0},
        {"the header cut short", L"QUORL_ADS_PENDING_1", false, 0},
        {"100,000 records", hundred_thousand, true, 1},
        {"100,001 records", hundred_thousand_and_one, false, 0},
        {"the largest colour", std::wstring(kHeaderOnly) + L"1:x1:1:a1:b16777215:", true, 1},
        {"a colour above 0xFFFFFF", std::wstring(kHeaderOnly) + L"1:x1:1:a1:b16777216:", false, 0},
        // Without the limit the length would wrap to 1 and "x" would read as a path.
        {"a length past 32 bits", std::wstring(kHeaderOnly) + L"4294967297:x0:", false, 0},
        {"a length above 16,000,000 before its last digit", std::wstring(kHeaderOnly) + L"160000010:x0:", false, 0},
        {"a number without its colon", std::wstring(kHeaderOnly) + L"1:x0", false, 0},
        {"a number without digits", std::wstring(kHeaderOnly) + L"1:x:", false, 0},
        {"an empty path", std::wstring(kHeaderOnly) + L"0:0:", false, 0},
        {"a text longer than the rest", std::wstring(kHeaderOnly) + L"13:\\\\?\\C:\\a.txt", false, 0},
        {"a record cut short", std::wstring(kHeaderOnly) + L"1:x1:1:a", false, 0},
        {"text after the last entry", std::wstring(kHeaderOnly) + entry + L"x", false, 0},
        {"the same file twice in two spellings",
         std::wstring(kHeaderOnly) + L"8:c:\\A.txt0:" + L"8:C:\\a.TXT1:1:i1:n7:", true, 1},
    };
    for (const auto& c : cases) {
        app::TagAdsPendingMap read;
        // A leftover entry placed in the output beforehand. The parser must drop it in both
        // outcomes: a refused text has to give 0 entries, and an accepted one just its own.
        read[L"stale"] = TagAdsUpdate{};
        EXPECT_EQ(app::ParseTagAdsJournal(c.text, read), c.valid) << c.label;
        EXPECT_EQ(read.size(), c.entries) << c.label;
    }
    // The table shows only that one entry is left; this second parse shows which of the two it is.
    app::TagAdsPendingMap twice;
    ASSERT_TRUE(
        app::ParseTagAdsJournal(std::wstring(kHeaderOnly) + L"8:c:\\A.txt0:" + L"8:C:\\a.TXT1:1:i1:n7:", twice));
    ASSERT_EQ(twice.size(), 1u);
    EXPECT_EQ(twice.begin()->second.path, L"C:\\a.TXT") << "the later entry replaces the earlier";
    EXPECT_EQ(twice.begin()->second.records.size(), 1u);
}

// --- Drains -----------------------------------------------------------------------------------

TEST_F(TagSyncTest, AHundredUpdatesAreWrittenInADrainOfSixtyFourAndOneOfThirtySix) {
    CountingWriter writer;
    DrainRunner runner;
    runner.Start(Files(100));
    const std::vector<std::vector<TagAdsFailure>> reports = runner.WaitForChainEnd();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].size(), 36u);
    // One drain makes at most 64 writes, so 100 - 64 = 36 files are left, and the first report
    // names each of them as pending.
    EXPECT_EQ(CountKind(reports[0], app::kTagAdsPending), 36u);
    for (const TagAdsFailure& failure : reports[0]) EXPECT_EQ(failure.error, static_cast<uint32_t>(ERROR_IO_PENDING));
    EXPECT_TRUE(reports[1].empty()) << "the second drain writes the rest";
    const std::vector<std::wstring> written = writer.Written();
    EXPECT_EQ(written.size(), 100u);
    // A set drops duplicates: 100 calls with 100 different paths mean that the second drain
    // repeated nothing of the first.
    EXPECT_EQ(std::set<std::wstring>(written.begin(), written.end()).size(), 100u) << "each file once";
    EXPECT_EQ(JournalText(), kHeaderOnly);
    // A file from the first drain must be cleared as well, not just those in the last one.
    EXPECT_FALSE(app::IsTagStreamPending(folder_->File(L"f050.txt")));
}

TEST_F(TagSyncTest, TwoSpellingsOfOneFileLeaveOneEntryAndAFailedWriteStaysForTheNextChain) {
    CountingWriter writer(ERROR_SHARING_VIOLATION);
    DrainRunner runner;
    // Both paths have the same key, so the second update replaces the first before anything is
    // written. That is why the journal below holds the second spelling and its record, and the
    // writer is called once.
    runner.Start({Update(L"c:\\A.txt", {{L"one", L"One", 1}}), Update(L"C:\\a.TXT", {kUrgent})});
    const std::vector<std::vector<TagAdsFailure>> reports = runner.WaitForChainEnd();
    // A failed write is not of the pending kind, so the chain ends after one report instead of
    // trying the file over and over.
    ASSERT_EQ(reports.size(), 1u);
    ASSERT_EQ(reports[0].size(), 1u);
    EXPECT_EQ(reports[0][0].kind, app::kTagAdsStreamWrite);
    EXPECT_EQ(reports[0][0].error, static_cast<uint32_t>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(JournalText(), L"QUORL_ADS_PENDING_1\n12:\\\\?\\C:\\a.TXT1:10:finder-red6:Urgent15680580:");
    EXPECT_EQ(writer.Written().size(), 1u);
    // A third spelling, to show that the question goes by the path's key and not by its text.
    EXPECT_TRUE(app::IsTagStreamPending(L"C:\\A.TXT"));

    // The next chain, even one without updates, tries it again.
    writer.FailWith(ERROR_SUCCESS);
    // A new runner, because the old one still holds a report that reads as an ended chain.
    DrainRunner resumed;
    resumed.Start({});
    const std::vector<std::vector<TagAdsFailure>> later = resumed.WaitForChainEnd();
    ASSERT_EQ(later.size(), 1u);
    EXPECT_TRUE(later[0].empty());
    // One failed attempt in the first chain and one success in this one.
    EXPECT_EQ(writer.Written().size(), 2u);
    EXPECT_EQ(JournalText(), kHeaderOnly);
    EXPECT_FALSE(app::IsTagStreamPending(L"C:\\A.TXT"));
}

TEST_F(TagSyncTest, AFailingFileIsTriedOnceAChainAndRepeatedInItsLaterReports) {
    std::vector<TagAdsUpdate> updates = Files(70);
    const std::wstring failing = updates[0].path;
    std::atomic<int> tries{0};
    app::SetTagStreamWriterForTesting([&](const std::wstring& path, const std::vector<TagStreamRecord>&) {
        // The writer receives the path with the long-path prefix while the test's own path has
        // none, so it is stripped before the comparison.
        if (StripLongPathPrefix(path) != failing) return true;
        ++tries;
        SetLastError(ERROR_LOCK_VIOLATION);
        return false;
    });
    DrainRunner runner;
    runner.Start(std::move(updates));
    const std::vector<std::vector<TagAdsFailure>> reports = runner.WaitForChainEnd();
    // Removed before the first ASSERT, which could leave the function while the process still held
    // a writer that refers to these locals.
    app::SetTagStreamWriterForTesting({});
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(CountKind(reports[0], app::kTagAdsStreamWrite), 1u);
    // The first drain makes 64 of the 70 writes: 63 succeed, one fails, and 70 - 64 = 6 remain for
    // the second drain.
    EXPECT_EQ(CountKind(reports[0], app::kTagAdsPending), 6u) << "64 calls, one of them failed, 6 not tried";
    ASSERT_EQ(reports[1].size(), 1u) << "the failure is repeated, not tried again";
    EXPECT_EQ(reports[1][0].kind, app::kTagAdsStreamWrite);
    EXPECT_EQ(reports[1][0].error, static_cast<uint32_t>(ERROR_LOCK_VIOLATION));
    // The second drain had room for the file, as just 6 writes were left, so a count of 1 shows
    // that it was passed over on purpose.
    EXPECT_EQ(tries.load(), 1);
    EXPECT_TRUE(app::IsTagStreamPending(failing));
}

// Wine's drives keep no named streams: the real writer refuses, nothing but the file itself is
// left in the folder, and the entry leaves the journal for good.
TEST_F(TagSyncTest, AVolumeWithoutNamedStreamsIsAFinalFailureReportedOnce) {
    const std::wstring file = folder_->File(L"plain.txt");
    ASSERT_TRUE(WriteBytes(file, "x"));
    if (app::VolumeHasNamedStreams(file)) GTEST_SKIP() << "the temporary folder's volume keeps named streams";
    DrainRunner runner;
    runner.Start({Update(file, {kUrgent})});
    const std::vector<std::vector<TagAdsFailure>> reports = runner.WaitForChainEnd();
    ASSERT_EQ(reports.size(), 1u);
    ASSERT_EQ(reports[0].size(), 1u);
    const TagAdsFailure& failure = reports[0][0];
    EXPECT_EQ(failure.kind, app::kTagAdsStreamWrite);
    EXPECT_EQ(failure.error, static_cast<uint32_t>(ERROR_NOT_SUPPORTED));
    // This flag separates a failure that no retry can mend from one that stays in the journal; it
    // also selects the message text checked below.
    EXPECT_TRUE(failure.no_stream_support);
    EXPECT_EQ(JournalText(), kHeaderOnly) << "not kept for a retry that cannot succeed";
    EXPECT_FALSE(app::IsTagStreamPending(file));
    std::vector<std::wstring> names = folder_->Names();
    // Sorted because the order of a folder search depends on the file system.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"plain.txt", app::kTagAdsJournalName}));

    // Reports carry the stored form of a path. The prefix is stripped on a copy, since the message
    // is meant to show the path as a user would type it.
    TagAdsFailure shown = failure;
    shown.path = StripLongPathPrefix(failure.path);
    EXPECT_EQ(shown.path, file);
    EXPECT_EQ(app::TagSyncFailureText(shown),
              file + L" does not support file tag metadata. Tags may not appear on another computer.");

    // A chain without updates works through the journal. Nothing is left there, so nothing may be
    // reported again.
    DrainRunner again;
    again.Start({});
    const std::vector<std::vector<TagAdsFailure>> later = again.WaitForChainEnd();
    ASSERT_EQ(later.size(), 1u);
    EXPECT_TRUE(later[0].empty()) << "reported once";
}

TEST_F(TagSyncTest, AReadOnlyFileReportsAccessDeniedAndStays) {
    QUORL_SKIP_UNDER_WINE("Wine keeps no named streams, so the write is refused as unsupported before the "
                          "read-only attribute matters; Windows refuses the stream of a read-only file with 5");
    const std::wstring file = folder_->File(L"locked.txt");
    ASSERT_TRUE(WriteBytes(file, "x"));
    if (!app::VolumeHasNamedStreams(file)) GTEST_SKIP() << "the temporary folder's volume keeps no named streams";
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
    DrainRunner runner;
    runner.Start({Update(file, {kUrgent})});
    const std::vector<std::vector<TagAdsFailure>> reports = runner.WaitForChainEnd();
    // Taken back before the checks, since an ASSERT may end the test early and DeleteFileW refuses
    // read-only files, which would leave the folder behind.
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    ASSERT_EQ(reports.size(), 1u);
    ASSERT_EQ(reports[0].size(), 1u);
    TagAdsFailure shown = reports[0][0];
    shown.path = StripLongPathPrefix(shown.path);
    // Access can be granted later, so this failure must not be marked as lacking stream support.
    // The entry stays pending for a retry.
    EXPECT_FALSE(shown.no_stream_support);
    EXPECT_EQ(app::TagSyncFailureText(shown),
              L"File tag metadata sync is pending retry. " + file + L" (stream-write, 5)");
    EXPECT_TRUE(app::IsTagStreamPending(file));
}

TEST_F(TagSyncTest, AMalformedJournalIsSetAsideReportedOnceAndTheSyncGoesOn) {
    const struct {
        const char* label;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"another header", "QUORL_ADS_PENDING_2\n"},
        {"a broken entry", "QUORL_ADS_PENDING_1\n5:x"},
        {"not UTF-8", "QUORL_ADS_PENDING_1\n\xff\xfe"},
    };
    int round = 0;
    for (const auto& c : cases) {
        // Each round has a folder of its own, so that the file set aside in one round is not
        // counted in the next.
        SyncFolder folder(L"malformed" + std::to_wstring(++round));
        app::SetUserDataDirectoryForTesting(folder.Path());
        ASSERT_TRUE(WriteBytes(folder.File(app::kTagAdsJournalName), c.bytes)) << c.label;
        CountingWriter writer;
        DrainRunner runner;
        runner.Start({Update(folder.File(L"a.txt"), {kUrgent})});
        const std::vector<std::vector<TagAdsFailure>> reports = runner.WaitForChainEnd();
        ASSERT_EQ(reports.size(), 1u) << c.label;
        // The one failure is about the journal. The update itself must succeed, so the report
        // holds no entry for a.txt.
        ASSERT_EQ(reports[0].size(), 1u) << c.label;
        EXPECT_EQ(reports[0][0].kind, app::kTagAdsJournalRead) << c.label;
        EXPECT_EQ(reports[0][0].error, static_cast<uint32_t>(ERROR_INVALID_DATA)) << c.label;
        EXPECT_EQ(writer.Written().size(), 1u) << c.label << ": the update is still written";

        std::vector<std::wstring> set_aside;
        for (const std::wstring& name : folder.Names()) {
            if (name.rfind(app::kTagAdsJournalSetAsidePrefix, 0) == 0) set_aside.push_back(name);
        }
        ASSERT_EQ(set_aside.size(), 1u) << c.label;
        EXPECT_EQ(set_aside[0].size(), std::wstring(app::kTagAdsJournalSetAsidePrefix).size() + 15) << c.label;
        // The report names the file by its new name, where the old content can still be found; the
        // journal's usual name already belongs to a fresh journal.
        EXPECT_EQ(reports[0][0].path, folder.File(set_aside[0])) << c.label;
        std::wstring journal;
        ASSERT_TRUE(ReadTextFile(folder.File(app::kTagAdsJournalName), journal)) << c.label;
        EXPECT_EQ(journal, kHeaderOnly) << c.label;
        // Asks about a file that was never queued: while a journal cannot be read each file counts
        // as pending, so false shows that the new journal is readable.
        EXPECT_FALSE(app::IsTagStreamPending(folder.File(L"b.txt"))) << c.label << ": the import is not paused";

        DrainRunner again;
        again.Start({});
        const std::vector<std::vector<TagAdsFailure>> later = again.WaitForChainEnd();
        ASSERT_EQ(later.size(), 1u) << c.label;
        EXPECT_TRUE(later[0].empty()) << c.label << ": reported once";
        // Points back to the fixture's folder before this round's folder is deleted at the end of
        // the loop body.
        app::SetUserDataDirectoryForTesting(folder_->Path());
    }
}

TEST_F(TagSyncTest, AJournalThatCannotBeReadStopsTheSyncAndPausesTheImport) {
    const std::wstring journal = folder_->File(app::kTagAdsJournalName);
    ASSERT_TRUE(WriteBytes(journal, "QUORL_ADS_PENDING_1\n"));
    {
        // Opened with no sharing, so every other attempt to open the journal fails with
        // ERROR_SHARING_VIOLATION until the block ends.
        common::UniqueFile held(CreateFileW(journal.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held.IsValid());
        CountingWriter writer;
        DrainRunner runner;
        runner.Start({Update(folder_->File(L"a.txt"), {kUrgent}), Update(folder_->File(L"b.txt"), {kUrgent})});
        const std::vector<std::vector<TagAdsFailure>> reports = runner.WaitForChainEnd();
        ASSERT_EQ(reports.size(), 1u);
        // Each update gets a failure of its own, though there is a single cause, because neither
        // of the two files could be written.
        ASSERT_EQ(reports[0].size(), 2u);
        for (const TagAdsFailure& failure : reports[0]) {
            EXPECT_EQ(failure.kind, app::kTagAdsJournalRead);
            EXPECT_EQ(failure.error, static_cast<uint32_t>(ERROR_SHARING_VIOLATION));
        }
        EXPECT_TRUE(writer.Written().empty()) << "no stream without a journal";
        // Without the journal nobody can tell which files still wait for a write, so even a file
        // that was never mentioned counts as pending and its import is held back.
        EXPECT_TRUE(app::IsTagStreamPending(folder_->File(L"anything.txt")));

        DrainRunner resumed;
        resumed.Start({});
        const std::vector<std::vector<TagAdsFailure>> later = resumed.WaitForChainEnd();
        ASSERT_EQ(later.size(), 1u);
        ASSERT_EQ(later[0].size(), 1u);
        EXPECT_EQ(later[0][0].path, folder_->Path()) << "without updates the data folder is named";
    }
    // A journal in use may be perfectly good, so unlike a malformed one it is neither renamed nor
    // replaced.
    EXPECT_EQ(folder_->Names(), (std::vector<std::wstring>{app::kTagAdsJournalName})) << "the file is left alone";
}

TEST_F(TagSyncTest, NoStreamIsWrittenThatTheJournalDoesNotPromise) {
    // A folder in the place of the journal's temporary file makes every journal write fail.
    const std::wstring blocker = folder_->File(std::wstring(app::kTagAdsJournalName) + L".tmp");
    ASSERT_TRUE(CreateDirectoryW(blocker.c_str(), nullptr));
    CountingWriter writer;
    {
        DrainRunner runner;
        runner.Start({Update(folder_->File(L"a.txt"), {kUrgent}), Update(folder_->File(L"b.txt"), {kUrgent})});
        const std::vector<std::vector<TagAdsFailure>> reports = runner.WaitForChainEnd();
        ASSERT_EQ(reports.size(), 1u);
        ASSERT_EQ(reports[0].size(), 2u);
        for (const TagAdsFailure& failure : reports[0]) {
            EXPECT_EQ(failure.kind, app::kTagAdsJournalWrite);
            // The code is left open, because what the system reports for a folder in the file's
            // place is not part of the rule.
            EXPECT_NE(failure.error, 0u);
        }
    }
    // The journal comes first: a stream written without an entry could not be retried after a
    // crash, so a failed journal write stops the drain before its first stream.
    EXPECT_TRUE(writer.Written().empty());
    EXPECT_TRUE(app::IsTagStreamPending(folder_->File(L"a.txt"))) << "still owed";

    // Also needed for the cleaning up, since SyncFolder deletes files and would fail to remove a
    // folder that still holds this one.
    ASSERT_TRUE(RemoveDirectoryW(blocker.c_str()));
    DrainRunner resumed;
    // Starts without updates, and no entry could reach the disk before, so the two writes that
    // follow come from updates the process itself kept.
    resumed.Start({});
    const std::vector<std::vector<TagAdsFailure>> later = resumed.WaitForChainEnd();
    ASSERT_EQ(later.size(), 1u);
    EXPECT_TRUE(later[0].empty());
    EXPECT_EQ(writer.Written().size(), 2u);
    EXPECT_EQ(JournalText(), kHeaderOnly);
}

// Drains of two pools take turns. The first write of whichever drain comes first waits until the
// other chain has reported (for a second at most), and every later drain waits until the other
// chain's first report: a drain that could run beside another would report in that time, and the
// one that was held would then publish its own leftovers over the other's.
TEST_F(TagSyncTest, TwoChainsStartedAtOnceLoseNothing) {
    DrainRunner first;
    DrainRunner second;
    // Both gates are closed before either chain starts, so each chain stops after its first drain
    // with at least 100 - 64 = 36 files unwritten. That is the moment at which leftovers could
    // overwrite each other.
    first.CloseGate();
    second.CloseGate();
    std::mutex lock;
    std::set<std::wstring> written;
    size_t calls = 0;
    // Set on a runner's thread and read by the test, hence atomic.
    std::atomic<bool> ran_beside{false};
    app::SetTagStreamWriterForTesting([&](const std::wstring& path, const std::vector<TagStreamRecord>&) {
        bool first_call = false;
        {
            std::lock_guard<std::mutex> hold(lock);
            written.insert(StripLongPathPrefix(path));
            first_call = ++calls == 1;
        }
        if (first_call) {
            // The calling thread tells whose drain this is, and the wait is for the other runner's
            // report.
            DrainRunner& other = std::this_thread::get_id() == first.ThreadId() ? second : first;
            // In the expected case nothing arrives and the full second passes, which makes the
            // wait the normal cost of this test.
            ran_beside = other.WaitForReports(1, std::chrono::milliseconds(1000));
        }
        return true;
    });
    first.Start(Files(100, L"a"));
    second.Start(Files(100, L"b"));
    ASSERT_TRUE(first.WaitForReports(1, std::chrono::seconds(30)));
    ASSERT_TRUE(second.WaitForReports(1, std::chrono::seconds(30)));
    // Opened only after both first reports, so each second drain starts from a journal to which
    // both chains have already added their files.
    first.OpenGate();
    second.OpenGate();
    first.WaitForChainEnd();
    second.WaitForChainEnd();
    app::SetTagStreamWriterForTesting({});

    EXPECT_FALSE(ran_beside) << "a drain ran while another held its turn";
    std::vector<TagAdsUpdate> all = Files(100, L"a");
    for (TagAdsUpdate& update : Files(100, L"b")) all.push_back(std::move(update));
    size_t missing = 0;
    // Looks for each of the 200 files rather than counting calls, so what matters is that none is
    // lost, whichever chain wrote it.
    for (const TagAdsUpdate& update : all) missing += written.count(update.path) == 0 ? 1 : 0;
    EXPECT_EQ(missing, 0u);
    EXPECT_EQ(JournalText(), kHeaderOnly);
}

// --- Texts and notices ------------------------------------------------------------------------

TagAdsFailure Failure(const std::wstring& path, uint32_t kind, uint32_t error, bool no_streams = false) {
    TagAdsFailure failure;
    failure.path = path;
    failure.kind = kind;
    failure.error = error;
    failure.no_stream_support = no_streams;
    return failure;
}

TEST(TagSyncFailureText, EachKindInTheUserInterfacesLanguage) {
    test::UseTestStrings();
    // The first row alone has the no-support flag and gets a text of its own without kind or code.
    // The others share one pattern: path, then the kind word and the error number in brackets.
    const struct {
        TagAdsFailure failure;
        std::wstring text;
    } cases[] = {
        {Failure(L"E:\\a.txt", app::kTagAdsStreamWrite, 50, true),
         L"E:\\a.txt does not support file tag metadata. Tags may not appear on another computer."},
        {Failure(L"C:\\r.txt", app::kTagAdsStreamWrite, 5),
         L"File tag metadata sync is pending retry. C:\\r.txt (stream-write, 5)"},
        {Failure(L"C:\\p.txt", app::kTagAdsPending, 997),
         L"File tag metadata sync is pending retry. C:\\p.txt (pending, 997)"},
        {Failure(L"C:\\Data", app::kTagAdsJournalRead, 13),
         L"File tag metadata sync is pending retry. C:\\Data (journal-read, 13)"},
        {Failure(L"C:\\w.txt", app::kTagAdsJournalWrite, 112),
         L"File tag metadata sync is pending retry. C:\\w.txt (journal-write, 112)"},
    };
    for (const auto& c : cases) EXPECT_EQ(app::TagSyncFailureText(c.failure), c.text);

    // The language applies to the whole process. It is set to each Chinese variant in turn and put
    // back at the end, as later tests compare English texts.
    ui::InitUiLanguage(GetModuleHandleW(nullptr), L"zh-CN");
    EXPECT_EQ(app::TagSyncFailureText(cases[0].failure),
              L"E:\\a.txt \u4E0D\u652F\u6301\u6587\u4EF6\u6807\u7B7E\u5143\u6570\u636E\uFF1B\u6362\u7535\u8111\u540E"
              L"\u53EF\u80FD\u4E0D\u53EF\u89C1\u3002");
    EXPECT_EQ(app::TagSyncFailureText(cases[1].failure),
              L"\u6587\u4EF6\u6807\u7B7E\u5143\u6570\u636E\u540C\u6B65\u5C1A\u672A\u5B8C\u6210\uFF1B\u5F85\u91CD\u8BD5"
              L"\u3002 C:\\r.txt (stream-write, 5)")
        << "the kind word is never translated";
    ui::InitUiLanguage(GetModuleHandleW(nullptr), L"zh-TW");
    EXPECT_EQ(app::TagSyncFailureText(cases[0].failure),
              L"E:\\a.txt \u4E0D\u652F\u63F4\u6A94\u6848\u6A19\u7C64\u5F8C\u8A2D\u8CC7\u6599\uFF1B\u63DB\u96FB\u8166"
              L"\u5F8C\u53EF\u80FD\u4E0D\u53EF\u898B\u3002");
    EXPECT_EQ(app::TagSyncFailureText(cases[1].failure),
              L"\u6A94\u6848\u6A19\u7C64\u5F8C\u8A2D\u8CC7\u6599\u540C\u6B65\u5C1A\u672A\u5B8C\u6210\uFF1B"
              L"\u5F85\u91CD\u8A66\u3002 C:\\r.txt (stream-write, 5)");
    // The title comes from the notice and not from TagSyncFailureText, so it needs a check of its
    // own in the other language.
    app::TagSyncNotice notice;
    std::wstring title;
    std::wstring detail;
    notice.Update({cases[1].failure}, title, detail, true);
    EXPECT_EQ(title, L"\u6A94\u6848\u6A19\u7C64\u540C\u6B65");
    test::UseTestStrings();
}

TEST(TagSyncNotice, WhichPaneLinesTheSyncTakesAndGivesBack) {
    test::UseTestStrings();
    const std::vector<TagAdsFailure> failed = {Failure(L"C:\\a.txt", app::kTagAdsStreamWrite, 5),
                                               Failure(L"C:\\b.txt", app::kTagAdsPending, 997)};
    // Of the two failures the write error is shown and the pending one is not: a pending file is
    // merely waiting its turn.
    const std::wstring detail = L"File tag metadata sync is pending retry. C:\\a.txt (stream-write, 5)";
    const struct {
        const char* label;
        std::wstring title;
        std::wstring detail;
        bool active;
        std::wstring title_after;
        std::wstring detail_after;
    } cases[] = {
        {"the active pane with an empty line", L"", L"", true, L"File tag sync", detail},
        {"another pane with an empty line", L"", L"", false, L"", L""},
        {"the active pane showing its own text", L"Offline", L"Browsing the last snapshot", true, L"Offline",
         L"Browsing the last snapshot"},
        {"the active pane with only a title", L"Recycle Bin", L"", true, L"Recycle Bin", L""},
    };
    for (const auto& c : cases) {
        // A notice remembers whether it has put its text into the pane, so each row needs one
        // without a past.
        app::TagSyncNotice notice;
        std::wstring title = c.title;
        std::wstring text = c.detail;
        notice.Update(failed, title, text, c.active);
        EXPECT_EQ(title, c.title_after) << c.label;
        EXPECT_EQ(text, c.detail_after) << c.label;
    }

    // Once shown, the notice follows the reports, also in a pane that is no longer active...
    app::TagSyncNotice notice;
    std::wstring title;
    std::wstring text;
    notice.Update(failed, title, text, true);
    // Passes active as false: activity matters for taking the line, not for updating a text the
    // notice already shows.
    notice.Update({Failure(L"C:\\c.txt", app::kTagAdsPending, 997)}, title, text, false);
    EXPECT_EQ(text, L"File tag metadata sync is pending retry. C:\\c.txt (pending, 997)") << "all pending: the last";
    notice.Update({}, title, text, false);
    EXPECT_EQ(title, L"");
    EXPECT_EQ(text, L"") << "an empty report clears the notice the pane still shows";

    // ...but a line that something else has taken since is not cleared.
    notice.Update(failed, title, text, true);
    // Just the detail is changed while the title is still the notice's own. That is enough for the
    // line to count as taken, so neither part is cleared.
    text = L"Something else";
    notice.Update({}, title, text, true);
    EXPECT_EQ(title, L"File tag sync");
    EXPECT_EQ(text, L"Something else");
}

class TagSyncReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::UseTestStrings();
        state_ = std::make_unique<AppState>();
        state_->testInstance = true;
        state_->settings.save_blocked = true;
        // Indexes 0 and 1 are the two panes of the first tab, and index 2 is the pane of a second
        // tab. Pane 0 is made the active one.
        panes_ = test::AddLayoutTab(*state_, {L"C:\\One", L"C:\\Two"});
        const std::vector<app::Pane*> more = test::AddLayoutTab(*state_, {L"C:\\Three"});
        panes_.push_back(more[0]);
        state_->activePane = panes_[0];
    }
    std::unique_ptr<AppState> state_;
    std::vector<app::Pane*> panes_;
};

TEST_F(TagSyncReportTest, AReportReachesThePanesOfEveryTabAndAnOlderOneIsDropped) {
    // Gives the other tab's pane a text of its own, so that a report reaching it has something it
    // could wrongly overwrite.
    panes_[2]->banner_title = L"Offline";
    panes_[2]->banner_text = L"Browsing the last snapshot";
    app::TagAdsReport report;
    report.sequence = app::NextTagAdsReportSequence();
    // Uses the stored form with the prefix, to show that applying the report turns it into the
    // display form.
    report.failures = {Failure(L"\\\\?\\C:\\One\\a.txt", app::kTagAdsStreamWrite, 5)};
    ASSERT_TRUE(ApplyTagSyncReport(*state_, report));
    EXPECT_EQ(panes_[0]->banner_title, L"File tag sync");
    EXPECT_EQ(panes_[0]->banner_text, L"File tag metadata sync is pending retry. C:\\One\\a.txt (stream-write, 5)")
        << "the path in display form";
    EXPECT_EQ(panes_[1]->banner_text, L"") << "not the active pane";
    EXPECT_EQ(panes_[2]->banner_text, L"Browsing the last snapshot") << "its own text stays";

    // An older report (sequence 5 after 6) changes nothing.
    app::TagAdsReport older;
    // Reports come from worker threads and may arrive out of order. One less than the last applied
    // number must be refused, and so must the same number.
    older.sequence = report.sequence - 1;
    EXPECT_FALSE(ApplyTagSyncReport(*state_, older));
    EXPECT_EQ(panes_[0]->banner_title, L"File tag sync");
    EXPECT_FALSE(ApplyTagSyncReport(*state_, report)) << "nor does the same report twice";

    // A newer empty report removes the notice the pane still shows.
    app::TagAdsReport empty;
    // Needs a fresh number: an empty report with a used one would be dropped and the notice would
    // stay.
    empty.sequence = app::NextTagAdsReportSequence();
    ASSERT_TRUE(ApplyTagSyncReport(*state_, empty));
    EXPECT_EQ(panes_[0]->banner_title, L"");
    EXPECT_EQ(panes_[0]->banner_text, L"");
    EXPECT_EQ(panes_[2]->banner_title, L"Offline");
}

// A new window's empty QueueTagAds writes what the journal still holds, on the window's worker
// pool, and each drain's report reaches the window as its message.
TEST_F(TagSyncTest, QueueTagAdsOnAWindowsPoolResumesTheJournalAndReportsToTheWindow) {
    AppState state;
    state.testInstance = true;
    state.settings.save_blocked = true;
    // A message-only window is never shown but has a queue, which is all the reports need.
    const HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    state.hwnd = window;
    app::Pane* pane = test::AddLayoutTab(state, {L"C:\\One"})[0];
    state.activePane = pane;
    // The results handler does nothing, because the reports do not come that way: they are posted
    // to the window as messages.
    state.workerPool.Start([](app::WorkResult) {});
    // Returns the next report, or null after 20 seconds. Other messages for the window are
    // dispatched as usual, so the queue keeps moving.
    const auto next_report = [window]() -> std::unique_ptr<app::TagAdsReport> {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            MSG message;
            while (PeekMessageW(&message, window, 0, 0, PM_REMOVE)) {
                if (message.message == AppMessage::TagSyncDone) {
                    // The message's parameter owns the report. Taking it into the unique_ptr here
                    // frees it later; dispatching the message instead would leave it without an
                    // owner.
                    return TakeOwnedPayload<app::TagAdsReport>(message.message, message.lParam);
                }
                DispatchMessageW(&message);
            }
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        }
        return nullptr;
    };

    const std::wstring left = folder_->File(L"left.txt");
    app::TagAdsPendingMap journal;
    // The map is keyed by PathKey while the entry carries the catalog form of the path, which is
    // the spelling the writer is expected to receive.
    journal[app::PathKey(left)] = Update(app::CatalogPath(left), {kUrgent});
    // Written before anything is queued, so the entry looks like one left by an earlier run of the
    // program.
    ASSERT_TRUE(WriteFileAtomically(folder_->File(app::kTagAdsJournalName), app::TagAdsJournalText(journal)));
    CountingWriter writer(ERROR_LOCK_VIOLATION);
    // On a volume that has no streams the failure would count as final and the entry would leave
    // the journal; the second half of the test needs it to be kept and retried.
    app::SetVolumeFlagsReader(&ClaimStreams);

    // An empty list of updates still starts a chain, which is how leftovers are resumed.
    QueueTagAds(state, {});
    std::unique_ptr<app::TagAdsReport> report = next_report();
    ASSERT_NE(report, nullptr);
    ASSERT_EQ(report->failures.size(), 1u);
    EXPECT_EQ(writer.Written(), (std::vector<std::wstring>{app::CatalogPath(left)})) << "the journal's entry";
    EXPECT_TRUE(ApplyTagSyncReport(state, *report));
    EXPECT_EQ(pane->banner_text, L"File tag metadata sync is pending retry. " + left + L" (stream-write, 33)");

    writer.FailWith(ERROR_SUCCESS);
    QueueTagAds(state, {Update(folder_->File(L"new.txt"), {kUrgent})});
    report = next_report();
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->failures.empty());
    // Three calls in all: the failed one from the first chain, the same file again, and the new
    // file.
    EXPECT_EQ(writer.Written().size(), 3u);
    EXPECT_TRUE(ApplyTagSyncReport(state, *report));
    EXPECT_EQ(pane->banner_text, L"") << "the notice goes with the failure";
    EXPECT_EQ(JournalText(), kHeaderOnly);
    // The pool stops first, so no drain can post to a window that is gone or call the writer after
    // it has been destroyed.
    state.workerPool.Stop();
    state.hwnd = nullptr;
    DestroyWindow(window);
}

// --- The tag import ---------------------------------------------------------------------------

TEST_F(TagSyncTest, TheImportWaitsWhileTheFilesStreamWriteIsPending) {
    const std::wstring file = folder_->File(L"tagged.txt");
    CountingWriter writer(ERROR_SHARING_VIOLATION);
    {
        // The block ends with the runner joined, so no drain is running when the import is tried.
        DrainRunner runner;
        runner.Start({Update(file, {kUrgent})});
        runner.WaitForChainEnd();
    }
    ASSERT_TRUE(app::IsTagStreamPending(file));

    app::PlacesCatalog catalog;
    const std::vector<TagStreamRecord> stale = {{L"stale-id", L"Stale", 0x101010}};
    // Gives both forms at once. Neither may have an effect while the file's write is owed, because
    // the stream does not yet hold what the catalog decided.
    catalog.ImportFileTags(file, stale, {L"Stale"});
    EXPECT_EQ(catalog.TagIndex(L"stale-id"), -1) << "the stream may be older than the catalog";

    writer.FailWith(ERROR_SUCCESS);
    {
        DrainRunner runner;
        // No update is passed: the entry kept in the journal is written now, and that ends the
        // pause.
        runner.Start({});
        runner.WaitForChainEnd();
    }
    ASSERT_FALSE(app::IsTagStreamPending(file));
    // The same call as before now makes the tag, so the pending write was the sole thing that held
    // it back.
    catalog.ImportFileTags(file, stale, {L"Stale"});
    const int32_t index = catalog.TagIndex(L"stale-id");
    ASSERT_GE(index, 0);
    // The catalog began empty, so the imported tag must be the file's single one. The older-form
    // name leads to the same tag and adds no second.
    EXPECT_EQ(catalog.PathTags(file), (std::vector<int32_t>{index}));
}

}  // namespace
}  // namespace quorl
