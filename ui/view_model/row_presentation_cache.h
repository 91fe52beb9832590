#pragma once

// What the renderer draws for one row of a pane (its size, date and type texts, link kind, star and
// drive space), made from the row's entry the first time the row is needed and kept beside the
// listing, so that a frame does not format every visible row again. UI thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "fs/dir_entry.h"
#include "ui/graphics/d2d1_declarations.h"

namespace quorl::index {
class ContentResultStore;
}

namespace quorl::ui {

// The display record of one row.
struct RowPresentation {
    // 1 for a shortcut file (".lnk" or ".url", any case, not a folder), a symbolic link or a
    // junction.
    uint8_t link_kind = 0;
    // The link target as the shortcut stores it.
    std::wstring link_text;
    std::wstring name;
    std::wstring size_text;
    std::wstring modified_text;
    std::wstring type_text;
    // The item's full path; empty in "quorl:" locations for rows that carry none.
    std::wstring path;
    std::wstring created_text;
    std::wstring accessed_text;
    uint32_t attributes = 0;
    uint64_t size = 0;
    // FILETIME values.
    uint64_t modified = 0;
    uint64_t created = 0;
    uint64_t accessed = 0;
    // The link target's folder flag for a resolved shortcut, else the entry's.
    bool is_folder = false;
    bool is_reparse_point = false;
    // 0 none, 1 symbolic link, 2 junction.
    int32_t reparse_kind = 0;
    bool recall_on_access = false;
    // The entry's item-is-gone flag.
    bool entry_flag = false;
    bool starred = false;
    // The starred item's badge and its colour (red, green, blue, alpha).
    std::wstring star_label;
    std::array<float, 4> star_colour{};
    // A second line; a row with one is drawn on two lines.
    std::wstring detail_text;
    // The used share of a drive, -1 for rows without a capacity.
    float used_fraction = -1.0f;
    std::wstring capacity_text;
};

// FNV-1a over the eight little-endian bytes of a row index.
struct RowIndexHash {
    size_t operator()(uint64_t index) const noexcept;
};

// The presentations of the rows of one listing (or of one view of a content search), kept in the
// order they were made. Made with make_shared; the pane and every pane view built from it share it.
//
// A reference handed out stays valid until the end of the frame in which the row leaves the cache:
// rows are only evicted, and a rebound cache's old rows only released, by EndFrame, which the
// frame calls after drawing. Between two frames the cache may grow past its capacity.
class RowPresentationCache {
public:
    // The least number of rows kept, and the rows kept beyond twice the visible ones for the
    // details columns' auto-fit, which measures rows outside the viewport.
    static constexpr size_t kMinimumRows = 256;
    static constexpr size_t kAutoFitRows = 128;

    explicit RowPresentationCache(app::ListingSnapshot listing,
                                  std::shared_ptr<index::ContentResultStore> content_results = nullptr,
                                  uint64_t content_generation = 0);
    RowPresentationCache(const RowPresentationCache&) = delete;
    RowPresentationCache& operator=(const RowPresentationCache&) = delete;

    const app::ListingSnapshot& Listing() const { return listing_; }
    // Whether the rows were made from this listing, or from this view of this content search.
    bool IsBoundTo(const app::ListingSnapshot& listing, const std::shared_ptr<index::ContentResultStore>& content,
                   uint64_t content_generation) const;
    // Takes another listing or content view (holding it, so that its address cannot be reused by a
    // newer one while the cache compares it) and starts with no rows. The rows made so far stay
    // valid until the next EndFrame.
    void Rebind(app::ListingSnapshot listing, std::shared_ptr<index::ContentResultStore> content,
                uint64_t content_generation);

    // The row's presentation, or null when it is not kept.
    const RowPresentation* Find(uint64_t index) const;
    // Keeps a new row as the youngest and returns the kept record; the index must not be kept yet.
    // Looking a row up never makes it younger.
    const RowPresentation& Add(uint64_t index, RowPresentation presentation);

    // The frame boundary: sizes the cache for the frame's visible items (at least kMinimumRows,
    // else twice the visible items plus kAutoFitRows), then drops the oldest rows beyond that and
    // the rows of earlier bindings.
    void EndFrame(size_t visible_items);

    size_t Size() const { return rows_.size(); }
    size_t Capacity() const { return capacity_; }

private:
    using RowMap = std::unordered_map<uint64_t, RowPresentation, RowIndexHash>;

    app::ListingSnapshot listing_;
    std::shared_ptr<index::ContentResultStore> content_results_;
    uint64_t content_generation_ = 0;
    RowMap rows_;
    std::deque<uint64_t> order_;
    size_t capacity_ = kMinimumRows;
    // The rows of earlier bindings, kept until the frame ends; each map stays where it is.
    std::vector<std::unique_ptr<RowMap>> retired_;
};

struct PaneView;
struct WindowViewModel;

// The first and last position that a pane view shows in its rectangle, -1 for both when it shows
// none, as the renderer lays the pane out (MainRenderer::PaneVisibleRange).
using PaneVisibleRangeQuery = std::function<std::pair<int32_t, int32_t>(const PaneView&, const D2D1_RECT_F&)>;

// The frame boundary of a window, once the frame is drawn: the cache of every pane shown is sized
// for the items its viewport holds (RowPresentationCache::EndFrame), which `visibleRange` tells, and
// lets go of older rows.
void EndRowPresentationFrame(const WindowViewModel& vm, const PaneVisibleRangeQuery& visibleRange);

// A file time as the local time "YYYY-MM-DD hh:mm"; empty for 0 or a time that cannot be converted.
std::wstring FormatFileTimeLocal(uint64_t file_time);

}  // namespace quorl::ui
