/*
 * Keeps a list of past searches, reads it from a strict JSON file and writes it back on a
 * background thread. Loading turns bytes into UTF-16, parses the text into a separate list and
 * swaps that in once the whole file has passed. Adding, loading and serialising share
 * IsValidHistoryEntry, so an entry that the list takes is judged by the same rule in the file. A
 * change reaches the disk when the caller passes a Snapshot to Submit, whose thread serialises it.
 * The writer's mutex guards the waiting snapshot, target, stop flag and thread id, but not the
 * thread object, so Start and Stop calls must not overlap.
 */
#include "app/settings/search_history.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "common/data_folder.h"
#include "common/json.h"
#include "common/text_file.h"
#include "common/text_trim.h"
#include "common/unique_handle.h"
#include "common/utf8.h"
#include "core/bounded_join.h"

namespace quorl::app {
namespace {

// A decoded string longer than this refuses the file; no valid entry holds a longer text.
constexpr size_t kMaxHistoryStringLength = 32768;

bool IsHighSurrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(wchar_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Compares by ordinal value with case ignored, independent of the user's locale. An empty view may
// carry a null pointer, which CompareStringOrdinal rejects as an error even with length 0, so an
// empty literal stands in for it. An error result is not CSTR_EQUAL and thus counts as different.
bool SamePathIgnoringCase(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.empty() ? L"" : a.data(), static_cast<int>(a.size()), b.empty() ? L"" : b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Tab and line feed count as control units too, so a query with a line break in its middle is
// refused even though the reader can decode \n.
bool HasControlUnit(std::wstring_view text) {
    return std::any_of(text.begin(), text.end(), [](wchar_t unit) { return unit < 32 || unit == 127; });
}

bool HasUnpairedSurrogate(std::wstring_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        // A high unit directly followed by a low one is stepped over as a pair. D83D DE00 passes,
        // while DE00 D83D fails at its first unit, and a high unit at the very end fails because
        // nothing follows it.
        if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            ++i;
        } else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i])) {
            return true;
        }
    }
    return false;
}

// UTF-8 size of escaped text. Escaping leaves no surrogate unescaped, so every unit stands alone.
uint64_t Utf8Size(std::wstring_view escaped) {
    uint64_t size = 0;
    // For example "a" counts 1, U+00E9 counts 2 and U+20AC counts 3, so the three together add 6
    // bytes.
    for (wchar_t unit : escaped) size += unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
    return size;
}

// Whether the reader will take the entry back: it trims the query before checking, and it refuses
// unpaired surrogates, which the escaping would otherwise write as lone \u escapes.
bool ReaderAccepts(const SearchHistoryEntry& entry) {
    SearchHistoryEntry trimmed = entry;
    TrimSpaces(trimmed.query);
    return IsValidHistoryEntry(trimmed) && !HasUnpairedSurrogate(entry.query) && !HasUnpairedSurrogate(entry.path);
}

// Reads exactly the writer's shape. Its strings understand the escapes the writer produces for
// valid entries: \" and \\, \n, \r, \t and \/, and a supplementary character as two \u escapes
// (or written raw). Every other escape, including a \u escape of anything but a surrogate pair,
// is refused; the named control characters and the units below 32 could never form a valid entry.
class StrictHistoryReader {
public:
    explicit StrictHistoryReader(std::wstring_view text) : text_(text) {}

    // On a mismatch the white space is consumed but the unit is not, so a caller may test for
    // another token at the same place, as ParseSearchHistory does with a bracket and then a comma.
    bool Expect(wchar_t unit) {
        SearchHistorySkipSpace();
        if (position_ >= text_.size() || text_[position_] != unit) return false;
        ++position_;
        return true;
    }

    // A wrong key has already been consumed when this returns false, so the caller has to give up
    // the parse instead of trying another key.
    bool ExpectKey(std::wstring_view key) {
        std::wstring read;
        return ReadString(read) && read == key;
    }

    bool PeekIs(wchar_t unit) {
        SearchHistorySkipSpace();
        return position_ < text_.size() && text_[position_] == unit;
    }

