#include "index/host/pipe_listener.h"

#include <memory>
#include <utility>
#include <vector>

#include "common/user_identity.h"
#include "common/worker_thread.h"
#include "index/engine/index_directory.h"
#include "index/host/caller_filtering.h"
#include "index/host/client.h"
#include "index/host/client_admission.h"
#include "index/host/client_threads.h"
#include "index/host/host_end.h"
#include "index/host/index_protocol.h"
#include "index/host/pipe_security.h"

namespace quorl::index {
namespace {

constexpr DWORD kMaxPipeInstances = 16;
constexpr DWORD kPipeBufferBytes = 65536;

bool PauseOnStopEvent(HANDLE stopEvent, DWORD ms) {
    if (stopEvent == nullptr) {
        Sleep(ms);
        return false;
    }
    return WaitForSingleObject(stopEvent, ms) == WAIT_OBJECT_0;
}

ListenerSteps CompleteSteps(ListenerSteps steps) {
    if (!steps.connect) steps.connect = ConnectPipeClient;
    if (!steps.peerUser) steps.peerUser = PipeClientUserSid;
    if (!steps.pause) steps.pause = PauseOnStopEvent;
    if (!steps.startThread) {
        steps.startThread = [](std::function<void()> body) {
            return common::StartWorkerThread(std::move(body));
        };
    }
    if (!steps.serviceLog) steps.serviceLog = [](std::wstring_view) {};
    return steps;
}

common::UniqueFile CreateInstance(const std::wstring& name, bool first, bool filtering) {
    DWORD openMode = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED;
    // The first instance must be this host's own: if another process already holds the name, it
    // is that process's pipe, not this one's.
    if (first) openMode |= FILE_FLAG_FIRST_PIPE_INSTANCE;
    const DWORD pipeMode =
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS;
    return common::UniqueFile(CreateNamedPipeW(name.c_str(), openMode, pipeMode, kMaxPipeInstances,
                                               kPipeBufferBytes, kPipeBufferBytes, 0,
                                               PipeInstanceSecurity(filtering)));
}

// Joins the readers whose clients have gone, so that their threads do not pile up.
void ReapFinishedReaders(HostState& state) {
    std::vector<ReaderThread>& readers = state.reader_threads;
    for (auto it = readers.begin(); it != readers.end();) {
        if (it->client && it->client->finished.load()) {
            JoinThread(it->thread);
            it = readers.erase(it);
        } else {
            ++it;
        }
    }
}

struct Admission {
    bool filtering = false;
    std::wstring hostUser;
};

// Lists the client on `pipe` and starts its threads, or closes it without a frame.
void AdmitClient(HostState& state, common::UniqueFile pipe, const RequestHandlers& handlers,
                 const ListenerSteps& steps, const Admission& admission) {
    std::wstring user = steps.peerUser(pipe.Get());
    if (!AdmitsPeer(admission.filtering, admission.hostUser, user)) return;
    auto client = std::make_shared<Client>(pipe.Release());
    client->userSid = std::move(user);
    const auto userOf = [](const std::shared_ptr<Client>& listed) {
        return std::wstring_view(listed->userSid);
    };
    const bool listed =
        state.clients.List(client, [&](const std::vector<std::shared_ptr<Client>>& clients) {
            return HasUserSlot(admission.filtering, clients, client->userSid, userOf);
        });
    // An unlisted client's pipe closes with the record.
    if (!listed) return;

    client->writerThread = steps.startThread([client] { ClientWriterThread(client); });
    if (!client->writerThread) {
        // Without a writer nothing could be sent: close the connection, never leave it half set up.
        CloseClient(*client, handlers);
        return;
    }
    common::UniqueKernelHandle reader =
        steps.startThread([client, &handlers] { ClientReaderThread(client, handlers); });
    if (!reader) {
        CloseClient(*client, handlers);
        return;
    }
    state.reader_threads.push_back(ReaderThread{client, std::move(reader)});
    std::vector<uint8_t> status = handlers.hostStatus ? handlers.hostStatus() : std::vector<uint8_t>{};
    QueueReply(*client, ReplyCode(IndexOp::Status), 0, std::move(status));
}

}  // namespace

PipeConnect ConnectPipeClient(HANDLE pipe, HANDLE stopEvent) {
    common::UniqueKernelHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event) return PipeConnect::Failed;
    OVERLAPPED overlapped{};
    overlapped.hEvent = event.Get();
    // Success, ERROR_PIPE_CONNECTED (the client came first) and every other immediate answer count
    // as connected: a client that is already gone is found out by its reader's first read.
    if (ConnectNamedPipe(pipe, &overlapped) || GetLastError() != ERROR_IO_PENDING) {
        return PipeConnect::Connected;
    }
    const HANDLE waits[] = {event.Get(), stopEvent};
    const DWORD waited = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    DWORD ignored = 0;
    if (waited == WAIT_OBJECT_0) {
        return GetOverlappedResult(pipe, &overlapped, &ignored, FALSE) ? PipeConnect::Connected
                                                                       : PipeConnect::Failed;
    }
    // The connect must be over before its OVERLAPPED and event go.
    CancelIoEx(pipe, &overlapped);
    GetOverlappedResult(pipe, &overlapped, &ignored, TRUE);
    return waited == WAIT_OBJECT_0 + 1 ? PipeConnect::Stopped : PipeConnect::Failed;
}

void PipeListenerThread(const RequestHandlers& handlers) { RunPipeListener(handlers, {}); }

void RunPipeListener(const RequestHandlers& handlers, const ListenerSteps& given) {
    const ListenerSteps steps = CompleteSteps(given);
    HostState& state = TheHostState();
    const bool machineScope = IsMachineScope();
    const Admission admission{FiltersCallers(state), UserSidString(GetCurrentProcess())};
    bool firstInstance = true;
    int firstInstanceFailures = 0;
    int connectFailures = 0;
    while (state.stop.IsRunning()) {
        if (state.stop.StopSignalled()) return;
        common::UniqueFile pipe = CreateInstance(state.pipe_name, firstInstance, admission.filtering);
        if (!pipe) {
            if (!firstInstance) {
                // All instances are taken, or the system is short of something for a moment.
                if (steps.pause(state.stop.StopEvent(), kLaterInstanceRetryMs)) return;
                continue;
            }
            // Outside machine scope another host of this user already serves the pipe. The
            // service waits a while for an instance that is going away, then gives up too.
            if (!machineScope || ++firstInstanceFailures >= kMaxFirstInstanceFailures) {
                steps.serviceLog(kFirstInstanceUnavailableLine);
                RequestHostEnd(state);
                return;
            }
            steps.serviceLog(kFirstInstanceBusyLine);
            if (steps.pause(state.stop.StopEvent(), kFirstInstanceRetryMs)) return;
            continue;
        }
        firstInstance = false;
        firstInstanceFailures = 0;

        const PipeConnect connected = steps.connect(pipe.Get(), state.stop.StopEvent());
        if (connected == PipeConnect::Stopped) return;
        if (connected == PipeConnect::Failed) {
            // That instance is closed and the next one listens. A connect that fails every time
            // would leave the host serving nobody while it looks alive, so it asks to end instead.
            pipe.Reset();
            if (++connectFailures >= kMaxConnectFailures) {
                RequestHostEnd(state);
                return;
            }
            continue;
        }
        connectFailures = 0;
        if (!state.stop.IsRunning()) return;
        ReapFinishedReaders(state);
        AdmitClient(state, std::move(pipe), handlers, steps, admission);
    }
}

}  // namespace quorl::index
