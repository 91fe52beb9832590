// Opening and transferring the selection of a pane, on window states without windows. Shell opens
// go to a recorder in place of the shell, so no program is started.

#include "app/panes/window_ops/open_selection.h"
#include "app/panes/pane_layout.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "app/index_clients/window_ops/content_selection.h"
#include "ui/view_model/window_ops/open_path.h"
#include "app/places/places_catalog.h"
#include "app/panes/window_ops/tab_commands.h"
#include "common/unique_handle.h"
#include "fs/path_forms.h"
#include "tests/app/pane_test_support.h"
#include "tests/support/ops_worker_hold.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

namespace quorl {
namespace {

// A path that no test opens itself, so finding it last in the record is unambiguous.
constexpr wchar_t kSentinel[] = L"C:\\sentinel";

// What the shell-open thread was asked to open.
class ShellOpens {
public:
    // The event resets itself, and several signals set before a wait merge into one. Drain
    // therefore looks at the recorded paths and does not count signals.
    explicit ShellOpens(ops::OpsManager& manager) : manager_(manager), signal_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
        // This runs on the shell-open thread while the test thread reads the record, hence the
        // lock. The signal is given after the lock is released, so the woken thread can take it
        // directly.
        manager_.SetShellOpenFunction([this](const std::wstring& path, HWND) -> uint32_t {
            {
                std::lock_guard lock(mutex_);
                paths_.push_back(path);
            }
            SetEvent(signal_.Get());
            return 0;
        });
        // The worker waits, so that the requests a command makes stay queued for the test to read.
        hold_ = std::make_unique<test::OpsWorkerHold>(manager_);
    }
    // The recorder goes before the manager: the thread is stopped once it has opened what is queued.
    ~ShellOpens() { hold_.reset(); }
    ShellOpens(const ShellOpens&) = delete;
    ShellOpens& operator=(const ShellOpens&) = delete;

    // Everything opened so far: a last open queued behind them marks the end of what the caller
    // queued before, since the thread opens in queue order.
    std::vector<std::wstring> Drain() {
        // Each call queues its own end mark, so a call with nothing else queued returns an empty
        // list.
        manager_.QueueOpen(kSentinel);
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                // The record is examined before the first wait, since the mark may have arrived
                // already.
                if (!paths_.empty() && paths_.back() == kSentinel) {
                    // The mark is left out of the result, and clearing the record lets the next
                    // call report later opens alone.
                    std::vector<std::wstring> opened(paths_.begin(), paths_.end() - 1);
                    paths_.clear();
                    return opened;
                }
            }
            // The limit of ten seconds applies to each wait. The returned text matches no expected
            // list, so a stuck thread fails the comparison and does not hang the test.
            if (WaitForSingleObject(signal_.Get(), 10000) != WAIT_OBJECT_0) return {L"(timed out)"};
        }
    }

private:
    ops::OpsManager& manager_;
    std::unique_ptr<test::OpsWorkerHold> hold_;
    common::UniqueKernelHandle signal_;
    // Guards paths_, which the shell-open thread fills and the test thread reads and clears.
    std::mutex mutex_;
    std::vector<std::wstring> paths_;
};

// One row of a made-up listing. The defaults describe a plain file, and the tests fill the fields
// by position, so their order matters: {L"sub", true} is a folder. The text pointers are not
// owned; a target taken from a string needs that string to live until ListingOf has run.
struct Row {
    const wchar_t* name;
    bool folder = false;
    const wchar_t* link_target = L"";
    bool link_to_folder = false;
    bool placeholder = false;
    const wchar_t* stored_path = L"";
};

// Turns the short rows into directory entries, keeping their order, so a position in the table is
// also the row number used for selecting.
app::ListingSnapshot ListingOf(const std::vector<Row>& rows) {
    auto entries = std::make_shared<std::vector<fs::DirEntry>>();
    for (const Row& row : rows) {
        fs::DirEntry entry;
        entry.name = row.name;
        entry.is_directory = row.folder;
        // The attributes agree with the directory flag, so code that looks at either one sees the
        // same kind of entry.
        entry.attributes = row.folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
        entry.link_target_path = row.link_target;
        entry.link_target_is_directory = row.link_to_folder;
        entry.placeholder = row.placeholder;
        entry.stored_path = row.stored_path;
        entries->push_back(std::move(entry));
    }
    return entries;
}

