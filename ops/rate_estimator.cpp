#include "ops/rate_estimator.h"

#include <cmath>

namespace quorl::ops {

namespace {

// Samples closer than this to the newest one are not taken while the work is unfinished.
constexpr uint64_t kSampleSpacingMs = 100;
// The samples span at most about this much.
constexpr uint64_t kWindowMs = 4000;
// No rate before the samples span this much.
constexpr uint64_t kFirstRateMs = 750;
// The estimate changes at most this often.
constexpr uint64_t kEstimateSpacingMs = 1000;

}  // namespace

void TransferRateEstimator::Reset(uint64_t now, uint64_t value) {
    samples.clear();
    samples.push_back(Sample{now, value});
    rateTick = now;
    estimateTick = now;
    rate = 0;
    secondsRemaining = 0;
}

void TransferRateEstimator::Update(uint64_t now, uint64_t done, uint64_t total) {
    if (samples.empty() || done < samples.back().value) {
        // A count that went backwards belongs to work that started over.
        Reset(now, done);
        return;
    }
    if (now - samples.back().tick < kSampleSpacingMs && done < total) return;
    if (now == samples.back().tick) {
        samples.back().value = done;
    } else {
        samples.push_back(Sample{now, done});
    }
    while (samples.size() > 2 && samples[1].tick + kWindowMs <= now) samples.pop_front();
    const Sample& oldest = samples.front();
    if (now - oldest.tick < kFirstRateMs || done == oldest.value) return;
    double measured = static_cast<double>(done - oldest.value) * 1000.0 / static_cast<double>(now - oldest.tick);
    if (rate > 0) {
        const double elapsed = static_cast<double>(now - rateTick);
        measured = rate + (1.0 - std::exp(-elapsed / 1000.0)) * (measured - rate);
    }
    rate = measured;
    rateTick = now;
    if (done >= total || rate <= minimumRate) {
        secondsRemaining = 0;
        return;
    }
    const double left = static_cast<double>(total - done) / rate;
    double estimate = 0;
    if (secondsRemaining != 0) {
        if (now - estimateTick < kEstimateSpacingMs) return;
        const double old = static_cast<double>(secondsRemaining);
        const double factor = left > old ? 0.45 : 0.2;
        estimate = std::round(old + (left - old) * factor);
    } else {
        estimate = std::ceil(left);
    }
    secondsRemaining = estimate < 1.0 ? 1 : static_cast<uint64_t>(estimate);
    estimateTick = now;
}

}  // namespace quorl::ops
