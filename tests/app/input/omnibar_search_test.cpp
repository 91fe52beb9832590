// The omnibar's search mode over a shown main window: beginning it from a folder, a program location
// and a search tab, the prompts of the two kinds, the timing of the live search and its hold during
// a composition, Escape, the keys of search mode, the scope menu and its flash, the clicks on the
// search box's parts, and the search box's fields of the view model. The window's own timer never
// runs here (no message is pumped while the timing is tested): the tests drive TickOmnibar with the
// tick counts they choose.

#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/commands/command_availability.h"
#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "app/input/click_actions.h"
#include "app/input/omnibar_edit.h"
#include "app/input/omnibar_search.h"
#include "app/panes/window_ops/virtual_location.h"
#include "app/input/search_run.h"
#include "core/ui_language.h"
#include "fs/path_forms.h"
#include "tests/app/input/omnibar_fixture.h"
#include "ui/view_model/address_bar_layout.h"
#include "ui/picker/folder_picker.h"
#include "ui/popups/fluent_menu.h"
#include "ui/view_model/hit_result.h"
#include "ui/graphics/theme.h"
#include "ui/view_model/window_view_model.h"
#include "ui/view_model/builder/window_view_model_builder.h"

namespace quorl {
namespace {

using test::kAltKey;
using test::kCtrlKey;
using test::kNoKeys;
using test::kShiftKey;

// Whether a request for the history popup waits in the window's queue; left there.
bool HistoryRequested(HWND window) {
    MSG message{};
    return PeekMessageW(&message, window, AppMessage::ShowAddressHistory, AppMessage::ShowAddressHistory,
                        PM_NOREMOVE) != FALSE;
}

class OmnibarSearchTest : public test::OmnibarWindowTest {
protected:
    void SetUp() override {
        OmnibarWindowTest::SetUp();
        state_->settings.address_search_current = false;
        state_->settings.address_search_content = false;
        state_->renderer.animationsQuery = nullptr;
        test::DropHistoryRequests(window_);
    }

    void TearDown() override {
        ui::SetFluentMenuPopupHookForTesting(nullptr);
        OmnibarWindowTest::TearDown();
        state_->renderer.animationsQuery = &ui::AnimationsEnabled;
        test::DropHistoryRequests(window_);
    }

    // A search tab whose search state was derived from its location: "report" in names, scoped to
    // the folder `scope`, and returning to that folder.
    app::Pane* SearchTab(const std::wstring& text, bool content) {
        const std::wstring location = MakeSearchLocation(text);
        app::Pane* pane = ResetTabs({location})[0];
        pane->search_state_location = location;
        pane->search_text = text;
        pane->search_scope_folder = fs::ToExtendedPath(Folder(L"One"));
        pane->search_scope_option = true;
        pane->search_content_option = content;
        pane->search_origin = fs::ToExtendedPath(Folder(L"One"));
        pane->has_search_origin = true;
        return pane;
    }