// Each test gets a new window state without a window handle. Tabs sets up the strip, PaneWith
// fills the active pane, and the commands then work on that state as they would in a window.
class OpenSelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::UseTestStrings();
        // The extended form of the path is what the expected values are built from, as in
        // \\?\C:\work\a.txt.
        folder_ = fs::ToExtendedPath(L"C:\\work");
    }

    // One layout tab per location, the first active.
    void Tabs(std::initializer_list<std::wstring> locations) {
        // Tabs are added to those that exist already; a test that wants a new strip clears the old
        // one first.
        for (const std::wstring& location : locations) {
            const std::vector<app::Pane*> panes = test::AddLayoutTab(state_, {location});
            // Every tab of a window shows its pane through its layout tree.
            state_.tabs.tabs.back()->layout_root = app::BuildPresetLayout(0, panes);
        }
        state_.tabs.active_tab = 0;
        // The active pane pointer is derived from the strip, so it has to be brought up to date
        // before PaneWith or a command uses it.
        SyncActiveTab(state_);
    }

    // The active pane in the work folder with these rows, the given ones selected.
    app::Pane& PaneWith(const std::vector<Row>& rows, const std::vector<int32_t>& selected) {
        // A tab that is already there is kept together with its location. That lets a test choose,
        // say, the Recycle Bin with Tabs first and then fill in the rows.
        if (state_.tabs.tabs.empty()) Tabs({folder_});
        app::Pane& pane = *state_.activePane;
        pane.SetListing(ListingOf(rows));
        pane.listing_path = pane.path;
        pane.SetSelectedRows(selected);
        // The caret goes to the last selected row. With nothing selected it stays where it is, as
        // there is no last element to read.
        if (!selected.empty()) pane.caret = selected.back();
        return pane;
    }

    std::wstring InFolder(const wchar_t* name) const { return folder_ + L"\\" + name; }

    // The window's tabs by the locations of their active panes, "*" before the active one.
    std::string Strip() const {
        // For the tabs one and A with the first active, the text is *\\?\C:\one,\\?\C:\A. A single
        // comparison thus covers order, locations and the active tab.
        std::string text;
        for (size_t i = 0; i < state_.tabs.tabs.size(); ++i) {
            if (!text.empty()) text += ",";
            if (i == state_.tabs.active_tab) text += "*";
            text += test::Narrow(state_.tabs.tabs[i]->ActivePane()->path);
        }
        return text;
    }

    AppState state_;
    std::wstring folder_;
};

// A single row may navigate or open, while several rows open files and never navigate. An empty
// location in the table means that the pane has stayed in the work folder.
TEST_F(OpenSelectionTest, OpeningTheSelectionNavigatesIntoOneFolderAndOpensFiles) {
    const std::wstring target = fs::ToExtendedPath(L"C:\\target");
    const struct {
        const char* name;
        std::vector<Row> rows;
        std::vector<int32_t> selected;
        std::vector<std::wstring> opened;
        std::wstring location;  // where the pane is afterwards
    } cases[] = {
        {"a shortcut to a folder navigates into the target",
         {{L"t.lnk", false, target.c_str(), true}},
         {0},
         {},
         target},
        {"a shortcut to a file opens the target",
         {{L"n.lnk", false, L"\\\\?\\C:\\docs\\n.txt", false}},
         {0},
         {L"\\\\?\\C:\\docs\\n.txt"},
         L""},
        {"one folder is navigated into", {{L"sub", true}}, {0}, {}, L"\\\\?\\C:\\work\\sub"},
        {"one file opens", {{L"a.txt"}}, {0}, {L"\\\\?\\C:\\work\\a.txt"}, L""},
        {"a placeholder does nothing", {{L"", false, L"", false, true}}, {0}, {}, L""},
        {"three files open each and navigate nowhere",
         {{L"a.txt"}, {L"b.txt"}, {L"c.txt"}},
         {0, 1, 2},
         {L"\\\\?\\C:\\work\\a.txt", L"\\\\?\\C:\\work\\b.txt", L"\\\\?\\C:\\work\\c.txt"},
         L""},
        {"one folder and two files open the two files",
         {{L"a.txt"}, {L"sub", true}, {L"b.txt"}},
         {0, 1, 2},
         {L"\\\\?\\C:\\work\\a.txt", L"\\\\?\\C:\\work\\b.txt"},
         L""},
        {"several rows skip links to folders and open the targets of links to files",
         {{L"f.lnk", false, target.c_str(), true}, {L"g.lnk", false, L"\\\\?\\C:\\g.txt", false}, {L"p", false, L"", false, true}},
         {0, 1, 2},
         {L"\\\\?\\C:\\g.txt"},
         L""},
        {"nothing selected opens nothing", {{L"a.txt"}}, {}, {}, L""},
    };
    ShellOpens opens(state_.ops);
    for (const auto& c : cases) {
        // Clearing the strip destroys the pane that the active pane pointer refers to. PaneWith
        // then finds no tabs, adds one and syncs the pointer before anything uses it.
        state_.tabs.tabs.clear();
        state_.places.recent_items.clear();
        PaneWith(c.rows, c.selected);
        OpenSelected(state_);
        EXPECT_EQ(opens.Drain(), c.opened) << c.name;
        EXPECT_EQ(state_.activePane->path, c.location.empty() ? folder_ : c.location) << c.name;
        // Every item handed to the shell is a recent file, the last one first.
        std::vector<std::wstring> recent;
        for (const app::RecentItem& item : state_.places.recent_items) {
            // The recent list starts with the newest item, so inserting each at the front restores
            // the order of opening: c, b, a becomes a, b, c. Kind 1 stands for files; a folder the
            // pane has navigated into is left out.
            if (item.kind == 1) recent.insert(recent.begin(), item.path);
        }
        EXPECT_EQ(recent, c.opened) << c.name;
    }
}

