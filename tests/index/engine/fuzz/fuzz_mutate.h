#pragma once

// Byte-level mutations shared by the inputs: values at the edges of their widths, bit flips,
// words made large or small as counts and offsets might be, cuts and insertions.

#include <cstdint>
#include <cstring>
#include <random>
#include <string>

namespace quorl::index::fuzz {

inline uint64_t Below(std::mt19937_64& random, uint64_t limit) { return limit == 0 ? 0 : random() % limit; }

// A value a count, size or offset read from disk is likely to go wrong with.
inline uint64_t EdgeValue(std::mt19937_64& random, uint64_t size) {
    switch (Below(random, 12)) {
        case 0: return 0;
        case 1: return 1;
        case 2: return 0x7F;
        case 3: return 0x80;
        case 4: return 0xFF;
        case 5: return 0x7FFFFFFF;
        case 6: return 0x80000000;
        case 7: return 0xFFFFFFFF;
        case 8: return uint64_t{1} << 63;
        case 9: return ~uint64_t{0};
        case 10: return size - Below(random, 3);
        default: return size / (1 + Below(random, 64));
    }
}

// One edit at `at` (inside `bytes`): a byte, a bit, or a little-endian word of 2, 4 or 8 bytes where
// it fits.
inline void MutateAt(std::string& bytes, size_t at, std::mt19937_64& random) {
    switch (Below(random, 6)) {
        case 0: bytes[at] = static_cast<char>(random()); break;
        case 1: bytes[at] = static_cast<char>(bytes[at] ^ (1 << Below(random, 8))); break;
        case 2: bytes[at] = static_cast<char>(EdgeValue(random, bytes.size())); break;
        default: {
            const size_t widths[] = {2, 4, 8};
            const size_t width = widths[Below(random, 3)];
            if (bytes.size() - at < width) {
                bytes[at] = static_cast<char>(0xFF);
                break;
            }
            uint64_t value = EdgeValue(random, bytes.size());
            if (Below(random, 4) == 0) {
                // A nearby value: a count one off, an offset moved a little.
                std::memcpy(&value, bytes.data() + at, width);
                value += Below(random, 2) == 0 ? 1 + Below(random, 16) : ~Below(random, 16);
            }
            std::memcpy(bytes.data() + at, &value, width);
            break;
        }
    }
}

// Cuts the bytes short, puts bytes in or duplicates a stretch.
inline void Reshape(std::string& bytes, std::mt19937_64& random) {
    const size_t at = Below(random, bytes.size() + 1);
    switch (Below(random, 3)) {
        case 0: bytes.resize(at); break;
        case 1: bytes.insert(at, std::string(1 + Below(random, 8), static_cast<char>(random()))); break;
        default: {
            const size_t length = Below(random, std::min<size_t>(64, bytes.size() - at) + 1);
            bytes.insert(at, bytes.substr(at, length));
            break;
        }
    }
}

}  // namespace quorl::index::fuzz
