// Seeded damage to journal reads, handed to a volume's watcher and to the journal pass through
// the fake device: a read is taken whole when its records are whole version 2 records and refused
// with ERROR_INVALID_DATA otherwise, the pass never commits a refused read, and nothing crashes.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "common/unique_handle.h"
#include "index/engine/journal_watcher.h"
#include "index/engine/usn_record.h"
#include "tests/index/engine/fuzz/fuzz_mutate.h"
#include "tests/index/engine/journal_replies.h"
#include "tests/index/engine/usn_apply_fixture.h"
#include "tests/index/engine/usn_record_builder.h"

namespace quorl::index {
namespace {

namespace Refs = test_usn::Refs;
using test_usn::Ref;
using testing::Bytes;

constexpr uint64_t kMutationSeed = 0x05A7E1D0C0FFEEull;
constexpr uint64_t kMutationRounds = 600;
constexpr int64_t kMutationFirstUsn = 4096;
constexpr int64_t kSeedNextUsn = 8192;

template <typename T>
T MutatedField(const Bytes& bytes, size_t offset) {
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(value));
    return value;
}

// The rule a read must keep, stated here on its own: the next USN, then records one after another
// up to the end, each a version 2.0 record whose length is a multiple of 8 of at least its fixed
// part and lies inside the read, with its name inside the record.
bool ReadIsWhole(const Bytes& bytes) {
    constexpr size_t kFixed = 60;
    if (bytes.size() < 8 || bytes.size() > kJournalReadBytes) return false;
    for (size_t offset = 8; offset < bytes.size();) {
        const size_t rest = bytes.size() - offset;
        if (rest < kFixed) return false;
        const auto length = MutatedField<uint32_t>(bytes, offset);
        const auto major = MutatedField<uint16_t>(bytes, offset + 4);
        const auto minor = MutatedField<uint16_t>(bytes, offset + 6);
        const auto name_length = MutatedField<uint16_t>(bytes, offset + 56);
        const auto name_offset = MutatedField<uint16_t>(bytes, offset + 58);
        if (major != 2 || minor != 0 || length < kFixed || length > rest || length % 8 != 0) return false;
        if (name_offset < kFixed || name_offset % 2 != 0 || name_offset > length) return false;
        if (name_length % 2 != 0 || name_length > length - name_offset) return false;
        offset += length;
    }
    return true;
}

// Most edits go to the header fields of a record, which decide where everything lies.
Bytes MutateRead(const Bytes& seed, const std::vector<size_t>& record_starts, std::mt19937_64& random) {
    std::string bytes(seed.begin(), seed.end());
    if (fuzz::Below(random, 6) == 0) fuzz::Reshape(bytes, random);
    for (uint64_t edits = 1 + fuzz::Below(random, 4); edits > 0 && !bytes.empty(); --edits) {
        const size_t at = fuzz::Below(random, 3) == 0
                              ? fuzz::Below(random, bytes.size())
                              : record_starts[fuzz::Below(random, record_starts.size())] + fuzz::Below(random, 60);
        if (at < bytes.size()) fuzz::MutateAt(bytes, at, random);
    }
    return Bytes(bytes.begin(), bytes.end());
}

class UsnBufferMutation : public ::testing::Test {
protected:
    void SetUp() override {
        fx_.access.SetVolume(L'C', {});
        fx_.access.SetVolume(L'W', {});
        fx_.SetFile(L"C:\\Users\\Docs\\x.txt", Ref(70), 5);
        fx_.SetFolder(L"C:\\Users\\Docs\\New", Ref(72));
        fx_.SetFile(L"C:\\Users\\Docs\\c.txt", Refs::ATxt, 100);
        std::vector<Bytes> records = {
            fx_.Record(Ref(70), Refs::Docs, L"x.txt", USN_REASON_FILE_CREATE).Build(),
            fx_.Record(Ref(72), Refs::Docs, L"New", USN_REASON_FILE_CREATE).Directory().Build(),
            fx_.Record(Refs::ATxt, Refs::Docs, L"c.txt", USN_REASON_RENAME_NEW_NAME).Build(),
            fx_.Record(Refs::BTxt, Refs::Docs, L"b.txt", USN_REASON_FILE_DELETE).Build(),
            fx_.Record(Refs::MainCpp, Refs::App, L"main.cpp", USN_REASON_DATA_EXTEND).Build(),
        };
        size_t offset = 8;
        for (const Bytes& record : records) {
            starts_.push_back(offset);
            offset += record.size();
        }
        seed_ = testing::UsnReadBuffer(kSeedNextUsn, records);
    }
    void TearDown() override { watcher_.reset(); }

