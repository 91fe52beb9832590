/*
 * Maps a single save notice bit to its localized text; the value is compared whole, so both bits
 * combined give an empty string and must be passed one at a time.
 */
#include "app/places/save_notices.h"

#include "app/places/places_catalog.h"
#include "core/ui_language.h"

namespace quorl::app {

namespace {

constexpr int32_t kTextCatalogLoadFailed = 2740;
constexpr int32_t kTextTagSavesFailing = 2741;

}  // namespace

std::wstring SaveNoticeText(uint32_t notice) {
    if (notice == kSaveNoticeLoadFailed) return ui::LocalizedString(kTextCatalogLoadFailed);
    if (notice == kSaveNoticeTagSavesFailing) return ui::LocalizedString(kTextTagSavesFailing);
    return {};
}

}  // namespace quorl::app
