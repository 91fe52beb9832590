#pragma once

// The tree the index pipe benchmark indexes twice, and the queries it asks of both indexes. The
// names come from a seeded generator that draws with its own arithmetic, so the same seed gives
// the same tree and the same counts on every machine: folders and files named from small word
// lists, about 5 % of them Chinese words whose pinyin some of the queries type.

#include <cstdint>
#include <string>
#include <vector>

namespace quorl::bench {

struct TreeEntry {
    int32_t parent = -1;  // index of its folder in the entry list; -1 for the tree's root
    bool folder = false;
    std::wstring name;
};

// `count` entries, folders before the files they hold: one folder in twenty, in a tree of eight
// folders per folder, and every file in a folder drawn at random. Names are unique within a
// folder.
std::vector<TreeEntry> GenerateTree(uint32_t count, uint64_t seed);

// Whether a generated name is one of the Chinese ones.
bool IsChineseName(const std::wstring& name);

// The 200 query texts: single words, parts of words, pairs of words, extensions and numbers,
// Chinese words, their full pinyin and their initials, and Chinese or pinyin beside a word.
std::vector<std::wstring> BenchQueries();

// Creates the entries below `root`, which must exist. False, with the failing path and the error
// written to stderr, when a folder or file cannot be made.
bool CreateTree(const std::wstring& root, const std::vector<TreeEntry>& entries);

}  // namespace quorl::bench
