// The pinyin side file's input: a side file of seeded lists, mutated, then loaded. On Windows (and
// Wine) the bytes go through a file and LoadPinyinSideFile; natively through the same parse over
// memory.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "index/engine/pinyin_side_format.h"
#include "tests/index/engine/fuzz/fuzz_harness.h"
#include "tests/index/engine/fuzz/fuzz_mutate.h"
#include "tests/index/engine/fuzz/fuzz_seed_file.h"
#include "tests/index/engine/pinyin_side_encoding.h"

#ifdef _WIN32
#include "index/engine/pinyin_side_file.h"
#include "tests/support/temp_dir.h"
#endif

namespace quorl::index::fuzz {

namespace {

// Builds one side file from seeded lists, then in each round mutates a copy and loads it with the
// header it was written under. Prepare makes the header, the lists, the encoded bytes and the
// offsets of the count words in that order, since each step needs the ones before; Round changes
// only its own copy. The loader has to accept the bytes as written and give back the same lists,
// refuse any other bytes, and take no more memory than the file's size accounts for.
constexpr uint64_t kSeedNodes = 4000;
// Allocations that do not depend on the file: the path and the file's handle.
constexpr size_t kFixedAllocationBytes = 1 << 16;

// Serves both as the expected lists and as the place the loader fills, so the two can be compared
// member by member.
struct SideLists {
    std::vector<int32_t> candidates;
    PinyinBucketLists buckets;
};

class PinyinTarget final : public FuzzTarget {
public:
    bool Prepare(const FuzzOptions& options, std::string& error) override {
        std::memcpy(header_.magic, kPinyinSideMagic, sizeof header_.magic);
        header_.major = 1;
        header_.minor = 2;
        header_.built = 99;
        header_.node_count = kSeedNodes;
        header_.name_units = kSeedNodes * 6;
        header_.volume_serial = 0x1234;
        header_.file_index = 0x56;
        header_.file_size = 1 << 20;
        header_.last_write = 0x01D0000000000000ull;
        header_.layout = 2;
        // About a third of the nodes read as pinyin; each letter pair holds a few of them.
        std::mt19937_64 random(56);
        // The generator starts from a fixed number and Below takes a plain remainder, so each run
        // makes the same lists; the seed-file comparison depends on that. Ids are added in
        // ascending order without repeats.
        for (int32_t id = 0; id < static_cast<int32_t>(kSeedNodes); ++id) {
            if (Below(random, 3) == 0) good_.candidates.push_back(id);
        }
        for (auto& bucket : good_.buckets) {
            // Draws from the candidates alone, so a bucket is an ascending subset of them: at 1 in
            // 40, about 33 out of some 1333.
            for (const int32_t id : good_.candidates) {
                if (Below(random, 40) == 0) bucket.push_back(id);
            }
        }
        good_bytes_ = test::EncodePinyinSideFile(header_, good_.candidates, good_.buckets);
        // The count words, where a large or small value tests the checks before any room is made.
        size_t at = sizeof header_;
        // Follows the encoder's layout: a four-byte count, then four bytes for each id. A list of
        // 10 ids puts the next count 44 bytes further on, and an empty bucket still takes its
        // four. A change to the format must be repeated here.
        count_offsets_.push_back(at);
        at += 4 + 4 * good_.candidates.size();
        for (const auto& bucket : good_.buckets) {
            count_offsets_.push_back(at);
            at += 4 + 4 * bucket.size();
        }
        if (!options.seed_file.empty()) {
            std::string given;
            if (!ReadSeedFile(options.seed_file, given, error)) return false;
            if (given != good_bytes_) {
                error = "the seed file differs from the seed this program makes";
                return false;
            }
        }
        return true;
    }

    std::string SeedBytes() const override { return good_bytes_; }

