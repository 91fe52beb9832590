// How the worker starts: the saved index caught up from the journals, or the index rebuilt with the
// reason it logs; and the status line of an indexed count.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "index/engine/engine.h"
#include "index/engine/start_path.h"

namespace quorl::index {
namespace {

TEST(StartPath, ASavedIndexOfThisBuildIsCaughtUpInEitherScope) {
    const struct {
        const char* what;
        StartFacts facts;  // machine scope, loaded, format outdated, configuration rewritten, admin
        bool try_warm;
        const char* cold_reason;
    } cases[] = {
        {"nothing saved", {false, false, false, false, true}, false, "cold_start"},
        {"nothing saved, machine scope", {true, false, false, true, true}, false, "cold_start"},
        {"user scope, saved", {false, true, false, false, true}, true, "startup_stale"},
        {"machine scope, saved, configuration as it was", {true, true, false, false, true}, true, "startup_stale"},
        {"machine scope, older format", {true, true, true, false, true}, false, "snapshot_upgrade"},
        {"machine scope, configuration rewritten", {true, true, false, true, true}, false, "snapshot_upgrade"},
        {"user scope, older format", {false, true, true, false, true}, false, "snapshot_upgrade"},
        // User scope never reads the configuration file, so it is never written back either.
        {"user scope ignores a rewrite", {false, true, false, true, true}, true, "startup_stale"},
        {"without administrator rights", {false, true, false, false, false}, false, "startup_stale"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const StartChoice choice = ChooseStartPath(c.facts);
        EXPECT_EQ(choice.try_warm, c.try_warm);
        EXPECT_STREQ(choice.cold_reason, c.cold_reason);
    }
}

TEST(FormatIndexedStatus, CountThenTheSuffixAfterADot) {
    const struct {
        uint64_t count;
        const wchar_t* suffix;
        const wchar_t* text;
    } cases[] = {
        {123, L"实时更新", L"已索引 123 项 · 实时更新"},
        {0, L"正在监视", L"已索引 0 项 · 正在监视"},
        {18446744073709551615ull, L"部分磁盘未实时更新", L"已索引 18446744073709551615 项 · 部分磁盘未实时更新"},
        {7, L"", L"已索引 7 项"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatIndexedStatus(c.count, c.suffix), c.text);
}

}  // namespace
}  // namespace quorl::index
