// A console driver of the operations manager: queues the requests its command line names, prints
// every status change and every result as one line, and ends once each request has its result.
//
//   quorl_ops_driver [--journal <file>] --op <type> [--dest <folder>] [--name <name>] [--policy <n>]
//                    [--only-if-empty] [<source> ...] [--op ...]
//
// <type> is copy, move, delete, permanent-delete, rename, new-folder, new-text-document, restore,
// empty-recycle-bin, batch-rename or a number. The last line sums up what happened:
//   summary requests=<n> refused=<n> results=<n> finished=<n> last="<message of the last status>"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/unique_handle.h"
#include "common/utf8.h"
#include "ops/ops_manager.h"

namespace {

using quorl::ops::OpRequest;
using quorl::ops::OpStatus;
using quorl::ops::OpType;

// CommandLineToArgvW puts the pointer array and its strings in one block, so a single LocalFree
// releases everything and no string may be read through the array afterwards.
struct LocalFreeArgs {
    void operator()(wchar_t** args) const { LocalFree(args); }
};

// Writes the line and its newline in one call and flushes at once, so a program reading the pipe
// sees each line as it happens. A line that cannot be converted to UTF-8 is dropped whole.
void Print(std::wstring_view line) {
    std::vector<char> bytes;
    if (!quorl::WideToUtf8(line, bytes)) return;
    bytes.push_back('\n');
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

bool ParseType(std::wstring_view text, uint32_t& type) {
    // The position in this list becomes the request type, so "copy" gives 0 and "rename" gives 4.
    // The order must follow the manager's type numbers.
    constexpr std::wstring_view kNames[] = {L"copy",   L"move",       L"delete",
                                            L"permanent-delete", L"rename", L"new-folder",
                                            L"new-text-document", L"restore", L"empty-recycle-bin",
                                            L"batch-rename"};
    for (uint32_t i = 0; i < std::size(kNames); ++i) {
        if (text == kNames[i]) {
            type = i;
            return true;
        }
    }
    // Checking for digits first keeps out what wcstoul would accept: blanks, a sign, or a number
    // with trailing text such as "12x". A number beyond the named types is passed on unchanged,
    // which lets a caller try types that have no name here.
    if (text.empty() || text.find_first_not_of(L"0123456789") != std::wstring_view::npos) return false;
    type = static_cast<uint32_t>(std::wcstoul(std::wstring(text).c_str(), nullptr, 10));
    return true;
}

std::wstring StatusLine(const OpStatus& status) {
    // Rounded to a whole number, so 41.7 prints as 42 and an unknown percent of -1 as -1.
    wchar_t percent[32] = {};
    std::swprintf(percent, std::size(percent), L"%.0f", static_cast<double>(status.percent));
    return L"status task=" + std::to_wstring(status.taskSeq) + L" type=" + std::to_wstring(status.operationType) +
           L" phase=" + std::to_wstring(status.phase) + L" active=" + (status.active ? L"1" : L"0") +
           L" percent=" + percent + L" outcome=" + std::to_wstring(status.outcomeCounter) + L" title=\"" +
           status.title + L"\" message=\"" + status.message + L"\"";
}

bool SameStatus(const OpStatus& a, const OpStatus& b) {
    return a.taskSeq == b.taskSeq && a.phase == b.phase && a.active == b.active && a.percent == b.percent &&
           a.outcomeCounter == b.outcomeCounter && a.title == b.title && a.message == b.message &&
           a.currentItem == b.currentItem;
}

// The result 2 becomes the exit code, which tells a bad command line from the 0 and 1 of a run.
int Usage() {
    Print(L"usage: quorl_ops_driver [--journal <file>] --op <type> [--dest <folder>] [--name <name>] "
          L"[--policy <n>] [--only-if-empty] [<source> ...] [--op ...]");
    return 2;
}

}  // namespace

int main() {
    int count = 0;
    const std::unique_ptr<wchar_t*, LocalFreeArgs> args(CommandLineToArgvW(GetCommandLineW(), &count));
    if (!args) return Usage();
    std::wstring journal;
    std::vector<OpRequest> requests;
    for (int i = 1; i < count; ++i) {
        const std::wstring_view arg = args.get()[i];
        const bool hasValue = i + 1 < count;
        if (arg == L"--journal" && hasValue) {
            journal = args.get()[++i];
        } else if (arg == L"--op" && hasValue) {
            OpRequest request;
            if (!ParseType(args.get()[++i], request.type)) return Usage();
            requests.push_back(std::move(request));
        } else if (requests.empty()) {
            // Apart from --journal, options and sources belong to the latest --op, so one that
            // comes before the first --op has no request to fill.
            return Usage();
        } else if (arg == L"--dest" && hasValue) {
            requests.back().dest = args.get()[++i];
        } else if (arg == L"--name" && hasValue) {
            requests.back().name = args.get()[++i];
        } else if (arg == L"--policy" && hasValue) {
            requests.back().policy = static_cast<uint32_t>(std::wcstoul(args.get()[++i], nullptr, 10));
        } else if (arg == L"--only-if-empty") {
            requests.back().only_if_empty = true;
        } else {
            requests.back().sources.emplace_back(arg);
        }
    }
    if (requests.empty()) return Usage();

    // An auto-reset event merges signals that arrive between two waits, so one wake can stand for
    // several changes. It is declared before the manager so that it outlives the callback that
    // sets it.
    const quorl::common::UniqueKernelHandle changed(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    quorl::ops::OpsManager manager;
    if (!journal.empty()) manager.SetJournalPath(journal);
    manager.Start([&changed] { SetEvent(changed.Get()); });
    size_t expected = 0;
    size_t refused = 0;
    for (OpRequest& request : requests) {
        // Read before the request is moved into the queue, since both messages below still need
        // it.
        const uint32_t type = request.type;
        const uint64_t seq = manager.Enqueue(std::move(request));
        // A refused request will get no result, so it is left out of the number the loop waits
        // for.
        if (seq == 0) {
            ++refused;
            Print(L"refused type=" + std::to_wstring(type));
            continue;
        }
        ++expected;
        Print(L"queued task=" + std::to_wstring(seq) + L" type=" + std::to_wstring(type));
    }

    OpStatus shown = manager.GetStatus();
    Print(StatusLine(shown));
    size_t results = 0;
    size_t finished = 0;
    while (results < expected) {
        // The minute applies to each wait, not to the whole run: a long operation continues as
        // long as notifications keep arriving.
        if (WaitForSingleObject(changed.Get(), 60000) != WAIT_OBJECT_0) {
            Print(L"timed out");
            break;
        }
        // Because signals merge, each wake reads the latest status and takes all results gathered
        // so far, rather than expecting one of each.
        const OpStatus status = manager.GetStatus();
        if (!SameStatus(status, shown)) {
            Print(StatusLine(status));
            shown = status;
        }
        for (const quorl::ops::OperationResult& result : manager.TakeOperationResults()) {
            ++results;
            if (result.finished) ++finished;
            Print(L"result task=" + std::to_wstring(result.taskSeq) + L" type=" + std::to_wstring(result.type) +
                  L" finished=" + (result.finished ? L"1" : L"0") + L" sources=" + std::to_wstring(result.sources.size()) +
                  L" removed=" + std::to_wstring(result.removedSources.size()));
        }
    }
    manager.Stop();
    // The vector keeps its moved-from elements, so its size still counts every request, refused
    // ones included.
    Print(L"summary requests=" + std::to_wstring(requests.size()) + L" refused=" + std::to_wstring(refused) +
          L" results=" + std::to_wstring(results) + L" finished=" + std::to_wstring(finished) + L" last=\"" +
          manager.GetStatus().message + L"\"");
    // Success means that each accepted request gave a result, even one with finished=0. If all
    // were refused, 0 equals 0 and the exit code is also 0.
    return results == expected ? 0 : 1;
}
