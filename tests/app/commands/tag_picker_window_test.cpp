// The tag picker of a shown main window over three files of the test's: "Tags..." (command 63)
// with the popup menu's test hook in place of the menu's window, which types a new name and ends
// with Enter; the tag is made in the next palette colour, all three files carry it, and the picker
// opens again with the tag checked.

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/commands/command_availability.h"
#include "app/commands/menu_commands.h"
#include "app/commands/tag_palette.h"
#include "app/commands/tag_picker.h"
#include "app/input/click_actions.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/places/places_catalog.h"
#include "app/window/app_state.h"
#include "tests/app/pane_test_support.h"
#include "tests/app/shown_window.h"
#include "tests/support/message_pump.h"
#include "tests/support/render_harness.h"
#include "tests/support/temp_dir.h"
#include "ui/popups/fluent_menu.h"
#include "ui/view_model/builder/window_view_model_builder.h"
#include "ui/view_model/hit_result.h"
#include "ui/view_model/window_ops/pane_paths.h"

namespace quorl {
namespace {

// Each test starts with a shown main window whose active pane lists a folder of exactly three
// files. A failed ASSERT in SetUp skips the test body but not TearDown, which is why TearDown
// checks the state and the window before it uses them.
class TagPickerWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::UseTestStrings();
        com_ = std::make_unique<test::ComApartment>();
        state_ = test::MakeTestWindowState();
        window_ = test::CreateTestMainWindow(*state_, 20, 20, 1000, 680);
        ASSERT_NE(window_, nullptr);
        ShowWindow(window_, SW_SHOWNORMAL);
        UpdateWindow(window_);
        test::PumpWindowMessages();
        state_->settings.save_blocked = true;
        // The reset takes no window state, so what it clears lives outside state_ and could pass
        // from one test to the next; it runs here and again in TearDown.
        ResetTagPaletteForTesting();
        folder_ = std::make_unique<test::TempDir>();
        for (const wchar_t* name : {L"a.txt", L"b.txt", L"c.txt"}) test::WriteBytes(folder_->Child(name), "x");
        NavigateTo(*state_, folder_->Path());
        // The listing arrives through the message loop, so the test pumps until it is there.
        // Comparing listing_path with path keeps the listing of the folder shown before from
        // counting as the new one.
        ASSERT_TRUE(test::PumpMessagesUntil(
            [this] {
                const app::Tab* pane = state_->activePane;
                return pane != nullptr && !pane->loading && pane->listing && pane->listing_path == pane->path;
            },
            20000))
            << "the listing arrives";
        ASSERT_EQ(state_->activePane->RowCountClamped(), 3);
    }

    void TearDown() override {
        // The hooks capture locals of the test body by reference, and those are gone by now, so
        // the hook goes first, before messages are pumped again.
        ui::SetFluentMenuPopupHookForTesting({});
        ResetTagPaletteForTesting();
        // The pane leaves the temporary folder before folder_ is released below.
        if (state_ != nullptr) NavigateTo(*state_, L"quorl:recent");
        test::PumpWindowMessages();
        if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
        test::PumpWindowMessages();
        // The window was created over *state_, so the state goes only after the window is
        // destroyed. COM was set up first and is released last.
        state_.reset();
        folder_.reset();
        com_.reset();
    }

    std::unique_ptr<test::ComApartment> com_;
    std::unique_ptr<AppState> state_;
    HWND window_ = nullptr;
    std::unique_ptr<test::TempDir> folder_;
};

