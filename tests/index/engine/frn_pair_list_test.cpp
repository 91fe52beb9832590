/*
 * Checks that looking up nodes by file reference gives the same answers whether or not a
 * FrnPairList has been indexed. The scan functions define the right answers on a plain vector, and
 * CheckAgainstScan plays a list of steps on both containers and compares them after every step.
 * The last test moves up to the engine: two volumes hold equal pairs, one with indexed lists and
 * one without, and both must match the same expected nodes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "index/engine/engine.h"
#include "index/engine/frn_pair_list.h"

namespace quorl::index {
namespace {

// The answers the volumes gave when they kept bare vectors and scanned them.
int32_t ScanFirst(const std::vector<FrnPair>& pairs, uint64_t reference) {
    // The earliest appended pair wins, and kNoNode means that no pair has the reference.
    for (const FrnPair& pair : pairs) {
        if (pair.file_reference == reference) return pair.node;
    }
    return kNoNode;
}

// Searching from the back makes the newest pair win. The result differs from ScanFirst only when a
// reference was appended more than once with different nodes.
int32_t ScanLast(const std::vector<FrnPair>& pairs, uint64_t reference) {
    for (auto pair = pairs.rbegin(); pair != pairs.rend(); ++pair) {
        if (pair->file_reference == reference) return pair->node;
    }
    return kNoNode;
}

// Keeps the order of appending and keeps repeats, so the list has to give back a node twice if it
// was appended twice.
std::vector<int32_t> ScanAll(const std::vector<FrnPair>& pairs, uint64_t reference) {
    std::vector<int32_t> nodes;
    for (const FrnPair& pair : pairs) {
        if (pair.file_reference == reference) nodes.push_back(pair.node);
    }
    return nodes;
}

std::vector<int32_t> ListAll(const FrnPairList& list, uint64_t reference) {
    std::vector<int32_t> nodes;
    list.ForEachNode(reference, [&](int32_t node) { nodes.push_back(node); });
    return nodes;
}

enum class Step { Append, Index, Clear, CopyBack, Assign };

// Only Append reads the reference and the node; the other steps leave the defaults.
struct Op {
    Step step;
    uint64_t reference = 0;
    int32_t node = kNoNode;
};

// Runs the steps on a list and on a plain vector, and after every step checks each reference's
// answers against the scan's.
void CheckAgainstScan(const std::vector<Op>& ops, bool expect_indexed_at_end) {
    // Every step changes the list and the model alike, apart from indexing, which the model lacks
    // and which must not alter an answer.
    FrnPairList list;
    std::vector<FrnPair> model;
    // Includes references that a case never appends, so that the answers for an absent one,
    // kNoNode and no nodes, are compared as well. 0 and the all-ones value are there because an
    // index could mistake them for an empty slot.
    const uint64_t references[] = {0, 1, 2, 3, 4, 5, 0xFFFFFFFFFFFFFFFFull};
    for (size_t i = 0; i < ops.size(); ++i) {
        const Op& op = ops[i];
        switch (op.step) {
            case Step::Append:
                list.push_back({op.reference, op.node});
                model.push_back({op.reference, op.node});
                break;
            case Step::Index:
                list.StartIndexing();
                EXPECT_TRUE(list.indexed()) << "step " << i;
                break;
            case Step::Clear:
                list.clear();
                model.clear();
                break;
            case Step::CopyBack: {
                // A copy answers alone, and so does the list given back a copy of it.
                const FrnPairList copy = list;
                // This pair goes to the list but not to the model. The copy must not see it, and
                // assigning the copy back must remove it again, or the comparison after the switch
                // would find node 999 under reference 1.
                list.push_back({1, 999});
                EXPECT_EQ(copy.LastNode(1), ScanLast(model, 1)) << "step " << i << ": the copy did not change";
                list = copy;
                break;
            }
            case Step::Assign:
                // Assigning a bare vector replaces the pairs and drops the index, even if the list
                // was indexed before.
                list = model;
                EXPECT_FALSE(list.indexed()) << "step " << i;
                break;
        }
        ASSERT_EQ(list.size(), model.size()) << "step " << i;
        for (const uint64_t reference : references) {
            EXPECT_EQ(list.FirstNode(reference), ScanFirst(model, reference)) << "step " << i << " ref " << reference;
            EXPECT_EQ(list.LastNode(reference), ScanLast(model, reference)) << "step " << i << " ref " << reference;
            EXPECT_EQ(ListAll(list, reference), ScanAll(model, reference)) << "step " << i << " ref " << reference;
        }
    }
    // The comparisons above cannot tell an indexed list from an unindexed one, so this makes sure
    // that the case ended in the state it was meant to test.
    EXPECT_EQ(list.indexed(), expect_indexed_at_end);
}

TEST(FrnPairList, LookupsGiveTheScansAnswers) {
    using S = Step;
    const uint64_t all_ones = 0xFFFFFFFFFFFFFFFFull;
    // The cases index at different moments: before the first pair, between appends, after a clear
    // and after an assignment. In the case with a repeated node, reference 2 ends with 7, 7, 8, 7,
    // so the first and last node are both 7 and all four must be listed in that order.
    const struct {
        const char* name;
        std::vector<Op> ops;
        bool indexed_at_end;
    } cases[] = {
        {"unindexed", {{S::Append, 1, 10}, {S::Append, 2, 11}, {S::Append, 1, 12}}, false},
        {"indexed empty, then appends",
         {{S::Index}, {S::Append, 1, 10}, {S::Append, 2, 11}, {S::Append, 1, 12}, {S::Append, 1, 13}},
         true},
        {"indexed after appends, then more",
         {{S::Append, 3, 1}, {S::Append, 3, 2}, {S::Append, 4, 3}, {S::Index}, {S::Append, 3, 4}, {S::Append, 4, 5}},
         true},
        {"one reference many times, same node twice",
         {{S::Append, 2, 7}, {S::Append, 2, 7}, {S::Index}, {S::Append, 2, 8}, {S::Append, 2, 7}},
         true},
        {"zero and all-ones references",
         {{S::Index}, {S::Append, 0, 1}, {S::Append, all_ones, 2}, {S::Append, 0, 3}},
         true},
        {"clear drops the index, indexing again",
         {{S::Index}, {S::Append, 1, 1}, {S::Append, 2, 2}, {S::Clear}, {S::Append, 2, 3}, {S::Index},
          {S::Append, 1, 4}},
         true},
        {"clear leaves it unindexed", {{S::Index}, {S::Append, 1, 1}, {S::Clear}, {S::Append, 1, 2}}, false},
        {"copies keep their own index",
         {{S::Append, 1, 1}, {S::Index}, {S::Append, 5, 2}, {S::CopyBack}, {S::Append, 1, 3}, {S::CopyBack},
          {S::Append, 5, 4}},
         true},
        {"copy of an unindexed list", {{S::Append, 1, 1}, {S::CopyBack}, {S::Append, 1, 2}}, false},
        {"assigned pairs are unindexed",
         {{S::Index}, {S::Append, 1, 1}, {S::Append, 1, 2}, {S::Assign}, {S::Append, 1, 3}, {S::Index},
          {S::Append, 4, 4}},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CheckAgainstScan(c.ops, c.indexed_at_end);
    }
}

// The engine's lookups over indexed volumes: the newest appended pair, then the sorted table, then
// the first unsorted pair; every live node of a reference, appended first, without repeats.
TEST(FrnPairList, EngineLookupsAreTheSameIndexedOrNot) {
    Engine engine;
    for (int i = 0; i < 16; ++i) {
        // Gives the overlay live nodes 0 to 15, which the pairs below point to. Node 99 does not
        // exist, so a pair naming it must yield nothing.
        engine.AddNode(engine.overlay, kNoNode, L"n" + std::to_wstring(i), 0, 0, 0, 0, true, nullptr);
    }
    engine.overlay.nodes[6].flags |= NodeFlags::Deleted;  // a reference's dead node is no answer
    const FrnEntry sorted[] = {{10, 1, 0}, {20, 2, 0}, {20, 6, 0}, {30, 3, 0}};
    Engine::VolState plain;
    // The volume holds only a pointer to the local array, and the copy made below shares it, so
    // the array must outlive both volumes.
    plain.frn_sorted = sorted;
    plain.frn_sorted_count = 4;
    plain.frn_appended = {{20, 7}, {40, 8}, {20, 9}, {20, 7}, {70, 14}};
    plain.frn_unsorted = {{50, 11}, {30, 12}, {50, 13}, {20, 2}, {70, 15}, {70, 99}};
    // Copied before indexing, so the two volumes hold the same pairs and differ only in whether
    // the lists are indexed.
    Engine::VolState indexed = plain;
    indexed.frn_appended.StartIndexing();
    indexed.frn_unsorted.StartIndexing();
    ASSERT_TRUE(indexed.frn_appended.indexed() && indexed.frn_unsorted.indexed());
    ASSERT_FALSE(plain.frn_appended.indexed());

    // For reference 20 the newest appended pair gives 7. The full list takes 7 and 9 from the
    // appended pairs and drops the second 7, then takes 2 from the sorted table, where 6 is
    // deleted, and skips the repeated 2 among the unsorted pairs. Reference 50 is found only among
    // the unsorted pairs, where the first one, 11, wins.
    const struct {
        uint64_t reference;
        int32_t node;
        std::vector<int32_t> nodes;
    } cases[] = {
        {20, 7, {7, 9, 2}},
        {40, 8, {8}},
        {10, 1, {1}},
        {30, 3, {3, 12}},
        {50, 11, {11, 13}},
        {70, 14, {14, 15}},
        {60, kNoNode, {}},
    };
    // Shared by all lookups and never cleared here, so FindNodesByFrn has to replace what it
    // holds. Reference 60, asked after 70, shows that a lookup without a match leaves it empty.
    std::vector<int32_t> out;
    for (const auto& c : cases) {
        for (const Engine::VolState* volume : {&plain, &indexed}) {
            const bool is_indexed = volume == &indexed;
            EXPECT_EQ(engine.FindNodeByFrn(*volume, c.reference), c.node) << c.reference << " indexed " << is_indexed;
            engine.FindNodesByFrn(*volume, c.reference, out);
            EXPECT_EQ(out, c.nodes) << c.reference << " indexed " << is_indexed;
        }
    }
}

}  // namespace
}  // namespace quorl::index
