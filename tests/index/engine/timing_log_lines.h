#pragma once

// The lines of the stage timing log of an index folder, as the tests read them back.

#include <string>
#include <vector>

#include "index/engine/timing_log.h"
#include "tests/support/temp_dir.h"

namespace quorl::index::test {

inline std::wstring TimingLogPath(const std::wstring& folder) { return folder + L"\\" + kTimingLogName; }
inline std::wstring RotatedTimingLogPath(const std::wstring& folder) {
    return folder + L"\\" + kTimingLogRotatedName;
}

// The log's lines without their LF; empty when there is no log. A last line without an LF is
// returned with "(unended)" in front, so that a test comparing lines sees it.
inline std::vector<std::string> TimingLogLines(const std::wstring& folder) {
    std::string bytes;
    std::vector<std::string> lines;
    if (!quorl::test::ReadBytes(TimingLogPath(folder), bytes)) return lines;
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t end = bytes.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back("(unended)" + bytes.substr(start));
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace quorl::index::test
