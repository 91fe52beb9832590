// The tag picker, the tag-creation popup, the sidebar tag menu, the badge editor and the place menu
// on a window state without a window: the popup menu's test hook stands in for the menu's window
// (and "types" through the menu's provider), the tag commands' question and colour-picker seams
// for their dialogs. What each choice did is read back from the catalog and the settings.

#include <windows.h>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/badge_editor.h"
#include "app/commands/place_menu.h"
#include "app/commands/tag_dialogs.h"
#include "app/commands/tag_menu.h"
#include "app/commands/tag_palette.h"
#include "app/commands/tag_picker.h"
#include "app/places/places_catalog.h"
#include "app/places/window_ops/sidebar_menus.h"
#include "app/places/window_ops/tag_ads.h"
#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "common/owned_payload.h"
#include "tests/app/pane_test_support.h"
#include "ui/popups/fluent_menu.h"

namespace quorl {
namespace {

using Step = std::function<uint32_t(ui::FluentMenu&, const std::vector<ui::FluentMenuItem>&)>;

// The pointer goes into the caller's vector, so it lives only as long as that vector. Null means
// no entry has the id, which tests use to prove that something is not offered. If an id occurs
// twice, the first entry wins.
const ui::FluentMenuItem* ItemWithId(const std::vector<ui::FluentMenuItem>& items, uint32_t id) {
    for (const ui::FluentMenuItem& item : items) {
        if (item.id == id) return &item;
    }
    return nullptr;
}

// Keeps the menu's order, so a comparison with a literal list checks which entries there are and
// also where they stand.
std::vector<uint32_t> Ids(const std::vector<ui::FluentMenuItem>& items) {
    std::vector<uint32_t> ids;
    for (const ui::FluentMenuItem& item : items) ids.push_back(item.id);
    return ids;
}

// Each test queues steps, calls the real command, then reads the state. A popup consumes one step,
// and the value the step returns is the entry id the command sees as chosen. A command that shows
// two menus in a row therefore needs two steps, queued in that order.
class TagCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::UseTestStrings();
        state_ = std::make_unique<AppState>();
        state_->testInstance = true;
        state_->settings.save_blocked = true;
        state_->contextMenuConfig.persist = false;
        state_->settings.custom_tag_colors.clear();
        // The palette outlives a single test, so it is reset whenever custom_tag_colors is changed
        // directly, here and again in TearDown. Otherwise a test could see the colours of the one
        // before it.
        ResetTagPaletteForTesting();
        ui::SetFluentMenuPopupHookForTesting(
            [this](ui::FluentMenu& menu, POINT, const std::vector<ui::FluentMenuItem>& entries) -> uint32_t {
                ++shown_;
                // A copy, because the entries belong to the command and tests look at them after
                // it has returned.
                shownEntries_.push_back(entries);
                // With no step left the answer is 0, no entry chosen. A test that only wants to
                // look at a menu can thus queue nothing.
                if (steps_.empty()) return 0;
                // Moved out and popped before it runs, so the queue is already consistent if the
                // step shows another menu or queues a further step.
                Step step = std::move(steps_.front());
                steps_.pop_front();
                return step(menu, entries);
            });
        SetTagQuestionForTesting([this](AppState&, const ui::ConfirmDialogSpec& spec) {
            // Recorded before the answer, so declined questions count too. confirm_ is read at
            // each call, which lets a test change its mind between two questions.
            questions_.push_back(spec);
            return confirm_;
        });
        SetTagColourPickForTesting([this](AppState&, POINT, uint32_t, uint32_t* chosen) {
            // Zero plays the cancelled dialog: the function returns false and leaves *chosen
            // untouched. Black therefore cannot be picked through this seam.
            if (picked_ == 0) return false;
            *chosen = picked_;
            return true;
        });
    }

    // The three seams are global and their lambdas capture this. They must be emptied before the
    // fixture goes away, or a later menu would call into a destroyed object.
    void TearDown() override {
        ui::SetFluentMenuPopupHookForTesting({});
        SetTagQuestionForTesting({});
        SetTagColourPickForTesting({});
        ResetTagPaletteForTesting();
    }

    // Returns the tag's id, which names the tag itself. Menus and PathHasTag work with its index,
    // which callers look up through TagIndex when they need it. With no paths the tag is only
    // created.
    std::wstring AddTag(const std::wstring& name, uint32_t rgb, const std::vector<std::wstring>& paths) {
        const std::wstring id = state_->places.CreateTag(name, rgb);
        if (!paths.empty()) state_->places.ApplyTagById(id, paths, true, nullptr);
        return id;
    }

