// The instance endpoint inside one process: the block it publishes, the lookup that a later launch
// makes and every check of it, the parsers of forwarded launches, the path check behind them and
// the table of remembered requests. Another process's view is main_program_instance_test.cpp's.

#include "app/window/instance_endpoint.h"

#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/window/app_messages.h"
#include "app/window/host_window.h"
#include "common/unique_handle.h"
#include "common/user_identity.h"
#include "tests/support/text.h"

namespace quorl {
namespace {

using test::Narrow;

// The process id keeps test programs that run at the same time apart, and the counter keeps the
// calls within one program apart. The first call with "block" in process 1234 gives
// Local\QuorlEndpointTest-block-1234-1. The Local prefix places the name in the session's own
// namespace.
std::wstring UniqueKey(const wchar_t* what) {
    static int counter = 0;
    return L"Local\\QuorlEndpointTest-" + std::wstring(what) + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(++counter);
}

// A top-level window of this thread that answers forwarded launches by parsing them, standing in
// for a primary instance's host window.
class FakeHost {
public:
    // The handler captures this, so the object must stay where it was built. A failed creation
    // shows only as a null Handle, which the tests check first.
    FakeHost() {
        CreateHostWindow(host_, GetModuleHandleW(nullptr),
                         [this](HWND, UINT message, WPARAM, LPARAM lparam) -> HostWindow::Result {
                             if (message != WM_COPYDATA) return {0, false};
                             ForwardedLaunch launch;
                             const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
                             // A message that does not parse is answered with 0 but counts as
                             // handled, so the default procedure never sees it. There is no path
                             // check and no table of requests here: whatever parses is recorded
                             // and answered with 1.
                             if (!ParseForwardedLaunch(*data, launch)) return {0, true};
                             received.push_back(launch.path);
                             return {1, true};
                         });
    }
    HWND Handle() const { return host_.hwnd; }

    // Declared before host_, so it is destroyed after it, and the window is gone before the vector
    // that its handler writes to.
    std::vector<std::wstring> received;

private:
    HostWindow host_;
};

// Copies the block out through a mapping of its own and closes both handles before returning. A
// mapping that cannot be opened gives an all-zero block, which looks the same as a cleared state,
// so a test that expects zeros needs another proof that the mapping still exists.
InstanceEndpointBlock ReadBlock(const std::wstring& key) {
    InstanceEndpointBlock block{};
    common::UniqueKernelHandle mapping(OpenFileMappingW(FILE_MAP_READ, FALSE, (key + L".Endpoint").c_str()));
    if (!mapping) return block;
    common::UniqueMappedView view(MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, sizeof(block)));
    if (view) std::memcpy(&block, view.Get(), sizeof(block));
    return block;
}

// Reads a value at a fixed byte offset instead of through the struct's fields, so that a changed
// order or padding of the fields shows up as a failure. The copy needs no alignment. The offset
// plus the size of T must stay within the block, which is not checked.
template <typename T>
T At(const InstanceEndpointBlock& block, size_t offset) {
    T value{};
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(&block) + offset, sizeof(value));
    return value;
}

TEST(InstanceEndpointTest, TheDefaultKeyNamesThisUserAndSession) {
    DWORD session = 0;
    ASSERT_TRUE(ProcessIdToSessionId(GetCurrentProcessId(), &session));
    // An empty argument gives the key made of the user's SID and the session number, so two users,
    // or two sessions of one user, do not share an instance. A key that is given comes back
    // unchanged.
    EXPECT_EQ(InstanceKey(L""),
              L"Local\\Quorl.Singleton-" + UserSidString(GetCurrentProcess()) + L"-" + std::to_wstring(session));
    EXPECT_EQ(InstanceKey(L"Local\\Other"), L"Local\\Other");
}

