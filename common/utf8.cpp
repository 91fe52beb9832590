/*
 * Converts text between UTF-8 and UTF-16 with the Win32 conversion calls and refuses malformed
 * input instead of replacing it. Each direction measures the result, converts into a local buffer
 * and moves that into out as the last step, so a failed call leaves the caller's old text in out.
 */
#include "common/utf8.h"

#include <windows.h>

#include <climits>

namespace quorl {

bool Utf8ToWide(const char* data, size_t size, std::wstring& out) {
    if (size >= 3 && static_cast<unsigned char>(data[0]) == 0xEF && static_cast<unsigned char>(data[1]) == 0xBB &&
        static_cast<unsigned char>(data[2]) == 0xBF) {
        data += 3;
        size -= 3;
    }
    // The Win32 call reports a length of zero as an error, so empty input is answered here, as is
    // a file holding nothing but the byte-order mark.
    if (size == 0) {
        out.clear();
        return true;
    }
    // The call takes an int length, and a larger size would turn negative or be cut short in the
    // cast.
    if (size > static_cast<size_t>(INT_MAX)) return false;
    const int in_len = static_cast<int>(size);
    int needed = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, data, in_len, nullptr, 0);
    if (needed <= 0) return false;
    std::wstring converted(static_cast<size_t>(needed), L'\0');
    int written = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, data, in_len, converted.data(), needed);
    if (written != needed) return false;
    out = std::move(converted);
    return true;
}

bool WideToUtf8(std::wstring_view text, std::vector<char>& out) {
    if (text.empty()) {
        out.clear();
        return true;
    }
    if (text.size() > static_cast<size_t>(INT_MAX)) return false;
    const int in_len = static_cast<int>(text.size());
    int needed = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), in_len, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return false;
    std::vector<char> converted(static_cast<size_t>(needed));
    int written = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), in_len, converted.data(), needed,
                                      nullptr, nullptr);
    if (written != needed) return false;
    out = std::move(converted);
    return true;
}

}  // namespace quorl
