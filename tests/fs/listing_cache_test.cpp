#include "fs/listing_cache.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using quorl::app::ListingSnapshot;
using quorl::fs::DirEntry;
using quorl::fs::FolderIdentity;
using quorl::fs::ListingBytes;
using quorl::fs::ListingCache;

ListingSnapshot MakeListing(size_t count, size_t name_units = 8, wchar_t fill = L'a') {
    auto entries = std::make_shared<std::vector<DirEntry>>();
    entries->reserve(count);
    for (size_t i = 0; i < count; ++i) {
        DirEntry entry;
        entry.name = std::wstring(name_units, fill) + std::to_wstring(i);
        entries->push_back(std::move(entry));
    }
    return entries;
}

std::wstring ListingCacheFolder(int i) { return L"C:\\cache-test\\folder" + std::to_wstring(i); }

TEST(ListingCache, MissOfASeventeenthFolderDropsTheLeastRecentlyUsed) {
    ListingCache cache(quorl::fs::kSharedListingCacheCapacity, quorl::fs::kSharedListingCacheByteBudget);
    for (int i = 0; i < 16; ++i) cache.PutStamped(ListingCacheFolder(i), i + 1, MakeListing(1), {});
    // ListingCacheFolder 0 becomes the most recently used, so folder 1 is now the oldest.
    uint64_t stamp = 0;
    ASSERT_NE(cache.Get(ListingCacheFolder(0), stamp), nullptr);
    EXPECT_EQ(stamp, 1u);

    EXPECT_EQ(cache.Get(ListingCacheFolder(16), stamp), nullptr);
    EXPECT_EQ(stamp, 0u);

    EXPECT_EQ(cache.Peek(ListingCacheFolder(1)), nullptr) << "least recently used folder should be gone";
    EXPECT_NE(cache.Peek(ListingCacheFolder(0)), nullptr);
    for (int i = 2; i < 16; ++i) EXPECT_NE(cache.Peek(ListingCacheFolder(i)), nullptr) << "folder " << i;

    // The miss left a placeholder: storing into it and looking it up works like any entry, and
    // it took a place of its own (one more folder pushes out folder 2).
    cache.Put(ListingCacheFolder(17), MakeListing(1));
    EXPECT_EQ(cache.Peek(ListingCacheFolder(2)), nullptr);
    EXPECT_NE(cache.Peek(ListingCacheFolder(3)), nullptr);
}

TEST(ListingCache, CapacityZeroHoldsOneFolder) {
    ListingCache cache(0, 0);
    cache.Put(ListingCacheFolder(1), MakeListing(1));
    EXPECT_NE(cache.Peek(ListingCacheFolder(1)), nullptr);
    cache.Put(ListingCacheFolder(2), MakeListing(1));
    EXPECT_EQ(cache.Peek(ListingCacheFolder(1)), nullptr);
    EXPECT_NE(cache.Peek(ListingCacheFolder(2)), nullptr);
}

TEST(ListingCache, ListingLargerThanTheBudgetIsKeptAndEvictsAllOthers) {
    const ListingSnapshot small_a = MakeListing(2);
    const ListingSnapshot small_b = MakeListing(2);
    const uint64_t budget = ListingBytes(small_a) + ListingBytes(small_b) + 16;
    ListingCache cache(16, budget);
    cache.Put(ListingCacheFolder(1), small_a);
    cache.Put(ListingCacheFolder(2), small_b);
    EXPECT_NE(cache.Peek(ListingCacheFolder(1)), nullptr);
    EXPECT_NE(cache.Peek(ListingCacheFolder(2)), nullptr);

    const ListingSnapshot huge = MakeListing(200, 64);
    ASSERT_GT(ListingBytes(huge), budget);
    cache.PutStamped(ListingCacheFolder(3), 4, huge, {});
    EXPECT_EQ(cache.Peek(ListingCacheFolder(1)), nullptr);
    EXPECT_EQ(cache.Peek(ListingCacheFolder(2)), nullptr);
    EXPECT_EQ(cache.Peek(ListingCacheFolder(3)), huge);

    // Alone over budget, it survives its own re-store as well.
    cache.Put(ListingCacheFolder(3), huge);
    EXPECT_EQ(cache.Peek(ListingCacheFolder(3)), huge);
}

TEST(ListingCache, BudgetEvictsOldestFirstAndCountsReplacedListingsOnce) {
    const ListingSnapshot big = MakeListing(100, 32);
    const ListingSnapshot tiny = MakeListing(1);
    const uint64_t budget = ListingBytes(big) + ListingBytes(big) / 2;
    ListingCache cache(16, budget);

    cache.Put(ListingCacheFolder(1), big);
    // Replacing the big listing by a tiny one must give its bytes back; otherwise the next big
    // listing would push folder 1 out.
    cache.Put(ListingCacheFolder(1), tiny);
    cache.Put(ListingCacheFolder(2), MakeListing(100, 32));
    EXPECT_EQ(cache.Peek(ListingCacheFolder(1)), tiny);
    EXPECT_NE(cache.Peek(ListingCacheFolder(2)), nullptr);

    // Two big listings do not fit: the older one goes, the tiny one is older still and goes first.
    cache.Put(ListingCacheFolder(3), MakeListing(100, 32));
    EXPECT_EQ(cache.Peek(ListingCacheFolder(1)), nullptr);
    EXPECT_EQ(cache.Peek(ListingCacheFolder(2)), nullptr);
    EXPECT_NE(cache.Peek(ListingCacheFolder(3)), nullptr);
}

