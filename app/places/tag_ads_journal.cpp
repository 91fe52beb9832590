#include "app/places/tag_ads_journal.h"

#include <cstdio>
#include <iterator>

#include "app/places/places_catalog.h"
#include "common/data_folder.h"
#include "common/text_file.h"
#include "core/runtime_log.h"

namespace quorl::app {

namespace {

std::wstring JournalFileIn(const std::wstring& folder) { return folder + L"\\" + kTagAdsJournalName; }

// Whether a failed read means the file's content is unusable rather than that it could not be
// read: text that is not UTF-8, or a file larger than any text file the program reads.
bool IsJournalContentError(DWORD error) { return error == ERROR_SUCCESS || error == ERROR_NO_UNICODE_TRANSLATION; }

// Moves the malformed journal aside so that neither this run nor the next stops at it. The time
// is UTC, as in the other stamped names of the data folder.
void SetAsideMalformedJournal(TagAdsJournal& journal) {
    SYSTEMTIME now{};
    GetSystemTime(&now);
    const std::wstring from = JournalFileIn(journal.folder);
    const std::wstring to = journal.folder + L"\\" + SetAsideTagAdsJournalName(now);
    // A copy of the same second can only be an earlier copy of this very file.
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        diag::RecordEvent("tag_ads_journal_set_aside_failed", {{"win32_error", error}}, diag::kSeverityFailure);
        journal.load_error = ERROR_INVALID_DATA;
        return;
    }
    diag::RecordEvent("tag_ads_journal_set_aside", {{"win32_error", ERROR_INVALID_DATA}}, diag::kSeverityFailure);
    journal.loaded = true;
    journal.load_error = 0;
    journal.set_aside_path = to;
    journal.set_aside_unreported = true;
}

}  // namespace

TagAdsJournal& TagAdsJournalState() {
    static TagAdsJournal journal;
    return journal;
}

std::wstring SetAsideTagAdsJournalName(const SYSTEMTIME& utc) {
    wchar_t stamp[32] = {};
    std::swprintf(stamp, std::size(stamp), L"%04u%02u%02u-%02u%02u%02u", unsigned{utc.wYear}, unsigned{utc.wMonth},
                  unsigned{utc.wDay}, unsigned{utc.wHour}, unsigned{utc.wMinute}, unsigned{utc.wSecond});
    return std::wstring(kTagAdsJournalSetAsidePrefix) + stamp;
}

void LoadTagAdsJournal() {
    TagAdsJournal& journal = TagAdsJournalState();
    std::wstring folder = GetUserDataDirectory();
    if (!folder.empty() && folder == journal.folder) return;
    journal.folder = std::move(folder);
    journal.pending.clear();
    journal.loaded = false;
    journal.load_error = ERROR_INVALID_DATA;
    journal.set_aside_path.clear();
    journal.set_aside_unreported = false;
    if (journal.folder.empty()) return;

    std::wstring text;
    SetLastError(ERROR_SUCCESS);
    if (!ReadTextFile(JournalFileIn(journal.folder), text)) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            journal.loaded = true;
            journal.load_error = 0;
            return;
        }
        if (!IsJournalContentError(error)) {
            journal.load_error = error;
            diag::RecordEvent("tag_ads_journal_read_failed", {{"win32_error", error}}, diag::kSeverityFailure);
            return;
        }
        SetAsideMalformedJournal(journal);
        return;
    }
    if (!ParseTagAdsJournal(text, journal.pending)) {
        SetAsideMalformedJournal(journal);
        return;
    }
    journal.loaded = true;
    journal.load_error = 0;
}

bool WriteTagAdsJournal(const TagAdsPendingMap& pending) {
    std::wstring folder;
    {
        TagAdsJournal& journal = TagAdsJournalState();
        std::lock_guard<std::mutex> hold(journal.lock);
        folder = journal.folder;
    }
    if (folder.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    return WriteFileAtomically(JournalFileIn(folder), TagAdsJournalText(pending));
}

bool IsTagStreamPending(const std::wstring& path) {
    TagAdsJournal& journal = TagAdsJournalState();
    std::lock_guard<std::mutex> hold(journal.lock);
    LoadTagAdsJournal();
    if (!journal.loaded) return true;
    return journal.pending.count(PathKey(path)) != 0;
}

}  // namespace quorl::app
