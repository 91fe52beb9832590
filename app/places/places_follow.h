#pragma once

// Moves of many items at once in the places catalog: one pass over the catalog for a whole batch
// of moves, however many items moved, so that an operation that moved thousands of files costs the
// window no more than its catalog is long.

#include <string>
#include <utility>
#include <vector>

namespace quorl::app {

class PlacesCatalog;

// Applies the moves in their order, as PlacesCatalog::MovePathEntries applies one: an item at or
// below a moved path takes the new path, and an item that a later move of the batch takes again
// follows that one too. True when anything changed, which is stored once for the whole batch.
bool MoveCatalogPaths(PlacesCatalog& catalog, const std::vector<std::pair<std::wstring, std::wstring>>& moves);

}  // namespace quorl::app
