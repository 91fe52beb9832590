// The recent-changes view and the change badges: the labels of a folder's state at a given moment
// in a pinned time zone, the folder keys, the rows of the records, and the reads of a pane against
// the window's change-feed client, whose stored answers the tests replace with their own.

#include "app/places/window_ops/recent_changes.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <ctime>
#include <string>
#include <vector>

#include "app/index_clients/change_feed_client.h"
#include "app/panes/window_ops/row_presentation.h"
#include "app/places/change_summary.h"
#include "app/window/app_state.h"
#include "app/window/window_registry.h"
#include "tests/app/pane_test_support.h"
#include "ui/popups/fluent_menu.h"
#include "ui/view_model/builder/window_view_model_builder.h"
#include "ui/view_model/hit_result.h"
#include "ui/view_model/pane_view.h"
#include "ui/view_model/window_view_model.h"
#include "app/panes/window_ops/active_tab.h"

namespace quorl {
namespace {

using app::Pane;
using index::ChangeFeedResult;
using index::ChangeRecord;
using index::FolderChangeState;
using test::AddLayoutTab;

// 2026-03-10 09:00 in a zone nine hours east of UTC without daylight saving time.
constexpr uint64_t kNow = 1773100800;
// 00:00 of 2026-03-10 in the pinned zone, which is 15:00 UTC of the day before: 1773100800 - 32400
// = 1773068400.
constexpr uint64_t kMidnight = kNow - 9 * 3600;
constexpr uint64_t kHour = 3600;
constexpr uint64_t kDay = 86400;

// Pins the time zone that the local-time conversions use for the test, and puts the old one back.
class PinnedZone {
public:
    // The old value is copied into a string at once, because the pointer from getenv may no longer
    // be valid after the environment is changed.
    PinnedZone() {
        const char* old = std::getenv("TZ");
        if (old != nullptr) old_ = old;
        had_ = old != nullptr;
        // In the TZ notation a negative offset lies east of UTC, so "JST-9" is UTC+9. _tzset then
        // makes the C runtime read the variable again; without it the conversions could go on
        // using the old zone.
        _putenv_s("TZ", "JST-9");
        _tzset();
    }
    // With no earlier value an empty string is written, which makes _putenv_s remove the variable,
    // so the process ends up as it was before.
    ~PinnedZone() {
        _putenv_s("TZ", had_ ? old_.c_str() : "");
        _tzset();
    }
    // A copy would put the old zone back twice, the first time while the test still needs the
    // pinned one.
    PinnedZone(const PinnedZone&) = delete;
    PinnedZone& operator=(const PinnedZone&) = delete;

private:
    std::string old_;
    bool had_ = false;
};

// A state of C:\site with three changes: two of kind 0 and one of kind 2, which the detail text
// names Created and Deleted. The total and the counts by kind have to agree, as tests check both.
FolderChangeState StateAt(uint64_t last_change) {
    FolderChangeState state;
    state.folder = L"C:\\site";
    state.last_change = last_change;
    state.change_count = 3;
    state.kind_counts[0] = 2;
    state.kind_counts[2] = 1;
    return state;
}

// The time is fixed at a minute before kNow, so the expected row time can be worked out exactly.
// The default origin 0 gives a record that the view shows; one with origin 3 is left out.
ChangeRecord Record(uint32_t kind, const std::wstring& path, const std::wstring& second = {}, uint32_t origin = 0) {
    ChangeRecord record;
    record.time = kNow - 60;
    record.kind = kind;
    record.path = path;
    record.second_path = second;
    record.origin = origin;
    return record;
}

// A pane without a listing gives an empty vector, so callers cannot tell a missing listing from
// one without rows.
std::vector<std::wstring> RowNames(const Pane& pane) {
    std::vector<std::wstring> names;
    if (pane.listing) {
        for (const fs::DirEntry& row : *pane.listing) names.push_back(row.name);
    }
    return names;
}

class ChangeSummaryTest : public ::testing::Test {
protected:
    void SetUp() override { test::UseTestStrings(); }
    // As a member the zone is pinned before SetUp runs and restored when the fixture is destroyed,
    // even after a failed assertion.
    PinnedZone zone_;
};

// Midnight belongs to the day it starts, so one second earlier falls on the day before. The
// one-day window starts at local midnight, while the longer ones reach back a whole number of
// 24-hour days from the given moment.
TEST_F(ChangeSummaryTest, LocalMidnightFollowsThePinnedZone) {
    EXPECT_EQ(LocalMidnight(kNow), kMidnight);
    EXPECT_EQ(LocalMidnight(kMidnight), kMidnight);
    EXPECT_EQ(LocalMidnight(kMidnight - 1), kMidnight - kDay);
    EXPECT_EQ(ChangesWindowStart(1, kNow), kMidnight);
    EXPECT_EQ(ChangesWindowStart(3, kNow), kNow - 3 * kDay);
    EXPECT_EQ(ChangesWindowStart(7, kNow), kNow - 7 * kDay);
    EXPECT_EQ(ChangesWindowStart(14, kNow), kNow - 7 * kDay) << "other values are the seven-day window";
    // 1000 - 7 * 86400 would wrap around in unsigned arithmetic and give a start far in the
    // future.
    EXPECT_EQ(ChangesWindowStart(7, 1000), 0u) << "the start is never below 0";
}

// A label depends on calendar days, not on elapsed hours. Seen at 09:00, a change 34 hours old and
// one 49 hours old both fall on March 8 and read "2 days ago", while 23:59 of March 9 is
// "Yesterday" after only nine hours. A change outside the window gets no label. A time slightly in
// the future is tolerated: 30 seconds ahead is "Just now", 120 seconds ahead is nothing.
TEST_F(ChangeSummaryTest, LabelsByAgeAndWindow) {
    struct Case {
        const char* name;
        uint64_t last_change;
        int32_t window;
        const wchar_t* label;
    };
    const Case cases[] = {
        {"23:59 yesterday seen at 09:00", kMidnight - 60, 7, L"Yesterday"},
        {"90 seconds ago", kNow - 90, 7, L"Just now"},
        {"two hours ago", kNow - 2 * kHour, 7, L"Today"},
        {"49 hours ago", kNow - 49 * kHour, 7, L"2 days ago"},
        {"23:00 the day before yesterday, 34 hours ago", kMidnight - kDay - kHour, 7, L"2 days ago"},
        {"3 days and 1 hour ago", kNow - 3 * kDay - kHour, 7, L"3 days ago"},
        {"3 days and 1 hour ago, 3-day window", kNow - 3 * kDay - kHour, 3, L""},
        {"yesterday, today window", kMidnight - 60, 1, L""},
        {"two minutes ahead", kNow + 120, 7, L""},
        {"30 seconds ahead", kNow + 30, 7, L"Just now"},
        {"8 days ago", kNow - 8 * kDay, 7, L""},
    };
    for (const Case& c : cases) {
        const FolderChangeSummary summary = SummarizeFolderChanges(StateAt(c.last_change), c.window, kNow);
        EXPECT_EQ(summary.label, c.label) << c.name;
        // Label and count go together: without a label the count is 0 although the state still
        // holds three changes.
        EXPECT_EQ(summary.count, summary.label.empty() ? 0u : 3u) << c.name;
    }
}

// Any one of three conditions silences an otherwise recent state: a blocking value, a change count
// of 0, or a last change of 0. Each state here breaks a single condition, so a check that is
// dropped shows up by itself.
TEST_F(ChangeSummaryTest, NoSummaryForABlockedEmptyOrUndatedState) {
    FolderChangeState blocked = StateAt(kNow - 90);
    blocked.blocking = 4;
    FolderChangeState none = StateAt(kNow - 90);
    none.change_count = 0;
    FolderChangeState undated = StateAt(0);
    for (const FolderChangeState* state : {&blocked, &none, &undated}) {
        const FolderChangeSummary summary = SummarizeFolderChanges(*state, 7, kNow);
        EXPECT_TRUE(summary.label.empty());
        EXPECT_TRUE(summary.detail.empty());
    }
}

// The detail has three lines: the window, the local date of the last change, and the counts. Kinds
// with a count of 0 are left out of the last line. kMidnight - 60 is 23:59 of March 9 in the
// pinned zone, which is 14:59 UTC, so a conversion without the zone would fail here.
TEST_F(ChangeSummaryTest, DetailTellsTheWindowTheDateAndTheCountsByKind) {
    FolderChangeState state = StateAt(kMidnight - 60);
    state.flag = 1;
    const FolderChangeSummary summary = SummarizeFolderChanges(state, 7, kNow);
    EXPECT_EQ(summary.detail,
              L"Last 7 days \u00B7 Includes changes in subfolders\n2026-03-09 23:59\nCreated 2 \u00B7 Deleted 1");
    EXPECT_TRUE(summary.not_today);
    EXPECT_EQ(summary.flag, 1);
    // 90 seconds before 09:00 still lies on the same day.
    EXPECT_FALSE(SummarizeFolderChanges(StateAt(kNow - 90), 7, kNow).not_today);
}

// A key folds letter case and drops trailing backslashes, even two of them, so paths from the feed
// and from panes can be compared as strings. The root keeps its backslash, since "C:" alone does
// not name the root folder.
TEST_F(ChangeSummaryTest, FolderKeysMeetHoweverThePathIsSpelled) {
    EXPECT_EQ(FolderChangeKey(L"C:\\Users\\Ann\\Site\\"), FolderChangeKey(L"c:\\users\\ann\\site"));
    EXPECT_EQ(FolderChangeKey(L"C:\\Users\\Ann\\Site\\\\"), FolderChangeKey(L"C:\\USERS\\ANN\\SITE"));
    EXPECT_NE(FolderChangeKey(L"C:\\Users\\Ann\\Site"), FolderChangeKey(L"C:\\Users\\Ann"));
    const std::wstring root = FolderChangeKey(L"C:\\");
    ASSERT_FALSE(root.empty());
    EXPECT_EQ(root.back(), L'\\') << "a drive root keeps its backslash";
    EXPECT_EQ(root, FolderChangeKey(L"c:\\"));
    EXPECT_EQ(root, std::wstring(L"\\\\?\\c:\\"));
}

// The one-day window empties at midnight, so its key has to change with the local day; a state
// cached at 23:59 must not be found at 00:01. Within the day the key stays the same. Keys of the
// longer windows carry no day and match across midnight.
TEST_F(ChangeSummaryTest, TodayCacheKeysLapseAtLocalMidnight) {
    const std::wstring before = FolderChangeCacheKey(L"C:\\site", 1, kMidnight + kDay - 60);
    const std::wstring after = FolderChangeCacheKey(L"C:\\site", 1, kMidnight + kDay + 60);
    const std::wstring later = FolderChangeCacheKey(L"C:\\site", 1, kMidnight + kDay + 8 * kHour);
    EXPECT_NE(before, after);
    EXPECT_EQ(after, later);
    EXPECT_EQ(FolderChangeCacheKey(L"C:\\site", 7, kMidnight - 60), FolderChangeCacheKey(L"C:\\SITE\\", 7, kNow));
    // The folder key and the window are joined by a line feed, which cannot occur in a Windows
    // path, so two different pairs cannot run together into one key.
    EXPECT_EQ(FolderChangeCacheKey(L"C:\\site", 7, kNow), FolderChangeKey(L"C:\\site") + L"\n7");
    EXPECT_EQ(FolderChangeCacheKey(L"C:\\site", -1, kNow), FolderChangeKey(L"C:\\site") + L"\n-1");
}

// A row shows the record's own path except for kind 5 with a second path, where it shows the new
// place. Kinds 2 and 5 mark the row as missing, because the item is no longer in the folder.
TEST_F(ChangeSummaryTest, RowsOfRecords) {
    const fs::DirEntry moved = ChangeRowFromRecord(Record(5, L"C:\\site\\a.txt", L"D:\\archive\\a2.txt"));
    EXPECT_EQ(moved.path, L"D:\\archive\\a2.txt") << "a moved-out record lists the new place";
    EXPECT_EQ(moved.name, L"a2.txt");
    EXPECT_TRUE(moved.missing);
    EXPECT_EQ(moved.note, L"Moved out");
    EXPECT_EQ(moved.related_path, L"D:\\archive\\a2.txt");

    ChangeRecord folder = Record(2, L"C:\\site\\old");
    folder.is_directory = 1;
    const fs::DirEntry deleted = ChangeRowFromRecord(folder);
    EXPECT_TRUE(deleted.missing) << "a deleted record is gone";
    EXPECT_TRUE(deleted.is_directory);
    EXPECT_EQ(deleted.attributes, static_cast<uint32_t>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(deleted.note, L"Deleted");

    const fs::DirEntry created = ChangeRowFromRecord(Record(0, L"C:\\site\\new.txt"));
    EXPECT_FALSE(created.missing);
    EXPECT_EQ(created.attributes, static_cast<uint32_t>(FILE_ATTRIBUTE_NORMAL));
    // The two 32-bit halves of the FILETIME are joined into one count of 100-nanosecond ticks.
    const uint64_t ticks = (static_cast<uint64_t>(created.modified.dwHighDateTime) << 32) | created.modified.dwLowDateTime;
    // 11644473600 is the number of seconds from 1601, where FILETIME starts, to 1970. It is added
    // before the scaling to ticks.
    EXPECT_EQ(ticks, (kNow - 60 + 11644473600ULL) * 10000000ULL);
    EXPECT_EQ(ChangeRowFromRecord(Record(5, L"C:\\site\\b.txt")).name, L"b.txt") << "no second path: the record's own";
}

// Menu choices count from 1 and 0 means dismissed. For kinds, choice 1 is All (-1) and the later
// ones are the choice minus 2, so 7 gives kind 5. Dismissal needs the separate value -2, because
// -1 and 0 are both real answers.
TEST_F(ChangeSummaryTest, MenuChoices) {
    EXPECT_EQ(ChangesKindFromChoice(1), -1) << "All";
    EXPECT_EQ(ChangesKindFromChoice(7), 5) << "Moved out";
    EXPECT_EQ(ChangesKindFromChoice(2), 0);
    EXPECT_EQ(ChangesKindFromChoice(0), -2) << "dismissed";
    EXPECT_EQ(ChangesWindowFromChoice(1), 1);
    EXPECT_EQ(ChangesWindowFromChoice(2), 3);
    EXPECT_EQ(ChangesWindowFromChoice(3), 7);
    EXPECT_EQ(ChangesWindowFromChoice(0), 0);
    // A kind outside the known range shares the text of All.
    EXPECT_EQ(ChangeKindTextId(-1), ChangeKindTextId(9));
}

class RecentChangesViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::UseTestStrings();
        state_.settings.change_tracking_enabled = true;
        state_.settings.change_tracking_days = 7;
        // The settings are in place before the client is started. No window handle is set in this
        // fixture, so the tests call the message handler themselves.
        StartChangeFeed(state_);
        pane_ = AddLayoutTab(state_, {L"quorl:changes:C:\\site"})[0];
    }

