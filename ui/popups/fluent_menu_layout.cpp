// The geometry of a menu panel: its width from the entries' texts, its rows and gaps, hit tests of rows,
// inline buttons and remove buttons, and the replacement of a shown panel's entries; and the access keys
// of entries and buttons.

#include "ui/popups/fluent_menu.h"

#include "ui/graphics/text_formats.h"

#include <wctype.h>

#include <algorithm>
#include <cmath>

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;

// Unscaled window px, unlike the other distances here, which grow with the scale. The hit tests
// add it because their x is measured from the window's edge; RowTop and RowAt leave it out, so
// their y counts from the panel's top edge.
constexpr float kMarginPx = 20;

// A single glyph switches the whole row to the wider button spacing. Measure and ButtonAt both ask
// here, and their 44 and 28 unit steps must stay equal or clicks drift away from the measured row.
bool AnyGlyph(const FluentMenuItem& item) {
    return std::any_of(item.buttons.begin(), item.buttons.end(),
                       [](const FluentMenuButton& button) { return !button.glyph.empty(); });
}

bool IsAsciiAlnum(wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

wchar_t Upper(wchar_t c) { return static_cast<wchar_t>(towupper(c)); }

// Null without a factory or when creation fails; TextWidth then answers 0, so the menu still gets
// a usable minimum geometry.
ComPtr<IDWriteTextFormat> MakeFormat(IDWriteFactory* factory, float size) {
    ComPtr<IDWriteTextFormat> format;
    if (!factory) return format;
    FontSpec spec;
    spec.role = kUiText;
    spec.size = size;
    spec.weight = 400;
    spec.style = DWRITE_FONT_STYLE_NORMAL;
    spec.stretch = DWRITE_FONT_STRETCH_NORMAL;
    if (FAILED(CreateTextFormat(factory, spec, format.ReleaseAndGetAddressOf()))) format.Reset();
    return format;
}

}  // namespace

// An explicit mnemonic wins over the label. "Save As (A)..." loses its three full stops, then its
// last three characters are read as bracket, key, bracket and give A; "Open..." ends in "pen" and
// gives 0. Mixed ASCII and full-width brackets don't count.
wchar_t AccessKeyOf(const FluentMenuItem& item) {
    if (item.mnemonic != 0) return item.mnemonic;
    std::wstring_view label = item.label;
    while (!label.empty() && (label.back() == L' ' || label.back() == L'.' || label.back() == L'\u2026')) {
        label.remove_suffix(1);
    }
    if (label.size() < 3) return 0;
    const wchar_t open = label[label.size() - 3];
    const wchar_t key = label[label.size() - 2];
    const wchar_t close = label[label.size() - 1];
    const bool ascii = open == L'(' && close == L')';
    const bool fullWidth = open == L'\uFF08' && close == L'\uFF09';
    if ((!ascii && !fullWidth) || !IsAsciiAlnum(key)) return 0;
    return key;
}

std::vector<FluentMenuKeyMatch> FindAccessKeys(const std::vector<FluentMenuItem>& items, wchar_t key,
                                               wchar_t character) {
    std::vector<FluentMenuKeyMatch> matches;
    const wchar_t upperKey = key != 0 ? Upper(key) : 0;
    const wchar_t upperCharacter = character != 0 ? Upper(character) : 0;
    const auto matchesKey = [&](wchar_t access) {
        if (access == 0) return false;
        const wchar_t upper = Upper(access);
        return (upperKey != 0 && upper == upperKey) || (upperCharacter != 0 && upper == upperCharacter);
    };
    for (size_t i = 0; i < items.size(); ++i) {
        const FluentMenuItem& item = items[i];
        // Skips the buttons of a disabled entry along with the entry itself.
        if (!item.enabled) continue;
        if ((item.id != 0 || !item.submenu.empty()) && matchesKey(AccessKeyOf(item))) {
            matches.push_back({static_cast<int32_t>(i), -1});
        }
        for (size_t b = 0; b < item.buttons.size(); ++b) {
            const FluentMenuButton& button = item.buttons[b];
            if (button.id != 0 && button.mnemonic != 0 && matchesKey(button.mnemonic)) {
                matches.push_back({static_cast<int32_t>(i), static_cast<int32_t>(b)});
            }
        }
    }
    return matches;
}

float EffectiveIconScale(float iconScale) {
    const float clamped = std::clamp(iconScale, 0.6f, 1.2f);
    return std::fabs(clamped - 1.0f) <= 0.001f ? 1.0f : clamped;
}

float FluentMenuLayout::TextWidth(IDWriteFactory* factory, IDWriteTextFormat* format, std::wstring_view text) {
    // An empty text or a missing format takes no width, so callers need no checks of their own.
    if (!factory || !format || text.empty()) return 0;
    ComPtr<IDWriteTextLayout> layout;
    if (FAILED(factory->CreateTextLayout(text.data(), static_cast<UINT32>(text.size()), format, 10000, 100,
                                         &layout)) ||
        !layout) {
        return 0;
    }
    DWRITE_TEXT_METRICS metrics{};
    if (FAILED(layout->GetMetrics(&metrics))) return 0;
    // The plain width leaves out trailing spaces, so the larger of the two keeps room for them.
    return std::max(metrics.width, metrics.widthIncludingTrailingWhitespace);
}

