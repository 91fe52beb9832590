// The shell-menu session against a fake shell host and clock: which requests a query sends and
// when it only asks for verbs again, the verb load decision per key, the live answer and the
// remembered layout that stands in for it, the ids a chosen entry can have, the wait for the live
// answer, the late reloads and the opening record.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/shell_menus/context_layout_cache.h"
#include "app/shell_menus/context_menu_config.h"
#include "app/shell_menus/shell_menu_session.h"

namespace quorl::app {
namespace {

// Drives the session through a host made of lambdas that record each request, and through a clock
// that tests move by hand, so that ages and delays are checked without waiting. A test calls
// Start, may hand in a live answer to the query, and then looks at the session's entries, the
// merged menu or what reached the host. SetUp installs the host and the clock first, because
// starting a query needs both. Only the test of WaitForLive measures real time and uses the
// thread's message queue.
struct HostCalls {
    std::vector<std::vector<std::wstring>> queries;
    std::vector<bool> queryShift;
    std::vector<uint32_t> ended;
    std::vector<uint32_t> cancelled;
    struct Invoke {
        uint32_t query = 0;
        uint32_t command = 0;
        std::wstring text;
    };
    std::vector<Invoke> invoked;
    uint32_t nextId = 100;
};

class ShellMenuSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ShellMenuHost host;
        host.startMenuQuery = [this](const std::vector<std::wstring>& paths, uint32_t, bool shift, bool,
                                     const std::vector<std::wstring>&) {
            calls_.queries.push_back(paths);
            calls_.queryShift.push_back(shift);
            // The id is returned before it is advanced, so nextId - 1 is the id of the last query.
            // Answer and the checks on ended sessions depend on this.
            return calls_.nextId++;
        };
        host.invokeMenuCommand = [this](uint32_t query, uint32_t command, const std::wstring& text,
                                        const std::wstring&) {
            calls_.invoked.push_back({query, command, text});
            return 1u;
        };
        host.endMenuSession = [this](uint32_t id) { calls_.ended.push_back(id); };
        host.cancelRequest = [this](uint32_t id) { calls_.cancelled.push_back(id); };
        session_.SetHost(std::move(host));
        session_.SetClock([this] { return now_; });
    }

    // The first lambda gives the display form by cutting the four characters of the long-path
    // prefix, so \\?\C:\a.txt becomes C:\a.txt. The second only records the key: no verbs reach
    // the session unless a test calls ApplyVerbs itself.
    void Start(std::vector<std::wstring> paths, std::wstring key, bool shift = false, bool background = false) {
        session_.Start(config_, GetDesktopWindow(), std::move(paths), background, std::move(key), shift,
                       [](const std::wstring& path) { return path.starts_with(L"\\\\?\\") ? path.substr(4) : path; },
                       [this](const std::wstring& key) { verbRequests_.push_back(key); });
    }

    static ipc::CtxMenuItem Item(uint32_t command, const wchar_t* text, const wchar_t* verb) {
        ipc::CtxMenuItem item;
        // This is the host's own command id, the one an invoke must send back. The ids of menu
        // rows are a separate numbering.
        item.commandId = command;
        item.enabled = true;
        item.text = text;
        item.verb = verb;
        return item;
    }

    // The live answer of the current query (request id of the last query sent).
    ShellMenuLiveAnswer Answer(std::vector<ipc::CtxMenuItem> items) {
        ShellMenuLiveAnswer answer;
        answer.requestId = calls_.nextId - 1;
        answer.items = std::move(items);
        return answer;
    }

    ContextMenuConfig config_;
    ShellMenuSession session_;
    HostCalls calls_;
    std::vector<std::wstring> verbRequests_;
    // Milliseconds, read by the session through the clock lambda; they stand still until a test
    // adds to them.
    uint64_t now_ = 100000;
};

