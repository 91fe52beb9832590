// The hover tooltips of a main window, by element code.

#include "ui/view_model/builder/hover_tooltip.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/file_time.h"
#include "app/window/app_state.h"
#include "app/index_clients/window_ops/folder_sizes.h"
#include "common/size_and_date_text.h"
#include "app/panes/pane_layout.h"
#include "app/panes/window_ops/tab_commands.h"
#include "app/commands/selection_bar.h"
#include "app/commands/toolbar_commands.h"
#include "app/input/tab_strip_drag.h"
#include "app/panes/window_ops/virtual_location.h"
#include "common/path_text.h"
#include "core/ui_language.h"
#include "ui/renderer/main_renderer.h"
#include "ui/renderer/details_columns.h"
#include "ui/view_model/tray_cards.h"
#include "ui/view_model/tray_view.h"

namespace quorl {

// The sidebar counts as a rail once it is at most 60 DIP wide, which is 90 pixels at scale 1.5.
// The width is taken from the rectangle the renderer computes for the current window size, so the
// answer follows the layout and not a stored setting.
bool IsSidebarRail(const AppState& state) {
    const ui::MainRenderer& renderer = state.renderer;
    const D2D1_RECT_F sidebar = renderer.SidebarRect(static_cast<float>(state.compositor.width),
                                                     static_cast<float>(state.compositor.height));
    return 60.0f * renderer.scale >= sidebar.right - sidebar.left;
}

namespace ui {
namespace {

// The column header records the kinds a pane shows, a bit per kind: a row's tooltip names its folder
// only while no Path column shows it, and its date only while no date column does.
constexpr uint32_t kPathColumnBit = 1u << static_cast<uint32_t>(DetailsColumnKind::kPath);
constexpr uint32_t kDateColumnBit = 1u << static_cast<uint32_t>(DetailsColumnKind::kDate);

using E = ElementId;

const std::wstring& Text(int32_t id) { return LocalizedString(id); }

// The panes the active layout tab shows, left to right; the active pane alone without a tree.
std::vector<app::Pane*> ShownPanes(const AppState& state) {
    std::vector<app::Pane*> panes;
    if (const app::LayoutTab* tab = state.tabs.ActiveTab(); tab != nullptr && tab->layout_root) {
        app::CollectLayoutPanes(tab->layout_root.get(), panes);
    }
    // Also covers a layout tree that yields no pane. The list stays empty only when there is no
    // active pane either, so callers must cope with that.
    if (panes.empty() && state.activePane != nullptr) panes.push_back(state.activePane);
    return panes;
}

// The pane the hover names, else the active pane, with its position among the shown panes.
const app::Pane* HoveredPane(const AppState& state, int32_t* position) {
    const std::vector<app::Pane*> panes = ShownPanes(state);
    const int32_t named = state.hover.pane;
    // The hover's pane number may be negative, or left over from a layout with more panes; both
    // cases fall back to the active pane.
    if (named >= 0 && static_cast<size_t>(named) < panes.size()) {
        *position = named;
        return panes[static_cast<size_t>(named)];
    }
    const auto active = std::find(panes.begin(), panes.end(), state.activePane);
    *position = active == panes.end() ? 0 : static_cast<int32_t>(active - panes.begin());
    // May be null, and the position is then 0 like that of an active pane missing from the shown
    // ones. Callers have to test the pane and cannot rely on the position for it.
    return state.activePane;
}

// The two null outputs ask only whether the path parses as a virtual location, not what it names.
bool IsVirtual(const std::wstring& path) { return ParseVirtualLocation(path, nullptr, nullptr); }

// An all-zero FILETIME marks an entry without a time; formatting it would show a date in 1601.
bool HasTime(const FILETIME& time) { return time.dwLowDateTime != 0 || time.dwHighDateTime != 0; }

// The path of a row: its own path text, else, outside "quorl:" locations, the pane's folder and
// its name.
std::wstring ItemPath(const app::Pane& pane, const fs::DirEntry& entry) {
    std::wstring path = entry.path;
    if (path.empty() && !IsVirtual(pane.path)) {
        path = pane.path;
        // The separator is added only where it is lacking: "C:\" and "a.txt" give "C:\a.txt", and
        // "C:\Docs" gives "C:\Docs\a.txt". In a virtual location an entry without its own path
        // leaves the result empty, as joining it to the location would name no real file.
        if (path.empty() || path.back() != L'\\') path += L'\\';
        path += entry.name;
    }
    return path;
}

// The hovered row's entry in the pane the hover names, or the active pane; false for a pane without
// rows or a row it does not have.
bool HoveredRow(const AppState& state, const app::Pane** pane, int32_t* position, fs::DirEntry* entry) {
    *pane = HoveredPane(state, position);
    const int32_t row = state.hover.index;
    // The pane is tested before it is used, and a negative row before the cast, which would turn
    // it into a huge unsigned number. A row at or past RowCount can come from a hover recorded
    // before the list got shorter.
    if (*pane == nullptr || (!(*pane)->listing && !(*pane)->content_results) || row < 0 ||
        static_cast<uint64_t>(row) >= (*pane)->RowCount()) {
        return false;
    }
    *entry = (*pane)->EntryAt(static_cast<uint64_t>(row));
    return true;
}

// The folder-size cell (element ItemFolderSize): what is known of the folder's size.
std::wstring FolderSizeText(const AppState& state) {
    const app::Pane* pane = nullptr;
    int32_t position = 0;
    fs::DirEntry entry;
    if (!HoveredRow(state, &pane, &position, &entry)) return std::wstring();
    return FolderSizeStatusText(state, ItemPath(*pane, entry));
}

// A sidebar row in the rail shows no label, which its tooltip gives; otherwise the tooltip is the
// note of a starred item, else the badge of a Quick access place.
std::wstring SidebarRowText(const AppState& state) {
    const HoverStore& hover = state.hover;
    // A rail row without a key goes on to the notes below, so it can still get a tooltip.
    if (IsSidebarRail(state) && !hover.key.empty()) return hover.key;
    if (hover.text.empty()) return std::wstring();
    // A starred item with an empty note does not end the search: the Quick access badge for the
    // same path is tried next.
    if (const app::StarredItem* starred = state.places.FindStarredItem(hover.text);
        starred != nullptr && !starred->badge_text.empty()) {
        return starred->badge_text;
    }
    if (const app::QuickAccessBadge* badge = state.places.FindQuickAccessBadge(hover.text); badge != nullptr) {
        return badge->badge_text;
    }
    return std::wstring();
}

// The tooltip of a row (element Item): its name with what the row does not show of it.
std::wstring ItemText(const AppState& state) {
    int32_t position = 0;
    const app::Pane* pane = nullptr;
    fs::DirEntry entry;
    if (!HoveredRow(state, &pane, &position, &entry)) return std::wstring();
    const int32_t row = state.hover.index;
    // The text starts as the bare name and each part is appended only when it has something to
    // say. The check near the end compares against the name again to learn whether anything was
    // added, so a new part has to be appended before it.
    std::wstring text = entry.name;
    if (!entry.note.empty()) {
        text += L" \u00B7 " + entry.note + L" \u00B7 " + entry.path;
        // A related path is added only when it differs, as "(related → path)". An entry with a
        // note takes this branch alone: folder, date, tags, badge and comparison mark are left
        // out.
        if (!entry.related_path.empty() && entry.related_path != entry.path) {
            text += L" (" + entry.related_path + L" \u2192 " + entry.path + L")";
        }
    } else {
        const std::wstring path = ItemPath(*pane, entry);
        // The renderer keeps masks for eight panes. A pane beyond them gets 0, the same as one
        // without recorded columns, and the folder and date parts are then skipped, because
        // nothing tells which columns the row shows.
        const uint32_t mask = position >= 0 && position < 8 ? state.renderer.paneColumnMasks[static_cast<size_t>(position)] : 0;
        if (pane->view_mode == ViewMode::kDetails && mask != 0) {
            std::wstring kind;
            // Only search results need the folder, since their rows can come from different
            // folders.
            if (ParseVirtualLocation(pane->path, &kind, nullptr) && kind == L"search" &&
                (mask & kPathColumnBit) == 0) {
                // Cuts off the last component: "C:\Docs\a.txt" gives "C:\Docs". A path without a
                // backslash, or with its only one at the start, has no folder to show and adds
                // nothing.
                const size_t slash = path.find_last_of(L'\\');
                if (slash != std::wstring::npos && slash > 0) text += L" \u00B7 " + path.substr(0, slash);
            }
            if ((mask & kDateColumnBit) == 0 && HasTime(entry.modified)) {
                text += L" \u00B7 " + Text(1073) + L" " + FormatLocalFileTime(FileTimeValue(entry.modified), std::wstring());
            }
        }
        if (const std::vector<int32_t>* tags = state.places.FindPathTags(path); tags != nullptr) {
            std::wstring names;
            for (const int32_t tag : *tags) {
                // A tag number outside the tag list is skipped, so a path that still carries the
                // number of a tag no longer there cannot read past the end.
                if (tag < 0 || static_cast<size_t>(tag) >= state.places.tags.size()) continue;
                if (!names.empty()) names += L"\u3001";
                names += state.places.tags[static_cast<size_t>(tag)].name;
            }
            // Tested after the loop, because every number may have been skipped and the label
            // would then stand without names.
            if (!names.empty()) text += Text(1566) + names;
        }
        if (const app::StarredItem* starred = state.places.FindStarredItem(path);
            starred != nullptr && !starred->badge_text.empty()) {
            text += Text(1567) + starred->badge_text;
        }
        // The marks are matched to rows by position, and the list may be shorter than the rows,
        // hence the size check. Marks 1 to 4 select texts 2141 to 2144; any other mark adds
        // nothing.
        if (pane->compare_status && static_cast<size_t>(row) < pane->compare_status->size()) {
            const uint8_t mark = (*pane->compare_status)[static_cast<size_t>(row)];
            if (mark >= 1 && mark <= 4) text += L" \u00B7 " + Text(2140 + mark);
        }
    }
    // Reached with the bare name when no part applied. The tooltip is then useful only for a name
    // drawn cut off, so it is dropped when the renderer recorded this very row as drawn whole.
    // With a record for another row, or none for this pane, the name is shown.
    if (text == entry.name && position >= 0 && position < 8) {
        const MainRenderer::DrawnRowName& drawn = state.renderer.drawnHoverNames[static_cast<size_t>(position)];
        // A name the row shows whole needs no tooltip of its own.
        if (drawn.row == row && !drawn.cut) return std::wstring();
    }
    return text;
}

std::wstring TabText(const AppState& state) {
    // The hover names a place of the strip as drawn, which a drag may have reordered.
    const int32_t index = TabAtStripPosition(state, state.hover.index);
    const auto& tabs = state.tabs.tabs;
    // The strip position may lead to no tab, and a slot of the list may be empty; either gives no
    // tooltip.
    if (index < 0 || static_cast<size_t>(index) >= tabs.size() || !tabs[static_cast<size_t>(index)]) {
        return std::wstring();
    }
    const app::LayoutTab& tab = *tabs[static_cast<size_t>(index)];
    std::wstring text = app::LayoutTabTitle(tab);
    // A tab whose active pane has a path reads as title, dash and path, the path without its
    // long-path prefix. Otherwise the title stands alone.
    if (const app::Pane* pane = tab.ActivePane(); pane != nullptr && !pane->path.empty()) {
        text += L" \u2014 " + StripLongPathPrefix(pane->path);
    }
    return text;
}

// The search of the active pane decides the scope and mode while the pane shows one and the search
// box is not being edited; otherwise the window's own choice.
bool PaneSearchRules(const AppState& state) {
    return state.activePane != nullptr && IsSearchTab(state.activePane) && !state.omnibar.searching;
}

std::wstring CommandLabel(const std::vector<CommandEntry>& commands, int32_t index) {
    // The index comes from the hover and the list is built afresh for the tooltip, so it may have
    // become shorter in between.
    if (index < 0 || static_cast<size_t>(index) >= commands.size()) return std::wstring();
    return commands[static_cast<size_t>(index)].label;
}

std::wstring DestinationText(const AppState& state) {
    const std::wstring& path = state.hover.text;
    // The probe's cached answer: a destination on a server that does not answer must not stall the
    // pointer's every rest on it.
    const bool missing = state.shared.trayDestinationProbe.IsMissing(path, state.hwnd, GetTickCount64());
    return path + L"\n" + Text(missing ? 2255 : 2254);
}

// The card under the pointer (element TrayCard, index = its place among the cards shown): its path,
// and how the stack is turned while there is more than one card to turn to.
std::wstring TrayCardText(const AppState& state) {
    const int32_t index = state.hover.index;
    // Builds the card list anew from the current tray and rotation, so an index from before a
    // change can lie past its end and then gives no tooltip.
    const std::vector<TrayCardRef> cards =
        TrayCardsFrom(state.tray, static_cast<uint64_t>(TrayFrontIndex(state.tray, state.tray_rotation)),
                      static_cast<uint64_t>(TrayCardSlots()));
    if (index < 0 || static_cast<size_t>(index) >= cards.size()) return std::wstring();
    std::wstring text = PlainPathsInText(cards[static_cast<size_t>(index)].entry->path);
    // The item count is asked as well, because items with the same path share a card: two such
    // items make one card, yet the hint about turning the stack still appears.
    if (cards.size() > 1 || state.tray.ItemCount() > 1) text += L"\n" + Text(2031);
    return text;
}

std::wstring WindowEffectText(int32_t index) {
    static constexpr int32_t kEffects[] = {1009, 1010, 1011, 1012};
    // An index without an effect of its own gets the general text, and the check also keeps the
    // table access below in range.
    if (index < 0 || index > 3) return Text(1007);
    std::wstring text = Text(1182);
    const size_t at = text.find(L"%s");
    // Only the first "%s" is replaced, and a translation without one is shown as it is. The text
    // is never used as a format string.
    if (at != std::wstring::npos) text.replace(at, 2, Text(kEffects[index]));
    // Holds the finished text to 127 characters, counted after the effect's name has gone in.
    if (text.size() > 127) text.resize(127);
    return text;
}

}  // namespace

// Picks the text by the hovered element. The hover index tells apart the variants of one element,
// such as the rows of a list or the choices of a setting, and its meaning differs from case to
// case. An empty result means that there is nothing to show, which is also the answer for an
// element without a case here.
std::wstring BuildHoverTooltip(const AppState& state) {
    const HoverStore& hover = state.hover;
    // With hints on, several elements use a different text; the other elements ignore the setting.
    const bool tips = state.settings.show_hints;
    const int32_t index = hover.index;
    switch (hover.element) {
        case E::Tab:
            return TabText(state);
        case E::TabClose:
            return Text(1179);
        case E::NewTab:
            return Text(tips ? 2199 : 1180);
        case E::ThemeToggle:
            return Text(1181);
        case E::SettingsButton:
            return Text(1000);
        case E::Minimize:
            return Text(1188);
        case E::MaximizeRestore:
            return Text(state.maximized ? 1189 : 1190);
        case E::CloseWindow:
            return Text(1047);
        case E::Back:
        case E::SearchBack:
            return Text(1191);
        case E::Forward:
            return Text(1192);
        case E::Up:
            return Text(1193);
        case E::Refresh:
            return Text(1194);
        case E::NewItem: {
            // Both settings have to be 1 for the other text: the button must be set to create
            // directly, and the last kind created must be the one meant. In each other combination
            // the shortcut is appended here.
            const bool text = state.settings.toolbar_new_primary == 1 && state.settings.toolbar_last_new == 1;
            return text ? Text(1226) : Text(1099) + L" (Ctrl+Shift+N)";
        }
        case E::Cut:
            return Text(1195);
        case E::Copy:
            return Text(1196);
        case E::Paste:
            return Text(1197);
        case E::Rename:
            return Text(1198);
        case E::Delete:
            return Text(1199);
        case E::SplitLayout:
            return Text(tips ? 2201 : 1200);
        case E::DetailsToggle:
            return Text(state.detailsPanel ? 1201 : 1202);
        case E::ViewMediumIcons:
            return Text(1203);
        case E::ViewMore:
            return Text(1118);
        case E::ViewDetails:
            return Text(1240);
        case E::SortBy:
            return Text(1436);
        case E::ToolbarMore:
            return Text(2665);
        case E::SelectionCommand:
            // Indexes 6 and 7 have fixed texts and are answered before the command list is built;
            // the remaining ones are positions in that list.
            if (index == 6) return Text(1208);
            if (index == 7) return Text(2655);
            return CommandLabel(BuildSelectionCommands(state), index);
        case E::ToolbarAppButton: {
            if (index < 0) return std::wstring();
            // The optional buttons take the first indexes and the application buttons follow them.
            // With 3 optional buttons, index 4 is application button 1, so this order must match
            // the one in which the toolbar numbers its buttons.
            const std::vector<CommandEntry> own = ToolbarOptionalButtons(state);
            if (static_cast<size_t>(index) < own.size()) return own[static_cast<size_t>(index)].tooltip;
            return ToolbarAppTooltip(state, index - static_cast<int32_t>(own.size()));
        }
        case E::SearchBox:
            return Text(tips ? 2204 : 1051);
        case E::SearchScope: {
            // Follows the same rule as the mode button below, so scope and mode describe the same
            // search: both come from the pane's search or both from the search box.
            const bool current = PaneSearchRules(state) ? state.activePane->search_scope_option : state.omnibar.scopeIsCurrentFolder;
            return Text(current ? 1389 : 1388);
        }
        case E::SearchModeToggle: {
            const bool contents =
                PaneSearchRules(state) ? state.activePane->search_content_option : state.omnibar.contentSearch;
            return Text(contents ? 2152 : 2151);
        }
        case E::SearchContents:
            return Text(1801);
        case E::SearchOptions:
            return Text(1802);
        case E::InfoBarManageIndex:
        case E::SettingsManageIndex:
            return Text(1806);
        case E::InfoBarAddNetworkIndex:
            return Text(2495);
        case E::InfoBarAction:
            // Only the action with index 8 has a tooltip, the same text as the window's close
            // button.
            return index == 8 ? Text(1047) : std::wstring();
        case E::SearchClear:
        case E::FilterClear:
            return Text(1031);
        case E::FilterBox:
            return Text(tips ? 2203 : 1205);
        case E::PaneSplitter: {
            // Indexes below the base are the splitters themselves; from the base on they are swap
            // buttons, whose text depends on the kind of the active layout. Without an active tab
            // the text is that of the kinds other than 2.
            if (index < kSplitterSwapButtonBase) return Text(1206);
            const app::LayoutTab* tab = state.tabs.ActiveTab();
            return Text(tab != nullptr && tab->layout_kind == 2 ? 2568 : 2567);
        }
        case E::Item:
            return ItemText(state);
        case E::SidebarSectionHeader:
            // An expanded sidebar already shows the heading, so only the rail needs it.
            return IsSidebarRail(state) ? hover.key : std::wstring();
        case E::SidebarItem:
            return SidebarRowText(state);
        case E::ItemFolderSize:
            return FolderSizeText(state);
        case E::SidebarItemButton:
            // A row that stands for a tab gets the text of the tab's close button, and any other
            // row the text 1215.
            return Text(ParseTabItemId(hover.text, nullptr) ? 1179 : 1215);
        case E::TrayTransfer: {
            // The last group decides whether the transfer moves or copies. The emptiness test must
            // come first, as back() on an empty list is undefined; an empty tray gets the text for
            // not moving.
            const bool moves = !state.tray.groups.empty() && state.tray.groups.back().move;
            return Text(moves ? 2132 : 2131);
        }
        case E::TrayCard:
            return TrayCardText(state);
        case E::TrayCardMode:
            return Text(2130);
        case E::ItemStar:
            return Text(tips ? 2205 : 1214);
        case E::ItemOpenInNewTab:
            return Text(tips ? 2200 : 1116);
        case E::ItemMore:
        case E::DetailsMore:
            return Text(1208);
        case E::DetailsOpen:
            return Text(1115);
        case E::DetailsFavorite:
            return Text(1207);
        case E::DetailsRename:
            return Text(1209);
        case E::DetailsAddTag:
            return Text(1129);
        case E::DetailsOpenInNewTab:
            return Text(1116);
        case E::DetailsCopyPath:
            return Text(1117);
        case E::DetailsSectionToggle:
            return Text(1212);
        case E::DetailsAttribute:
            if (index == 0) return Text(1126);
            if (index == 1) return Text(1127);
            if (index == 2) return Text(1213);
            return std::wstring();
        case E::DetailsSystemProperties:
            return Text(1213);
        case E::DetailsCollapse:
            return Text(state.detailsPreviewOnly ? 1693 : 1692);
        case E::DetailsPreviewToggle:
            return Text(state.detailsPreview ? 1990 : 1991);
        case E::DetailsSplitter:
            return Text(1210);
        case E::StatusOperations:
            return Text(1427);
        case E::StatusCancelSearch:
            return Text(1943);
        case E::SettingsNavItem:
            // Each case returns, the default included, so control cannot run on into the toggles
            // below.
            switch (index) {
                case 0:
                    return Text(1001);
                case 1:
                    return Text(1002);
                case 2:
                    // This entry carries its two texts here instead of a text number, so a change
                    // of wording has to be made in both languages on this line.
                    return PickLocalized(L"\u53F3\u952E\u83DC\u5355", L"Context menu");
                case 3:
                    return Text(1282);
                case 4:
                    return Text(1345);
                case 5:
                    return PickLocalized(L"\u5FEB\u901F\u9884\u89C8", L"Quick Look");
                default:
                    return std::wstring();
            }
        case E::SettingsToggle:
            if (index == 3) return Text(1037);
            if (index == 4) return Text(1434);
            return std::wstring();
        case E::SettingsAccent:
            return Text(index == 0 ? 1185 : 1005);
        case E::SettingsWindowEffect:
            return WindowEffectText(index);
        case E::SettingsBackgroundImage:
            return Text(index == 1 ? 1184 : 1183);
        case E::SettingsRowHeight:
            return Text(1013);
        case E::SettingsFoldersFirst:
            return Text(2007);
        case E::SettingsStartup:
            return Text(2364);
        case E::SettingsTrayIcon:
            return Text(2507);
        case E::SettingsNewTabs:
            return Text(2368);
        case E::SettingsExternalFolders:
            return Text(2591);
        case E::SettingsDoubleClickEmpty:
            return Text(1690);
        case E::SettingsNewTabLocation:
            return Text(index == 1 ? 1048 : 2362);
        case E::SettingsTextRendering:
            return Text(2119);
        case E::SettingsFontSize:
            return Text(2519);
        case E::SettingsStagingIconSize:
            return Text(1018);
        case E::SettingsExclusion:
            if (index == 0) return Text(1186);
            if (index == 1) return Text(2546);
            return std::wstring();
        case E::SettingsExclusionRemove:
            return Text(1187);
        case E::SettingsAboutChoice:
            // Choices 0 to 2 map to the texts 1288 to 1290, which therefore have to stay
            // consecutive.
            if (index >= 0 && index <= 2) return Text(1288 + index);
            return std::wstring();
        case E::SettingsUpdate:
            return Text(index == 1 ? 1306 : 1299);
        case E::TrayPrevious:
            return Text(2029);
        case E::TrayNext:
            return Text(2030);
        case E::ColumnViewToggle:
            return Text(2006);
        case E::SettingsTransparencySlider:
            return Text(2012);
        case E::SettingsBlurSlider:
            return Text(2017);
        case E::SidebarToggle:
            // The hint text is used only while the sidebar is expanded; a collapsed one gets the
            // plain text even with hints on.
            return Text(tips && !state.settings.sidebar_collapsed ? 2202 : 2085);
        case E::WindowIdentity:
            return Text(2605);
        case E::TrayDestination:
            return DestinationText(state);
        case E::TrayMissingAction:
            return Text(index == 0 ? 2260 : 2261);
        case E::TrayCompare:
            if (index == 0) return Text(2273);
            if (index == 2) return Text(2327);
            // Index 1 and any unexpected index share this text, so this element always has a
            // tooltip.
            return Text(2274);
        case E::GroupBy:
            return Text(2275);
        case E::RemoveGrouping:
            return Text(2304);
        case E::NewItemMenu:
            return Text(1101);
        default:
            return std::wstring();
    }
}

}  // namespace ui
}  // namespace quorl
