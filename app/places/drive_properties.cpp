/*
 * Collects the owner, the current user's rights and the volume facts of a path as display texts.
 * ReadAccessAndVolumeDetails checks that the path exists and then runs three readers over one
 * shared AccessAndVolumeDetails. The readers do not depend on each other: one that fails leaves
 * its texts empty and the next still runs. The formatting of labels, usage and access masks sits
 * in functions of its own that take plain values and touch no file.
 */
#include "app/places/drive_properties.h"

#include <windows.h>

#include <aclapi.h>

#include <cwchar>
#include <vector>

#include "common/path_text.h"
#include "common/size_and_date_text.h"
#include "common/unique_handle.h"
#include "core/ui_language.h"

namespace quorl {

namespace {

// String ids for ui::LocalizedString; DescribeAccessMask decides which of them appear and in what
// order.
constexpr int32_t kRightsTextFullControl = 1552;
constexpr int32_t kRightsTextModify = 1553;
constexpr int32_t kRightsTextReadExecute = 1554;
constexpr int32_t kRightsTextListFolder = 1555;
constexpr int32_t kRightsTextRead = 1556;
constexpr int32_t kRightsTextWrite = 1557;
constexpr int32_t kRightsTextDelete = 1220;
constexpr int32_t kRightsTextSpecial = 1558;

constexpr uint32_t kMaskAllAccess = 0x1F01FF;
constexpr uint32_t kMaskGenericRead = 0x120089;
constexpr uint32_t kMaskGenericWrite = 0x120116;
constexpr uint32_t kMaskGenericExecute = 0x1200A0;
constexpr uint32_t kMaskListDirectory = 0x1;
constexpr uint32_t kMaskDelete = 0x10000;

constexpr size_t kUsageTextLength = 96;

// Tests for the complete set, not for any shared bit. The read, write and execute masks all
// contain 0x120000, so a read-only mask of 0x120089 would otherwise pass for write as well.
bool HasAll(uint32_t mask, uint32_t bits) { return (mask & bits) == bits; }

// The descriptor that GetNamedSecurityInfoW hands out belongs to the caller.
struct LocalSecurityDescriptor {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ~LocalSecurityDescriptor() {
        if (descriptor != nullptr) LocalFree(descriptor);
    }
};

// Returns the whole TOKEN_USER buffer, because the SID it points to lies inside the same buffer.
// The caller must keep the vector alive as long as it uses the SID; an empty one means failure.
std::vector<BYTE> ProcessUserSid() {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return {};
    const common::UniqueKernelHandle token(raw);
    DWORD size = 0;
    // Called without a buffer just to learn the size, so its failure is expected and only `size`
    // is checked.
    GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
    if (size < sizeof(TOKEN_USER)) return {};
    std::vector<BYTE> buffer(size);
    if (!GetTokenInformation(token.Get(), TokenUser, buffer.data(), size, &size)) return {};
    return buffer;
}

}  // namespace

// Full control ends the list at once, and read with write merges into Modify. For example,
// 0x1200A9 on a folder gives Read and execute, List folder contents and Read, while 0x1301BF on a
// file gives Modify, Read and execute and Delete.
std::wstring DescribeAccessMask(uint32_t mask, bool is_directory) {
    if (HasAll(mask, kMaskAllAccess)) return ui::LocalizedString(kRightsTextFullControl);
    const bool read = HasAll(mask, kMaskGenericRead);
    const bool write = HasAll(mask, kMaskGenericWrite);
    std::vector<int32_t> parts;
    if (read && write) parts.push_back(kRightsTextModify);
    if (HasAll(mask, kMaskGenericExecute)) parts.push_back(kRightsTextReadExecute);
    if (is_directory && (mask & kMaskListDirectory) != 0) parts.push_back(kRightsTextListFolder);
    if (read && !write) parts.push_back(kRightsTextRead);
    if (write && !read) parts.push_back(kRightsTextWrite);
    if ((mask & kMaskDelete) != 0) parts.push_back(kRightsTextDelete);
    if (parts.empty()) parts.push_back(kRightsTextSpecial);
    // Chinese text uses the ideographic comma, which takes no space after it.
    const wchar_t* separator = ui::IsChineseUi() ? L"\u3001" : L", ";
    std::wstring text;
    for (const int32_t part : parts) {
        if (!text.empty()) text += separator;
        text += ui::LocalizedString(part);
    }
    return text;
}

void ReadOwnerName(const std::wstring& path, AccessAndVolumeDetails& details) {
    PSID owner = nullptr;
    // `owner` points into this descriptor, so it has to stay alive until the account lookup is
    // done.
    LocalSecurityDescriptor security;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                              nullptr, &security.descriptor) != ERROR_SUCCESS ||
        owner == nullptr) {
        return;
    }
    wchar_t name[256] = {};
    wchar_t domain[256] = {};
    DWORD name_length = 256;
    DWORD domain_length = 256;
    SID_NAME_USE use{};
    // Fails for a SID that has no account name, for example that of a deleted user, and the owner
    // then stays empty.
    if (!LookupAccountSidW(nullptr, owner, name, &name_length, domain, &domain_length, &use)) return;
    details.owner = domain[0] != L'\0' ? std::wstring(domain) + L"\\" + name : std::wstring(name);
}