    // Starts a read of the pane and answers it with `result` in place of the client's own answer.
    void ReadAndAnswer(bool load_more, bool silent, const ChangeFeedResult& result) {
        // The request comes first because it gives out the id under which the answer has to be
        // stored. The handler then looks for the answer by that id; its last argument is true for
        // reads and false for polls.
        RequestFolderChanges(state_, *pane_, L"C:\\site", load_more, silent);
        const int32_t id = static_cast<int32_t>(pane_->changes_request_id);
        state_.changeFeed.StoreChanges(id, result);
        HandleChangeFeedMessage(state_, static_cast<uint32_t>(id), true);
    }

    // A cursor of 0 means that no further page exists, which is what most tests want.
    static ChangeFeedResult Rows(std::vector<ChangeRecord> records, uint64_t cursor = 0) {
        ChangeFeedResult result;
        result.records = std::move(records);
        result.cursor = cursor;
        return result;
    }

    AppState state_;
    // Points into the tab held by state_, so it is valid only as long as that tab exists.
    Pane* pane_ = nullptr;
};

// The setting is checked before anything is queued: the pane gets its text, is not left loading,
// and the client has neither a recorded nor a pending read.
TEST_F(RecentChangesViewTest, TrackingOffSaysSoAndSendsNoRequest) {
    state_.settings.change_tracking_enabled = false;
    RequestFolderChanges(state_, *pane_, L"C:\\site", false, false);
    EXPECT_EQ(pane_->status_text, L"Recent folder changes are turned off");
    EXPECT_FALSE(pane_->loading);
    EXPECT_TRUE(state_.changeFeed.Reads().empty());
    EXPECT_TRUE(state_.changeFeed.pending_reads.empty());
}

// No answer is stored here, so handling the message takes the client's own answer, which is a
// failure. As the pane had no rows, the text asks to try again and speaks of no earlier records.
// The title is set even so.
TEST_F(RecentChangesViewTest, UntilTheFeedIsConnectedEveryReadFails) {
    RequestFolderChanges(state_, *pane_, L"C:\\site", false, false);
    EXPECT_EQ(pane_->status_text, L"Reading change records\u2026");
    EXPECT_TRUE(pane_->loading);
    HandleChangeFeedMessage(state_, pane_->changes_request_id, true);
    EXPECT_EQ(pane_->status_text, L"Cannot read change records right now. Please try again later.");
    EXPECT_EQ(pane_->status_detail, L"");
    EXPECT_FALSE(pane_->loading);
    EXPECT_EQ(pane_->title_override, L"Recent folder changes \u00B7 site");
}

// The start of the window comes from the real clock inside the call, so it is held between two
// readings: for three days, from plus 3 * kDay must lie between the time before the call and the
// time after it.
TEST_F(RecentChangesViewTest, ReadAsksForTheWindowAndKindOfThePane) {
    pane_->changes_window_days = 3;
    pane_->changes_kind_filter = ChangesKindFromChoice(7);
    const uint64_t before = UnixNow();
    RequestFolderChanges(state_, *pane_, L"C:\\site", false, false);
    const std::vector<index::ChangeReadRequest> reads = state_.changeFeed.Reads();
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].folder, L"C:\\site");
    EXPECT_EQ(reads[0].kind_filter, 5);
    // Cursor 0 asks for the first page.
    EXPECT_EQ(reads[0].cursor, 0u);
    EXPECT_EQ(reads[0].max_records, 200u);
    EXPECT_GE(reads[0].from + 3 * kDay, before);
    EXPECT_LE(reads[0].from + 3 * kDay, UnixNow());
    pane_->changes_kind_filter = ChangesKindFromChoice(1);
    RequestFolderChanges(state_, *pane_, L"C:\\site", false, false);
    EXPECT_EQ(state_.changeFeed.Reads().back().kind_filter, -1);
}

