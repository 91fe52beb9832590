// The layout saver with a writer and a clock of the test: a burst of changes is written once,
// 1500 ms after the last of them, with the last layouts; a registry change (Discard) during a write
// makes its cancel check false, and the cache file is then left untouched. The test waits on the
// saver's own reports (going to sleep, writing), never on time.

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "app/commands/ctx_layout_saver.h"
#include "app/commands/shell_verb_loaders.h"
#include "app/shell_menus/context_layout_cache.h"
#include "tests/support/temp_dir.h"

namespace quorl {
namespace {

// What the saver did, guarded for the test thread to wait on.
struct SaverLog {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<uint64_t> sleeps;
    std::vector<app::ContextLayoutMap> writes;
    std::vector<bool> checks;
    // A write in progress waits until the test opens this gate.
    bool gateOpen = true;
    bool writing = false;

    template <typename Predicate>
    bool WaitFor(Predicate done) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), done);
    }
};

app::ContextLayoutMap Layouts(int marker) {
    app::ContextLayoutMap layouts;
    layouts[app::ContextLayoutKeyHash(L".txt")] = {{L"Entry " + std::to_wstring(marker), L"edit", true}};
    return layouts;
}

class CtxLayoutSaverTest : public ::testing::Test {
protected:
    CtxLayoutSaver::Seams Seams() {
        CtxLayoutSaver::Seams seams;
        seams.clock = [this] { return clock_.load(); };
        seams.waiting = [this](uint64_t due) {
            {
                const std::lock_guard<std::mutex> lock(log_.mutex);
                log_.sleeps.push_back(due);
            }
            log_.changed.notify_all();
        };
        seams.writer = [this](const app::ContextLayoutMap& layouts, const std::function<bool()>& stillWanted) {
            std::unique_lock<std::mutex> lock(log_.mutex);
            log_.writes.push_back(layouts);
            log_.writing = true;
            log_.changed.notify_all();
            log_.changed.wait(lock, [this] { return log_.gateOpen; });
            lock.unlock();
            const bool wanted = stillWanted();
            lock.lock();
            log_.checks.push_back(wanted);
            log_.writing = false;
            log_.changed.notify_all();
        };
        return seams;
    }

    // Waits until the saver went to sleep again after `sleepsBefore` sleeps, and returns the due
    // time it slept toward.
    uint64_t NextSleep(size_t sleepsBefore) {
        EXPECT_TRUE(log_.WaitFor([&] { return log_.sleeps.size() > sleepsBefore; }));
        const std::lock_guard<std::mutex> lock(log_.mutex);
        return log_.sleeps.empty() ? 0 : log_.sleeps.back();
    }

    size_t Sleeps() {
        const std::lock_guard<std::mutex> lock(log_.mutex);
        return log_.sleeps.size();
    }

    std::atomic<uint64_t> clock_{10000};
    SaverLog log_;
};

TEST_F(CtxLayoutSaverTest, TenChangesWithinASecondAreWrittenOnceAboutOneAndAHalfSecondsAfterTheLast) {
    CtxLayoutSaver saver(Seams());
    for (int change = 0; change < 10; ++change) {
        clock_ = 10000 + static_cast<uint64_t>(change) * 100;
        saver.Enqueue(1, Layouts(change));
    }
    const uint64_t last = clock_.load();
    const uint64_t due = last + kCtxLayoutSaveDelayMs;
    // The thread sleeps toward the last change's due time and writes nothing before it.
    ASSERT_TRUE(log_.WaitFor([&] { return !log_.sleeps.empty() && log_.sleeps.back() == due; }));
    const size_t sleeps = Sleeps();
    clock_ = due - 1;
    saver.Wake();
    EXPECT_EQ(NextSleep(sleeps), due);
    {
        const std::lock_guard<std::mutex> lock(log_.mutex);
        EXPECT_TRUE(log_.writes.empty()) << "one millisecond before it is due";
    }
    clock_ = due;
    saver.Wake();
    ASSERT_TRUE(log_.WaitFor([this] { return log_.checks.size() == 1; }));
    // Then it sleeps with nothing to do.
    ASSERT_TRUE(log_.WaitFor([this] { return !log_.sleeps.empty() && log_.sleeps.back() == 0; }));
    const std::lock_guard<std::mutex> lock(log_.mutex);
    ASSERT_EQ(log_.writes.size(), 1u) << "one write for the burst";
    EXPECT_EQ(log_.writes[0], Layouts(9)) << "with the last layouts";
    EXPECT_TRUE(log_.checks[0]);
}

TEST_F(CtxLayoutSaverTest, ARegistryChangeDuringAWriteMakesTheCancelCheckFalse) {
    CtxLayoutSaver saver(Seams());
    {
        const std::lock_guard<std::mutex> lock(log_.mutex);
        log_.gateOpen = false;
    }
    saver.Enqueue(1, Layouts(1));
    clock_ = clock_.load() + kCtxLayoutSaveDelayMs;
    saver.Wake();
    ASSERT_TRUE(log_.WaitFor([this] { return log_.writing; }));
    saver.Discard();
    {
        const std::lock_guard<std::mutex> lock(log_.mutex);
        log_.gateOpen = true;
    }
    log_.changed.notify_all();
    ASSERT_TRUE(log_.WaitFor([this] { return log_.checks.size() == 1; }));
    {
        const std::lock_guard<std::mutex> lock(log_.mutex);
        EXPECT_FALSE(log_.checks[0]) << "the write must not replace the file";
    }

    // Work thrown away before its time is never written; the next change is.
    saver.Enqueue(1, Layouts(2));
    saver.Discard();
    saver.Enqueue(1, Layouts(3));
    clock_ = clock_.load() + kCtxLayoutSaveDelayMs;
    saver.Wake();
    ASSERT_TRUE(log_.WaitFor([this] { return log_.checks.size() == 2; }));
    const std::lock_guard<std::mutex> lock(log_.mutex);
    ASSERT_EQ(log_.writes.size(), 2u);
    EXPECT_EQ(log_.writes[1], Layouts(3));
    EXPECT_TRUE(log_.checks[1]);
}

TEST_F(CtxLayoutSaverTest, TheCacheWriterLeavesTheFileAloneWhenTheCheckSaysNo) {
    test::TempDir folder;
    const std::wstring path = folder.Child(L"ctx_layout.bin");
    ASSERT_TRUE(test::WriteBytes(path, "kept"));
    int checks = 0;
    const struct {
        const char* name;
        bool wanted;
    } cases[] = {{"cancelled", false}, {"wanted", true}};
    for (const auto& c : cases) {
        const bool replaced = app::WriteContextLayoutCache(path, ContextCacheVersion(), Layouts(1), {}, [&] {
            ++checks;
            return c.wanted;
        });
        EXPECT_EQ(replaced, c.wanted) << c.name;
        std::string bytes;
        ASSERT_TRUE(test::ReadBytes(path, bytes)) << c.name;
        EXPECT_EQ(bytes, "kept") << c.name;
    }
    EXPECT_EQ(checks, 2) << "the check is asked on every write";
    EXPECT_FALSE(app::WriteContextLayoutCache(std::wstring(), ContextCacheVersion(), Layouts(1), {}, {})) << "no path";
    app::ContextLayoutMap read = Layouts(1);
    EXPECT_FALSE(app::ReadContextLayoutCache(path, ContextCacheVersion(), {}, read));
    EXPECT_TRUE(read.empty());
    EXPECT_EQ(ContextCacheVersion(), L"1.0.56+20261016T005022Z-C715C169");
}

}  // namespace
}  // namespace quorl
