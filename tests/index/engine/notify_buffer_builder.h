#pragma once

// Hand-made directory-change buffers (FILE_NOTIFY_INFORMATION records as ReadDirectoryChangesW
// writes them: each record at a 4-byte boundary, the last with a next offset of 0), with the
// header fields of any record open to damage.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorl::index::testing {

using NotifyBytes = std::vector<uint8_t>;

class NotifyBufferBuilder {
public:
    // Appends a record; the name is relative to the watched folder.
    NotifyBufferBuilder& Add(uint32_t action, std::wstring_view name);
    // Field values written into the last record added instead of the true ones.
    NotifyBufferBuilder& NextOffsetField(uint32_t offset);
    NotifyBufferBuilder& NameLengthField(uint32_t bytes);

    NotifyBytes Build() const;

private:
    struct Record {
        uint32_t action = 0;
        std::wstring name;
        std::optional<uint32_t> next_offset_field;
        std::optional<uint32_t> name_length_field;
    };
    std::vector<Record> records_;
};

// A buffer that names every action once, renames in pairs, for seeded mutations.
NotifyBytes NotifyMutationSeed();

}  // namespace quorl::index::testing
