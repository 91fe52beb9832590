#pragma once

// One primary instance per user and Windows session. The primary holds a named mutex and
// publishes a 112-byte block, the instance endpoint, that names its hidden host window; a later
// launch finds the window through the block, checks that it belongs to the live primary process
// of the same user and session, and hands over its start path in a WM_COPYDATA message. The
// primary accepts such a message only at the published host window, drops repeats of a request,
// and takes from it only what a launch on the command line could ask for.
//
// Both the mutex and the mapping are named by the instance key (user SID and session), so that
// another user of the session can neither take the name first and block every start nor publish
// a block of its own under it; both are made only with a descriptor that admits this user alone.

#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/unique_handle.h"

namespace quorl {

class AppState;

// The base of the instance key; the key adds "-", the user's string SID, "-" and the session id.
inline constexpr wchar_t kInstanceKeyBase[] = L"Local\\Quorl.Singleton";
// Appended to the instance key to name the endpoint mapping.
inline constexpr wchar_t kEndpointMappingSuffix[] = L".Endpoint";
// A window property that older builds set on their windows; only ever removed.
inline constexpr wchar_t kLegacyPrimaryPidProp[] = L"Quorl.Singleton.PrimaryPid";

// The content of the endpoint mapping, little-endian.
struct InstanceEndpointBlock {
    // 0 while the block is written or after it was closed, 1 when ready; always exchanged
    // atomically by the writer and read through a volatile access by readers.
    LONG state;
    uint32_t version;  // 1
    uint32_t processId;
    FILETIME creationTime;  // of the primary process
    uint32_t reserved;
    uint64_t hostWindow;
    // The endpoint GUID in registry form with braces and upper-case digits (38 units), then zeros.
    wchar_t guidText[40];
};
static_assert(sizeof(InstanceEndpointBlock) == 112);
static_assert(offsetof(InstanceEndpointBlock, state) == 0);
static_assert(offsetof(InstanceEndpointBlock, version) == 4);
static_assert(offsetof(InstanceEndpointBlock, processId) == 8);
static_assert(offsetof(InstanceEndpointBlock, creationTime) == 12);
static_assert(offsetof(InstanceEndpointBlock, reserved) == 20);
static_assert(offsetof(InstanceEndpointBlock, hostWindow) == 24);
static_assert(offsetof(InstanceEndpointBlock, guidText) == 32);
inline constexpr uint32_t kEndpointBlockVersion = 1;
// The byte offset of the last GUID text unit, which a valid block keeps 0.
inline constexpr size_t kEndpointLastGuidUnitOffset = 110;

// The fixed head of a version 2 forwarded launch (dwData QUO2); the path follows it, `count`
// UTF-16 units including the terminating NUL.
struct ForwardedLaunchHeader {
    uint32_t version;  // 2
    uint32_t count;    // 1 to 32768
    uint64_t deadline;  // the sender's GetTickCount64 plus its time-out
    GUID requestId;     // never all zero
};
static_assert(sizeof(ForwardedLaunchHeader) == 32);
static_assert(offsetof(ForwardedLaunchHeader, version) == 0);
static_assert(offsetof(ForwardedLaunchHeader, count) == 4);
static_assert(offsetof(ForwardedLaunchHeader, deadline) == 8);
static_assert(offsetof(ForwardedLaunchHeader, requestId) == 16);
inline constexpr uint32_t kForwardedLaunchVersion = 2;
inline constexpr uint32_t kMaxForwardedUnits = 32768;
// The most requests remembered at once, and how far ahead a request's deadline may lie.
inline constexpr size_t kMaxRememberedRequests = 256;
inline constexpr uint64_t kMaxRequestLifetimeMs = 60000;

using RequestId = std::array<uint8_t, 16>;

// A parsed version 2 launch.
struct ForwardedLaunch {
    RequestId requestId{};
    uint64_t deadline = 0;
    std::wstring path;
};

// The results of Acquire.
inline constexpr int kAcquiredPrimary = 0;
inline constexpr int kAcquiredSecondary = 1;
inline constexpr int kAcquireFailed = 2;

// The results of RememberForwardedRequest.
inline constexpr int kRequestRejected = 0;
inline constexpr int kRequestNew = 1;
inline constexpr int kRequestRepeated = 2;

class InstanceEndpoint {
public:
    InstanceEndpoint() = default;
    ~InstanceEndpoint() { Close(); }
    InstanceEndpoint(const InstanceEndpoint&) = delete;
    InstanceEndpoint& operator=(const InstanceEndpoint&) = delete;

