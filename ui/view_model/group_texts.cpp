// The header texts of row groups, and the path texts of rows: the join that makes a row's path
// from its folder and name, and the folder of a path as it is shown beside a row.

#include "ui/view_model/group_texts.h"

#include <algorithm>

#include "core/ui_language.h"
#include "ui/view_model/pane_view.h"

namespace quorl::ui {

namespace {

constexpr int32_t kTextFirstDateGroup = 2281;  // "In the future", then "Today" ... "A long time ago"
constexpr int32_t kTextOther = 2290;
constexpr int32_t kTextFirstSizeGroup = 2291;  // "Folders", then "Empty" ... "Gigantic (> 4 GB)"
constexpr int32_t kTextFolders = 2291;
constexpr int32_t kTextNoTag = 2329;

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

}  // namespace

std::wstring JoinRowPath(const std::wstring& folder, const std::wstring& name) {
    if (name.empty()) return folder;
    if (folder.empty()) return name;
    if (IsSeparator(folder.back())) return folder + name;
    return folder + L'\\' + name;
}

std::wstring DisplayFolderOfPath(const std::wstring& path) {
    if (path.empty()) return std::wstring();
    std::wstring text;
    constexpr std::wstring_view kUncPrefix = L"\\\\?\\UNC\\";
    constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
    const std::wstring_view whole = path;
    if (whole.starts_with(kUncPrefix)) {
        text = L"\\\\";
        text.append(whole.substr(kUncPrefix.size()));
    } else if (whole.starts_with(kLongPrefix)) {
        text.assign(whole.substr(kLongPrefix.size()));
    } else {
        text = path;
    }
    while (text.size() > 1 && IsSeparator(text.back())) text.pop_back();

    const size_t k = text.find_last_of(L"\\/");
    if (k == std::wstring::npos) return std::wstring();
    // Roots keep their separator: "\" alone, a drive's "C:\" and a UNC path's leading "\\".
    if (k == 0) return text.substr(0, 1);
    if (k == 2 && text[1] == L':') return text.substr(0, 3);
    if (k == 1 && text[0] == L'\\') return text.substr(0, 2);
    return text.substr(0, k);
}

std::wstring GroupDisplayText(const PaneView& view, const ListGroup& group) {
    const int32_t index = group.group_index;
    switch (view.group_mode) {
        case 1: {
            constexpr const wchar_t* kRanges[] = {L"0 \u2013 9", L"A \u2013 H", L"I \u2013 P", L"Q \u2013 Z"};
            if (index >= 0 && index < 4) return kRanges[index];
            return LocalizedString(kTextOther);
        }
        case 2:
            return LocalizedString(kTextFirstDateGroup + std::clamp(index, 0, 8));
        case 3: {
            if (index == 0) return LocalizedString(kTextFolders);
            const std::wstring extension = group.key.size() >= 3 ? group.key.substr(2) : std::wstring();
            const std::wstring type =
                group.source_index >= 0 ? view.RowPresentation(group.source_index).type_text : std::wstring();
            if (!type.empty() && !extension.empty()) return type + L" (." + extension + L")";
            if (!type.empty()) return type;
            if (!extension.empty()) return L"." + extension;
            return L"-";
        }
        case 4:
            return LocalizedString(kTextFirstSizeGroup + std::clamp(index, 0, 7));
        case 5:
            return group.header_text.empty() ? LocalizedString(kTextNoTag) : group.header_text;
        case 6:
            return group.header_text.empty() ? std::wstring(L"-") : group.header_text;
        default:
            return std::wstring();
    }
}

}  // namespace quorl::ui
