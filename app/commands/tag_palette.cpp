/*
 * Keeps one process-wide list of tag colours and turns its entries into labels, Direct2D colours
 * and menu rows. The list is built from the settings on the first TagPalette call and cached;
 * AddCustomTagColor then changes cache and settings together, so no rebuild is needed. Built-in
 * colours hold indexes 0 to 6 and custom ones follow from 7, oldest first, an order that labelling
 * and eviction both rely on. The text helpers fill in localized patterns by hand.
 */
#include "app/commands/tag_palette.h"

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <optional>

#include "app/settings/settings_store.h"
#include "app/window/app_state.h"
#include "core/ui_language.h"

namespace quorl {

namespace {

constexpr uint32_t kBuiltInColours[kBuiltInTagColours] = {0xEF4444, 0xF59E0B, 0xEAB308, 0x22C55E,
                                                          0x3B82F6, 0xA855F7, 0x94A3B8};
// "Red", "Orange", "Yellow", "Green", "Blue", "Purple", "Gray".
constexpr int32_t kBuiltInColourNames[kBuiltInTagColours] = {1508, 1509, 1510, 1511, 1512, 1513, 1514};

constexpr size_t kFormattedLimit = 1024;

// Empty until TagPalette fills it, and again after ResetTagPaletteForTesting, so TagPalette must
// run before the value is dereferenced.
std::optional<std::vector<uint32_t>>& PaletteStore() {
    static std::optional<std::vector<uint32_t>> palette;
    return palette;
}

bool PaletteHas(const std::vector<uint32_t>& palette, uint32_t rgb) {
    return std::find(palette.begin(), palette.end(), rgb) != palette.end();
}

}  // namespace

// The reference is to the cached vector itself. AddCustomTagColor can reallocate it or shift its
// entries, so copy a colour out rather than keep a reference to an element.
const std::vector<uint32_t>& TagPalette(AppState& state) {
    std::optional<std::vector<uint32_t>>& store = PaletteStore();
    if (!store) {
        std::vector<uint32_t> palette(std::begin(kBuiltInColours), std::end(kBuiltInColours));
        std::vector<uint32_t> custom;
        for (const uint32_t colour : state.settings.custom_tag_colors) {
            // Only the low 24 bits count: 0xFFEF4444 becomes 0xEF4444 and is dropped as a copy of
            // the first built-in colour.
            const uint32_t rgb = colour & 0xFFFFFF;
            if (!PaletteHas(palette, rgb) && std::find(custom.begin(), custom.end(), rgb) == custom.end()) {
                custom.push_back(rgb);
            }
        }
        // A settings file written by hand may hold more; the newest ones are kept.
        if (custom.size() > kMaxCustomTagColours) custom.erase(custom.begin(), custom.end() - kMaxCustomTagColours);
        palette.insert(palette.end(), custom.begin(), custom.end());
        store = std::move(palette);
    }
    return *store;
}

void AddCustomTagColor(AppState& state, uint32_t rgb) {
    const uint32_t colour = rgb & 0xFFFFFF;
    // Called for its effect: it fills the store, which makes the dereference below valid.
    TagPalette(state);
    std::vector<uint32_t>& palette = *PaletteStore();
    if (PaletteHas(palette, colour)) return;
    palette.push_back(colour);
    std::vector<uint32_t>& custom = state.settings.custom_tag_colors;
    custom.push_back(colour);
    // The list is full at 7 + 24 = 31 entries; a 32nd pushes out index 7, the oldest custom
    // colour.
    while (palette.size() > kBuiltInTagColours + kMaxCustomTagColours) {
        const uint32_t oldest = palette[kBuiltInTagColours];
        palette.erase(palette.begin() + kBuiltInTagColours);
        // Settings entries may carry bits above the low 24, so they are masked to match the
        // palette's value; duplicates of the colour go too.
        std::erase_if(custom, [oldest](uint32_t entry) { return (entry & 0xFFFFFF) == oldest; });
    }
    app::SaveAppSettings(state.settings);
}

void ResetTagPaletteForTesting() { PaletteStore().reset(); }

std::wstring TagColourLabel(size_t index, uint32_t rgb) {
    if (index < kBuiltInTagColours) return ui::LocalizedString(kBuiltInColourNames[index]);
    wchar_t text[8] = {};
    std::swprintf(text, std::size(text), L"#%06X", static_cast<unsigned>(rgb & 0xFFFFFF));
    return text;
}

// 0xF59E0B gives red 245/255, green 158/255 and blue 11/255.
D2D1_COLOR_F TagColourValue(uint32_t rgb) {
    return D2D1_COLOR_F{static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
                        static_cast<float>(rgb & 0xFF) / 255.0f, 1.0f};
}

ui::FluentMenuItem TagColourRow(const std::vector<uint32_t>& palette, uint32_t first_id, uint32_t current,
                                uint32_t row_id) {
    ui::FluentMenuItem row;
    row.id = row_id;
    for (size_t i = 0; i < palette.size(); ++i) {
        ui::FluentMenuButton cell;
        cell.id = static_cast<int32_t>(first_id + i);
        cell.color = TagColourValue(palette[i]);
        cell.selected = palette[i] == current;
        row.buttons.push_back(std::move(cell));
    }
    return row;
}

ui::FluentMenuItem CustomColourItem(uint32_t id, uint32_t current) {
    ui::FluentMenuItem custom;
    custom.id = id;
    custom.label = ui::LocalizedString(1505);
    custom.swatch = true;
    custom.swatchColor = TagColourValue(current);
    custom.separatorAfter = true;
    return custom;
}

// Goes through the pattern once and does not scan inserted text again, so a tag named "%s" comes
// out literally.
std::wstring FormatWithText(const std::wstring& format, const std::wstring& text, uint64_t number) {
    std::wstring out;
    const std::wstring count = std::to_wstring(number);
    for (size_t i = 0; i < format.size() && out.size() < kFormattedLimit; ++i) {
        if (format[i] != L'%' || i + 1 >= format.size()) {
            out += format[i];
            continue;
        }
        const std::wstring_view rest = std::wstring_view(format).substr(i + 1);
        if (rest.starts_with(L"%")) {
            out += L'%';
            i += 1;
        } else if (rest.starts_with(L"s")) {
            out += text;
            i += 1;
        } else if (rest.starts_with(L"zu") || rest.starts_with(L"llu")) {
            out += count;
            // The loop's own ++i accounts for the '%', so i moves only by the specifier's length:
            // 2 for "zu", 3 for "llu".
            i += rest.starts_with(L"zu") ? 2 : 3;
        } else if (rest.starts_with(L"u") || rest.starts_with(L"d")) {
            out += count;
            i += 1;
        } else {
            // An unknown specifier stays in the text: the '%' is copied and the next round handles
            // the character after it.
            out += format[i];
        }
    }
    // The loop checks the length only between pieces, so one insertion can overshoot: 1000 units
    // plus a 300-unit name make 1300, cut to 1024.
    if (out.size() > kFormattedLimit) out.resize(kFormattedLimit);
    return out;
}

std::wstring FormatLocalized(int32_t id, const std::wstring& text, uint64_t number) {
    return FormatWithText(ui::LocalizedString(id), text, number);
}

std::wstring TagLocation(const std::wstring& tag_id) { return L"quorl:tag:" + tag_id; }

void AddCheckedMenuItem(std::vector<ui::FluentMenuItem>& items, uint32_t id, const std::wstring& label, bool checked) {
    ui::FluentMenuItem item;
    item.id = id;
    item.label = label;
    item.isChecked = checked;
    items.push_back(std::move(item));
}

}  // namespace quorl
