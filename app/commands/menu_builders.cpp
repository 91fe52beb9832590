#include "app/commands/menu_builders.h"

#include <string_view>
#include <utility>

#include "core/ui_language.h"

namespace quorl {

namespace app {

wchar_t MenuAccessKey(uint32_t id) {
    switch (id) {
        case 1: return L'O';
        case 2: return L'T';
        case 3: return L'C';
        case 4: return L'P';
        case 5: return L'D';
        case 6: return L'M';
        case 7:
        case 20: return L'R';
        case 9: return L'A';
        case 10: return L'U';
        case 19:
        case 175: return L'E';
        case 176: return L'B';
        default: return 0;
    }
}

}  // namespace app

namespace {

wchar_t GlyphAccessKey(const std::wstring& glyph) {
    if (glyph == menu_glyph::kView) return L'V';
    if (glyph == menu_glyph::kSort) return L'O';
    if (glyph == menu_glyph::kGroup) return L'P';
    return 0;
}

}  // namespace

ui::FluentMenuItem MakeMenuItem(uint32_t id, const std::wstring& label, const std::wstring& glyph,
                                const std::wstring& detail, bool enabled) {
    ui::FluentMenuItem item;
    item.id = id;
    item.label = label;
    item.icon = glyph;
    item.detail = detail;
    item.enabled = enabled;
    item.mnemonic = id != 0 ? app::MenuAccessKey(id) : GlyphAccessKey(glyph);
    return item;
}

void AddMenuItem(std::vector<ui::FluentMenuItem>& items, uint32_t id, int32_t label_id, const std::wstring& glyph,
                 bool enabled, bool separator_after) {
    ui::FluentMenuItem item = MakeMenuItem(id, ui::LocalizedString(label_id), glyph, std::wstring(), enabled);
    item.separatorAfter = separator_after;
    items.push_back(std::move(item));
}

ui::FluentMenuItem UndoMenuItem(bool undo_available, const std::wstring& undo_label) {
    const std::wstring& label = undo_available && !undo_label.empty() ? undo_label : ui::LocalizedString(1216);
    return MakeMenuItem(10, label, menu_glyph::kUndo, L"Ctrl+Z", undo_available);
}

std::vector<ui::FluentMenuItem> NewSubmenuEntries() {
    std::vector<ui::FluentMenuItem> items;
    items.push_back(MakeMenuItem(11, ui::LocalizedString(1227), menu_glyph::kNewFolder, L"Ctrl+Shift+N"));
    items.push_back(MakeMenuItem(12, ui::LocalizedString(1228), menu_glyph::kNewDocument));
    items.push_back(MakeMenuItem(198, ui::LocalizedString(2667), menu_glyph::kNewDocument));
    return items;
}

std::vector<ui::FluentMenuItem> LayoutMenu(int32_t current_layout) {
    static constexpr struct {
        int32_t text;
        std::wstring_view keys;
    } kLayouts[] = {{1229, L"Ctrl+Alt+1"}, {1230, L"Ctrl+Alt+2"}, {1231, {}}, {1232, L"Ctrl+Alt+3"}, {1233, L"Ctrl+Alt+4"}};
    std::vector<ui::FluentMenuItem> items;
    for (int32_t i = 0; i < 5; ++i) {
        ui::FluentMenuItem item =
            MakeMenuItem(50 + static_cast<uint32_t>(i), ui::LocalizedString(kLayouts[i].text), std::wstring(),
                         std::wstring(kLayouts[i].keys));
        item.markerColumn = true;
        item.dot = i == current_layout;
        item.layoutIcon = i + 1;
        items.push_back(std::move(item));
    }
    items.back().separatorAfter = true;
    items.push_back(MakeMenuItem(55, ui::LocalizedString(1234), menu_glyph::kCopy, L"Ctrl+Alt+C"));
    items.push_back(MakeMenuItem(56, ui::LocalizedString(1235), menu_glyph::kCut, L"Ctrl+Alt+X"));
    return items;
}

ui::FluentMenuItem KeyboardShortcutsMenuItem() {
    return MakeMenuItem(182, ui::LocalizedString(2037), menu_glyph::kKeyboard, L"Ctrl+/");
}

}  // namespace quorl
