// What the support report asks the system: drives, the index service, version resources,
// hashes, and the plain file reads and writes of the report.

#include "core/support_report.h"

#include <windows.h>
#include <bcrypt.h>

#include "common/unique_handle.h"

#include <vector>

namespace quorl::diag {

namespace {

using common::UniqueFile;
using common::UniqueHandle;

using common::UniqueServiceHandle;

// A null handle means "none" here, since CNG handles are pointers, so the wrapper closes only what
// BCryptOpenAlgorithmProvider really delivered.
struct AlgorithmTraits {
    using Type = BCRYPT_ALG_HANDLE;
    static Type Invalid() noexcept { return nullptr; }
    static bool IsValid(Type h) noexcept { return h != nullptr; }
    static void Close(Type h) noexcept { ::BCryptCloseAlgorithmProvider(h, 0); }
};
using UniqueAlgorithm = UniqueHandle<AlgorithmTraits>;

struct HashTraits {
    using Type = BCRYPT_HASH_HANDLE;
    static Type Invalid() noexcept { return nullptr; }
    static bool IsValid(Type h) noexcept { return h != nullptr; }
    static void Close(Type h) noexcept { ::BCryptDestroyHash(h); }
};
using UniqueHash = UniqueHandle<HashTraits>;

// Upper bound for the size a file's version resource may claim, checked before that many bytes are
// allocated.
inline constexpr size_t kMaxVersionInfoBytes = 1048576;

std::string SupportReportSystemDecimal(uint64_t value) { return std::to_string(value); }

}  // namespace

// A drive whose queries fail keeps its entry, with nulls for the unknown values; only drives of
// another type are left out.
std::string FixedDrivesJson() {
    std::string json = "[";
    bool first = true;
    const DWORD mask = GetLogicalDrives();
    for (int letter = 0; letter < 26; ++letter) {
        // Bit 0 stands for A and bit 25 for Z: with letter 2 the test is against 4 and the root
        // becomes "C:\".
        if (!(mask & (1u << letter))) continue;
        const wchar_t root[] = {static_cast<wchar_t>(L'A' + letter), L':', L'\\', L'\0'};
        if (GetDriveTypeW(root) != DRIVE_FIXED) continue;

        ULARGE_INTEGER caller_free{}, total{}, total_free{};
        // The error code is taken at once, before the next system call can overwrite it. Zero
        // means that both sizes below are valid.
        const uint32_t space_error = GetDiskFreeSpaceExW(root, &caller_free, &total, &total_free) ? 0 : GetLastError();
        wchar_t file_system[32] = {};
        const bool volume_known =
            GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, nullptr, file_system, 32) != FALSE;

        if (!first) json += ',';
        first = false;
        // The drive is written as the number of its letter, not as text: C gives 67.
        json += "{\"drive\":" + SupportReportSystemDecimal(static_cast<uint64_t>(L'A' + letter));
        json += ",\"space_error\":" + SupportReportSystemDecimal(space_error);
        json += ",\"total_bytes\":" + (space_error == 0 ? SupportReportSystemDecimal(total.QuadPart) : std::string("null"));
        // Reports the free space of the whole volume; caller_free could be smaller under a disk
        // quota.
        json += ",\"free_bytes\":" + (space_error == 0 ? SupportReportSystemDecimal(total_free.QuadPart) : std::string("null"));
        json += ",\"ntfs\":";
        // Null says the file system could not be determined, which a reader must tell apart from
        // false, a volume known to use something else.
        json += !volume_known ? "null" : (std::wstring_view(file_system) == L"NTFS" ? "true" : "false");
        json += '}';
    }
    json += ']';
    return json;
}

// Three calls depend on each other: manager, service, status. The first that fails leaves its code
// in query_error and the later ones are skipped. A service that is not installed gives 1060 with
// three nulls; a stopped one gives query_error 0 and state 1.
std::string IndexServiceStateJson() {
    uint32_t query_error = 0;
    SERVICE_STATUS_PROCESS status{};
    UniqueServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager) {
        query_error = GetLastError();
    } else {
        UniqueServiceHandle service(OpenServiceW(manager.Get(), L"QuorlIndex", SERVICE_QUERY_STATUS));
        if (!service) {
            query_error = GetLastError();
        } else {
            DWORD needed = 0;
            if (!QueryServiceStatusEx(service.Get(), SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status),
                                      sizeof(status), &needed)) {
                // Read while both handles are still open, because closing them could change the
                // last error.
                query_error = GetLastError();
            }
        }
    }
    std::string json = "{\"query_error\":" + SupportReportSystemDecimal(query_error);
    if (query_error != 0) {
        json += ",\"state\":null,\"pid\":null,\"exit_code\":null}";
    } else {
        json += ",\"state\":" + SupportReportSystemDecimal(status.dwCurrentState);
        json += ",\"pid\":" + SupportReportSystemDecimal(status.dwProcessId);
        json += ",\"exit_code\":" + SupportReportSystemDecimal(status.dwWin32ExitCode) + "}";
    }
    return json;
}

