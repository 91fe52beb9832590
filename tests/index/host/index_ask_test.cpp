// The command-line form of the test client, run as its own process against a host the test plays.

#include "common/unique_handle.h"
#include "common/utf8.h"
#include "tests/index/host/fake_index_pipe.h"
#include "tests/index/host/wire_writer.h"
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace quorl::index::test {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr DWORD kChildBoundMs = 60000;

// The result of one run. When ran is false the program did not start or did not end in time, and
// the other members say nothing about it.
struct Asked {
    bool ran = false;
    DWORD exitCode = 0;
    std::string output;  // stdout and stderr together, as UTF-8, lines ended by LF alone
};

// Runs the program with its output into a pipe and reads all of it once the program has ended.
Asked RunAsk(const std::wstring& arguments) {
    Asked asked;
    // Makes both pipe ends inheritable. The read end loses that again below, so the child receives
    // only the end it writes to.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readRaw = nullptr;
    HANDLE writeRaw = nullptr;
    // The output is read only after the child has ended, so it has to fit the pipe's buffer: a
    // child that filled it would block in its write until the wait ran out.
    if (!::CreatePipe(&readRaw, &writeRaw, &inherit, 65536)) return asked;
    common::UniqueKernelHandle reader(readRaw);
    common::UniqueKernelHandle writer(writeRaw);
    ::SetHandleInformation(reader.Get(), HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writer.Get();
    startup.hStdError = writer.Get();
    PROCESS_INFORMATION info{};
    // The program's path is quoted because it may hold spaces. CreateProcessW may write into its
    // command line, so it gets the string's own buffer and not a literal.
    std::wstring command = L"\"" + quorl::test::SiblingProgram(L"quorl_index_ask.exe") + L"\" " +
                           arguments;
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                          &startup, &info)) {
        return asked;
    }
    common::UniqueKernelHandle process(info.hProcess);
    common::UniqueKernelHandle thread(info.hThread);
    // The child now has its own copy of the write end. While this one stayed open, the read loop
    // below would block after the last byte instead of seeing the end.
    writer.Reset();
    if (::WaitForSingleObject(process.Get(), kChildBoundMs) != WAIT_OBJECT_0) {
        ::TerminateProcess(process.Get(), quorl::test::kChildKilled);
        return asked;
    }
    ::GetExitCodeProcess(process.Get(), &asked.exitCode);
    asked.ran = true;
    char buffer[4096];
    DWORD got = 0;
    // With the write ends closed, ReadFile fails once the pipe is empty; that is the normal way
    // out of the loop.
    while (::ReadFile(reader.Get(), buffer, sizeof buffer, &got, nullptr) && got > 0) {
        asked.output.append(buffer, got);
    }
    // The program's streams are in text mode and end lines with CR LF.
    std::erase(asked.output, '\r');
    return asked;
}