TEST(InstanceEndpointTest, PublishRefusesABlockNameThatSomeoneElseMadeFirst) {
    FakeHost host;
    ASSERT_NE(host.Handle(), nullptr);
    const std::wstring key = UniqueKey(L"squatted");
    // Another program makes the block's mapping before the primary publishes, and fills it with a
    // block of its own that names a window of its choosing.
    common::UniqueKernelHandle squatter(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                                           sizeof(InstanceEndpointBlock), (key + L".Endpoint").c_str()));
    ASSERT_TRUE(squatter);
    {
        common::UniqueMappedView view(MapViewOfFile(squatter.Get(), FILE_MAP_WRITE, 0, 0, sizeof(InstanceEndpointBlock)));
        ASSERT_TRUE(view);
        // One repeated non-zero byte makes a write anywhere in the block visible. It also tells
        // the block from the zeros that ReadBlock returns when it cannot open the mapping.
        std::memset(view.Get(), 0x5A, sizeof(InstanceEndpointBlock));
    }
    InstanceEndpoint primary;
    ASSERT_EQ(primary.Acquire(key), kAcquiredPrimary);
    // Cleared first, so that the code checked below must have been set during Publish and is not
    // left over from an earlier call.
    SetLastError(0);
    EXPECT_FALSE(primary.Publish(host.Handle()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(primary.IsPublished());
    EXPECT_FALSE(primary.IsEndpointWindow(host.Handle()));
    const InstanceEndpointBlock block = ReadBlock(key);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&block);
    for (size_t i = 0; i < sizeof(block); ++i) ASSERT_EQ(bytes[i], 0x5A) << "byte " << i << " was written";
    // The lookup must also refuse the foreign block, whose state and version are both 0x5A5A5A5A
    // and not 1.
    EXPECT_EQ(InstanceEndpoint::FindPrimary(key), nullptr);

    // Once the other maker's mapping is gone the name is free and the primary publishes.
    squatter.Reset();
    // The named mapping ends with its last handle and view. The view above was closed with its
    // scope and ReadBlock keeps nothing open, so resetting the handle frees the name. The refused
    // attempt left the primary holding its key, and it can publish without a new Acquire.
    EXPECT_TRUE(primary.Publish(host.Handle()));
    EXPECT_EQ(InstanceEndpoint::FindPrimary(key), host.Handle());
    primary.Close();
}

