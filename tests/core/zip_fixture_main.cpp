// Builds a small diagnostics package folder and archives it with ZipDiagnosticsFolder, so that a
// ZIP reader outside Windows can check the archive against the files it came from.
//
//   quorl_zip_fixture.exe <output folder>
//
// Writes <output folder>\package\... with the files, <output folder>\package\Quorl-diagnostics.zip
// and <output folder>\expected-names.txt: the entry names in archive order, UTF-8, one per line.
// Exit codes: 0 done, 1 wrong arguments, 2 the fixture could not be written, 3 zipping failed.

#include <windows.h>
#include <shellapi.h>

#include "common/unique_handle.h"
#include "common/utf8.h"
#include "core/diag_zip.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

struct FixtureFile {
    const wchar_t* relative;
    std::string bytes;
};

std::string AllByteValues() {
    std::string bytes;
    for (int round = 0; round < 3; ++round) {
        for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
    }
    return bytes;
}

// Larger than the archive writer's buffer, so the data also takes the unbuffered path.
std::string PseudoRandomBytes(size_t size) {
    std::string bytes(size, '\0');
    uint32_t seed = 20240229;
    for (char& c : bytes) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    return bytes;
}

// In the order the archive must hold them.
std::vector<FixtureFile> Files() {
    return {
        {L"IndexService\\Runtime\\index-service-700.jsonl", "{\"event\":\"service_start\"}\n"},
        {L"IndexService\\diagnostics-manifest.json", "{\"schema\":2}\r\n"},
        {L"User\\Crashes\\app-1.log", ""},
        {L"User\\Runtime\\app-42.jsonl", PseudoRandomBytes(300000)},
        {L"User\\Runtime\\app-42.jsonl.1", AllByteValues()},
        {L"User\\summary.txt", "Summary\r\n"},
        {L"User\\\u00DCn\u00EFc\u00F6d\u00E9 \U0001F600.txt", "smile"},
        {L"User\\\u65E5\u5FD7\\\u8BCA\u65AD\u62A5\u544A.txt", "\xE4\xB8\xAD\xE6\x96\x87"},
        {L"feedback-summary.txt", "Quorl diagnostic feedback package\r\n"},
    };
}

bool MakeFolders(const std::wstring& path) {
    if (CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) return true;
    const size_t cut = path.find_last_of(L'\\');
    if (cut == std::wstring::npos || cut == 0) return false;
    return MakeFolders(path.substr(0, cut)) && CreateDirectoryW(path.c_str(), nullptr);
}

bool WriteNewFile(const std::wstring& path, const std::string& bytes) {
    const size_t cut = path.find_last_of(L'\\');
    if (cut == std::wstring::npos || !MakeFolders(path.substr(0, cut))) return false;
    quorl::common::UniqueFile file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    DWORD written = 0;
    return WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

struct LocalFreeDeleter {
    void operator()(wchar_t** p) const { LocalFree(p); }
};

}  // namespace

int main() {
    int argc = 0;
    std::unique_ptr<wchar_t*, LocalFreeDeleter> argv(CommandLineToArgvW(GetCommandLineW(), &argc));
    if (!argv || argc != 2) {
        std::fprintf(stderr, "usage: quorl_zip_fixture <output folder>\n");
        return 1;
    }
    const std::wstring out = argv.get()[1];
    const std::wstring package = out + L"\\package";

    std::string expected_names;
    for (const FixtureFile& file : Files()) {
        if (!WriteNewFile(package + L"\\" + file.relative, file.bytes)) {
            std::fprintf(stderr, "cannot write a fixture file (error %lu)\n", GetLastError());
            return 2;
        }
        std::vector<char> utf8;
        if (!quorl::WideToUtf8(file.relative, utf8)) return 2;
        for (char c : utf8) expected_names.push_back(c == '\\' ? '/' : c);
        expected_names.push_back('\n');
    }
    // An empty folder: folders are not entries, so it must not show up in the archive.
    if (!MakeFolders(package + L"\\User\\Empty")) return 2;
    if (!WriteNewFile(out + L"\\expected-names.txt", expected_names)) return 2;

    std::wstring error;
    if (!quorl::diag::ZipDiagnosticsFolder(package, package + L"\\Quorl-diagnostics.zip", &error)) {
        std::vector<char> utf8;
        quorl::WideToUtf8(error, utf8);
        std::fprintf(stderr, "ZipDiagnosticsFolder failed: %.*s\n", static_cast<int>(utf8.size()), utf8.data());
        return 3;
    }
    return 0;
}