    // One flag per path, in the order of the paths: with the tag on the first of three files the
    // result is {true, false, false}.
    std::vector<bool> Carried(const std::wstring& id, const std::vector<std::wstring>& paths) const {
        std::vector<bool> carried;
        const int32_t index = state_->places.TagIndex(id);
        for (const std::wstring& path : paths) carried.push_back(state_->places.PathHasTag(path, index));
        return carried;
    }

    std::unique_ptr<AppState> state_;
    std::deque<Step> steps_;
    // One element per popup in the order shown, so back() is the latest menu. A reference to an
    // element may dangle once another menu is shown, because the outer vector can grow.
    std::vector<std::vector<ui::FluentMenuItem>> shownEntries_;
    std::vector<ui::ConfirmDialogSpec> questions_;
    // The answer to the next question: true lets the deletion go ahead, false declines it.
    bool confirm_ = true;
    // The colour the picker seam hands back; 0 means cancelled.
    uint32_t picked_ = 0;
    int shown_ = 0;
    // Paths on a volume the test never writes to: tag streams only go to the worker pool, which
    // does not run here.
    const std::vector<std::wstring> files_{L"C:\\tagtest\\a.txt", L"C:\\tagtest\\b.txt", L"C:\\tagtest\\c.txt"};
};

TEST_F(TagCommandsTest, ChoosingAPartlyAppliedTagPutsItOnAllAndChoosingItAgainTakesItOff) {
    const std::wstring work = AddTag(L"Work", 0x3B82F6, {files_[0]});
    // A picker entry's id is the base plus the tag's index. It stays right through all three
    // popups because no tag is added or removed meanwhile.
    const uint32_t workId = kTagPickerFirstTag + static_cast<uint32_t>(state_->places.TagIndex(work));
    struct Seen {
        bool checked;
        bool partial;
        std::vector<bool> carried;
    };
    std::vector<Seen> seen;
    // Runs while a popup is being shown, so it captures the entries together with the catalog as
    // the previous choice left it. A missing entry is recorded as neither checked nor partial.
    auto record = [&](const std::vector<ui::FluentMenuItem>& entries) {
        const ui::FluentMenuItem* item = ItemWithId(entries, workId);
        seen.push_back(Seen{item != nullptr && item->isChecked, item != nullptr && item->partial, Carried(work, files_)});
    };
    // The same id is returned twice: the first choice turns partly applied into applied to all,
    // the second turns applied to all into none.
    for (int i = 0; i < 2; ++i) {
        steps_.push_back([&, workId](ui::FluentMenu&, const std::vector<ui::FluentMenuItem>& entries) {
            record(entries);
            return workId;
        });
    }
    // The last step only observes the effect of the second choice, and its 0 chooses nothing,
    // which ends the picker.
    steps_.push_back([&](ui::FluentMenu&, const std::vector<ui::FluentMenuItem>& entries) {
        record(entries);
        return 0u;
    });
    ShowTagPicker(*state_, POINT{10, 10}, files_);
    // Must be an ASSERT, since the loop below indexes seen[0] to seen[2].
    ASSERT_EQ(seen.size(), 3u) << "the picker reopens after each choice";
    const struct {
        bool checked;
        bool partial;
        std::vector<bool> carried;
        const char* what;
    } expected[] = {
        {false, true, {true, false, false}, "one of three carries it: partly applied"},
        {true, false, {true, true, true}, "chosen: all three carry it, checked"},
        {false, false, {false, false, false}, "chosen again: none carries it"},
    };
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(seen[i].checked, expected[i].checked) << expected[i].what;
        EXPECT_EQ(seen[i].partial, expected[i].partial) << expected[i].what;
        EXPECT_EQ(seen[i].carried, expected[i].carried) << expected[i].what;
    }
    // The popup menu belongs to the window state and is reused, so the picker has to put the
    // general cue text back after showing its own.
    EXPECT_EQ(state_->popupMenu->Placeholder(), ui::LocalizedString(1476)) << "the cue text is given back";
}

