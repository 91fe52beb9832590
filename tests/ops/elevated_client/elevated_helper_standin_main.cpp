// A stand-in for quorl_elevated, written from the pipe protocol alone, for the session tests: it
// checks its command line and its pipe's server like the real helper, says hello, and answers each
// request by a script that the request itself names. A transfer is scripted by the nearest
// component of its destination that names a transfer script (its last, unless that names none), a
// delete by the last component of its first path:
//   plain       progress, progress at the end, one transferred pair per source (or one deleted
//               item per path), then a result whose message echoes what the request carried
//   conflict    one conflict question; the result tells whether an answer or a cancel came back
//   controls    waits for Cancel, sending a progress after each Pause or Resume, and reports the
//               control frames in the order they came
//   many        4096 deleted items; toomany: 4097
//   moves       (transfer) moves each source for real, then its pair and a plain result
//   refused     (transfer or delete) fails at once with access denied, nothing changed, the message
//               "refused by the helper"; refusedquiet the same with no message
//   midway      (transfer) the first source's pair, then access denied with something changed
//   half        (delete) a progress of 50 % for the item, then the deleted item
//   phase9, trailing, wrongseq, deleteditem, relativepair, type15, vanish
//               break the protocol in the way their names say
// Control frames that arrive while no request runs are remembered and named in the next plain
// result, so a test sees a frame sent after its request ended.
// QUORL_TEST_STANDIN_HELLO=payload or =sequence makes the hello itself wrong;
// QUORL_TEST_STANDIN_LOG=<file> lists each transfer request received in that file.

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "common/unique_handle.h"
#include "ops/elevated_client/elevated_frame.h"
#include "ops/elevated_client/elevated_reports.h"

namespace {

using quorl::elevated::FrameHeader;
using quorl::elevated::Reader;
using quorl::elevated::Token;
using quorl::elevated::Writer;

struct StandinPipe {
    HANDLE pipe = nullptr;
    HANDLE parent = nullptr;
    Token token{};

