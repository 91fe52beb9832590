// The per-thread objects of the text-width cache and the shared graphics device: one per thread, made on
// first use and deleted when their thread ends.

#include "ui/graphics/fiber_local.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace quorl::ui {
namespace {

// The counters are atomic because objects are made and deleted on worker threads as well as on the
// test's own.
std::atomic<int> g_made{0};
std::atomic<int> g_deleted{0};

// Copying is ruled out so that each object adds exactly one to each counter over its life.
struct Counted {
    Counted() { ++g_made; }
    ~Counted() { ++g_deleted; }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
    int value = 0;
};

class FiberLocalTest : public testing::Test {
protected:
    void SetUp() override {
        // Reset comes before the counters are cleared, since deleting an object left on this
        // thread would otherwise be counted in the new test.
        FiberLocal<Counted>::Reset();
        g_made = 0;
        g_deleted = 0;
    }
    void TearDown() override { FiberLocal<Counted>::Reset(); }
};

TEST_F(FiberLocalTest, OneObjectPerThreadMadeOnFirstUse) {
    EXPECT_EQ(FiberLocal<Counted>::Peek(), nullptr);
    Counted* mine = FiberLocal<Counted>::Get();
    ASSERT_NE(mine, nullptr);
    mine->value = 7;
    EXPECT_EQ(FiberLocal<Counted>::Get(), mine) << "the same object on every call of the thread";
    EXPECT_EQ(FiberLocal<Counted>::Peek(), mine);

    Counted* theirs = nullptr;
    // The value is read inside the thread, because its object is gone after the join and only the
    // pointer may then be compared. The -1 shows whether the read took place.
    int theirValue = -1;
    std::thread other([&] {
        theirs = FiberLocal<Counted>::Get();
        if (theirs) theirValue = theirs->value;
    });
    other.join();
    EXPECT_NE(theirs, nullptr);
    EXPECT_NE(theirs, mine) << "another thread has an object of its own";
    EXPECT_EQ(theirValue, 0);
    EXPECT_EQ(mine->value, 7);
}

TEST_F(FiberLocalTest, AThreadsObjectIsDeletedWhenTheThreadEnds) {
    struct Case {
        const char* name;
        bool use;
        int deleted;
    };
    const Case cases[] = {
        {"used", true, 1},
        {"never used", false, 0},
    };
    for (const Case& c : cases) {
        g_made = 0;
        g_deleted = 0;
        std::thread worker([&] {
            if (c.use) FiberLocal<Counted>::Get();
        });
        worker.join();
        // The same number serves for both counters, as whatever the thread made must be deleted by
        // the time join returns.
        EXPECT_EQ(g_made.load(), c.deleted) << c.name;
        EXPECT_EQ(g_deleted.load(), c.deleted) << c.name << ": released by the thread's end";
    }
    EXPECT_EQ(FiberLocal<Counted>::Peek(), nullptr) << "the test thread made none";
}

TEST_F(FiberLocalTest, SetReplacesAndResetDeletes) {
    Counted* first = FiberLocal<Counted>::Get();
    ASSERT_NE(first, nullptr);
    auto replacement = std::make_unique<Counted>();
    // Set takes over the ownership, so a plain pointer is kept for the comparison.
    Counted* second = replacement.get();
    ASSERT_TRUE(FiberLocal<Counted>::Set(std::move(replacement)));
    EXPECT_EQ(FiberLocal<Counted>::Peek(), second);
    EXPECT_EQ(g_deleted.load(), 1) << "the replaced object is deleted";

    FiberLocal<Counted>::Reset();
    EXPECT_EQ(FiberLocal<Counted>::Peek(), nullptr);
    // One deletion came from Set and one from Reset. Two objects were made, by Get and by
    // make_unique, so Peek after the Reset made no third.
    EXPECT_EQ(g_deleted.load(), 2);
    EXPECT_EQ(g_made.load(), 2);
}

}  // namespace
}  // namespace quorl::ui
