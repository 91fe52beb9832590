#pragma once

// The list of paths in a dropped or pasted CF_HDROP block (a DROPFILES header followed by the
// names, each closed by a NUL, the list closed by an empty name), read only within the block's own
// size: the block comes from another program, which may hand over a short or unterminated one.

#include <cstddef>
#include <string>
#include <vector>

namespace quorl::ui {

// The most paths taken from one block; names beyond them are ignored.
inline constexpr size_t kMaxDroppedPaths = 100000;

// Reads the names of the block of `size` bytes into `out` (replacing its contents), at most
// `max_paths` of them, wide names as they are and ANSI names (fWide clear) through the ANSI code
// page. False, with `out` empty, when the block is shorter than its header, its names begin outside
// it or inside the header, or a name or the list does not end inside it before `max_paths` names
// were read. True otherwise, also for a list without names.
bool ReadDropFilesBlock(const void* block, size_t size, size_t max_paths, std::vector<std::wstring>& out);

}  // namespace quorl::ui
