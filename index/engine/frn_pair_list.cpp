/*
 * Answers lookups by file reference over a list of recorded pairs, either by scanning it or
 * through chains of positions. With the index on, chains_ gives a reference's first and last
 * positions and next_ links those between, so references A, B, A give A first 0 and last 2, with
 * next_ holding 2, kEnd, kEnd. Replacing or clearing the pairs drops the index.
 */
#include "index/engine/frn_pair_list.h"

#include <new>

namespace quorl::index {

FrnPairList& FrnPairList::operator=(std::vector<FrnPair> pairs) noexcept {
    pairs_ = std::move(pairs);
    DropIndex();
    return *this;
}

void FrnPairList::push_back(const FrnPair& pair) {
    pairs_.push_back(pair);
    if (!indexed_) return;
    try {
        // IndexLast finds the new pair by next_'s length, so next_ must be exactly one shorter
        // than pairs_ here.
        IndexLast();
    } catch (...) {
        pairs_.pop_back();
        throw;
    }
}

void FrnPairList::clear() noexcept {
    pairs_.clear();
    DropIndex();
}

void FrnPairList::StartIndexing() noexcept {
    if (indexed_) return;
    try {
        indexed_ = true;
        chains_.reserve(pairs_.size());
        // Sized to the capacity, so next_ need not reallocate for later appends before pairs_
        // itself does.
        next_.reserve(pairs_.capacity());
        for (size_t i = 0; i < pairs_.size(); ++i) {
            // IndexLast indexes the pair at next_'s length.
            IndexLast();
        }
    } catch (const std::bad_alloc&) {
        // A partly built index would miss pairs, so it goes entirely and lookups scan.
        DropIndex();
    }
}

int32_t FrnPairList::FirstNode(uint64_t file_reference) const noexcept {
    if (!indexed_) {
        for (const FrnPair& pair : pairs_) {
            if (pair.file_reference == file_reference) return pair.node;
        }
        return kNoNode;
    }
    const auto found = chains_.find(file_reference);
    return found != chains_.end() ? pairs_[found->second.first].node : kNoNode;
}

int32_t FrnPairList::LastNode(uint64_t file_reference) const noexcept {
    if (!indexed_) {
        for (auto pair = pairs_.rbegin(); pair != pairs_.rend(); ++pair) {
            if (pair->file_reference == file_reference) return pair->node;
        }
        return kNoNode;
    }
    const auto found = chains_.find(file_reference);
    return found != chains_.end() ? pairs_[found->second.last].node : kNoNode;
}

void FrnPairList::DropIndex() noexcept {
    indexed_ = false;
    // Swapping with an empty temporary gives the memory back, whereas clear() would keep the
    // vector's capacity.
    std::unordered_map<uint64_t, Chain>().swap(chains_);
    std::vector<uint32_t>().swap(next_);
}

void FrnPairList::IndexLast() {
    // Indexes the pair at position next_.size(), which is the last one not yet indexed. Both
    // allocations come before any link changes, so a throw leaves the index as it was.
    const auto at = static_cast<uint32_t>(next_.size());
    next_.push_back(kEnd);
    Chain* chain = nullptr;
    try {
        // A new reference gets a chain with both ends at kEnd, which the test below recognises.
        chain = &chains_[pairs_[at].file_reference];
    } catch (...) {
        next_.pop_back();
        throw;
    }
    if (chain->last == kEnd) {
        chain->first = at;
    } else {
        next_[chain->last] = at;
    }
    chain->last = at;
}

}  // namespace quorl::index