    // Hands the read to the watcher; whether it was queued (as it came) rather than refused with
    // ERROR_INVALID_DATA. An empty text when the watcher kept its rules.
    std::string WatcherTakes(const Bytes& bytes, bool& queued) {
        if (!watcher_ || watcher_->Error() != 0) {
            watcher_.reset();
            watcher_ = std::make_unique<JournalWatcher>(fx_.access, L'W', 1, 0, wake_.Get());
        }
        fx_.access.QueueJournalRead(L'W', test::ReplyOf(bytes));
        for (;;) {
            {
                std::lock_guard lock(watcher_->queue_mutex);
                if (!watcher_->queue.buffers.empty()) {
                    const std::vector<unsigned char> taken = watcher_->queue.TakeOldest();
                    queued = true;
                    return taken == bytes ? "" : "the queued read differs from the one read";
                }
                if (watcher_->error != 0) {
                    queued = false;
                    return watcher_->error == ERROR_INVALID_DATA ? "" : "refused with another error";
                }
            }
            if (WaitForSingleObject(wake_.Get(), test::kJournalStuckMs) != WAIT_OBJECT_0) {
                return "the watcher never answered";
            }
        }
    }

    // Reads the bytes directly in a pass over C:; an empty text when the pass kept its rules.
    std::string PassTakes(const Bytes& bytes, bool whole) {
        Engine::VolState& volume = fx_.Volume();
        volume.journal_id = test_usn::kJournalId;
        volume.next_usn = kMutationFirstUsn;
        fx_.access.QueueJournalRead(L'C', test::ReplyOf(bytes));
        SetLastError(0);
        const bool result = fx_.engine.ReadUsnJournal(volume);
        const uint32_t error = GetLastError();
        if (!whole) {
            if (result) return "a damaged read was taken";
            if (error != ERROR_INVALID_DATA) return "a damaged read failed with another error";
            return volume.next_usn == kMutationFirstUsn ? "" : "a damaged read moved the position";
        }
        if (result) return volume.next_usn == MutatedField<int64_t>(bytes, 0) ? "" : "the position is not the read's";
        // A whole read may still contradict the tree; then nothing is committed.
        if (volume.journal_id != 0 || error != ERROR_INVALID_DATA) return "a whole read failed";
        return volume.next_usn == kMutationFirstUsn ? "" : "a failed pass moved the position";
    }

    test_usn::UsnFixture fx_;
    common::UniqueKernelHandle wake_{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    std::unique_ptr<JournalWatcher> watcher_;
    Bytes seed_;
    std::vector<size_t> starts_;
};

TEST_F(UsnBufferMutation, EveryReadIsTakenWholeOrRefusedAndNothingCrashes) {
    ASSERT_TRUE(ReadIsWhole(seed_));
    uint64_t whole_rounds = 0;
    for (uint64_t round = 0; round < kMutationRounds; ++round) {
        SCOPED_TRACE(round);
        std::mt19937_64 random(kMutationSeed ^ (round * 0x9E3779B97F4A7C15ull));
        const Bytes bytes = MutateRead(seed_, starts_, random);
        const bool whole = ReadIsWhole(bytes);
        bool queued = false;
        ASSERT_EQ(WatcherTakes(bytes, queued), "");
        EXPECT_EQ(queued, whole);
        ASSERT_EQ(PassTakes(bytes, whole), "");
        if (whole) ++whole_rounds;
    }
    // Both outcomes must be reached for the rounds to have tried the checks and the application.
    EXPECT_GT(whole_rounds, 0u);
    EXPECT_LT(whole_rounds, kMutationRounds);
}

}  // namespace
}  // namespace quorl::index
