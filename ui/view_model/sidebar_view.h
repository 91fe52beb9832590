#pragma once

// The sidebar as the window view model holds it for one frame: sections of entries, each entry ready
// to draw and to be hit-tested.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quorl::ui {

struct SidebarEntry {
    std::wstring label;
    // The text the hit test reports for the entry: its path, its "quorl:" location or the
    // identifier of a tab entry.
    std::wstring location;
    // Second text, such as the free space of a drive.
    std::wstring detail;
    // One character of the icon font and its RGBA colour.
    std::wstring glyph;
    std::array<float, 4> glyph_colour{};
    // A short English name of the kind of item, such as "Desktop".
    std::wstring tag_text;
    // A text at the far side of the item and its RGBA colour; all zero for the renderer's default.
    std::wstring side_text;
    std::array<float, 4> side_colour{};
    // RGBA; all zero for none.
    std::array<float, 4> accent_colour{};
    bool low_space = false;
    // Share of a drive in use, 0 to 1.
    float used_fraction = 0.0f;
    // The item stands for a layout tab, numbered from 1.
    bool is_tab = false;
    int32_t tab_number = 0;
    // The entry's location is the sidebar's current location.
    bool is_current = false;
    // How strongly the entry flashes, 0 to 1.
    float flash = 0.0f;

    // ---- Read by the sidebar layout ----
    // A tag row's reorder slide during a drag, in rows.
    float slide_offset = 0.0f;
    // A tag row: one line with a colour dot.
    bool compact = false;
    // A drive row: two lines with a usage bar.
    bool large = false;
    int32_t indent_level = 0;
    // Left out in the rail, like the expanded children of the quick-access entry.
    bool rail_hidden = false;
    // The row shows a close or unpin button at its right end.
    bool closable = false;
    // The row has children that its chevron at the right end shows or hides, and whether they show.
    bool expandable = false;
    bool expanded = false;
    // A count at the row's end (at most 99 is shown), and whether it shows also when it is 0.
    bool show_count = false;
    uint32_t count = 0;
    // A small dot before the icon, such as whether a network place answers, and its RGBA colour.
    bool status_dot = false;
    std::array<float, 4> status_colour{};
    // The tag's name is being edited in place over the row.
    bool renaming = false;
};

// The add-button kind of the Network locations header, which offers a server folder to index.
inline constexpr int32_t kIndexServerFolderButtonKind = 2;

struct SidebarSection {
    // A section kind of the sidebar order (0 to 7), 30 for the tabs section; -1 until the builder
    // sets it.
    int32_t kind = -1;
    std::wstring title;
    // One character of the icon font shown before the title, empty for none.
    std::wstring glyph;
    std::vector<SidebarEntry> entries;
    bool collapsed = false;
    // The user has hidden the section.
    bool hidden = false;
    // The button at the end of the header: 0 none, 1 new tag, 2 a server folder to index, 3 add to
    // Quick access.
    int32_t action_kind = 0;
    // The title is a button of its own (hit as part 1 of the header) that opens `header_location`;
    // an empty location is the drive list.
    bool header_action = false;
    std::wstring header_location;
    // A note shown under the header; empty for none.
    std::wstring note;
    // The section is drawn on one card with its rows, followed by 8 DIP of extra space.
    bool grouped = false;
};

// Whether the header's add button takes clicks. Choosing a server folder to index comes with the
// network index: until then that button is drawn greyed and the hit test passes it by.
inline bool HeaderButtonOffered(const SidebarSection& section) {
    return section.action_kind != 0 && section.action_kind != kIndexServerFolderButtonKind;
}

}  // namespace quorl::ui
