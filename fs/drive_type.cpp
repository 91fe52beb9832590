#include "fs/drive_type.h"

#include <atomic>

#include "fs/path_forms.h"

namespace quorl::fs {

namespace {

UINT SystemDriveType(wchar_t letter) {
    const wchar_t root[] = {letter, L':', L'\\', L'\0'};
    return GetDriveTypeW(root);
}

std::atomic<DriveTypeQuery> g_query{&SystemDriveType};

wchar_t UpperLetter(wchar_t c) {
    if (c >= L'a' && c <= L'z') return static_cast<wchar_t>(c - L'a' + L'A');
    if (c >= L'A' && c <= L'Z') return c;
    return 0;
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Whether the spelling of a path leads to a server. Every spelling that the system resolves to the
// network provider counts (IsUncPath) except a lone pair of separators, which names no server yet.
// What follows a device prefix is judged as a path of its own, so a server path written behind one
// ("\\?\\\srv") counts too.
bool SpellsServer(const std::wstring& path) {
    if (IsUncPath(path)) return path.size() > 2;
    const std::wstring_view rest = StripDevicePrefix(path);
    return rest.size() < path.size() && rest.size() >= 3 && IsSeparator(rest[0]) && IsSeparator(rest[1]);
}

// The drive types whose drives may wait on something other than a fixed disk.
bool MayWaitDriveType(UINT type) { return type == DRIVE_REMOTE || type == DRIVE_REMOVABLE || type == DRIVE_CDROM; }

}  // namespace

UINT DriveTypeOf(wchar_t letter) {
    const wchar_t upper = UpperLetter(letter);
    if (upper == 0) return DRIVE_NO_ROOT_DIR;
    return g_query.load()(upper);
}

DriveTypeQuery ReplaceDriveTypeQuery(DriveTypeQuery query) {
    return g_query.exchange(query != nullptr ? query : &SystemDriveType);
}

wchar_t DriveLetterOf(std::wstring_view path) {
    path = StripDevicePrefix(path);
    if (path.size() < 2 || path[1] != L':') return 0;
    return UpperLetter(path[0]);
}

bool IsRemotePath(const std::wstring& path) {
    if (SpellsServer(path)) return true;
    const wchar_t letter = DriveLetterOf(path);
    return letter != 0 && DriveTypeOf(letter) == DRIVE_REMOTE;
}

bool IsRemoteOrRemovablePath(const std::wstring& path) {
    if (SpellsServer(path)) return true;
    const wchar_t letter = DriveLetterOf(path);
    if (letter == 0) return false;
    return MayWaitDriveType(DriveTypeOf(letter));
}

bool RemotePathTest::operator()(const std::wstring& path) {
    if (SpellsServer(path)) return true;
    const wchar_t letter = DriveLetterOf(path);
    if (letter == 0) return false;
    unsigned char& known = drives_[letter - L'A'];
    if (known == 0) known = DriveTypeOf(letter) == DRIVE_REMOTE ? 2 : 1;
    return known == 2;
}

bool RemoteOrRemovablePathTest::operator()(const std::wstring& path) {
    if (SpellsServer(path)) return true;
    const wchar_t letter = DriveLetterOf(path);
    if (letter == 0) return false;
    unsigned char& known = drives_[letter - L'A'];
    if (known == 0) known = MayWaitDriveType(DriveTypeOf(letter)) ? 2 : 1;
    return known == 2;
}

}  // namespace quorl::fs