TEST(InstanceEndpointTest, PublishWritesTheBlockFieldByFieldAndCloseClearsIt) {
    FakeHost host;
    ASSERT_NE(host.Handle(), nullptr);
    const std::wstring key = UniqueKey(L"block");
    InstanceEndpoint primary;
    // Publishing needs the primary role first. This call comes before Acquire and must fail even
    // though the window itself is acceptable.
    EXPECT_FALSE(primary.Publish(host.Handle())) << "published without the mutex";
    ASSERT_EQ(primary.Acquire(key), kAcquiredPrimary);
    EXPECT_EQ(primary.Acquire(key), kAcquiredPrimary) << "a second call while holding it";
    InstanceEndpoint other;
    // The role follows from who holds the key and not from the process: two endpoints in one
    // process still become primary and secondary.
    EXPECT_EQ(other.Acquire(key), kAcquiredSecondary);
    // The mutex carries the key, so an unrelated name is free.
    common::UniqueKernelHandle by_key(OpenMutexW(SYNCHRONIZE, FALSE, key.c_str()));
    EXPECT_TRUE(by_key) << "the mutex is named by the instance key";

    EXPECT_FALSE(primary.Publish(nullptr));
    // The desktop window is a valid handle, so only the check of its owning process can refuse it.
    EXPECT_FALSE(primary.Publish(GetDesktopWindow())) << "a window of another process";
    ASSERT_TRUE(primary.Publish(host.Handle()));
    EXPECT_TRUE(primary.IsPublished());
    EXPECT_FALSE(primary.Publish(host.Handle())) << "published twice";

    // A reader's own handle keeps the mapping alive past Close, so that the cleared state shows.
    common::UniqueKernelHandle kept(OpenFileMappingW(FILE_MAP_READ, FALSE, (key + L".Endpoint").c_str()));
    ASSERT_TRUE(kept);
    const InstanceEndpointBlock block = ReadBlock(key);
    FILETIME creation{}, exit_time{}, kernel{}, user{};
    ASSERT_TRUE(GetProcessTimes(GetCurrentProcess(), &creation, &exit_time, &kernel, &user));
    // The offsets are spelled out because another process reads these bytes. Five 32-bit fields
    // and a reserved one fill offsets 0 to 23, the window follows as a 64-bit value at 24 and the
    // GUID text starts at 32.
    EXPECT_EQ(At<uint32_t>(block, 0), 1u) << "state";
    EXPECT_EQ(At<uint32_t>(block, 4), 1u) << "version";
    EXPECT_EQ(At<uint32_t>(block, 8), GetCurrentProcessId()) << "process id";
    EXPECT_EQ(At<uint32_t>(block, 12), creation.dwLowDateTime) << "creation time, low";
    EXPECT_EQ(At<uint32_t>(block, 16), creation.dwHighDateTime) << "creation time, high";
    EXPECT_EQ(At<uint32_t>(block, 20), 0u) << "reserved";
    EXPECT_EQ(At<uint64_t>(block, 24), reinterpret_cast<uintptr_t>(host.Handle())) << "host window";
    // Forty units of two bytes take up offsets 32 to 111. A GUID with braces and hyphens is 38
    // characters long, so the first NUL must be at unit 38, and unit 39, at offset 110, must be
    // zero as well.
    std::wstring guid(reinterpret_cast<const wchar_t*>(reinterpret_cast<const uint8_t*>(&block) + 32), 40);
    ASSERT_EQ(guid.find(L'\0'), 38u) << Narrow(guid);
    for (size_t i = 38; i < 40; ++i) EXPECT_EQ(guid[i], L'\0') << "unit " << i;
    guid.resize(38);
    GUID parsed{};
    EXPECT_EQ(CLSIDFromString(guid.c_str(), &parsed), NOERROR) << Narrow(guid);
    wchar_t canonical[40] = {};
    ASSERT_GT(StringFromGUID2(parsed, canonical, 40), 0);
    // Parsing alone would accept lower-case digits. Formatting the parsed value again and
    // comparing the texts pins down the exact spelling, which matters because the text also serves
    // as the name of the window property.
    EXPECT_EQ(guid, canonical) << "registry form with upper-case digits";
    // The window carries a property named by the GUID in the block, with the value 1. A reader can
    // so confirm that the handle still belongs to the window that was published and not to a later
    // one.
    EXPECT_EQ(GetPropW(host.Handle(), guid.c_str()), reinterpret_cast<HANDLE>(1));

    EXPECT_TRUE(primary.IsEndpointWindow(host.Handle()));
    FakeHost stranger;
    EXPECT_FALSE(primary.IsEndpointWindow(stranger.Handle()));
    EXPECT_FALSE(other.IsEndpointWindow(host.Handle())) << "a secondary publishes nothing";
    EXPECT_EQ(InstanceEndpoint::FindPrimary(key), host.Handle());

    primary.Close();
    EXPECT_FALSE(primary.IsPublished());
    // The handle in kept is what gives this zero its meaning: the mapping still exists, so the
    // state was really cleared and ReadBlock did not merely fail to open it.
    EXPECT_EQ(At<uint32_t>(ReadBlock(key), 0), 0u) << "the state is cleared";
    EXPECT_EQ(GetPropW(host.Handle(), guid.c_str()), nullptr) << "the property is removed";
    EXPECT_FALSE(primary.IsEndpointWindow(host.Handle()));
    EXPECT_EQ(InstanceEndpoint::FindPrimary(key), nullptr);
    // An open handle keeps a named mutex in existence, so the test gives up its own before it
    // tries the key again.
    by_key.Reset();
    InstanceEndpoint next;
    EXPECT_EQ(next.Acquire(key), kAcquiredPrimary) << "the mutex was released";
}

