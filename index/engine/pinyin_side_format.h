#pragma once

// The bytes of the pinyin side file and the checks that read them, apart from any file API: an
// 80-byte header that binds the file to one base file, then the candidate list and the 676
// letter-pair lists, each a u32 count and that many u32 ids, and a 64-bit checksum over the lists.
// The loader feeds them from the file; anything else that holds the bytes can feed them too.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "index/engine/pinyin_bigrams.h"

namespace quorl::index {

inline constexpr char kPinyinSideMagic[8] = {'Q', 'U', 'O', 'R', 'L', 'P', 'Y', '1'};
inline constexpr uint64_t kPinyinChecksumStart = 0xCBF29CE484222325ull;
inline constexpr uint64_t kPinyinChecksumPrime = 0x100000001B3ull;

using PinyinBucketLists = std::array<std::vector<int32_t>, kPinyinBucketCount>;

#pragma pack(push, 1)
struct PinyinSideHeader {
    char magic[8] = {};
    uint32_t major = 0;  // 1
    uint32_t minor = 0;  // 2
    uint64_t built = 0;
    uint64_t node_count = 0;
    uint64_t name_units = 0;
    uint64_t volume_serial = 0;
    uint64_t file_index = 0;
    uint64_t file_size = 0;
    uint64_t last_write = 0;
    uint64_t layout = 0;  // 2
};
#pragma pack(pop)
static_assert(sizeof(PinyinSideHeader) == 80);

bool IsZeroHeader(const PinyinSideHeader& header) noexcept;

// The side file's bytes in order, with a count of those still ahead, so that no count read from
// the file can make the reader allocate more than the file holds.
class PinyinByteSource {
public:
    virtual bool Read(void* out, size_t bytes) noexcept = 0;
    virtual uint64_t Remaining() const noexcept = 0;
    // Whether a read finds the end of the bytes.
    virtual bool AtEnd() noexcept = 0;

protected:
    ~PinyinByteSource() = default;
};

// Bytes held in memory.
class PinyinMemorySource final : public PinyinByteSource {
public:
    explicit PinyinMemorySource(std::span<const uint8_t> bytes) noexcept : bytes_(bytes) {}
    bool Read(void* out, size_t bytes) noexcept override;
    uint64_t Remaining() const noexcept override { return bytes_.size() - at_; }
    bool AtEnd() noexcept override { return at_ == bytes_.size(); }

private:
    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
};

// Adds a list (its count, then each id) to the checksum.
void MixPinyinChecksum(uint64_t& checksum, const std::vector<int32_t>& list) noexcept;

// One list: fails on a short read, a count above the header's node count, above `most` or above
// what the source still holds, or ids that are not strictly increasing from 0 up and below the node
// count. The list is mixed into the checksum as read.
bool ReadPinyinList(PinyinByteSource& source, const PinyinSideHeader& header, uint64_t& checksum,
                    std::vector<int32_t>& list, uint64_t most = UINT64_MAX);

// The whole file: a header equal to `expected`, the lists, the checksum and nothing after it.
// False on any difference or damage, and then the lists hold nothing of use.
bool ReadPinyinSideFile(PinyinByteSource& source, const PinyinSideHeader& expected,
                        std::vector<int32_t>& candidates, PinyinBucketLists& buckets);

}  // namespace quorl::index