TEST_F(ShellMenuSessionTest, AQueryIsSentInDisplayFormAndARepeatedOneOnlyAsksForVerbs) {
    Start({}, L".txt");
    EXPECT_TRUE(calls_.queries.empty()) << "an empty path list starts nothing";
    EXPECT_TRUE(verbRequests_.empty());

    Start({L"\\\\?\\C:\\a.txt"}, L".txt");
    ASSERT_EQ(calls_.queries.size(), 1u);
    EXPECT_EQ(calls_.queries[0], std::vector<std::wstring>{L"C:\\a.txt"});
    EXPECT_EQ(session_.queryPaths, std::vector<std::wstring>{L"C:\\a.txt"});
    EXPECT_EQ(verbRequests_, std::vector<std::wstring>{L".txt"});

    // The press, the hover and the opening menu all ask for the same selection.
    Start({L"C:\\a.txt"}, L".txt");
    EXPECT_EQ(calls_.queries.size(), 1u) << "the same paths, flag, Shift and handlers send nothing";
    EXPECT_EQ(verbRequests_, (std::vector<std::wstring>{L".txt", L".txt"}));

    // Each row differs from the query before it in one thing: Shift, then the path, then the
    // background flag. Shift stays held from the first row on, so each new query is due to that
    // one change alone.
    const struct {
        const char* name;
        std::vector<std::wstring> paths;
        bool shift;
        bool background;
    } changes[] = {
        {"Shift held", {L"C:\\a.txt"}, true, false},
        {"other paths", {L"C:\\b.txt"}, true, false},
        {"a background", {L"C:\\b.txt"}, true, true},
    };
    for (const auto& change : changes) {
        const size_t before = calls_.queries.size();
        // Taken before Start, because the new query advances nextId and this id would then be the
        // new one.
        const uint32_t previous = calls_.nextId - 1;
        Start(change.paths, L".txt", change.shift, change.background);
        EXPECT_EQ(calls_.queries.size(), before + 1) << change.name;
        ASSERT_FALSE(calls_.ended.empty()) << change.name;
        EXPECT_EQ(calls_.ended.back(), previous) << change.name << ": the old host session is ended";
    }
    // The clock hasn't moved in this test, so the replaced sessions are all 0 ms old.
    EXPECT_TRUE(calls_.cancelled.empty()) << "young sessions are only ended";
    EXPECT_TRUE(calls_.queryShift.back());
}

TEST_F(ShellMenuSessionTest, AHostSessionOlderThanFifteenSecondsIsCancelledWhenReplaced) {
    Start({L"C:\\a.txt"}, L".txt");
    const uint32_t first = calls_.nextId - 1;
    now_ += 14999;
    Start({L"C:\\b.txt"}, L".txt");
    EXPECT_TRUE(calls_.cancelled.empty());
    const uint32_t second = calls_.nextId - 1;
    // A session's age counts from its own start. The first was replaced at 14999 ms and only
    // ended; the second reaches exactly 15000 ms, so the limit itself already cancels. Cancelling
    // doesn't take the place of ending, which is why both ids are in the ended list.
    now_ += 15000;
    Start({L"C:\\c.txt"}, L".txt");
    EXPECT_EQ(calls_.cancelled, std::vector<uint32_t>{second});
    EXPECT_EQ(calls_.ended, (std::vector<uint32_t>{first, second}));
}

TEST_F(ShellMenuSessionTest, AKeysVerbsLoadOnceForTwoMenusWithinFiveSeconds) {
    // What the verb request of StartCtxQuery asks: NeedsVerbs, else NeedsVerbReload with the clock.
    const auto wanted = [this](const std::wstring& key) {
        return session_.NeedsVerbs(key) || session_.NeedsVerbReload(key, now_);
    };
    EXPECT_FALSE(wanted(std::wstring())) << "the empty key never loads";
    // Asking has an effect: a true answer also marks the load as outstanding, so the same question
    // right after it gives false until ApplyVerbs delivers.
    EXPECT_TRUE(wanted(L".txt")) << "the first menu loads";
    EXPECT_FALSE(wanted(L".txt")) << "nothing while that load is outstanding";
    session_.ApplyVerbs(L".txt", {{L"open", L"Open", L"notepad %1", false}}, session_.Generation());
    const uint64_t loaded = now_;
    const struct {
        uint64_t after;
        bool loads;
    } later[] = {{0, false}, {4999, false}, {5000, true}};
    for (const auto& step : later) {
        // Set from the load time rather than added up, so the steps are ages: 4999 ms is still
        // fresh and exactly 5000 ms is due. The refusals in between don't start the interval anew.
        now_ = loaded + step.after;
        EXPECT_EQ(wanted(L".txt"), step.loads) << step.after << " ms after the load";
    }
    EXPECT_FALSE(wanted(L".txt")) << "the reload is outstanding now";
    EXPECT_TRUE(wanted(L".png")) << "another key is independent";
}

