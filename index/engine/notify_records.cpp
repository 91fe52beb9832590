#include "index/engine/notify_records.h"

#include <cstring>

namespace quorl::index {

namespace {

uint32_t LoadNotifyWord(const uint8_t* at) noexcept {
    uint32_t value = 0;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

}  // namespace

NotifyStep NotifyReader::Next(NotifyRecord& record) noexcept {
    if (final_ != NotifyStep::Record) return final_;
    if (started_) {
        if (next_ == 0) return final_ = NotifyStep::End;
        // The system never packs records closer than 16 bytes; an offset that is, or that leaves
        // the data, says the buffer is not what it claims to be.
        if (next_ < kNotifyMinRecordBytes || next_ > bytes_ - offset_) return final_ = NotifyStep::Malformed;
        offset_ += next_;
    }
    started_ = true;
    if (buffer_ == nullptr || bytes_ < offset_ || bytes_ - offset_ < kNotifyMinRecordBytes) {
        return final_ = NotifyStep::End;
    }

    const size_t remaining = bytes_ - offset_;
    const uint8_t* at = buffer_ + offset_;
    record.offset = offset_;
    record.next_entry_offset = LoadNotifyWord(at);
    record.action = LoadNotifyWord(at + 4);
    record.name_bytes = LoadNotifyWord(at + 8);
    record.name_offset = offset_ + kNotifyNameOffset;
    if ((record.name_bytes & 1) != 0 || record.name_bytes > remaining - kNotifyNameOffset) {
        return final_ = NotifyStep::Malformed;
    }
    next_ = record.next_entry_offset;
    return NotifyStep::Record;
}

}  // namespace quorl::index
