/*
 * Turns "New" templates into menu entries, putting shortcut entries straight after the existing
 * ones and the other templates last, as a group behind a separator.
 */
#include "app/commands/new_template_items.h"

#include <windows.h>

#include <algorithm>
#include <utility>

namespace quorl {

namespace {

// Ignores case; the -1 makes `other` measured up to its terminating null.
bool IsTemplateExtension(const std::wstring& extension, const wchar_t* other) {
    return CompareStringOrdinal(extension.c_str(), static_cast<int>(extension.size()), other, -1, TRUE) == CSTR_EQUAL;
}

}  // namespace

void AddTemplateItems(std::vector<ui::FluentMenuItem>& entries, const std::vector<app::sysctx::NewTemplate>& templates,
                      bool enabled) {
    std::vector<ui::FluentMenuItem> collected;
    // The cap counts list positions, skipped templates included.
    const size_t count = std::min(templates.size(), kMaxNewTemplateEntries);
    for (size_t index = 0; index < count; ++index) {
        const app::sysctx::NewTemplate& item = templates[index];
        if (IsTemplateExtension(item.extension, L".txt") || IsTemplateExtension(item.extension, L".md")) continue;
        ui::FluentMenuItem entry;
        // ShowNewMenu subtracts the base to index the same list, so the id follows the list
        // position, not the menu position: for .txt, .lnk, .docx the entries get base + 1 and base
        // + 2.
        entry.id = kFirstNewTemplateCommand + static_cast<uint32_t>(index);
        entry.enabled = enabled;
        if (IsTemplateExtension(item.extension, L".lnk")) {
            // The shortcut wizard asks for more before it makes anything.
            entry.label = item.displayName + L"\u2026";
            entries.push_back(std::move(entry));
            continue;
        }
        entry.label = item.displayName;
        entry.icon = L"\uE8A5";
        collected.push_back(std::move(entry));
    }
    if (collected.empty()) return;
    // Runs after the loop, so the separator falls below any shortcut entry just added.
    if (!entries.empty()) entries.back().separatorAfter = true;
    entries.insert(entries.end(), std::make_move_iterator(collected.begin()), std::make_move_iterator(collected.end()));
}

}  // namespace quorl
