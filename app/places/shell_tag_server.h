#pragma once

// The COM server behind File Explorer's "Quorl tags" menu. Explorer creates one Command per
// choice, names it "quorl.tag.<id>", hands it the selection and calls Execute; Execute only starts
// a worker, which reads the selection's file-system paths from its own apartment and queues a job
// for the UI thread to apply at its next timer tick.

#include <windows.h>
#include <objidl.h>
#include <shobjidl.h>

#include <wrl/client.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quorl::app::shell_tags {

// {A2D41CF7-62E1-49F4-BCE9-3624D44FB779}, the class every tag sub-command delegates to.
inline constexpr CLSID kShellTagClassId = {
    0xA2D41CF7, 0x62E1, 0x49F4, {0xBC, 0xE9, 0x36, 0x24, 0xD4, 0x4F, 0xB7, 0x79}};

// Limits that keep what Explorer can make the program hold bounded.
inline constexpr int32_t kMaxActiveWorkers = 16;
inline constexpr size_t kMaxQueuedJobs = 256;
inline constexpr uint64_t kMaxQueuedBytes = 0x1000000;
inline constexpr uint64_t kMaxJobBytes = 0x800000;
inline constexpr size_t kMaxJobPaths = 10000;
inline constexpr uint64_t kJobLifetimeMs = 60000;

// One invocation of a tag sub-command.
struct TagJob {
    GUID id{};
    // GetTickCount64() + 60000 at Execute; the job is void after it.
    uint64_t deadline = 0;
    std::wstring tag_id;
    // File-system paths of the selected items, in the selection's order.
    std::vector<std::wstring> paths;
};

bool operator==(const TagJob& a, const TagJob& b);

// 80 + 2 x the tag id's length + the sum over the paths of (32 + 2 x the path's length).
uint64_t JobCost(const TagJob& job);

// A valid tag id, 1 to 10000 well-formed absolute paths (drive or UNC), a non-zero id and a cost
// of at most 8 MiB.
bool IsValidJob(const TagJob& job);

// CoCreateGuid into `out`; false when it failed.
bool NewJobId(GUID& out);

// What the process-wide registration, the Factory, every Command and every worker share. It lives
// until the last holder lets go, so a worker that finishes after StopServer still has somewhere
// to drop its job.
struct ServerState {
    std::mutex mutex;
    bool running = true;
    std::vector<TagJob> queue;
    uint64_t queued_bytes = 0;
    int32_t failed = 0;
    std::atomic<int32_t> active_workers{0};
    std::atomic<int32_t> live_commands{0};
};

// The shell items' file-system paths into the job's `paths`; any item without one, more than
// 10000 items, an overlong path or the job's deadline fails the whole read.
HRESULT ReadSelectionPaths(IShellItemArray* items, TagJob& job);

// What a worker owns: the agile reference to the selection, the state and the job it fills.
struct WorkerRecord {
    Microsoft::WRL::ComPtr<IAgileReference> selection;
    std::shared_ptr<ServerState> state;
    TagJob job;
};

// Body of the worker that Execute starts.
void CollectSelection(std::unique_ptr<WorkerRecord> record);

class Factory final : public IClassFactory {
public:
    explicit Factory(std::shared_ptr<ServerState> state) : state_(std::move(state)) {}
    Factory(const Factory&) = delete;
    Factory& operator=(const Factory&) = delete;

    STDMETHODIMP QueryInterface(REFIID riid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** out) override;
    STDMETHODIMP LockServer(BOOL lock) override;

private:
    ~Factory() = default;

    std::atomic<ULONG> references_{1};
    std::shared_ptr<ServerState> state_;
};

class Command final : public IExecuteCommand, public IObjectWithSelection, public IInitializeCommand {
public:
    explicit Command(std::shared_ptr<ServerState> state);
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    STDMETHODIMP QueryInterface(REFIID riid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP SetKeyState(DWORD) override { return S_OK; }
    STDMETHODIMP SetParameters(LPCWSTR) override { return S_OK; }
    STDMETHODIMP SetPosition(POINT) override { return S_OK; }
    STDMETHODIMP SetShowWindow(int) override { return S_OK; }
    STDMETHODIMP SetNoShowUI(WINBOOL) override { return S_OK; }
    STDMETHODIMP SetDirectory(LPCWSTR) override { return S_OK; }
    STDMETHODIMP Execute() override;

    STDMETHODIMP SetSelection(IShellItemArray* items) override;
    STDMETHODIMP GetSelection(REFIID riid, void** out) override;

    STDMETHODIMP Initialize(LPCWSTR name, IPropertyBag* bag) override;

private:
    ~Command();

    std::atomic<ULONG> references_{1};
    std::shared_ptr<ServerState> state_;
    Microsoft::WRL::ComPtr<IShellItemArray> selection_;
    std::wstring tag_id_;
    bool executed_ = false;
};

// Registers the class object on the calling (UI) thread; S_OK when it is registered already.
HRESULT RunServer();
// Stops accepting jobs, drops the queued ones and revokes the class object.
void StopServer();
// The queued jobs, oldest first; empty without a server.
std::vector<TagJob> TakeQueuedJobs();
// The invocations that could not be queued since the last call; 0 without a server.
int32_t TakeFailedCount();
// Workers running, Commands alive or jobs queued.
bool IsServerBusy();

// A Factory over the state, for RunServer and for callers in the same process.
HRESULT CreateFactory(std::shared_ptr<ServerState> state, IClassFactory** out);
// The state of the running server; empty when it is stopped.
std::shared_ptr<ServerState> CurrentServerState();

// How Execute makes the selection reachable from the worker's apartment. RoGetAgileReference by
// default; Wine only stubs it, so tests put their own in.
using AgileReferenceMaker = HRESULT (*)(IShellItemArray* items, IAgileReference** out);
void SetAgileReferenceMaker(AgileReferenceMaker maker);
// How Execute starts a worker: 0 when `body(argument)` runs on a new thread, else the Win32 error.
using WorkerStarter = DWORD (*)(LPTHREAD_START_ROUTINE body, void* argument);
void SetWorkerStarter(WorkerStarter starter);

}  // namespace quorl::app::shell_tags
