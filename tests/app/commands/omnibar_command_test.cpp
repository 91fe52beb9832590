// The omnibar's popup modes over a shown main window, with the popup menu's test hook in place of
// the menu's window, a recorder in place of the index and a stand-in for the attribute read of
// Enter: what each mode opens with, which typed texts start a name search and how, which answers
// are taken, and where Enter on the typed text leads. And, from the keyboard, Ctrl+Shift+K through
// to a chosen command.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/command_availability.h"
#include "app/commands/omnibar_command.h"
#include "app/index_clients/window_ops/name_search.h"
#include "app/panes/window_ops/active_tab.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/panes/window_ops/tab_commands.h"
#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "common/path_text.h"
#include "core/ui_language.h"
#include "fs/path_forms.h"
#include "tests/app/pane_test_support.h"
#include "tests/app/shown_window.h"
#include "tests/support/temp_dir.h"
#include "ui/popups/fluent_menu.h"

namespace quorl {
namespace {

// Drives the omnibar in a shown main window while callbacks play the user, the index and the
// attribute read. A test hands Open a lambda; the popup hook records what the menu opened with and
// then runs the lambda, which feeds typed text to the menu's provider and returns the chosen
// entry's id, or 0 for none. Searches started on the way land in searches_, and a test answers one
// by passing its request id to TakeOmnibarSearchResults while the popup is still open. Window and
// state are shared by the suite, so SetUp resets the records, workspaces, hooks and folder before
// each test.
struct StartedSearch {
    NameSearchQuery query;
    int32_t request_id = 0;
};

// What the popup opened with.
struct OpenedPopup {
    std::wstring initial_text;
    bool select_all = true;
    std::wstring cue;
    float width_dip = 0;
    std::vector<ui::FluentMenuItem> entries;
};

// Looks at the top level only; entries inside a submenu are not found.
bool HasEntry(const std::vector<ui::FluentMenuItem>& entries, uint32_t id) {
    return std::any_of(entries.begin(), entries.end(), [id](const ui::FluentMenuItem& item) { return item.id == id; });
}

bool HasLabel(const std::vector<ui::FluentMenuItem>& entries, const std::wstring& label) {
    return std::any_of(entries.begin(), entries.end(),
                       [&label](const ui::FluentMenuItem& item) { return item.label == label; });
}

// Two spellings of one folder compare equal: prefix, letter case and a trailing separator aside.
std::wstring ComparablePath(const std::wstring& path) {
    // The prefix goes first so that the length test in the loop below sees the plain path. That
    // test keeps the separator of a drive root: "C:\" has three characters and stays, while
    // "C:\Temp\" becomes "C:\Temp".
    std::wstring plain = StripLongPathPrefix(path);
    while (plain.size() > 3 && (plain.back() == L'\\' || plain.back() == L'/')) plain.pop_back();
    std::replace(plain.begin(), plain.end(), L'/', L'\\');
    std::transform(plain.begin(), plain.end(), plain.begin(), ::towlower);
    return plain;
}

class OmnibarCommandTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test::UseTestStrings();
        // The COM apartment is made before the window and released last in TearDownTestSuite, so
        // it outlives everything built on it.
        com_ = std::make_unique<test::ComApartment>();
        folder_ = std::make_unique<test::TempDir>();
        CreateDirectoryW(folder_->Child(L"workspace").c_str(), nullptr);
        CreateDirectoryW(folder_->Child(L"elsewhere").c_str(), nullptr);
        state_ = test::MakeTestWindowState();
        window_ = test::CreateTestMainWindow(*state_, 20, 20, 1100, 700);
        // A void suite setup cannot fail the tests by returning; window_ stays null and the
        // assertion in SetUp fails each test instead.
        if (window_ == nullptr) return;
        state_->settings.save_blocked = true;
        ShowWindow(window_, SW_SHOWNORMAL);
        UpdateWindow(window_);
        test::PumpWindowMessages();
    }

    static void TearDownTestSuite() {
        ui::SetFluentMenuPopupHookForTesting({});
        SetNameSearchStarterForTesting({});
        SetOmnibarAttributeReaderForTesting({});
        if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
        // Messages still queued are handled here, while state_ exists; it is destroyed only
        // afterwards.
        test::PumpWindowMessages();
        window_ = nullptr;
        state_.reset();
        folder_.reset();
        com_.reset();
    }

