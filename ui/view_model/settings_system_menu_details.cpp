// Two blocks of the system context-menu page: the details of one entry (inline under its row or in
// the side panel) and the overview with its stats, slow extensions, foreign marks and journal.

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "ui/view_model/settings_system_menu_layout.h"

namespace quorl::ui {
namespace {

using system_menu_measure::ButtonWidth;
using system_menu_measure::WrappedHeight;

// A card of the overview that lists records under a title and a wrapped text: its rows (with a
// button for each mark), or the line that says there are none. Returns the card's bottom.
struct ListCardSpec {
    // An empty string and not null, so that measuring a spec without a text still gets a valid
    // pointer.
    const wchar_t* text = L"";
    size_t count = 0;
    // Unscaled height of one row; the layout multiplies it by the scale.
    float rowDip = 40.0f;
    // Points into the caller's layout. Rows are appended without clearing, so the vector must be
    // empty at the start; the overview ensures this by resetting its layout first.
    std::vector<D2D1_RECT_F>* rows = nullptr;
    // Set for the marks card: a Restore button at each row's right end.
    std::vector<D2D1_RECT_F>* buttons = nullptr;
    // Written only when count is 0, and must then point to a rectangle; rows is needed in the
    // opposite case.
    D2D1_RECT_F* empty = nullptr;
};

// Stacks 14 DIP padding, a 22 DIP title, the wrapped text and a 10 DIP gap, then the rows and 14
// DIP padding. At scale 1 with a 20 high text and three 40 DIP rows, the rows start at top + 66,
// end at top + 186, and the card ends at top + 200.
float LayoutListCard(const ListCardSpec& spec, float l, float r, float top, const fluent::Painter* painter, float s) {
    const float textH = WrappedHeight(painter, spec.text, r - l - 28.0f * s, s);
    float y = top + 14.0f * s + 22.0f * s + textH + 10.0f * s;
    if (spec.count == 0) {
        *spec.empty = {l + 14.0f * s, y, r - 14.0f * s, y + 20.0f * s};
        return y + 20.0f * s + 14.0f * s;
    }
    spec.rows->reserve(spec.count);
    if (spec.buttons) spec.buttons->reserve(spec.count);
    // Measured once, as every row's button has the same text and so the same width.
    const float buttonW = spec.buttons ? ButtonWidth(painter, SystemMenuRestoreMarkText(), {}, 72.0f, s) : 0.0f;
    for (size_t i = 0; i < spec.count; ++i) {
        const D2D1_RECT_F row{l + 14.0f * s, y, r - 14.0f * s, y + spec.rowDip * s};
        spec.rows->push_back(row);
        if (spec.buttons) {
            const float m = (row.top + row.bottom) / 2.0f;
            // 26 DIP high and centred: in a 46 DIP row the button leaves 10 DIP above and below.
            spec.buttons->push_back({row.right - buttonW, m - 13.0f * s, row.right, m + 13.0f * s});
        }
        y = row.bottom;
    }
    return y + 14.0f * s;
}

}  // namespace

// Stacks the blocks downwards, each starting from the bottom of the one before, so a longer path
// or note pushes everything below it. The inline form differs only in its lower header. The
// returned bottom is what the caller continues from.
float LayoutSystemMenuEntryDetails(SystemMenuEntryDetailsLayout& out, const SysCtxView::Entry& entry, float l,
                                   float r, float top, const fluent::Painter* painter, float s, bool inlineMode) {
    // Clears the previous pass, because the optional switches and buttons are written only when
    // the entry has them and would otherwise keep old rectangles.
    out = SystemMenuEntryDetailsLayout{};
    out.header = {l, top, r, top + (inlineMode ? 24.0f : 48.0f) * s};

    // A 64 DIP label column and a 10 DIP gap stand in front of each value.
    const float valueW = std::max(r - l - 74.0f * s, 40.0f * s);
    const std::array<std::wstring_view, 4> values = {entry.registry_path, entry.file_path, entry.publisher,
                                                     SystemMenuPermissionText(entry.machine_scope)};
    float y = out.header.bottom + 6.0f * s;
    for (size_t i = 0; i < values.size(); ++i) {
        // The placeholder is measured in place of a missing value, so the line keeps the height of
        // the text drawn there.
        const std::wstring_view value = values[i].empty() ? std::wstring_view(SystemMenuEmptyValueText()) : values[i];
        const float h = WrappedHeight(painter, value, valueW, s);
        // The rectangle spans label and value, though its height comes from the value column
        // alone. At scale 1 a 300 wide panel wraps values at 226; a 100 wide one would leave 26
        // and uses the 40 DIP minimum.
        out.lines[i] = {l, y, r, y + h};
        y += h + 6.0f * s;
    }

    // Measured from the last line's bottom and not from y, which already includes a 6 DIP gap
    // after that line.
    const float switchTop = out.lines.back().bottom + 12.0f * s;
    out.windows_switch_row = {l, switchTop, r, switchTop + 44.0f * s};
    // Protected entries and the keys of Windows itself cannot be switched.
    if (!entry.is_protected && !entry.owned_by_windows) {
        const float m = (out.windows_switch_row.top + out.windows_switch_row.bottom) / 2.0f;
        out.windows_switch = {r - 44.0f * s, m - 11.0f * s, r, m + 11.0f * s};
    }

    const float noteTop = out.windows_switch_row.bottom + 4.0f * s;
    // Wraps within 10 DIP of padding on each side; the box adds 16 DIP of height around the text.
    const float noteH = WrappedHeight(painter, entry.note, r - l - 20.0f * s, s);
    out.note_box = {l, noteTop, r, noteTop + 16.0f * s + noteH};

    float lineTop = out.note_box.bottom + 10.0f * s;
    // Only an entry with a nonzero key gets the second switch row, which then moves the button
    // line from 10 to 54 DIP below the note.
    if (entry.quorl_menu_key != 0) {
        const float q = out.note_box.bottom + 4.0f * s;
        out.quorl_switch_row = {l, q, r, q + 44.0f * s};
        const float m = q + 22.0f * s;
        out.quorl_switch = {r - 44.0f * s, m - 11.0f * s, r, m + 11.0f * s};
        lineTop = out.quorl_switch_row.bottom + 6.0f * s;
    }

    // The button line, left to right; a button fits while it ends within 1 DIP of the right edge.
    const float fitLimit = r + 1.0f * s;
    float lineBottom = lineTop + 28.0f * s;
    float x = l;
    bool lineHasButton = false;
    if (!entry.registry_path.empty()) {
        const float w = ButtonWidth(painter, SystemMenuCopyPathText(), kSystemMenuCopyPathGlyph, 120.0f, s);
        // Cut at the right edge instead of dropped, so this button is present whenever there is a
        // registry path, however narrow the panel.
        out.copy_path_button = {l, lineTop, std::min(l + w, r), lineBottom};
        x = out.copy_path_button.right + 8.0f * s;
        lineHasButton = true;
    }
    if (!entry.file_path.empty() && !entry.no_folder) {
        const float w = ButtonWidth(painter, SystemMenuOpenFolderText(), kSystemMenuOpenFolderGlyph, 120.0f, s);
        // Unlike the other two, this button is left out when it does not fit. x and lineHasButton
        // then stay as they were, so the next button can take the space.
        if (x + w <= fitLimit) {
            out.open_folder_button = {x, lineTop, x + w, lineBottom};
            x = out.open_folder_button.right + 8.0f * s;
            lineHasButton = true;
        }
    }
    if (entry.leftover) {
        const float w = ButtonWidth(painter, SystemMenuLeftoverDetailsText(entry.marked_for_delete),
                                    kSystemMenuDeleteGlyph, 120.0f, s);
        // This button is never dropped: alone it starts the line and is cut at the edge, otherwise
        // it follows the others or wraps. With l 0, r 300, scale 1 and widths 120, 120 and 130,
        // the first two end at 248; the third would run from 256 to 386, past the limit of 301,
        // and goes to a second line.
        if (!lineHasButton) {
            out.leftover_button = {l, lineTop, std::min(l + w, r), lineBottom};
        } else if (x + w <= fitLimit) {
            out.leftover_button = {x, lineTop, x + w, lineBottom};
        } else {
            const float wrapped = lineBottom + 6.0f * s;
            out.leftover_button = {l, wrapped, std::min(l + w, r), wrapped + 28.0f * s};
            // The second line makes the block 34 DIP taller, and the frame and the returned bottom
            // must include it.
            lineBottom = out.leftover_button.bottom;
        }
    }

    out.frame = {l, top, r, lineBottom};
    return lineBottom;
}

// Places the stats card, the slow extensions card and then the marks and journal cards, each top
// derived from the bottom before it. The vectors in out are refilled from empty on each call.
float LayoutSystemMenuOverview(SystemMenuOverviewLayout& out, const SysCtxView& view, float l, float r, float top,
                               const fluent::Painter* painter, float s) {
    out = SystemMenuOverviewLayout{};

    // Four number tiles across the stats card: 14 DIP padding on each side and three 10 DIP gaps.
    const float tileW = (r - l - 28.0f * s - 30.0f * s) / 4.0f;
    for (size_t i = 0; i < out.stat_tiles.size(); ++i) {
        // At scale 1 and a width of 458 each tile is 100 wide; they start at 14, 124, 234 and 344,
        // and the last ends at 444, 14 short of the edge.
        const float tl = l + 14.0f * s + static_cast<float>(i) * (tileW + 10.0f * s);
        out.stat_tiles[i] = {tl, top + 14.0f * s, tl + tileW, top + 76.0f * s};
    }
    out.stats_card = {l, top, r, top + 90.0f * s};

    const float slowTop = top + 102.0f * s;
    const float slowTextH = WrappedHeight(painter, SystemMenuSlowExtensionsText(), r - l - 28.0f * s, s);
    float y = slowTop + 14.0f * s + 22.0f * s + slowTextH + 10.0f * s;
    if (view.slow_extensions.empty()) {
        out.slow_empty = {l + 14.0f * s, y, r - 14.0f * s, y + 40.0f * s};
        y = out.slow_empty.bottom;
    } else {
        const size_t count = view.slow_extensions.size();
        // The three vectors run in parallel: index i is the same extension in each and in
        // view.slow_extensions.
        out.slow_rows.reserve(count);
        out.skip_buttons.reserve(count);
        out.turn_off_buttons.reserve(count);
        const float turnOffW = ButtonWidth(painter, SystemMenuTurnOffText(), {}, 72.0f, s);
        const float skipW = ButtonWidth(painter, SystemMenuSkipInQuorlText(), {}, 72.0f, s);
        for (const SysCtxView::SlowExtension& slow : view.slow_extensions) {
            const D2D1_RECT_F row{l + 14.0f * s, y, r - 14.0f * s, y + 42.0f * s};
            out.slow_rows.push_back(row);
            const float m = y + 21.0f * s;
            D2D1_RECT_F turnOff{};
            D2D1_RECT_F skip{};
            // Both rectangles stay empty for an entry that is not actionable, but are still
            // appended below to keep the indices aligned.
            if (slow.actionable) {
                // The right edge for the next button, moving left as buttons are placed. With r
                // 400, scale 1 and a 72 wide "turn off" button, that one takes 314 to 386 and skip
                // ends at 308; without it, skip ends at 386.
                float e = r - 14.0f * s;
                if (slow.can_turn_off) {
                    turnOff = {e - turnOffW, m - 13.0f * s, e, m + 13.0f * s};
                    e -= turnOffW + 6.0f * s;
                }
                if (!slow.skipped_in_quorl) skip = {e - skipW, m - 13.0f * s, e, m + 13.0f * s};
            }
            out.turn_off_buttons.push_back(turnOff);
            out.skip_buttons.push_back(skip);
            y = row.bottom;
        }
    }
    out.slow_card = {l, slowTop, r, y + 14.0f * s};

    const float cardsTop = out.slow_card.bottom + 12.0f * s;
    // The fields are filled by position, so the order here must match ListCardSpec. The pointers
    // lead into out, which lets one function fill both cards.
    const ListCardSpec marks{SystemMenuMarksText(), view.foreign_marks.size(), 46.0f, &out.mark_rows,
                             &out.restore_buttons, &out.marks_empty};
    const ListCardSpec journal{SystemMenuJournalText(), view.journal.size(), 40.0f, &out.journal_rows, nullptr,
                               &out.journal_empty};
    // The limit is scaled like the widths, so a larger scale needs more pixels before the cards go
    // side by side. Each card then wraps its text at its own half width.
    if (r - l >= 640.0f * s) {
        const float cardW = (r - l - 12.0f * s) / 2.0f;
        const float marksBottom = LayoutListCard(marks, l, l + cardW, cardsTop, painter, s);
        const float journalBottom = LayoutListCard(journal, r - cardW, r, cardsTop, painter, s);
        // Side by side, both cards end with the taller one.
        const float bottom = std::max(marksBottom, journalBottom);
        // Only the frame is stretched to the shared bottom; the rows keep the places
        // LayoutListCard gave them.
        out.marks_card = {l, cardsTop, l + cardW, bottom};
        out.journal_card = {r - cardW, cardsTop, r, bottom};
        return bottom;
    }
    // In the narrow form the marks card must be laid out first, since the journal starts 12 DIP
    // below its measured bottom.
    const float marksBottom = LayoutListCard(marks, l, r, cardsTop, painter, s);
    out.marks_card = {l, cardsTop, r, marksBottom};
    const float journalTop = marksBottom + 12.0f * s;
    const float journalBottom = LayoutListCard(journal, l, r, journalTop, painter, s);
    out.journal_card = {l, journalTop, r, journalBottom};
    return journalBottom;
}

}  // namespace quorl::ui
