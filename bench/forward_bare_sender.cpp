// The least a launch can do to hand a folder to a running primary instance: one WM_COPYDATA with
// the version 2 message to a window given on the command line, nothing else. The yardstick of
// instance_forward_bench. Arguments: the host window as a hexadecimal number, then the path.
// Exits 0 when the window replied 1.

#include <windows.h>
#include <objbase.h>

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <vector>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return 2;
    const auto window = reinterpret_cast<HWND>(static_cast<uintptr_t>(std::wcstoull(argv[1], nullptr, 16)));
    const size_t count = std::wcslen(argv[2]) + 1;
    struct Header {
        uint32_t version;
        uint32_t count;
        uint64_t deadline;
        GUID id;
    } header{2, static_cast<uint32_t>(count), GetTickCount64() + 10000, {}};
    if (FAILED(CoCreateGuid(&header.id))) return 3;
    std::vector<uint8_t> bytes(sizeof(header) + 2 * count);
    std::memcpy(bytes.data(), &header, sizeof(header));
    std::memcpy(bytes.data() + sizeof(header), argv[2], 2 * count);
    COPYDATASTRUCT data{0x51554F32u, static_cast<DWORD>(bytes.size()), bytes.data()};
    DWORD_PTR reply = 0;
    if (!SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_BLOCK | SMTO_ABORTIFHUNG,
                             10000, &reply)) {
        return 4;
    }
    return reply == 1 ? 0 : 1;
}