// A block written by hand into a mapping of the test's own, one field wrong per row.
TEST(InstanceEndpointTest, FindPrimaryRefusesEveryBlockThatFailsACheck) {
    FakeHost host;
    ASSERT_NE(host.Handle(), nullptr);
    HWND gone = nullptr;
    {
        FakeHost destroyed;
        gone = destroyed.Handle();
    }
    ASSERT_FALSE(IsWindow(gone));
    const wchar_t* guid_text = L"{6B29FC40-CA47-1067-B31D-00DD010662DA}";
    // The property is set by hand, as Publish would set it, so that the valid block passes the
    // window check too.
    ASSERT_TRUE(SetPropW(host.Handle(), guid_text, reinterpret_cast<HANDLE>(1)));
    FILETIME creation{}, exit_time{}, kernel{}, user{};
    ASSERT_TRUE(GetProcessTimes(GetCurrentProcess(), &creation, &exit_time, &kernel, &user));

    // Builds a fresh block that passes every check. The text copy covers 38 units, and the last
    // two stay zero from the initialisation, as the lookup requires.
    const auto valid = [&] {
        InstanceEndpointBlock block{};
        block.state = 1;
        block.version = 1;
        block.processId = GetCurrentProcessId();
        block.creationTime = creation;
        block.hostWindow = reinterpret_cast<uintptr_t>(host.Handle());
        std::memcpy(block.guidText, guid_text, 38 * sizeof(wchar_t));
        return block;
    };
    // Each change spoils one field of a valid block, so a refusal can be put down to that field
    // alone. The first row changes nothing and proves that the starting block is found. The last
    // turns {6B29FC40 into {7B29FC40, which is still a well-formed GUID, but the window has no
    // property of that name.
    const struct {
        const char* name;
        std::function<void(InstanceEndpointBlock&)> change;
        bool found;
    } rows[] = {
        {"the valid block", [](InstanceEndpointBlock&) {}, true},
        {"state 0 (being written or closed)", [](InstanceEndpointBlock& b) { b.state = 0; }, false},
        {"version 2", [](InstanceEndpointBlock& b) { b.version = 2; }, false},
        {"a non-zero unit at offset 110", [](InstanceEndpointBlock& b) { b.guidText[39] = L'X'; }, false},
        {"another process id", [](InstanceEndpointBlock& b) { b.processId += 4; }, false},
        {"another creation time (a reused process id)",
         [](InstanceEndpointBlock& b) { b.creationTime.dwLowDateTime += 1; }, false},
        {"a window that is gone with its process",
         [&](InstanceEndpointBlock& b) { b.hostWindow = reinterpret_cast<uintptr_t>(gone); }, false},
        {"a GUID the window does not carry",
         [](InstanceEndpointBlock& b) { b.guidText[1] = L'7'; }, false},
    };
    for (const auto& row : rows) {
        // A new key for each row keeps the mappings apart, so no row can find the block of the one
        // before it.
        const std::wstring key = UniqueKey(L"fixture");
        common::UniqueKernelHandle mapping(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                                              sizeof(InstanceEndpointBlock),
                                                              (key + L".Endpoint").c_str()));
        ASSERT_TRUE(mapping) << row.name;
        common::UniqueMappedView view(MapViewOfFile(mapping.Get(), FILE_MAP_WRITE, 0, 0, sizeof(InstanceEndpointBlock)));
        ASSERT_TRUE(view) << row.name;
        InstanceEndpointBlock block = valid();
        row.change(block);
        std::memcpy(view.Get(), &block, sizeof(block));
        EXPECT_EQ(InstanceEndpoint::FindPrimary(key) != nullptr, row.found) << row.name;
    }
    EXPECT_EQ(InstanceEndpoint::FindPrimary(L""), nullptr) << "no key";
    EXPECT_EQ(InstanceEndpoint::FindPrimary(UniqueKey(L"missing")), nullptr) << "no mapping";
    // Windows asks for a window's properties to be removed before the window is destroyed, and the
    // host goes away at the end of this test.
    RemovePropW(host.Handle(), guid_text);
}

// The bytes of a version 2 message with the header fields given.
std::vector<uint8_t> Message(uint32_t version, uint32_t count, const std::wstring& units, bool zero_id = false) {
    ForwardedLaunchHeader header{};
    header.version = version;
    header.count = count;
    // A fixed number is enough, since the parser only hands the deadline on. Whether it has passed
    // is decided later by RememberForwardedRequest.
    header.deadline = 1234;
    if (!zero_id) header.requestId = GUID{0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}};
    // The size follows the units while count comes from the caller, so a row can make the two
    // disagree. With 8 units the message has 32 + 16 = 48 bytes.
    std::vector<uint8_t> bytes(sizeof(header) + 2 * units.size());
    std::memcpy(bytes.data(), &header, sizeof(header));
    if (!units.empty()) std::memcpy(bytes.data() + sizeof(header), units.data(), 2 * units.size());
    return bytes;
}

