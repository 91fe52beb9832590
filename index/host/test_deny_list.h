#pragma once

// Folders a test host answers as not visible. Folders a caller may not list cannot be made where
// the tests run, so a test host that filters by caller reads them from "QUORL_INDEX_TEST_DENY".

#include <string>
#include <string_view>
#include <vector>

namespace quorl::index {

// The folders of the variable's text, separated by '|', which no path can hold; empty parts are
// skipped.
std::vector<std::wstring> ParseTestDenyList(std::wstring_view text);

// The deny list of a test host that filters by caller; every other host reads nothing and gets
// an empty list.
std::vector<std::wstring> ReadTestDenyList(bool testHostWithCallerFilter);

// Reads the deny list as above and makes every folder check answer its folders as not visible; a
// host that is not a filtering test host denies nothing. Called once at host start.
void ApplyTestDenyList(bool testHostWithCallerFilter);

}  // namespace quorl::index
