// The popup menu as a search list: the rows an empty answer leaves, how Enter, Esc and Ctrl+Tab end the
// search, the list dropping from the caller's edit, the query typed and pasted without any edit and its
// longest length, the menu's own search edit (its window, font, colours and place over the panel), and
// input-method compositions. Driven by messages posted to the menu's windows from the owner's timer
// while the menu's loop runs.

#include "core/ui_language.h"
#include "tests/ui/popups/fluent_menu_fixture.h"
#include "ui/graphics/edit_colors.h"
#include "ui/graphics/theme.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cwctype>

namespace quorl::ui::menu_test {
namespace {

// Holds Ctrl down in the thread's key state, as a real key press would, for the keys posted after it.
class CtrlDown {
public:
    // The changed table is a copy, so saved_ keeps the real state for the destructor. The table
    // belongs to the calling thread, so the object must live on the thread that runs the menu's
    // loop. Both the general and the left Ctrl entry get the high bit, which means held down.
    CtrlDown() {
        GetKeyboardState(saved_);
        BYTE state[256];
        std::copy(std::begin(saved_), std::end(saved_), std::begin(state));
        state[VK_CONTROL] = 0x80;
        state[VK_LCONTROL] = 0x80;
        SetKeyboardState(state);
    }
    // Puts back the whole table, not just the two Ctrl entries. The object has to outlive the
    // handling of the posted keys, not merely their posting.
    ~CtrlDown() { SetKeyboardState(saved_); }
    CtrlDown(const CtrlDown&) = delete;
    CtrlDown& operator=(const CtrlDown&) = delete;

private:
    BYTE saved_[256]{};
};

// Refuses every EDIT window this thread tries to create, so that a search menu has to run without an
// edit of its own, as it does where its edit cannot be made.
class NoEditWindows {
public:
    // The hook covers the current thread only, so windows made by other threads are unaffected.
    // Tests check Active first, since without the hook the menu would simply make its edit and the
    // test would prove nothing.
    NoEditWindows() { hook_ = SetWindowsHookExW(WH_CBT, &NoEditWindows::Proc, nullptr, GetCurrentThreadId()); }
    ~NoEditWindows() {
        if (hook_) UnhookWindowsHookEx(hook_);
    }
    NoEditWindows(const NoEditWindows&) = delete;
    NoEditWindows& operator=(const NoEditWindows&) = delete;
    bool Active() const { return hook_ != nullptr; }

private:
    // A nonzero answer to HCBT_CREATEWND makes the system drop the new window, and CreateWindowExW
    // returns null to its caller. The handle in wParam is already valid enough to ask for its
    // class. Class names ignore case, hence the comparison that does the same.
    static LRESULT CALLBACK Proc(int code, WPARAM wParam, LPARAM lParam) {
        if (code == HCBT_CREATEWND) {
            wchar_t name[16]{};
            GetClassNameW(reinterpret_cast<HWND>(wParam), name, 16);
            if (_wcsicmp(name, L"Edit") == 0) return 1;
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    HHOOK hook_ = nullptr;
};

// CF_UNICODETEXT needs movable global memory that includes the terminating null, hence the + 1.
// Once SetClipboardData succeeds the system owns the block, so it is freed here only when that
// call fails. The result is false when the clipboard could not be opened or filled.
bool SetClipboardText(HWND owner, const std::wstring& text) {
    if (!OpenClipboard(owner)) return false;
    EmptyClipboard();
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    bool stored = false;
    if (memory) {
        void* data = GlobalLock(memory);
        std::copy(text.c_str(), text.c_str() + text.size() + 1, static_cast<wchar_t*>(data));
        GlobalUnlock(memory);
        stored = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
        if (!stored) GlobalFree(memory);
    }
    CloseClipboard();
    return stored;
}

// Characters are posted, not sent, so that they pass through the menu's message loop, which may
// take them before the target window sees them.
void Type(HWND target, std::wstring_view text) {
    for (const wchar_t c : text) PostMessageW(target, WM_CHAR, c, 1);
}

// The release carries a repeat count of 1 and the two top bits, previously down and now released,
// as a real WM_KEYUP does.
void Press(HWND target, UINT key) {
    PostMessageW(target, WM_KEYDOWN, key, 1);
    PostMessageW(target, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
}

std::wstring TextOf(HWND window) {
    wchar_t text[256]{};
    GetWindowTextW(window, text, 256);
    return text;
}

RECT ScreenRect(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

// The names a test provider searches, the queries it was asked and how often.
struct Catalogue {
    std::vector<std::wstring> names;
    std::vector<std::wstring> asked;

    // Entries whose names contain the query, case-insensitively; the id of a name is its position + 1.
    std::vector<FluentMenuItem> Answer(const std::wstring& query) const {
        // An empty query is found at position 0 of every name, so it returns the whole catalogue
        // in its order. Ids start at 1 because 0 is what Popup returns when nothing was chosen.
        std::vector<FluentMenuItem> entries;
        const auto lower = [](std::wstring text) {
            for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
            return text;
        };
        for (size_t i = 0; i < names.size(); ++i) {
            if (lower(names[i]).find(lower(query)) != std::wstring::npos) {
                entries.push_back(Entry(static_cast<uint32_t>(i + 1), names[i]));
            }
        }
        return entries;
    }
    // The function holds a pointer to this catalogue, which must outlive the popup. Names are read
    // anew at every call, so a test may add one while the menu is open.
    FluentMenuItemProvider Provider() {
        return [this](const std::wstring& query) {
            asked.push_back(query);
            return Answer(query);
        };
    }
};

// Popup does not return until the menu closes, so a test hands over its steps beforehand and
// checks results afterwards. A step that returns false is a wait and is tried again; one that
// returns true lets the next step run.
class MenuSearchTest : public MenuTestBase {
protected:
    void SetUp() override {
        MenuTestBase::SetUp();
        // The language is fixed because tests compare the English texts of the placeholder rows
        // and the cue banner.
        InitUiLanguage(GetModuleHandleW(nullptr), L"en-US");
        // No pointer over the menus: a window that appears under it gets mouse moves, which move the
        // highlight.
        MovePointerTo(POINT{5, 5});
        // Many results below rest on these names: "ta" finds Beta (2) and Delta (4), "a" finds all
        // four, and "al" only Alpha (1).
        catalogue_.names = {L"Alpha", L"Beta", L"Gamma", L"Delta"};
    }

    // The first list is the provider's answer for the starting text, as callers pass it; a list may not
    // open empty, so a caption stands in for an empty answer.
    uint32_t Search(POINT point, std::vector<std::function<bool()>> steps) {
        // The first list is computed here and not through the provider, so asked records only the
        // queries the menu itself makes after opening.
        std::vector<FluentMenuItem> first = catalogue_.Answer(menu_.initialQuery);
        if (first.empty()) {
            first.push_back(Entry(0, L"Nothing yet"));
            first.back().enabled = false;
        }
        return SearchWith(point, std::move(first), catalogue_.Provider(), std::move(steps));
    }
    uint32_t SearchWith(POINT point, std::vector<FluentMenuItem> first, FluentMenuItemProvider provider,
                        std::vector<std::function<bool()>> steps) {
        // The steps must be handed over before Popup, which blocks in its own loop. They may hold
        // references to the test's locals, since those live until Popup has returned.
        owner_->RunSteps(menu_, std::move(steps));
        const uint32_t chosen = menu_.Popup(point, std::move(first), std::move(provider));
        // A step whose condition never came true shows up here. This is an EXPECT because a fatal
        // assertion cannot be used in a function that returns a value.
        EXPECT_FALSE(owner_->timedOut);
        return chosen;
    }

    std::function<bool()> Opened() {
        // Waiting for full opacity as well as for the open flag keeps the steps out of the opening
        // fade.
        return [this] { return menu_.isOpen && menu_.alpha == 255; };
    }
    // Waits until the provider was asked for the text.
    std::function<bool()> AskedFor(std::wstring text) {
        // Only the latest query counts, so the wait passes at once if the same text was already
        // the last one asked. Tests that repeat a search clear asked for this reason.
        return [this, text] { return !catalogue_.asked.empty() && catalogue_.asked.back() == text; };
    }
    std::function<bool()> Do(std::function<void()> action) {
        return [action] {
            action();
            return true;
        };
    }
    // Where typed text goes: the own edit when there is one, else the window with the keyboard focus.
    HWND TypingTarget() const { return menu_.searchEdit ? menu_.searchEdit : GetFocus(); }

    Catalogue catalogue_;
};

// ---- Rows of an empty answer, and the ends of a search -------------------------------------------------

TEST_F(MenuSearchTest, AnEmptyAnswerShowsOneDisabledRowWithOrWithoutAnEdit) {
    // Without an edit first: a menu keeps the edit it made once.
    for (const bool ownEdit : {false, true}) {
        SCOPED_TRACE(ownEdit ? "own edit" : "no edit");
        // The hook lives for one turn of the loop and is removed at the end of the body, so the
        // second turn can create the edit.
        std::unique_ptr<NoEditWindows> refuse;
        if (!ownEdit) {
            refuse = std::make_unique<NoEditWindows>();
            ASSERT_TRUE(refuse->Active());
        }
        catalogue_.asked.clear();
        std::vector<FluentMenuItem> typedRows;
        std::vector<FluentMenuItem> emptiedRows;
        bool hadEdit = false;
        const uint32_t chosen = SearchWith(
            POINT{120, 120}, {Entry(9, L"Recent")},
            [this](const std::wstring& query) {
                // This provider answers every query with an empty list, so any row seen later was
                // put there by the menu.
                catalogue_.asked.push_back(query);
                return std::vector<FluentMenuItem>{};
            },
            {Opened(), Do([&] {
                 hadEdit = menu_.searchEdit != nullptr;
                 Type(TypingTarget(), L"zq");
             }),
             AskedFor(L"zq"), Do([&] {
                 // The rows are copied while the menu is open. Two Backspaces then take "zq" back
                 // to "z" and to the empty text, which has a placeholder row of its own.
                 typedRows = menu_.mainLayout.items;
                 Press(TypingTarget(), VK_BACK);
                 Press(TypingTarget(), VK_BACK);
             }),
             AskedFor(L""), Do([&] {
                 emptiedRows = menu_.mainLayout.items;
                 Press(TypingTarget(), VK_ESCAPE);
             })});
        EXPECT_EQ(hadEdit, ownEdit);
        EXPECT_EQ(chosen, 0u);
        // Esc ends the search without a choice, but only Enter may report that the typed text was
        // submitted.
        EXPECT_FALSE(menu_.enterWithoutChoice);
        ASSERT_EQ(typedRows.size(), 1u);
        EXPECT_EQ(typedRows[0].label, L"No matches");
        EXPECT_FALSE(typedRows[0].enabled);
        EXPECT_EQ(typedRows[0].id, 0u);
        ASSERT_EQ(emptiedRows.size(), 1u);
        EXPECT_EQ(emptiedRows[0].label, L"Type to search commands and folders\u2026");
        EXPECT_FALSE(emptiedRows[0].enabled);
        // Every change of the text asked once: "z", "zq", "z", "".
        EXPECT_EQ(catalogue_.asked, (std::vector<std::wstring>{L"z", L"zq", L"z", L""}));
        EXPECT_EQ(menu_.query, L"");
    }
}

TEST_F(MenuSearchTest, EnterChoosesTheHighlightOrReportsTheTextAndEscCancels) {
    struct Case {
        const char* name;
        std::wstring typed;
        std::vector<UINT> keys;        // after the answer for the typed text arrived
        int32_t highlightButton;       // a button of the first entry highlighted before the keys, or −1
        uint32_t chosen;
        bool enterWithoutChoice;
    } cases[] = {
        {"no match", L"zz", {VK_RETURN}, -1, 0, true},
        {"the first match", L"ta", {VK_RETURN}, -1, 2, false},           // Beta, Delta
        {"down to the second match", L"ta", {VK_DOWN, VK_RETURN}, -1, 4, false},
        {"down wraps to the first", L"ta", {VK_DOWN, VK_DOWN, VK_RETURN}, -1, 2, false},
        {"up wraps to the last", L"a", {VK_UP, VK_RETURN}, -1, 4, false},  // all four
        {"a highlighted button", L"al", {VK_RETURN}, 1, 71, false},
        {"esc", L"ta", {VK_ESCAPE}, -1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        catalogue_.asked.clear();
        FluentMenuItemProvider provider = [this](const std::wstring& query) {
            catalogue_.asked.push_back(query);
            std::vector<FluentMenuItem> entries = catalogue_.Answer(query);
            if (!entries.empty()) {
                // Only the first entry gets buttons, with ids 70 and 71. In the button case entry
                // 0 and button 1 are highlighted, so Enter returns 71 and not Alpha's id 1.
                entries[0].buttons.resize(2);
                entries[0].buttons[0].id = 70;
                entries[0].buttons[1].id = 71;
            }
            return entries;
        };
        const uint32_t chosen = SearchWith(POINT{120, 120}, catalogue_.Answer(L""), std::move(provider),
                                           {Opened(), Do([&] { Type(TypingTarget(), c.typed); }), AskedFor(c.typed),
                                            Do([&] {
                                                // The highlight is set after the answer arrived,
                                                // because it refers to the rows of the new list.
                                                if (c.highlightButton >= 0) menu_.SetHighlight(0, c.highlightButton);
                                                for (const UINT key : c.keys) Press(TypingTarget(), key);
                                            })});
        // An answer highlights its first row. For "ta" that is Beta, so Enter gives 2, one Down
        // gives Delta (4) and a second Down wraps to Beta. For "a", Up from Alpha wraps to Delta.
        EXPECT_EQ(chosen, c.chosen);
        // This flag tells an Enter that found nothing to choose from a cancelled menu, as Popup
        // returns 0 for both.
        EXPECT_EQ(menu_.enterWithoutChoice, c.enterWithoutChoice);
        EXPECT_EQ(menu_.query, c.typed);
        EXPECT_TRUE(menu_.closing);  // these close with the fade
        EXPECT_FALSE(IsWindowVisible(menu_.window.Get()));
    }
}

TEST_F(MenuSearchTest, CtrlTabClosesAtOnceAndTheOwnerGetsTheTabAfterPopupReturns) {
    size_t tabsWhileOpen = 99;
    // Declared outside the steps so that Ctrl is still held when the loop handles the Tab, and
    // later when the owner receives it.
    std::unique_ptr<CtrlDown> ctrl;
    const uint32_t chosen = Search(POINT{120, 120}, {Opened(), Do([&] { Type(TypingTarget(), L"be"); }), AskedFor(L"be"),
                                                     Do([&] {
                                                         ctrl = std::make_unique<CtrlDown>();
                                                         Press(TypingTarget(), VK_TAB);
                                                     })});
    // Counted after Popup returned but before any further message is dispatched: until then the
    // Tab must not have reached the owner.
    tabsWhileOpen = std::count(owner_->Seen().allKeys.begin(), owner_->Seen().allKeys.end(), VK_TAB);
    EXPECT_EQ(chosen, 0u);
    EXPECT_TRUE(menu_.ctrlTabPressed);
    EXPECT_FALSE(menu_.enterWithoutChoice);
    EXPECT_FALSE(menu_.closing);  // no fade
    EXPECT_FALSE(IsWindowVisible(menu_.window.Get()));
    EXPECT_FALSE(IsWindowVisible(menu_.searchEdit));
    EXPECT_EQ(TextOf(menu_.searchEdit), L"be");  // no tab character reached the edit
    EXPECT_EQ(tabsWhileOpen, 0u);
    // The Tab for the owner is still waiting in the thread's queue. Dispatching what is there
    // delivers it, and the count must then be exactly one.
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    ctrl.reset();
    EXPECT_EQ(std::count(owner_->Seen().allKeys.begin(), owner_->Seen().allKeys.end(), VK_TAB), 1);
}

TEST_F(MenuSearchTest, ARequestedRefreshAsksTheProviderAgain) {
    std::vector<FluentMenuItem> before;
    std::vector<FluentMenuItem> after;
    const uint32_t chosen = Search(POINT{120, 120}, {Opened(), Do([&] { Type(TypingTarget(), L"ep"); }), AskedFor(L"ep"),
                                                     Do([&] {
                                                         before = menu_.mainLayout.items;
                                                         // The provider reads this same vector, so the new
                                                         // name appears only when it is asked again. The text
                                                         // does not change, hence the explicit request.
                                                         catalogue_.names.push_back(L"Epsilon");
                                                         menu_.RequestRefresh();
                                                     }),
                                                     [&] { return catalogue_.asked.size() == 3; }, Do([&] {
                                                         // The wait before this step counts queries, "e",
                                                         // "ep" and the repeated "ep", because waiting for
                                                         // the text "ep" would pass at once.
                                                         after = menu_.mainLayout.items;
                                                         Press(TypingTarget(), VK_RETURN);
                                                     })});
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0].label, L"No matches");
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].label, L"Epsilon");
    EXPECT_EQ(catalogue_.asked.back(), L"ep");
    // Epsilon is the fifth name, so its id is 5.
    EXPECT_EQ(chosen, 5u);
}

// ---- The caller's edit --------------------------------------------------------------------------------

TEST_F(MenuSearchTest, WithAnAttachedEditTheListDropsBelowItAndTheEditKeepsTheFocus) {
    HWND edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 30, 30, 300, 30,
                                owner_->Hwnd(), nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(edit, nullptr);
    // The edit has the focus before the popup opens; the test then shows that the menu leaves it
    // there.
    SetFocus(edit);
    const RECT editRect = ScreenRect(edit);
    // The caller sets the edit, its screen rectangle and the flag before Popup. The rectangle
    // decides the place, so the point given to Popup below has no effect on it.
    menu_.attachedEdit = edit;
    menu_.editRect = editRect;
    menu_.hasEditRect = true;
    RECT frame{};
    LONG_PTR exStyle = 0;
    std::vector<HWND> focus;
    HWND foreground = nullptr;
    std::vector<int32_t> highlights;
    const uint32_t chosen = Search(POINT{0, 0}, {Opened(), Do([&] {
                                                     frame = ScreenRect(menu_.window.Get());
                                                     exStyle = GetWindowLongPtrW(menu_.window.Get(), GWL_EXSTYLE);
                                                     focus.push_back(GetFocus());
                                                     foreground = GetForegroundWindow();
                                                     Type(edit, L"ta");
                                                 }),
                                                 AskedFor(L"ta"), Do([&] {
                                                     // Keys go out one at a time, each after the
                                                     // highlight left the last recorded row. Posting them
                                                     // together would leave only the end result to check.
                                                     highlights.push_back(menu_.highlight);
                                                     Press(edit, VK_DOWN);
                                                 }),
                                                 [&] { return menu_.highlight != highlights.back(); }, Do([&] {
                                                     highlights.push_back(menu_.highlight);
                                                     Press(edit, VK_UP);
                                                 }),
                                                 [&] { return menu_.highlight != highlights.back(); }, Do([&] {
                                                     highlights.push_back(menu_.highlight);
                                                     Press(edit, VK_DOWN);
                                                 }),
                                                 [&] { return menu_.highlight != highlights.back(); }, Do([&] {
                                                     focus.push_back(GetFocus());
                                                     Press(edit, VK_RETURN);
                                                 })});
    EXPECT_EQ(chosen, 4u);  // Delta, the second of Beta and Delta
    EXPECT_EQ(menu_.query, L"ta");
    // The answer starts on row 0, Down goes to 1 and Up back to 0. The last Down is not recorded
    // here; it puts the highlight on Delta, which Enter then chooses.
    EXPECT_EQ(highlights, (std::vector<int32_t>{0, 1, 0}));
    // The window is larger than its panel by 20 px on each side, so its left edge lies 20 px
    // before the edit's while the panel itself lines up with the edit.
    EXPECT_EQ(frame.left, editRect.left - 20);
    EXPECT_EQ(frame.top, editRect.bottom + 4 - 20);  // the panel starts 4 DIP below the edit, no glide
    // A window that is not activated by showing it leaves the owner in the foreground and the
    // keyboard with the caller's edit.
    EXPECT_EQ(exStyle & WS_EX_NOACTIVATE, WS_EX_NOACTIVATE);
    EXPECT_EQ(focus, (std::vector<HWND>{edit, edit}));
    EXPECT_EQ(foreground, owner_->Hwnd());
    EXPECT_EQ(TextOf(edit), L"ta");
    EXPECT_TRUE(menu_.searchEdit == nullptr || !IsWindowVisible(menu_.searchEdit));
    // The menu drops the edit when it closes, so a caller has to set it again for the next popup.
    EXPECT_EQ(menu_.attachedEdit, nullptr);

    // The edit is the caller's again: typing into it asks nothing.
    const size_t asked = catalogue_.asked.size();
    // Sent directly, so the edit has handled it when the call returns. An unchanged query count
    // shows that the menu no longer listens to the edit.
    SendMessageW(edit, WM_CHAR, L'x', 1);
    EXPECT_EQ(TextOf(edit), L"tax");
    EXPECT_EQ(catalogue_.asked.size(), asked);
    DestroyWindow(edit);
}

// ---- Without any edit ---------------------------------------------------------------------------------

TEST_F(MenuSearchTest, WithoutAnEditTheLoopTypesIntoTheQueryAndKeepsTheKeysFromTheOwner) {
    // Refuses edits for the whole test, so the menu's loop itself has to turn key messages into
    // the query.
    const NoEditWindows refuse;
    ASSERT_TRUE(refuse.Active());
    // The starting values here and below differ from the expected ones, so the checks fail if the
    // step that fills them did not run.
    HWND searchEdit = reinterpret_cast<HWND>(1);
    int keyUps = -1;
    std::vector<UINT> keys{0};
    const uint32_t chosen =
        Search(POINT{120, 120}, {Opened(), Do([&] {
                                     searchEdit = menu_.searchEdit;
                                     // Keys aimed at the owner: characters, a control character, a key
                                     // the menu does not use, Backspace and key releases.
                                     Type(owner_->Hwnd(), L"ab\t");
                                     // Left is swallowed without changing the query, and Backspace
                                     // then removes the "b".
                                     Press(owner_->Hwnd(), VK_LEFT);
                                     Press(owner_->Hwnd(), VK_BACK);
                                     Type(owner_->Hwnd(), L"e");
                                 }),
                                 AskedFor(L"ae"), Do([&] {
                                     // A character sent to the menu window itself.
                                     SendMessageW(menu_.window.Get(), WM_CHAR, L'x', 1);
                                 }),
                                 AskedFor(L"aex"), Do([&] {
                                     // Read before Enter is posted, because the closing fade
                                     // dispatches messages to the owner and would blur what the
                                     // open menu let through.
                                     keyUps = owner_->Seen().keyUps;
                                     keys = owner_->Seen().allKeys;
                                     Press(owner_->Hwnd(), VK_RETURN);
                                 })});
    EXPECT_EQ(searchEdit, nullptr);
    // Only changes of the text ask the provider, so the tab character and the Left key leave no
    // trace between "ab" and "a".
    EXPECT_EQ(catalogue_.asked, (std::vector<std::wstring>{L"a", L"ab", L"a", L"ae", L"aex"}));
    EXPECT_EQ(menu_.query, L"aex");
    EXPECT_EQ(chosen, 0u);  // nothing matches "aex"
    EXPECT_TRUE(menu_.enterWithoutChoice);
    // Until the menu closed (the fade dispatches every message) none of the keys reached the owner.
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(keyUps, 0);
}

TEST_F(MenuSearchTest, CtrlVWithoutAnEditPastesTheClipboardWithoutControlCharacters) {
    const NoEditWindows refuse;
    ASSERT_TRUE(refuse.Active());
    // The line break, the tab and the delete character are dropped from the paste, which leaves
    // "lpha!". Appended to the starting query "A" this gives "Alpha!".
    ASSERT_TRUE(SetClipboardText(owner_->Hwnd(), L"l\r\npha\t\x7F!"));
    menu_.initialQuery = L"A";
    std::unique_ptr<CtrlDown> ctrl;
    const uint32_t chosen = Search(POINT{120, 120}, {Opened(), Do([&] {
                                                         ctrl = std::make_unique<CtrlDown>();
                                                         Press(owner_->Hwnd(), 'V');
                                                     }),
                                                     AskedFor(L"Alpha!"), Do([&] {
                                                         // Ctrl is released first, so that the Backspace is
                                                         // handled as a plain one and takes away just the
                                                         // "!".
                                                         ctrl.reset();
                                                         Press(owner_->Hwnd(), VK_BACK);
                                                     }),
                                                     AskedFor(L"Alpha"), Do([&] { Press(owner_->Hwnd(), VK_RETURN); })});
    EXPECT_EQ(chosen, 1u);
    // The paste asks once for its whole text, not once per character.
    EXPECT_EQ(catalogue_.asked, (std::vector<std::wstring>{L"Alpha!", L"Alpha"}));
    EXPECT_TRUE(owner_->Seen().allKeys.empty());
}

TEST_F(MenuSearchTest, TypedAndPastedTextStopsAtTheLongestQuery) {
    const NoEditWindows refuse;
    ASSERT_TRUE(refuse.Active());
    // The limit counts UTF-16 units, so a character outside the basic plane uses up two of them.
    constexpr size_t kMax = 4096;
    const std::wstring face = L"\U0001F600";  // two UTF-16 units
    struct Case {
        const char* name;
        size_t initial;        // length of the starting query, of 'q's
        std::wstring typed;
        std::wstring pasted;   // empty: nothing pasted
        std::wstring ending;   // the query's end afterwards
        size_t length;
    } cases[] = {
        {"typing stops at the limit", kMax - 2, L"xyz", L"", L"qxy", kMax},
        {"a full query takes nothing", kMax, L"a", L"", L"qq", kMax},
        {"a paste is cut at the limit", kMax - 10, L"", L"0123456789abc", L"q0123456789", kMax},
        {"a long paste into an empty query", 0, L"", std::wstring(kMax + 500, L'p'), L"pp", kMax},
        {"a pair of halves is taken whole", kMax - 2, face, L"", L"q" + face, kMax},
        {"no room for both halves takes neither", kMax - 1, face + L"k", L"", L"qk", kMax},
        {"a paste never ends in half a pair", kMax - 2, L"", L"a" + face, L"qa", kMax - 1},
    };
    // The limit cuts at whole characters. With 4095 units a pair would need 4097, so both halves
    // are refused, yet the "k" after them still fits. A paste of "a" and a pair at 4094 takes the
    // "a" and stops at 4095.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.pasted.empty()) {
            ASSERT_TRUE(SetClipboardText(owner_->Hwnd(), c.pasted));
        }
        catalogue_.asked.clear();
        menu_.initialQuery = std::wstring(c.initial, L'q');
        std::unique_ptr<CtrlDown> ctrl;
        Search(POINT{120, 120}, {Opened(), Do([&] {
                                     // Type posts the two halves of a pair as separate characters,
                                     // so the menu has to judge the room for both of them
                                     // together.
                                     Type(owner_->Hwnd(), c.typed);
                                     if (!c.pasted.empty()) {
                                         // Ctrl stays down until the popup has returned, so the V
                                         // is surely handled as a paste; the Esc after it closes
                                         // the menu with Ctrl held as well.
                                         ctrl = std::make_unique<CtrlDown>();
                                         Press(owner_->Hwnd(), 'V');
                                     }
                                 }),
                                 // The next step runs once the keys above were handled (see the fixture).
                                 Do([&] { Press(owner_->Hwnd(), VK_ESCAPE); })});
        ctrl.reset();
        EXPECT_EQ(menu_.query.size(), c.length);
        ASSERT_GE(menu_.query.size(), c.ending.size());
        EXPECT_EQ(menu_.query.substr(menu_.query.size() - c.ending.size()), c.ending);
        // The provider must not be given a longer text at any moment, not just at the end.
        for (const std::wstring& asked : catalogue_.asked) EXPECT_LE(asked.size(), kMax);
    }
}

// ---- The own search edit ------------------------------------------------------------------------------

TEST_F(MenuSearchTest, TheOwnEditIsALayeredChildWithTheCueBannerAndTakesTheFocus) {
    struct Case {
        bool selectAll;
        DWORD selection;  // EM_GETSEL's start and end
    } cases[] = {{true, MAKELONG(0, 5)}, {false, MAKELONG(5, 5)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selectAll ? "select all" : "caret at the end");
        // Gamma has five characters, so selecting all gives 0 to 5 and a caret at the end gives 5
        // to 5. It is also the only match, so Enter returns its id 3.
        menu_.initialQuery = L"Gamma";
        menu_.selectAllOnOpen = c.selectAll;
        HWND edit = nullptr;
        HWND focus = nullptr;
        HWND foreground = nullptr;
        LONG_PTR menuExStyle = 0;
        DWORD selection = 0;
        std::wstring text;
        wchar_t cue[128]{};
        bool cueRead = false;
        const uint32_t chosen = Search(POINT{120, 120}, {Opened(), Do([&] {
                                                             // Focus, foreground, selection and text are read
                                                             // while the menu is open, because closing hides the
                                                             // edit and gives the keyboard back.
                                                             edit = menu_.searchEdit;
                                                             focus = GetFocus();
                                                             foreground = GetForegroundWindow();
                                                             menuExStyle = GetWindowLongPtrW(menu_.window.Get(), GWL_EXSTYLE);
                                                             selection = static_cast<DWORD>(SendMessageW(edit, EM_GETSEL, 0, 0));
                                                             text = TextOf(edit);
                                                             cueRead = SendMessageW(edit, EM_GETCUEBANNER,
                                                                                    reinterpret_cast<WPARAM>(cue), 128) != 0;
                                                             Press(edit, VK_RETURN);
                                                         })});
        EXPECT_EQ(chosen, 3u);
        ASSERT_NE(edit, nullptr);
        wchar_t className[16]{};
        GetClassNameW(edit, className, 16);
        EXPECT_EQ(_wcsicmp(className, L"Edit"), 0);
        EXPECT_EQ(GetParent(edit), menu_.window.Get());
        const LONG_PTR style = GetWindowLongPtrW(edit, GWL_STYLE);
        // WS_VISIBLE is left out of the wanted styles, since the edit is already hidden when they
        // are read.
        const LONG_PTR wanted = WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP | ES_AUTOHSCROLL;
        EXPECT_EQ(style & wanted, wanted);
        EXPECT_EQ(style & ES_MULTILINE, 0);
        // The layered style is checked on the child itself; Windows supports layered child windows
        // from Windows 8 on.
        EXPECT_EQ(GetWindowLongPtrW(edit, GWL_EXSTYLE) & WS_EX_LAYERED, WS_EX_LAYERED);
        EXPECT_TRUE(cueRead);
        EXPECT_STREQ(cue, L"Search commands, folders\u2026");
        EXPECT_EQ(focus, edit);
        EXPECT_EQ(foreground, menu_.window.Get());
        // Unlike a list below the caller's edit, a menu with its own edit must be activated, or
        // typed keys would not reach it.
        EXPECT_EQ(menuExStyle & WS_EX_NOACTIVATE, 0);  // the window takes the keyboard
        EXPECT_EQ(text, L"Gamma");
        EXPECT_EQ(selection, c.selection);
        EXPECT_FALSE(IsWindowVisible(edit));  // hidden between popups, kept for the next
        // The keyboard is back with the owner.
        EXPECT_EQ(GetForegroundWindow(), owner_->Hwnd());
        EXPECT_NE(GetFocus(), edit);
    }
}

TEST_F(MenuSearchTest, TheOwnEditLiesInTheDrawnFieldAndMovesWithThePanel) {
    const RECT work = WorkAreaAt(POINT{120, 120});
    catalogue_.names.clear();
    // Fourteen names contain "gad" and only one matches the starting query "Other", so the change
    // of the text makes a one-row list much longer.
    for (int i = 0; i < 14; ++i) catalogue_.names.push_back(L"Gadget " + std::to_wstring(i + 1));
    catalogue_.names.push_back(L"Other");
    menu_.initialQuery = L"Other";
    struct Sample {
        RECT window;
        RECT edit;
        int32_t slide;
    };
    std::vector<Sample> samples;
    const auto sample = [&] {
        samples.push_back(Sample{ScreenRect(menu_.window.Get()), ScreenRect(menu_.searchEdit), menu_.slideOffset});
    };
    int32_t textHeight = 0;
    // Near the bottom of the work area: the longer list must push the window up.
    const uint32_t chosen = Search(POINT{150, work.bottom - 160},
                                   {Opened(), Do([&] {
                                        sample();
                                        // A picture presented 7 px lower takes the edit along.
                                        menu_.Present(255, 7);
                                        sample();
                                        menu_.Present(255, 0);
                                        HDC dc = GetDC(menu_.searchEdit);
                                        // The edit's font is selected only to read its line
                                        // height, and the former font goes back before the DC is
                                        // released, as GDI requires.
                                        HGDIOBJ previous = SelectObject(dc, menu_.editFont.Get());
                                        TEXTMETRICW metrics{};
                                        GetTextMetricsW(dc, &metrics);
                                        SelectObject(dc, previous);
                                        ReleaseDC(menu_.searchEdit, dc);
                                        textHeight = metrics.tmHeight;
                                        // Replaces the whole text at once, so the provider is
                                        // asked for "gad" directly and not for its parts.
                                        SetWindowTextW(menu_.searchEdit, L"gad");
                                    }),
                                    AskedFor(L"gad"), Do([&] {
                                        sample();
                                        Press(menu_.searchEdit, VK_ESCAPE);
                                    })});
    EXPECT_EQ(chosen, 0u);
    ASSERT_EQ(samples.size(), 3u);
    ASSERT_GT(textHeight, 0);
    // The field lies in a strip of 44 DIP with 6 free above and 4 below, which leaves 34 for the
    // edit. A taller font is cut to that height.
    const int32_t box = 44 - 10;
    const int32_t height = std::min(textHeight, box);
    for (size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(i);
        const Sample& s = samples[i];
        EXPECT_EQ(s.edit.left - s.window.left, 20 + 42);
        // The edit is centred in the box with integer division. With a line height of 19, for
        // example, it starts (34 − 19) / 2 = 7 below the field's top, 33 below the window's.
        EXPECT_EQ(s.edit.top - s.window.top, 20 + 6 + (box - height) / 2);
        EXPECT_EQ(s.edit.bottom - s.edit.top, height);
        // Inside the drawn field (8 DIP in from the panel's sides, 6 from its top, 4 above the list).
        const LONG panelWidth = s.window.right - s.window.left - 40;
        // The width leaves 42 at the left and 16 at the right of the panel, 58 together, so the
        // edit ends 8 DIP inside the field's right edge.
        EXPECT_EQ(s.edit.right - s.edit.left, panelWidth - 58);
        EXPECT_LE(s.edit.right, s.window.left + 20 + panelWidth - 8);
        EXPECT_LE(s.edit.bottom, s.window.top + 20 + 44 - 4);
    }
    EXPECT_EQ(samples[1].window.top, samples[0].window.top + 7);
    EXPECT_LT(samples[2].window.top, samples[0].window.top);  // the window moved up for the longer list
    // The window, with its margin, ends flush with the work area.
    EXPECT_EQ(samples[2].window.bottom, work.bottom);
}

TEST_F(MenuSearchTest, TheEditsColoursFollowTheThemeAndItsFontTheTextScale) {
    struct Case {
        bool dark;
        COLORREF text;
        COLORREF background;
    } cases[] = {{true, RGB(0xFF, 0xFF, 0xFF), RGB(0x1E, 0x1E, 0x1E)}, {false, RGB(0x1A, 0x1A, 0x1A), RGB(0xFF, 0xFF, 0xFF)}};
    // The expected colours are those of the normal themes. With high contrast on, the comparison
    // would be meaningless, so the test stops here.
    ASSERT_FALSE(IsHighContrast());
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dark ? "dark" : "light");
        menu_.SetAccent(c.dark, D2D1_COLOR_F{0, 0.47f, 0.84f, 1});
        LRESULT answered = 0;
        Search(POINT{120, 120}, {Opened(), Do([&] {
                                     // Both colours start at values that no case expects, so a
                                     // match below proves that the menu's window set them on this
                                     // DC.
                                     SetTextColor(dc, RGB(1, 2, 3));
                                     SetBkColor(dc, RGB(4, 5, 6));
                                     // The test asks for the colours itself, as an edit does
                                     // before painting. The message is sent because its answer,
                                     // the background brush, is needed at once.
                                     answered = SendMessageW(menu_.window.Get(), WM_CTLCOLOREDIT,
                                                             reinterpret_cast<WPARAM>(dc),
                                                             reinterpret_cast<LPARAM>(menu_.searchEdit));
                                     Press(menu_.searchEdit, VK_ESCAPE);
                                 })});
        EXPECT_EQ(GetTextColor(dc), c.text);
        EXPECT_EQ(GetBkColor(dc), c.background);
        ASSERT_NE(menu_.editBrush.Get(), nullptr);
        // The window answers with a brush it keeps and owns, so the receiver must not delete it.
        EXPECT_EQ(reinterpret_cast<HBRUSH>(answered), menu_.editBrush.Get());
        LOGBRUSH brush{};
        ASSERT_NE(GetObjectW(menu_.editBrush.Get(), sizeof(brush), &brush), 0);
        EXPECT_EQ(brush.lbColor, c.background);
    }
    DeleteDC(dc);

    // A negative height means the height of the characters without the internal leading, so −14
    // stands for a 14 px font at scale 1.
    const auto fontHeight = [](HFONT font) {
        LOGFONTW info{};
        GetObjectW(font, sizeof(info), &info);
        return info.lfHeight;
    };
    std::vector<HFONT> fonts;
    std::vector<HFONT> editFonts;
    std::vector<LONG> heights;
    // The second 100 opens the menu with nothing changed, which must keep the font; 125 must
    // replace it.
    for (const int32_t percent : {100, 100, 125}) {
        SetTextScalePercent(percent);
        Search(POINT{120, 120}, {Opened(), Do([&] {
                                     fonts.push_back(menu_.editFont.Get());
                                     heights.push_back(fontHeight(menu_.editFont.Get()));
                                     editFonts.push_back(reinterpret_cast<HFONT>(SendMessageW(menu_.searchEdit, WM_GETFONT, 0, 0)));
                                     Press(menu_.searchEdit, VK_ESCAPE);
                                 })});
    }
    ASSERT_EQ(fonts.size(), 3u);
    // The font the menu holds has to be the one the edit really uses, so replacing it includes
    // telling the edit.
    EXPECT_EQ(editFonts, fonts);
    EXPECT_EQ(fonts[0], fonts[1]);  // kept while nothing changed
    EXPECT_NE(fonts[2], fonts[1]);  // made again for the new text scale
    // 14 × 1.25 = 17.5, which is rounded to 18.
    EXPECT_EQ(heights, (std::vector<LONG>{-14, -14, -18}));  // 14 DIP, then × 1.25 rounded
}