    // Takes the instance mutex, named by the instance key of `name` (empty: this user and
    // session). kAcquiredPrimary when this process now holds it (or already did),
    // kAcquiredSecondary when another process does, kAcquireFailed without a key, without a
    // descriptor for this user, or when the mutex cannot be made. The calling thread owns it.
    int Acquire(std::wstring_view name = {});

    // Publishes the block naming `host_window`, a window of this process. Refused without the
    // mutex, a second time, for a null or foreign window, without a descriptor, and when a mapping
    // of the block's name exists already (its maker is not this instance; the last error is then
    // ERROR_ALREADY_EXISTS and nothing of it is kept).
    bool Publish(HWND host_window);

    // The live primary's host window for an instance key, or null when any check fails: the block
    // is ready and consistent, the window belongs to the block's process, that process runs in this
    // session as this user, is still the one that published (its creation time) and carries the
    // block's GUID property.
    static HWND FindPrimary(const std::wstring& instance_key);

    // Sends the normalised path to the primary found under the stored key, retrying every 25 ms
    // until `timeout_ms` has passed. True when the primary accepted it.
    bool Forward(const std::wstring& path, DWORD timeout_ms);

    // Clears and unmaps the block, removes the window property, closes the mapping and, on the
    // thread that took it, releases and closes the mutex. Safe when idle.
    void Close();

    // True while the block is published for later launches.
    bool IsPublished() const { return static_cast<bool>(view_); }
    // The gate of the host window: the mutex is held, the block is mapped, the window is the
    // published one and still carries the GUID property.
    bool IsEndpointWindow(HWND window) const;

    // Records a version 2 request at tick `now`: kRequestNew to open it, kRequestRepeated for a
    // repeat of an accepted request (not opened again), kRequestRejected for a deadline already
    // past or more than 60 s ahead, an id reused with another path or deadline, or a full table.
    int RememberForwardedRequest(const ForwardedLaunch& request, uint64_t now);

    const std::wstring& InstanceKeyText() const { return key_; }
    size_t RememberedRequestCount() const { return recent_.size(); }

private:
    struct Remembered {
        uint64_t deadline = 0;
        std::wstring path;
    };

    common::UniqueKernelHandle mutex_;
    DWORD mutexThread_ = 0;
    common::UniqueKernelHandle mapping_;
    common::UniqueMappedView view_;
    HWND hostWindow_ = nullptr;
    std::wstring key_;
    std::wstring guidText_;
    std::map<RequestId, Remembered> recent_;
};

// The instance key: a non-empty name unchanged, else "Local\Quorl.Singleton-<SID>-<session>";
// empty when the SID or the session id cannot be read.
std::wstring InstanceKey(std::wstring_view name);

// The version 2 message: every size and count is checked before anything is read, and the path
// must end in its one NUL.
bool ParseForwardedLaunch(const COPYDATASTRUCT& data, ForwardedLaunch& out);
// The version 1 message (dwData QUOR): only the NUL-terminated path, 2 to 65536 bytes.
bool ParseForwardedLaunchV1(const COPYDATASTRUCT& data, std::wstring& out);

// What a forwarded path may be, since any process on the desktop can send one: empty (a bare
// launch), a full drive path ("X:\..."), a UNC path ("\\server\share..."), either of those behind
// "\\?\" or "\\.\" ("\\?\UNC\server\share..." for UNC), a "quorl:" location, or a This PC or
// Recycle Bin alias. Control characters, streams (a ":" after the drive), "\??\" paths (which no
// launch forwards) and every other device form are refused.
bool IsForwardablePath(std::wstring_view path);

// The version 2 message for a path already normalised, as Forward sends it.
std::vector<uint8_t> BuildForwardedLaunch(const std::wstring& path, uint64_t deadline, const GUID& request_id);

// The WM_COPYDATA handler behind the host window's gate: a tag batch, a version 2 or a version 1
// launch. The reply: 1 when the message was accepted, 0 when refused, and for a batch whose tag
// names no tag 2.
LRESULT HandleForwardedLaunch(AppState& state, const COPYDATASTRUCT& data);

// EnumWindows callback that removes the legacy property from this process's windows.
BOOL CALLBACK RemoveLegacyPrimaryPidProp(HWND window, LPARAM);

}  // namespace quorl
