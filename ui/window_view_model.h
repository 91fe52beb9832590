#pragma once

// What one frame of a main window shows, built before the frame is drawn and read by the
// renderer and the window's hit test.

#include <cstdint>
#include <vector>

#include "ui/sidebar_view.h"

namespace quorl::ui {

struct WindowViewModel {
    // In the order they are shown.
    std::vector<SidebarSection> sidebar_sections;

    // The index of the first section with the id, -1 when there is none.
    int32_t SidebarSectionIndex(int32_t section_id) const {
        for (size_t i = 0; i < sidebar_sections.size(); ++i) {
            if (sidebar_sections[i].id == section_id) return static_cast<int32_t>(i);
        }
        return -1;
    }
};

}  // namespace quorl::ui