    bool AtEnd() {
        SearchHistorySkipSpace();
        return position_ == text_.size();
    }

    // White space before the opening quote is skipped, but white space inside the string is kept.
    // On false, out may hold the part decoded so far; text that ends before the closing quote is
    // also a failure.
    bool ReadString(std::wstring& out) {
        out.clear();
        if (!Expect(L'"')) return false;
        while (position_ < text_.size()) {
            const wchar_t unit = text_[position_];
            if (unit == L'"') {
                ++position_;
                return true;
            }
            if (unit < 0x20) return false;
            if (unit == L'\\') {
                if (!ReadEscape(out)) return false;
            } else if (IsHighSurrogate(unit)) {
                // Both halves are taken in one step, so a low unit met at the start of a step has
                // no partner and is refused below.
                if (position_ + 1 >= text_.size() || !IsLowSurrogate(text_[position_ + 1])) return false;
                out.push_back(unit);
                out.push_back(text_[position_ + 1]);
                position_ += 2;
            } else if (IsLowSurrogate(unit)) {
                return false;
            } else {
                out.push_back(unit);
                ++position_;
            }
            // Checked after every step, so an overlong string stops the parse early. It applies
            // before the query is trimmed: 32768 decoded units pass here, and IsValidHistoryEntry
            // applies the tighter query limit later.
            if (out.size() > kMaxHistoryStringLength) return false;
        }
        return false;
    }

private:
    void SearchHistorySkipSpace() {
        while (position_ < text_.size()) {
            const wchar_t unit = text_[position_];
            if (unit != L' ' && unit != L'\t' && unit != L'\r' && unit != L'\n') break;
            ++position_;
        }
    }

    // The unit of a \u escape with four hexadecimal digits at offset, or -1.
    int32_t UnicodeEscapeAt(size_t offset) const {
        // Clamping the offset keeps the unsigned subtraction from wrapping when the offset lies
        // past the end. With 9 units of text and offset 6, 3 are left, fewer than the six an
        // escape needs, so the result is -1.
        if (text_.size() - std::min(offset, text_.size()) < 6 || text_[offset] != L'\\' || text_[offset + 1] != L'u') {
            return -1;
        }
        int32_t value = 0;
        for (size_t i = offset + 2; i < offset + 6; ++i) {
            const wchar_t unit = text_[i];
            int32_t digit = -1;
            if (unit >= L'0' && unit <= L'9') digit = unit - L'0';
            if (unit >= L'a' && unit <= L'f') digit = unit - L'a' + 10;
            if (unit >= L'A' && unit <= L'F') digit = unit - L'A' + 10;
            if (digit < 0) return -1;
            // The digits D83D build up as 13, 216, 3459 and 55357. Four digits reach at most
            // 65535, so the callers' cast to a 16-bit wchar_t loses nothing.
            value = value * 16 + digit;
        }
        return value;
    }

    // Entered with position_ on the backslash. It moves past the escape on success, by 2 units or
    // by 12 for a surrogate pair, and leaves position_ alone on failure.
    bool ReadEscape(std::wstring& out) {
        if (position_ + 1 >= text_.size()) return false;
        switch (text_[position_ + 1]) {
            case L'"': out.push_back(L'"'); break;
            case L'\\': out.push_back(L'\\'); break;
            case L'/': out.push_back(L'/'); break;
            case L'n': out.push_back(L'\n'); break;
            case L'r': out.push_back(L'\r'); break;
            case L't': out.push_back(L'\t'); break;
            case L'u': {
                const int32_t high = UnicodeEscapeAt(position_);
                if (high < 0 || !IsHighSurrogate(static_cast<wchar_t>(high))) return false;
                const int32_t low = UnicodeEscapeAt(position_ + 6);
                if (low < 0 || !IsLowSurrogate(static_cast<wchar_t>(low))) return false;
                out.push_back(static_cast<wchar_t>(high));
                out.push_back(static_cast<wchar_t>(low));
                position_ += 12;
                return true;
            }
            default: return false;
        }
        position_ += 2;
        return true;
    }

    std::wstring_view text_;
    size_t position_ = 0;
};

