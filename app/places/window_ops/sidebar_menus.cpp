/*
 * Shows the sidebar's popup menus and turns the command id that Popup returns into a change of
 * state. Sections live in two bit masks, sidebarHidden and sidebarCollapsed, indexed by section id
 * 0 to 7, and the fixed places in quickAccessHidden, indexed by slot 0 to 3; a set bit means
 * hidden or collapsed. Every menu first ends the shell menu and makes sure the popup exists, then
 * builds its entries, waits for the choice and applies it. Tag changes go through the places
 * catalog, and the files carrying the tag are then queued for an update.
 */
#include "app/places/window_ops/sidebar_menus.h"

#include <string>
#include <utility>
#include <vector>

#include "app/window/app_state.h"
#include "app/settings/default_settings.h"
#include "app/commands/menu_commands.h"
#include "app/commands/tag_dialogs.h"
#include "app/commands/tag_menu.h"
#include "app/commands/tag_palette.h"
#include "app/places/places_catalog.h"
#include "app/places/window_ops/tag_ads.h"
#include "app/window/window_repaint.h"
#include "core/ui_language.h"
#include "ui/popups/fluent_menu.h"

namespace quorl {

namespace {

constexpr const wchar_t* kCheckGlyph = L"\uE73E";

// The title of section `id` (0 to 7) in these menus: a fixed text for each id, since the view
// model's sections carry no title, and a hidden or empty section still needs its name here.
std::wstring SectionTitle(int32_t id) {
    // Workspaces, Quick access, Saved searches, This PC, Tags, Network locations, OneDrive (a name
    // that is not translated), Starred.
    constexpr int32_t kTitleTexts[8] = {1055, 1056, 1057, 1058, 1059, 1060, 0, 1049};
    // Has to come before the lookup, because the table's entry for id 6 is a filler and no text
    // id. The lookup itself checks no range, so callers pass 0 to 7 only.
    if (id == 6) return L"OneDrive";
    return ui::LocalizedString(kTitleTexts[static_cast<size_t>(id)]);
}

// A mask of 5 (binary 101) has the bits of ids 0 and 2 set.
bool Bit(int32_t mask, int32_t id) { return (mask & (1 << id)) != 0; }

// Changes one bit and leaves the others alone: clearing id 1 in a mask of 6 leaves 4.
void SetBit(int32_t& mask, int32_t id, bool on) {
    if (on) {
        mask |= 1 << id;
    } else {
        mask &= ~(1 << id);
    }
}

// Showing Quick access again brings back every fixed place that was switched off.
void ShowSection(AppState& state, int32_t id) {
    SetBit(state.sidebarHidden, id, false);
    if (id == 1) state.quickAccessHidden = 0;
}

ui::FluentMenuItem Entry(uint32_t id, const std::wstring& label) {
    ui::FluentMenuItem item;
    item.id = id;
    item.label = label;
    return item;
}

}  // namespace

void ShowSidebarSectionMenu(AppState& state, int32_t section, POINT screen) {
    state.shellMenu.End();
    if (section < 0 || section > 7 || !EnsureFluentMenu(state)) return;
    std::vector<ui::FluentMenuItem> entries;
    if (section == 1) {
        // The fixed places (Recent, Desktop, Downloads, the Recycle Bin) can be left out one by one.
        for (const app::SidebarRow& row : state.shared.sidebar.places) {
            // Four command ids are set aside for places, so a row with a slot outside 0 to 3 gets
            // no entry.
            if (row.slot < 0 || row.slot > 3) continue;
            ui::FluentMenuItem item = Entry(kSidebarPlaceBase + static_cast<uint32_t>(row.slot), row.title);
            // The mask records what is hidden, so the check mark is its inverse: with a mask of 4,
            // slot 2 is unchecked and the others are checked.
            item.isChecked = !Bit(state.quickAccessHidden, row.slot);
            if (item.isChecked) item.icon = kCheckGlyph;
            entries.push_back(std::move(item));
        }
        if (!entries.empty()) entries.back().separatorAfter = true;
    }
    // Sections 6 and 7 get no collapse or expand entry; for them the menu starts with the hide
    // entry.
    if (section <= 5) {
        entries.push_back(Bit(state.sidebarCollapsed, section)
                              ? Entry(kSidebarExpandSection, ui::LocalizedString(1983))
                              : Entry(kSidebarCollapseSection, ui::LocalizedString(1984)));
    }
    entries.push_back(Entry(kSidebarHideSection, ui::LocalizedString(1985)));
    std::vector<ui::FluentMenuItem> hidden;
    for (const int32_t id : app::NormalizeSidebarOrder(state.sidebarOrder)) {
        if (id >= 0 && id < 8 && Bit(state.sidebarHidden, id)) {
            hidden.push_back(Entry(kSidebarShowSectionBase + static_cast<uint32_t>(id), SectionTitle(id)));
        }
    }
    if (!hidden.empty()) {
        // The hide entry was added just above, so there is always a last entry to carry the
        // separator.
        entries.back().separatorAfter = true;
        // The parent entry has id 0, which matches no branch below, so it can't change anything by
        // itself.
        ui::FluentMenuItem show = Entry(0, ui::LocalizedString(2517));
        show.submenu = std::move(hidden);
        entries.push_back(std::move(show));
    }
    const uint32_t id = state.popupMenu->Popup(screen, std::move(entries));
    // The command id carries the slot: 32202 is slot 2, whose bit is then flipped.
    if (id >= kSidebarPlaceBase && id < kSidebarPlaceBase + 4) {
        const int32_t slot = static_cast<int32_t>(id - kSidebarPlaceBase);
        SetBit(state.quickAccessHidden, slot, !Bit(state.quickAccessHidden, slot));
    } else if (id == kSidebarCollapseSection) {
        SetBit(state.sidebarCollapsed, section, true);
    } else if (id == kSidebarExpandSection) {
        SetBit(state.sidebarCollapsed, section, false);
    } else if (id == kSidebarHideSection) {
        SetBit(state.sidebarHidden, section, true);
    } else if (id >= kSidebarShowSectionBase && id < kSidebarShowSectionBase + 8) {
        const int32_t shown = static_cast<int32_t>(id - kSidebarShowSectionBase);
        // Only a hidden section is offered; an id for one that is shown changes nothing.
        if (!Bit(state.sidebarHidden, shown)) return;
        ShowSection(state, shown);
    } else {
        // A dismissed menu ends here, with no change and no repaint.
        return;
    }
    Repaint(state);
}

void ShowSidebarMenu(AppState& state, POINT screen) {
    state.shellMenu.End();
    if (!EnsureFluentMenu(state)) return;
    std::vector<ui::FluentMenuItem> entries;
    for (const int32_t id : app::NormalizeSidebarOrder(state.sidebarOrder)) {
        // Keeps SectionTitle's table index and the command ids within the eight sections.
        if (id < 0 || id >= 8) continue;
        ui::FluentMenuItem item = Entry(kSidebarShowSectionBase + static_cast<uint32_t>(id), SectionTitle(id));
        item.isChecked = !Bit(state.sidebarHidden, id);
        if (item.isChecked) item.icon = kCheckGlyph;
        entries.push_back(std::move(item));
    }
    if (!entries.empty()) entries.back().separatorAfter = true;
    entries.push_back(Entry(kSidebarExpandAll, ui::LocalizedString(1981)));
    entries.push_back(Entry(kSidebarCollapseAll, ui::LocalizedString(1982)));
    const uint32_t id = state.popupMenu->Popup(screen, std::move(entries));
    if (id >= kSidebarShowSectionBase && id < kSidebarShowSectionBase + 8) {
        const int32_t section = static_cast<int32_t>(id - kSidebarShowSectionBase);
        // The entry works as a toggle. Showing goes through ShowSection rather than a plain bit
        // change, so that Quick access also gets its fixed places back.
        if (Bit(state.sidebarHidden, section)) {
            ShowSection(state, section);
        } else {
            SetBit(state.sidebarHidden, section, true);
        }
    } else if (id == kSidebarExpandAll) {
        state.sidebarCollapsed = 0;
    } else if (id == kSidebarCollapseAll) {
        // 255 sets bits 0 to 7, which marks all eight sections as collapsed, including 6 and 7,
        // whose own menus have no such entry.
        state.sidebarCollapsed = 255;
    } else {
        return;
    }
    Repaint(state);
}

void ShowTagSidebarMenu(AppState& state, const std::wstring& tagId, POINT screen) {
    state.shellMenu.End();
    if (!EnsureFluentMenu(state)) return;
    const app::TagEntry* tag = state.places.FindTag(tagId);
    if (tag == nullptr) return;
    // The fields are copied so that nothing after the popup depends on the catalog's entry, which
    // may change or go away while the menu is open.
    const std::wstring id = tag->id;
    const std::wstring name = tag->name;
    const uint32_t current = tag->rgb;
    // The same local palette builds the entries and decodes the choice, so an index still means
    // the colour that was shown.
    const std::vector<uint32_t> palette = TagPalette(state);
    std::vector<ui::FluentMenuItem> entries;
    ui::FluentMenuItem rename = Entry(kTagMenuRename, ui::LocalizedString(1507));
    rename.icon = L"\uE8AC";
    entries.push_back(std::move(rename));
    for (size_t i = 0; i < palette.size(); ++i) {
        AddCheckedMenuItem(entries, kTagMenuColourBase + static_cast<uint32_t>(i), TagColourLabel(i, palette[i]),
                           palette[i] == current);
        entries.back().swatch = true;
        entries.back().swatchColor = TagColourValue(palette[i]);
    }
    // With an empty palette this separator falls on the rename entry instead of the last colour.
    entries.back().separatorAfter = true;
    ui::FluentMenuItem remove = Entry(kTagMenuDelete, ui::LocalizedString(1515));
    remove.icon = L"\uE74D";
    entries.push_back(std::move(remove));
    const uint32_t choice = state.popupMenu->Popup(screen, std::move(entries));
    // The popup is tested again because it may have been destroyed while the first menu was open;
    // the same goes for the test after the second one.
    if (choice == kTagMenuRename && state.popupMenu) {
        ui::FluentMenu& menu = *state.popupMenu;
        // The old name appears as the placeholder while the text itself starts empty, and the new
        // name is read back through Query.
        menu.SetPlaceholder(name);
        menu.SetWidthDip(300.0f);
        const uint32_t renamed = menu.Popup(screen, BuildRenameTagItems(std::wstring()), BuildRenameTagItems);
        if (!state.popupMenu) return;
        // The window's other menus use the same popup object, so the placeholder must not keep the
        // tag's name.
        state.popupMenu->SetPlaceholder(ui::LocalizedString(1476));
        // A rename is accepted in two ways: by choosing its entry, or by pressing Enter with no
        // entry chosen. A result of 0 alone also covers a dismissed menu, hence the extra
        // question.
        if (renamed == kTagMenuRenameTo || (renamed == 0 && state.popupMenu->EnterWithoutChoice())) {
            // The paths are gathered before the change, but the updates are built after it, so
            // they are made from the catalog with the new name. If RenameTag refuses, nothing is
            // queued.
            const std::vector<std::wstring> paths = state.places.TagPaths(id);
            if (state.places.RenameTag(id, state.popupMenu->Query())) {
                QueueTagAds(state, BuildTagAdsUpdates(state.places, paths, false));
            }
        }
    } else if (choice >= kTagMenuColourBase && choice - kTagMenuColourBase < palette.size()) {
        // The branch tests the lower bound first, so the unsigned subtraction can't wrap; from
        // here on the index is valid for the palette.
        const std::vector<std::wstring> paths = state.places.TagPaths(id);
        if (state.places.SetTagColor(id, palette[choice - kTagMenuColourBase])) {
            QueueTagAds(state, BuildTagAdsUpdates(state.places, paths, false));
        }
    } else if (choice == kTagMenuDelete) {
        // The number of tagged paths picks the question: with 3 paths it is text 1519 with the
        // name and the count, with none it is text 1518.
        const size_t count = state.places.TagPaths(id).size();
        ui::ConfirmDialogSpec spec;
        spec.title = ui::LocalizedString(1515);
        spec.message = count > 0 ? FormatLocalized(1519, name, count) : FormatLocalized(1518, name, 0);
        spec.primary_label = ui::LocalizedString(1220);
        spec.secondary_label = ui::LocalizedString(1331);
        spec.destructive = true;
        if (AskTagQuestion(state, spec)) DeleteTag(state, id);
    }
    // Unlike the two section menus, this one repaints even when it was dismissed or the change was
    // refused.
    Repaint(state);
}

}  // namespace quorl