// Status 5 has its own text, apart from the general message for a failed read.
TEST_F(RecentChangesViewTest, UnsupportedLocation) {
    ChangeFeedResult unsupported;
    unsupported.status = 5;
    ReadAndAnswer(false, false, unsupported);
    EXPECT_EQ(pane_->status_text, L"Recent folder changes are not supported for this location");
}

// The middle record has origin 3 and yields no row, while the other two have origin 0 and keep
// their order.
TEST_F(RecentChangesViewTest, RowsFromRecordsOfTheProgramOnly) {
    ReadAndAnswer(false, false,
                  Rows({Record(0, L"C:\\site\\a.txt"), Record(1, L"C:\\site\\x.txt", {}, 3),
                        Record(5, L"C:\\site\\b.txt", L"D:\\b.txt")}));
    EXPECT_EQ(RowNames(*pane_), (std::vector<std::wstring>{L"a.txt", L"b.txt"}));
    EXPECT_EQ(pane_->status_text, L"No recorded changes in this range");
    EXPECT_FALSE(pane_->loading);
}

// The rows loaded earlier survive a failed refresh, and the text says that they are old. This
// differs from a failed first read, where there is nothing to keep.
TEST_F(RecentChangesViewTest, AFailedReadKeepsTheRowsItHas) {
    ReadAndAnswer(false, false, Rows({Record(0, L"C:\\site\\a.txt"), Record(0, L"C:\\site\\b.txt")}));
    // A silent re-read keeps the rows until its answer; the client's own answer is a failure.
    RequestFolderChanges(state_, *pane_, L"C:\\site", false, true);
    HandleChangeFeedMessage(state_, pane_->changes_request_id, true);
    EXPECT_EQ(RowNames(*pane_), (std::vector<std::wstring>{L"a.txt", L"b.txt"}));
    EXPECT_EQ(pane_->status_text, L"Cannot update right now. Previously loaded change records are shown.");
    EXPECT_EQ(pane_->status_detail, pane_->status_text);
}

// Follows the cursor through three reads. The first answer leaves 9, which shows Load more; the
// next read sends 9, appends its row and brings back 0, which hides it. A plain read then starts
// again at 0 and replaces the three rows by one.
TEST_F(RecentChangesViewTest, LoadMoreAppendsAndAReReadReplaces) {
    ReadAndAnswer(false, false, Rows({Record(0, L"C:\\site\\a.txt"), Record(0, L"C:\\site\\b.txt")}, 9));
    EXPECT_EQ(pane_->changes_cursor, 9u);
    ui::PaneView view;
    FillChangesPaneView(state_, *pane_, view, D2D1_RECT_F{0, 0, 800, 600});
    EXPECT_TRUE(view.changes_more) << "Load more shows while a further page exists";

    ReadAndAnswer(true, false, Rows({Record(0, L"C:\\site\\c.txt")}));
    EXPECT_EQ(state_.changeFeed.Reads().back().cursor, 9u);
    EXPECT_EQ(RowNames(*pane_), (std::vector<std::wstring>{L"a.txt", L"b.txt", L"c.txt"}));
    EXPECT_EQ(pane_->changes_cursor, 0u);
    // The view is reset first, so that the flag set by the earlier fill cannot linger.
    view = {};
    FillChangesPaneView(state_, *pane_, view, D2D1_RECT_F{0, 0, 800, 600});
    EXPECT_FALSE(view.changes_more);

    ReadAndAnswer(false, false, Rows({Record(0, L"C:\\site\\d.txt")}));
    EXPECT_EQ(state_.changeFeed.Reads().back().cursor, 0u);
    EXPECT_EQ(RowNames(*pane_), (std::vector<std::wstring>{L"d.txt"}));
}

