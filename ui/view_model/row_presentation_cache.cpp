/*
 * Turns directory entries into display records on demand and keeps them per row index.
 * PaneView::RowPresentation is the way in: it binds the pane's cache to the current listing or
 * content view, looks the row up, and on a miss builds the record with Present and adds it. A pane
 * with neither source returns its ready-made item rows and bypasses the cache. Records pile up
 * while a frame is drawn; EndRowPresentationFrame then trims each shown pane's cache and frees the
 * maps that Rebind set aside, so no reference may be held past it.
 */
#include "ui/view_model/row_presentation_cache.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "common/file_time.h"
#include "common/size_and_date_text.h"
#include "app/places/places_catalog.h"
#include "common/fill_text.h"
#include "core/ui_language.h"
#include "fs/path_forms.h"
#include "app/index_clients/content_result_store.h"
#include "ui/view_model/file_type_label.h"
#include "ui/view_model/pane_view.h"
#include "ui/view_model/group_texts.h"
#include "ui/view_model/view_model_texts.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {

namespace {

constexpr int32_t kTextUnavailable = 1088;
constexpr int32_t kTextLocalDisk = 1054;
constexpr int32_t kTextDrive = 1134;
constexpr int32_t kTextRemovableDrive = 1279;
constexpr int32_t kTextNetworkDrive = 2379;
constexpr int32_t kTextCdDrive = 2380;
constexpr int32_t kTextRamDisk = 2381;
constexpr int32_t kTextFreeOf = 2446;
constexpr int32_t kTextLockedByBitLocker = 2579;
// The free-space text is cut to a buffer of this many characters with its terminator.
constexpr size_t kCapacityTextLimit = 128;

// Made once: the answer for rows that do not exist or are not loaded yet.
const RowPresentation& EmptyPresentation() {
    static const RowPresentation empty;
    return empty;
}

// Present calls this only for a nonzero type, so the default covers the remaining values, such as
// DRIVE_NO_ROOT_DIR.
std::wstring DriveTypeText(uint8_t drive_type) {
    switch (drive_type) {
        case DRIVE_REMOVABLE: return LocalizedString(kTextRemovableDrive);
        case DRIVE_FIXED: return LocalizedString(kTextLocalDisk);
        case DRIVE_REMOTE: return LocalizedString(kTextNetworkDrive);
        case DRIVE_CDROM: return LocalizedString(kTextCdDrive);
        case DRIVE_RAMDISK: return LocalizedString(kTextRamDisk);
        default: return LocalizedString(kTextDrive);
    }
}

// Takes 0xRRGGBB and makes it opaque: 0xFF8000 gives red 1.0, green 128/255 (about 0.5), blue 0
// and alpha 1.
std::array<float, 4> ColourOf(uint32_t rgb) {
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(rgb & 0xFF) / 255.0f, 1.0f};
}

