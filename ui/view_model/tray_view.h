#pragma once

// The staging tray block as one frame shows it: the card stack with its motion values, the throw
// particles, the counts, the destination folders and the two-file compare card.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quorl::ui {

// The number of tray cards shown at once, for any window size.
constexpr int32_t TrayCardSlots() { return 4; }

// One card of the stack: a shown card, or one still animating out.
struct TrayCardView {
    std::wstring path;
    std::wstring name;
    std::wstring folder;
    uint32_t attributes = 0;
    bool is_folder = false;
    bool missing = false;
    bool move_group = false;
    // The tray position of a shown card; -1 for a leaving card.
    int32_t group = -1;
    int32_t item = -1;
    uint64_t size = 0;
    // Motion values at the time of the build.
    float depth = 0.0f;
    float highlight = 0.0f;
    float appear = 1.0f;
    float fly = 0.0f;
    float dx = 0.0f;
    float dy = 0.0f;
    float tilt = 0.0f;
    float scale = 1.0f;
    float opacity = 1.0f;
    // The card has left the shown set and is animating out.
    bool leaving = false;
    // The card is drawn above the stack.
    bool lifted = false;
};

// One started throw particle; progress runs from 0 to 1.
struct TrayParticleView {
    float progress = 0.0f;
    float angle = 0.0f;
    float distance = 0.0f;
    float scale = 0.0f;
};

// The compare card of a tray that holds exactly two files.
struct TrayCompareView {
    std::array<std::wstring, 2> names;
    std::array<std::wstring, 2> folders;
    std::array<std::wstring, 2> dates;
    std::array<std::wstring, 2> sizes;
    // 0 the first file is newer, 1 the second, -1 neither or not known yet.
    int32_t newer = -1;
    bool sizes_differ = false;
    // 0 not compared, 1 in progress, 2 identical, 3 different, 4 failed.
    int32_t content_state = 0;
    // 1 both files are text, 0 at least one is not, -1 undecided.
    int32_t text_verdict = -1;
};

// A destination folder of the tray. `missing` is set only once a probe has found the folder gone.
struct TrayDestinationView {
    std::wstring path;
    std::wstring name;
    bool missing = false;
};

struct TrayView {
    // The shown cards in display order, then the cards still animating out.
    std::vector<TrayCardView> cards;
    std::vector<TrayParticleView> particles;
    // Shown cards, not counting those still animating out.
    int32_t card_count = 0;
    int32_t item_count = 0;
    // The front card's place in the card order.
    int32_t front_index = 0;
    uint64_t total_size = 0;
    int32_t group_count = 0;
    bool newest_group_moves = false;
    float drop_highlight = 0.0f;
    float hover_amount = 0.0f;
    // The "tray_icon_size" setting.
    float icon_size = 48.0f;
    int32_t hovered_card = -1;
    std::vector<TrayDestinationView> destinations;
    // The tray's items can be copied or moved into a folder; while not, the header's button is left
    // out and the destination buttons are drawn disabled without hover.
    bool transfers_available = true;
    // Items that did not exist when they were collected.
    int32_t missing_count = 0;
    // Exactly two items, both existing files.
    bool compare_available = false;
    // The compare card is open and `compare` is filled.
    bool compare_open = false;
    TrayCompareView compare;
    // The block takes no room at all.
    bool hidden = false;
};

}  // namespace quorl::ui
