#pragma once

// Whole-term comparisons for the parser's tables: every field of a parsed term against the term a
// row writes out, so that a row also shows that no other condition crept in.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "index/query/query.h"
#include "tests/support/text.h"

namespace quorl::index::test {

inline std::vector<std::string> EscapedList(const std::vector<std::wstring>& texts) {
    std::vector<std::string> escaped;
    for (const std::wstring& text : texts) escaped.push_back(quorl::test::EscapedNarrow(text));
    return escaped;
}

inline void ExpectSameTerm(const QueryTerm& got, const QueryTerm& want) {
    EXPECT_EQ(quorl::test::EscapedNarrow(got.text), quorl::test::EscapedNarrow(want.text));
    EXPECT_EQ(got.name_match, want.name_match);
    EXPECT_EQ(got.on_path, want.on_path);
    EXPECT_EQ(got.negated, want.negated);
    EXPECT_EQ(got.pinyin, want.pinyin);
    EXPECT_EQ(EscapedList(got.extensions), EscapedList(want.extensions));
    EXPECT_EQ(got.exclude_extensions, want.exclude_extensions);
    EXPECT_EQ(got.folders_only, want.folders_only);
    EXPECT_EQ(got.files_only, want.files_only);
    EXPECT_EQ(got.size_op, want.size_op);
    EXPECT_EQ(got.size_value, want.size_value);
    EXPECT_EQ(got.size_max, want.size_max);
    EXPECT_EQ(got.exclude_size, want.exclude_size);
    EXPECT_EQ(got.has_date, want.has_date);
    EXPECT_EQ(got.date_from, want.date_from);
    EXPECT_EQ(got.date_to, want.date_to);
    EXPECT_EQ(got.exclude_date, want.exclude_date);
}

// The query's one group, term by term.
inline void ExpectOneGroup(const Query& query, const std::vector<QueryTerm>& want) {
    ASSERT_EQ(query.groups.size(), want.empty() ? 0u : 1u);
    if (want.empty()) return;
    ASSERT_EQ(query.groups[0].size(), want.size());
    for (size_t t = 0; t < want.size(); ++t) {
        SCOPED_TRACE("term " + std::to_string(t));
        ExpectSameTerm(query.groups[0][t], want[t]);
    }
}

}  // namespace quorl::index::test