    // Settles the search box's widening, so that a tick's answer tells only of the search.
    void SettleAnimation() {
        state_->omnibar.expansion = state_->omnibar.searching ? 1.0f : 0.0f;
        state_->omnibar.scopeFlash = 0.0f;
    }
};

TEST_F(OmnibarSearchTest, CtrlKBeginsAnEmptySearchWithTheNamesPromptInAFolder) {
    app::Pane* pane = ResetTabs({Folder(L"One")})[0];
    state_->settings.address_search_current = true;
    EXPECT_EQ(Press('K', kCtrlKey), 0);
    HWND edit = OmnibarEdit();
    ASSERT_NE(edit, nullptr);
    const OmnibarState& omnibar = state_->omnibar;
    EXPECT_TRUE(omnibar.shown);
    EXPECT_TRUE(omnibar.searching);
    EXPECT_EQ(test::WindowText(edit), L"");
    EXPECT_EQ(omnibar.textAtBegin, L"");
    EXPECT_EQ(test::CueBanner(edit), L"Search file names or pinyin");
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(omnibar.scopeFolder, pane->path);
    EXPECT_TRUE(omnibar.scopeIsCurrentFolder) << "the settings' default, with a folder to search";
    EXPECT_FALSE(omnibar.contentSearch);
    EXPECT_TRUE(HistoryRequested(window_)) << "an empty search asks for the history popup";
    EXPECT_EQ(state_->renderer.wideSearchWidthDip, 520.0f);

    // Its EDIT lies over the search box's text box.
    RECT client{};
    GetClientRect(window_, &client);
    const ui::AddressBarLayout parts = ui::LayoutAddressBar(
        state_->renderer.SearchBoxRect(static_cast<float>(client.right)), state_->dpiScale);
    RECT rect{};
    GetWindowRect(edit, &rect);
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&rect), 2);
    EXPECT_EQ(rect.left, static_cast<LONG>(std::lround(parts.edit.left)));
    EXPECT_EQ(rect.right, static_cast<LONG>(std::lround(parts.edit.right)));

    // Contents: the prompt follows the kind.
    SetOmnibarContentSearch(*state_, true);
    EXPECT_EQ(test::CueBanner(edit), L"Search file contents");
    EXPECT_TRUE(state_->settings.address_search_content) << "the kind becomes the default";
    SetOmnibarContentSearch(*state_, false);
    EXPECT_EQ(test::CueBanner(edit), L"Search file names or pinyin");

    // Ctrl+K again only focuses the edit and selects its text.
    test::TypeInto(edit, L"ab");
    SetFocus(window_);
    ASSERT_TRUE(state_->omnibar.searching) << "the main window taking the focus keeps a search";
    PressInEdit('K', kCtrlKey);
    EXPECT_EQ(state_->omnibar.edit, edit);
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(test::Selection(edit), std::make_pair(DWORD{0}, DWORD{2}));
}

TEST_F(OmnibarSearchTest, ASearchTabBeginsWithItsOwnSearchAndAProgramLocationWithoutScope) {
    SearchTab(L"report", true);
    state_->settings.address_search_content = false;
    BeginOmnibarEdit(*state_);
    HWND edit = OmnibarEdit();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(test::WindowText(edit), L"report");
    EXPECT_EQ(test::Selection(edit), std::make_pair(DWORD{0}, DWORD{6}));
    EXPECT_TRUE(state_->omnibar.contentSearch) << "the tab's kind, not the default";
    EXPECT_TRUE(state_->omnibar.scopeIsCurrentFolder);
    EXPECT_EQ(state_->omnibar.scopeFolder, fs::ToExtendedPath(Folder(L"One")));
    EXPECT_EQ(test::CueBanner(edit), L"Search file contents");
    EXPECT_FALSE(HistoryRequested(window_)) << "typed text says what is wanted";

    EndOmnibarEdit(*state_, false);
    ResetTabs({L"quorl:recycle"});
    state_->settings.address_search_current = true;
    BeginOmnibarEdit(*state_);
    EXPECT_TRUE(state_->omnibar.searching);
    EXPECT_EQ(state_->omnibar.scopeFolder, L"");
    EXPECT_FALSE(state_->omnibar.scopeIsCurrentFolder) << "nothing to search in but the index";
}