// In the Recycle Bin the open command turns into one restore request for the whole selection. Its
// sources are the stored paths of rows 0 and 2, not their shown names, and the pane stays where it
// is.
TEST_F(OpenSelectionTest, OpeningInTheRecycleBinRestoresTheSelectedItems) {
    Tabs({L"quorl:recycle"});
    ShellOpens opens(state_.ops);
    app::Pane& pane = PaneWith({{L"a.txt", false, L"", false, false, L"C:\\$Recycle.Bin\\S-1\\$RA1.txt"},
                                {L"b.txt", false, L"", false, false, L"C:\\$Recycle.Bin\\S-1\\$RB2.txt"},
                                {L"c.txt", false, L"", false, false, L"C:\\$Recycle.Bin\\S-1\\$RC3.txt"}},
                               {0, 2});
    OpenSelected(state_);
    EXPECT_EQ(opens.Drain(), std::vector<std::wstring>());
    // The recorder also holds the operations worker, so the request is still in the queue to be
    // read.
    const std::vector<ops::QueueEntry> queued = state_.ops.QueuedRequests();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].request.type, ops::OpType::Restore);
    EXPECT_EQ(queued[0].request.sources,
              (std::vector<std::wstring>{L"C:\\$Recycle.Bin\\S-1\\$RA1.txt", L"C:\\$Recycle.Bin\\S-1\\$RC3.txt"}));
    EXPECT_EQ(pane.path, L"quorl:recycle");
}

// Content results arrive in pages, so a selected row may be known by its number before its path is
// there. The command is then kept pending, and CompleteContentSelection can be called repeatedly
// until the page has come.
TEST_F(OpenSelectionTest, ACommandOnContentResultsWaitsForItsRowsAndThenRunsOnce) {
    Tabs({folder_});
    ShellOpens opens(state_.ops);
    app::Pane& pane = *state_.activePane;
    auto store = std::make_shared<index::ContentResultStore>();
    // The view has 300 rows, but no page of it is stored yet.
    store->ReplaceView(300);
    pane.content_results = store;
    pane.SetSelectedRows({260});
    pane.caret = 260;
    OpenSelected(state_);
    ASSERT_TRUE(state_.pendingContentSelection);
    // The first attempt comes too early: it must open nothing and leave the command pending for
    // the next one.
    CompleteContentSelection(state_);
    EXPECT_EQ(opens.Drain(), std::vector<std::wstring>()) << "the row's page has not arrived";

    std::vector<index::ContentResultStore::Row> page(index::ContentResultStore::kPageRows);
    // Row 260 lies on page 1, which starts at row 256, so its place within the page is 4.
    page[260 - 256].entry.name = L"hit.txt";
    page[260 - 256].entry.path = L"\\\\?\\C:\\found\\hit.txt";
    store->StorePage(1, page);
    CompleteContentSelection(state_);
    EXPECT_EQ(opens.Drain(), std::vector<std::wstring>{L"\\\\?\\C:\\found\\hit.txt"});
    EXPECT_FALSE(state_.pendingContentSelection);
    EXPECT_FALSE(pane.content_selection_ready) << "the lent rows are taken back";
    CompleteContentSelection(state_);
    EXPECT_EQ(opens.Drain(), std::vector<std::wstring>()) << "it runs once";
}

// A pending command belongs to the selection it was given for. Once that changes, completing it
// must open neither the old row nor the new one.
TEST_F(OpenSelectionTest, AWaitingCommandIsDroppedWhenTheSelectionChanges) {
    Tabs({folder_});
    ShellOpens opens(state_.ops);
    app::Pane& pane = *state_.activePane;
    auto store = std::make_shared<index::ContentResultStore>();
    store->ReplaceView(10);
    pane.content_results = store;
    pane.SetSelectedRows({3});
    OpenSelected(state_);
    ASSERT_TRUE(state_.pendingContentSelection);
    pane.SetSelectedRows({4});
    // Rows 3 and 4 both get a path, so an empty result comes from the changed selection and not
    // from a row that has yet to arrive.
    std::vector<index::ContentResultStore::Row> page(10);
    page[3].entry.path = L"\\\\?\\C:\\x\\three.txt";
    page[4].entry.path = L"\\\\?\\C:\\x\\four.txt";
    store->StorePage(0, page);
    CompleteContentSelection(state_);
    EXPECT_FALSE(state_.pendingContentSelection);
    EXPECT_EQ(opens.Drain(), std::vector<std::wstring>());
}

