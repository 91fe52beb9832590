// The list under the omnibar in search mode, over a shown main window: its rows for the typed text
// and the search history, and what each choice does. The menu's own window never opens here: the
// popup hook stands in for the user, answering what a click or key would and looking at the options
// the popup was given.

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "app/input/omnibar_edit.h"
#include "app/input/omnibar_search.h"
#include "app/panes/window_ops/row_presentation.h"
#include "app/search/search_form.h"
#include "app/search/search_text.h"
#include "app/input/search_history_popup.h"
#include "app/input/search_run.h"
#include "fs/path_forms.h"
#include "tests/app/input/omnibar_fixture.h"
#include "ui/popups/fluent_menu.h"

namespace quorl {
namespace {

using test::kAltKey;
using test::kNoKeys;
using test::kShiftKey;

// Builds the path a search tab carries: the prefix, then the argument unchanged. Tests compare it
// with tab->path as a whole string, so the argument must have the order and spacing the app itself
// produces, as in "path:<folder> report ext:pdf dm:today".
std::wstring Location(const std::wstring& argument) {
    std::wstring location(app::kSearchLocationPrefix);
    location.append(argument);
    return location;
}

// The rows' ids and labels, for messages.
std::string Describe(const std::vector<ui::FluentMenuItem>& rows) {
    std::string text;
    for (const ui::FluentMenuItem& row : rows) {
        text += std::to_string(row.id) + " '";
        // Labels hold curly quotes, a middle dot and icons' neighbours outside ASCII; each such
        // character becomes '?', so the message stays a plain narrow string.
        for (const wchar_t c : row.label) text += c < 128 ? static_cast<char>(c) : '?';
        text += "'\n";
    }
    return text;
}

// Returns the first row with the id, or null. The pointer points into `rows`, so with a temporary,
// as in RowWithId(Rows(...), 13), it is good only until the end of that full expression. Headings
// and notices share id 0, so looking up 0 does not tell them apart.
const ui::FluentMenuItem* RowWithId(const std::vector<ui::FluentMenuItem>& rows, uint32_t id) {
    for (const ui::FluentMenuItem& row : rows) {
        if (row.id == id) return &row;
    }
    return nullptr;
}

// What one opening of the popup was given.
struct Opening {
    std::vector<ui::FluentMenuItem> rows;
    std::wstring initialQuery;
    HWND attachedEdit = nullptr;
    bool hasEditRect = false;
    RECT editRect{};
    float widthDip = 0;
    int32_t maxRows = 0;
    std::wstring placeholder;
    // This default and the next are the opposite of what
    // PopupDropsFromTheOmnibarEditAndFollowsItsTyping expects, so a value the hook failed to copy
    // would show up as a failure there.
    bool selectAllOnOpen = true;
    bool preselectFirst = true;
    // This flag and the next come from the omnibar's state at the moment of opening, not from the
    // menu.
    bool historyOpen = false;
    bool keepEditOnFocusLoss = false;
    bool hasProvider = false;
};

// A test puts the omnibar into search mode with SearchFrom, fills the history with History,
// scripts the user in answers_, calls the code under test and then reads openings_ and state_.
// Rows takes the shorter way and asks the row builder directly. gtest makes a new fixture object
// for each test, so the members declared here start empty, whereas state_ comes from the base
// class and has its history and settings reset below.
class SearchHistoryPopupTest : public test::OmnibarWindowTest {
protected:
    void SetUp() override {
        OmnibarWindowTest::SetUp();
        // Together these settings make a fresh search one for names in the current folder. The
        // cases that expect folder scope after a plain Enter or a names suggestion start from
        // here.
        state_->settings.address_search_current = true;
        state_->settings.address_search_content = false;
        state_->searchHistory.persistent = false;
        state_->searchHistory.entries.clear();
        test::DropHistoryRequests(window_);
        // Each opening records what it was given and takes the next answer: a command id, with the
        // text the user typed meanwhile and whether Enter ended the menu without a choice.
        ui::SetFluentMenuPopupHookForTesting(
            [this](ui::FluentMenu& menu, POINT, const std::vector<ui::FluentMenuItem>& rows) -> uint32_t {
                Opening opening;
                // A copy, because the tests read the rows after the menu and its list are gone.
                opening.rows = rows;
                opening.initialQuery = menu.initialQuery;
                opening.attachedEdit = menu.attachedEdit;
                opening.hasEditRect = menu.hasEditRect;
                opening.editRect = menu.editRect;
                opening.widthDip = menu.widthDip;
                opening.maxRows = menu.maxRows;
                opening.placeholder = menu.placeholder;
                opening.selectAllOnOpen = menu.selectAllOnOpen;
                opening.preselectFirst = menu.preselectFirst;
                // Read while the popup is up: by the time ShowAddressSearchHistory returns, the
                // flag is down again and could no longer be checked.
                opening.historyOpen = state_->omnibar.historyOpen;
                opening.keepEditOnFocusLoss = state_->omnibar.keepEditOnFocusLoss;
                opening.hasProvider = static_cast<bool>(menu.itemProvider);
                // An opening without a provider leaves the earlier one in place, so a test can
                // still question the list's provider afterwards.
                if (menu.itemProvider) provider_ = menu.itemProvider;
                openings_.push_back(std::move(opening));
                // Runs after the opening is recorded and provider_ is stored, so the callback may
                // use both, and before the answer is applied, so it sees the EDIT as it was when
                // the popup opened.
                if (during_) during_();
                // Answers are matched to openings by position. With answers_ = {{2, {}}} the first
                // opening returns 2, and the reopened list has index 1, finds no answer and
                // returns 0, which ends the chain like Escape.
                const size_t index = openings_.size() - 1;
                // Cleared ahead of the early return, so that an opening without a scripted answer
                // counts as dismissed and not as Enter.
                menu.enterWithoutChoice = false;
                if (index >= answers_.size()) return 0;
                const Answer& answer = answers_[index];
                // The popup is attached to the omnibar EDIT, so typed text has to appear in both
                // the menu's query and the EDIT. An empty `typed` leaves both alone, which means
                // an answer cannot stand for the user deleting the text.
                if (!answer.typed.empty()) {
                    menu.query = answer.typed;
                    SetWindowTextW(state_->omnibar.edit, answer.typed.c_str());
                }
                menu.enterWithoutChoice = answer.enter;
                // The keys go down just before the hook returns, so the code that runs after the
                // popup closes finds them held. They stay down until the test or TearDown releases
                // them.
                HoldKeysForAnswer(answer.held);
                return answer.id;
            });
    }

