// The change feed's inputs: a feed file of the current layout ("QCH3") or of the older one ("QCH2"),
// mutated, then loaded through a file with ChangeFeed::LoadFeedFile. A file is either taken, with
// no more entries and text than its bytes hold, or refused with a gap opened now.

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "index/engine/change_feed.h"
#include "tests/index/engine/feed_file_builder.h"
#include "tests/index/engine/fuzz/fuzz_harness.h"
#include "tests/index/engine/fuzz/fuzz_mutate.h"
#include "tests/index/engine/fuzz/fuzz_seed_file.h"
#include "tests/support/temp_dir.h"

namespace quorl::index::fuzz {

namespace {

constexpr wchar_t kFuzzFeedSid[] = L"S-1-5-21-7";
constexpr uint64_t kFeedFuzzNow = 1796083200;  // 2026-12-01 00:00 UTC
// Allocations that do not depend on the file: the paths, the handle, the feed's own members.
constexpr size_t kFeedFixedAllocationBytes = 1 << 16;

// Clocks that stand still, so that a round replays exactly.
class StillClocks final : public Clocks {
public:
    uint64_t GetTickCount64() const override { return 3600000; }
    uint64_t UnixTimeNow() const override { return kFeedFuzzNow; }
};

class ChangeFeedTarget final : public FuzzTarget {
public:
    explicit ChangeFeedTarget(bool old_layout) : old_layout_(old_layout) {}

    bool Prepare(const FuzzOptions& options, std::string& error) override {
        const uint64_t now = kFeedFuzzNow;
        const uint32_t count = 6;
        test::FeedFileBuilder builder = old_layout_ ? test::FeedFileBuilder::Old(count)
                                                    : test::FeedFileBuilder::Current(count, now - 500, 0, 0, 0, 1);
        // Every kind, a directory, a rename with its old path, a marker entry (skipped when read)
        // and one older than the feed keeps.
        builder.Entry(1, now - 400, 0x63000000000000AAull, 3, 1, 0, L"c:\\b\\x", L"c:\\a\\x")
            .Entry(2, now - 300, 0, 0, 0, 0, L"c:\\b\\new.txt")
            .Entry(3, now - 200, 0, 2, 0, 1, L"c:\\marked")
            .Entry(4, now - 100, 0x63000000000000BBull, 1, 0, 0, L"c:\\b\\new.txt")
            .Entry(5, now - 50, 0, 2, 1, 0, L"c:\\gone")
            .Entry(6, now - kFeedRetentionSeconds - 10, 0, 0, 0, 0, L"c:\\too old");
        good_bytes_ = builder.Bytes();
        header_bytes_ = old_layout_ ? kFeedOldHeaderBytes : kFeedHeaderBytes;
        // Where each entry starts, so that edits can aim at its counts and lengths.
        for (size_t at = header_bytes_; at + kFeedEntryFixedBytes <= good_bytes_.size();) {
            entry_offsets_.push_back(at);
            uint32_t path = 0;
            uint32_t old_path = 0;
            std::memcpy(&path, good_bytes_.data() + at + 36, 4);
            std::memcpy(&old_path, good_bytes_.data() + at + 40 + 2 * path, 4);
            at += kFeedEntryFixedBytes + 2 * (size_t{path} + old_path);
        }
        if (!options.seed_file.empty()) {
            std::string given;
            if (!ReadSeedFile(options.seed_file, given, error)) return false;
            if (given != good_bytes_) {
                error = "the seed file differs from the feed file this program writes";
                return false;
            }
        }
        UserFeed good;
        if (!Load(good_bytes_, good) || good.generation != 1) {
            error = "the feed file as written is refused";
            return false;
        }
        good_entries_ = good.entries;
        return good_entries_.size() == 4;
    }

    std::string SeedBytes() const override { return good_bytes_; }