TEST_F(TagCommandsTest, TypedNamesApplyTheTagOfThatNameOrCreateOneInTheNextPaletteColour) {
    const std::wstring work = AddTag(L"Work", 0x3B82F6, {});
    const size_t before = state_->places.tags.size();
    std::wstring cue;
    steps_.push_back([&](ui::FluentMenu& menu, const std::vector<ui::FluentMenuItem>&) {
        cue = menu.Placeholder();
        // Sets what the command reads once the popup has closed: the typed text, and true for
        // Enter. The step returns 0 because no entry was clicked, so the text alone must lead to
        // the tag Work, despite the small w.
        menu.SetSearchOutcomeForTesting(L"work", true);
        return 0u;
    });
    std::vector<ui::FluentMenuItem> typed;
    steps_.push_back([&](ui::FluentMenu& menu, const std::vector<ui::FluentMenuItem>&) {
        // Calls the provider as typing would and keeps the rows it gives for that text. The
        // outcome is then set separately, because the provider call does not record what was
        // typed.
        typed = menu.Provider()(L"Home");
        menu.SetSearchOutcomeForTesting(L"Home", false);
        return kTagCreateItem;
    });
    ShowTagPicker(*state_, POINT{10, 10}, files_);
    EXPECT_EQ(cue, ui::LocalizedString(1503));
    EXPECT_EQ(Carried(work, files_), (std::vector<bool>{true, true, true})) << "work + Enter applies Work";
    // Work was there already, so before is 1 and the total must be 2. A third tag would mean that
    // "work" had created one instead of matching.
    ASSERT_EQ(state_->places.tags.size(), before + 1) << "only Home was made";
    ASSERT_FALSE(typed.empty());
    EXPECT_EQ(typed.back().id, kTagCreateItem);
    EXPECT_EQ(typed.back().label, L"Create tag \u201CHome\u201D");
    const app::TagEntry& home = state_->places.tags.back();
    EXPECT_EQ(home.name, L"Home");
    const std::vector<uint32_t>& palette = TagPalette(*state_);
    // The position in the rotation is the number of tags before the creation, wrapped at the
    // palette's size: with one tag present, Home gets palette[1].
    EXPECT_EQ(home.rgb, palette[before % palette.size()]) << "the next colour in rotation";
    EXPECT_EQ(Carried(home.id, files_), (std::vector<bool>{true, true, true}));
}

TEST_F(TagCommandsTest, PickerItemsFilterWithoutLetterCaseAndOfferCreatingOnlyForANewName) {
    AddTag(L"Work", 0x3B82F6, {});
    AddTag(L"Homework", 0x22C55E, {});
    const struct {
        const wchar_t* filter;
        std::vector<std::wstring> labels;
    } cases[] = {
        {L"", {L"Work", L"Homework"}},
        {L"WORK", {L"Work", L"Homework"}},
        {L"hom", {L"Homework", L"Create tag \u201Chom\u201D"}},
        {L"50%s", {L"Create tag \u201C50%s\u201D"}},
    };
    // The filter matches anywhere in a name, so WORK finds Homework as well as Work. The create
    // entry depends on an exact name apart from case: WORK has one and gets no entry, while hom
    // only matches part of Homework and does. The text 50%s must come through unformatted.
    for (const auto& c : cases) {
        const std::vector<ui::FluentMenuItem> items = BuildTagPickerItems(*state_, files_, c.filter);
        std::vector<std::wstring> labels;
        for (const ui::FluentMenuItem& item : items) labels.push_back(item.label);
        EXPECT_EQ(labels, c.labels) << std::string(c.filter, c.filter + wcslen(c.filter));
    }
    const std::vector<ui::FluentMenuItem> hom = BuildTagPickerItems(*state_, files_, L"hom");
    // hom[0] is Homework, the last tag row before the create entry, so it is the row that carries
    // the separator.
    EXPECT_TRUE(hom[0].separatorAfter) << "the create entry stands apart";
    EXPECT_TRUE(hom[0].swatch);
}