TEST(ListingCache, PutStampedReplacesOnlyWithAnEqualOrNewerStampOrOverAPlaceholder) {
    struct Case {
        const char* name;
        uint64_t stored_stamp;
        bool stored_has_listing;
        uint64_t new_stamp;
        bool replaces;
    };
    const Case cases[] = {
        {"older stamp is ignored", 7, true, 5, false},
        {"equal stamp replaces", 7, true, 7, true},
        {"newer stamp replaces", 7, true, 8, true},
        {"any stamp replaces a placeholder", 7, false, 5, true},
        {"stamp 0 over an unstamped listing", 0, true, 0, true},
    };
    for (const Case& c : cases) {
        ListingCache cache(16, 0);
        const FolderIdentity old_identity{1, 2, 3};
        const FolderIdentity new_identity{4, 5, 6};
        const ListingSnapshot old_listing = c.stored_has_listing ? MakeListing(1) : nullptr;
        const ListingSnapshot new_listing = MakeListing(2);
        cache.PutStamped(ListingCacheFolder(1), c.stored_stamp, old_listing, old_identity);
        cache.PutStamped(ListingCacheFolder(1), c.new_stamp, new_listing, new_identity);

        uint64_t stamp = 99;
        FolderIdentity identity;
        const ListingSnapshot got = cache.Get(ListingCacheFolder(1), stamp, &identity);
        if (c.replaces) {
            EXPECT_EQ(got, new_listing) << c.name;
            EXPECT_EQ(stamp, c.new_stamp) << c.name;
            EXPECT_EQ(identity, new_identity) << c.name;
        } else {
            EXPECT_EQ(got, old_listing) << c.name;
            EXPECT_EQ(stamp, c.stored_stamp) << c.name;
            EXPECT_EQ(identity, old_identity) << c.name;
        }
    }
}

TEST(ListingCache, IgnoredPutStampedLeavesTheRecencyOrderAlone) {
    ListingCache cache(2, 0);
    cache.PutStamped(ListingCacheFolder(1), 7, MakeListing(1), {});
    cache.Put(ListingCacheFolder(2), MakeListing(1));
    cache.PutStamped(ListingCacheFolder(1), 5, MakeListing(1), {});  // ignored: folder 1 stays the oldest
    cache.Put(ListingCacheFolder(3), MakeListing(1));
    EXPECT_EQ(cache.Peek(ListingCacheFolder(1)), nullptr);
    EXPECT_NE(cache.Peek(ListingCacheFolder(2)), nullptr);
}

TEST(ListingCache, StaleListingIsRefusedOnceThenServedAgain) {
    ListingCache cache(16, 0);
    const ListingSnapshot listing = MakeListing(3);
    cache.PutStamped(ListingCacheFolder(1), 12, listing, {9, 0, 1});
    EXPECT_FALSE(cache.IsStale(ListingCacheFolder(1)));

    cache.MarkStale(ListingCacheFolder(1));
    EXPECT_TRUE(cache.IsStale(ListingCacheFolder(1)));
    EXPECT_EQ(cache.Peek(ListingCacheFolder(1)), listing);

    uint64_t stamp = 0;
    FolderIdentity identity;
    EXPECT_EQ(cache.Get(ListingCacheFolder(1), stamp, &identity), nullptr);
    EXPECT_EQ(stamp, 12u) << "a refused look-up still reports the stamp";
    EXPECT_EQ(identity, (FolderIdentity{9, 0, 1}));
    EXPECT_FALSE(cache.IsStale(ListingCacheFolder(1)));
    EXPECT_EQ(cache.Peek(ListingCacheFolder(1)), listing);

    EXPECT_EQ(cache.Get(ListingCacheFolder(1), stamp), listing);
}

TEST(ListingCache, StaleMarkCanBeClearedAndIsClearedByAStore) {
    ListingCache cache(16, 0);
    const ListingSnapshot listing = MakeListing(1);
    cache.Put(ListingCacheFolder(1), listing);
    cache.MarkStale(ListingCacheFolder(1));
    cache.ClearStale(ListingCacheFolder(1));
    uint64_t stamp = 0;
    EXPECT_EQ(cache.Get(ListingCacheFolder(1), stamp), listing);

    cache.MarkStale(ListingCacheFolder(1));
    const ListingSnapshot fresh = MakeListing(2);
    cache.Put(ListingCacheFolder(1), fresh);
    EXPECT_FALSE(cache.IsStale(ListingCacheFolder(1)));
    EXPECT_EQ(cache.Get(ListingCacheFolder(1), stamp), fresh);

    // Marks on absent folders change nothing and create nothing.
    cache.MarkStale(ListingCacheFolder(5));
    EXPECT_FALSE(cache.IsStale(ListingCacheFolder(5)));
}

