// The shortcut help's table, key name, layout, colours, text formats and drawing.

#include "ui/popups/shortcut_help.h"

#include "core/ui_language.h"
#include "ui/graphics/text_formats.h"
#include "ui/graphics/theme.h"

#include <algorithm>
#include <array>

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;

// The scan code of the key left of 1 on most layouts.
constexpr UINT kScanCodeLeftOfOne = 0x29;
// MapVirtualKeyW's MAPVK_VK_TO_CHAR sets the top bit for a dead key.
constexpr UINT kDeadKeyBit = 0x80000000u;

// These heights are in DIP, before scaling. GroupHeight measures with them and DrawShortcutHelp
// steps down the page by them, so a change here keeps the scroll range and the drawn rows in
// agreement, while the offsets inside a row (up to 25) are written out in the drawing loop.
constexpr float kGroupTitleHeight = 32.0f;
constexpr float kRowHeight = 28.0f;
constexpr float kColumnGap = 32.0f;

// Colour channels are given as 0 to 255 and divided down, but alpha is already a 0 to 1 fraction.
D2D1_COLOR_F Rgb(int r, int g, int b, float a = 1.0f) {
    return D2D1_COLOR_F{static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
                        static_cast<float>(b) / 255.0f, a};
}

const std::wstring& ShortcutHelpText(int32_t id) { return LocalizedString(id); }

// A group with 6 rows is 32 + 6 * 28 = 200 DIP high. A group whose rows are all hidden still
// counts 32 for its title, which is drawn too.
float GroupHeight(const ShortcutGroup& group) {
    return kGroupTitleHeight + kRowHeight * static_cast<float>(group.rows.size());
}

// Sets the shared brush's colour itself, so callers need not restore it. A null format, which
// MakeTextFormat returns on failure, skips the text and lets the rest of the card be drawn.
void DrawClippedText(ID2D1DeviceContext* dc, const std::wstring& text, IDWriteTextFormat* format,
                     const D2D1_RECT_F& rect, ID2D1SolidColorBrush* brush, const D2D1_COLOR_F& colour) {
    if (format == nullptr || text.empty()) return;
    brush->SetColor(colour);
    dc->DrawTextW(text.c_str(), static_cast<UINT32>(text.size()), format, rect, brush, D2D1_DRAW_TEXT_OPTIONS_CLIP);
}

// The width of a one-line layout of the text with its trailing blanks; 7 per character when it
// cannot be measured.
float KeyTextWidth(IDWriteFactory* factory, IDWriteTextFormat* format, const std::wstring& text, float scale) {
    // The estimate is already scaled: 5 characters at scale 1.5 give 52.5.
    const float fallback = 7.0f * scale * static_cast<float>(text.size());
    if (factory == nullptr || format == nullptr) return fallback;
    ComPtr<IDWriteTextLayout> layout;
    // The layout box is far wider than a key label, so the text does not wrap and the measured
    // width is that of the whole line.
    if (FAILED(factory->CreateTextLayout(text.c_str(), static_cast<UINT32>(text.size()), format, 10000.0f * scale,
                                         100.0f * scale, &layout)) ||
        !layout) {
        return fallback;
    }
    DWRITE_TEXT_METRICS metrics{};
    if (FAILED(layout->GetMetrics(&metrics))) return fallback;
    return metrics.widthIncludingTrailingWhitespace;
}

}  // namespace

// Takes the results of the keyboard queries as arguments and makes no system call. A printable
// character wins, then the layout's name for the key, then a backtick, so the result is not empty.
std::wstring ChooseKeyName(UINT virtualKey, UINT character, std::wstring_view keyName) {
    if (virtualKey != 0) {
        // Without the mask a dead key would be cut down from a value with its top bit set.
        // 0x8000005E becomes 0x5E, which shows as ^.
        const UINT plain = character & ~kDeadKeyBit;
        // Values up to 31 are control characters, and 0 means the key has no character; neither
        // can be shown in a label.
        if (plain > 31) return std::wstring(1, static_cast<wchar_t>(plain));
    }
    if (!keyName.empty()) return std::wstring(keyName);
    return L"`";
}

