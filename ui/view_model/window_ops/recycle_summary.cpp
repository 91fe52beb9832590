/*
 * Builds the summary text from a stored occupancy by filling a localized string with the item
 * count and the formatted size.
 */
#include "ui/view_model/window_ops/recycle_summary.h"

#include "common/size_and_date_text.h"
#include "common/fill_text.h"
#include "core/ui_language.h"

namespace quorl {

namespace {

constexpr int32_t kTextRecycleSummary = 1313;

}  // namespace

std::wstring RecycleSummaryText(const RecycleOccupancy& occupancy) {
    // Unknown numbers must not be shown as an empty bin.
    if (!occupancy.valid) return {};
    return FillText(ui::LocalizedString(kTextRecycleSummary),
                    {std::to_wstring(occupancy.items), FormatByteSize(occupancy.bytes, false, kByteSizeSpaced)}, 0);
}

}  // namespace quorl
