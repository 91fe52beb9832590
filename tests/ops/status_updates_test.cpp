// The status a running copy or move publishes at each of its moments, read as the window reads it:
// every change the notify callback saw, in order.

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/ui_language.h"
#include "ops/ops_manager.h"
#include "tests/ops/transfer_tree.h"

namespace quorl::ops {
namespace {

// A manager whose every status change is kept; runs one request at a time to its result,
// answering each conflict question with the next choice.
class StatusTrail {
public:
    // The titles are compared as English text, so the language is set before the manager starts
    // publishing.
    StatusTrail() {
        ui::SetUiLanguage(L"en-US");
        manager.Start([this] { Keep(); }, false);
    }
    // The lock, the condition and the trail are declared after the manager and so destroyed before
    // it. Stopping here ends the callbacks while Keep can still use them.
    ~StatusTrail() { manager.Stop(); }

    // Queues the request, then goes round: look for its result, answer a new prompt, else wait for
    // the next status change. mutex_ is held throughout except while waiting, so Keep can count a
    // change only during a wait and none slips by between the checks and the wait. Results of
    // other requests are passed over.
    OperationResult Run(const OpRequest& request, std::vector<uint32_t> choices = {}) {
        const uint64_t seq = manager.Enqueue(request);
        EXPECT_NE(seq, 0u);
        size_t next = 0;
        uint64_t answered = 0;
        std::unique_lock lock(mutex_);
        for (;;) {
            for (OperationResult& result : manager.TakeOperationResults()) {
                if (result.taskSeq == seq) return result;
            }
            const auto [prompt, pending] = manager.GetPendingPrompt();
            // An answered prompt may still be pending on the next round; its id keeps it from
            // using up a second choice. Once the choices run out the answer is cancel, so with
            // {kConflictSkip} a second prompt would get kConflictCancel.
            if (pending && prompt.promptId != answered) {
                answered = prompt.promptId;
                manager.AnswerPrompt(prompt.promptId, next < choices.size() ? choices[next++] : kConflictCancel, false);
                continue;
            }
            // The limit is for each wait, not for the whole run: a status change starts a new 20
            // s. Changes counted since the last wait but not yet seen end this one at once.
            if (!changed_.wait_for(lock, std::chrono::seconds(20), [&] { return count_ != seen_; })) {
                ADD_FAILURE() << "no result within 20 s";
                return {};
            }
            seen_ = count_;
        }
    }

    std::vector<OpStatus> Trail() {
        std::lock_guard lock(mutex_);
        return trail_;
    }
    void Clear() {
        // count_ stays as it is, so clearing the trail cannot confuse the wait in Run.
        std::lock_guard lock(mutex_);
        trail_.clear();
    }

