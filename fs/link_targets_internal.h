#pragma once

// The decisions and decoding of the link resolver, apart from the calls that feed them, so that
// layouts the test machine cannot produce (reparse data of links and junctions) can be checked.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fs/dir_entry.h"

namespace quorl::fs::internal {

enum class LinkKind { None, SymbolicLink, Junction, Shortcut, InternetShortcut };

// What kind of link an entry is, from its attributes, reparse tag and name alone.
LinkKind LinkKindOf(const DirEntry& entry);

// The target stored in `bytes` bytes of REPARSE_DATA_BUFFER as FSCTL_GET_REPARSE_POINT returned
// them: the substitute name of a symbolic link or junction in display form, or an empty string
// when the data is of another kind or malformed.
std::wstring ParseReparseTarget(const uint8_t* data, size_t bytes);

}  // namespace quorl::fs::internal
