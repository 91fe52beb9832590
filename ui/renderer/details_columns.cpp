// The base layout of the details view's columns: which optional columns fit, in which order and
// how wide, and how Name and Path share the rest; the natural widths it starts from, the fit to the
// rows in view, and the divider operations that save the user's widths.

#include "ui/renderer/details_columns.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "core/ui_language.h"
#include "ui/view_model/item_layout.h"
#include "ui/renderer/main_renderer.h"
#include "ui/view_model/pane_view.h"
#include "ui/renderer/badges_and_chips.h"
#include "ui/renderer/friendly_dates.h"
#include "ui/graphics/text_formats.h"

namespace quorl::ui {

namespace {

// Only the date, Type, Size, Date created and Date accessed columns can be switched.
constexpr uint32_t kSwitchableColumns = 0x7C;

// The natural widths in DIP of the date, Type, Size, Date created and Date accessed columns when no
// text can be measured.
constexpr std::array<float, 5> kNaturalWidthsDip = {130.0f, 128.0f, 90.0f, 130.0f, 130.0f};

// A saved width of 1 DIP or less asks for the automatic width; a dragged width is stored at least
// this wide, so that it never reads as automatic.
constexpr float kAutomaticWidthDip = 1.0f;
constexpr float kLeastStoredWidthDip = 1.01f;

// The rows the automatic fit measures, from the first one in view.
constexpr uint64_t kAutoFitRows = 128;

constexpr int32_t kTextDateModified = 1073;
constexpr int32_t kTextType = 1075;
constexpr int32_t kTextSize = 1076;
// This id and kTextUnavailable are also the ends of a range: DetailsNaturalWidths measures every
// text from one to the other for the Type column.
constexpr int32_t kTextFolder = 1080;
constexpr int32_t kTextFile = 1081;
constexpr int32_t kTextUnavailable = 1088;
constexpr int32_t kTextToday = 1394;
constexpr int32_t kTextDateCreated = 2371;
constexpr int32_t kTextDateAccessed = 2372;

// The position of each kind's natural width.
int32_t NaturalSlot(DetailsColumnKind kind) {
    // The order must match kNaturalWidthsDip and the array that DetailsNaturalWidths builds.
    // ComputeDetailsColumns uses the result as an index without a check, which holds because its
    // candidates are just the five kinds listed here.
    switch (kind) {
        case DetailsColumnKind::kDate:
            return 0;
        case DetailsColumnKind::kType:
            return 1;
        case DetailsColumnKind::kSize:
            return 2;
        case DetailsColumnKind::kCreated:
            return 3;
        case DetailsColumnKind::kAccessed:
            return 4;
        default:
            return -1;
    }
}

// A header text's width in pixels: the larger of the text engine's and DirectWrite's, in the 14 DIP
// semibold heading format. 0 without the format.
float HeaderTextWidth(Compositor* compositor, std::wstring_view text) {
    if (!compositor || !compositor->titleFormat || text.empty()) return 0.0f;
    IDWriteTextFormat* format = compositor->titleFormat.Get();
    float engine = 0.0f;
    // A failed measurement counts as 0, so the DirectWrite width alone decides.
    if (!compositor->TryZintraMeasureText(text, format, &engine, nullptr)) engine = 0.0f;
    const float directWrite = MeasureTextWidthCached(compositor->dwriteFactory.Get(), format, std::wstring(text));
    return std::max(engine, directWrite);
}

// An optional column on its way through ComputeDetailsColumns, both widths in pixels. The natural
// width decides whether the column is dropped; the other one, saved or natural, is what gets
// shrunk and laid out.
struct TakenColumn {
    DetailsColumnKind kind;
    float width;
    float natural;
};

}  // namespace

// The two saved arrays are laid out differently: the date is slot 0 in the ordinary one and slot 1
// in the one for many folders, where Name comes first. The flag must therefore match the array
// being indexed. A result of -1 means that the column has no saved width there, such as Name in an
// ordinary view or Path in both.
int32_t DetailsWidthSlot(DetailsColumnKind kind, bool multiFolder) {
    if (multiFolder) {
        switch (kind) {
            case DetailsColumnKind::kName:
                return 0;
            case DetailsColumnKind::kDate:
                return 1;
            case DetailsColumnKind::kType:
                return 2;
            case DetailsColumnKind::kSize:
                return 3;
            default:
                return -1;
        }
    }
    switch (kind) {
        case DetailsColumnKind::kDate:
            return 0;
        case DetailsColumnKind::kType:
            return 1;
        case DetailsColumnKind::kSize:
            return 2;
        case DetailsColumnKind::kCreated:
            return 3;
        case DetailsColumnKind::kAccessed:
            return 4;
        default:
            return -1;
    }
}

// Adds up the widths before the first column of this kind. A kind that is not laid out gives the
// left edge of the whole row, the same value as for the first column, so the result does not tell
// whether the column exists. The clamp keeps a bad count from reading beyond the arrays.
float DetailsColumns::ColumnLeft(DetailsColumnKind kind) const {
    float x = left;
    const int32_t n = std::clamp(count, 0, kMaxDetailsColumns);
    for (int32_t i = 0; i < n; ++i) {
        if (kinds[static_cast<size_t>(i)] == kind) return x;
        x += widths[static_cast<size_t>(i)];
    }
    return left;
}

// Collects the switched-on columns, drops some by their natural widths, shrinks the remaining ones
// by their actual widths, and gives what is left to Name, or to Name and Path. The widths are in
// pixels and, apart from rounding, add up to the space between left and right. Name is there in
// every result, even for a rectangle without room.
DetailsColumns MainRenderer::ComputeDetailsColumns(const D2D1_RECT_F& rect, const std::array<float, 5>& saved,
                                                   bool multiFolder,
                                                   const std::array<float, 4>& multiFolderSaved) const {
    const float s = scale;
    DetailsColumns columns;
    const D2D1_RECT_F content = DetailsRowsArea(rect, s);
    columns.left = content.left + 4.0f * s;
    columns.right = std::max(content.right - 12.0f * s, columns.left);
    const float e = columns.right - columns.left;
    columns.count = 1;
    columns.kinds[0] = DetailsColumnKind::kName;
    columns.widths[0] = std::max(e, 0.0f);
    if (!(e > 0.0f)) return columns;

    // The candidates in their order; each takes its saved width when it has one.
    constexpr DetailsColumnKind kCandidates[] = {DetailsColumnKind::kDate, DetailsColumnKind::kCreated,
                                                 DetailsColumnKind::kAccessed, DetailsColumnKind::kType,
                                                 DetailsColumnKind::kSize};
    const std::array<float, 5> naturalDip = DetailsNaturalWidths();
    const uint32_t mask = detailsColumns & kSwitchableColumns;
    TakenColumn taken[5];
    int32_t k = 0;
    for (DetailsColumnKind kind : kCandidates) {
        // The kind's enum value is its bit number in the mask, so the two have to change together.
        if ((mask & (1u << static_cast<uint32_t>(kind))) == 0) continue;
        const int32_t slot = DetailsWidthSlot(kind, multiFolder);
        // Date created and Date accessed have no slot in a view of many folders, so they are left
        // out there even when switched on.
        if (slot < 0) continue;
        const float stored =
            multiFolder ? multiFolderSaved[static_cast<size_t>(slot)] : saved[static_cast<size_t>(slot)];
        const float natural = naturalDip[static_cast<size_t>(NaturalSlot(kind))];
        const float width = stored > kAutomaticWidthDip ? stored : natural;
        taken[k++] = TakenColumn{kind, width * s, natural * s};
    }
    // What fits is judged by natural widths, not by saved ones, so dragging one column wider does
    // not make another disappear.
    auto natural_sum = [&] {
        float sum = 0.0f;
        for (int32_t i = 0; i < k; ++i) sum += taken[i].natural;
        return sum;
    };

    // A view of many folders keeps its Path column only with room for it beside the natural widths.
    bool paths = multiFolder;
    // Path needs 210 + 150 = 360 DIP beside the optional columns. With natural widths of 130, 128
    // and 90 at scale 1 it shows from a width of 708 pixels on.
    if (paths && 210.0f * s + 150.0f * s > e - natural_sum()) {
        columns.pathHidden = true;
        paths = false;
    }

    // Too narrow: optional columns go, the rarely wanted dates first; Size always stays.
    const float reserve = paths ? 210.0f * s + 150.0f * s : 210.0f * s;
    // At 500 pixels and scale 1, widths of 130, 128 and 90 leave 152 of the 210 wanted; Type goes
    // first, which leaves 280 and ends the loop. The last optional column stays whatever its kind.
    // When Path was kept, the test above has already secured the same reserve and nothing is
    // dropped.
    while (e - natural_sum() < reserve && k >= 2) {
        int32_t drop = -1;
        for (DetailsColumnKind victim : {DetailsColumnKind::kAccessed, DetailsColumnKind::kCreated,
                                         DetailsColumnKind::kType, DetailsColumnKind::kDate}) {
            for (int32_t i = 0; i < k && drop < 0; ++i) {
                if (taken[i].kind == victim) drop = i;
            }
            if (drop >= 0) break;
        }
        if (drop < 0) break;
        // Moving the later columns down by one closes the gap and keeps their order, which
        // ApplyDetailsAutoFit relies on.
        std::copy(taken + drop + 1, taken + k, taken + drop);
        --k;
    }

    // Still too wide: every column gives up width above a common floor, in proportion.
    const float avail = std::max(e - (80.0f * s + (paths ? 110.0f * s : 0.0f)), 0.0f);
    float widths_sum = 0.0f;
    for (int32_t i = 0; i < k; ++i) widths_sum += taken[i].width;
    if (k > 0 && widths_sum > avail) {
        // The floor is 48 DIP, or an equal share when even that is too much. With 300 pixels for
        // widths of 200, 150 and 50 at scale 1, the parts above 48 add up to 256 and are scaled by
        // 156 / 256, giving about 140.6, 110.2 and 49.2. A column narrower than the floor is
        // raised to it, and the sum is still 300.
        const float m = std::min(avail / static_cast<float>(k), 48.0f * s);
        float above = 0.0f;
        for (int32_t i = 0; i < k; ++i) above += std::max(taken[i].width - m, 0.0f);
        const float f = above > 0.0f ? (avail - static_cast<float>(k) * m) / above : 0.0f;
        widths_sum = 0.0f;
        for (int32_t i = 0; i < k; ++i) {
            taken[i].width = std::max(taken[i].width - m, 0.0f) * f + m;
            widths_sum += taken[i].width;
        }
    }
    const float rest = std::max(e - widths_sum, 0.0f);

    int32_t next = 0;
    if (paths) {
        float name = 0.0f;
        const float saved_name = multiFolderSaved[0];
        // A saved Name width is held between 80 DIP and what leaves Path 110 DIP. With 500 pixels
        // to share at scale 1 the bounds are 80 and 390, so a saved 450 becomes 390. In a very
        // small space the lower bound falls to half of it.
        if (saved_name > kAutomaticWidthDip) {
            const float u = saved_name * s;
            const float lo = std::min(rest / 2.0f, 80.0f * s);
            const float hi = std::max(rest - 110.0f * s, lo);
            name = u > hi ? hi : std::max(lo, u);
        } else {
            // Without a saved width Name takes 42 percent within its bounds. At scale 1, 1000
            // pixels give 420, and 500 give 210; for 300 the share of 126 is raised to half the
            // space, 150.
            const float x = 0.42f * rest;
            const float lower = std::min(rest / 2.0f, 210.0f * s);
            const float upper = std::max(rest - 150.0f * s, 210.0f * s);
            name = x > upper ? upper : (lower > x ? lower : x);
        }
        columns.kinds[0] = DetailsColumnKind::kName;
        columns.kinds[1] = DetailsColumnKind::kPath;
        columns.widths[0] = std::min(rest, name);
        columns.widths[1] = rest - columns.widths[0];
        next = 2;
    } else {
        columns.kinds[0] = DetailsColumnKind::kName;
        columns.widths[0] = rest;
        next = 1;
    }
    for (int32_t i = 0; i < k; ++i, ++next) {
        columns.kinds[static_cast<size_t>(next)] = taken[i].kind;
        columns.widths[static_cast<size_t>(next)] = taken[i].width;
    }
    columns.count = next;
    return columns;
}

// The widths are in DIP, ordered by NaturalSlot, and kept in members of the renderer until the
// scale or the two key texts change. A text that differs between languages but is not part of the
// key does not by itself cause a new measurement.
std::array<float, 5> MainRenderer::DetailsNaturalWidths() const {
    // The key changes with the UI language, and with it every measured text. Layouts run many times a
    // frame, so the key is compared in its two parts.
    const std::wstring& folder = LocalizedString(kTextFolder);
    const std::wstring& today = LocalizedString(kTextToday);
    const float s = scale;
    const std::wstring_view key = detailsNaturalKey;
    if (detailsNaturalScale == s && key.size() == folder.size() + today.size() && key.starts_with(folder) &&
        key.ends_with(today)) {
        return detailsNaturalDip;
    }
    detailsNaturalScale = s;
    detailsNaturalKey = folder + today;

    if (!compositor || !compositor->dwriteFactory || !compositor->secondaryFormat || !compositor->titleFormat ||
        !(s > 0.0f)) {
        detailsNaturalDip = kNaturalWidthsDip;
        return detailsNaturalDip;
    }
    // Each header adds its padding to its text.
    const auto header = [&](int32_t id) { return HeaderTextWidth(compositor, LocalizedString(id)) / s + 15.0f; };
    // MeasureText answers in pixels; dividing by the scale makes the result comparable with the
    // DIP paddings added to it.
    const auto value = [&](std::wstring_view text) { return MeasureText(text, kRowTextRole) / s; };

    float widestDate = 0.0f;
    if (listSmartDate) {
        for (const std::wstring& sample : FriendlyDateSamples()) widestDate = std::max(widestDate, value(sample));
    } else {
        widestDate = value(L"2026-12-30 23:59");
    }
    // The date column is measured with "Date modified" whatever the pane shows there.
    const float date = std::max(widestDate, header(kTextDateModified));
    const float created = std::max(widestDate, header(kTextDateCreated));
    const float accessed = std::max(widestDate, header(kTextDateAccessed));

    // One sample of four letters stands for the chip beside every measured type text, so the
    // natural width does not depend on the folder's files. The real chips are measured only by the
    // fit in LayoutDetailsColumns.
    const float chip = TypeChipWidth(L"XLSX");
    float type = std::max(value(L"\u2014"), header(kTextType));
    for (int32_t id = kTextFolder; id <= kTextUnavailable; ++id) type = std::max(type, value(LocalizedString(id)) + chip);
    type = std::max(type, value(L"AutoCAD " + LocalizedString(kTextFile)) + chip);

    const float size = std::max(value(L"1023.9") + 28.0f, header(kTextSize));

    // Each column gets 20 DIP around its text and is then held within its limits, so one long
    // translation cannot take over the row: a date text of 118 gives 138, while one of 170 gives
    // 176 instead of 190.
    detailsNaturalDip = {std::clamp(date + 20.0f, 72.0f, 176.0f), std::clamp(type + 20.0f, 64.0f, 196.0f),
                         std::clamp(size + 20.0f, 60.0f, 112.0f), std::clamp(created + 20.0f, 72.0f, 176.0f),
                         std::clamp(accessed + 20.0f, 72.0f, 176.0f)};
    return detailsNaturalDip;
}

// Starts from ComputeDetailsColumns and, when the user has saved no width, refits the date, Type
// and Size columns to the rows on screen. The columns can therefore change width as other rows
// scroll into view.
DetailsColumns MainRenderer::LayoutDetailsColumns(const D2D1_RECT_F& rect, const PaneView& view) const {
    const bool multiFolder = view.is_search_like;
    DetailsColumns columns =
        ComputeDetailsColumns(rect, view.column_layout.fractions, multiFolder, view.column_layout.search_fractions);

    // A width the user saved in the array that applies turns the fit off: every unsaved column then
    // keeps its natural width.
    const auto saved = [](const auto& widths) {
        return std::any_of(widths.begin(), widths.end(), [](float w) { return w > kAutomaticWidthDip; });
    };
    if (multiFolder ? saved(view.column_layout.search_fractions) : saved(view.column_layout.fractions)) {
        return columns;
    }
    bool date = false, type = false, size = false, other = false;
    for (int32_t i = 0; i < columns.count; ++i) {
        switch (columns.kinds[static_cast<size_t>(i)]) {
            case DetailsColumnKind::kDate: date = true; break;
            case DetailsColumnKind::kType: type = true; break;
            case DetailsColumnKind::kSize: size = true; break;
            case DetailsColumnKind::kCreated:
            case DetailsColumnKind::kAccessed: other = true; break;
            default: break;
        }
    }
    // The fit writes its three widths to the last three positions, so it runs only when date, Type
    // and Size are all laid out and neither of the other dates stands between them.
    if (!date || !type || !size || other || view.view_mode != ViewMode::kDetails || !compositor ||
        !compositor->secondaryFormat) {
        return columns;
    }

    const float s = scale;
    const std::array<float, 5> natural = DetailsNaturalWidths();
    const std::wstring dateHeader =
        view.date_column_title.empty() ? LocalizedString(kTextDateModified) : view.date_column_title;
    // Each width starts at the larger of its heading and its natural width, so the rows measured
    // below can only widen it.
    float dateWidth = std::max(HeaderTextWidth(compositor, dateHeader) + 35.0f * s, natural[0] * s);
    float typeWidth = std::max(HeaderTextWidth(compositor, LocalizedString(kTextType)) + 35.0f * s, natural[1] * s);
    float sizeWidth = std::max(HeaderTextWidth(compositor, LocalizedString(kTextSize)) + 35.0f * s, natural[2] * s);

    // The rows from the first one in view; rows not at hand this frame are passed over.
    const double rowPixels = std::max(static_cast<double>(PaneRowHeightDip(view)) * s, 1.0);
    // The scroll is in pixels, like the row height: at scale 1.5 a row of 30 DIP takes 45 pixels,
    // and a scroll of 900 starts the measurement at row 20. If the scroll lies beyond the last
    // row, the range is empty and only the starting widths count.
    const uint64_t first = static_cast<uint64_t>(std::max(view.scroll_y, 0.0) / rowPixels);
    const uint64_t last = std::min(first + kAutoFitRows, PaneViewRowCount(view));
    for (uint64_t position = first; position < last; ++position) {
        int64_t source = static_cast<int64_t>(position);
        if (view.content_results) {
            if (!PaneViewContentRowCached(view, position)) continue;
        } else if (view.visible_rows) {
            // The position on screen goes through visible_rows to reach the row's place in the
            // source. A position past the end of that list, or with a negative entry, has no row
            // to measure.
            if (position >= view.visible_rows->size() || (*view.visible_rows)[position] < 0) continue;
            source = (*view.visible_rows)[position];
        } else if (view.listing_pending) {
            continue;
        }
        const RowPresentation& row = view.RowPresentation(source);
        dateWidth = std::max(dateWidth, MeasureText(row.modified_text, kRowTextRole) + 20.0f * s);
        sizeWidth = std::max(sizeWidth, MeasureText(row.size_text, kRowTextRole) + 20.0f * s);
        typeWidth = std::max(typeWidth, MeasureText(row.type_text, kRowTextRole) +
                                            (TypeChipWidth(TypeChipText(row.name, row.is_folder)) + 20.0f) * s);
    }
    ApplyDetailsAutoFit(columns.widths, columns.count, dateWidth, typeWidth, sizeWidth, s);
    return columns;
}

// Works on Name and three columns (count 4) or Name, Path and three columns (count 5), and leaves
// other counts untouched. The date, type and size arguments are wanted widths in pixels. The total
// of the widths is kept, so the row still ends where it did.
void ApplyDetailsAutoFit(std::array<float, kMaxDetailsColumns>& widths, int32_t count, float date, float type,
                         float size, float s) {
    if (count < 4 || count > kMaxDetailsColumns) return;
    float total = 0.0f;
    for (int32_t i = 0; i < count; ++i) total += widths[static_cast<size_t>(i)];
    const float reserve = count == 5 ? 190.0f * s : 80.0f * s;
    // Name, with Path if present, is promised 80 or 190 DIP, but at most 45 percent of a narrow
    // row. A total of 400 pixels with four columns at scale 1 leaves 320 for the other three.
    const float avail = std::max(total - std::min(0.45f * total, reserve), 0.0f);
    if (date + type + size > avail) {
        // With 320 pixels for a date of 130, Type of 128 and Size of 90, narrowing Type is enough,
        // and it gets 100. With only 220, even Type at 64 would not fit, so all three are scaled
        // by 220 / 348.
        if (std::min(64.0f * s, type) + date + size <= avail) {
            // Type gives way first.
            type = avail - date - size;
        } else {
            const float sum = date + type + size;
            const float f = sum > 0.0f ? avail / sum : 0.0f;
            date *= f;
            type *= f;
            size *= f;
        }
    }
    const float rest = total - date - type - size;
    if (count == 5) {
        // Name and Path keep their proportion, within the bounds each needs.
        const float pair = widths[0] + widths[1];
        float name = pair > 0.0f ? widths[0] / pair * rest : rest;
        // From 190 DIP up there is room for both lower bounds, 80 for Name and 110 for Path. Below
        // that the factor is 80 / 190, so the split does not jump at the limit.
        if (rest >= 190.0f * s) {
            name = name > rest - 110.0f * s ? rest - 110.0f * s : std::max(80.0f * s, name);
        } else {
            name = rest * 0.42105263f;
        }
        widths[0] = name;
        widths[1] = rest - name;
    } else {
        widths[0] = rest;
    }
    // Relies on date, Type and Size being the last three columns in this order, as the candidates
    // of ComputeDetailsColumns place them.
    widths[static_cast<size_t>(count - 3)] = date;
    widths[static_cast<size_t>(count - 2)] = type;
    widths[static_cast<size_t>(count - 1)] = size;
}

// Sets the saved widths of the two columns beside the divider back to automatic by storing 0.
// Divider 0 lies between the first two columns, and one outside the row changes nothing. The
// layout is computed first because which columns a divider separates depends on what fits in the
// rectangle.
void MainRenderer::ResetDetailsColumnPair(const D2D1_RECT_F& rect, std::array<float, 5>& saved,
                                          std::array<float, 4>& multiFolderSaved, bool multiFolder,
                                          int32_t divider) const {
    const DetailsColumns columns = ComputeDetailsColumns(rect, saved, multiFolder, multiFolderSaved);
    if (divider < 0 || divider >= columns.count - 1) return;
    for (const int32_t column : {divider, divider + 1}) {
        const int32_t slot = DetailsWidthSlot(columns.kinds[static_cast<size_t>(column)], multiFolder);
        // A column without a saved width, such as Path, is passed over, and its neighbour is still
        // reset.
        if (slot < 0) continue;
        if (multiFolder) {
            if (slot < static_cast<int32_t>(multiFolderSaved.size())) multiFolderSaved[static_cast<size_t>(slot)] = 0.0f;
        } else if (slot < static_cast<int32_t>(saved.size())) {
            saved[static_cast<size_t>(slot)] = 0.0f;
        }
    }
}

namespace {

template <size_t N>
std::array<float, N> DragDivider(const DetailsColumns& columns, const std::array<float, N>& saved, bool multiFolder,
                                 int32_t divider, float x, float s) {
    std::array<float, N> result = saved;
    // With no such divider, or no usable scale, the saved widths come back exactly as they were.
    if (divider < 0 || divider >= columns.count - 1 || divider + 1 >= kMaxDetailsColumns || !(s > 0.0f)) {
        return result;
    }
    for (float& width : result) {
        // Any width that reads as automatic is written back as a plain 0, also for columns this
        // drag does not touch.
        if (width <= kAutomaticWidthDip) width = 0.0f;
    }
    // A slot that the kind of view has no place for, or that lies beyond this array, is left alone.
    const auto store = [&](DetailsColumnKind kind, float pixels) {
        const int32_t slot = DetailsWidthSlot(kind, multiFolder);
        if (slot < 0 || slot >= static_cast<int32_t>(N)) return;
        result[static_cast<size_t>(slot)] = std::max(kLeastStoredWidthDip, pixels / s);
    };

    const size_t i = static_cast<size_t>(divider);
    const DetailsColumnKind a = columns.kinds[i];
    const DetailsColumnKind b = columns.kinds[i + 1];
    float e = columns.left;
    for (size_t k = 0; k < i; ++k) e += columns.widths[k];
    // The drag moves only inside the pair, between its left edge e and its right edge d. The point
    // x is in pixels, in the same coordinates as columns.left.
    const float d = e + columns.widths[i] + columns.widths[i + 1];
    // g is the least width an ordinary column keeps, 48 DIP or half of a very narrow pair, and h
    // is what then remains for the other one. A pair from 100 to 400 at scale 1 gives 48 and 252.
    const float g = std::min((d - e) / 2.0f, 48.0f * s);
    const float h = std::max(d - e - g, 0.0f);

    // Path has no saved width and takes what is left over, so the drag is recorded as the width of
    // the column to its right.
    if (a == DetailsColumnKind::kPath) {
        const float lo = e + std::min(h, 110.0f * s);
        const float hi = d - g;
        const float t = x > hi ? hi : std::max(lo, x);
        store(b, d - t);
    } else if (a == DetailsColumnKind::kName && b == DetailsColumnKind::kPath) {
        const float lo = e + std::min(h, 80.0f * s);
        const float hi = std::max(d - 110.0f * s, lo);
        const float t = std::clamp(x, lo, hi);
        if (multiFolder) store(DetailsColumnKind::kName, t - e);
    } else if (a == DetailsColumnKind::kName) {
        // The Name column takes the rest, so only its neighbour keeps a width.
        const float lo = e + std::min(h, 80.0f * s);
        // For a pair from 100 to 400 at scale 1 the divider stays between 180 and 352, so dragging
        // it to 380 leaves the right column 48 pixels wide.
        const float hi = d - g;
        const float t = x > hi ? hi : std::max(lo, x);
        store(b, d - t);
    } else {
        const float lo = e + g;
        const float hi = std::max(d - g, lo);
        const float t = std::clamp(x, lo, hi);
        // Both widths are stored and their sum stays that of the pair, so what one column gains
        // the other loses.
        store(a, t - e);
        store(b, d - t);
    }
    return result;
}

}  // namespace

// The two overloads differ only in the array they take: five widths for an ordinary view, four for
// a view of many folders. The flag has to agree with the array, since it picks the slots that are
// written.
std::array<float, 5> DragDetailsDivider(const DetailsColumns& columns, const std::array<float, 5>& saved,
                                        bool multiFolder, int32_t divider, float x, float s) {
    return DragDivider(columns, saved, multiFolder, divider, x, s);
}

std::array<float, 4> DragDetailsDivider(const DetailsColumns& columns, const std::array<float, 4>& saved,
                                        bool multiFolder, int32_t divider, float x, float s) {
    return DragDivider(columns, saved, multiFolder, divider, x, s);
}

// Lays the columns out from the same saved widths first, so that the divider's number and its
// neighbours' edges belong to this rectangle. The widths for many folders play no part in an
// ordinary view, so an empty array is passed for them. The saved array is not changed; the caller
// gets a new one.
std::array<float, 5> MainRenderer::ResizeDetailsColumn(const D2D1_RECT_F& rect, const std::array<float, 5>& saved,
                                                       int32_t divider, float x) const {
    const DetailsColumns columns = ComputeDetailsColumns(rect, saved, false, std::array<float, 4>{});
    return DragDetailsDivider(columns, saved, false, divider, x, scale);
}

std::array<float, 4> MainRenderer::ResizeMultiFolderDetailsColumn(const D2D1_RECT_F& rect,
                                                                  const std::array<float, 4>& saved, int32_t divider,
                                                                  float x) const {
    const DetailsColumns columns = ComputeDetailsColumns(rect, std::array<float, 5>{}, true, saved);
    return DragDetailsDivider(columns, saved, true, divider, x, scale);
}

}  // namespace quorl::ui