// Each new tab goes behind the ones opened before it from the same tab, not directly behind the
// current one. A, B and C therefore keep their order between one and last.
TEST_F(OpenSelectionTest, BackgroundTabsLineUpBehindTheCurrentTabWhichStaysActive) {
    const std::wstring one = fs::ToExtendedPath(L"C:\\one");
    const std::wstring a = fs::ToExtendedPath(L"C:\\A");
    const std::wstring b = fs::ToExtendedPath(L"C:\\B");
    const std::wstring c = fs::ToExtendedPath(L"C:\\C");
    const std::wstring last = fs::ToExtendedPath(L"C:\\last");
    Tabs({one, last});
    OpenInBackgroundTab(state_, L"C:\\A");
    OpenInBackgroundTab(state_, L"C:\\B");
    OpenInBackgroundTab(state_, L"C:\\C");
    EXPECT_EQ(Strip(), "*" + test::Narrow(one) + "," + test::Narrow(a) + "," + test::Narrow(b) + "," +
                           test::Narrow(c) + "," + test::Narrow(last));
    EXPECT_EQ(state_.activePane, state_.tabs.tabs[0]->ActivePane());
    // Each is a recent folder.
    ASSERT_GE(state_.places.recent_items.size(), 3u);
    EXPECT_EQ(state_.places.recent_items[0].path, c);
    EXPECT_EQ(state_.places.recent_items[0].kind, 2);

    // From another tab the count starts again right behind that tab.
    ActivateTab(state_, 4);
    // The tab last is active now, at place 4, so D lands at place 5, and the active place does not
    // move.
    OpenInBackgroundTab(state_, L"C:\\D");
    EXPECT_EQ(test::Narrow(state_.tabs.tabs[5]->ActivePane()->path), test::Narrow(fs::ToExtendedPath(L"C:\\D")));
    EXPECT_EQ(state_.tabs.active_tab, 4u);
}

TEST_F(OpenSelectionTest, BackgroundTabsKnowTheirOriginWhenTabsBeforeItClose) {
    // Builds the expected text in the same form as Strip, from plain folder paths and the place of
    // the active tab.
    const auto strip = [](std::initializer_list<const wchar_t*> folders, size_t active) {
        std::string text;
        size_t i = 0;
        for (const wchar_t* folder : folders) {
            if (!text.empty()) text += ",";
            if (i++ == active) text += "*";
            text += test::Narrow(fs::ToExtendedPath(folder));
        }
        return text;
    };
    const struct {
        const char* name;
        size_t activate_after_close;  // the tab made active after the first tab closed
        std::string expected;
    } cases[] = {
        // The origin moved from place 1 to place 0: the next one lines up behind A.
        {"the origin stays current", 0, strip({L"C:\\one", L"C:\\A", L"C:\\B", L"C:\\y"}, 0)},
        // A took the origin's old place: it is an origin of its own, its first tab right behind it.
        {"another tab took the origin's place", 1, strip({L"C:\\one", L"C:\\A", L"C:\\B", L"C:\\y"}, 1)},
    };
    // Opening A gives x, one, A, y, and closing the first tab leaves one, A, y. With one active, B
    // is the second tab from that origin and goes behind A; with A active, B is the first from A
    // and goes directly behind it. The folder order is the same both times, and the active mark
    // differs.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state_.tabs.tabs.clear();
        // The origin and its count live in the window state, so without this reset the second case
        // would go on counting from the first.
        state_.backgroundTabOrigin = 0;
        state_.backgroundTabCount = 0;
        Tabs({fs::ToExtendedPath(L"C:\\x"), fs::ToExtendedPath(L"C:\\one"), fs::ToExtendedPath(L"C:\\y")});
        ActivateTab(state_, 1);
        OpenInBackgroundTab(state_, L"C:\\A");
        ASSERT_EQ(Strip(), strip({L"C:\\x", L"C:\\one", L"C:\\A", L"C:\\y"}, 1));
        CloseTab(state_, 0);
        ActivateTab(state_, c.activate_after_close);
        OpenInBackgroundTab(state_, L"C:\\B");
        EXPECT_EQ(Strip(), c.expected);
    }
}

// The path is compared without regard to letter case. The first opening adds a tab and flashes
// nothing; later ones find that tab and flash it without making it active.
TEST_F(OpenSelectionTest, TheSameFolderInBackgroundTabsAddsOneTabAndThenFlashesIt) {
    Tabs({fs::ToExtendedPath(L"C:\\one")});
    OpenInBackgroundTab(state_, L"C:\\same");
    ASSERT_EQ(state_.tabs.tabs.size(), 2u);
    EXPECT_EQ(state_.flashedTab, nullptr);
    for (int i = 0; i < 2; ++i) {
        // Cleared in each pass, so that the second repeat has to set the flash itself and cannot
        // pass on what the first left behind.
        state_.flashedTab = nullptr;
        OpenInBackgroundTab(state_, L"c:\\SAME");
        EXPECT_EQ(state_.tabs.tabs.size(), 2u);
        EXPECT_EQ(state_.flashedTab, state_.tabs.tabs[1].get());
        EXPECT_EQ(state_.tabs.active_tab, 0u);
    }
}

