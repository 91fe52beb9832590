#pragma once

// The searches the user ran, newest first, kept in search_history.json in the data folder so that
// the omnibar's history popup can offer them again after a restart.
//
// The UI thread owns the list and changes it; after every change it hands a copy to the one
// background writer of the process, so typing and searching never wait for the disk.

#include <windows.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quorl::app {

inline constexpr size_t kMaxSearchHistoryEntries = 50;
inline constexpr size_t kMaxHistoryQueryLength = 4096;
inline constexpr size_t kMaxHistoryPathLength = 32768;
// Bounds both the file in bytes and its decoded text in UTF-16 units.
inline constexpr uint64_t kMaxSearchHistoryFileSize = 8ull * 1024 * 1024;
inline constexpr std::wstring_view kSearchHistoryFileName = L"search_history.json";
inline constexpr std::wstring_view kSearchLocationPrefix = L"quorl:search:";

struct SearchHistoryEntry {
    // What the user searched for, without leading or trailing white space.
    std::wstring query;
    // The "quorl:search:" location that runs the search again.
    std::wstring path;

    bool operator==(const SearchHistoryEntry&) const = default;
};

// True when the query has 1 to 4096 units, the path at most 32768 units, begins with
// "quorl:search:" and has something other than white space after it, and neither text holds a
// unit below 32 or DEL.
bool IsValidHistoryEntry(const SearchHistoryEntry& entry);

// What the writer receives: a copy taken on the UI thread.
struct SearchHistorySnapshot {
    bool persistent = true;
    std::vector<SearchHistoryEntry> entries;
};

struct SearchHistory {
    // When false the history neither reads nor writes its file (test and screenshot runs).
    bool persistent = true;
    // Newest first, at most 50, no two paths equal when case is ignored.
    std::vector<SearchHistoryEntry> entries;

    // Reads search_history.json from the user's data folder.
    bool Load();
    // Reads search_history.json from the given folder. On false the entries are unchanged: a
    // damaged or oversized file never empties a history that was already loaded.
    bool Load(const std::wstring& data_folder);

    // Records a search that was run; false when the pair is invalid or the same search is already
    // the newest entry, in which case nothing changed and nothing needs saving.
    bool Add(std::wstring_view query, std::wstring_view location);
    // Removes the entries for the location (case ignored); true when any went.
    bool Remove(std::wstring_view location);
    // Removes every entry; true when there were any.
    bool Clear();

    SearchHistorySnapshot Snapshot() const;
};

// Reads exactly the shape that SerializeSearchHistory writes, white space allowed between tokens.
// Anything else refuses the whole text. On true out holds the first 50 distinct entries; on false
// it is left as it was.
bool ParseSearchHistory(std::wstring_view text, std::vector<SearchHistoryEntry>& out);

// The file text: one line, ending with a line feed. Entries that are invalid or that the reader
// would refuse are left out, and so are those that come after the 50th written one or that would
// make the file larger than the reader accepts.
std::wstring SerializeSearchHistory(const std::vector<SearchHistoryEntry>& entries);

// "<folder>\search_history.json", or empty for an empty folder.
std::wstring SearchHistoryFilePath(const std::wstring& data_folder);

// The single background thread that writes the history. Submitting replaces a snapshot that is
// still waiting, so a burst of changes costs at most the write in progress and one more, and the
// last write always holds the newest list.
class SearchHistoryWriter {
public:
    // Receives the target path and the file text; its result is not looked at, because a failed
    // write is simply repeated in full by the next change.
    using WriteFunction = std::function<bool(const std::wstring& target, std::wstring_view text)>;

    // Writes with WriteFileAtomically.
    SearchHistoryWriter();
    explicit SearchHistoryWriter(WriteFunction write);
    // Stops a running writer, writing a snapshot that is still pending.
    ~SearchHistoryWriter();

    SearchHistoryWriter(const SearchHistoryWriter&) = delete;
    SearchHistoryWriter& operator=(const SearchHistoryWriter&) = delete;

    // Starts the thread. An empty target means search_history.json in the data folder, looked up at
    // every write. Throws std::system_error when the thread cannot be created, and std::logic_error
    // when the writer is already running.
    void Start(std::wstring target_path);
    // Hands a snapshot to the thread; dropped after Stop.
    void Submit(SearchHistorySnapshot snapshot);
    // Writes what is pending, then ends the thread. Calling it on the writer thread throws
    // std::system_error (resource deadlock would occur) and leaves the writer running.
    void Stop();
    // Stop, waiting for the thread no longer than the bound. False when the bound passed with a write
    // still running: the runtime log says "search_history_save_left_running", and the thread finishes
    // the write on its own; the file is written to a temporary name and renamed, so a process that
    // ends meanwhile keeps the previous file whole. The writer must outlive the thread: its
    // destructor waits for it.
    bool StopWithin(DWORD milliseconds);

private:
    void Run();

    WriteFunction write_;
    std::wstring target_path_;
    std::mutex mutex_;
    std::condition_variable wake_;
    SearchHistorySnapshot pending_;
    bool has_pending_ = false;
    bool stop_ = false;
    std::thread thread_;
    std::thread::id thread_id_;
};

}  // namespace quorl::app
