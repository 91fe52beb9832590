// What one typed character costs in a folder of 100,000 rows, against a bare loop in the same run
// that scans the same names for the same prefix.
//
// The rows are "Report 000000.docx" onward and one "zeta.txt" in the middle; the caret stands on
// zeta.txt, so typing "z" again walks all the way round the folder back to it. Timed, in rounds
// whose order alternates:
//   TypeToSelect  the window's handler on a window state without a window: the frame record is
//                 built (the visible rows), the buffer searches every row and the row is selected
//   bare loop     a prefix test of "z" with CompareStringOrdinal over the same names in the same
//                 order from the same start
// and prints the median and the fastest of each and their ratio. Run by hand under Wine; it never
// fails on speed.

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "app/input/type_to_select.h"
#include "app/panes/window_tabs.h"
#include "app/window/app_state.h"
#include "bench/bench_clock.h"
#include "fs/dir_entry.h"

namespace {

using quorl::bench::NowMs;
using quorl::bench::Summary;
using quorl::bench::Timing;

constexpr int32_t kRows = 100000;
constexpr int32_t kTarget = kRows / 2;
constexpr int kRounds = 15;

}  // namespace

int main() {
    auto entries = std::make_shared<std::vector<quorl::fs::DirEntry>>();
    entries->reserve(kRows);
    for (int32_t i = 0; i < kRows; ++i) {
        quorl::fs::DirEntry entry;
        wchar_t name[32];
        swprintf(name, 32, L"Report %06d.docx", i);
        entry.name = i == kTarget ? L"zeta.txt" : name;
        entry.size = 1000;
        entry.attributes = FILE_ATTRIBUTE_ARCHIVE;
        entries->push_back(std::move(entry));
    }

    quorl::AppState state;
    quorl::app::Tab pane;
    pane.path = L"C:\\Bench";
    pane.SetListing(entries);
    state.activePane = &pane;
    pane.SelectOnly(kTarget);

    std::vector<double> select_times;
    std::vector<double> loop_times;
    int32_t found = -1;
    for (int round = 0; round < kRounds; ++round) {
        const auto select = [&] {
            const double start = NowMs();
            const bool taken = quorl::TypeToSelect(state, L'z');
            select_times.push_back(NowMs() - start);
            if (!taken || pane.caret != kTarget) found = -2;
        };
        const auto loop = [&] {
            const double start = NowMs();
            int32_t hit = -1;
            for (int32_t i = 1; i <= kRows; ++i) {
                const int32_t position = (kTarget + i) % kRows;
                const std::wstring& name = (*entries)[static_cast<size_t>(position)].name;
                if (!name.empty() && CompareStringOrdinal(name.data(), 1, L"z", 1, TRUE) == CSTR_EQUAL) {
                    hit = position;
                    break;
                }
            }
            loop_times.push_back(NowMs() - start);
            if (found != -2) found = hit;
        };
        if (round % 2 == 0) {
            select();
            loop();
        } else {
            loop();
            select();
        }
    }
    if (found != kTarget) {
        std::printf("unexpected result: the handler or the loop did not land on row %d\n", kTarget);
        return 1;
    }
    const Timing select = Summary(select_times);
    const Timing loop = Summary(loop_times);
    std::printf("TypeToSelect, %d rows, view model included: median %.2f ms, fastest %.2f ms\n", kRows,
                select.median_ms, select.min_ms);
    std::printf("bare loop, the same names for the same prefix: median %.2f ms, fastest %.2f ms\n", loop.median_ms,
                loop.min_ms);
    std::printf("TypeToSelect / bare loop: %.2fx (median), %.2fx (fastest); goal within 2x\n",
                select.median_ms / loop.median_ms, select.min_ms / loop.min_ms);
    return 0;
}