void FluentMenuLayout::Measure(IDWriteFactory* factory, float newScale, float minWidth, IDWriteTextFormat* label,
                               IDWriteTextFormat* detail) {
    // The comparison also sends a NaN scale to 0.25, so the geometry stays finite and rows keep a
    // height.
    scale = newScale > 0.25f ? newScale : 0.25f;
    const float s = scale;
    rowHeight = s * rowHeightDip;
    inset = 4 * s;
    separatorGap = 5 * s;
    if (factory) {
        // The formats are kept in the members so that the Replace functions can measure new
        // entries with the same fonts.
        labelFormat = label ? ComPtr<IDWriteTextFormat>(label) : MakeFormat(factory, 13 * s);
        detailFormat = detail ? ComPtr<IDWriteTextFormat>(detail) : MakeFormat(factory, 12 * s);
    } else {
        labelFormat.Reset();
        detailFormat.Reset();
    }
    IDWriteTextFormat* labels = labelFormat.Get();
    IDWriteTextFormat* details = detailFormat.Get();

    const float lead = 16 * s;
    const float fixed = 40 * s;
    float widest = 160 * s;
    const float gap = 24 * s;
    detailColumn = 0;
    std::vector<float> recorded(items.size(), 0);
    int32_t separators = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const FluentMenuItem& item = items[i];
        if (item.separatorAfter) ++separators;
        const float marker = item.markerColumn ? 12 * s : 0;
        const float labelWidth = std::ceil(TextWidth(factory, labels, item.label) + 2 * s);
        if (item.alignDetail && !item.detail.empty()) detailColumn = std::max(detailColumn, labelWidth);
        float w = marker + fixed + labelWidth + lead;
        if (item.trailingId != 0) w += 32 * s;
        if (item.toggle) w += 52 * s;
        if (!item.submenu.empty()) {
            w += 26 * s;
        } else if (!item.badge.empty()) {
            w += 14 * s + TextWidth(factory, details, item.badge) + 24 * s;
        } else if (!item.detail.empty()) {
            // The detail starts at least 88 units after the label's start and at least 24 after
            // its end. At scale 1 a 50 px label gets a gap of 38, an 80 px label the minimum of
            // 24.
            w += TextWidth(factory, details, item.detail) + std::max(88 * s - labelWidth, 24 * s) + 8 * s;
        }
        float need = w;
        if (!item.buttons.empty()) {
            const float unit = AnyGlyph(item) ? 44.0f : 28.0f;
            // Five colour dots at scale 1 need 5 × 28 + 32 = 172 px, or the width of the row's
            // text if that is larger. The recorded width stays 0, so a row with buttons never
            // counts as truncated.
            need = std::max((static_cast<float>(item.buttons.size()) * unit + 32) * s, w);
            recorded[i] = 0;
        } else {
            recorded[i] = w;
        }
        widest = std::max(widest, need);
    }
    // Text alone can widen the panel to 320 units at most; a larger minWidth lifts that limit. At
    // scale 1 with no minimum, a 410 px entry yields a 320 px panel and is flagged as truncated
    // below.
    const float cap = std::max(320 * s, minWidth);
    width = fixedWidth >= 1 ? fixedWidth
                            : static_cast<int32_t>(std::ceil(std::max(std::min(widest, cap), minWidth)));
    truncated.assign(items.size(), 0);
    for (size_t i = 0; i < items.size(); ++i) {
        truncated[i] = recorded[i] > static_cast<float>(width) + 0.5f ? 1 : 0;
    }
    // Keeps one long label from pushing the aligned details out of the panel. At scale 1 and width
    // 320 the limit is 0.4 × (320 − 40 − 16 − 24) = 96 px. The inner max stops a very narrow panel
    // from giving a negative column.
    detailColumn = std::min({detailColumn, 240 * s, 0.4f * std::max(0.0f, static_cast<float>(width) - fixed - lead - gap)});
    height = static_cast<int32_t>(std::ceil(2 * inset + static_cast<float>(items.size()) * rowHeight +
                                            separatorGap * static_cast<float>(separators)));
}

// An n of Count() or more gives the y below the last row, its separator gap included.
float FluentMenuLayout::RowTop(int32_t n) const {
    float y = inset;
    const int32_t count = Count();
    for (int32_t i = 0; i < n && i < count; ++i) {
        y += rowHeight;
        if (items[static_cast<size_t>(i)].separatorAfter) y += separatorGap;
    }
    return y;
}

int32_t FluentMenuLayout::RowAt(float y) const {
    float top = inset;
    const int32_t count = Count();
    for (int32_t i = 0; i < count; ++i) {
        // Also catches the gap after a separator, since top has already moved past it. At scale 1
        // with 36 px rows, row 0 covers 4 to 40, the gap 40 to 45 hits nothing, and row 1 starts
        // at 45.
        if (y < top) return -1;
        if (y < top + rowHeight) return i;
        top += rowHeight;
        if (items[static_cast<size_t>(i)].separatorAfter) top += separatorGap;
    }
    return -1;
}