TEST_F(MenuSearchTest, AnInputMethodCompositionAsksNothingUntilItEndsAndKeepsEnter) {
    bool openAfterEnter = false;
    int32_t highlightAfterDown = -2;
    size_t askedDuringComposition = 99;
    std::wstring queryDuringComposition = L"?";
    const uint32_t chosen =
        Search(POINT{120, 120}, {Opened(), Do([&] {
                                     catalogue_.asked.clear();
                                     // The composition messages and characters are sent straight
                                     // to the edit, so its text has already changed when the keys
                                     // below are posted through the loop.
                                     SendMessageW(menu_.searchEdit, WM_IME_STARTCOMPOSITION, 0, 0);
                                     SendMessageW(menu_.searchEdit, WM_CHAR, L't', 1);
                                     SendMessageW(menu_.searchEdit, WM_CHAR, L'a', 1);
                                     // During a composition these two keys belong to the input
                                     // method. The menu must neither move the highlight nor take
                                     // Enter as a choice.
                                     Press(menu_.searchEdit, VK_DOWN);
                                     Press(menu_.searchEdit, VK_RETURN);
                                 }),
                                 // This step runs once the keys above were handled (see the fixture).
                                 Do([&] {
                                     openAfterEnter = menu_.isOpen && !menu_.closing;
                                     // The list is still the full one with its first row
                                     // highlighted, so 0 shows that Down was not used.
                                     highlightAfterDown = menu_.highlight;
                                     askedDuringComposition = catalogue_.asked.size();
                                     queryDuringComposition = menu_.query;
                                     // Ending the composition asks once for the finished text.
                                     // This is why "ta" is the only query and "t" does not appear.
                                     SendMessageW(menu_.searchEdit, WM_IME_ENDCOMPOSITION, 0, 0);
                                 }),
                                 AskedFor(L"ta"), Do([&] {
                                     Press(menu_.searchEdit, VK_DOWN);
                                     Press(menu_.searchEdit, VK_RETURN);
                                 })});
    EXPECT_TRUE(openAfterEnter);
    EXPECT_EQ(highlightAfterDown, 0);
    EXPECT_EQ(askedDuringComposition, 0u);
    EXPECT_EQ(queryDuringComposition, L"");
    EXPECT_EQ(catalogue_.asked, (std::vector<std::wstring>{L"ta"}));
    // With the composition over, the same two keys work again: Down goes from Beta to Delta, and
    // Enter chooses it.
    EXPECT_EQ(chosen, 4u);
    EXPECT_FALSE(menu_.imeComposing);
}

