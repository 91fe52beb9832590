/*
 * Builds the results payload from a query's outcome and digests such payloads for comparison.
 */
#include "index/host/query_results.h"

#include <utility>

#include "index/host/index_codec.h"

namespace quorl::index {

namespace {

constexpr uint64_t kHashStart = 0x14650fb0739d0383;
constexpr uint64_t kHashPrime = 0x100000001b3;
constexpr size_t kStampBytes = 8;

// Ties the header's literal code to the protocol's, so that changing one alone fails to compile.
static_assert(kFileNameResultsReply == ReplyCode(IndexOp::FileNameQuery));

}  // namespace

std::vector<uint8_t> EncodeQueryResults(QueryResult result, uint64_t changeStamp) {
    FileNameResultsReply reply;
    reply.total = result.total;
    reply.hits = std::move(result.hits);
    reply.changeStamp = changeStamp;
    return EncodeFileNameResultsPayload(reply);
}

uint64_t QueryPayloadHash(const std::vector<uint8_t>& payload) {
    // A 20-byte payload has its first 12 bytes hashed, an 8-byte one none, which yields the start
    // value, and a 5-byte one all 5.
    const size_t hashed = payload.size() < kStampBytes ? payload.size() : payload.size() - kStampBytes;
    uint64_t hash = kHashStart;
    for (size_t i = 0; i < hashed; ++i) {
        hash ^= payload[i];
        hash *= kHashPrime;
    }
    return hash;
}

}  // namespace quorl::index