// An answer counts only if its id is the pane's latest and the pane still shows the place it was
// asked for. The first part breaks the id rule and the second the place rule, with the id still
// current.
TEST_F(RecentChangesViewTest, AnAnswerToAnOlderReadOrAnotherPlaceIsDropped) {
    RequestFolderChanges(state_, *pane_, L"C:\\site", false, false);
    const int32_t first = static_cast<int32_t>(pane_->changes_request_id);
    RequestFolderChanges(state_, *pane_, L"C:\\site", false, false);
    state_.changeFeed.StoreChanges(first, Rows({Record(0, L"C:\\site\\old.txt")}));
    HandleChangeFeedMessage(state_, static_cast<uint32_t>(first), true);
    EXPECT_TRUE(RowNames(*pane_).empty());
    // The newer read is still under way, so a dropped answer must not end the loading.
    EXPECT_TRUE(pane_->loading);

    const int32_t second = static_cast<int32_t>(pane_->changes_request_id);
    pane_->path = L"quorl:changes:C:\\other";
    state_.changeFeed.StoreChanges(second, Rows({Record(0, L"C:\\site\\new.txt")}));
    HandleChangeFeedMessage(state_, static_cast<uint32_t>(second), true);
    EXPECT_TRUE(RowNames(*pane_).empty());
}

// The texts are taken while a read is pending, so the status line shows the reading message.
// Window 3 and kind 4 differ from the values other tests use, which shows that the selectors
// follow the pane.
TEST_F(RecentChangesViewTest, SelectorsAndTextsOfTheView) {
    pane_->changes_window_days = 3;
    pane_->changes_kind_filter = 4;
    RequestFolderChanges(state_, *pane_, L"C:\\site", false, false);
    ui::PaneView view;
    FillChangesPaneView(state_, *pane_, view, D2D1_RECT_F{0, 0, 800, 600});
    EXPECT_EQ(view.changes_strip.first_text, L"Last 3 days");
    EXPECT_EQ(view.changes_strip.second_text, L"Moved in");
    EXPECT_EQ(view.changes_texts[0], L"Reading change records\u2026");
    EXPECT_EQ(view.changes_texts[2],
              L"Only changes recorded by Quorl are shown. Changes made while Quorl was closed are not included.");
    EXPECT_EQ(view.changes_texts[3], L"Change time");
    EXPECT_FALSE(view.changes_more) << "no further page while loading";
}

class ChangeBadgeTest : public RecentChangesViewTest {
protected:
    // Plays one whole poll: it notes the asked folders and the poll id as if a poll had been sent,
    // stores the answer under that id, and hands on the message. The folders must be listed and
    // the id must match, or the answer is ignored.
    void Poll(std::vector<FolderChangeState> states) {
        index::ChangeFeedClient& feed = state_.changeFeed;
        feed.polled_folders = {FolderChangeKey(L"C:\\site"), FolderChangeKey(L"C:\\other")};
        // Poll ids come from the same counter as read ids, so the two do not share a number within
        // one client.
        feed.poll_id = ++feed.request_counter;
        feed.poll_pending = true;
        ChangeFeedResult result;
        result.folders = std::move(states);
        feed.StorePoll(feed.poll_id, result);
        HandleChangeFeedMessage(state_, static_cast<uint32_t>(feed.poll_id), false);
    }
};

// The answer spells the folder in other letter case and with a trailing backslash, and the badge
// must still reach the pane on C:\site. Filling the view also adds the folder to the collected
// list, from which later polls learn what is on screen.
TEST_F(ChangeBadgeTest, APollFillsTheHeaderBadgeOfTheFolder) {
    Pane& folder = *AddLayoutTab(state_, {L"C:\\site"})[0];
    FolderChangeState changed = StateAt(UnixNow() - 90);
    changed.folder = L"c:\\SITE\\";
    Poll({changed});
    EXPECT_FALSE(state_.changeFeed.poll_pending);
    ui::PaneView view;
    FillChangesPaneView(state_, folder, view, D2D1_RECT_F{0, 0, 800, 600});
    EXPECT_EQ(view.path_chip.label, L"Just now");
    EXPECT_EQ(view.path_chip.count, 3);
    EXPECT_EQ(state_.changeFeed.collected_folders.back(), FolderChangeKey(L"C:\\site"));

    ui::PaneView changes_view;
    FillChangesPaneView(state_, *pane_, changes_view, D2D1_RECT_F{0, 0, 800, 600});
    EXPECT_EQ(changes_view.path_chip.label, L"Just now") << "the changes view's header shows its folder's badge";

    // The cached state is still there, so the empty chip comes from the setting alone.
    state_.settings.change_tracking_enabled = false;
    ui::PaneView off;
    FillChangesPaneView(state_, folder, off, D2D1_RECT_F{0, 0, 800, 600});
    EXPECT_TRUE(off.path_chip.label.empty());
}

// A nonzero status says that the folder could not be read, which is no news about its changes, so
// the cached three stay. Status 0 with no changes is a real answer and overwrites them with 0.
TEST_F(ChangeBadgeTest, AFailedPollKeepsKnownChanges) {
    Poll({StateAt(UnixNow() - 90)});
    FolderChangeState failed;
    failed.folder = L"C:\\site";
    failed.status = 2;
    Poll({failed});
    const auto found = state_.changeFeed.badge_cache.find(FolderChangeCacheKey(L"C:\\site", 7, UnixNow()));
    ASSERT_NE(found, state_.changeFeed.badge_cache.end());
    EXPECT_EQ(found->second.change_count, 3u);

    FolderChangeState quiet;
    quiet.folder = L"C:\\site";
    quiet.status = 0;
    Poll({quiet});
    EXPECT_EQ(state_.changeFeed.badge_cache.at(FolderChangeCacheKey(L"C:\\site", 7, UnixNow())).change_count, 0u)
        << "an answered poll replaces the state";
}

// The first call has the wrong id (39 against 40) with a polled folder; the second has the right
// id with a folder that was not asked for. Neither may write to the cache.
TEST_F(ChangeBadgeTest, APollForAnotherIdOrFolderChangesNothing) {
    index::ChangeFeedClient& feed = state_.changeFeed;
    feed.polled_folders = {FolderChangeKey(L"C:\\site")};
    feed.poll_id = 40;
    ChangeFeedResult result;
    result.folders = {StateAt(UnixNow() - 90)};
    ApplyFolderChangePoll(state_, 39, result);
    EXPECT_TRUE(feed.badge_cache.empty());
    FolderChangeState stranger = StateAt(UnixNow() - 90);
    stranger.folder = L"E:\\elsewhere";
    result.folders = {stranger};
    ApplyFolderChangePoll(state_, 40, result);
    EXPECT_TRUE(feed.badge_cache.empty());
}

// "quorl:recent" names no folder on disk, so filling its view must not put it on the list for the
// feed.
TEST_F(ChangeBadgeTest, VirtualPathsGetNoBadge) {
    ui::PaneView view;
    Pane& recent = *AddLayoutTab(state_, {L"quorl:recent"})[0];
    state_.changeFeed.collected_folders.clear();
    FillChangesPaneView(state_, recent, view, D2D1_RECT_F{0, 0, 800, 600});
    EXPECT_TRUE(state_.changeFeed.collected_folders.empty());
}

