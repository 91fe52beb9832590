/*
 * Lets a later start of the program find the process that started first and hand it a path. In the
 * first process Acquire comes before Publish, which names its mapping from the key Acquire stored
 * and refuses without the mutex. In a later process Acquire stores the same key, and Forward polls
 * FindPrimary with it and sends the packed message. At the receiving end HandleForwardedLaunch
 * parses the bytes, tests the path's form, asks the endpoint's table about repeats and posts the
 * path for opening. Close takes back what Publish and Acquire set up.
 */
#include "app/window/instance_endpoint.h"

#include <objbase.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "app/window/host_window.h"
#include "app/window/launch_path.h"
#include "app/places/tag_batch.h"
#include "app/places/window_ops/tag_batches.h"
#include "common/user_identity.h"
#include "fs/path_forms.h"

namespace quorl {

namespace {


// GUID has no ordering of its own; as a byte array the id can be the key of the request map.
RequestId IdBytes(const GUID& guid) {
    RequestId id{};
    std::memcpy(id.data(), &guid, id.size());
    return id;
}

// The volatile access makes each call load the word again, so the two reads in FindPrimary cannot
// be merged into one.
LONG ReadState(const InstanceEndpointBlock* block) {
    return *reinterpret_cast<const volatile LONG*>(&block->state);
}

bool IsControlUnit(wchar_t unit) { return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F); }

// substr cuts the count to what is there, so a text shorter than the prefix compares unequal
// instead of failing.
bool StartsWith(std::wstring_view text, std::wstring_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The length test keeps the ordinal comparison, which is given the prefix's length for both sides,
// inside the text.
bool StartsWithIgnoringCase(std::wstring_view text, std::wstring_view prefix) {
    if (text.size() < prefix.size()) return false;
    return CompareStringOrdinal(text.data(), static_cast<int>(prefix.size()), prefix.data(),
                                static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL;
}

// "X:\" and what follows, with no further ":" (which would name a stream).
bool IsFullDrivePath(std::wstring_view path) {
    if (path.size() < 3) return false;
    const wchar_t letter = path[0];
    const bool ascii_letter = (letter >= L'A' && letter <= L'Z') || (letter >= L'a' && letter <= L'z');
    // The search starts at index 2 to skip the drive's own colon: "C:\a" passes, while "C:\a:b" is
    // refused for the colon at index 4.
    return ascii_letter && path[1] == L':' && path[2] == L'\\' && path.find(L':', 2) == std::wstring_view::npos;
}

// "server\share" and what follows, after the leading backslashes: a named server other than the
// device namespaces "." and "?", a share, and no ":" anywhere.
bool IsUncBody(std::wstring_view body) {
    if (body.find(L':') != std::wstring_view::npos) return false;
    const size_t server_end = body.find(L'\\');
    if (server_end == 0 || server_end == std::wstring_view::npos) return false;
    const std::wstring_view server = body.substr(0, server_end);
    if (server == L"." || server == L"?") return false;
    const std::wstring_view rest = body.substr(server_end + 1);
    const size_t share_end = rest.find(L'\\');
    // For "s\x" the rest is "x" and share_end is npos, so the whole rest is the share. "s\" and
    // "s\\x" both give an empty share and are refused.
    return !rest.substr(0, share_end).empty();
}

}  // namespace

std::wstring InstanceKey(std::wstring_view name) {
    if (!name.empty()) return std::wstring(name);
    const std::wstring sid = UserSidString(GetCurrentProcess());
    DWORD session = 0;
    // An empty key stands for failure, and both Acquire and FindPrimary stop on it, so no name
    // lacking the user or the session is ever used.
    if (sid.empty() || !ProcessIdToSessionId(GetCurrentProcessId(), &session)) return {};
    return std::wstring(kInstanceKeyBase) + L"-" + sid + L"-" + std::to_wstring(session);
}

int InstanceEndpoint::Acquire(std::wstring_view name) {
    // A repeated call leaves key_ alone even when it is given another name, so the key still
    // matches the mutex held.
    if (mutex_) return kAcquiredPrimary;
    // The key is stored before the outcome is known because a secondary needs it too: Forward
    // looks up the primary with it.
    key_ = InstanceKey(name);
    if (key_.empty()) return kAcquireFailed;
    UserOnlySecurity security;
    if (!security.HasDescriptor()) return kAcquireFailed;
    // The mutex carries the instance key like the mapping: under one name for every user,
    // another user of the session could take it first and so block every start of ours.
    common::UniqueKernelHandle mutex = CreateUserOnlyMutex(security, key_, true);
    // Creating a mutex that exists still yields a handle, and only the last error tells the two
    // cases apart, so it is read before another call can replace it.
    const DWORD error = GetLastError();
    if (!mutex) return kAcquireFailed;
    if (error == ERROR_ALREADY_EXISTS) return kAcquiredSecondary;
    mutex_ = std::move(mutex);
    // Mutex ownership belongs to a thread, not the process; Close compares this id before it
    // releases.
    mutexThread_ = GetCurrentThreadId();
    return kAcquiredPrimary;
}

bool InstanceEndpoint::Publish(HWND host_window) {
    if (!mutex_ || view_ || host_window == nullptr) return false;
    DWORD owner = 0;
    GetWindowThreadProcessId(host_window, &owner);
    if (owner != GetCurrentProcessId()) return false;
    UserOnlySecurity security;
    if (!security.HasDescriptor()) return false;
    common::UniqueKernelHandle mapping =
        CreateUserOnlyMapping(security, key_ + kEndpointMappingSuffix, sizeof(InstanceEndpointBlock));
    if (!mapping) return false;
    // While this process holds the mutex no other instance of ours publishes, so a mapping of this
    // name was made by someone else, with a descriptor and contents of their choosing; later
    // launches would read their block. The handle closes and the error says why.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        // Closing a handle may change the last error, so the handle goes first and the error is
        // set afterwards for the caller.
        mapping.Reset();
        SetLastError(ERROR_ALREADY_EXISTS);
        return false;
    }
    common::UniqueMappedView view(MapViewOfFile(mapping.Get(), FILE_MAP_WRITE, 0, 0, sizeof(InstanceEndpointBlock)));
    if (!view) return false;
    auto* block = static_cast<InstanceEndpointBlock*>(view.Get());
    // FindPrimary turns away any state but 1, so a launch that opens the mapping while the fields
    // are being filled does not use them.
    InterlockedExchange(&block->state, 0);

    GUID guid{};
    wchar_t guid_text[40] = {};
    FILETIME creation{}, exit_time{}, kernel{}, user{};
    // The property, named by a fresh GUID, ties the window to this block: FindPrimary looks for it
    // under the name the block gives. It is set last in the chain, so a failure here leaves no
    // property behind, and the members are still untouched.
    if (FAILED(CoCreateGuid(&guid)) || StringFromGUID2(guid, guid_text, 40) == 0 ||
        !GetProcessTimes(GetCurrentProcess(), &creation, &exit_time, &kernel, &user) ||
        !SetPropW(host_window, guid_text, reinterpret_cast<HANDLE>(1))) {
        return false;
    }
    hostWindow_ = host_window;
    guidText_ = guid_text;
    block->version = kEndpointBlockVersion;
    block->processId = GetCurrentProcessId();
    block->creationTime = creation;
    block->reserved = 0;
    block->hostWindow = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(host_window));
    // The whole 80-byte buffer is copied, zeros included. The text takes units 0 to 37, so unit
    // 39, at offset 32 + 2 * 39 = 110, is the 0 that FindPrimary tests.
    std::memcpy(block->guidText, guid_text, sizeof(block->guidText));
    // The exchange is a full fence: a reader that sees 1 sees the whole block.
    InterlockedExchange(&block->state, 1);
    // The members are filled only once the block is ready, since a non-null view_ is what
    // IsPublished reports.
    mapping_ = std::move(mapping);
    view_ = std::move(view);
    return true;
}

