/*
 * Walks a buffer of variable-length change records by their next offsets, copies each name out and
 * joins the two halves of a rename through the caller's held name. A record that runs past the
 * buffer ends the walk, keeping the events read before it.
 */
#include "fs/dir_notify_records.h"

#include <windows.h>

#include <cstdint>
#include <cstring>

namespace quorl::fs {

namespace {

// FILE_NOTIFY_INFORMATION: NextEntryOffset, Action, FileNameLength, then the name.
constexpr size_t kRecordHeader = 12;
// A record shorter than this cannot hold even a one-character name with its padding.
constexpr size_t kMinimumRecord = 16;

uint32_t ReadU32(const unsigned char* at) {
    uint32_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

}  // namespace

std::vector<DirNotifyEvent> ParseNotifyRecords(const void* data, size_t bytes, bool recursive,
                                               std::wstring& held_old_name) {
    std::vector<DirNotifyEvent> events;
    if (data == nullptr || bytes < kMinimumRecord) return events;
    const auto* base = static_cast<const unsigned char*>(data);
    uint64_t offset = 0;
    // The subtraction cannot wrap: the loop goes round again only while offset is below bytes.
    while (bytes - offset >= kMinimumRecord) {
        const unsigned char* record = base + offset;
        const uint32_t next = ReadU32(record);
        const uint32_t action = ReadU32(record + 4);
        const uint32_t name_bytes = ReadU32(record + 8);
        // Summed in 64 bits, so a huge name length cannot wrap. With 32 bytes, a record at 16
        // claiming an 8-byte name needs 36 and stops the walk.
        if (offset + kRecordHeader + name_bytes > bytes) break;
        std::wstring name(name_bytes / sizeof(wchar_t), L'\0');
        if (!name.empty()) std::memcpy(name.data(), record + kRecordHeader, name.size() * sizeof(wchar_t));
        if (action == FILE_ACTION_RENAMED_OLD_NAME) {
            if (recursive) events.push_back({action, name, std::wstring()});
            held_old_name = std::move(name);
        } else if (action == FILE_ACTION_RENAMED_NEW_NAME) {
            events.push_back({action, std::move(name), std::move(held_old_name)});
            // A moved-from string has no guaranteed value; clearing it keeps a later unpaired new
            // name from getting a stale old one.
            held_old_name.clear();
        } else {
            events.push_back({action, std::move(name), std::wstring()});
        }
        if (next == 0) break;
        offset += next;
        if (offset >= bytes) break;
    }
    return events;
}

}  // namespace quorl::fs