    void TearDown() override {
        // The hook's lambda captures this fixture object, so it must be gone before the object is
        // destroyed.
        ui::SetFluentMenuPopupHookForTesting(nullptr);
        test::HoldKeys(kNoKeys);
        OmnibarWindowTest::TearDown();
        state_->searchHistory.entries.clear();
        test::DropHistoryRequests(window_);
    }

    // The tests fill this by position: {0, L"plans", true, kAltKey} is Alt+Enter on no row after
    // typing "plans". An id of 0 with `enter` false is Escape or a click elsewhere.
    struct Answer {
        uint32_t id = 0;
        std::wstring typed;
        bool enter = false;
        unsigned held = kNoKeys;
    };

    static void HoldKeysForAnswer(unsigned held) { test::HoldKeys(held); }

    // A folder tab on fixture folder `name` with the omnibar searching in it, the EDIT holding `text`.
    app::Pane* SearchFrom(const wchar_t* name, const std::wstring& text = L"", bool content = false) {
        // Set before the edit begins, so the search starts with the wanted kind.
        state_->settings.address_search_content = content;
        app::Pane* pane = ResetTabs({Folder(name)})[0];
        BeginOmnibarEdit(*state_);
        EXPECT_TRUE(state_->omnibar.searching);
        // A fatal ASSERT cannot be used in a function that returns a value, so a failed start is
        // reported above and the null EDIT is stepped over here.
        if (state_->omnibar.edit != nullptr) SetWindowTextW(state_->omnibar.edit, text.c_str());
        // Changing the EDIT's text schedules a live search. Zero means none is due, so no search
        // other than the one a test asks for can move the tab.
        state_->omnibar.liveQueryDue = 0;
        test::DropHistoryRequests(window_);
        return pane;
    }

    // The order given here decides the ids: entry i gets row id 100 + i and trailing id 1000 + i.
    void History(std::initializer_list<app::SearchHistoryEntry> newestFirst) {
        state_->searchHistory.entries.assign(newestFirst.begin(), newestFirst.end());
    }

    // Asks for the rows without opening a popup, so neither openings_ nor answers_ is touched. The
    // result depends on the omnibar's current kind and scope as well as on `typed`.
    std::vector<ui::FluentMenuItem> Rows(const std::wstring& typed) {
        return BuildSearchHistoryItems(*state_, state_->searchHistory.entries, typed);
    }

