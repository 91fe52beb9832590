#pragma once

// The layouts of the shell's context menus met so far, one per context-menu key, so that a menu
// can show the entries its key had last time while the shell host still works on the live answer;
// and the file "ctx_layout.bin" that keeps them between runs.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quorl::app {

// One entry of a remembered layout.
struct ContextLayoutItem {
    std::wstring text;
    std::wstring verb;
    // The entry runs something (a submenu head or a separator-only row does not).
    bool hasCommand = false;
    bool enabled = true;
    bool separatorAfter = false;
    bool submenuHeader = false;
    bool childOfHeader = false;

    bool operator==(const ContextLayoutItem&) const = default;
};

using ContextLayout = std::vector<ContextLayoutItem>;
// Layouts by the FNV-1a 64 hash of their key's text (ContextLayoutKeyHash).
using ContextLayoutMap = std::unordered_map<uint64_t, ContextLayout>;

// Which keys are written and read; an empty filter takes every key.
using ContextLayoutKeyFilter = std::function<bool(uint64_t key)>;

// FNV-1a 64 over the UTF-16 code units of the key, low byte first.
uint64_t ContextLayoutKeyHash(std::wstring_view key);

// QUORL_CTX_LAYOUT_PATH when it is set and not empty, else <data folder>\ctx_layout.bin; empty
// when there is no data folder.
std::wstring ContextLayoutCachePath();

// Reads the cache written by the build whose version text is `version`. No format is fixed for
// the file yet, so nothing is read: false, and `out` is left empty.
bool ReadContextLayoutCache(const std::wstring& path, const std::wstring& version, const ContextLayoutKeyFilter& filter,
                            ContextLayoutMap& out);

// Writes `layouts` as the cache at `path`. No format is fixed for the file yet, so no byte is
// written and the file is left as it is; the cancel check is still consulted where the finished
// temporary file would replace the cache. Returns whether the cache would have been replaced:
// false for an empty path and when the check says no.
bool WriteContextLayoutCache(const std::wstring& path, const std::wstring& version, const ContextLayoutMap& layouts,
                             const ContextLayoutKeyFilter& filter, const std::function<bool()>& stillWanted);

}  // namespace quorl::app
