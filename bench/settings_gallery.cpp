// Outlines every rectangle of each settings page, narrow and wide, at scales 1.0 and 1.5, into PNG
// files, so that a person can check where the rows, cards, buttons, segments and chips of a page lie
// before anything draws the page itself:
//
//     settings_gallery.exe <output folder> [en-US | zh-CN | zh-TW | system]
//
// The texts that the layouts measure come from the string tables in the language given (English
// when none is), so the Chinese tables can be checked for texts that wrap or widen differently.
// The pages and their sample states come from tests/ui/view_model/settings_page_samples (one entry per page
// and state). Each page is laid out as a window of that size lays it out, measured with the real
// fonts, and drawn as tall as its content so that nothing is scrolled away. The files are named
// "<page>[-<state>]-<narrow|wide>-<scale>.png". Colours tell the kinds apart: grey the frame, blue the cards
// and boxes, green the rows, orange the controls that a press acts on, violet the texts and chips
// that only show; every rectangle but the frame carries its field name in its top left corner, a
// card in its bottom left one.

#include "bench/gallery_output.h"
#include "core/ui_language.h"
#include "tests/support/render_harness.h"
#include "tests/ui/view_model/settings_page_samples.h"
#include "ui/graphics/compositor.h"
#include "ui/fluent/painter.h"
#include "ui/view_model/settings_layout.h"
#include "ui/graphics/theme.h"
#include "ui/view_model/window_view_model.h"

#include <windows.h>
#include <shellapi.h>
#include <wrl/client.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

using namespace quorl::ui;
using quorl::ui::fluent::Painter;
using quorl::test::NamedRect;
using quorl::test::SettingsRectKind;
using quorl::test::SettingsRectList;
using Microsoft::WRL::ComPtr;

// The main window's title bar and status bar, which the settings area lies between.
constexpr float kTitleBarDip = 48.0f;
constexpr float kStatusBarDip = 28.0f;

// Window widths whose page column is narrow (496 DIP beside the 64 DIP navigation column) and wide
// (840 DIP beside the 220 DIP column).
constexpr struct {
    const wchar_t* name;
    float widthDip;
} kWidths[] = {{L"narrow", 600.0f}, {L"wide", 1100.0f}};

// The tallest picture made; a page that would be taller is cut there (and says so).
constexpr int kMaxHeightPx = 16000;

D2D1_COLOR_F KindColor(SettingsRectKind kind) {
    switch (kind) {
        case SettingsRectKind::kFrame: return {0.45f, 0.45f, 0.45f, 1.0f};
        case SettingsRectKind::kCard: return {0.10f, 0.35f, 0.85f, 1.0f};
        case SettingsRectKind::kRow: return {0.05f, 0.55f, 0.20f, 1.0f};
        case SettingsRectKind::kControl: return {0.90f, 0.45f, 0.00f, 1.0f};
        case SettingsRectKind::kText: return {0.55f, 0.15f, 0.75f, 1.0f};
    }
    return {0, 0, 0, 1};
}