TEST_F(OmnibarSearchTest, TwoQuickCharactersScheduleOneLiveSearchAfterTheSecond) {
    const struct {
        const char* name;
        bool content;
        uint64_t delay;
    } kinds[] = {{"file names", false, 100}, {"contents", true, 150}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        app::Pane* pane = ResetTabs({Folder(L"One")})[0];
        state_->settings.address_search_content = kind.content;
        BeginOmnibarEdit(*state_);
        HWND edit = OmnibarEdit();
        ASSERT_NE(edit, nullptr);
        SettleAnimation();
        pane->keep_index_notice = true;
        state_->omnibar.historyDue = 12345;

        test::TypeInto(edit, L"a");
        const uint64_t before = GetTickCount64();
        test::TypeInto(edit, L"b");
        const uint64_t after = GetTickCount64();
        const uint64_t due = state_->omnibar.liveQueryDue;
        EXPECT_GE(due, before + kind.delay);
        EXPECT_LE(due, after + kind.delay);
        EXPECT_EQ(state_->omnibar.liveQueryLocation, pane->path);
        EXPECT_FALSE(pane->keep_index_notice);
        EXPECT_EQ(state_->omnibar.historyDue, 0u) << "a change drops the pending history entry";

        EXPECT_FALSE(TickOmnibar(*state_, due - 1)) << "not yet due";
        EXPECT_EQ(state_->omnibar.liveQueryDue, due);
        EXPECT_TRUE(TickOmnibar(*state_, due)) << "the live search runs";
        EXPECT_EQ(state_->omnibar.liveQueryDue, 0u);
        EXPECT_FALSE(TickOmnibar(*state_, due + 500)) << "once";
        EndOmnibarEdit(*state_, false);
    }
}

TEST_F(OmnibarSearchTest, NoLiveSearchRunsDuringACompositionOrForATabThatMoved) {
    app::Pane* pane = ResetTabs({Folder(L"One")})[0];
    BeginOmnibarEdit(*state_);
    HWND edit = OmnibarEdit();
    ASSERT_NE(edit, nullptr);
    SettleAnimation();

    SendMessageW(edit, WM_IME_STARTCOMPOSITION, 0, 0);
    test::TypeInto(edit, L"ni");
    const uint64_t due = state_->omnibar.liveQueryDue;
    ASSERT_NE(due, 0u);
    EXPECT_FALSE(TickOmnibar(*state_, due + 1000)) << "held back while composing";
    EXPECT_EQ(state_->omnibar.liveQueryDue, due);

    const uint64_t before = GetTickCount64();
    SendMessageW(edit, WM_IME_ENDCOMPOSITION, 0, 0);
    const uint64_t rescheduled = state_->omnibar.liveQueryDue;
    EXPECT_GE(rescheduled, before + 100) << "the end of the composition schedules it anew";
    EXPECT_TRUE(TickOmnibar(*state_, rescheduled));

    // A tab that went elsewhere meanwhile drops its live search.
    test::TypeInto(edit, L"x");
    const uint64_t moved = state_->omnibar.liveQueryDue;
    pane->path = fs::ToExtendedPath(Folder(L"Two"));
    EXPECT_FALSE(TickOmnibar(*state_, moved));
    EXPECT_EQ(state_->omnibar.liveQueryDue, 0u);
}

TEST_F(OmnibarSearchTest, TheHistoryEntryIsDueOnlyWhereTheTabStillIs) {
    app::Pane* pane = ResetTabs({Folder(L"One")})[0];
    BeginOmnibarEdit(*state_);
    ASSERT_NE(OmnibarEdit(), nullptr);
    SettleAnimation();
    OmnibarState& omnibar = state_->omnibar;
    omnibar.historyLocation = pane->path;
    omnibar.historyDue = 5000;
    EXPECT_FALSE(TickOmnibar(*state_, 4999));
    EXPECT_EQ(omnibar.historyDue, 5000u);
    TickOmnibar(*state_, 5000);
    EXPECT_EQ(omnibar.historyDue, 0u);

    // Ending the edit runs what is due and forgets both times.
    omnibar.historyDue = 9000;
    omnibar.liveQueryDue = 9000;
    omnibar.composing = true;
    EndOmnibarEdit(*state_, false);
    EXPECT_EQ(omnibar.historyDue, 0u);
    EXPECT_EQ(omnibar.liveQueryDue, 0u);
    EXPECT_FALSE(omnibar.composing);
}

