/*
 * Builds the rename entry from the typed name, and deletes a tag together with what depends on it:
 * the panes showing the tag are found first, then it is removed, the updates this yields are
 * queued and those panes load their location again.
 */
#include "app/commands/tag_menu.h"

#include <utility>

#include "app/commands/tag_palette.h"
#include "app/panes/window_ops/virtual_location.h"
#include "app/places/places_catalog.h"
#include "app/places/window_ops/tag_ads.h"
#include "app/window/app_state.h"
#include "app/window/window_repaint.h"
#include "core/ui_language.h"
#include "fs/path_forms.h"

namespace quorl {

namespace {

constexpr wchar_t kRenameGlyph[] = L"\uE8AC";

// The panes of the window whose location is the tag, named by its id or by its index.
std::vector<app::Pane*> PanesShowingTag(AppState& state, const std::wstring& tag_id) {
    // The argument is resolved to an id before the comparison, so both ways of naming the tag
    // match. The pointers are borrowed from the layout tabs, which still own the panes.
    std::vector<app::Pane*> panes;
    for (const std::unique_ptr<app::LayoutTab>& tab : state.tabs.tabs) {
        if (!tab) continue;
        for (const std::unique_ptr<app::Pane>& pane : tab->panes) {
            std::wstring kind;
            std::wstring argument;
            if (!pane || !ParseVirtualLocation(pane->path, &kind, &argument) || kind != L"tag") continue;
            if (app::EqualFoldingAscii(state.places.ResolveTagId(argument), tag_id)) panes.push_back(pane.get());
        }
    }
    return panes;
}

}  // namespace

std::vector<ui::FluentMenuItem> BuildRenameTagItems(const std::wstring& typed) {
    ui::FluentMenuItem item;
    item.id = kTagMenuRenameTo;
    item.label = typed.empty() ? ui::LocalizedString(1516) : FormatLocalized(1517, typed, 0);
    item.icon = kRenameGlyph;
    // An empty name leaves the entry visible but not selectable, with a text of its own.
    item.enabled = !typed.empty();
    std::vector<ui::FluentMenuItem> items;
    items.push_back(std::move(item));
    return items;
}

bool DeleteTag(AppState& state, const std::wstring& tag_id) {
    const app::TagEntry* tag = state.places.FindTag(tag_id);
    if (tag == nullptr) return false;
    // A copy, because `tag` and perhaps `tag_id` refer to the entry that the deletion removes.
    const std::wstring id = tag->id;
    // Collected while the tag still resolves: an index argument names another tag afterwards.
    const std::vector<app::Pane*> panes = PanesShowingTag(state, id);
    std::vector<TagAdsUpdate> updates;
    state.places.DeleteTag(id, &updates);
    QueueTagAds(state, std::move(updates));
    for (app::Pane* pane : panes) {
        // Copied because the load gets the pane itself and may change its path while still using
        // the location.
        const std::wstring location = pane->path;
        LoadVirtualLocation(state, *pane, location, 0);
    }
    Repaint(state);
    return true;
}

}  // namespace quorl
