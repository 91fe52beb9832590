// Emptying the Recycle Bin of every drive, with progress read from the bin's own counts while the
// system empties it.

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <atomic>
#include <thread>

#include "core/ui_language.h"
#include "ops/ops_manager.h"
#include "ops/rate_estimator.h"
#include "ops/shell_op_texts.h"

namespace quorl::ops {

namespace {

struct BinCounts {
    bool ok = false;
    int64_t items = 0;
    int64_t bytes = 0;
};

// A null path asks for the bins of all drives together. A failed query or a negative count leaves
// `ok` false and both numbers at zero.
BinCounts QueryBin() {
    SHQUERYRBINFO info{};
    info.cbSize = sizeof(info);
    BinCounts counts;
    if (SUCCEEDED(SHQueryRecycleBinW(nullptr, &info)) && info.i64NumItems >= 0) {
        counts.ok = true;
        counts.items = info.i64NumItems;
        counts.bytes = info.i64Size;
    }
    return counts;
}

// Leaves the apartment the progress thread entered, when it entered one.
class BinPollApartment {
public:
    BinPollApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ~BinPollApartment() {
        // Each successful CoInitializeEx, S_FALSE included, needs its own CoUninitialize; a failed
        // one must not get any.
        if (SUCCEEDED(result_)) CoUninitialize();
    }
    BinPollApartment(const BinPollApartment&) = delete;
    BinPollApartment& operator=(const BinPollApartment&) = delete;

private:
    HRESULT result_;
};

}  // namespace

// Runs beside the blocking SHEmptyRecycleBinW call and works out what is gone as the starting
// count minus the present one. `running` and `estimator` are locals of RunEmptyRecycleBin, so that
// method must join this thread before it returns.
void EmptyRecycleBinThread(const std::atomic<bool>& running, OpsManager& manager, bool ok, int64_t startItems,
                           int64_t startBytes, TransferRateEstimator& estimator) {
    const BinPollApartment apartment;
    const std::wstring current = ui::PickLocalized(L"清空回收站", L"Empty Recycle Bin");
    // A stop request ends only the progress reports; the emptying itself runs on.
    while (running && !manager.stopRequested_) {
        SHQUERYRBINFO info{};
        info.cbSize = sizeof(info);
        // Without a known start above zero there is nothing to measure against, and the percentage
        // below would divide by zero.
        if (SUCCEEDED(SHQueryRecycleBinW(nullptr, &info)) && ok && startItems > 0) {
            const int64_t nowItems = info.i64NumItems < 0 ? 0 : info.i64NumItems;
            const int64_t nowBytes = info.i64Size < 0 ? 0 : info.i64Size;
            // Items deleted meanwhile can lift the count above the start; the difference is held
            // at zero, since a negative one would wrap to a huge unsigned number.
            const uint64_t removedItems = static_cast<uint64_t>(startItems > nowItems ? startItems - nowItems : 0);
            const uint64_t removedBytes = static_cast<uint64_t>(startBytes > nowBytes ? startBytes - nowBytes : 0);
            bool changed = false;
            {
                std::lock_guard lock(manager.statusMutex_);
                OpStatus& status = manager.status_;
                // Checked under the lock, so that a poll does not write into the status of another
                // operation.
                if (status.active && status.operationType == OpType::EmptyRecycleBin) {
                    status.itemsDone = removedItems;
                    status.itemsTotal = static_cast<uint64_t>(startItems);
                    status.bytesDone = removedBytes;
                    status.bytesTotal = static_cast<uint64_t>(startBytes < 0 ? 0 : startBytes);
                    // Integer division cuts the fraction: 3 of 7 items gives 300 / 7 = 42.
                    status.percent = static_cast<float>(removedItems * 100 / static_cast<uint64_t>(startItems));
                    status.currentItem = current;
                    estimator.Update(GetTickCount64(), status.bytesDone, status.bytesTotal);
                    status.byteRate = estimator.rate;
                    if (status.byteRate > status.peakByteRate) status.peakByteRate = status.byteRate;
                    status.secondsRemaining = estimator.secondsRemaining;
                    changed = true;
                }
            }
            // Called after the lock's block ends, so that this thread does not hold statusMutex_
            // during Notify.
            if (changed) manager.Notify();
        }
        // One look at the bin every 400 ms, and out within 50 ms of the end.
        for (int step = 0; step < 8 && running; ++step) Sleep(50);
    }
}

void OpsManager::RunEmptyRecycleBin(const OpRequest& request) {
    const BinCounts start = QueryBin();
    const std::wstring current = ui::PickLocalized(L"清空回收站", L"Empty Recycle Bin");
    Update([&](OpStatus& status) {
        status.title = current;
        status.currentItem = current;
        status.itemsTotal = static_cast<uint64_t>(start.items < 0 ? 0 : start.items);
        status.bytesTotal = static_cast<uint64_t>(start.bytes < 0 ? 0 : start.bytes);
        // -1 takes the place of a percentage when the count is unknown or the bin is empty.
        status.percent = start.ok && start.items > 0 ? 0.0f : -1.0f;
    });
    TransferRateEstimator estimator;
    estimator.minimumRate = 1.0;
    // Prepared before the thread starts, because from then until the join the poll thread uses the
    // estimator.
    estimator.Reset(GetTickCount64(), 0);
    std::atomic<bool> running{true};
    std::thread poll(EmptyRecycleBinThread, std::cref(running), std::ref(*this), start.ok, start.items, start.bytes,
                     std::ref(estimator));
    const HRESULT hr = SHEmptyRecycleBinW(nullptr, nullptr, SHERB_NOCONFIRMATION | SHERB_NOPROGRESSUI | SHERB_NOSOUND);
    // Must be cleared before the join, or the poll loop would go on until a stop request.
    running = false;
    // Joining here keeps a last poll from overwriting the final status set below.
    poll.join();
    const std::wstring title = DescribeRequest(request) + CompletedSuffix();
    const std::wstring failure = ui::PickLocalized(L"无法清空回收站", L"Could not empty the Recycle Bin");
    // Emptying the bin records no affected paths and leaves nothing to undo.
    Update([&](OpStatus& status) {
        status.active = false;
        status.percent = -1.0f;
        ++status.outcomeCounter;
        if (FAILED(hr)) {
            status.phase = kPhaseFailed;
            status.message = failure;
        } else {
            status.phase = kPhaseFinished;
            // The last poll may have run before the final items went, so the count is brought up
            // to the total.
            status.itemsDone = status.itemsTotal;
            status.title = title;
        }
    });
}

}  // namespace quorl::ops
