/*
 * Turns the window's tab strip into the rows of a sidebar section and tells the renderer whether
 * tabs are shown vertically. BuildSidebarTabs decides between sidebar and title bar, then makes
 * one row per strip entry through TabEntry and ends with the new-tab row. It reads
 * vm.settings_shown and vm.tabs, so the steps that fill them have to run first. Row positions,
 * strip positions and positions in state.tabs.tabs are taken to be the same index.
 */
#include "ui/view_model/builder/sidebar_tabs.h"

#include <array>
#include <string>

#include "app/window/app_state.h"
#include "app/panes/window_ops/virtual_location.h"
#include "common/fill_text.h"
#include "core/ui_language.h"
#include "ui/view_model/window_view_model.h"

namespace quorl {
namespace {

constexpr int32_t kSidebarTabsTextSettings = 1000;
constexpr int32_t kTextNewTab = 1180;
constexpr int32_t kTextPanes = 2081;
constexpr int32_t kTextTabsSection = 2084;
constexpr int32_t kNewTabButtonKind = 4;
// The formatted pane count fits the buffer the strip's side texts use.
constexpr size_t kSideTextCapacity = 32;

constexpr wchar_t kSectionGlyph[] = L"\uE7C4";
constexpr wchar_t kSettingsGlyph[] = L"\uE713";
constexpr wchar_t kFolderGlyph[] = L"\uE8B7";
constexpr wchar_t kNewTabGlyph[] = L"\uE710";

std::array<float, 4> Rgb(float r, float g, float b) { return {r, g, b, 1.0f}; }

// Takes the colour as 0xRRGGBB and ignores the top byte: 0xFF8000 gives 1.0, about 0.502 and 0.0,
// with full opacity.
std::array<float, 4> FromRgb(uint32_t rgb) {
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(rgb & 0xFF) / 255.0f, 1.0f};
}

ui::SidebarEntry TabEntry(const AppState& state, const ui::TabStripEntry& tab, size_t index,
                          const std::wstring& settings_title) {
    ui::SidebarEntry entry;
    entry.label = tab.title;
    // The location counts from 0 and tab_number from 1, so the first row has "quorl:tab:0" and
    // number 1.
    entry.location = L"quorl:tab:" + std::to_wstring(index);
    entry.is_tab = true;
    // A tab row closes its tab from the button at its end.
    entry.closable = true;
    entry.tab_number = static_cast<int32_t>(index + 1);
    entry.is_current = tab.is_active;
    entry.flash = tab.flash;
    entry.tag_text = L"Tab";
    // A settings tab is recognised by its title, compared with the localized text that the caller
    // looks up once for all rows.
    if (tab.title == settings_title) {
        entry.glyph = kSettingsGlyph;
        entry.glyph_colour = Rgb(0.580f, 0.639f, 0.722f);
    } else {
        entry.glyph = kFolderGlyph;
        entry.glyph_colour = Rgb(0.984f, 0.749f, 0.141f);
    }
    // The group colour wins over the marker colour. Zero means no colour in both, and with neither
    // set the entry keeps its default accent.
    const uint32_t accent = tab.group_color != 0 ? tab.group_color : tab.marker_color;
    if (accent != 0) entry.accent_colour = FromRgb(accent);
    // Guards against a strip entry without a matching layout tab, which simply gets no pane count.
    // A tab with a single pane gets none either.
    if (index < state.tabs.tabs.size() && state.tabs.tabs[index]) {
        const size_t panes = state.tabs.tabs[index]->panes.size();
        if (panes > 1) {
            entry.side_text = FillText(ui::LocalizedString(kTextPanes), {std::to_wstring(panes)}, kSideTextCapacity);
        }
    }
    return entry;
}

ui::SidebarEntry NewTabEntry() {
    ui::SidebarEntry entry;
    entry.label = ui::LocalizedString(kTextNewTab);
    entry.location = L"quorl:tab:new";
    entry.tag_text = L"+";
    entry.glyph = kNewTabGlyph;
    entry.glyph_colour = Rgb(0.541f, 0.541f, 0.576f);
    entry.side_text = L"Ctrl+T";
    entry.side_colour = Rgb(0.580f, 0.639f, 0.722f);
    return entry;
}

}  // namespace

void BuildSidebarTabs(AppState& state, ui::WindowViewModel& vm) {
    const bool settings_view = vm.settings_shown || IsSettingsTab(state.activePane);
    const bool to_sidebar = state.settings.vertical_tabs && !settings_view;
    // Both renderer calls come before the early return, so the renderer also learns when the tabs
    // go back to the title bar.
    state.renderer.SetVerticalTabs(to_sidebar);
    state.renderer.SetSidebarCollapsed(state.settings.sidebar_collapsed, false);
    if (!to_sidebar || vm.tabs.empty()) return;

    ui::SidebarSection section;
    section.kind = kTabsSectionKind;
    section.title = ui::LocalizedString(kTextTabsSection);
    section.glyph = kSectionGlyph;
    section.action_kind = kNewTabButtonKind;
    // Bit 30 of the window's collapsed bits belongs to this section; the cast makes the shift work
    // on an unsigned value.
    section.collapsed = ((static_cast<uint32_t>(state.sidebarCollapsed) >> kTabsSectionKind) & 1u) != 0;
    const std::wstring settings_title = ui::LocalizedString(kSidebarTabsTextSettings);
    for (size_t i = 0; i < vm.tabs.size(); ++i) section.entries.push_back(TabEntry(state, vm.tabs[i], i, settings_title));
    section.entries.push_back(NewTabEntry());
    vm.sidebar_sections.insert(vm.sidebar_sections.begin(), std::move(section));
}

}  // namespace quorl