    bool Send(uint16_t type, uint64_t sequence, const Writer& payload) const {
        return quorl::elevated::WriteFrame(pipe, parent, token, type, sequence, payload, 10000);
    }
    bool Receive(FrameHeader& header, std::vector<uint8_t>& payload) const {
        return quorl::elevated::ReadFrame(pipe, parent, token, header, payload, {}, quorl::elevated::kNoTimeout);
    }
};

std::wstring LeafName(const std::wstring& path) {
    const size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// The transfer script a destination names: its own last folder, or the nearest folder above it
// that names one, so that a request into a folder below "plain" is answered as "plain" is.
std::wstring TransferScript(std::wstring destination) {
    static const wchar_t* const kScripts[] = {L"plain",   L"moves",    L"refused",     L"refusedquiet",
                                              L"midway",  L"conflict", L"controls",    L"phase9",
                                              L"trailing", L"wrongseq", L"deleteditem", L"relativepair",
                                              L"type15",  L"vanish"};
    const std::wstring own = LeafName(destination);
    while (!destination.empty()) {
        const std::wstring leaf = LeafName(destination);
        for (const wchar_t* script : kScripts) {
            if (leaf == script) return leaf;
        }
        const size_t slash = destination.find_last_of(L'\\');
        if (slash == std::wstring::npos) break;
        destination.resize(slash);
    }
    return own;
}

// With QUORL_TEST_STANDIN_LOG set, each transfer request is one line of that file:
// "<destination>|<source>|...|name=<name>".
void LogTransferRequest(const std::wstring& destination, const std::vector<std::wstring>& sources,
                        const std::wstring& name) {
    wchar_t path[MAX_PATH] = {};
    if (::GetEnvironmentVariableW(L"QUORL_TEST_STANDIN_LOG", path, MAX_PATH) == 0) return;
    std::wstring line = destination;
    for (const std::wstring& source : sources) line += L"|" + source;
    line += L"|name=" + name + L"\n";
    quorl::common::UniqueFile file(::CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    DWORD written = 0;
    ::WriteFile(file.Get(), line.data(), static_cast<DWORD>(line.size() * sizeof(wchar_t)), &written, nullptr);
}

const wchar_t* ControlName(uint16_t type) {
    switch (type) {
        case quorl::elevated::kCancel: return L"Cancel";
        case quorl::elevated::kPause: return L"Pause";
        case quorl::elevated::kResume: return L"Resume";
        case quorl::elevated::kConflictAnswer: return L"ConflictAnswer";
        default: return L"Other";
    }
}

void AppendName(std::wstring& list, const wchar_t* name) {
    if (!list.empty()) list += L",";
    list += name;
}

bool SendProgress(const StandinPipe& io, uint64_t sequence, uint32_t phase, float percent) {
    quorl::ops::OpStatus status;
    status.phase = phase;
    status.percent = static_cast<decltype(status.percent)>(percent);
    status.bytesTotal = 200;
    status.bytesDone = phase == 7 ? 200 : 100;
    status.itemsTotal = 2;
    status.itemsDone = phase == 7 ? 2 : 1;
    status.byteRate = 10.5;
    status.peakByteRate = 20.25;
    status.secondsRemaining = phase == 7 ? 0 : 10;
    status.cancellable = phase != 7;
    status.currentItem = L"a.txt";
    status.title = L"Copying";
    Writer writer;
    quorl::ops::AppendElevatedProgress(writer, status);
    return io.Send(quorl::elevated::kProgress, sequence, writer);
}

bool SendResult(const StandinPipe& io, uint64_t sequence, HRESULT hr, bool cancelled, const std::wstring& message,
                bool partial = true) {
    Writer writer;
    quorl::ops::AppendElevatedResult(writer, {hr, cancelled, partial, message});
    return io.Send(quorl::elevated::kResult, sequence, writer);
}

bool SendPair(const StandinPipe& io, uint64_t sequence, const std::wstring& source, const std::wstring& destination) {
    Writer pair;
    pair.AppendString(source);
    pair.AppendString(destination);
    return io.Send(quorl::elevated::kTransferredPair, sequence, pair);
}

// A refusal before anything changed, as a helper that may not act at all gives it.
bool SendRefusal(const StandinPipe& io, uint64_t sequence, const std::wstring& script) {
    return SendResult(io, sequence, E_ACCESSDENIED, false, script == L"refused" ? L"refused by the helper" : L"",
                      false);
}

// Breaks the protocol the named way; false when the name is not one of them.
bool SendViolation(const StandinPipe& io, uint64_t sequence, const std::wstring& script) {
    if (script == L"vanish") {
        ::ExitProcess(1);
    }
    // Each of these leaves the main program to end the session; the next read here then fails.
    if (script == L"phase9") {
        SendProgress(io, sequence, 9, 10.0f);
        return true;
    }
    if (script == L"wrongseq") {
        SendProgress(io, sequence + 1, 3, 10.0f);
        return true;
    }
    Writer writer;
    if (script == L"trailing") {
        quorl::ops::OpStatus status;
        status.phase = 3;
        quorl::ops::AppendElevatedProgress(writer, status);
        writer.AppendRaw("\0", 1);
        io.Send(quorl::elevated::kProgress, sequence, writer);
        return true;
    }
    if (script == L"deleteditem") {
        writer.AppendString(L"C:\\deleted.txt");
        io.Send(quorl::elevated::kDeletedItem, sequence, writer);
        return true;
    }
    if (script == L"relativepair") {
        writer.AppendString(L"a.txt");
        writer.AppendString(L"C:\\b\\a.txt");
        io.Send(quorl::elevated::kTransferredPair, sequence, writer);
        return true;
    }
    if (script == L"type15") {
        io.Send(15, sequence, writer);
        return true;
    }
    return false;
}

// Returns false when the session has to end.
bool RunTransfer(const StandinPipe& io, uint64_t sequence, Reader& reader, std::wstring& stray) {
    const uint32_t is_move = reader.ReadU32();
    const uint32_t policy = reader.ReadU32();
    const uint32_t verify = reader.ReadU32();
    const std::wstring destination = reader.ReadString();
    const uint32_t count = reader.ReadU32();
    std::vector<std::wstring> sources;
    for (uint32_t i = 0; i < count && reader.ok(); ++i) sources.push_back(reader.ReadString());
    const std::wstring name = reader.ReadString();
    if (!reader.Complete() || sources.empty()) return false;
    const std::wstring script = TransferScript(destination);
    LogTransferRequest(destination, sources, name);

    if (script == L"plain") {
        if (!SendProgress(io, sequence, 3, 50.0f) || !SendProgress(io, sequence, 7, 100.0f)) return false;
        for (const std::wstring& source : sources) {
            Writer pair;
            pair.AppendString(source);
            pair.AppendString(destination + L"\\" + (name.empty() ? LeafName(source) : name));
            if (!io.Send(quorl::elevated::kTransferredPair, sequence, pair)) return false;
        }
        const std::wstring message = L"seq=" + std::to_wstring(sequence) + L" move=" + std::to_wstring(is_move) +
                                     L" policy=" + std::to_wstring(policy) + L" verify=" + std::to_wstring(verify) +
                                     L" name=" + name + L" stray=" + stray;
        stray.clear();
        return SendResult(io, sequence, S_OK, false, message);
    }
    if (script == L"moves") {
        for (const std::wstring& source : sources) {
            const std::wstring target = destination + L"\\" + LeafName(source);
            if (!::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_COPY_ALLOWED)) {
                return SendResult(io, sequence, HRESULT_FROM_WIN32(::GetLastError()), false, L"move failed");
            }
            if (!SendPair(io, sequence, source, target)) return false;
        }
        return SendResult(io, sequence, S_OK, false, L"");
    }
    if (script == L"refused" || script == L"refusedquiet") return SendRefusal(io, sequence, script);
    if (script == L"midway") {
        if (!SendPair(io, sequence, sources.front(), destination + L"\\" + LeafName(sources.front()))) return false;
        return SendResult(io, sequence, E_ACCESSDENIED, false, L"access denied mid-way");
    }
    if (script == L"conflict") {
        quorl::ops::ConflictItemInfo info;
        info.promptId = 41;
        info.sourcePath = sources.front();
        info.targetPath = destination + L"\\" + LeafName(sources.front());
        info.sourceSize = 1;
        info.targetSize = 2;
        info.sourceWriteTime = 3;
        info.targetWriteTime = 4;
        info.targetIsFolder = true;
        info.conflictsAhead = 2;
        Writer question;
        quorl::ops::AppendElevatedConflict(question, info);
        if (!io.Send(quorl::elevated::kConflictQuestion, sequence, question)) return false;
        FrameHeader header{};
        std::vector<uint8_t> bytes;
        if (!io.Receive(header, bytes) || header.sequence != sequence) return false;
        if (header.type == quorl::elevated::kCancel && bytes.empty()) {
            return SendResult(io, sequence, HRESULT_FROM_WIN32(ERROR_CANCELLED), true, L"cancel instead of answer");
        }
        Reader answer(bytes);
        const uint64_t id = answer.ReadU64();
        const uint32_t choice = answer.ReadU32();
        const uint32_t all = answer.ReadU32();
        if (header.type != quorl::elevated::kConflictAnswer || bytes.size() != quorl::elevated::kConflictAnswerBytes ||
            !answer.Complete() || id != 41) {
            return false;
        }
        return SendResult(io, sequence, S_OK, false,
                          L"answer choice=" + std::to_wstring(choice) + L" all=" + std::to_wstring(all));
    }
    if (script == L"controls") {
        if (!SendProgress(io, sequence, 3, 10.0f)) return false;
        std::wstring seen;
        for (;;) {
            FrameHeader header{};
            std::vector<uint8_t> bytes;
            if (!io.Receive(header, bytes) || header.sequence != sequence || !bytes.empty()) return false;
            AppendName(seen, ControlName(header.type));
            if (header.type == quorl::elevated::kCancel) break;
            if (!SendProgress(io, sequence, header.type == quorl::elevated::kPause ? 4 : 3, 10.0f)) return false;
        }
        if (!SendProgress(io, sequence, 6, 10.0f)) return false;
        return SendResult(io, sequence, HRESULT_FROM_WIN32(ERROR_CANCELLED), true, seen);
    }
    return SendViolation(io, sequence, script);
}

bool RunDelete(const StandinPipe& io, uint64_t sequence, uint16_t type, Reader& reader) {
    const uint32_t count = reader.ReadU32();
    std::vector<std::wstring> paths;
    for (uint32_t i = 0; i < count && reader.ok(); ++i) paths.push_back(reader.ReadString());
    if (!reader.Complete() || paths.empty()) return false;
    const std::wstring script = LeafName(paths.front());
    if (script == L"refused" || script == L"refusedquiet") return SendRefusal(io, sequence, script);
    if (script == L"half") {
        quorl::ops::OpStatus status;
        status.phase = 3;
        status.percent = 50.0f;
        status.currentItem = paths.front();
        Writer progress;
        quorl::ops::AppendElevatedProgress(progress, status);
        if (!io.Send(quorl::elevated::kProgress, sequence, progress)) return false;
    }
    size_t reports = paths.size();
    if (script == L"many") reports = 4096;
    if (script == L"toomany") reports = 4097;
    for (size_t i = 0; i < reports; ++i) {
        Writer item;
        item.AppendString(paths[i % paths.size()]);
        if (!io.Send(quorl::elevated::kDeletedItem, sequence, item)) return false;
    }
    return SendResult(io, sequence, S_OK, false, L"deleted kind=" + std::to_wstring(type));
}

bool ParseToken(const wchar_t* text, Token& token) {
    if (std::wcslen(text) != 32) return false;
    for (size_t i = 0; i < token.size(); ++i) {
        unsigned value = 0;
        for (int n = 0; n < 2; ++n) {
            const wchar_t c = text[i * 2 + n];
            const int digit = (c >= L'0' && c <= L'9') ? c - L'0' : (c >= L'a' && c <= L'f') ? c - L'a' + 10 : -1;
            if (digit < 0) return false;
            value = value * 16 + static_cast<unsigned>(digit);
        }
        token[i] = static_cast<uint8_t>(value);
    }
    return true;
}

int RunStandin(int argc, wchar_t** argv) {
    StandinPipe io;
    if (argc != 5 || std::wcscmp(argv[1], L"--parent") != 0 || std::wcscmp(argv[3], L"--nonce") != 0 ||
        !ParseToken(argv[4], io.token)) {
        return 2;
    }
    const DWORD parent_pid = static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10));
    quorl::common::UniqueKernelHandle parent(::OpenProcess(SYNCHRONIZE, FALSE, parent_pid));
    if (!parent) return 3;
    const std::wstring name = L"\\\\.\\pipe\\Quorl.Elevated." + std::to_wstring(parent_pid) + L"." + argv[4];
    quorl::common::UniqueFile pipe(::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                                 OPEN_EXISTING,
                                                 FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION,
                                                 nullptr));
    if (!pipe) return 1;
    ULONG server_pid = 0;
    if (!::GetNamedPipeServerProcessId(pipe.Get(), &server_pid) || server_pid != parent_pid) return 3;
    io.pipe = pipe.Get();
    io.parent = parent.Get();

    wchar_t hello_mode[32] = {};
    ::GetEnvironmentVariableW(L"QUORL_TEST_STANDIN_HELLO", hello_mode, 32);
    Writer hello;
    if (std::wcscmp(hello_mode, L"payload") == 0) hello.AppendU32(0);
    if (!io.Send(quorl::elevated::kHello, std::wcscmp(hello_mode, L"sequence") == 0 ? 7 : 0, hello)) return 1;

    std::wstring stray;
    uint64_t last_sequence = 0;
    for (;;) {
        FrameHeader header{};
        std::vector<uint8_t> bytes;
        if (!io.Receive(header, bytes)) return 1;
        Reader reader(bytes);
        switch (header.type) {
            case quorl::elevated::kShutdown:
                return 0;
            case quorl::elevated::kCancel:
            case quorl::elevated::kPause:
            case quorl::elevated::kResume:
            case quorl::elevated::kConflictAnswer:
                AppendName(stray, ControlName(header.type));
                break;
            case quorl::elevated::kTransfer:
                if (header.sequence <= last_sequence) return 1;
                last_sequence = header.sequence;
                if (!RunTransfer(io, header.sequence, reader, stray)) return 1;
                break;
            case quorl::elevated::kRecycleDelete:
            case quorl::elevated::kPermanentDelete:
                if (header.sequence <= last_sequence) return 1;
                last_sequence = header.sequence;
                if (!RunDelete(io, header.sequence, header.type, reader)) return 1;
                break;
            default:
                return 1;
        }
    }
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (argv == nullptr) return 2;
    const int code = RunStandin(argc, argv);
    ::LocalFree(argv);
    return code;
}