    // A further opening may reallocate this vector, so take references into it only after the call
    // that opens the popups has returned.
    std::vector<Opening> openings_;
    std::vector<Answer> answers_;
    // Called at each opening, including a reopened list and the scope menu. A callback meant for
    // one opening has to keep count itself.
    std::function<void()> during_;
    ui::FluentMenuItemProvider provider_;
};

// ---- The rows ---------------------------------------------------------------------------------------

TEST_F(SearchHistoryPopupTest, EmptyTextListsTheWholeHistoryNewestFirstAndEndsWithClear) {
    SearchFrom(L"One");
    History({{L"budget", Location(L"budget")}, {L"invoice", Location(L"invoice content:total")}});
    const std::vector<ui::FluentMenuItem> rows = Rows(L"");
    // One heading, two entries and the clearing row.
    ASSERT_EQ(rows.size(), 4u) << Describe(rows);
    // Id 0 marks a row that cannot be chosen; it is also what the popup returns when nothing was
    // chosen.
    EXPECT_EQ(rows[0].id, 0u);
    EXPECT_EQ(rows[0].label, L"Search history");
    EXPECT_FALSE(rows[0].enabled);
    EXPECT_EQ(rows[1].id, 100u);
    // The trailing id is the one that removes the entry, while the row's own id goes to its
    // search.
    EXPECT_EQ(rows[1].trailingId, 1000u);
    EXPECT_EQ(rows[1].label, L"budget");
    EXPECT_EQ(rows[1].icon, L"\uE81C");
    EXPECT_EQ(rows[2].id, 101u);
    EXPECT_EQ(rows[2].trailingId, 1001u);
    EXPECT_EQ(rows[2].label, L"invoice");
    // The line is drawn after the last entry, to set the clearing row apart.
    EXPECT_TRUE(rows[2].separatorAfter);
    EXPECT_FALSE(rows[1].separatorAfter);
    EXPECT_EQ(rows[3].id, 2u);
    EXPECT_EQ(rows[3].label, L"Clear search history");
    EXPECT_TRUE(rows[3].dimmed);
    EXPECT_EQ(rows[3].icon, L"\uE74D");
    EXPECT_EQ(RowWithId(rows, 10), nullptr) << "no suggestions without text";
}

TEST_F(SearchHistoryPopupTest, EmptyTextAndNoHistorySayNothingMatches) {
    SearchFrom(L"One");
    // Text of blanks alone counts as no text: it brings the history heading and not the
    // suggestions.
    for (const std::wstring& typed : {std::wstring(), std::wstring(L" \t ")}) {
        const std::vector<ui::FluentMenuItem> rows = Rows(typed);
        // With no entries there is nothing to clear, so the clearing row is missing too.
        ASSERT_EQ(rows.size(), 2u) << Describe(rows);
        EXPECT_EQ(rows[0].label, L"Search history");
        EXPECT_EQ(rows[1].label, L"No matching search history");
        EXPECT_FALSE(rows[1].enabled);
        EXPECT_EQ(rows[1].id, 0u);
    }
}

TEST_F(SearchHistoryPopupTest, TypedTextGetsTheSuggestionsOfItsKindAndScope) {
    // Id 10 searches names, 11 contents and 12 all indexed locations. The kind already in use
    // comes first and has plain Enter, so a content search lists 11 before 10. Row 12 appears
    // while the scope is a folder, since otherwise the first rows already cover everything.
    // `hints` runs parallel to `ids`; the names row in a content search has no key of its own.
    struct Case {
        const char* name;
        bool content;
        bool folderScope;
        std::vector<uint32_t> ids;
        std::vector<std::wstring> hints;
    };
    const std::vector<Case> cases = {
        {"names in the folder", false, true, {0, 10, 11, 12}, {L"", L"Enter", L"Alt+Enter", L"Shift+Enter"}},
        {"names everywhere", false, false, {0, 10, 11}, {L"", L"Enter", L"Alt+Enter"}},
        {"contents in the folder", true, true, {0, 11, 10, 12}, {L"", L"Enter", L"", L"Shift+Enter"}},
        {"contents everywhere", true, false, {0, 11, 10}, {L"", L"Enter", L""}},
    };
    for (const Case& c : cases) {
        SearchFrom(L"Two", L"", c.content);
        // SearchFrom starts in folder scope, so the cases for the whole index change it here,
        // before the rows are built.
        state_->omnibar.scopeIsCurrentFolder = c.folderScope;
        // Without history the list is just its heading and the suggestions, which lets the size be
        // compared with `ids` exactly.
        History({});
        // The blanks around the word must not reach the labels, which quote it as plain "report".
        const std::vector<ui::FluentMenuItem> rows = Rows(L"  report ");
        ASSERT_EQ(rows.size(), c.ids.size()) << c.name << "\n" << Describe(rows);
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].id, c.ids[i]) << c.name << " row " << i;
            EXPECT_EQ(rows[i].detail, c.hints[i]) << c.name << " row " << i;
        }
        EXPECT_EQ(rows[0].label, L"Suggestions") << c.name;
        EXPECT_FALSE(rows[0].enabled) << c.name;
        const std::wstring scope = c.folderScope ? L"Two" : L"All";
        const ui::FluentMenuItem* names = RowWithId(rows, 10);
        const ui::FluentMenuItem* contents = RowWithId(rows, 11);
        ASSERT_NE(names, nullptr);
        ASSERT_NE(contents, nullptr);
        EXPECT_EQ(names->label, L"Search names in " + scope + L" for \u201Creport\u201D") << c.name;
        EXPECT_EQ(contents->label, L"Search file contents in " + scope + L" for \u201Creport\u201D") << c.name;
        EXPECT_EQ(names->icon, L"\uE721");
        EXPECT_EQ(contents->icon, L"\uE8A5");
        if (c.folderScope) {
            EXPECT_EQ(RowWithId(rows, 12)->label, L"Search all indexed locations for \u201Creport\u201D") << c.name;
            EXPECT_EQ(RowWithId(rows, 12)->icon, L"\uE774");
        }
    }
}

TEST_F(SearchHistoryPopupTest, TypedTextFiltersTheHistoryByQueryOrScope) {
    SearchFrom(L"One");
    History({{L"budget", Location(L"budget path:D:\\Work\\Projects")},
             {L"report", Location(L"report")},
             {L"Quarterly Report", Location(L"\"Quarterly Report\" content:sales")}});
    // The query matches without regard to case; the entry that only its scope matches comes too.
    std::vector<ui::FluentMenuItem> rows = Rows(L"REPORT");
    ASSERT_FALSE(rows.empty());
    // A filtered row keeps the id of its place in the whole history: "report" is entry 1 and stays
    // 101 although "budget" before it is left out. A choice or removal by id therefore still hits
    // the right entry.
    ASSERT_NE(RowWithId(rows, 101), nullptr) << Describe(rows);
    ASSERT_NE(RowWithId(rows, 102), nullptr) << Describe(rows);
    EXPECT_EQ(RowWithId(rows, 100), nullptr) << Describe(rows);
    EXPECT_EQ(RowWithId(rows, 2), nullptr) << "no clearing while the text filters";
    EXPECT_EQ(rows[0].label, L"Suggestions");
    size_t headings = 0;
    for (const ui::FluentMenuItem& row : rows) {
        // Both headings have id 0, and no notice row with the same id may appear beside them.
        if (row.id == 0) ++headings;
    }
    EXPECT_EQ(headings, 2u);
    // The list ends with this heading and the two matching entries, so the heading is third from
    // the end.
    EXPECT_EQ(rows[rows.size() - 3].label, L"Recent searches") << Describe(rows);

    rows = Rows(L"projects");
    // The query "budget" does not contain "projects"; the match comes from the last folder of
    // D:\Work\Projects.
    ASSERT_NE(RowWithId(rows, 100), nullptr) << "the scope's folder name matches: " << Describe(rows);
    EXPECT_EQ(RowWithId(rows, 101), nullptr);

    // Text that matches nothing leaves only the suggestions.
    rows = Rows(L"zzz");
    // The suggestions' heading and rows 10, 11 and 12. Unlike the list for empty text, this one
    // shows no notice that the history has no match.
    EXPECT_EQ(rows.size(), 4u) << Describe(rows);
    EXPECT_EQ(rows.back().id, 12u);
}