// The brightness depends on the time since flashTick. It peaks at 225 and 675 ms and is back at
// zero at 450 and 900 ms; at 112 ms, about halfway to the first peak, it is 0.5 within the allowed
// 0.01.
TEST_F(OpenSelectionTest, AFlashPulsesTwiceInNineHundredMilliseconds) {
    Tabs({folder_, fs::ToExtendedPath(L"C:\\other")});
    constexpr uint64_t kStart = 50'000;
    state_.flashedTab = state_.tabs.tabs[1].get();
    state_.flashTick = kStart;
    const struct {
        uint64_t ms;
        float intensity;
    } rows[] = {{0, 0.0f}, {225, 1.0f}, {450, 0.0f}, {675, 1.0f}, {900, 0.0f}, {1500, 0.0f}, {112, 0.5f}};
    for (const auto& row : rows) {
        EXPECT_NEAR(TabFlashIntensity(state_, *state_.tabs.tabs[1], kStart + row.ms), row.intensity, 0.01f) << row.ms;
        EXPECT_EQ(TabFlashIntensity(state_, *state_.tabs.tabs[0], kStart + row.ms), 0.0f) << "another tab, " << row.ms;
    }
    // The end is at exactly 900 ms: the tick at 899 keeps the tab flashing, the one at 900 clears
    // it and still returns true, so the last change can be drawn, and the one at 901 has nothing
    // to do.
    EXPECT_TRUE(TickTabFlash(state_, kStart + 899));
    EXPECT_EQ(state_.flashedTab, state_.tabs.tabs[1].get());
    EXPECT_TRUE(TickTabFlash(state_, kStart + 900)) << "the call that ends the flash reports it";
    EXPECT_EQ(state_.flashedTab, nullptr);
    EXPECT_FALSE(TickTabFlash(state_, kStart + 901));
    EXPECT_EQ(TabFlashIntensity(state_, *state_.tabs.tabs[1], kStart + 225), 0.0f);
}

TEST_F(OpenSelectionTest, TransfersBuildOneRequestAndOnlyAMoveClearsTheCutMarks) {
    const std::wstring dest = fs::ToExtendedPath(L"C:\\dest");
    // The rows are selected as 2, 0, but the sources are expected in listing order: a.txt, then
    // sub.
    PaneWith({{L"a.txt"}, {L"b.txt"}, {L"sub", true}}, {2, 0});
    state_.cutPaths = {InFolder(L"a.txt")};
    TransferSelectionToFolder(state_, dest, false);
    EXPECT_EQ(state_.cutPaths.size(), 1u) << "a copy leaves the cut marks";
    TransferSelectionToFolder(state_, dest, true);
    EXPECT_TRUE(state_.cutPaths.empty()) << "a move clears them";
    const std::vector<ops::QueueEntry> queued = state_.ops.QueuedRequests();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].request.type, ops::OpType::Copy);
    EXPECT_EQ(queued[1].request.type, ops::OpType::Move);
    for (const ops::QueueEntry& entry : queued) {
        EXPECT_EQ(entry.request.dest, dest);
        EXPECT_EQ(entry.request.sources, (std::vector<std::wstring>{InFolder(L"a.txt"), InFolder(L"sub")}));
    }
}

// Each row has one obstacle of its own, and the refusal has to come before anything reaches the
// operations queue.
TEST_F(OpenSelectionTest, RefusedTransfersSubmitNothing) {
    const struct {
        const char* name;
        std::wstring location;
        std::wstring destination;
        std::vector<int32_t> selected;
    } rows[] = {
        {"empty destination", L"\\\\?\\C:\\work", L"", {0}},
        {"a quorl: destination", L"\\\\?\\C:\\work", L"quorl:recycle", {0}},
        {"a server without a share", L"\\\\?\\C:\\work", L"\\\\srv\\", {0}},
        {"nothing selected", L"\\\\?\\C:\\work", L"C:\\dest", {}},
        {"the Recycle Bin allows no copy", L"quorl:recycle", L"C:\\dest", {0}},
    };
    for (const auto& row : rows) {
        state_.tabs.tabs.clear();
        Tabs({row.location});
        // The strip is not empty here, so PaneWith keeps the location that the row has just
        // opened.
        PaneWith({{L"a.txt", false, L"", false, false, L"C:\\$Recycle.Bin\\x"}}, row.selected);
        TransferSelectionToFolder(state_, row.destination, false);
        // The queue is not emptied between rows, so a request wrongly accepted in one row makes
        // the later rows fail as well; the first failing name is the one to look at.
        EXPECT_TRUE(state_.ops.QueuedRequests().empty()) << row.name;
    }
}

