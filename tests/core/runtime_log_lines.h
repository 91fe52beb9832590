#pragma once

// Reading back runtime log files in tests. ParseEventLine accepts exactly the line layout the
// log writes (member order, no white space, unsigned numbers without leading zeros) and
// nothing else, so a line that parses is a line in the right format.

#include "tests/support/temp_dir.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorl::test {

struct EventLine {
    std::string utc;
    uint64_t tick_ms = 0;
    uint64_t session = 0;
    uint64_t pid = 0;
    uint64_t tid = 0;
    uint64_t seq = 0;
    std::string component;
    std::string version;
    std::string build;
    std::string event;
    uint64_t severity = 0;
    std::string evidence;  // empty on event-file lines
    uint64_t occurrences = 0;
    std::vector<std::pair<std::string, uint64_t>> data;

    // The value of a data member, or nullopt.
    std::optional<uint64_t> Field(std::string_view key) const {
        for (const auto& [k, v] : data) {
            if (k == key) return v;
        }
        return std::nullopt;
    }
    std::vector<std::string> Keys() const {
        std::vector<std::string> keys;
        for (const auto& member : data) keys.push_back(member.first);
        return keys;
    }
};

class LineCursor {
public:
    explicit LineCursor(std::string_view text) : text_(text) {}

    bool Literal(std::string_view literal) {
        if (text_.substr(pos_, literal.size()) != literal) return false;
        pos_ += literal.size();
        return true;
    }
    bool Number(uint64_t& value) {
        const size_t start = pos_;
        value = 0;
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
            const uint64_t digit = static_cast<uint64_t>(text_[pos_] - '0');
            if (value > (UINT64_MAX - digit) / 10) return false;
            value = value * 10 + digit;
            ++pos_;
        }
        if (pos_ == start) return false;
        return !(pos_ - start > 1 && text_[start] == '0');
    }
    // A string's characters up to the closing quote; backslash escapes are kept as written.
    bool StringBody(std::string& value) {
        value.clear();
        while (pos_ < text_.size() && text_[pos_] != '"') {
            const char c = text_[pos_];
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
            if (c == '\\') {
                if (pos_ + 1 >= text_.size()) return false;
                value.push_back(c);
                ++pos_;
            }
            value.push_back(text_[pos_++]);
        }
        return pos_ < text_.size();
    }
    bool AtEnd() const { return pos_ == text_.size(); }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

inline std::optional<EventLine> ParseEventLine(std::string_view text) {
    EventLine line;
    LineCursor c(text);
    if (!c.Literal("{\"schema\":1,\"utc\":\"") || !c.StringBody(line.utc)) return std::nullopt;
    if (!c.Literal("\",\"tick_ms\":") || !c.Number(line.tick_ms)) return std::nullopt;
    if (!c.Literal(",\"session\":") || !c.Number(line.session)) return std::nullopt;
    if (!c.Literal(",\"pid\":") || !c.Number(line.pid)) return std::nullopt;
    if (!c.Literal(",\"tid\":") || !c.Number(line.tid)) return std::nullopt;
    if (!c.Literal(",\"seq\":") || !c.Number(line.seq)) return std::nullopt;
    if (!c.Literal(",\"component\":\"") || !c.StringBody(line.component)) return std::nullopt;
    if (!c.Literal("\",\"version\":\"") || !c.StringBody(line.version)) return std::nullopt;
    if (!c.Literal("\",\"build\":\"") || !c.StringBody(line.build)) return std::nullopt;
    if (!c.Literal("\",\"event\":\"") || !c.StringBody(line.event)) return std::nullopt;
    if (!c.Literal("\",\"severity\":") || !c.Number(line.severity)) return std::nullopt;
    if (c.Literal(",\"evidence\":\"")) {
        if (!c.StringBody(line.evidence)) return std::nullopt;
        if (!c.Literal("\",\"occurrences\":") || !c.Number(line.occurrences)) return std::nullopt;
    }
    if (!c.Literal(",\"data\":{")) return std::nullopt;
    bool first = true;
    while (!c.Literal("}}")) {
        if (!first && !c.Literal(",")) return std::nullopt;
        first = false;
        std::pair<std::string, uint64_t> member;
        if (!c.Literal("\"") || !c.StringBody(member.first) || !c.Literal("\":") || !c.Number(member.second)) {
            return std::nullopt;
        }
        line.data.push_back(std::move(member));
    }
    if (!c.AtEnd()) return std::nullopt;
    return line;
}

// The lines of a log file without their LF. Sets `well_formed` to false when the file does not
// end in LF or holds a CR.
inline std::vector<std::string> ReadLogLines(const std::wstring& path, bool* well_formed = nullptr) {
    std::vector<std::string> lines;
    std::string bytes;
    if (!ReadBytes(path, bytes)) {
        if (well_formed) *well_formed = false;
        return lines;
    }
    if (well_formed) {
        *well_formed = bytes.find('\r') == std::string::npos && (bytes.empty() || bytes.back() == '\n');
    }
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        lines.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Parses every line of a file; a line that does not parse becomes an EventLine whose event is
// "<unparsed>" followed by the text, so a test failure shows it.
inline std::vector<EventLine> ReadEventLines(const std::wstring& path) {
    std::vector<EventLine> parsed;
    for (const std::string& text : ReadLogLines(path)) {
        if (auto line = ParseEventLine(text)) {
            parsed.push_back(std::move(*line));
        } else {
            EventLine bad;
            bad.event = "<unparsed> " + text;
            parsed.push_back(std::move(bad));
        }
    }
    return parsed;
}

}  // namespace quorl::test