TEST_F(SearchHistoryPopupTest, HistoryRowsShowTheirScopeAndKind) {
    SearchFrom(L"One");
    // The four entries cover a folder scope, a content search without a folder, and folder names
    // of 19 and of exactly 14 characters, on both sides of the shortening limit.
    History({{L"budget", Location(L"budget path:D:\\Work\\Projects")},
             {L"invoice", Location(L"invoice content:total")},
             {L"plans", Location(L"plans path:D:\\Archive\\AVeryLongFolderName")},
             {L"notes", Location(L"notes path:D:\\Shared\\FourteenLetter")}});
    const std::vector<ui::FluentMenuItem> rows = Rows(L"");
    const ui::FluentMenuItem* budget = RowWithId(rows, 100);
    const ui::FluentMenuItem* invoice = RowWithId(rows, 101);
    const ui::FluentMenuItem* plans = RowWithId(rows, 102);
    const ui::FluentMenuItem* notes = RowWithId(rows, 103);
    ASSERT_TRUE(budget && invoice && plans && notes) << Describe(rows);
    // The detail has room for the last folder name alone; the tooltip gives the query on its own
    // line and the whole path below it.
    EXPECT_EQ(budget->detail, L"Projects \u00B7 File name");
    EXPECT_EQ(budget->tooltip, L"budget\nD:\\Work\\Projects \u00B7 File name");
    EXPECT_EQ(invoice->detail, L"All \u00B7 Contents");
    EXPECT_EQ(invoice->tooltip, L"invoice\nAll \u00B7 Contents");
    // Longer than 14 characters: the first 13 and an ellipsis; 14 exactly stay whole.
    EXPECT_EQ(plans->detail, L"AVeryLongFold\u2026 \u00B7 File name");
    EXPECT_EQ(plans->tooltip, L"plans\nD:\\Archive\\AVeryLongFolderName \u00B7 File name");
    EXPECT_EQ(notes->detail, L"FourteenLetter \u00B7 File name");
}

TEST(SearchHistoryTexts, ScopeTextOfAnEntry) {
    struct Case {
        std::wstring argument;
        std::wstring scope;
    };
    const std::vector<Case> cases = {
        {L"budget path:D:\\Work\\Projects", L"D:\\Work\\Projects"},
        {L"budget", L"All"},
        {L"content:total", L"All"},
    };
    for (const Case& c : cases) {
        // The query "q" occurs in none of the arguments, so a correct scope can come only from the
        // entry's path.
        const app::SearchHistoryEntry entry{L"q", Location(c.argument)};
        // The scope is the full path here; cutting it down to a short folder name is left to the
        // rows.
        EXPECT_EQ(SearchHistoryScopeText(entry), c.scope);
    }
}

TEST(SearchHistoryTexts, FilterDescriptionNamesKindDateAndSize) {
    struct Case {
        const char* name;
        index::SearchKind kind;
        std::wstring extensions;
        app::SearchDatePreset date;
        app::SearchSizePreset size;
        std::wstring sizeText;
        std::wstring description;
    };
    using K = index::SearchKind;
    using D = app::SearchDatePreset;
    using S = app::SearchSizePreset;
    // The parts come in the order kind, date, size, and a missing part leaves no separator behind.
    // Extensions replace the kind's name, so "pdf;docx" becomes ".PDF .DOCX". A custom size is
    // shown as typed, less a leading "size:" in either letter case: "SIZE:<2kb" gives "<2kb".
    const std::vector<Case> cases = {
        {"nothing", K::Any, L"", D::None, S::None, L"", L""},
        {"extensions and a week", K::Custom, L"pdf;docx", D::ThisWeek, S::None, L"", L".PDF .DOCX \u00B7 This week"},
        {"one extension", K::Custom, L"pdf", D::None, S::None, L"", L".PDF"},
        {"image over a gigabyte", K::Image, L"", D::None, S::Over1GB, L"", L"Image \u00B7 Greater than 1 GB"},
        {"folder today", K::Folder, L"", D::Today, S::None, L"", L"Folder \u00B7 Today"},
        {"code this year small", K::Code, L"", D::ThisYear, S::Under1MB, L"", L"Code \u00B7 This year \u00B7 Less than 1 MB"},
        {"own size", K::Any, L"", D::None, S::Custom, L"size:>5mb", L">5mb"},
        {"own size in capitals", K::Any, L"", D::None, S::Custom, L"SIZE:<2kb", L"<2kb"},
        {"own size without keyword", K::Any, L"", D::Yesterday, S::Custom, L"10mb..20mb", L"Yesterday \u00B7 10mb..20mb"},
        {"over 100 MB", K::Audio, L"", D::ThisMonth, S::Over100MB, L"", L"Audio \u00B7 This month \u00B7 Greater than 100 MB"},
    };
    for (const Case& c : cases) {
        app::SearchForm form;
        form.kind = c.kind;
        form.extensions = c.extensions;
        form.date_preset = c.date;
        form.size_preset = c.size;
        form.size_text = c.sizeText;
        EXPECT_EQ(DescribeSearchFilters(form), c.description) << c.name;
    }
}

