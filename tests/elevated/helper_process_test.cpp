// The real quorl_elevated.exe as a process: this program runs as quorl.exe beside a copy of it and
// makes the pipe as the main program does. The argument rule, the peer checks and their exit codes,
// the end of a helper whose parent is killed in the middle of a copy, and the main program's
// ElevatedSession driving the real helper. Under Wine "runas" starts the program at once and every
// token is elevated, so the "helper not elevated" refusal cannot be shown here.

#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "common/unique_handle.h"
#include "elevated/helper_state.h"
#include "ops/elevated_client/authorized_requests.h"
#include "ops/elevated_client/elevated_session.h"
#include "tests/elevated/helper_pipe_harness.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wine.h"

namespace quorl::elevated {
namespace {

// Starts the built helper executable with chosen command lines and judges it by its exit code, the
// frames it sends over a real pipe and the files it leaves behind. Started and ReadyEvent bring up
// the extra processes a case needs; the event tells the test that the peer has reached the state
// the case depends on, so no delay has to be guessed. Refusals go through RunHelper, which waits
// for the exit, while the other cases talk to a running helper or kill its parent. Blocking waits
// on processes and events made here are bounded by this limit.
constexpr DWORD kProcessWaitMs = 60000;

// The buffer holds 32768 characters, the longest path Windows works with, so the name is not cut.
// The call returns the length without the terminator and resize drops the rest. The result has no
// trailing backslash; callers add their own.
std::wstring OwnFolder() {
    std::wstring path(32768, L'\0');
    path.resize(::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path.substr(0, path.find_last_of(L'\\'));
}

std::wstring HelperPath() { return OwnFolder() + L"\\quorl_elevated.exe"; }

// The program path is quoted because a folder with a space would otherwise split into several
// arguments, and the helper counts them. The arguments are appended as they stand.
std::wstring HelperCommand(const std::wstring& arguments, const std::wstring& helper = HelperPath()) {
    return L"\"" + helper + L"\" " + arguments;
}

// Uses EXPECT because a fatal assertion cannot return from a function with a value; after a failed
// start the caller still compares whatever exit code the result holds.
DWORD RunHelper(const std::wstring& arguments) {
    const test::ChildResult result = test::RunChildProcess(HelperCommand(arguments), kProcessWaitMs);
    EXPECT_TRUE(result.started) << result.start_error;
    EXPECT_FALSE(result.timed_out);
    return result.exit_code;
}

// Builds the one accepted form. The pipe's name is made from the same pid and token, so a case
// passes the token of its server or squatter, or a fresh one where no pipe should be found.
std::wstring ParentArguments(DWORD pid, const Token& token) {
    return L"--parent " + std::to_wstring(pid) + L" --nonce " + test::TokenText(token);
}

// A process this test starts and ends.
class Started {
public:
    // Takes the command by value because CreateProcessW may write into the buffer it is given. A
    // failed start leaves the object invalid with pid 0, so callers check Valid first.
    explicit Started(std::wstring command) {
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info{};
        if (::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
            process_.Reset(info.hProcess);
            common::UniqueKernelHandle thread(info.hThread);
            pid_ = info.dwProcessId;
        }
    }
    // Covers the early return of a failed ASSERT too: the peers sleep without end and would
    // otherwise outlive their test.
    ~Started() { Kill(); }
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;

    bool Valid() const { return static_cast<bool>(process_); }
    DWORD Pid() const { return pid_; }
    HANDLE Handle() const { return process_.Get(); }
    // The wait of zero length tells whether the process still runs, so a second call or one after
    // a normal exit does nothing. TerminateProcess only begins the end, hence the second wait: the
    // callers rely on the process being gone afterwards.
    void Kill() {
        if (process_ && ::WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT) {
            ::TerminateProcess(process_.Get(), 9);
            ::WaitForSingleObject(process_.Get(), kProcessWaitMs);
        }
    }
    // A process still running at the limit yields kChildKilled rather than STILL_ACTIVE, and is
    // left for the destructor to end.
    DWORD WaitExit() const {
        DWORD code = test::kChildKilled;
        if (::WaitForSingleObject(process_.Get(), kProcessWaitMs) == WAIT_OBJECT_0) ::GetExitCodeProcess(process_.Get(), &code);
        return code;
    }

private:
    // While this handle is open the system does not give the pid to another process, even after
    // this one has ended.
    common::UniqueKernelHandle process_;
    DWORD pid_ = 0;
};

std::wstring PeerCommand(const std::wstring& folder, const std::wstring& program, const std::wstring& arguments) {
    return L"\"" + folder + L"\\" + program + L"\" " + arguments;
}

// A named event a child sets when it is ready.
struct ReadyEvent {
    // The pid and a random token keep the name apart from those of other runs and other cases. It
    // holds no space, so it can stand unquoted on a peer's command line.
    std::wstring name = L"Local\\QuorlHelperTest." + std::to_wstring(::GetCurrentProcessId()) + L"." +
                        test::TokenText(test::RandomToken());
    // Reads name, so it must be declared after it. Manual reset keeps a signal that comes before
    // Wait is called. The event has to exist before the peer starts, because the peer only opens
    // it by name and carries on when there is none.
    common::UniqueKernelHandle event{::CreateEventW(nullptr, TRUE, FALSE, name.c_str())};
    // Waiting on the child as well ends the wait at once when a peer fails and exits. The event is
    // at index 0, so only it gives WAIT_OBJECT_0; the child's exit gives WAIT_OBJECT_0 + 1 and
    // therefore false.
    bool Wait(HANDLE child) const {
        HANDLE handles[2] = {event.Get(), child};
        return ::WaitForMultipleObjects(2, handles, FALSE, kProcessWaitMs) == WAIT_OBJECT_0;
    }
};

// Apart from the empty command line, each case spoils one part and keeps the rest valid, with this
// living process as the parent, so the exit code can be put down to the argument rule.
TEST(HelperProcessTest, ACommandLineOutsideTheRuleEndsWithTwo) {
    const std::wstring nonce = test::TokenText(test::RandomToken());
    std::wstring upper = nonce;
    for (wchar_t& c : upper) c = static_cast<wchar_t>(::towupper(c));
    // Make sure the upper-case form differs: a nonce of digits only has no letters to change.
    upper[0] = L'A';
    const std::wstring pid = std::to_wstring(::GetCurrentProcessId());
    struct Case {
        const char* name;
        std::wstring arguments;
    };
    // The count includes the program's own name: five entries are accepted and "extra" is the
    // sixth. The pair of quotes in the empty pid case arrives as an argument of length zero, so
    // the count stays at five and the pid itself has to be refused.
    const Case cases[] = {
        {"upper-case nonce", L"--parent " + pid + L" --nonce " + upper},
        {"pid 0", L"--parent 0 --nonce " + nonce},
        {"pid 12x", L"--parent 12x --nonce " + nonce},
        {"empty pid", L"--parent \"\" --nonce " + nonce},
        {"a sixth argument", L"--parent " + pid + L" --nonce " + nonce + L" extra"},
        {"nothing", std::wstring()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunHelper(c.arguments), static_cast<DWORD>(kExitArguments));
    }
}

TEST(HelperProcessTest, WithoutThePipeTheHelperEndsWithFour) {
    // The same command line in lower case passes the rule and the peer checks, and stops at the pipe.
    EXPECT_EQ(RunHelper(ParentArguments(::GetCurrentProcessId(), test::RandomToken())), static_cast<DWORD>(kExitPipe));
}

TEST(HelperProcessTest, AParentThatIsGoneOrNotQuorlEndsWithThree) {
    {
        Started gone(PeerCommand(OwnFolder(), L"quorl_helper_peer.exe", L"idle"));
        ASSERT_TRUE(gone.Valid());
        const DWORD pid = gone.Pid();
        // Kill returns after the process has ended, and gone still holds its handle, so the pid
        // cannot pass to a new process before the helper looks it up.
        gone.Kill();
        EXPECT_EQ(RunHelper(ParentArguments(pid, test::RandomToken())), static_cast<DWORD>(kExitPeer)) << "parent gone";
    }
    // This one stays alive and lies in the right folder, so its program name is what the helper
    // has to object to.
    Started other(PeerCommand(OwnFolder(), L"quorl_helper_peer.exe", L"idle"));
    ASSERT_TRUE(other.Valid());
    EXPECT_EQ(RunHelper(ParentArguments(other.Pid(), test::RandomToken())), static_cast<DWORD>(kExitPeer))
        << "a parent of another program name";
}

TEST(HelperProcessTest, APipeServedByAnotherProcessEndsWithThree) {
    const Token token = test::RandomToken();
    const ReadyEvent ready;
    // The name is built from this process's pid and the token the helper is given, so the helper
    // finds a pipe where it expects one and its parent is genuine. Only the process serving the
    // pipe is wrong.
    Started squatter(PeerCommand(OwnFolder(), L"quorl_helper_peer.exe",
                                 L"squat " + ops::ElevatedPipeName(::GetCurrentProcessId(), token) + L" " + ready.name));
    ASSERT_TRUE(squatter.Valid());
    // Without this wait the helper could look before the pipe exists and end with the pipe code
    // instead of the peer code.
    ASSERT_TRUE(ready.Wait(squatter.Handle()));
    EXPECT_EQ(RunHelper(ParentArguments(::GetCurrentProcessId(), token)), static_cast<DWORD>(kExitPeer));
}

TEST(HelperProcessTest, AMainProgramNeverServesAPipeNameSomeoneTookFirst) {
    QUORL_SKIP_UNDER_WINE("Wine ignores FILE_FLAG_FIRST_PIPE_INSTANCE and makes a second instance of a taken name; "
                          "Windows refuses it with ERROR_ACCESS_DENIED");
    const Token token = test::RandomToken();
    const std::wstring name = ops::ElevatedPipeName(::GetCurrentProcessId(), token);
    const ReadyEvent ready;
    Started squatter(PeerCommand(OwnFolder(), L"quorl_helper_peer.exe", L"squat " + name + L" " + ready.name));
    ASSERT_TRUE(squatter.Valid());
    ASSERT_TRUE(ready.Wait(squatter.Handle()));
    // The squatter still holds its instance. If a second one could be made under the same name, a
    // client might be connected to either server.
    EXPECT_FALSE(ops::CreateElevatedPipe(name));
}

TEST(HelperProcessTest, TheParentsProgramMatchesInAnyLetterCase) {
    test::HelperPipeServer server;
    ASSERT_TRUE(server.Valid());
    std::wstring folder = OwnFolder();
    for (wchar_t& c : folder) c = static_cast<wchar_t>(::towupper(c));
    // Upper case in folder and file name still finds the same file, but the path from which the
    // helper works out its parent's image may now differ in case from this program's path.
    Started helper(HelperCommand(ParentArguments(::GetCurrentProcessId(), server.Token()), folder + L"\\QUORL_ELEVATED.EXE"));
    ASSERT_TRUE(helper.Valid());
    ASSERT_TRUE(WaitForClient(server.Pipe(), helper.Handle(), kProcessWaitMs));
    test::HelperFrame hello;
    ASSERT_TRUE(server.Receive(hello));
    EXPECT_EQ(hello.header.type, kHello);
    // Hello belongs to no request, so it carries sequence 0, as the shutdown frame below does.
    EXPECT_EQ(hello.header.sequence, 0u);
    EXPECT_TRUE(hello.payload.empty());
    // Where the system keeps the letter case it was started with, the two paths differ in case.
    std::wstring seen = ProcessImagePath(helper.Handle());
    // Printed and not checked, because the letter case reported depends on the system.
    std::printf("helper image as the system reports it: %ls\n", seen.c_str());
    ASSERT_TRUE(server.Send(kShutdown, 0));
    EXPECT_EQ(helper.WaitExit(), static_cast<DWORD>(kExitServed));
}

TEST(HelperProcessTest, AHelperWhoseParentIsKilledInTheMiddleOfACopyEndsInOrder) {
    test::TempDir root;
    const std::wstring source = root.Child(L"a.txt");
    const std::wstring folder = root.Child(L"dst");
    ASSERT_TRUE(test::WriteBytes(source, "new"));
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    // A file of the same name makes the copy stop at a question, and its different contents show
    // later whether it was replaced.
    ASSERT_TRUE(test::WriteBytes(folder + L"\\a.txt", "old"));
    const std::wstring pid_file = root.Child(L"helper.pid");
    const ReadyEvent ready;
    // A main program of its own: quorl.exe of another folder, with the helper beside it.
    const std::wstring killed_folder = OwnFolder().substr(0, OwnFolder().find_last_of(L'\\')) + L"\\helper_killed";
    // The parent gets killed, so it cannot be this process. It starts the helper itself and so
    // becomes the parent that helper checks and watches. The paths are quoted because a temporary
    // folder may contain spaces.
    Started parent(PeerCommand(killed_folder, L"quorl.exe",
                               L"parent \"" + source + L"\" \"" + folder + L"\" " + ready.name + L" \"" + pid_file + L"\""));
    ASSERT_TRUE(parent.Valid());
    // The peer sets the event last, so from here on the pid file is complete and the copy is
    // waiting at its question.
    ASSERT_TRUE(ready.Wait(parent.Handle())) << "the parent ended with " << parent.WaitExit();
    std::string pid_text;
    ASSERT_TRUE(test::ReadBytes(pid_file, pid_text));
    // Opened while the helper is known to be waiting, so the pid cannot have passed to another
    // process. SYNCHRONIZE serves the waits, the query right the exit code.
    const common::UniqueKernelHandle helper(
        ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, std::stoul(pid_text)));
    ASSERT_TRUE(helper);
    EXPECT_EQ(::WaitForSingleObject(helper.Get(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the copy waits on its question";

    // A terminated process sends no shutdown frame, so the helper has to notice the end of its
    // parent by itself.
    parent.Kill();
    ASSERT_EQ(::WaitForSingleObject(helper.Get(), kProcessWaitMs), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD code = 0;
    ASSERT_TRUE(::GetExitCodeProcess(helper.Get(), &code));
    EXPECT_EQ(code, static_cast<DWORD>(kExitServed));
    std::string target;
    ASSERT_TRUE(test::ReadBytes(folder + L"\\a.txt", target));
    EXPECT_EQ(target, "old");
}

// The main program's client, unchanged, against the real helper.
TEST(HelperProcessTest, TheMainProgramsSessionRunsRequestsThroughTheRealHelper) {
    test::TempDir root;
    const std::wstring a = root.Child(L"a.txt");
    const std::wstring b = root.Child(L"b.txt");
    const std::wstring folder = root.Child(L"dst");
    ASSERT_TRUE(test::WriteBytes(a, "alpha"));
    ASSERT_TRUE(test::WriteBytes(b, "beta"));
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(test::WriteBytes(folder + L"\\b.txt", "old"));

    // The session takes the launching function as a parameter; with the system's own, a real
    // helper process is started.
    ops::ElevatedSession session(::ShellExecuteExW);
    std::atomic<bool> cancel{false};
    std::vector<ops::ConflictItemInfo> asked;
    std::vector<uint32_t> phases;
    ops::ElevatedTransferCallbacks callbacks;
    callbacks.verify = true;
    callbacks.on_progress = [&phases](const ops::OpStatus& status) { phases.push_back(status.phase); };
    // Only b.txt has a namesake in the folder, so one question is expected. The answer to replace
    // it is why "beta" is found there afterwards.
    callbacks.on_conflict = [&asked](const ops::ConflictItemInfo& info) {
        asked.push_back(info);
        return ops::ElevatedConflictAnswer{ops::kConflictReplace, false};
    };
    const ops::ShellTransferResult copy =
        ops::BuildAuthorizedTransferRequest(session, {a, b}, folder, false, nullptr, cancel, 0, callbacks, std::wstring());
    EXPECT_EQ(copy.hr, S_OK) << std::string(copy.message.begin(), copy.message.end());
    EXPECT_FALSE(copy.cancelled);
    EXPECT_EQ(copy.completed, (std::vector<std::wstring>{a, b}));
    // Destinations line up with the completed sources by index.
    EXPECT_EQ(copy.destinations, (std::vector<std::wstring>{folder + L"\\a.txt", folder + L"\\b.txt"}));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].sourcePath, b);
    ASSERT_FALSE(phases.empty());
    EXPECT_EQ(phases.back(), ops::kPhaseFinished);
    std::string bytes;
    ASSERT_TRUE(test::ReadBytes(folder + L"\\b.txt", bytes));
    EXPECT_EQ(bytes, "beta");

    // The same helper serves a permanent delete next.
    const ops::ShellTransferResult removed =
        ops::BuildAuthorizedDeleteRequest(session, {folder + L"\\a.txt"}, true, nullptr, cancel, {});
    EXPECT_EQ(removed.hr, S_OK);
    EXPECT_EQ(removed.completed, std::vector<std::wstring>{folder + L"\\a.txt"});
    EXPECT_FALSE(test::FileExists(folder + L"\\a.txt"));
    session.Shutdown();
}

// The libraries named in a program file's import table, read from the file as the loader reads it.
std::vector<std::string> ImportedLibraries(const std::wstring& program) {
    // A file that cannot be read or is no program gives an empty list; the caller asserts that the
    // list is not empty, so such a failure cannot pass as a helper without imports.
    std::string bytes;
    if (!test::ReadBytes(program, bytes) || bytes.size() < sizeof(IMAGE_DOS_HEADER)) return {};
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(bytes.data());
    if (dos->e_magic != IMAGE_DOS_SIGNATURE || static_cast<size_t>(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS64) > bytes.size()) {
        return {};
    }
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(bytes.data() + dos->e_lfanew);
    const IMAGE_SECTION_HEADER* sections = IMAGE_FIRST_SECTION(nt);
    // The import table uses addresses of the loaded image, while these bytes are in file layout.
    // The section holding the address gives the shift: with VirtualAddress 0x3000 and
    // PointerToRawData 0x1200, address 0x3050 lies at 0x50 + 0x1200 = 0x1250. 0 stands for an
    // address in no section; it cannot be a table's place, as the file begins with the DOS header.
    const auto offset_of = [&](DWORD rva) -> size_t {
        for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
            const IMAGE_SECTION_HEADER& section = sections[i];
            if (rva >= section.VirtualAddress && rva < section.VirtualAddress + section.SizeOfRawData) {
                return rva - section.VirtualAddress + section.PointerToRawData;
            }
        }
        return 0;
    };
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    std::vector<std::string> names;
    size_t at = offset_of(directory.VirtualAddress);
    // The table has no count: a descriptor whose Name is 0 closes it, and the size check stops the
    // walk if the file ends first.
    for (; at != 0 && at + sizeof(IMAGE_IMPORT_DESCRIPTOR) <= bytes.size(); at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        const auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(bytes.data() + at);
        if (entry->Name == 0) break;
        const size_t name = offset_of(entry->Name);
        if (name == 0 || name >= bytes.size()) break;
        std::string text(bytes.c_str() + name);
        // The known names are in lower case, while an import table may spell them in any case. The
        // cast matters because tolower is undefined for negative values other than EOF.
        for (char& c : text) c = static_cast<char>(::tolower(static_cast<unsigned char>(c)));
        names.push_back(text);
    }
    return names;
}

TEST(HelperProcessTest, TheHelperLoadsNoLibraryFromItsOwnFolderBeforeItsEntry) {
    // The loader resolves these before the entry narrows the search, looking in the program's own
    // folder first for any library the system does not know by name; the helper's other libraries
    // are loaded at their first call, from the system folder only.
    const std::vector<std::string> known = {"advapi32.dll", "gdi32.dll",   "kernel32.dll", "msvcrt.dll",
                                            "ole32.dll",    "shell32.dll", "shlwapi.dll",  "user32.dll"};
    const std::vector<std::string> imported = ImportedLibraries(HelperPath());
    ASSERT_FALSE(imported.empty());
    for (const std::string& name : imported) {
        EXPECT_NE(std::find(known.begin(), known.end(), name), known.end()) << name << " is loaded at process start";
    }
}

}  // namespace
}  // namespace quorl::elevated