TEST_F(TagCommandsTest, ACustomColourIsAddedOnceAndListedInTheSidebarMenuAsItsHexText) {
    picked_ = 0x123456;
    // Both rounds pick the same colour. In each, the first popup chooses the custom colour, the
    // seam answers with picked_, and the popup opens again for the name.
    for (const wchar_t* name : {L"Proj", L"Proj2"}) {
        steps_.push_back([](ui::FluentMenu&, const std::vector<ui::FluentMenuItem>&) { return kTagCustomColour; });
        steps_.push_back([name](ui::FluentMenu& menu, const std::vector<ui::FluentMenuItem>& entries) {
            menu.SetSearchOutcomeForTesting(name, false);
            // The custom colour is the current one now and appears in the colour row.
            const ui::FluentMenuItem* row = ItemWithId(entries, kTagColourRow);
            // Creates the tag only if the colour row is there with buttons. Otherwise it returns
            // 0, no tag is made, and the count after the loop fails.
            return row != nullptr && !row->buttons.empty() ? kTagCreateItem : 0u;
        });
        ShowCreateTagPicker(*state_, POINT{10, 10});
    }
    ASSERT_EQ(state_->places.tags.size(), 2u);
    EXPECT_EQ(state_->places.tags[0].name, L"Proj");
    EXPECT_EQ(state_->places.tags[0].rgb, 0x123456u);
    EXPECT_EQ(state_->places.tags[1].rgb, 0x123456u);
    EXPECT_EQ(state_->settings.custom_tag_colors, std::vector<uint32_t>{0x123456}) << "added once";
    ASSERT_EQ(TagPalette(*state_).size(), kBuiltInTagColours + 1);

    // No step is queued, so the menu is shown, recorded and closed without a choice.
    ShowTagSidebarMenu(*state_, state_->places.tags[0].id, POINT{10, 10});
    const std::vector<ui::FluentMenuItem>& menu = shownEntries_.back();
    const std::vector<std::wstring> names{L"Red", L"Orange", L"Yellow", L"Green", L"Blue", L"Purple", L"Gray"};
    // A swatch's id is the base plus its palette position. The built-in colours come first at 0 to
    // 6, and custom ones follow from 7.
    for (size_t i = 0; i < names.size(); ++i) {
        const ui::FluentMenuItem* item = ItemWithId(menu, kTagMenuColourBase + static_cast<uint32_t>(i));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->label, names[i]);
        EXPECT_FALSE(item->isChecked);
    }
    const ui::FluentMenuItem* custom = ItemWithId(menu, kTagMenuColourBase + 7);
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->label, L"#123456");
    EXPECT_TRUE(custom->isChecked) << "the tag's own colour";
    EXPECT_TRUE(custom->separatorAfter);
    EXPECT_EQ(Ids(menu).front(), kTagMenuRename);
    EXPECT_EQ(Ids(menu).back(), kTagMenuDelete);
}

TEST_F(TagCommandsTest, TheTwentyFifthCustomColourDropsTheOldestSoMenuIdsStayInTheirRanges) {
    // Fills the list to its limit directly, past AddCustomTagColor, so the palette has to be reset
    // before it is read. The colours differ by one, which shows afterwards which of them was
    // dropped.
    for (uint32_t i = 0; i < kMaxCustomTagColours; ++i) state_->settings.custom_tag_colors.push_back(0x010100 + i);
    ResetTagPaletteForTesting();
    ASSERT_EQ(TagPalette(*state_).size(), kBuiltInTagColours + kMaxCustomTagColours);
    AddCustomTagColor(*state_, 0xABCDEF);
    const std::vector<uint32_t>& palette = TagPalette(*state_);
    ASSERT_EQ(palette.size(), kBuiltInTagColours + kMaxCustomTagColours);
    // Custom colours start right after the built-in ones. 0x010100 was first in and is gone, so
    // 0x010101 now heads them and the new colour is last.
    EXPECT_EQ(palette[kBuiltInTagColours], 0x010101u) << "the oldest went";
    EXPECT_EQ(palette.back(), 0xABCDEFu);
    ASSERT_EQ(state_->settings.custom_tag_colors.size(), kMaxCustomTagColours);
    EXPECT_EQ(state_->settings.custom_tag_colors.front(), 0x010101u);
    EXPECT_EQ(state_->settings.custom_tag_colors.back(), 0xABCDEFu);
    // The last swatch has the id base + size - 1. With a full palette even base + size must stay
    // below the next command's id, or a colour click could be taken for that command.
    EXPECT_LT(kBadgeColourBase + palette.size(), kPlaceMenuEditBadge) << "badge swatches end before Edit badge";
    EXPECT_LT(kTagMenuColourBase + palette.size(), kTagMenuDelete) << "sidebar swatches end before Delete tag";
    AddCustomTagColor(*state_, 0xEF4444);
    EXPECT_EQ(TagPalette(*state_).size(), kBuiltInTagColours + kMaxCustomTagColours) << "a built-in colour is not added";
}

