/*
 * Moves tag sets into the streams of their files in chains of drains, with a journal on disk
 * recording each write before it is made. StartDrain creates the state of a chain, ScheduleDrain
 * runs one drain as a posted job, and DrainTagAds merges, journals, writes and journals again. A
 * failure of kind "pending" is what makes ScheduleDrain post another drain. The turn lock is taken
 * before the journal's own lock, which is held only while the shared pending map is read or
 * replaced and not during stream writes.
 */
#include "app/places/tag_sync.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <utility>

#include "app/places/places_catalog.h"
#include "app/places/stream_volume.h"
#include "app/places/tag_ads_journal.h"
#include "fs/path_forms.h"

namespace quorl::app {

namespace {

// Held for a whole drain. Windows of different groups post to pools of their own, and two drains
// that merged and published the pending writes at the same time would drop each other's entries.
std::mutex& DrainTurn() {
    static std::mutex turn;
    return turn;
}

struct DrainWriterSeam {
    std::mutex lock;
    TagStreamWriter writer;
};

DrainWriterSeam& DrainWriter() {
    static DrainWriterSeam seam;
    return seam;
}

// Returns a copy taken under the lock, so a drain keeps one writer throughout even when another is
// set meanwhile.
TagStreamWriter CurrentDrainWriter() {
    DrainWriterSeam& seam = DrainWriter();
    std::lock_guard<std::mutex> hold(seam.lock);
    if (seam.writer) return seam.writer;
    return [](const std::wstring& path, const std::vector<TagStreamRecord>& records) {
        return WriteTagStream(path, records);
    };
}

// A stream that its volume cannot keep will never be written there: retrying it would report the
// same failure at every start for as long as the file lives.
bool IsPermanentStreamFailure(const TagAdsFailure& failure) {
    return failure.no_stream_support && failure.error == ERROR_NOT_SUPPORTED;
}

}  // namespace

// fetch_add returns the value before the addition, hence the + 1 that makes the first number 1.
// Relaxed order is enough because the number guards no other data.
uint64_t NextTagAdsReportSequence() {
    static std::atomic<uint64_t> sequence{0};
    return sequence.fetch_add(1, std::memory_order_relaxed) + 1;
}

void SetTagStreamWriterForTesting(TagStreamWriter writer) {
    DrainWriterSeam& seam = DrainWriter();
    std::lock_guard<std::mutex> hold(seam.lock);
    seam.writer = std::move(writer);
}

// The returned reference points into `failures` and is invalid once the vector grows again, so a
// caller that keeps the failure must copy it.
const TagAdsFailure& RecordTagAdsFailure(std::vector<TagAdsFailure>& failures, std::vector<std::wstring>& paths,
                                         const std::wstring& path, uint32_t kind, uint32_t error) {
    paths.push_back(path);
    TagAdsFailure failure;
    failure.path = path;
    failure.kind = kind;
    failure.error = error != 0 ? error : ERROR_GEN_FAILURE;
    // The volume is asked only for a failed stream write, because && skips the call for the other
    // kinds.
    failure.no_stream_support = kind == kTagAdsStreamWrite && VolumeLacksNamedStreams(path);
    failures.push_back(std::move(failure));
    return failures.back();
}

std::vector<std::wstring> DrainTagAds(const std::vector<TagAdsUpdate>& updates, std::vector<TagAdsFailure>& failures,
                                      std::map<std::wstring, TagAdsFailure>& failed) {
    std::lock_guard<std::mutex> turn(DrainTurn());
    const TagStreamWriter write = CurrentDrainWriter();
    TagAdsJournal& journal = TagAdsJournalState();
    std::vector<std::wstring> paths;
    // A journal set aside at its load is told once, whatever this drain does next.
    std::vector<TagAdsFailure> set_aside;
    TagAdsPendingMap merged;
    {
        std::lock_guard<std::mutex> hold(journal.lock);
        LoadTagAdsJournal();
        failures.clear();
        // The flag is cleared under the journal lock, so no later drain repeats this report. The
        // copy in `set_aside` lets the last branch below rebuild the list without losing it.
        if (journal.set_aside_unreported) {
            journal.set_aside_unreported = false;
            RecordTagAdsFailure(failures, paths, journal.set_aside_path, kTagAdsJournalRead, ERROR_INVALID_DATA);
            set_aside = failures;
        }
        // Without a loaded journal nothing is merged, since writing the file now could replace
        // entries that were not read. The updates are reported one by one; a drain without updates
        // names the folder instead.
        if (!journal.loaded) {
            for (const TagAdsUpdate& update : updates) {
                RecordTagAdsFailure(failures, paths, update.path, kTagAdsJournalRead, journal.load_error);
            }
            if (updates.empty()) {
                RecordTagAdsFailure(failures, paths, journal.folder, kTagAdsJournalRead, journal.load_error);
            }
            return paths;
        }
        merged = journal.pending;
        for (const TagAdsUpdate& update : updates) {
            std::wstring stored = CatalogPath(update.path);
            if (stored.empty() || fs::IsVirtualPath(stored)) continue;
            TagAdsUpdate entry;
            entry.path = std::move(stored);
            entry.records = update.records;
            std::wstring key = PathKey(entry.path);
            // An update carries the complete tag set, so it replaces a pending entry with the same
            // key rather than being combined with it.
            merged.insert_or_assign(std::move(key), std::move(entry));
        }
        // Memory takes the merge before the disk does. If the journal write below fails, the
        // entries are still there for a later drain of this process.
        journal.pending = merged;
    }
    if (merged.empty()) return paths;

    // No stream is written that the journal does not promise first.
    if (!WriteTagAdsJournal(merged)) {
        const DWORD error = GetLastError();
        for (const auto& [key, entry] : merged) {
            RecordTagAdsFailure(failures, paths, entry.path, kTagAdsJournalWrite, error);
        }
        return paths;
    }

    std::set<std::wstring> failed_now;
    size_t calls = 0;
    // Entries that already failed in this chain are passed over and do not use up the limit. With
    // 150 entries and no failures, three drains write 64, 64 and 22.
    for (auto it = merged.begin(); it != merged.end() && calls < kTagAdsWritesPerDrain;) {
        if (failed.count(it->first) != 0) {
            ++it;
            continue;
        }
        ++calls;
        if (write(it->second.path, it->second.records)) {
            it = merged.erase(it);
            continue;
        }
        // The error is read before RecordTagAdsFailure runs, because its volume query could change
        // the last error.
        const DWORD error = GetLastError();
        const TagAdsFailure failure =
            RecordTagAdsFailure(failures, paths, it->second.path, kTagAdsStreamWrite, error);
        if (IsPermanentStreamFailure(failure)) {
            it = merged.erase(it);
            continue;
        }
        // The entry stays in `merged`, and so in the journal, while `failed` keeps the later
        // drains of this chain from trying it again.
        failed[it->first] = failure;
        failed_now.insert(it->first);
        ++it;
    }

    // Written even when nothing is left, so that finished entries disappear from the file as well.
    const bool kept = WriteTagAdsJournal(merged);
    const DWORD kept_error = kept ? ERROR_SUCCESS : GetLastError();
    std::lock_guard<std::mutex> hold(journal.lock);
    if (kept) {
        journal.pending = merged;
        // What is left falls into three groups: failures of this drain are already listed,
        // failures of earlier drains are repeated with their stored error, and entries the limit
        // cut off become "pending".
        for (const auto& [key, entry] : merged) {
            if (failed_now.count(key) != 0) continue;
            const auto known = failed.find(key);
            if (known != failed.end()) {
                failures.push_back(known->second);
                paths.push_back(entry.path);
            } else {
                RecordTagAdsFailure(failures, paths, entry.path, kTagAdsPending, ERROR_IO_PENDING);
            }
        }
        return paths;
    }
    // The journal on disk still promises what the merge put in it; the streams written here are
    // written again by a later chain.
    failures = set_aside;
    paths.clear();
    for (const TagAdsFailure& failure : set_aside) paths.push_back(failure.path);
    // These entries have the kind "journal-write", and with no "pending" among them ScheduleDrain
    // ends the chain.
    for (const auto& [key, entry] : journal.pending) {
        RecordTagAdsFailure(failures, paths, entry.path, kTagAdsJournalWrite, kept_error);
    }
    return paths;
}

void ScheduleDrain(const std::shared_ptr<DrainState>& state, std::vector<TagAdsUpdate> updates) {
    if (!state || !state->post) return;
    // A std::function must be copyable, so the job shares one constant vector instead of copying
    // the updates with each copy of itself.
    auto owned = std::make_shared<const std::vector<TagAdsUpdate>>(std::move(updates));
    state->post([state, owned] {
        std::vector<TagAdsFailure> failures;
        DrainTagAds(*owned, failures, state->failed);
        const bool more = std::any_of(failures.begin(), failures.end(),
                                      [](const TagAdsFailure& failure) { return failure.kind == kTagAdsPending; });
        if (state->done) state->done(std::move(failures));
        // The next job is posted only after this drain has ended and reported, so reports keep
        // their order and `state->failed` needs no lock. "Pending" arises only after 64 calls,
        // each of which removed an entry or put it in `failed`, so a chain moves forward with each
        // drain.
        if (more) ScheduleDrain(state, {});
    });
}

void StartDrain(std::vector<TagAdsUpdate> updates, std::function<void(std::function<void()>)> post,
                std::function<void(std::vector<TagAdsFailure>)> done) {
    // The new state has an empty `failed`, which gives writes that failed in an earlier chain
    // another try.
    auto state = std::make_shared<DrainState>();
    state->post = std::move(post);
    state->done = std::move(done);
    ScheduleDrain(state, std::move(updates));
}

}  // namespace quorl::app
