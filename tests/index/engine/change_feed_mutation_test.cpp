#include <gtest/gtest.h>

#include <random>

#include "index/engine/change_feed.h"
#include "tests/index/engine/fake_volume_access.h"
#include "tests/index/engine/feed_file_builder.h"
#include "tests/support/temp_dir.h"

namespace quorl::index {
namespace {

constexpr wchar_t kMutatedSid[] = L"S-1-5-21-3";

// Damages a copy of a valid file in one of a few ways a crash, a bad disk or a hostile writer
// leave behind.
std::string MutateFeedBytes(const std::string& valid, std::mt19937& random) {
    std::string bytes = valid;
    const auto position = [&](size_t size) { return std::uniform_int_distribution<size_t>(0, size - 1)(random); };
    switch (random() % 5) {
        case 0:  // flipped bits
            for (int i = 0, n = 1 + static_cast<int>(random() % 4); i < n; ++i) {
                bytes[position(bytes.size())] ^= static_cast<char>(1u << (random() % 8));
            }
            break;
        case 1:  // cut off
            bytes.resize(position(bytes.size()));
            break;
        case 2:  // a huge length or count at a word boundary
        {
            const size_t at = position(bytes.size() / 4) * 4;
            const uint32_t huge = random() % 2 == 0 ? 0xFFFFFFFFu : 0x7FFFFFFFu;
            bytes.replace(at, std::min<size_t>(4, bytes.size() - at), reinterpret_cast<const char*>(&huge), 4);
            break;
        }
        case 3:  // bytes inserted
            bytes.insert(position(bytes.size()), std::string(1 + random() % 6, static_cast<char>(random())));
            break;
        default:  // random bytes over a stretch
            for (size_t i = position(bytes.size()), end = std::min(bytes.size(), i + 16); i < end; ++i) {
                bytes[i] = static_cast<char>(random());
            }
            break;
    }
    return bytes;
}

// Both layouts a feed file may have on disk: the current one and the older one still read.
TEST(ChangeFeedMutation, DamagedFilesAreReadOrRefusedWithAGap) {
    test::FakeVolumeAccess clocks;
    quorl::test::TempDir folder;
    const uint64_t now = clocks.UnixTimeNow();
    const auto entries = [now](test::FeedFileBuilder builder) {
        return builder.Entry(1, now - 40, 0x63000000000000AAULL, 3, 1, 0, L"c:\\b\\x", L"c:\\a\\x")
            .Entry(2, now - 30, 0, 0, 0, 0, L"c:\\b\\new.txt")
            .Entry(3, now - 20, 0, 2, 0, 1, L"c:\\marked")
            .Entry(4, now - 10, 0, 1, 0, 0, L"c:\\b\\new.txt")
            .Bytes();
    };
    struct Layout {
        const char* name;
        std::string valid;
        bool old;
    };
    const Layout layouts[] = {
        {"QCH3", entries(test::FeedFileBuilder::Current(4, now - 50, 0, 0, 0, 1)), false},
        {"QCH2", entries(test::FeedFileBuilder::Old(4)), true},
    };
    const std::wstring path = ChangeFeed::FeedFilePath(folder.Path(), kMutatedSid);
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        std::mt19937 random(20261221);
        size_t refused = 0;
        for (int round = 0; round < 300; ++round) {
            const std::string bytes = round == 0 ? layout.valid : MutateFeedBytes(layout.valid, random);
            ASSERT_TRUE(quorl::test::WriteBytes(path, bytes));
            ChangeFeed feed(clocks);
            feed.SetDirectory(folder.Path());
            UserFeed loaded;
            feed.LoadFeedFile(kMutatedSid, loaded);
            // The queries on top of whatever was loaded.
            const FeedReply read = feed.ReadChanges(kMutatedSid, L"c:\\", 0, 0, 200, -1);
            const FeedReply poll = feed.PollPaths(kMutatedSid, {L"c:\\b", L"c:\\a"}, 0);
            ASSERT_EQ(poll.path_states.size(), 2u);
            if (round == 0) {
                ASSERT_EQ(loaded.generation, 1u) << "the file as written is read";
                EXPECT_EQ(loaded.entries.size(), 3u) << "the file as written, its marker left out";
            }
            if (loaded.generation == 0) {
                // Refused: nothing of it is trusted, and readers learn that changes may be missing.
                ++refused;
                EXPECT_TRUE(loaded.entries.empty()) << round;
                EXPECT_TRUE(loaded.has_gap) << round;
                EXPECT_EQ(loaded.gap_at, now) << round;
                continue;
            }
            // Read: never more than the file counted, never more text than its bytes held.
            size_t units = 0;
            for (const ChangeRecord& entry : loaded.entries) {
                units += entry.path.size() + entry.old_path.size();
                EXPECT_LE(static_cast<uint32_t>(entry.kind), kLastChangeKind);
                EXPECT_EQ(entry.marker, 0u);
            }
            EXPECT_LE(loaded.entries.size(), 100000u) << round;
            EXPECT_LE(units * 2, bytes.size()) << round;
            EXPECT_LE(read.records.size(), loaded.entries.size()) << round;
            if (layout.old) {
                // The older layout holds no gap: one is opened from its oldest change, and the file
                // is written again in the current layout.
                EXPECT_TRUE(loaded.dirty) << round;
                EXPECT_EQ(loaded.has_gap, loaded.feed_start != 0) << round;
            }
        }
        // The damage is real: most rounds are refused.
        EXPECT_GT(refused, 150u);
    }
}

}  // namespace
}  // namespace quorl::index
