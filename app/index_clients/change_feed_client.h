#pragma once

// The client of the index host's change feed, the source of the recent-changes view and of the
// change badges. The connection to the index host is not part of the program yet: until it is,
// every read is answered with status 2 (failure) and every poll with no folder states, each
// through the registered window message, so that a view tells the user the feed cannot answer.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorl::index {

// One recorded change. Kinds: 0 created, 1 modified, 2 deleted, 3 renamed, 4 moved in, 5 moved out.
struct ChangeRecord {
    uint64_t time = 0;
    uint32_t kind = 0;
    uint8_t is_directory = 0;
    // 0 for a change the program recorded itself.
    uint32_t origin = 0;
    std::wstring path;
    // The other place of a move or rename.
    std::wstring second_path;
};

// What the feed knows of the changes below one folder.
struct FolderChangeState {
    std::wstring folder;
    uint64_t last_change = 0;
    uint32_t change_count = 0;
    uint32_t kind_counts[6] = {};
    // Non-zero: the feed cannot summarize this folder.
    uint32_t blocking = 0;
    uint8_t flag = 0;
    uint32_t status = 0;
};

// An answer of the feed. Status 0 and 1 are success, 5 a location the feed does not cover, any
// other value a failure.
struct ChangeFeedResult {
    uint32_t status = 0;
    std::vector<FolderChangeState> folders;
    std::vector<ChangeRecord> records;
    // 0 when no further page exists.
    uint64_t cursor = 0;
};

// What a read asked for, as the client queued it.
struct ChangeReadRequest {
    std::wstring folder;
    uint64_t from = 0;
    uint64_t cursor = 0;
    uint32_t max_records = 0;
    int32_t request_id = 0;
    int32_t kind_filter = -1;
};

// A read of the recent-changes view that waits for its answer.
struct PendingChangesRead {
    const void* pane = nullptr;
    std::wstring location;
    int64_t listing_generation = 0;
    bool load_more = false;
};

// The hover card of a change badge.
struct ChangeCard {
    bool visible = false;
    std::wstring folder;
    float anchor_x = 0.0f;
    float anchor_y = 0.0f;
    int32_t pane = -1;
    int32_t row = -1;
    std::wstring detail;
    uint64_t hide_deadline = 0;
};

class ChangeFeedClient {
public:
    ChangeFeedClient() = default;
    ~ChangeFeedClient() { Stop(); }
    ChangeFeedClient(const ChangeFeedClient&) = delete;
    ChangeFeedClient& operator=(const ChangeFeedClient&) = delete;

    // Raises the stop flag and joins the connection thread. Safe when idle.
    void Stop() {
        stop.store(true);
        if (connection.joinable()) connection.join();
    }

    // Queues a read of the changes below `folder` since `from` (Unix seconds); `max_records` is
    // brought into 1 to 200. An answer already stored for the same id is dropped.
    void RequestChanges(const std::wstring& folder, uint64_t from, uint64_t cursor, uint32_t max_records,
                        int32_t request_id, int32_t kind_filter);
    // Queues a poll of the change states of `folders` since `since`; drops the stored poll answer.
    void RequestPoll(const std::vector<std::wstring>& folders, uint64_t since, int32_t request_id);
    // Disabling drops the stored answers; no effect when unchanged.
    void SetEnabled(bool on);
    // The window and message that answers are posted to; only the first call counts.
    void SetTarget(HWND window, UINT message);
    // Moves out and forgets the stored read answer of `request_id`; false when there is none.
    bool TakeChanges(int32_t request_id, ChangeFeedResult& out);
    // Moves out the stored poll answer when one is ready for `request_id`.
    bool TakePoll(int32_t request_id, ChangeFeedResult& out);
    // Stores an answer as the connection does when the feed has replied, and posts its message.
    void StoreChanges(int32_t request_id, ChangeFeedResult result);
    void StorePoll(int32_t request_id, ChangeFeedResult result);

    bool Enabled() const;
    // The reads and polls asked for since the client was made, for the view's own checks.
    std::vector<ChangeReadRequest> Reads() const;
    size_t PollCount() const;

    std::atomic<bool> stop{false};
    std::thread connection;

    // The view state of the window, used on the UI thread only.
    int32_t request_counter = 0;
    std::map<int32_t, PendingChangesRead> pending_reads;
    std::vector<std::wstring> collected_folders;
    std::vector<std::wstring> polled_folders;
    int32_t poll_id = 0;
    bool poll_pending = false;
    uint64_t last_poll_time = 0;
    uint64_t last_refresh_time = 0;
    std::map<std::wstring, FolderChangeState> badge_cache;
    bool view_enabled = false;
    int32_t view_days = 7;
    ChangeCard card;

private:
    void Post(int32_t request_id, bool is_read) const;

    mutable std::mutex lock_;
    bool enabled_ = false;
    HWND target_ = nullptr;
    UINT message_ = 0;
    std::map<int32_t, ChangeFeedResult> answers_;
    bool poll_ready_ = false;
    int32_t poll_answer_id_ = 0;
    ChangeFeedResult poll_answer_;
    std::vector<ChangeReadRequest> reads_;
    size_t polls_ = 0;
};

}  // namespace quorl::index