    void SetUp() override {
        ASSERT_NE(window_, nullptr);
        searches_.clear();
        popups_.clear();
        attribute_reads_.clear();
        in_popup_ = nullptr;
        // The list and the active index are reset together, since an index left from an earlier
        // test would point past the empty list. -1 stands for no active workspace.
        state_->places.workspaces.clear();
        state_->places.active_workspace = -1;
        // The recorder never answers, so a search stays pending until the test supplies its
        // results.
        SetNameSearchStarterForTesting([this](const NameSearchQuery& query, int32_t id) {
            searches_.push_back({query, id});
        });
        // Each path asked about is reported as missing, whatever the disk holds, so a plain name
        // typed with Enter leads nowhere.
        SetOmnibarAttributeReaderForTesting([this](const std::wstring& path) -> DWORD {
            attribute_reads_.push_back(path);
            return INVALID_FILE_ATTRIBUTES;
        });
        ui::SetFluentMenuPopupHookForTesting(
            [this](ui::FluentMenu& menu, POINT, const std::vector<ui::FluentMenuItem>& entries) -> uint32_t {
                // Recorded before the lambda runs, so these are the values the menu opened with,
                // not what the lambda makes of them.
                popups_.push_back({menu.Query(), menu.SelectAllOnOpen(), menu.Placeholder(), menu.WidthDip(), entries});
                return in_popup_ ? in_popup_(menu) : 0;
            });
        // The listing is not waited for: the tests here read the pane's path, not its rows.
        NavigateTo(*state_, folder_->Child(L"elsewhere"));
    }

    // The hooks capture this fixture object, which GoogleTest destroys after each test; one left
    // in place would call into a dead object.
    void TearDown() override {
        ui::SetFluentMenuPopupHookForTesting({});
        SetNameSearchStarterForTesting({});
        SetOmnibarAttributeReaderForTesting({});
    }

    // Opens the omnibar in the mode with `act` standing in for the user while the popup is open.
    void Open(OmnibarMode mode, std::function<uint32_t(ui::FluentMenu&)> act) {
        // ShowOmnibar returns only after the hook has run, so the lambda may capture the caller's
        // locals by reference. It is dropped right afterwards so that no later popup can call it.
        in_popup_ = std::move(act);
        ShowOmnibar(*state_, mode);
        in_popup_ = nullptr;
    }

    // Types the text, then presses Enter without choosing an entry.
    void EnterText(OmnibarMode mode, const std::wstring& text) {
        Open(mode, [&text](ui::FluentMenu& menu) -> uint32_t {
            // Calling the provider is what counts as typing: it stores the text in the window's
            // state and may start a search.
            menu.Provider()(text);
            // With the hook in place no menu window takes the Enter key, so its outcome is set by
            // hand. The 0 returned next says that no entry was chosen, which leaves the typed text
            // to decide.
            menu.SetSearchOutcomeForTesting(text, true);
            return 0;
        });
    }

    // The fallback holds characters that Windows does not allow in file names, so it cannot match
    // a real folder.
    std::wstring ActivePath() const { return state_->activePane != nullptr ? state_->activePane->path : L"<none>"; }

    static inline std::unique_ptr<test::ComApartment> com_;
    static inline std::unique_ptr<test::TempDir> folder_;
    static inline std::unique_ptr<AppState> state_;
    static inline HWND window_ = nullptr;

    std::vector<StartedSearch> searches_;
    std::vector<OpenedPopup> popups_;
    std::vector<std::wstring> attribute_reads_;
    // Empty means that the popup closes at once with nothing chosen.
    std::function<uint32_t(ui::FluentMenu&)> in_popup_;
};

