#pragma once

// The set of node ids a query matched. Small indexes keep a list, which costs a few ids; from
// 65536 nodes on the set is a bitmap of one bit per node, so adding never allocates and the
// members come out in ascending id order.

#include <cstdint>
#include <vector>

namespace quorl::index {

// Indexes with more nodes than this keep their matches as a bitmap.
inline constexpr int32_t kMatchSetListLimit = 65535;

struct MatchSet {
    std::vector<int32_t> ids;  // list form: members in insertion order
    std::vector<uint64_t> bits;  // bitmap form: bit (id mod 64) of word (id / 64)
    uint64_t count = 0;
    int32_t universe = 0;  // members lie in [0, universe)
    bool bitmap = false;

    // Empties the set for ids in [0, universe) and picks the form for that universe.
    void Reset(int32_t new_universe);
    // Ignores ids outside the universe. A list never receives an id twice from its callers; a
    // bitmap counts an id once however often it is added.
    void Add(int32_t id);

    // Calls `visit(id)` for every member, ascending ids for a bitmap and insertion order for a
    // list, until it returns false.
    template <typename Visit>
    void ForEach(Visit&& visit) const {
        if (!bitmap) {
            for (const int32_t id : ids) {
                if (!visit(id)) return;
            }
            return;
        }
        for (size_t word = 0; word < bits.size(); ++word) {
            uint64_t rest = bits[word];
            while (rest != 0) {
                const int bit = __builtin_ctzll(rest);
                rest &= rest - 1;
                if (!visit(static_cast<int32_t>(word * 64 + static_cast<size_t>(bit)))) return;
            }
        }
    }

    // The members in enumeration order.
    std::vector<int32_t> ToVector() const;
};

}  // namespace quorl::index