TEST_F(TagPickerWindowTest, TagsCommandCreatesTheTypedTagOnTheSelectionAndReopensWithItChecked) {
    ASSERT_TRUE(MenuCommandAvailable(63)) << "\"Tags...\" is offered";
    app::Tab& pane = *state_->activePane;
    pane.SetSelectedRows({0, 1, 2});
    const std::vector<std::wstring> paths = SelectedPaths(pane);
    ASSERT_EQ(paths.size(), 3u);
    ASSERT_EQ(state_->places.FindTag(L"Work"), nullptr);
    // FindTag looks for "Work"; this loop also rules out other spellings such as "WORK", so that
    // the count of tags can grow by one only through a new tag.
    for (const app::TagEntry& tag : state_->places.tags) ASSERT_NE(app::FoldAsciiCase(tag.name), L"work");
    // The count is taken before the command because it also picks the expected colour: with 2 tags
    // and at least 3 colours that is palette[2], and past the end the remainder wraps to the
    // start.
    const size_t before = state_->places.tags.size();
    const std::vector<uint32_t> palette = TagPalette(*state_);

    int shown = 0;
    bool reopenedChecked = false;
    std::wstring cue;
    ui::SetFluentMenuPopupHookForTesting([&](ui::FluentMenu& menu, POINT, const std::vector<ui::FluentMenuItem>& entries) {
        ++shown;
        if (shown == 1) {
            cue = menu.Placeholder();
            // The provider runs on the typed text before the outcome is set, the order in which
            // typing and then Enter would come. Returning 0 picks no entry, so the name reaches
            // the command through the search outcome alone.
            menu.Provider()(L"Work");
            menu.SetSearchOutcomeForTesting(L"Work", true);
            return 0u;
        }
        for (const ui::FluentMenuItem& item : entries) {
            // A tag on only part of the selection must not pass, hence the test of partial. If no
            // entry is called "Work", the flag stays false and the test fails as well.
            if (item.label == L"Work") reopenedChecked = item.isChecked && !item.partial;
        }
        return 0u;
    });
    DispatchMenuCommand(*state_, 63);
    test::PumpWindowMessages();

    EXPECT_EQ(shown, 2) << "the picker opened again after the new tag";
    EXPECT_EQ(cue, L"Search or create a tag\u2026");
    ASSERT_EQ(state_->places.tags.size(), before + 1);
    const app::TagEntry& work = state_->places.tags.back();
    EXPECT_EQ(work.name, L"Work");
    EXPECT_EQ(work.rgb, palette[before % palette.size()]) << "the next palette colour";
    // 2 is the answer for full coverage and not a number of files, as three paths are passed in.
    EXPECT_EQ(state_->places.TagCoverage(work.id, paths), 2) << "all three carry it";
    EXPECT_TRUE(reopenedChecked) << "the picker shows Work checked";
}

// The "+" of the sidebar's Tags header (a section button of kind 1) opens the creation popup at the
// click; a typed name ended with Enter makes the tag in the popup's first colour.
TEST_F(TagPickerWindowTest, TheTagsHeaderButtonOpensTheCreationPopupAndMakesTheTypedTag) {
    ASSERT_TRUE(CommandAvailable(CommandKind::CreateTag));
    const size_t before = state_->places.tags.size();
    const std::vector<uint32_t> palette = TagPalette(*state_);
    std::vector<uint32_t> ids;
    std::wstring cue;
    ui::SetFluentMenuPopupHookForTesting([&](ui::FluentMenu& menu, POINT, const std::vector<ui::FluentMenuItem>& entries) {
        cue = menu.Placeholder();
        for (const ui::FluentMenuItem& item : entries) ids.push_back(item.id);
        menu.SetSearchOutcomeForTesting(L"Travel", true);
        return 0u;
    });
    // The hit is built by hand, so the test does not depend on where the layout puts the button.
    ui::HitResult hit;
    hit.element = ui::ElementId::SidebarSectionButton;
    hit.flags = 1;
    const ui::WindowViewModel vm = BuildWindowViewModel(*state_, false);
    EXPECT_TRUE(HandleElementPress(*state_, window_, vm, hit, 120, 300));
    test::PumpWindowMessages();

    EXPECT_EQ(cue, L"New tag\u2026");
    // Comparing whole vectors checks the order of the entries and that there are no others.
    EXPECT_EQ(ids, (std::vector<uint32_t>{30050, 29999, 30051})) << "the colour row, the name, a custom colour";
    ASSERT_EQ(state_->places.tags.size(), before + 1);
    EXPECT_EQ(state_->places.tags.back().name, L"Travel");
    // Unlike the picker's new tag, this one takes palette[0] however many tags exist already.
    EXPECT_EQ(state_->places.tags.back().rgb, palette[0]);
}

}  // namespace
}  // namespace quorl
