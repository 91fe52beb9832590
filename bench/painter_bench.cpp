// Frame cost of a details list drawn through the painter, and the draw cache's hit rate.
//
// A 1600 x 960 window with its compositor holds a list of 2,000 rows of 32 DIPs: an icon glyph (drawn
// from its built-in geometry), the name, the modification date, the type and the size (trailing), a
// selection background on every ninth row and a hover background on one. Each frame is Attach,
// SetScale, BeginFrame, a background fill and the rows, between BeginDraw and EndDraw, followed by a
// read-back of one pixel so that the GPU's work (llvmpipe here) is inside the measured time.
//
// Three ways of drawing are measured:
//   viewport  the 30 rows that fit the window, not moving, after 20 warm-up frames: the usual repaint of
//             a list, in which no row changes;
//   scroll    the visible rows while the list scrolls by one row per frame through its first 300 rows,
//             so that every frame brings one row never drawn before;
//   all rows  every one of the 2,000 rows each frame, most of them outside the window, after one warm-up
//             frame, to show what the bounded draw cache does when a frame needs more layouts than it
//             holds.
// Reported per mode: milliseconds per frame (mean, median, 95th percentile), layouts created per frame,
// the draw cache's hit rate over the measured frames, and its clearings.
//
// A breakdown of the viewport frame follows: the background fill alone, with the row backgrounds, with
// the icons, with the texts, the same texts drawn as bare DrawTextLayout calls of their cached layouts
// (what the frame costs without the painter's own work), and two frames without the wait for the GPU.
// Last, the painter's own share of a warm text, the layout cache's lookup, in microseconds.

#include "ui/graphics/compositor.h"
#include "ui/fluent/painter.h"
#include "ui/graphics/theme.h"

#include <windows.h>
#include <wrl/client.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Microsoft::WRL::ComPtr;
using quorl::ui::Compositor;
using quorl::ui::Theme;
using namespace quorl::ui::fluent;

constexpr int kWidth = 1600;
constexpr int kHeight = 960;
constexpr int kRowCount = 2000;
constexpr float kRowHeight = 32;

struct Row {
    std::wstring name;
    std::wstring modified;
    std::wstring type;
    std::wstring size;
    const wchar_t* icon;
    bool selected;
};

std::vector<Row> MakeRows() {
    static const wchar_t* const kStems[] = {L"Quarterly report", L"\u5B63\u5EA6\u62A5\u544A", L"holiday-photo",
                                            L"build output",     L"\u9879\u76EE\u8BA1\u5212", L"notes"};
    static const wchar_t* const kExtensions[] = {L".docx", L".xlsx", L".jpg", L"", L".pdf", L".txt"};
    static const wchar_t* const kTypes[] = {L"Word document", L"Excel worksheet", L"JPEG image",
                                            L"File folder",   L"PDF document",    L"Text document"};
    std::vector<Row> rows;
    rows.reserve(kRowCount);
    for (int i = 0; i < kRowCount; ++i) {
        const int kind = i % 6;
        Row row;
        row.name = std::wstring(kStems[kind]) + L" " + std::to_wstring(i) + kExtensions[kind];
        wchar_t date[32];
        swprintf(date, 32, L"2024-%02d-%02d %02d:%02d", 1 + i % 12, 1 + i % 28, i % 24, (i * 7) % 60);
        row.modified = date;
        row.type = kTypes[kind];
        row.size = kind == 3 ? std::wstring() : std::to_wstring(1 + (i * 37) % 9000) + L" KB";
        row.icon = kind == 3 ? L"\uE8B7" : L"\uE8A5";  // folder, document
        row.selected = i % 9 == 4;
        rows.push_back(std::move(row));
    }
    return rows;
}

LRESULT CALLBACK BenchWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeWindow() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = BenchWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"QuorlPainterBench";
    RegisterClassExW(&windowClass);
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"Painter benchmark", WS_POPUP, 0, 0, kWidth, kHeight,
                                  nullptr, nullptr, windowClass.hInstance, nullptr);
    if (window) ShowWindow(window, SW_SHOWNOACTIVATE);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    return window;
}

int64_t Now() {
    LARGE_INTEGER value;
    QueryPerformanceCounter(&value);
    return value.QuadPart;
}

double TicksToMs(int64_t ticks) {
    static const double frequency = [] {
        LARGE_INTEGER value;
        QueryPerformanceFrequency(&value);
        return static_cast<double>(value.QuadPart);
    }();
    return static_cast<double>(ticks) * 1000.0 / frequency;
}

class ListBench {
public:
    ListBench(Compositor& compositor, const Theme& theme) : compositor_(compositor), theme_(theme), rows_(MakeRows()) {
        const D2D1_BITMAP_PROPERTIES1 properties =
            D2D1::BitmapProperties1(D2D1_BITMAP_OPTIONS_CPU_READ | D2D1_BITMAP_OPTIONS_CANNOT_DRAW,
                                    compositor_.targetBitmap->GetPixelFormat(), 96.0f, 96.0f);
        compositor_.deviceContext->CreateBitmap(D2D1::SizeU(1, 1), nullptr, 0, &properties, &probe_);
    }

