#pragma once

// The settings pages as the layout gallery (bench/settings_gallery) and the layout tests see them:
// for each page the frame records of a few states worth looking at, and every rectangle that the
// page's layout writes, listed by field name. A page joins the gallery by one entry of
// SettingsGalleryPages(), made by its own samples file.
//
// TextMeasuringPainter measures with the fonts of the Windows font folder through a compositor that
// has a DirectWrite factory and no device, the way a window's painter measures between frames.

#include <windows.h>
#include <dwrite_2.h>
#include <wrl/client.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "ui/graphics/compositor.h"
#include "ui/fluent/painter.h"
#include "ui/view_model/settings_layout.h"

namespace quorl::ui {
struct WindowViewModel;
}

namespace quorl::test {

// What a rectangle is, for the gallery's colours: the frame's columns and entries, cards and boxes
// that hold rows, rows, controls that a press acts on, and texts and chips that only show.
enum class SettingsRectKind { kFrame, kCard, kRow, kControl, kText };

struct NamedRect {
    std::string name;
    D2D1_RECT_F rect{};
    SettingsRectKind kind = SettingsRectKind::kRow;
};

using SettingsRectList = std::vector<NamedRect>;

inline void AddRect(SettingsRectList& out, const char* name, const D2D1_RECT_F& rect, SettingsRectKind kind) {
    out.push_back({name, rect, kind});
}

template <size_t N>
void AddRects(SettingsRectList& out, const char* name, const std::array<D2D1_RECT_F, N>& rects, SettingsRectKind kind) {
    for (size_t i = 0; i < N; ++i) out.push_back({std::string(name) + "[" + std::to_string(i) + "]", rects[i], kind});
}

// A vector of rectangles, each named by its index.
inline void AddRects(SettingsRectList& out, const char* name, const std::vector<D2D1_RECT_F>& rects,
                     SettingsRectKind kind) {
    for (size_t i = 0; i < rects.size(); ++i) {
        out.push_back({std::string(name) + "[" + std::to_string(i) + "]", rects[i], kind});
    }
}

// The frame's rectangles (viewport, columns, navigation entries), written for every page.
void AppendFrameRects(const ui::SettingsLayout& layout, SettingsRectList& out);
// Every rectangle that the general page writes, empty or not.
void AppendGeneralPageRects(const ui::SettingsLayout& layout, SettingsRectList& out);

// One state of a page: its name (empty for the page's first state) and how it sets up the frame
// record, settings_shown and settings_page included.
struct SettingsGalleryState {
    std::string name;
    std::function<void(ui::WindowViewModel&)> fill;
};

struct SettingsGalleryPage {
    // Names the PNG files: "<name>[-<state>]-<narrow|wide>-<scale>.png".
    std::string name;
    // The page's own rectangles (the frame's are listed apart).
    std::function<void(const ui::SettingsLayout&, SettingsRectList&)> rects;
    std::vector<SettingsGalleryState> states;
};

// Every page, one entry each.
std::vector<SettingsGalleryPage> SettingsGalleryPages();

// The pages' entries, each made in its page's samples file.
SettingsGalleryPage GeneralSettingsSamples();
// Search and indexing.
SettingsGalleryPage IndexSettingsSamples();
// Context menu.
SettingsGalleryPage ContextMenuSettingsSamples();
// About and diagnostics.
SettingsGalleryPage AboutSettingsSamples();
// Duplicate files.
SettingsGalleryPage DuplicatesSettingsSamples();
// Preview packs.
SettingsGalleryPage PacksSettingsSamples();
// System context menu.
SettingsGalleryPage SystemMenuSettingsSamples();

// A painter that measures with real fonts and draws nothing.
class TextMeasuringPainter {
public:
    explicit TextMeasuringPainter(float scale);
    TextMeasuringPainter(const TextMeasuringPainter&) = delete;
    TextMeasuringPainter& operator=(const TextMeasuringPainter&) = delete;

    // False when DirectWrite or the painter's small text format could not be made.
    bool Ready() const { return ready_; }
    const ui::fluent::Painter* Get() const { return &painter_; }

private:
    Microsoft::WRL::ComPtr<IDWriteFactory2> factory_;
    ui::Compositor compositor_;
    ui::fluent::Painter painter_;
    bool ready_ = false;
};

}  // namespace quorl::test
