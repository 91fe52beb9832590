/*
 * Checks how index paths are taken apart and put together: removing the long-path prefix,
 * splitting a path into its drive or share and the components below, and joining node names into a
 * path. The path builders answer with an empty string when the chain of parents does not end in a
 * drive or share, holds an empty name, grows too long or runs in a circle. AddOverlay() supplies
 * most of the trees, and ids follow the order of the nodes.
 */
#include "index/engine/node_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "index/engine/engine.h"
#include "tests/support/text.h"

namespace quorl::index {
namespace {

TEST(StripLongPathPrefix, RemovesTheLongFormsOnly) {
    // The UNC form starts with the same four units as the plain one and has to be recognised
    // first. Cutting only those four leaves unc\srv, as in the lower-case example, which is no
    // longer a share path.
    const struct {
        const wchar_t* path;
        const wchar_t* stripped;
    } cases[] = {
        {L"\\\\?\\UNC\\srv\\share\\a", L"\\\\srv\\share\\a"},
        {L"\\\\?\\C:\\a", L"C:\\a"},
        {L"\\\\?\\unc\\srv", L"unc\\srv"},  // the UNC prefix is compared exactly
        {L"C:\\a", L"C:\\a"},
        {L"\\\\srv\\share", L"\\\\srv\\share"},
        {L"", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StripLongPathPrefix(c.path), c.stripped) << quorl::test::Narrow(c.path);
    }
}

TEST(SplitIndexPath, GivesTheTopNameAndTheComponents) {
    const struct {
        const wchar_t* path;
        bool ok;
        const wchar_t* root;
        std::vector<std::wstring> components;
    } cases[] = {
        {L"\\\\?\\UNC\\srv\\share\\a\\\\b\\", true, L"\\\\srv\\share", {L"a", L"b"}},
        {L"C:", true, L"C:", {}},
        {L"C:\\", true, L"C:", {}},
        {L"c:\\Users\\a.txt", true, L"c:", {L"Users", L"a.txt"}},
        {L"C:x\\y", true, L"C:", {L"x", L"y"}},
        {L"C:/a/b/", true, L"C:", {L"/a/b"}},  // '/' separates nothing here, trailing ones go
        {L"\\\\?\\D:\\data", true, L"D:", {L"data"}},
        {L"\\\\srv", true, L"\\\\srv", {}},
        {L"\\\\srv\\share", true, L"\\\\srv\\share", {}},
        {L"\\\\srv\\share\\", true, L"\\\\srv\\share", {}},
        {L"abc", false, L"", {}},
        {L"a", false, L"", {}},
        {L"\\", false, L"", {}},
        {L"", false, L"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(quorl::test::Narrow(c.path));
        std::wstring path = c.path;
        // Filled with old contents to show that both outputs are replaced and not added to.
        std::wstring root = L"stale";
        std::vector<std::wstring> components{L"stale"};
        EXPECT_EQ(SplitIndexPath(path, root, components), c.ok);
        // After a refusal the outputs are not looked at, so nothing is promised about them.
        if (!c.ok) continue;
        EXPECT_EQ(root, c.root);
        EXPECT_EQ(components, c.components);
    }
}

// An engine whose overlay holds the given nodes (parent, name), ids 0, 1, 2 ...
struct OverlayNode {
    int32_t parent;
    std::wstring name;
};

// Ids continue from the nodes already there, so a second call adds to the same tree. A parent can
// be an id that does not exist yet, which the cycle cases rely on. Every node is marked as a
// directory, a.txt included.
void AddOverlay(Engine& engine, const std::vector<OverlayNode>& nodes) {
    for (const OverlayNode& node : nodes) {
        engine.AddNode(engine.overlay, node.parent, node.name, NodeFlags::Directory, 0, 0, 0, true, nullptr);
    }
}

TEST(BuildNodePath, JoinsTheNamesFromTheTopDownOrGivesNothing) {
    Engine engine;
    AddOverlay(engine, {
                           {-1, L"C:"},             // 0
                           {0, L"Users"},           // 1
                           {1, L"a.txt"},           // 2
                           {-1, L"\\\\srv\\share"},  // 3
                           {3, L"docs"},            // 4
                           {-1, L"data"},           // 5: not a drive or share
                           {5, L"x"},               // 6
                           {0, L""},                // 7: an empty name
                           {7, L"below"},           // 8
                           {-1, L"\\\\"},           // 9: a share name of two units
                           {-1, L"1:"},             // 10: no letter
                       });
    // A drive alone gets its separator, while a share stays as it is. One bad name spoils the
    // chain for the nodes below: node 8 has a good name but an empty one above it. Ids -1 and 11
    // lie just outside nodes 0 to 10.
    const struct {
        int32_t id;
        const wchar_t* path;
    } cases[] = {
        {0, L"C:\\"}, {1, L"C:\\Users"}, {2, L"C:\\Users\\a.txt"}, {3, L"\\\\srv\\share"}, {4, L"\\\\srv\\share\\docs"},
        {5, L""},     {6, L""},          {7, L""},                 {8, L""},                {9, L""},
        {10, L""},    {-1, L""},         {11, L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BuildNodePath(c.id, engine.NodeCount(), engine), c.path) << "node " << c.id;
    }
    EXPECT_EQ(BuildNodePath(2, 2, engine), L"") << "an id at the limit breaks the chain";
}

TEST(BuildNodePath, Accepts32766UnitsAndRefusesOneMore) {
    // "C:" and the separator take three units.
    const struct {
        size_t name_units;
        bool built;
    } cases[] = {{32763, true}, {32764, false}};
    // A name of 32763 units gives 3 + 32763 = 32766. One unit more gives an empty string and not a
    // shortened path.
    for (const auto& c : cases) {
        Engine engine;
        AddOverlay(engine, {{-1, L"C:"}, {0, std::wstring(c.name_units, L'n')}});
        const std::wstring path = BuildNodePath(1, engine.NodeCount(), engine);
        if (c.built) {
            EXPECT_EQ(path.size(), 32766u);
            EXPECT_EQ(path.substr(0, 4), L"C:\\n");
        } else {
            EXPECT_TRUE(path.empty()) << c.name_units;
        }
    }
    // The cap counts the names and one separator between two names, over several levels.
    Engine engine;
    // The sum is 2 + 1 + 16000 + 1 + 16762 = 32766, with one separator before each name below the
    // drive.
    AddOverlay(engine, {{-1, L"C:"}, {0, std::wstring(16000, L'a')}, {1, std::wstring(16762, L'b')}});
    EXPECT_EQ(BuildNodePath(2, engine.NodeCount(), engine).size(), 32766u);
    // Becomes node 3, a sibling of node 2 whose path is one unit longer.
    AddOverlay(engine, {{1, std::wstring(16763, L'b')}});
    EXPECT_TRUE(BuildNodePath(3, engine.NodeCount(), engine).empty());
}

TEST(BuildNodePath, AParentCycleEndsTheWalkEarly) {
    // 0 -> 1 -> 2 -> 3 -> 1: a tail and a cycle of three, whose names never reach the length cap
    // before the guard meets the cycle.
    const std::vector<int32_t> parents = {1, 2, 3, 1};
    int names_read = 0;
    // At one unit and a separator per name, the length cap would take over 16000 steps, so a count
    // below 32 has to come from the cycle guard. Node 0 lies outside the cycle, so comparing with
    // the starting node alone would not end this walk.
    const std::wstring path = BuildPathFromNodes(
        0, 4, [&](int32_t id) { return parents[static_cast<size_t>(id)]; },
        [&](int32_t) {
            ++names_read;
            return std::wstring_view(L"x");
        });
    EXPECT_TRUE(path.empty());
    EXPECT_LT(names_read, 32) << "the walk stopped at the cycle, not at the length cap";

    Engine engine;
    // Nodes 0 and 1 name each other as parents.
    AddOverlay(engine, {{1, L"a"}, {0, L"b"}});
    EXPECT_TRUE(BuildNodePath(0, engine.NodeCount(), engine).empty());
    // Gets id 2 and so is its own parent, the shortest cycle there is.
    AddOverlay(engine, {{2, L"self"}});
    EXPECT_TRUE(BuildNodePath(2, engine.NodeCount(), engine).empty());
}

TEST(BuildTablesNodePath, ReadsTheTablesUnderConstruction) {
    Engine engine;
    NodeTables tables;
    // AddNode() fills a separate set of tables here, and the path has to come from that set alone,
    // since the engine holds no nodes of its own.
    engine.AddNode(tables, -1, L"D:", NodeFlags::Directory, 0, 0, 0, false, nullptr);
    engine.AddNode(tables, 0, L"x.txt", 0, 0, 0, 0, false, nullptr);
    EXPECT_EQ(BuildTablesNodePath(tables, 1), L"D:\\x.txt");
    // Id 2 is one past the last node of these tables.
    EXPECT_EQ(BuildTablesNodePath(tables, 2), L"");
    EXPECT_EQ(engine.NodeCount(), 0) << "tables under construction are not the engine's";
}

}  // namespace
}  // namespace quorl::index
