// The layouts of the engine-drawn EDIT controls and the hit tests on them. Painting and mouse
// handling share these, so that a click lands where the painted text is.

#include "ui/graphics/zintra_engine.h"

#include "ui/graphics/text_formats.h"
#include "ui/graphics/text_hit_test.h"

#include <algorithm>

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;

// Texts longer than this are laid out on every paint and never kept in a slot: they are rare, and
// holding them would push the few short EDITs of a window out of the slots.
constexpr size_t kSlotTextLimit = 4096;

// The layout test comes first and rejects a slot that has not been filled. The pointer comparison
// alone would not do, because a text format can be changed in place, so the values read from it
// are compared too. The text comes last, after the cheap comparisons have had their chance to
// fail.
bool SameRequest(const EditLayoutSlot& slot, const EditLayoutSlot& request, IDWriteTextFormat* format,
                 std::wstring_view text) {
    return slot.layout && slot.format.Get() == format && slot.textGeneration == request.textGeneration &&
           slot.layoutHeight == request.layoutHeight && slot.fontSize == request.fontSize &&
           slot.readingDirection == request.readingDirection && slot.flowDirection == request.flowDirection &&
           slot.lineSpacingMethod == request.lineSpacingMethod && slot.lineSpacing == request.lineSpacing &&
           slot.baseline == request.baseline && slot.incrementalTabStop == request.incrementalTabStop &&
           slot.wrapWidth == request.wrapWidth && slot.text == text;
}

}  // namespace

// A wrapWidth of 0 asks for one unwrapped line, a positive one for centred, wrapped text. Painting
// and mouse handling must pass the same height and wrap width, or a click is tested against a
// different layout from the painted one. Returns null when there is no factory or format, or when
// creation fails.
ComPtr<IDWriteTextLayout> ZintraTextEngine::GetEditLayout(std::wstring_view text, IDWriteTextFormat* format,
                                                          float layoutHeight, float wrapWidth) {
    ZintraEditState& s = state_->edit;
    if (!s.dwriteFactory || !format || text.size() > 0xFFFFFFFFull) return nullptr;
    EditLayoutSlot request;
    request.fontSize = format->GetFontSize();
    request.readingDirection = format->GetReadingDirection();
    request.flowDirection = format->GetFlowDirection();
    format->GetLineSpacing(&request.lineSpacingMethod, &request.lineSpacing, &request.baseline);
    request.incrementalTabStop = format->GetIncrementalTabStop();
    request.textGeneration = TextGeneration();
    // Clamped before both the slot comparison and the creation, so that a height of 0 finds the
    // layout made for it at height 1.
    request.layoutHeight = std::max(layoutHeight, 1.0f);
    request.wrapWidth = wrapWidth;

    const bool slotted = text.size() <= kSlotTextLimit;
    if (slotted) {
        for (const EditLayoutSlot& slot : s.slots) {
            if (SameRequest(slot, request, format, text)) return slot.layout;
        }
    }

    ComPtr<IDWriteTextLayout> layout;
    if (FAILED(s.dwriteFactory->CreateTextLayout(text.data(), static_cast<UINT32>(text.size()), format,
                                                 wrapWidth > 0 ? wrapWidth : 1000000.0f, request.layoutHeight,
                                                 &layout)) ||
        !layout) {
        return nullptr;
    }
    if (wrapWidth > 0) {
        layout->SetWordWrapping(DWRITE_WORD_WRAPPING_WRAP);
        layout->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
    } else {
        layout->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
        // With right-to-left reading the trailing edge is the left one. Leading alignment would
        // put the text at the far right of the 1000000-wide box, out of reach of the scroll
        // offset.
        layout->SetTextAlignment(request.readingDirection == DWRITE_READING_DIRECTION_RIGHT_TO_LEFT
                                     ? DWRITE_TEXT_ALIGNMENT_TRAILING
                                     : DWRITE_TEXT_ALIGNMENT_LEADING);
    }
    layout->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
    const DWRITE_TRIMMING noTrimming{DWRITE_TRIMMING_GRANULARITY_NONE, 0, 0};
    layout->SetTrimming(&noTrimming, nullptr);

    if (slotted) {
        // Slots are refilled in turn, and a hit does not change the turn. A caller still holding
        // the replaced layout keeps it alive through its own reference.
        EditLayoutSlot& slot = s.slots[s.nextSlot];
        slot = request;
        slot.text.assign(text);
        slot.format = format;
        slot.layout = layout;
        s.nextSlot = (s.nextSlot + 1) % kEditLayoutSlotCount;
    }
    return layout;
}