std::wstring KeyNameLeftOfOne() {
    const UINT virtualKey = MapVirtualKeyW(kScanCodeLeftOfOne, MAPVK_VSC_TO_VK);
    const UINT character = virtualKey != 0 ? MapVirtualKeyW(virtualKey, MAPVK_VK_TO_CHAR) : 0;
    std::array<wchar_t, 32> name{};
    int length = 0;
    // The layout's name is asked only when the key types nothing printable.
    if (virtualKey == 0 || (character & ~kDeadKeyBit) <= 31) {
        // GetKeyNameTextW expects the scan code in bits 16 to 23, as in a key message's lParam, so
        // 0x29 is passed as 0x290000. It returns 0 on failure, which leaves the name empty and
        // lets ChooseKeyName fall back to the backtick.
        length = GetKeyNameTextW(static_cast<LONG>(kScanCodeLeftOfOne << 16), name.data(),
                                 static_cast<int>(name.size()));
    }
    return ChooseKeyName(virtualKey, character,
                         std::wstring_view(name.data(), static_cast<size_t>(std::clamp(length, 0, 32))));
}

// Builds the table afresh on each call, with titles and actions held as string ids. The order
// matters: the layout and the drawing both put the first three groups in the left column and the
// rest in the right, so adding or moving a group means checking that split in both places.
std::vector<ShortcutGroup> ShortcutGroups(const std::vector<int32_t>& hidden_actions) {
    std::vector<ShortcutGroup> groups;
    groups.push_back({2382,
                      {
                          {2042, PickLocalized(L"Enter / 双击", L"Enter / Double-click")},
                          {2387, L"Backspace / Alt \u2190 / \u2192"},
                          {1193, L"Alt \u2191"},
                          {2388, L"Ctrl L / Alt D / F4"},
                          {1194, L"F5"},
                          {2399, L"\u2191 \u2193 PgUp PgDn Home End"},
                      }});
    groups.push_back({2384,
                      {
                          {1039, L"Space"},
                          {2043, L"Ctrl C / X / V"},
                          {1117, L"Ctrl Shift C"},
                          {1216, L"Ctrl Z"},
                          {1209, L"F2"},
                          {1320, L"Ctrl Shift R"},
                          {1099, L"Ctrl Shift N / F7"},
                          {1220, L"Delete / Ctrl D"},
                          {1332, L"Shift Delete"},
                          {1221, L"Alt Enter"},
                          {2574, L"Shift F10"},
                          {2392, L"Ctrl Alt Shift 1\u20137"},
                      }});
    // The last row takes its key text from the string table, because it is wording to be
    // translated and not a fixed key name.
    groups.push_back({2385,
                      {
                          {1311, L"Ctrl A"},
                          {1333, L"Ctrl I"},
                          {2393, L"Ctrl Shift A"},
                          {2038, ShortcutHelpText(2039)},
                      }});
    groups.push_back({2383,
                      {
                          {1051, L"Ctrl K"},
                          {2389, L"Ctrl Shift K"},
                          {2390, L"Ctrl P"},
                          {2391, L"Ctrl F / Ctrl E / F3"},
                          {1369, L"Ctrl Shift F"},
                      }});
    groups.push_back({2386,
                      {
                          {1180, L"Ctrl T"},
                          {1469, L"Ctrl W"},
                          {2394, L"Ctrl Tab / Ctrl 1\u20139"},
                          {1200, L"Ctrl Alt 1 / 2 / 3 / 4"},
                          {2573, L"Ctrl Shift 1\u20138"},
                          {2396, L"F6"},
                          {2397, L"Ctrl Alt D"},
                          {2398, L"Ctrl Alt C / X"},
                          {2395, L"Ctrl B"},
                          {1190, L"F11"},
                      }});
    // The fifth row names the key by its position on the keyboard, so its label follows the active
    // keyboard layout.
    groups.push_back({2646,
                      {
                          {2647, L"Ctrl N"},
                          {2648, L"Ctrl Shift W / Alt F4"},
                          {2649, L"Ctrl Shift M"},
                          {2650, L"Ctrl Shift T"},
                          {2651, L"Ctrl " + KeyNameLeftOfOne()},
                          {2652, L"Ctrl Shift O"},
                      }});
    // Hidden rows are dropped by action id, and ids that match no row have no effect. Groups are
    // kept even when emptied, so the group indexes used for the column split stay valid.
    for (ShortcutGroup& group : groups) {
        std::erase_if(group.rows, [&hidden_actions](const ShortcutRow& row) {
            return std::find(hidden_actions.begin(), hidden_actions.end(), row.action) != hidden_actions.end();
        });
    }
    return groups;
}