TEST(SearchHistoryTexts, ContainsIgnoresLetterCase) {
    struct Case {
        std::wstring text;
        std::wstring part;
        bool contains;
    };
    // "reports" runs past the end of the text after matching "Report", and must fail there. In
    // "aab" the attempt at the first letter fails on the second, so the search for "ab" has to
    // start again one character on. An empty part is contained in every text.
    const std::vector<Case> cases = {
        {L"Quarterly Report", L"report", true},
        {L"Quarterly Report", L"QUARTERLY R", true},
        {L"Quarterly Report", L"reports", false},
        {L"abc", L"", true},
        {L"", L"a", false},
        {L"D:\\Work\\Projects", L"\\work\\", true},
        {L"aab", L"ab", true},
    };
    for (const Case& c : cases) EXPECT_EQ(ContainsNoCase(c.text, c.part), c.contains);
}

// ---- Opening and the choices ------------------------------------------------------------------------

TEST_F(SearchHistoryPopupTest, NothingOpensWithoutTextAndHistoryOrOutsideSearchMode) {
    // Each refusal is tried with the other conditions met, so that one reason alone can explain
    // it: first neither text nor history, then history without search mode, then a popup already
    // marked open.
    SearchFrom(L"One");
    ShowAddressSearchHistory(*state_);
    EXPECT_TRUE(openings_.empty()) << "empty text and empty history";

    History({{L"budget", Location(L"budget")}});
    EndOmnibarEdit(*state_, false);
    ShowAddressSearchHistory(*state_);
    EXPECT_TRUE(openings_.empty()) << "not searching";

    // The edit was ended above, so search mode has to be entered again; the history is still
    // there.
    SearchFrom(L"One");
    state_->omnibar.historyOpen = true;
    ShowAddressSearchHistory(*state_);
    EXPECT_TRUE(openings_.empty()) << "already open";
    state_->omnibar.historyOpen = false;

    // The counterpart to the refusals: with the flag down again the same state does open the
    // popup, once.
    ShowAddressSearchHistory(*state_);
    EXPECT_EQ(openings_.size(), 1u);
}

TEST_F(SearchHistoryPopupTest, PopupDropsFromTheOmnibarEditAndFollowsItsTyping) {
    SearchFrom(L"One", L"bud");
    // Put down beforehand, so that finding it up during the opening and down afterwards shows that
    // the popup raised it and gave it back.
    state_->omnibar.keepEditOnFocusLoss = false;
    History({{L"budget", Location(L"budget")}, {L"invoice", Location(L"invoice")}});
    ShowAddressSearchHistory(*state_);
    ASSERT_EQ(openings_.size(), 1u);
    const Opening& opening = openings_[0];
    EXPECT_EQ(opening.attachedEdit, state_->omnibar.edit);
    EXPECT_TRUE(opening.hasEditRect);
    RECT edit{};
    GetWindowRect(state_->omnibar.edit, &edit);
    // The text box on the screen, which holds the omnibar EDIT.
    EXPECT_LE(opening.editRect.left, edit.left + 1);
    EXPECT_LE(opening.editRect.top, edit.top + 1);
    EXPECT_GE(opening.editRect.right, edit.right - 1);
    EXPECT_GE(opening.editRect.bottom, edit.bottom - 1);
    EXPECT_LT(opening.editRect.top, edit.bottom);
    EXPECT_GE(opening.widthDip, 360.0f);
    EXPECT_EQ(opening.maxRows, 9);
    EXPECT_EQ(opening.initialQuery, L"bud");
    EXPECT_EQ(opening.placeholder, L"Search history");
    EXPECT_FALSE(opening.selectAllOnOpen);
    EXPECT_FALSE(opening.preselectFirst);
    EXPECT_TRUE(opening.historyOpen);
    EXPECT_TRUE(opening.keepEditOnFocusLoss);
    // The first list is the one for an empty text, although the EDIT holds some: all the history,
    // no suggestions. The provider answers the typed text.
    EXPECT_EQ(RowWithId(opening.rows, 10), nullptr) << Describe(opening.rows);
    EXPECT_NE(RowWithId(opening.rows, 101), nullptr) << Describe(opening.rows);
    ASSERT_TRUE(opening.hasProvider);
    // The saved provider is asked after the popup has closed, while the omnibar it reads from is
    // still in search mode. "bud" matches entry 0, "budget", and not entry 1, "invoice".
    const std::vector<ui::FluentMenuItem> typed = provider_(L"bud");
    EXPECT_NE(RowWithId(typed, 10), nullptr) << Describe(typed);
    EXPECT_NE(RowWithId(typed, 100), nullptr) << Describe(typed);
    EXPECT_EQ(RowWithId(typed, 101), nullptr) << Describe(typed);

    // Escape: nothing but the state handed back.
    EXPECT_FALSE(state_->omnibar.historyOpen);
    EXPECT_FALSE(state_->omnibar.keepEditOnFocusLoss);
    EXPECT_TRUE(state_->omnibar.searching);
    // Tabs store a folder in its extended form, so the fixture's folder has to be converted before
    // the two are compared.
    EXPECT_EQ(ActivePane(*state_)->path, fs::ToExtendedPath(Folder(L"One")));
}

