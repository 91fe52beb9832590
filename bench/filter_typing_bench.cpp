// What one typed character of the filter box costs in a 100,000-entry folder, in one run: from the
// filter EDIT's EN_CHANGE (which hands its text to the pane) to the next frame's visible rows (the
// window's frame record, which filters the rows), against a bare case-insensitive substring scan of
// the same 100,000 names for the same text (goal: within 2 times). The first character of a word
// is also shown on its own: it filters every row, where each later one narrows the rows the last
// one kept. Run by hand under Wine; prints its figures and never fails on speed.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "app/input/filter_edit.h"
#include "ui/graphics/window_dpi.h"
#include "bench/bench_clock.h"
#include "ui/view_model/pane_view.h"
#include "ui/view_model/builder/window_view_model_builder.h"

namespace {

constexpr int kRuns = 12;
constexpr size_t kRows = 100'000;
// Typed one character at a time; every character narrows the rows further.
constexpr wchar_t kTyped[] = L"report 4";

quorl::app::ListingSnapshot MakeListing(size_t count) {
    auto listing = std::make_shared<std::vector<quorl::fs::DirEntry>>();
    listing->reserve(count);
    for (size_t i = 0; i < count; ++i) {
        quorl::fs::DirEntry entry;
        entry.name = (i % 3 == 0 ? L"Quarterly Report " : i % 3 == 1 ? L"meeting notes " : L"IMG_") +
                     std::to_wstring(i) + (i % 2 == 0 ? L".docx" : L".jpg");
        entry.size = 4096 + i * 13;
        entry.attributes = FILE_ATTRIBUTE_NORMAL;
        listing->push_back(std::move(entry));
    }
    return listing;
}

quorl::AppState* g_state = nullptr;
// When the EDIT last reported a change of its text.
double g_changed_ms = 0.0;

// The main window stand-in: the filter EDIT is its child and reports each change of its text with
// EN_CHANGE, which the window hands to the filter as the main window does.
LRESULT CALLBACK StandInProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE && g_state != nullptr &&
        reinterpret_cast<HWND>(lParam) == g_state->filterEdit.edit) {
        g_changed_ms = quorl::bench::NowMs();
        quorl::OnFilterEditChanged(*g_state);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeWindow() {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = StandInProc;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"QuorlFilterTypingBench";
    RegisterClassW(&window_class);
    return CreateWindowExW(0, window_class.lpszClassName, L"", WS_POPUP, 0, 0, 1600, 960, nullptr, nullptr,
                           window_class.hInstance, nullptr);
}

wchar_t FoldUnit(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

// The bare scan: every name compared with the folded text where it stands, no copies.
size_t BareScan(const std::vector<quorl::fs::DirEntry>& entries, const std::wstring& folded,
                std::vector<int32_t>& rows) {
    rows.clear();
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::wstring& name = entries[i].name;
        const auto found = std::search(name.begin(), name.end(), folded.begin(), folded.end(),
                                       [](wchar_t a, wchar_t b) { return FoldUnit(a) == b; });
        if (found != name.end() || folded.empty()) rows.push_back(static_cast<int32_t>(i));
    }
    return rows.size();
}

}  // namespace