TEST_F(OmnibarSearchTest, EscapeUndoesTheTypingThenLeavesTheSearch) {
    // In a search tab: back to the text it began with, then back to the folder it searched from.
    app::Pane* pane = SearchTab(L"report", false);
    BeginOmnibarEdit(*state_);
    HWND edit = OmnibarEdit();
    ASSERT_NE(edit, nullptr);
    SendMessageW(edit, EM_SETSEL, 6, 6);
    test::TypeInto(edit, L"s 2024");
    ASSERT_EQ(test::WindowText(edit), L"reports 2024");
    EXPECT_EQ(PressInEdit(VK_ESCAPE), 0);
    EXPECT_EQ(test::WindowText(edit), L"report");
    EXPECT_EQ(test::Selection(edit), std::make_pair(DWORD{6}, DWORD{6})) << "the caret at its end";
    EXPECT_TRUE(state_->omnibar.searching);
    const std::wstring folder = LastFolderLocation(*pane);
    PressInEdit(VK_ESCAPE);
    EXPECT_TRUE(OmnibarClosed());
    EXPECT_FALSE(state_->omnibar.searching);
    EXPECT_EQ(state_->activePane->path, fs::ToExtendedPath(folder)) << "the search is left";

    // In a plain folder nothing was searched: the first Escape empties the edit, the second closes it.
    pane = ResetTabs({Folder(L"Two")})[0];
    BeginOmnibarEdit(*state_);
    edit = OmnibarEdit();
    ASSERT_NE(edit, nullptr);
    test::TypeInto(edit, L"ab");
    ASSERT_NE(state_->omnibar.liveQueryDue, 0u);
    PressInEdit(VK_ESCAPE);
    EXPECT_EQ(test::WindowText(edit), L"");
    EXPECT_EQ(state_->omnibar.liveQueryDue, 0u);
    EXPECT_TRUE(state_->omnibar.searching);
    PressInEdit(VK_ESCAPE);
    EXPECT_TRUE(OmnibarClosed());
    EXPECT_EQ(pane->path, fs::ToExtendedPath(Folder(L"Two")));
}

TEST_F(OmnibarSearchTest, BlankEnterInAPlainFolderDoesNothing) {
    app::Pane* pane = ResetTabs({Folder(L"One")})[0];
    BeginOmnibarEdit(*state_);
    HWND edit = OmnibarEdit();
    ASSERT_NE(edit, nullptr);
    SetWindowTextW(edit, L" \t ");
    EXPECT_EQ(PressInEdit(VK_RETURN), 0);
    EXPECT_EQ(pane->path, fs::ToExtendedPath(Folder(L"One")));
    EXPECT_TRUE(state_->omnibar.searching) << "no search ran, so the edit stays";
    EXPECT_EQ(test::WindowText(edit), L" \t ");

    // Shift+Enter widens the scope to the whole index before it runs.
    state_->omnibar.scopeIsCurrentFolder = true;
    PressInEdit(VK_RETURN, kShiftKey);
    EXPECT_FALSE(state_->omnibar.scopeIsCurrentFolder);
    // Alt+Enter searches contents.
    EXPECT_EQ(PressInEdit(VK_RETURN, kAltKey, WM_SYSKEYDOWN), 0);
    EXPECT_TRUE(state_->omnibar.contentSearch);
    EXPECT_EQ(test::CueBanner(edit), L"Search file contents");
}

