#include "common/search_trace_line.h"

#include <windows.h>

#include <climits>

#include "common/unique_handle.h"

namespace quorl {
namespace {

void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The text between the quotes: a quote doubled, CR and LF as blanks, the rest as UTF-8.
void AppendQuotedText(std::string& out, std::wstring_view text) {
    constexpr uint32_t kReplacement = 0xFFFD;
    for (size_t i = 0; i < text.size(); ++i) {
        const uint32_t unit = static_cast<uint16_t>(text[i]);
        if (unit == L'"') {
            out += "\"\"";
            continue;
        }
        if (unit == L'\r' || unit == L'\n') {
            out += ' ';
            continue;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size()) {
            const uint32_t next = static_cast<uint16_t>(text[i + 1]);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
                ++i;
                continue;
            }
        }
        AppendUtf8(out, unit >= 0xD800 && unit <= 0xDFFF ? kReplacement : unit);
    }
}

}  // namespace

std::string FormatSearchTraceLine(const SearchTraceFields& fields) {
    std::string line;
    line.reserve(64 + fields.text.size() * 3);
    line += std::to_string(fields.counter);
    line += ',';
    line += std::to_string(fields.frequency);
    line += ',';
    line += std::to_string(fields.process_id);
    line += ',';
    // Each byte of the name stands for the character of that value, so a name that is not ASCII
    // after all still gives one readable line instead of broken UTF-8.
    for (const char* c = fields.event; c != nullptr && *c != '\0'; ++c) {
        AppendUtf8(line, static_cast<unsigned char>(*c));
    }
    line += ',';
    line += std::to_string(fields.number);
    line += ",\"";
    AppendQuotedText(line, fields.text);
    line += "\"\r\n";
    return line;
}

void AppendSearchTraceLine(const std::wstring& path, std::string_view line) noexcept {
    if (path.empty() || line.empty() || line.size() > static_cast<size_t>(ULONG_MAX)) return;
    // Append access alone makes the system put every write at the end of the file, even when
    // another process wrote there since this one opened it.
    const common::UniqueFile file(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    // Some systems (Wine among them) put an append-only write at the end the file had when the
    // write began, so two processes appending at once overwrite each other's line. A lock on a range
    // far past any trace's end orders the writers of all processes; a file that cannot be locked is
    // still written, as the system alone would.
    OVERLAPPED range = {};
    range.Offset = 0xFFFFFFFF;
    range.OffsetHigh = 0x7FFFFFFF;
    const bool locked = LockFileEx(file.Get(), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &range) != FALSE;
    DWORD written = 0;
    WriteFile(file.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    if (locked) UnlockFileEx(file.Get(), 0, 1, 0, &range);
}

}  // namespace quorl
