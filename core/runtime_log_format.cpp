// Building, matching and formatting runtime events. The text is produced by hand instead of
// through printf, whose integer formats differ between the C runtimes this code is built with.

#include "core/runtime_log.h"

#include "core/version.h"

#include <array>
#include <cstring>

namespace quorl::diag {

namespace {

// Names, keys and the component are limited to these characters, so they are written unescaped.
constexpr std::array<bool, 256> MakeNameCharTable() {
    std::array<bool, 256> table{};
    for (int c = '0'; c <= '9'; ++c) table[c] = true;
    for (int c = 'A'; c <= 'Z'; ++c) table[c] = true;
    for (int c = 'a'; c <= 'z'; ++c) table[c] = true;
    table['-'] = true;
    table['_'] = true;
    return table;
}
constexpr std::array<bool, 256> kNameChar = MakeNameCharTable();

// Copies a NUL-terminated name of 1 to capacity-1 allowed characters; false otherwise.
bool CopyName(const char* source, char* target, size_t capacity) noexcept {
    if (source == nullptr) return false;
    size_t i = 0;
    for (; source[i] != '\0'; ++i) {
        if (i + 1 >= capacity) return false;
        const unsigned char c = static_cast<unsigned char>(source[i]);
        if (!kNameChar[c]) return false;
        target[i] = source[i];
    }
    if (i == 0) return false;
    target[i] = '\0';
    return true;
}

void AppendUnsigned(std::string& out, uint64_t value) {
    char digits[20];
    size_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0) out.push_back(digits[--n]);
}

// At least `width` digits, padded with zeros.
void AppendPadded(std::string& out, uint64_t value, size_t width) {
    char digits[20];
    size_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (size_t i = n; i < width; ++i) out.push_back('0');
    while (n > 0) out.push_back(digits[--n]);
}

// FILETIME (100-ns units since 1601-01-01) as "yyyy-MM-ddTHH:mm:ss.fffZ". The civil date is
// computed directly so every value has a text, including ones the system calls reject.
void AppendUtc(std::string& out, uint64_t filetime) {
    const uint64_t total_ms = filetime / 10000;
    const uint64_t ms = total_ms % 1000;
    const uint64_t total_s = total_ms / 1000;
    const uint64_t second = total_s % 60;
    const uint64_t minute = total_s / 60 % 60;
    const uint64_t hour = total_s / 3600 % 24;
    // Days counted from 0000-03-01 of the proleptic Gregorian calendar; 1601-01-01 is day 584694.
    const uint64_t days = total_s / 86400 + 584694;
    const uint64_t era = days / 146097;
    const uint64_t day_of_era = days - era * 146097;
    const uint64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const uint64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const uint64_t mp = (5 * day_of_year + 2) / 153;
    const uint64_t day = day_of_year - (153 * mp + 2) / 5 + 1;
    const uint64_t month = mp < 10 ? mp + 3 : mp - 9;
    const uint64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
    AppendPadded(out, year, 4);
    out.push_back('-');
    AppendPadded(out, month, 2);
    out.push_back('-');
    AppendPadded(out, day, 2);
    out.push_back('T');
    AppendPadded(out, hour, 2);
    out.push_back(':');
    AppendPadded(out, minute, 2);
    out.push_back(':');
    AppendPadded(out, second, 2);
    out.push_back('.');
    AppendPadded(out, ms, 3);
    out.push_back('Z');
}

// The version and build constants are plain ASCII that JSON takes as it stands. Appending them
// directly keeps the writer free of function-local statics: building one registers an exit
// handler under the C runtime's exit lock, and a process that exits while its writer is still
// starting would then wait on a writer that waits for that lock.
constexpr bool IsPlainJsonText(const char* text) {
    for (; *text != '\0'; ++text) {
        if (*text < 0x20 || *text > 0x7E || *text == '"' || *text == '\\') return false;
    }
    return true;
}
static_assert(IsPlainJsonText(kProgramVersionA) && IsPlainJsonText(kBuildIdA));

void AppendVersionAndBuild(std::string& out) {
    out += "\",\"version\":\"";
    out += kProgramVersionA;
    out += "\",\"build\":\"";
    out += kBuildIdA;
    out += "\",\"event\":\"";
}

constexpr const char* kCoalescingKeys[] = {"error", "code", "hr", "hresult", "win32_error", "reason"};

// The value at the key's last occurrence, or null when the event lacks the key.
const uint64_t* LastValueOf(const RuntimeEvent& event, const char* key) noexcept {
    const uint64_t* found = nullptr;
    for (uint64_t i = 0; i < event.field_count; ++i) {
        if (std::strcmp(event.fields[i].key, key) == 0) found = &event.fields[i].value;
    }
    return found;
}

}  // namespace

