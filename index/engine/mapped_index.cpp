/*
 * Transfers and releases the record of a mapped snapshot, so that the handles and the pointers
 * into their view stay together in one owner. Both moves take the handles, copy the table pointers
 * and counts, then clear them in the source.
 */
#include "index/engine/mapped_index.h"

#include <utility>

namespace quorl::index {

namespace {

// The pointers and counts, which a move copies and then clears in the source.
void CopyTableViews(MappedIndex& to, const MappedIndex& from) noexcept {
    to.mapped_size = from.mapped_size;
    to.header = from.header;
    to.nodes = from.nodes;
    to.details = from.details;
    to.names = from.names;
    to.name_units = from.name_units;
    to.node_count = from.node_count;
    to.format_version = from.format_version;
    to.volumes = from.volumes;
    to.volume_count = from.volume_count;
    to.frn_entries = from.frn_entries;
    to.frn_count = from.frn_count;
    to.name_order = from.name_order;
    for (size_t i = 0; i < kOptionalOrderTables; ++i) to.order_tables[i] = from.order_tables[i];
    to.char_starts = from.char_starts;
    to.char_postings = from.char_postings;
    to.char_table_usable = from.char_table_usable;
    to.pair_starts = from.pair_starts;
    to.pair_postings = from.pair_postings;
}

// Copies from a default record, so a field added to the copy list is also cleared here; one left
// out would dangle after a close.
void ClearTableViews(MappedIndex& index) noexcept {
    const MappedIndex empty;
    CopyTableViews(index, empty);
}

}  // namespace

MappedIndex::MappedIndex(MappedIndex&& other) noexcept
    : file(std::move(other.file)), mapping(std::move(other.mapping)), view(std::move(other.view)) {
    CopyTableViews(*this, other);
    ClearTableViews(other);
}

MappedIndex& MappedIndex::operator=(MappedIndex&& other) noexcept {
    // Without this test, closing below would unmap the very view about to be taken.
    if (this == &other) return *this;
    // Releases the old view, mapping and file in their required order; the assignments below would
    // replace the file first.
    Close();
    file = std::move(other.file);
    mapping = std::move(other.mapping);
    view = std::move(other.view);
    CopyTableViews(*this, other);
    ClearTableViews(other);
    return *this;
}

void MappedIndex::Close() noexcept {
    // The view goes before the mapping and the mapping before the file.
    view.Reset();
    mapping.Reset();
    file.Reset();
    ClearTableViews(*this);
}

}  // namespace quorl::index