EditCaretPlace EditCaretPlaceAt(IDWriteTextLayout* layout, int32_t position, int32_t length) {
    EditCaretPlace place;
    if (!layout || length <= 0) return place;
    const bool atEnd = position >= length;
    // The end of the text has no character of its own, so it is measured as the trailing side of
    // the last one: with length 5, position 5 asks for unit 4, trailing.
    const uint32_t unit = static_cast<uint32_t>(atEnd ? length - 1 : std::max(position, 0));
    float x = 0;
    float y = 0;
    DWRITE_HIT_TEST_METRICS metrics{};
    if (FAILED(LayoutHitTestPosition(layout, unit, atEnd, &x, &y, &metrics))) return place;
    place.x = x;
    place.top = metrics.top;
    place.height = metrics.height;
    return place;
}

float ZintraTextEngine::EditCaretX(IDWriteTextLayout* layout, int32_t position, int32_t length) {
    return EditCaretPlaceAt(layout, position, length).x;
}

// Scrolls just far enough to show the caret. With a client width of 100, 98 is available: a caret
// at 150 and a stored offset of 0 give 52, while a stored offset of 200 gives 148.
float EditScrollOffsetFrom(float storedOffset, IDWriteTextLayout* layout, float caretX, float clientWidth) {
    float offset = std::max(storedOffset, 0.0f);
    const float available = std::max(clientWidth - 2, 1.0f);
    if (caretX - offset > available) offset = caretX - available;
    if (caretX - offset < 2) offset = std::max(caretX - 2, 0.0f);
    DWRITE_TEXT_METRICS metrics{};
    if (layout && SUCCEEDED(layout->GetMetrics(&metrics))) {
        // Stops blank space from staying at the right once text is deleted: an offset of 52 over
        // text now 60 wide drops to 0 when 98 is available.
        offset = std::min(offset, std::max(metrics.widthIncludingTrailingWhitespace - available, 0.0f));
    }
    return std::max(offset, 0.0f);
}

float ZintraTextEngine::EditScrollOffset(HWND edit, IDWriteTextLayout* layout, float caretX, float clientWidth) {
    const auto& offsets = state_->edit.scrollOffsets;
    const auto stored = offsets.find(edit);
    return EditScrollOffsetFrom(stored == offsets.end() ? 0.0f : stored->second, layout, caretX, clientWidth);
}

// Gives a caret position between characters. A hit on the trailing half moves past the whole
// cluster: a two-unit character at 3 gives 5. A failed test gives the end of the text.
int32_t ZintraTextEngine::EditPositionHitTest(IDWriteTextLayout* layout, float x, float y, int32_t length) {
    if (length < 1) return 0;
    BOOL trailing = FALSE;
    BOOL inside = FALSE;
    DWRITE_HIT_TEST_METRICS metrics{};
    if (!layout || FAILED(LayoutHitTestPoint(layout, x, y, &trailing, &inside, &metrics))) return length;
    const int64_t position = static_cast<int64_t>(metrics.textPosition) + (trailing ? metrics.length : 0);
    return static_cast<int32_t>(std::clamp<int64_t>(position, 0, length));
}

// Gives the character under the point and ignores which half was hit, as word selection needs: the
// right half of a word's last letter still belongs to that word. A failed test gives the last
// character.
int32_t ZintraTextEngine::EditCharacterHitTest(IDWriteTextLayout* layout, float x, float y, int32_t length) {
    if (length < 1) return 0;
    BOOL trailing = FALSE;
    BOOL inside = FALSE;
    DWRITE_HIT_TEST_METRICS metrics{};
    if (!layout || FAILED(LayoutHitTestPoint(layout, x, y, &trailing, &inside, &metrics))) return length - 1;
    return static_cast<int32_t>(std::clamp<int64_t>(metrics.textPosition, 0, length - 1));
}

}  // namespace quorl::ui