// Width and height are in pixels, and so are the returned rectangles and maxScroll. contentHeight
// stays in DIP and must be multiplied by the scale before it is compared with them.
ShortcutHelpLayout LayoutShortcutHelp(float width, float height, float scale,
                                      const std::vector<int32_t>& hidden_actions) {
    // A zero or negative scale becomes 1, which also keeps the division below from dividing by
    // zero.
    const float s = scale > 0.0f ? scale : 1.0f;
    ShortcutHelpLayout layout;
    // The card keeps 16 DIP free on either side and stops growing at 820. A 1200 pixel width at
    // scale 1.5 is 800 DIP, giving a 768 DIP card with two columns; 1000 pixels gives about 635
    // DIP and a single column.
    const float cardWidthDip = std::max(0.0f, std::min(820.0f, width / s - 32.0f));
    layout.oneColumn = cardWidthDip < 640.0f;

    const std::vector<ShortcutGroup> groups = ShortcutGroups(hidden_actions);
    float left = 0.0f;
    float right = 0.0f;
    // With nothing hidden, the left column has 22 rows and three titles, 712 DIP, and the right
    // has 21 rows, 684 DIP. Two columns therefore need 712, one column 1396.
    for (size_t i = 0; i < groups.size(); ++i) (i < 3 ? left : right) += GroupHeight(groups[i]);
    layout.contentHeight = layout.oneColumn ? left + right : std::max(left, right);

    // The narrow card gets 20 DIP more header, which raises the subtitle's box from 28 to 48 DIP
    // so that it has room to wrap.
    const float header = layout.oneColumn ? 106.0f : 86.0f;
    const float cardWidth = cardWidthDip * s;
    // At scale 1 with two full columns the card wants 86 + 712 + 40 = 838. A 900 pixel high window
    // allows 868, so everything fits; a 700 pixel one limits the card to 668 and the content has
    // to scroll.
    const float cardHeight = std::max(0.0f, std::min(height - 32.0f * s, (header + layout.contentHeight + 40.0f) * s));
    const float cardLeft = (width - cardWidth) / 2.0f;
    const float cardTop = (height - cardHeight) / 2.0f;
    layout.card = D2D1_RECT_F{cardLeft, cardTop, cardLeft + cardWidth, cardTop + cardHeight};
    layout.closeButton = D2D1_RECT_F{layout.card.right - 48.0f * s, layout.card.top + 16.0f * s,
                                     layout.card.right - 16.0f * s, layout.card.top + 48.0f * s};
    layout.content = D2D1_RECT_F{layout.card.left + 24.0f * s, layout.card.top + header * s,
                                 layout.card.right - 24.0f * s, layout.card.bottom - 40.0f * s};
    // In that 700 pixel window the content area is 668 - 86 - 40 = 542 high, so maxScroll is 712 -
    // 542 = 170. It is 0 when everything fits.
    layout.maxScroll = std::max(0.0f, layout.contentHeight * s - (layout.content.bottom - layout.content.top));
    return layout;
}

ShortcutHelpColours ShortcutHelpColoursFor(bool dark, const D2D1_COLOR_F& accent) {
    ShortcutHelpColours c;
    c.scrim = D2D1_COLOR_F{0.12f, 0.16f, 0.23f, 0.40f};
    c.card = dark ? Rgb(32, 36, 46) : Rgb(255, 255, 255);
    c.primaryText = dark ? Rgb(231, 234, 245) : Rgb(48, 60, 84);
    c.secondaryText = dark ? Rgb(167, 179, 202) : Rgb(113, 129, 157);
    c.line = dark ? Rgb(54, 62, 80) : Rgb(227, 232, 243);
    c.closeHover = dark ? Rgb(43, 50, 75) : Rgb(238, 241, 253);
    c.chip = dark ? Rgb(40, 46, 59) : Rgb(247, 248, 252);
    c.groupTitle = BuildTheme(dark, accent).accent;
    // The alpha is tiny because ten layers overlap next to the card, where they add up to about
    // 0.11.
    c.shadow = D2D1_COLOR_F{0.0f, 0.0f, 0.0f, 0.012f};
    return c;
}

// Returns an empty pointer when there is no factory or creation fails; DrawClippedText accepts
// that. The size is multiplied by both the display scale and TextScale, while row heights follow
// the display scale alone.
ComPtr<IDWriteTextFormat> ShortcutHelpWindow::MakeTextFormat(IDWriteFactory* factory, float size, bool bold,
                                                             float scale) {
    ComPtr<IDWriteTextFormat> format;
    if (factory == nullptr) return format;
    const wchar_t* family = CurrentUiLanguage() == UiLanguage::kZhTw ? L"Microsoft JhengHei" : L"Microsoft YaHei";
    const HRESULT hr = factory->CreateTextFormat(
        family, nullptr, bold ? DWRITE_FONT_WEIGHT_SEMI_BOLD : DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
        DWRITE_FONT_STRETCH_NORMAL, TextScale() * size * scale, L"", &format);
    if (FAILED(hr)) format.Reset();
    return format;
}

