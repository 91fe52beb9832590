#pragma once

// The contents of "context_menu.json" in memory: which categories of shell entries the item
// context menu shows, and what the program learned about the shell's menu handlers.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quorl::app {

inline constexpr int32_t kContextMenuConfigVersion = 2;

struct ContextMenuCategories {
    bool software = true;
    bool share = false;
    bool wallpaper = false;
    bool rotate = false;
    bool shortcut = false;
    bool openWith = true;
    bool openWithCom = false;
    bool systemExtra = false;
    bool print = true;
};

// How one shell menu handler answered so far.
struct HandlerTiming {
    uint32_t lastMs = 0;
    uint32_t slowAnswers = 0;
    uint32_t mediumAnswers = 0;
    bool delayed = false;  // first flag: asked for late
    bool skipped = false;  // second flag: not asked at all
};

struct ContextMenuConfig {
    int32_t openWithMru = 2;
    ContextMenuCategories categories;
    std::unordered_map<std::wstring, HandlerTiming> handlers;
};

// "h:" followed by the handler name lower-cased character by character.
std::wstring ContextMenuHandlerKey(std::wstring_view handler_name);

// True for the one handler whose answer times are never recorded, given its CLSID text in any case.
bool IsExcludedMenuHandler(std::wstring_view clsid);

// Stores the time of one answer of a handler and counts it: 1000 ms or more is slow (more than two slow answers set both
// flags), 500 to 999 ms medium (more than two set the first flag); faster answers and the empty
// key or the key of the handler that is always fast count nothing. True when an answer counted.
bool RecordHandlerTiming(ContextMenuConfig& config, const std::wstring& key, uint32_t ms);

}  // namespace quorl::app
