/*
 * Builds byte buffers in the layout of FILE_NOTIFY_INFORMATION. Calls to Add collect records, the
 * two field setters replace a header value of the latest one, and Build lays them all out.
 * Replaced values change only the header words, not where records are placed.
 */
#include "tests/index/engine/notify_buffer_builder.h"

#include <cstring>

namespace quorl::index::testing {

namespace {

constexpr size_t kNotifyHeaderBytes = 12;
constexpr size_t kNotifyAlignment = 4;

// Copies byte by byte, so no alignment is assumed; the four bytes must already exist in the
// vector.
void PutNotifyWord(NotifyBytes& bytes, size_t at, uint32_t value) { std::memcpy(bytes.data() + at, &value, 4); }

}  // namespace

NotifyBufferBuilder& NotifyBufferBuilder::Add(uint32_t action, std::wstring_view name) {
    Record& record = records_.emplace_back();
    record.action = action;
    record.name.assign(name);
    return *this;
}

// Needs an earlier Add, as it changes the last record.
NotifyBufferBuilder& NotifyBufferBuilder::NextOffsetField(uint32_t offset) {
    records_.back().next_offset_field = offset;
    return *this;
}

NotifyBufferBuilder& NotifyBufferBuilder::NameLengthField(uint32_t bytes) {
    records_.back().name_length_field = bytes;
    return *this;
}

NotifyBytes NotifyBufferBuilder::Build() const {
    NotifyBytes bytes;
    for (size_t i = 0; i < records_.size(); ++i) {
        const Record& record = records_[i];
        const size_t start = bytes.size();
        const size_t name_bytes = record.name.size() * sizeof(wchar_t);
        // A record is never shorter than 16 bytes: an empty name still has room for one unit.
        size_t length = kNotifyHeaderBytes + (name_bytes < 4 ? 4 : name_bytes);
        // Rounds up to the alignment: "c.txt" takes 12 + 10 = 22 bytes and becomes 24, with the
        // padding zeroed.
        length = (length + kNotifyAlignment - 1) / kNotifyAlignment * kNotifyAlignment;
        bytes.resize(start + length, 0);
        const bool last = i + 1 == records_.size();
        PutNotifyWord(bytes, start, record.next_offset_field.value_or(last ? 0 : static_cast<uint32_t>(length)));
        PutNotifyWord(bytes, start + 4, record.action);
        PutNotifyWord(bytes, start + 8, record.name_length_field.value_or(static_cast<uint32_t>(name_bytes)));
        if (name_bytes != 0) std::memcpy(bytes.data() + start + kNotifyHeaderBytes, record.name.data(), name_bytes);
    }
    return bytes;
}

// The order matters: "papers\\sub" exists only once docs has been renamed. "arrived" is a new name
// without an old one before it.
NotifyBytes NotifyMutationSeed() {
    return NotifyBufferBuilder()
        .Add(1, L"new.txt")
        .Add(1, L"made\\deep\\x.txt")
        .Add(3, L"c.txt")
        .Add(4, L"docs\\a.txt")
        .Add(5, L"docs\\sub\\a2.txt")
        .Add(4, L"docs")
        .Add(5, L"papers")
        .Add(2, L"papers\\sub")
        .Add(5, L"arrived")
        .Add(7, L"odd action")
        .Add(2, L"c.txt")
        .Build();
}

}  // namespace quorl::index::testing
