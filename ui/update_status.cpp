/*
 * Turns the update installer's status into the text and progress of the status view. The phase
 * picks the text; in phase 2 the byte counts also give a percentage, which the text and the
 * progress value both take from UpdateInstallPercent, so the two agree.
 */
#include "ui/update_status.h"

#include <cstdio>
#include <iterator>

#include "app/app_state.h"
#include "app/location_texts.h"
#include "core/ui_language.h"
#include "ui/window_view_model.h"

namespace quorl {

namespace {

constexpr int32_t kTextConnecting = 1992;
constexpr int32_t kTextDownloadingPercent = 1993;
constexpr int32_t kTextDownloading = 1994;
constexpr int32_t kTextVerifying = 1995;
constexpr int32_t kTextStartingInstaller = 1996;
constexpr int32_t kTextInstalling = 1997;
constexpr int32_t kTextWaitingForTasks = 2518;

// One decimal and no unit: 1572864 bytes give "1.5".
std::wstring MiB(uint64_t bytes) {
    wchar_t text[48] = {};
    std::swprintf(text, std::size(text), L"%.1f", static_cast<double>(bytes) / 1048576.0);
    return text;
}

// ⌈total·p/100⌉ without overflow.
uint64_t Threshold(uint64_t total, uint64_t p) { return total / 100 * p + (total % 100 * p + 99) / 100; }

}  // namespace

app::UpdateInstallStatus CurrentUpdateInstallStatus(const AppState& state) { return state.updateInstaller.Status(); }

// Bisects for the largest whole percent whose threshold `done` has reached, so the result rounds
// down and 100 needs done equal to total. 1 of 3 bytes gives 33: the threshold of 33 is 1 byte,
// that of 34 is 2. A zero total, or a done beyond the total, gives -1.
int32_t UpdateInstallPercent(uint64_t done, uint64_t total) {
    if (total == 0 || done > total) return -1;
    uint64_t low = 0;
    uint64_t high = 100;
    while (low < high) {
        // Rounded up: with low 33 and high 34, a middle of 33 could set low to 33 again and loop
        // forever.
        const uint64_t middle = (low + high + 1) / 2;
        if (done >= Threshold(total, middle)) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return static_cast<int32_t>(low);
}

std::wstring UpdateInstallStatusText(const app::UpdateInstallStatus& status) {
    switch (status.phase) {
        case 1:
            return ui::LocalizedString(kTextConnecting);
        case 2: {
            const int32_t percent = UpdateInstallPercent(status.done, status.total);
            if (percent >= 0) {
                return FillText(ui::LocalizedString(kTextDownloadingPercent),
                                {std::to_wstring(percent), MiB(status.done), MiB(status.total)}, 256);
            }
            return FillText(ui::LocalizedString(kTextDownloading), {MiB(status.done)}, 256);
        }
        case 3:
            return ui::LocalizedString(kTextVerifying);
        case 4:
        case 6:
            return ui::LocalizedString(kTextStartingInstaller);
        case 5:
            return ui::LocalizedString(kTextWaitingForTasks);
        case 7:
            return ui::LocalizedString(kTextInstalling);
        default:
            return {};
    }
}

}  // namespace quorl

namespace quorl::ui {

void StatusView::ShowInstallStatus(StatusView& status, const app::UpdateInstallStatus& install, bool op_running) {
    // Loading or a running operation keeps the status it already shows.
    if (install.phase == 0 || status.loading || op_running) return;
    status.task_is_background = true;
    status.task_text = UpdateInstallStatusText(install);
    const int32_t percent = install.phase == 2 ? UpdateInstallPercent(install.done, install.total) : -1;
    // Stays at -1 outside phase 2 and while the total is not usable.
    status.task_progress = static_cast<float>(percent);
}

}  // namespace quorl::ui
