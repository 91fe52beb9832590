#pragma once

#include <cstdint>
#include <string>

namespace quorl::fs {

// Names a folder on its volume independently of its path, so that a folder replaced under the same
// path can be told from the one that was listed. All zero when unknown.
struct FolderIdentity {
    uint32_t volume_serial = 0;
    uint32_t file_index_high = 0;
    uint32_t file_index_low = 0;

    bool operator==(const FolderIdentity&) const = default;
};

// Reads the identity of a file-system folder. True when a non-zero file index was read; a file
// system without file indexes still fills the serial and gives false. Virtual "quorl:" locations,
// empty, invalid and missing paths give false with a zero identity.
bool ReadFolderIdentity(const std::wstring& path, FolderIdentity& identity);

}  // namespace quorl::fs
