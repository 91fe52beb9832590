/*
 * Runs two search menus on the window's popup menu, one that toggles tags on a set of paths and
 * one that creates a tag with a colour. Each is a loop: build the items, show the popup, turn the
 * returned id or typed text into an action, and show it again until it is dismissed or finished.
 * The item builders also serve as the popup's filter callbacks, so they work from the current
 * catalog and palette. The menu object is shared, so its usual cue text is put back at the end.
 */
#include "app/commands/tag_picker.h"

#include <utility>

#include "app/commands/menu_commands.h"
#include "app/commands/selection_commands.h"
#include "app/commands/tag_dialogs.h"
#include "app/commands/tag_palette.h"
#include "app/index_clients/window_ops/content_selection.h"
#include "app/places/places_catalog.h"
#include "app/places/window_ops/tag_ads.h"
#include "app/window/app_state.h"
#include "app/window/window_repaint.h"
#include "core/ui_language.h"
#include "ui/view_model/window_ops/pane_paths.h"

namespace quorl {

namespace {

constexpr wchar_t kCreateGlyph[] = L"\uE710";
constexpr float kTagMenuWidthDip = 300.0f;
// "Search commands, folders…": the cue text the window's search menus have otherwise.
constexpr int32_t kDefaultCueText = 1476;

// Index of the first tag whose name equals the text with A to Z folded; -1 when none.
int32_t TagNamed(const app::PlacesCatalog& catalog, const std::wstring& text) {
    const std::wstring wanted = app::FoldAsciiCase(text);
    for (size_t i = 0; i < catalog.tags.size(); ++i) {
        if (app::FoldAsciiCase(catalog.tags[i].name) == wanted) return static_cast<int32_t>(i);
    }
    return -1;
}

// Whether the paths are still exactly the active pane's selection and that selection can no
// longer be tagged (it moved to drives or servers meanwhile).
bool SelectionRefusesTags(AppState& state, const std::vector<std::wstring>& paths) {
    const app::Tab* pane = state.activePane;
    return pane != nullptr && SelectedPaths(*pane) == paths && !DescribeSelection(*pane, &state.places).can_tag;
}

// Coverage 2 means every path has the tag, and only then is it taken off: a tag on two of five
// paths first goes onto all five. An empty id, as left by an out-of-range choice, changes nothing.
// The selection is tested on each call because it can change while the menu is open.
void ToggleChosenTag(AppState& state, const std::wstring& id, const std::vector<std::wstring>& paths) {
    if (id.empty() || paths.empty() || SelectionRefusesTags(state, paths)) return;
    const bool add = state.places.TagCoverage(id, paths) != 2;
    std::vector<TagAdsUpdate> updates;
    if (!state.places.ApplyTagById(id, paths, add, &updates)) return;
    QueueTagAds(state, std::move(updates));
    Repaint(state);
}

}  // namespace

std::vector<ui::FluentMenuItem> BuildTagPickerItems(AppState& state, const std::vector<std::wstring>& paths,
                                                    const std::wstring& filter) {
    const app::PlacesCatalog& catalog = state.places;
    const std::wstring wanted = app::FoldAsciiCase(filter);
    std::vector<ui::FluentMenuItem> items;
    bool exact = false;
    for (size_t i = 0; i < catalog.tags.size(); ++i) {
        const app::TagEntry& tag = catalog.tags[i];
        const std::wstring name = app::FoldAsciiCase(tag.name);
        // An empty filter is found in every name, so the unfiltered list shows all tags.
        if (name.find(wanted) == std::wstring::npos) continue;
        exact = exact || name == wanted;
        const int32_t coverage = catalog.TagCoverage(tag.id, paths);
        ui::FluentMenuItem item;
        // The id carries the catalog index, not the row: the tag at index 3 is 20003 even as the
        // only match, and ShowTagPicker subtracts the base to find it again.
        item.id = kTagPickerFirstTag + static_cast<uint32_t>(i);
        item.label = tag.name;
        item.swatch = true;
        item.swatchColor = TagColourValue(tag.rgb);
        item.isChecked = coverage == 2;
        item.partial = coverage == 1;
        items.push_back(std::move(item));
    }
    // The comparison folds case as TagNamed does, so typing "WORK" offers no second tag beside
    // "Work".
    if (!filter.empty() && !exact) {
        if (!items.empty()) items.back().separatorAfter = true;
        ui::FluentMenuItem create;
        create.id = kTagCreateItem;
        create.label = FormatLocalized(1502, filter, 0);
        create.icon = kCreateGlyph;
        items.push_back(std::move(create));
    }
    return items;
}

void ShowTagPicker(AppState& state, POINT screen, std::optional<std::vector<std::wstring>> explicit_paths) {
    if (!explicit_paths) {
        // When this returns true, the picker stops here; the callback starts over without explicit
        // paths, so the selection is read in that later call.
        if (DeferContentSelection(state, [screen](AppState& again) { ShowTagPicker(again, screen); }, false)) return;
        const app::Tab* pane = state.activePane;
        if (pane != nullptr && pane->SelectedCount() > 0 && !DescribeSelection(*pane, &state.places).can_tag) {
            return;
        }
    }
    if (!EnsureFluentMenu(state)) return;
    // Fixed before the loop, so every round acts on the same paths even if the selection moves on.
    // With no active pane the list stays empty: a typed name still creates a tag, but nothing is
    // toggled.
    std::vector<std::wstring> paths;
    if (explicit_paths) {
        paths = std::move(*explicit_paths);
    } else if (state.activePane != nullptr) {
        paths = SelectedPaths(*state.activePane);
    }
    for (;;) {
        // Fetched again each round, since state.popupMenu may hold a different object after Popup
        // returns.
        ui::FluentMenu& menu = *state.popupMenu;
        menu.SetPlaceholder(ui::LocalizedString(1503));
        menu.SetWidthDip(kTagMenuWidthDip);
        AppState* owner = &state;
        uint32_t choice = menu.Popup(screen, BuildTagPickerItems(state, paths, std::wstring()),
                                     [owner, paths](const std::wstring& text) {
                                         return BuildTagPickerItems(*owner, paths, text);
                                     });
        // The menu may have been rebuilt while it was open; read the outcome from the current one.
        if (!state.popupMenu) return;
        const std::wstring typed = state.popupMenu->Query();
        if (choice == 0) {
            // Enter with typed text but no chosen entry counts as naming a tag, an existing one
            // first; any other zero result ends the picker.
            if (!state.popupMenu->EnterWithoutChoice() || typed.empty()) {
                state.popupMenu->SetPlaceholder(ui::LocalizedString(kDefaultCueText));
                return;
            }
            const int32_t named = TagNamed(state.places, typed);
            choice = named >= 0 ? kTagPickerFirstTag + static_cast<uint32_t>(named) : kTagCreateItem;
        }
        std::wstring id;
        // Tested before the tag range, because 29999 is also above the first tag id and would be
        // read as index 9999.
        if (choice == kTagCreateItem) {
            const std::vector<uint32_t>& palette = TagPalette(state);
            // With only the 7 built-in colours and 9 tags, 9 % 7 = 2 picks the third colour,
            // 0xEAB308.
            const uint32_t colour = palette[state.places.tags.size() % palette.size()];
            id = state.places.CreateTag(typed, colour);
        } else if (choice >= kTagPickerFirstTag && choice - kTagPickerFirstTag < state.places.tags.size()) {
            id = state.places.tags[choice - kTagPickerFirstTag].id;
        }
        ToggleChosenTag(state, id, paths);
    }
}

std::vector<ui::FluentMenuItem> BuildCreateTagItems(AppState& state, uint32_t colour, const std::wstring& typed) {
    const std::vector<uint32_t>& palette = TagPalette(state);
    std::vector<ui::FluentMenuItem> items;
    items.push_back(TagColourRow(palette, kTagColourCellBase, colour, kTagColourRow));
    ui::FluentMenuItem create;
    create.id = kTagCreateItem;
    create.label = typed.empty() ? ui::LocalizedString(1504) : FormatLocalized(1502, typed, 0);
    create.icon = kCreateGlyph;
    // Disabling the entry does not cover Enter without a choice, so ShowCreateTagPicker tests for
    // an empty name itself.
    create.enabled = !typed.empty();
    items.push_back(std::move(create));
    items.push_back(CustomColourItem(kTagCustomColour, colour));
    return items;
}

void ShowCreateTagPicker(AppState& state, POINT screen) {
    if (!EnsureFluentMenu(state)) return;
    uint32_t colour = TagPalette(state).front();
    std::wstring name;
    for (;;) {
        ui::FluentMenu& menu = *state.popupMenu;
        menu.SetPlaceholder(ui::LocalizedString(1506));
        // Carries the typed name over when a colour choice reopens the popup.
        menu.SetInitialQuery(name);
        menu.SetWidthDip(kTagMenuWidthDip);
        AppState* owner = &state;
        const uint32_t shown = colour;
        const uint32_t choice = menu.Popup(screen, BuildCreateTagItems(state, colour, name),
                                           [owner, shown](const std::wstring& text) {
                                               return BuildCreateTagItems(*owner, shown, text);
                                           });
        if (!state.popupMenu) return;
        name = state.popupMenu->Query();
        const std::vector<uint32_t>& palette = TagPalette(state);
        // Colour cells have the highest ids, so a lower bound is enough to tell them apart: 30062
        // is palette index 2. An index past the palette's end closes the popup without creating a
        // tag.
        if (choice >= kTagColourCellBase) {
            if (choice - kTagColourCellBase >= palette.size()) break;
            colour = palette[choice - kTagColourCellBase];
            continue;
        }
        if (choice == kTagCustomColour) {
            uint32_t picked = colour;
            // An accepted colour joins the palette, so the next round can show it as a selected
            // cell; otherwise the previous colour stays. Both ways reopen the popup.
            if (PickTagColour(state, screen, colour, &picked)) {
                colour = picked;
                AddCustomTagColor(state, picked);
            }
            continue;
        }
        if ((choice == kTagCreateItem || (choice == 0 && state.popupMenu->EnterWithoutChoice())) && !name.empty()) {
            state.places.CreateTag(name, colour);
        }
        break;
    }
    // Each break above leads here, dismissal included, so the menu's next user does not inherit
    // the name prompt.
    if (state.popupMenu) state.popupMenu->SetPlaceholder(ui::LocalizedString(kDefaultCueText));
    Repaint(state);
}

}  // namespace quorl
