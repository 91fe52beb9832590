#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quorl::app {

// One tag of the catalog as a snapshot records it.
struct TagCatalogTag {
    std::wstring name;
    int32_t color = 0;
};

// An immutable copy of the tag catalog, shared by pointer with background workers. Only the fields
// that grouping reads are kept here; the catalog code owns everything else about tags.
struct TagCatalogSnapshot {
    // In catalog order; grouping only needs how many there are.
    std::vector<TagCatalogTag> tags;
    // Each tagged item as a lower-cased extended-length path with the index of the first tag, in
    // catalog order, that holds it.
    std::vector<std::pair<std::wstring, int32_t>> tagged_paths;
};

}  // namespace quorl::app
