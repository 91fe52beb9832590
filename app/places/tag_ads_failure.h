#pragma once

// One problem that a drain of the tag stream sync reports to the windows. It carries a Win32 code
// and no wording: the text the user reads is chosen on the UI thread (TagSyncFailureText).

#include <cstdint>
#include <string>

namespace quorl::app {

// What went wrong; the numbers travel in reports and the words below appear in the texts.
inline constexpr uint32_t kTagAdsJournalRead = 0;   // "journal-read": the journal could not be loaded
inline constexpr uint32_t kTagAdsJournalWrite = 1;  // "journal-write": the journal could not be written
inline constexpr uint32_t kTagAdsStreamWrite = 2;   // "stream-write": the file's stream could not be written
inline constexpr uint32_t kTagAdsPending = 3;       // "pending": still waiting, another drain follows

struct TagAdsFailure {
    // The file; the data folder (or the set-aside journal) for a journal problem of no file.
    std::wstring path;
    uint32_t kind = kTagAdsStreamWrite;
    // Never 0: a failure without a code is reported as ERROR_GEN_FAILURE.
    uint32_t error = 31;
    // Only for "stream-write": the path's volume was found and keeps no named streams.
    bool no_stream_support = false;
};

// The word of a kind as the texts show it, never translated; "unknown" for another number.
const wchar_t* TagAdsFailureKindWord(uint32_t kind);

}  // namespace quorl::app
