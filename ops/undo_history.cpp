// The stored form of the undo history, the value of the session file's "undo" member: "[", a line
// feed, one line per entry ("  {"type":0,"sup":true,"dest":"…","name":"…","src":[…],"dst":[…]}"),
// "]". The reader takes exactly that form and nothing looser, so that a damaged history is dropped
// whole rather than read into wrong undos.

#include <cwchar>
#include <utility>

#include "common/json.h"
#include "ops/undo_history.h"

namespace quorl::ops {

namespace {

void AppendStringArray(const std::vector<std::wstring>& values, std::wstring& out) {
    out += L'[';
    for (size_t i = 0; i < values.size(); ++i) {
        if (i != 0) out += L',';
        out += L'"';
        JsonAppendEscaped(values[i], out);
        out += L'"';
    }
    out += L']';
}

void AppendStringMember(const wchar_t* key, const std::wstring& value, std::wstring& out) {
    out += L'"';
    out += key;
    out += L"\":\"";
    JsonAppendEscaped(value, out);
    out += L'"';
}

// A cursor over the stored text.
class UndoTextReader {
public:
    explicit UndoTextReader(std::wstring_view text) : text_(text) {}

    bool AtEnd() const { return pos_ >= text_.size(); }
    wchar_t Peek() const { return AtEnd() ? L'\0' : text_[pos_]; }
    void Advance() { ++pos_; }

    bool FindOpeningBracket() {
        const size_t found = text_.find(L'[');
        if (found == std::wstring_view::npos) return false;
        pos_ = found + 1;
        return true;
    }

    void SkipBlanks(bool commasToo) {
        while (!AtEnd()) {
            const wchar_t unit = text_[pos_];
            if (unit == L' ' || unit == L'\n' || unit == L'\r' || unit == L'\t' || (commasToo && unit == L',')) {
                ++pos_;
            } else {
                break;
            }
        }
    }

    // A string between double quotes; \n, \r and \t give their control characters, \uXXXX gives
    // its UTF-16 unit (the escaper writes control characters and the halves of characters outside
    // the basic plane that way, so a name with an emoji comes back whole) and a backslash before
    // anything else gives that character.
    bool ReadString(std::wstring& out) {
        if (Peek() != L'"') return false;
        ++pos_;
        out.clear();
        while (!AtEnd()) {
            wchar_t unit = text_[pos_++];
            if (unit == L'"') return true;
            if (unit == L'\\') {
                if (AtEnd()) return false;
                unit = text_[pos_++];
                if (unit == L'n') unit = L'\n';
                else if (unit == L'r') unit = L'\r';
                else if (unit == L't') unit = L'\t';
                else if (unit == L'u' && !ReadHexUnit(unit)) return false;
            }
            out += unit;
        }
        return false;
    }

    // The four hex digits after "\u".
    bool ReadHexUnit(wchar_t& unit) {
        if (text_.size() - pos_ < 4) return false;
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            const wchar_t digit = text_[pos_++];
            value <<= 4;
            if (digit >= L'0' && digit <= L'9') value |= static_cast<unsigned>(digit - L'0');
            else if (digit >= L'a' && digit <= L'f') value |= static_cast<unsigned>(digit - L'a' + 10);
            else if (digit >= L'A' && digit <= L'F') value |= static_cast<unsigned>(digit - L'A' + 10);
            else return false;
        }
        unit = static_cast<wchar_t>(value);
        return true;
    }

    // A value that is not a string: the text up to the next comma, "}" or "]", without trailing
    // blanks.
    std::wstring ReadRaw() {
        const size_t start = pos_;
        while (!AtEnd() && text_[pos_] != L',' && text_[pos_] != L'}' && text_[pos_] != L']') ++pos_;
        std::wstring raw(text_.substr(start, pos_ - start));
        while (!raw.empty() && (raw.back() == L' ' || raw.back() == L'\t' || raw.back() == L'\r' || raw.back() == L'\n')) {
            raw.pop_back();
        }
        return raw;
    }

