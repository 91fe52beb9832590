#include "app/places/drive_properties.h"

#include <windows.h>

#include <aclapi.h>

#include <vector>

#include "common/path_text.h"

namespace quorl {

namespace {

std::wstring VolumeRoot(const std::wstring& path) {
    std::vector<wchar_t> root(path.size() + 2, L'\0');
    if (GetVolumePathNameW(path.c_str(), root.data(), static_cast<DWORD>(root.size()))) return root.data();
    // Some systems answer only for the plain form of an extended path.
    const std::wstring plain = StripLongPathPrefix(path);
    if (plain == path) return std::wstring();
    root.assign(plain.size() + 2, L'\0');
    if (!GetVolumePathNameW(plain.c_str(), root.data(), static_cast<DWORD>(root.size()))) return std::wstring();
    return root.data();
}

std::wstring OwnerOf(const std::wstring& path) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                              nullptr, &descriptor) != ERROR_SUCCESS) {
        return std::wstring();
    }
    std::wstring text;
    wchar_t name[256] = {};
    wchar_t domain[256] = {};
    DWORD name_length = 256;
    DWORD domain_length = 256;
    SID_NAME_USE use{};
    if (owner != nullptr && LookupAccountSidW(nullptr, owner, name, &name_length, domain, &domain_length, &use)) {
        text = domain[0] != L'\0' ? std::wstring(domain) + L"\\" + name : std::wstring(name);
    }
    LocalFree(descriptor);
    return text;
}

}  // namespace

std::array<std::wstring, 5> DriveProperties(const std::wstring& path) {
    std::array<std::wstring, 5> texts;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (path.empty() || attributes == INVALID_FILE_ATTRIBUTES) return texts;
    const std::wstring root = VolumeRoot(path);
    if (!root.empty()) {
        wchar_t label[MAX_PATH + 1] = {};
        wchar_t file_system[MAX_PATH + 1] = {};
        if (GetVolumeInformationW(root.c_str(), label, MAX_PATH + 1, nullptr, nullptr, nullptr, file_system,
                                  MAX_PATH + 1)) {
            texts[0] = label;
            texts[1] = file_system;
        }
        ULARGE_INTEGER free_bytes{};
        ULARGE_INTEGER total_bytes{};
        if (GetDiskFreeSpaceExW(root.c_str(), &free_bytes, &total_bytes, nullptr)) {
            texts[2] = std::to_wstring(free_bytes.QuadPart);
            texts[3] = std::to_wstring(total_bytes.QuadPart);
        }
    }
    texts[4] = OwnerOf(path);
    return texts;
}

}  // namespace quorl
