/*
 * Turns the manager's running and queued requests into JSON text and back. Saving builds the text
 * under statusMutex_ and touches the disk after releasing it; loading reads the file unlocked,
 * then stores the parsed entries in unfinishedEntries_. From there ResumeJournalEntries queues
 * them again or DiscardJournalEntries drops them, and both pass the destination folders on in
 * foldersToTidy_. The mutex is not recursive, so saving and loading must be called without it
 * held.
 */
#include "ops/operation_journal.h"

#include <windows.h>

#include <utility>

#include "common/json.h"
#include "common/text_file.h"
#include "ops/ops_manager.h"

namespace quorl::ops {

namespace {

void AppendJsonString(std::wstring_view value, std::wstring& out) {
    out += L'"';
    JsonAppendEscaped(value, out);
    out += L'"';
}

void AppendJsonStrings(const std::vector<std::wstring>& values, std::wstring& out) {
    out += L'[';
    for (size_t i = 0; i < values.size(); ++i) {
        if (i != 0) out += L',';
        AppendJsonString(values[i], out);
    }
    out += L']';
}

const wchar_t* JsonBool(bool value) { return value ? L"true" : L"false"; }

// The decimal digits of a journaled seq; 0 for anything else.
uint64_t ParseSeq(const std::wstring& text) {
    // UINT64_MAX has 20 digits, so longer text cannot be a valid number.
    if (text.empty() || text.size() > 20) return 0;
    uint64_t value = 0;
    for (const wchar_t ch : text) {
        if (ch < L'0' || ch > L'9') return 0;
        const uint64_t digit = static_cast<uint64_t>(ch - L'0');
        // Tests for overflow before multiplying: 18446744073709551615 still passes, while the same
        // number ending in 6 gives 0.
        if (value > (UINT64_MAX - digit) / 10) return 0;
        value = value * 10 + digit;
    }
    return value;
}

// The object texts of the "entries" array starting at `start` ('['), braces counted outside
// strings; false when anything but objects and commas stands in it or an object does not close.
bool SplitEntryObjects(std::wstring_view text, size_t start, std::vector<std::wstring_view>& objects) {
    size_t at = start + 1;
    for (;;) {
        while (at < text.size() && (text[at] == L' ' || text[at] == L'\n' || text[at] == L'\r' || text[at] == L'\t')) {
            ++at;
        }
        if (at >= text.size() || text[at] == L']') return true;
        if (text[at] == L',') {
            ++at;
            continue;
        }
        if (text[at] != L'{') return false;
        const size_t begin = at;
        int depth = 0;
        bool inString = false;
        for (; at < text.size(); ++at) {
            const wchar_t ch = text[at];
            if (inString) {
                if (ch == L'\\') {
                    // Steps over the escaped character too, so that the quote in \" does not end
                    // the string and a brace after it is not counted.
                    ++at;
                } else if (ch == L'"') {
                    inString = false;
                }
                continue;
            }
            if (ch == L'"') {
                inString = true;
            } else if (ch == L'{') {
                ++depth;
            } else if (ch == L'}' && --depth == 0) {
                // Depth starts at 0 and the first character is the opening brace, so {"a":{}}
                // counts 1, 2, 1, 0 and stops at its last brace.
                break;
            }
        }
        if (at >= text.size()) return false;
        ++at;
        // The views point into the caller's text, which must outlive them.
        objects.push_back(text.substr(begin, at - begin));
    }
}

}  // namespace

// Applied both when writing and when reading, so a hand-edited entry without sources is dropped as
// well.
bool IsJournaled(const OpRequest& request) {
    return !request.sources.empty() || request.type == OpType::EmptyRecycleBin;
}

std::wstring BuildJournalText(const std::vector<JournalEntry>& entries) {
    std::wstring text = L"{\n  \"schema\":1,\n  \"entries\":[";
    bool any = false;
    for (const JournalEntry& entry : entries) {
        const OpRequest& request = entry.request;
        if (!IsJournaled(request)) continue;
        if (any) text += L',';
        any = true;
        // The 64-bit seq is written as a string for ParseSeq, because the integers read back here
        // are held in 32 bits.
        text += L"\n    {\"seq\":\"" + std::to_wstring(entry.seq) + L"\"";
        text += L",\"active\":";
        text += JsonBool(entry.active);
        text += L",\"type\":" + std::to_wstring(request.type);
        text += L",\"policy\":" + std::to_wstring(request.policy);
        text += L",\"undo\":";
        text += JsonBool(request.undo);
        text += L",\"duplicate_cleanup\":";
        text += JsonBool(request.duplicate_cleanup);
        text += L",\"sources\":";
        AppendJsonStrings(request.sources, text);
        text += L",\"dest\":";
        AppendJsonString(request.dest, text);
        text += L",\"name\":";
        AppendJsonString(request.name, text);
        text += L",\"names\":";
        AppendJsonStrings(request.names, text);
        // Left out when false, which is also the value the reader assumes for a missing member.
        if (request.only_if_empty) text += L",\"only_if_empty\":true";
        text += L'}';
    }
    // The result is never empty: without entries it still holds the schema and an empty list.
    text += any ? L"\n  ]\n}\n" : L"]\n}\n";
    return text;
}

std::vector<JournalEntry> ParseJournalText(std::wstring_view text) {
    std::vector<JournalEntry> entries;
    if (JsonGetInt(text, L"schema", 0) != 1) return entries;
    const int64_t found = JsonFindMemberIn(text, L"entries");
    // The negative check must come first, since the cast would turn -1 into a huge index.
    if (found < 0 || static_cast<size_t>(found) >= text.size() || text[static_cast<size_t>(found)] != L'[') {
        return entries;
    }
    std::vector<std::wstring_view> objects;
    if (!SplitEntryObjects(text, static_cast<size_t>(found), objects)) return entries;
    for (const std::wstring_view object : objects) {
        const int32_t type = JsonGetInt(object, L"type", -1);
        const int32_t policy = JsonGetInt(object, L"policy", -1);
        // A missing number reads as -1 and fails here too. The bounds must grow with the enums: a
        // request of type 10 would be written but dropped on reading.
        if (type < 0 || type > 9 || policy < 0 || policy > 2) continue;
        JournalEntry entry;
        entry.seq = ParseSeq(JsonGetString(object, L"seq", L"0"));
        entry.active = JsonGetBool(object, L"active", false);
        OpRequest& request = entry.request;
        request.type = static_cast<uint32_t>(type);
        request.policy = static_cast<uint32_t>(policy);
        request.sources = JsonGetStringArray(object, L"sources");
        request.dest = JsonGetString(object, L"dest");
        request.name = JsonGetString(object, L"name");
        request.names = JsonGetStringArray(object, L"names");
        request.undo = JsonGetBool(object, L"undo", false);
        request.duplicate_cleanup = JsonGetBool(object, L"duplicate_cleanup", false);
        request.only_if_empty = JsonGetBool(object, L"only_if_empty", false);
        // ParseSeq gives 0 for unreadable digits, and the manager's counter starts at 1, so 0
        // marks a bad entry.
        if (entry.seq == 0 || !IsJournaled(request)) continue;
        entries.push_back(std::move(entry));
    }
    return entries;
}

void SaveOperationJournal(OpsManager& manager) {
    std::wstring path;
    std::wstring text;
    {
        std::lock_guard lock(manager.statusMutex_);
        if (manager.journalPath_.empty()) return;
        path = manager.journalPath_;
        if (manager.hasCurrentEntry_ || !manager.requestQueue_.empty()) {
            std::vector<JournalEntry> entries;
            if (manager.hasCurrentEntry_) {
                // The running request goes first, so a resume queues it ahead of those that were
                // waiting behind it.
                entries.push_back(JournalEntry{manager.currentEntry_.sequence, manager.currentEntry_.request, true});
            }
            for (const QueueEntry& queued : manager.requestQueue_) {
                if (queued.path.empty()) entries.push_back(JournalEntry{queued.sequence, queued.request, false});
            }
            text = BuildJournalText(entries);
        }
    }
    // Empty only when nothing ran and nothing was queued, as BuildJournalText does not return an
    // empty text.
    if (text.empty()) {
        // Nothing is left to recover.
        DeleteFileW(path.c_str());
        return;
    }
    // A failed write leaves the previous journal; the next change writes again.
    WriteFileAtomically(path, text);
}

void LoadOperationJournal(OpsManager& manager) {
    std::wstring path;
    {
        std::lock_guard lock(manager.statusMutex_);
        // Cleared before the read, so that an empty path or an unreadable file does not leave
        // entries of an earlier path.
        manager.unfinishedEntries_.clear();
        path = manager.journalPath_;
    }
    if (path.empty()) return;
    std::wstring text;
    if (!ReadTextFile(path, text)) return;
    std::vector<JournalEntry> entries = ParseJournalText(text);
    std::lock_guard lock(manager.statusMutex_);
    manager.unfinishedEntries_ = std::move(entries);
}

void OpsManager::SetJournalPath(const std::wstring& path) {
    {
        std::lock_guard lock(statusMutex_);
        if (running_) return;
        journalPath_ = path;
    }
    // Called after the block has released statusMutex_, which the load locks itself.
    LoadOperationJournal(*this);
}

// Returns a copy, so the caller can go through the entries without the mutex.
std::pair<std::vector<JournalEntry>, bool> OpsManager::LoadedJournalEntries() const {
    std::lock_guard lock(statusMutex_);
    bool activePermanentDelete = false;
    for (const JournalEntry& entry : unfinishedEntries_) {
        if (entry.active && entry.request.type == OpType::PermanentDelete) activePermanentDelete = true;
    }
    return {unfinishedEntries_, activePermanentDelete};
}

// Entries that are only reported are cleared along with the queued ones, so a caller that wants to
// show them must call LoadedJournalEntries first. A closed manager returns false and keeps its
// entries.
bool OpsManager::ResumeJournalEntries() {
    bool all = true;
    {
        std::lock_guard lock(statusMutex_);
        if (closed_) return false;
        for (JournalEntry& entry : unfinishedEntries_) {
            // Must precede the move of the request below, which may leave dest empty; entries that
            // are not queued get their folder tidied too.
            if (!entry.request.dest.empty()) foldersToTidy_.push_back(entry.request.dest);
            // Emptying the Recycle Bin and deleting for good cannot tell how far they got, and a
            // duplicate cleanup must be checked against a new scan: they are only reported.
            if (entry.request.type == OpType::PermanentDelete || entry.request.type == OpType::EmptyRecycleBin ||
                entry.request.duplicate_cleanup) {
                all = false;
                continue;
            }
            OpRequest request = std::move(entry.request);
            QueueEntry queued;
            queued.request = std::move(request);
            // The journaled seq came from an earlier counter, and each manager counts from 1
            // again, so reusing an old 7 could clash with a new 7.
            queued.sequence = NextSequence();
            // A resumed move or delete leaves out what the interrupted run already took away; the
            // worker looks, since the sources may be on a share.
            if (queued.request.type == OpType::Move || queued.request.type == OpType::Delete) {
                // Marked under the same lock that guards the queue, so the request cannot be taken
                // before its mark is set.
                resumedEntries_.insert(queued.sequence);
            }
            requestQueue_.push_back(std::move(queued));
        }
        unfinishedEntries_.clear();
    }
    workWake_.notify_one();
    // Runs after the lock is released, because the callback may call methods that take
    // statusMutex_.
    Notify();
    return all;
}

// A closed manager does nothing and leaves the file for the next start.
void OpsManager::DiscardJournalEntries() {
    std::wstring path;
    {
        std::lock_guard lock(statusMutex_);
        if (closed_) return;
        for (const JournalEntry& entry : unfinishedEntries_) {
            if (!entry.request.dest.empty()) foldersToTidy_.push_back(entry.request.dest);
        }
        unfinishedEntries_.clear();
        path = journalPath_;
    }
    if (!path.empty()) DeleteFileW(path.c_str());
    // The worker is woken for the folders added above, although no request was queued.
    workWake_.notify_one();
}

}  // namespace quorl::ops
