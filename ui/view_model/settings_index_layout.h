#pragma once

// The search and indexing settings page (page 1): the file-name search options with the state of
// the file-name index, the collapsible "Storage & maintenance" section (index status and location
// with its actions, the local drives, the excluded folders with the system-folder exclusions, the
// server folders) and the content-search section.

#include <cstdint>

#include "ui/view_model/settings_layout.h"

namespace quorl::ui {

// Lays the whole page out from y: the file-name section and the storage section, then the content
// section. Returns the page's bottom.
float LayoutSettingsIndex(SettingsLayout& out, const WindowViewModel& vm, float scale, float y,
                          const fluent::Painter* painter);

// The content-search section from y: its title, the scope summary, the supported document types,
// pause or resume, the text encoding, rebuilding, and the footer line. Returns the page's bottom.
float LayoutIndexContentSection(SettingsLayout& out, const WindowViewModel& vm, float scale, float y,
                                const fluent::Painter* painter);

// The string-table ids of the texts that the page measures, so that the drawing shows what the
// layout made room for.
// The three index actions in the order of index_action_buttons: "Rebuild", "Open location", and
// "Change location" or, while the index service is not connected, "Install service".
int32_t IndexActionTextId(const WindowViewModel& vm, int32_t action);
// "Pause content indexing" or, while paused, "Resume content indexing".
int32_t ContentPauseTextId(const WindowViewModel& vm);
// The footer: the on-demand line, or the shared-scope line.
int32_t IndexFooterTextId(const WindowViewModel& vm);
// The chip of system-exclusion category 0..6, in the order of system_exclusion_chips.
int32_t SystemExclusionChipTextId(int32_t category);
// Whether category 0..6 shows a chip: the two categories that are always excluded always do, the
// others when the index reports their group.
bool SystemExclusionChipShown(const WindowViewModel& vm, int32_t category);

inline constexpr int32_t kAddFolderTextId = 1160;
inline constexpr int32_t kRemoveTextId = 1163;
inline constexpr int32_t kRescanTextId = 1165;
inline constexpr int32_t kCustomizeTextId = 2538;

}  // namespace quorl::ui