TEST_F(MenuSearchTest, AltF4InTheEditCancelsTheMenuAndKeepsItsWindow) {
    // The window exists before the first popup. Its handle is kept to show that the same window
    // survives the cancelled one.
    HWND window = menu_.window.Get();
    const uint32_t chosen = Search(POINT{120, 120}, {Opened(), Do([&] {
                                                         Type(menu_.searchEdit, L"be");
                                                         // Alt+F4 arrives as a system key with the bit for a
                                                         // held Alt set, here through KF_ALTDOWN in the upper
                                                         // word. Default handling of this key closes a
                                                         // window, which must not destroy the menu's.
                                                         PostMessageW(menu_.searchEdit, WM_SYSKEYDOWN, VK_F4,
                                                                      static_cast<LPARAM>(1u | KF_ALTDOWN << 16));
                                                     })});
    EXPECT_EQ(chosen, 0u);
    EXPECT_FALSE(menu_.closing);
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(menu_.window.Get(), window);
    ASSERT_NE(menu_.searchEdit, nullptr);
    // The same menu opens again.
    const uint32_t again = Search(POINT{120, 120}, {Opened(), Do([&] { Press(menu_.searchEdit, VK_RETURN); })});
    EXPECT_EQ(again, 1u);
}

}  // namespace
}  // namespace quorl::ui::menu_test
