#pragma once

// The journal of the tag stream sync, "tag_ads_pending.dat" in the user data folder: every stream
// write is recorded there before it is tried and stays until it succeeded, so that an exit, a
// crash or a volume that is away loses none. One state per process; it also tells the tag import
// which streams are stale.

#include <windows.h>

#include <cstdint>
#include <mutex>
#include <string>

#include "app/places/tag_ads_journal_text.h"

namespace quorl::app {

inline constexpr wchar_t kTagAdsJournalName[] = L"tag_ads_pending.dat";
// A journal that cannot be parsed is renamed to this prefix and a stamp, and the sync starts over.
inline constexpr wchar_t kTagAdsJournalSetAsidePrefix[] = L"tag_ads_pending.dat.unreadable-";

struct TagAdsJournal {
    // Guards every member. Held while loading, merging and publishing, never while a file is written.
    std::mutex lock;
    // The data folder the journal was loaded for; a different folder loads afresh.
    std::wstring folder;
    // The writes not done yet, mirroring the journal file after every successful drain.
    TagAdsPendingMap pending;
    // The journal of `folder` was read, or did not exist, or was malformed and set aside.
    bool loaded = false;
    // Why it is not loaded: ERROR_INVALID_DATA for a malformed journal that could not be set aside,
    // else the error of the read.
    uint32_t load_error = ERROR_INVALID_DATA;
    // Where the last load moved a malformed journal, and whether no drain has reported it yet.
    std::wstring set_aside_path;
    bool set_aside_unreported = false;
};

// The one journal state of the process.
TagAdsJournal& TagAdsJournalState();

// With the journal lock held: loads the journal of the current data folder unless it is already
// loaded for that folder. A missing file is an empty journal. A malformed one (no header, a broken
// entry, text that is not UTF-8) is moved aside and the sync starts empty, with the move left for the
// next drain to report; when it cannot be moved, or the file cannot be read, the journal stays not
// loaded for this folder.
void LoadTagAdsJournal();

// Writes the map as the journal of the loaded folder through a temporary file. False, with the
// reason as the last error, when it could not be written; the previous journal then stays.
bool WriteTagAdsJournal(const TagAdsPendingMap& pending);

// Whether a stream write of the path is still waiting, or the journal could not be loaded (then
// every stream may be stale). Loads the journal when nothing has yet.
bool IsTagStreamPending(const std::wstring& path);

// The name a malformed journal is moved to at `utc`: the prefix and "YYYYMMDD-HHMMSS".
std::wstring SetAsideTagAdsJournalName(const SYSTEMTIME& utc);

}  // namespace quorl::app
