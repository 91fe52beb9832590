/*
 * Keeps folder listings in a map, beside a recency list of the same keys; each entry holds its
 * key's position in that list, and a running total counts the listings' bytes. Public calls build
 * the key first and then take the lock. The private helpers that change shared state expect it to
 * be held, and since the mutex is not recursive they must not call a public method. A Get that
 * misses leaves a placeholder, which a later Put or PutStamped fills before trimming to the byte
 * budget.
 */
#include "fs/listing_cache.h"

#include <utility>

#include "fs/path_forms.h"

namespace quorl::fs {

uint64_t ListingBytes(const app::ListingSnapshot& listing) {
    if (!listing) return 0;
    uint64_t bytes = sizeof(*listing) + static_cast<uint64_t>(listing->capacity()) * sizeof(DirEntry);
    for (const DirEntry& entry : *listing) {
        const uint64_t units = static_cast<uint64_t>(entry.name.capacity()) + entry.path.capacity() +
                               entry.link_target_path.capacity() + entry.link_target.capacity();
        bytes += units * sizeof(wchar_t);
    }
    return bytes;
}

// A capacity of 0 counts as 1, because an insert adds its entry whatever the limit; a budget of 0
// turns the byte limit off.
ListingCache::ListingCache(uint64_t capacity, uint64_t byte_budget)
    : capacity_(capacity == 0 ? 1 : capacity), byte_budget_(byte_budget) {}

bool ListingCache::KeyFor(const std::wstring& path, std::wstring& key) {
    if (path.empty()) {
        key.clear();
        return true;
    }
    // An empty result must be refused here, or the path would share the key of the drive list.
    key = ToExtendedPath(path);
    return !key.empty();
}

void ListingCache::AddBytes(uint64_t bytes) { bytes_in_use_ += bytes; }

// Stops at 0: an unsigned wrap would make the total huge and let TrimToBudget drop every other
// folder.
void ListingCache::SubtractBytes(uint64_t bytes) { bytes_in_use_ = bytes >= bytes_in_use_ ? 0 : bytes_in_use_ - bytes; }

// The map entry goes last, because the byte count and the list position are read from it.
void ListingCache::Remove(EntryMap::iterator it) {
    SubtractBytes(it->second.bytes);
    recency_.erase(it->second.position);
    entries_.erase(it);
}

// Splicing moves the list node itself, so the stored position stays valid.
void ListingCache::Touch(Entry& entry) { recency_.splice(recency_.begin(), recency_, entry.position); }

// The key must not be in the map yet, or the list would hold it twice. If the map insert throws,
// the list node is taken back, so no key in the list lacks an entry.
ListingCache::EntryMap::iterator ListingCache::Insert(const std::wstring& key, Entry entry) {
    recency_.push_front(key);
    entry.position = recency_.begin();
    try {
        return entries_.emplace(key, std::move(entry)).first;
    } catch (...) {
        recency_.pop_front();
        throw;
    }
}

void ListingCache::MakeRoomByCount() {
    // Stops one below the limit to leave a place for the coming insert: with 16 of 16 folders
    // held, one is dropped.
    while (entries_.size() >= capacity_ && !recency_.empty()) {
        Remove(entries_.find(recency_.back()));
    }
}

void ListingCache::TrimToBudget(const std::wstring& stored_key) {
    while (byte_budget_ != 0 && bytes_in_use_ > byte_budget_ && !recency_.empty()) {
        auto victim = std::prev(recency_.end());
        if (*victim == stored_key) {
            // The listing just stored stays even when it alone exceeds the budget.
            if (victim == recency_.begin()) return;
            --victim;
        }
        Remove(entries_.find(*victim));
    }
}

app::ListingSnapshot ListingCache::Get(const std::wstring& path, uint64_t& stamp, FolderIdentity* identity) {
    stamp = 0;
    if (identity) *identity = {};
    std::wstring key;
    if (!KeyFor(path, key)) return nullptr;

    std::lock_guard guard(lock_);
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        // The miss itself claims a place, so the folder being loaded counts as recently used.
        MakeRoomByCount();
        Insert(key, Entry{});
        return nullptr;
    }
    Entry& entry = it->second;
    if (identity) *identity = entry.identity;
    Touch(entry);
    stamp = entry.stamp;
    // A placeholder has no listing and misses until one is stored. Clearing the mark is what lets
    // the next call serve a stale listing.
    if (entry.stale || !entry.listing) {
        entry.stale = false;
        return nullptr;
    }
    return entry.listing;
}

