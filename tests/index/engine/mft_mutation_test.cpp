// Seeded mutations of FILE records and run lists: every scan reads or fails, never crashes, and no
// allocation grows beyond the chunk buffer whatever the counts and lengths on disk say.

#include "index/engine/mft_reader.h"
#include "index/engine/mft_record.h"
#include "tests/index/engine/mft_record_builder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

namespace {

// The largest single allocation made while watching is on; the program's other allocations are not
// looked at.
std::atomic<bool> g_watching{false};
std::atomic<size_t> g_largest{0};

void NoteAllocation(size_t size) {
    if (!g_watching.load(std::memory_order_relaxed)) return;
    size_t seen = g_largest.load(std::memory_order_relaxed);
    while (size > seen && !g_largest.compare_exchange_weak(seen, size)) {
    }
}

}  // namespace

// The replacement pair allocates with malloc and frees with free; GCC, seeing only the inlined
// free, would take it for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
    NoteAllocation(size);
    if (void* memory = std::malloc(size != 0 ? size : 1)) return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, size_t) noexcept { std::free(memory); }
#pragma GCC diagnostic pop

namespace quorl::index {
namespace {

using testing::Bytes;
using testing::kSeedFirstRunLcn;
using testing::kSeedSecondRunLcn;
using testing::MemoryVolume;
using testing::MutationSeedRecords;
using testing::MutationSeedRuns;
using testing::PutMutationSeed;

constexpr size_t kChunkBytes = 0x800000;

TEST(MftMutation, MutatedTablesReadOrFail) {
    const std::vector<Bytes> seed = MutationSeedRecords();
    std::mt19937 random(0x5EED0103u);
    const unsigned char edges[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF};
    size_t completed = 0;
    for (int round = 0; round < 1000; ++round) {
        MemoryVolume volume(1 << 20);
        PutMutationSeed(volume, seed);
        std::vector<uint64_t> areas = {kSeedFirstRunLcn * 4096, kSeedSecondRunLcn * 4096};
        const int mutations = 1 + static_cast<int>(random() % 12);
        for (int i = 0; i < mutations; ++i) {
            const uint64_t area = areas[random() % areas.size()];
            // Headers and attribute headers are where the counts are: weight the first bytes of records.
            const uint64_t record = random() % (area == areas[0] ? 8 : 4);
            const uint64_t within = random() % 4 == 0 ? random() % 1024 : random() % 160;
            const unsigned char value = random() % 2 == 0 ? edges[random() % 6] : static_cast<unsigned char>(random());
            if (random() % 4 == 0) {
                // Record 0's $DATA header and mapping pairs (from 0x108 to 0x12F): the run list.
                volume.bytes()[areas[0] + 0x100 + random() % 0x30] = value;
            } else {
                volume.bytes()[area + record * 1024 + within] = value;
            }
        }
        NTFS_VOLUME_DATA_BUFFER data = volume.VolumeData(kSeedFirstRunLcn, static_cast<int64_t>(random() % (1 << 16)));
        g_largest = 0;
        g_watching = true;
        std::vector<MftFile> files;
        const MftReadResult result =
            EnumerateMftRecordsResult(data, volume.Reader(), nullptr, {}, [&](MftFile&& file) {
                files.push_back(std::move(file));
                return true;
            });
        g_watching = false;
        ASSERT_TRUE(result == MftReadResult::Complete || result == MftReadResult::Failed) << round;
        ASSERT_LE(g_largest.load(), kChunkBytes) << round;
        ASSERT_LE(files.size(), 12u) << round;
        for (const MftFile& file : files) {
            ASSERT_FALSE(file.name.empty()) << round;
            ASSERT_LE(file.name.size(), 255u) << round;
            ASSERT_LE(file.links.size(), 64u) << round;
        }
        if (result == MftReadResult::Complete) ++completed;
    }
    // Most mutations leave some record readable: the pass looked at parsing, not only at refusals.
    EXPECT_GT(completed, 500u);
}

TEST(MftMutation, MutatedRunListsDecodeOrFail) {
    std::mt19937 random(0x5EED0104u);
    const Bytes seed = MutationSeedRuns();
    size_t decoded = 0;
    for (int round = 0; round < 20000; ++round) {
        Bytes pairs = seed;
        if (random() % 5 == 0) pairs.resize(random() % (pairs.size() + 1));
        const int mutations = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < mutations && !pairs.empty(); ++i) pairs[random() % pairs.size()] = static_cast<unsigned char>(random());
        std::vector<MftExtent> extents;
        g_largest = 0;
        g_watching = true;
        const bool ok = DecodeDataRuns(pairs.data(), pairs.size(), extents);
        g_watching = false;
        // Every extent costs at least two bytes of mapping pairs.
        ASSERT_LE(extents.size(), pairs.size() / 2) << round;
        ASSERT_LE(g_largest.load(), (pairs.size() / 2 + 1) * sizeof(MftExtent) * 2) << round;
        for (const MftExtent& extent : extents) {
            ASSERT_GE(extent.lcn, 0) << round;
            ASSERT_NE(extent.clusters, 0u) << round;
        }
        if (ok) ++decoded;
    }
    EXPECT_GT(decoded, 0u);
}

}  // namespace
}  // namespace quorl::index