TEST_F(TagCommandsTest, DeletingATagOfTwelveFilesAsksWithTheCountAndItsTabShowsTagDeleted) {
    std::vector<std::wstring> twelve;
    for (int i = 0; i < 12; ++i) twelve.push_back(L"C:\\tagtest\\f" + std::to_wstring(i) + L".txt");
    const std::wstring id = AddTag(L"Work", 0x3B82F6, twelve);
    auto tab = std::make_unique<app::LayoutTab>();
    tab->panes.push_back(std::make_unique<app::Pane>());
    // The pane is owned through a unique_ptr, so this reference stays valid when the tab is moved
    // into the state and can be read after the deletion.
    app::Pane& pane = *tab->panes.back();
    // Names the tag by index rather than id. The tab must still be recognised as showing this tag
    // although the index stops being valid with the deletion.
    pane.path = L"quorl:tag:" + std::to_wstring(state_->places.TagIndex(id));
    state_->tabs.tabs.push_back(std::move(tab));

    confirm_ = false;
    steps_.push_back([](ui::FluentMenu&, const std::vector<ui::FluentMenuItem>&) { return kTagMenuDelete; });
    ShowTagSidebarMenu(*state_, id, POINT{10, 10});
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_EQ(questions_[0].message,
              L"\u201CWork\u201D is used by 12 items.\nDeleting it will remove these associations.");
    EXPECT_EQ(questions_[0].title, L"Delete tag");
    EXPECT_TRUE(questions_[0].destructive);
    EXPECT_NE(state_->places.FindTag(id), nullptr) << "declined: the tag stays";

    confirm_ = true;
    steps_.push_back([](ui::FluentMenu&, const std::vector<ui::FluentMenuItem>&) { return kTagMenuDelete; });
    ShowTagSidebarMenu(*state_, id, POINT{10, 10});
    EXPECT_EQ(state_->places.FindTag(id), nullptr);
    EXPECT_EQ(pane.title_override, L"Tag deleted") << "the tab named by the tag's index reloaded";
    // The deleted tag was the only one, at index 0; its association with the file must be gone
    // too.
    EXPECT_FALSE(state_->places.PathHasTag(twelve[0], 0));

    const std::wstring unused = AddTag(L"Spare", 0x22C55E, {});
    steps_.push_back([](ui::FluentMenu&, const std::vector<ui::FluentMenuItem>&) { return kTagMenuDelete; });
    ShowTagSidebarMenu(*state_, unused, POINT{10, 10});
    ASSERT_EQ(questions_.size(), 3u);
    // A tag without files gets the short question without a count. Index 2 is right because the
    // declined and the accepted deletion each asked once before.
    EXPECT_EQ(questions_[2].message, L"Delete tag \u201CSpare\u201D?");
    EXPECT_FALSE(DeleteTag(*state_, L"no-such-tag"));
}

TEST_F(TagCommandsTest, TheSidebarTagMenuRenamesAndRecolours) {
    const std::wstring id = AddTag(L"Work", 0x3B82F6, {files_[0]});
    AddTag(L"Home", 0x22C55E, {});
    std::vector<ui::FluentMenuItem> typed;
    std::wstring cue;
    steps_.push_back([](ui::FluentMenu&, const std::vector<ui::FluentMenuItem>&) { return kTagMenuRename; });
    // The second popup is the rename menu. It opens with its entry disabled, and the provider then
    // returns a single entry naming the typed text. Enter with that text renames without a click
    // on the entry.
    steps_.push_back([&](ui::FluentMenu& menu, const std::vector<ui::FluentMenuItem>& entries) {
        cue = menu.Placeholder();
        EXPECT_FALSE(entries.at(0).enabled) << "nothing typed yet";
        typed = menu.Provider()(L"Jobs");
        menu.SetSearchOutcomeForTesting(L"Jobs", true);
        return 0u;
    });
    ShowTagSidebarMenu(*state_, id, POINT{10, 10});
    EXPECT_EQ(cue, L"Work") << "the cue text is the tag's name";
    ASSERT_EQ(typed.size(), 1u);
    EXPECT_EQ(typed[0].label, L"Rename to \u201CJobs\u201D");
    EXPECT_EQ(state_->places.FindTag(id)->name, L"Jobs");

    steps_.push_back([](ui::FluentMenu&, const std::vector<ui::FluentMenuItem>&) { return kTagMenuRename; });
    steps_.push_back([](ui::FluentMenu& menu, const std::vector<ui::FluentMenuItem>&) {
        // Differs from the other tag Home only in case, and arrives through a click on the entry
        // instead of Enter. The refusal leaves the earlier new name, Jobs, in place.
        menu.SetSearchOutcomeForTesting(L"home", false);
        return kTagMenuRenameTo;
    });
    ShowTagSidebarMenu(*state_, id, POINT{10, 10});
    EXPECT_EQ(state_->places.FindTag(id)->name, L"Jobs") << "another tag's name is refused";

    // Position 5 is the sixth built-in colour, Purple.
    steps_.push_back([](ui::FluentMenu&, const std::vector<ui::FluentMenuItem>&) { return kTagMenuColourBase + 5; });
    ShowTagSidebarMenu(*state_, id, POINT{10, 10});
    EXPECT_EQ(state_->places.FindTag(id)->rgb, 0xA855F7u);
}

