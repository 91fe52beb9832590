/*
 * Reduces shell menu rows to forms that can be compared. CleanMenuText is the shared first step:
 * ShellItemKey and IsCompressToItem both lower-case its result, so accelerators and letter case
 * don't affect them. The key then also loses its inner blanks, while the wording test keeps them
 * because its English phrases contain blanks.
 */
#include "common/menu_text.h"

#include <array>
#include <cwctype>

namespace quorl::app {

namespace {

std::wstring MenuTextLowerCased(std::wstring text) {
    for (wchar_t& unit : text) unit = static_cast<wchar_t>(std::towlower(unit));
    return text;
}

}  // namespace

std::wstring CleanMenuText(std::wstring_view text) {
    const size_t tab = text.find(L'\t');
    if (tab != std::wstring_view::npos) text = text.substr(0, tab);
    std::wstring cleaned;
    cleaned.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'&') {
            cleaned.push_back(text[i]);
            continue;
        }
        // Skipping the second "&" keeps it from being read as a new marker: "a&&&b" gives "a&b". A
        // lone "&" at the end is dropped.
        if (i + 1 < text.size() && text[i + 1] == L'&') {
            cleaned.push_back(L'&');
            ++i;
        }
    }
    const size_t first = cleaned.find_first_not_of(L' ');
    if (first == std::wstring::npos) return {};
    const size_t last = cleaned.find_last_not_of(L' ');
    return cleaned.substr(first, last - first + 1);
}

std::wstring ShellItemKey(std::wstring_view text) {
    const std::wstring lowered = MenuTextLowerCased(CleanMenuText(text));
    std::wstring key;
    key.reserve(lowered.size());
    for (const wchar_t unit : lowered) {
        if (unit != L' ' && unit != L'\t') key.push_back(unit);
    }
    // Blanks are already gone, so "Open (N)" arrives as "open(n)": 7 units with "(" at 4 leaves 3,
    // and the key becomes "open". "open(10)" leaves 4 and stays whole. A bare "(n)" gives an empty
    // key.
    if (key.size() > 2 && key.back() == L')') {
        const size_t open = key.rfind(L'(');
        if (open != std::wstring::npos && key.size() - open <= 3) key.erase(open);
    }
    return key;
}

bool IsCompressToItem(std::wstring_view text) {
    // The wordings archivers use in Simplified and Traditional Chinese and in English, some of them
    // followed by the quoted name of the archive to be made.
    static constexpr std::array<std::wstring_view, 13> kWordings = {
        L"\u538B\u7F29\u4E3A",             // 压缩为
        L"\u65B0\u5EFA\u538B\u7F29\u5305", // 新建压缩包
        L"\u58D3\u7E2E\u70BA",             // 壓縮為
        L"\u58D3\u7E2E\u6210",             // 壓縮成
        L"\u58D3\u7E2E\u81F3",             // 壓縮至
        L"\u52A0\u5165\u58D3\u7E2E\u6A94", // 加入壓縮檔
        L"compress to",
        L"add to archive",
        L"add to \"",
        L"\u6DFB\u52A0\u5230\"",           // 添加到"
        L"\u6DFB\u52A0\u5230\u300C",       // 添加到「
        L"\u52A0\u5165\u5230\"",           // 加入到"
        L"\u52A0\u5165\u5230\u300C",       // 加入到「
    };
    const std::wstring lowered = MenuTextLowerCased(CleanMenuText(text));
    for (const std::wstring_view wording : kWordings) {
        // Matches anywhere in the row, so text may precede or follow the wording.
        if (lowered.find(wording) != std::wstring::npos) return true;
    }
    return false;
}

}  // namespace quorl::app