TEST(ListingCache, PutKeepsTheStampAndIdentityOfAnExistingEntry) {
    ListingCache cache(16, 0);
    const FolderIdentity identity{0x43000000, 0, 77};
    cache.PutStamped(ListingCacheFolder(1), 9, MakeListing(1), identity);
    const ListingSnapshot updated = MakeListing(4);
    EXPECT_EQ(cache.Put(ListingCacheFolder(1), updated), 9u);

    uint64_t stamp = 0;
    FolderIdentity got_identity;
    EXPECT_EQ(cache.Get(ListingCacheFolder(1), stamp, &got_identity), updated);
    EXPECT_EQ(stamp, 9u);
    EXPECT_EQ(got_identity, identity);

    EXPECT_EQ(cache.Put(ListingCacheFolder(2), MakeListing(1)), 0u) << "a new entry has no stamp";
}

TEST(ListingCache, KeysAreTheExactExtendedForm) {
    struct Case {
        const char* name;
        std::wstring stored;
        std::wstring looked_up;
        bool same_entry;
    };
    const Case cases[] = {
        {"drive path and its extended form", L"C:\\Data\\Work", L"\\\\?\\C:\\Data\\Work", true},
        {"forward slashes and a trailing separator", L"C:\\Data\\Work", L"C:/Data/Work/", true},
        {"bare drive and its root", L"D:", L"D:\\", true},
        {"case differs", L"C:\\Data\\Work", L"C:\\data\\Work", false},
        {"share and its extended form", L"\\\\srv\\share\\x", L"\\\\?\\UNC\\srv\\share\\x", true},
        {"empty path is the drive list", std::wstring(), std::wstring(), true},
        {"drive list is not the current folder", std::wstring(), L".", false},
    };
    for (const Case& c : cases) {
        ListingCache cache(16, 0);
        const ListingSnapshot listing = MakeListing(1);
        cache.Put(c.stored, listing);
        EXPECT_EQ(cache.Peek(c.looked_up) == listing, c.same_entry) << c.name;
    }
}

TEST(ListingCache, InvalidPathIsNeverCached) {
    std::wstring invalid = L"C:\\a";
    invalid.push_back(L'\0');
    invalid += L"b";
    ListingCache cache(1, 0);
    const ListingSnapshot kept = MakeListing(1);
    cache.Put(ListingCacheFolder(1), kept);

    EXPECT_EQ(cache.Put(invalid, MakeListing(1)), 0u);
    cache.PutStamped(invalid, 3, MakeListing(1), {});
    uint64_t stamp = 5;
    FolderIdentity identity{1, 1, 1};
    EXPECT_EQ(cache.Get(invalid, stamp, &identity), nullptr);
    EXPECT_EQ(stamp, 0u);
    EXPECT_EQ(identity, FolderIdentity{});
    EXPECT_EQ(cache.Peek(invalid), nullptr);
    // With room for one folder, any insertion would have pushed the stored one out.
    EXPECT_EQ(cache.Peek(ListingCacheFolder(1)), kept);
}

TEST(ListingCache, SnapshotStaysUsableAfterItsEntryIsEvicted) {
    ListingCache cache(1, 0);
    cache.Put(ListingCacheFolder(1), MakeListing(3, 4, L'q'));
    uint64_t stamp = 0;
    const ListingSnapshot held = cache.Get(ListingCacheFolder(1), stamp);
    ASSERT_NE(held, nullptr);
    cache.Put(ListingCacheFolder(2), MakeListing(1));
    ASSERT_EQ(cache.Peek(ListingCacheFolder(1)), nullptr);
    ASSERT_EQ(held->size(), 3u);
    EXPECT_EQ((*held)[2].name, L"qqqq2");
}

TEST(ListingBytes, CountsRecordsAndTheFourGrowingStrings) {
    EXPECT_EQ(ListingBytes(nullptr), 0u);

    auto entries = std::make_shared<std::vector<DirEntry>>();
    entries->reserve(5);
    DirEntry entry;
    entry.name = std::wstring(100, L'n');
    entry.path = std::wstring(200, L'p');
    entry.link_target_path = std::wstring(300, L'l');
    entry.link_target = std::wstring(400, L't');
    entries->push_back(entry);
    const uint64_t counted_units = entry.name.capacity() + entry.path.capacity() + entry.link_target_path.capacity() +
                                   entry.link_target.capacity();
    const uint64_t expected = sizeof(std::vector<DirEntry>) + 5 * sizeof(DirEntry) + 2 * counted_units;
    EXPECT_EQ(ListingBytes(entries), expected);

    // Other texts of a row are not part of the estimate.
    (*entries)[0].note = std::wstring(1000, L'x');
    (*entries)[0].stored_path = std::wstring(1000, L'x');
    EXPECT_EQ(ListingBytes(entries), expected);
}

}  // namespace
