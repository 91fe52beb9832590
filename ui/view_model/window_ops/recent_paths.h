#pragma once

// The recently opened items of the places catalog as panes and commands report them. UI thread
// only.

#include <cstdint>
#include <string>

namespace quorl {

class AppState;

// Records a path as the newest recent item: kind 1 a file, 2 a folder, 0 keeps the kind already
// stored (a new item then counts as a file). Only real paths are kept, in catalog form; an item
// already listed moves to the front with the new time, and the list keeps its newest 100 items.
void NoteRecentPath(AppState& state, const std::wstring& path, int32_t kind);

// Counts a visit of a real folder, in extended form, in every saved workspace whose root holds it,
// so that the workspace can offer its most visited folders. Empty paths and `quorl:` locations are
// ignored.
void RecordRecentLocation(AppState& state, const std::wstring& path);

}  // namespace quorl
