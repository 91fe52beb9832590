#pragma once

// The pinyin side index saved next to the base file, so that a restart with the same base loads
// the lists instead of computing them. The file is bound to one base file by its header (the
// base's build stamp and sizes, and the identity, size and time of the file itself); its bytes
// and their checks are in pinyin_side_format.h.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "index/engine/pinyin_side_format.h"

namespace quorl::index {

inline constexpr wchar_t kPinyinSideSuffix[] = L".pinyin-v2";

// The header for a base file and its snapshot's stamp and sizes; all zero when the file's
// information cannot be read, which keeps the side file unused.
PinyinSideHeader ComputePinyinSideHeader(HANDLE base_file, uint64_t built, uint64_t node_count, uint64_t name_units);

// The side file's name: the base file's final path with ".pinyin-v2" appended; empty when the
// final path cannot be had.
std::wstring PinyinSidePath(HANDLE base_file);

// Reads from a file through a count of the bytes still ahead.
class PinyinReadStream final : public PinyinByteSource {
public:
    PinyinReadStream(HANDLE file, uint64_t size) noexcept : file_(file), remaining_(size) {}
    bool Read(void* out, size_t bytes) noexcept override;
    uint64_t Remaining() const noexcept override { return remaining_; }
    // Also finds the end when the file grew since its size was taken.
    bool AtEnd() noexcept override;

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