int main() {
    const HWND window = MakeWindow();
    quorl::AppState state;
    auto tab = std::make_unique<quorl::app::LayoutTab>();
    tab->panes.push_back(std::make_unique<quorl::app::Pane>());
    quorl::app::Pane& pane = *tab->panes.back();
    pane.path = L"C:\\Reports";
    pane.SetListing(MakeListing(kRows));
    pane.view_mode = quorl::ui::ViewMode::kDetails;
    tab->SyncLayout();
    state.tabs.tabs.push_back(std::move(tab));
    quorl::SyncActiveTab(state);
    state.hwnd = window;
    g_state = &state;
    state.compositor.width = 1600;
    state.compositor.height = 960;

    // The box open and its EDIT shown, as after Ctrl+F.
    quorl::BeginFilterEdit(state, false);
    const uint64_t past = static_cast<uint64_t>(quorl::QpcMilliseconds()) - 60000;
    quorl::StepFilterBoxes(state, past);
    quorl::StepFilterBoxes(state, past + quorl::kFilterBoxEaseMs);
    const HWND edit = state.filterEdit.edit;
    // The stand-in window is never shown, so the EDIT's own style says whether it was.
    if (edit == nullptr || (GetWindowLongW(edit, GWL_STYLE) & WS_VISIBLE) == 0) {
        std::printf("unexpected: the filter EDIT is not shown\n");
        return 1;
    }
    // The first frame with every row, as before the user types.
    quorl::BuildWindowViewModel(state, true);

    std::vector<double> typed_ms;
    std::vector<double> scan_ms;
    std::vector<double> first_typed_ms;
    std::vector<double> first_scan_ms;
    std::vector<int32_t> rows;
    rows.reserve(kRows);
    size_t shown = 0;
    size_t scanned = 0;
    for (int run = 0; run < kRuns; ++run) {
        // A new word each run; the emptied box shows every row again before it is timed.
        SetWindowTextW(edit, L"");
        quorl::OnFilterEditChanged(state);
        quorl::BuildWindowViewModel(state, true);
        std::wstring text;
        for (const wchar_t unit : std::wstring(kTyped)) {
            text.push_back(unit);
            g_changed_ms = 0.0;
            SendMessageW(edit, WM_CHAR, unit, 1);
            const quorl::ui::WindowViewModel vm = quorl::BuildWindowViewModel(state, true);
            const double end = quorl::bench::NowMs();
            if (g_changed_ms == 0.0) {
                std::printf("unexpected: the EDIT reported no change\n");
                return 1;
            }
            typed_ms.push_back(end - g_changed_ms);
            shown = quorl::ui::PaneViewRowCount(vm.active_pane);

            std::wstring folded = text;
            for (wchar_t& c : folded) c = FoldUnit(c);
            const double scan_start = quorl::bench::NowMs();
            scanned = BareScan(*pane.listing, folded, rows);
            scan_ms.push_back(quorl::bench::NowMs() - scan_start);
            if (text.size() == 1) {
                first_typed_ms.push_back(typed_ms.back());
                first_scan_ms.push_back(scan_ms.back());
            }
        }
    }
    if (pane.filter_text != kTyped) std::printf("unexpected: the pane's filter is not the typed text\n");
    if (shown != scanned) std::printf("unexpected: %zu rows shown, %zu found by the scan\n", shown, scanned);

    const quorl::bench::Timing typed = quorl::bench::Summary(typed_ms);
    const quorl::bench::Timing scan = quorl::bench::Summary(scan_ms);
    std::printf("Typing \"%ls\" into the filter of %zu rows, %d runs (%zu characters timed)\n", kTyped, kRows, kRuns,
                typed_ms.size());
    std::printf("  character to the frame's visible rows: median %.3f ms, fastest %.3f ms\n", typed.median_ms,
                typed.min_ms);
    std::printf("  bare case-insensitive scan:            median %.3f ms, fastest %.3f ms\n", scan.median_ms,
                scan.min_ms);
    std::printf("  ratio of the medians: %.2f, of the fastest: %.2f (goal: at most 2.00); %zu rows at the end\n",
                typed.median_ms / scan.median_ms, typed.min_ms / scan.min_ms, shown);
    const quorl::bench::Timing first_typed = quorl::bench::Summary(first_typed_ms);
    const quorl::bench::Timing first_scan = quorl::bench::Summary(first_scan_ms);
    std::printf("  first character alone (%zu timed): median %.3f ms against %.3f ms, fastest %.3f ms against %.3f ms\n",
                first_typed_ms.size(), first_typed.median_ms, first_scan.median_ms, first_typed.min_ms,
                first_scan.min_ms);
    std::printf("  its ratio of the medians: %.2f, of the fastest: %.2f\n", first_typed.median_ms / first_scan.median_ms,
                first_typed.min_ms / first_scan.min_ms);
    DestroyWindow(window);
    return 0;
}
