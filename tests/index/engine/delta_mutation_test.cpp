// Seeded mutations of delta logs: each replay is accepted or refused, never crashes, leaves a
// valid hierarchy when accepted, and allocates no more than the file holds; and a replay that runs
// out of memory at any of its allocations takes its failure path.

#include <windows.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "index/engine/delta_log.h"
#include "index/engine/hierarchy_check.h"
#include "tests/index/engine/delta_fixture.h"
#include "tests/index/engine/failing_allocator.h"
#include "tests/support/temp_dir.h"

namespace quorl::index {
namespace {

namespace B = test_delta::Base;
using test_delta::DeltaFolder;
using test_delta::kBuilt;
using test_delta::kKeyC;
using test_delta::kKeyD;

constexpr uint8_t kDir = NodeFlags::Directory;

// Logs with every kind of record over both volumes, valid as they stand.
void WriteSeedLogs(const DeltaFolder& folder) {
    test_delta::WriteLog(folder.LogOf(kKeyC), kBuilt, [](DeltaLog& log) {
        log.AppendAdd(8, B::Work, kDir, 0, 0, L"new folder", 0x10);
        log.AppendAdd(9, 8, 0, 86400, 4096, L"inside.txt", 0x11);
        log.AppendChange(B::ATxt, DeltaChange::ParentAndFlags | DeltaChange::Name | DeltaChange::Details, 8, 0, 3600,
                         55, L"moved.txt");
        log.AppendRemove(B::BTxt);
        log.AppendJournal(0xABCDEF, 123456);
    });
    test_delta::WriteLog(folder.LogOf(kKeyD), kBuilt, [](DeltaLog& log) {
        log.AppendAdd(10, B::Pics, 0, 172800, 7, L"q.jpg", 0x20);
        log.AppendChange(B::Pics, DeltaChange::Name, 0, 0, 0, 0, L"pictures");
        log.AppendJournal(0x2222, 777);
    });
}

void Mutate(std::string& bytes, std::mt19937& random) {
    const auto pick = [&](size_t limit) { return limit == 0 ? size_t{0} : static_cast<size_t>(random() % limit); };
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < edits; ++i) {
        switch (random() % 6) {
        case 0:  // flip a bit, mostly past the header
            if (!bytes.empty()) bytes[pick(bytes.size())] ^= static_cast<char>(1u << (random() % 8));
            break;
        case 1:  // a random byte
            if (!bytes.empty()) bytes[pick(bytes.size())] = static_cast<char>(random());
            break;
        case 2:  // cut the file
            bytes.resize(pick(bytes.size() + 1));
            break;
        case 3:  // insert bytes
            bytes.insert(pick(bytes.size() + 1), std::string(1 + pick(8), static_cast<char>(random())));
            break;
        case 4:  // repeat a stretch
            if (bytes.size() > 16) {
                const size_t at = 16 + pick(bytes.size() - 16);
                bytes.insert(at, bytes.substr(at, 1 + pick(40)));
            }
            break;
        default:  // a length field set high
            if (bytes.size() > 40) {
                const size_t at = 16 + pick(bytes.size() - 17);
                bytes[at] = static_cast<char>(0xFF);
                bytes[at + 1] = static_cast<char>(0xFF);
            }
            break;
        }
    }
}

TEST(DeltaLogMutations, AreReplayedOrRefusedWithinBoundedMemory) {
    DeltaFolder folder;
    WriteSeedLogs(folder);
    std::string seed_c;
    std::string seed_d;
    ASSERT_TRUE(test::ReadBytes(folder.LogOf(kKeyC), seed_c));
    ASSERT_TRUE(test::ReadBytes(folder.LogOf(kKeyD), seed_d));
    std::mt19937 random(20261221);
    int accepted = 0;
    int refused = 0;
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        std::string c = seed_c;
        std::string d = seed_d;
        Mutate(round % 3 == 2 ? d : c, random);
        ASSERT_TRUE(test::WriteBytes(folder.LogOf(kKeyC), c));
        ASSERT_TRUE(test::WriteBytes(folder.LogOf(kKeyD), d));
        Engine engine;
        folder.Install(engine);
        engine.StopPinyinBuild();
        quorl::test::StartNotingLargestAllocation();
        const bool replayed = test_delta::ReplayLocked(engine);
        quorl::test::StopNotingLargestAllocation();
        // Nothing is sized by a value read from the file beyond what the file holds.
        EXPECT_LE(quorl::test::LargestAllocation(), 16 * 1024u) << c.size() << " " << d.size();
        if (replayed) {
            ++accepted;
            EXPECT_TRUE(ValidateHierarchy(engine, nullptr));
        } else {
            ++refused;
        }
        // Opening the mutated log to append either continues it or refuses it, never crashes.
        DeltaLog log;
        if (log.Open(folder.LogOf(kKeyC), kBuilt)) {
            EXPECT_LE(log.EndPosition(), c.size());
            EXPECT_GE(log.EndPosition(), 16u);
        }
    }
    // The mutations reach both outcomes.
    EXPECT_GT(accepted, 20);
    EXPECT_GT(refused, 100);
}

TEST(DeltaReplayOutOfMemory, EveryFailedAllocationRejectsTheReplay) {
    DeltaFolder folder;
    WriteSeedLogs(folder);
    int failures = 0;
    for (int64_t nth = 0;; ++nth) {
        ASSERT_LT(nth, 100000);
        Engine engine;
        folder.Install(engine);
        engine.StopPinyinBuild();
        quorl::test::FailAllocationAt(nth);
        const bool replayed = test_delta::ReplayLocked(engine);
        quorl::test::StopFailingAllocations();
        if (!quorl::test::AllocationFailed()) {
            // Past the replay's last allocation: the whole replay went through.
            EXPECT_TRUE(replayed);
            EXPECT_EQ(engine.NodeCount(), 11);
            break;
        }
        ++failures;
        EXPECT_FALSE(replayed) << nth;
    }
    EXPECT_GT(failures, 10);
}

}  // namespace
}  // namespace quorl::index
