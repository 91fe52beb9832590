/*
 * Serves Explorer's tag commands over COM and turns each one into a queued job for the UI thread.
 * COM asks the Factory for a Command, which receives its verb name and selection and then
 * executes; Execute starts a worker that reads the paths in its own apartment and queues the job.
 * The UI thread collects jobs and failures with TakeQueuedJobs and TakeFailedCount. One
 * ServerState, shared by factory, commands and workers, holds the queue under a mutex beside
 * atomic counts, and its running flag tells late callers that the server has stopped.
 */
#include "app/places/shell_tag_server.h"

#include <new>
#include <utility>

#include "app/places/tag_id.h"
#include "common/unique_handle.h"

namespace quorl::app::shell_tags {

namespace {

// Must match what TagVerbName puts in front of the id, and the length below must match this text.
constexpr wchar_t kShellTagCommandPrefix[] = L"quorl.tag.";
constexpr size_t kShellTagCommandPrefixLength = 10;
constexpr uint64_t kMaxSelectionBytes = 0x7FFC00;
constexpr size_t kMaxShellTagPath = 32767;

// The registration lives on the UI thread only, like the class object COM hands calls to.
struct ServerRegistration {
    // 0 means that no class object is registered; RunServer and StopServer both decide by it.
    DWORD cookie = 0;
    // Commands and workers hold references of their own, so the state outlives StopServer for as
    // long as one of them needs it.
    std::shared_ptr<ServerState> state;
};

ServerRegistration& Registration() {
    static ServerRegistration registration;
    return registration;
}

using RoGetAgileReferenceFn = HRESULT(WINAPI*)(int options, REFIID riid, IUnknown* object, IAgileReference** out);

HRESULT SystemAgileReference(IShellItemArray* items, IAgileReference** out) {
    *out = nullptr;
    HMODULE combase = GetModuleHandleW(L"combase.dll");
    // The flag limits the search to the system directory, so a combase.dll beside the program or
    // in the current folder is not picked up.
    if (combase == nullptr) combase = LoadLibraryExW(L"combase.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (combase == nullptr) return HRESULT_FROM_WIN32(GetLastError());
    const auto make = reinterpret_cast<RoGetAgileReferenceFn>(
        reinterpret_cast<void*>(GetProcAddress(combase, "RoGetAgileReference")));
    if (make == nullptr) return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    // AGILEREFERENCE_DEFAULT is 0; the header of the cross compiler does not declare the enum.
    return make(0, IID_IShellItemArray, items, out);
}

DWORD SystemWorkerStart(LPTHREAD_START_ROUTINE body, void* argument) {
    // The worker is detached: it holds its own reference to the state and frees its record itself.
    common::UniqueKernelHandle thread(CreateThread(nullptr, 0, body, argument, 0, nullptr));
    // Closing the handle does not end the thread. The caller takes 0 as started and anything else
    // as the error code.
    return thread ? 0 : GetLastError();
}

// The two replaceable steps of Execute; the setters at the end of the file swap them, and null
// restores the system version.
std::atomic<AgileReferenceMaker> g_agile_maker{&SystemAgileReference};
std::atomic<WorkerStarter> g_worker_starter{&SystemWorkerStart};

DWORD WINAPI ShellTagWorkerEntry(void* argument) {
    CollectSelection(std::unique_ptr<WorkerRecord>(static_cast<WorkerRecord*>(argument)));
    return 0;
}

// Accepts full drive paths and paths that begin with two backslashes: "C:\a" passes, while "C:a",
// "\a" and "a" fail. An embedded null is refused because Windows calls would cut the path there.
bool IsShellTagPathShape(const std::wstring& path) {
    if (path.empty() || path.size() > kMaxShellTagPath) return false;
    if (path.find(L'\0') != std::wstring::npos) return false;
    const wchar_t first = path[0];
    const bool letter = (first >= L'A' && first <= L'Z') || (first >= L'a' && first <= L'z');
    if (path.size() >= 3 && letter && path[1] == L':' && path[2] == L'\\') return true;
    return path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\';
}

}  // namespace

bool operator==(const TagJob& a, const TagJob& b) {
    return IsEqualGUID(a.id, b.id) && a.deadline == b.deadline && a.tag_id == b.tag_id && a.paths == b.paths;
}

// An estimate of the memory a job holds: fixed amounts for the job and each path plus two bytes
// per unit. An 8-unit id with one 10-unit path costs 80 + 16 + 32 + 20 = 148. The same job must
// always give the same cost, since the queue's total is built from it.
uint64_t JobCost(const TagJob& job) {
    uint64_t cost = 80 + 2 * static_cast<uint64_t>(job.tag_id.size());
    for (const std::wstring& path : job.paths) cost += 32 + 2 * static_cast<uint64_t>(path.size());
    return cost;
}

bool IsValidJob(const TagJob& job) {
    if (!IsValidTagId(job.tag_id)) return false;
    if (job.paths.empty() || job.paths.size() > kMaxJobPaths) return false;
    // An all-zero id is refused, so a job whose id was never filled in cannot pass.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&job.id);
    bool any = false;
    for (size_t i = 0; i < sizeof(GUID); ++i) any = any || bytes[i] != 0;
    if (!any) return false;
    for (const std::wstring& path : job.paths) {
        if (!IsShellTagPathShape(path)) return false;
    }
    return JobCost(job) <= kMaxJobBytes;
}

bool NewJobId(GUID& out) { return SUCCEEDED(CoCreateGuid(&out)); }

HRESULT ReadSelectionPaths(IShellItemArray* items, TagJob& job) {
    DWORD count = 0;
    HRESULT hr = items->GetCount(&count);
    if (FAILED(hr)) return hr;
    if (count < 1 || count > kMaxJobPaths) return HRESULT_FROM_WIN32(ERROR_BUFFER_OVERFLOW);
    uint64_t total = 0;
    for (DWORD index = 0; index < count; ++index) {
        // Checked before every item because a slow folder or network place can hold up each call.
        // The deadline was set in Execute, so the time the worker took to start counts too.
        if (GetTickCount64() >= job.deadline) return HRESULT_FROM_WIN32(ERROR_TIMEOUT);
        Microsoft::WRL::ComPtr<IShellItem> item;
        hr = items->GetItemAt(index, &item);
        if (FAILED(hr)) return hr;
        if (!item) return E_UNEXPECTED;
        PWSTR name = nullptr;
        hr = item->GetDisplayName(SIGDN_FILESYSPATH, &name);
        if (FAILED(hr)) return hr;
        if (name == nullptr) return E_UNEXPECTED;
        std::wstring path(name);
        CoTaskMemFree(name);
        // Counts bytes with the terminator, so a 10-unit path adds 22. The sum is tested after
        // each path, which ends a huge selection early instead of after reading it all.
        total += 2 * static_cast<uint64_t>(path.size()) + 2;
        if (path.empty() || path.size() > kMaxShellTagPath || total > kMaxSelectionBytes) {
            return HRESULT_FROM_WIN32(ERROR_BUFFER_OVERFLOW);
        }
        job.paths.push_back(std::move(path));
    }
    return S_OK;
}

// Runs on the worker thread and owns the record. Whatever goes wrong, from a failed CoInitializeEx
// to an exception, ends in the same place: the job is not queued and counts as one failure.
void CollectSelection(std::unique_ptr<WorkerRecord> record) {
    bool queued = false;
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (SUCCEEDED(init)) {
        try {
            Microsoft::WRL::ComPtr<IShellItemArray> items;
            if (record->selection &&
                SUCCEEDED(record->selection->Resolve(IID_IShellItemArray, reinterpret_cast<void**>(items.GetAddressOf()))) &&
                items && SUCCEEDED(ReadSelectionPaths(items.Get(), record->job)) && IsValidJob(record->job)) {
                // Taken before the lock and before the move, which empties the job's strings.
                const uint64_t cost = JobCost(record->job);
                std::lock_guard<std::mutex> lock(record->state->mutex);
                ServerState& state = *record->state;
                // Execute tested the limits before this worker began; other workers may have
                // filled the queue since, or the server may have stopped, so the test that decides
                // is made here under the lock.
                if (state.running && state.queue.size() < kMaxQueuedJobs && state.queued_bytes + cost <= kMaxQueuedBytes) {
                    // Queued before the bytes are added: if push_back throws, the total still
                    // matches the queue.
                    state.queue.push_back(std::move(record->job));
                    state.queued_bytes += cost;
                    queued = true;
                }
            }
        } catch (...) {
            queued = false;
        }
        // The array and the reference belong to this apartment and go before it closes.
        record->selection.Reset();
        CoUninitialize();
    } else {
        record->selection.Reset();
    }
    std::shared_ptr<ServerState> state = record->state;
    if (!queued) {
        std::lock_guard<std::mutex> lock(state->mutex);
        // After a stop nobody collects the count, and a job dropped by the stop is not a failure
        // to report.
        if (state->running) state->failed += 1;
    }
    // Must come last. Lowered earlier, IsServerBusy could report idle while a job or failure was
    // still on its way into the state.
    state->active_workers.fetch_sub(1);
}

// ---- Factory ----

STDMETHODIMP Factory::QueryInterface(REFIID riid, void** out) {
    if (out == nullptr) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
        *out = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) Factory::AddRef() { return references_.fetch_add(1) + 1; }

STDMETHODIMP_(ULONG) Factory::Release() {
    const ULONG left = references_.fetch_sub(1) - 1;
    // fetch_sub returns the old count, so the caller that sees 1 is the last one and deletes. No
    // member may be touched after that, which is why the result is kept in a local.
    if (left == 0) delete this;
    return left;
}

STDMETHODIMP Factory::CreateInstance(IUnknown* outer, REFIID riid, void** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    Command* command = nullptr;
    {
        // Held across the test and the construction, so StopServer cannot come between them and
        // IsServerBusy sees the new command counted.
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (!state_->running) return CO_E_SERVER_STOPPING;
        command = new (std::nothrow) Command(state_);
        if (command == nullptr) return E_OUTOFMEMORY;
    }
    const HRESULT hr = command->QueryInterface(riid, out);
    // Gives up this method's own reference. If QueryInterface refused riid, this destroys the
    // command.
    command->Release();
    return hr;
}

// Locks are ignored: RunServer and StopServer alone decide how long the class object stays
// registered.
STDMETHODIMP Factory::LockServer(BOOL) { return S_OK; }

// ---- Command ----

Command::Command(std::shared_ptr<ServerState> state) : state_(std::move(state)) {
    state_->live_commands.fetch_add(1);
}

Command::~Command() {
    state_->live_commands.fetch_sub(1);
}

STDMETHODIMP Command::QueryInterface(REFIID riid, void** out) {
    if (out == nullptr) return E_POINTER;
    // IUnknown must give the same pointer on every request, since COM compares objects by it; with
    // several bases, one has to be chosen and kept.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IExecuteCommand)) {
        *out = static_cast<IExecuteCommand*>(this);
    } else if (IsEqualIID(riid, IID_IObjectWithSelection)) {
        *out = static_cast<IObjectWithSelection*>(this);
    } else if (IsEqualIID(riid, IID_IInitializeCommand)) {
        *out = static_cast<IInitializeCommand*>(this);
    } else {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) Command::AddRef() { return references_.fetch_add(1) + 1; }

STDMETHODIMP_(ULONG) Command::Release() {
    const ULONG left = references_.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return left;
}

STDMETHODIMP Command::Initialize(LPCWSTR name, IPropertyBag*) {
    // The tag and the selection are fixed once a job has started; SetSelection refuses in the same
    // way.
    if (executed_ || name == nullptr) return E_INVALIDARG;
    try {
        const std::wstring_view text(name);
        // The name must be longer than the prefix, so "quorl.tag." alone is refused; "quorl.tag.x"
        // leaves "x" for IsValidTagId to judge. On refusal an earlier tag id stays.
        if (text.size() > kShellTagCommandPrefixLength &&
            text.substr(0, kShellTagCommandPrefixLength) == kShellTagCommandPrefix &&
            IsValidTagId(text.substr(kShellTagCommandPrefixLength))) {
            tag_id_ = std::wstring(text.substr(kShellTagCommandPrefixLength));
            return S_OK;
        }
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return E_INVALIDARG;
}

STDMETHODIMP Command::SetSelection(IShellItemArray* items) {
    if (executed_ || items == nullptr) return E_INVALIDARG;
    if (items == selection_.Get()) return S_OK;
    selection_ = items;
    return S_OK;
}

STDMETHODIMP Command::GetSelection(REFIID riid, void** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (!selection_) return E_UNEXPECTED;
    return selection_->QueryInterface(riid, out);
}

STDMETHODIMP Command::Execute() {
    // A repeated call reports success without starting a second worker, so one command yields one
    // job at most.
    if (executed_) return S_OK;
    if (!selection_ || tag_id_.empty()) return E_INVALIDARG;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        // Refuses early, before any thread or memory is spent; the worker tests the queue again
        // when it has its job.
        if (!state_->running || state_->active_workers.load() >= kMaxActiveWorkers ||
            state_->queue.size() >= kMaxQueuedJobs) {
            return HRESULT_FROM_WIN32(ERROR_BUSY);
        }
    }
    std::unique_ptr<WorkerRecord> record(new (std::nothrow) WorkerRecord);
    if (!record) return E_OUTOFMEMORY;
    try {
        record->job.tag_id = tag_id_;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    record->job.deadline = GetTickCount64() + kJobLifetimeMs;
    if (!NewJobId(record->job.id)) return E_FAIL;
    // The selection belongs to the caller's apartment and must not be used directly from the
    // worker's. The agile reference, made here, lets the worker resolve a pointer valid in its
    // own.
    const HRESULT hr = g_agile_maker.load()(selection_.Get(), record->selection.GetAddressOf());
    if (FAILED(hr)) return hr;
    if (!record->selection) return E_UNEXPECTED;
    record->state = state_;

    // Raised before the thread starts, because a quick worker could otherwise lower the count
    // first and wrap it below zero.
    state_->active_workers.fetch_add(1);
    const DWORD error = g_worker_starter.load()(&ShellTagWorkerEntry, record.get());
    if (error != 0) {
        // Without its worker nothing would ever lower the count again, and a run that waits for
        // the server to go idle would wait for ever.
        state_->active_workers.fetch_sub(1);
        return HRESULT_FROM_WIN32(error);
    }
    record.release();  // the worker owns it now
    // Set only after the worker started, so a call that failed can be repeated on the same
    // command.
    executed_ = true;
    return S_OK;
}

// ---- Server control ----

HRESULT CreateFactory(std::shared_ptr<ServerState> state, IClassFactory** out) {
    if (out == nullptr) return E_POINTER;
    *out = new (std::nothrow) Factory(std::move(state));
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

std::shared_ptr<ServerState> CurrentServerState() { return Registration().state; }

HRESULT RunServer() {
    ServerRegistration& registration = Registration();
    // Calling again while registered does nothing, which lets the sync call this on every tick.
    if (registration.cookie != 0) return S_OK;
    std::shared_ptr<ServerState> state;
    try {
        state = std::make_shared<ServerState>();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    Microsoft::WRL::ComPtr<IClassFactory> factory;
    HRESULT hr = CreateFactory(state, factory.GetAddressOf());
    if (FAILED(hr)) return hr;
    DWORD cookie = 0;
    hr = CoRegisterClassObject(kShellTagClassId, factory.Get(), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie);
    if (FAILED(hr)) return hr;
    // Stored only after COM accepted the class object; every earlier return leaves the
    // registration as it was, ready for another try.
    registration.cookie = cookie;
    registration.state = std::move(state);
    return S_OK;
}

void StopServer() {
    ServerRegistration& registration = Registration();
    if (registration.state) {
        // Declared outside the lock's scope so that the dropped jobs are freed after the mutex is
        // released.
        std::vector<TagJob> dropped;
        {
            std::lock_guard<std::mutex> lock(registration.state->mutex);
            // Cleared before the class object is revoked, so calls that still arrive are refused
            // and workers still running discard their jobs. A later RunServer makes a new state,
            // which those workers never touch.
            registration.state->running = false;
            dropped.swap(registration.state->queue);
            registration.state->queued_bytes = 0;
        }
    }
    if (registration.cookie != 0) {
        CoRevokeClassObject(registration.cookie);
        registration.cookie = 0;
    }
    registration.state.reset();
}

std::vector<TagJob> TakeQueuedJobs() {
    std::vector<TagJob> jobs;
    const std::shared_ptr<ServerState>& state = Registration().state;
    if (!state) return jobs;
    std::lock_guard<std::mutex> lock(state->mutex);
    // Swapping keeps the lock short and the order of the jobs. The byte total goes back to 0 with
    // it, or the queue would soon seem full.
    jobs.swap(state->queue);
    state->queued_bytes = 0;
    return jobs;
}

int32_t TakeFailedCount() {
    const std::shared_ptr<ServerState>& state = Registration().state;
    if (!state) return 0;
    std::lock_guard<std::mutex> lock(state->mutex);
    // Reads and clears in one locked step, so each failure is handed over once.
    return std::exchange(state->failed, 0);
}

bool IsServerBusy() {
    const std::shared_ptr<ServerState>& state = Registration().state;
    if (!state) return false;
    std::lock_guard<std::mutex> lock(state->mutex);
    // A command that Explorer merely holds counts as busy too, since it may still be executed.
    return state->active_workers.load() != 0 || state->live_commands.load() != 0 || !state->queue.empty();
}

void SetAgileReferenceMaker(AgileReferenceMaker maker) {
    g_agile_maker.store(maker != nullptr ? maker : &SystemAgileReference);
}

void SetWorkerStarter(WorkerStarter starter) {
    g_worker_starter.store(starter != nullptr ? starter : &SystemWorkerStart);
}

}  // namespace quorl::app::shell_tags