// Must be called between the device context's BeginDraw and EndDraw, since neither is called here.
// It recomputes the layout from the compositor's size on each call, then paints from back to
// front: shadow, card, header, clipped rows, footer and scroll thumb.
void DrawShortcutHelp(Compositor& compositor, bool dark, const D2D1_COLOR_F& accent, float scale, float scroll,
                      bool closeHovered, const std::vector<int32_t>& hidden_actions) {
    ID2D1DeviceContext* dc = compositor.deviceContext.Get();
    if (dc == nullptr) return;
    const float s = scale > 0.0f ? scale : 1.0f;
    const ShortcutHelpLayout layout =
        LayoutShortcutHelp(static_cast<float>(compositor.width), static_cast<float>(compositor.height), s,
                           hidden_actions);
    const ShortcutHelpColours colours = ShortcutHelpColoursFor(dark, accent);
    ComPtr<ID2D1SolidColorBrush> brush;
    // One brush serves the whole drawing, so its initial colour does not matter: the helpers and
    // the chip code set the colour just before they paint.
    if (FAILED(dc->CreateSolidColorBrush(colours.card, &brush)) || !brush) return;
    const auto fill = [&](const D2D1_RECT_F& rect, float radius, const D2D1_COLOR_F& colour) {
        brush->SetColor(colour);
        dc->FillRoundedRectangle(D2D1::RoundedRect(rect, radius, radius), brush.Get());
    };
    const auto line = [&](D2D1_POINT_2F from, D2D1_POINT_2F to, float width, const D2D1_COLOR_F& colour) {
        brush->SetColor(colour);
        dc->DrawLine(from, to, brush.Get(), width);
    };

    IDWriteFactory* factory = compositor.dwriteFactory.Get();
    const ComPtr<IDWriteTextFormat> titleFormat = ShortcutHelpWindow::MakeTextFormat(factory, 20.0f, true, s);
    const ComPtr<IDWriteTextFormat> subtitleFormat = ShortcutHelpWindow::MakeTextFormat(factory, 12.5f, false, s);
    const ComPtr<IDWriteTextFormat> groupFormat = ShortcutHelpWindow::MakeTextFormat(factory, 12.0f, true, s);
    const ComPtr<IDWriteTextFormat> actionFormat = ShortcutHelpWindow::MakeTextFormat(factory, 13.0f, false, s);
    const ComPtr<IDWriteTextFormat> keyFormat = ShortcutHelpWindow::MakeTextFormat(factory, 11.5f, false, s);

    const D2D1_RECT_F& card = layout.card;
    const D2D1_RECT_F& content = layout.content;
    // Ten faint layers that widen outwards and sit 4 DIP lower, so the shadow deepens towards the card.
    for (int n = 10; n >= 1; --n) {
        const float d = static_cast<float>(n) * s;
        fill(D2D1_RECT_F{card.left - d, card.top - d + 4.0f * s, card.right + d, card.bottom + d + 4.0f * s}, 18.0f * s,
             colours.shadow);
    }
    fill(card, 14.0f * s, colours.card);

    DrawClippedText(dc, ShortcutHelpText(2196), titleFormat.Get(),
                    D2D1_RECT_F{card.left + 24.0f * s, card.top + 18.0f * s, layout.closeButton.left - 8.0f * s,
                                card.top + 48.0f * s},
                    brush.Get(), colours.primaryText);
    DrawClippedText(dc, ShortcutHelpText(2041), subtitleFormat.Get(),
                    D2D1_RECT_F{card.left + 24.0f * s, card.top + 52.0f * s, card.right - 24.0f * s,
                                content.top - 6.0f * s},
                    brush.Get(), colours.secondaryText);

    const D2D1_RECT_F& close = layout.closeButton;
    // The hover background goes down before the cross, which would otherwise be covered.
    if (closeHovered) fill(close, 6.0f * s, colours.closeHover);
    const float cx = (close.left + close.right) / 2.0f;
    const float cy = (close.top + close.bottom) / 2.0f;
    const float arm = 5.0f * s;
    line({cx - arm, cy - arm}, {cx + arm, cy + arm}, 1.5f * s, colours.secondaryText);
    line({cx - arm, cy + arm}, {cx + arm, cy - arm}, 1.5f * s, colours.secondaryText);

    // Keeps scrolled rows from painting over the header and footer. It must be matched by
    // PopAxisAlignedClip, so an early return added in between would leave the clip in place.
    dc->PushAxisAlignedClip(content, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    // The caller's scroll may be out of range, for instance after the window has grown, so it is
    // limited to this layout's range here.
    const float offset = std::clamp(scroll, 0.0f, layout.maxScroll);
    const float startY = content.top - offset;
    const float contentWidth = content.right - content.left;
    // An 820 DIP card at scale 1 has 772 of content width, so a column is (772 - 32) / 2 = 370
    // wide.
    const float columnWidth = layout.oneColumn ? contentWidth : (contentWidth - kColumnGap * s) / 2.0f;
    float columnLeft = content.left;
    float y = startY;
    const std::vector<ShortcutGroup> groups = ShortcutGroups(hidden_actions);
    for (size_t i = 0; i < groups.size(); ++i) {
        // The fourth group starts the right column at the top again. With one column this is
        // skipped and y runs on through all groups. The 3 must match the split in
        // LayoutShortcutHelp, or the content height would be wrong.
        if (!layout.oneColumn && i == 3) {
            columnLeft = content.left + columnWidth + kColumnGap * s;
            y = startY;
        }
        const float columnRight = columnLeft + columnWidth;
        DrawClippedText(dc, ShortcutHelpText(groups[i].title), groupFormat.Get(),
                        D2D1_RECT_F{columnLeft, y + 8.0f * s, columnRight, y + 32.0f * s}, brush.Get(),
                        colours.groupTitle);
        y += kGroupTitleHeight * s;
        for (const ShortcutRow& row : groups[i].rows) {
            const float keyWidth = KeyTextWidth(factory, keyFormat.Get(), row.keys, s);
            // The chip is anchored to the column's right edge and grows leftwards with its text.
            // In a 370 wide column at scale 1, 60 of text makes a 74 wide chip, and the cap is
            // 229.4, which leaves the action's name some room.
            const float chipLeft = columnRight - std::min(keyWidth + 14.0f * s, 0.62f * columnWidth);
            DrawClippedText(dc, ShortcutHelpText(row.action), actionFormat.Get(),
                            D2D1_RECT_F{columnLeft, y + 4.0f * s, chipLeft - 10.0f * s, y + 24.0f * s}, brush.Get(),
                            colours.primaryText);
            const D2D1_ROUNDED_RECT chip =
                D2D1::RoundedRect(D2D1_RECT_F{chipLeft, y + 3.0f * s, columnRight, y + 25.0f * s}, 4.0f * s, 4.0f * s);
            brush->SetColor(colours.chip);
            dc->FillRoundedRectangle(chip, brush.Get());
            brush->SetColor(colours.line);
            dc->DrawRoundedRectangle(chip, brush.Get(), 1.0f * s);
            // The text box loses 7 on the left and 2 on the right, so below the cap it is 5 DIP
            // wider than the measured text, a margin against wrapping.
            DrawClippedText(dc, row.keys, keyFormat.Get(),
                            D2D1_RECT_F{chipLeft + 7.0f * s, y + 6.0f * s, columnRight - 2.0f * s, y + 25.0f * s},
                            brush.Get(), colours.secondaryText);
            y += kRowHeight * s;
            line({columnLeft, y}, {columnRight, y}, 0.75f * s, colours.line);
        }
    }
    dc->PopAxisAlignedClip();

    // Drawn after the clip is removed, in the 40 DIP band below the content, so it stays put while
    // the rows scroll.
    DrawClippedText(dc, ShortcutHelpText(2044), keyFormat.Get(),
                    D2D1_RECT_F{card.left + 24.0f * s, content.bottom + 10.0f * s, card.right - 24.0f * s,
                                card.bottom - 4.0f * s},
                    brush.Get(), colours.secondaryText);

    const float visible = content.bottom - content.top;
    const float contentPixels = layout.contentHeight * s;
    // In a very small window the content area can have no height while maxScroll is still
    // positive, so the visible height is tested as well.
    if (layout.maxScroll > 0.0f && visible > 0.0f && contentPixels > 0.0f) {
        // The thumb takes the same share of the track as the visible part does of the content: 542
        // visible of 712 gives about 413. The 24 DIP minimum keeps it from shrinking to a speck.
        const float thumb = std::max(visible * visible / contentPixels, 24.0f * s);
        const float ratio = std::clamp(offset / layout.maxScroll, 0.0f, 1.0f);
        // The thumb travels over the track less its own length, so at full scroll it ends exactly
        // at the content's bottom. Scrolled 85 of 170, it sits halfway, about 65 below the top.
        const float thumbTop = content.top + (visible - thumb) * ratio;
        fill(D2D1_RECT_F{card.right - 9.0f * s, thumbTop, card.right - 6.0f * s, thumbTop + thumb}, 2.0f * s,
             colours.line);
    }
}

}  // namespace quorl::ui