HWND InstanceEndpoint::FindPrimary(const std::wstring& instance_key) {
    if (instance_key.empty()) return nullptr;
    InstanceEndpointBlock copy{};
    {
        common::UniqueKernelHandle mapping(
            OpenFileMappingW(FILE_MAP_READ, FALSE, (instance_key + kEndpointMappingSuffix).c_str()));
        if (!mapping) return nullptr;
        common::UniqueMappedView view(MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, sizeof(InstanceEndpointBlock)));
        if (!view) return nullptr;
        const auto* shared = static_cast<const InstanceEndpointBlock*>(view.Get());
        // The state is tested on both sides of the copy, with barriers holding the copy between
        // the two reads. If the primary closes meanwhile, the second test sees 0 and the copy is
        // dropped. All later checks use the private copy, which no longer changes.
        if (ReadState(shared) != 1) return nullptr;
        MemoryBarrier();
        std::memcpy(&copy, shared, sizeof(copy));
        MemoryBarrier();
        if (ReadState(shared) != 1) return nullptr;
    }
    if (copy.version != kEndpointBlockVersion) return nullptr;
    wchar_t last_unit = 0;
    // GetPropW below reads the GUID text up to a NUL; a zero in the last unit keeps that read
    // inside the array.
    std::memcpy(&last_unit, reinterpret_cast<const uint8_t*>(&copy) + kEndpointLastGuidUnitOffset, sizeof(last_unit));
    if (last_unit != 0) return nullptr;

    const HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(copy.hostWindow));
    DWORD owner = 0;
    // The handle in the block is just a number and may be stale. A handle of no window leaves
    // owner at 0, and one since reused by another process gives a different id.
    GetWindowThreadProcessId(window, &owner);
    if (owner == 0 || owner != copy.processId) return nullptr;
    DWORD their_session = 0;
    DWORD our_session = 0;
    if (!ProcessIdToSessionId(owner, &their_session) || !ProcessIdToSessionId(GetCurrentProcessId(), &our_session) ||
        their_session != our_session) {
        return nullptr;
    }
    if (GetPropW(window, copy.guidText) != reinterpret_cast<HANDLE>(1)) return nullptr;
    common::UniqueKernelHandle process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, owner));
    // A wait of zero length only asks for the state: WAIT_TIMEOUT means the process is still
    // running, while a signalled handle means it has ended.
    if (!process || WaitForSingleObject(process.Get(), 0) != WAIT_TIMEOUT) return nullptr;
    FILETIME creation{}, exit_time{}, kernel{}, user{};
    // Windows reuses process ids, so an equal id alone could mean a later process; id and creation
    // time together identify the publisher.
    if (!GetProcessTimes(process.Get(), &creation, &exit_time, &kernel, &user) ||
        CompareFileTime(&creation, &copy.creationTime) != 0) {
        return nullptr;
    }
    const std::wstring their_user = UserSidString(process.Get());
    // The empty test matters because two failed lookups would otherwise compare as equal users.
    if (their_user.empty() || their_user != UserSidString(GetCurrentProcess())) return nullptr;
    return window;
}

