/*
 * Checks the bytes of a query reply and the digest taken over them. A reply is the total, the
 * number of hits, the hits and an eight-byte stamp at the end. The digest leaves that stamp out,
 * so two replies with equal hits compare equal even when their stamps differ.
 */
#include "index/host/query_results.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/index/host/wire_writer.h"

namespace quorl::index {
namespace {

using Bytes = std::vector<uint8_t>;
using test::WireWriter;

// The wire's limit of a reply payload, and the bytes of a hit besides its two strings' units.
constexpr size_t kReplyLimit = 0x3000000;
// Two 4-byte string lengths, a 4-byte flag and four 4-byte halves of the two 64-bit values: 8 + 4
// + 16 = 28.
constexpr size_t kHitBytes = 28;

Bytes Counting(uint8_t first, size_t count) {
    Bytes bytes;
    for (size_t i = 0; i < count; ++i) bytes.push_back(static_cast<uint8_t>(first + i));
    return bytes;
}

Bytes Joined(Bytes head, const Bytes& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Expected digests worked out by hand with FNV-1a's xor-then-multiply, prime 0x100000001b3, from
// 0x14650fb0739d0383.
TEST(QueryPayloadHash, DigestsAllButTheStamp) {
    struct Case {
        const char* name;
        Bytes payload;
        uint64_t digest;
    };
    // The first two rows differ only in their last eight bytes and share a digest. The last two
    // leave nothing to hash, so the start value comes back unchanged.
    const Case cases[] = {
        {"bytes 0..7 before a stamp", Joined(Counting(0, 8), Counting(8, 8)), 0xc934670e7229dc03},
        {"the same bytes with another stamp", Joined(Counting(0, 8), Bytes(8, 0xff)), 0xc934670e7229dc03},
        {"shorter than a stamp: every byte", {'Q', 'I', 'D', 'X', '!'}, 0x067cbd18114db218},
        {"a stamp alone", Counting(8, 8), 0x14650fb0739d0383},
        {"nothing", {}, 0x14650fb0739d0383},
    };
    for (const Case& c : cases) EXPECT_EQ(QueryPayloadHash(c.payload), c.digest) << c.name;
    EXPECT_NE(QueryPayloadHash(Joined(Counting(1, 8), Counting(8, 8))), 0xc934670e7229dc03u)
        << "a change before the stamp changes the digest";
}

TEST(EncodeQueryResults, WritesTotalHitsAndStamp) {
    QueryResult result;
    result.total = 9;
    // The 64-bit values go out low half first: 0x0000000500000004 becomes 4, then 5.
    result.hits.push_back({L"C:\\a.txt", L"a.txt", false, 0x0000000500000004, 0x0000000700000006});
    result.hits.push_back({L"C:\\d", L"d", true, 0, 0});
    const Bytes expected = WireWriter()
                               .U32(9)
                               .U32(2)
                               .Str(L"C:\\a.txt").Str(L"a.txt").U32(0).U32(4).U32(5).U32(6).U32(7)
                               .Str(L"C:\\d").Str(L"d").U32(1).U32(0).U32(0).U32(0).U32(0)
                               .U64(0x1122334455667788)
                               .bytes();
    EXPECT_EQ(EncodeQueryResults(result, 0x1122334455667788), expected);
}

TEST(EncodeQueryResults, HitsPastTheReplyLimitLeaveTheTotalAlone) {
    QueryResult result;
    result.total = 123456;
    const std::wstring longPath(30000, L'p');
    // 28 + 60000 + 2 = 60030 bytes a hit. The limit of 50331648 holds 838 of them, so the 839
    // assigned below go just past it.
    const size_t hitBytes = kHitBytes + longPath.size() * sizeof(wchar_t) + 2;
    result.hits.assign(kReplyLimit / hitBytes + 1, FileNameHit{longPath, L"n", false, 1, 2});
    // No hits are sent, not even those that would fit: the count is 0 while the total stays
    // 123456.
    EXPECT_EQ(EncodeQueryResults(result, 77), WireWriter().U32(123456).U32(0).U64(77).bytes());
}

}  // namespace
}  // namespace quorl::index