TEST_F(TagCommandsTest, TheBadgeEditorKeepsTwelveOfTwentyTypedCharacters) {
    state_->places.ToggleStarred(L"C:\\tagtest\\folder", 2);
    std::wstring cue;
    steps_.push_back([&](ui::FluentMenu& menu, const std::vector<ui::FluentMenuItem>&) {
        cue = menu.Placeholder();
        // Only the provider is called and no search outcome is set, so the typing itself must
        // reach the badge, even though the menu then closes with 0. Of the twenty letters A to T,
        // the first twelve, A to L, are kept.
        menu.Provider()(L"ABCDEFGHIJKLMNOPQRST");
        return 0u;
    });
    ShowStarredBadgeEditor(*state_, L"C:\\tagtest\\folder", POINT{10, 10});
    EXPECT_EQ(cue, ui::LocalizedString(1521));
    const app::StarredItem* item = state_->places.FindStarredItem(L"C:\\tagtest\\folder");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->badge_text, L"ABCDEFGHIJKL");

    // Nothing is typed this time. Choosing a swatch must change the colour alone and not clear the
    // text stored by the first edit.
    steps_.push_back([](ui::FluentMenu&, const std::vector<ui::FluentMenuItem>&) { return kBadgeColourBase + 3; });
    ShowStarredBadgeEditor(*state_, L"C:\\tagtest\\folder", POINT{10, 10});
    item = state_->places.FindStarredItem(L"C:\\tagtest\\folder");
    EXPECT_EQ(item->badge_colour, 0x22C55Eu);
    EXPECT_EQ(item->badge_text, L"ABCDEFGHIJKL") << "the text it started with";

    // The hook counts each popup, so an unchanged count proves that no menu was opened.
    const int before = shown_;
    ShowStarredBadgeEditor(*state_, L"C:\\tagtest\\neither", POINT{10, 10});
    EXPECT_EQ(shown_, before) << "no editor for a path that is no starred item and no place";
}

TEST_F(TagCommandsTest, ASwatchGivesAQuickAccessFolderAnEmptyBadgeAndTheDefaultColourRemovesIt) {
    const std::wstring folder = L"C:\\tagtest\\pinned";
    state_->places.SetQuickAccessPinned({folder}, true);
    // The swatch's id is not among the entry ids checked below; the step returns it directly, as a
    // click on a swatch would.
    steps_.push_back([](ui::FluentMenu&, const std::vector<ui::FluentMenuItem>&) { return kBadgeColourBase + 3; });
    ShowPlaceItemMenu(*state_, folder, false, POINT{10, 10});
    const std::vector<uint32_t> ids = Ids(shownEntries_.back());
    EXPECT_EQ(ids, (std::vector<uint32_t>{1, kPlaceMenuEditBadge, 0, kBadgeCustomColour, 179}))
        << "no Unstar for a place, and the unpin of the pinned folder";
    // The folder had no badge record; choosing a colour creates one, with empty text.
    const app::QuickAccessBadge* badge = state_->places.FindQuickAccessBadge(folder);
    ASSERT_NE(badge, nullptr);
    EXPECT_TRUE(badge->badge_text.empty());
    EXPECT_EQ(badge->badge_colour, 0x22C55Eu);

    // The default colour. Together with the empty text it leaves the badge nothing to show, so the
    // record is removed rather than kept.
    picked_ = 0x0078D4;
    steps_.push_back([](ui::FluentMenu&, const std::vector<ui::FluentMenuItem>&) { return kBadgeCustomColour; });
    ShowPlaceItemMenu(*state_, folder, false, POINT{10, 10});
    EXPECT_EQ(state_->places.FindQuickAccessBadge(folder), nullptr) << "empty text in the default colour";
}