TEST_F(ShellMenuSessionTest, VerbsOfAnotherGenerationAreDroppedAndOnlyTheCurrentKeysChangeCounts) {
    Start({L"C:\\a.txt"}, L".txt");
    const std::vector<ShellVerb> verbs{{L"open", L"Open", L"notepad %1", false}};
    // False has three causes in this test: a generation that isn't the current one, verbs equal to
    // those already held, and a key that isn't the open selection's. Only new verbs for the
    // current key give true.
    EXPECT_FALSE(session_.ApplyVerbs(L".txt", verbs, session_.Generation() + 1)) << "another generation";
    EXPECT_EQ(session_.VerbsOf(L".txt"), nullptr) << "and nothing was stored";
    EXPECT_TRUE(session_.ApplyVerbs(L".txt", verbs, session_.Generation())) << "new verbs of the current key";
    ASSERT_NE(session_.VerbsOf(L".txt"), nullptr);
    EXPECT_EQ(*session_.VerbsOf(L".txt"), verbs);
    EXPECT_FALSE(session_.ApplyVerbs(L".txt", verbs, session_.Generation())) << "the same verbs change nothing";
    EXPECT_FALSE(session_.ApplyVerbs(L".png", verbs, session_.Generation())) << "not the open selection's key";

    // A registry change forgets the verbs and makes loads started before it stale.
    const uint32_t before = session_.Generation();
    session_.RegistryChanged();
    EXPECT_EQ(session_.VerbsOf(L".txt"), nullptr);
    EXPECT_FALSE(session_.ApplyVerbs(L".txt", verbs, before));
    // The key has to load again although the clock hasn't moved since its verbs were stored.
    EXPECT_TRUE(session_.NeedsVerbs(L".txt"));
}

TEST_F(ShellMenuSessionTest, SeedingFindsNoLayoutUntilOneWasMetAndNumbersPlaceholders) {
    Start({L"C:\\a.txt"}, L".txt");
    EXPECT_FALSE(session_.Seed()) << "nothing remembered for the key";

    // 300 entries with a command, read from the cache.
    ContextLayout layout;
    // More entries than there are placeholder numbers: the range 0x7F00 to 0x7FFF holds 256.
    for (int i = 0; i < 300; ++i) layout.push_back({L"Entry " + std::to_wstring(i), std::wstring(), true});
    // Put in at index 1, the entry without a command shifts the others by one. Index 2 therefore
    // gets the second number, index 256 gets 0x7F00 + 255 = 0x7FFF, and index 257 finds the range
    // used up.
    layout.insert(layout.begin() + 1, ContextLayoutItem{L"Head", std::wstring(), false});
    ContextLayoutMap layouts;
    // Layouts are stored under the hash of the key, not under its text.
    layouts[ContextLayoutKeyHash(L".txt")] = layout;
    session_.ApplyLayouts(layouts);
    ASSERT_TRUE(session_.Seed());
    EXPECT_TRUE(session_.Seeded());
    const std::vector<ShellMenuEntry>& entries = session_.Entries();
    ASSERT_EQ(entries.size(), 301u);
    EXPECT_EQ(entries[0].number, kShellPlaceholderFirst);
    EXPECT_EQ(entries[1].number, 0u) << "an entry without a command takes no number";
    EXPECT_EQ(entries[2].number, kShellPlaceholderFirst + 1);
    EXPECT_EQ(entries[256].number, 0x7FFFu) << "the 256th numbered entry";
    EXPECT_EQ(entries[257].number, 0u) << "later ones get 0";
    EXPECT_FALSE(session_.Seed()) << "a session with entries seeds no more";

    // The live answer replaces the layout and is remembered for the next menu of the key.
    session_.TakeLiveAnswer(Answer({Item(7, L"Open", L"open"), Item(9, L"Print", L"print")}));
    EXPECT_TRUE(session_.LiveAnswerIn());
    EXPECT_FALSE(session_.Seeded());
    EXPECT_TRUE(session_.TakeLayoutChanges());
    EXPECT_FALSE(session_.TakeLayoutChanges()) << "the mark is cleared";
    session_.End();
    // Another path with the same key: the layout belongs to the key, so the two entries of the
    // live answer come back here in place of the 301 from the cache.
    Start({L"C:\\other.txt"}, L".txt");
    ASSERT_TRUE(session_.Seed());
    ASSERT_EQ(session_.Entries().size(), 2u);
    EXPECT_EQ(session_.Entries()[1].text, L"Print");
}

