/*
 * Answers followers of the index a page at a time, either by walking node ids or by taking journal
 * records after a sequence. Both modes run under the shared index lock and hand back a cursor to
 * continue from. That cursor holds only within one generation, so a mismatch is answered with a
 * reset before any page is built. The append side numbers the changes and raises the generation
 * when one cannot be stored.
 */
#include <mutex>
#include <new>
#include <shared_mutex>

#include <algorithm>
#include "index/engine/engine.h"

namespace quorl::index {
namespace {

// Whether the path is the scope or lies below it, ignoring case.
bool IsPathInFeedScope(std::wstring_view path, std::wstring_view scope) {
    if (scope.empty()) return true;
    if (path.size() < scope.size()) return false;
    if (CompareStringOrdinal(path.data(), static_cast<int>(scope.size()), scope.data(),
                             static_cast<int>(scope.size()), TRUE) != CSTR_EQUAL) {
        return false;
    }
    // The character after the prefix must end a path component: scope "C:\foo" takes "C:\foo\a"
    // but not "C:\foobar". A scope that ends in a backslash has that boundary already.
    return path.size() == scope.size() || scope.back() == L'\\' || path[scope.size()] == L'\\';
}

}  // namespace

IndexFeedResult Engine::ReadIndexFeed(IndexFeedMode mode, std::wstring_view scope, uint64_t client_generation,
                                      uint64_t cursor) {
    std::shared_lock<SlimLock> lock(index_lock);
    IndexFeedResult result;
    result.generation = feed_generation.load();
    result.latest = latest_sequence;
    result.ready = ready.load() && !rebuilding.load();
    // Tested before readiness, so a stale follower learns of the reset even during a rebuild. Zero
    // means the follower holds no generation yet.
    if (client_generation != 0 && client_generation != result.generation) {
        result.reset = true;
        return result;
    }
    if (!result.ready) return result;

    if (mode == IndexFeedMode::Changes) {
        // Without a generation the cursor means nothing, so following starts at the present and no
        // history is sent.
        if (client_generation == 0) {
            result.next = result.latest;
            result.complete = true;
            return result;
        }
        // Records after the cursor were dropped: the follower has missed changes.
        if (change_journal.count != 0 && cursor + 1 < change_journal.OldestSequence()) {
            // With 12 as the oldest sequence, cursor 11 still continues, while cursor 10 ends here
            // because 11 is gone.
            result.reset = true;
            return result;
        }
        result.next = cursor;
        change_journal.CollectSince(cursor, kIndexFeedPageRecords, result.records);
        if (!result.records.empty()) result.next = result.records.back().seq;
        result.complete = result.next == result.latest;
        return result;
    }

    const uint64_t total = static_cast<uint64_t>(std::max(NodeCount(), 0));
    if (cursor >= total) {
        result.next = cursor;
        result.complete = true;
        return result;
    }
    uint64_t id = cursor;
    // The id window bounds the time under the lock when few nodes match. From cursor 0 of 20000
    // nodes, a page without matches still returns next 8192 and is not complete, so an empty page
    // is not the end.
    for (; id < total && id < cursor + kIndexFeedIdWindow && result.records.size() < kIndexFeedPageRecords; ++id) {
        const auto node = static_cast<int32_t>(id);
        if (IsNodeDeleted(node)) continue;
        if ((GetNode(node).flags & (NodeFlags::Directory | NodeFlags::Excluded)) != 0) continue;
        std::wstring path = BuildNodePath(node, static_cast<int32_t>(total), *this);
        if (path.empty()) {
            result.reset = true;
            continue;
        }
        if (IsUnderExcludedPath(path)) continue;
        if (!IsPathInFeedScope(path, scope)) continue;
        ChangeRecord& record = result.records.emplace_back();
        record.seq = 0;
        record.time = 0;
        record.kind = ChangeKind::Created;
        record.marker = 0;
        record.is_directory = false;
        record.identity = id;
        record.path = std::move(path);
    }
    result.next = id;
    result.complete = result.next >= total;
    return result;
}

void Engine::AppendToChangeJournal(const ChangeRecord& record) {
    // Counted before the append, so a change that fails to be stored still uses up its number.
    ++latest_sequence;
    try {
        change_journal.Append(record, latest_sequence);
    } catch (const std::bad_alloc&) {
        // The change is lost to the journal: followers must learn that their history broke.
        change_journal.Clear();
        feed_generation.fetch_add(1);
    }
}

}  // namespace quorl::index
