#include <windows.h>

#include <utility>

#include "app/places/catalog_save_threads.h"
#include "app/places/places_catalog.h"
#include "app/places/tags_file.h"
#include "core/runtime_log.h"

namespace quorl::app {

namespace {

// A generation is tried at once and twice again, each wait longer by this much.
constexpr uint64_t kTagRetryStepMs = 250;
constexpr uint32_t kTagSaveAttempts = 3;

// Tells the log and, through the notices, the user that tag changes are not on disk. The two
// cases have names of their own: the log folds repeated failures of one name and error into one.
void ReportTagSaveFailure(PlacesCatalog& catalog, uint32_t error, uint64_t generation, bool final_attempt) {
    diag::RecordEvent(final_attempt ? "tags_final_save_failed" : "tags_save_retries_exhausted",
                      {{"error", error}, {"generation", generation}}, diag::kSeverityFailure);
    catalog.RaiseSaveNotice(kSaveNoticeTagSavesFailing);
}

}  // namespace

void PlacesCatalog::ScheduleTagSave() {
    if (!persist_enabled || load_failed || !loaded) {
        // Nothing is queued, but the change still counts: the views compare the places generation
        // to know when tag colours and lists changed.
        MarkPlacesDirty();
        return;
    }
    {
        std::lock_guard<std::mutex> hold(tags_mutex);
        ++tags_generation;
        // A copy still waiting is replaced: only the newest state is worth a write.
        pending_tags.emplace(tags, tags_generation);
        if (!tags_thread.joinable()) {
            tags_stop = false;
            tags_thread = std::thread(TagsSaveThread, std::ref(*this));
        }
    }
    // The places file carries a copy of the tags.
    MarkPlacesDirty();
    tags_wake.notify_all();
}

void TagsSaveThread(PlacesCatalog& catalog) {
    uint32_t failures = 0;
    uint64_t last = 0;
    std::unique_lock<std::mutex> lock(catalog.tags_mutex);
    for (;;) {
        // A generation that failed every attempt waits for a newer one, or for the stop.
        catalog.clock.wait_until(catalog.tags_wake, lock, CatalogClock::kNoDeadline, [&] {
            if (catalog.tags_stop) return true;
            if (!catalog.pending_tags) return false;
            return catalog.pending_tags->second != last || failures < kTagSaveAttempts;
        });
        if (!catalog.pending_tags) return;
        std::vector<TagEntry> copy = catalog.pending_tags->first;
        const uint64_t generation = catalog.pending_tags->second;
        const bool stopping = catalog.tags_stop;
        if (generation != last) failures = 0;
        lock.unlock();

        bool current = false;
        bool written = false;
        uint32_t error = 0;
        {
            std::lock_guard<std::mutex> writing(catalog.tags_write_mutex);
            {
                std::lock_guard<std::mutex> hold(catalog.tags_mutex);
                current = generation == catalog.tags_generation;
            }
            if (current) {
                written = WriteTagsJson(copy, generation);
                if (!written) {
                    error = GetLastError();
                    if (error == 0) error = ERROR_WRITE_FAULT;
                }
            }
            std::lock_guard<std::mutex> hold(catalog.tags_mutex);
            if (current && generation == catalog.tags_generation) {
                catalog.last_tag_save_error = error;
                if (written) {
                    catalog.pending_tags.reset();
                } else {
                    ++failures;
                }
            }
        }
        copy.clear();

        lock.lock();
        if (stopping) {
            if (catalog.pending_tags) {
                OutputDebugStringW(L"Quorl: final tag save failed; check the places.json recovery copy.\n");
                ReportTagSaveFailure(catalog, catalog.last_tag_save_error, generation, true);
            }
            return;
        }
        if (current && !written && failures >= kTagSaveAttempts) {
            OutputDebugStringW(L"Quorl: tag save retries exhausted; tag changes remain pending.\n");
            ReportTagSaveFailure(catalog, error, generation, false);
        }
        if (catalog.pending_tags && catalog.pending_tags->second == generation && failures < kTagSaveAttempts) {
            const uint64_t deadline = catalog.clock.now() + failures * kTagRetryStepMs;
            catalog.clock.wait_until(catalog.tags_wake, lock, deadline, [&] {
                return catalog.tags_stop || !catalog.pending_tags || catalog.pending_tags->second != generation;
            });
        }
        last = generation;
    }
}

}  // namespace quorl::app
