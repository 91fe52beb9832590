#pragma once

// The columns of the details view: their kinds, the layout record and the slot in which the pane
// saves a column's width.

#include <array>
#include <cstdint>

namespace quorl::ui {

enum class DetailsColumnKind : uint8_t {
    kName = 0,
    kPath = 1,
    // Date modified, or the pane's own date (last opened, date deleted).
    kDate = 2,
    kType = 3,
    kSize = 4,
    kCreated = 5,
    kAccessed = 6,
};

inline constexpr int32_t kMaxDetailsColumns = 7;

// One layout of the columns in pixels. Column i starts at `left` plus the widths before it.
struct DetailsColumns {
    float left = 0.0f;
    // The right edge of the last column; never left of `left`.
    float right = 0.0f;
    std::array<float, kMaxDetailsColumns> widths{};
    std::array<DetailsColumnKind, kMaxDetailsColumns> kinds{DetailsColumnKind::kName, DetailsColumnKind::kDate,
                                                            DetailsColumnKind::kType, DetailsColumnKind::kSize,
                                                            DetailsColumnKind::kSize, DetailsColumnKind::kSize,
                                                            DetailsColumnKind::kSize};
    // Columns in use, 1 to 7.
    int32_t count = 4;
    // A view of many folders was too narrow for its Path column, which was left out.
    bool pathHidden = false;

    // The left edge of the first column of that kind; `left` when no column has it.
    float ColumnLeft(DetailsColumnKind kind) const;
};

// The slot of a kind's saved width: in an ordinary view date 0, Type 1, Size 2, Date created 3,
// Date accessed 4; in a view of many folders Name 0, date 1, Type 2, Size 3. -1 for a column that
// saves no width there (Name and Path take the rest) and for any other kind.
int32_t DetailsWidthSlot(DetailsColumnKind kind, bool multiFolder);

// Fits a layout whose last three columns are the date, Type and Size to the widths found for them
// (pixels, at scale `s`): they give way when the Name (and Path) columns would keep too little, Type
// first, and Name (with Path, in the same proportion) takes the rest. Layouts of fewer than four
// columns are left as they are.
void ApplyDetailsAutoFit(std::array<float, kMaxDetailsColumns>& widths, int32_t count, float date, float type,
                         float size, float s);

// The saved widths (DIP) after divider `divider` of the layout, between column `divider` and the
// next, was dragged to x (pixels, at scale `s`). Widths of 1 DIP or less come back as 0 (automatic);
// a width stored by the drag is at least 1.01 DIP. The Name column keeps no width of its own except
// beside the Path column of a view of many folders. Nothing changes for a divider that is not
// between two columns or a scale of 0 or less.
std::array<float, 5> DragDetailsDivider(const DetailsColumns& columns, const std::array<float, 5>& saved,
                                        bool multiFolder, int32_t divider, float x, float s);
std::array<float, 4> DragDetailsDivider(const DetailsColumns& columns, const std::array<float, 4>& saved,
                                        bool multiFolder, int32_t divider, float x, float s);

}  // namespace quorl::ui
