#pragma once

// The pinyin side index saved next to the base file, so that a restart with the same base loads
// the lists instead of computing them. The file is bound to one base file by an 80-byte header
// (the base's build stamp and sizes, and the identity, size and time of the file itself); then
// the candidate list and the 676 letter-pair lists, each a u32 count and that many u32 ids, and
// a 64-bit checksum over the lists.

#include <windows.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "index/engine/pinyin_bigrams.h"

namespace quorl::index {

inline constexpr char kPinyinSideMagic[8] = {'Q', 'U', 'O', 'R', 'L', 'P', 'Y', '1'};
inline constexpr wchar_t kPinyinSideSuffix[] = L".pinyin-v2";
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

// The header for a base file and its snapshot's stamp and sizes; all zero when the file's
// information cannot be read, which keeps the side file unused.
PinyinSideHeader ComputePinyinSideHeader(HANDLE base_file, uint64_t built, uint64_t node_count, uint64_t name_units);

// The side file's name: the base file's final path with ".pinyin-v2" appended; empty when the
// final path cannot be had.
std::wstring PinyinSidePath(HANDLE base_file);

// Reads from a file through a count of the bytes still ahead, so that no count read from the
// file can make the reader allocate more than the file holds.
class PinyinReadStream {
public:
    PinyinReadStream(HANDLE file, uint64_t size) noexcept : file_(file), remaining_(size) {}
    bool Read(void* out, size_t bytes) noexcept;
    uint64_t Remaining() const noexcept { return remaining_; }
    // Whether a read finds the end of the file (also when it grew since its size was taken).
    bool AtEnd() noexcept;

private:
    HANDLE file_;
    uint64_t remaining_;
};

// Buffers whole lists into large writes; a failed write sticks.
class PinyinWriteStream {
public:
    explicit PinyinWriteStream(HANDLE file) noexcept : file_(file) {}
    void Write(const void* data, size_t bytes);
    bool Flush() noexcept;
    bool Failed() const noexcept { return failed_; }

private:
    void WriteDirect(const uint8_t* data, size_t bytes) noexcept;

    HANDLE file_;
    std::vector<uint8_t> buffer_;
    bool failed_ = false;
};

// Adds a list (its count, then each id) to the checksum.
void MixPinyinChecksum(uint64_t& checksum, const std::vector<int32_t>& list) noexcept;

// One list: fails on a short read, a count above the header's node count, above `most` or above
// what the file still holds, or ids that are not strictly increasing from 0 up and below the node
// count. The list is mixed into the checksum as read.
bool ReadPinyinList(PinyinReadStream& stream, const PinyinSideHeader& header, uint64_t& checksum,
                    std::vector<int32_t>& list, uint64_t most = UINT64_MAX);
void WritePinyinList(uint64_t& checksum, PinyinWriteStream& stream, const std::vector<int32_t>& list);

// Loads a side file whose header equals the expected one; false on any difference, damage or
// extra byte, and then the lists hold nothing of use.
bool LoadPinyinSideFile(const std::wstring& path, const PinyinSideHeader& expected, std::vector<int32_t>& candidates,
                        PinyinBucketLists& buckets);

// Writes the side file through a temporary file moved over it; false when nothing was written
// (an empty name, a header without magic) or a write or the move failed, which leaves no
// temporary file behind.
bool WritePinyinSideFile(const std::wstring& path, const PinyinSideHeader& header,
                         const std::vector<int32_t>& candidates, const PinyinBucketLists& buckets);

}  // namespace quorl::index
