/*
 * Builds a fallback type label from a name's extension and the localized word for a file.
 */
#include "ui/file_type_label.h"

#include <cwctype>

#include "core/ui_language.h"

namespace quorl::ui {

namespace {

constexpr int32_t kTextFolder = 1080;
constexpr int32_t kTextFile = 1081;

}  // namespace

std::wstring FileTypeLabel(std::wstring_view name, bool is_folder) {
    if (is_folder) return LocalizedString(kTextFolder);
    const std::wstring& file = LocalizedString(kTextFile);
    const size_t dot = name.rfind(L'.');
    if (dot == std::wstring_view::npos || dot == 0 || dot + 1 == name.size()) return file;
    std::wstring label;
    // The subtraction counts the dot, whose place the space takes: "a.txt" reserves 4 for "TXT"
    // and the space, plus the localized word.
    label.reserve(name.size() - dot + file.size());
    for (const wchar_t c : name.substr(dot + 1)) label.push_back(static_cast<wchar_t>(std::towupper(c)));
    label.push_back(L' ');
    label += file;
    return label;
}

}  // namespace quorl::ui
