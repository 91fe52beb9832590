#pragma once

#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

#include "fs/dir_entry.h"
#include "fs/folder_identity.h"

namespace quorl::fs {

// The limits of the one cache that all main windows of the program share: 16 folders, 24 MiB.
inline constexpr uint64_t kSharedListingCacheCapacity = 16;
inline constexpr uint64_t kSharedListingCacheByteBudget = 25165824;

// Estimated memory held by a listing: the vector, its reserved records and the reserved text of
// the four strings that grow with real folders (name, path and the two link fields). 0 for none.
uint64_t ListingBytes(const app::ListingSnapshot& listing);

// The process-wide cache of recent listings, shared by all main windows. Keys are the
// extended-length form of a folder path, compared exactly; the empty path (the drive list) is a
// key of its own. It keeps at most `capacity` folders and, when the budget is not 0, about
// `byte_budget` bytes of listings, dropping the least recently used folders first. Every
// operation may come from any thread.
class ListingCache {
public:
    ListingCache(uint64_t capacity, uint64_t byte_budget);

    ListingCache(const ListingCache&) = delete;
    ListingCache& operator=(const ListingCache&) = delete;

    // The cached listing of a folder, or null when there is none to use. A miss inserts a
    // placeholder so the folder takes its place in the recency order; a stale listing is refused
    // once and then served again. `stamp` receives the entry's stamp (0 on a miss) and
    // `identity`, when given, the identity stored with it (zero when unknown).
    app::ListingSnapshot Get(const std::wstring& path, uint64_t& stamp, FolderIdentity* identity = nullptr);

    // The stored listing whatever its stale mark, without touching the recency order.
    app::ListingSnapshot Peek(const std::wstring& path);

    // Forgets the folder's entry, so that nothing stored before an explicit reload is served again.
    void Erase(const std::wstring& path);

    bool IsStale(const std::wstring& path);
    void MarkStale(const std::wstring& path);
    void ClearStale(const std::wstring& path);

    // Stores a listing without a stamp; an existing entry keeps its stamp and identity. Returns
    // the entry's stamp, 0 for a new entry.
    uint64_t Put(const std::wstring& path, app::ListingSnapshot listing);

    // Stores the listing produced by the request with generation `stamp`. A listing of an older
    // request than the one stored is ignored entirely, so a late result never replaces a newer one.
    void PutStamped(const std::wstring& path, uint64_t stamp, app::ListingSnapshot listing,
                    const FolderIdentity& identity);

private:
    struct Entry {
        app::ListingSnapshot listing;
        FolderIdentity identity;
        uint64_t stamp = 0;
        uint64_t bytes = 0;
        bool stale = false;
        std::list<std::wstring>::iterator position;
    };
    using EntryMap = std::unordered_map<std::wstring, Entry>;

    // The cache key of a path; false for a path that must never be cached.
    static bool KeyFor(const std::wstring& path, std::wstring& key);

    void MakeRoomByCount();
    void TrimToBudget(const std::wstring& stored_key);
    void Remove(EntryMap::iterator it);
    void Touch(Entry& entry);
    EntryMap::iterator Insert(const std::wstring& key, Entry entry);
    void AddBytes(uint64_t bytes);
    void SubtractBytes(uint64_t bytes);

    std::mutex lock_;
    const uint64_t capacity_;
    const uint64_t byte_budget_;
    uint64_t bytes_in_use_ = 0;
    EntryMap entries_;
    std::list<std::wstring> recency_;  // most recently used first
};

}  // namespace quorl::fs
