// Folder totals: which folders a request may be answered for, what the bottom-up build sums and
// when it refuses, the pause after a failed build, the index changes that drop the totals, and the
// computations left to the worker or to another thread.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <future>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "index/engine/engine.h"
#include "tests/index/engine/fake_volume_access.h"
#include "tests/index/engine/query_fixture.h"

namespace quorl::index {
namespace {

using test::QueryBase;

// C:\ holding an empty folder, a tree of folders and files, an excluded folder and a file at the top.
class FolderTotalsTest : public testing::Test {
protected:
    // Sizes add up from the bottom: docs is 30 + 40 = 70, work is 70 + 5 = 75, and C: is 75 + 1000
    // + 7 = 1082. The 1000 comes from the excluded folder, so it shows whether exclusion affects
    // the sums or only the answers.
    void SetUp() override {
        const int32_t c = base_.Add(engine_, -1, L"C:", true);
        base_.Add(engine_, c, L"empty", true);
        const int32_t work = base_.Add(engine_, c, L"work", true);
        const int32_t docs = base_.Add(engine_, work, L"docs", true);
        base_.Add(engine_, docs, L"a.txt", false, 30);
        base_.Add(engine_, docs, L"b.txt", false, 40);
        base_.Add(engine_, work, L"c.txt", false, 5);
        const int32_t skip = base_.Add(engine_, c, L"skip", true);
        base_.Add(engine_, skip, L"hidden.bin", false, 1000);
        base_.Add(engine_, c, L"top.txt", false, 7);
        base_.Install(engine_, false, false);
        Engine::VolState volume;
        volume.drive_letter = L'C';
        volume.root_id = c;
        volume.journal_id = 1;
        volume.caught_up = true;
        engine_.volumes.push_back(volume);
        // The exclusion is given as a path alone; no node is flagged for it. A request for C:\skip
        // is then answered unknown, while its file still counts in the total of C:.
        engine_.excluded_paths = {L"C:\\skip"};
        engine_.ready = true;
    }

    // Asks for a single path. A batch refused as a whole would come back empty, and at(0) would
    // then throw instead of reading past the end.
    FolderTotal One(const std::wstring& path) { return engine_.GetFolderTotals({path}).at(0); }