// Asks for the rights the DACL gives the user who runs this process, whoever owns the item.
void ReadEffectiveRights(const std::wstring& path, bool is_directory, AccessAndVolumeDetails& details) {
    std::vector<BYTE> user = ProcessUserSid();
    if (user.empty()) return;
    PACL dacl = nullptr;
    LocalSecurityDescriptor security;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                              nullptr, &security.descriptor) != ERROR_SUCCESS) {
        return;
    }
    // No DACL at all lets everyone do everything.
    if (dacl == nullptr) {
        details.rights = ui::LocalizedString(kRightsTextFullControl);
        return;
    }
    TRUSTEE_W trustee{};
    trustee.pMultipleTrustee = nullptr;
    trustee.MultipleTrusteeOperation = NO_MULTIPLE_TRUSTEE;
    trustee.TrusteeForm = TRUSTEE_IS_SID;
    trustee.TrusteeType = TRUSTEE_IS_USER;
    // With TRUSTEE_IS_SID the name field carries a SID pointer, not text; it points into `user`,
    // which outlives the call.
    trustee.ptstrName = static_cast<LPWSTR>(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid);
    ACCESS_MASK mask = 0;
    if (GetEffectiveRightsFromAclW(dacl, &trustee, &mask) != ERROR_SUCCESS) return;
    details.rights = DescribeAccessMask(mask, is_directory);
}

void ReadVolumeDetails(const std::wstring& path, AccessAndVolumeDetails& details) {
    // The root may be a mount folder rather than a drive letter, so it comes from Windows and is
    // not cut out of the path.
    wchar_t root[MAX_PATH] = {};
    if (!GetVolumePathNameW(path.c_str(), root, MAX_PATH)) return;
    wchar_t label[MAX_PATH] = {};
    wchar_t file_system[MAX_PATH] = {};
    if (GetVolumeInformationW(root, label, MAX_PATH, nullptr, nullptr, nullptr, file_system, MAX_PATH)) {
        details.file_system = file_system;
        details.volume_label = VolumeLabelText(label, root);
    }
    ULARGE_INTEGER free_bytes{};
    ULARGE_INTEGER total_bytes{};
    // Asked even when the volume information could not be read. The free figure is what the
    // calling user may still use, which a quota can make smaller than the volume's free space.
    if (GetDiskFreeSpaceExW(root, &free_bytes, &total_bytes, nullptr)) {
        details.usage = VolumeUsageText(free_bytes.QuadPart, total_bytes.QuadPart);
    }
}

std::wstring VolumeLabelText(const std::wstring& label, const std::wstring& root) {
    // "C:\" becomes "C:", so a volume labelled Data shows as "Data (C:)" and one without a label
    // as "C:".
    std::wstring shown_root = root;
    while (!shown_root.empty() && shown_root.back() == L'\\') shown_root.pop_back();
    return label.empty() ? shown_root : label + L" (" + shown_root + L")";
}

std::wstring VolumeUsageText(uint64_t free_bytes, uint64_t total_bytes) {
    // A drive without media reports no size, and a share of nothing says nothing.
    if (total_bytes == 0) return std::wstring();
    wchar_t usage[kUsageTextLength] = {};
    // The division rounds down: 1 byte free of 3 gives 33%. A text that does not fit the buffer
    // makes swprintf return a negative number, and the result is then empty.
    const int written = swprintf(usage, kUsageTextLength, L"%ls / %ls (%llu%%)",
                                 FormatByteSize(free_bytes, false, kByteSizeSpaced).c_str(),
                                 FormatByteSize(total_bytes, false, kByteSizeSpaced).c_str(),
                                 static_cast<unsigned long long>(free_bytes * 100 / total_bytes));
    return written > 0 ? std::wstring(usage) : std::wstring();
}

AccessAndVolumeDetails ReadAccessAndVolumeDetails(const std::wstring& path) {
    AccessAndVolumeDetails details;
    const std::wstring display = StripLongPathPrefix(path);
    if (display.empty()) return details;
    const DWORD attributes = GetFileAttributesW(display.c_str());
    // An item that cannot be reached ends here, before three more queries run against it.
    if (attributes == INVALID_FILE_ATTRIBUTES) return details;
    ReadOwnerName(display, details);
    ReadEffectiveRights(display, (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0, details);
    ReadVolumeDetails(display, details);
    return details;
}

}  // namespace quorl
