#include "ui/viewers/text_file.h"

#include <windows.h>

#include "common/unique_handle.h"

namespace quorl::text {

namespace {

constexpr DWORD kSampleBytes = 8192;

bool HasUtf16Mark(const uint8_t* data, size_t size) {
    return size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF));
}

// Tab, line feed, form feed, carriage return, backspace and escape appear in real text files.
bool IsTextControl(uint8_t byte) {
    return byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r' || byte == '\b' || byte == 0x1B;
}

}  // namespace

bool LooksLikeText(const uint8_t* data, size_t size) {
    if (HasUtf16Mark(data, size)) return true;
    size_t controls = 0;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t byte = data[i];
        if (byte == 0) return false;
        if (byte < 0x20 && !IsTextControl(byte)) ++controls;
    }
    return controls * 10 <= size;
}

bool IsTextFile(const std::wstring& path) {
    const common::UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ,
                                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) return false;
    uint8_t buffer[kSampleBytes];
    DWORD total = 0;
    // A pipe or a network file may hand over the sample in pieces.
    while (total < kSampleBytes) {
        DWORD read = 0;
        if (!ReadFile(file.Get(), buffer + total, kSampleBytes - total, &read, nullptr)) return false;
        if (read == 0) break;
        total += read;
    }
    return LooksLikeText(buffer, total);
}

}  // namespace quorl::text