bool BuildRuntimeEvent(const char* name, const EventField* begin, const EventField* end, uint32_t severity,
                       RuntimeEvent& event) noexcept {
    if (severity > kSeverityFailure) return false;
    if ((begin == nullptr) != (end == nullptr) || end < begin) return false;
    const size_t count = static_cast<size_t>(end - begin);
    if (count > kMaxEventFields) return false;
    if (!CopyName(name, event.name, kEventNameCapacity)) return false;
    for (size_t i = 0; i < count; ++i) {
        if (!CopyName(begin[i].key, event.fields[i].key, kFieldKeyCapacity)) return false;
        event.fields[i].value = begin[i].value;
    }
    event.field_count = count;
    // The precise clock is also the cheaper one under Wine, and it orders events recorded
    // within one tick of the coarse clock.
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    event.utc = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    event.tick_ms = GetTickCount64();
    event.seq = 0;
    event.thread_id = GetCurrentThreadId();
    event.severity = severity;
    return true;
}

CriticalEntry* FindCriticalEntry(std::vector<CriticalEntry>& entries, const RuntimeEvent& event) noexcept {
    for (CriticalEntry& entry : entries) {
        if (std::strcmp(entry.first.name, event.name) != 0) continue;
        bool same = true;
        for (const char* key : kCoalescingKeys) {
            const uint64_t* a = LastValueOf(entry.first, key);
            const uint64_t* b = LastValueOf(event, key);
            if ((a == nullptr) != (b == nullptr) || (a != nullptr && *a != *b)) {
                same = false;
                break;
            }
        }
        if (same) return &entry;
    }
    return nullptr;
}

void AppendEventRecord(std::string& out, const RuntimeEvent& event, uint64_t occurrences, const char* evidence,
                       const EventLineContext& context) {
    out += "{\"schema\":1,\"utc\":\"";
    AppendUtc(out, event.utc);
    out += "\",\"tick_ms\":";
    AppendUnsigned(out, event.tick_ms);
    out += ",\"session\":";
    AppendUnsigned(out, context.session);
    out += ",\"pid\":";
    AppendUnsigned(out, context.pid);
    out += ",\"tid\":";
    AppendUnsigned(out, event.thread_id);
    out += ",\"seq\":";
    AppendUnsigned(out, event.seq);
    out += ",\"component\":\"";
    out += context.component;
    AppendVersionAndBuild(out);
    out += event.name;
    out += "\",\"severity\":";
    AppendUnsigned(out, event.severity);
    if (evidence != nullptr) {
        out += ",\"evidence\":\"";
        out += evidence;
        out += "\",\"occurrences\":";
        AppendUnsigned(out, occurrences);
    }
    out += ",\"data\":{";
    const uint64_t count = event.field_count < kMaxEventFields ? event.field_count : kMaxEventFields;
    for (uint64_t i = 0; i < count; ++i) {
        if (i != 0) out.push_back(',');
        out.push_back('"');
        out += event.fields[i].key;
        out += "\":";
        AppendUnsigned(out, event.fields[i].value);
    }
    out += "}}\n";
}

std::string FormatEventRecord(const RuntimeEvent& event, uint64_t occurrences, const char* evidence,
                              const EventLineContext& context) {
    std::string line;
    line.reserve(512);
    AppendEventRecord(line, event, occurrences, evidence, context);
    return line;
}

std::string JsonEscapeAscii(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t unit : text) {
        if (unit == L'"' || unit == L'\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(unit));
        } else if (unit >= 0x20 && unit <= 0x7E) {
            out.push_back(static_cast<char>(unit));
        } else {
            out.push_back('_');
        }
    }
    return out;
}

std::wstring RuntimeEventFileName(std::string_view component, uint32_t pid) {
    std::wstring name(component.begin(), component.end());
    name += L'-';
    name += std::to_wstring(pid);
    name += L".jsonl";
    return name;
}

std::wstring CriticalFileNameFor(std::wstring_view event_file_name) {
    constexpr std::wstring_view kSuffix = L".jsonl";
    std::wstring name(event_file_name);
    if (name.size() >= kSuffix.size()) name.resize(name.size() - kSuffix.size());
    name += L".critical.jsonl";
    return name;
}

}  // namespace quorl::diag
