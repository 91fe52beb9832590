/*
 * Turns the bytes of an archive into a list of entries, or into a gtest failure naming the first
 * field that differs. ReadArchive loads the file and passes it to ParseArchive, which reads
 * integers through ArchiveBytes. The end record comes first because it gives the entry count and
 * the directory's place. One cursor then walks the local headers and the central directory, whose
 * records are compared with the entries gathered on the first walk. A failed parse can leave the
 * entries read so far in the output vector.
 */
#pragma once

// Reads back an archive made by the diagnostics ZIP writer: a strict parser of the stored layout
// that the writer promises, shared by the tests of the writer and the end-to-end test of the
// export.

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quorl::test {

// A table-driven CRC-32, deliberately not the writer's bitwise loop, so one cannot hide the
// other's mistake.
inline uint32_t TableCrc32(const std::string& bytes) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            // Reflected form, lowest bit first: index 128 shifts down to 1 in seven steps, and the
            // eighth gives 0xEDB88320.
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // The starting value and the final inversion cancel out for empty input, so an empty file must
    // carry CRC 0.
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// One stored file: its name, its header fields and its bytes.
struct ParsedEntry {
    std::string name;
    uint32_t crc32 = 0;
    uint32_t size = 0;
    // Position of the local header from the start of the archive, compared later with the offset
    // in the central directory.
    uint32_t offset = 0;
    std::string data;
};

// Little-endian fields of an archive held in memory.
class ArchiveBytes {
public:
    explicit ArchiveBytes(const std::string& bytes) : bytes_(bytes) {}
    // Subtracting instead of adding pos and n keeps a huge n from wrapping round: with 120 bytes,
    // pos 100 and n 30, the test is 30 <= 20 and fails.
    bool Has(size_t pos, size_t n) const { return pos <= bytes_.size() && n <= bytes_.size() - pos; }
    // Does no bounds check, so callers establish the range first. The casts stop bytes from 0x80
    // up being sign-extended.
    uint32_t U16(size_t pos) const {
        return static_cast<unsigned char>(bytes_[pos]) | static_cast<unsigned char>(bytes_[pos + 1]) << 8;
    }
    uint32_t U32(size_t pos) const { return U16(pos) | U16(pos + 2) << 16; }

private:
    // Only a reference, so the string must outlive this object.
    const std::string& bytes_;
};

// Returns from the enclosing function on a mismatch, so it fits only functions returning
// AssertionResult. The what argument is left without parentheses so that it can be a chain of <<
// operands. A mismatch evaluates both values again, so they must have no side effects.
#define ZIP_EXPECT_FIELD(actual, expected, what)                                                          \
    do {                                                                                                \
        if ((actual) != (expected))                                                                     \
            return ::testing::AssertionFailure() << what << ": got 0x" << std::hex << (actual)          \
                                                 << ", want 0x" << (expected) << std::dec;              \
    } while (0)

// Parses the whole archive strictly against the stored layout: local headers back to back from
// offset 0, then the central directory right after the last file's data, then the end record
// as the last 22 bytes. Every fixed field is checked, and every entry's CRC recomputed.
inline ::testing::AssertionResult ParseArchive(const std::string& zip, std::vector<ParsedEntry>& entries) {
    entries.clear();
    const ArchiveBytes r(zip);
    // An end record without a comment takes 22 bytes; this check keeps the subtraction and the
    // reads below in range.
    if (zip.size() < 22) return ::testing::AssertionFailure() << "archive of " << zip.size() << " bytes";
    const size_t eocd = zip.size() - 22;
    ZIP_EXPECT_FIELD(r.U32(eocd), 0x06054B50u, "end record signature");
    ZIP_EXPECT_FIELD(r.U16(eocd + 4), 0u, "number of this disk");
    ZIP_EXPECT_FIELD(r.U16(eocd + 6), 0u, "central directory disk");
    const uint32_t count = r.U16(eocd + 8);
    ZIP_EXPECT_FIELD(r.U16(eocd + 10), count, "total entries");
    const uint32_t cd_size = r.U32(eocd + 12);
    const uint32_t cd_start = r.U32(eocd + 16);
    ZIP_EXPECT_FIELD(r.U16(eocd + 20), 0u, "comment length");
    // Added in 64 bits so that large values cannot wrap to a match. One 5-byte file named a.txt
    // gives start 30 + 5 + 5 = 40, size 46 + 5 = 51 and end record at 91.
    ZIP_EXPECT_FIELD(static_cast<uint64_t>(cd_start) + cd_size, static_cast<uint64_t>(eocd),
                     "central directory end");

    size_t pos = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (!r.Has(pos, 30)) return ::testing::AssertionFailure() << "local header " << i << " truncated";
        ParsedEntry e;
        e.offset = static_cast<uint32_t>(pos);
        ZIP_EXPECT_FIELD(r.U32(pos), 0x04034B50u, "local signature of entry " << i);
        ZIP_EXPECT_FIELD(r.U16(pos + 4), 20u, "local version needed of entry " << i);
        // Bit 11 marks the name as UTF-8. Bit 3 must be clear, so the CRC and sizes stand in this
        // header and not after the data.
        ZIP_EXPECT_FIELD(r.U16(pos + 6), 0x0800u, "local flags of entry " << i);
        ZIP_EXPECT_FIELD(r.U16(pos + 8), 0u, "local method of entry " << i);
        ZIP_EXPECT_FIELD(r.U16(pos + 10), 0u, "local time of entry " << i);
        // Day 1 plus month 1 shifted left by 5 gives 0x21, which is 1 January 1980.
        ZIP_EXPECT_FIELD(r.U16(pos + 12), 0x0021u, "local date of entry " << i);
        e.crc32 = r.U32(pos + 14);
        e.size = r.U32(pos + 18);
        ZIP_EXPECT_FIELD(r.U32(pos + 22), e.size, "local uncompressed size of entry " << i);
        const uint32_t name_length = r.U16(pos + 26);
        ZIP_EXPECT_FIELD(r.U16(pos + 28), 0u, "local extra length of entry " << i);
        // Must come before the substr calls, which would silently shorten data that runs past the
        // end.
        if (!r.Has(pos + 30, static_cast<size_t>(name_length) + e.size))
            return ::testing::AssertionFailure() << "entry " << i << " runs past the archive";
        e.name = zip.substr(pos + 30, name_length);
        e.data = zip.substr(pos + 30 + name_length, e.size);
        ZIP_EXPECT_FIELD(TableCrc32(e.data), e.crc32, "CRC-32 of " << e.name);
        pos += 30 + name_length + e.size;
        entries.push_back(std::move(e));
    }
    // Rejects a gap or overlap before the directory. With no entries pos is still 0, so only a
    // bare 22-byte end record passes.
    ZIP_EXPECT_FIELD(pos, static_cast<size_t>(cd_start), "central directory start");

    // Pairing by index also requires the directory to list the files in the same order as their
    // local headers.
    for (uint32_t i = 0; i < count; ++i) {
        const ParsedEntry& e = entries[i];
        if (!r.Has(pos, 46)) return ::testing::AssertionFailure() << "central header " << i << " truncated";
        ZIP_EXPECT_FIELD(r.U32(pos), 0x02014B50u, "central signature of " << e.name);
        ZIP_EXPECT_FIELD(r.U16(pos + 4), 20u, "version made by of " << e.name);
        ZIP_EXPECT_FIELD(r.U16(pos + 6), 20u, "central version needed of " << e.name);
        ZIP_EXPECT_FIELD(r.U16(pos + 8), 0x0800u, "central flags of " << e.name);
        ZIP_EXPECT_FIELD(r.U16(pos + 10), 0u, "central method of " << e.name);
        ZIP_EXPECT_FIELD(r.U16(pos + 12), 0u, "central time of " << e.name);
        ZIP_EXPECT_FIELD(r.U16(pos + 14), 0x0021u, "central date of " << e.name);
        ZIP_EXPECT_FIELD(r.U32(pos + 16), e.crc32, "central CRC-32 of " << e.name);
        ZIP_EXPECT_FIELD(r.U32(pos + 20), e.size, "central compressed size of " << e.name);
        ZIP_EXPECT_FIELD(r.U32(pos + 24), e.size, "central uncompressed size of " << e.name);
        const uint32_t name_length = r.U16(pos + 28);
        ZIP_EXPECT_FIELD(name_length, static_cast<uint32_t>(e.name.size()), "central name length of " << e.name);
        ZIP_EXPECT_FIELD(r.U16(pos + 30), 0u, "central extra length of " << e.name);
        ZIP_EXPECT_FIELD(r.U16(pos + 32), 0u, "comment length of " << e.name);
        ZIP_EXPECT_FIELD(r.U16(pos + 34), 0u, "disk number start of " << e.name);
        ZIP_EXPECT_FIELD(r.U16(pos + 36), 0u, "internal attributes of " << e.name);
        ZIP_EXPECT_FIELD(r.U32(pos + 38), 0u, "external attributes of " << e.name);
        ZIP_EXPECT_FIELD(r.U32(pos + 42), e.offset, "local header offset of " << e.name);
        if (!r.Has(pos + 46, name_length) || zip.compare(pos + 46, name_length, e.name) != 0)
            return ::testing::AssertionFailure() << "central name of entry " << i << " differs from " << e.name;
        pos += 46 + name_length;
    }
    // Together with the earlier end check, this proves the directory size field equals the bytes
    // walked.
    ZIP_EXPECT_FIELD(pos, static_cast<size_t>(eocd), "end record position");
    return ::testing::AssertionSuccess();
}

// If the file cannot be read, entries keeps its old contents, since clearing happens in
// ParseArchive.
inline ::testing::AssertionResult ReadArchive(const std::wstring& path, std::vector<ParsedEntry>& entries) {
    std::string zip;
    if (!ReadBytes(path, zip)) return ::testing::AssertionFailure() << "archive unreadable";
    return ParseArchive(zip, entries);
}

}  // namespace quorl::test

#undef ZIP_EXPECT_FIELD