// The chain runs left to right and stops at the first mismatch, so "query" must come before "path"
// and an additional key refuses the entry. On false the entry may be partly filled and must be
// discarded.
bool ReadEntry(StrictHistoryReader& reader, SearchHistoryEntry& entry) {
    return reader.Expect(L'{') && reader.ExpectKey(L"query") && reader.Expect(L':') && reader.ReadString(entry.query) &&
           reader.Expect(L',') && reader.ExpectKey(L"path") && reader.Expect(L':') && reader.ReadString(entry.path) &&
           reader.Expect(L'}');
}

}  // namespace

// Does not trim, so callers trim the query first; otherwise a query of spaces alone would pass.
// The prefix must match in exact case, although paths are compared with each other without regard
// to case.
bool IsValidHistoryEntry(const SearchHistoryEntry& entry) {
    if (entry.query.empty() || entry.query.size() > kMaxHistoryQueryLength) return false;
    if (entry.path.size() > kMaxHistoryPathLength || !entry.path.starts_with(kSearchLocationPrefix)) return false;
    const std::wstring_view argument = std::wstring_view(entry.path).substr(kSearchLocationPrefix.size());
    // all_of is true for an empty range, so the bare prefix is refused along with a prefix
    // followed by nothing but white space.
    if (std::all_of(argument.begin(), argument.end(),
                    [](wchar_t unit) { return std::iswspace(static_cast<std::wint_t>(unit)) != 0; })) {
        return false;
    }
    return !HasControlUnit(entry.query) && !HasControlUnit(entry.path);
}

bool ParseSearchHistory(std::wstring_view text, std::vector<SearchHistoryEntry>& out) {
    if (text.size() > kMaxSearchHistoryFileSize) return false;
    StrictHistoryReader reader(text);
    // The version is matched as the single unit 1 followed by a comma, so 10 or 1.0 refuses the
    // text.
    if (!reader.Expect(L'{') || !reader.ExpectKey(L"version") || !reader.Expect(L':') || !reader.Expect(L'1') ||
        !reader.Expect(L',') || !reader.ExpectKey(L"entries") || !reader.Expect(L':') || !reader.Expect(L'[')) {
        return false;
    }
    std::vector<SearchHistoryEntry> taken;
    // Handles the empty array. Inside the loop a comma must be followed by another entry, so a
    // trailing comma before the bracket refuses the text.
    if (!reader.Expect(L']')) {
        for (;;) {
            SearchHistoryEntry entry;
            if (!ReadEntry(reader, entry)) return false;
            TrimSpaces(entry.query);
            if (!IsValidHistoryEntry(entry)) return false;
            // Later entries are still read and checked, so a file damaged past the 50th entry is
            // refused like any other damaged file, but once the list is full they are not compared:
            // a crafted file of several megabytes would otherwise cost millions of comparisons on
            // the UI thread at start-up.
            if (taken.size() < kMaxSearchHistoryEntries &&
                std::none_of(taken.begin(), taken.end(), [&entry](const SearchHistoryEntry& other) {
                    return SamePathIgnoringCase(other.path, entry.path);
                })) {
                // Entries come newest first, so of two paths that differ only in case the earlier,
                // newer one stays.
                taken.push_back(std::move(entry));
            }
            if (reader.Expect(L']')) break;
            if (!reader.Expect(L',')) return false;
        }
    }
    if (!reader.Expect(L'}') || !reader.AtEnd()) return false;
    out = std::move(taken);
    return true;
}

