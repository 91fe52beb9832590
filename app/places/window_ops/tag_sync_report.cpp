#include "app/places/window_ops/tag_sync_report.h"

#include <atomic>
#include <utility>
#include <vector>

#include "app/places/tag_sync_notice.h"
#include "app/window/app_state.h"
#include "common/path_text.h"

namespace quorl {

namespace {

// Only the UI thread applies reports; the value is atomic so that every window of the process
// sees the one last sequence.
std::atomic<uint64_t>& LastAppliedTagSyncSequence() {
    static std::atomic<uint64_t> last{0};
    return last;
}

}  // namespace

bool ApplyTagSyncReport(AppState& state, const app::TagAdsReport& report) {
    std::atomic<uint64_t>& last = LastAppliedTagSyncSequence();
    if (report.sequence <= last.load()) return false;
    last.store(report.sequence);
    std::vector<app::TagAdsFailure> shown = report.failures;
    for (app::TagAdsFailure& failure : shown) failure.path = StripLongPathPrefix(failure.path);
    for (app::Pane* pane : state.tabs.Panes()) {
        pane->tag_sync_notice.Update(shown, pane->banner_title, pane->banner_text, pane == state.activePane);
    }
    return true;
}

}  // namespace quorl
