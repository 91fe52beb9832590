/*
 * One background thread makes the lists of base nodes whose names have a pinyin reading, one list
 * for all of them and one for each letter pair. Each request raises a counter that wakes the
 * thread; it loads the lists from the side file or builds them under a shared index lock, then
 * publishes them under the exclusive lock if the base is still the same. Queries ask for a
 * candidate list and get none until that has happened. Where both locks are needed, index_lock is
 * taken before pinyin_mutex, an order that new code must keep.
 */
#include <windows.h>

#include <cstring>
#include <exception>
#include <mutex>
#include <shared_mutex>

#include "index/engine/engine.h"
#include "index/engine/snapshot_format.h"
#include "index/engine/node_names.h"
#include "index/engine/pinyin_side_file.h"

namespace quorl::index {

namespace {

// The builder looks for a stop request once per this many names.
constexpr int32_t kPinyinStopCheckInterval = 1024;
// The build stamp's place in a snapshot file's header.

// What tells one base from another at publication: the lists were made from these tables.
struct PinyinBaseIdentity {
    const void* view = nullptr;
    const NodeRecord* nodes = nullptr;
    const wchar_t* names = nullptr;
    int32_t node_count = 0;

    // Addresses and the count are compared, not contents, so the check is cheap enough to make
    // under the exclusive lock.
    bool operator==(const PinyinBaseIdentity&) const = default;
};

PinyinBaseIdentity IdentityOf(const MappedIndex& base) noexcept {
    return {base.view.Get(), base.nodes, base.names, base.node_count};
}

bool HasPinyinBase(const MappedIndex& base) noexcept {
    return base.nodes != nullptr && base.names != nullptr && base.node_count > 0;
}

uint64_t SnapshotBuiltStamp(const MappedIndex& base) noexcept {
    return base.header != nullptr ? base.header->built : 0;
}

uint64_t PinyinMicroseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) noexcept {
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    if (frequency.QuadPart <= 0 || to.QuadPart < from.QuadPart) return 0;
    // Multiplying before dividing keeps the precision: 25 ticks at 10 MHz give 25000000 / 10000000
    // = 2 microseconds, the fraction being dropped.
    return static_cast<uint64_t>(to.QuadPart - from.QuadPart) * 1000000ull / static_cast<uint64_t>(frequency.QuadPart);
}

}  // namespace

void Engine::StartPinyinBuild() {
    // Lists already published are withdrawn at once, so queries go without them while new ones are
    // made.
    pinyin_available.exchange(false);
    {
        std::lock_guard lock(pinyin_mutex);
        // Raised under the mutex, so the change cannot fall between the builder's test of the
        // counter and its going to sleep, which would lose the wake-up.
        pinyin_requests.fetch_add(1);
        if (!pinyin_thread.joinable()) {
            pinyin_stop = false;
            pinyin_thread = std::thread([this] { PinyinBuildThread(); });
        }
    }
    pinyin_wake.notify_all();
}

// Returns whether lists were available until now. The caller must not hold index_lock: the builder
// may be waiting for it, and the join would then never return.
bool Engine::StopPinyinBuild() {
    {
        std::lock_guard lock(pinyin_mutex);
        pinyin_stop = true;
    }
    pinyin_wake.notify_all();
    // The builder itself cannot wait for its own end; it ends when it sees the stop.
    if (pinyin_thread.joinable() && pinyin_thread.get_id() != std::this_thread::get_id()) {
        pinyin_thread.join();
        pinyin_thread = std::thread();
    }
    return pinyin_available.exchange(false);
}