TEST_F(OmnibarCommandTest, EachPopupModeOpensWithItsTextCueAndSelection) {
    const struct {
        const char* name;
        OmnibarMode mode;
        std::wstring text;
        bool select_all;
        int32_t cue;
    } cases[] = {
        {"general", OmnibarMode::General, L"", true, 1270},
        {"commands", OmnibarMode::Commands, L">", false, 1268},
        {"project folder", OmnibarMode::ProjectFolder, L"", true, 1269},
    };
    // Keeps the entries of the commands row for the checks after the loop, because popups_ is
    // cleared for each row.
    std::vector<ui::FluentMenuItem> shown;
    for (const auto& c : cases) {
        popups_.clear();
        // An empty action types nothing, so the recorded entries are the ones the popup offers on
        // opening.
        Open(c.mode, {});
        ASSERT_EQ(popups_.size(), 1u) << c.name;
        EXPECT_EQ(popups_[0].initial_text, c.text) << c.name;
        EXPECT_EQ(popups_[0].select_all, c.select_all) << c.name << ": the caret follows \">\" in the commands mode";
        EXPECT_EQ(popups_[0].cue, ui::LocalizedString(c.cue)) << c.name;
        EXPECT_GT(popups_[0].width_dip, 1.0f) << c.name << ": as wide as the address bar";
        EXPECT_FALSE(state_->omnibarPopup.shown) << c.name << ": cleared when the popup closed";
        if (c.mode == OmnibarMode::Commands) shown = popups_[0].entries;
    }
    // The commands mode lists the commands and nothing else, and searches nothing.
    EXPECT_EQ(shown.size(), 15u);
    for (const ui::FluentMenuItem& item : shown) {
        // Commands have ids below 200 and search hits start at 1000, so the range shows that no
        // hit slipped in.
        EXPECT_TRUE(item.id > 0 && item.id < 200) << "a command entry, not " << item.id;
    }
    EXPECT_TRUE(HasEntry(shown, 51));
    for (const ui::FluentMenuItem& item : shown) {
        // The expected value comes from MenuCommandAvailable itself: this checks that the list
        // follows it, not that its answers are right.
        EXPECT_EQ(item.enabled, MenuCommandAvailable(static_cast<int32_t>(item.id)))
            << "command " << item.id << " is offered disabled while it cannot run";
    }
    // The loop does not clear searches_, so the record covers all three modes. Looking for the
    // text ">" picks out a search started by the commands mode without forbidding one in the
    // others.
    bool searched_in_commands_mode = false;
    for (const StartedSearch& search : searches_) searched_in_commands_mode |= search.query.text == L">";
    EXPECT_FALSE(searched_in_commands_mode);
}

TEST_F(OmnibarCommandTest, TheShownFlagIsSetWhileThePopupIsOpen) {
    bool shown_inside = false;
    Open(OmnibarMode::General, [&shown_inside](ui::FluentMenu&) -> uint32_t {
        // Has to be read inside the popup, as the flag is cleared again by the time Open returns.
        shown_inside = state_->omnibarPopup.shown;
        return 0;
    });
    EXPECT_TRUE(shown_inside);
    EXPECT_FALSE(state_->omnibarPopup.shown);
}

TEST_F(OmnibarCommandTest, TypedTextsStartNameSearchesOnlyWhenTheyAskForOne) {
    // The query column is what the index should be asked. Switches such as "ww:" and "case:" are
    // taken out of it, "ext:txt" stays, and a "content:" term goes, so "content:hello report" asks
    // for "report" while "content:hello" alone leaves nothing to search by name.
    const struct {
        const char* name;
        std::wstring typed;
        bool searches;
        std::wstring query;
    } cases[] = {
        {"a name", L"report", true, L"report"},
        {"a path", L"C:\\Windows", false, L""},
        {"a share", L"\\\\server\\share", false, L""},
        {"a command", L">copy", false, L""},
        {"a search prefix before a path", L"?C:\\notes", true, L"C:\\notes"},
        {"a name with a filter", L"report ext:txt", true, L"report ext:txt"},
        {"a name with switches", L"ww: report case:", true, L"report"},
        {"alternatives", L"report | \x62A5\x544A \x7C7B\x578B:\x6587\x6863", true,
         L"report | \x62A5\x544A \x7C7B\x578B:\x6587\x6863"},
        {"only a content switch", L"content:hello", false, L""},
        {"content with a switch", L"content:hello ww:", false, L""},
        {"content and a name", L"content:hello report", true, L"report"},
    };
    for (const auto& c : cases) {
        searches_.clear();
        std::vector<ui::FluentMenuItem> entries;
        Open(OmnibarMode::General, [&](ui::FluentMenu& menu) -> uint32_t {
            entries = menu.Provider()(c.typed);
            return 0;
        });
        // An assertion rather than an expectation, because the checks below index the first
        // search.
        ASSERT_EQ(searches_.size(), c.searches ? 1u : 0u) << c.name;
        EXPECT_EQ(state_->omnibarPopup.typed, c.typed) << c.name << ": the typed text is kept, prefix and all";
        if (c.searches) {
            EXPECT_EQ(searches_[0].query.text, c.query) << c.name;
            EXPECT_EQ(searches_[0].query.limit, 24u) << c.name;
            EXPECT_TRUE(searches_[0].query.ranked) << c.name;
            EXPECT_FALSE(searches_[0].query.project) << c.name;
            ASSERT_FALSE(entries.empty()) << c.name;
            EXPECT_EQ(entries[0].label, ui::LocalizedString(1271)) << c.name << ": \"Searching...\" on top";
            EXPECT_FALSE(entries[0].enabled) << c.name;
        } else {
            EXPECT_FALSE(HasLabel(entries, ui::LocalizedString(1271))) << c.name;
        }
    }
    // The content-only query offers the content search of the results instead.
    std::vector<ui::FluentMenuItem> entries;
    Open(OmnibarMode::General, [&entries](ui::FluentMenu& menu) -> uint32_t {
        entries = menu.Provider()(L"content:hello");
        return 0;
    });
    EXPECT_TRUE(HasEntry(entries, 59));
}

