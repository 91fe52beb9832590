#include "index/query/folder_search.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "index/query/file_name_results.h"
#include "index/query/folder_search_request.h"
#include "tests/index/query/fake_folders.h"
#include "tests/support/temp_dir.h"

namespace quorl {
namespace {

using test::FakeFile;
using test::FakeFolder;
using test::FakeFolders;
using test::FakeSubfolder;

FolderSearchRequest WalkRequest(std::wstring root, std::wstring query = {}) {
    FolderSearchRequest request;
    request.root = std::move(root);
    request.query = std::move(query);
    request.limit = kFolderSearchKeptHits;
    return request;
}

// One walk to its end on the calling thread, over the system's folders or the fake ones.
FolderSearchState RunWalk(const FolderSearchRequest& request, FakeFolders* fake = nullptr,
                          const FolderSearchCancelTest& cancelled = {}, const FolderSearchProgress& progress = {}) {
    FolderSearchState state;
    std::mutex mutex;
    if (fake != nullptr) {
        SearchFolderWithoutIndex(request, state, mutex, cancelled, progress, *fake);
    } else {
        SearchFolderWithoutIndex(request, state, mutex, cancelled, progress);
    }
    return state;
}

std::vector<std::wstring> SortedHitPaths(const std::vector<index::FileNameHit>& hits) {
    std::vector<std::wstring> paths;
    for (const index::FileNameHit& hit : hits) paths.push_back(hit.path);
    std::sort(paths.begin(), paths.end());
    return paths;
}

const index::FileNameHit* FindHit(const FolderSearchState& state, const std::wstring& name) {
    const auto found = std::find_if(state.hits.begin(), state.hits.end(),
                                    [&name](const index::FileNameHit& hit) { return hit.name == name; });
    return found == state.hits.end() ? nullptr : &*found;
}

// a.txt, Docs\report.md, Docs\Empty\, Docs\Sub\Report Final.txt and reports\.
class RealTree : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::WriteBytes(dir_.Child(L"a.txt"), "hello"));
        ASSERT_TRUE(CreateDirectoryW(dir_.Child(L"Docs").c_str(), nullptr));
        ASSERT_TRUE(test::WriteBytes(dir_.Child(L"Docs\\report.md"), "# r"));
        ASSERT_TRUE(CreateDirectoryW(dir_.Child(L"Docs\\Empty").c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW(dir_.Child(L"Docs\\Sub").c_str(), nullptr));
        ASSERT_TRUE(test::WriteBytes(dir_.Child(L"Docs\\Sub\\Report Final.txt"), "final"));
        ASSERT_TRUE(CreateDirectoryW(dir_.Child(L"reports").c_str(), nullptr));
    }