TEST_F(OmnibarSearchTest, ASearchThatCannotRunSaysSoAndEscapeInThePaneLeavesIt) {
    // Nothing answers a file-name search while the index host is not connected.
    app::Pane* pane = ResetTabs({Folder(L"One")})[0];
    const std::wstring folder = pane->path;
    BeginOmnibarEdit(*state_);
    HWND edit = OmnibarEdit();
    ASSERT_NE(edit, nullptr);
    test::TypeInto(edit, L"report");
    EXPECT_EQ(PressInEdit(VK_RETURN), 0);
    EXPECT_TRUE(OmnibarClosed()) << "the final search ends the edit";
    ASSERT_TRUE(IsSearchTab(state_->activePane));
    pane = state_->activePane;
    EXPECT_FALSE(pane->loading) << "no \"Searching...\" for an answer that never comes";
    EXPECT_TRUE(pane->search_unavailable);
    EXPECT_EQ(pane->banner_title, L"Search cannot run: the file index is not connected");
    const ui::WindowViewModel vm = BuildWindowViewModel(*state_, false);
    EXPECT_EQ(vm.status.progress_text, L"");

    // Escape in the pane goes back to the folder the search began in.
    SetFocus(window_);
    Press(VK_ESCAPE, kNoKeys);
    EXPECT_EQ(state_->activePane->path, folder);
    EXPECT_FALSE(IsSearchTab(state_->activePane));
}

TEST_F(OmnibarSearchTest, TheKeysOfSearchModeLeaveOrSwitchIt) {
    ResetTabs({Folder(L"One")});
    BeginOmnibarEdit(*state_);
    ASSERT_NE(OmnibarEdit(), nullptr);
    // Ctrl+L goes to the address edit of the same tab.
    PressInEdit('L', kCtrlKey);
    HWND edit = OmnibarEdit();
    ASSERT_NE(edit, nullptr);
    EXPECT_FALSE(state_->omnibar.searching);
    EXPECT_EQ(test::WindowText(edit), Folder(L"One"));
    // Ctrl+K in the address edit turns it into a search.
    PressInEdit('K', kCtrlKey);
    EXPECT_TRUE(state_->omnibar.searching);
    // Ctrl+Shift+K drops the search edit and opens the omnibar's popup in its general mode.
    std::wstring popup_cue;
    bool edit_closed_for_popup = false;
    ui::SetFluentMenuPopupHookForTesting([&](ui::FluentMenu& menu, POINT, const std::vector<ui::FluentMenuItem>&) {
        popup_cue = menu.Placeholder();
        edit_closed_for_popup = OmnibarClosed();
        return 0u;
    });
    PressInEdit('K', kCtrlKey | kShiftKey);
    ui::SetFluentMenuPopupHookForTesting({});
    EXPECT_EQ(popup_cue, ui::LocalizedString(1270));
    EXPECT_TRUE(edit_closed_for_popup) << "the edit ended without committing before the popup opened";
    EXPECT_FALSE(state_->omnibar.searching);
}