const FluentMenuItem* FluentMenuLayout::ItemAt(int32_t i) const {
    if (i < 0 || i >= Count()) return nullptr;
    return &items[static_cast<size_t>(i)];
}

int32_t FluentMenuLayout::FirstEnabled() const {
    for (int32_t i = 0; i < Count(); ++i) {
        if (items[static_cast<size_t>(i)].enabled) return i;
    }
    return -1;
}

// Wraps at both ends, and from −1 goes to the first entry downwards or the last upwards. Trying
// count steps brings it back to the start, so a lone enabled entry finds itself; −1 means none is
// enabled.
int32_t FluentMenuLayout::NextEnabled(int32_t from, int32_t direction) const {
    const int32_t count = Count();
    if (count == 0) return -1;
    const int32_t step = direction > 0 ? 1 : -1;
    int32_t index = from;
    for (int32_t n = 0; n < count; ++n) {
        index += step;
        if (index >= count) index = 0;
        if (index < 0) index = count - 1;
        if (items[static_cast<size_t>(index)].enabled) return index;
    }
    return -1;
}

int32_t FluentMenuLayout::ButtonAt(int32_t row, float x, float buttonScale) const {
    const FluentMenuItem* item = ItemAt(row);
    if (!item || !item->enabled || item->buttons.empty()) return -1;
    const bool glyphs = AnyGlyph(*item);
    const float unit = (glyphs ? 44.0f : 28.0f) * buttonScale;
    const float half = (glyphs ? 20.0f : 13.0f) * buttonScale;
    const auto n = static_cast<float>(item->buttons.size());
    // Centres the group of buttons in the panel. With width 200, three dots and scale 1 the
    // centres lie at 92, 120 and 148; each reaches 13 px either way, so 2 px between neighbours
    // hit no button.
    const float first = (static_cast<float>(width) - (n - 1) * unit) / 2 + kMarginPx;
    for (size_t i = 0; i < item->buttons.size(); ++i) {
        const float centre = first + static_cast<float>(i) * unit;
        if (std::fabs(x - centre) <= half) return static_cast<int32_t>(i);
    }
    return -1;
}

uint32_t FluentMenuLayout::CommandAt(int32_t row, float x, float buttonScale) const {
    const FluentMenuItem* item = ItemAt(row);
    if (!item || !item->enabled) return 0;
    const float right = static_cast<float>(width) + kMarginPx;
    // Tested before the inline buttons, so it wins where they overlap. At width 200 and scale 1 it
    // covers x from 184 up to 214.
    if (item->trailingId != 0 && x >= right - 36 * buttonScale && x < right - 6 * buttonScale) return item->trailingId;
    if (!item->buttons.empty()) {
        const int32_t button = ButtonAt(row, x, buttonScale);
        // A hit button's id is returned even when it is 0; only a miss falls through to the row's
        // own id.
        if (button >= 0) return static_cast<uint32_t>(item->buttons[static_cast<size_t>(button)].id);
    }
    return item->id;
}

bool FluentMenuLayout::ReplaceGrowing(std::vector<FluentMenuItem>&& newItems, IDWriteFactory* factory) {
    // Taking the list before any check empties the caller's vector on the failing paths too.
    std::vector<FluentMenuItem> incoming = std::move(newItems);
    newItems.clear();
    const size_t count = items.size();
    if (count == 0 || incoming.size() <= count) return false;
    for (size_t i = 0; i + 1 < count; ++i) {
        if (items[i].separatorAfter != incoming[i].separatorAfter) return false;
    }
    // The old last row may gain a separator, because that moves only the added rows, but losing
    // one would shift what follows it.
    if (items[count - 1].separatorAfter && !incoming[count - 1].separatorAfter) return false;
    items = std::move(incoming);
    const ComPtr<IDWriteTextFormat> label = labelFormat;
    const ComPtr<IDWriteTextFormat> detail = detailFormat;
    // The current width serves as the minimum, so the panel can widen but not shrink.
    Measure(factory, scale, static_cast<float>(width), label.Get(), detail.Get());
    return true;
}

bool FluentMenuLayout::ReplaceSameShape(std::vector<FluentMenuItem>&& newItems, IDWriteFactory* factory) {
    std::vector<FluentMenuItem> incoming = std::move(newItems);
    newItems.clear();
    if (incoming.size() != items.size()) return false;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].separatorAfter != incoming[i].separatorAfter) return false;
    }
    const int32_t previousHeight = height;
    items = std::move(incoming);
    // Pins the width for this one Measure, which then only recomputes truncation and the detail
    // column; clearing it afterwards lets later calls size by text again.
    fixedWidth = width;
    const ComPtr<IDWriteTextFormat> label = labelFormat;
    const ComPtr<IDWriteTextFormat> detail = detailFormat;
    Measure(factory, scale, 0, label.Get(), detail.Get());
    fixedWidth = 0;
    // The new entries are already in place even when this is false, which happens for example if
    // rowHeightDip changed since the last Measure.
    return height == previousHeight;
}

}  // namespace quorl::ui
