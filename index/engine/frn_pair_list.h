#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "index/engine/node_records.h"

namespace quorl::index {

// A volume's file-reference pairs in the order they were recorded, with an optional index from a
// reference to its pairs. The index is off until StartIndexing: the full build records millions of
// pairs it never looks up, and pays nothing for it; the live volumes, which the journal looks up
// several times per record, turn it on. Every change goes through this type, so the index always
// matches the pairs; while it is off, or when it could not be made, lookups scan the pairs instead
// and give the same answers.
class FrnPairList {
public:
    using const_iterator = std::vector<FrnPair>::const_iterator;

    FrnPairList() = default;
    explicit FrnPairList(std::vector<FrnPair> pairs) noexcept : pairs_(std::move(pairs)) {}
    FrnPairList& operator=(std::vector<FrnPair> pairs) noexcept;

    const_iterator begin() const noexcept { return pairs_.begin(); }
    const_iterator end() const noexcept { return pairs_.end(); }
    size_t size() const noexcept { return pairs_.size(); }
    bool empty() const noexcept { return pairs_.empty(); }
    const FrnPair& operator[](size_t i) const noexcept { return pairs_[i]; }
    bool indexed() const noexcept { return indexed_; }

    void reserve(size_t count) { pairs_.reserve(count); }
    // Strong: when the pair or its place in the index cannot be stored, nothing changes.
    void push_back(const FrnPair& pair);
    // Drops the pairs and the index; the list is unindexed until the next StartIndexing.
    void clear() noexcept;

    // Indexes the pairs and keeps the index for later appends. Does nothing when already indexed;
    // out of memory leaves the list unindexed. Callers change the list exclusively.
    void StartIndexing() noexcept;

    // The node of the first and of the last pair with the reference; kNoNode when none.
    int32_t FirstNode(uint64_t file_reference) const noexcept;
    int32_t LastNode(uint64_t file_reference) const noexcept;
    // Calls visit(node) for every pair with the reference, oldest first.
    template <typename Visit>
    void ForEachNode(uint64_t file_reference, Visit&& visit) const;

private:
    static constexpr uint32_t kEnd = UINT32_MAX;
    // The positions of a reference's first and last pairs; later ones follow next_ from first.
    struct Chain {
        uint32_t first = kEnd;
        uint32_t last = kEnd;
    };

    void DropIndex() noexcept;
    void IndexLast();

    std::vector<FrnPair> pairs_;
    bool indexed_ = false;
    std::unordered_map<uint64_t, Chain> chains_;
    std::vector<uint32_t> next_;  // per pair: the position of the reference's next pair, or kEnd
};

template <typename Visit>
void FrnPairList::ForEachNode(uint64_t file_reference, Visit&& visit) const {
    if (!indexed_) {
        for (const FrnPair& pair : pairs_) {
            if (pair.file_reference == file_reference) visit(pair.node);
        }
        return;
    }
    const auto found = chains_.find(file_reference);
    if (found == chains_.end()) return;
    for (uint32_t at = found->second.first; at != kEnd; at = next_[at]) visit(pairs_[at].node);
}

}  // namespace quorl::index