// Builds a whole frame: a 16-byte header of the four magic letters, the code, the request id and
// the payload length, followed by the payload.
Bytes Frame(uint32_t code, uint32_t id, const Bytes& payload) {
    WireWriter writer;
    writer.Ascii("QIDX").U32(code).U32(id).U32(static_cast<uint32_t>(payload.size()));
    Bytes frame = writer.bytes();
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

std::string Utf8(const std::wstring& text) {
    std::vector<char> bytes;
    quorl::WideToUtf8(text, bytes);
    return std::string(bytes.begin(), bytes.end());
}

TEST(IndexAsk, PrintsTheGreetingThenTheTotalAndEveryPath) {
    FakeIndexPipe host;
    ASSERT_TRUE(host.IsValid());
    Bytes query;
    // The host side runs on its own thread because RunAsk blocks until the program ends. The
    // thread writes query, and the test reads it only after the join.
    std::thread serve([&] {
        if (!host.Accept()) return;
        // The status fields in wire order are ready, entry count, text, pinyin, change stamp and
        // level; the expected output lists them in the same order.
        host.Write(Frame(101, 0, WireWriter().U32(1).U32(50001).Str(L"索引就绪").U32(1).U64(4)
                                     .U32(1).bytes()));
        Bytes header;
        if (!host.ReadExactly(16, header)) return;
        // The last four header bytes hold the payload length with the lowest byte first.
        const uint32_t length = header[12] | header[13] << 8 | header[14] << 16 | header[15] << 24;
        Bytes payload;
        if (!host.ReadExactly(length, payload)) return;
        query = header;
        query.insert(query.end(), payload.begin(), payload.end());
        // One byte is enough, since the client's first request has id 1, as the expected frame
        // below shows.
        const uint32_t id = header[8];
        // A second status with stamp 5 comes before the answer. The client must not take it for
        // the reply or print it, so the output still says stamp 4.
        host.Write(Frame(101, 0, WireWriter().U32(1).U32(50001).Str(L"").U32(1).U64(5).U32(1)
                                     .bytes()));
        // The total of 11 is larger than the two hits sent, which shows that the client prints the
        // host's total and does not count the paths.
        host.Write(Frame(102, id, WireWriter().U32(11).U32(2)
                                      .Str(L"C:\\s\\a.txt").Str(L"a.txt").U32(0).Zeros(16)
                                      .Str(L"C:\\s\\目录").Str(L"目录").U32(1).Zeros(16)
                                      .U64(5).bytes()));
    });
    const Asked asked = RunAsk(L"\"" + host.Name() + L"\" stress-item-4999");
    host.Disconnect();
    serve.join();
    ASSERT_TRUE(asked.ran);
    EXPECT_EQ(asked.exitCode, 0u) << asked.output;
    EXPECT_EQ(asked.output, "ready 1\nentries 50001\nstatus " + Utf8(L"索引就绪") +
                                "\npinyin 1\nstamp 4\nlevel 1\ntotal 11\nC:\\s\\a.txt\n" +
                                Utf8(L"C:\\s\\目录") + "\n");
    // A ranked query with the defaults, the text as given and no scope or set id.
    const Bytes expected = WireWriter()
                               .Ascii("QIDX").U32(2).U32(1).U32(56)
                               .U32(1).U32(0).U32(48).U32(0).Str(L"stress-item-4999").Str(L"")
                               .bytes();
    // The payload length of 56 is made up of four 4-byte numbers (16), the 16-character text as a
    // 4-byte length and 32 bytes of UTF-16 (36), and the empty string's length (4).
    EXPECT_EQ(query, expected);
}

// A host that is not ready has still answered, so the exit code is 0. The program leaves by itself
// after the greeting, without a query frame being sent.
TEST(IndexAsk, WithoutAQueryItPrintsOnlyTheGreeting) {
    FakeIndexPipe host;
    ASSERT_TRUE(host.IsValid());
    std::thread serve([&] {
        if (host.Accept()) {
            host.Write(Frame(101, 0, WireWriter().U32(0).U32(0).Str(L"scanning").U32(0).U64(1)
                                         .U32(1).bytes()));
        }
    });
    const Asked asked = RunAsk(L"\"" + host.Name() + L"\"");
    serve.join();
    ASSERT_TRUE(asked.ran);
    EXPECT_EQ(asked.exitCode, 0u) << asked.output;
    EXPECT_EQ(asked.output, "ready 0\nentries 0\nstatus scanning\npinyin 0\nstamp 1\nlevel 1\n");
}

struct BrokenHostCase {
    const char* name;
    Bytes sent;  // what the host sends before it closes the connection
};

TEST(IndexAsk, AHostThatBreaksTheProtocolEndsWithThree) {
    // The rows fail at different points. The first two give no usable frame: one has no bytes, the
    // other a full header whose only flaw is its magic. The third arrives as a complete frame, but
    // its payload stops after the entry count, so only the decoding rejects it.
    const BrokenHostCase cases[] = {
        {"closes without a greeting", {}},
        {"greets with another pipe's magic",
         {'Q', 'R', 'L', 'S', 101, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"greets with a status cut short", Frame(101, 0, WireWriter().U32(1).U32(5).bytes())},
    };
    for (const BrokenHostCase& row : cases) {
        SCOPED_TRACE(row.name);
        FakeIndexPipe host;
        ASSERT_TRUE(host.IsValid());
        std::thread serve([&] {
            if (!host.Accept()) return;
            if (!row.sent.empty()) host.Write(row.sent);
            // Closing at once could drop the bytes before the client read them; wait for it to
            // leave instead, which it does after reading them.
            if (!row.sent.empty()) host.ClientLeftSilently();
            // In the row with nothing to send this follows the accept directly, so the client sees
            // the connection close before any greeting.
            host.Disconnect();
        });
        // A query is given, yet the program has to fail at the greeting and not get as far as
        // sending it.
        const Asked asked = RunAsk(L"\"" + host.Name() + L"\" x");
        serve.join();
        ASSERT_TRUE(asked.ran);
        EXPECT_EQ(asked.exitCode, 3u) << asked.output;
    }
}

TEST(IndexAsk, WrongArgumentsEndWithOne) {
    // With only the program's name the count is 1. The arguments are checked before any connect,
    // so no host is needed.
    const Asked asked = RunAsk(L"");
    ASSERT_TRUE(asked.ran);
    EXPECT_EQ(asked.exitCode, 1u);
}

}  // namespace
}  // namespace quorl::index::test
