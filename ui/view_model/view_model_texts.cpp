/*
 * Turns codes, attribute bits, counts and rows into the short strings the window shows. Hint
 * labels and attribute names go through tables of string ids into the localized string store,
 * while link kinds carry both languages inline. TabRowPath checks a row number and hands the entry
 * to TabEntryPath, which decides whether a path can be given at all. An empty string stands for
 * nothing to show, and no function keeps state between calls.
 */
#include "ui/view_model/view_model_texts.h"

#include <windows.h>

#include "app/panes/location_texts.h"
#include "common/path_text.h"
#include "app/panes/window_tabs.h"
#include "core/ui_language.h"
#include "fs/path_forms.h"

namespace quorl {

namespace {

constexpr int32_t kTextAttributeNormal = 1565;

const std::wstring& Text(int32_t id) { return ui::LocalizedString(id); }

}  // namespace

std::wstring StatusHintActionLabel(int32_t kind) {
    // Indexed by the kHint constants, so the order must follow them: kind 3 (kHintDifferencesOnly)
    // reads id 2191. The leading 0 only fills the slot of kHintNone, which the check below
    // refuses.
    static constexpr int32_t kLabels[] = {0, 2186, 2189, 2191, 2192, 2194, 2196, 2240, 2242};
    if (kind <= kHintNone || kind >= static_cast<int32_t>(std::size(kLabels))) return {};
    return Text(kLabels[kind]);
}

bool ShowsTooltipInStatusBar(ui::ElementId element) {
    switch (element) {
        case ui::ElementId::None:
        case ui::ElementId::Tab:
        case ui::ElementId::AddressBox:
        case ui::ElementId::ColumnHeader:
        case ui::ElementId::Item:
        case ui::ElementId::PaneBackground:
        case ui::ElementId::SidebarSectionHeader:
        case ui::ElementId::SidebarItem:
        case ui::ElementId::TrayCard:
        case ui::ElementId::StatusBar:
        case ui::ElementId::StatusOperations:
        case ui::ElementId::StatusSideText:
            return false;
        // An element added to the enum later lands here and shows its tooltip unless it is listed
        // above.
        default:
            return true;
    }
}

std::wstring FormatCount(uint64_t value) {
    const std::wstring digits = std::to_wstring(value);
    std::wstring text;
    text.reserve(digits.size() + digits.size() / 3);
    for (size_t i = 0; i < digits.size(); ++i) {
        const size_t following = digits.size() - i;
        // A comma goes before a digit when the digits left, itself included, are a multiple of
        // three: in 1234567 that is at i = 1 (six left) and i = 4 (three left). The i > 0 test
        // keeps 123 from starting with a comma.
        if (i > 0 && following % 3 == 0) text += L',';
        text += digits[i];
    }
    return text;
}

std::wstring AttributesText(uint32_t attributes) {
    // The table's order is the output order. Bits not listed, such as the directory bit, are
    // passed over, so a plain folder gets the normal text.
    static constexpr struct {
        uint32_t bit;
        int32_t id;
    } kNames[] = {
        {FILE_ATTRIBUTE_READONLY, 1559},   {FILE_ATTRIBUTE_HIDDEN, 1560},    {FILE_ATTRIBUTE_SYSTEM, 1561},
        {FILE_ATTRIBUTE_COMPRESSED, 1562}, {FILE_ATTRIBUTE_ENCRYPTED, 1563}, {FILE_ATTRIBUTE_REPARSE_POINT, 1564},
    };
    const wchar_t* separator = ui::IsChineseUi() ? L"\u3001" : L", ";
    std::wstring text;
    for (const auto& name : kNames) {
        if ((attributes & name.bit) == 0) continue;
        if (!text.empty()) text += separator;
        text += Text(name.id);
    }
    return text.empty() ? Text(kTextAttributeNormal) : text;
}

int32_t LinkKindOf(uint32_t attributes, uint32_t reparse_tag) {
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return kLinkNone;
    if (reparse_tag == IO_REPARSE_TAG_SYMLINK) return kLinkSymbolic;
    if (reparse_tag == IO_REPARSE_TAG_MOUNT_POINT) return kLinkJunction;
    return kLinkNone;
}

std::wstring LinkKindText(int32_t link_kind) {
    if (link_kind == kLinkSymbolic) return ui::PickLocalized(L"符号链接", L"Symbolic link");
    if (link_kind == kLinkJunction) return ui::PickLocalized(L"目录联接", L"Junction");
    return {};
}

bool IsShortcutFileName(std::wstring_view name) {
    // Also keeps the subtraction below from wrapping around.
    if (name.size() < 4) return false;
    const std::wstring_view tail = name.substr(name.size() - 4);
    for (const wchar_t* extension : {L".lnk", L".url"}) {
        // The tail is a view without its own terminator, so both lengths are passed. The ordinal
        // comparison does not depend on the user's locale.
        if (CompareStringOrdinal(tail.data(), 4, extension, 4, TRUE) == CSTR_EQUAL) return true;
    }
    return false;
}

std::wstring TabRowPath(const app::Tab& tab, int32_t row) {
    if (row < 0 || static_cast<uint64_t>(row) >= tab.RowCount()) return {};
    return TabEntryPath(tab, tab.EntryAt(static_cast<uint64_t>(row)));
}

std::wstring TabEntryPath(const app::Tab& tab, const fs::DirEntry& entry) {
    if (entry.placeholder) return {};
    // Tested before the virtual location check, so a row there that carries its own path still
    // gets one.
    if (!entry.path.empty()) return entry.path;
    if (entry.name.empty() || tab.path.empty() || fs::IsVirtualPath(tab.path)) return {};
    // Built in one allocation: a copy of a large selection makes one path per row.
    const bool separator = tab.path.back() != L'\\';
    std::wstring path;
    path.reserve(tab.path.size() + (separator ? 1 : 0) + entry.name.size());
    path += tab.path;
    if (separator) path += L'\\';
    path += entry.name;
    return path;
}

std::wstring PlainPathText(std::wstring_view path) { return PlainPathsInText(path); }

}  // namespace quorl
