// Asks an index host by hand: quorl_index_ask <pipe name or test id> [query text]. It connects,
// checks who serves the pipe, prints the host's greeting and, given a query, its total and the
// path of every hit, one a line. Exit codes: 0 answered, 1 wrong arguments, 2 no server or a
// server of another user, 3 the host broke the protocol, closed the connection or did not answer.

#include <windows.h>
#include <shellapi.h>

#include "common/utf8.h"
#include "tests/index/host/index_test_client.h"
#include "tests/index/host/index_test_frames.h"
#include "tests/index/host/index_test_replies.h"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace quorl::index::test;

constexpr int kUsage = 1;
constexpr int kNoServer = 2;
constexpr int kProtocolError = 3;

constexpr uint64_t kConnectMs = 10000;
constexpr uint64_t kGreetingMs = 10000;
constexpr uint64_t kAnswerMs = 60000;

// CommandLineToArgvW returns the pointer array and its strings in one block, so a single LocalFree
// releases both. The argument strings are valid only while the owning pointer lives.
struct LocalFreeArgs {
    void operator()(wchar_t** args) const { LocalFree(args); }
};

// Writes one line as UTF-8 and flushes it, so lines sent to stdout and stderr keep their order
// when both lead to the same pipe. A line that cannot be converted is left out without an error.
void Print(FILE* stream, std::wstring_view line) {
    std::vector<char> bytes;
    if (!quorl::WideToUtf8(line, bytes)) return;
    bytes.push_back('\n');
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fflush(stream);
}

// Hands the code back so that a caller can report and return in one statement.
int Fail(int code, std::wstring_view why) {
    Print(stderr, why);
    return code;
}

// An argument that starts with the pipe prefix, compared case by case, is used as it stands; any
// other is taken as a test id. A shorter argument is no problem, since substr then yields just
// what there is.
std::wstring PipeNameOf(std::wstring_view argument) {
    constexpr std::wstring_view kPipePrefix = L"\\\\.\\pipe\\";
    if (argument.substr(0, kPipePrefix.size()) == kPipePrefix) return std::wstring(argument);
    return TestHostPipeName(argument);
}

std::wstring Number(uint64_t value) { return std::to_wstring(value); }

// Runs the exchange in its fixed order: connect, read the greeting, then send the query if there
// is one. A null query text asks for the greeting only, while an empty string is still sent as a
// query.
int Ask(const std::wstring& pipeName, const std::wstring* queryText) {
    IndexTestClient client;
    switch (client.Connect(pipeName, kConnectMs)) {
        case ConnectResult::Connected:
            break;
        case ConnectResult::NoServer:
            return Fail(kNoServer, L"no server on " + pipeName);
        case ConnectResult::ServerRefused:
            return Fail(kNoServer, L"the server of " + pipeName +
                                       L" is neither SYSTEM nor this user; nothing was sent");
    }
    ReplyFrame greeting;
    // The host sends its status unasked after the connect, so the greeting carries request id 0.
    if (client.WaitFor(kOpStatus + kReplyOffset, 0, greeting, kGreetingMs) != ReadResult::Frame) {
        return Fail(kProtocolError, L"no greeting from the host");
    }
    const auto status = DecodeStatusReply(greeting.payload);
    if (!status) return Fail(kProtocolError, L"the greeting does not follow its layout");
    Print(stdout, L"ready " + Number(status->ready));
    Print(stdout, L"entries " + Number(status->entryCount));
    Print(stdout, L"status " + status->statusText);
    Print(stdout, L"pinyin " + Number(status->pinyinReady));
    Print(stdout, L"stamp " + Number(status->changeStamp));
    Print(stdout, L"level " + Number(status->level));
    if (queryText == nullptr) return 0;

    QueryFields query;
    query.text = *queryText;
    ReplyFrame answer;
    // A status frame may arrive ahead of the answer, so the exchange has to pass over frames that
    // do not answer this query.
    if (client.Exchange(kOpQuery, QueryPayload(query), answer, kAnswerMs) != ReadResult::Frame) {
        return Fail(kProtocolError, L"no answer to the query");
    }
    const auto results = DecodeResultsReply(answer.payload);
    if (!results) return Fail(kProtocolError, L"the answer does not follow its layout");
    Print(stdout, L"total " + Number(results->total));
    for (const HitFields& hit : results->hits) Print(stdout, hit.path);
    return 0;
}

}  // namespace

int main() {
    int count = 0;
    // The command line is read in its wide form, which keeps characters that the narrow arguments
    // of main could lose.
    const std::unique_ptr<wchar_t*, LocalFreeArgs> args(
        CommandLineToArgvW(GetCommandLineW(), &count));
    // The count includes the program's own name, so 2 means a pipe alone and 3 a pipe with a
    // query.
    if (!args || count < 2 || count > 3) {
        return Fail(kUsage, L"usage: quorl_index_ask <pipe name or test id> [query text]");
    }
    const std::wstring query = count == 3 ? args.get()[2] : L"";
    // The count decides whether there is a query, not the text, so an explicit empty argument is
    // sent as one. The string outlives the call that borrows it.
    return Ask(PipeNameOf(args.get()[1]), count == 3 ? &query : nullptr);
}
