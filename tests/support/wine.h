#pragma once

#include <string>

namespace quorl::test {

// True when the process runs under Wine (ntdll exports wine_get_version there).
bool IsRunningUnderWine();

// The Wine version text, or an empty string on Windows.
std::string WineVersion();

}  // namespace quorl::test

// Skips the current test under Wine, stating what Wine lacks and what Windows answers.
#define QUORL_SKIP_UNDER_WINE(reason)                                   \
    do {                                                                \
        if (::quorl::test::IsRunningUnderWine()) GTEST_SKIP() << reason; \
    } while (0)
