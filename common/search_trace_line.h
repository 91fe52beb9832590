#pragma once

// One line of the search trace, the measurement log that the index host and the program write into
// the file named by QUORL_SEARCH_TRACE, and its append to that file. Both programs write lines of
// this one form, so a run that traces both can be read as one timeline.

#include <cstdint>
#include <string>
#include <string_view>

namespace quorl {

struct SearchTraceFields {
    int64_t counter = 0;    // QueryPerformanceCounter at the event
    int64_t frequency = 0;  // QueryPerformanceFrequency, so a reader needs nothing else to turn counts into time
    uint32_t process_id = 0;
    const char* event = nullptr;  // ASCII name; a null name is written as an empty one
    uint64_t number = 0;
    std::wstring_view text;
};

// The line in UTF-8 with its CR LF: counter, frequency, process id, event, number and the quoted
// text, separated by commas. Every byte of the event becomes one character as it is. In the text a
// double quote is written twice and CR and LF are written as blanks, so an event never takes more
// than one line; a lone surrogate, which has no UTF-8 form, is written as U+FFFD rather than losing
// the event.
std::string FormatSearchTraceLine(const SearchTraceFields& fields);

// Appends the bytes to the file with one write, opening and closing the file for them, so that the
// lines of threads and processes tracing into one file stay whole. A file that cannot be opened gets
// nothing; write errors are ignored, as the trace must never disturb the work it measures.
void AppendSearchTraceLine(const std::wstring& path, std::string_view line) noexcept;

}  // namespace quorl
