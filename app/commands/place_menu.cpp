/*
 * Builds and runs the context menu of one place, then carries out the entry picked. The badge and
 * star state is read first to mark the current colour and choose the entries. The popup returns
 * the picked id, and the Quick access handler gets it before the menu's own chain of ids. Colours,
 * from the palette or the custom picker, end in one helper that writes to the starred item or to
 * the Quick access badge.
 */
#include "app/commands/place_menu.h"

#include <utility>
#include <vector>

#include "app/commands/badge_editor.h"
#include "app/commands/menu_builders.h"
#include "app/commands/menu_commands.h"
#include "app/commands/tag_dialogs.h"
#include "app/commands/tag_palette.h"
#include "app/panes/window_ops/virtual_location.h"
#include "app/places/places_catalog.h"
#include "app/places/window_ops/quick_access_pins.h"
#include "app/window/app_state.h"
#include "app/window/window_repaint.h"
#include "core/ui_language.h"
#include "ui/popups/fluent_menu.h"
#include "ui/view_model/window_ops/open_path.h"

namespace quorl {

namespace {

// Gives the starred item, else the Quick access place, the colour with the badge text it has.
void ApplyPlaceColour(AppState& state, const std::wstring& path, uint32_t colour) {
    // A path that is both starred and in Quick access changes only its starred badge; a path that
    // is neither is left alone.
    if (const app::StarredItem* starred = state.places.FindStarredItem(path)) {
        state.places.SetStarredBadge(path, starred->badge_text, colour);
        RefreshStarredTabs(state);
    } else if (state.places.IsQuickAccessPath(path)) {
        const app::QuickAccessBadge* badge = state.places.FindQuickAccessBadge(path);
        // A place without a badge yet gets one with empty text, so a colour can be set before any
        // text exists.
        state.places.SetQuickAccessBadge(path, badge != nullptr ? badge->badge_text : std::wstring(), colour);
    }
}

}  // namespace

void ShowPlaceItemMenu(AppState& state, const std::wstring& path, bool recent, POINT screen) {
    state.shellMenu.End();
    if (path.empty() || !EnsureFluentMenu(state)) return;
    const app::StarredItem* starred = state.places.FindStarredItem(path);
    const app::QuickAccessBadge* badge = state.places.FindQuickAccessBadge(path);
    // Same precedence as ApplyPlaceColour, so the colour marked in the menu is the one a pick
    // would replace.
    const uint32_t current = starred != nullptr ? starred->badge_colour
                             : badge != nullptr ? badge->badge_colour
                                                : app::kDefaultBadgeColour;
    const bool is_starred = starred != nullptr;
    // This copy both draws the row and decodes the picked id below, so an index means the same
    // colour before and after the popup.
    const std::vector<uint32_t> palette = TagPalette(state);
    std::vector<ui::FluentMenuItem> entries;
    entries.push_back(MakeMenuItem(1, ui::LocalizedString(1115), L"\uE8E5"));
    if (recent) {
        entries.push_back(MakeMenuItem(kPlaceMenuRemoveRecent, ui::LocalizedString(1522), L"\uE74D"));
    } else {
        entries.push_back(MakeMenuItem(kPlaceMenuEditBadge, ui::LocalizedString(1523), L"\uE70F"));
        ui::FluentMenuItem row = TagColourRow(palette, kBadgeColourBase, current);
        row.separatorAfter = true;
        entries.push_back(std::move(row));
        entries.push_back(CustomColourItem(kBadgeCustomColour, current));
        if (is_starred) entries.push_back(MakeMenuItem(kPlaceMenuUnstar, ui::LocalizedString(1524), L"\uE735"));
    }
    // A folder among the starred or recent items, or a place of Quick access, can be pinned there.
    const app::RecentItem* recent_item = state.places.FindRecentItem(path);
    // Kind 2 is a folder; a starred or recent file gets no pin entries unless the path is a Quick
    // access place or has a sidebar row.
    if ((starred != nullptr && starred->kind == 2) || (recent_item != nullptr && recent_item->kind == 2) ||
        state.places.IsQuickAccessPath(path) || FindSidebarPlaceRow(state, path) != nullptr) {
        AddQuickAccessMenuItems(state, entries, {path});
    }
    const uint32_t id = state.popupMenu->Popup(screen, std::move(entries));
    // A pin entry is fully handled here, and the closing repaint is skipped for it.
    if (HandleQuickAccessPin(state, id, {path})) return;
    if (id == 1) {
        // A place on a share or a removable drive is asked on a probe thread, and opens when its
        // answer comes back; a path that is gone opens nothing.
        OpenPath(state, path);
    } else if (id == kPlaceMenuEditBadge) {
        ShowStarredBadgeEditor(state, path, screen);
    } else if (id >= kBadgeColourBase && id - kBadgeColourBase < palette.size()) {
        // With the base at 90, id 93 is palette[3]. The lower bound is tested first because the
        // unsigned subtraction would wrap for smaller ids.
        ApplyPlaceColour(state, path, palette[id - kBadgeColourBase]);
    } else if (id == kBadgeCustomColour) {
        uint32_t picked = current;
        if (PickTagColour(state, screen, current, &picked)) {
            AddCustomTagColor(state, picked);
            ApplyPlaceColour(state, path, picked);
        }
    } else if (id == kPlaceMenuUnstar) {
        // The item is looked up again after the popup instead of using the earlier pointer, and
        // its own kind is handed back.
        if (const app::StarredItem* item = state.places.FindStarredItem(path)) SetPathStarred(state, path, item->kind);
    } else if (id == kPlaceMenuRemoveRecent) {
        if (state.places.RemoveRecent(path)) RefreshRecentTabs(state);
    }
    Repaint(state);
}

}  // namespace quorl
