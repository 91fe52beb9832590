#include <gtest/gtest.h>

#include "index/engine/engine.h"
#include "tests/support/text.h"

namespace quorl::index {
namespace {

TEST(IsSkippedName, LeavesOutTheSystemsOwnNames) {
    const struct {
        const wchar_t* name;
        bool at_root;
        bool node_modules_excluded;
        bool skipped;
    } cases[] = {
        {L".", false, false, true},
        {L"..", false, false, true},
        {L"...", false, false, false},
        {L"$Recycle.Bin", false, false, true},
        {L"$RECYCLE.BIN", false, false, true},
        {L"system volume information", false, false, true},
        {L"WinSxS", false, false, true},
        {L"winsxs", false, false, false},  // exact spelling only
        {L"servicing", false, false, true},
        {L"Servicing", false, false, false},
        {L"node_modules", false, false, false},
        {L"Node_Modules", false, true, true},
        {L"NODE_MODULES", true, true, true},
        {L"node_modules.txt", false, true, false},
        {L"node_module", false, true, false},
        // Only ASCII letters differ in case: a long s whose capital is S is another name.
        {L"node_module\u017F", false, true, false},
        {L"$MFT", true, false, true},
        {L"$mftmirr", true, false, true},
        {L"$LogFile", true, false, true},
        {L"$Volume", true, false, true},
        {L"$AttrDef", true, false, true},
        {L"$Bitmap", true, false, true},
        {L"$Boot", true, false, true},
        {L"$BadClus", true, false, true},
        {L"$Secure", true, false, true},
        {L"$UpCase", true, false, true},
        {L"$Extend", true, false, true},
        {L"$MFT", false, false, false},  // a metafile's name below the root is an ordinary name
        {L"$MFT2", true, false, false},
        {L"$MFT.txt", true, false, false},
        {L"$mft", false, false, false},
        {L"MFT", true, false, false},
        {L"", true, false, false},
        {L"report.txt", true, true, false},
    };
    for (const auto& c : cases) {
        Engine engine;
        engine.exclude_node_modules = c.node_modules_excluded;
        EXPECT_EQ(engine.IsSkippedName(c.at_root, c.name), c.skipped)
            << quorl::test::Narrow(c.name) << (c.at_root ? " at the root" : "");
        if (!c.at_root) {
            EXPECT_EQ(engine.IsSkippedEntryName(c.name), c.skipped) << quorl::test::Narrow(c.name);
        }
    }
    Engine engine;
    EXPECT_FALSE(engine.IsSkippedEntryName(L"$MFT")) << "entries have no volume-root rule";
}

TEST(IsUnderExcludedPath, MatchesWholeComponentsIgnoringCase) {
    Engine engine;
    engine.excluded_paths = {L"", L"C:\\Temp", L"\\\\srv\\share\\Old"};
    const struct {
        const wchar_t* path;
        bool excluded;
    } cases[] = {
        {L"c:\\temp", true},
        {L"C:\\TEMP\\a", true},
        {L"C:\\Temp/a", true},
        {L"C:\\Temporary", false},
        {L"C:\\Tem", false},
        {L"D:\\Temp", false},
        {L"\\\\SRV\\share\\old\\x", true},
        {L"\\\\srv\\share", false},
        {L"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine.IsUnderExcludedPath(c.path), c.excluded) << quorl::test::Narrow(c.path);
    }
}

TEST(IsPathLeftOutOfWalk, JudgesEveryEntryBelowTheRootAsTheWalkDoes) {
    Engine engine;
    engine.excluded_paths = {L"C:\\w\\Private", L"C:\\w\\docs\\old.txt"};
    const struct {
        const wchar_t* root;
        const wchar_t* path;
        bool left_out;
    } cases[] = {
        {L"C:\\w", L"C:\\w\\docs\\a.txt", false},
        {L"C:\\w", L"C:\\w\\private", true},
        {L"C:\\w", L"C:\\w\\PRIVATE\\deep\\x.txt", true},
        {L"C:\\w", L"C:\\w\\privateer.txt", false},
        {L"C:\\w", L"C:\\w\\docs\\old.txt", true},
        {L"C:\\w", L"C:\\w\\docs\\old.txt.bak", false},
        {L"C:\\w", L"C:\\w\\docs\\$recycle.bin\\x.txt", true},
        {L"C:\\w", L"C:\\w\\docs\\WinSxS", true},
        {L"C:\\w", L"C:\\w\\Quorl-Index-old\\x.txt", true},
        {L"C:\\w", L"C:\\w\\docs\\changes-S-1-5-21-7.bin", true},
        {L"C:\\w", L"C:\\w", false},
        // The walk lists its root without judging it, so only what lies below the root counts.
        {L"C:\\$Recycle.Bin", L"C:\\$Recycle.Bin\\x.txt", false},
        {L"C:\\w\\Private", L"C:\\w\\Private\\x.txt", true},
        {L"C:\\", L"C:\\w\\private\\x.txt", true},
        {L"C:\\", L"C:\\w\\docs", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine.IsPathLeftOutOfWalk(c.root, c.path), c.left_out)
            << quorl::test::Narrow(c.root) << " | " << quorl::test::Narrow(c.path);
    }
}

}  // namespace
}  // namespace quorl::index
