// How the worker starts: the saved index caught up from the journals, or the index rebuilt with the
// reason it logs.

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace quorl::index