// The obstacles are set and removed one at a time on the same two panes, so the last transfer
// differs from a refused one by a single condition.
TEST_F(OpenSelectionTest, TransferToTheTargetPane) {
    const std::wstring other = fs::ToExtendedPath(L"C:\\other");
    test::AddLayoutTab(state_, {folder_, other});
    state_.tabs.active_tab = 0;
    SyncActiveTab(state_);
    app::LayoutTab& tab = *state_.tabs.tabs[0];
    app::Pane& source = *tab.panes[0];
    app::Pane& target = *tab.panes[1];
    source.SetListing(ListingOf({{L"a.txt"}}));
    source.SetSelectedRows({0});

    state_.secondPane = &source;
    TransferToTarget(state_, true);
    EXPECT_TRUE(state_.ops.QueuedRequests().empty()) << "the target is the active pane";

    state_.secondPane = &target;
    target.offline = true;
    TransferToTarget(state_, false);
    EXPECT_TRUE(state_.ops.QueuedRequests().empty()) << "an offline target";
    target.offline = false;
    target.path = L"quorl:tag:1";
    TransferToTarget(state_, false);
    EXPECT_TRUE(state_.ops.QueuedRequests().empty()) << "a quorl: target";
    // With the location restored nothing stands in the way. The single request found below also
    // confirms that the three refused attempts left nothing behind.
    target.path = other;

    TransferToTarget(state_, false);
    const std::vector<ops::QueueEntry> queued = state_.ops.QueuedRequests();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].request.dest, other);
    EXPECT_EQ(queued[0].request.sources, std::vector<std::wstring>{InFolder(L"a.txt")});
}

// The tab starts with pane 1 active and pane 0 as target. Marking makes pane 1 both, and the
// second sync checks that the mark is kept when the pane pointers are worked out again from the
// tab.
TEST_F(OpenSelectionTest, MarkingTheActivePaneAsTargetSurvivesASync) {
    test::AddLayoutTab(state_, {folder_, fs::ToExtendedPath(L"C:\\other")});
    state_.tabs.active_tab = 0;
    app::LayoutTab& tab = *state_.tabs.tabs[0];
    tab.layout_kind = 1;
    tab.active_pane_index = 1;
    tab.target_pane_index = 0;
    SyncActiveTab(state_);
    MarkActivePaneAsTarget(state_);
    EXPECT_EQ(state_.secondPane, tab.panes[1].get());
    EXPECT_TRUE(tab.panes[1]->is_current);
    EXPECT_FALSE(tab.panes[0]->is_current);
    SyncActiveTab(state_);
    EXPECT_EQ(state_.secondPane, tab.panes[1].get());
}

TEST_F(OpenSelectionTest, OtherWindowFoldersSkipTheOwnFolderDuplicatesAndStopAt32) {
    // The states share one window registry, which is how the folders of one window can be found
    // from another.
    AppState second(state_.shared);
    AppState third(state_.shared);
    Tabs({folder_});
    // The second window's active tab: the own folder in other letter case, a folder twice in two
    // spellings and a quorl: location; its other tab is not shown.
    test::AddLayoutTab(second, {L"\\\\?\\c:\\WORK", L"\\\\?\\C:\\s1", L"\\\\?\\c:\\S1", L"quorl:recycle"});
    second.tabs.tabs[0]->layout_kind = 4;
    test::AddLayoutTab(second, {L"\\\\?\\C:\\hidden"});
    second.tabs.active_tab = 0;
    SyncActiveTab(second);
    // The third window's active tab: an offline folder and a server among two folders, the last
    // pane focused.
    test::AddLayoutTab(third, {L"\\\\?\\C:\\q0", L"\\\\?\\C:\\gone", L"\\\\srv", L"\\\\?\\C:\\q1"});
    third.tabs.tabs[0]->layout_kind = 4;
    third.tabs.tabs[0]->panes[1]->offline = true;
    third.tabs.tabs[0]->active_pane_index = 3;
    test::AddLayoutTab(third, {L"\\\\?\\C:\\t"});
    third.tabs.active_tab = 0;
    SyncActiveTab(third);

    EXPECT_TRUE(OtherWindowFolders(state_).empty()) << "an unregistered window gets nothing";

    // The handles are made-up numbers that serve as keys in the registry; no window is created for
    // them.
    const HWND own = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1110));
    const HWND two = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x2220));
    const HWND three = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x3330));
    state_.hwnd = own;
    // The third window is registered before the second, yet the second window's folder is expected
    // first, so the result does not follow the order of registration.
    state_.shared.windows.Register(three, &third);
    state_.shared.windows.Register(two, &second);
    state_.shared.windows.Register(own, &state_);
    const std::vector<std::wstring> folders = OtherWindowFolders(state_);
    // The registry is given plain pointers to these states and outlives them, so each one is taken
    // out before the states are destroyed.
    state_.shared.windows.Unregister(own);
    state_.shared.windows.Unregister(two);
    state_.shared.windows.Unregister(three);
    state_.hwnd = nullptr;

    // The second window gives s1 alone: its first folder is the own one, the third repeats s1, and
    // the last is a quorl: location. In the third window the focused q1 comes before q0, and the
    // offline folder and the bare server are left out.
    EXPECT_EQ(folders, (std::vector<std::wstring>{L"\\\\?\\C:\\s1", L"\\\\?\\C:\\q1", L"\\\\?\\C:\\q0"}))
        << "the active pane comes first, then the panes of the active tab";

    // With many windows the list stops at 32.
    std::vector<std::unique_ptr<AppState>> windows;
    state_.hwnd = own;
    state_.shared.windows.Register(own, &state_);
    // Forty windows with a different folder each, w0 to w39, offer more than 32 candidates, so the
    // limit is what shortens the list and not the removal of duplicates.
    for (int i = 0; i < 40; ++i) {
        windows.push_back(std::make_unique<AppState>(state_.shared));
        test::AddLayoutTab(*windows.back(), {L"\\\\?\\C:\\w" + std::to_wstring(i)});
        SyncActiveTab(*windows.back());
        state_.shared.windows.Register(reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10000 + 16 * i)),
                                       windows.back().get());
    }
    const std::vector<std::wstring> capped = OtherWindowFolders(state_);
    // The registered pointers lead into the local list of states, so they are removed before that
    // list goes out of scope.
    for (int i = 0; i < 40; ++i) {
        state_.shared.windows.Unregister(reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10000 + 16 * i)));
    }
    state_.shared.windows.Unregister(own);
    state_.hwnd = nullptr;
    EXPECT_EQ(capped.size(), 32u);
}

