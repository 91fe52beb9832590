/*
 * Edits one item's badge through a popup menu and writes each change straight to the places
 * catalog, so there is no confirming step. Opening the editor decides once whether the path is a
 * starred item or a sidebar place, and that flag picks the catalog setter for every later store.
 * Typed text is stored while the menu rebuilds its rows, a colour after the menu returns its id.
 */
#include "app/commands/badge_editor.h"

#include <memory>
#include <utility>
#include <vector>

#include "app/commands/menu_commands.h"
#include "app/commands/tag_dialogs.h"
#include "app/commands/tag_palette.h"
#include "app/panes/window_ops/virtual_location.h"
#include "app/places/places_catalog.h"
#include "app/window/app_state.h"
#include "app/window/window_repaint.h"
#include "core/ui_language.h"

namespace quorl {

// Compares path keys, the fixed places before the OneDrive folders, and returns the first match.
// The pointer leads into the sidebar's own vectors, so it must not be kept across a change to
// them.
const app::SidebarRow* FindSidebarPlaceRow(const AppState& state, const std::wstring& path) {
    if (path.empty()) return nullptr;
    const std::wstring key = app::PathKey(path);
    for (const std::vector<app::SidebarRow>* rows : {&state.shared.sidebar.places, &state.shared.sidebar.onedrive}) {
        for (const app::SidebarRow& row : *rows) {
            if (row.location.empty() || row.location == L"quorl:recycle") continue;
            if (app::PathKey(row.location) == key) return &row;
        }
    }
    return nullptr;
}

void StoreEditorBadge(BadgeEditorState& editor) {
    AppState& state = *editor.state;
    if (editor.starred) {
        state.places.SetStarredBadge(editor.path, editor.text, editor.colour);
    } else {
        state.places.SetQuickAccessBadge(editor.path, editor.text, editor.colour);
    }
    Repaint(state);
}

std::vector<ui::FluentMenuItem> BuildBadgeEditorItems(BadgeEditorState& editor, const std::wstring& typed) {
    // Storing comes before the rows are built, so dismissing the menu does not bring back the
    // earlier text. The first call, made with the initial text, stores as well.
    editor.text = typed.substr(0, app::kBadgeTextLimit);
    StoreEditorBadge(editor);
    const std::vector<uint32_t>& palette = TagPalette(*editor.state);
    std::vector<ui::FluentMenuItem> items;
    items.push_back(TagColourRow(palette, kBadgeColourBase, editor.colour));
    items.push_back(CustomColourItem(kBadgeCustomColour, editor.colour));
    return items;
}

void ShowStarredBadgeEditor(AppState& state, const std::wstring& path, POINT screen) {
    const app::StarredItem* starred = state.places.FindStarredItem(path);
    const app::QuickAccessBadge* badge = state.places.FindQuickAccessBadge(path);
    // A place of the sidebar is a Quick access entry, a path that keeps a badge of its own, or a
    // fixed place or OneDrive folder of the sidebar.
    const bool place = starred == nullptr && (state.places.IsQuickAccessPath(path) || badge != nullptr ||
                                              FindSidebarPlaceRow(state, path) != nullptr);
    if ((starred == nullptr && !place) || !EnsureFluentMenu(state)) return;
    // Shared because the menu's callback holds its own reference to the editor.
    auto editor = std::make_shared<BadgeEditorState>();
    editor->state = &state;
    editor->path = path;
    editor->starred = starred != nullptr;
    if (starred != nullptr) {
        editor->colour = starred->badge_colour;
        editor->text = starred->badge_text;
    } else if (badge != nullptr) {
        editor->colour = badge->badge_colour;
        editor->text = badge->badge_text;
    }
    // Only a colour confirmed in the picker comes round again, reopening the menu with the text
    // typed so far.
    for (;;) {
        ui::FluentMenu& menu = *state.popupMenu;
        menu.SetPlaceholder(ui::LocalizedString(1521));
        menu.SetInitialQuery(editor->text);
        menu.SetWidthDip(260.0f);
        const uint32_t choice = menu.Popup(screen, BuildBadgeEditorItems(*editor, editor->text),
                                           [editor](const std::wstring& text) { return BuildBadgeEditorItems(*editor, text); });
        // The menu may be gone once Popup returns, which would leave the reference above dangling.
        if (!state.popupMenu) return;
        const std::vector<uint32_t>& palette = TagPalette(state);
        // Id 93 gives index 3, while 30100 gives 30010, past the end of a palette of ordinary
        // size, and so reaches the custom colour test.
        if (choice >= kBadgeColourBase && choice - kBadgeColourBase < palette.size()) {
            editor->colour = palette[choice - kBadgeColourBase];
            StoreEditorBadge(*editor);
            break;
        }
        if (choice != kBadgeCustomColour) break;
        uint32_t picked = editor->colour;
        if (!PickTagColour(state, screen, editor->colour, &picked)) break;
        editor->colour = picked;
        StoreEditorBadge(*editor);
        AddCustomTagColor(state, picked);
    }
    // The menu belongs to the window state and outlives this editor, so its placeholder is set
    // again.
    if (state.popupMenu) state.popupMenu->SetPlaceholder(ui::LocalizedString(1476));
    RefreshStarredTabs(state);
    Repaint(state);
}

}  // namespace quorl