    // The key of the next member, which must be `expected`, and its colon.
    bool ReadKey(const wchar_t* expected) {
        SkipBlanks(true);
        std::wstring key;
        if (!ReadString(key) || key != expected) return false;
        SkipBlanks(false);
        if (Peek() != L':') return false;
        ++pos_;
        SkipBlanks(false);
        return true;
    }

    bool ReadValue(std::wstring& value, bool& wasString) {
        wasString = Peek() == L'"';
        if (wasString) return ReadString(value);
        value = ReadRaw();
        return true;
    }

    bool ReadStringArray(std::vector<std::wstring>& values) {
        if (Peek() != L'[') return false;
        ++pos_;
        values.clear();
        for (;;) {
            SkipBlanks(true);
            if (AtEnd()) return false;
            if (Peek() == L']') {
                ++pos_;
                return true;
            }
            std::wstring value;
            if (!ReadString(value)) return false;
            values.push_back(std::move(value));
        }
    }

private:
    std::wstring_view text_;
    size_t pos_ = 0;
};

bool ReadNumber(const std::wstring& raw, uint32_t& out) {
    if (raw.empty()) return false;
    uint64_t value = 0;
    for (const wchar_t unit : raw) {
        if (unit < L'0' || unit > L'9') return false;
        value = value * 10 + static_cast<uint64_t>(unit - L'0');
        if (value > 0xFFFFFFFFull) return false;
    }
    out = static_cast<uint32_t>(value);
    return true;
}

bool ReadEntry(UndoTextReader& reader, UndoEntry& entry) {
    // The opening brace.
    reader.Advance();
    std::wstring value;
    bool wasString = false;
    if (!reader.ReadKey(L"type") || !reader.ReadValue(value, wasString) || wasString || !ReadNumber(value, entry.type)) {
        return false;
    }
    if (!reader.ReadKey(L"sup") || !reader.ReadValue(value, wasString)) return false;
    entry.undoable = !wasString && value == L"true";
    if (!reader.ReadKey(L"dest") || !reader.ReadValue(entry.destination, wasString) || !wasString) return false;
    if (!reader.ReadKey(L"name") || !reader.ReadValue(entry.name, wasString) || !wasString) return false;
    if (!reader.ReadKey(L"src") || !reader.ReadStringArray(entry.sources)) return false;
    reader.SkipBlanks(false);
    if (reader.Peek() == L',') {
        if (!reader.ReadKey(L"dst") || !reader.ReadStringArray(entry.results)) return false;
        reader.SkipBlanks(false);
    }
    if (reader.Peek() == L'}') reader.Advance();
    return true;
}

}  // namespace

std::wstring FormatUndoHistory(const std::deque<UndoEntry>& history) {
    std::wstring out = L"[\n";
    for (size_t i = 0; i < history.size(); ++i) {
        const UndoEntry& entry = history[i];
        out += L"  {\"type\":";
        out += std::to_wstring(entry.type);
        out += entry.undoable ? L",\"sup\":true," : L",\"sup\":false,";
        AppendStringMember(L"dest", entry.destination, out);
        out += L',';
        AppendStringMember(L"name", entry.name, out);
        out += L",\"src\":";
        AppendStringArray(entry.sources, out);
        out += L",\"dst\":";
        AppendStringArray(entry.results, out);
        out += L'}';
        if (i + 1 < history.size()) out += L',';
        out += L'\n';
    }
    out += L']';
    return out;
}

bool ParseUndoHistory(std::wstring_view text, std::deque<UndoEntry>& history) {
    UndoTextReader reader(text);
    if (!reader.FindOpeningBracket()) return false;
    std::deque<UndoEntry> read;
    for (;;) {
        reader.SkipBlanks(true);
        if (reader.AtEnd() || reader.Peek() == L']') break;
        if (reader.Peek() != L'{') return false;
        UndoEntry entry;
        if (!ReadEntry(reader, entry)) return false;
        read.push_back(std::move(entry));
    }
    history = std::move(read);
    return true;
}

}  // namespace quorl::ops