    std::string Round(std::mt19937_64& random, bool& accepted) override {
        std::string bytes = good_bytes_;
        for (uint64_t edits = 1 + Below(random, 3); edits > 0 && !bytes.empty(); --edits) {
            switch (Below(random, 4)) {
                case 0: MutateAt(bytes, Below(random, std::min<size_t>(header_bytes_, bytes.size())), random); break;
                case 1: {
                    // A field of an entry: its sequence, time, kind, flags or one of its lengths.
                    const size_t entry = entry_offsets_[Below(random, entry_offsets_.size())];
                    const size_t fields[] = {0, 8, 16, 24, 28, 32, 36};
                    const size_t at = entry + fields[Below(random, std::size(fields))];
                    if (at < bytes.size()) MutateAt(bytes, at, random);
                    break;
                }
                case 2: MutateAt(bytes, Below(random, bytes.size()), random); break;
                default: Reshape(bytes, random); break;
            }
        }
        UserFeed feed;
        size_t largest = 0;
        {
            AllocationWatch watch;
            if (!Load(bytes, feed)) return "the mutated feed file could not be written";
            largest = watch.Largest();
        }
        // Entries grow one by one as they are read, never by a count taken from the file.
        const size_t most_entries = bytes.size() / kFeedEntryFixedBytes + 1;
        const size_t room = std::max(bytes.size(), 2 * most_entries * sizeof(ChangeRecord));
        if (largest > room + kFeedFixedAllocationBytes) return "an allocation of " + std::to_string(largest) + " bytes";

        accepted = feed.generation == 1;
        if (!accepted) {
            if (!feed.entries.empty()) return "a refused file left entries";
            if (!feed.has_gap || feed.gap_at != kFeedFuzzNow) return "a refused file opened no gap";
            return {};
        }
        size_t units = 0;
        for (const ChangeRecord& entry : feed.entries) {
            units += entry.path.size() + entry.old_path.size();
            if (static_cast<uint32_t>(entry.kind) > kLastChangeKind) return "an entry of an unknown kind";
            if (entry.marker != 0) return "a marker entry was kept";
            if (entry.time + kFeedRetentionSeconds < kFeedFuzzNow) return "an entry older than the feed keeps";
        }
        if (feed.entries.size() > kFeedMaxEntries) return "more entries than a feed holds";
        if (units * sizeof(wchar_t) > bytes.size()) return "more text than the file holds";
        if (old_layout_ && !feed.dirty) return "an old file is not rewritten";
        if (old_layout_ && feed.feed_start != 0 && !feed.has_gap) return "an old file with changes opened no gap";
        if (bytes == good_bytes_ && !SameEntries(feed.entries)) return "the written entries read back otherwise";
        return {};
    }

private:
    // Writes the bytes as the user's feed file and loads it into `feed`; false when the file
    // could not be written.
    bool Load(const std::string& bytes, UserFeed& feed) {
        if (!quorl::test::WriteBytes(path_, bytes)) return false;
        ChangeFeed changes(clocks_);
        changes.SetDirectory(dir_.Path());
        changes.LoadFeedFile(kFuzzFeedSid, feed);
        return true;
    }

    bool SameEntries(const std::vector<ChangeRecord>& entries) const {
        if (entries.size() != good_entries_.size()) return false;
        for (size_t i = 0; i < entries.size(); ++i) {
            const ChangeRecord& a = entries[i];
            const ChangeRecord& b = good_entries_[i];
            if (a.seq != b.seq || a.time != b.time || a.identity != b.identity || a.kind != b.kind ||
                a.is_directory != b.is_directory || a.path != b.path || a.old_path != b.old_path) {
                return false;
            }
        }
        return true;
    }

    bool old_layout_;
    StillClocks clocks_;
    quorl::test::TempDir dir_;
    std::wstring path_ = ChangeFeed::FeedFilePath(dir_.Path(), kFuzzFeedSid);
    std::string good_bytes_;
    size_t header_bytes_ = 0;
    std::vector<size_t> entry_offsets_;
    std::vector<ChangeRecord> good_entries_;
};

const FuzzRegistration kFeed("feed", "a change-feed file of the current layout, loaded",
                             [] { return std::unique_ptr<FuzzTarget>(std::make_unique<ChangeFeedTarget>(false)); });
const FuzzRegistration kFeedOld("feed-old", "a change-feed file of the older layout, loaded",
                                [] { return std::unique_ptr<FuzzTarget>(std::make_unique<ChangeFeedTarget>(true)); });

}  // namespace

}  // namespace quorl::index::fuzz