    // What a frame draws of each row; the breakdown switches parts off.
    enum Part : unsigned { kBackgrounds = 1, kIcons = 2, kTexts = 4, kEverything = 7 };
    unsigned parts = kEverything;
    bool sync = true;
    bool direct = false;  // texts drawn straight from their cached layouts, past the painter

    // One frame with the list scrolled by `offset` DIPs; all rows or only those that meet the window.
    bool Frame(float offset, bool allRows) {
        ID2D1DeviceContext* dc = compositor_.deviceContext.Get();
        dc->BeginDraw();
        painter_.Attach(&compositor_);
        painter_.SetScale(1.0f);
        if (!painter_.BeginFrame(theme_, false)) {
            dc->EndDraw();
            return false;
        }
        painter_.FillRoundedRectSlot(D2D1::RectF(0, 0, kWidth, kHeight), 0, kBrushBackground);
        int first = 0;
        int last = kRowCount - 1;
        if (!allRows) {
            first = std::max(0, static_cast<int>(offset / kRowHeight));
            last = std::min(kRowCount - 1, static_cast<int>(std::ceil((offset + kHeight) / kRowHeight)) - 1);
        }
        for (int i = first; i <= last; ++i) DrawRow(rows_[static_cast<size_t>(i)], i, i * kRowHeight - offset);
        const HRESULT hr = dc->EndDraw();
        // Waiting for one pixel of the target keeps the GPU's share of the frame inside the timing.
        const D2D1_POINT_2U origin = D2D1::Point2U(0, 0);
        const D2D1_RECT_U one = D2D1::RectU(kWidth / 2, kHeight / 2, kWidth / 2 + 1, kHeight / 2 + 1);
        D2D1_MAPPED_RECT mapped{};
        if (sync && probe_ && SUCCEEDED(probe_->CopyFromBitmap(&origin, compositor_.targetBitmap.Get(), &one)) &&
            SUCCEEDED(probe_->Map(D2D1_MAP_OPTIONS_READ, &mapped))) {
            probe_->Unmap();
        }
        return SUCCEEDED(hr);
    }

    // The cost of the painter's own share of a warm text draw, the layout cache's lookup, in
    // microseconds per text: every text of the visible rows looked up `rounds` times.
    double LookupMicroseconds(int rounds) {
        const int visible = static_cast<int>(kHeight / kRowHeight);
        int lookups = 0;
        const int64_t start = Now();
        for (int round = 0; round < rounds; ++round) {
            for (int i = 0; i < visible; ++i) {
                const Row& row = rows_[static_cast<size_t>(i)];
                const wchar_t* texts[] = {row.name.c_str(), row.modified.c_str(), row.type.c_str()};
                const float widths[] = {712, 180, 220};
                for (int t = 0; t < 3; ++t) {
                    if (GetDrawLayout(&compositor_, painter_.BodyFormat(), texts[t], widths[t], kRowHeight, 0)) ++lookups;
                }
            }
        }
        return lookups ? TicksToMs(Now() - start) * 1000.0 / lookups : 0;
    }

private:
    void DrawRow(const Row& row, int index, float top) {
        const float bottom = top + kRowHeight;
        if (parts & kBackgrounds) {
            const D2D1_RECT_F band = D2D1::RectF(4, top + 1, kWidth - 4, bottom - 1);
            if (row.selected) {
                painter_.FillRoundedRectSlot(band, 4, kBrushSelectionFill);
            } else if (index == 7) {
                painter_.FillRoundedRectSlot(band, 4, kBrushHoverFill);
            }
        }
        if (parts & kIcons) painter_.DrawIconGlyph(row.icon, D2D1::RectF(12, top, 40, bottom), theme_.accent);
        if (!(parts & kTexts)) return;
        Text(row.name, D2D1::RectF(48, top, 760, bottom), theme_.text, 0);
        Text(row.modified, D2D1::RectF(780, top, 960, bottom), theme_.textSecondary, 0);
        Text(row.type, D2D1::RectF(980, top, 1200, bottom), theme_.textSecondary, 0);
        Text(row.size, D2D1::RectF(1220, top, 1380, bottom), theme_.textSecondary, 2);
    }

    void Text(const std::wstring& text, const D2D1_RECT_F& rect, const D2D1_COLOR_F& colour, int alignment) {
        if (!direct) {
            painter_.DrawText(text, rect, painter_.BodyFormat(), colour, alignment);
            return;
        }
        // The last two steps of the painter's pipeline alone: the cached layout drawn by Direct2D.
        const uint32_t dwrite = alignment == 2 ? DWRITE_TEXT_ALIGNMENT_TRAILING : DWRITE_TEXT_ALIGNMENT_LEADING;
        IDWriteTextLayout* layout = GetDrawLayout(&compositor_, painter_.BodyFormat(), text, rect.right - rect.left,
                                                  rect.bottom - rect.top, dwrite);
        ID2D1SolidColorBrush* brush = painter_.SharedBrush(colour);
        if (layout && brush) {
            compositor_.deviceContext->DrawTextLayout(D2D1::Point2F(rect.left, rect.top), layout, brush,
                                                      D2D1_DRAW_TEXT_OPTIONS_CLIP);
        }
    }