TEST(ForwardedLaunchTest, TheVersionTwoParserChecksEverySizeBeforeReading) {
    const std::wstring path = L"C:\\Work";
    const std::wstring with_nul = path + std::wstring(1, L'\0');
    // The count includes the terminating NUL: C:\Work has 7 units, so it is 8.
    const auto count = static_cast<uint32_t>(with_nul.size());
    // Sizes are tried just past their limits. A head of 31 bytes is one short of the 32-byte
    // header, and the odd size is 32 + 16 + 1 = 49. With the 8 units of the valid path, a count of
    // 7 or 9 no longer fits the 48 bytes sent. The count of 32769 fits its bytes exactly and ends
    // in no NUL, and it must be refused in any case.
    const struct {
        const char* name;
        ULONG_PTR kind;
        std::vector<uint8_t> bytes;
        DWORD cbData;  // 0: the size of the bytes
        bool parses;
        std::wstring path;
    } rows[] = {
        {"a valid message", kCopyDataLaunch, Message(2, count, with_nul), 0, true, path},
        {"the empty launch: count 1", kCopyDataLaunch, Message(2, 1, std::wstring(1, L'\0')), 0, true, L""},
        {"dwData of version 1", kCopyDataLaunchV1, Message(2, count, with_nul), 0, false, L""},
        {"dwData with bits above the low 32", kCopyDataLaunch | (ULONG_PTR{1} << 32), Message(2, count, with_nul), 0,
         false, L""},
        {"a head cut short", kCopyDataLaunch, Message(2, count, with_nul), 31, false, L""},
        {"version 1 in a version 2 message", kCopyDataLaunch, Message(1, count, with_nul), 0, false, L""},
        {"count 0", kCopyDataLaunch, Message(2, 0, L""), 0, false, L""},
        {"count 32769", kCopyDataLaunch, Message(2, 32769, std::wstring(32769, L'a')), 0, false, L""},
        {"cbData one unit longer than the count", kCopyDataLaunch, Message(2, count - 1, with_nul), 0, false, L""},
        {"cbData one unit shorter than the count", kCopyDataLaunch, Message(2, count + 1, with_nul), 0, false, L""},
        {"cbData odd", kCopyDataLaunch, Message(2, count, with_nul), 32 + 2 * count + 1, false, L""},
        {"an all-zero request id", kCopyDataLaunch, Message(2, count, with_nul, true), 0, false, L""},
        {"a NUL inside the path", kCopyDataLaunch, Message(2, 5, std::wstring(L"C:\0x\0", 5)), 0, false, L""},
        {"no terminating NUL", kCopyDataLaunch, Message(2, count, path + L"x"), 0, false, L""},
    };
    for (const auto& row : rows) {
        std::vector<uint8_t> bytes = row.bytes;
        const DWORD size = row.cbData != 0 ? row.cbData : static_cast<DWORD>(bytes.size());
        // Room behind the stated size, so that a parser that read past cbData would not crash
        // before the row shows it.
        bytes.resize(bytes.size() + 8, 0);
        const COPYDATASTRUCT data{row.kind, size, bytes.data()};
        ForwardedLaunch out;
        // A marker is put in first, so that the empty launch has to overwrite it with an empty
        // path; a result left alone would not match.
        out.path = L"untouched";
        EXPECT_EQ(ParseForwardedLaunch(data, out), row.parses) << row.name;
        if (row.parses) {
            EXPECT_EQ(out.path, row.path) << row.name;
            EXPECT_EQ(out.deadline, 1234u) << row.name;
            // The first field of a GUID is stored with its low byte first, so 0x11223344 begins
            // with 0x44. The id is carried as plain bytes in memory order.
            EXPECT_EQ(out.requestId[0], 0x44) << row.name;
        }
    }
    // The stated 40 bytes would hold the header and four units, so the size gives no reason to
    // refuse and the null pointer itself has to be noticed.
    const COPYDATASTRUCT null_data{kCopyDataLaunch, 40, nullptr};
    ForwardedLaunch out;
    EXPECT_FALSE(ParseForwardedLaunch(null_data, out)) << "null lpData";
}