    std::string Round(std::mt19937_64& random, bool& accepted) override {
        std::string bytes = good_bytes_;
        // Reshape can cut the file to nothing, and then no position is left to edit.
        for (uint64_t edits = 1 + Below(random, 3); edits > 0 && !bytes.empty(); --edits) {
            switch (Below(random, 4)) {
                case 0: MutateAt(bytes, Below(random, bytes.size()), random); break;
                // A position drawn from the whole file seldom falls in the header, so this case
                // aims there, within what an earlier cut has left.
                case 1: MutateAt(bytes, Below(random, std::min(sizeof header_, bytes.size())), random); break;
                case 2: {
                    const size_t at = count_offsets_[Below(random, count_offsets_.size())];
                    if (bytes.size() < at + 4) break;  // cut short by an earlier edit
                    // A quarter of the size is the number of ids that would fill the file, so the
                    // edge values lie around the largest plausible count.
                    uint32_t value = static_cast<uint32_t>(EdgeValue(random, bytes.size() / 4));
                    if (Below(random, 2) == 0) {
                        std::memcpy(&value, bytes.data() + at, sizeof value);
                        // Adding ~0u subtracts one modulo 2^32: a count of 33 becomes 34 or 32,
                        // and 0 can become 4294967295.
                        value += Below(random, 2) == 0 ? 1 : ~0u;
                    }
                    std::memcpy(bytes.data() + at, &value, sizeof value);
                    break;
                }
                default: Reshape(bytes, random); break;
            }
        }
        SideLists lists;
        size_t largest = 0;
        {
            AllocationWatch watch;
            accepted = Load(bytes, lists);
            largest = watch.Largest();
        }
        if (largest > bytes.size() + kFixedAllocationBytes) {
            return "an allocation of " + std::to_string(largest) + " bytes";
        }
        // Capacity is summed rather than size, and after refused loads too, so room reserved on
        // the word of a false count shows up. An id takes four bytes in the file, so 1000 bytes
        // justify room for 250 at most.
        size_t room = lists.candidates.capacity();
        for (const auto& bucket : lists.buckets) room += bucket.capacity();
        if (room * sizeof(int32_t) > bytes.size()) {
            return "room for " + std::to_string(room) + " ids from a file of " + std::to_string(bytes.size()) +
                   " bytes";
        }
        // An edit can write the value that was already there, so an unchanged file is possible and
        // has to load.
        const bool same = bytes == good_bytes_;
        if (same && !accepted) return "the file as written was refused";
        // A file that is still well formed, with one id altered for instance, must be refused as
        // well.
        if (!same && accepted) return "a changed file was loaded";
        if (accepted && (lists.candidates != good_.candidates || lists.buckets != good_.buckets)) {
            return "the loaded lists differ from the written ones";
        }
        return {};
    }

private:
#ifdef _WIN32
    bool Load(const std::string& bytes, SideLists& lists) {
        if (!quorl::test::WriteBytes(path_, bytes)) return false;
        return LoadPinyinSideFile(path_, header_, lists.candidates, lists.buckets);
    }

    quorl::test::TempDir dir_;
    std::wstring path_ = dir_.Child(L"mutated.pinyin-v2");
#else
    bool Load(const std::string& bytes, SideLists& lists) {
        // An exact buffer, so that the sanitizer sees any read past the bytes.
        const std::vector<uint8_t> view(bytes.begin(), bytes.end());
        PinyinMemorySource source(view);
        return ReadPinyinSideFile(source, header_, lists.candidates, lists.buckets);
    }
#endif

    PinyinSideHeader header_;
    SideLists good_;
    std::string good_bytes_;
    // Positions in good_bytes_. Once Reshape has moved bytes in a round's copy, they may point at
    // ids instead of counts.
    std::vector<size_t> count_offsets_;
};

// The target is made only when RunFuzz calls the lambda, so a pass over another input builds none
// of these lists.
const FuzzRegistration kPinyin("pinyin", "a pinyin side file, loaded",
                               [] { return std::unique_ptr<FuzzTarget>(std::make_unique<PinyinTarget>()); });

}  // namespace

}  // namespace quorl::index::fuzz
