// The settings pages of the gallery and the layout tests: the frame's rectangles, the table of
// pages, and a painter that measures with the fonts.

#include "tests/ui/view_model/settings_page_samples.h"

namespace quorl::test {

void AppendFrameRects(const ui::SettingsLayout& layout, SettingsRectList& out) {
    AddRect(out, "viewport", layout.viewport, SettingsRectKind::kFrame);
    AddRect(out, "nav_column", layout.nav_column, SettingsRectKind::kFrame);
    AddRect(out, "content_column", layout.content_column, SettingsRectKind::kFrame);
    AddRects(out, "nav_items", layout.nav_items, SettingsRectKind::kControl);
}

std::vector<SettingsGalleryPage> SettingsGalleryPages() {
    // One entry per page, in page order; each page's samples live in their own file.
    return {
        GeneralSettingsSamples(),
        // Search and indexing.
        IndexSettingsSamples(),
        // Context menu.
        ContextMenuSettingsSamples(),
        // About and diagnostics.
        AboutSettingsSamples(),
        // Duplicate files.
        DuplicatesSettingsSamples(),
        // Preview packs.
        PacksSettingsSamples(),
        // System context menu.
        SystemMenuSettingsSamples(),
    };
}

TextMeasuringPainter::TextMeasuringPainter(float scale) {
    if (FAILED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory2),
                                   reinterpret_cast<IUnknown**>(factory_.GetAddressOf())))) {
        return;
    }
    compositor_.dwriteFactory = factory_;
    compositor_.OnDpiChanged(scale);
    painter_.Attach(&compositor_);
    painter_.SetScale(scale);
    painter_.EnsureTextFormats();
    ready_ = painter_.SmallTextFormat() != nullptr && painter_.BodyFormat() != nullptr;
}

}  // namespace quorl::test