TEST_F(ShellMenuSessionTest, LayoutChangesCountOnlyOnceTheCacheWasLoaded) {
    Start({L"C:\\a.txt"}, L".txt");
    session_.TakeLiveAnswer(Answer({Item(7, L"Open", L"open")}));
    EXPECT_FALSE(session_.TakeLayoutChanges()) << "a save before the load would overwrite the file's layouts";
    // An empty map counts as a load too, and the layout learnt before it isn't lost: its change is
    // reported now.
    session_.ApplyLayouts({});
    EXPECT_TRUE(session_.TakeLayoutChanges());
}

TEST_F(ShellMenuSessionTest, AnAnswerToAnotherRequestIsDropped) {
    Start({L"C:\\a.txt"}, L".txt");
    ShellMenuLiveAnswer stale = Answer({Item(7, L"Open", L"open")});
    // One past the current query's id, a number the host hasn't given out yet.
    stale.requestId += 1;
    session_.TakeLiveAnswer(stale);
    EXPECT_FALSE(session_.LiveAnswerIn());
    EXPECT_TRUE(session_.Entries().empty());
}

TEST_F(ShellMenuSessionTest, MergeShowsTheOwnEntriesAndReportsShellEntriesItHadNotSeen) {
    ui::FluentMenuItem open;
    open.id = 1;
    open.label = L"Open";
    Start({L"C:\\a.txt"}, L".txt");
    session_.SetOwnEntries({open});
    EXPECT_TRUE(session_.MenuOpen());
    // Starts as true so that the check below proves Merge writes the flag even when it has nothing
    // new to report.
    bool changed = true;
    std::vector<ui::FluentMenuItem> merged = session_.Merge(config_, {open}, changed);
    ASSERT_EQ(merged.size(), 1u) << "no shell entries yet";
    EXPECT_EQ(merged[0].id, 1u);
    EXPECT_FALSE(changed);

    session_.TakeLiveAnswer(Answer({Item(7, L"Edit", L"edit"), Item(9, L"Print", L"print")}));
    merged = session_.Merge(config_, {open}, changed);
    EXPECT_TRUE(changed) << "two entries the configuration had not met";
    ASSERT_EQ(merged.size(), 3u);
    EXPECT_TRUE(merged[0].separatorAfter) << "the shell entries stand apart";
    // Row ids follow the order of the shell entries and not the host's commands: commands 7 and 9
    // become 8000 and 8001.
    EXPECT_EQ(merged[1].id, 8000u);
    EXPECT_EQ(merged[1].label, L"Edit");
    EXPECT_EQ(merged[2].id, 8001u);
    // The merge before this one noted both entries in config_, so an unchanged list reports no
    // change.
    merged = session_.Merge(config_, {open}, changed);
    EXPECT_FALSE(changed) << "met before";

    // The configuration's switch for a key hides it.
    config_.items[L"print"] = false;
    merged = session_.Merge(config_, {open}, changed);
    EXPECT_EQ(merged.size(), 2u);

    session_.MenuClosed();
    EXPECT_FALSE(session_.MenuOpen());
    EXPECT_EQ(session_.ShownCount(), 0u);
}

