// The page cache through which panes read the rows of a content search.

#include "app/index_clients/content_result_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorl::index {
namespace {

// Names count from hit0 within each page, so a name tells the position in its page and not the row
// in the view.
std::vector<ContentResultStore::Row> Page(size_t rows) {
    std::vector<ContentResultStore::Row> page(rows);
    for (size_t i = 0; i < rows; ++i) page[i].entry.name = L"hit" + std::to_wstring(i);
    return page;
}

TEST(ContentResultStoreTest, RowsAreCachedByPage) {
    ContentResultStore store;
    store.ReplaceView(600);
    EXPECT_FALSE(store.IsRowCached(0));
    store.StorePage(1, Page(10));
    // A page holds 256 rows, so page 1 begins at row 256 and its ten rows end at 265. Row 257 is
    // its second, hit1.
    EXPECT_TRUE(store.IsRowCached(256));
    EXPECT_TRUE(store.IsRowCached(265));
    EXPECT_FALSE(store.IsRowCached(266)) << "past the rows of its page";
    EXPECT_FALSE(store.IsRowCached(255));
    ContentResultStore::Row row;
    ASSERT_TRUE(store.CachedRow(257, &row));
    EXPECT_EQ(row.entry.name, L"hit1");
}

TEST(ContentResultStoreTest, PrefetchAsksOnceForEachMissingPage) {
    ContentResultStore store;
    store.ReplaceView(5000);
    store.StorePage(0, Page(256));
    store.Prefetch(10);
    EXPECT_TRUE(store.PendingPages().empty()) << "a loaded row asks for nothing";
    // Rows 300 and 511 both fall in page 1 (256 to 511), while 5000 is one past the last row,
    // 4999.
    store.Prefetch(300);
    store.Prefetch(511);
    store.Prefetch(5000);
    EXPECT_EQ(store.PendingPages(), (std::vector<uint64_t>{1})) << "once per page, none past the rows";
    // Page 1 is already waiting, so pages 2 to 8 fill the eight places and 9 to 19 are dropped.
    // Storing page 1 later does not bring page 9 back.
    for (uint64_t page = 2; page < 20; ++page) store.Prefetch(page * 256);
    EXPECT_EQ(store.PendingPages().size(), ContentResultStore::kMostPendingPages);
    store.StorePage(1, Page(256));
    EXPECT_EQ(store.PendingPages(), (std::vector<uint64_t>{2, 3, 4, 5, 6, 7, 8})) << "a stored page answers its request";
    store.ReplaceView(10);
    EXPECT_TRUE(store.PendingPages().empty()) << "a new view asks afresh";
}

}  // namespace
}  // namespace quorl::index