// Three of the four rows have a cached change, but only docs may show it: gone is missing and
// notes.txt is no folder. quiet has no cached change and is still collected, since a poll is how
// its first change would be found.
TEST_F(ChangeBadgeTest, FolderRowsInViewGetBadgesButAGoneFolderIsNotPolled) {
    Pane& folder = *AddLayoutTab(state_, {L"C:\\site"})[0];
    auto rows = std::make_shared<std::vector<fs::DirEntry>>();
    for (const wchar_t* name : {L"docs", L"gone", L"notes.txt", L"quiet"}) {
        fs::DirEntry entry;
        entry.name = name;
        entry.is_directory = std::wstring(name) != L"notes.txt";
        entry.missing = std::wstring(name) == L"gone";
        rows->push_back(entry);
    }
    folder.SetListing(rows);
    const uint64_t now = UnixNow();
    for (const wchar_t* name : {L"docs", L"gone", L"notes.txt"}) {
        FolderChangeState changed = StateAt(now - 90);
        changed.folder = std::wstring(L"C:\\site\\") + name;
        state_.changeFeed.badge_cache[FolderChangeCacheKey(changed.folder, 7, now)] = changed;
    }
    state_.changeFeed.collected_folders.clear();
    ui::PaneView view;
    BuildRowPresentation(view, &folder, &state_.places);
    FillChangesPaneView(state_, folder, view, D2D1_RECT_F{0, 0, 800, 600});
    ASSERT_TRUE(view.row_path_chips);
    EXPECT_EQ(view.row_path_chips->size(), 1u) << "only the folder that changed and is still there";
    // The chips are keyed by row index, and docs is row 0.
    EXPECT_EQ(view.row_path_chips->at(0).label, L"Just now");
    const std::vector<std::wstring>& collected = state_.changeFeed.collected_folders;
    EXPECT_EQ(std::count(collected.begin(), collected.end(), FolderChangeKey(L"C:\\site\\quiet")), 1)
        << "a folder without changes is still polled";
    EXPECT_EQ(std::count(collected.begin(), collected.end(), FolderChangeKey(L"C:\\site\\gone")), 0);
    EXPECT_EQ(std::count(collected.begin(), collected.end(), FolderChangeKey(L"C:\\site\\notes.txt")), 0);
}

// ---- The change card ---------------------------------------------------------------------------

class ChangeCardTest : public ChangeBadgeTest {
protected:
    // Adds a folder pane with two rows, docs with a cached change and quiet without one, and makes
    // it active. The cache is filled directly, so no poll has to run before a card can be shown.
    void SetUp() override {
        ChangeBadgeTest::SetUp();
        folder_ = AddLayoutTab(state_, {L"C:\\site"})[0];
        auto rows = std::make_shared<std::vector<fs::DirEntry>>();
        for (const wchar_t* name : {L"docs", L"quiet"}) {
            fs::DirEntry entry;
            entry.name = name;
            entry.is_directory = true;
            rows->push_back(entry);
        }
        folder_->SetListing(rows);
        state_.activePane = folder_;
        FolderChangeState changed = StateAt(UnixNow() - 90);
        changed.folder = L"C:\\site\\docs";
        state_.changeFeed.badge_cache[FolderChangeCacheKey(changed.folder, 7, UnixNow())] = changed;
    }

    // A hit on the badge of a list row; row -1 stands for the badge in the pane's header.
    static ui::HitResult Badge(int32_t row) {
        ui::HitResult hit;
        hit.element = ui::ElementId::ChangesPathChip;
        hit.index = row;
        hit.pane = 0;
        return hit;
    }

    // Returns the cache entry itself, so a test can change the counts behind an open card. at()
    // throws if the entry is missing, which fails the test where the fault is.
    FolderChangeState& Cached() {
        return state_.changeFeed.badge_cache.at(FolderChangeCacheKey(L"C:\\site\\docs", 7, UnixNow()));
    }

    Pane* folder_ = nullptr;
};

// The tick is passed in, so the deadlines are exact: each hover sets it to the tick plus 350, as
// in 1000 to 1350 and 1100 to 1450. The anchor is set when the card opens and stays while the
// pointer moves over the same badge.
TEST_F(ChangeCardTest, ABadgeWithALabelShowsItsCardWhereThePointerMetIt) {
    state_.hover.pending_tooltip = L"docs";
    HoverChangeBadge(state_, Badge(0), POINT{100, 50}, 1000);
    // A reference into the client, so the checks below see each later change.
    const index::ChangeCard& card = state_.changeFeed.card;
    ASSERT_TRUE(card.visible);
    EXPECT_EQ(card.folder, L"C:\\site\\docs");
    EXPECT_EQ(card.anchor_x, 100.0f);
    EXPECT_EQ(card.anchor_y, 50.0f);
    EXPECT_EQ(card.pane, 0);
    EXPECT_EQ(card.row, 0);
    EXPECT_EQ(card.hide_deadline, 1350u);
    EXPECT_EQ(card.detail, SummarizeFolderChanges(Cached(), 7, UnixNow()).detail);
    EXPECT_NE(card.detail.find(L"Includes changes in subfolders"), std::wstring::npos);
    EXPECT_TRUE(state_.hover.pending_tooltip.empty()) << "the card takes the tooltip's place";

    HoverChangeBadge(state_, Badge(0), POINT{120, 55}, 1100);
    EXPECT_EQ(card.anchor_x, 100.0f) << "moving over the same badge keeps the card in place";
    EXPECT_EQ(card.hide_deadline, 1450u);

    // A hit on the card itself renews the deadline (1300 to 1650) without naming a folder, so the
    // pointer can travel from the badge onto the card.
    ui::HitResult over_card;
    over_card.element = ui::ElementId::ChangesPopup;
    HoverChangeBadge(state_, over_card, POINT{130, 90}, 1300);
    EXPECT_TRUE(card.visible);
    EXPECT_EQ(card.hide_deadline, 1650u) << "the pointer on the card keeps it";

    // Row 1 is quiet. Its badge has no label, so the open card closes at once and does not wait
    // for the deadline.
    HoverChangeBadge(state_, Badge(1), POINT{100, 80}, 1400);
    EXPECT_FALSE(card.visible) << "a folder without changes has no card";
}

// Moving to another badge with a label replaces folder, row and anchor in one step, without hiding
// the card first.
TEST_F(ChangeCardTest, AnotherFolderMovesTheCardAndVirtualOrMissingRowsShowNone) {
    FolderChangeState other = StateAt(UnixNow() - 2 * kHour);
    other.folder = L"C:\\site\\quiet";
    state_.changeFeed.badge_cache[FolderChangeCacheKey(other.folder, 7, UnixNow())] = other;
    HoverChangeBadge(state_, Badge(0), POINT{100, 50}, 1000);
    HoverChangeBadge(state_, Badge(1), POINT{100, 80}, 1100);
    const index::ChangeCard& card = state_.changeFeed.card;
    ASSERT_TRUE(card.visible);
    EXPECT_EQ(card.folder, L"C:\\site\\quiet");
    EXPECT_EQ(card.anchor_y, 80.0f);
    EXPECT_EQ(card.row, 1);

    // The listing has two rows, so index 7 must be refused before a row is read.
    HoverChangeBadge(state_, Badge(7), POINT{100, 300}, 1200);
    EXPECT_FALSE(card.visible) << "a row that is not there";
    HoverChangeBadge(state_, Badge(0), POINT{100, 50}, 1300);
    // The changes pane stands for C:\site, and the cache has entries only for the two folders
    // below it.
    state_.activePane = pane_;
    HoverChangeBadge(state_, Badge(-1), POINT{10, 10}, 1400);
    EXPECT_FALSE(card.visible) << "the header of a changes view for a folder without a badge";
}