TEST_F(OmnibarCommandTest, TheSameTextAgainStartsNoSecondSearchAndShowsTheAnswer) {
    std::vector<ui::FluentMenuItem> answered;
    Open(OmnibarMode::General, [this, &answered](ui::FluentMenu& menu) -> uint32_t {
        menu.Provider()(L"report");
        menu.Provider()(L"report");
        // Leaves early so that the index below stays valid; the assertion after the popup then
        // reports the wrong count.
        if (searches_.size() != 1) return 0;
        const std::wstring hit = folder_->Child(L"elsewhere\\report.txt");
        // The answer comes back as the index client sends it, matched by the request id.
        TakeOmnibarSearchResults(*state_, searches_[0].request_id, {{hit, L"report.txt", false}}, 1);
        // Asking a third time with the same text rebuilds the list from the stored answer. Id 1000
        // belongs to the first hit.
        answered = menu.Provider()(L"report");
        return 0;
    });
    ASSERT_EQ(searches_.size(), 1u);
    EXPECT_TRUE(HasEntry(answered, 1000)) << "the answer's hit is listed";
    EXPECT_FALSE(HasLabel(answered, ui::LocalizedString(1271))) << "no longer searching";
    // A changed text is a new search under a new id.
    Open(OmnibarMode::General, [](ui::FluentMenu& menu) -> uint32_t {
        menu.Provider()(L"repor");
        return 0;
    });
    ASSERT_EQ(searches_.size(), 2u);
    EXPECT_GT(searches_[1].request_id, searches_[0].request_id) << "ids come from the window's one counter";
}

TEST_F(OmnibarCommandTest, AnswersOfAClosedPopupAreDropped) {
    Open(OmnibarMode::General, [](ui::FluentMenu& menu) -> uint32_t {
        menu.Provider()(L"budget");
        return 0;
    });
    ASSERT_EQ(searches_.size(), 1u);
    const int32_t closed_id = searches_[0].request_id;
    // The popup is already closed, so even an answer with the right id must leave no hits behind.
    TakeOmnibarSearchResults(*state_, closed_id, {{folder_->Child(L"budget.xls"), L"budget.xls", false}}, 1);
    EXPECT_TRUE(state_->omnibarPopup.hits.empty());
    // The window's message brings an answer the same way.
    PostMessageW(window_, AppMessage::IndexSearchResults, static_cast<WPARAM>(closed_id), 0);
    // A posted message waits in the queue until it is pumped. This one carries the old id and no
    // results.
    test::PumpWindowMessages();

    std::vector<ui::FluentMenuItem> reopened;
    Open(OmnibarMode::General, [&reopened](ui::FluentMenu& menu) -> uint32_t {
        reopened = menu.Provider()(L"budget");
        return 0;
    });
    // Within one open popup the same text is not searched twice, but closing ends that: "budget"
    // starts a second search under a new id.
    ASSERT_EQ(searches_.size(), 2u) << "the reopened popup searches anew";
    EXPECT_NE(searches_[1].request_id, closed_id);
    EXPECT_FALSE(HasEntry(reopened, 1000));
}

TEST_F(OmnibarCommandTest, AnUnansweredSearchEndsInNoMatchesThroughTheWindow) {
    // Without the recorder the search goes to the index client, which takes no queries yet.
    SetNameSearchStarterForTesting({});
    std::vector<ui::FluentMenuItem> before;
    std::vector<ui::FluentMenuItem> after;
    Open(OmnibarMode::General, [&](ui::FluentMenu& menu) -> uint32_t {
        before = menu.Provider()(L"zzqq");
        // Pumped while the popup is open, since the answer reaches the window as a message and
        // would be dropped after closing. The second provider call then sees the search as
        // finished.
        test::PumpWindowMessages();
        after = menu.Provider()(L"zzqq");
        return 0;
    });
    EXPECT_TRUE(HasLabel(before, ui::LocalizedString(1271)));
    EXPECT_FALSE(HasLabel(after, ui::LocalizedString(1271)));
}

