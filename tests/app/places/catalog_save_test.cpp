/*
 * Drives a PlacesCatalog on a hand-moved clock and in a folder of its own, and checks when
 * places.json and tags.json are written, retried or left alone. A test changes the catalog's lists
 * directly, marks or schedules a save, moves the clock, then waits for a number of recorded thread
 * waits before it looks at files, events or due ticks. That number is what keeps test and save
 * thread in step: a wait is recorded when it begins, so the work before it is done. The places
 * save needs FlushPlacesIfDue to be called once it is due, while ScheduleTagSave alone sets the
 * tags thread going.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "app/places/places_catalog.h"
#include "app/places/places_file.h"
#include "app/places/tags_file.h"
#include "tests/app/places/catalog_store_fixture.h"
#include "tests/support/text.h"

namespace {

using quorl::app::CatalogClock;
using quorl::app::PlacesCatalog;
using quorl::app::TagEntry;
using quorl::test::CatalogDataFolder;
using quorl::test::CatalogEventLog;
using quorl::test::ManualClock;
using quorl::test::Narrow;
using quorl::test::PathExists;
using quorl::test::ReadWholeText;

quorl::app::RecentItem Recent(std::wstring path, uint64_t time) {
    quorl::app::RecentItem item;
    item.path = std::move(path);
    item.opened_at = time;
    return item;
}

// A catalog on the test's own data folder and clock, loaded from nothing: an empty, saving catalog.
struct SavingCatalog {
    // The order of these members matters: the folder and the clock are made before the catalog and
    // destroyed after it, and a catalog may still write a last save as it goes.
    CatalogDataFolder folder;
    ManualClock clock;
    std::unique_ptr<PlacesCatalog> catalog = std::make_unique<PlacesCatalog>();
    SavingCatalog() {
        // Install swaps the clock's callbacks without a lock, so it has to come before anything
        // that could start a save thread.
        clock.Install(*catalog);
        // A first start: nothing to read, and no save thread runs yet.
        catalog->Load();
        EXPECT_TRUE(catalog->loaded);
    }
    ~SavingCatalog() { catalog.reset(); }
    // Wakes only the places thread, because it notifies places_wake. The tags thread waits on
    // another mutex and condition variable and needs AdvanceTagsTo.
    void AdvanceTo(uint64_t time) { clock.Advance(time, catalog->places_mutex, catalog->places_wake); }
    // Zero means that no save is due. The lock is needed because a save thread may be at work
    // while the test reads.
    uint64_t DueTick() {
        std::lock_guard<std::mutex> hold(catalog->places_mutex);
        return catalog->places_due_tick;
    }
};

// Each change moves the due time to a second after itself. With the clock starting at 10000, the
// changes come at 10000 and 10500, so the one write is due at 11500 and not at 11000.
TEST(PlacesSave, TwoChangesHalfASecondApartAreWrittenOnceASecondAfterTheSecond) {
    SavingCatalog run;
    const uint64_t start = run.clock.Now();
    run.catalog->recent_items.push_back(Recent(L"\\\\?\\C:\\a.txt", 1));
    run.catalog->MarkPlacesDirty();
    run.AdvanceTo(start + 500);
    run.catalog->recent_items.push_back(Recent(L"\\\\?\\C:\\b.txt", 2));
    run.catalog->MarkPlacesDirty();
    // 11000 is when the first change alone would have been due, and 11499 is one tick short of the
    // real due time. A flush at either must not even start the thread.
    for (const uint64_t tick : {start + 1000, start + 1499}) {
        run.AdvanceTo(tick);
        run.catalog->FlushPlacesIfDue();
        EXPECT_FALSE(run.catalog->places_thread.joinable()) << tick - start;
    }
    run.AdvanceTo(start + 1500);
    run.catalog->FlushPlacesIfDue();
    // The thread's first wait, then its wait after the write.
    ASSERT_TRUE(run.clock.WaitForWaits(2));
    // The whole text is compared, so both items must be in the file, although only one write took
    // place.
    EXPECT_EQ(Narrow(ReadWholeText(run.folder.Child(L"places.json"))),
              Narrow(quorl::app::BuildPlacesJson(run.catalog->Snapshot())));
    EXPECT_EQ(run.DueTick(), 0u);
}

// A snapshot that is no longer the newest must be dropped at the moment of writing, since the
// newer change has a due time of its own.
TEST(PlacesSave, ASnapshotOvertakenByANewerChangeIsNotWritten) {
    SavingCatalog run;
    run.catalog->MarkPlacesDirty();
    run.AdvanceTo(run.clock.Now() + 1000);
    {
        // The thread takes the snapshot (or not yet) but cannot write it before the next change.
        std::lock_guard<std::mutex> writing(run.catalog->places_write_mutex);
        run.catalog->FlushPlacesIfDue();
        run.catalog->recent_items.push_back(Recent(L"\\\\?\\C:\\late.txt", 3));
        run.catalog->MarkPlacesDirty();
    }
    ASSERT_TRUE(run.clock.WaitForWaits(2));
    EXPECT_FALSE(PathExists(run.folder.Child(L"places.json")));
    // The second change is still due, so dropping the old snapshot loses nothing.
    EXPECT_NE(run.DueTick(), 0u);
}

TEST(PlacesSave, AnImmediateSaveDropsAPostedSnapshot) {
    SavingCatalog run;
    run.catalog->MarkPlacesDirty();
    run.AdvanceTo(run.clock.Now() + 1000);
    // With the clock closed, the thread stays in its first wait even though a snapshot is posted
    // for it, which leaves the immediate save to run first.
    run.clock.Close();
    run.catalog->FlushPlacesIfDue();
    ASSERT_TRUE(run.clock.WaitForWaits(1));
    run.catalog->recent_items.push_back(Recent(L"\\\\?\\C:\\now.txt", 4));
    ASSERT_TRUE(run.catalog->SavePlaces());
    const std::wstring saved = ReadWholeText(run.folder.Child(L"places.json"));
    EXPECT_NE(saved.find(L"now.txt"), std::wstring::npos);
    EXPECT_EQ(run.DueTick(), 0u);
    {
        // The thread is still held in its first wait: the snapshot it was given is gone.
        std::lock_guard<std::mutex> hold(run.catalog->places_mutex);
        EXPECT_FALSE(run.catalog->pending_places.has_value());
    }
    // The clock is opened before the thread is ended. While closed, the wait does not look at its
    // condition at all, so a request to stop would go unnoticed.
    run.clock.Open(run.catalog->places_mutex, run.catalog->places_wake);
    run.catalog->EndPlacesSaveThread();
    // Had the thread still written the older snapshot, the file would now lack now.txt.
    EXPECT_EQ(ReadWholeText(run.folder.Child(L"places.json")), saved);
}

// Neither the clock moves nor a flush runs here, so the write can only come from the destruction
// of the catalog.
TEST(PlacesSave, TheDestructorWritesASaveThatIsDue) {
    SavingCatalog run;
    run.catalog->recent_items.push_back(Recent(L"\\\\?\\C:\\last.txt", 5));
    run.catalog->MarkPlacesDirty();
    // Taken before the reset, since the snapshot needs a living catalog. The fixture's own reset
    // later finds an empty pointer and does nothing.
    const std::wstring expected = quorl::app::BuildPlacesJson(run.catalog->Snapshot());
    run.catalog.reset();
    EXPECT_EQ(Narrow(ReadWholeText(run.folder.Child(L"places.json"))), Narrow(expected));
}

TEST(PlacesSave, AFailedImmediateSaveStaysDue) {
    SavingCatalog run;
    // A directory under the name of the temporary file makes the save fail until it is removed.
    ASSERT_TRUE(CreateDirectoryW(run.folder.Child(L"places.json.tmp").c_str(), nullptr));
    // The event log is shared by the whole test program, so tests compare with an earlier count
    // and not with zero.
    const size_t failures = CatalogEventLog::Instance().Count("places_save_failed", "\"tags\":0");
    EXPECT_FALSE(run.catalog->SavePlaces());
    // A failed save makes itself due again a second later, here at 11000, and the ordinary flush
    // below then carries it out.
    EXPECT_EQ(run.DueTick(), run.clock.Now() + 1000);
    EXPECT_EQ(CatalogEventLog::Instance().Count("places_save_failed", "\"tags\":0"), failures + 1);
    ASSERT_TRUE(RemoveDirectoryW(run.folder.Child(L"places.json.tmp").c_str()));
    run.AdvanceTo(run.clock.Now() + 1000);
    run.catalog->FlushPlacesIfDue();
    ASSERT_TRUE(run.clock.WaitForWaits(2));
    EXPECT_TRUE(PathExists(run.folder.Child(L"places.json")));
    EXPECT_EQ(run.DueTick(), 0u);
}

// Adds the tags side to the fixture: its own wake-up, its last error and a way to make writes of
// tags.json fail.
struct TagSaving : SavingCatalog {
    // Without the default tags the texts the tests expect stay short.
    TagSaving() { catalog->tags.clear(); }
    void AdvanceTagsTo(uint64_t time) { clock.Advance(time, catalog->tags_mutex, catalog->tags_wake); }
    uint32_t LastError() {
        std::lock_guard<std::mutex> hold(catalog->tags_mutex);
        return catalog->last_tag_save_error;
    }
    void BlockTagsFile() { ASSERT_TRUE(CreateDirectoryW(folder.Child(L"tags.json.tmp").c_str(), nullptr)); }
    void UnblockTagsFile() { ASSERT_TRUE(RemoveDirectoryW(folder.Child(L"tags.json.tmp").c_str())); }
};

size_t TagsFileFailures() { return CatalogEventLog::Instance().Count("places_save_failed", "\"tags\":1"); }

// Traced from a start of 10000: the first attempt fails at once, the second at 10250 after 250,
// the third at 10750 after 500. Then the thread waits without a deadline until the tags change
// again.
TEST(TagsSave, AFailingGenerationIsTriedThreeTimesThenWaitsForTheNextChange) {
    TagSaving run;
    run.BlockTagsFile();
    const size_t failures = TagsFileFailures();
    const size_t exhausted = CatalogEventLog::Instance().Count("tags_save_retries_exhausted", "\"error\":");
    const uint64_t start = run.clock.Now();
    run.catalog->tags.push_back(TagEntry{L"a", L"A", 1, {}});
    run.catalog->ScheduleTagSave();
    ASSERT_TRUE(run.clock.WaitForWaits(2));
    EXPECT_EQ(run.clock.Deadlines().back(), start + 250);
    EXPECT_NE(run.LastError(), 0u);
    EXPECT_EQ(Narrow(ReadWholeText(run.folder.Child(L"tags.pending.json"))),
              Narrow(quorl::app::BuildTagsJson(run.catalog->tags, 1)));
    run.AdvanceTagsTo(start + 250);
    // Each attempt begins with a wait that passes at once.
    ASSERT_TRUE(run.clock.WaitForWaits(4));
    EXPECT_EQ(run.clock.Deadlines().back(), start + 750);
    // No notice is given while retries remain; it comes with the third failure.
    EXPECT_EQ(run.catalog->TakeSaveNotices(), 0u);
    run.AdvanceTagsTo(start + 750);
    ASSERT_TRUE(run.clock.WaitForWaits(6));
    constexpr uint64_t kNone = CatalogClock::kNoDeadline;
    // The untimed waits before each attempt pass at once because tags are pending. Only the last
    // one holds, with nothing left to try.
    EXPECT_EQ(run.clock.Deadlines(), (std::vector<uint64_t>{kNone, start + 250, kNone, start + 750, kNone, kNone}));
    EXPECT_EQ(TagsFileFailures(), failures + 3);
    EXPECT_EQ(CatalogEventLog::Instance().Count("tags_save_retries_exhausted", "\"error\":"), exhausted + 1);
    EXPECT_EQ(run.catalog->TakeSaveNotices(), quorl::app::kSaveNoticeTagSavesFailing);
    {
        std::lock_guard<std::mutex> hold(run.catalog->tags_mutex);
        ASSERT_TRUE(run.catalog->pending_tags.has_value());
        EXPECT_EQ(run.catalog->pending_tags->second, 1u);
    }

    // The next change starts over, and a write that works clears the pending file.
    run.catalog->tags[0].name = L"B";
    run.catalog->ScheduleTagSave();
    ASSERT_TRUE(run.clock.WaitForWaits(7));
    // The new generation begins again with the short delay: the clock stands at 10750, so the
    // retry is at 11000.
    EXPECT_EQ(run.clock.Deadlines().back(), start + 750 + 250);
    EXPECT_EQ(TagsFileFailures(), failures + 4);
    run.UnblockTagsFile();
    run.AdvanceTagsTo(start + 1000);
    ASSERT_TRUE(run.clock.WaitForWaits(9));
    EXPECT_EQ(Narrow(ReadWholeText(run.folder.Child(L"tags.json"))), Narrow(quorl::app::BuildTagsJson(run.catalog->tags, 2)));
    EXPECT_FALSE(PathExists(run.folder.Child(L"tags.pending.json")));
    EXPECT_EQ(run.LastError(), 0u);
    // Declared after `run`, so the lock is released before the catalog is destroyed and its thread
    // has to take the mutex to finish.
    std::lock_guard<std::mutex> hold(run.catalog->tags_mutex);
    EXPECT_FALSE(run.catalog->pending_tags.has_value());
}

// Whether the thread has not run yet or holds the first copy already, only the second is written.
TEST(TagsSave, TwoChangesBeforeTheThreadWritesAreWrittenOnce) {
    for (const bool first_taken : {false, true}) {
        TagSaving run;
        // Every attempt at the tags file then leaves one event to count.
        run.BlockTagsFile();
        const size_t failures = TagsFileFailures();
        {
            // Holding the write mutex keeps the thread from writing the first copy before the
            // second change is scheduled.
            std::lock_guard<std::mutex> writing(run.catalog->tags_write_mutex);
            run.catalog->tags.push_back(TagEntry{L"a", L"First", 1, {}});
            run.catalog->ScheduleTagSave();
            // The thread records its first wait and takes the copy under the tags lock, which the
            // next ScheduleTagSave needs: once the wait is seen, the first copy is in its hands.
            if (first_taken) {
                ASSERT_TRUE(run.clock.WaitForWaits(1));
            }
            run.catalog->tags[0].name = L"Second";
            run.catalog->ScheduleTagSave();
        }
        // A timed wait follows a failed attempt, so it marks the end of the first attempt however
        // many untimed waits came before it.
        ASSERT_TRUE(run.clock.WaitForTimedWait()) << first_taken;
        // One failure and not two: the overtaken first copy never reached the file.
        EXPECT_EQ(TagsFileFailures(), failures + 1) << first_taken;
        EXPECT_EQ(Narrow(ReadWholeText(run.folder.Child(L"tags.pending.json"))),
                  Narrow(quorl::app::BuildTagsJson(run.catalog->tags, 2)));
        // Both changes also asked for the places file.
        EXPECT_EQ(run.catalog->places_generation, 2u);
        // The last attempt, when the catalog goes, then works.
        run.UnblockTagsFile();
    }
}

TEST(TagsSave, AStopWithTagsPendingMakesOneLastAttempt) {
    TagSaving run;
    run.BlockTagsFile();
    const size_t finals = CatalogEventLog::Instance().Count("tags_final_save_failed", "\"error\":");
    const size_t failures = TagsFileFailures();
    run.catalog->tags.push_back(TagEntry{L"a", L"A", 1, {}});
    run.catalog->ScheduleTagSave();
    // The second wait is the retry delay after the first failure. Since the clock stands still,
    // the only further attempt is the one made on stopping, hence two failures below.
    ASSERT_TRUE(run.clock.WaitForWaits(2));
    run.catalog->EndTagsSaveThread();
    EXPECT_FALSE(run.catalog->tags_thread.joinable());
    EXPECT_EQ(TagsFileFailures(), failures + 2);
    EXPECT_EQ(CatalogEventLog::Instance().Count("tags_final_save_failed", "\"error\":"), finals + 1);
    // The notice comes although the three attempts were not used up, because no later retry will
    // follow.
    EXPECT_EQ(run.catalog->TakeSaveNotices(), quorl::app::kSaveNoticeTagSavesFailing);

    // Stopped with nothing failing: the last attempt writes the tags.
    run.UnblockTagsFile();
    run.catalog->tags[0].name = L"Kept";
    run.catalog->ScheduleTagSave();
    run.catalog->EndTagsSaveThread();
    EXPECT_EQ(Narrow(ReadWholeText(run.folder.Child(L"tags.json"))), Narrow(quorl::app::BuildTagsJson(run.catalog->tags, 2)));
}

TEST(TagsSave, TagChangesQueueASaveOfBothFiles) {
    TagSaving run;
    // The spaces around the name are trimmed and the colour is cut to its low 24 bits, so
    // 0x1234567 is stored as 0x234567.
    const std::wstring id = run.catalog->CreateTag(L"  Work  ", 0x1234567);
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(run.clock.WaitForWaits(2));
    EXPECT_NE(ReadWholeText(run.folder.Child(L"tags.json")).find(L"\"name\":\"Work\",\"rgb\":0x234567"), std::wstring::npos);
    EXPECT_NE(run.DueTick(), 0u);
    struct Change {
        const char* what;
        bool (*apply)(PlacesCatalog&, const std::wstring&);
    };
    // The order counts: each change needs the tag that CreateTag made, so the delete comes last.
    const Change changes[] = {
        {"rename", [](PlacesCatalog& c, const std::wstring& tag) { return c.RenameTag(tag, L"Job"); }},
        {"colour", [](PlacesCatalog& c, const std::wstring& tag) { return c.SetTagColor(tag, 0x00FF00); }},
        {"tag a path",
         [](PlacesCatalog& c, const std::wstring& tag) { return c.ApplyTagById(tag, {L"C:\\x.txt"}, true, nullptr); }},
        {"delete", [](PlacesCatalog& c, const std::wstring& tag) { return c.DeleteTag(tag, nullptr) == 1; }},
    };
    uint64_t generation = 1;
    for (const Change& change : changes) {
        ASSERT_TRUE(change.apply(*run.catalog, id)) << change.what;
        ++generation;
        // Released at the end of each pass, because the next change needs the same mutex to queue
        // its save.
        std::lock_guard<std::mutex> hold(run.catalog->tags_mutex);
        EXPECT_EQ(run.catalog->tags_generation, generation) << change.what;
    }
    // Changes that change nothing queue nothing.
    EXPECT_FALSE(run.catalog->RenameTag(L"finder-none", L"X"));
    EXPECT_FALSE(run.catalog->SetTagOnPaths(0, {L"quorl:recent"}, true, nullptr));
    std::lock_guard<std::mutex> hold(run.catalog->tags_mutex);
    EXPECT_EQ(run.catalog->tags_generation, generation);
}

}  // namespace
