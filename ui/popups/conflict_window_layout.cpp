// The conflict window's geometry, hit test, focus stops and the route badge's folder names.

#include "ui/popups/conflict_window.h"

#include "common/path_text.h"
#include "ui/graphics/popup_window.h"

namespace quorl::ui {
namespace {

// Turns scale and expanded state into client rectangles and answers pointer and keyboard questions
// about them, without keeping any state. ConflictHitTest and ConflictStopElement return the same
// element numbers, so mouse and keyboard lead to the same controls. The rectangle test counts the
// left and top edges as inside and the right and bottom edges as outside, so a point on an edge
// shared by two rectangles belongs to one only.
bool InsideConflictRect(const D2D1_RECT_F& rect, float x, float y) {
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

}  // namespace

ConflictLayout ComputeConflictLayout(float scale, bool expanded) {
    const float s = scale;
    ConflictLayout layout;
    layout.closeBox = ScaledRect(s, 434, 0, 46, 44);
    layout.headerIcon = ScaledRect(s, 14, 11, 22, 22);
    layout.title = ScaledRect(s, 42, 0, 260, 44);
    layout.headerLine = ScaledRect(s, 0, 43, 480, 1);
    layout.routeBadge = ScaledRect(s, 20, 58, 250, 24);
    layout.question = ScaledRect(s, 20, 84, 440, 30);
    // Cards are 58 high and 66 apart, which leaves gaps of 8. The third starts at 121 + 132 = 253
    // and ends at 311, above the check box or panel at 326.
    for (int i = 0; i < 3; ++i) {
        const float step = 66.0f * static_cast<float>(i);
        const size_t at = static_cast<size_t>(i);
        layout.cards[at] = ScaledRect(s, 20, 121 + step, 440, 58);
        layout.discs[at] = ScaledRect(s, 32, 133 + step, 34, 34);
        layout.cardTitles[at] = ScaledRect(s, 78, 126 + step, 272, 25);
        layout.cardSubtitles[at] = ScaledRect(s, 78, 150 + step, 300, 20);
        layout.shortcuts[at] = ScaledRect(s, 382, 139 + step, 58, 22);
    }
    // The check box, the footer line and the buttons sit below the panel when it shows.
    layout.checkBox = ScaledRect(s, 20, expanded ? 438 : 326, 350, 30);
    layout.footerLine = ScaledRect(s, 0, expanded ? 474 : 360, 480, 1);
    layout.detailsButton = ScaledRect(s, 20, expanded ? 486 : 374, 124, 32);
    layout.cancelButton = ScaledRect(s, 362, expanded ? 482 : 370, 98, 34);
    // The panel covers 326 to 430, where the check box and footer line sit when collapsed, so both
    // sets of positions must change together. Its two columns start at 32 and 252.
    if (expanded) {
        layout.panel = ScaledRect(s, 20, 326, 440, 104);
        layout.sourceLabel = ScaledRect(s, 32, 334, 190, 20);
        layout.existingLabel = ScaledRect(s, 252, 334, 190, 20);
        layout.sourceFacts = ScaledRect(s, 32, 356, 198, 20);
        layout.existingFacts = ScaledRect(s, 252, 356, 196, 20);
        layout.sourcePath = ScaledRect(s, 32, 381, 198, 38);
        layout.existingPath = ScaledRect(s, 252, 381, 196, 38);
    }
    return layout;
}

uint32_t ConflictHitTest(const ConflictLayout& layout, bool checkBoxShown, float x, float y) {
    if (InsideConflictRect(layout.closeBox, x, y)) return kConflictClose;
    for (size_t i = 0; i < layout.cards.size(); ++i) {
        if (InsideConflictRect(layout.cards[i], x, y)) return kConflictReplaceCard + static_cast<uint32_t>(i);
    }
    // The layout holds a check box rectangle even when the box is not shown, so without this flag
    // an invisible control would react.
    if (checkBoxShown && InsideConflictRect(layout.checkBox, x, y)) return kConflictApplyToAll;
    if (InsideConflictRect(layout.detailsButton, x, y)) return kConflictDetails;
    if (InsideConflictRect(layout.cancelButton, x, y)) return kConflictCancelButton;
    return kConflictNone;
}

int32_t ConflictStopCount(bool checkBoxShown) { return checkBoxShown ? 6 : 5; }

uint32_t ConflictStopElement(int32_t stop, bool checkBoxShown) {
    // This range check also guards the table below: a stop that passes it gives an index from 0 to
    // 2.
    if (stop < 0 || stop >= ConflictStopCount(checkBoxShown)) return kConflictNone;
    if (stop < 3) return kConflictReplaceCard + static_cast<uint32_t>(stop);
    // Without the check box its stop is gone and the buttons move up by one.
    const int32_t afterCards = checkBoxShown ? stop - 3 : stop - 2;
    // Stop 3 gives index 0, the check box, when that is shown, and index 1, the details button,
    // when it is not.
    static constexpr uint32_t kTail[] = {kConflictApplyToAll, kConflictDetails, kConflictCancelButton};
    return kTail[afterCards];
}

std::wstring ParentFolderName(std::wstring_view path) {
    while (path.size() > 1 && (path.back() == L'\\' || path.back() == L'/')) path.remove_suffix(1);
    // For C:\Docs\a.txt the text before the last separator is C:\Docs, and its leaf is Docs.
    const size_t separator = path.find_last_of(L"\\/");
    if (separator == std::wstring_view::npos) return std::wstring(path);
    return app::PathLeafName(path.substr(0, separator));
}

}  // namespace quorl::ui