TEST_F(SearchHistoryPopupTest, ClearingReopensWithAnEmptyHistory) {
    SearchFrom(L"One");
    History({{L"budget", Location(L"budget")}, {L"invoice", Location(L"invoice")}});
    // Row 2 clears the history. The second opening has no answer and so closes the list.
    answers_ = {{2, {}}};
    ShowAddressSearchHistory(*state_);
    ASSERT_EQ(openings_.size(), 2u);
    EXPECT_TRUE(state_->searchHistory.entries.empty());
    const std::vector<ui::FluentMenuItem>& rows = openings_[1].rows;
    // The reopened list appears although text and history are both empty, a state in which a first
    // call opens nothing.
    ASSERT_EQ(rows.size(), 2u) << Describe(rows);
    EXPECT_EQ(rows[0].label, L"Search history");
    EXPECT_EQ(rows[1].label, L"No matching search history");
    EXPECT_FALSE(state_->omnibar.historyOpen);
}

TEST_F(SearchHistoryPopupTest, RemovingAnEntryReopensWithoutItAndKeepsTheTypedText) {
    SearchFrom(L"One");
    History({{L"budget", Location(L"budget")}, {L"bugs", Location(L"bugs")}, {L"invoice", Location(L"invoice")}});
    // Trailing id 1001 belongs to entry 1, "bugs"; the row's own id, 101, would have gone to its
    // search.
    answers_ = {{1001, L"bu"}};
    ShowAddressSearchHistory(*state_);
    ASSERT_EQ(openings_.size(), 2u);
    ASSERT_EQ(state_->searchHistory.entries.size(), 2u);
    EXPECT_EQ(state_->searchHistory.entries[0].query, L"budget");
    EXPECT_EQ(state_->searchHistory.entries[1].query, L"invoice");
    const Opening& again = openings_[1];
    EXPECT_EQ(again.initialQuery, L"bu");
    // The second list follows the text typed before the removal.
    EXPECT_NE(RowWithId(again.rows, 10), nullptr) << Describe(again.rows);
    EXPECT_NE(RowWithId(again.rows, 100), nullptr) << Describe(again.rows);
    // The entries moved up: "invoice" is now entry 1 and would be row 101, but "bu" does not match
    // it. Row 100 is still "budget".
    EXPECT_EQ(RowWithId(again.rows, 101), nullptr) << Describe(again.rows);
}

TEST_F(SearchHistoryPopupTest, HistoryRowGoesToItsSearchAndStaysInSearchMode) {
    SearchFrom(L"One");
    History({{L"budget", Location(L"budget")}, {L"invoice", Location(L"invoice")}});
    answers_ = {{101, {}}};
    ShowAddressSearchHistory(*state_);
    ASSERT_EQ(openings_.size(), 1u);
    const app::Tab* tab = ActivePane(*state_);
    ASSERT_NE(tab, nullptr);
    // The tab takes the entry's stored path as it is, so the current folder "One" adds no scope to
    // it.
    EXPECT_EQ(tab->path, Location(L"invoice"));
    EXPECT_TRUE(state_->omnibar.searching);
    ASSERT_NE(state_->omnibar.edit, nullptr);
    EXPECT_EQ(test::WindowText(state_->omnibar.edit), L"invoice");
    // Putting the text into the EDIT schedules a live search of that same text, which keeps the tab
    // where the entry took it.
    if (state_->omnibar.liveQueryDue != 0) TickOmnibar(*state_, state_->omnibar.liveQueryDue);
    EXPECT_EQ(ActivePane(*state_)->path, Location(L"invoice"));
    EXPECT_TRUE(state_->omnibar.searching);
}

TEST_F(SearchHistoryPopupTest, SuggestionRowsRunTheSearchOfTheirKindAndScope) {
    struct Case {
        const char* name;
        uint32_t id;
        bool contentAfter;
        bool folderScopeAfter;
        std::wstring cue;
    };
    const std::vector<Case> cases = {
        {"file names", 10, false, true, L"Search file names or pinyin"},
        {"file contents", 11, true, true, L"Search file contents"},
        {"everywhere", 12, false, false, L"Search file names or pinyin"},
    };
    for (const Case& c : cases) {
        // Answers are picked by the number of openings, so without this the second case would find
        // index 1, no answer, and choose nothing.
        openings_.clear();
        SearchFrom(L"Two", L"report");
        answers_ = {{c.id, L"report"}};
        ShowAddressSearchHistory(*state_);
        ASSERT_EQ(openings_.size(), 1u) << c.name;
        EXPECT_EQ(state_->omnibar.contentSearch, c.contentAfter) << c.name;
        EXPECT_EQ(state_->omnibar.scopeIsCurrentFolder, c.folderScopeAfter) << c.name;
        const app::Tab* tab = ActivePane(*state_);
        ASSERT_NE(tab, nullptr);
        // rfind with position 0 looks at the start alone: this asks whether the path begins with
        // the search prefix.
        EXPECT_EQ(tab->path.rfind(std::wstring(app::kSearchLocationPrefix), 0), 0u) << c.name << ": a search ran";
        EXPECT_NE(tab->path.find(L"report"), std::wstring::npos) << c.name;
        // The two keywords must agree with the omnibar's flags. For id 11 the path holds both
        // "content:" and "path:", for id 12 neither.
        EXPECT_EQ(tab->path.find(L"content:") != std::wstring::npos, c.contentAfter) << c.name;
        EXPECT_EQ(tab->path.find(L"path:") != std::wstring::npos, c.folderScopeAfter) << c.name;
        EXPECT_EQ(tab->search_content_option, c.contentAfter) << c.name << ": the tab keeps the omnibar's state";
        EXPECT_FALSE(state_->omnibar.shown) << c.name << ": the edit ended";
        ASSERT_FALSE(state_->searchHistory.entries.empty()) << c.name;
        // The newest entry is at the front, so entry 0 is this case's search even though earlier
        // cases left theirs in the history.
        EXPECT_EQ(state_->searchHistory.entries[0].path, tab->path) << c.name << ": the final run is recorded";
    }
}