    test::FakeVolumeAccess access_;
    QueryBase base_;
    Engine engine_{access_};
};

// One batch mixes answerable and unanswerable paths, and a path that is unknown must not disturb
// its neighbours. The answers come back in request order, one for each path, and a path asked
// twice is answered twice.
TEST_F(FolderTotalsTest, AnswersEachPathOfTheBatch) {
    struct Case {
        const wchar_t* path;
        bool known;
        uint64_t total;
    };
    // A total of 0 is not a sign of failure: the empty folder is known with 0, while files, the
    // missing path, the excluded folder and the empty path are unknown with 0. Only the known flag
    // tells them apart. Letter case and a closing backslash make no difference to the match.
    const Case cases[] = {
        {L"C:\\empty", true, 0},       {L"C:\\work", true, 75},       {L"C:\\work\\docs", true, 70},
        {L"c:\\WORK\\docs\\", true, 70}, {L"C:\\", true, 1082},       {L"C:\\work\\docs\\a.txt", false, 0},
        {L"C:\\top.txt", false, 0},    {L"C:\\missing", false, 0},    {L"C:\\skip", false, 0},
        {L"", false, 0},               {L"C:\\work", true, 75},
    };
    std::vector<std::wstring> paths;
    for (const Case& c : cases) paths.push_back(c.path);
    const std::vector<FolderTotal> answers = engine_.GetFolderTotals(paths);
    ASSERT_EQ(answers.size(), std::size(cases));
    for (size_t i = 0; i < answers.size(); ++i) {
        SCOPED_TRACE(cases[i].path);
        EXPECT_EQ(answers[i].known, cases[i].known);
        EXPECT_EQ(answers[i].total, cases[i].total);
    }
}

// The limit is 128 paths. With 129 the whole batch is refused and the result is empty, not cut to
// the first 128, so a caller must compare sizes before pairing answers with paths.
TEST_F(FolderTotalsTest, RefusesBatchesOverTheLimit) {
    EXPECT_TRUE(engine_.GetFolderTotals(std::vector<std::wstring>(129, L"C:\\work")).empty());
    const std::vector<FolderTotal> full = engine_.GetFolderTotals(std::vector<std::wstring>(128, L"C:\\work"));
    ASSERT_EQ(full.size(), 128u);
    EXPECT_TRUE(full.back().known);
    EXPECT_EQ(full.back().total, 75u);
}

// Each case spoils one condition and then puts it back. The same path must be known again
// afterwards, which shows that the spoiled condition alone withheld the answer and that nothing
// leaks into the next case.
TEST_F(FolderTotalsTest, UnusableIndexOrVolumeAnswersUnknown) {
    struct Case {
        const char* name;
        void (*spoil)(Engine&);
    };
    // The excluded root id 0 is that of C:, the first node the fixture adds.
    const Case cases[] = {
        {"not ready", [](Engine& e) { e.ready = false; }},
        {"rebuilding", [](Engine& e) { e.rebuilding = true; }},
        {"rebuild pending", [](Engine& e) { e.rebuild_pending = true; }},
        {"no journal", [](Engine& e) { e.volumes[0].journal_id = 0; }},
        {"journal behind", [](Engine& e) { e.volumes[0].caught_up = false; }},
        {"excluded root", [](Engine& e) { e.excluded_root_ids = {0}; }},
        {"no volume", [](Engine& e) { e.volumes.clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Three of the cases change the volumes, one of them by removing them all, so the whole
        // vector is saved and put back. The flags are simply reset to what SetUp left.
        const auto saved_volumes = engine_.volumes;
        c.spoil(engine_);
        EXPECT_FALSE(One(L"C:\\work").known);
        engine_.volumes = saved_volumes;
        engine_.ready = true;
        engine_.rebuilding = false;
        engine_.rebuild_pending = false;
        engine_.excluded_root_ids.clear();
        EXPECT_TRUE(One(L"C:\\work").known);
    }
}

TEST_F(FolderTotalsTest, IndexChangesDropTheTotalsOutsideABatch) {
    // The first request builds the totals, since no worker is started in this fixture. Without it
    // there would be nothing valid for the changes below to drop.
    ASSERT_TRUE(One(L"C:\\work").known);
    const uint64_t generation = engine_.folder_totals.generation;
    // While totals_batch is set, a reported change leaves the totals in place; once it is cleared,
    // the same call empties them. The two calls differ in nothing but this flag.
    engine_.totals_batch = true;
    engine_.MarkIndexChanged();
    EXPECT_TRUE(engine_.folder_totals.valid);
    engine_.totals_batch = false;
    engine_.MarkIndexChanged();
    EXPECT_FALSE(engine_.folder_totals.valid);
    EXPECT_TRUE(engine_.folder_totals.totals.empty());
    // The next request builds them again, the new file counted.
    test::AddOverlayNode(engine_, engine_.FindPath(L"C:\\empty"), L"new.txt", false, 9);
    const FolderTotal now = One(L"C:\\empty");
    EXPECT_TRUE(now.known);
    EXPECT_EQ(now.total, 9u);
    // A higher generation proves that the answer came from a new build and not from totals that
    // were patched or kept.
    EXPECT_GT(engine_.folder_totals.generation, generation);
}

TEST_F(FolderTotalsTest, FailedBuildPausesRequestsForThirtySeconds) {
    // A node below a file: the build refuses the index.
    const int32_t stray = test::AddOverlayNode(engine_, engine_.FindPath(L"C:\\top.txt"), L"stray", false, 1);
    EXPECT_FALSE(One(L"C:\\work").known);
    // Read after the failed build, so that the comparison during the pause looks only for builds
    // started later.
    const uint64_t generation = engine_.folder_totals.generation;
    EXPECT_EQ(engine_.folder_totals.retry_after, access_.GetTickCount64() + kFolderTotalsRetryMs);

    // Mended behind the engine's back (no change reported), the pause still holds.
    engine_.deleted_ids.insert(stray);
    // Stops one millisecond short of retry_after, where a request must still be refused. The
    // single millisecond added below reaches it exactly, and the request there builds.
    access_.AdvanceTick(kFolderTotalsRetryMs - 1);
    EXPECT_FALSE(One(L"C:\\work").known);
    EXPECT_EQ(engine_.folder_totals.generation, generation) << "no build may start during the pause";
    access_.AdvanceTick(1);
    const FolderTotal after = One(L"C:\\work");
    EXPECT_TRUE(after.known);
    EXPECT_EQ(after.total, 75u);
    // A successful build clears the pause, so 0 stands for no pause pending.
    EXPECT_EQ(engine_.folder_totals.retry_after, 0u);
}

// The index is broken and mended as in the test before, but here the clock never moves.
// MarkIndexChanged is the only thing that can let the second request build.
TEST_F(FolderTotalsTest, ReportedChangeEndsThePause) {
    const int32_t stray = test::AddOverlayNode(engine_, engine_.FindPath(L"C:\\top.txt"), L"stray", false, 1);
    EXPECT_FALSE(One(L"C:\\work").known);
    engine_.deleted_ids.insert(stray);
    engine_.MarkIndexChanged();
    EXPECT_TRUE(One(L"C:\\work").known);
}

TEST_F(FolderTotalsTest, WithAWorkerARequestWakesItInsteadOfComputing) {
    // Only the flag is set and no thread runs, so the test itself plays the worker and decides
    // when the computation happens.
    engine_.worker_started = true;
    // The event resets itself, so a wait that succeeds also uses up the signal. That is why the
    // timeout after the last request proves that it sent no new one. The engine owns the handle;
    // the raw copy below is only for waiting.
    engine_.wake_event.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    ASSERT_TRUE(engine_.wake_event);
    const HANDLE wake = engine_.wake_event.Get();

    // An index that cannot be answered from asks the worker for nothing.
    engine_.ready = false;
    EXPECT_FALSE(One(L"C:\\work").known);
    EXPECT_FALSE(engine_.totals_wanted.load());
    EXPECT_EQ(WaitForSingleObject(wake, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    engine_.ready = true;

    // With a usable index but no totals yet, the request still answers unknown. It leaves
    // totals_wanted set and the event signalled, and returns without building.
    EXPECT_FALSE(One(L"C:\\work").known);
    EXPECT_TRUE(engine_.totals_wanted.load());
    EXPECT_EQ(WaitForSingleObject(wake, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_FALSE(engine_.folder_totals.valid);
    EXPECT_EQ(engine_.folder_totals.generation, 0u) << "the request itself may not compute";

    // The worker's pass computes them; from then on requests are answered without waking it.
    ASSERT_TRUE(engine_.ComputeFolderTotals());
    // The totals are valid now, so the request reads them directly although a worker is marked as
    // started.
    const FolderTotal work = One(L"C:\\work");
    EXPECT_TRUE(work.known);
    EXPECT_EQ(work.total, 75u);
    EXPECT_EQ(WaitForSingleObject(wake, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_TRUE(engine_.totals_wanted.load()) << "the worker keeps the totals current from now on";
}

TEST_F(FolderTotalsTest, AComputationUnderWayIsNotWaitedFor) {
    // Two signals fix the order of the threads: held says that the other thread has the mutex, and
    // release lets it go. Without held, the checks could run before the mutex was taken and pass
    // or fail by chance.
    std::promise<void> held;
    std::promise<void> release;
    std::future<void> released = release.get_future();
    // The thread only holds the mutex and computes nothing. It has to be a second thread, so that
    // the test thread meets a lock it does not own itself.
    std::thread other([&] {
        const std::lock_guard computing(engine_.totals_mutex);
        held.set_value();
        released.wait();
    });
    held.get_future().wait();
    // Both calls must return while the mutex is taken. If either waited for it, the test would
    // hang, because release is set only after them.
    EXPECT_FALSE(engine_.ComputeFolderTotals());
    EXPECT_FALSE(One(L"C:\\work").known);
    EXPECT_EQ(engine_.folder_totals.generation, 0u);
    release.set_value();
    other.join();
    // With the mutex free again and no worker started, the request computes the totals itself.
    EXPECT_TRUE(One(L"C:\\work").known);
}

// Indexes the build must refuse, each in a fresh engine's overlay (ids from 0).
TEST(FolderTotalsBuild, RefusesBrokenIndexes) {
    using test::AddOverlayNode;
    struct Case {
        const char* name;
        void (*make)(Engine&);
    };
    const Case cases[] = {
        {"parent is a file",
         [](Engine& e) {
             const int32_t c = AddOverlayNode(e, -1, L"C:", true);
             const int32_t f = AddOverlayNode(e, c, L"f.txt", false, 1);
             AddOverlayNode(e, f, L"inner", false, 1);
         }},
        {"sum overflows",
         [](Engine& e) {
             const int32_t c = AddOverlayNode(e, -1, L"C:", true);
             // The largest 64-bit size plus the 1 of the next file would wrap round to 0, so the
             // build has to notice the overflow before it stores a sum.
             AddOverlayNode(e, c, L"a", false, std::numeric_limits<uint64_t>::max());
             AddOverlayNode(e, c, L"b", false, 1);
         }},
        {"own parent",
         [](Engine& e) {
             AddOverlayNode(e, -1, L"C:", true);
             // The only node names itself as its parent, so a walk upwards would never reach -1.
             e.overlay.nodes[0].parent = 0;
         }},
        {"parent out of range",
         [](Engine& e) {
             AddOverlayNode(e, -1, L"C:", true);
             AddOverlayNode(e, 0, L"x", true);
             // Only ids 0 and 1 exist, so parent 5 lies past the end of the nodes and must not be
             // used as an index.
             e.overlay.nodes[1].parent = 5;
         }},
        {"cycle",
         [](Engine& e) {
             AddOverlayNode(e, -1, L"C:", true);
             AddOverlayNode(e, 0, L"x", true);
             AddOverlayNode(e, 1, L"y", true);
             // x has id 1 and y, its child, id 2. Making y the parent of x closes the loop 1, 2,
             // 1, which is cut off from C:. Each parent is in range and is a folder, so looking at
             // one node at a time cannot find this.
             e.overlay.nodes[1].parent = 2;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine;
        c.make(engine);
        FolderTotals out;
        EXPECT_FALSE(engine.BuildFolderTotals(out, engine.NodeCount()));
        EXPECT_FALSE(out.valid);
        EXPECT_TRUE(out.totals.empty());
    }
}

// Only the folder gone is deleted, while what lies below it stays live. kept still has its own
// total of 11, but nothing passes up through the deleted node: C: gets 2 from z.bin, not 13, and
// gone has no entry at all.
TEST(FolderTotalsBuild, SubtreeUnderADeletedNodeAddsNothingAbove) {
    QueryBase base;
    Engine engine;
    const int32_t c = base.Add(engine, -1, L"C:", true);
    const int32_t gone = base.Add(engine, c, L"gone", true);
    const int32_t kept = base.Add(engine, gone, L"kept", true);
    base.Add(engine, kept, L"k.bin", false, 11);
    base.Add(engine, c, L"z.bin", false, 2);
    base.Install(engine, false, false);
    engine.deleted_ids.insert(gone);
    FolderTotals out;
    ASSERT_TRUE(engine.BuildFolderTotals(out, engine.NodeCount()));
    EXPECT_EQ(out.totals.at(kept), 11u);
    EXPECT_EQ(out.totals.at(c), 2u);
    EXPECT_EQ(out.totals.count(gone), 0u);
}

TEST(FolderTotalsNodeInfo, DescribesLiveNodesOnly) {
    QueryBase base;
    Engine engine;
    const int32_t c = base.Add(engine, -1, L"C:", true);
    const int32_t f = base.Add(engine, c, L"f.bin", false, 42);
    const int32_t d = base.Add(engine, c, L"d", true);
    base.Install(engine, false, false);
    engine.deleted_ids.insert(d);
    const TotalsNodeInfo file = engine.GetTotalsNodeInfo(f);
    EXPECT_TRUE(file.live);
    EXPECT_FALSE(file.directory);
    EXPECT_EQ(file.parent, c);
    EXPECT_EQ(file.size, 42u);
    EXPECT_TRUE(engine.GetTotalsNodeInfo(c).directory);
    // The ids stand for a negative one, a deleted node, the first one past the end (the three
    // nodes have ids 0 to 2) and one far beyond. All give the same empty description, so a caller
    // may pass a parent of -1 without checking it first.
    for (const int32_t id : {-1, d, 3, 1000}) {
        SCOPED_TRACE(id);
        const TotalsNodeInfo none = engine.GetTotalsNodeInfo(id);
        EXPECT_FALSE(none.live);
        EXPECT_FALSE(none.directory);
        EXPECT_EQ(none.parent, -1);
        EXPECT_EQ(none.size, 0u);
    }
}

}  // namespace
}  // namespace quorl::index