RowPresentation Present(const PaneView& view, const fs::DirEntry& entry, std::wstring detail) {
    RowPresentation row;
    row.name = entry.name;

    // With a target, the size text and folder flag describe the target, and a folder target leaves
    // the size text empty. row.size still holds the entry's own size.
    const bool has_target = !entry.link_target_path.empty();
    if (has_target) {
        if (!entry.link_target_is_directory) row.size_text = FormatByteSize(entry.link_target_size, true, kByteSizeSpaced);
    } else if (!entry.is_directory) {
        row.size_text = FormatByteSize(entry.size, true, kByteSizeSpaced);
    }

    row.modified = FileTimeValue(entry.modified);
    row.created = FileTimeValue(entry.created);
    row.accessed = FileTimeValue(entry.accessed);
    row.modified_text = FormatFileTimeLocal(row.modified);
    row.created_text = FormatFileTimeLocal(row.created);
    row.accessed_text = FormatFileTimeLocal(row.accessed);

    // The entry's own path wins. In a virtual location the address is not joined with the name, so
    // the path stays empty and both catalog lookups below are skipped.
    if (!entry.path.empty()) {
        row.path = entry.path;
    } else if (!fs::IsVirtualPath(view.address)) {
        row.path = JoinRowPath(view.address, entry.name);
    }

    row.attributes = entry.attributes;
    row.size = entry.size;
    row.is_folder = has_target ? entry.link_target_is_directory : entry.is_directory;
    row.is_reparse_point = entry.is_reparse_point;

    row.reparse_kind = LinkKindOf(entry.attributes, entry.reparse_tag);
    row.link_kind = row.reparse_kind != kLinkNone || (!entry.is_directory && IsShortcutFileName(entry.name)) ? 1 : 0;
    row.link_text = entry.link_target;
    row.recall_on_access = entry.recall_on_access;

    const app::PlacesCatalog* catalog = view.catalog;
    // Zero attributes stand for an entry without file data here. Starred items are asked before
    // recent ones, and a kind of 0 keeps the folder flag taken from the entry.
    if (catalog != nullptr && entry.attributes == 0 && !row.path.empty()) {
        // A starred or recent item whose file is gone: the catalog still knows what it was.
        int32_t kind = 0;
        if (const app::StarredItem* starred = catalog->FindStarredItem(row.path)) {
            kind = starred->kind;
        } else if (const app::RecentItem* recent = catalog->FindRecentItem(row.path)) {
            kind = recent->kind;
        }
        if (kind != 0) row.is_folder = kind == 2;
        row.type_text = LocalizedString(kTextUnavailable);
    } else {
        // The link extension comes off first, so that the label follows the target's type and not
        // the link's.
        row.type_text = FileTypeLabel(has_target ? fs::StripLinkExtension(entry.name) : entry.name, row.is_folder);
    }
    // From here on later texts replace earlier ones: the drive type, then the link kind, then the
    // entry's note, which wins over everything.
    if (entry.drive_type != 0) {
        row.type_text = DriveTypeText(entry.drive_type);
        if (entry.drive_locked) {
            row.type_text += L" \u00B7 ";
            row.type_text += LocalizedString(kTextLockedByBitLocker);
        }
    }
    if (row.reparse_kind != kLinkNone) row.type_text = LinkKindText(row.reparse_kind);
    if (!entry.note.empty()) row.type_text = entry.note;

    if (entry.drive_type != 0 && entry.drive_total_bytes > 0) {
        const uint64_t total = entry.drive_total_bytes;
        // Clamped because the subtraction below is unsigned and would wrap if free exceeded total.
        // With 100 total and 25 free the used share is 0.75; a total of 0 never reaches the
        // division.
        const uint64_t free = std::min(entry.drive_free_bytes, total);
        row.used_fraction = static_cast<float>(static_cast<double>(total - free) / static_cast<double>(total));
        row.capacity_text = FillText(LocalizedString(kTextFreeOf),
                                     {FormatByteSize(free, false, kByteSizeSpaced), FormatByteSize(total, false, kByteSizeSpaced)},
                                     kCapacityTextLimit);
    }

    row.entry_flag = entry.missing;
    if (catalog != nullptr && !row.path.empty()) {
        if (const app::StarredItem* starred = catalog->FindStarredItem(row.path)) {
            row.starred = true;
            row.star_label = starred->badge_text;
            row.star_colour = ColourOf(starred->badge_colour);
        }
    }
    row.detail_text = std::move(detail);
    return row;
}

}  // namespace

size_t RowIndexHash::operator()(uint64_t index) const noexcept {
    uint64_t hash = 0xCBF29CE484222325ull;
    for (int byte = 0; byte < 8; ++byte) {
        // Shifting takes the low byte first, so the result does not depend on the machine's byte
        // order.
        hash ^= (index >> (8 * byte)) & 0xFF;
        hash *= 0x100000001B3ull;
    }
    return static_cast<size_t>(hash);
}

RowPresentationCache::RowPresentationCache(app::ListingSnapshot listing,
                                           std::shared_ptr<index::ContentResultStore> content_results,
                                           uint64_t content_generation)
    : listing_(std::move(listing)),
      content_results_(std::move(content_results)),
      content_generation_(content_generation) {
    rows_.max_load_factor(1.0f);
}

bool RowPresentationCache::IsBoundTo(const app::ListingSnapshot& listing,
                                     const std::shared_ptr<index::ContentResultStore>& content,
                                     uint64_t content_generation) const {
    // With a content store the listing is ignored, and a new generation of the same store already
    // counts as another binding. Without one the generation is ignored.
    if (content) return content_results_ == content && content_generation_ == content_generation;
    return !content_results_ && listing_ == listing;
}