std::wstring SerializeSearchHistory(const std::vector<SearchHistoryEntry>& entries) {
    static constexpr std::wstring_view kHead = L"{\"version\":1,\"entries\":[";
    static constexpr std::wstring_view kTail = L"]}\n";
    std::wstring out(kHead);
    // Head and tail are counted up front, so the tail still fits whatever the loop appends. Both
    // are plain ASCII, 24 and 3 units, so an empty list gives a file of 27 bytes.
    uint64_t size = kHead.size() + kTail.size();
    size_t written = 0;
    std::wstring element;
    for (const SearchHistoryEntry& entry : entries) {
        // Counts written entries, not visited ones, so a skipped entry takes no place among the
        // 50. The comma below depends on the same count, which keeps a skipped first entry from
        // leaving a leading comma.
        if (written == kMaxSearchHistoryEntries) break;
        if (!ReaderAccepts(entry)) continue;
        element.assign(written == 0 ? L"" : L",");
        element += L"{\"query\":\"";
        JsonAppendEscaped(entry.query, element);
        element += L"\",\"path\":\"";
        JsonAppendEscaped(entry.path, element);
        element += L"\"}";
        // Fifty long paths of supplementary characters, six bytes per unit once escaped, would
        // exceed what the reader accepts; the newest entries that fit are kept instead.
        size += Utf8Size(element);
        // Stops instead of skipping, so an older, shorter entry cannot take the place of a newer
        // one that did not fit. A path at full length can need about 196,600 bytes; with short
        // queries 42 of these fit into 8,388,608 bytes and the 43rd ends the loop.
        if (size > kMaxSearchHistoryFileSize) break;
        out += element;
        ++written;
    }
    out += kTail;
    return out;
}

std::wstring SearchHistoryFilePath(const std::wstring& data_folder) {
    if (data_folder.empty()) return {};
    return data_folder + L"\\" + std::wstring(kSearchHistoryFileName);
}

bool SearchHistory::Load() { return Load(GetUserDataDirectory()); }

bool SearchHistory::Load(const std::wstring& data_folder) {
    if (!persistent || data_folder.empty()) return false;
    std::vector<char> bytes;
    {
        // Sharing read, write and delete access lets another handle replace or rename the file
        // while this one is open.
        common::UniqueFile file(CreateFileW(SearchHistoryFilePath(data_folder).c_str(), GENERIC_READ,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return false;
        LARGE_INTEGER size{};
        // Checked before the buffer is allocated. The limit of 8 MiB also means that the casts to
        // size_t and DWORD below cannot cut the size.
        if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0 ||
            static_cast<uint64_t>(size.QuadPart) > kMaxSearchHistoryFileSize) {
            return false;
        }
        bytes.resize(static_cast<size_t>(size.QuadPart));
        // An empty file needs no read; its empty text has no opening brace, so the load fails and
        // the entries stay as they were.
        if (!bytes.empty()) {
            DWORD got = 0;
            // A short read, for instance because the file shrank after its size was taken, counts
            // as failure, so a partial text is not parsed.
            if (!ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) ||
                got != bytes.size()) {
                return false;
            }
        }
    }
    std::wstring text;
    if (!Utf8ToWide(bytes.data(), bytes.size(), text)) return false;
    std::vector<SearchHistoryEntry> parsed;
    if (!ParseSearchHistory(text, parsed)) return false;
    entries = std::move(parsed);
    return true;
}

// Both arguments are copied before the list changes, so they may be views into an existing entry.
bool SearchHistory::Add(std::wstring_view query, std::wstring_view location) {
    SearchHistoryEntry entry{std::wstring(query), std::wstring(location)};
    TrimSpaces(entry.query);
    if (!IsValidHistoryEntry(entry)) return false;
    // This comparison is exact and covers the query as well. A location that differs in case, or a
    // new query for the same location, goes on and replaces the old entry.
    if (!entries.empty() && entries.front() == entry) return false;
    // Erasing before inserting keeps the paths distinct and moves a repeated search to the front:
    // adding B to A, B, C gives B, A, C. It also has to precede the move of entry, because the
    // comparison reads entry.path.
    std::erase_if(entries, [&entry](const SearchHistoryEntry& old) { return SamePathIgnoringCase(old.path, entry.path); });
    entries.insert(entries.begin(), std::move(entry));
    if (entries.size() > kMaxSearchHistoryEntries) entries.resize(kMaxSearchHistoryEntries);
    return true;
}

// The location must not be a view into one of the list's own entries, since erasing moves those
// strings while the comparison still reads it.
bool SearchHistory::Remove(std::wstring_view location) {
    return std::erase_if(entries, [location](const SearchHistoryEntry& old) {
               return SamePathIgnoringCase(old.path, location);
           }) != 0;
}

