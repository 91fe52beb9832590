#pragma once

// The copy of a file's tags in its "Quorl.Tag" stream, as read back by the tag discovery. Runs on
// worker threads and touches no shared state.

#include <cstdint>
#include <string>
#include <vector>

#include "app/places/stream_volume.h"

namespace quorl::app {

// One line of the current stream form: the tag's id, its name and its colour (0xRRGGBB).
struct TagStreamRecord {
    std::wstring id;
    std::wstring name;
    uint32_t rgb = 0;
};

// The complete tag set a file's stream is to be rewritten with: the names and records of every tag
// the path carries now, in tag-index order. No records means the stream goes.
struct TagAdsUpdate {
    std::wstring path;
    std::vector<std::wstring> names;
    std::vector<TagStreamRecord> records;
};

inline constexpr wchar_t kTagStreamSuffix[] = L":Quorl.Tag";
inline constexpr wchar_t kTagStreamHeader[] = L"QUORL_TAGS_V2\r\n";

// Whether a file with these attributes is left alone: a cloud placeholder (recalled on open or on
// data access) or an offline file, which touching its stream would fetch from far away.
bool IsRemoteBackedFile(uint32_t attributes);

// Whether a stream of that many bytes is read at all: 1 to 65,536 bytes of whole UTF-16 units.
bool IsReadableStreamSize(int64_t bytes);

// The raw UTF-16 text of the path's stream; empty without a stream, on a volume without named
// streams, for an empty or "quorl:" path, for a stream that is empty, odd in length or longer than
// 65,536 bytes, and for a handle that turns out not to belong to the file itself (a volume that
// made a file of the literal name "file:Quorl.Tag").
std::wstring ReadTagStreamText(const std::wstring& path);

// The records of a stream text in the current form; none for the older form or another text.
std::vector<TagStreamRecord> ParseTagStreamText(const std::wstring& text);
// The tag names of a stream text: the records' names, else the text split at "," (NUL units
// dropped, empty pieces skipped, nothing trimmed).
std::vector<std::wstring> TagNamesOfStreamText(const std::wstring& text);

std::vector<TagStreamRecord> ParseTagStream(const std::wstring& path);

// The stream text of the records: the header, then one line "id<TAB>RRGGBB<TAB>name" per record,
// each ended by CR LF. Tabs and line breaks inside a name become blanks, so that every record reads
// back as one line of three fields; the id is written as it is.
std::wstring TagStreamText(const std::vector<TagStreamRecord>& records);

// Writes the file's stream (removes it for no records), keeping the file's last-write time. False,
// with the reason as the last error, when the path is empty or a "quorl:" location
// (ERROR_INVALID_NAME), when its volume keeps no named streams or the file is a cloud placeholder
// or offline (ERROR_NOT_SUPPORTED, nothing touched), when the opened stream is not the file's own
// (ERROR_NOT_SUPPORTED, the stray file removed again) or when the write fails. Removing a stream
// that is not there, or the stream of a file that is not there, succeeds.
bool WriteTagStream(const std::wstring& path, const std::vector<TagStreamRecord>& records);
std::vector<std::wstring> ReadFileTags(const std::wstring& path);

}  // namespace quorl::app