TEST(ForwardedLaunchTest, TheVersionOneParserTakesOnlyATerminatedPath) {
    // This form has no header, so the size alone says where the path ends. The limit is 65536
    // bytes, or 32768 units, which leaves 32767 for the path beside its NUL. One more unit makes
    // 65538 bytes and is refused.
    const struct {
        const char* name;
        std::wstring units;
        DWORD cbData;  // 0: two bytes per unit
        bool parses;
        std::wstring path;
    } rows[] = {
        {"a path", std::wstring(L"D:\\x\0", 5), 0, true, L"D:\\x"},
        {"two bytes: the empty path", std::wstring(1, L'\0'), 0, true, L""},
        {"an odd size", std::wstring(L"ab\0", 3), 5, false, L""},
        {"no terminating NUL", L"D:\\x", 0, false, L""},
        {"a NUL inside", std::wstring(L"D:\0x\0", 5), 0, false, L""},
        {"more than 65536 bytes", std::wstring(32768, L'a') + std::wstring(1, L'\0'), 0, false, L""},
        {"65536 bytes", std::wstring(32767, L'a') + std::wstring(1, L'\0'), 0, true, std::wstring(32767, L'a')},
    };
    for (const auto& row : rows) {
        // The padding takes up reads past the stated size and also sets a trap: in the row without
        // a terminator a NUL follows directly behind the data, so a parser that looked one unit
        // too far would accept it.
        std::wstring units = row.units + std::wstring(4, L'\0');
        const DWORD size = row.cbData != 0 ? row.cbData : static_cast<DWORD>(2 * row.units.size());
        const COPYDATASTRUCT data{kCopyDataLaunchV1, size, units.data()};
        std::wstring out = L"untouched";
        EXPECT_EQ(ParseForwardedLaunchV1(data, out), row.parses) << row.name;
        if (row.parses) {
            EXPECT_EQ(out, row.path) << row.name;
        }
    }
    std::wstring units(2, L'\0');
    // One NUL in two bytes is a valid empty path for this parser, as the second row shows, so only
    // the version 2 kind can be the reason for refusing.
    EXPECT_FALSE(ParseForwardedLaunchV1(COPYDATASTRUCT{kCopyDataLaunch, 2, units.data()}, units)) << "dwData QUO2";
}

