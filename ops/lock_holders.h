#pragma once

// Which processes hold the files an operation failed on, what the user is told of each, and which
// of them may be offered for ending. The Restart Manager finds them; Wine's lists none, so a test
// names its own child in QUORL_TEST_LOCK_HOLDERS=<pid>, which is then reported as a holder.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ops/lock_holder.h"

namespace quorl::ops {

// What an explanation of a failure found: the locked item and its holders; the path is empty when
// no holder was found.
struct LockReport {
    std::wstring path;
    std::vector<LockHolder> holders;
};

// The outcomes of LockHolder::EndProcess.
enum EndProcessOutcome : uint32_t {
    kProcessEnded = 0,
    kProcessAlreadyGone = 1,
    kProcessNothingToEnd = 2,
    kProcessNotEnded = 3,
    kProcessDidNotExit = 4,
};

// The folder of the program's own module; empty when it cannot be read.
std::wstring ProgramOwnFolder();

// The processes that hold any of the files, each once. One may be ended unless it is this process,
// a system process (id below 5), a critical process, a service or Explorer, a program of the
// program's own folder, or one whose image cannot be read.
std::vector<LockHolder> FindLockHolders(const std::vector<std::wstring>& files, const std::wstring& ownFolder);

// "Notes - Editor (editor.exe, PID 4312)": the application name (the program name when there is
// none), then the program name when it differs and the process id.
std::wstring DescribeLockHolder(const LockHolder& holder);

// The holders of what the failure names, for the failures that files in use cause; an empty report
// for any other. The failure message's last " | " part names the item, by path or by leaf name;
// otherwise up to `fileLimit` files below the sources are asked about.
LockReport ExplainLock(HRESULT result, const std::wstring& message, const std::vector<std::wstring>& sources,
                       const std::wstring& ownFolder, size_t fileLimit);

}  // namespace quorl::ops
