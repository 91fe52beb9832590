// The shell entries of a shown main window's menus: the hover prefetch and its 150 ms rest, the
// key's verbs loaded once for two menus in a row, and a chosen shell entry that reloads the
// folder at once and twice later. A fake shell host counts the queries the window's session sends;
// the verb loads are counted by the loader seam.

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/commands/shell_menu_commands.h"
#include "app/commands/shell_menu_messages.h"
#include "app/commands/shell_verb_loaders.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "common/owned_payload.h"
#include "tests/app/pane_test_support.h"
#include "tests/app/shown_window.h"
#include "tests/support/render_harness.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"
#include "ui/view_model/view_model_texts.h"

namespace quorl {
namespace {

// The window, its state and the folder are shared by the suite, while the fake host and the two
// record lists belong to one test. The lists are filled through lambdas that point at the fixture
// object, which is why SetUp installs them and TearDown takes them out.
class ShellMenuCommandsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test::UseTestStrings();
        temp_ = std::make_unique<test::TempDir>();
        // Two files share the key .txt and one has .png, so the tests can tell loads counted per
        // key from queries counted per selection.
        for (const wchar_t* name : {L"a.txt", L"b.txt", L"c.png"}) test::WriteBytes(temp_->Child(name), "x");
        com_ = std::make_unique<test::ComApartment>();
        // No verb load of this process reads the registry: what the window's messages carry is the test's.
        SetShellVerbsLoadStarterForTesting([](AppState&, const std::wstring&) { return true; });
        // The verb loader is already replaced at this point, so a load started while the state or
        // the window is being made is caught too.
        state_ = test::MakeTestWindowState();
        window_ = test::CreateTestMainWindow(*state_, 0, 0, 1000, 700);
        if (window_ == nullptr) return;
        state_->settings.save_blocked = true;
        ShowWindow(window_, SW_SHOWNORMAL);
        UpdateWindow(window_);
        test::PumpWindowMessages();
    }

    // The folder is deleted last, after the window and the state that show it are gone.
    static void TearDownTestSuite() {
        SetShellVerbsLoadStarterForTesting({});
        if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
        test::PumpWindowMessages();
        window_ = nullptr;
        state_.reset();
        com_.reset();
        temp_.reset();
    }

    void SetUp() override {
        ASSERT_NE(window_, nullptr);
        // Each test starts from a freshly completed listing, because Row looks names up in the
        // pane's listing and the reload checks need requested_generation to begin at 0.
        NavigateTo(*state_, temp_->Path());
        ASSERT_TRUE(test::PumpMessagesUntil([] { return Listed(); }, 5000));
        Pane().ClearSelection();
        state_->shellMenu.End();
        // What an earlier test loaded for a key is forgotten.
        state_->shellMenu.RegistryChanged();
        // The prefetch skips the path it asked for last. Without this, a test that starts with the
        // row on which the previous one ended would see no query.
        state_->lastPrefetchedPath.clear();
        queries_.clear();
        verbLoads_.clear();
        app::ShellMenuHost host;
        // Records the paths and returns the running count as the request id, so ids start at 1. No
        // answer ever follows; a test that needs verbs applies them itself.
        host.startMenuQuery = [this](const std::vector<std::wstring>& paths, uint32_t, bool, bool,
                                     const std::vector<std::wstring>&) {
            queries_.push_back(paths);
            return static_cast<uint32_t>(queries_.size());
        };
        host.endMenuSession = [](uint32_t) {};
        host.cancelRequest = [](uint32_t) {};
        host.invokeMenuCommand = [](uint32_t, uint32_t, const std::wstring&, const std::wstring&) { return 0u; };
        state_->shellMenu.SetHost(std::move(host));
        // Returning true reports the load as started, though nothing is loaded. The key is
        // recorded, so a repeated load shows up as a second entry.
        SetShellVerbsLoadStarterForTesting([this](AppState&, const std::wstring& key) {
            verbLoads_.push_back(key);
            return true;
        });
    }

    // Both fakes capture this test's fixture object, which is destroyed after TearDown while the
    // window lives on. The session is ended first, then the host and the loader are replaced by
    // ones that do not refer to the fixture.
    void TearDown() override {
        state_->shellMenu.End();
        state_->shellMenu.SetHost(app::ShellClientMenuHost());
        SetShellVerbsLoadStarterForTesting([](AppState&, const std::wstring&) { return true; });
    }

