// One frame of a main window (or of the folder picker): the clock, the window background with its tints,
// then the title bar, the content, the status bar, the overlays and the popups. Also the renderer's
// binding to its compositor and notify window, and the surface alphas of the window material.

#include <algorithm>
#include <cmath>

#include "ui/graphics/window_dpi.h"
#include "ui/renderer/main_renderer.h"
#include "ui/graphics/text_formats.h"
#include "ui/graphics/theme.h"
#include "ui/graphics/window_material.h"
#include "ui/view_model/settings_layout.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {

void MainRenderer::NotePressFeedback(int32_t element, int32_t index) {
    clickFlashElement = element;
    clickFlashIndex = index;
    // The frames age the flash against QpcMilliseconds; a time from another clock would make it
    // look new for ever or already over.
    clickFlashMs = static_cast<uint64_t>(QpcMilliseconds());
}

namespace {

// The table value at u = 4 x o, o in 0..1, between its five entries.
float Lerp(const float (&table)[5], float o) {
    const float u = 4.0f * std::clamp(o, 0.0f, 1.0f);
    const int i = std::min(static_cast<int>(u), 3);
    return table[i] + (table[i + 1] - table[i]) * (u - static_cast<float>(i));
}

}  // namespace

SurfaceAlphas ComputeSurfaceAlphas(bool imageMode, bool drawn, bool systemBackdrop, bool dark, float tintPercent,
                                   float blur) {
    static constexpr float kDarkImageFrame[5] = {0.85f, 0.70f, 0.55f, 0.40f, 0.25f};
    static constexpr float kLightImageFrame[5] = {0.70f, 0.60f, 0.50f, 0.40f, 0.30f};
    static constexpr float kLightImageContent[5] = {0.80f, 0.68f, 0.55f, 0.45f, 0.35f};
    static constexpr float kLightImagePane[5] = {0.97f, 0.94f, 0.90f, 0.85f, 0.78f};
    static constexpr float kBackdropStrength[5] = {1.4f, 1.2f, 1.0f, 0.8f, 0.6f};
    const float o = std::clamp(std::isnan(tintPercent) ? 0.0f : tintPercent, 0.0f, 90.0f) / 100.0f;
    if (imageMode) {
        if (!drawn) return SurfaceAlphas{1.0f, 1.0f, 1.0f};
        if (dark) return SurfaceAlphas{Lerp(kDarkImageFrame, o), 0.0f, 0.0f};
        SurfaceAlphas light{Lerp(kLightImageFrame, o), Lerp(kLightImageContent, o), Lerp(kLightImagePane, o)};
        if (!(blur > 0.0f)) {
            // A sharp image needs more of the tint to keep the text readable.
            light.frameTint = std::min(light.frameTint + 0.10f, 1.0f);
            light.contentTint = std::min(light.contentTint + 0.12f, 1.0f);
        }
        return light;
    }
    SurfaceAlphas alphas;
    alphas.frameTint = drawn ? 0.0f : (systemBackdrop ? (dark ? 0.72f : 0.78f) : 1.0f);
    if (systemBackdrop) {
        const float r = Lerp(kBackdropStrength, o);
        alphas.contentTint = std::min(r * (dark ? 0.55f : 0.60f), 1.0f);
        alphas.paneSurface = std::min(r * (dark ? 0.72f : 0.78f), 1.0f);
    }
    return alphas;
}