TEST_F(OmnibarSearchTest, TheScopeMenuChoosesTheScopeAndFlashesTheChip) {
    ResetTabs({Folder(L"One")});
    BeginOmnibarEdit(*state_);
    HWND edit = OmnibarEdit();
    ASSERT_NE(edit, nullptr);
    ASSERT_FALSE(state_->omnibar.scopeIsCurrentFolder);

    std::vector<ui::FluentMenuItem> shown;
    bool kept_on_focus_loss = false;
    uint32_t answer = 1;
    ui::SetFluentMenuPopupHookForTesting([&](ui::FluentMenu&, POINT, const std::vector<ui::FluentMenuItem>& entries) {
        shown = entries;
        kept_on_focus_loss = state_->omnibar.keepEditOnFocusLoss;
        return answer;
    });
    // Tab opens it in search mode.
    EXPECT_EQ(PressInEdit(VK_TAB), 0);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].id, 1u);
    EXPECT_EQ(shown[0].label, L"Current folder");
    EXPECT_TRUE(shown[0].enabled);
    EXPECT_FALSE(shown[0].isChecked);
    EXPECT_EQ(shown[1].id, 2u);
    EXPECT_EQ(shown[1].label, L"Entire index");
    EXPECT_TRUE(shown[1].isChecked);
    EXPECT_TRUE(shown[1].dot);
    EXPECT_EQ(shown[2].id, 3u);
    EXPECT_EQ(shown[2].label, L"Choose search folder\u2026");
    EXPECT_FALSE(shown[2].markerColumn);
    EXPECT_TRUE(kept_on_focus_loss) << "the menu takes the focus without ending the edit";
    EXPECT_FALSE(state_->omnibar.keepEditOnFocusLoss);
    EXPECT_TRUE(state_->omnibar.scopeIsCurrentFolder);
    EXPECT_EQ(state_->omnibar.scopeFlash, 1.0f);
    EXPECT_NE(state_->omnibar.liveQueryDue, 0u) << "the new scope searches again";
    EXPECT_EQ(GetFocus(), edit);

    // The flash decays as e^(-t / 55 ms): gone after 19 ticks of 16 ms, not after 18.
    SettleAnimation();
    state_->omnibar.liveQueryDue = 0;
    state_->omnibar.scopeFlash = 1.0f;
    uint64_t now = 100000;
    state_->omnibar.lastAnimationTick = now;
    for (int tick = 1; tick <= 18; ++tick) {
        now += 16;
        EXPECT_TRUE(TickOmnibar(*state_, now));
        if (tick == 5) {
            EXPECT_NEAR(state_->omnibar.scopeFlash, std::exp(-80.0f / 55.0f), 1e-4f);
        }
    }
    EXPECT_GT(state_->omnibar.scopeFlash, 0.0f);
    EXPECT_TRUE(TickOmnibar(*state_, now + 16));
    EXPECT_EQ(state_->omnibar.scopeFlash, 0.0f);
    EXPECT_FALSE(TickOmnibar(*state_, now + 32)) << "nothing left to animate";

    // "Entire index"; then "Choose search folder": the picker's folder, titled so, becomes the scope,
    // searched as the current folder; a cancelled picker changes nothing.
    answer = 2;
    ShowOmnibarScopeMenu(*state_);
    EXPECT_FALSE(state_->omnibar.scopeIsCurrentFolder);
    EXPECT_TRUE(shown[0].isChecked);
    answer = 3;
    const std::wstring folder = state_->omnibar.scopeFolder;
    std::wstring picker_title;
    bool picked = false;
    ui::FolderPickerRunner previous = ui::SetFolderPickerRunnerForTesting(
        [&](HWND, const ui::FolderPickerSpec& spec, bool, const D2D1_COLOR_F&, std::vector<std::wstring>& out) {
            picker_title = spec.title;
            if (picked) out = {L"C:\\Projects\\Scope"};
            return picked;
        });
    ShowOmnibarScopeMenu(*state_);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_TRUE(shown[2].enabled);
    EXPECT_EQ(picker_title, L"Choose search folder\u2026");
    EXPECT_FALSE(state_->omnibar.scopeIsCurrentFolder);
    EXPECT_EQ(state_->omnibar.scopeFolder, folder);
    picked = true;
    state_->omnibar.liveQueryDue = 0;
    ShowOmnibarScopeMenu(*state_);
    ui::SetFolderPickerRunnerForTesting(std::move(previous));
    EXPECT_TRUE(state_->omnibar.scopeIsCurrentFolder);
    EXPECT_EQ(state_->omnibar.scopeFolder, fs::ToExtendedPath(L"C:\\Projects\\Scope"));
    EXPECT_NE(state_->omnibar.liveQueryDue, 0u) << "the new scope searches again";

    // Without a folder to search in, "Current folder" cannot be chosen.
    answer = 0;
    EndOmnibarEdit(*state_, false);
    ResetTabs({L"quorl:recycle"});
    BeginOmnibarEdit(*state_);
    ShowOmnibarScopeMenu(*state_);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_FALSE(shown[0].enabled);
}