    static app::Tab& Pane() { return *state_->activePane; }
    // True once the listing belongs to the pane's current path and no read is outstanding; a
    // listing left over from before a reload does not pass while the request is open.
    static bool Listed() {
        const app::Tab& pane = Pane();
        return !pane.loading && pane.listing && pane.listing_path == pane.path && pane.requested_generation == 0;
    }
    static int32_t Row(const wchar_t* name) { return test::RowNamed(Pane(), name); }

    // The pointer came to rest on a row of the active pane at `since`.
    static void Hover(int32_t row, uint64_t since) {
        state_->hover.row = row;
        state_->hover.row_pane = -1;
        state_->hover.row_since = since;
    }

    static inline std::unique_ptr<test::TempDir> temp_;
    static inline std::unique_ptr<test::ComApartment> com_;
    static inline std::unique_ptr<AppState> state_;
    static inline HWND window_ = nullptr;
    std::vector<std::vector<std::wstring>> queries_;
    std::vector<std::wstring> verbLoads_;
};

TEST_F(ShellMenuCommandsTest, AHoveredRowIsAskedForOnceAfter150Ms) {
    const int32_t a = Row(L"a.txt");
    const int32_t b = Row(L"b.txt");
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    // Time is handed to the prefetch as a number, so the test steps through the rest period
    // exactly and without sleeping.
    const uint64_t t = 1000000;
    Hover(a, t);
    PrefetchHoveredContextMenu(*state_, t + 149);
    EXPECT_TRUE(queries_.empty()) << "149 ms starts nothing";
    PrefetchHoveredContextMenu(*state_, t + 150);
    ASSERT_EQ(queries_.size(), 1u) << "150 ms starts the row's query";
    EXPECT_EQ(queries_[0], std::vector<std::wstring>{ShellQueryDisplayPath(TabRowPath(Pane(), a))})
        << "in display form";
    // The hover also loads the verbs of the row's key, which is the extension with its dot.
    EXPECT_EQ(verbLoads_, std::vector<std::wstring>{L".txt"});
    PrefetchHoveredContextMenu(*state_, t + 400);
    EXPECT_EQ(queries_.size(), 1u) << "once";

    // The menu closed in between; hovering the same row again is no reason to ask again.
    state_->shellMenu.End();
    // The remembered path outlives the ended session. Only the last path is kept, so going from a
    // to b and back to a asks three times in all, while a twice in a row asks once.
    Hover(a, t + 1000);
    PrefetchHoveredContextMenu(*state_, t + 1200);
    EXPECT_EQ(queries_.size(), 1u) << "the same row again";
    Hover(b, t + 2000);
    PrefetchHoveredContextMenu(*state_, t + 2200);
    ASSERT_EQ(queries_.size(), 2u) << "another row";
    Hover(a, t + 3000);
    PrefetchHoveredContextMenu(*state_, t + 3200);
    EXPECT_EQ(queries_.size(), 3u) << "the first row again, after another one";

    // A selected hovered row stands for the whole selection; an open menu or no row asks nothing.
    Pane().ToggleSelected(a);
    Pane().ToggleSelected(b);
    Hover(b, t + 4000);
    // Forgetting the last path leaves the selection as the only thing that decides what is asked
    // for. The single query then carries both selected paths, although the pointer is on one row.
    state_->lastPrefetchedPath.clear();
    PrefetchHoveredContextMenu(*state_, t + 4200);
    ASSERT_EQ(queries_.size(), 4u);
    EXPECT_EQ(queries_[3].size(), 2u);
    state_->shellMenu.End();
    state_->lastPrefetchedPath.clear();
    // Setting the menu's own entries, even none, makes the session count as open until MenuClosed.
    // The remembered path was cleared just before, so the open menu alone accounts for the
    // silence.
    state_->shellMenu.SetOwnEntries({});
    PrefetchHoveredContextMenu(*state_, t + 4400);
    state_->shellMenu.MenuClosed();
    Hover(-1, 0);
    PrefetchHoveredContextMenu(*state_, t + 5000);
    EXPECT_EQ(queries_.size(), 4u) << "an open menu and no hovered row ask nothing";
}