    std::vector<std::wstring> Children(std::initializer_list<const wchar_t*> names) const {
        std::vector<std::wstring> paths;
        for (const wchar_t* name : names) paths.push_back(dir_.Child(name));
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    test::TempDir dir_;
};

TEST_F(RealTree, FindsWhatTheQueryAndTheFolderSwitchSelect) {
    struct Case {
        const char* name;
        std::wstring query;
        bool foldersOnly;
        std::vector<std::wstring> expected;
    };
    const Case cases[] = {
        {"an empty query returns every entry",
         L"",
         false,
         Children({L"a.txt", L"Docs", L"Docs\\report.md", L"Docs\\Empty", L"Docs\\Sub", L"Docs\\Sub\\Report Final.txt",
                   L"reports"})},
        {"an empty query with only folders", L"", true, Children({L"Docs", L"Docs\\Empty", L"Docs\\Sub", L"reports"})},
        {"a word in any letter case", L"report", false,
         Children({L"Docs\\report.md", L"Docs\\Sub\\Report Final.txt", L"reports"})},
        {"a word among the folders only", L"report", true, Children({L"reports"})},
        {"a word nothing has", L"absent", false, {}},
    };
    for (const Case& c : cases) {
        FolderSearchRequest request = WalkRequest(dir_.Path(), c.query);
        request.folders_only = c.foldersOnly;
        const FolderSearchState state = RunWalk(request);
        EXPECT_EQ(SortedHitPaths(state.hits), c.expected) << c.name;
        EXPECT_EQ(state.total, c.expected.size()) << c.name;
        // The empty folder Docs\Empty was read without complaint.
        EXPECT_EQ(state.error, 0u) << c.name;
        EXPECT_TRUE(state.finished) << c.name;
        EXPECT_TRUE(state.complete) << c.name;
        EXPECT_TRUE(state.request.SameSearch(request)) << c.name;
    }
}

TEST_F(RealTree, HitsCarryTheFolderFlagSizeAndWriteTime) {
    const FolderSearchState state = RunWalk(WalkRequest(dir_.Path()));
    const index::FileNameHit* file = FindHit(state, L"a.txt");
    const index::FileNameHit* folder = FindHit(state, L"Docs");
    ASSERT_NE(file, nullptr);
    ASSERT_NE(folder, nullptr);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(dir_.Child(L"a.txt").c_str(), GetFileExInfoStandard, &data));
    const uint64_t written =
        (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    EXPECT_FALSE(file->is_folder);
    EXPECT_EQ(file->size, 5u);
    EXPECT_EQ(file->modified, written);
    EXPECT_NE(file->modified, 0u);
    EXPECT_TRUE(folder->is_folder);
    EXPECT_EQ(folder->size, 0u);
    EXPECT_EQ(folder->path, dir_.Child(L"Docs"));
}

TEST_F(RealTree, ARootWithTrailingOrForwardSlashesIsWalkedInItsPlainForm) {
    std::wstring forward = dir_.Path();
    std::replace(forward.begin(), forward.end(), L'\\', L'/');
    const std::pair<const char*, std::wstring> roots[] = {
        {"as it is", dir_.Path()},
        {"trailing backslashes", dir_.Path() + L"\\\\"},
        {"forward slashes", forward},
        {"forward slashes and a trailing one", forward + L"/"},
    };
    for (const auto& [name, root] : roots) {
        const FolderSearchState state = RunWalk(WalkRequest(root, L"final"));
        ASSERT_EQ(state.hits.size(), 1u) << name;
        EXPECT_EQ(state.hits[0].path, dir_.Child(L"Docs\\Sub\\Report Final.txt")) << name;
    }
}

TEST(FolderSearch, ADriveRootKeepsItsBackslashWhenWalked) {
    // The walk of a whole drive is cut short once the first few entries are in.
    int calls = 0;
    const FolderSearchState state = RunWalk(WalkRequest(L"C:\\"), nullptr, [&calls] { return ++calls > 40; });
    ASSERT_FALSE(state.hits.empty());
    EXPECT_FALSE(state.complete);
    size_t topLevel = 0;
    for (const index::FileNameHit& hit : state.hits) {
        ASSERT_GE(hit.path.size(), 4u) << "the drive root and a name";
        EXPECT_EQ(hit.path.substr(0, 3), L"C:\\");
        EXPECT_NE(hit.path[3], L'\\') << "no doubled backslash after the root";
        if (hit.path == L"C:\\" + hit.name) ++topLevel;
    }
    EXPECT_GT(topLevel, 0u) << "the entries of the root itself are named C:\\<name>";
}

TEST(FolderSearch, EnumeratesTheLongFormOfTheRootAndNamesHitsInItsPlainForm) {
    struct Case {
        const char* name;
        std::wstring root;
        std::wstring pattern;
        std::wstring hitPath;
    };
    const Case cases[] = {
        {"drive root", L"C:\\", L"\\\\?\\C:\\*", L"C:\\f.txt"},
        {"bare drive", L"C:", L"\\\\?\\C:\\*", L"C:\\f.txt"},
        {"drive root written twice", L"C:\\\\", L"\\\\?\\C:\\*", L"C:\\f.txt"},
        {"share with a trailing backslash", L"\\\\server\\share\\", L"\\\\?\\UNC\\server\\share\\*",
         L"\\\\server\\share\\f.txt"},
        {"share with forward slashes", L"//server/share/", L"\\\\?\\UNC\\server\\share\\*",
         L"\\\\server\\share\\f.txt"},
        {"folder with forward slashes", L"C:/data//", L"\\\\?\\C:\\data\\*", L"C:\\data\\f.txt"},
        {"folder in long form", L"\\\\?\\C:\\data\\", L"\\\\?\\C:\\data\\*", L"\\\\?\\C:\\data\\f.txt"},
    };
    for (const Case& c : cases) {
        FakeFolders fake;
        fake.folders[c.pattern].entries = {FakeFile(L"f.txt")};
        const FolderSearchState state = RunWalk(WalkRequest(c.root), &fake);
        ASSERT_EQ(fake.opened.size(), 1u) << c.name;
        EXPECT_EQ(fake.opened[0].first, c.pattern) << c.name;
        EXPECT_EQ(fake.opened[0].second, static_cast<DWORD>(FIND_FIRST_EX_LARGE_FETCH)) << c.name;
        ASSERT_EQ(state.hits.size(), 1u) << c.name;
        EXPECT_EQ(state.hits[0].path, c.hitPath) << c.name;
        EXPECT_EQ(state.error, 0u) << c.name;
    }
}

TEST(FolderSearch, NotesTheErrorsOfFoldersItCannotReadAndGoesOn) {
    struct Case {
        const char* name;
        FakeFolder broken;  // the folder C:\r\bad
        uint32_t error;     // what the state notes
        size_t opens;       // listings asked for, the root's included
    };
    FakeFolder denied;
    denied.openError = ERROR_ACCESS_DENIED;
    FakeFolder vanished;
    vanished.openError = ERROR_FILE_NOT_FOUND;
    FakeFolder noMore;
    noMore.openError = ERROR_NO_MORE_FILES;
    FakeFolder silent;
    silent.openError = 0;
    FakeFolder cutOff;
    cutOff.entries = {FakeFile(L"in-bad.txt")};
    cutOff.endError = ERROR_UNEXP_NET_ERR;
    FakeFolder cutOffSilently;
    cutOffSilently.entries = {FakeFile(L"in-bad.txt")};
    cutOffSilently.endError = 0;
    FakeFolder goneWhileRead;
    goneWhileRead.entries = {FakeFile(L"in-bad.txt")};
    goneWhileRead.endError = ERROR_FILE_NOT_FOUND;
    FakeFolder oldServer;
    oldServer.entries = {FakeFile(L"in-bad.txt")};
    oldServer.refusesLargeFetch = true;
    const Case cases[] = {
        {"no access", denied, ERROR_ACCESS_DENIED, 3},
        {"a folder gone before it was opened", vanished, 0, 3},
        {"a folder with no entries at all", noMore, 0, 3},
        {"a failure without a code", silent, ERROR_GEN_FAILURE, 3},
        {"a listing cut off half-way", cutOff, ERROR_UNEXP_NET_ERR, 3},
        {"a listing cut off without a code", cutOffSilently, ERROR_GEN_FAILURE, 3},
        {"a folder gone while it was read", goneWhileRead, ERROR_FILE_NOT_FOUND, 3},
        {"a server that refuses large fetches", oldServer, 0, 4},
    };
    for (const Case& c : cases) {
        FakeFolders fake;
        fake.folders[L"\\\\?\\C:\\r\\*"].entries = {FakeSubfolder(L"good"), FakeSubfolder(L"bad")};
        fake.folders[L"\\\\?\\C:\\r\\good\\*"].entries = {FakeFile(L"in-good.txt")};
        fake.folders[L"\\\\?\\C:\\r\\bad\\*"] = c.broken;
        const FolderSearchState state = RunWalk(WalkRequest(L"C:\\r", L"in-"), &fake);
        EXPECT_EQ(state.error, c.error) << c.name;
        EXPECT_NE(FindHit(state, L"in-good.txt"), nullptr) << c.name << ": the walk went on";
        EXPECT_EQ(fake.opened.size(), c.opens) << c.name;
        EXPECT_TRUE(state.complete) << c.name;
    }
}

TEST(FolderSearch, RetriesWithoutLargeFetchesOnlyWhenTheyAreRefused) {
    FakeFolders fake;
    fake.folders[L"\\\\?\\C:\\r\\*"].entries = {FakeFile(L"x.txt")};
    fake.folders[L"\\\\?\\C:\\r\\*"].refusesLargeFetch = true;
    const FolderSearchState state = RunWalk(WalkRequest(L"C:\\r"), &fake);
    ASSERT_EQ(fake.opened.size(), 2u);
    EXPECT_EQ(fake.opened[0].second, static_cast<DWORD>(FIND_FIRST_EX_LARGE_FETCH));
    EXPECT_EQ(fake.opened[1].second, 0u);
    ASSERT_EQ(state.hits.size(), 1u);
    EXPECT_EQ(state.error, 0u);
}

TEST(FolderSearch, KeepsTheFirstErrorOfTheWalk) {
    FakeFolders fake;
    // Depth first: the folder listed last is read first.
    fake.folders[L"\\\\?\\C:\\r\\*"].entries = {FakeSubfolder(L"offline"), FakeSubfolder(L"ok"),
                                                  FakeSubfolder(L"denied")};
    fake.folders[L"\\\\?\\C:\\r\\denied\\*"].openError = ERROR_ACCESS_DENIED;
    fake.folders[L"\\\\?\\C:\\r\\ok\\*"].entries = {FakeFile(L"ok.txt")};
    fake.folders[L"\\\\?\\C:\\r\\offline\\*"].openError = ERROR_BAD_NETPATH;
    const FolderSearchState state = RunWalk(WalkRequest(L"C:\\r", L"ok"), &fake);
    ASSERT_EQ(fake.opened.size(), 4u);
    EXPECT_EQ(fake.opened[1].first, L"\\\\?\\C:\\r\\denied\\*");
    EXPECT_EQ(state.error, static_cast<uint32_t>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(SortedHitPaths(state.hits), (std::vector<std::wstring>{L"C:\\r\\ok", L"C:\\r\\ok\\ok.txt"}));
}

TEST(FolderSearch, ReturnsAJunctionAsAHitWithoutEnteringIt) {
    FakeFolders fake;
    fake.folders[L"\\\\?\\C:\\r\\*"].entries = {FakeFile(L"."), FakeFile(L".."),
                                                  FakeSubfolder(L"loop", FILE_ATTRIBUTE_REPARSE_POINT),
                                                  FakeSubfolder(L"real")};
    fake.folders[L"\\\\?\\C:\\r\\real\\*"].entries = {FakeSubfolder(L"."), FakeSubfolder(L".."), FakeFile(L"f")};
    // Entering the junction would meet the root again, for ever.
    fake.folders[L"\\\\?\\C:\\r\\loop\\*"] = fake.folders[L"\\\\?\\C:\\r\\*"];
    const FolderSearchState state = RunWalk(WalkRequest(L"C:\\r"), &fake);
    EXPECT_EQ(SortedHitPaths(state.hits),
              (std::vector<std::wstring>{L"C:\\r\\loop", L"C:\\r\\real", L"C:\\r\\real\\f"}));
    const index::FileNameHit* loop = FindHit(state, L"loop");
    ASSERT_NE(loop, nullptr);
    EXPECT_TRUE(loop->is_folder);
    for (const auto& [pattern, flags] : fake.opened) EXPECT_EQ(pattern.find(L"loop"), std::wstring::npos) << "opened";
    EXPECT_TRUE(state.complete);
}

TEST(FolderSearch, StopsWithinOneEntryOfTheCancelAndPublishesWhatItHas) {
    constexpr size_t kFiles = 50;
    FakeFolders fake;
    FakeFolder& root = fake.folders[L"\\\\?\\C:\\r\\*"];
    for (size_t i = 0; i < kFiles; ++i) root.entries.push_back(FakeFile(L"f" + std::to_wstring(i)));
    struct Case {
        int cancelAt;       // the cancel test's first true answer; its first call comes before the folder
        size_t published;   // entries taken before it
        bool complete;
    };
    const Case cases[] = {
        {1, 0, false},
        {2, 0, false},
        {3, 1, false},
        {40, 38, false},
        {static_cast<int>(kFiles) + 2, kFiles, true},
    };
    for (const Case& c : cases) {
        fake.opened.clear();
        fake.entriesRead = 0;
        int calls = 0;
        size_t readAtCancel = 0;
        const FolderSearchState state = RunWalk(WalkRequest(L"C:\\r"), &fake, [&] {
            if (++calls < c.cancelAt) return false;
            if (calls == c.cancelAt) readAtCancel = fake.entriesRead;
            return true;
        });
        EXPECT_EQ(state.total, c.published) << "cancel at " << c.cancelAt;
        EXPECT_EQ(state.hits.size(), c.published) << "cancel at " << c.cancelAt;
        EXPECT_TRUE(state.finished) << "cancel at " << c.cancelAt;
        EXPECT_EQ(state.complete, c.complete) << "cancel at " << c.cancelAt;
        if (!c.complete) {
            EXPECT_EQ(calls, c.cancelAt) << "the cancel test is not asked again once it said stop";
            EXPECT_EQ(fake.entriesRead, readAtCancel) << "cancel at " << c.cancelAt << ": no entry read after it";
        }
    }
}

TEST(FolderSearch, ReportsProgressAtMostEvery250MsOnItsOwnThreadWithoutTheLock) {
    struct Case {
        const char* name;
        uint64_t msPerEntry;
        int calls;
    };
    // 1000 matches: batches of 256 are published after entries 256, 512 and 768, the rest at the
    // end of the folder.
    const Case cases[] = {
        {"a clock that stands still", 0, 0},
        {"a millisecond an entry: the rest comes 232 ms after the last report", 1, 3},
        {"a second an entry: every batch is reported", 1000, 4},
    };
    for (const Case& c : cases) {
        FakeFolders fake;
        fake.msPerEntry = c.msPerEntry;
        FakeFolder& root = fake.folders[L"\\\\?\\C:\\r\\*"];
        for (int i = 0; i < 1000; ++i) root.entries.push_back(FakeFile(L"f" + std::to_wstring(i)));
        FolderSearchState state;
        std::mutex mutex;
        int calls = 0;
        bool lockFree = true;
        std::vector<uint64_t> totals;
        const DWORD walker = GetCurrentThreadId();
        SearchFolderWithoutIndex(WalkRequest(L"C:\\r"), state, mutex, {}, [&] {
            ++calls;
            EXPECT_EQ(GetCurrentThreadId(), walker);
            if (!mutex.try_lock()) {
                lockFree = false;
                return;
            }
            totals.push_back(state.total);
            mutex.unlock();
        }, fake);
        EXPECT_EQ(calls, c.calls) << c.name;
        EXPECT_TRUE(lockFree) << c.name;
        EXPECT_EQ(state.total, 1000u) << c.name;
        for (size_t i = 0; i < totals.size(); ++i) {
            EXPECT_EQ(totals[i], std::min<uint64_t>(1000, 256 * (i + 1))) << c.name;
        }
    }
}

// 100,000 matches called "myreport000000" to "myreport099999", then one more.
FakeFolders FullFolder(const std::wstring& last) {
    FakeFolders fake;
    FakeFolder& root = fake.folders[L"\\\\?\\C:\\big\\*"];
    root.entries.reserve(kFolderSearchKeptHits + 1);
    for (size_t i = 0; i < kFolderSearchKeptHits; ++i) {
        std::wstring number = std::to_wstring(i);
        root.entries.push_back(FakeFile(L"myreport" + std::wstring(6 - number.size(), L'0') + number));
    }
    root.entries.push_back(FakeFile(last));
    return fake;
}

TEST(FolderSearch, PastTheCapCountsEveryMatchAndKeepsTheBestOfAnOrderedRequest) {
    struct Case {
        const char* name;
        bool relevance;
        std::wstring last;  // the 100,001st match
        bool lastKept;
        std::wstring dropped;  // a hit of the first 100,000 that is not kept; empty when none
    };
    const Case cases[] = {
        {"unordered: the last match is only counted", false, L"rep", false, {}},
        {"by relevance: a better last match replaces the worst kept", true, L"rep", true, L"myreport099999"},
        {"by relevance: a worse last match is only counted", true, L"zzzzzzzzzzzzzzzzzzzzzzmyreport", false, {}},
    };
    for (const Case& c : cases) {
        FakeFolders fake = FullFolder(c.last);
        FolderSearchRequest request = WalkRequest(L"C:\\big", L"rep");
        request.relevance = c.relevance;
        const FolderSearchState state = RunWalk(request, &fake);
        EXPECT_EQ(state.total, kFolderSearchKeptHits + 1) << c.name;
        ASSERT_EQ(state.hits.size(), kFolderSearchKeptHits) << c.name;
        EXPECT_EQ(FindHit(state, c.last) != nullptr, c.lastKept) << c.name;
        if (!c.dropped.empty()) {
            EXPECT_EQ(FindHit(state, c.dropped), nullptr) << c.name;
        }
        if (!c.lastKept) {
            EXPECT_NE(FindHit(state, L"myreport099999"), nullptr) << c.name << ": the first 100,000 stay";
        }
        if (!c.relevance) {
            EXPECT_EQ(state.hits.back().name, L"myreport099999") << c.name << ": the order found";
        }

        FolderSearchRequest page = request;
        page.limit = 2;
        const index::FileNameResults best = SnapshotFolderSearchResults(page, state);
        EXPECT_EQ(best.error, 0u) << c.name;
        EXPECT_EQ(best.total, kFolderSearchKeptHits + 1) << c.name;
        ASSERT_EQ(best.hits.size(), 2u) << c.name;
        if (c.relevance) {
            EXPECT_EQ(best.hits[0].name, c.lastKept ? c.last : L"myreport000000") << c.name;
        } else {
            EXPECT_EQ(best.hits[0].name, L"myreport000000") << c.name;
        }
    }
}

TEST(FolderSearch, ACappedWalkAnswersOnlyPagesInItsOwnOrder) {
    FakeFolders fake = FullFolder(L"rep");
    FolderSearchRequest request = WalkRequest(L"C:\\big", L"rep");
    request.relevance = true;
    const FolderSearchState state = RunWalk(request, &fake);
    ASSERT_LT(state.hits.size(), state.total);
    struct Case {
        const char* name;
        bool relevance;
        uint8_t sortKey;
        bool descending;
        bool served;
    };
    const Case cases[] = {
        {"the walk's own order", true, 0, false, true},
        {"by name", false, 1, false, false},
        {"by size", false, 2, false, false},
        {"by relevance, reversed", true, 0, true, false},
        {"by relevance with another sort key", true, 3, false, false},
    };
    for (const Case& c : cases) {
        FolderSearchRequest page = request;
        page.relevance = c.relevance;
        page.sort_key = c.sortKey;
        page.descending = c.descending;
        page.offset = 10;
        page.limit = 5;
        const index::FileNameResults results = SnapshotFolderSearchResults(page, state);
        EXPECT_EQ(results.total, state.total) << c.name;
        EXPECT_EQ(results.error, c.served ? 0u : static_cast<uint32_t>(ERROR_INVALID_PARAMETER)) << c.name;
        EXPECT_EQ(results.hits.size(), c.served ? 5u : 0u) << c.name;
    }
}

TEST(FolderSearchRequest, TheSameSearchDiffersAtMostInItsPage) {
    FolderSearchRequest base;
    base.owner_id = 7;
    base.owner_kind = 1;
    base.query = L"report";
    base.root = L"\\\\srv\\share";
    base.offset = 0;
    base.limit = 500;
    base.relevance = true;
    struct Case {
        const char* name;
        void (*change)(FolderSearchRequest&);
        bool same;
    };
    const Case cases[] = {
        {"unchanged", [](FolderSearchRequest&) {}, true},
        {"another page", [](FolderSearchRequest& r) { r.offset = 500; r.limit = 1000; }, true},
        {"another owner", [](FolderSearchRequest& r) { r.owner_id = 8; }, false},
        {"another owner kind", [](FolderSearchRequest& r) { r.owner_kind = 0; }, false},
        {"another query", [](FolderSearchRequest& r) { r.query = L"reports"; }, false},
        {"another root", [](FolderSearchRequest& r) { r.root = L"\\\\srv\\other"; }, false},
        {"only folders", [](FolderSearchRequest& r) { r.folders_only = true; }, false},
        {"not by relevance", [](FolderSearchRequest& r) { r.relevance = false; }, false},
        {"another sort key", [](FolderSearchRequest& r) { r.sort_key = 2; }, false},
        {"reversed", [](FolderSearchRequest& r) { r.descending = true; }, false},
    };
    for (const Case& c : cases) {
        FolderSearchRequest other = base;
        c.change(other);
        EXPECT_EQ(base.SameSearch(other), c.same) << c.name;
        EXPECT_EQ(other.SameSearch(base), c.same) << c.name;
    }
}

}  // namespace
}  // namespace quorl
