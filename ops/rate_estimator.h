#pragma once

// The rate and the time left of a running operation, from samples of its done count: the rate is
// smoothed over about one second and measured over at most about four, and the estimate moves
// toward the measured time left by steps, rising faster than it falls, so that a reader sees no
// jumping numbers.

#include <cstdint>
#include <deque>

namespace quorl::ops {

class TransferRateEstimator {
public:
    struct Sample {
        uint64_t tick = 0;
        uint64_t value = 0;
    };

    // Starts over from one sample; no rate and no estimate.
    void Reset(uint64_t now, uint64_t value);
    // Takes the done count at `now` (milliseconds); `rate` and `secondsRemaining` then hold what
    // the caller shows.
    void Update(uint64_t now, uint64_t done, uint64_t total);

    std::deque<Sample> samples;
    // Units per second at or below which no estimate is given.
    double minimumRate = 1.0;
    // Units per second.
    double rate = 0;
    // 0 when unknown.
    uint64_t secondsRemaining = 0;
    uint64_t rateTick = 0;
    uint64_t estimateTick = 0;
};

}  // namespace quorl::ops