TEST_F(SearchHistoryPopupTest, ContentSuggestionChangesTheCueBanner) {
    SearchFrom(L"Two", L"report");
    ASSERT_NE(state_->omnibar.edit, nullptr);
    // Read before the choice as well, so the different prompt afterwards is known to come from it.
    EXPECT_EQ(test::CueBanner(state_->omnibar.edit), L"Search file names or pinyin");
    answers_ = {{11, L"report"}};
    ShowAddressSearchHistory(*state_);
    // The edit ended with the search and its EDIT is only hidden: it kept the prompt of the new kind.
    ASSERT_NE(state_->omnibar.edit, nullptr);
    EXPECT_TRUE(state_->omnibar.contentSearch);
    EXPECT_EQ(test::CueBanner(state_->omnibar.edit), L"Search file contents");
}

TEST_F(SearchHistoryPopupTest, EnterWithoutAChoiceSearchesWithTheHeldKeys) {
    struct Case {
        const char* name;
        unsigned held;
        bool startContent;
        bool contentAfter;
        bool folderScopeAfter;
    };
    // The last case starts in a content search and stays there: Alt+Enter asks for contents and
    // does not switch back to names.
    const std::vector<Case> cases = {
        {"plain Enter", kNoKeys, false, false, true},
        {"Shift+Enter searches the whole index", kShiftKey, false, false, false},
        {"Alt+Enter searches contents", kAltKey, false, true, true},
        {"Alt+Enter in a content search", kAltKey, true, true, true},
    };
    for (const Case& c : cases) {
        openings_.clear();
        SearchFrom(L"Three", L"", c.startContent);
        // Id 0 with `enter` set: the user typed "plans" and pressed Enter with no row selected.
        answers_ = {{0, L"plans", true, c.held}};
        // The EDIT starts empty, and with an empty history as well the popup would not open, so
        // the scripted answer would go unused.
        History({{L"budget", Location(L"budget")}});
        ShowAddressSearchHistory(*state_);
        // Released before the next case starts its edit, so one case's Shift or Alt cannot affect
        // another.
        test::HoldKeys(kNoKeys);
        ASSERT_EQ(openings_.size(), 1u) << c.name;
        EXPECT_EQ(state_->omnibar.contentSearch, c.contentAfter) << c.name;
        EXPECT_EQ(state_->omnibar.scopeIsCurrentFolder, c.folderScopeAfter) << c.name;
        const app::Tab* tab = ActivePane(*state_);
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(tab->path.rfind(std::wstring(app::kSearchLocationPrefix), 0), 0u) << c.name;
        EXPECT_NE(tab->path.find(L"plans"), std::wstring::npos) << c.name;
        EXPECT_FALSE(state_->omnibar.shown) << c.name;
    }
}

TEST_F(SearchHistoryPopupTest, PlainFilterWordsOfferTheFilteredSearchOfTheFolder) {
    SearchFrom(L"Two");
    ASSERT_NE(state_->omnibar.edit, nullptr);
    const std::wstring typed = L"report pdf today";
    test::TypeInto(state_->omnibar.edit, typed);
    state_->omnibar.liveQueryDue = 0;
    test::DropHistoryRequests(window_);
    // The list the popup shows once the text is typed, and the user's click on the filter row.
    std::vector<ui::FluentMenuItem> typedRows;
    during_ = [&] {
        // The provider is asked while the list is up, as the popup itself would do on typing. The
        // hook has stored provider_ by then.
        if (provider_) typedRows = provider_(typed);
    };
    answers_ = {{13, typed}};
    ShowAddressSearchHistory(*state_);
    ASSERT_EQ(openings_.size(), 1u);
    const ui::FluentMenuItem* filtered = RowWithId(typedRows, 13);
    ASSERT_NE(filtered, nullptr) << Describe(typedRows);
    // "pdf" and "today" are taken out of the text and shown as filters; "report" is left as the
    // word to search for.
    EXPECT_EQ(filtered->label, L"Search \u201Creport\u201D filtered by .PDF \u00B7 Today");
    EXPECT_EQ(filtered->icon, L"\uE71C");

    // The folder scope comes first, then the remaining word, then the filters in keyword form:
    // "report pdf today" ends as "report ext:pdf dm:today".
    const std::wstring expected =
        Location(L"path:" + app::QuotePathIfNeeded(Folder(L"Two")) + L" report ext:pdf dm:today");
    const app::Tab* tab = ActivePane(*state_);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->path, expected);
    ASSERT_FALSE(state_->searchHistory.entries.empty());
    EXPECT_EQ(state_->searchHistory.entries[0].path, expected);
    // Unlike rows 10 to 12, after which the omnibar is no longer shown, this choice leaves the
    // user in search mode.
    EXPECT_TRUE(state_->omnibar.searching) << "search mode again at the new location";
}

TEST_F(SearchHistoryPopupTest, NoPlainFilterWordOffersNoFilteredSearch) {
    SearchFrom(L"Two");
    EXPECT_EQ(RowWithId(Rows(L"quarterly report"), 13), nullptr);
    EXPECT_EQ(RowWithId(Rows(L"report ext:pdf"), 13), nullptr) << "a keyword says its filter itself";
    const std::vector<ui::FluentMenuItem> all = Rows(L"pdf today");
    ASSERT_NE(RowWithId(all, 13), nullptr) << Describe(all);
    // Both words are filters and no word is left to quote, so the label takes its other form.
    EXPECT_EQ(RowWithId(all, 13)->label, L"Find everything matching .PDF \u00B7 Today");
    EXPECT_EQ(RowWithId(Rows(L"video >1.5gb"), 13)->label, L"Search \u201C>1.5gb\u201D filtered by Video")
        << "a size the query cannot read is searched for as a word";
}

