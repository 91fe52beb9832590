#pragma once

// The entries of the registered "New" templates in the program's New menus.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/integration/new_templates.h"
#include "ui/popups/fluent_menu.h"

namespace quorl {

// Template i of the list is chosen with this id + i.
inline constexpr uint32_t kFirstNewTemplateCommand = 4000;
// Only the first templates of the list get an entry.
inline constexpr size_t kMaxNewTemplateEntries = 64;

// Appends the entries of the first 64 templates, each with id 4000 + its index in the list (also
// counting the templates that get no entry, so that an id always leads back to its template).
// ".txt" and ".md" get none, whatever their case: the menus offer those documents themselves. The
// shortcut wizard (".lnk") is its name followed by "…", appended at once; the other templates
// follow it after a separator, with the text-document glyph.
void AddTemplateItems(std::vector<ui::FluentMenuItem>& entries, const std::vector<app::sysctx::NewTemplate>& templates,
                      bool enabled);

}  // namespace quorl
