// The confirm dialog's request preparation, texts, focus order, geometry and hit test.

#include "ui/popups/confirm_dialog.h"

#include "common/path_text.h"
#include "core/ui_language.h"
#include "ui/view_model/rect_contains.h"
#include "ui/graphics/text_formats.h"

#include <algorithm>
#include <cmath>

namespace quorl::ui {
namespace {

// The three numbers are string ids handed to LocalizedString. The first two are looked up only
// when a request brings no label of its own.
constexpr int32_t kStringOk = 1718;
constexpr int32_t kStringCancel = 1331;
constexpr int32_t kStringMoreLines = 2420;

// Rows shown in full before the card ends in a "more" row.
constexpr size_t kMaxShownDetailRows = 5;
// One less than kMaxShownDetailRows, so the "more" row takes the place of the fifth row and the
// card never grows past five. The two constants have to change together.
constexpr size_t kRowsBeforeMore = 4;

// The scale is applied to the 96 minimum only. The measured width is used as the painter returns
// it, so the painter must already be set to the same scale, as SetUpDrawing does before Relayout.
float ButtonWidth(fluent::Painter& painter, const std::wstring& label, float scale) {
    return std::max(96.0f * scale, painter.MeasureButtonWidth(label, {}, false));
}

}  // namespace

// Works on its own copy, so the caller's request stays as it was. An empty alternate label is not
// filled in, because emptiness is what tells the layout, the focus order and the hit test that
// there is no third button.
ConfirmDialogSpec PrepareConfirmSpec(ConfirmDialogSpec spec) {
    spec.message = PlainPathsInText(spec.message);
    spec.footnote = PlainPathsInText(spec.footnote);
    for (std::wstring& line : spec.detail_lines) line = PlainPathsInText(line);
    if (spec.primary_label.empty()) spec.primary_label = LocalizedString(kStringOk);
    if (spec.secondary_label.empty()) spec.secondary_label = LocalizedString(kStringCancel);
    // A carriage return stops the trimming: only line feeds and spaces are taken off the end.
    while (!spec.message.empty() && (spec.message.back() == L'\n' || spec.message.back() == L' ')) {
        // A message "Delete?\n \n" ends up as "Delete?". One made of spaces and line feeds alone
        // becomes empty, which is why the loop tests for empty before it looks at the last
        // character.
        spec.message.pop_back();
    }
    return spec;
}

// The layout takes its row count from this list, so what is drawn in the card has to come from the
// same list. Up to five lines pass unchanged; an empty request gives no rows and no card.
std::vector<std::wstring> ConfirmDisplayLines(const ConfirmDialogSpec& spec) {
    if (spec.detail_lines.size() <= kMaxShownDetailRows) return spec.detail_lines;
    std::vector<std::wstring> lines(spec.detail_lines.begin(), spec.detail_lines.begin() + kRowsBeforeMore);
    std::wstring more = LocalizedString(kStringMoreLines);
    // Counts the lines left out, not the total: eight detail lines show four and the last row says
    // 4. The smallest count is 2, from six lines.
    const std::wstring count = std::to_wstring(spec.detail_lines.size() - kRowsBeforeMore);
    // The placeholder is replaced as plain text and the string is never run as a format. A
    // translation without it still shows the number, set in front of the text.
    if (const size_t at = more.find(L"%zu"); at != std::wstring::npos) {
        more.replace(at, 3, count);
    } else {
        more = count + L" " + more;
    }
    lines.push_back(std::move(more));
    return lines;
}

// Takes every detail line, also those the card folds into its "more" row. Empty parts leave no
// blank lines behind: a title T with the details a and b gives T, then a and b on lines of their
// own, indented by two spaces.
std::wstring ConfirmCopyText(const ConfirmDialogSpec& spec) {
    std::wstring text = spec.title;
    if (!spec.message.empty()) text += L"\r\n\r\n" + spec.message;
    for (const std::wstring& line : spec.detail_lines) text += L"\r\n  " + line;
    if (!spec.footnote.empty()) text += L"\r\n\r\n" + spec.footnote;
    return text;
}

// The order matches the buttons from left to right as ComputeConfirmLayout places them. The list
// is never empty, which MoveFocus relies on when it divides by its size.
std::vector<uint32_t> ConfirmFocusOrder(const ConfirmDialogSpec& spec) {
    if (!spec.alternate_label.empty()) return {kConfirmSecondary, kConfirmAlternate, kConfirmPrimary};
    return {kConfirmSecondary, kConfirmPrimary};
}

// A default of 2 without an alternate label falls back to the secondary button; otherwise the
// focus would rest on a button that is not there and Enter would answer with it.
ConfirmDialogVisual ConfirmInitialVisual(const ConfirmDialogSpec& spec) {
    ConfirmDialogVisual visual;
    if (spec.default_button == 1) {
        visual.focused = kConfirmPrimary;
    } else if (spec.default_button == 2) {
        visual.focused = spec.alternate_label.empty() ? kConfirmSecondary : kConfirmAlternate;
    } else {
        visual.focused = kConfirmSecondary;
    }
    visual.focus_visible = visual.focused != kConfirmPrimary;
    return visual;
}

// The close box answers the same as the secondary button. CloseWithButton takes a negative value
// as "not a button", so real answers must not be negative.
int32_t ConfirmResultOfButton(uint32_t button) {
    switch (button) {
        case kConfirmPrimary: return kConfirmAnsweredPrimary;
        case kConfirmAlternate: return kConfirmAnsweredAlternate;
        case kConfirmSecondary:
        case kConfirmClose: return kConfirmCancelled;
        default: return -1;
    }
}

// Old formats are dropped first, so a failed call leaves empty ones and not formats of an earlier
// scale. The layout counts text whose format is missing as zero high.
bool ConfirmDialogFormats::Create(IDWriteFactory* factory, float scale) {
    title.Reset();
    body.Reset();
    smallText.Reset();
    if (factory == nullptr) return false;
    const auto make = [&](uint32_t role, float size, uint32_t weight, Microsoft::WRL::ComPtr<IDWriteTextFormat>& out) {
        FontSpec spec;
        spec.role = role;
        spec.size = size * scale;
        spec.weight = weight;
        if (FAILED(CreateTextFormat(factory, spec, out.ReleaseAndGetAddressOf())) || !out) return false;
        out->SetWordWrapping(DWRITE_WORD_WRAPPING_WRAP);
        out->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
        out->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
        return true;
    };
    // Each format is made before the results are joined; calling them inside the && would skip the
    // later ones after a failure.
    const bool titleMade = make(kDisplay, 18.0f, 600, title);
    const bool bodyMade = make(kUiText, 14.0f, 400, body);
    const bool smallMade = make(kUiText, 12.5f, 400, smallText);
    return titleMade && bodyMade && smallMade;
}

// Settles the width first, since text height depends on the wrapping column, then moves y down
// block by block. The results are pixels from the window's top left corner.
ConfirmDialogLayout ComputeConfirmLayout(const ConfirmDialogSpec& spec, fluent::Painter& painter,
                                         IDWriteFactory* factory, const ConfirmDialogFormats& formats, float scale) {
    const float s = scale;
    const float p = 24 * s;
    const float g = 8 * s;
    const float left = 80 * s;
    const float buttonHeight = painter.TextRowHeight();
    const bool hasAlternate = !spec.alternate_label.empty();

    const float w1 = ButtonWidth(painter, spec.primary_label, s);
    const float w2 = ButtonWidth(painter, spec.secondary_label, s);
    const float w3 = hasAlternate ? ButtonWidth(painter, spec.alternate_label, s) : 0;
    // The second term is the button row with its gaps and side margins. At scale 1, three buttons
    // of 150 need 450 + 16 + 48 = 514, which beats the 420 minimum.
    float width = std::max(420 * s, w2 + w1 + (hasAlternate ? w3 + g : 0) + g + 2 * p);

    // A message that would need more than four lines widens the dialog in steps up to the limit;
    // past it the message wraps to more lines. Long button labels are not bound by the limit.
    if (formats.body && factory && 540 * s > width) {
        // One letter in a very wide column cannot wrap, so its height is that of a single line.
        const float lineHeight = std::ceil(MeasureWrappedTextHeight(factory, formats.body.Get(), L"A", 1000 * s));
        const float threshold = 4 * lineHeight + 0.5f;
        do {
            const float column = width - left - p;
            const float height = spec.message.empty() || column <= 0
                                     ? 0
                                     : std::ceil(MeasureWrappedTextHeight(factory, formats.body.Get(), spec.message,
                                                                          column));
            if (height <= threshold) break;
            // The clamp makes the last step land on the limit, which ends the loop: 530 goes to
            // 540 and not 550.
            width = std::min(540 * s, width + 20 * s);
        } while (540 * s > width);
    }
    // Rounded before the column is taken again, so texts are measured for the width the window
    // really gets.
    width = std::ceil(width);
    const float column = width - left - p;

    ConfirmDialogLayout layout;
    layout.width = width;
    layout.caption_height = 36 * s;
    layout.close_button = D2D1_RECT_F{width - 46 * s, 0, width, 36 * s};
    layout.icon = D2D1_RECT_F{24 * s, 28 * s, 64 * s, 68 * s};

    const auto measure = [&](IDWriteTextFormat* format, const std::wstring& text) {
        if (factory == nullptr || format == nullptr || text.empty()) return 0.0f;
        return std::ceil(MeasureWrappedTextHeight(factory, format, text, column));
    };
    const float titleHeight = std::max(24 * s, measure(formats.title.Get(), spec.title));
    // A title lower than the 40 high icon is centred on it: at scale 1 a height of 24 starts at 28
    // + 8 = 36. A taller one starts level with the icon's top.
    const float titleTop = 40 * s > titleHeight ? 28 * s + (40 * s - titleHeight) / 2 : 28 * s;
    layout.title_rect = D2D1_RECT_F{left, titleTop, width - p, titleTop + titleHeight};

    float y = std::max(layout.icon.bottom, layout.title_rect.bottom) + 10 * s;
    const float messageHeight = measure(formats.body.Get(), spec.message);
    layout.message_rect = D2D1_RECT_F{left, y, width - p, y + messageHeight};
    if (messageHeight > 0) y += messageHeight;

    const size_t rows = ConfirmDisplayLines(spec).size();
    if (rows > 0) {
        y += 14 * s;
        const float rowHeight = 36 * s;
        layout.detail_rect = D2D1_RECT_F{left, y, width - p, y + rowHeight * static_cast<float>(rows)};
        for (size_t i = 0; i < rows; ++i) {
            const float top = y + rowHeight * static_cast<float>(i);
            layout.detail_rows.push_back(D2D1_RECT_F{left, top, width - p, top + rowHeight});
        }
        y = layout.detail_rect.bottom;
    }

    if (!spec.footnote.empty()) {
        y += 12 * s;
        const float footnoteHeight = measure(formats.smallText.Get(), spec.footnote);
        layout.footnote_rect = D2D1_RECT_F{left, y, width - p, y + footnoteHeight};
        y += footnoteHeight;
    }

    const float footerTop = y + p;
    layout.footer_rect = D2D1_RECT_F{0, footerTop, width, footerTop + 18 * s + buttonHeight + 18 * s};
    const float buttonTop = footerTop + 18 * s;
    const float buttonBottom = buttonTop + buttonHeight;
    // Buttons are set from the right edge leftwards, with x as the right edge of the next one.
    // Without an alternate button the secondary moves up beside the primary.
    layout.primary_rect = D2D1_RECT_F{width - p - w1, buttonTop, width - p, buttonBottom};
    float x = layout.primary_rect.left - g;
    if (hasAlternate) {
        layout.alternate_rect = D2D1_RECT_F{x - w3, buttonTop, x, buttonBottom};
        x = layout.alternate_rect.left - g;
    }
    layout.secondary_rect = D2D1_RECT_F{x - w2, buttonTop, x, buttonBottom};
    layout.height = std::ceil(layout.footer_rect.bottom);
    return layout;
}

uint32_t ConfirmHitTest(const ConfirmDialogLayout& layout, bool hasAlternate, float x, float y) {
    if (RectContains(layout.close_button, x, y)) return kConfirmClose;
    if (RectContains(layout.primary_rect, x, y)) return kConfirmPrimary;
    if (hasAlternate && RectContains(layout.alternate_rect, x, y)) return kConfirmAlternate;
    if (RectContains(layout.secondary_rect, x, y)) return kConfirmSecondary;
    return kConfirmNone;
}

}  // namespace quorl::ui