// Without a card the frame's tooltip is left alone; with one the card's text and anchor are copied
// and the tooltip is cleared, so the two never show together.
TEST_F(ChangeCardTest, TheFrameShowsTheCardInPlaceOfTheTooltip) {
    ui::WindowViewModel vm;
    vm.tooltip_text = L"docs";
    FillChangeCardView(state_, vm);
    EXPECT_FALSE(vm.changes_popup.visible);
    EXPECT_EQ(vm.tooltip_text, L"docs");

    HoverChangeBadge(state_, Badge(0), POINT{100, 50}, 1000);
    FillChangeCardView(state_, vm);
    EXPECT_TRUE(vm.changes_popup.visible);
    EXPECT_EQ(vm.changes_popup.anchor_x, 100);
    EXPECT_EQ(vm.changes_popup.anchor_y, 50);
    EXPECT_EQ(vm.changes_popup.text, state_.changeFeed.card.detail);
    EXPECT_EQ(vm.changes_popup_pane, 0);
    EXPECT_EQ(vm.changes_popup_index, 0);
    EXPECT_TRUE(vm.tooltip_text.empty());
}

TEST_F(ChangeCardTest, TheTimerHidesTheCardOnceThePointerLeftOrItsFolderHasNothingToShow) {
    // Self-test windows stop the timer's work after the card, so no window is needed here.
    state_.shared.selfTest = true;
    index::ChangeCard& card = state_.changeFeed.card;
    // RefreshRecentChanges reads the clock itself, so this test works with real ticks and moves
    // the deadline instead of the time.
    HoverChangeBadge(state_, Badge(0), POINT{100, 50}, GetTickCount64());
    card.hide_deadline = GetTickCount64() + 3600 * 1000;
    state_.hover.element = ui::ElementId::None;
    // The result tells whether something on screen changed; an untouched card gives false.
    EXPECT_FALSE(RefreshRecentChanges(state_));
    EXPECT_TRUE(card.visible) << "before its deadline";

    // A deadline of 1 has long passed, so only the hover state can keep the card open from here
    // on.
    card.hide_deadline = 1;
    state_.hover.element = ui::ElementId::ChangesPopup;
    RefreshRecentChanges(state_);
    EXPECT_TRUE(card.visible) << "the pointer is on the card";

    // The entry changes behind the open card, as a poll would do it. The timer has to build the
    // detail again and report the change so that the card is redrawn.
    Cached().kind_counts[1] += 2;
    const std::wstring before = card.detail;
    EXPECT_TRUE(RefreshRecentChanges(state_));
    EXPECT_NE(card.detail, before) << "the card follows its folder's new counts";
    EXPECT_EQ(card.detail, SummarizeFolderChanges(Cached(), 7, UnixNow()).detail);

    // With the pointer on neither the badge nor the card, the old deadline takes effect.
    state_.hover.element = ui::ElementId::None;
    EXPECT_TRUE(RefreshRecentChanges(state_));
    EXPECT_FALSE(card.visible) << "the pointer left badge and card";

    HoverChangeBadge(state_, Badge(0), POINT{100, 50}, GetTickCount64());
    // The pointer is on the badge this time, so the card can close only because its folder has
    // lost its label.
    state_.hover.element = ui::ElementId::ChangesPathChip;
    state_.changeFeed.badge_cache.clear();
    EXPECT_TRUE(RefreshRecentChanges(state_));
    EXPECT_FALSE(card.visible) << "the folder has no label any more";
}

TEST_F(ChangeCardTest, EachFrameCollectsItsOwnFoldersAndShowsTheCard) {
    // No folder of the fixture is counted on a thread.
    state_.folderTotals.core->enumerate = [](const std::wstring&, const FolderTotalsVisitor&) { return true; };
    // Tab 0 is the changes view made by the base fixture and tab 1 the folder. Setting the index
    // alone does not move activePane; SyncActiveTab does that.
    state_.tabs.active_tab = 1;
    SyncActiveTab(state_);
    ASSERT_EQ(state_.activePane, folder_);
    // The list is rebuilt for each frame. An entry left over from an earlier frame would keep a
    // folder in the polls after it has gone from the screen.
    state_.changeFeed.collected_folders = {L"stale"};
    HoverChangeBadge(state_, Badge(0), POINT{100, 50}, GetTickCount64());
    const ui::WindowViewModel vm = BuildWindowViewModel(state_, false);
    const std::vector<std::wstring>& collected = state_.changeFeed.collected_folders;
    EXPECT_EQ(std::count(collected.begin(), collected.end(), std::wstring(L"stale")), 0);
    EXPECT_TRUE(vm.changes_popup.visible);
    EXPECT_EQ(vm.changes_popup.text, state_.changeFeed.card.detail);
}

// ---- The selectors of the view's strip -------------------------------------------------------------

class ChangesSelectorTest : public RecentChangesViewTest {
protected:
    void SetUp() override {
        RecentChangesViewTest::SetUp();
        state_.activePane = pane_;
        // The hook stands in for the popup menu: it records the entries and returns choice_ at
        // once, so no menu waits for input.
        ui::SetFluentMenuPopupHookForTesting(
            [this](ui::FluentMenu&, POINT, const std::vector<ui::FluentMenuItem>& entries) -> uint32_t {
                shown_.push_back(entries);
                return choice_;
            });
    }
    // The hook captures this fixture, so it has to be removed before the fixture is destroyed.
    void TearDown() override { ui::SetFluentMenuPopupHookForTesting({}); }

    // The return value tells whether the element was handled at all, not whether something
    // changed.
    bool Click(ui::ElementId element) {
        ui::HitResult hit;
        hit.element = element;
        hit.pane = 0;
        return HandleChangesElementCommand(state_, hit, POINT{40, 60});
    }

    // 0 is what a dismissed menu returns.
    uint32_t choice_ = 0;
    std::vector<std::vector<ui::FluentMenuItem>> shown_;
};

TEST_F(ChangesSelectorTest, TheTimeWindowMenuReadsTheViewAgainForTheChosenWindow) {
    const struct {
        uint32_t choice;
        int32_t window;
    } cases[] = {{1, 1}, {2, 3}, {3, 7}};
    for (const auto& c : cases) {
        // Set back to 7 in each round, so that the third entry is the checked one whatever the
        // round before chose.
        pane_->changes_window_days = 7;
        shown_.clear();
        const size_t reads = state_.changeFeed.Reads().size();
        choice_ = c.choice;
        const uint64_t before = UnixNow();
        EXPECT_TRUE(Click(ui::ElementId::ChangesRangeButton));
        ASSERT_EQ(shown_.size(), 1u);
        const std::vector<ui::FluentMenuItem>& items = shown_[0];
        ASSERT_EQ(items.size(), 3u);
        EXPECT_EQ(items[0].label, L"Today");
        EXPECT_EQ(items[1].label, L"Last 3 days");
        EXPECT_EQ(items[2].label, L"Last 7 days");
        // The entries were recorded when the menu opened, so the check mark shows the window
        // before the choice took effect.
        EXPECT_TRUE(items[2].isChecked) << "the pane's window is checked";
        EXPECT_EQ(pane_->changes_window_days, c.window);
        const std::vector<index::ChangeReadRequest> after = state_.changeFeed.Reads();
        ASSERT_EQ(after.size(), reads + 1) << "choice " << c.choice;
        // The start of the window depends on the clock, so it is held between the values worked
        // out just before and just after the click.
        EXPECT_GE(after.back().from, ChangesWindowStart(c.window, before)) << "choice " << c.choice;
        EXPECT_LE(after.back().from, ChangesWindowStart(c.window, UnixNow())) << "choice " << c.choice;
        EXPECT_EQ(after.back().cursor, 0u);
    }
}