void RowPresentationCache::Rebind(app::ListingSnapshot listing, std::shared_ptr<index::ContentResultStore> content,
                                  uint64_t content_generation) {
    listing_ = std::move(listing);
    content_results_ = std::move(content);
    content_generation_ = content_generation;
    if (!rows_.empty()) {
        // Swapped, not moved: the records keep their addresses for whoever still reads them.
        auto retired = std::make_unique<RowMap>();
        retired->swap(rows_);
        retired_.push_back(std::move(retired));
        rows_.max_load_factor(1.0f);
    }
    // The queue must empty together with the map: indexes left from the old binding would evict
    // rows of the new one too early.
    order_.clear();
}

const RowPresentation* RowPresentationCache::Find(uint64_t index) const {
    const auto found = rows_.find(index);
    return found == rows_.end() ? nullptr : &found->second;
}

const RowPresentation& RowPresentationCache::Add(uint64_t index, RowPresentation presentation) {
    // If the index is already kept, the old record stays and is returned, and the queue is left
    // alone, so each index is queued once. Growth of an unordered_map does not move its elements,
    // so references from earlier calls survive this one.
    const auto [stored, inserted] = rows_.try_emplace(index, std::move(presentation));
    if (inserted) order_.push_back(index);
    return stored->second;
}

void RowPresentationCache::EndFrame(size_t visible_items) {
    // 40 visible items give 208 and are raised to 256; 100 give 328. The test before the
    // multiplication makes a huge count saturate at SIZE_MAX instead of wrapping.
    capacity_ = std::max(kMinimumRows, visible_items > (SIZE_MAX - kAutoFitRows) / 2 ? SIZE_MAX
                                                                                     : 2 * visible_items + kAutoFitRows);
    // Age counts from when a row was made, not from its last use, so a row still on screen can be
    // dropped; the next lookup makes it again.
    while (rows_.size() > capacity_ && !order_.empty()) {
        rows_.erase(order_.front());
        order_.pop_front();
    }
    retired_.clear();
}

void EndRowPresentationFrame(const WindowViewModel& vm, const PaneVisibleRangeQuery& visibleRange) {
    for (const PaneSlot& slot : vm.panes) {
        if (!slot.view.row_texts) continue;
        const auto [first, last] = visibleRange(slot.view, slot.rect);
        // Both ends are inclusive: 10 to 19 is ten items, while -1 for both gives 0 and the cache
        // shrinks to its minimum.
        const size_t visible = first < 0 || last < first ? 0 : static_cast<size_t>(last - first) + 1;
        slot.view.row_texts->EndFrame(visible);
    }
}

std::wstring FormatFileTimeLocal(uint64_t file_time) { return FormatLocalFileTime(file_time, std::wstring()); }

const RowPresentation& PaneView::RowPresentation(int64_t index) const {
    if (!listing && !content_results) {
        // A generated list: its rows already are presentations.
        if (index < 0 || static_cast<uint64_t>(index) >= item_rows.size()) return EmptyPresentation();
        return item_rows[static_cast<size_t>(index)];
    }
    if (index < 0) return EmptyPresentation();
    const uint64_t generation = content_results ? content_results->ViewGeneration() : 0;
    // The cache is created on first use and rebound before the lookup; otherwise a row index could
    // return a record made from the previous listing.
    if (!row_texts) {
        row_texts = std::make_shared<RowPresentationCache>(listing, content_results, generation);
    } else if (!row_texts->IsBoundTo(listing, content_results, generation)) {
        row_texts->Rebind(listing, content_results, generation);
    }
    const uint64_t row = static_cast<uint64_t>(index);
    if (const ::quorl::ui::RowPresentation* kept = row_texts->Find(row)) return *kept;

    if (content_results) {
        index::ContentResultStore::Row cached;
        // Not loaded yet: the caller asks the store again after it has loaded the page.
        if (!content_results->CachedRow(row, &cached)) return EmptyPresentation();
        return row_texts->Add(row, Present(*this, cached.entry, std::move(cached.text)));
    }
    // The listing is set here, because the first test has ruled out a pane with neither source.
    if (row >= listing->size()) return EmptyPresentation();
    std::wstring detail;
    // The second line comes from the same position in the auxiliary snapshot; rows beyond its end
    // get none.
    if (aux_snapshot && row < aux_snapshot->size()) detail = (*aux_snapshot)[static_cast<size_t>(row)];
    return row_texts->Add(row, Present(*this, (*listing)[static_cast<size_t>(row)], std::move(detail)));
}

}  // namespace quorl::ui