TEST_F(ShellMenuCommandsTest, TwoMenusWithinFiveSecondsLoadTheKeysVerbsOnce) {
    StartCtxQuery(*state_, {TabRowPath(Pane(), Row(L"a.txt"))}, false, L".txt");
    // The verbs arrive before the second menu.
    state_->shellMenu.ApplyVerbs(L".txt", {{L"open", L"Open", L"", false}}, state_->shellMenu.Generation());
    // Queries belong to a selection and verbs to a key. The new path needs its own query, but the
    // verbs applied above under the current generation answer for .txt, so no second load starts;
    // .png below has none yet and starts one.
    StartCtxQuery(*state_, {TabRowPath(Pane(), Row(L"b.txt"))}, false, L".txt");
    EXPECT_EQ(queries_.size(), 2u) << "two selections, two queries";
    EXPECT_EQ(verbLoads_, std::vector<std::wstring>{L".txt"}) << "one verb load";
    StartCtxQuery(*state_, {TabRowPath(Pane(), Row(L"c.png"))}, false, L".png");
    EXPECT_EQ(verbLoads_, (std::vector<std::wstring>{L".txt", L".png"}));
}

TEST_F(ShellMenuCommandsTest, AShellCommandReloadsTheFolderAtOnceAndTwiceLater) {
    StartCtxQuery(*state_, {TabRowPath(Pane(), Row(L"a.txt"))}, false, L".txt");
    // Handling a command ends the session whether or not the command is a shell entry. The return
    // value tells the two apart: 5999 is refused without a reload, 8000 further down is accepted.
    EXPECT_FALSE(HandleShellMenuCommand(*state_, 5999)) << "not a shell entry";
    EXPECT_FALSE(state_->shellMenu.queryPending) << "the session ended all the same";
    EXPECT_EQ(Pane().requested_generation, 0u) << "and nothing was reloaded";

    StartCtxQuery(*state_, {TabRowPath(Pane(), Row(L"a.txt"))}, false, L".txt");
    // The command reads the clock itself, so its exact tick is unknown here. Taking the time
    // before and after gives bounds for it.
    const uint64_t before = GetTickCount64();
    // No live answer will come from the fake host; the wait is over at once because the entry's
    // query ended with the session before the wait would start.
    state_->shellMenu.End();
    EXPECT_TRUE(HandleShellMenuCommand(*state_, 8000));
    EXPECT_NE(Pane().requested_generation, 0u) << "the folder is read again at once";
    const uint64_t after = GetTickCount64();
    // Measured from the earlier bound, 399 ms is too soon whatever tick the command read; measured
    // from the later bound, 400 ms is enough. DueReloads also uses up what it reports, so the
    // second reload later counts as 1 and not as 2.
    EXPECT_EQ(state_->shellMenu.DueReloads(before + 399), 0);
    EXPECT_EQ(state_->shellMenu.DueReloads(after + 400), 1);
    EXPECT_EQ(state_->shellMenu.DueReloads(after + 1599), 0);
    EXPECT_EQ(state_->shellMenu.DueReloads(after + 1600), 1);
    // The immediate reload has to finish first, or its open request would hide whether the timer's
    // check below starts one of its own.
    ASSERT_TRUE(test::PumpMessagesUntil([] { return Listed(); }, 5000));

    // The periodic timer's due reloads read the folder again, once per reload.
    state_->shellMenu.ScheduleReloads(1000);
    // Scheduled from 1000, the first reload is due at 1400. One tick earlier the call returns
    // false and leaves the folder alone.
    EXPECT_FALSE(RunDueShellReloads(*state_, 1399));
    EXPECT_EQ(Pane().requested_generation, 0u);
    EXPECT_TRUE(RunDueShellReloads(*state_, 1400));
    EXPECT_NE(Pane().requested_generation, 0u);
    ASSERT_TRUE(test::PumpMessagesUntil([] { return Listed(); }, 5000));
}

