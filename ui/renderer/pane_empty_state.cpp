// What a pane without rows shows in its body: the recent-changes view's status, else one centred line
// that names the state of the location (no matches, an empty folder, an empty collection).

#include <dwrite.h>
#include <wrl/client.h>

#include <algorithm>
#include <string>

#include "core/ui_language.h"
#include "ui/compositor.h"
#include "ui/main_renderer.h"
#include "ui/pane_bands.h"
#include "ui/pane_view.h"
#include "ui/theme.h"
#include "ui/window_view_model.h"

namespace quorl::ui {
namespace {

constexpr int32_t kTextNoMatches = 1089;
constexpr int32_t kTextNoStarred = 1090;
constexpr int32_t kTextNoRecent = 1091;
constexpr int32_t kTextNoRecentInFilter = 1092;
constexpr int32_t kTextNoContent = 1096;
constexpr int32_t kTextFolderEmpty = 1097;
constexpr int32_t kTextRecycleBinEmpty = 1318;

// The line that names the empty state; empty when nothing is to be shown.
std::wstring EmptyStateTitle(const PaneView& view) {
    if (!view.filter_text.empty() || view.is_search) return LocalizedString(kTextNoMatches);
    if (!view.is_real_folder) {
        if (view.is_recycle_bin) return LocalizedString(kTextRecycleBinEmpty);
        if (view.is_starred) return LocalizedString(kTextNoStarred);
        if (view.is_recent) return LocalizedString(view.aux_value != 0 ? kTextNoRecentInFilter : kTextNoRecent);
        return LocalizedString(kTextNoContent);
    }
    // Before the folder's first listing arrives its info area already explains the state.
    if (!view.listing && !view.notice_title.empty()) return std::wstring();
    return LocalizedString(kTextFolderEmpty);
}

}  // namespace

void MainRenderer::DrawPaneEmptyState(const WindowViewModel& vm, const PaneView& view, const D2D1_RECT_F& body,
                                      int paneIndex, const Theme& theme) {
    (void)vm, (void)paneIndex;
    if (!compositor || !compositor->deviceContext || !compositor->dwriteFactory) return;
    ID2D1DeviceContext* dc = compositor->deviceContext.Get();
    IDWriteFactory* factory = compositor->dwriteFactory.Get();
    const float s = scale;
    const float width = body.right - body.left;
    const float height = body.bottom - body.top;
    if (!(width > 0.0f) || !(height > 0.0f)) return;

    if (IsChangesView(view)) {
        // The status of the change records, wrapped and centred in the body.
        const std::wstring& status = view.changes_texts[1];
        const std::wstring text = status.empty() ? LocalizedString(kTextNoMatches) : status;
        IDWriteTextFormat* format = compositor->bodyFormat.Get();
        Microsoft::WRL::ComPtr<IDWriteTextLayout> layout;
        if (!format || text.empty() ||
            FAILED(factory->CreateTextLayout(text.c_str(), static_cast<UINT32>(text.size()), format,
                                             std::max(width - 32.0f * s, 1.0f), 10000.0f * s, &layout)) ||
            !layout) {
            return;
        }
        layout->SetWordWrapping(DWRITE_WORD_WRAPPING_WRAP);
        layout->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
        layout->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
        DWRITE_TEXT_METRICS metrics{};
        if (FAILED(layout->GetMetrics(&metrics))) return;
        if (ID2D1SolidColorBrush* brush = SolidBrush(paneBrush, ThemeColour(theme, 2))) {
            const float top = body.top + std::max(0.0f, (height - metrics.height) / 2.0f);
            dc->DrawTextLayout(D2D1::Point2F(body.left + 16.0f * s, top), layout.Get(), brush,
                               D2D1_DRAW_TEXT_OPTIONS_CLIP);
        }
        return;
    }

    const std::wstring title = EmptyStateTitle(view);
    IDWriteTextFormat* format = compositor->titleFormat.Get();
    if (title.empty() || !format) return;
    const float boxWidth = std::max(width - 24.0f * s, 1.0f);
    IDWriteTextLayout* line = fluent::GetLineLayout(factory, format, title, boxWidth, height,
                                                    DWRITE_TEXT_ALIGNMENT_CENTER,
                                                    DWRITE_PARAGRAPH_ALIGNMENT_CENTER, true);
    ID2D1SolidColorBrush* brush = SolidBrush(paneBrush, ThemeColour(theme, 1));
    if (line && brush) {
        dc->DrawTextLayout(D2D1::Point2F(body.left + 12.0f * s, body.top), line, brush, D2D1_DRAW_TEXT_OPTIONS_CLIP);
    }
}

}  // namespace quorl::ui