TEST_F(OmnibarCommandTest, TheProjectFolderModeSearchesTheActiveWorkspace) {
    app::Workspace workspace;
    // The root is stored in its extended form, and the scope check below compares it exactly, so
    // the query has to pass it on unchanged.
    workspace.root = fs::ToExtendedPath(folder_->Child(L"workspace"));
    state_->places.workspaces.push_back(workspace);
    state_->places.active_workspace = 0;
    // The pane must be somewhere else than the workspace; otherwise a scope wrongly taken from the
    // pane would pass unnoticed.
    ASSERT_NE(ComparablePath(ActivePath()), ComparablePath(workspace.root));
    Open(OmnibarMode::ProjectFolder, [](ui::FluentMenu& menu) -> uint32_t {
        menu.Provider()(L"notes");
        return 0;
    });
    ASSERT_FALSE(searches_.empty());
    // Only the last search is checked, so one started by the opening itself would not matter.
    const StartedSearch& search = searches_.back();
    EXPECT_EQ(search.query.text, L"notes");
    EXPECT_EQ(search.query.scope, workspace.root);
    EXPECT_TRUE(search.query.project);

    // Without a workspace the active pane's folder is the project.
    state_->places.workspaces.clear();
    state_->places.active_workspace = -1;
    EXPECT_EQ(ComparablePath(ProjectScopeFolder(*state_)), ComparablePath(folder_->Child(L"elsewhere")));
}

TEST_F(OmnibarCommandTest, AChosenFolderHitAndTheShowAllEntryAreCarriedOut) {
    const std::wstring hit_folder = folder_->Child(L"workspace");
    Open(OmnibarMode::General, [this, &hit_folder](ui::FluentMenu& menu) -> uint32_t {
        menu.Provider()(L"work");
        if (searches_.empty()) return 0;
        // The true marks the hit as a folder, which is why choosing it navigates there; the file
        // hits in the other tests pass false.
        TakeOmnibarSearchResults(*state_, searches_.back().request_id, {{hit_folder, L"workspace", true}}, 1);
        const std::vector<ui::FluentMenuItem> entries = menu.Provider()(L"work");
        // Returns the id only if the entry is really offered. Otherwise nothing is chosen and the
        // path check after the popup fails.
        return HasEntry(entries, 1000) ? 1000 : 0;
    });
    EXPECT_EQ(ComparablePath(ActivePath()), ComparablePath(hit_folder)) << "the folder hit is gone to";

    Open(OmnibarMode::General, [](ui::FluentMenu& menu) -> uint32_t {
        const std::vector<ui::FluentMenuItem> entries = menu.Provider()(L"work");
        // Entry 59 carries no text of its own, so the search has to come from what was typed in
        // this popup: "work" gives "quorl:search:work".
        return HasEntry(entries, 59) ? 59 : 0;
    });
    EXPECT_EQ(ActivePath(), L"quorl:search:work") << "show-all searches the typed text after the popup closed";
}

TEST_F(OmnibarCommandTest, EnterOnTheTypedTextSearchesOrGoesWhereItLeads) {
    wchar_t temp[MAX_PATH] = {};
    // The test expands the variable itself because the folder differs between machines; a result
    // of 0 would mean that the expansion failed.
    ASSERT_GT(ExpandEnvironmentStringsW(L"%TEMP%", temp, MAX_PATH), 0u);
    const struct {
        const char* name;
        std::wstring typed;
        std::wstring expected;  // empty: nowhere
    } cases[] = {
        {"a drive folder", L"C:\\Windows", L"C:\\Windows"},
        {"an environment variable", L"%TEMP%", temp},
        {"a search", L"?quarterly", L"quorl:search:quarterly"},
        {"a command text", L">copy", L""},
        {"a name that is nothing", L"no-such-item-here", L""},
    };
    for (const auto& c : cases) {
        // Each row starts from the same folder, so a row expected to lead nowhere is not measured
        // against the previous row's destination.
        NavigateTo(*state_, folder_->Child(L"elsewhere"));
        const std::wstring before = ActivePath();
        EnterText(OmnibarMode::General, c.typed);
        if (c.expected.empty()) {
            EXPECT_EQ(ActivePath(), before) << c.name;
        } else if (c.expected.starts_with(L"quorl:")) {
            EXPECT_EQ(ActivePath(), c.expected) << c.name;
        } else {
            // Compared loosely, as the pane may hold the folder with a long-path prefix or in
            // another letter case; search locations above are compared exactly.
            EXPECT_EQ(ComparablePath(ActivePath()), ComparablePath(c.expected)) << c.name;
        }
    }
    // The record is not cleared between rows, so the count covers all five: paths, searches and
    // command texts must add nothing to the single read.
    EXPECT_EQ(attribute_reads_.size(), 1u) << "only the plain name was looked for";
}

