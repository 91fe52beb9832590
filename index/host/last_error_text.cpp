/*
 * Builds a message around the thread's last error: the code is saved first, text is added around
 * it, and the code is put back at the end.
 */
#include "index/host/last_error_text.h"

#include <windows.h>

#include <cwctype>

namespace quorl::index {

namespace {

// Frees the buffer FormatMessageW allocates.
struct LocalText {
    wchar_t* text = nullptr;
    LocalText() = default;
    LocalText(const LocalText&) = delete;
    LocalText& operator=(const LocalText&) = delete;
    ~LocalText() {
        if (text != nullptr) LocalFree(text);
    }
};

}  // namespace

std::wstring FormatLastErrorText(std::wstring_view text) {
    // First, before any call here can change it.
    const DWORD code = GetLastError();
    std::wstring out(text);
    out += L'\xFF08';
    out += std::to_wstring(code);
    out += L'\xFF09';

    LocalText message;
    // With ALLOCATE_BUFFER the system writes the address of its own buffer through this pointer,
    // hence the cast; LocalText frees it on every way out.
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&message.text), 0, nullptr);
    if (length != 0 && message.text != nullptr) {
        std::wstring_view system(message.text, length);
        while (!system.empty() && std::iswspace(system.back())) system.remove_suffix(1);
        // A message of nothing but white space adds no colon.
        if (!system.empty()) {
            out += L'\xFF1A';
            out += system;
        }
    }
    // The calls above may have changed the last error.
    SetLastError(code);
    return out;
}

}  // namespace quorl::index