TEST_F(TagCommandsTest, APlaceMenuPinsAStarredFolderToQuickAccessButOffersNoPinForAFile) {
    const std::wstring folder = L"C:\\tagtest\\starred folder";
    const std::wstring file = L"C:\\tagtest\\starred.txt";
    state_->places.ToggleStarred(folder, 2);
    state_->places.ToggleStarred(file, 1);
    // 178 is the pin entry and 179 the unpin entry. A starred folder that is not yet pinned is
    // offered the former.
    steps_.push_back([](ui::FluentMenu&, const std::vector<ui::FluentMenuItem>&) { return 178u; });
    ShowPlaceItemMenu(*state_, folder, false, POINT{10, 10});
    ASSERT_NE(ItemWithId(shownEntries_.back(), 178), nullptr) << "Pin to Quick access";
    EXPECT_TRUE(state_->places.IsQuickAccessPath(folder));
    EXPECT_NE(state_->places.FindStarredItem(folder), nullptr) << "still starred";

    // Queues no step, so the menu is only recorded. A file gets neither the pin nor the unpin
    // entry.
    ShowPlaceItemMenu(*state_, file, false, POINT{10, 10});
    EXPECT_EQ(ItemWithId(shownEntries_.back(), 178), nullptr);
    EXPECT_EQ(ItemWithId(shownEntries_.back(), 179), nullptr);
}

TEST_F(TagCommandsTest, ARecentFilesPlaceMenuIsOpenAndRemoveFromRecent) {
    const std::wstring file = L"C:\\tagtest\\recent.txt";
    state_->places.AddRecent(file, 1, 5);
    steps_.push_back([](ui::FluentMenu&, const std::vector<ui::FluentMenuItem>&) { return kPlaceMenuRemoveRecent; });
    ShowPlaceItemMenu(*state_, file, true, POINT{10, 10});
    // Refers into shownEntries_, so it must not be used after the next menu is shown below.
    const std::vector<ui::FluentMenuItem>& entries = shownEntries_.back();
    EXPECT_EQ(Ids(entries), (std::vector<uint32_t>{1, kPlaceMenuRemoveRecent}));
    EXPECT_EQ(entries[0].label, L"Open");
    EXPECT_EQ(entries[1].label, L"Remove from recent");
    EXPECT_EQ(state_->places.FindRecentItem(file), nullptr);

    // The same file, now starred and opened with false for the recent flag, gets the menu of a
    // starred item, which ends with Unstar.
    state_->places.ToggleStarred(file, 1);
    ShowPlaceItemMenu(*state_, file, false, POINT{10, 10});
    EXPECT_EQ(Ids(shownEntries_.back()).back(), kPlaceMenuUnstar) << "a starred item can be unstarred";
}

TEST(TagTexts, UserTextIsOnlyEverAnArgumentAndLongResultsAreCut) {
    const struct {
        std::wstring format;
        std::wstring text;
        uint64_t number;
        std::wstring expected;
    } cases[] = {
        {L"Create tag \u201C%s\u201D", L"50%s %zu %n", 0, L"Create tag \u201C50%s %zu %n\u201D"},
        {L"\u201C%s\u201D is used by %zu items.", L"Work", 12, L"\u201CWork\u201D is used by 12 items."},
        {L"100%% of %s", L"x", 0, L"100% of x"},
        {L"trailing %", L"x", 0, L"trailing %"},
    };
    // The format is read once and inserted text is not scanned again, so %s, %zu and %n in a tag
    // name come out as typed. %% gives one percent sign, and a lone % at the end is kept.
    for (const auto& c : cases) EXPECT_EQ(FormatWithText(c.format, c.text, c.number), c.expected);
    // The limit covers the whole result: 5000 letters and two brackets are cut to 1024 characters.
    EXPECT_EQ(FormatWithText(L"[%s]", std::wstring(5000, L'a'), 0).size(), 1024u);
    EXPECT_EQ(TagLocation(L"abc"), L"quorl:tag:abc");
}

