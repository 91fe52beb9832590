#pragma once

// What the catalog tests need to tell how a change was stored: at once, about a second later, with
// the tags, or not at all. A catalog made inside a CatalogDataFolder writes into a folder of its own.

#include <cstdint>

#include "app/places/places_catalog.h"
#include "tests/app/places/catalog_data_folder.h"

namespace quorl::test {

enum class Stored { Nothing, Later, AtOnce };

inline const char* StoredName(Stored stored) {
    switch (stored) {
        case Stored::Nothing: return "nothing";
        case Stored::Later: return "later";
        case Stored::AtOnce: return "at once";
    }
    return "?";
}

// Watches one catalog from its construction on: a save at once leaves no save due, a debounced one
// leaves one due, and a tags save counts a tags generation. The catalog counts as one that loaded
// the empty folder of the CatalogDataFolder around it, since a catalog that never loaded saves nothing.
class StoreWatch {
public:
    explicit StoreWatch(app::PlacesCatalog& catalog)
        : catalog_(catalog), generation_(catalog.places_generation), tags_(catalog.tags_generation),
          revision_(catalog.revision) {
        catalog_.loaded = true;
        catalog_.places_due_tick = 0;
    }
    Stored How() const {
        if (catalog_.places_generation == generation_) return Stored::Nothing;
        return catalog_.places_due_tick == 0 ? Stored::AtOnce : Stored::Later;
    }
    bool TagsSaved() const { return catalog_.tags_generation != tags_; }
    uint64_t Revisions() const { return catalog_.revision - revision_; }

private:
    app::PlacesCatalog& catalog_;
    uint64_t generation_;
    uint64_t tags_;
    uint64_t revision_;
};

}  // namespace quorl::test
