/*
 * Packs change records into byte blocks and reads them back. Append writes a fixed head and two
 * texts at the end of the newest block, or into a fresh block when the room is too small.
 * DropOldest only moves the front block's start mark, and the block goes once nothing live is left
 * in it. Readers step from record to record by the lengths in the heads. Sequences have to be
 * appended in rising order, because CollectSince searches the blocks by them.
 */
#include "index/engine/change_journal.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace quorl::index {
namespace {

// The fixed head of a stored record; the path and the old path follow it, without terminators.
struct JournalRecordHead {
    uint64_t seq;
    uint64_t time;
    uint64_t identity;
    uint32_t kind;
    uint32_t marker;
    uint32_t is_directory;
    uint32_t path_length;
    uint32_t old_path_length;
};

// The packed head takes 44 bytes, while the struct is padded to a multiple of its eight-byte
// alignment; so the fields are copied one by one, not the struct as a whole.
constexpr size_t kJournalHeadBytes = 8 * 3 + 4 * 5;
static_assert(sizeof(JournalRecordHead) >= kJournalHeadBytes);

// Uses memcpy because a record can start at an address that is not aligned for its fields. The
// offsets have to match those in ReadJournalHead.
void WriteJournalHead(uint8_t* at, const JournalRecordHead& head) noexcept {
    std::memcpy(at, &head.seq, 8);
    std::memcpy(at + 8, &head.time, 8);
    std::memcpy(at + 16, &head.identity, 8);
    std::memcpy(at + 24, &head.kind, 4);
    std::memcpy(at + 28, &head.marker, 4);
    std::memcpy(at + 32, &head.is_directory, 4);
    std::memcpy(at + 36, &head.path_length, 4);
    std::memcpy(at + 40, &head.old_path_length, 4);
}

JournalRecordHead ReadJournalHead(const uint8_t* at) noexcept {
    JournalRecordHead head{};
    std::memcpy(&head.seq, at, 8);
    std::memcpy(&head.time, at + 8, 8);
    std::memcpy(&head.identity, at + 16, 8);
    std::memcpy(&head.kind, at + 24, 4);
    std::memcpy(&head.marker, at + 28, 4);
    std::memcpy(&head.is_directory, at + 32, 4);
    std::memcpy(&head.path_length, at + 36, 4);
    std::memcpy(&head.old_path_length, at + 40, 4);
    return head;
}

size_t JournalRecordBytes(const JournalRecordHead& head) noexcept {
    // Lengths count wchar_t units, not bytes: with 2-byte units, paths of 10 and 0 units give 44 +
    // 20 = 64 bytes.
    return kJournalHeadBytes + (static_cast<size_t>(head.path_length) + head.old_path_length) * sizeof(wchar_t);
}

}  // namespace

void ChangeJournal::Append(const ChangeRecord& record, uint64_t sequence) {
    if (capacity == 0) return;
    if (record.path.size() > 0xFFFFFFFFull || record.old_path.size() > 0xFFFFFFFFull) {
        throw std::length_error("change feed path too long");
    }
    JournalRecordHead head{};
    // The sequence passed in is what gets stored; record.seq is not used.
    head.seq = sequence;
    head.time = record.time;
    head.identity = record.identity;
    head.kind = static_cast<uint32_t>(record.kind);
    head.marker = record.marker;
    head.is_directory = record.is_directory ? 1 : 0;
    head.path_length = static_cast<uint32_t>(record.path.size());
    head.old_path_length = static_cast<uint32_t>(record.old_path.size());
    const size_t size = JournalRecordBytes(head);

    const auto write = [&](std::vector<uint8_t>& bytes) {
        // Within the reserved room, so the resize does not allocate and cannot throw.
        const size_t at = bytes.size();
        bytes.resize(at + size);
        WriteJournalHead(bytes.data() + at, head);
        uint8_t* text = bytes.data() + at + kJournalHeadBytes;
        std::memcpy(text, record.path.data(), record.path.size() * sizeof(wchar_t));
        std::memcpy(text + record.path.size() * sizeof(wchar_t), record.old_path.data(),
                    record.old_path.size() * sizeof(wchar_t));
    };

    // The room left is the reserved capacity not yet written. Blocks are moved into the deque, not
    // copied, since a copied vector need not keep its spare capacity.
    if (!blocks.empty() && blocks.back().bytes.capacity() - blocks.back().bytes.size() >= size) {
        write(blocks.back().bytes);
        blocks.back().last_sequence = sequence;
    } else {
        // The block is made whole before it joins the journal, so a failed allocation leaves the
        // journal as it was.
        Block block;
        // A record larger than kChangeJournalBlockBytes gets a block of its own size.
        block.bytes.reserve(std::max(kChangeJournalBlockBytes, size));
        write(block.bytes);
        block.last_sequence = sequence;
        blocks.push_back(std::move(block));
    }
    ++count;
    // One drop makes up for the one record added, which holds count at capacity as long as
    // capacity is not lowered in between. Capacity is at least 1 here, so the new record itself
    // stays.
    if (count > capacity) DropOldest();
}

void ChangeJournal::DropOldest() noexcept {
    if (blocks.empty()) return;
    Block& oldest = blocks.front();
    const JournalRecordHead head = ReadJournalHead(oldest.bytes.data() + oldest.first_live);
    // The dropped bytes stay allocated until the whole block is used up.
    oldest.first_live += JournalRecordBytes(head);
    --count;
    if (oldest.first_live >= oldest.bytes.size()) blocks.pop_front();
}

void ChangeJournal::CollectSince(uint64_t since, uint64_t max, std::vector<ChangeRecord>& out) const {
    // Finds the first block whose newest record is past since. With last sequences 40, 90 and 130
    // and since 60 it is the second block, whose records up to 60 are then skipped in the loop.
    const auto first = std::partition_point(blocks.begin(), blocks.end(),
                                            [since](const Block& block) { return block.last_sequence <= since; });
    uint64_t taken = 0;
    for (auto block = first; block != blocks.end() && taken < max; ++block) {
        size_t at = static_cast<size_t>(block->first_live);
        while (at < block->bytes.size() && taken < max) {
            const uint8_t* data = block->bytes.data() + at;
            const JournalRecordHead head = ReadJournalHead(data);
            // Has to advance before the seq test, or the continue would read the same record
            // forever.
            at += JournalRecordBytes(head);
            if (head.seq <= since) continue;
            ChangeRecord& record = out.emplace_back();
            record.seq = head.seq;
            record.time = head.time;
            record.identity = head.identity;
            record.kind = static_cast<ChangeKind>(head.kind);
            record.marker = head.marker;
            record.is_directory = head.is_directory != 0;
            const uint8_t* text = data + kJournalHeadBytes;
            record.path.resize(head.path_length);
            std::memcpy(record.path.data(), text, head.path_length * sizeof(wchar_t));
            record.old_path.resize(head.old_path_length);
            std::memcpy(record.old_path.data(), text + head.path_length * sizeof(wchar_t),
                        head.old_path_length * sizeof(wchar_t));
            ++taken;
        }
    }
}

void ChangeJournal::Clear() noexcept {
    blocks.clear();
    count = 0;
}

uint64_t ChangeJournal::OldestSequence() const noexcept {
    if (blocks.empty()) return 0;
    const Block& oldest = blocks.front();
    // A block leaves the deque together with its last live record, so first_live of the front
    // block points at a head.
    return ReadJournalHead(oldest.bytes.data() + oldest.first_live).seq;
}

}  // namespace quorl::index