bool InstanceEndpoint::Forward(const std::wstring& path, DWORD timeout_ms) {
    if (key_.empty()) return false;
    GUID request{};
    if (FAILED(CoCreateGuid(&request))) return false;
    // Deadline and request id are fixed once for all attempts. If a send times out but the primary
    // takes the message later, the next attempt carries the same id, path and deadline, so it is
    // answered as a repeat and the path opens once. The tick count is system-wide, so the receiver
    // can compare the deadline with its own clock.
    const uint64_t deadline = GetTickCount64() + timeout_ms;
    std::wstring normalized;
    if (!NormalizeLaunchPath(path, normalized)) return false;
    // The count sent includes the terminating NUL, so the longest path is 32767 units, giving the
    // permitted 32768. An inner NUL would be refused by the parser anyway.
    if (normalized.size() >= kMaxForwardedUnits || normalized.find(L'\0') != std::wstring::npos) return false;
    std::vector<uint8_t> bytes = BuildForwardedLaunch(normalized, deadline, request);
    COPYDATASTRUCT data{kCopyDataLaunch, static_cast<DWORD>(bytes.size()), bytes.data()};
    for (uint64_t now = GetTickCount64(); now < deadline; now = GetTickCount64()) {
        // A primary that holds the mutex but has not published yet is reached once it does.
        if (const HWND window = FindPrimary(key_); window != nullptr) {
            DWORD pid = 0;
            GetWindowThreadProcessId(window, &pid);
            // A process in the background may not normally bring its window forward; this passes
            // on the right that a launch started by the user has.
            if (pid != 0) AllowSetForegroundWindow(pid);
            // The search above takes time, so the clock is read again; past the deadline, the
            // unsigned subtraction below would wrap. With 120 ms left the wait is 120, not 500.
            now = GetTickCount64();
            if (now >= deadline) break;
            const auto wait = static_cast<UINT>(std::min<uint64_t>(500, deadline - now));
            DWORD_PTR reply = 0;
            // A nonzero result means the primary answered, and its answer is final: a refusal is
            // not retried. Zero means a time-out, a hung window or a failed send, and the search
            // starts over after the pause.
            if (SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                                    SMTO_BLOCK | SMTO_ABORTIFHUNG, wait, &reply) != 0) {
                return reply == 1;
            }
        }
        Sleep(25);
    }
    return false;
}