TEST_F(SearchHistoryPopupTest, AlternativesAndChineseKeywordsSurviveTitleHistoryAndScopeChanges) {
    // A \x escape takes in every hex digit that follows, so each one here is followed by a
    // backslash, a blank or a colon. Putting a letter from a to f or a digit directly after one
    // would change the character.
    const std::wstring typed = L"\x62A5\x544A | notes \x7C7B\x578B:\x6587\x6863";
    const std::wstring folder = app::QuotePathIfNeeded(Folder(L"One"));
    // The folder is put in front and the typed text follows unchanged, with its "|" and its
    // keyword. Each later step is compared with this string or with the same text without the
    // folder.
    const std::wstring scoped = Location(L"path:" + folder + L" " + typed);
    SearchFrom(L"One");
    ASSERT_NE(state_->omnibar.edit, nullptr);
    test::TypeInto(state_->omnibar.edit, typed);
    state_->omnibar.liveQueryDue = 0;
    test::DropHistoryRequests(window_);
    // Enter in the popup; then, from another folder, the history entry; then the scope menu twice.
    answers_ = {{0, typed, true}, {100, {}}, {2, {}}, {1, {}}};
    // The history is empty here; the popup opens because the EDIT holds text.
    ShowAddressSearchHistory(*state_);
    app::Tab* tab = ActivePane(*state_);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->path, scoped);
    ui::PaneView view;
    BuildRowPresentation(view, tab, nullptr);
    EXPECT_EQ(view.search_title, L"Search \u201C\x62A5\x544A notes\u201D") << "both alternatives' names";
    ASSERT_EQ(state_->searchHistory.entries.size(), 1u);
    EXPECT_EQ(state_->searchHistory.entries[0].path, scoped);
    // The entry's query keeps the words of both alternatives and drops the "|" and the keyword,
    // while its path keeps the whole text.
    EXPECT_EQ(state_->searchHistory.entries[0].query, L"\x62A5\x544A notes");

    // Starting from "Two" shows that the folder in the result comes from the entry and not from
    // the tab the user is on.
    SearchFrom(L"Two");
    ShowAddressSearchHistory(*state_);
    tab = ActivePane(*state_);
    ASSERT_EQ(tab->path, scoped);
    ASSERT_TRUE(state_->omnibar.searching);
    EXPECT_EQ(test::WindowText(state_->omnibar.edit), typed) << "the edit shows the search without its scope";
    EXPECT_TRUE(state_->omnibar.scopeIsCurrentFolder);

    // This opening takes the third answer. The ids belong to the menu that is open: here 2 means
    // the entire index, whereas in the history list it would clear the entries.
    ShowOmnibarScopeMenu(*state_);
    // Choosing a scope does not search at once but schedules a live search, which the tick below
    // then runs at its due time.
    ASSERT_NE(state_->omnibar.liveQueryDue, 0u);
    TickOmnibar(*state_, state_->omnibar.liveQueryDue);
    EXPECT_EQ(ActivePane(*state_)->path, Location(typed)) << "the entire index";

    ShowOmnibarScopeMenu(*state_);
    ASSERT_NE(state_->omnibar.liveQueryDue, 0u);
    TickOmnibar(*state_, state_->omnibar.liveQueryDue);
    // The location before this step no longer named the folder, so the omnibar itself must have
    // kept it to be able to return.
    EXPECT_EQ(ActivePane(*state_)->path, scoped) << "the folder again";
    // One opening for each scripted answer: no step reopened a list or used up the answer of
    // another.
    EXPECT_EQ(openings_.size(), 4u);
}

TEST_F(SearchHistoryPopupTest, ScopeMenuAskedForMeanwhileOpensAfterThePopup) {
    SearchFrom(L"One");
    History({{L"budget", Location(L"budget")}});
    bool asked = false;
    during_ = [&] {
        // The callback runs again when the scope menu opens; without this check it would ask for
        // the menu a second time.
        if (asked) return;
        asked = true;
        // A click on the scope chip while the list is up: the list goes, the menu follows.
        ShowOmnibarScopeMenu(*state_);
    };
    ShowAddressSearchHistory(*state_);
    ASSERT_EQ(openings_.size(), 2u);
    // The flag was recorded when the menu opened, so it shows the order: the list had already
    // given up its state by then.
    EXPECT_FALSE(openings_[1].historyOpen) << "the scope menu opened after the popup closed";
    ASSERT_EQ(openings_[1].rows.size(), 3u);
    EXPECT_EQ(openings_[1].rows[1].label, L"Entire index");
    // The request is used up, so the menu will not open again after a later popup.
    EXPECT_FALSE(state_->omnibar.scopeMenuWanted);
}

TEST_F(SearchHistoryPopupTest, WindowMessageOpensThePopupOnlyWhileTheEditHasTheFocus) {
    SearchFrom(L"One");
    History({{L"budget", Location(L"budget")}});
    SetFocus(state_->omnibar.edit);
    // SendMessageW returns after the window has handled the message, so the count can be checked
    // right away.
    SendMessageW(window_, AppMessage::ShowAddressHistory, 0, 0);
    EXPECT_EQ(openings_.size(), 1u);
    SetFocus(window_);
    SendMessageW(window_, AppMessage::ShowAddressHistory, 0, 0);
    // Still the one opening from before: the history has its entry as in the first call, and what
    // changed is the focus.
    EXPECT_EQ(openings_.size(), 1u);
}

}  // namespace
}  // namespace quorl
