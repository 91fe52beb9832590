// Whether two path lists name the same items in any order.

#include "app/file_tools/path_sets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorl {
namespace {

TEST(PathSets, EqualSetsInAnyOrderAndCaseAreTheSame) {
    using Paths = std::vector<std::wstring>;
    // Repeats count. {a, a} against {a, b} has equal lengths and each left path occurs on the
    // right, so checking only those two things would wrongly call them the same. The last row
    // rules out matching by prefix.
    const struct {
        const char* name;
        Paths a;
        Paths b;
        bool same;
    } rows[] = {
        {"same order", {L"C:\\a", L"C:\\b"}, {L"C:\\a", L"C:\\b"}, true},
        {"other order and case", {L"C:\\a", L"C:\\B"}, {L"c:\\b", L"C:\\A"}, true},
        {"both empty", {}, {}, true},
        {"one more", {L"C:\\a"}, {L"C:\\a", L"C:\\a"}, false},
        {"a twice against two", {L"C:\\a", L"C:\\a"}, {L"C:\\a", L"C:\\b"}, false},
        {"another path", {L"C:\\a"}, {L"C:\\ab"}, false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(SamePathSets(row.a, row.b), row.same) << row.name;
    }
}

}  // namespace
}  // namespace quorl