TEST_F(OmnibarCommandTest, EnterOnANetworkPathGoesThereWithoutReadingItsAttributes) {
    // Quoted, the second spelling is neither a search ("/") nor path-like: only the drive-type test
    // keeps the attribute read off it.
    for (const std::wstring typed : {L"\\\\host\\share", L"\"//host/share\""}) {
        NavigateTo(*state_, folder_->Child(L"elsewhere"));
        // Cleared after the navigation so that only reads caused by Enter count.
        attribute_reads_.clear();
        EnterText(OmnibarMode::General, typed);
        EXPECT_TRUE(attribute_reads_.empty()) << "no attribute read on the UI thread";
        // Both spellings have to end at the same share. ComparablePath evens out the slashes but
        // not the quotes, so those must be gone from the pane's path.
        EXPECT_EQ(ComparablePath(ActivePath()), L"\\\\host\\share");
    }
}

TEST_F(OmnibarCommandTest, CtrlPOpensTheProjectFolderPopup) {
    BYTE keys[256]{};
    // The key message names only the letter, so the modifiers are set in this thread's keyboard
    // table, where GetKeyState finds them; 0x80 is the bit for a key held down.
    keys[VK_CONTROL] = keys[VK_LCONTROL] = 0x80;
    SetKeyboardState(keys);
    SendMessageW(window_, WM_KEYDOWN, 'P', 1);
    BYTE none[256]{};
    // Released again at once, or later tests on this thread would still see Ctrl held.
    // SendMessageW has already run the handler and the popup by now.
    SetKeyboardState(none);
    ASSERT_EQ(popups_.size(), 1u);
    EXPECT_EQ(popups_[0].cue, ui::LocalizedString(1269));
}

TEST_F(OmnibarCommandTest, CtrlShiftKOpensTheCommandsAndRunsTheChosenOne) {
    // The window's layout starts with one pane.
    SetSplitLayout(*state_, 0);
    ASSERT_FALSE(ActiveTabHasTwoPanes(*state_));
    std::vector<ui::FluentMenuItem> typed_entries;
    // Set directly instead of through Open, because here the key press opens the popup.
    in_popup_ = [&typed_entries](ui::FluentMenu& menu) -> uint32_t {
        typed_entries = menu.Provider()(L">side");
        for (const ui::FluentMenuItem& item : typed_entries) {
            // Finds the entry by its localized label and returns whatever id it has; that the id
            // is 51 is checked separately below.
            if (item.label == ui::LocalizedString(1230)) return item.id;
        }
        return 0;
    };
    BYTE keys[256]{};
    keys[VK_CONTROL] = keys[VK_LCONTROL] = 0x80;
    keys[VK_SHIFT] = keys[VK_LSHIFT] = 0x80;
    SetKeyboardState(keys);
    SendMessageW(window_, WM_KEYDOWN, 'K', 1);
    BYTE none[256]{};
    SetKeyboardState(none);
    // The lambda refers to a local of this test and must not stay behind for another popup.
    in_popup_ = nullptr;

    ASSERT_EQ(popups_.size(), 1u) << "Ctrl+Shift+K opens the omnibar popup";
    // 1270 is the cue of the general mode, so it is the ">" typed in the lambda that narrows the
    // list to commands.
    EXPECT_EQ(popups_[0].cue, ui::LocalizedString(1270));
    ASSERT_EQ(typed_entries.size(), 1u) << "\">side\" leaves the one command";
    EXPECT_EQ(typed_entries[0].id, 51u);
    EXPECT_TRUE(ActiveTabHasTwoPanes(*state_)) << "side by side shows two panes";
    // The window is shared, so the one-pane layout is put back for the tests that follow.
    SetSplitLayout(*state_, 0);
}

}  // namespace
}  // namespace quorl
