#include "ui/view_model/file_type_label.h"

#include <cwctype>

#include "core/ui_language.h"

namespace quorl::ui {

namespace {

constexpr int32_t kTextFolder = 1080;
constexpr int32_t kTextFile = 1081;
// The AutoCAD drawing's label is this prefix and the text of kTextFile; no id of its own.
constexpr int32_t kTextAutoCad = -1;

struct KindLabel {
    std::wstring_view extension;
    int32_t text;
};

// In row order; the first match names the kind.
constexpr KindLabel kKindLabels[] = {
    {L"txt", 1082}, {L"md", 1082},   {L"log", 1082},  {L"png", 1083},          {L"jpg", 1083}, {L"jpeg", 1083},
    {L"gif", 1083}, {L"bmp", 1083},  {L"webp", 1083}, {L"mp4", 1084},          {L"mkv", 1084}, {L"avi", 1084},
    {L"mov", 1084}, {L"mp3", 1085},  {L"wav", 1085},  {L"flac", 1085},         {L"zip", 1086}, {L"rar", 1086},
    {L"7z", 1086},  {L"exe", 1087},  {L"msi", 1087},  {L"dwg", kTextAutoCad},
};

}  // namespace

std::wstring FileTypeLabel(std::wstring_view name, bool is_folder) {
    if (is_folder) return LocalizedString(kTextFolder);
    const size_t dot = name.rfind(L'.');
    if (dot == std::wstring_view::npos || dot == 0 || dot + 1 == name.size()) return LocalizedString(kTextFile);
    std::wstring extension(name.substr(dot + 1));
    for (wchar_t& c : extension) c = static_cast<wchar_t>(std::towlower(c));
    for (const KindLabel& label : kKindLabels) {
        if (label.extension != extension) continue;
        if (label.text == kTextAutoCad) return L"AutoCAD " + LocalizedString(kTextFile);
        return LocalizedString(label.text);
    }
    return LocalizedString(kTextFile);
}

}  // namespace quorl::ui