TEST_F(ShellMenuCommandsTest, TheWindowTakesLoadedVerbsOfTheCurrentGenerationOnlyAndARegistryChangeMovesItOn) {
    app::ShellMenuSession& session = state_->shellMenu;
    // The number that a verb load must carry to be accepted; it is kept to show at the end that
    // the registry change moved it on.
    const uint32_t generation = session.Generation();
    // Each message is posted, taken from the queue and handed to the window's handler, so that no
    // registry change of another program comes between.
    const auto deliver = [](UINT message, auto payload) {
        // The result says that the window recognised the message, not that it used the contents. A
        // dropped load also returns true, so each case looks at VerbsOf afterwards.
        if (!PostOwnedPayload(window_, message, std::move(payload))) return false;
        MSG msg{};
        if (!PeekMessageW(&msg, window_, message, message, PM_REMOVE)) return false;
        return HandleShellMenuMessage(state_.get(), window_, msg.message, msg.wParam, msg.lParam);
    };
    // Makes the payload of one finished verb load; the second argument is the generation it claims
    // to have been started in.
    const auto verbs = [](const wchar_t* key, uint32_t of) {
        auto loaded = std::make_unique<ShellVerbsLoaded>();
        loaded->key = key;
        loaded->verbs = {{L"open", L"Open", L"", false}};
        loaded->generation = of;
        return loaded;
    };
    ASSERT_TRUE(deliver(AppMessage::ShellMenuItemsReady, verbs(L".stale", generation + 7)));
    EXPECT_EQ(session.VerbsOf(L".stale"), nullptr) << "a load of another generation is dropped";
    ASSERT_TRUE(deliver(AppMessage::ShellMenuItemsReady, verbs(L".txt", generation)));
    EXPECT_NE(session.VerbsOf(L".txt"), nullptr);

    auto cache = std::make_unique<ShellVerbCacheLoaded>();
    // The verb cache has a generation counter of its own, apart from the session's. The match must
    // be exact: a number one ahead is dropped just like an outdated one.
    cache->cacheGeneration = CurrentShellVerbCacheGeneration() + 1;
    cache->verbs[L".cached"] = {{L"print", L"Print", L"", false}};
    ASSERT_TRUE(deliver(AppMessage::ShellVerbCacheLoaded, std::move(cache)));
    EXPECT_EQ(session.VerbsOf(L".cached"), nullptr) << "a verb cache of another load is dropped";
    // The first record was moved into its message, so a new one is built with the same contents
    // and the right generation.
    cache = std::make_unique<ShellVerbCacheLoaded>();
    cache->cacheGeneration = CurrentShellVerbCacheGeneration();
    cache->verbs[L".cached"] = {{L"print", L"Print", L"", false}};
    ASSERT_TRUE(deliver(AppMessage::ShellVerbCacheLoaded, std::move(cache)));
    EXPECT_NE(session.VerbsOf(L".cached"), nullptr) << "the current load's cache is installed";

    // This message carries no record, so it is posted plainly instead of through the helper, and
    // then taken from the queue and handled in the same way.
    ASSERT_TRUE(PostMessageW(window_, AppMessage::ShellRegistryChanged, 0, 0));
    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, window_, AppMessage::ShellRegistryChanged, AppMessage::ShellRegistryChanged,
                             PM_REMOVE));
    ASSERT_TRUE(HandleShellMenuMessage(state_.get(), window_, msg.message, 0, 0));
    // With the generation moved on, a load started before the change no longer matches when it
    // arrives and is dropped, like the stale one above. Verbs from the old registry state cannot
    // return that way.
    EXPECT_NE(session.Generation(), generation);
    EXPECT_EQ(session.VerbsOf(L".txt"), nullptr) << "the registry change forgot the loaded verbs";
    EXPECT_EQ(session.VerbsOf(L".cached"), nullptr) << "and the cached ones";
    EXPECT_FALSE(HandleShellMenuMessage(state_.get(), window_, WM_APP + 3, 0, 0)) << "not a shell-menu message";
}

// Three things allow loading, each sufficient alone: a launch that may save, the shared flag, or
// the path variable. For the variable it counts that it is set, not what it holds; a null pointer
// in the table stands for a variable that is not set.
TEST_F(ShellMenuCommandsTest, TheLayoutsLoadUnlessTheLaunchMustNotSaveAndNothingElseAsksForThem) {
    const bool saveBlocked = state_->settings.save_blocked;
    const struct {
        const char* name;
        bool saveBlocked;
        bool sharedFlag;
        const wchar_t* variable;
        bool loads;
    } cases[] = {
        {"a launch that saves", false, false, nullptr, true},
        {"a launch that must not save", true, false, nullptr, false},
        {"the shared flag allows it", true, true, nullptr, true},
        {"a cache path of its own", true, false, L"C:\\layouts.bin", true},
        {"the variable set but empty", true, false, L"", true},
    };
    for (const auto& c : cases) {
        // Lives for one round of the loop, so a case's variable does not carry over into the next.
        const test::ScopedEnvironment variable(L"QUORL_CTX_LAYOUT_PATH", c.variable);
        state_->settings.save_blocked = c.saveBlocked;
        state_->shared.contextLayoutLoadAllowed = c.sharedFlag;
        EXPECT_EQ(ContextLayoutLoadAllowed(*state_), c.loads) << c.name;
    }
    // This fixture's TearDown does not restore settings, and the state is shared by the suite, so
    // both values changed in the loop are put back here.
    state_->settings.save_blocked = saveBlocked;
    state_->shared.contextLayoutLoadAllowed = false;
}

}  // namespace
}  // namespace quorl
