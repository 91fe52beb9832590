#pragma once

// Full paths of nodes and the split of a path into the names of its nodes. A node's path is built
// by walking up its parents, so a broken chain (a cycle, an empty name, a top name that is neither
// a drive nor a share) gives an empty path rather than a wrong one.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "index/engine/node_records.h"

namespace quorl::index {

// The longest path a node may have, in UTF-16 units.
inline constexpr size_t kMaxNodePathUnits = 32766;

// "\\?\UNC\" + rest becomes "\\" + rest, "\\?\" + rest becomes rest, anything else is copied.
std::wstring StripLongPathPrefix(std::wstring_view path);

// Splits a path into its top node's name (C: or \\server\share) and the names below it; the path
// is first stripped of a long-path prefix and of trailing separators, in place. False for a path
// that begins with neither a drive nor "\\".
bool SplitIndexPath(std::wstring& path, std::wstring& root, std::vector<std::wstring>& components);

// Whether a top node's name can start a path: a drive letter and a colon, or "\\" and more.
bool IsPathTopName(std::wstring_view name) noexcept;

// The walk shared by every path builder; they differ only in where they read a node's parent and
// name. `parent_of(id)` gives the parent id, `name_of(id)` the name view. Ids at or above
// `id_limit` end the walk as broken.
template <typename ParentOf, typename NameOf>
std::wstring BuildPathFromNodes(int32_t id, int32_t id_limit, ParentOf&& parent_of, NameOf&& name_of) {
    std::vector<std::wstring_view> names;
    size_t total = 0;
    bool reached_top = false;
    // Brent's cycle detection: the guard moves to the current node at every power of two steps, so
    // a cycle of any length meets it within twice its length.
    uint64_t power = 1;
    uint64_t steps = 1;
    int32_t guard = kNoNode;
    int32_t current = id;
    while (current >= 0 && current < id_limit && current != guard) {
        const std::wstring_view name = name_of(current);
        if (name.empty()) return {};
        total += name.size() + (names.empty() ? 0 : 1);
        if (total > kMaxNodePathUnits) return {};
        names.push_back(name);
        const int32_t parent = parent_of(current);
        if (parent == kNoNode) {
            reached_top = true;
            break;
        }
        if (steps == power) {
            power *= 2;
            steps = 0;
            guard = current;
        }
        ++steps;
        current = parent;
    }
    if (names.empty() || !reached_top || !IsPathTopName(names.back())) return {};
    std::wstring path;
    path.reserve(total + 1);
    for (size_t i = names.size(); i-- > 0;) {
        if (!path.empty() && path.back() != L'\\') path.push_back(L'\\');
        path.append(names[i]);
        if (i + 1 == names.size() && names[i].size() == 2 && names[i][1] == L':') path.push_back(L'\\');
    }
    if (path.size() > kMaxNodePathUnits) return {};
    return path;
}

// The path of a node of tables under construction, whose ids are local to them.
std::wstring BuildTablesNodePath(const NodeTables& tables, int32_t id);

}  // namespace quorl::index
