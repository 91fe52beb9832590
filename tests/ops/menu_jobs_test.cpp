/*
 * Drives an OpsManager through its shell-menu jobs and its waits for shell results, with a
 * scripted host in place of a real one. The host's link logs each request as a line of text under
 * an id counted up from 70, so a test can compare whole logs and then answer by id. Answers go
 * back through the callbacks the manager handed to startReader, which the tests call directly.
 * Both helpers pair a mutex with a condition variable, since requests and answers may arrive on a
 * thread other than the test's.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "ops/ops_manager.h"
#include "tests/ops/ops_manager_seam.h"

namespace quorl::ops {
namespace {

// What a window's menu received from the manager.
class MenuAnswers {
public:
    OpsManager::MenuItemsCallback Callback() {
        // The callback captures this, so the object has to live until its last call. Only the
        // number of entries is kept, not the entries.
        return [this](uint32_t jobId, std::vector<ShellMenuItem> items, bool ok, ShellMenuAnswer) {
            std::lock_guard lock(mutex_);
            answers_.push_back({jobId, items.size(), ok});
            changed_.notify_all();
        };
    }
    struct Answer {
        uint32_t jobId;
        size_t items;
        bool ok;
    };
    // Waits until `count` answers came; false after ten seconds.
    bool WaitFor(size_t count) {
        std::unique_lock lock(mutex_);
        // The predicate is tested before the first sleep, so answers that came before the call
        // count too. More answers than asked for also satisfy it; a test that needs an exact
        // number compares the size itself.
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return answers_.size() >= count; });
    }
    std::vector<Answer> Answers() {
        std::lock_guard lock(mutex_);
        // Returns a copy made under the lock, so the caller can index it while further answers
        // arrive.
        return answers_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Answer> answers_;
};

// A shell host that takes every request and answers when the test says so.
struct FakeShellHost {
    std::mutex mutex;
    std::condition_variable changed;
    // Queries and invocations draw from the same counter: after queries 70 and 71 the first
    // invocation is 72.
    uint32_t nextId = 70;
    std::vector<std::wstring> log;
    // The three callbacks stay empty until the manager calls startReader; afterwards the test
    // calls them to play the host's answers.
    ShellHostLink::ProgressCallback progress;
    ShellHostLink::RequestDoneCallback done;
    ShellHostLink::MenuItemsCallback items;

    void Note(std::wstring text) {
        std::lock_guard lock(mutex);
        log.push_back(std::move(text));
        changed.notify_all();
    }
    bool WaitForLog(size_t count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return log.size() >= count; });
    }
    std::vector<std::wstring> Log() {
        std::lock_guard lock(mutex);
        return log;
    }

    ShellHostLink Link() {
        ShellHostLink link;
        // Starts no reading at all: it only keeps the callbacks, so nothing is answered until the
        // test does it.
        link.startReader = [this](ShellHostLink::ProgressCallback p, ShellHostLink::RequestDoneCallback d,
                                  ShellHostLink::MenuItemsCallback i) {
            progress = std::move(p);
            done = std::move(d);
            items = std::move(i);
        };
        link.startMenuQuery = [this](const std::vector<std::wstring>& paths, uint32_t value, bool a, bool b,
                                     const std::vector<std::wstring>&, const ShellHostLink::RequestIdCallback& onId) {
            const uint32_t id = nextId++;
            // The id is announced before the line is logged. A test that has seen the line can
            // therefore answer under that id, knowing the manager has already been told it.
            onId(id);
            // Only the first path is logged, so the list must not be empty. The last number packs
            // the two flags, a as 2 and b as 1: value 4 with both set logs "query 70 C:\a.txt 4
            // 3", value 0 with b alone ends in "0 1".
            Note(L"query " + std::to_wstring(id) + L" " + paths.front() + L" " + std::to_wstring(value) + L" " +
                 std::to_wstring((b ? 1 : 0) + (a ? 2 : 0)));
            return id;
        };
        link.invokeMenuCommand = [this](uint32_t query, uint32_t command, const std::wstring& text1, const std::wstring&,
                                        const ShellHostLink::RequestIdCallback& onId) {
            const uint32_t id = nextId++;
            onId(id);
            // The invocation's own id comes first, then the id of the query it belongs to, as in
            // "invoke 72 of 70 12 x". The second text is not logged.
            Note(L"invoke " + std::to_wstring(id) + L" of " + std::to_wstring(query) + L" " + std::to_wstring(command) +
                 L" " + text1);
            return id;
        };
        link.endMenuSession = [this](uint32_t query) { Note(L"end " + std::to_wstring(query)); };
        return link;
    }
};

TEST(MenuJobsTest, WithoutAShellHostAQueryIsAnsweredEmptyAndAnInvocationCountsAsDone) {
    OpsManager manager;
    EXPECT_EQ(manager.QueueMenuQuery({L"C:\\a.txt"}, 0, false, false, {}), 0u) << "no menu thread before Start";
    MenuAnswers answers;
    manager.SetMenuCallback(answers.Callback());
    manager.Start();
    const uint32_t job = manager.QueueMenuQuery({L"C:\\a.txt"}, 3, true, false, {});
    ASSERT_NE(job, 0u);
    // The answer comes through the callback and not as a return value, so it has to be waited for
    // before it is read.
    ASSERT_TRUE(answers.WaitFor(1));
    const std::vector<MenuAnswers::Answer> got = answers.Answers();
    EXPECT_EQ(got[0].jobId, job);
    EXPECT_EQ(got[0].items, 0u);
    EXPECT_FALSE(got[0].ok);
    EXPECT_FALSE(manager.TakeMenuChanges());
    // The query got no request, so an invocation of it has nothing to invoke.
    manager.QueueMenuInvoke(job, 5, L"", L"");
    manager.Stop();
    EXPECT_FALSE(manager.TakeMenuChanges());

    // A worker that would wait for the shell host hears at once that nothing will come.
    uint32_t code = 1;
    bool flag = true;
    std::wstring message = L"left";
    // Read beforehand, so that the check is about the one outcome added by the failed wait and not
    // about where the counter started.
    const uint64_t before = manager.GetStatus().outcomeCounter;
    EXPECT_FALSE(OpsManagerTestSeam::WaitShellDone(manager, 9, code, flag, message));
    const OpStatus status = manager.GetStatus();
    EXPECT_EQ(status.phase, static_cast<uint32_t>(kPhaseFailed));
    EXPECT_EQ(status.title, L"Operation stopped");
    EXPECT_EQ(status.outcomeCounter, before + 1);
    EXPECT_EQ(code, 1u) << "nothing was filled in";
}

TEST(MenuJobsTest, QueriesInvocationsAndReleasesReachTheShellHostByTheirRequestIds) {
    // Declared before the manager and so destroyed after it, because the link's functions hold a
    // pointer to the host.
    FakeShellHost host;
    OpsManager manager;
    manager.SetShellHostLink(host.Link());
    // Has to follow SetShellHostLink: this step leads to the startReader call that fills the three
    // callbacks asserted next.
    OpsManagerTestSeam::ConfigureShellCallbacks(manager);
    ASSERT_TRUE(host.done && host.items && host.progress);
    MenuAnswers answers;
    manager.SetMenuCallback(answers.Callback());
    manager.Start();

    const uint32_t first = manager.QueueMenuQuery({L"C:\\a.txt"}, 4, true, true, {});
    const uint32_t second = manager.QueueMenuQuery({L"C:\\b.txt"}, 0, false, true, {});
    // Both queries must be in the log before anything is answered, as the answers below name the
    // ids 70 and 71.
    ASSERT_TRUE(host.WaitForLog(2));
    EXPECT_EQ(host.Log(), (std::vector<std::wstring>{L"query 70 C:\\a.txt 4 3", L"query 71 C:\\b.txt 0 1"}));

    // The host's entries reach the window under the job id; an unknown request's are dropped.
    host.items(99, std::vector<ShellMenuItem>(5), true, {});
    host.items(70, std::vector<ShellMenuItem>(2), true, {});
    ASSERT_TRUE(answers.WaitFor(1));
    EXPECT_EQ(answers.Answers()[0].jobId, first);
    EXPECT_EQ(answers.Answers()[0].items, 2u);
    EXPECT_TRUE(answers.Answers()[0].ok);

    // The window knows only the job id; the log line shows it translated to request 70.
    manager.QueueMenuInvoke(first, 12, L"x", L"");
    ASSERT_TRUE(host.WaitForLog(3));
    EXPECT_EQ(host.Log()[2], L"invoke 72 of 70 12 x");
    EXPECT_FALSE(manager.TakeMenuChanges()) << "the command is still running";
    host.done(72, 0, false, L"");
    EXPECT_TRUE(manager.TakeMenuChanges());
    EXPECT_FALSE(manager.TakeMenuChanges()) << "taken once";

    // The invoked query is forgotten: a second invocation and a release of it do nothing, while the
    // other query is released.
    manager.QueueMenuInvoke(first, 13, L"y", L"");
    manager.QueueMenuRelease(first);
    manager.QueueMenuRelease(second);
    // The fourth line has to be "end 71". The second invocation and the release of the first query
    // were queued ahead of it, so had they reached the host, the full log compared below would
    // show them.
    ASSERT_TRUE(host.WaitForLog(4));
    manager.Stop();
    EXPECT_EQ(host.Log(), (std::vector<std::wstring>{L"query 70 C:\\a.txt 4 3", L"query 71 C:\\b.txt 0 1",
                                                     L"invoke 72 of 70 12 x", L"end 71"}));
    // A query that the host could not write is reported done, and the window gets no entries.
    host.done(71, 0x800700E9u, false, L"");
    EXPECT_EQ(answers.Answers().size(), 1u) << "the released query is no longer mapped";
}

TEST(MenuJobsTest, AWorkerWaitsForItsShellResultAndTheProgressOfItsRequest) {
    FakeShellHost host;
    OpsManager manager;
    manager.SetShellHostLink(host.Link());
    OpsManagerTestSeam::ConfigureShellCallbacks(manager);
    // Seeds a title without a percentage, so the suffix added by the progress reports can be seen.
    manager.Update([](OpStatus& status) {
        status.active = true;
        status.taskSeq = 3;
        status.progressUnit = kUnitItems;
        status.title = L"Deleting 4 items";
    });
    OpsManagerTestSeam::AwaitShellRequest(manager, 81);
    host.progress(80, 10.0f, L"C:\\other.txt", 9, 1);
    EXPECT_TRUE(manager.GetStatus().currentItem.empty()) << "progress of another request";
    host.progress(81, 25.0f, L"C:\\a.txt", 4, 1);
    // The first report set 4 in total and 1 done. This one says 0 and 9, so the total stays 4 and
    // the done count is cut to 4.
    host.progress(81, 50.0f, L"C:\\b.txt", 0, 9);
    OpStatus status = manager.GetStatus();
    EXPECT_EQ(status.currentItem, L"C:\\b.txt");
    EXPECT_EQ(status.itemsTotal, 4u) << "a total of 0 keeps the known one";
    EXPECT_EQ(status.itemsDone, 4u) << "never more done than in total";
    EXPECT_EQ(status.title, L"Deleting 4 items  (50%)") << "the percent replaces the one before";

    host.done(55, 1, true, L"nobody waits");
    // Answers from a second thread because the wait blocks this one. The answer may come before
    // the wait begins or during it; 81 was set as awaited earlier, so both orders must give the
    // same result.
    std::thread answer([&] { host.done(81, 0x80070005u, true, L"denied"); });
    uint32_t code = 0;
    bool flag = false;
    std::wstring message;
    EXPECT_TRUE(OpsManagerTestSeam::WaitShellDone(manager, 81, code, flag, message));
    answer.join();
    EXPECT_EQ(code, 0x80070005u);
    EXPECT_TRUE(flag);
    EXPECT_EQ(message, L"denied");
    EXPECT_EQ(OpsManagerTestSeam::CurrentShellRequest(manager), 0u);

    // A stop ends the wait of a request that never gets its answer.
    manager.Start();
    OpsManagerTestSeam::AwaitShellRequest(manager, 82);
    // Stop needs its own thread as well, since this one sits in the wait that the stop is to end.
    std::thread stopper([&] { manager.Stop(); });
    EXPECT_FALSE(OpsManagerTestSeam::WaitShellDone(manager, 82, code, flag, message));
    stopper.join();
    EXPECT_EQ(manager.GetStatus().message, L"Operation stopped");
}

}  // namespace
}  // namespace quorl::ops