void MainRenderer::AttachCompositor(Compositor* target) {
    roundStroke.Reset();
    dashedStroke.Reset();
    DropThreadTextWidths();
    measuredTexts.widths.clear();
    InvalidateDetailsNaturalWidths();
    glyphFormats.clear();
    trayTitleFormat.Reset();
    trayDetailFormat.Reset();
    svgDocuments.clear();
    failedSvgIcons.clear();
    svgContext.Reset();
    DropAppIconBitmaps();
    stripFade.Reset();
    tabOutlines.clear();
    playGlyph.Reset();
    // The overlays' formats and layout were made with the old compositor's factory.
    windowOverview.ReleaseFormats();
    windowOverview.layoutFactory.Reset();
    windowSwitcher.ReleaseFormats();
    compositor = target;
    // Brushes stay across an attach to the same device; a new device gets its own on their next use.
    FollowDevice();
    windowMaterial.Attach(target);
    painter.Attach(target);
    if (target) {
        ID2D1DeviceContext* dc = target->deviceContext.Get();
        shellIcons.BindDevice(dc);
        fileTypeIcons.BindDevice(dc);
        thumbnails.SetDeviceContext(dc);
        folderThumbnails.client.SetDeviceContext(dc);
        previews.SetDeviceContext(dc);
        hoverPreviews.SetDeviceContext(dc);
        // The hover card asks only for embedded pictures, and lets a quick succession of hovers settle
        // on the last item before asking.
        hoverPreviews.extraFlags.exchange(0x80);
        hoverPreviews.supersedeDelayMs.exchange(400);
        return;
    }
    if (ownedServices) {
        shellIcons.Stop();
        fileTypeIcons.Stop();
        thumbnails.Shutdown();
        previews.Shutdown();
        hoverPreviews.Shutdown();
        folderThumbnails.Shutdown();
    }
    previewHost.Reset();
}

void MainRenderer::SetNotifyWindow(HWND window) {
    RepaintTargets* const targets[] = {&fileTypeIcons.repaint, &thumbnails.repaint, &folderThumbnails.client.repaint,
                                       &previews.repaint, &hoverPreviews.repaint};
    if (notifyWindow && notifyWindow != window) {
        shellIcons.DetachWindow(notifyWindow);
        for (RepaintTargets* target : targets) target->Remove(notifyWindow);
    }
    notifyWindow = window;
    if (window) {
        shellIcons.AttachWindow(window);
        for (RepaintTargets* target : targets) target->Add(window);
    }
    previewHost.SetOwner(window);
}

void MainRenderer::DropTextCaches() {
    DropThreadTextWidths();
    measuredTexts.widths.clear();
    InvalidateDetailsNaturalWidths();
    glyphFormats.clear();
    trayTitleFormat.Reset();
    trayDetailFormat.Reset();
    painter.ResetTextCache();
}

void MainRenderer::DrawWindowBackground(const WindowViewModel& vm, const D2D1_RECT_F& client, const Theme& theme) {
    ID2D1DeviceContext* dc = compositor->deviceContext.Get();
    const WindowEffect effect = static_cast<WindowEffect>(std::clamp(vm.window_effect, 0, 3));
    const bool imageMode = effect == WindowEffect::None && !vm.background_image.empty() && !highContrast;
    const float blurDip = std::clamp(static_cast<float>(vm.wallpaper_blur_px), 0.0f, 40.0f);
    const bool systemBackdrop = vm.system_backdrop;
    bool drawn = false;
    if (pickerLayout) {
        drawn = false;
    } else if (imageMode) {
        drawn = windowMaterial.DrawBackgroundImage(dc, client, vm.background_image, blurDip * scale);
    } else {
        drawn = windowMaterial.DrawBackdrop(dc, client, effect, vm.dark_theme,
                                            effect != WindowEffect::None ? vm.background_image : std::wstring());
    }
    const SurfaceAlphas alphas = ComputeSurfaceAlphas(imageMode, drawn, systemBackdrop, vm.dark_theme,
                                                      static_cast<float>(vm.panel_transparency), blurDip);
    if (!drawn && !systemBackdrop) {
        if (ID2D1SolidColorBrush* background = ThemeBrush(0)) dc->FillRectangle(client, background);
    }
    contentTintAlpha = alphas.contentTint;
    paneSurfaceAlpha = alphas.paneSurface;
    const bool hasArea = client.right > client.left && client.bottom > client.top;
    if (alphas.frameTint > 0.0f && hasArea) {
        D2D1_COLOR_F tint = ThemeColour(theme, 20);
        tint.a = alphas.frameTint;
        if (ID2D1SolidColorBrush* brush = SpareBrush(kSpareFrameTint, tint)) dc->FillRectangle(client, brush);
    }
    const D2D1_RECT_F content{client.left, std::round(titleBarHeight), client.right, client.bottom};
    if (alphas.contentTint > 0.0f && content.right > content.left && content.bottom > content.top) {
        D2D1_COLOR_F tint = ThemeColour(theme, 21);
        tint.a = alphas.contentTint;
        if (ID2D1SolidColorBrush* brush = SpareBrush(kSpareContentTint, tint)) dc->FillRectangle(content, brush);
    }
}

