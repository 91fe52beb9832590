// The preview-packs page's hit order: the packs folder, the packs' buttons and switches, the
// media source's controls and options, then the preview trigger's choices.

#include "ui/view_model/settings_layout.h"
#include "ui/view_model/settings_packs_layout.h"
#include "ui/view_model/hit_test/settings_page_hit_tests.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {
namespace {

using settings_hit::Element;

// A pack card's main button acts as its lower number (download and install, or cancel) unless the
// pack is installed and idle, when it removes the pack; while it reads "Not published" it does
// nothing at all.
bool PackMainButton(const D2D1_RECT_F& button, const PackCardState& pack, int32_t install, float x, float y,
                    HitResult& out) {
    const bool unpublished = !pack.published && !pack.installed && !pack.busy;
    if (unpublished || !RectContainsNonEmpty(button, x, y)) return false;
    out = Element(ElementId::SettingsPackToggle, pack.installed && !pack.busy ? install + 1 : install);
    return true;
}

}  // namespace

bool HitTestPacksPage(const SettingsLayout& layout, const WindowViewModel& vm, float x, float y, HitResult& out) {
    const PackCardState media = PackCard(vm, PackKind::kMedia);
    const PackCardState images = PackCard(vm, PackKind::kImages);
    const PackCardState raw = PackCard(vm, PackKind::kRaw);
    const PackCardState archives = PackCard(vm, PackKind::kArchives);
    const auto toggle = [&](const D2D1_RECT_F& rect, int32_t action) {
        if (!RectContainsNonEmpty(rect, x, y)) return false;
        out = Element(ElementId::SettingsPackToggle, action);
        return true;
    };

    if (toggle(layout.open_packs_folder_button, 6)) return true;
    if (PackMainButton(layout.media_pack_card.main_button, media, 0, x, y, out)) return true;
    if (toggle(layout.media_pack_card.switch_rect, 2)) return true;
    if (toggle(layout.media_pack_card.update_button, 25) || toggle(layout.image_pack_card.update_button, 26) ||
        toggle(layout.raw_pack_card.update_button, 27) || toggle(layout.archive_pack_card.update_button, 28)) {
        return true;
    }
    if (PackMainButton(layout.image_pack_card.main_button, images, 8, x, y, out)) return true;
    if (toggle(layout.image_pack_card.switch_rect, 10)) return true;
    if (PackMainButton(layout.raw_pack_card.main_button, raw, 11, x, y, out)) return true;
    if (toggle(layout.raw_pack_card.switch_rect, 13)) return true;
    if (PackMainButton(layout.archive_pack_card.main_button, archives, 14, x, y, out)) return true;
    if (toggle(layout.archive_pack_card.switch_rect, 16)) return true;
    if (toggle(layout.use_found_button, 5) || toggle(layout.browse_ffmpeg_button, 4) ||
        toggle(layout.custom_ffmpeg_row, 3) || toggle(layout.auto_update_row, 29) || toggle(layout.keep_packs_row, 7)) {
        return true;
    }
    for (int32_t i = 0; i < 2; ++i) {
        if (toggle(layout.trigger_segments[static_cast<size_t>(i)], 17 + i)) return true;
    }
    for (int32_t i = 0; i < 3; ++i) {
        if (toggle(layout.hover_delay_segments[static_cast<size_t>(i)], 19 + i)) return true;
    }
    for (int32_t i = 0; i < 3; ++i) {
        if (toggle(layout.card_size_segments[static_cast<size_t>(i)], 22 + i)) return true;
    }
    return false;
}

}  // namespace quorl::ui
