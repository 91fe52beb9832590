#pragma once

// One connection to the index pipe. The listener makes it; its reader thread reads and dispatches
// its requests, its writer thread sends its queued replies, the search worker and the status
// broadcast queue replies for it from their own threads. It goes with the last shared reference,
// so a search job for a client that just left still holds a valid record.
//
// Locks: the reply queue's own mutex (queue, counters, alive), the result-set mutex (the map), and
// the client list's mutex for the change-recording fields. No path holds two of them.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/unique_handle.h"
#include "index/host/client_visibility.h"
#include "index/host/reply_queue.h"
#include "index/host/result_set.h"

namespace quorl::index {

struct Client {
    // Takes over the connected pipe instance.
    explicit Client(HANDLE connectedPipe);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool Alive() const { return queue.Alive(); }
    HANDLE Pipe() const { return pipe.load(); }

    // Invalid once the reader's teardown closed it; read without a lock by the I/O loops.
    std::atomic<HANDLE> pipe;
    ReplyQueue queue;
    common::UniqueKernelHandle writerThread;
    std::atomic<bool> finished{false};  // the reader thread has ended

    std::mutex resultSetMutex;
    std::map<uint64_t, ResultSet> resultSets;

    std::wstring userSid;  // written before the client is listed, read-only afterwards

    // Under the client list's mutex: the key op 4 stored and whether this client wants recording.
    std::wstring userKey;
    bool changeRecording = false;

    // The caller's token, null until the reader captured it. The reader adopts it once and it
    // stays until the client goes, so the search worker and the handlers may use the handle they
    // read while the reader goes on.
    HANDLE CallerToken() const { return callerTokenView_.load(std::memory_order_acquire); }
    void AdoptCallerToken(common::UniqueKernelHandle token) {
        callerToken_ = std::move(token);
        callerTokenView_.store(callerToken_.Get(), std::memory_order_release);
    }

    // The search worker's alone: the folders decided for this caller.
    ClientVisibility visibility;

private:
    common::UniqueKernelHandle callerToken_;
    std::atomic<HANDLE> callerTokenView_{nullptr};
};

// Queues one reply frame for the client. False when the host is stopping, the client is gone, or
// the frame does not fit in its queue and the client was dropped by this call.
bool QueueReply(Client& client, uint32_t replyCode, uint32_t requestId, std::vector<uint8_t> payload);

// Marks the client dead, empties its queue, cancels its pipe's I/O and wakes its writer.
void DropClient(Client& client);

}  // namespace quorl::index