TEST_F(ShellMenuSessionTest, AnIdBelowSixThousandIsNotHandledAndEndsTheSession) {
    Start({L"C:\\a.txt"}, L".txt");
    const uint32_t query = calls_.nextId - 1;
    int afters = 0;
    for (const int32_t id : {0, 1, 5999}) {
        // In the first round this repeats the query already open and sends nothing, so that query
        // is the first one ended. RunCommand ends the query each time, so the later rounds need a
        // new one.
        Start({L"C:\\a.txt"}, L".txt");
        EXPECT_FALSE(session_.RunCommand(id, {}, [&afters] { ++afters; })) << id;
        EXPECT_FALSE(session_.queryPending) << id;
    }
    // For an id that isn't handled the after callback doesn't run; the caller learns of it from
    // the false result alone.
    EXPECT_EQ(afters, 0);
    ASSERT_FALSE(calls_.ended.empty());
    EXPECT_EQ(calls_.ended.front(), query);
    EXPECT_TRUE(calls_.invoked.empty());

    Start({L"C:\\a.txt"}, L".txt");
    // Id 6037 is handled though no shell entries have come in: the after callback runs once and
    // the query is over.
    EXPECT_TRUE(session_.RunCommand(6000 + 17 * 2 + 3, {}, [&afters] { ++afters; })) << "a grouped entry";
    EXPECT_EQ(afters, 1);
    EXPECT_FALSE(session_.queryPending);
}

TEST_F(ShellMenuSessionTest, AChosenPlaceholderWaitsForTheLiveListAndRunsTheItemWithTheSameText) {
    ContextLayoutMap layouts;
    layouts[ContextLayoutKeyHash(L".txt")] = {{L"Edit", L"edit", true}, {L"Print", L"print", true}};
    session_.ApplyLayouts(layouts);
    Start({L"C:\\a.txt"}, L".txt");
    ASSERT_TRUE(session_.Seed());
    const uint32_t query = calls_.nextId - 1;
    int waits = 0;
    int afters = 0;
    // A row's id is the first shell item id plus the entry's number. Print is second in the
    // remembered layout, so its number is the first placeholder plus 1.
    const int32_t printId = kShellItemFirstId + static_cast<int32_t>(kShellPlaceholderFirst) + 1;
    // A placeholder has no host command behind it, so RunCommand must call the wait callback
    // first. Taking the answer inside that callback plays the part of an answer that arrives
    // during the wait.
    const bool handled = session_.RunCommand(
        printId,
        [&] {
            ++waits;
            // The live list has the entries in another order and with the host's own command ids.
            session_.TakeLiveAnswer(Answer({Item(31, L"Print", L"print"), Item(30, L"Edit", L"edit")}));
        },
        [&afters] { ++afters; });
    EXPECT_TRUE(handled);
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(afters, 1);
    ASSERT_EQ(calls_.invoked.size(), 1u);
    EXPECT_EQ(calls_.invoked[0].query, query);
    // The reversed order tells the two ways of matching apart: by position the second entry would
    // run Edit, command 30, while by text it is Print, command 31.
    EXPECT_EQ(calls_.invoked[0].command, 31u);
    EXPECT_EQ(calls_.invoked[0].text, L"Print");
    EXPECT_FALSE(session_.queryPending);

    // Without an answer the entry is looked up in what the session has, finds no live item, and
    // nothing is invoked.
    Start({L"C:\\b.txt"}, L".txt");
    ASSERT_TRUE(session_.Seed());
    // The wait callback delivers nothing this time. The id still counts as handled, so the result
    // is true although no command ran, and an empty after callback is accepted.
    EXPECT_TRUE(session_.RunCommand(printId, [&waits] { ++waits; }, {}));
    EXPECT_EQ(waits, 2);
    EXPECT_EQ(calls_.invoked.size(), 1u);
}

