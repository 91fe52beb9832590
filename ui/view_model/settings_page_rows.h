#pragma once

// The row records of the settings page model, and the window's cache of duplicate group rows.

#include <cstdint>
#include <string>
#include <vector>

namespace quorl::ui {

// A root of the content index.
struct ContentRootRow {
    std::wstring path;
    std::wstring status_text;
    bool unavailable = false;
};

// A volume of the file-name index.
struct IndexVolumeRow {
    // The volume's key as the index reports it: a volume GUID path, or "DRIVE:" and the letter.
    std::wstring volume_key;
    std::wstring label;
    std::wstring detail_text;
    // The state translated, and as reported.
    std::wstring state_text;
    std::wstring state_code;
    // Indexing is on for the volume.
    bool enabled = false;
    // The volume is NTFS and the index service is connected.
    bool ntfs = false;
    // The settings controller has a change in flight for the volume.
    bool pending = false;
    int32_t state = 0;
};

// A root of the network index.
struct NetworkRootRow {
    std::wstring path;
    std::wstring name;
    std::wstring state_text;
    // Bits 0 and 1 of the root's state flags.
    bool state_flag_0 = false;
    bool state_flag_1 = false;
};

// A shell entry or an own command of the context-menu page.
struct ContextMenuEntryRow {
    std::wstring key;
    std::wstring label;
    // For shell entries the section: 0 other, 1 open with, 2 share, 3 extras, 4 print; 5 for the
    // program's own commands.
    int32_t category = 0;
    bool enabled = false;
    // The entry's handler was switched off as slow.
    bool slow_disabled = false;
};

// A drive the duplicate finder can scan.
struct DuplicateDriveRow {
    std::wstring label;
    // The drive letter, a colon and a backslash.
    std::wstring root;
    bool selected = false;
};

struct DuplicateFileRow {
    // The finder's second text of the path (the path itself when it had none).
    std::wstring title;
    std::wstring path;
    std::wstring detail;
    // This is the copy that is kept.
    bool keep = false;
};

struct DuplicateGroupRow {
    std::wstring header;
    std::vector<DuplicateFileRow> files;
};

}  // namespace quorl::ui

namespace quorl {

// The duplicate group rows a window shows, built from the finder's groups: the finder's generation
// and the "language" setting they were built in, so that a new result or another language makes
// them stale.
struct DuplicateGroupCache {
    std::vector<ui::DuplicateGroupRow> rows;
    uint64_t generation = 0;
    std::wstring language;
    // Rows were built at least once.
    bool built = false;
};

}  // namespace quorl
