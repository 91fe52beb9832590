// The base layout of the details view's columns: which optional columns fit, in which order and
// how wide, and how Name and Path share the rest.

#include "ui/renderer/details_columns.h"

#include <algorithm>

#include "ui/item_layout.h"
#include "ui/main_renderer.h"
#include "ui/pane_view.h"

namespace quorl::ui {

namespace {

// Only the date, Type, Size, Date created and Date accessed columns can be switched.
constexpr uint32_t kSwitchableColumns = 0x7C;

// The natural widths in DIP of the date, Type, Size, Date created and Date accessed columns: what
// their header texts and widest sample values need when no text is measured.
constexpr std::array<float, 5> kNaturalWidthsDip = {130.0f, 128.0f, 90.0f, 130.0f, 130.0f};

// A saved width of 1 DIP or less asks for the automatic width.
constexpr float kAutomaticWidthDip = 1.0f;

float NaturalWidthDip(DetailsColumnKind kind) {
    switch (kind) {
        case DetailsColumnKind::kDate:
            return kNaturalWidthsDip[0];
        case DetailsColumnKind::kType:
            return kNaturalWidthsDip[1];
        case DetailsColumnKind::kSize:
            return kNaturalWidthsDip[2];
        case DetailsColumnKind::kCreated:
            return kNaturalWidthsDip[3];
        case DetailsColumnKind::kAccessed:
            return kNaturalWidthsDip[4];
        default:
            return 0.0f;
    }
}

struct TakenColumn {
    DetailsColumnKind kind;
    float width;
    float natural;
};

}  // namespace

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

float DetailsColumns::ColumnLeft(DetailsColumnKind kind) const {
    float x = left;
    const int32_t n = std::clamp(count, 0, kMaxDetailsColumns);
    for (int32_t i = 0; i < n; ++i) {
        if (kinds[static_cast<size_t>(i)] == kind) return x;
        x += widths[static_cast<size_t>(i)];
    }
    return left;
}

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
    const uint32_t mask = detailsColumns & kSwitchableColumns;
    TakenColumn taken[5];
    int32_t k = 0;
    for (DetailsColumnKind kind : kCandidates) {
        if ((mask & (1u << static_cast<uint32_t>(kind))) == 0) continue;
        const int32_t slot = DetailsWidthSlot(kind, multiFolder);
        if (slot < 0) continue;
        const float stored =
            multiFolder ? multiFolderSaved[static_cast<size_t>(slot)] : saved[static_cast<size_t>(slot)];
        const float natural = NaturalWidthDip(kind);
        const float width = stored > kAutomaticWidthDip ? stored : natural;
        taken[k++] = TakenColumn{kind, width * s, natural * s};
    }
    auto natural_sum = [&] {
        float sum = 0.0f;
        for (int32_t i = 0; i < k; ++i) sum += taken[i].natural;
        return sum;
    };

    // A view of many folders keeps its Path column only with room for it beside the natural widths.
    bool paths = multiFolder;
    if (paths && 210.0f * s + 150.0f * s > e - natural_sum()) {
        columns.pathHidden = true;
        paths = false;
    }

    // Too narrow: optional columns go, the rarely wanted dates first; Size always stays.
    const float reserve = paths ? 210.0f * s + 150.0f * s : 210.0f * s;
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
        std::copy(taken + drop + 1, taken + k, taken + drop);
        --k;
    }

    // Still too wide: every column gives up width above a common floor, in proportion.
    const float avail = std::max(e - (80.0f * s + (paths ? 110.0f * s : 0.0f)), 0.0f);
    float widths_sum = 0.0f;
    for (int32_t i = 0; i < k; ++i) widths_sum += taken[i].width;
    if (k > 0 && widths_sum > avail) {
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
        if (saved_name > kAutomaticWidthDip) {
            const float u = saved_name * s;
            const float lo = std::min(rest / 2.0f, 80.0f * s);
            const float hi = std::max(rest - 110.0f * s, lo);
            name = u > hi ? hi : std::max(lo, u);
        } else {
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

DetailsColumns MainRenderer::LayoutDetailsColumns(const D2D1_RECT_F& rect, const PaneView& view) const {
    return ComputeDetailsColumns(rect, view.column_layout.fractions, view.is_search_like,
                                 view.column_layout.search_fractions);
}

}  // namespace quorl::ui