TEST(TagAdsUpdatesWithDescendants, AFolderGivenTwiceInTwoLetterCasesListsEachPathOnce) {
    app::PlacesCatalog catalog;
    const std::wstring work = catalog.CreateTag(L"Work", 0x112233);
    const std::wstring home = catalog.CreateTag(L"Home", 0x445566);
    catalog.ApplyTagById(work, {L"C:\\Data\\a.txt", L"C:\\Data\\Sub\\b.txt", L"C:\\DataOld\\c.txt"}, true, nullptr);
    catalog.ApplyTagById(home, {L"C:\\Data\\a.txt", L"C:\\Other\\d.txt"}, true, nullptr);
    // Both spellings name one folder. The folder itself is listed although it carries no tag,
    // followed by the tagged paths below it. C:\DataOld shares only the leading text, and C:\Other
    // lies outside.
    const std::vector<TagAdsUpdate> updates = BuildTagAdsUpdates(catalog, {L"C:\\Data", L"c:\\DATA"}, true);
    std::vector<std::wstring> keys;
    // Compared through PathKey, so the test does not depend on which of the two spellings is
    // reported.
    for (const TagAdsUpdate& update : updates) keys.push_back(app::PathKey(update.path));
    EXPECT_EQ(keys, (std::vector<std::wstring>{app::PathKey(L"C:\\Data"), app::PathKey(L"C:\\Data\\a.txt"),
                                               app::PathKey(L"C:\\Data\\Sub\\b.txt")}))
        << "each once; C:\\DataOld is no descendant";
    ASSERT_EQ(updates.size(), 3u);
    // a.txt carries two tags but gets one update holding both names, in catalog order.
    EXPECT_EQ(updates[1].names, (std::vector<std::wstring>{L"Work", L"Home"}));
}

TEST(TagAdsReports, APostedReportCarriesAnIncreasingSequenceAndAFailedPostFreesIt) {
    // A message-only window has a queue but is never shown, and the predefined STATIC class needs
    // no registration.
    const HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    std::vector<uint64_t> sequences;
    for (const wchar_t* path : {L"C:\\T\\a.txt", L"C:\\T\\b.txt"}) {
        app::TagAdsFailure failure;
        failure.path = path;
        failure.kind = app::kTagAdsStreamWrite;
        failure.error = 5;
        ASSERT_TRUE(PostTagAdsReport(window, {failure}));
        MSG message{};
        // The window belongs to this thread, so the posted message can be fetched without a
        // message loop. The filter admits this one message, and PM_REMOVE keeps it from being
        // found again in the next round.
        ASSERT_TRUE(PeekMessageW(&message, window, AppMessage::TagSyncDone, AppMessage::TagSyncDone, PM_REMOVE));
        EXPECT_EQ(message.wParam, 0u);
        // Takes ownership of the record behind lParam, so it is freed at the end of the round and
        // is no longer filed for the window.
        const std::unique_ptr<app::TagAdsReport> record =
            TakeOwnedPayload<app::TagAdsReport>(message.message, message.lParam);
        ASSERT_NE(record, nullptr);
        ASSERT_EQ(record->failures.size(), 1u);
        EXPECT_EQ(record->failures[0].path, path);
        EXPECT_EQ(record->failures[0].error, 5u);
        sequences.push_back(record->sequence);
    }
    // The start is not pinned to 1, because the counter may have advanced before this test. Only
    // the step from one report to the next is exact.
    EXPECT_GE(sequences[0], 1u);
    EXPECT_EQ(sequences[1], sequences[0] + 1);

    // A record that was posted stays filed for its window until taken or discarded...
    ASSERT_TRUE(PostTagAdsReport(window, {}));
    EXPECT_EQ(DiscardOwnedPayloads(window), 1u);
    // ...and one whose post failed is not filed at all: it was freed at once.
    DestroyWindow(window);
    // The handle is no longer a window, so the post fails, and the record made for it must not
    // remain filed.
    EXPECT_FALSE(PostTagAdsReport(window, {app::TagAdsFailure{}}));
    EXPECT_EQ(DiscardOwnedPayloads(window), 0u);
    // Null has to be refused explicitly: PostMessage with a null window posts to the calling
    // thread's queue instead of failing.
    EXPECT_FALSE(PostTagAdsReport(nullptr, {}));
}

}  // namespace
}  // namespace quorl
