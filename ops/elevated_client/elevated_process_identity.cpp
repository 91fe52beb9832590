// What each end of the authorized pipe reads of the process on the other end: its program file,
// its user and whether it runs elevated.

#include "ops/elevated_client/elevated_frame.h"

#include "common/unique_handle.h"

namespace quorl::elevated {
namespace {

// Reads facts about a process through its handle: image path, user SID and elevation. The last two
// come from an access token opened for queries only and closed again before the function returns.
// Failure shows as an empty value or false, so a caller that depends on a fact must treat these as
// a refusal.
common::UniqueKernelHandle OpenQueryToken(HANDLE process) {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(process, TOKEN_QUERY, &token)) {
        return {};
    }
    return common::UniqueKernelHandle(token);
}

}  // namespace

std::wstring ProcessImagePath(HANDLE process) {
    // The size goes in as the buffer's capacity and comes back as the length without the
    // terminator, to which the string is then cut.
    std::wstring path(32768, L'\0');
    DWORD size = static_cast<DWORD>(path.size());
    if (!::QueryFullProcessImageNameW(process, 0, path.data(), &size)) {
        return {};
    }
    path.resize(size);
    return path;
}

std::vector<uint8_t> TokenUserSid(HANDLE process) {
    common::UniqueKernelHandle token = OpenQueryToken(process);
    if (!token) {
        return {};
    }
    // The first call has no buffer and is expected to fail; only the size it reports matters.
    DWORD needed = 0;
    ::GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &needed);
    if (needed == 0) {
        return {};
    }
    std::vector<uint8_t> buffer(needed);
    if (!::GetTokenInformation(token.Get(), TokenUser, buffer.data(), needed, &needed)) {
        return {};
    }
    const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
    if (user->User.Sid == nullptr || !::IsValidSid(user->User.Sid)) {
        return {};
    }
    // The SID is copied out because the pointer in TOKEN_USER leads into the local buffer, which
    // ends with this function.
    const DWORD length = ::GetLengthSid(user->User.Sid);
    const auto* first = static_cast<const uint8_t*>(user->User.Sid);
    return std::vector<uint8_t>(first, first + length);
}

bool IsProcessElevated(HANDLE process) {
    common::UniqueKernelHandle token = OpenQueryToken(process);
    if (!token) {
        return false;
    }
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    if (!::GetTokenInformation(token.Get(), TokenElevation, &elevation, sizeof(elevation), &size)) {
        return false;
    }
    return elevation.TokenIsElevated != 0;
}

}  // namespace quorl::elevated
