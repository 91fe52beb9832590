#include "ops/drop_files_block.h"

#include <windows.h>
#include <shlobj.h>

#include <cstring>
#include <string_view>

namespace quorl::ui {

namespace {

std::wstring WideFromAnsi(std::string_view text) {
    if (text.empty()) return std::wstring();
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

// Walks the names of units of type Char from `names` (`count` units); false when the list does not
// end within them before the cap.
template <typename Char, typename Convert>
bool WalkDropNames(const Char* names, size_t count, size_t max_paths, std::vector<std::wstring>& out,
                   Convert convert) {
    size_t at = 0;
    while (out.size() < max_paths) {
        if (at >= count) return false;
        size_t end = at;
        while (end < count && names[end] != 0) ++end;
        if (end >= count) return false;
        // An empty name ends the list.
        if (end == at) return true;
        out.push_back(convert(names + at, end - at));
        at = end + 1;
    }
    return true;
}

}  // namespace

bool ReadDropFilesBlock(const void* block, size_t size, size_t max_paths, std::vector<std::wstring>& out) {
    out.clear();
    if (block == nullptr || size < sizeof(DROPFILES)) return false;
    DROPFILES header{};
    std::memcpy(&header, block, sizeof(header));
    if (header.pFiles < sizeof(DROPFILES) || header.pFiles >= size) return false;
    const auto* start = static_cast<const unsigned char*>(block) + header.pFiles;
    const size_t bytes = size - header.pFiles;
    bool ended = false;
    if (header.fWide) {
        // The names are copied out unit by unit: the offset need not keep them aligned.
        std::vector<wchar_t> units(bytes / sizeof(wchar_t));
        if (!units.empty()) std::memcpy(units.data(), start, units.size() * sizeof(wchar_t));
        ended = WalkDropNames(units.data(), units.size(), max_paths, out,
                              [](const wchar_t* name, size_t length) { return std::wstring(name, length); });
    } else {
        ended = WalkDropNames(reinterpret_cast<const char*>(start), bytes, max_paths, out,
                              [](const char* name, size_t length) { return WideFromAnsi({name, length}); });
    }
    if (!ended) out.clear();
    return ended;
}

}  // namespace quorl::ui
