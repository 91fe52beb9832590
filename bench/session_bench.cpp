// Reading a large session.json: ParseSessionJson against one strict JsonSkipValue pass over the
// same text, which every read must make anyway, at two sizes to show that the read grows with the
// text alone. Run by hand under Wine; prints its figures and never fails on speed.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/settings/session_file.h"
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
            tab.title = t % 3 == 0 ? L"Project " + std::to_wstring(t) : std::wstring();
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
    SessionData model;
    const bool read_ok = quorl::app::ParseSessionJson(text, model);
    size_t sink = 0;
    // The three measurements take turns, so that a change in the machine's load meets all three.
    std::vector<double> skip_ms, parse_ms, copy_ms;
    for (int run = 0; run < 15; ++run) {
        double start = quorl::bench::NowMs();
        quorl::JsonCursor cursor(text);
        sink += quorl::JsonSkipValue(cursor, 0) ? static_cast<size_t>(cursor.position) : 0;
        skip_ms.push_back(quorl::bench::NowMs() - start);

        start = quorl::bench::NowMs();
        {
            SessionData read;
            quorl::app::ParseSessionJson(text, read);
            sink += read.windows.size();
        }
        parse_ms.push_back(quorl::bench::NowMs() - start);

        // Copying the record that the read produces makes every allocation of the result and
        // nothing else: the share of the read that no reader of this record can avoid.
        start = quorl::bench::NowMs();
        {
            const SessionData copied = model;
            sink += copied.windows.size();
        }
        copy_ms.push_back(quorl::bench::NowMs() - start);
    }
    const auto skip = quorl::bench::Summary(skip_ms);
    const auto parse = quorl::bench::Summary(parse_ms);
    const auto copy = quorl::bench::Summary(copy_ms);
    std::printf("%3d windows x %d four-pane tabs: %.2f M units%s\n"
                "    JsonSkipValue       median %6.1f ms, min %6.1f ms\n"
                "    ParseSessionJson    median %6.1f ms, min %6.1f ms; ratio to the skip: median %.2f, min %.2f; "
                "%.1f ns/unit (min)\n"
                "    copy of the result  median %6.1f ms, min %6.1f ms; parse less copy to the skip (min): %.2f [sink %zu]\n",
                windows, tabs, static_cast<double>(text.size()) / 1e6, read_ok ? "" : " READ FAILED", skip.median_ms,
                skip.min_ms, parse.median_ms, parse.min_ms, parse.median_ms / skip.median_ms, parse.min_ms / skip.min_ms,
                parse.min_ms * 1e6 / static_cast<double>(text.size()), copy.median_ms, copy.min_ms,
                (parse.min_ms - copy.min_ms) / skip.min_ms, sink);
}

}  // namespace

int main() {
    std::printf("Session read against one strict skip of the same text (goal: within 4x, linear in the text)\n");
    Measure(32, 50);
    Measure(64, 50);
    Measure(128, 50);
    return 0;
}