bool IsEmpty(const D2D1_RECT_F& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

struct Labels {
    ComPtr<IDWriteTextFormat> format;
};

Labels MakeLabels(Compositor& compositor, float scale) {
    Labels labels;
    if (compositor.dwriteFactory) {
        compositor.dwriteFactory->CreateTextFormat(L"Segoe UI", nullptr, DWRITE_FONT_WEIGHT_NORMAL,
                                                   DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL, 9.0f * scale,
                                                   L"en-us", &labels.format);
        if (labels.format) labels.format->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
    }
    return labels;
}

// Draws every rectangle that is laid out with a faint fill and an outline in its kind's colour, then
// the names on top of all of them.
void DrawRects(ID2D1DeviceContext* dc, const SettingsRectList& rects, const Labels& labels, float scale) {
    ComPtr<ID2D1SolidColorBrush> brush;
    dc->CreateSolidColorBrush(D2D1_COLOR_F{0, 0, 0, 1}, &brush);
    if (!brush) return;
    for (const NamedRect& r : rects) {
        if (IsEmpty(r.rect)) continue;
        D2D1_COLOR_F color = KindColor(r.kind);
        color.a = r.kind == SettingsRectKind::kFrame ? 0.0f : 0.06f;
        brush->SetColor(color);
        dc->FillRectangle(r.rect, brush.Get());
    }
    for (const NamedRect& r : rects) {
        if (IsEmpty(r.rect)) continue;
        brush->SetColor(KindColor(r.kind));
        const float inset = 0.5f;
        const D2D1_RECT_F outline{r.rect.left + inset, r.rect.top + inset, r.rect.right - inset, r.rect.bottom - inset};
        dc->DrawRectangle(outline, brush.Get(), r.kind == SettingsRectKind::kFrame ? 2.0f : 1.0f);
    }
    if (!labels.format) return;
    for (const NamedRect& r : rects) {
        if (IsEmpty(r.rect) || r.kind == SettingsRectKind::kFrame) continue;
        brush->SetColor(KindColor(r.kind));
        const std::wstring name(r.name.begin(), r.name.end());
        // A name stays inside its rectangle; a card's goes in its bottom left corner, so that it does
        // not cover the name of the first row inside it.
        const float line = 13.0f * scale;
        const float top = r.kind == SettingsRectKind::kCard ? r.rect.bottom - line - 1.0f * scale : r.rect.top + 1.0f * scale;
        const D2D1_RECT_F box{r.rect.left + 2.0f * scale, top, r.rect.right - 1.0f * scale, top + line};
        dc->PushAxisAlignedClip(box, D2D1_ANTIALIAS_MODE_ALIASED);
        dc->DrawText(name.c_str(), static_cast<UINT32>(name.size()), labels.format.Get(), box, brush.Get());
        dc->PopAxisAlignedClip();
    }
}

// Lays out and draws one page at one width and scale; false when the picture could not be saved.
bool SavePage(quorl::test::RenderWindow& window, const quorl::test::SettingsGalleryPage& page,
              const quorl::test::SettingsGalleryState& state, float widthDip, float scale, const std::wstring& path) {
    WindowViewModel vm;
    state.fill(vm);
    Painter measuring;
    measuring.Attach(&window.Compositor());
    measuring.SetScale(scale);
    measuring.EnsureTextFormats();

    // A first layout tells the content's height; the picture is then made as tall as the page, so
    // that the second layout, in the final client rectangle, shows everything unscrolled.
    const float width = std::round(widthDip * scale);
    const float top = kTitleBarDip * scale;
    const float statusBar = kStatusBarDip * scale;
    SettingsLayout layout;
    LayoutSettingsPage(layout, vm, D2D1_RECT_F{0, 0, width, 800.0f * scale}, scale, top, statusBar, &measuring);
    float height = std::ceil(top + layout.content_height + statusBar);
    if (height > kMaxHeightPx) {
        std::fprintf(stderr, "%ls: the page is %.0f px tall; cut at %d px\n", path.c_str(), double(height),
                     kMaxHeightPx);
        height = kMaxHeightPx;
    }
    window.ResizeClient(static_cast<int>(width), static_cast<int>(height));
    const D2D1_RECT_F client{0, 0, width, height};
    LayoutSettingsPage(layout, vm, client, scale, top, statusBar, &measuring);

    SettingsRectList rects;
    quorl::test::AppendFrameRects(layout, rects);
    page.rects(layout, rects);
    const Labels labels = MakeLabels(window.Compositor(), scale);
    const HRESULT hr = window.Draw([&](ID2D1DeviceContext* dc) {
        dc->Clear(D2D1_COLOR_F{1, 1, 1, 1});
        ComPtr<ID2D1SolidColorBrush> band;
        dc->CreateSolidColorBrush(D2D1_COLOR_F{0.88f, 0.88f, 0.88f, 1}, &band);
        if (band) {
            dc->FillRectangle(D2D1_RECT_F{0, 0, width, top}, band.Get());
            dc->FillRectangle(D2D1_RECT_F{0, height - statusBar, width, height}, band.Get());
        }
        DrawRects(dc, rects, labels, scale);
    });
    return quorl::bench::ReportPicture(SUCCEEDED(hr) && window.Compositor().SaveBackBufferPng(path), path, hr);
}

}  // namespace

int main() {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 2) {
        std::fprintf(stderr, "usage: settings_gallery <output folder> [en-US | zh-CN | zh-TW | system]\n");
        return 2;
    }
    const std::wstring folder_given = argv[1];
    const std::wstring language = argc >= 3 ? argv[2] : L"en-US";
    if (!IsUiLanguageSetting(language)) {
        std::fprintf(stderr, "unknown language: %ls\n", language.c_str());
        LocalFree(argv);
        return 2;
    }
    InitUiLanguage(GetModuleHandleW(nullptr), language);
    LocalFree(argv);
    const std::wstring folder = quorl::bench::PrepareOutputFolder(folder_given);

    quorl::test::ComApartment com;
    int failures = 0;
    for (const float scale : {1.0f, 1.5f}) {
        quorl::test::RenderWindow window(64, 64, scale);
        if (!window.Ready()) {
            std::fprintf(stderr, "no compositor: %ls\n", window.Compositor().lastError.c_str());
            return 1;
        }
        for (const quorl::test::SettingsGalleryPage& page : quorl::test::SettingsGalleryPages()) {
            for (const quorl::test::SettingsGalleryState& state : page.states) {
                const std::string stem = state.name.empty() ? page.name : page.name + "-" + state.name;
                for (const auto& w : kWidths) {
                    wchar_t name[160];
                    swprintf(name, 160, L"%hs-%ls-%.1f.png", stem.c_str(), w.name, double(scale));
                    if (!SavePage(window, page, state, w.widthDip, scale, folder + name)) ++failures;
                }
            }
        }
    }
    return failures == 0 ? 0 : 1;
}