TEST_F(OpenSelectionTest, TargetFolderAndProjectRoot) {
    PaneWith({{L"sub", true}, {L"a.txt"}}, {0});
    app::Pane& pane = *state_.activePane;
    EXPECT_EQ(TargetFolderPath(state_), InFolder(L"sub")) << "the single selected folder";
    pane.SetSelectedRows({1});
    pane.caret = 1;
    EXPECT_EQ(TargetFolderPath(state_), folder_) << "a selected file gives the pane's folder";
    pane.SetSelectedRows({0, 1});
    pane.caret = 0;
    EXPECT_EQ(TargetFolderPath(state_), folder_) << "two rows give the pane's folder";
    pane.path = L"quorl:recycle";
    pane.ClearSelection();
    EXPECT_EQ(TargetFolderPath(state_), L"") << "a quorl: location is no folder";

    // The rows follow the order of preference: a valid workspace comes before the repository of
    // the listing, and a network folder stands for itself when there is neither. Otherwise the
    // result is empty.
    const struct {
        const char* name;
        std::wstring location;
        std::wstring repository;
        int32_t workspace;
        std::wstring expected;
    } rows[] = {
        {"the active workspace's root", folder_, L"C:\\repo", 0, L"C:\\ws"},
        {"a workspace out of range is none", folder_, L"C:\\repo", 3, L"C:\\repo"},
        {"the repository the listing found", folder_, L"C:\\repo", -1, L"C:\\repo"},
        {"a network folder without one is its own root", L"\\\\?\\UNC\\srv\\share\\x", L"", -1,
         L"\\\\?\\UNC\\srv\\share\\x"},
        {"This PC has none", L"", L"", -1, L""},
        {"a quorl: location has none", L"quorl:tag:1", L"", -1, L""},
    };
    // With one workspace in the list, 0 is the single valid index: 3 is out of range and -1 means
    // none is active.
    state_.places.workspaces.push_back(app::Workspace{L"", L"C:\\ws", 0, {}, {}, {}});
    for (const auto& row : rows) {
        pane.path = row.location;
        pane.repository_root = row.repository;
        state_.places.active_workspace = row.workspace;
        EXPECT_EQ(CurrentProjectRoot(state_), row.expected) << row.name;
    }
}

// The steps build on each other: the active folder, then a settings page without recent folders,
// then one with them, and finally the home folder, which takes precedence over both.
TEST_F(OpenSelectionTest, NewTabLocationAndTheDefaultNewTab) {
    Tabs({folder_});
    EXPECT_EQ(NewTabDefaultLocation(state_), folder_) << "the active pane's folder";
    state_.activePane->path = L"quorl:settings";
    EXPECT_EQ(NewTabDefaultLocation(state_), L"C:\\") << "a settings page without recent folders";
    state_.places.AddRecent(L"C:\\file.txt", 1, 2);
    // This is the one folder among the three recent items. The files were added with higher last
    // arguments, so they have to be passed over by kind.
    state_.places.AddRecent(L"C:\\recent", 2, 1);
    state_.places.AddRecent(L"C:\\newest.txt", 1, 3);
    EXPECT_EQ(NewTabDefaultLocation(state_), fs::ToExtendedPath(L"C:\\recent")) << "the most recent folder";
    state_.settings.new_tab_open = 1;
    state_.settings.home_folder = L"D:\\home";
    EXPECT_EQ(NewTabDefaultLocation(state_), L"D:\\home") << "the home folder wins";

    // The setting still asks for the home folder, but there is none now. The new tab gets the
    // empty location and also becomes the active one.
    state_.settings.home_folder.clear();
    OpenDefaultNewTab(state_);
    ASSERT_EQ(state_.tabs.tabs.size(), 2u);
    EXPECT_EQ(state_.tabs.active_tab, 1u);
    EXPECT_EQ(state_.activePane, state_.tabs.tabs[1]->ActivePane());
    EXPECT_EQ(state_.activePane->path, L"") << "an unset home folder opens This PC";
}