TEST_F(OmnibarSearchTest, TheExpansionFollowsTheModeAndJumpsWithoutAnimations) {
    ResetTabs({Folder(L"One")});
    BeginOmnibarEdit(*state_);
    ASSERT_NE(OmnibarEdit(), nullptr);
    OmnibarState& omnibar = state_->omnibar;
    omnibar.expansion = 0.0f;
    omnibar.lastAnimationTick = 1000;
    // A stalled window takes one step capped at 100 ms.
    EXPECT_TRUE(TickOmnibar(*state_, 1000 + 5000));
    EXPECT_NEAR(omnibar.expansion, 1.0f - std::exp(-100.0f / 55.0f), 1e-4f);
    for (uint64_t now = 6016; omnibar.expansion < 1.0f && now < 8000; now += 16) TickOmnibar(*state_, now);
    EXPECT_EQ(omnibar.expansion, 1.0f) << "it snaps onto its target";

    state_->renderer.animationsQuery = [] { return false; };
    EndOmnibarEdit(*state_, false);
    omnibar.scopeFlash = 0.7f;
    EXPECT_TRUE(TickOmnibar(*state_, 9000));
    EXPECT_EQ(omnibar.expansion, 0.0f);
    EXPECT_EQ(omnibar.scopeFlash, 0.0f);
}

TEST_F(OmnibarSearchTest, APressOnTheSearchBoxsPartsActsOnTheSearch) {
    app::Pane* pane = SearchTab(L"quarterly report draft", false);
    ui::WindowViewModel vm = BuildWindowViewModel(*state_, false);
    const auto press = [&](ui::ElementId element, int x = 0, int y = 0) {
        ui::HitResult hit;
        hit.element = element;
        return HandleElementPress(*state_, window_, vm, hit, x, y);
    };

    // A click into the text begins the search with the caret where the user clicked, and asks for
    // no history popup.
    RECT client{};
    GetClientRect(window_, &client);
    state_->renderer.wideSearchWidthDip = 520.0f;
    const ui::AddressBarLayout parts = ui::LayoutAddressBar(
        state_->renderer.SearchBoxRect(static_cast<float>(client.right)), state_->dpiScale);
    const int y = static_cast<int>((parts.edit.top + parts.edit.bottom) / 2);
    EXPECT_TRUE(press(ui::ElementId::SearchBoxText, static_cast<int>(parts.edit.right) + 200, y));
    HWND edit = OmnibarEdit();
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(state_->omnibar.searching);
    const DWORD length = static_cast<DWORD>(test::WindowText(edit).size());
    EXPECT_EQ(test::Selection(edit), std::make_pair(length, length)) << "a point right of the text: its end";
    EXPECT_FALSE(HistoryRequested(window_));
    EndOmnibarEdit(*state_, false);
    EXPECT_TRUE(press(ui::ElementId::SearchBoxText, static_cast<int>(parts.edit.left) - 200, y));
    EXPECT_EQ(test::Selection(state_->omnibar.edit), std::make_pair(DWORD{0}, DWORD{0})) << "left of it: its start";
    EXPECT_FALSE(HistoryRequested(window_));

    // While searching, the text area and the address box only give the edit the keyboard.
    edit = state_->omnibar.edit;
    SetFocus(window_);
    EXPECT_TRUE(press(ui::ElementId::SearchBoxText, 0, 0));
    EXPECT_EQ(GetFocus(), edit);
    SetFocus(window_);
    EXPECT_TRUE(press(ui::ElementId::AddressBox));
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_TRUE(state_->omnibar.searching) << "not the address edit";
    EXPECT_EQ(state_->omnibar.edit, edit);

    // Clear empties the text and keeps the search; Back leaves it.
    EXPECT_TRUE(press(ui::ElementId::SearchClear));
    EXPECT_EQ(test::WindowText(edit), L"");
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_TRUE(state_->omnibar.searching);
    const std::wstring folder = LastFolderLocation(*pane);
    EXPECT_TRUE(press(ui::ElementId::SearchBack));
    EXPECT_TRUE(OmnibarClosed());
    EXPECT_EQ(state_->activePane->path, fs::ToExtendedPath(folder));

    // The mode chip flips the kind, beginning the search first.
    ResetTabs({Folder(L"One")});
    vm = BuildWindowViewModel(*state_, false);
    EXPECT_TRUE(press(ui::ElementId::SearchModeToggle));
    EXPECT_TRUE(state_->omnibar.searching);
    EXPECT_TRUE(state_->omnibar.contentSearch);
    EXPECT_TRUE(press(ui::ElementId::SearchModeToggle));
    EXPECT_FALSE(state_->omnibar.contentSearch);
}

