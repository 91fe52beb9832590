// Finding a row by typing the start of its name, and the quick preview following the caret: the
// buffer's rules on plain name lists with the ticks handed in, the window's handler on a window
// state without a window, and the follow with a recording stand-in for the preview window.

#include "app/input/type_to_select.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/input/type_ahead_buffer.h"
#include "app/window/app_state.h"
#include "fs/dir_entry.h"
#include "tests/support/text.h"
#include "ui/quick_preview/quick_preview_surface.h"

namespace quorl {
namespace {

using test::Narrow;

// Runs Match over a list of names, the visible positions being the list's indexes.
int32_t MatchIn(TypeAheadBuffer& buffer, const std::vector<std::wstring>& names, wchar_t ch, uint64_t now,
                int32_t current) {
    return buffer.Match(ch, now, current, static_cast<int32_t>(names.size()),
                        [&names](int32_t position) -> std::wstring_view { return names[position]; });
}

TEST(TypeAheadBufferTest, SequencesOfKeysSelectTheExpectedRows) {
    const std::vector<std::wstring> names = {L"apple", L"Banana", L"berry", L"cherry", L"bob",
                                             L"red",   L"Rose",   L"remix", L"b"};
    struct Key {
        wchar_t ch;
        uint64_t at;
        // The caret handed in; -2 takes the position the previous key selected.
        int32_t caret;
        int32_t expected;
    };
    const struct {
        const char* what;
        std::vector<Key> keys;
    } cases[] = {
        {"the same letter cycles through every name with it and wraps",
         {{L'b', 5000, -1, 1}, {L'b', 5100, -2, 2}, {L'b', 5200, -2, 4}, {L'b', 5300, -2, 8}, {L'b', 5400, -2, 1}}},
        {"an upper-case letter finds lower-case names", {{L'B', 5000, 0, 1}, {L'B', 5100, -2, 2}}},
        {"r then e keeps the row that starts with both", {{L'r', 5000, 4, 5}, {L'e', 5100, -2, 5}}},
        {"r then e moves on when the r row does not go on with e", {{L'r', 5000, 5, 6}, {L'e', 5100, -2, 7}}},
        {"a pause of more than a second starts a new text", {{L'r', 5000, -1, 5}, {L'b', 6001, -2, 8}}},
        {"a pause of exactly a second still extends the text",
         {{L'b', 5000, -1, 1}, {L'e', 6000, -2, 2}}},
        {"a caret moved elsewhere starts a new text", {{L'b', 5000, -1, 1}, {L'r', 5100, 3, 5}}},
        {"no name starts with the text", {{L'z', 5000, 2, -1}}},
        {"the search starts after the caret and wraps to it", {{L'a', 5000, 0, 0}, {L'c', 5100, 3, 3}}},
        {"a control character never matches", {{L'\b', 5000, -1, -1}}},
        {"a caret past the rows searches from the top", {{L'b', 5000, 40, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TypeAheadBuffer buffer;
        int32_t previous = -1;
        for (size_t i = 0; i < c.keys.size(); ++i) {
            const Key& key = c.keys[i];
            const int32_t caret = key.caret == -2 ? previous : key.caret;
            const int32_t got = MatchIn(buffer, names, key.ch, key.at, caret);
            EXPECT_EQ(got, key.expected) << "key " << i;
            if (got >= 0) previous = got;
        }
    }
}

TEST(TypeAheadBufferTest, AFailedSearchKeepsTheTextOnlyWhileTheCaretStays) {
    const std::vector<std::wstring> names = {L"alpha", L"beta", L"bx"};
    TypeAheadBuffer buffer;
    ASSERT_EQ(MatchIn(buffer, names, L'b', 1000, -1), 1);
    // "bz" matches nothing: nothing moves and the text stays "bz".
    EXPECT_EQ(MatchIn(buffer, names, L'z', 1100, 1), -1);
    EXPECT_EQ(Narrow(buffer.text), "bz");
    EXPECT_EQ(buffer.last_match, 1);
    // Still on the matched row: the next letter extends "bz", which still matches nothing.
    EXPECT_EQ(MatchIn(buffer, names, L'x', 1200, 1), -1);
    EXPECT_EQ(Narrow(buffer.text), "bzx");
    // The caret moved away: a new text, and "b" after the caret finds the next name with b.
    EXPECT_EQ(MatchIn(buffer, names, L'b', 1300, 2), 1);
    EXPECT_EQ(Narrow(buffer.text), "b");
    // No rows at all: nothing is taken.
    TypeAheadBuffer empty;
    EXPECT_EQ(empty.Match(L'a', 1000, -1, 0, [](int32_t) { return std::wstring_view(); }), -1);
    EXPECT_TRUE(empty.text.empty());
}

class RecordingPreview final : public ui::QuickPreviewSurface {
public:
    bool IsOpen() const override { return open; }
    void Close() override { open = false; }
    bool Create(HWND, UINT, UINT, UINT) override { return true; }
    void Open(const ui::QuickPreviewItem& item, bool, ui::WindowEffect, bool, std::optional<POINT>) override {
        open = true;
        current = item;
    }
    void SetItem(const ui::QuickPreviewItem& item) override {
        current = item;
        shown.push_back(item.path);
    }
    const ui::QuickPreviewItem& CurrentItem() const override { return current; }
    void SetStarred(bool on) override { current.starred = on; }

    bool open = false;
    ui::QuickPreviewItem current;
    std::vector<std::wstring> shown;
};

fs::DirEntry File(const std::wstring& name) {
    fs::DirEntry entry;
    entry.name = name;
    entry.size = 10;
    entry.attributes = FILE_ATTRIBUTE_ARCHIVE;
    return entry;
}

// Holds Ctrl or Alt down in the thread's key state for as long as it lives.
class HeldKey {
public:
    explicit HeldKey(int key) : key_(key) { Set(0x80); }
    ~HeldKey() { Set(0); }
    HeldKey(const HeldKey&) = delete;
    HeldKey& operator=(const HeldKey&) = delete;

private:
    void Set(BYTE value) {
        std::array<BYTE, 256> keys{};
        GetKeyboardState(keys.data());
        keys[static_cast<size_t>(key_)] = value;
        SetKeyboardState(keys.data());
    }
    int key_;
};

class TypeToSelectTest : public ::testing::Test {
protected:
    void SetUp() override {
        state_.activePane = &pane_;
        state_.quickPreviewSurface = &preview_;
        pane_.path = L"C:\\Work";
        List({File(L"alpha.txt"), File(L"bar.txt"), File(L"beta.txt"), File(L"bin"), File(L"red.txt"),
              File(L"rope.txt"), File(L"rest.txt")});
    }

    void List(std::vector<fs::DirEntry> entries) {
        pane_.SetListing(std::make_shared<std::vector<fs::DirEntry>>(std::move(entries)));
    }

    std::vector<int32_t> Selected() const { return pane_.SelectedRows(); }

    AppState state_;
    app::Tab pane_;
    RecordingPreview preview_;
};

TEST_F(TypeToSelectTest, LettersSelectAndCycleTheRowsOfTheActivePane) {
    ASSERT_EQ(GetFocus(), state_.hwnd);
    const struct {
        wchar_t ch;
        int32_t row;
    } keys[] = {{L'b', 1}, {L'b', 2}, {L'b', 3}, {L'b', 1}};
    for (const auto& key : keys) {
        EXPECT_TRUE(TypeToSelect(state_, key.ch));
        EXPECT_EQ(pane_.caret, key.row);
        EXPECT_EQ(Selected(), std::vector<int32_t>{key.row});
    }
    pane_.SelectOnly(0);
    EXPECT_TRUE(TypeToSelect(state_, L'r'));
    EXPECT_EQ(pane_.caret, 4);
    EXPECT_TRUE(TypeToSelect(state_, L'e'));
    EXPECT_EQ(pane_.caret, 4);
    EXPECT_TRUE(TypeToSelect(state_, L's'));
    EXPECT_EQ(pane_.caret, 6);
    // Nothing starts with "resz": the character is taken and nothing moves.
    EXPECT_TRUE(TypeToSelect(state_, L'z'));
    EXPECT_EQ(pane_.caret, 6);
}

TEST_F(TypeToSelectTest, AFilterHidesRowsFromTheSearch) {
    pane_.filter_text = L"be";
    pane_.visible_rows_filter = pane_.filter_text;
    pane_.visible_rows = std::make_shared<std::vector<int32_t>>(std::vector<int32_t>{2});
    // bar.txt and bin are filtered out; b finds beta.txt and comes back to it.
    EXPECT_TRUE(TypeToSelect(state_, L'b'));
    EXPECT_EQ(pane_.caret, 2);
    EXPECT_TRUE(TypeToSelect(state_, L'b'));
    EXPECT_EQ(pane_.caret, 2);
}

TEST_F(TypeToSelectTest, AnotherFolderStartsANewText) {
    EXPECT_TRUE(TypeToSelect(state_, L'r'));
    EXPECT_EQ(pane_.caret, 4);
    pane_.path = L"C:\\Other";
    List({File(L"ex1"), File(L"a"), File(L"b"), File(L"c"), File(L"rex"), File(L"eve")});
    pane_.SelectOnly(4);
    // The caret stands where the last match was, within the second: in the same folder "re" would
    // keep rex; in the new folder "e" alone moves on to eve.
    EXPECT_TRUE(TypeToSelect(state_, L'e'));
    EXPECT_EQ(pane_.caret, 5);
}

TEST_F(TypeToSelectTest, CharactersThatAreNotTypedNamesAreLeftAlone) {
    pane_.SelectOnly(0);
    const struct {
        const char* what;
        wchar_t ch;
        int held;
    } cases[] = {
        {"space", L' ', 0},
        {"a control character (Ctrl+B)", wchar_t{2}, 0},
        {"a letter with Ctrl down", L'b', VK_CONTROL},
        {"a letter with Alt down", L'b', VK_MENU},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<HeldKey> held;
        if (c.held != 0) held.emplace(c.held);
        EXPECT_FALSE(TypeToSelect(state_, c.ch));
        EXPECT_EQ(pane_.caret, 0);
        EXPECT_EQ(Selected(), std::vector<int32_t>{0});
    }
    // The same letter without a modifier is taken, so the cases above were refused for their reason.
    EXPECT_TRUE(TypeToSelect(state_, L'b'));
    EXPECT_EQ(pane_.caret, 1);
}

TEST_F(TypeToSelectTest, PanesWithoutNamesToSearchAndOpenEditsRefuse) {
    const struct {
        const char* what;
        void (*arrange)(AppState&, app::Tab&);
    } cases[] = {
        {"a loading pane", [](AppState&, app::Tab& pane) { pane.loading = true; }},
        {"a pane without a listing", [](AppState&, app::Tab& pane) { pane.SetListing(nullptr); }},
        {"an open rename", [](AppState& state, app::Tab&) { state.rename.row = 2; }},
        {"an open filter edit", [](AppState& state, app::Tab&) { state.filterEdit.open = true; }},
        {"an open tag rename", [](AppState& state, app::Tab&) { state.tagRename.tagId = L"t1"; }},
        {"no active pane", [](AppState& state, app::Tab&) { state.activePane = nullptr; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        pane_.loading = false;
        state_.rename.row = -1;
        state_.filterEdit.open = false;
        state_.tagRename.tagId.clear();
        pane_.SelectOnly(0);
        c.arrange(state_, pane_);
        const int32_t before = pane_.caret;
        EXPECT_FALSE(TypeToSelect(state_, L'b'));
        EXPECT_EQ(pane_.caret, before);
    }
}

TEST_F(TypeToSelectTest, PreviewFollowsTheCaretOnlyOnceItRests) {
    preview_.open = true;
    preview_.current.path = L"C:\\Work\\alpha.txt";
    pane_.SelectOnly(0);
    uint64_t now = 10000;
    FollowSelectionInQuickPreview(state_, now);
    // Holding the down arrow: a move every 30 ms, never resting 120 ms.
    for (int32_t row = 1; row <= 4; ++row) {
        pane_.SelectOnly(row);
        now += 30;
        FollowSelectionInQuickPreview(state_, now);
        now += 60;
        FollowSelectionInQuickPreview(state_, now);
    }
    EXPECT_TRUE(preview_.shown.empty());
    // The caret stops on red.txt: 119 ms later nothing yet, at 120 ms the preview switches once.
    const uint64_t stopped = now - 60;
    FollowSelectionInQuickPreview(state_, stopped + 119);
    EXPECT_TRUE(preview_.shown.empty());
    FollowSelectionInQuickPreview(state_, stopped + 120);
    ASSERT_EQ(preview_.shown.size(), 1u);
    EXPECT_EQ(Narrow(preview_.shown[0]), "C:\\Work\\red.txt");
    FollowSelectionInQuickPreview(state_, stopped + 500);
    EXPECT_EQ(preview_.shown.size(), 1u);

    // A row whose item is already shown causes no reload.
    pane_.SelectOnly(5);
    FollowSelectionInQuickPreview(state_, 20000);
    pane_.SelectOnly(4);
    FollowSelectionInQuickPreview(state_, 20010);
    FollowSelectionInQuickPreview(state_, 20200);
    EXPECT_EQ(preview_.shown.size(), 1u);

    // A re-selection after a deletion waits, and so does a loading pane.
    pane_.SelectOnly(6);
    state_.quickPreviewRow = 3;
    FollowSelectionInQuickPreview(state_, 30000);
    FollowSelectionInQuickPreview(state_, 30200);
    state_.quickPreviewRow = -1;
    pane_.loading = true;
    FollowSelectionInQuickPreview(state_, 30400);
    EXPECT_EQ(preview_.shown.size(), 1u);
    pane_.loading = false;
    FollowSelectionInQuickPreview(state_, 30600);
    FollowSelectionInQuickPreview(state_, 30720);
    ASSERT_EQ(preview_.shown.size(), 2u);
    EXPECT_EQ(Narrow(preview_.shown[1]), "C:\\Work\\rest.txt");

    // A closed preview forgets what it was to follow.
    preview_.open = false;
    pane_.SelectOnly(1);
    FollowSelectionInQuickPreview(state_, 40000);
    EXPECT_TRUE(state_.quickPreviewFollowPath.empty());
    EXPECT_EQ(state_.quickPreviewFollowDeadline, 0u);
    EXPECT_EQ(preview_.shown.size(), 2u);
}

}  // namespace
}  // namespace quorl