bool SearchHistory::Clear() {
    const bool had_entries = !entries.empty();
    entries.clear();
    return had_entries;
}

SearchHistorySnapshot SearchHistory::Snapshot() const { return SearchHistorySnapshot{persistent, entries}; }

SearchHistoryWriter::SearchHistoryWriter()
    : SearchHistoryWriter([](const std::wstring& target, std::wstring_view text) {
          return WriteFileAtomically(target, text);
      }) {}

SearchHistoryWriter::SearchHistoryWriter(WriteFunction write) : write_(std::move(write)) {}

SearchHistoryWriter::~SearchHistoryWriter() {
    // Destroying a std::thread that is still joinable terminates the process, so a running writer
    // is joined first, without a time limit.
    if (thread_.joinable()) Stop();
}

void SearchHistoryWriter::Start(std::wstring target_path) {
    if (thread_.joinable()) throw std::logic_error("the search history writer is already running");
    {
        // Set before the thread exists, so its first pass sees the target and a cleared stop flag.
        // Clearing the flag lets a stopped writer start again; a snapshot submitted before the
        // first Start is still waiting and gets written.
        std::lock_guard lock(mutex_);
        target_path_ = std::move(target_path);
        stop_ = false;
    }
    try {
        thread_ = std::thread(&SearchHistoryWriter::Run, this);
    } catch (const std::system_error&) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "cannot start the search history writer");
    }
    // StopWithin reads the id under the same lock to recognise a call from the writer thread
    // itself.
    std::lock_guard lock(mutex_);
    thread_id_ = thread_.get_id();
}

void SearchHistoryWriter::Submit(SearchHistorySnapshot snapshot) {
    {
        std::lock_guard lock(mutex_);
        // Once a stop is requested the thread may leave as soon as nothing is pending, so a later
        // snapshot might find nobody to write it.
        if (stop_) return;
        pending_ = std::move(snapshot);
        has_pending_ = true;
    }
    wake_.notify_all();
}

void SearchHistoryWriter::Stop() { StopWithin(INFINITE); }

bool SearchHistoryWriter::StopWithin(DWORD milliseconds) {
    {
        std::lock_guard lock(mutex_);
        // Joining itself would never return.
        if (thread_id_ != std::thread::id() && std::this_thread::get_id() == thread_id_) {
            throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur),
                                    "the search history writer cannot stop itself");
        }
        // Set after the self-stop check, so the exception leaves the writer running. It stays set
        // when the wait below times out, so Submit keeps dropping snapshots until another Start.
        stop_ = true;
    }
    wake_.notify_all();
    if (!diag::JoinWithin(thread_, milliseconds, "search_history_save_left_running")) return false;
    std::lock_guard lock(mutex_);
    thread_id_ = std::thread::id();
    return true;
}

void SearchHistoryWriter::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || has_pending_; });
        // Stop leaves only once nothing is pending, so a change made just before the end is kept.
        if (!has_pending_) return;
        // Taking the snapshot and clearing the flag under one lock means that a Submit during the
        // write marks a fresh snapshot, which the next pass picks up without sleeping.
        SearchHistorySnapshot snapshot = std::move(pending_);
        pending_ = SearchHistorySnapshot{};
        has_pending_ = false;
        const std::wstring target = target_path_;
        // Serialising and writing run without the lock, so Submit on the UI thread does not wait
        // for the disk. The target was copied beforehand for the same reason.
        lock.unlock();
        try {
            // A snapshot that is not persistent is consumed without touching the file. With no
            // data folder the path is empty and the write is skipped too.
            if (snapshot.persistent) {
                const std::wstring path = target.empty() ? SearchHistoryFilePath(GetUserDataDirectory()) : target;
                if (!path.empty()) write_(path, SerializeSearchHistory(snapshot.entries));
            }
        } catch (...) {
            // The next change writes the whole list again, so a failed write needs no repair.
        }
        // The lock must be held again here, because the wait at the top of the loop and the check
        // of has_pending_ after it both rely on it.
        lock.lock();
        wake_.notify_all();
    }
}

}  // namespace quorl::app
