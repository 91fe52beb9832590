/*
 * Checks and decodes the side file's bytes from any byte source. ReadPinyinSideFile goes strictly
 * forward, from header through candidates and buckets to the checksum, and stops at the first
 * mismatch; the checksum runs through all the lists, so their order matters.
 */
#include "index/engine/pinyin_side_format.h"

#include <cstring>

namespace quorl::index {

bool IsZeroHeader(const PinyinSideHeader& header) noexcept {
    static const PinyinSideHeader zero{};
    // Comparing raw bytes works because the struct is packed and has no padding.
    return std::memcmp(&header, &zero, sizeof header) == 0;
}

bool PinyinMemorySource::Read(void* out, size_t bytes) noexcept {
    // Subtracting cannot wrap, as at_ never passes the size, while at_ + bytes could overflow.
    if (bytes > bytes_.size() - at_) return false;
    if (bytes != 0) std::memcpy(out, bytes_.data() + at_, bytes);
    at_ += bytes;
    return true;
}

void MixPinyinChecksum(uint64_t& checksum, const std::vector<int32_t>& list) noexcept {
    // Mixing in the count keeps list borders in the sum: {1},{2} feeds different values than
    // {1,2},{}.
    checksum = (checksum ^ static_cast<uint64_t>(list.size())) * kPinyinChecksumPrime;
    for (const int32_t id : list) checksum = (checksum ^ static_cast<uint32_t>(id)) * kPinyinChecksumPrime;
}

bool ReadPinyinList(PinyinByteSource& source, const PinyinSideHeader& header, uint64_t& checksum,
                    std::vector<int32_t>& list, uint64_t most) {
    list.clear();
    uint32_t count = 0;
    if (!source.Read(&count, sizeof count)) return false;
    // The count is checked against what the file still holds before any room is made for it.
    if (count > header.node_count || count > most || count > source.Remaining() / sizeof(uint32_t)) return false;
    list.resize(count);
    if (count > 0 && !source.Read(list.data(), size_t{count} * sizeof(uint32_t))) return false;
    MixPinyinChecksum(checksum, list);
    int64_t previous = -1;
    for (const int32_t id : list) {
        // Starting from -1 rejects negative ids, and the strict comparison rejects duplicates: 3,
        // 3 fails at the second 3.
        if (id <= previous || static_cast<uint64_t>(id) >= header.node_count) return false;
        previous = id;
    }
    return true;
}

bool ReadPinyinSideFile(PinyinByteSource& source, const PinyinSideHeader& expected,
                        std::vector<int32_t>& candidates, PinyinBucketLists& buckets) {
    PinyinSideHeader header;
    if (!source.Read(&header, sizeof header) || std::memcmp(&header, &expected, sizeof header) != 0) return false;
    uint64_t checksum = kPinyinChecksumStart;
    if (!ReadPinyinList(source, expected, checksum, candidates)) return false;
    for (auto& bucket : buckets) {
        // No bucket may be longer than the candidate list, so the candidates have to be read
        // first.
        if (!ReadPinyinList(source, expected, checksum, bucket, candidates.size())) return false;
    }
    uint64_t stored = 0;
    if (!source.Read(&stored, sizeof stored) || stored != checksum) return false;
    return source.AtEnd();
}

}  // namespace quorl::index
