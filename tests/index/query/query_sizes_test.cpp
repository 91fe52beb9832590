// Size conditions: the size words, the comparisons, numbers with units, and the values that give no
// condition, numbers beyond 64 bits among them.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "index/query/query.h"
#include "tests/support/text.h"

namespace quorl::index {
namespace {

// Runs size texts through ParseQuery as "size:" terms and checks the operator and byte counts they
// leave, then calls the value, word and term parsers directly. Units are powers of 1024, and the
// constants shift a uint64_t because a 32-bit int could not hold 1 << 40. A value that does not
// parse still yields a term, but one with no size condition.
constexpr uint64_t KB = uint64_t{1} << 10, MB = uint64_t{1} << 20, GB = uint64_t{1} << 30, TB = uint64_t{1} << 40;
constexpr uint64_t kMax = UINT64_MAX;

TEST(QuerySizesTest, SizeTerms) {
    constexpr SizeOp None = SizeOp::None, Eq = SizeOp::Equal, Gt = SizeOp::Greater, Ge = SizeOp::AtLeast,
                     Lt = SizeOp::Less, Le = SizeOp::AtMost, Range = SizeOp::Range;
    struct Case {
        std::wstring_view value;
        SizeOp op;
        uint64_t value_bytes;
        // Filled only by the words; a comparison or plain number leaves it at 0.
        uint64_t max;
    };
    // Each size word starts where the one before ends, and "gigantic" starts at 128 MB with a
    // maximum of 0, which therefore cannot be read as an ordinary upper limit. Overflow is judged
    // after the unit is applied: 16777216 is 2^24 and a terabyte 2^40, so "16777216tb" would be
    // 2^64, one past the largest value, while 16777215 still fits. Leading zeros stay decimal, so
    // "007m" is 7 MB.
    const std::vector<Case> cases = {
        // Words.
        {L"tiny", Range, 0, 10 * KB},
        {L"small", Range, 10 * KB, 100 * KB},
        {L"Medium", Range, 100 * KB, MB},
        {L"large", Range, MB, 16 * MB},
        {L"huge", Range, 16 * MB, 128 * MB},
        {L"GIGANTIC", Range, 128 * MB, 0},
        {L"hugely", None, 0, 0},
        {L">huge", None, 0, 0},
        // Comparisons and units.
        {L">=1mb", Ge, MB, 0},
        {L"<=1mb", Le, MB, 0},
        {L">1", Gt, 1, 0},
        {L"<5k", Lt, 5 * KB, 0},
        {L"10KB", Eq, 10 * KB, 0},
        {L"10", Eq, 10, 0},
        {L"10b", Eq, 10, 0},
        {L"2g", Eq, 2 * GB, 0},
        {L"3GB", Eq, 3 * GB, 0},
        {L"1t", Eq, TB, 0},
        {L"1tb", Eq, TB, 0},
        {L"007m", Eq, 7 * MB, 0},
        {L"empty", Eq, 0, 0},
        {L"0", Eq, 0, 0},
        {L">empty", Gt, 0, 0},
        {L"\"10kb  \"", Eq, 10 * KB, 0},
        // No condition.
        {L"", None, 0, 0},
        {L">=", None, 0, 0},
        {L"1.5mb", None, 0, 0},
        {L"=10", None, 0, 0},
        {L"\"10 kb\"", None, 0, 0},
        {L"10kib", None, 0, 0},
        {L"1kb2", None, 0, 0},
        {L"kb", None, 0, 0},
        {L"-1", None, 0, 0},
        {L">>1", None, 0, 0},
        {L"\"  10\"", None, 0, 0},
        {L"\xFF11\xFF10", None, 0, 0},
        // The edge of 64 bits: the largest value parses, one more gives no condition instead of a
        // size that wrapped around.
        {L"18446744073709551615", Eq, kMax, 0},
        {L"18446744073709551615b", Eq, kMax, 0},
        {L"18446744073709551616", None, 0, 0},
        {L">=99999999999999999999999", None, 0, 0},
        {L"16777215tb", Eq, 16777215 * TB, 0},
        {L"16777216tb", None, 0, 0},
        {L"18446744073709551615k", None, 0, 0},
        {L"17179869184g", None, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("size:" + quorl::test::Narrow(c.value));
        const Query query = ParseQuery(std::wstring(L"size:") + std::wstring(c.value));
        // Holds for the rows without a condition as well: the term stays in its group with its
        // size fields at None and 0.
        ASSERT_EQ(query.groups.size(), 1u);
        ASSERT_EQ(query.groups[0].size(), 1u);
        const QueryTerm& term = query.groups[0][0];
        EXPECT_EQ(term.size_op, c.op);
        EXPECT_EQ(term.size_value, c.value_bytes);
        EXPECT_EQ(term.size_max, c.max);
        EXPECT_FALSE(term.exclude_size);
        EXPECT_EQ(query.HasSizeOrDateTerms(), c.op != None);
    }
}

TEST(QuerySizesTest, ValuesAndWordsAlone) {
    // A value no parse here produces, so an overwritten result would show.
    uint64_t bytes = 77;
    EXPECT_FALSE(ParseSizeValue(L"18446744073709551616", bytes));
    EXPECT_EQ(bytes, 77u) << "a failed parse leaves the value";
    // A blank after the number is accepted here, while ParseSizeWord below refuses "tiny " with
    // the same blank.
    EXPECT_TRUE(ParseSizeValue(L"1K ", bytes));
    EXPECT_EQ(bytes, KB);
    // Both start at 1 so that the 0 expected for the upper end must really be written.
    uint64_t from = 1, to = 1;
    EXPECT_TRUE(ParseSizeWord(L"gigantic", from, to));
    EXPECT_EQ(from, 128 * MB);
    EXPECT_EQ(to, 0u);
    EXPECT_FALSE(ParseSizeWord(L"tiny ", from, to));
    // ParseSizeTerm takes the text after the keyword and fills in the term it is given.
    QueryTerm term;
    ParseSizeTerm(term, L"<=2M");
    EXPECT_EQ(term.size_op, SizeOp::AtMost);
    EXPECT_EQ(term.size_value, 2 * MB);
}

}  // namespace
}  // namespace quorl::index
