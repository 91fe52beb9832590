/*
 * Formats the Recycle Bin's item count and size into one localized line.
 */
#include "app/recycle_summary.h"

#include "app/location_texts.h"
#include "common/fill_text.h"
#include "core/ui_language.h"

namespace quorl {

namespace {

constexpr int32_t kTextRecycleSummary = 1313;

}  // namespace

std::wstring RecycleSummaryText(const fs::RecycleBinTotals& totals) {
    if (!totals.valid) return {};
    // A count or size below zero is shown as 0, since the cast alone would turn -1 into
    // 18446744073709551615.
    const uint64_t items = totals.items > 0 ? static_cast<uint64_t>(totals.items) : 0;
    const uint64_t bytes = totals.bytes > 0 ? static_cast<uint64_t>(totals.bytes) : 0;
    return FillText(ui::LocalizedString(kTextRecycleSummary),
                    {std::to_wstring(items), FormatByteSize(bytes, false, kByteSizeSpaced)}, 0);
}

}  // namespace quorl