void InstanceEndpoint::Close() {
    if (view_) {
        // The state is cleared before unmapping, because a launch that has the mapping open keeps
        // seeing the block after this view is gone.
        InterlockedExchange(&static_cast<InstanceEndpointBlock*>(view_.Get())->state, 0);
        view_.Reset();
    }
    if (hostWindow_ != nullptr && !guidText_.empty()) RemovePropW(hostWindow_, guidText_.c_str());
    hostWindow_ = nullptr;
    guidText_.clear();
    // The mapping is closed while the mutex is still held. Released the other way round, a new
    // primary could find the old mapping's name still in use, and its Publish would fail.
    mapping_.Reset();
    if (mutex_) {
        EnumWindows(&RemoveLegacyPrimaryPidProp, 0);
        // Only the owning thread can release a mutex; on any other the handle is just closed and
        // the system abandons it when that thread ends.
        if (GetCurrentThreadId() == mutexThread_) ReleaseMutex(mutex_.Get());
        mutex_.Reset();
        mutexThread_ = 0;
    }
}

bool InstanceEndpoint::IsEndpointWindow(HWND window) const {
    return mutex_ && view_ && window != nullptr && window == hostWindow_ && !guidText_.empty() &&
           GetPropW(window, guidText_.c_str()) == reinterpret_cast<HANDLE>(1);
}

int InstanceEndpoint::RememberForwardedRequest(const ForwardedLaunch& request, uint64_t now) {
    // The first test also keeps the subtraction from wrapping. At tick 100000 a deadline of 160000
    // is accepted and 160001 is refused.
    if (now >= request.deadline || request.deadline - now > kMaxRequestLifetimeMs) return kRequestRejected;
    // Forgetting expired entries does not let their repeats through: a repeat carries the same
    // deadline and already failed the test above.
    for (auto it = recent_.begin(); it != recent_.end();) {
        it = it->second.deadline <= now ? recent_.erase(it) : std::next(it);
    }
    if (const auto found = recent_.find(request.requestId); found != recent_.end()) {
        return found->second.path == request.path && found->second.deadline == request.deadline ? kRequestRepeated
                                                                                                 : kRequestRejected;
    }
    // A full table refuses the new request rather than dropping a live entry, whose repeat would
    // then count as new and open again.
    if (recent_.size() >= kMaxRememberedRequests) return kRequestRejected;
    recent_.emplace(request.requestId, Remembered{request.deadline, request.path});
    return kRequestNew;
}