// The menu has seven entries, All and six kinds, so choice 7 is kind 5. The filter is read back
// from the request and not only from the pane, which shows that it reaches the feed.
TEST_F(ChangesSelectorTest, TheKindMenuSendsTheChosenKindAndADismissedMenuChangesNothing) {
    const struct {
        uint32_t choice;
        int32_t kind;
    } cases[] = {{1, -1}, {2, 0}, {7, 5}};
    for (const auto& c : cases) {
        shown_.clear();
        choice_ = c.choice;
        EXPECT_TRUE(Click(ui::ElementId::ChangesFilterButton));
        ASSERT_EQ(shown_.size(), 1u);
        ASSERT_EQ(shown_[0].size(), 7u);
        EXPECT_EQ(shown_[0][0].label, L"All");
        EXPECT_EQ(shown_[0][6].label, L"Moved out");
        EXPECT_EQ(state_.changeFeed.Reads().back().kind_filter, c.kind) << "choice " << c.choice;
    }
    const size_t reads = state_.changeFeed.Reads().size();
    // Both menus are dismissed. The kind stays at 5 from the last round, and the number of reads
    // does not move.
    choice_ = 0;
    EXPECT_TRUE(Click(ui::ElementId::ChangesFilterButton));
    EXPECT_TRUE(Click(ui::ElementId::ChangesRangeButton));
    EXPECT_EQ(state_.changeFeed.Reads().size(), reads) << "a dismissed menu reads nothing";
    EXPECT_EQ(pane_->changes_kind_filter, 5);
}

// The first click sends the stored cursor 77. The second is still handled, returning true, but
// sends nothing, since the same page would otherwise be asked for and appended twice.
TEST_F(ChangesSelectorTest, LoadMoreAsksForTheNextPageOnlyWhenThereIsOne) {
    ReadAndAnswer(false, false, Rows({Record(0, L"C:\\site\\a.txt")}, 77));
    const size_t reads = state_.changeFeed.Reads().size();
    EXPECT_TRUE(Click(ui::ElementId::ChangesRescanButton));
    const std::vector<index::ChangeReadRequest> after = state_.changeFeed.Reads();
    ASSERT_EQ(after.size(), reads + 1);
    EXPECT_EQ(after.back().cursor, 77u);
    EXPECT_TRUE(pane_->loading);
    EXPECT_TRUE(Click(ui::ElementId::ChangesRescanButton));
    EXPECT_EQ(state_.changeFeed.Reads().size(), reads + 1) << "not while the page is loading";
    EXPECT_TRUE(shown_.empty());
}

// A changes pane exists in the first tab, but the commands look at the active pane alone. They
// report the click as not handled, before a menu opens or a read is sent.
TEST_F(ChangesSelectorTest, TheSelectorsNeedAChangesViewInTheActivePane) {
    Pane& folder = *AddLayoutTab(state_, {L"C:\\site"})[0];
    state_.activePane = &folder;
    choice_ = 2;
    for (ui::ElementId element :
         {ui::ElementId::ChangesRangeButton, ui::ElementId::ChangesFilterButton, ui::ElementId::ChangesRescanButton}) {
        EXPECT_FALSE(Click(element));
    }
    EXPECT_TRUE(shown_.empty());
    EXPECT_TRUE(state_.changeFeed.Reads().empty());
}

// ---- Several main windows ---------------------------------------------------------------------------

// Two shown windows, A built first and owning the shared record, B built against it, both registered
// as the process's main windows are, A in front. Each has a client of its own, and the host window
// hands every answer to the front window, as the program's host does.
class TwoWindowChangesTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::UseTestStrings();
        WNDCLASSW wc{};
        wc.lpfnWndProc = &DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QuorlTwoWindowChangesTest";
        RegisterClassW(&wc);
        a_ = std::make_unique<AppState>();
        // B is built on the shared record that A owns, so A has to outlive it.
        b_ = std::make_unique<AppState>(a_->shared);
        int i = 0;
        for (AppState* state : {a_.get(), b_.get()}) {
            state->settings.change_tracking_enabled = true;
            state->settings.change_tracking_days = 7;
            // Started before the window exists, the client posts nothing to these bare windows; the
            // tests hand the messages on themselves.
            StartChangeFeed(*state);
            const HWND window = CreateWindowExW(0, wc.lpszClassName, L"changes", WS_OVERLAPPEDWINDOW, 10 + 40 * i,
                                                10 + 40 * i, 200, 150, nullptr, nullptr, wc.hInstance, nullptr);
            ASSERT_NE(window, nullptr);
            // A hidden window gathers no update region, so both must be shown for the repaint
            // checks to mean anything.
            ShowWindow(window, SW_SHOWNOACTIVATE);
            state->hwnd = window;
            ++i;
        }
        Pump();
        // B is registered before A, and the check below confirms that A is the front window.
        RegisterWindow(b_->hwnd, b_.get());
        RegisterWindow(a_->hwnd, a_.get());
        ASSERT_EQ(a_->shared.windows.Front(), a_.get());
        in_a_ = AddLayoutTab(*a_, {L"quorl:changes:C:\\site"})[0];
        in_b_ = AddLayoutTab(*b_, {L"quorl:changes:C:\\site"})[0];
    }

    // Each window leaves the registry before it is destroyed, so the registry never holds a dead
    // handle. The null checks cover a SetUp that stopped half-way. B is released before A because
    // it uses A's shared record.
    void TearDown() override {
        for (AppState* state : {a_.get(), b_.get()}) {
            if (!state || state->hwnd == nullptr) continue;
            UnregisterWindow(state->hwnd);
            DestroyWindow(state->hwnd);
            state->hwnd = nullptr;
        }
        b_.reset();
        a_.reset();
    }

    static void Pump() {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }

    // Paints both windows, so that a later invalidation shows.
    void ValidateBoth() {
        for (AppState* state : {a_.get(), b_.get()}) {
            // UpdateWindow has a pending paint handled at once, and ValidateRect clears whatever
            // is left of the update region.
            UpdateWindow(state->hwnd);
            ValidateRect(state->hwnd, nullptr);
        }
    }

    // GetUpdateRect is nonzero while some part of the window waits for painting. The final FALSE
    // keeps the query from erasing the background.
    static bool NeedsPaint(const AppState& state) { return GetUpdateRect(state.hwnd, nullptr, FALSE) != FALSE; }

    // Starts a read of the pane in its window and puts one row named `name` in that window's client as
    // its answer; the request id.
    static int32_t Read(AppState& window, Pane& pane, const std::wstring& name, bool silent = false) {
        // The answer goes into the client of the window that asked, and no message is sent; the
        // test decides which window hears of it. The id is valid in that client only, as the other
        // one may give out the same number.
        RequestFolderChanges(window, pane, L"C:\\site", false, silent);
        const auto id = static_cast<int32_t>(pane.changes_request_id);
        ChangeFeedResult result;
        result.records = {Record(0, L"C:\\site\\" + name)};
        window.changeFeed.StoreChanges(id, result);
        return id;
    }

    // Starts a poll of the window's badge of C:\site as the timer does and puts a recent change in its
    // client as the answer; the poll id.
    static int32_t Poll(AppState& window) {
        // Fills in the client as if a poll had been sent, but unlike the single-window helper it
        // does not hand on the message.
        index::ChangeFeedClient& feed = window.changeFeed;
        feed.polled_folders = {FolderChangeKey(L"C:\\site")};
        feed.poll_id = ++feed.request_counter;
        feed.poll_pending = true;
        ChangeFeedResult result;
        result.folders = {StateAt(UnixNow() - 90)};
        feed.StorePoll(feed.poll_id, result);
        return feed.poll_id;
    }

    static bool HasBadge(const AppState& window) {
        // Tells only that an entry exists, whatever its counts. The window of 7 days has no date
        // in its key, so the current time does not matter.
        return window.changeFeed.badge_cache.contains(FolderChangeCacheKey(L"C:\\site", 7, UnixNow()));
    }

    std::unique_ptr<AppState> a_;
    std::unique_ptr<AppState> b_;
    Pane* in_a_ = nullptr;
    Pane* in_b_ = nullptr;
};

