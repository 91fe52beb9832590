#pragma once

// The newest published changes of the index, in memory only, for the index feed's followers:
// records packed one after another into byte blocks of at least 64 KiB, oldest block first, so
// that holding 100000 of them costs no allocation per record and finding where a follower
// continues is a binary search over the blocks.

#include <cstdint>
#include <deque>
#include <vector>

#include "index/engine/change_record.h"

namespace quorl::index {

inline constexpr uint64_t kChangeJournalCapacity = 100000;
inline constexpr size_t kChangeJournalBlockBytes = 65536;

class ChangeJournal {
public:
    struct Block {
        std::vector<uint8_t> bytes;  // reserved once; records are written within that room
        uint64_t first_live = 0;     // byte offset of the oldest record still held
        uint64_t last_sequence = 0;  // sequence of the newest record in the block
    };

    // Stores the record under the sequence; throws std::length_error "change feed path too long"
    // for a text over 0xFFFFFFFF units and std::bad_alloc when memory runs out, storing nothing in
    // either case. Drops the oldest record when more than `capacity` are held. Nothing at all
    // happens with capacity 0.
    void Append(const ChangeRecord& record, uint64_t sequence);
    // Appends to `out`, in journal order, at most `max` records whose seq is greater than `since`.
    void CollectSince(uint64_t since, uint64_t max, std::vector<ChangeRecord>& out) const;
    // Forgets every record and frees the blocks.
    void Clear() noexcept;

    // The seq of the oldest record held; 0 when empty.
    uint64_t OldestSequence() const noexcept;

    uint64_t capacity = kChangeJournalCapacity;
    uint64_t count = 0;
    std::deque<Block> blocks;

private:
    void DropOldest() noexcept;
};

}  // namespace quorl::index
