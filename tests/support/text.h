#pragma once

// Wide texts turned into narrow ones for test failure messages.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/utf8.h"

namespace quorl::test {

// The text in UTF-8, or "<invalid UTF-16>" when it holds an unpaired surrogate.
inline std::string Narrow(std::wstring_view text) {
    std::vector<char> bytes;
    if (!WideToUtf8(text, bytes)) return "<invalid UTF-16>";
    return std::string(bytes.begin(), bytes.end());
}

// The text with every unit above ASCII written as \uXXXX, so that Chinese texts stay readable in
// a log whatever its encoding.
inline std::string EscapedNarrow(std::wstring_view text) {
    std::string out;
    for (wchar_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
            out += buf;
        }
    }
    return out;
}

}  // namespace quorl::test
