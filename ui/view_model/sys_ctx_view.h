#pragma once

// The read-only snapshot of the system context-menu editor that the settings page shows: built by
// the editor model for a frame and shared, never changed, by every view model that carries it.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quorl::ui {

struct SysCtxView {
    // The scene groups: basic objects, specific types, special menus.
    static constexpr int32_t kGroupBasic = 0;
    static constexpr int32_t kGroupTypes = 1;
    static constexpr int32_t kGroupSpecial = 2;
    // Editor states: 2 ready, 3 applying changes; any other value: not loaded yet.
    static constexpr uint32_t kStateReady = 2;
    static constexpr uint32_t kStateApplying = 3;
    // The scenes in list order: 0 Files, 1 All objects, 2 Folders, 3 Folder background, 4 Desktop,
    // 5 Drives, 6 This PC, 7 Recycle Bin, 8 Shortcuts, 9 Programs, 10 By extension, 11 By perceived
    // type, 12 New, 13 Send to, 14 Open with, 15 Right-drag.
    static constexpr int32_t kSceneCount = 16;

    struct Scene {
        int32_t group = kGroupBasic;
    };

    // A registry entry of the open scene.
    struct Entry {
        // The key is machine-wide rather than the user's.
        bool machine_scope = false;
        bool no_folder = false;
        bool is_protected = false;
        // The key belongs to Windows and cannot be changed.
        bool owned_by_windows = false;
        // The handler's program is gone, and such a leftover marked for deletion.
        bool leftover = false;
        bool marked_for_delete = false;
        // Not 0 when the entry also has a switch in the program's own context menu.
        uint32_t quorl_menu_key = 0;
        std::wstring registry_path;
        std::wstring file_path;
        std::wstring publisher;
        std::wstring note;
    };

    // An entry of the open scene's menu in the live sketch.
    struct SketchEntry {
        bool hidden = false;
        // 0 top, 3 bottom, other values the default place.
        int32_t position = 1;
        // 0 none, 1 will hide, 2 will show.
        int32_t pending_visibility = 0;
        // 0 none, 1 to the top, 3 to the bottom, other values another move.
        int32_t pending_position = 0;
        bool positionable = false;
    };

    struct SlowExtension {
        bool actionable = false;
        // Already skipped when the program builds its own menu.
        bool skipped_in_quorl = false;
        bool can_turn_off = false;
    };

    // A mark that another program left, and an applied change of the journal.
    struct ForeignMark {
        std::wstring name;
    };
    struct JournalEntry {
        std::wstring summary;
    };

    uint32_t state = 0;
    std::vector<Scene> scenes;
    // The open scene and its sub-scopes (file extensions or perceived types of scenes 10 and 11).
    int32_t scene_index = 0;
    std::vector<std::wstring> sub_scopes;
    // Entries of the open scene per filter chip: All, Off, Needs admin, Third-party, Leftovers,
    // Hidden by Windows.
    std::array<uint32_t, 6> filter_counts{};
    std::vector<Entry> entries;
    int32_t selected_entry = -1;
    std::vector<SketchEntry> sketch_entries;
    // The dragged sketch entry (-1 none), whether a drag runs, the pointer's y and the grab offset.
    int32_t drag_entry = -1;
    bool dragging = false;
    float drag_y = 0.0f;
    float drag_grab = 0.0f;
    // 0 Live preview, 1 Details.
    uint32_t panel_tab = 0;
    int32_t pending_count = 0;
    int32_t leftover_count = 0;
    int32_t undo_count = 0;
    std::wstring message;
    bool message_is_error = false;
    // The Overview row is open instead of a scene.
    bool overview = false;
    std::vector<SlowExtension> slow_extensions;
    std::vector<ForeignMark> foreign_marks;
    std::vector<JournalEntry> journal;
};

}  // namespace quorl::ui
