/*
 * Popup hands its entries to the installed hook and returns the hook's answer, or 0 when none is
 * set. DropDown records its anchor, marks the checked entries and then goes through Popup. The
 * one-shot options must be set before each call, because Popup resets them before it returns.
 */
#include "ui/fluent_menu.h"

#include <utility>

namespace quorl::ui {
namespace {

// A function-local static is built on first use, so the hook can be installed during static
// initialisation too.
FluentMenuPopupHook& PopupHook() {
    static FluentMenuPopupHook hook;
    return hook;
}

}  // namespace

void SetFluentMenuPopupHookForTesting(FluentMenuPopupHook hook) { PopupHook() = std::move(hook); }

FluentMenu::~FluentMenu() = default;

bool FluentMenu::Create(HWND ownerWindow, Compositor* ownerCompositor, float ownerScale) {
    owner = ownerWindow;
    compositor = ownerCompositor;
    scale = ownerScale;
    return EnsureWindows();
}

bool FluentMenu::EnsureWindows() { return true; }

void FluentMenu::SetAccent(bool darkTheme, const D2D1_COLOR_F& accentColour) {
    dark = darkTheme;
    accent = accentColour;
}

void FluentMenu::SetRowHeight(float) {}

uint32_t FluentMenu::Popup(POINT point, std::vector<FluentMenuItem>&& entries, FluentMenuItemProvider provider,
                           bool) {
    std::vector<FluentMenuItem> shown = std::move(entries);
    provider = nullptr;
    uint32_t chosen = 0;
    if (PopupHook()) chosen = PopupHook()(*this, point, shown);
    // Reset only after the hook has run, so that it can still read the anchor and the other
    // options.
    hasAnchor = false;
    hasEditRect = false;
    attachedEdit = nullptr;
    maxRows = 0;
    widthDip = 0;
    preselectFirst = selectAllOnOpen = true;
    initialQuery.clear();
    return chosen;
}

uint32_t FluentMenu::DropDown(const RECT& anchor, std::vector<FluentMenuItem>&& entries) {
    anchorRect = anchor;
    hasAnchor = true;
    for (FluentMenuItem& entry : entries) {
        // Overwrites any icon the checked entry already had.
        if (entry.isChecked) entry.icon = L"\xE73E";
    }
    return Popup(POINT{anchor.left, anchor.bottom}, std::move(entries), {}, false);
}

void FluentMenu::Dismiss() {}

bool FluentMenu::UpdateItems(std::vector<FluentMenuItem>&& entries) {
    entries.clear();
    return false;
}

void FluentMenu::RequestRefresh() {}

}  // namespace quorl::ui