// The result has two paths or none; a selection that does not fit is never cut down to two. A
// folder that carries a stored path does not count as plain either.
TEST_F(OpenSelectionTest, OnlyTwoPlainSelectedFoldersMakeAPair) {
    const struct {
        const char* name;
        std::vector<Row> rows;
        std::vector<int32_t> selected;
        size_t expected;
    } rows[] = {
        {"two folders", {{L"a", true}, {L"b", true}}, {0, 1}, 2},
        {"one folder", {{L"a", true}, {L"b", true}}, {0}, 0},
        {"a folder and a file", {{L"a", true}, {L"b"}}, {0, 1}, 0},
        {"three folders", {{L"a", true}, {L"b", true}, {L"c", true}}, {0, 1, 2}, 0},
        {"a placeholder", {{L"a", true}, {L"b", true, L"", false, true}}, {0, 1}, 0},
        {"a second text", {{L"a", true}, {L"b", true, L"", false, false, L"C:\\x"}}, {0, 1}, 0},
    };
    for (const auto& row : rows) {
        state_.tabs.tabs.clear();
        const app::Pane& pane = PaneWith(row.rows, row.selected);
        const std::vector<std::wstring> pair = SelectedFolderPair(pane);
        EXPECT_EQ(pair.size(), row.expected) << row.name;
        // The size is checked above without stopping the test, so the elements are read only if
        // both are there.
        if (pair.size() == 2) {
            EXPECT_EQ(pair[0], InFolder(L"a"));
            EXPECT_EQ(pair[1], InFolder(L"b"));
        }
    }
}

TEST_F(OpenSelectionTest, ComparingTwoSelectedFoldersShowsThemSideBySide) {
    PaneWith({{L"a", true}, {L"b", true}}, {0, 1});
    CompareSelectedFolders(state_);
    // The panes are fetched after the command, since comparing changes the layout of the tab. They
    // are expected in row order, with the first one active.
    const std::vector<app::Pane*> panes = ActiveLayoutPanes(state_);
    ASSERT_EQ(panes.size(), 2u);
    EXPECT_EQ(panes[0]->path, InFolder(L"a"));
    EXPECT_EQ(panes[1]->path, InFolder(L"b"));
    EXPECT_EQ(state_.activePane, panes[0]);
    EXPECT_TRUE(state_.tabs.ActiveTab()->compare_folders);
}

// An open tab is found although the path differs in letter case and lacks the extended prefix, and
// it is activated. A path that no tab shows gets a new tab, which becomes active.
TEST_F(OpenSelectionTest, OpenInTabUsesTheTabShowingThePath) {
    const std::wstring other = fs::ToExtendedPath(L"C:\\other");
    Tabs({folder_, other});
    OpenInTab(state_, L"c:\\OTHER");
    EXPECT_EQ(state_.tabs.tabs.size(), 2u);
    EXPECT_EQ(state_.tabs.active_tab, 1u);
    OpenInTab(state_, L"C:\\third");
    EXPECT_EQ(state_.tabs.tabs.size(), 3u);
    EXPECT_EQ(state_.activePane->path, fs::ToExtendedPath(L"C:\\third"));
    EXPECT_TRUE(IsPathShownInTab(state_, L"C:\\work"));
    EXPECT_FALSE(IsPathShownInTab(state_, L"C:\\nowhere"));
}

// OpenPath decides by what is on disk, so this test needs a real folder and a real file. The
// recorder still stands in for the shell, and nothing is started.
TEST_F(OpenSelectionTest, OpenPathOfALocalPath) {
    test::TempDir dir;
    const std::wstring folder = dir.Child(L"folder");
    const std::wstring file = dir.Child(L"notes.txt");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(test::WriteBytes(file, "x"));
    Tabs({folder_});
    ShellOpens opens(state_.ops);

    OpenPath(state_, dir.Child(L"missing.txt"));
    EXPECT_EQ(opens.Drain(), std::vector<std::wstring>()) << "a path that does not exist is ignored";
    EXPECT_EQ(state_.activePane->path, folder_);
    OpenPath(state_, file);
    // The file reaches the shell under the path as given, while the folder below ends up in the
    // pane in its extended form.
    EXPECT_EQ(opens.Drain(), std::vector<std::wstring>{file});
    ASSERT_FALSE(state_.places.recent_items.empty());
    EXPECT_EQ(state_.places.recent_items[0].kind, 1);
    OpenPath(state_, folder);
    EXPECT_EQ(opens.Drain(), std::vector<std::wstring>());
    EXPECT_EQ(state_.activePane->path, fs::ToExtendedPath(folder));
}

}  // namespace
}  // namespace quorl