TEST_F(OmnibarSearchTest, TheViewModelShowsTheSearchBoxOfEachState) {
    // A folder, not searching: its name as the scope when the default is the current folder.
    ResetTabs({Folder(L"One")});
    state_->settings.address_search_current = true;
    ui::WindowViewModel vm = BuildWindowViewModel(*state_, false);
    EXPECT_FALSE(vm.search_tab);
    EXPECT_FALSE(vm.omnibar_open);
    EXPECT_EQ(vm.search_scope_label, L"One");
    EXPECT_EQ(vm.search_placeholder, L"Search One");
    EXPECT_EQ(state_->renderer.wideSearchWidthDip, 0.0f);
    state_->settings.address_search_current = false;
    vm = BuildWindowViewModel(*state_, false);
    EXPECT_EQ(vm.search_scope_label, L"All");
    EXPECT_EQ(vm.search_placeholder, L"Search All");

    // A search tab not being edited shows its own search.
    SearchTab(L"report", true);
    vm = BuildWindowViewModel(*state_, false);
    EXPECT_TRUE(vm.search_tab);
    EXPECT_EQ(vm.omnibar_text, L"report");
    EXPECT_TRUE(vm.omnibar_has_text);
    EXPECT_TRUE(vm.omnibar_search_content);
    EXPECT_TRUE(vm.omnibar_scope_current);
    EXPECT_EQ(vm.search_scope_label, L"One");
    EXPECT_EQ(state_->renderer.wideSearchWidthDip, 360.0f);
    EXPECT_TRUE(ui::SearchLastButtonClears(vm));

    // Being edited, the omnibar's scope and the EDIT's own text count.
    BeginOmnibarEdit(*state_);
    ASSERT_NE(OmnibarEdit(), nullptr);
    state_->omnibar.scopeIsCurrentFolder = false;
    state_->omnibar.expansion = 0.25f;
    state_->omnibar.scopeFlash = 0.5f;
    vm = BuildWindowViewModel(*state_, false);
    EXPECT_FALSE(vm.search_tab);
    EXPECT_TRUE(vm.omnibar_open);
    EXPECT_TRUE(vm.omnibar_search_mode);
    EXPECT_FALSE(vm.omnibar_scope_current);
    EXPECT_EQ(vm.search_scope_label, L"All");
    EXPECT_TRUE(vm.omnibar_edit_has_text);
    EXPECT_EQ(vm.omnibar_expansion, 0.25f);
    EXPECT_EQ(vm.omnibar_scope_flash, 0.5f);
    EXPECT_EQ(state_->renderer.wideSearchWidthDip, 520.0f);
    SetWindowTextW(state_->omnibar.edit, L"");
    vm = BuildWindowViewModel(*state_, false);
    EXPECT_FALSE(vm.omnibar_edit_has_text);
    EXPECT_FALSE(ui::SearchLastButtonClears(vm)) << "an empty edit shows Back";
    EndOmnibarEdit(*state_, false);

    // Chinese runs "Search" and the scope together.
    ResetTabs({Folder(L"One")});
    ui::InitUiLanguage(GetModuleHandleW(nullptr), L"zh-CN");
    vm = BuildWindowViewModel(*state_, false);
    const std::wstring zh = ui::LocalizedString(1051) + ui::LocalizedString(1834);
    test::UseTestStrings();
    EXPECT_EQ(vm.search_placeholder, zh);
}

}  // namespace
}  // namespace quorl