std::string FileVersionText(const std::wstring& path) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    // Size 0 covers a missing file as well as one without a version resource; both end as empty
    // text.
    if (size == 0 || size > kMaxVersionInfoBytes) return {};
    std::vector<unsigned char> block(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return {};
    void* root = nullptr;
    UINT root_size = 0;
    // The root block is a pointer into the buffer, so it needs no release but must not outlive it.
    // Its size is checked before it is read as the fixed structure.
    if (!VerQueryValueW(block.data(), L"\\", &root, &root_size) || root == nullptr ||
        root_size < sizeof(VS_FIXEDFILEINFO)) {
        return {};
    }
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(root);
    return SupportReportSystemDecimal(HIWORD(info->dwFileVersionMS)) + "." + SupportReportSystemDecimal(LOWORD(info->dwFileVersionMS)) + "." +
           SupportReportSystemDecimal(HIWORD(info->dwFileVersionLS)) + "." + SupportReportSystemDecimal(LOWORD(info->dwFileVersionLS));
}

std::string Sha256Hex(const void* data, size_t size) {
    static_assert(sizeof(VS_FIXEDFILEINFO) == 52, "the fixed file information record is 52 bytes");
    // The hashing call takes a 32-bit length, so a larger size would be cut off by the cast and
    // hash only part of the data.
    if (size > 0xFFFFFFFFu) return {};
    // Declared before the hash so that it is closed after it: locals are destroyed in reverse
    // order.
    UniqueAlgorithm algorithm;
    if (BCryptOpenAlgorithmProvider(algorithm.Put(), BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) return {};
    UniqueHash hash;
    if (BCryptCreateHash(algorithm.Get(), hash.Put(), nullptr, 0, nullptr, 0, 0) != 0) return {};
    // The hashing call takes a non-const pointer but does not write through it.
    auto* bytes = static_cast<PUCHAR>(const_cast<void*>(data));
    if (BCryptHashData(hash.Get(), bytes, static_cast<ULONG>(size), 0) != 0) return {};
    unsigned char digest[32];
    if (BCryptFinishHash(hash.Get(), digest, sizeof(digest), 0) != 0) return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(64);
    for (const unsigned char byte : digest) {
        // High half first, so the byte 0xA7 becomes "a7" and 32 bytes become 64 digits.
        text += kHex[byte >> 4];
        text += kHex[byte & 0xF];
    }
    return text;
}

bool ReadFileBytes(const std::wstring& path, std::string& out, uint32_t& error) {
    out.clear();
    error = 0;
    // Sharing read, write and delete lets a file be read while another process still has it open
    // for writing. The reparse flag opens a link itself rather than its target, which is what
    // makes the attribute test below able to see it.
    UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) {
        error = GetLastError();
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    LARGE_INTEGER size{};
    // Attributes and size are asked of the open handle, not the path, so they describe the very
    // file that is read.
    if (!GetFileInformationByHandle(file.Get(), &info) || !GetFileSizeEx(file.Get(), &size)) {
        error = GetLastError();
        return false;
    }
    // Tested before the buffer is allocated; the limit also keeps the size within the DWORD that
    // ReadFile takes. Exactly 67108864 bytes still pass.
    if ((info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
        size.QuadPart < 0 || static_cast<uint64_t>(size.QuadPart) > kMaxReportFileBytes) {
        error = ERROR_INVALID_DATA;
        return false;
    }
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    // An empty file skips the read and succeeds with empty output.
    if (!bytes.empty()) {
        const BOOL ok = ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
        // The size was fixed above: bytes appended since are not read, and a file that shrank
        // shows up as a short read.
        if (!ok || read != bytes.size()) {
            // A short read that succeeded sets no error of its own, so 0 is replaced; otherwise
            // the caller would see failure with a success code.
            const DWORD last = ok ? 0 : GetLastError();
            error = last != 0 ? last : ERROR_READ_FAULT;
            return false;
        }
    }
    // Handed over only once complete, so after a failure the output stays empty instead of holding
    // partial data.
    out = std::move(bytes);
    return true;
}

bool WriteNewFile(const std::wstring& path, std::string_view bytes) {
    UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    if (bytes.size() > 0xFFFFFFFFu) return false;
    DWORD written = 0;
    if (!WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) return false;
    // The count is compared too, so success means that every byte was accepted.
    return written == bytes.size();
}

}  // namespace quorl::diag
