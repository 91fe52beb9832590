#pragma once

// The rows of one content search as a pane shows them: the visible (filtered and sorted) rows are
// kept in pages of 256 that arrive from the content agent one by one, so a pane reads a row only
// when its page is loaded and asks for the rest later.

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fs/dir_entry.h"

namespace quorl::index {

class ContentResultStore {
public:
    static constexpr uint64_t kPageRows = 256;

    // One loaded row: the entry, its detail text (line and snippet of a hit) and its hit count.
    struct Row {
        fs::DirEntry entry;
        std::wstring text;
        uint64_t number = 0;
    };

    // The number of visible (filtered) result rows, loaded or not.
    uint64_t VisibleCount() const {
        std::lock_guard lock(mutex_);
        return visible_count_;
    }

    // Changes with every change of the visible view (filter or sort): rows read under an older
    // generation may now stand at other positions.
    uint64_t ViewGeneration() const {
        std::lock_guard lock(mutex_);
        return view_generation_;
    }

    // Copies a visible row out of the page cache; false while its page is not loaded or the row
    // lies past the end of its page.
    bool CachedRow(uint64_t row, Row* out) const {
        std::lock_guard lock(mutex_);
        const auto page = pages_.find(row / kPageRows);
        if (page == pages_.end()) return false;
        const uint64_t offset = row % kPageRows;
        if (offset >= page->second.size()) return false;
        if (out) *out = page->second[offset];
        return true;
    }

    // Whether the row's page is loaded and holds the row.
    bool IsRowCached(uint64_t row) const { return CachedRow(row, nullptr); }

    // Asks for the page that holds a visible row, unless it is loaded or asked for already or
    // kMostPendingPages pages are asked for; a row past the visible rows asks for nothing. The
    // loader of the pages reads the requests with PendingPages; a stored page answers its request.
    void Prefetch(uint64_t row) const {
        std::lock_guard lock(mutex_);
        if (row >= visible_count_) return;
        const uint64_t page = row / kPageRows;
        const auto loaded = pages_.find(page);
        if (loaded != pages_.end() && row % kPageRows < loaded->second.size()) return;
        if (pending_.size() >= kMostPendingPages || pending_.contains(page)) return;
        pending_.insert(page);
    }
    static constexpr size_t kMostPendingPages = 8;

    // The pages asked for and not stored yet, ascending.
    std::vector<uint64_t> PendingPages() const {
        std::lock_guard lock(mutex_);
        return {pending_.begin(), pending_.end()};
    }

    // A new visible view: its row count, a new generation and no page loaded or asked for.
    void ReplaceView(uint64_t visible_count) {
        std::lock_guard lock(mutex_);
        visible_count_ = visible_count;
        ++view_generation_;
        pages_.clear();
        pending_.clear();
    }

    // Stores one page of the current view (at most kPageRows rows).
    void StorePage(uint64_t page, std::vector<Row> rows) {
        std::lock_guard lock(mutex_);
        if (rows.size() > kPageRows) rows.resize(kPageRows);
        pages_[page] = std::move(rows);
        pending_.erase(page);
    }

private:
    mutable std::mutex mutex_;
    uint64_t visible_count_ = 0;
    uint64_t view_generation_ = 0;
    std::map<uint64_t, std::vector<Row>> pages_;
    mutable std::set<uint64_t> pending_;
};

}  // namespace quorl::index
