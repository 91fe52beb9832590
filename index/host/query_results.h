#pragma once

// Reply 102 as the search worker makes it from a query's result, and the digest by which a live
// result set's re-run is known to say nothing new.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "index/engine/query_result.h"

namespace quorl::index {

// Reply 102's code. This header stays free of the protocol's, which the engine's headers clash
// with, so that the search worker can include both it and the engine.
inline constexpr uint32_t kFileNameResultsReply = 102;

// The payload of reply 102: the result's total and hits and the index's change stamp. A result
// whose hits would pass the reply limit is answered with its total and no hits; the encoder stops
// at the limit instead of building the whole payload first.
std::vector<uint8_t> EncodeQueryResults(QueryResult result, uint64_t changeStamp);

// 64-bit FNV-1a, started from 0x14650fb0739d0383, over the payload without its last 8 bytes (the
// change stamp), or over all of it when it is shorter than that: two answers that differ only in
// the stamp have one digest.
uint64_t QueryPayloadHash(const std::vector<uint8_t>& payload);

}  // namespace quorl::index