TEST(ForwardedLaunchTest, OnlyPathsALaunchCouldAskForAreForwardable) {
    const struct {
        const char* name;
        std::wstring path;
        bool accepted;
    } rows[] = {
        {"the empty launch", L"", true},
        {"a full drive path", L"C:\\Users\\me\\Documents", true},
        {"a drive root", L"d:\\", true},
        {"a UNC share", L"\\\\server\\share\\folder", true},
        {"a long drive path", L"\\\\?\\C:\\very\\long", true},
        {"a long UNC path", L"\\\\?\\UNC\\server\\share", true},
        {"a quorl: location", L"quorl:recycle", true},
        {"This PC", L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", true},
        {"This PC by name with shell:", L"shell:MyComputerFolder", true},
        {"the Recycle Bin alias", L"RecycleBinFolder", true},
        {"a volume device", L"\\\\.\\PhysicalDrive0", false},
        {"the NT namespace", L"\\??\\GLOBALROOT\\Device\\HarddiskVolume1", false},
        {"a drive path in the object directory", L"\\??\\C:\\Users\\me", false},
        {"a share in the object directory", L"\\??\\UNC\\server\\share", false},
        {"a share in the object directory in lower case", L"\\??\\unc\\server\\share", false},
        {"a volume GUID path", L"\\\\?\\Volume{6B29FC40-CA47-1067-B31D-00DD010662DA}\\", false},
        {"a pipe", L"\\\\.\\pipe\\QuorlIndex", false},
        {"a named stream", L"C:\\Work\\file.txt:secret", false},
        {"the default stream named", L"C:\\Work\\file.txt::$DATA", false},
        {"a control character", L"C:\\Work\\a\x0001b", false},
        {"a line break", L"C:\\Work\nC:\\Other", false},
        {"a C1 control character", L"C:\\Work\\a\x0085", false},
        {"a relative path", L"Work\\file", false},
        {"a drive-relative path", L"C:Work", false},
        {"a rooted path without a drive", L"\\Work", false},
        {"a UNC server alone", L"\\\\server", false},
        {"a UNC path with an empty server", L"\\\\\\share", false},
        {"a bare drive letter", L"C:", false},
    };
    for (const auto& row : rows) EXPECT_EQ(IsForwardablePath(row.path), row.accepted) << row.name;
}

ForwardedLaunch Request(uint8_t id, uint64_t deadline, const std::wstring& path) {
    ForwardedLaunch request;
    request.requestId[0] = id;
    // A fixed non-zero byte keeps the id from being all zero even when the first byte is 0, as it
    // is for the first request of the full-table test.
    request.requestId[15] = 0xA5;
    request.deadline = deadline;
    request.path = path;
    return request;
}

TEST(RememberForwardedRequestTest, RepeatsOpenOnceAndReusedIdsDeadlinesAndAFullTableAreRefused) {
    // The time is passed in as an argument, so the test moves the clock by choosing numbers and
    // needs no waiting.
    const uint64_t now = 1'000'000;
    InstanceEndpoint endpoint;
    const ForwardedLaunch first = Request(1, now + 10'000, L"C:\\a");
    EXPECT_EQ(endpoint.RememberForwardedRequest(first, now), kRequestNew);
    // A repeat is recognised by id, deadline and path together. It gets a result of its own, so
    // that the sender can be answered with success while nothing opens a second time.
    EXPECT_EQ(endpoint.RememberForwardedRequest(first, now + 500), kRequestRepeated) << "the same message again";
    EXPECT_EQ(endpoint.RememberForwardedRequest(Request(1, now + 10'000, L"C:\\b"), now), kRequestRejected)
        << "the same id with another path";
    EXPECT_EQ(endpoint.RememberForwardedRequest(Request(1, now + 9'000, L"C:\\a"), now), kRequestRejected)
        << "the same id with another deadline";

    // The deadline must lie after now and at most 60,000 ms ahead. With now at 1,000,000 the
    // accepted range runs from 1,000,001 to 1,060,000, and the rows sit on and just outside its
    // ends.
    const struct {
        const char* name;
        uint64_t deadline;
        int result;
    } deadlines[] = {
        {"a deadline equal to now", now, kRequestRejected},
        {"a deadline already past", now - 1, kRequestRejected},
        {"60,001 ms ahead", now + 60'001, kRequestRejected},
        {"exactly 60,000 ms ahead", now + 60'000, kRequestNew},
    };
    // The ids start at 10 and differ from row to row, so none meets the id 1 already in the table
    // and only the deadline decides.
    uint8_t id = 10;
    for (const auto& row : deadlines) {
        EXPECT_EQ(endpoint.RememberForwardedRequest(Request(id++, row.deadline, L"C:\\d"), now), row.result) << row.name;
    }
    // The two entries are the first request and the one exactly 60,000 ms ahead. Refused requests
    // and the repeat add nothing.
    EXPECT_EQ(endpoint.RememberedRequestCount(), 2u);
}

TEST(RememberForwardedRequestTest, The257thRequestIsRefusedUntilExpiredOnesArePruned) {
    const uint64_t now = 5'000;
    InstanceEndpoint endpoint;
    for (int i = 0; i < 256; ++i) {
        ForwardedLaunch request = Request(static_cast<uint8_t>(i), now + 1'000, L"C:\\x");
        // Byte 1 marks these 256 ids, because the request below uses 7 as its first byte again and
        // is to count as a new id, not as a reused one.
        request.requestId[1] = 1;
        ASSERT_EQ(endpoint.RememberForwardedRequest(request, now), kRequestNew) << "request " << i;
    }
    // Its deadline is 2,000 ms ahead and would be accepted by itself, so the full table is the
    // only reason to refuse. Entries that are still valid are not pushed out to make room.
    EXPECT_EQ(endpoint.RememberForwardedRequest(Request(7, now + 2'000, L"C:\\y"), now), kRequestRejected)
        << "the 257th while 256 are remembered";
    // Once their deadline is not after now they are pruned, and the table takes new ones.
    EXPECT_EQ(endpoint.RememberForwardedRequest(Request(7, now + 3'000, L"C:\\y"), now + 1'000), kRequestNew);
    // The 256 entries expire at 5,000 + 1,000 = 6,000, and the request before this line arrives at
    // exactly 6,000. A deadline equal to now counts as expired, so all of them go and the new
    // request remains alone.
    EXPECT_EQ(endpoint.RememberedRequestCount(), 1u);
}

class ForwardTest : public ::testing::Test {
protected:
    // The first Acquire takes the key, so the order of these two calls decides the roles. The
    // primary is not published here: each test chooses whether a sender can find it.
    void SetUp() override {
        ASSERT_NE(host_.Handle(), nullptr);
        key_ = UniqueKey(L"forward");
        ASSERT_EQ(primary_.Acquire(key_), kAcquiredPrimary);
        ASSERT_EQ(secondary_.Acquire(key_), kAcquiredSecondary);
    }

    // Members are destroyed in reverse order, so the endpoints go before this window, and a
    // primary that is still published has its window while it closes.
    FakeHost host_;
    std::wstring key_;
    InstanceEndpoint primary_;
    InstanceEndpoint secondary_;
};

TEST_F(ForwardTest, WithoutAPublishedPrimaryItFailsAtItsDeadline) {
    const uint64_t start = GetTickCount64();
    EXPECT_FALSE(secondary_.Forward(L"C:\\", 200));
    // The wait is 200 ms, but GetTickCount64 moves in steps of roughly 10 to 16 ms, so the
    // measured time can come out a little short. The bound of 190 allows for that.
    EXPECT_GE(GetTickCount64() - start, 190u) << "it kept trying until the deadline";
    EXPECT_TRUE(host_.received.empty());
}

TEST_F(ForwardTest, ThePrimaryReceivesTheNormalisedPathUpTo32767Units) {
    ASSERT_TRUE(primary_.Publish(host_.Handle()));
    // The drive root takes 3 units and the rest 32,764, which makes 32,767. With the NUL the count
    // is 32,768, the most a message may carry, so the last row's extra unit goes over the limit
    // and must not be delivered.
    const std::wstring longest = L"C:\\" + std::wstring(32767 - 3, L'a');
    const struct {
        const char* name;
        std::wstring path;
        bool delivered;
        std::wstring received;
    } rows[] = {
        {"a drive letter in quotes becomes its root", L"\"D:\"", true, L"D:\\"},
        {"forward slashes become backslashes", L"C:/Work/Sub", true, L"C:\\Work\\Sub"},
        {"the empty launch", L"", true, L""},
        {"the Recycle Bin alias", L"shell:RecycleBinFolder", true, L"quorl:recycle"},
        {"32,767 units", longest, true, longest},
        {"32,768 units", longest + L"a", false, L""},
    };
    for (const auto& row : rows) {
        // The list belongs to the fixture and gathers over the rows, so it is emptied first and
        // the expected size of 1 also shows that nothing arrived twice.
        host_.received.clear();
        // The host window belongs to this thread and no messages are pumped afterwards, so the
        // delivery has to take place within this call.
        EXPECT_EQ(secondary_.Forward(row.path, 2000), row.delivered) << row.name;
        if (row.delivered) {
            ASSERT_EQ(host_.received.size(), 1u) << row.name;
            EXPECT_EQ(host_.received[0].size(), row.received.size()) << row.name;
            // The strings are compared inside EXPECT_TRUE, because EXPECT_EQ would print both of
            // them on a failure, and one row has 32,767 units. The size check above gives the
            // useful number.
            EXPECT_TRUE(host_.received[0] == row.received) << row.name;
        } else {
            EXPECT_TRUE(host_.received.empty()) << row.name;
        }
    }
}

TEST(BuildForwardedLaunchTest, TheMessageParsesBackAndItsSizeFollowsTheCount) {
    const GUID id{0xCAFE, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    const std::vector<uint8_t> bytes = BuildForwardedLaunch(L"C:\\x", 777, id);
    // The header takes 32 bytes, and C:\x with its NUL is 5 units of 2 bytes, so the message has
    // 42 bytes.
    EXPECT_EQ(bytes.size(), 32u + 2 * 5);
    // COPYDATASTRUCT declares its data pointer as non-const, hence the cast; the test itself only
    // reads through it.
    const COPYDATASTRUCT data{kCopyDataLaunch, static_cast<DWORD>(bytes.size()), const_cast<uint8_t*>(bytes.data())};
    ForwardedLaunch out;
    ASSERT_TRUE(ParseForwardedLaunch(data, out));
    EXPECT_EQ(out.path, L"C:\\x");
    EXPECT_EQ(out.deadline, 777u);
    // The 16 bytes are compared as they lie in memory, since the id is copied whole and not
    // converted field by field.
    EXPECT_EQ(std::memcmp(out.requestId.data(), &id, 16), 0);
}

}  // namespace
}  // namespace quorl
