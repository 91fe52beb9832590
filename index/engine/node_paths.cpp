/*
 * Paths are taken apart into a top name and the components below it, and put together again from
 * the parent links of node tables. Splitting first strips the long-path prefix and trailing
 * separators, so one folder written in either form yields the same root and components.
 */
#include "index/engine/node_paths.h"

#include "index/engine/node_names.h"

namespace quorl::index {

namespace {

constexpr std::wstring_view kUncLongPrefix = L"\\\\?\\UNC\\";
constexpr std::wstring_view kLongPrefix = L"\\\\?\\";

bool IsAsciiLetter(wchar_t unit) noexcept { return (unit >= L'a' && unit <= L'z') || (unit >= L'A' && unit <= L'Z'); }

}  // namespace

std::wstring StripLongPathPrefix(std::wstring_view path) {
    // The longer prefix must be tried first, because it also begins with the shorter one:
    // \\?\UNC\srv\share would otherwise become UNC\srv\share.
    if (path.substr(0, kUncLongPrefix.size()) == kUncLongPrefix) {
        return L"\\\\" + std::wstring(path.substr(kUncLongPrefix.size()));
    }
    if (path.substr(0, kLongPrefix.size()) == kLongPrefix) return std::wstring(path.substr(kLongPrefix.size()));
    return std::wstring(path);
}

bool IsPathTopName(std::wstring_view name) noexcept {
    if (name.size() == 2 && IsAsciiLetter(name[0]) && name[1] == L':') return true;
    return name.size() > 2 && name[0] == L'\\' && name[1] == L'\\';
}

bool SplitIndexPath(std::wstring& path, std::wstring& root, std::vector<std::wstring>& components) {
    root.clear();
    components.clear();
    path = StripLongPathPrefix(path);
    while (path.size() > 1 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    if (path.size() < 2) return false;

    size_t rest = path.size();
    if (path[0] == L'\\' && path[1] == L'\\') {
        // For \\srv\share\docs, first is 5 and second is 11, so the root is \\srv\share and the
        // components start at 12. Without a second separator the whole path is the root and no
        // components follow.
        const size_t first = path.find(L'\\', 2);
        const size_t second = first == std::wstring::npos ? std::wstring::npos : path.find(L'\\', first + 1);
        if (second == std::wstring::npos) {
            root = path;
        } else {
            root = path.substr(0, second);
            rest = second + 1;
        }
    } else if (path[1] == L':') {
        root = path.substr(0, 2);
        rest = path.size() > 2 && path[2] == L'\\' ? 3 : 2;
    } else {
        return false;
    }

    size_t start = rest;
    while (start < path.size()) {
        size_t end = path.find(L'\\', start);
        if (end == std::wstring::npos) end = path.size();
        // Doubled separators give empty pieces, which are dropped. Only a backslash splits, so a
        // forward slash inside the path stays part of its component.
        if (end > start) components.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

std::wstring BuildTablesNodePath(const NodeTables& tables, int32_t id) {
    return BuildPathFromNodes(
        id, tables.Count(), [&](int32_t node) { return tables.nodes[static_cast<size_t>(node)].parent; },
        [&](int32_t node) {
            return PoolName(tables.names.data(), tables.names.size(), tables.nodes[static_cast<size_t>(node)]);
        });
}

}  // namespace quorl::index