    Compositor& compositor_;
    const Theme& theme_;
    std::vector<Row> rows_;
    Painter painter_;
    ComPtr<ID2D1Bitmap1> probe_;
};

struct Result {
    double meanMs = 0;
    double medianMs = 0;
    double p95Ms = 0;
    double createdPerFrame = 0;
    double hitRate = 0;
    uint64_t clears = 0;
};

template <typename Offset>
Result Measure(ListBench& bench, int warmup, int frames, bool allRows, Offset offset) {
    for (int i = 0; i < warmup; ++i) bench.Frame(offset(i), allRows);
    const LayoutCacheStats before = DrawLayoutCacheStats();
    std::vector<double> samples;
    samples.reserve(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const int64_t start = Now();
        bench.Frame(offset(warmup + i), allRows);
        samples.push_back(TicksToMs(Now() - start));
    }
    const LayoutCacheStats after = DrawLayoutCacheStats();
    Result result;
    for (double sample : samples) result.meanMs += sample;
    result.meanMs /= static_cast<double>(frames);
    std::sort(samples.begin(), samples.end());
    result.medianMs = samples[samples.size() / 2];
    result.p95Ms = samples[samples.size() * 95 / 100];
    const uint64_t hits = after.hits - before.hits;
    const uint64_t created = after.created - before.created;
    result.createdPerFrame = static_cast<double>(created) / frames;
    result.hitRate = hits + created ? static_cast<double>(hits) / static_cast<double>(hits + created) : 0;
    result.clears = after.clears - before.clears;
    return result;
}

void Print(const char* mode, int frames, const Result& r) {
    std::printf("%-9s %5d frames  mean %7.2f ms  median %7.2f ms  p95 %7.2f ms  layouts created/frame %8.2f  "
                "hit rate %6.2f%%  cache clearings %llu\n",
                mode, frames, r.meanMs, r.medianMs, r.p95Ms, r.createdPerFrame, r.hitRate * 100.0,
                static_cast<unsigned long long>(r.clears));
}

}  // namespace

int main() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    HWND window = MakeWindow();
    int status = 1;
    {
        Compositor compositor;
        if (!window || !compositor.Init(window)) {
            std::fprintf(stderr, "no compositor: %ls\n", compositor.lastError.c_str());
        } else {
            compositor.OnDpiChanged(1.0f);
            const Theme theme = quorl::ui::BuildTheme(false, D2D1_COLOR_F{0.0f, 0.47f, 0.83f, 1});
            ListBench bench(compositor, theme);
            std::printf("painter list benchmark: %d rows of %.0f DIPs in %d x %d, 5 texts or glyphs per row\n",
                        kRowCount, kRowHeight, kWidth, kHeight);

            constexpr int kViewportFrames = 100;
            Print("viewport", kViewportFrames,
                  Measure(bench, 20, kViewportFrames, false, [](int) { return 0.0f; }));

            constexpr int kScrollFrames = 300;
            Print("scroll", kScrollFrames,
                  Measure(bench, 0, kScrollFrames, false, [](int i) { return static_cast<float>(i) * kRowHeight; }));

            struct Breakdown {
                const char* name;
                unsigned parts;
                bool sync;
                bool direct;
            };
            const Breakdown breakdowns[] = {
                {"only the background fill", 0, true, false},
                {"row backgrounds", ListBench::kBackgrounds, true, false},
                {"row backgrounds and icons", ListBench::kBackgrounds | ListBench::kIcons, true, false},
                {"row backgrounds and texts", ListBench::kBackgrounds | ListBench::kTexts, true, false},
                {"texts as bare DrawTextLayout calls", ListBench::kBackgrounds | ListBench::kTexts, true, true},
                {"only the background fill, without waiting for the GPU", 0, false, false},
                {"everything, without waiting for the GPU", ListBench::kEverything, false, false},
            };
            for (const Breakdown& b : breakdowns) {
                bench.parts = b.parts;
                bench.sync = b.sync;
                bench.direct = b.direct;
                const Result r = Measure(bench, 5, 30, false, [](int) { return 0.0f; });
                std::printf("  viewport, %-55s mean %7.2f ms  median %7.2f ms\n", b.name, r.meanMs, r.medianMs);
            }
            bench.parts = ListBench::kEverything;
            bench.sync = true;
            bench.direct = false;
            std::printf("  layout cache lookup of a warm text: %.3f us\n", bench.LookupMicroseconds(1000));

            constexpr int kAllFrames = 3;
            Print("all rows", kAllFrames, Measure(bench, 1, kAllFrames, true, [](int) { return 0.0f; }));
            status = 0;
        }
        ClearLayoutCaches();
        compositor.ReleaseDeviceResources();
    }
    if (window) DestroyWindow(window);
    CoUninitialize();
    return status;
}
