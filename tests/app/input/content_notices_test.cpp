// The content status refresh: the notices of content-search tabs, the restart of a stalled content
// search, the content index configuration that follows the name index, and the recent-changes tabs
// under the change-tracking setting.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/window/app_state.h"
#include "app/input/content_notices.h"
#include "core/ui_language.h"
#include "app/index_clients/content_search_client.h"
#include "app/index_clients/index_host_connection.h"
#include "tests/app/pane_test_support.h"

namespace {

using quorl::AppState;
using quorl::RefreshContentStatus;
using quorl::app::Pane;
using quorl::index::ContentIndexConfig;
using quorl::index::ContentIndexRoot;
using quorl::index::ContentIndexStatus;
using quorl::index::VolumeInfo;

// A volume of a status reply with only the fields these tests read.
VolumeInfo Volume(std::wstring root, uint32_t flags, uint64_t files, uint64_t folders) {
    VolumeInfo volume;
    volume.rootPath = std::move(root);
    volume.flags = flags;
    volume.fileCount = files;
    volume.folderCount = folders;
    return volume;
}
using quorl::test::AddLayoutTab;
using quorl::test::ListingOfPaths;

// The default location of the test tabs. The content: word is what makes it a content search; a
// location such as quorl:search:budget is treated as a name search and gets neither notices nor
// restarts.
constexpr wchar_t kContentSearch[] = L"quorl:search:content:budget";
// A tick count far from 0, as GetTickCount64 gives it on a machine that has run a while.
constexpr uint64_t kStart = 10'000'000;

// Expected titles are looked up by id in the same string table the code reads, so most checks do
// not depend on the wording. The fixture fills that table in SetUp, so call this from inside a
// test.
const std::wstring& Text(int32_t id) { return quorl::ui::LocalizedString(id); }

TEST(NormalizeRootKey, MakesOneKeyForEveryWayOfWritingAFolder) {
    struct Case {
        const char* name;
        std::wstring path;
        std::wstring key;
    };
    const Case cases[] = {
        {"a drive root keeps its backslash", L"D:/", L"d:\\"},
        {"trailing backslashes go", L"C:\\Work\\\\", L"c:\\work"},
        {"a doubled drive root", L"C:\\\\", L"c:\\"},
        {"forward slashes", L"E:/Data/Sub/", L"e:\\data\\sub"},
        {"a share", L"\\\\Srv\\Share\\", L"\\\\srv\\share"},
        {"short texts stay", L"\\\\\\", L"\\\\\\"},
        {"empty", L"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(quorl::NormalizeRootKey(c.path), c.key) << c.name;
}

TEST(SerializeContentConfig, AppendsTheFlatLittleEndianForm) {
    ContentIndexConfig config;
    // Eight different bytes, so a swapped byte order or a value cut to 32 bits would show.
    config.maximumFileBytes = 0x0102030405060708ull;
    config.roots = {{L"c:\\", 0x11223344}, {L"d\x4E2D", 7}};
    config.excludedNames = {L"ab"};
    config.sharedScope = true;
    config.excludedPaths = {L"x", L""};
    config.defaultEncoding = 65001;
    config.maximumDocumentBytes = 9;

    // One byte is already in the buffer, to show that the call appends and does not clear what it
    // is given.
    std::vector<uint8_t> bytes{0xEE};
    quorl::SerializeContentConfig(config, bytes);

    const std::vector<uint8_t> expected{
        0xEE,                                            // what the buffer held before
        0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,  // first size limit
        0x02, 0x00, 0x00, 0x00,                          // two roots
        0x03, 0x00, 0x00, 0x00, 'c', 0, ':', 0, '\\', 0,  // "c:\"
        0x44, 0x33, 0x22, 0x11,                          // its value
        0x02, 0x00, 0x00, 0x00, 'd', 0, 0x2D, 0x4E,      // "d中"
        0x07, 0x00, 0x00, 0x00,                          // its value
        0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 'a', 0, 'b', 0,  // the folder names
        0x01, 0x00, 0x00, 0x00,                          // follows the name index
        0x02, 0x00, 0x00, 0x00,                          // two excluded folders
        0x01, 0x00, 0x00, 0x00, 'x', 0,                  // "x"
        0x00, 0x00, 0x00, 0x00,                          // ""
        0xE9, 0xFD, 0x00, 0x00,                          // default value 65001
        0x09, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // second size limit
    };
    EXPECT_EQ(bytes, expected);

    // Any change shows in the flat form.
    std::vector<uint8_t> other;
    config.sharedScope = false;
    quorl::SerializeContentConfig(config, other);
    // The leading 0xEE is cut off because the second buffer started empty. What remains can differ
    // only through sharedScope, the one field changed between the two calls.
    EXPECT_NE(std::vector<uint8_t>(bytes.begin() + 1, bytes.end()), other);
}

// The volumes decide which roots exist, while the current configuration only supplies their values
// and the settings that are carried over. Its excluded folders are replaced by those of the name
// index, so q:\old disappears.
TEST(MergeContentRootStatus, FollowsTheVolumesAndExclusionsOfTheNameIndex) {
    using quorl::index::kVolumeIndexEnabled;
    using quorl::index::kVolumeInfoRead;
    using quorl::index::kVolumeNtfs;
    ContentIndexConfig current;
    current.roots = {{L"C:/", 5}, {L"c:\\", 6}, {L"Z:\\", 9}};
    current.excludedNames = {L".git", L"node_modules"};
    current.excludedPaths = {L"q:\\old"};
    current.defaultEncoding = 3;
    current.maximumFileBytes = 11;
    current.maximumDocumentBytes = 12;
    // D: has all three flags and is taken. C: and Volume{1} lack kVolumeInfoRead but are taken
    // too, so volume information that is not read yet does not remove a root. E: is not enabled,
    // F: is not NTFS, and the entry with an empty path has nothing to index.
    const std::vector<VolumeInfo> volumes = {
        Volume(L"D:/", kVolumeInfoRead | kVolumeNtfs | kVolumeIndexEnabled, 0, 0),
        Volume(L"C:\\", kVolumeNtfs | kVolumeIndexEnabled, 0, 0),
        Volume(L"E:\\", kVolumeInfoRead | kVolumeNtfs, 0, 0),
        Volume(L"F:\\", kVolumeInfoRead | kVolumeIndexEnabled, 0, 0),
        Volume(L"", kVolumeInfoRead | kVolumeNtfs | kVolumeIndexEnabled, 0, 0),
        Volume(L"\\\\?\\Volume{1}\\", kVolumeNtfs | kVolumeIndexEnabled, 0, 0),
    };
    // Four spellings of two folders. After normalizing, sorting and removing duplicates,
    // c:\windows and d:\temp remain.
    const std::vector<std::wstring> excluded = {L"D:\\Temp\\", L"c:/Windows", L"d:\\temp", L"C:\\Windows"};

    const ContentIndexConfig merged = quorl::MergeContentRootStatus(current, volumes, excluded);

    const std::vector<ContentIndexRoot> roots = {{L"\\\\?\\volume{1}", 3}, {L"c:\\", 6}, {L"d:\\", 3}};
    EXPECT_EQ(merged.roots, roots) << "sorted by units; the last matching root's value; the default otherwise";
    EXPECT_TRUE(merged.sharedScope);
    EXPECT_EQ(merged.excludedPaths, (std::vector<std::wstring>{L"c:\\windows", L"d:\\temp"}));
    EXPECT_EQ(merged.excludedNames, current.excludedNames) << "the folder names stay excluded";
    EXPECT_EQ(merged.defaultEncoding, 3u);
    EXPECT_EQ(merged.maximumFileBytes, 11u);
    EXPECT_EQ(merged.maximumDocumentBytes, 12u);
}

// Holds one application state and a simulated clock. Tests store a status as if the index host had
// sent it, call Refresh, and then read the panes.
class ContentNoticeTest : public testing::Test {
protected:
    void SetUp() override { quorl::test::UseTestStrings(); }

    // The title is set to 1838, one of the titles the refresh treats as its own and may replace; a
    // pane titled 1831 is left alone. Tests keep the returned reference while adding further tabs,
    // so a pane must not move when the tab list grows. Clearing the list ends its use.
    Pane& ContentTab(const std::wstring& location = kContentSearch) {
        Pane& pane = *AddLayoutTab(state_, {location})[0];
        pane.banner_title = Text(1838);
        return pane;
    }

    void Status(ContentIndexStatus status) { state_.contentSearch.StoreStatus(std::move(status)); }

    // One refresh every 750 ms from kStart on.
    bool Refresh() {
        // The clock moves before the call and by exactly the shortest allowed interval, so a false
        // result means that nothing changed, not that the call came too early. Afterwards now_ is
        // the tick the refresh saw, which the restart tests compare with content_restart_tick.
        now_ += 750;
        return RefreshContentStatus(state_, now_);
    }

    AppState state_;
    uint64_t now_ = kStart;
};

// The cases are in order of precedence. The first has every condition set at once and still gives
// the paused title; each later one drops the condition that won before it. An error and skipped
// files lead to the same title, 1827.
TEST_F(ContentNoticeTest, TheNoticeTellsHowFarTheIndexCoversTheSearch) {
    struct Case {
        const char* name;
        bool paused;
        bool indexing;
        int32_t code;
        uint64_t skipped;
        int32_t title;
    };
    const Case cases[] = {
        {"paused", true, true, 5, 3, 1825},
        {"indexing", false, true, 5, 3, 1824},
        {"an error", false, false, 5, 0, 1827},
        {"skipped files", false, false, 0, 3, 1827},
        {"complete", false, false, 0, 0, 1838},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh tab, but the state and the clock go on, because the state
        // remembers the tick of its last refresh.
        state_.tabs.tabs.clear();
        Pane& pane = ContentTab();
        // Two cases end with this same title, so there the true result has to come from the
        // changed text alone.
        pane.banner_title = Text(1827);
        pane.banner_text = L"old";
        ContentIndexStatus status;
        status.paused = c.paused;
        status.indexing = c.indexing;
        status.statusCode = c.code;
        status.skipped = c.skipped;
        Status(status);

        EXPECT_TRUE(Refresh());

        EXPECT_EQ(pane.banner_title, Text(c.title));
        EXPECT_FALSE(pane.banner_text.empty());
        EXPECT_EQ(pane.banner_text, quorl::ContentIndexStatusText(state_));
        // The pane, ContentIndexStatusText and the copy kept in the omnibar must agree, as they
        // show the same line.
        EXPECT_EQ(pane.banner_text, state_.omnibar.contentStatusText);
    }
}

TEST_F(ContentNoticeTest, TheStatusLineShowsTheCountsWhenContentsAreIndexed) {
    Pane& pane = ContentTab();
    EXPECT_TRUE(Refresh());
    EXPECT_EQ(pane.banner_text, Text(1940)) << "contents are searched on demand while the index is not used";

    // Mode 1 means contents are indexed. Until then the line says that they are searched on
    // demand, whatever the counts are.
    state_.contentSearch.mode = 1;
    ContentIndexStatus status;
    status.indexed = 12;
    status.pending = 3;
    status.skipped = 2;
    status.failed = 1;
    Status(status);
    EXPECT_TRUE(Refresh());
    EXPECT_EQ(pane.banner_text, L"Indexed 12 \u00B7 Pending 3 \u00B7 Skipped 2 \u00B7 Failed 1");
    EXPECT_EQ(pane.banner_title, Text(1827));
    // The interval has passed here, so false comes from comparing the new title and text with
    // those the pane already shows.
    EXPECT_FALSE(Refresh()) << "nothing changed";
}

// A running search has its notice cleared, title and text, even though the index is paused.
// keep_index_notice overrides this, and that pane gets the paused title like an idle one.
TEST_F(ContentNoticeTest, ARunningSearchShowsNoStatusNoticeUnlessItKeepsIt) {
    Pane& running = ContentTab();
    running.content_search_running = true;
    running.banner_text = L"old";
    Pane& keeping = ContentTab();
    keeping.content_search_running = true;
    keeping.keep_index_notice = true;
    ContentIndexStatus status;
    status.paused = true;
    Status(status);

    EXPECT_TRUE(Refresh());

    EXPECT_EQ(running.banner_title, L"");
    EXPECT_EQ(running.banner_text, L"");
    EXPECT_EQ(keeping.banner_title, Text(1825));
}

// Two tests decide whether a pane is touched: its location must be a content search, and its
// present title must be one of the status titles. The prompt tab fails the second, the name search
// and the folder tab fail the first.
TEST_F(ContentNoticeTest, OtherNoticesAndOtherTabsAreLeftAlone) {
    Pane& prompt = ContentTab();
    prompt.banner_title = Text(1831);
    prompt.banner_text = L"kept";
    Pane& names = ContentTab(L"quorl:search:report");
    Pane& folder = ContentTab(L"C:\\Docs");
    Pane& excluded = ContentTab(L"quorl:search:!content:draft");
    ContentIndexStatus status;
    status.paused = true;
    Status(status);

    Refresh();

    EXPECT_EQ(prompt.banner_title, Text(1831));
    EXPECT_EQ(prompt.banner_text, L"kept");
    EXPECT_EQ(names.banner_title, Text(1838)) << "a name search has no content notice";
    EXPECT_EQ(folder.banner_title, Text(1838));
    EXPECT_EQ(excluded.banner_title, Text(1825)) << "excluded content words make a content search too";
}

TEST_F(ContentNoticeTest, TheRefreshRunsAtMostEvery750Milliseconds) {
    Pane& pane = ContentTab();
    // Calls the function directly, since Refresh would always step over the interval. The first
    // call is due because kStart lies far past the initial last refresh.
    ASSERT_TRUE(RefreshContentStatus(state_, kStart));
    EXPECT_EQ(state_.omnibar.lastStatusRefresh, kStart);
    ContentIndexStatus status;
    status.paused = true;
    Status(status);

    EXPECT_FALSE(RefreshContentStatus(state_, kStart + 749));
    EXPECT_EQ(pane.banner_title, Text(1838));
    // A call that comes too early must not move the stored tick. Otherwise frequent calls would
    // keep pushing the next refresh away and it would not run.
    EXPECT_EQ(state_.omnibar.lastStatusRefresh, kStart);

    EXPECT_TRUE(RefreshContentStatus(state_, kStart + 750));
    EXPECT_EQ(pane.banner_title, Text(1825));
    EXPECT_EQ(state_.omnibar.lastStatusRefresh, kStart + 750);
}

// Tabs whose content search has stood still since the index moved on.
class ContentRestartTest : public ContentNoticeTest {
protected:
    // The index stands at counter 2 and IdleTab records 1, so each idle tab starts out behind the
    // index and is due for a restart.
    void SetUp() override {
        ContentNoticeTest::SetUp();
        state_.contentSearch.mode = 1;
        Advance(2, false);
    }

    // Stores a whole new status, so fields other than these two return to their defaults.
    void Advance(uint64_t counter, bool indexing) {
        ContentIndexStatus status;
        status.changeCounter = counter;
        status.indexing = indexing;
        Status(status);
    }

    // An idle tab that meets the conditions for a restart. The caret is on the second row, so a
    // restore path taken from the first row by mistake would be noticed.
    Pane& IdleTab() {
        Pane& pane = ContentTab();
        pane.content_index_status = 1;
        pane.SetListing(ListingOfPaths({L"C:\\a\\budget.txt", L"C:\\b\\budget.doc"}));
        pane.caret = 1;
        return pane;
    }

    // A tick of 0 stands for no restart yet. This cannot be confused with a real restart, as the
    // clock starts at kStart.
    static bool Restarted(const Pane& pane) { return pane.content_restart_tick != 0; }

    // The panes only hold the content session's state, never look into it: any handle that is set
    // stands for a query the pane still holds. This one points at the pane and frees nothing.
    static std::shared_ptr<quorl::app::ContentSessionState> RunningQueryHandle(Pane& pane) {
        return {reinterpret_cast<quorl::app::ContentSessionState*>(&pane), [](quorl::app::ContentSessionState*) {}};
    }
};

// With both tabs behind, the first restarts at kStart + 750 and records counter 2, which makes it
// up to date and leaves the next refresh to the second tab. Recording the counter is what passes
// the turn on; without it the first tab would restart again and again.
TEST_F(ContentRestartTest, OneIdleTabRestartsPerRefresh) {
    Pane& first = IdleTab();
    Pane& second = IdleTab();

    EXPECT_TRUE(Refresh());
    EXPECT_TRUE(Restarted(first));
    EXPECT_EQ(first.content_restart_tick, now_);
    EXPECT_EQ(first.content_index_status, 2u) << "the restarted search starts from the index as it stands";
    EXPECT_EQ(first.restore_path, L"C:\\b\\budget.doc") << "the focused row is found again";
    EXPECT_FALSE(Restarted(second)) << "one restart per refresh";

    EXPECT_TRUE(Refresh());
    EXPECT_TRUE(Restarted(second));
    EXPECT_EQ(second.content_index_status, 2u);
    const uint64_t first_tick = first.content_restart_tick;

    Refresh();
    EXPECT_EQ(first.content_restart_tick, first_tick) << "nothing moved since";

    // Both tabs are behind once more, and the turn starts again with the first.
    Advance(3, false);
    Refresh();
    EXPECT_EQ(first.content_restart_tick, now_) << "the index moved on again";
}

TEST_F(ContentRestartTest, NothingRestartsWhileTheUserTypesRenamesOrTheSearchIsBusy) {
    struct Case {
        const char* name;
        // A plain function pointer takes only lambdas without captures, which is why
        // RunningQueryHandle is static and the state and pane come in as arguments.
        void (*arrange)(AppState&, Pane&);
    };
    // Each case starts from a tab that would restart and changes one thing, so each condition is
    // shown to be enough on its own to prevent it.
    const Case cases[] = {
        {"a live search is due", [](AppState& s, Pane&) { s.omnibar.liveQueryDue = 1; }},
        {"a rename is open", [](AppState& s, Pane&) { s.rename.row = 0; }},
        {"restored results", [](AppState&, Pane& p) { p.results_frozen = true; }},
        {"a result state", [](AppState&, Pane& p) { p.content_search_status = 1223; }},
        {"contents on demand", [](AppState& s, Pane&) { s.contentSearch.mode = 0; }},
        {"no status yet", [](AppState& s, Pane&) { s.contentSearch.StoreStatus(ContentIndexStatus{}); }},
        {"searched at this status", [](AppState&, Pane& p) { p.content_index_status = 2; }},
        {"running", [](AppState&, Pane& p) { p.content_search_running = true; }},
        {"a query handle", [](AppState&, Pane& p) { p.content_session = RunningQueryHandle(p); }},
        {"a restart pending", [](AppState&, Pane& p) { p.search_restart_pending = true; }},
        {"the notice is kept", [](AppState&, Pane& p) { p.keep_index_notice = true; }},
        {"a name search", [](AppState&, Pane& p) { p.path = L"quorl:search:budget"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state_.tabs.tabs.clear();
        // Some cases change the shared state and not the pane, and clearing the tabs does not undo
        // that. These values are put back so that a case cannot pass because of the one before it.
        // A rename row of -1 means none, as 0 is a valid row.
        state_.omnibar.liveQueryDue = 0;
        state_.rename.row = -1;
        state_.contentSearch.mode = 1;
        Advance(2, false);
        Pane& pane = IdleTab();
        c.arrange(state_, pane);
        Refresh();
        EXPECT_FALSE(Restarted(pane));
        // The restore path is written as part of a restart, so an empty one shows that the restart
        // was not even begun.
        EXPECT_EQ(pane.restore_path, L"");
    }
}

// While files arrive the counter moves all the time, and restarting at each move would keep
// starting the search over. The first restart still comes at once; only the following ones wait
// for the interval.
TEST_F(ContentRestartTest, WhileIndexingATabRestartsAtMostEveryTenSeconds) {
    Pane& pane = IdleTab();
    Advance(2, true);
    Refresh();
    ASSERT_TRUE(Restarted(pane));
    const uint64_t restarted = pane.content_restart_tick;

    // The counter moves at every refresh while files arrive.
    uint64_t counter = 2;
    // Runs each refresh that falls inside the interval. With ten seconds the last of them is at
    // 9750 ms, and the refresh after the loop, at 10500 ms, is the first that may restart.
    while (now_ + 750 < restarted + quorl::kIndexingRestartIntervalMs) {
        Advance(++counter, true);
        Refresh();
        EXPECT_EQ(pane.content_restart_tick, restarted) << "at " << now_ - restarted << " ms";
    }
    Advance(++counter, true);
    Refresh();
    EXPECT_EQ(pane.content_restart_tick, now_);
    EXPECT_GE(now_ - restarted, quorl::kIndexingRestartIntervalMs);
    // The moves seen while waiting are covered by one restart, which records the newest counter
    // and not the next one after the last restart.
    EXPECT_EQ(pane.content_index_status, counter);

    // Once the index is done, the next move restarts at once.
    const uint64_t before = pane.content_restart_tick;
    Advance(++counter, false);
    Refresh();
    // Only 750 ms after the previous restart, so the long interval no longer applies once indexing
    // is false.
    EXPECT_EQ(pane.content_restart_tick, before + 750);
}

class ContentConfigSyncTest : public ContentNoticeTest {
protected:
    // Sets up both things a sync needs: a configuration the client has loaded and a scope from the
    // name index. They differ on purpose, as D: and the excluded folder are missing from the
    // loaded configuration, so the first refresh has something to send.
    void SetUp() override {
        ContentNoticeTest::SetUp();
        ContentIndexConfig loaded;
        loaded.roots = {{L"c:\\", 5}};
        state_.contentSearch.MarkConfigLoaded(loaded);
        state_.indexClient.StoreIndexedScope(
            {Volume(L"C:\\", quorl::index::kVolumeNtfs | quorl::index::kVolumeIndexEnabled, 0, 0),
             Volume(L"D:\\", quorl::index::kVolumeNtfs | quorl::index::kVolumeIndexEnabled, 0, 0)},
            {L"C:\\Windows\\"});
    }
};

TEST_F(ContentConfigSyncTest, TheMergedConfigurationIsQueuedOnlyWhenItChanged) {
    Refresh();
    const std::optional<ContentIndexConfig> queued = state_.contentSearch.TakeQueuedConfig();
    ASSERT_TRUE(queued.has_value());
    EXPECT_EQ(queued->roots, (std::vector<ContentIndexRoot>{{L"c:\\", 5}, {L"d:\\", 0}}));
    EXPECT_EQ(queued->excludedPaths, std::vector<std::wstring>{L"c:\\windows"});
    EXPECT_TRUE(queued->sharedScope);
    // The client takes over the merged configuration when it is queued, not when it is sent. The
    // next refresh compares against it, so an unchanged scope queues nothing.
    EXPECT_EQ(state_.contentSearch.ConfigSnapshot(), *queued);

    Refresh();
    EXPECT_FALSE(state_.contentSearch.TakeQueuedConfig().has_value()) << "the same configuration is not sent again";

    state_.indexClient.StoreIndexedScope({Volume(L"E:\\", quorl::index::kVolumeNtfs | quorl::index::kVolumeIndexEnabled, 0, 0)},
                                         {});
    Refresh();
    const std::optional<ContentIndexConfig> next = state_.contentSearch.TakeQueuedConfig();
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->roots, (std::vector<ContentIndexRoot>{{L"e:\\", 0}}));
}

TEST_F(ContentConfigSyncTest, NoSyncInATestRunBeforeTheConfigurationIsReadOrWithoutTheIndexScope) {
    state_.testInstance = true;
    Refresh();
    EXPECT_FALSE(state_.contentSearch.TakeQueuedConfig().has_value()) << "a test run";
    // Put back so that the next check depends on the missing scope alone.
    state_.testInstance = false;

    // After Stop there is no scope to follow. It must not be read as a scope without volumes,
    // because roots come only from volumes and the merge would then queue a configuration with
    // none.
    state_.indexClient.Stop();
    Refresh();
    EXPECT_FALSE(state_.contentSearch.TakeQueuedConfig().has_value()) << "no status of the index host";
}

// Has a scope but no loaded configuration. Merging now would start from an empty one, and the
// values and folder names carried over from the current configuration would be lost.
TEST_F(ContentNoticeTest, NoConfigurationIsBuiltBeforeTheClientReadItsOwn) {
    state_.indexClient.StoreIndexedScope({Volume(L"C:\\", quorl::index::kVolumeNtfs | quorl::index::kVolumeIndexEnabled, 0, 0)},
                                         {});
    Refresh();
    EXPECT_FALSE(state_.contentSearch.TakeQueuedConfig().has_value());
    EXPECT_TRUE(state_.contentSearch.ConfigSnapshot().roots.empty());
}

class ChangeTrackingTest : public ContentNoticeTest {};

TEST_F(ChangeTrackingTest, TurningTrackingOffTellsEveryChangesTab) {
    // Two tabs with a changes folder, one changes location without a folder, and a plain folder
    // tab. Only the first two may be altered; the others keep an empty status and the 7-day
    // window.
    const std::vector<Pane*> panes =
        AddLayoutTab(state_, {L"quorl:changes:C:\\site", L"quorl:changes:D:\\other", L"quorl:changes:", L"C:\\site"});
    Pane& listed = *panes[0];
    listed.SetListing(ListingOfPaths({L"C:\\site\\a.txt"}));
    // A position other than 0, so the check below shows that it is reset and that a later load
    // does not continue from it.
    listed.changes_cursor = 44;
    Pane& empty = *panes[1];
    Pane& bare = *panes[2];
    Pane& folder = *panes[3];

    quorl::ApplyChangeTrackingToTabs(state_, false, 3);

    for (Pane* pane : {&listed, &empty}) {
        EXPECT_EQ(pane->status_text, L"Recent folder changes are turned off");
        EXPECT_EQ(pane->banner_text, Text(1749));
        EXPECT_EQ(pane->changes_window_days, 3);
        EXPECT_EQ(pane->changes_cursor, 0u);
    }
    EXPECT_EQ(listed.status_detail, L"Recent folder changes are turned off") << "a tab with rows says it over them";
    EXPECT_EQ(empty.status_detail, L"");
    for (Pane* pane : {&bare, &folder}) {
        EXPECT_EQ(pane->status_text, L"");
        EXPECT_EQ(pane->changes_window_days, 7);
    }
}

TEST_F(ChangeTrackingTest, TurningTrackingOnReloadsEveryChangesTab) {
    Pane& pane = *AddLayoutTab(state_, {L"quorl:changes:C:\\site"})[0];
    pane.status_text = L"Recent folder changes are turned off";
    state_.settings.change_tracking_enabled = true;

    quorl::ApplyChangeTrackingToTabs(state_, true, 1);

    EXPECT_EQ(pane.changes_window_days, 1);
    EXPECT_EQ(pane.title_override, L"Recent folder changes \u00b7 site") << "the view was set up again";
    // The new text depends on how the load goes, so the test only requires that the old notice is
    // gone and that some status is shown.
    EXPECT_NE(pane.status_text, L"Recent folder changes are turned off");
    EXPECT_FALSE(pane.status_text.empty());
}

}  // namespace