// The output is written only after all checks, so a refused message leaves it unchanged. For "C:\"
// the count is 4 and the message must be exactly 32 + 2 * 4 = 40 bytes.
bool ParseForwardedLaunch(const COPYDATASTRUCT& data, ForwardedLaunch& out) {
    if (data.dwData != kCopyDataLaunch || data.lpData == nullptr || data.cbData < sizeof(ForwardedLaunchHeader)) {
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(data.lpData);
    ForwardedLaunchHeader header{};
    // The header is copied out rather than read in place, as nothing here establishes the
    // alignment of the sender's bytes.
    std::memcpy(&header, bytes, sizeof(header));
    if (header.version != kForwardedLaunchVersion || header.count < 1 || header.count > kMaxForwardedUnits) {
        return false;
    }
    // The count is at most 32768, so the sum cannot wrap.
    if (data.cbData != sizeof(ForwardedLaunchHeader) + 2ull * header.count) return false;
    const RequestId id = IdBytes(header.requestId);
    if (std::all_of(id.begin(), id.end(), [](uint8_t byte) { return byte == 0; })) return false;
    const uint8_t* units = bytes + sizeof(ForwardedLaunchHeader);
    wchar_t terminator = 1;
    std::memcpy(&terminator, units + 2 * (header.count - 1), sizeof(terminator));
    if (terminator != 0) return false;
    // A count of 1 is the terminator alone and gives an empty path, which IsForwardablePath
    // accepts as a bare launch.
    std::wstring path(header.count - 1, L'\0');
    if (!path.empty()) std::memcpy(path.data(), units, 2 * path.size());
    if (path.find(L'\0') != std::wstring::npos) return false;
    out.requestId = id;
    out.deadline = header.deadline;
    out.path = std::move(path);
    return true;
}

bool ParseForwardedLaunchV1(const COPYDATASTRUCT& data, std::wstring& out) {
    if (data.dwData != kCopyDataLaunchV1 || data.lpData == nullptr || data.cbData < 2 || data.cbData % 2 != 0 ||
        data.cbData > 2 * kMaxForwardedUnits) {
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(data.lpData);
    // This form has no header, so the length comes from the byte count: 8 bytes are 4 units, a
    // path of 3 and its NUL.
    const size_t count = data.cbData / 2;
    wchar_t terminator = 1;
    std::memcpy(&terminator, bytes + 2 * (count - 1), sizeof(terminator));
    if (terminator != 0) return false;
    std::wstring path(count - 1, L'\0');
    if (!path.empty()) std::memcpy(path.data(), bytes, 2 * path.size());
    if (path.find(L'\0') != std::wstring::npos) return false;
    out = std::move(path);
    return true;
}

bool IsForwardablePath(std::wstring_view path) {
    if (path.empty()) return true;
    if (std::any_of(path.begin(), path.end(), IsControlUnit)) return false;
    // Locations and aliases are tested first because they lack the drive or server form that the
    // checks below require.
    if (fs::IsVirtualPath(path)) return true;
    if (IsThisPcAlias(path) || IsRecycleBinAlias(path)) return true;
    // "\??\" is the object directory, which the path functions do not take as a prefix at all
    // (GetFullPathNameW makes "\??\UNC\s\x" a folder of the current drive), so the form the
    // guards and the opener read would not be the place the system reaches. No launch sends it:
    // a launch's own path is made full before it is forwarded.
    if (StartsWith(path, L"\\??\\")) return false;
    for (const std::wstring_view device : {std::wstring_view(L"\\\\?\\"), std::wstring_view(L"\\\\.\\")}) {
        if (!StartsWith(path, device)) continue;
        const std::wstring_view rest = path.substr(device.size());
        // Dropping the 4 units of "UNC\" turns "\\?\UNC\s\x" into "s\x", the same form a plain
        // "\\s\x" is reduced to below. Other device names fall to the drive test, which refuses
        // "\\.\pipe\x" because its second unit is not a colon.
        if (StartsWithIgnoringCase(rest, L"UNC\\")) return IsUncBody(rest.substr(4));
        return IsFullDrivePath(rest);
    }
    if (StartsWith(path, L"\\\\")) return IsUncBody(path.substr(2));
    return IsFullDrivePath(path);
}

std::vector<uint8_t> BuildForwardedLaunch(const std::wstring& path, uint64_t deadline, const GUID& request_id) {
    ForwardedLaunchHeader header{};
    header.version = kForwardedLaunchVersion;
    header.count = static_cast<uint32_t>(path.size() + 1);
    header.deadline = deadline;
    header.requestId = request_id;
    // The zero fill supplies the terminating NUL, since only the path's own units are copied in.
    // The caller keeps the path within the unit limit, as Forward does, because it is not checked
    // here.
    std::vector<uint8_t> bytes(sizeof(header) + 2 * static_cast<size_t>(header.count), 0);
    std::memcpy(bytes.data(), &header, sizeof(header));
    if (!path.empty()) std::memcpy(bytes.data() + sizeof(header), path.data(), 2 * path.size());
    return bytes;
}

LRESULT HandleForwardedLaunch(AppState& state, const COPYDATASTRUCT& data) {
    app::TagBatch batch;
    if (app::ParseTagBatch(&data, batch)) return app::TakeTagBatch(state, std::move(batch));
    // Any process on the desktop can send this message, so a path is opened only when it is one a
    // launch on the command line could have asked for.
    if (data.dwData == kCopyDataLaunch) {
        ForwardedLaunch launch;
        if (!ParseForwardedLaunch(data, launch) || !IsForwardablePath(launch.path)) return false;
        // Parsing and the path test come first, so a refused message takes no place in the table
        // of remembered requests.
        switch (state.instanceEndpoint.RememberForwardedRequest(launch, GetTickCount64())) {
            case kRequestNew:
                PostOpenPath(state, std::move(launch.path));
                return true;
            // A repeat is answered as accepted without posting again, so a sender whose first wait
            // timed out still learns that its path was taken.
            case kRequestRepeated:
                return true;
            default:
                return false;
        }
    }
    // Whatever is neither a tag batch nor version 2 arrives here, and the parser refuses any other
    // dwData. This form carries no id or deadline, so its repeats cannot be recognised and each
    // accepted message is posted.
    std::wstring path;
    if (!ParseForwardedLaunchV1(data, path) || !IsForwardablePath(path)) return false;
    PostOpenPath(state, std::move(path));
    return true;
}

BOOL CALLBACK RemoveLegacyPrimaryPidProp(HWND window, LPARAM) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    // EnumWindows visits the top-level windows of other processes too, so the owner is compared
    // before anything is removed.
    if (owner == GetCurrentProcessId()) RemovePropW(window, kLegacyPrimaryPidProp);
    // TRUE keeps the enumeration going, as several windows of this process may carry the property.
    return TRUE;
}

}  // namespace quorl