// One message to the front window has to serve both clients. Each pane must get the row of its own
// client, even under equal ids, and a window that asked for nothing is neither changed nor
// repainted.
TEST_F(TwoWindowChangesTest, EveryWindowTakesTheReadAnswersOfItsOwnClientAndIsRepainted) {
    const struct {
        const char* name;
        bool a_reads;
        bool b_reads;
    } cases[] = {
        {"only the window behind asked", false, true},
        {"only the front window asked", true, false},
        // Request ids count per window, so both clients may hold an answer of the same id.
        {"both asked under the same id", true, true},
    };
    int32_t counter = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Equal counters make both windows give out the same id. The step of 100 keeps the ids of
        // one round apart from those of the next.
        a_->changeFeed.request_counter = counter;
        b_->changeFeed.request_counter = counter;
        counter += 100;
        // Without this the rows of the round before would still be there and could pass for a
        // fresh answer.
        in_a_->SetListing(nullptr);
        in_b_->SetListing(nullptr);
        int32_t id = 0;
        if (c.a_reads) id = Read(*a_, *in_a_, L"a.txt");
        if (c.b_reads) id = Read(*b_, *in_b_, L"b.txt");
        ValidateBoth();

        HandleChangeFeedMessage(*a_, static_cast<uint32_t>(id), true);

        EXPECT_EQ(RowNames(*in_a_), c.a_reads ? std::vector<std::wstring>{L"a.txt"} : std::vector<std::wstring>{});
        EXPECT_EQ(RowNames(*in_b_), c.b_reads ? std::vector<std::wstring>{L"b.txt"} : std::vector<std::wstring>{});
        EXPECT_FALSE(in_a_->loading);
        EXPECT_FALSE(in_b_->loading);
        EXPECT_TRUE(a_->changeFeed.pending_reads.empty());
        EXPECT_TRUE(b_->changeFeed.pending_reads.empty());
        EXPECT_EQ(NeedsPaint(*a_), c.a_reads);
        EXPECT_EQ(NeedsPaint(*b_), c.b_reads);
    }
}

// The answer lies in B's client while the pane now belongs to A. The handler has to find the pane
// across the windows and then repaint the one that holds it, not the one that asked.
TEST_F(TwoWindowChangesTest, APaneThatMovedToAnotherWindowStillTakesItsRows) {
    const int32_t id = Read(*b_, *in_b_, L"b.txt");
    // The layout tab is torn off B and dropped into A while the read is under way.
    a_->tabs.tabs.push_back(std::move(b_->tabs.tabs.back()));
    b_->tabs.tabs.pop_back();
    ValidateBoth();

    HandleChangeFeedMessage(*a_, static_cast<uint32_t>(id), true);

    EXPECT_EQ(RowNames(*in_b_), std::vector<std::wstring>{L"b.txt"});
    EXPECT_FALSE(in_b_->loading);
    EXPECT_TRUE(NeedsPaint(*a_)) << "the window that holds the pane now";
    EXPECT_FALSE(NeedsPaint(*b_));
}

TEST_F(TwoWindowChangesTest, AReadInTheNewWindowDropsTheOneStillWaitingInTheOld) {
    // The same start in both clients brings about the clash that the test is about: after the
    // move, the pane's current id fits an answer in either client.
    a_->changeFeed.request_counter = 40;
    b_->changeFeed.request_counter = 40;
    const int32_t old_id = Read(*b_, *in_b_, L"old.txt");
    a_->tabs.tabs.push_back(std::move(b_->tabs.tabs.back()));
    b_->tabs.tabs.pop_back();
    // The timer's silent re-read keeps the listing, so only the pending read tells the answers apart.
    const int32_t new_id = Read(*a_, *in_b_, L"new.txt", true);
    ASSERT_EQ(new_id, old_id) << "both windows gave out the same id";
    // Starting the new read has to withdraw the pending one from B's client. Otherwise the stored
    // old.txt would fit the pane's id and could overwrite or precede the new row.
    EXPECT_TRUE(b_->changeFeed.pending_reads.empty());

    HandleChangeFeedMessage(*a_, static_cast<uint32_t>(new_id), true);

    EXPECT_EQ(RowNames(*in_b_), std::vector<std::wstring>{L"new.txt"});
}

// As for reads, one message to the front window applies the polls of both clients, each to its own
// badge cache. Caches are not shared, so in the first round A gets no badge although B polled the
// same folder.
TEST_F(TwoWindowChangesTest, EveryWindowTakesItsOwnPollAndOnlyAWindowWhoseBadgesChangedIsRepainted) {
    const struct {
        const char* name;
        bool a_polls;
        bool b_polls;
    } cases[] = {
        {"the window behind polled", false, true},
        {"both polled under the same id", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (AppState* window : {a_.get(), b_.get()}) {
            // Emptied in each round, so that a badge can come only from the poll of that round.
            window->changeFeed.badge_cache.clear();
            window->changeFeed.request_counter = 500;
        }
        int32_t id = 0;
        if (c.a_polls) id = Poll(*a_);
        if (c.b_polls) id = Poll(*b_);
        ValidateBoth();

        HandleChangeFeedMessage(*a_, static_cast<uint32_t>(id), false);

        EXPECT_EQ(HasBadge(*a_), c.a_polls);
        EXPECT_EQ(HasBadge(*b_), c.b_polls);
        EXPECT_FALSE(b_->changeFeed.poll_pending);
        EXPECT_EQ(NeedsPaint(*a_), c.a_polls);
        EXPECT_EQ(NeedsPaint(*b_), c.b_polls);
    }
    // The header of a folder pane in B shows the badge of its own poll.
    Pane& folder = *AddLayoutTab(*b_, {L"C:\\site"})[0];
    ui::PaneView view;
    // The folder pane is filled from B's cache, which holds the state from the last round.
    FillChangesPaneView(*b_, folder, view, D2D1_RECT_F{0, 0, 800, 600});
    EXPECT_EQ(view.path_chip.label, L"Just now");
}

TEST_F(TwoWindowChangesTest, AWindowOutsideTheRegistryTakesOnlyWhatItsOwnClientHolds) {
    const int32_t id = Read(*b_, *in_b_, L"b.txt");
    // Once A is out of the registry, its handler must not reach into the clients of the registered
    // windows. B's pane therefore stays loading and unpainted, and its answer is not used up.
    UnregisterWindow(a_->hwnd);
    ValidateBoth();
    HandleChangeFeedMessage(*a_, static_cast<uint32_t>(id), true);
    EXPECT_TRUE(RowNames(*in_b_).empty());
    EXPECT_TRUE(in_b_->loading);
    EXPECT_FALSE(NeedsPaint(*b_));

    // The answer still waits in B's client for the message that B's own post brings.
    HandleChangeFeedMessage(*b_, static_cast<uint32_t>(id), true);
    EXPECT_EQ(RowNames(*in_b_), std::vector<std::wstring>{L"b.txt"});
    EXPECT_TRUE(NeedsPaint(*b_));
}

}  // namespace
}  // namespace quorl