TEST_F(ShellMenuSessionTest, WaitForLiveReturnsAtTheTimeoutWithoutAnAnswerAndAtOnceWhenItComes) {
    // With no query there is nothing to wait for, so the call must come back before it pumps; the
    // lambda fails the test if it runs. The call without a window below keeps the same rule.
    EXPECT_FALSE(session_.WaitForLive(GetDesktopWindow(), [] { ADD_FAILURE() << "no query, no pump"; }, 5000));
    Start({L"C:\\a.txt"}, L".txt");
    EXPECT_FALSE(session_.WaitForLive(nullptr, [] { ADD_FAILURE() << "no window, no pump"; }, 5000));

    int pumps = 0;
    // The system's tick count and not now_, which stands still and couldn't show that time was
    // spent waiting.
    const uint64_t started = GetTickCount64();
    EXPECT_FALSE(session_.WaitForLive(GetDesktopWindow(), [&pumps] { ++pumps; }, 200));
    EXPECT_GE(GetTickCount64() - started, 200u) << "it waited the whole timeout";
    // Pumping before the first wait matters because a message may already be queued; pumping after
    // the wake handles what came in meanwhile.
    EXPECT_GE(pumps, 2) << "the pump runs first and after the wake";

    // The answer arrives as a message that the pump dispatches.
    ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_APP + 45, 0, 0));
    pumps = 0;
    // The message is in the queue before the call, so the first pump takes the answer and the wait
    // ends after one round, far short of the 60000 ms.
    const bool live = session_.WaitForLive(
        GetDesktopWindow(),
        [&] {
            ++pumps;
            MSG msg{};
            // Both filter bounds are the same message, so nothing else is taken out of the
            // thread's queue.
            if (PeekMessageW(&msg, nullptr, WM_APP + 45, WM_APP + 45, PM_REMOVE)) {
                session_.TakeLiveAnswer(Answer({Item(7, L"Open", L"open")}));
            }
        },
        60000);
    EXPECT_TRUE(live);
    EXPECT_EQ(pumps, 1);
}

TEST_F(ShellMenuSessionTest, AShellCommandsLateReloadsFallDueAfter400And1600Ms) {
    // Scheduled at 1000, the reloads fall due at 1400 and 2600.
    session_.ScheduleReloads(1000);
    const struct {
        uint64_t now;
        // Asking consumes what is due: the first question at 1400 gives 1, the same one again
        // gives 0, and 9000 finds nothing left.
        int due;
    } steps[] = {{1399, 0}, {1400, 1}, {1400, 0}, {2599, 0}, {2600, 1}, {9000, 0}};
    for (const auto& step : steps) EXPECT_EQ(session_.DueReloads(step.now), step.due) << step.now;
    session_.ScheduleReloads(1000);
    EXPECT_EQ(session_.DueReloads(5000), 2) << "both at once when the timer was late";
}

TEST_F(ShellMenuSessionTest, TheOpeningRecordTakesTheLiveAnswerAndTheUpdates) {
    Start({L"C:\\a.txt"}, L".txt");
    session_.SetOwnEntries({});
    // Opened with 5 rows and without the live answer; the times in the record count from this
    // moment.
    session_.OpenRecord(12, 5, false, now_);
    now_ += 120;
    session_.TakeLiveAnswer(Answer({Item(7, L"Open", L"open")}));
    session_.NoteUpdate(6, now_);
    now_ += 260;
    // Six rows again, so this update counts as a refresh but not as growth: two refreshes, and
    // grew is 1 for the step from 5 to 6. The trace gives time and rows for each update, here
    // 120:6 and then 120 + 260 = 380:6.
    session_.NoteUpdate(6, now_);
    CtxMenuOpenRecord record;
    // The argument comes back as shellCommand. Taking the record also removes it, so a second call
    // returns false and an opening can't be reported twice.
    ASSERT_TRUE(session_.TakeOpenRecord(true, record));
    EXPECT_EQ(record.key, L".txt");
    EXPECT_EQ(record.inputToOpen, 12u);
    EXPECT_EQ(record.rowsOpen, 5u);
    EXPECT_FALSE(record.liveAtOpen);
    EXPECT_TRUE(record.mayGrow);
    EXPECT_EQ(record.liveAfterOpen, 120);
    EXPECT_EQ(record.refreshes, 2u);
    EXPECT_EQ(record.grew, 1u);
    EXPECT_EQ(record.trace, "120:6 380:6");
    EXPECT_EQ(record.rowsFinal, 6u);
    EXPECT_TRUE(record.shellCommand);
    EXPECT_FALSE(session_.TakeOpenRecord(false, record)) << "taken once";
}

}  // namespace
}  // namespace quorl::app
