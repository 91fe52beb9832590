/*
 * Holds matched ids as a list or a bitmap. Reset picks the form and must run before Add, since a
 * fresh set has universe 0 and takes no id.
 */
#include "index/engine/match_set.h"

namespace quorl::index {

void MatchSet::Reset(int32_t new_universe) {
    universe = new_universe > 0 ? new_universe : 0;
    count = 0;
    bitmap = universe > kMatchSetListLimit;
    ids.clear();
    bits.clear();
    if (bitmap) {
        // Rounds up to whole words: 65536 ids take 1024 words, 65537 take 1025.
        bits.assign((static_cast<size_t>(universe) + 63) / 64, 0);
        ids.shrink_to_fit();
    } else {
        bits.shrink_to_fit();
        ids.reserve(64);
    }
}

void MatchSet::Add(int32_t id) {
    if (id < 0 || id >= universe) return;
    if (bitmap) {
        uint64_t& word = bits[static_cast<size_t>(id) / 64];
        const uint64_t mask = uint64_t{1} << (static_cast<uint32_t>(id) % 64);
        if ((word & mask) != 0) return;
        word |= mask;
        ++count;
        return;
    }
    ids.push_back(id);
    ++count;
}

std::vector<int32_t> MatchSet::ToVector() const {
    std::vector<int32_t> members;
    members.reserve(static_cast<size_t>(count));
    ForEach([&](int32_t id) {
        members.push_back(id);
        return true;
    });
    return members;
}

}  // namespace quorl::index