app::ListingSnapshot ListingCache::Peek(const std::wstring& path) {
    std::wstring key;
    if (!KeyFor(path, key)) return nullptr;
    std::lock_guard guard(lock_);
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : it->second.listing;
}

// The stamp goes with the entry, so the next PutStamped is accepted whatever its generation.
void ListingCache::Erase(const std::wstring& path) {
    std::wstring key;
    if (!KeyFor(path, key)) return;
    std::lock_guard guard(lock_);
    auto it = entries_.find(key);
    if (it != entries_.end()) Remove(it);
}

bool ListingCache::IsStale(const std::wstring& path) {
    std::wstring key;
    if (!KeyFor(path, key)) return false;
    std::lock_guard guard(lock_);
    auto it = entries_.find(key);
    return it != entries_.end() && it->second.stale;
}

void ListingCache::MarkStale(const std::wstring& path) {
    std::wstring key;
    if (!KeyFor(path, key)) return;
    std::lock_guard guard(lock_);
    auto it = entries_.find(key);
    if (it != entries_.end()) it->second.stale = true;
}

void ListingCache::ClearStale(const std::wstring& path) {
    std::wstring key;
    if (!KeyFor(path, key)) return;
    std::lock_guard guard(lock_);
    auto it = entries_.find(key);
    if (it != entries_.end()) it->second.stale = false;
}

uint64_t ListingCache::Put(const std::wstring& path, app::ListingSnapshot listing) {
    std::wstring key;
    if (!KeyFor(path, key)) return 0;
    // Walking a large listing is the expensive part; it needs no lock.
    const uint64_t bytes = ListingBytes(listing);

    std::lock_guard guard(lock_);
    auto it = entries_.find(key);
    if (it != entries_.end()) {
        Entry& entry = it->second;
        // The old size leaves the total before it is overwritten; a placeholder counts 0.
        SubtractBytes(entry.bytes);
        entry.listing = std::move(listing);
        entry.bytes = bytes;
        AddBytes(bytes);
        entry.stale = false;
        Touch(entry);
        const uint64_t stamp = entry.stamp;
        TrimToBudget(key);
        return stamp;
    }
    MakeRoomByCount();
    Entry entry;
    entry.listing = std::move(listing);
    entry.bytes = bytes;
    Insert(key, std::move(entry));
    // Counted only after the insert succeeded, so a throw leaves the total unchanged.
    AddBytes(bytes);
    TrimToBudget(key);
    return 0;
}

void ListingCache::PutStamped(const std::wstring& path, uint64_t stamp, app::ListingSnapshot listing,
                              const FolderIdentity& identity) {
    std::wstring key;
    if (!KeyFor(path, key)) return;
    const uint64_t bytes = ListingBytes(listing);

    std::lock_guard guard(lock_);
    auto it = entries_.find(key);
    if (it != entries_.end()) {
        Entry& entry = it->second;
        // With stamp 5 stored, a result of 4 is dropped without clearing the stale mark or
        // changing the recency, while another 5 replaces it. An entry without a listing takes any
        // stamp.
        if (stamp < entry.stamp && entry.listing) return;
        SubtractBytes(entry.bytes);
        entry.listing = std::move(listing);
        entry.identity = identity;
        entry.bytes = bytes;
        entry.stamp = stamp;
        AddBytes(bytes);
        entry.stale = false;
        Touch(entry);
        TrimToBudget(key);
        return;
    }
    MakeRoomByCount();
    Entry entry;
    entry.listing = std::move(listing);
    entry.identity = identity;
    entry.stamp = stamp;
    entry.bytes = bytes;
    Insert(key, std::move(entry));
    AddBytes(bytes);
    TrimToBudget(key);
}

}  // namespace quorl::fs
