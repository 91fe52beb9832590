#pragma once

// The sidebar's saved-search entries, made from the saved searches of the process.

namespace quorl {

class AppState;

// Rebuilds the shared sidebar model's saved-search entries: one per saved search, in stored order,
// titled with its name, its root folder as detail, a badge and an accent colour by its kind, and
// the location "quorl:saved-search:<position>".
void RefreshSavedSearchSidebar(AppState& state);

}  // namespace quorl