void Engine::PinyinBuildThread() {
    uint64_t served = 0;
    for (;;) {
        uint64_t request = 0;
        {
            std::unique_lock lock(pinyin_mutex);
            // Comparing with the served number merges requests: if 3 was served and the counter
            // stands at 5, one pass covers both. A wake-up without a new request or a stop goes
            // back to sleep.
            pinyin_wake.wait(lock, [&] { return pinyin_stop || pinyin_requests.load() != served; });
            if (pinyin_stop) return;
            request = pinyin_requests.load();
        }
        try {
            std::vector<int32_t> candidates;
            PinyinBucketLists buckets;
            PinyinBaseIdentity made_from;
            bool have_lists = false;
            bool stopped = false;
            {
                LARGE_INTEGER locked{};
                // Held during the whole load or build, because the names and records are read
                // straight from the mapped base, which must not be replaced meanwhile.
                std::shared_lock shared(index_lock);
                QueryPerformanceCounter(&locked);
                // A newer request makes this one pointless; it is skipped and the next round
                // starts at once.
                if (HasPinyinBase(base) && pinyin_requests.load() == request) {
                    made_from = IdentityOf(base);
                    const PinyinSideHeader header =
                        ComputePinyinSideHeader(base.file.Get(), SnapshotBuiltStamp(base),
                                                static_cast<uint64_t>(base.node_count), base.name_units);
                    const std::wstring side_path = PinyinSidePath(base.file.Get());
                    // Without a path or a usable header the lists are still built, but neither
                    // read from nor written to a side file.
                    const bool usable_file = !side_path.empty() && !IsZeroHeader(header);
                    have_lists = usable_file && LoadPinyinSideFile(side_path, header, candidates, buckets);
                    if (!have_lists) {
                        // Building appends, so whatever a failed load may have left has to go
                        // first or ids would appear twice.
                        candidates.clear();
                        for (auto& bucket : buckets) bucket.clear();
                        stopped = !BuildPinyinLists(candidates, buckets);
                        have_lists = !stopped;
                        if (have_lists && usable_file) WritePinyinSideFile(side_path, header, candidates, buckets);
                    }
                }
                LARGE_INTEGER released{};
                QueryPerformanceCounter(&released);
                if (have_lists) pinyin_shared_lock_us.store(PinyinMicroseconds(locked, released));
            }
            if (stopped) return;
            if (have_lists) {
                // The lists grew as they were filled; they are kept for as long as the base lives.
                candidates.shrink_to_fit();
                for (auto& bucket : buckets) bucket.shrink_to_fit();
                bool published = false;
                {
                    std::unique_lock exclusive(index_lock);
                    bool stop_now = false;
                    {
                        std::lock_guard lock(pinyin_mutex);
                        stop_now = pinyin_stop;
                    }
                    // No lock was held since the shared one was released, so a stop, a newer
                    // request or another base may have come in between. Lists are published only
                    // if none did, as their ids mean nothing in a different base.
                    if (!stop_now && pinyin_requests.load() == request && IdentityOf(base) == made_from) {
                        pinyin_candidates = std::move(candidates);
                        pinyin_buckets = std::move(buckets);
                        pinyin_base = &base;
                        pinyin_state = 1;
                        // Raised after the lists are in place, since PinyinCandidateList tests it
                        // before touching them.
                        pinyin_available.exchange(true);
                        // Cached matches are stale now, and the folder totals are dropped as for any
                        // other reported change of the index.
                        MarkIndexChanged();
                        published = true;
                    }
                }
                // Posted after the exclusive lock is released, so reporting does not hold up the
                // queries.
                if (published) PostProgress(true);
            }
        } catch (const std::exception&) {
            // Out of memory or the like: queries scan without the side index until the next base.
            pinyin_available.exchange(false);
        }
        // A failed or skipped request counts as served too, so it is not tried again in a loop. If
        // the counter has moved on meanwhile, the next wait returns immediately.
        served = request;
    }
}

bool Engine::BuildPinyinLists(std::vector<int32_t>& candidates, PinyinBucketLists& buckets) {
    // Ids are visited in ascending order, so each list comes out sorted and without duplicates. A
    // stop returns false with the lists half filled, and the caller must discard them.
    for (int32_t id = 0; id < base.node_count; ++id) {
        if (id % kPinyinStopCheckInterval == 0) {
            std::lock_guard lock(pinyin_mutex);
            if (pinyin_stop) return false;
        }
        // The base's own record: the lists cover the base as written, overrides are the query's.
        const std::wstring_view name = PoolName(base.names, base.name_units, base.nodes[id]);
        if (!HasPinyinReading(name)) continue;
        candidates.push_back(id);
        const PinyinBigramSet pairs = PinyinBigrams(name);
        for (size_t bucket = 0; bucket < kPinyinBucketCount; ++bucket) {
            if (pairs.test(bucket)) buckets[bucket].push_back(id);
        }
    }
    return true;
}

// Null means that no lists can be used and the caller has to scan; an empty list means that no
// base name qualifies. The pointer leads into the published lists, which a later publication
// replaces under the exclusive index lock, so it must not be kept beyond the caller's own hold on
// that lock. The lists cover the base as written, leaving overlay nodes and renames to the caller.
const std::vector<int32_t>* Engine::PinyinCandidateList(std::wstring_view folded_text) const noexcept {
    if (!pinyin_available.load() || pinyin_base != &base || pinyin_state != 1) return nullptr;
    const std::vector<int32_t>* shortest = nullptr;
    for (size_t i = 0; i + 1 < folded_text.size(); ++i) {
        const wchar_t first = folded_text[i];
        const wchar_t second = folded_text[i + 1];
        if (first < L'a' || first > L'z' || second < L'a' || second > L'z') continue;
        const auto& bucket = pinyin_buckets[PinyinBucketIndex(static_cast<char>(first), static_cast<char>(second))];
        // The shortest list leaves the fewest names for the full match: with 40 names under zh and
        // 900 under ho, the text zho takes the 40.
        if (shortest == nullptr || bucket.size() < shortest->size()) shortest = &bucket;
    }
    // A text without two adjacent letters, such as a single one, cannot be narrowed by pair and
    // gets every name that has a reading.
    return shortest != nullptr ? shortest : &pinyin_candidates;
}

}  // namespace quorl::index
