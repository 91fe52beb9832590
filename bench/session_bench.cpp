// Reading a large session.json: ParseSessionJson against one strict JsonSkipValue pass over the
// same text, which every read must make anyway, at two sizes to show that the read grows with the
// text alone. Run by hand under Wine; prints its figures and never fails on speed.

#include <windows.h>

#include <cstdio>
#include <string>

#include "app/session_file.h"
#include "bench/bench_clock.h"
#include "common/json.h"

namespace {

using quorl::app::LayoutTabSnapshot;
using quorl::app::PaneSnapshot;
using quorl::app::SessionData;
using quorl::app::WindowSessionSnapshot;

// `windows` windows of `tabs` four-pane tabs each, with a group per ten tabs and an empty tray.
SessionData LargeSession(int windows, int tabs) {
    SessionData session;
    session.right = 1600;
    session.bottom = 1000;
    session.sidebar_order = {6, 7, 1, 0, 2, 4, 3, 5};
    for (int w = 0; w < windows; ++w) {
        WindowSessionSnapshot window;
        window.left = 40 * w;
        window.right = 40 * w + 1400;
        window.bottom = 900;
        window.sidebar_order = session.sidebar_order;
        window.window_name = L"Window " + std::to_wstring(w);
        window.window_color = w % 6;
        for (int g = 0; g < tabs / 10; ++g) window.tab_groups.push_back({g + 1, L"Group " + std::to_wstring(g), 0x3366FFu, g % 2 == 0});
        for (int t = 0; t < tabs; ++t) {
            LayoutTabSnapshot tab;
            tab.group = t / 10 + 1;
            tab.layout = 4;
            tab.focused = t % 4;
            tab.target = (t + 1) % 4;
            tab.split_ratios = {0.5f, 0.45f, 0.55f};
            tab.title = t % 3 == 0 ? L"Project " + std::to_wstring(t) : L"";
            for (int p = 0; p < 4; ++p) {
                PaneSnapshot pane;
                pane.path = L"C:\\Users\\someone\\Documents\\Projects\\Project " + std::to_wstring(w * 100 + t) +
                            L"\\Sub folder " + std::to_wstring(p) + L"\\\u6587\u4EF6";
                pane.view = static_cast<uint8_t>((t + p) % 8);
                pane.cols = {0.28f, 0.15f, 0.12f, 0.0f, 0.0f};
                pane.search_cols = {0.3f, 0.2f, 0.2f, 0.1f};
                pane.col_layout = p == 3;
                if (p == 3) pane.col_widths = {240.0f, 180.0f, 180.0f};
                tab.panes.push_back(pane);
            }
            window.layout_tabs.push_back(tab);
        }
        session.windows.push_back(window);
    }
    session.layout_tabs = session.windows[0].layout_tabs;
    session.tab_groups = session.windows[0].tab_groups;
    return session;
}

void Measure(int windows, int tabs) {
    const std::wstring text = quorl::app::WriteSession(LargeSession(windows, tabs));
    size_t sink = 0;
    const auto skip = quorl::bench::TimeRuns(9, [&] {
        quorl::JsonCursor cursor(text);
        sink += quorl::JsonSkipValue(cursor, 0) ? static_cast<size_t>(cursor.position) : 0;
    });
    bool all_read = true;
    const auto parse = quorl::bench::TimeRuns(9, [&] {
        SessionData read;
        all_read = quorl::app::ParseSessionJson(text, read) && all_read;
        sink += read.windows.size();
    });
    // Copying the record that the read produces makes every allocation of the result and nothing
    // else: the share of the read that no reader of this record can avoid.
    SessionData model;
    quorl::app::ParseSessionJson(text, model);
    const auto copy = quorl::bench::TimeRuns(9, [&] {
        SessionData copied = model;
        sink += copied.windows.size();
    });
    const double units = static_cast<double>(text.size()) / 1e6;
    std::printf("%3d windows x %d four-pane tabs: %.2f M units\n"
                "    JsonSkipValue    median %6.1f ms (min %6.1f)\n"
                "    ParseSessionJson median %6.1f ms (min %6.1f)  ratio %.2f (min %.2f), %.1f ns/unit%s\n"
                "    copy of result   median %6.1f ms (min %6.1f)  parse less copy: ratio %.2f [sink %zu]\n",
                windows, tabs, units, skip.median_ms, skip.min_ms, parse.median_ms, parse.min_ms,
                parse.median_ms / skip.median_ms, parse.min_ms / skip.min_ms,
                parse.median_ms * 1e6 / static_cast<double>(text.size()), all_read ? "" : " READ FAILED",
                copy.median_ms, copy.min_ms, (parse.median_ms - copy.median_ms) / skip.median_ms, sink);
}

}  // namespace

int main() {
    std::printf("Session read against one strict skip of the same text (goal: within 4x, linear in the text)\n");
    Measure(32, 50);
    Measure(64, 50);
    Measure(128, 50);
    return 0;
}