    OpsManager manager;
    // Called with each status on the thread that changed it, before that thread goes on; set
    // before a run.
    std::function<void(const OpStatus&)> watch;

private:
    void Keep() {
        // watch gets the status before mutex_ is taken, so it may call Trail or Clear without
        // locking up, and the change is counted only after watch returns.
        const OpStatus status = manager.GetStatus();
        if (watch) watch(status);
        {
            std::lock_guard lock(mutex_);
            trail_.push_back(status);
            ++count_;
        }
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<OpStatus> trail_;
    // count_ is the number of changes so far and seen_ the number Run has dealt with, over all
    // runs; mutex_ guards both.
    uint64_t count_ = 0;
    uint64_t seen_ = 0;
};

struct Moment {
    const char* name;
    std::function<bool(const OpStatus&)> matches;
};

// Each moment is found in the trail after the one before it.
void ExpectMomentsInOrder(const std::vector<OpStatus>& trail, const std::vector<Moment>& moments) {
    // Statuses that do not match are skipped, and a matched one is used up by the last step, so
    // one status cannot serve two moments. After a missing moment the search stops, since no
    // statuses are left for the rest.
    size_t at = 0;
    for (const Moment& moment : moments) {
        while (at < trail.size() && !moment.matches(trail[at])) ++at;
        EXPECT_LT(at, trail.size()) << "missing or out of order: " << moment.name;
        if (at == trail.size()) return;
        ++at;
    }
}

OpRequest MakeTransfer(uint32_t type, std::vector<std::wstring> sources, const std::wstring& dest) {
    OpRequest request;
    request.type = type;
    request.sources = std::move(sources);
    request.dest = dest;
    return request;
}

TEST(StatusUpdatesTest, ACopyOfAFolderShowsPlanningFoldersVerificationAndItsEnd) {
    // Declared before the trail, here and in the tests below, so that the manager stops before the
    // folder is deleted.
    test::TransferTree tree;
    tree.Write(L"pack\\a.txt", "aaa");
    tree.Write(L"pack\\b.txt", "bbbbb");
    tree.Folder(L"pack\\sub");
    tree.Folder(L"out");
    StatusTrail trail;
    trail.manager.verifyCopies = true;
    const OperationResult result = trail.Run(MakeTransfer(OpType::Copy, {tree.Path(L"pack")}, tree.Path(L"out")));
    EXPECT_TRUE(result.finished);
    // Folders carry no bytes, so pack alone leaves the percent at 0; a.txt then gives 3 of 8
    // bytes, 37.5, cut to 37.
    ExpectMomentsInOrder(
        trail.Trail(),
        {
            {"preparing", [](const OpStatus& s) { return s.active && s.phase == kPhasePreparing && s.percent == -1; }},
            {"planning finished",
             [](const OpStatus& s) {
                 // The 8 bytes are 3 of a.txt and 5 of b.txt; the 4 items are pack, its two files
                 // and sub.
                 return s.phase == kPhaseRunning && s.percent == 0 && s.bytesTotal == 8 && s.itemsTotal == 4 &&
                        s.title == L"Copying 4 items";
             }},
            {"the folder made at the destination",
             [](const OpStatus& s) { return s.currentItem == L"pack" && s.itemsDone == 1 && s.percent == 0; }},
            {"verification starts",
             [](const OpStatus& s) {
                 return s.phase == kPhaseFinishing && s.title == L"Verifying a.txt" && s.byteRate == 0 &&
                        s.secondsRemaining == 0;
             }},
            {"after verification", [](const OpStatus& s) { return s.phase == kPhaseRunning; }},
            {"the copy's progress",
             [](const OpStatus& s) { return s.currentItem == L"a.txt" && s.bytesDone == 3 && s.percent == 37; }},
            {"the end",
             [](const OpStatus& s) {
                 return !s.active && s.phase == kPhaseFinished && s.percent == 100 && s.bytesDone == 8 &&
                        s.outcomeCounter == 1;
             }},
        });
}

TEST(StatusUpdatesTest, WithoutBytesAFolderEntryCountsByItems) {
    test::TransferTree tree;
    // One call makes two folders, empty and inner, so the plan has 2 items and 0 bytes. A percent
    // by bytes would divide by zero; by items, 1 of 2 is 50.
    tree.Folder(L"empty\\inner");
    tree.Folder(L"out");
    StatusTrail trail;
    trail.Run(MakeTransfer(OpType::Copy, {tree.Path(L"empty")}, tree.Path(L"out")));
    ExpectMomentsInOrder(trail.Trail(), {
                                            {"planned", [](const OpStatus& s) {
                                                 return s.phase == kPhaseRunning && s.bytesTotal == 0 && s.itemsTotal == 2;
                                             }},
                                            {"one of two folders", [](const OpStatus& s) {
                                                 return s.currentItem == L"empty" && s.itemsDone == 1 && s.percent == 50;
                                             }},
                                        });
}

TEST(StatusUpdatesTest, ARunThatEndsEarlyEndsWithItsOwnFinalStatus) {
    test::TransferTree tree;
    tree.Write(L"out\\here.txt", "h");
    tree.Write(L"src\\moved.txt", "m");
    tree.Folder(L"elsewhere");
    StatusTrail trail;

    // A move of an item onto itself leaves nothing to transfer.
    trail.Run(MakeTransfer(OpType::Move, {tree.Path(L"out\\here.txt")}, tree.Path(L"out")));
    // The final status stays readable after the run. Its title and totals are empty here, yet the
    // run still counts as an outcome.
    OpStatus status = trail.manager.GetStatus();
    EXPECT_FALSE(status.active);
    EXPECT_EQ(status.phase, kPhaseFinished);
    EXPECT_EQ(status.percent, 100);
    EXPECT_TRUE(status.title.empty());
    EXPECT_TRUE(status.currentItem.empty());
    EXPECT_EQ(status.itemsTotal, 0u);
    EXPECT_EQ(status.bytesTotal, 0u);
    EXPECT_EQ(status.outcomeCounter, 1u);

    // A move of one item within a volume is one rename.
    const OpRequest move = MakeTransfer(OpType::Move, {tree.Path(L"src\\moved.txt")}, tree.Path(L"elsewhere"));
    trail.Run(move);
    status = trail.manager.GetStatus();
    EXPECT_EQ(status.phase, kPhaseFinished);
    EXPECT_EQ(status.percent, 100);
    EXPECT_EQ(status.itemsDone, 1u);
    EXPECT_EQ(status.itemsTotal, 1u);
    EXPECT_EQ(status.title, DescribeRequest(move) + L" completed");
    // Both runs used one manager, so the counter goes from 1 to 2.
    EXPECT_EQ(status.outcomeCounter, 2u);
}

TEST(StatusUpdatesTest, AConflictWaitsWithItsNameAndASkipTakesTheEntrysBytesOff) {
    test::TransferTree tree;
    tree.Write(L"src\\a.txt", "new!");
    tree.Write(L"out\\a.txt", "old");
    StatusTrail trail;
    trail.Run(MakeTransfer(OpType::Copy, {tree.Path(L"src\\a.txt")}, tree.Path(L"out")), {kConflictSkip});
    ExpectMomentsInOrder(
        trail.Trail(),
        {
            {"the wait",
             [](const OpStatus& s) {
                 return s.phase == kPhaseConflict && s.currentItem == L"a.txt" &&
                        s.title == L"Waiting for file conflicts to be resolved" && s.byteRate == 0 &&
                        s.secondsRemaining == 0;
             }},
            {"answered", [](const OpStatus& s) { return s.phase == kPhaseRunning && s.title == L"Copying 1 item"; }},
            {"left out",
             [](const OpStatus& s) {
                 // The skip takes the 4 bytes of the new a.txt off the total, 4 to 0, and still
                 // counts the item as done. With no bytes left, 1 of 1 items gives 100.
                 return s.bytesTotal == 0 && s.itemsDone == 1 && s.currentItem == L"a.txt" && s.percent == 100;
             }},
        });
    EXPECT_EQ(tree.Read(L"out\\a.txt"), "old");
}

TEST(StatusUpdatesTest, AFileThatChangesSizeBeforeItsCopyCorrectsTheByteTotal) {
    // The totals are the 3 bytes of a.txt plus the new size of b.txt: 3 + 9 is 12 and 3 + 1 is 4.
    const struct {
        const char* name;
        std::string content;
        uint64_t total;
    } rows[] = {
        {"it grew", "bbbbbbbbb", 12},
        {"it shrank", "b", 4},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        test::TransferTree tree;
        tree.Write(L"src\\a.txt", "aaa");
        tree.Write(L"src\\b.txt", "bbbbb");
        tree.Folder(L"out");
        StatusTrail trail;
        bool changed = false;
        // Planned at 3 + 5 bytes; b.txt changes once a.txt is copied.
        trail.watch = [&](const OpStatus& status) {
            // The thread that changed the status waits for watch, so b.txt is rewritten before
            // that thread goes on to it. The flag keeps later statuses that still show a.txt from
            // writing again while b.txt is being copied.
            if (changed || status.currentItem != L"a.txt" || status.bytesDone != 3) return;
            tree.Write(L"src\\b.txt", row.content);
            changed = true;
        };
        trail.Run(MakeTransfer(OpType::Copy, {tree.Path(L"src\\a.txt"), tree.Path(L"src\\b.txt")}, tree.Path(L"out")));
        // Had the watched status never come, b.txt would have kept its planned size and the checks
        // below would mean nothing.
        ASSERT_TRUE(changed);
        ExpectMomentsInOrder(trail.Trail(),
                             {
                                 {"planned", [](const OpStatus& s) { return s.bytesTotal == 8 && s.itemsTotal == 2; }},
                                 {"corrected", [&](const OpStatus& s) { return s.bytesTotal == row.total; }},
                                 {"the end", [&](const OpStatus& s) {
                                      return s.phase == kPhaseFinished && s.bytesDone == row.total && s.percent == 100;
                                  }},
                             });
        EXPECT_EQ(tree.Read(L"out\\b.txt"), row.content);
    }
}

TEST(StatusUpdatesTest, ACancelOfAQueuedEntryLeavesTheShownPhase) {
    test::TransferTree tree;
    tree.Write(L"src\\a.txt", "a");
    OpsManager manager;
    // Start is not called on this manager, so the entry stays queued and nothing runs during the
    // checks.
    const uint64_t seq = manager.Enqueue(MakeTransfer(OpType::Copy, {tree.Path(L"src\\a.txt")}, tree.Path(L"out")));
    ASSERT_NE(seq, 0u);
    manager.CancelCurrent();
    const OpStatus status = manager.GetStatus();
    EXPECT_EQ(status.phase, kPhaseFinished) << "the status shows no running task to cancel";
    EXPECT_FALSE(status.active);
    const std::vector<QueueEntry> queued = manager.QueuedRequests();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_TRUE(queued[0].cancelled) << "the queued entry itself is cancelled";
}

}  // namespace
}  // namespace quorl::ops
