// A stand-in for the index host's test role, so that the tests of TestHostProcess have a process
// to start, be greeted by and stop while the real host is not part of the test: with
// "--test-host <id>" it serves one client at a time on that test host's pipe, greets it with a
// status frame, and ends with 0 on the shutdown request. Anything else exits with 87.

#include <windows.h>
#include <shellapi.h>

#include "common/unique_handle.h"
#include "tests/index/host/index_test_client.h"
#include "tests/index/host/index_test_frames.h"
#include "tests/index/host/wire_writer.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace quorl::index::test;

struct LocalFreeArgs {
    void operator()(wchar_t** args) const { LocalFree(args); }
};

bool ReadAll(HANDLE pipe, uint8_t* bytes, DWORD count) {
    while (count > 0) {
        DWORD got = 0;
        if (!::ReadFile(pipe, bytes, count, &got, nullptr) || got == 0) return false;
        bytes += got;
        count -= got;
    }
    return true;
}

// Serves one client until it leaves (false) or asks for the shutdown (true).
bool Serve(HANDLE pipe) {
    WireWriter greeting;
    greeting.Ascii("QIDX").U32(kOpStatus + kReplyOffset).U32(0).U32(4 + 4 + 4 + 16 + 4 + 8 + 4);
    greeting.U32(1).U32(0).Str(L"stand-in").U32(0).U64(1).U32(1);
    DWORD written = 0;
    if (!::WriteFile(pipe, greeting.bytes().data(), static_cast<DWORD>(greeting.bytes().size()),
                     &written, nullptr)) {
        return false;
    }
    for (;;) {
        uint8_t header[kHeaderBytes];
        if (!ReadAll(pipe, header, kHeaderBytes)) return false;
        const uint32_t op = header[4] | header[5] << 8 | header[6] << 16 | header[7] << 24;
        const uint32_t length = header[12] | header[13] << 8 | header[14] << 16 | header[15] << 24;
        if (op == kOpShutdown) return true;
        if (length > kRequestLimit) return false;
        std::vector<uint8_t> payload(length);
        if (length > 0 && !ReadAll(pipe, payload.data(), length)) return false;
    }
}

}  // namespace

int main() {
    int count = 0;
    const std::unique_ptr<wchar_t*, LocalFreeArgs> args(
        CommandLineToArgvW(GetCommandLineW(), &count));
    if (!args || count < 3 || std::wstring(args.get()[1]) != L"--test-host") {
        return ERROR_INVALID_PARAMETER;
    }
    const std::wstring name = TestHostPipeName(args.get()[2]);
    for (;;) {
        quorl::common::UniqueFile pipe(::CreateNamedPipeW(
            name.c_str(), PIPE_ACCESS_DUPLEX,
            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 65536,
            65536, 0, nullptr));
        if (!pipe) return 1;
        if (!::ConnectNamedPipe(pipe.Get(), nullptr) && ::GetLastError() != ERROR_PIPE_CONNECTED) {
            continue;
        }
        if (Serve(pipe.Get())) return 0;
    }
}