void MainRenderer::DrawFrame(const WindowViewModel& vm, const D2D1_RECT_F& client, const Theme& theme) {
    if (!compositor || !compositor->deviceContext) return;
    ID2D1DeviceContext* dc = compositor->deviceContext.Get();
    ++frameId;
    folderThumbnails.BeginFrame();
    // Folder thumbnails not drawn in this frame are let go, whatever way the frame ends.
    struct FrameEnd {
        FolderThumbnailClient& folders;
        ~FrameEnd() { folders.EndFrame(); }
    } frameEnd{folderThumbnails};
    frameTimeMs = static_cast<uint64_t>(QpcMilliseconds());
    keepAnimating = false;
    keepAnimatingBody = false;
    stillChangeDueMs = 0;
    loadingPlaceholderDrawn = false;
    loadingPlaceholderMoving = false;
    AdvanceSidebarCollapse(frameTimeMs);

    shellIcons.BindDevice(dc);
    fileTypeIcons.BindDevice(dc);
    BindThemeBrushes(theme);
    textBackground = theme.background;
    highContrast = IsHighContrast();
    painter.BeginFrame(theme, highContrast);

    DrawWindowBackground(vm, client, theme);

    if (!pickerLayout) DrawTitleBar(vm, client, theme);

    if (vm.settings_shown) {
        previewHost.Show(notifyWindow, D2D1_RECT_F{}, std::wstring(), vm.dark_theme, theme);
        DrawSettingsPage(vm, client, theme);
    } else {
        DrawToolbar(vm, client, theme);
        // A sidebar that peeks over the panes is drawn after them, so that it lies above them.
        const bool peeking = SidebarPeeking(client.right - client.left);
        if (!peeking) DrawSidebar(vm, client, theme);
        DrawPanes(vm, client, theme);
        if (vm.details_visible) {
            DrawDetailsPane(vm, client, theme);
        } else {
            previewHost.Show(notifyWindow, D2D1_RECT_F{}, std::wstring(), vm.dark_theme, theme);
        }
        if (peeking) DrawSidebarOverlay(vm, client, theme);
    }
    if (!pickerLayout) DrawStatusBar(vm, client, theme);

    DrawFrameOverlays(vm, client, theme);

    if (popupList.OpenOrClosing()) {
        popupList.Draw(dc, compositor->dwriteFactory.Get(), compositor->bodyFormat.Get(), theme);
    }
    if (windowOverview.open) {
        DrawWindowOverview(dc, compositor->dwriteFactory.Get(), compositor->bodyFormat.Get(), theme);
    }
    if (windowSwitcher.open) {
        DrawWindowSwitcher(dc, compositor->dwriteFactory.Get(), compositor->bodyFormat.Get(), theme);
    }
}

void MainRenderer::DrawSettingsPage(const WindowViewModel& vm, const D2D1_RECT_F& client, const Theme& theme) {
    // The context-menu page draws its own card; the other pages and the frame around them are not
    // drawn yet, so their area keeps the content tint of the frame.
    if (vm.settings_page == kSettingsPageContextMenu) DrawSettingsOwnMenu(vm, client, theme);
}

void MainRenderer::DrawDetailsPane(const WindowViewModel& vm, const D2D1_RECT_F& client, const Theme& theme) {
    // Until the details pane draws its contents, nothing is previewed in it.
    previewHost.Show(notifyWindow, D2D1_RECT_F{}, std::wstring(), vm.dark_theme, theme);
    (void)client;
}

}  // namespace quorl::ui
