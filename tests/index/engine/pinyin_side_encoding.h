#pragma once

// Side-file bytes made by a test itself, apart from the engine's writer and any file API.

#include <cstdint>
#include <string>
#include <vector>

#include "index/engine/pinyin_side_format.h"

namespace quorl::index::test {

// A side file made by the test itself: the header, the lists as given (in any order) and the
// checksum over them, so that a damaged list can carry a correct checksum.
inline std::string EncodePinyinSideFile(const PinyinSideHeader& header, const std::vector<int32_t>& candidates,
                                        const PinyinBucketLists& buckets) {
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    uint64_t checksum = kPinyinChecksumStart;
    const auto append = [&](const std::vector<int32_t>& list) {
        const auto count = static_cast<uint32_t>(list.size());
        bytes.append(reinterpret_cast<const char*>(&count), sizeof count);
        checksum = (checksum ^ count) * kPinyinChecksumPrime;
        for (const int32_t id : list) {
            bytes.append(reinterpret_cast<const char*>(&id), sizeof id);
            checksum = (checksum ^ static_cast<uint32_t>(id)) * kPinyinChecksumPrime;
        }
    };
    append(candidates);
    for (const auto& bucket : buckets) append(bucket);
    bytes.append(reinterpret_cast<const char*>(&checksum), sizeof checksum);
    return bytes;
}

}  // namespace quorl::index::test
