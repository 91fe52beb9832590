#include "core/hang_watch.h"

#include <windows.h>
#include <dbghelp.h>
#include <malloc.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include "common/data_folder.h"
#include "common/unique_handle.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wine.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <iomanip>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace diag = quorl::diag;

namespace {

using quorl::common::UniqueFile;
using quorl::common::UniqueKernelHandle;
using quorl::test::FileExists;
using quorl::test::ReadBytes;
using quorl::test::TempDir;
using quorl::test::WriteBytes;

// --- Small helpers -----------------------------------------------------------------------------

std::string Narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// The file name of a loaded module without its folder; the executable's for null.
std::wstring ModuleName(HMODULE module) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(module, path, MAX_PATH);
    std::wstring full = path;
    return full.substr(full.find_last_of(L"\\/") + 1);
}

std::wstring ExeName() { return ModuleName(nullptr); }

std::string Hex(uint64_t value, int width = 0) {
    std::ostringstream out;
    out << std::hex << std::nouppercase << std::setfill('0') << std::setw(width) << value;
    return out.str();
}

// How long a test waits for a watch to start probing. Before its first probe the watch thread
// initialises the symbol handler for every loaded module, which under Wine reads the process
// through the wine server; from the start to the first answered probe has taken more than ten
// seconds when many test programs shared a loaded machine. A wait ends as soon as its condition
// holds, so the bound costs nothing when the watch is quick.
constexpr int kWatchStartMs = 60000;

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        Sleep(20);
    }
    return true;
}

std::string ReadLog(const std::wstring& path) {
    std::string bytes;
    ReadBytes(path, bytes);
    return bytes;
}

using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);

SetThreadDescriptionFn SetThreadDescriptionEntry() {
    return reinterpret_cast<SetThreadDescriptionFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
}

void DescribeCurrentThread(const wchar_t* description) {
    auto set = SetThreadDescriptionEntry();
    ASSERT_NE(set, nullptr);
    // Wine answers 0x10000000, a success code other than S_OK.
    ASSERT_TRUE(SUCCEEDED(set(GetCurrentThread(), description)));
}

__attribute__((noinline)) void WaitInKnownFunction(HANDLE event) {
    WaitForSingleObject(event, INFINITE);
    asm volatile("");  // Keeps the call from becoming a tail call, so this frame stays on the stack.
}

// A thread of this program that waits until it is released, optionally with a description.
class BlockedThread {
public:
    explicit BlockedThread(const wchar_t* description = nullptr)
        : release_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        std::promise<void> ready;
        auto started = ready.get_future();
        thread_ = std::thread([this, description, &ready] {
            if (description) DescribeCurrentThread(description);
            id_ = GetCurrentThreadId();
            ready.set_value();
            WaitInKnownFunction(release_.Get());
        });
        started.wait();
    }
    ~BlockedThread() {
        SetEvent(release_.Get());
        thread_.join();
    }
    BlockedThread(const BlockedThread&) = delete;
    BlockedThread& operator=(const BlockedThread&) = delete;

    uint32_t Id() const { return id_; }

private:
    UniqueKernelHandle release_;
    std::thread thread_;
    uint32_t id_ = 0;
};

// A UI thread with a real, hidden top-level window and a message loop. It stalls on request by
// sleeping inside a message handler, so the watch sees a window that stops answering.
class UiThread {
public:
    explicit UiThread(const wchar_t* description) {
        std::promise<void> ready;
        auto started = ready.get_future();
        thread_ = std::thread([this, description, &ready] { Run(description, ready); });
        started.wait();
    }
    ~UiThread() {
        if (IsWindow(window_)) PostMessageW(window_, WM_CLOSE, 0, 0);
        thread_.join();
    }
    UiThread(const UiThread&) = delete;
    UiThread& operator=(const UiThread&) = delete;

    HWND Window() const { return window_; }
    uint32_t Id() const { return id_; }
    int Probes() const { return probes_; }
    int StallsDone() const { return stallsDone_; }
    double LastStallMs() const { return lastStallMs_; }

    // The next probe of the watch finds the thread busy for this long: the stall starts while the
    // probe waits for its answer, which pins the stall's start to the probe.
    void StallOnNextProbe(DWORD ms) { stallOnProbeMs_ = ms; }
    // The same stall, ended early when the event is set.
    void StallOnNextProbeUntil(HANDLE event, DWORD maxMs) {
        stallEnd_ = event;
        stallOnProbeMs_ = maxMs;
    }

    // Stalls, destroys the window in the middle of the stall, then stalls a little longer so that
    // the probe in flight times out instead of being answered.
    void StallAndDestroy(DWORD beforeMs, DWORD afterMs) {
        PostMessageW(window_, kStallAndDestroy, beforeMs, afterMs);
    }

private:
    static constexpr UINT kStallAndDestroy = WM_APP + 7;

    void Run(const wchar_t* description, std::promise<void>& ready) {
        DescribeCurrentThread(description);
        static const wchar_t kClass[] = L"QuorlHangWatchTestWindow";
        WNDCLASSEXW cls{};
        cls.cbSize = sizeof(cls);
        cls.lpfnWndProc = &UiThread::Proc;
        cls.hInstance = GetModuleHandleW(nullptr);
        cls.lpszClassName = kClass;
        RegisterClassExW(&cls);  // Fails harmlessly when an earlier test registered it.
        id_ = GetCurrentThreadId();
        window_ = CreateWindowExW(0, kClass, L"hang watch test", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                  320, 240, nullptr, nullptr, cls.hInstance, this);
        ready.set_value();
        if (!window_) return;
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }

    __attribute__((noinline)) void Stall(DWORD ms) {
        LARGE_INTEGER frequency, start, end;
        QueryPerformanceFrequency(&frequency);
        QueryPerformanceCounter(&start);
        if (HANDLE end = stallEnd_.exchange(nullptr)) {
            WaitForSingleObject(end, ms);
        } else {
            Sleep(ms);
        }
        QueryPerformanceCounter(&end);
        lastStallMs_ = 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) /
                       static_cast<double>(frequency.QuadPart);
        ++stallsDone_;
    }

    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<UiThread*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self) {
            switch (message) {
            case WM_NULL:
                ++self->probes_;
                if (DWORD ms = self->stallOnProbeMs_.exchange(0)) self->Stall(ms);
                return 0;
            case kStallAndDestroy:
                self->Stall(static_cast<DWORD>(wParam));
                DestroyWindow(window);
                self->Stall(static_cast<DWORD>(lParam));
                return 0;
            case WM_DESTROY:
                PostQuitMessage(0);
                return 0;
            default:
                break;
            }
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    std::thread thread_;
    HWND window_ = nullptr;
    uint32_t id_ = 0;
    std::atomic<int> probes_{0};
    std::atomic<int> stallsDone_{0};
    std::atomic<double> lastStallMs_{0};
    std::atomic<DWORD> stallOnProbeMs_{0};
    std::atomic<HANDLE> stallEnd_{nullptr};
};

// Stops a watch a failed test left running, so later tests start from a clean state.
struct WatchGuard {
    ~WatchGuard() { diag::StopHangWatch(); }
};

// --- Reading the log back ----------------------------------------------------------------------

struct ThreadBlock {
    uint32_t id = 0;
    bool ui = false;
    std::string description;
    std::vector<std::string> frames;
};

struct Sample {
    int stall = 0;
    int number = 0;
    uint64_t ms = 0;
    std::vector<ThreadBlock> threads;
};

struct StallEnd {
    int stall = 0;
    uint64_t ms = 0;
    size_t afterSamples = 0;  // How many samples precede it in the log.
};

struct ParsedLog {
    int started = 0;
    std::vector<Sample> samples;
    std::vector<StallEnd> ends;
    std::vector<std::string> errors;
};

const char kTime[] = R"((\d\d):(\d\d):(\d\d)\.(\d\d\d))";

bool IsAddressText(const std::string& text) {
    static const std::regex inModule(R"([^ +]+\+0x[0-9a-f]+(  \S.*\+0x[0-9a-f]+)?)");
    static const std::regex bare(R"(0x[0-9a-f]{16})");
    return std::regex_match(text, inModule) || std::regex_match(text, bare);
}

ParsedLog ParseLog(const std::string& bytes) {
    static const std::regex started(std::string("### hang watch started ") + kTime);
    static const std::regex head(std::string(R"(=== stall #(\d+) sample (\d+) at \+(\d+) ms \()") + kTime + R"(\))");
    static const std::regex ended(std::string(R"(--- stall #(\d+) ended after (\d+) ms \()") + kTime + R"(\))");
    static const std::regex thread(R"(-- thread (\d+)( \[UI\])? (.*))");
    static const std::regex frame(R"(  #(\d\d) (.*))");
    ParsedLog log;
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) log.errors.push_back("byte-order mark");
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < bytes.size()) {
        const size_t end = bytes.find("\r\n", pos);
        if (end == std::string::npos) {
            log.errors.push_back("unterminated last line");
            break;
        }
        lines.push_back(bytes.substr(pos, end - pos));
        pos = end + 2;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        std::smatch m;
        if (line.find_first_of("\r\n") != std::string::npos) {
            log.errors.push_back("bare line break in: " + line);
        } else if (std::regex_match(line, started)) {
            ++log.started;
        } else if (std::regex_match(line, m, head)) {
            Sample sample;
            sample.stall = std::stoi(m[1]);
            sample.number = std::stoi(m[2]);
            sample.ms = std::stoull(m[3]);
            log.samples.push_back(sample);
        } else if (std::regex_match(line, m, ended)) {
            log.ends.push_back({std::stoi(m[1]), std::stoull(m[2]), log.samples.size()});
            if (i + 1 >= lines.size() || !lines[i + 1].empty()) {
                log.errors.push_back("no empty line after: " + line);
            } else {
                ++i;
            }
        } else if (std::regex_match(line, m, thread) && !log.samples.empty()) {
            ThreadBlock block;
            block.id = static_cast<uint32_t>(std::stoul(m[1]));
            block.ui = m[2].matched;
            block.description = m[3];
            log.samples.back().threads.push_back(block);
        } else if (std::regex_match(line, m, frame) && !log.samples.empty() && !log.samples.back().threads.empty()) {
            auto& frames = log.samples.back().threads.back().frames;
            if (std::stoul(m[1]) != frames.size()) log.errors.push_back("frame index out of order: " + line);
            if (!IsAddressText(m[2])) log.errors.push_back("not an address text: " + line);
            frames.push_back(m[2]);
        } else {
            log.errors.push_back("unexpected line: " + line);
        }
    }
    for (const Sample& sample : log.samples) {
        for (const ThreadBlock& block : sample.threads) {
            if (block.frames.empty()) log.errors.push_back("thread without frames: " + std::to_string(block.id));
            if (block.frames.size() > diag::kMaxStackFrames) log.errors.push_back("too many frames");
        }
        if (sample.threads.size() > diag::kMaxSampledThreads) log.errors.push_back("too many threads");
    }
    return log;
}

std::string Describe(const ParsedLog& log) {
    std::string text;
    for (const auto& e : log.errors) text += "  " + e + "\n";
    return text;
}

const ThreadBlock* FindThread(const Sample& sample, uint32_t id) {
    for (const ThreadBlock& block : sample.threads) {
        if (block.id == id) return &block;
    }
    return nullptr;
}

// True when a frame lies in this test program: written as "<exe>+0x<hex>" with no symbol.
bool IsOwnFrame(const std::string& frame) {
    static const std::regex own(std::regex_replace(Narrow(ExeName()), std::regex(R"([.^$|()\[\]{}*+?\\])"),
                                                   R"(\$&)") +
                                R"(\+0x[0-9a-f]+)");
    return std::regex_match(frame, own);
}

bool MentionsOwnExe(const std::string& frame) { return frame.rfind(Narrow(ExeName()) + "+0x", 0) == 0; }

// --- Address texts, descriptions and the time ------------------------------------------------

TEST(HangWatchText, LocalTimeHasTheClockShape) {
    const std::string text = Narrow(diag::LocalTimeText());
    std::smatch m;
    ASSERT_TRUE(std::regex_match(text, m, std::regex(kTime))) << text;
    EXPECT_LT(std::stoi(m[1]), 24);
    EXPECT_LT(std::stoi(m[2]), 60);
    EXPECT_LT(std::stoi(m[3]), 61);
    EXPECT_LT(std::stoi(m[4]), 1000);
}

__attribute__((noinline)) int FunctionOfThisProgram(int x) {
    asm volatile("");
    return x * 3 + 1;
}

TEST(HangWatchText, SymbolizeAddressTable) {
    const auto own = reinterpret_cast<uint64_t>(&FunctionOfThisProgram);
    const auto ownBase = reinterpret_cast<uint64_t>(GetModuleHandleW(nullptr));
    void* page = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_NE(page, nullptr);
    const auto loose = reinterpret_cast<uint64_t>(page) + 0x10;
    struct Case {
        const char* name;
        uint64_t address;
        std::string expected;
    };
    const Case cases[] = {
        {"own executable: module offset only", own, Narrow(ExeName()) + "+0x" + Hex(own - ownBase)},
        {"own executable base", ownBase, Narrow(ExeName()) + "+0x0"},
        {"memory outside every module", loose, "0x" + Hex(loose, 16)},
        {"address zero", 0, "0x0000000000000000"},
        {"top of the address space", ~0ull, "0xffffffffffffffff"},
    };
    const bool symbols = diag::StartSymbolHandler();
    for (const Case& c : cases) EXPECT_EQ(Narrow(diag::SymbolizeAddress(c.address)), c.expected) << c.name;
    if (symbols) diag::StopSymbolHandler();
    VirtualFree(page, 0, MEM_RELEASE);
}

TEST(HangWatchText, SymbolizeAddressNamesSymbolsOfOtherModules) {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    ASSERT_NE(ntdll, nullptr);
    const auto base = reinterpret_cast<uint64_t>(ntdll);
    const auto exported = reinterpret_cast<uint64_t>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlVirtualUnwind")));
    ASSERT_NE(exported, 0u);
    const std::string moduleOnly = Narrow(ModuleName(ntdll)) + "+0x" + Hex(exported + 2 - base);

    // Without a symbol handler only the module offset remains.
    EXPECT_EQ(Narrow(diag::SymbolizeAddress(exported + 2)), moduleOnly);

    ASSERT_TRUE(diag::StartSymbolHandler());
    const std::string text = Narrow(diag::SymbolizeAddress(exported + 2));
    diag::StopSymbolHandler();
    EXPECT_EQ(text, moduleOnly + "  RtlVirtualUnwind+0x2");
}

TEST(HangWatchText, ThreadDescriptionTable) {
    BlockedThread described(L"quorl described \u4e2d");
    BlockedThread plain;
    DWORD finishedId = 0;
    std::thread([&] { finishedId = GetCurrentThreadId(); }).join();
    struct Case {
        const char* name;
        uint32_t id;
        std::wstring expected;
    };
    const Case cases[] = {
        {"described thread", described.Id(), L"quorl described \u4e2d"},
        {"thread without a description", plain.Id(), L""},
        {"thread that has ended", finishedId, L""},
        {"no such thread", 0, L""},
    };
    for (const Case& c : cases) EXPECT_EQ(diag::ThreadDescription(c.id), c.expected) << c.name;
}

TEST(HangWatchText, ThreadStackTextOfAnotherThread) {
    BlockedThread other;
    const std::wstring wide = diag::ThreadStackText(other.Id());
    ASSERT_FALSE(wide.empty());
    const std::string text = Narrow(wide);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    ASSERT_EQ(text.back(), '\n');
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    EXPECT_LE(lines.size(), diag::kMaxStackFrames);
    bool own = false;
    for (const std::string& line : lines) {
        EXPECT_TRUE(IsAddressText(line)) << line;
        own = own || IsOwnFrame(line);
    }
    // The thread waits in a function of this program, which the walk must reach.
    EXPECT_TRUE(own) << text;
}

TEST(HangWatchText, ThreadStackTextIsEmptyForTheCallerAndForMissingThreads) {
    DWORD finishedId = 0;
    std::thread([&] { finishedId = GetCurrentThreadId(); }).join();
    EXPECT_EQ(diag::ThreadStackText(GetCurrentThreadId()), L"");
    EXPECT_EQ(diag::ThreadStackText(finishedId), L"");
    EXPECT_EQ(diag::ThreadStackText(0), L"");
    diag::ThreadStackRecord record;
    EXPECT_FALSE(diag::CaptureThreadStack(GetCurrentThreadId(), record));
    EXPECT_EQ(record.frameCount, 0u);
}

// --- Stack walking ------------------------------------------------------------------------------

// Captures the context of this very frame and walks it while the frame is still live.
__attribute__((noinline)) size_t CaptureAndWalk(uint64_t* frames, size_t maxFrames, uint64_t& ownRip,
                                                uint64_t& returnAddress) {
    CONTEXT context{};
    RtlCaptureContext(&context);
    ownRip = context.Rip;
    returnAddress = reinterpret_cast<uint64_t>(__builtin_return_address(0));
    diag::StackBounds stack;
    if (!diag::ReadThreadStackBounds(GetCurrentThread(), stack)) return 0;
    const auto local = reinterpret_cast<uint64_t>(&context);
    if (local < stack.low || local >= stack.high) return 0;
    const size_t count = diag::WalkThreadStack(context, stack, frames, maxFrames);
    asm volatile("");
    return count;
}

TEST(StackWalking, WalksTheCallersOfACapturedContext) {
    uint64_t frames[diag::kMaxStackFrames] = {};
    uint64_t ownRip = 0;
    uint64_t returnAddress = 0;
    const size_t count = CaptureAndWalk(frames, diag::kMaxStackFrames, ownRip, returnAddress);
    ASSERT_GE(count, 3u);
    EXPECT_EQ(frames[0], ownRip);
    EXPECT_EQ(frames[1], returnAddress);
    // The walk reaches the thread's start, far outside this program's test code.
    EXPECT_FALSE(MentionsOwnExe(Narrow(diag::SymbolizeAddress(frames[count - 1]))));
    // A smaller limit is honoured.
    EXPECT_EQ(CaptureAndWalk(frames, 2, ownRip, returnAddress), 2u);
}

// Two pages: a fake stack in the first, and a second that faults on any access, so a walk that
// reads past its bounds crashes the test.
class FakeStack : public ::testing::Test {
protected:
    void SetUp() override {
        base_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, 2 * kPage, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        ASSERT_NE(base_, nullptr);
        DWORD old = 0;
        ASSERT_TRUE(VirtualProtect(base_ + kPage, kPage, PAGE_NOACCESS, &old));
        bounds_.low = reinterpret_cast<uint64_t>(base_);
        bounds_.high = reinterpret_cast<uint64_t>(base_ + kPage);
    }
    void TearDown() override {
        if (base_) VirtualFree(base_, 0, MEM_RELEASE);
    }
    uint64_t At(size_t offset) const { return reinterpret_cast<uint64_t>(base_) + offset; }
    void Put(size_t offset, uint64_t value) { std::memcpy(base_ + offset, &value, sizeof(value)); }
    uint64_t Forbidden() const { return At(kPage); }

    static constexpr size_t kPage = 4096;
    uint8_t* base_ = nullptr;
    diag::StackBounds bounds_;
};

__attribute__((noinline)) uint64_t ReturnAddressOfCaller() {
    asm volatile("");
    return reinterpret_cast<uint64_t>(__builtin_return_address(0));
}

// A function with a frame of its own, past its prologue.
__attribute__((noinline)) uint64_t AddressInFramedFunction() {
    volatile char local[64];
    local[0] = 1;
    const uint64_t address = ReturnAddressOfCaller();
    local[1] = local[0];
    return address;
}

// A function that addresses its frame through a frame register (alloca forces one), past its
// prologue.
__attribute__((noinline)) uint64_t AddressInFramePointerFunction(size_t n) {
    volatile char* block = static_cast<volatile char*>(alloca(n));
    block[0] = 1;
    const uint64_t address = ReturnAddressOfCaller();
    block[n - 1] = block[0];
    return address;
}

unsigned FrameRegisterOf(uint64_t address) {
    DWORD64 imageBase = 0;
    PRUNTIME_FUNCTION entry = RtlLookupFunctionEntry(address, &imageBase, nullptr);
    if (!entry) return 0;
    return reinterpret_cast<const uint8_t*>(imageBase + entry->UnwindData)[3] & 0xF;
}

TEST_F(FakeStack, BadFramesEndTheWalk) {
    const uint64_t framed = AddressInFramedFunction();
    const uint64_t loose = Forbidden() + 0x40;  // outside every module: handled as a leaf
    Put(kPage - 32, Forbidden() + 0x100);
    Put(kPage - 24, Forbidden() + 0x200);
    Put(kPage - 16, Forbidden() + 0x300);
    Put(kPage - 8, Forbidden() + 0x400);
    Put(0x100, Forbidden() + 0x500);
    Put(0x108, 0);
    struct Case {
        const char* name;
        uint64_t rip;
        uint64_t rsp;
        std::vector<uint64_t> expected;
    };
    const Case cases[] = {
        {"stack pointer in unmapped memory", loose, Forbidden(), {loose}},
        {"stack pointer below the stack", loose, At(0) - 8, {loose}},
        {"misaligned stack pointer", loose, At(0x104), {loose}},
        {"leaf frames up to the top of the stack and no further",
         loose,
         At(kPage - 32),
         {loose, Forbidden() + 0x100, Forbidden() + 0x200, Forbidden() + 0x300, Forbidden() + 0x400}},
        {"a zero return address ends the stack", loose, At(0x100), {loose, Forbidden() + 0x500}},
        {"frame whose unwind would read above the stack", framed, At(kPage - 8), {framed}},
        {"frame with a stack pointer in unmapped memory", framed, Forbidden() + 0x800, {framed}},
    };
    for (const Case& c : cases) {
        CONTEXT context{};
        context.Rip = c.rip;
        context.Rsp = c.rsp;
        uint64_t frames[diag::kMaxStackFrames] = {};
        const size_t count = diag::WalkThreadStack(context, bounds_, frames, diag::kMaxStackFrames);
        EXPECT_EQ(std::vector<uint64_t>(frames, frames + count), c.expected) << c.name;
    }
}

TEST_F(FakeStack, FrameRegisterOutsideTheStackEndsTheWalk) {
    const uint64_t framed = AddressInFramePointerFunction(32);
    const unsigned frameRegister = FrameRegisterOf(framed);
    ASSERT_NE(frameRegister, 0u) << "alloca should have forced a frame register";
    ASSERT_EQ(frameRegister, 5u) << "the frame register of GCC's code is RBP";
    CONTEXT context{};
    context.Rip = framed;
    context.Rsp = At(0x200);
    context.Rbp = Forbidden() + 0x100;
    uint64_t frames[diag::kMaxStackFrames] = {};
    EXPECT_EQ(diag::WalkThreadStack(context, bounds_, frames, diag::kMaxStackFrames), 1u);
    EXPECT_EQ(frames[0], framed);
}

TEST_F(FakeStack, FrameThatDoesNotMoveUpTheStackEndsTheWalk) {
    // A frame pointer below the stack pointer unwinds to a lower stack pointer; with the frame's
    // saved frame pointer and return address pointing back at itself, a walk without the progress
    // check would record the same frame until the limit.
    const uint64_t framed = AddressInFramePointerFunction(32);
    ASSERT_EQ(FrameRegisterOf(framed), 5u);
    CONTEXT start{};
    start.Rip = framed;
    start.Rsp = At(0xC00);
    start.Rbp = At(0x200);

    // Learn where the unwinder reads the saved frame pointer and the return address.
    CONTEXT probe = start;
    DWORD64 imageBase = 0;
    PRUNTIME_FUNCTION entry = RtlLookupFunctionEntry(framed, &imageBase, nullptr);
    ASSERT_NE(entry, nullptr);
    KNONVOLATILE_CONTEXT_POINTERS pointers{};
    PVOID handlerData = nullptr;
    DWORD64 establisher = 0;
    RtlVirtualUnwind(UNW_FLAG_NHANDLER, imageBase, framed, entry, &probe, &handlerData, &establisher, &pointers);
    ASSERT_NE(pointers.IntegerContext[5], nullptr);
    ASSERT_LT(probe.Rsp, start.Rsp);
    ASSERT_GT(probe.Rsp, bounds_.low);
    Put(reinterpret_cast<uint64_t>(pointers.IntegerContext[5]) - bounds_.low, start.Rbp);
    Put(probe.Rsp - 8 - bounds_.low, framed);

    uint64_t frames[diag::kMaxStackFrames] = {};
    const size_t count = diag::WalkThreadStack(start, bounds_, frames, diag::kMaxStackFrames);
    EXPECT_EQ(std::vector<uint64_t>(frames, frames + count), std::vector<uint64_t>{framed});
}

TEST_F(FakeStack, WithoutBoundsOnlyTheFirstFrameIsRecorded) {
    CONTEXT context{};
    context.Rip = Forbidden() + 0x40;
    context.Rsp = At(0x100);
    uint64_t frames[diag::kMaxStackFrames] = {};
    EXPECT_EQ(diag::WalkThreadStack(context, diag::StackBounds{}, frames, diag::kMaxStackFrames), 1u);
    context.Rip = 0;
    EXPECT_EQ(diag::WalkThreadStack(context, bounds_, frames, diag::kMaxStackFrames), 0u);
}

// --- Walking a copied stack ---------------------------------------------------------------------

// The start of the function that holds an address, from the function table; 0 for none.
uint64_t FunctionStart(uint64_t address) {
    DWORD64 imageBase = 0;
    PRUNTIME_FUNCTION entry = RtlLookupFunctionEntry(address, &imageBase, nullptr);
    return entry ? imageBase + entry->BeginAddress : 0;
}

template <typename Function>
uint64_t StartOf(Function* function) {
    return reinterpret_cast<uint64_t>(reinterpret_cast<void*>(function));
}

// The index of the first frame at or after `from` that lies in the function, or -1.
int FrameIn(const std::vector<uint64_t>& frames, uint64_t function, int from = 0) {
    for (int i = from; i < static_cast<int>(frames.size()); ++i) {
        if (FunctionStart(frames[i]) == function) return i;
    }
    return -1;
}

std::string DescribeFrames(const std::vector<uint64_t>& frames) {
    std::string text;
    for (uint64_t frame : frames) text += "  " + Narrow(diag::SymbolizeAddress(frame)) + "\n";
    return text;
}

// A thread made before a test takes a lock that creating and ending threads need (the loader lock),
// so that work can still run on it while the lock is held. A job reports its end by event: the end
// of the thread would need the loader lock too.
class JobThread {
public:
    JobThread() : start_(CreateEventW(nullptr, FALSE, FALSE, nullptr)), done_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        std::promise<void> ready;
        auto running = ready.get_future();
        thread_ = std::thread([this, &ready] {
            id_ = GetCurrentThreadId();
            ready.set_value();
            for (;;) {
                WaitForSingleObject(start_.Get(), INFINITE);
                if (quit_) return;
                job_();
                SetEvent(done_.Get());
            }
        });
        running.wait();
    }
    ~JobThread() {
        quit_ = true;
        SetEvent(start_.Get());
        thread_.join();
    }
    JobThread(const JobThread&) = delete;
    JobThread& operator=(const JobThread&) = delete;

    uint32_t Id() const { return id_; }
    void Start(std::function<void()> job) {
        ResetEvent(done_.Get());
        job_ = std::move(job);
        SetEvent(start_.Get());
    }
    bool Done() const { return WaitForSingleObject(done_.Get(), 0) == WAIT_OBJECT_0; }
    bool WaitDone(DWORD ms) const { return WaitForSingleObject(done_.Get(), ms) == WAIT_OBJECT_0; }

private:
    UniqueKernelHandle start_;
    UniqueKernelHandle done_;
    std::function<void()> job_;
    std::atomic<bool> quit_{false};
    std::thread thread_;
    uint32_t id_ = 0;
};

// Resumes a thread that a capture left suspended, so that a test that found the capture stuck can
// still end; a capture that works leaves nothing to resume.
void ResumeFully(uint32_t threadId) {
    UniqueKernelHandle thread(OpenThread(THREAD_SUSPEND_RESUME, FALSE, threadId));
    if (!thread) return;
    DWORD previous = 0;
    do {
        previous = ResumeThread(thread.Get());
    } while (previous != DWORD(-1) && previous > 1);
}

// The suspend count of another thread: 0 when it runs.
DWORD SuspendCount(uint32_t threadId) {
    UniqueKernelHandle thread(OpenThread(THREAD_SUSPEND_RESUME, FALSE, threadId));
    if (!thread) return DWORD(-1);
    const DWORD previous = SuspendThread(thread.Get());
    ResumeThread(thread.Get());
    return previous;
}

// Runs the capture functions once, so that what they resolve on first use (by way of the loader
// lock) is resolved before a test takes that lock.
void WarmUpCapture(uint32_t threadId) {
    ASSERT_FALSE(diag::ThreadStackText(threadId).empty());
    diag::ThreadDescription(threadId);
}

[[gnu::noipa]] void InnerWait(HANDLE ready, HANDLE release) {
    SetEvent(ready);
    WaitForSingleObject(release, INFINITE);
    asm volatile("");
}

[[gnu::noipa]] void MiddleCall(HANDLE ready, HANDLE release) {
    InnerWait(ready, release);
    asm volatile("");
}

[[gnu::noipa]] void OuterCall(HANDLE ready, HANDLE release) {
    MiddleCall(ready, release);
    asm volatile("");
}

// Waits below a frame of `depth` bytes, so the stack from the wait to the thread's base is deeper
// than a copy holds.
[[gnu::noipa]] void DeepWait(size_t depth, HANDLE ready, HANDLE release) {
    volatile char* block = static_cast<volatile char*>(alloca(depth));
    block[0] = 1;
    InnerWait(ready, release);
    block[depth - 1] = block[0];
}

TEST(StackCopy, WalkOfTheCopyGivesTheFramesOfAThreadThatHasMovedOn) {
    UniqueKernelHandle ready(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    UniqueKernelHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::atomic<uint32_t> id{0};
    std::thread thread([&] {
        id = GetCurrentThreadId();
        OuterCall(ready.Get(), release.Get());
    });
    ASSERT_EQ(WaitForSingleObject(ready.Get(), 10000), WAIT_OBJECT_0);
    diag::StackCopy copy;
    const bool copied = diag::CopyThreadStack(id, copy);
    const DWORD suspendCount = SuspendCount(id);
    // The thread returns from the three calls and ends, so its stack holds none of them any more.
    SetEvent(release.Get());
    thread.join();
    ASSERT_TRUE(copied);
    EXPECT_EQ(suspendCount, 0u) << "the thread was left suspended";
    EXPECT_GT(copy.size, 0u);
    EXPECT_LE(copy.size, diag::StackCopy::kCapacity);
    EXPECT_EQ(copy.origin, copy.context.Rsp);

    uint64_t frames[diag::kMaxStackFrames] = {};
    const std::vector<uint64_t> walked(frames, frames + diag::WalkStackCopy(copy, frames, diag::kMaxStackFrames));
    const int inner = FrameIn(walked, StartOf(&InnerWait));
    ASSERT_GE(inner, 0) << DescribeFrames(walked);
    EXPECT_EQ(FrameIn(walked, StartOf(&MiddleCall), inner), inner + 1) << DescribeFrames(walked);
    EXPECT_EQ(FrameIn(walked, StartOf(&OuterCall), inner), inner + 2) << DescribeFrames(walked);
    EXPECT_EQ(walked[0], copy.context.Rip);
}

TEST(StackCopy, DeepStackIsCopiedUpToTheCapacityAndTheWalkEndsThere) {
    UniqueKernelHandle ready(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    UniqueKernelHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::atomic<uint32_t> id{0};
    std::thread thread([&] {
        id = GetCurrentThreadId();
        DeepWait(diag::StackCopy::kCapacity + 64 * 1024, ready.Get(), release.Get());
    });
    ASSERT_EQ(WaitForSingleObject(ready.Get(), 10000), WAIT_OBJECT_0);
    diag::StackCopy copy;
    const bool copied = diag::CopyThreadStack(id, copy);
    SetEvent(release.Get());
    thread.join();
    ASSERT_TRUE(copied);
    EXPECT_EQ(copy.size, diag::StackCopy::kCapacity);

    uint64_t frames[diag::kMaxStackFrames] = {};
    const std::vector<uint64_t> walked(frames, frames + diag::WalkStackCopy(copy, frames, diag::kMaxStackFrames));
    // The frame of DeepWait reaches past the copy, so its caller cannot be found.
    const int inner = FrameIn(walked, StartOf(&InnerWait));
    ASSERT_GE(inner, 0) << DescribeFrames(walked);
    EXPECT_EQ(walked.size(), static_cast<size_t>(inner) + 2) << DescribeFrames(walked);
    EXPECT_EQ(FrameIn(walked, StartOf(&DeepWait), inner), inner + 1) << DescribeFrames(walked);
}

TEST(StackCopy, NoCopyOfTheCallerOrOfAThreadThatIsGone) {
    DWORD finishedId = 0;
    std::thread([&] { finishedId = GetCurrentThreadId(); }).join();
    struct Case {
        const char* name;
        uint32_t id;
    };
    const Case cases[] = {
        {"the calling thread", GetCurrentThreadId()},
        {"a thread that has ended", finishedId},
        {"thread id 0", 0},
    };
    diag::StackCopy copy;
    for (const Case& c : cases) {
        copy.size = 1;
        EXPECT_FALSE(diag::CopyThreadStack(c.id, copy)) << c.name;
        EXPECT_EQ(copy.size, 0u) << c.name;
    }
}

// Machine code outside every module that calls its first argument with its second, in a frame
// whose unwind data only a function-table callback gives. While armed, the next look-up of its table waits inside the
// callback until released, holding what the system holds around such callbacks: another thread's
// look-up of an address outside the modules then waits for it.
class RuntimeCode {
public:
    RuntimeCode()
        : held_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), release_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        base_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, kSize, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
        if (!base_) return;
        static const uint8_t kCode[] = {
            0x48, 0x83, 0xEC, 0x28,  // sub rsp, 28h
            0x48, 0x89, 0xC8,        // mov rax, rcx
            0x48, 0x89, 0xD1,        // mov rcx, rdx
            0xFF, 0xD0,              // call rax
            0x48, 0x83, 0xC4, 0x28,  // add rsp, 28h
            0xC3,                    // ret
        };
        // Version 1, a prologue of 4 bytes with one code: at offset 4, a small allocation of 0x28.
        static const uint8_t kUnwind[] = {0x01, 0x04, 0x01, 0x00, 0x04, 0x42, 0x00, 0x00};
        std::memcpy(base_, kCode, sizeof(kCode));
        std::memcpy(base_ + kUnwindOffset, kUnwind, sizeof(kUnwind));
        function_ = reinterpret_cast<RUNTIME_FUNCTION*>(base_ + kFunctionOffset);
        function_->BeginAddress = 0;
        function_->EndAddress = sizeof(kCode);
        function_->UnwindData = kUnwindOffset;
        FlushInstructionCache(GetCurrentProcess(), base_, kSize);
        installed_ = RtlInstallFunctionTableCallback(TableId(), reinterpret_cast<DWORD64>(base_), kSize, &Callback,
                                                     this, nullptr) != FALSE;
    }
    ~RuntimeCode() {
        if (installed_) RtlDeleteFunctionTable(reinterpret_cast<PRUNTIME_FUNCTION>(TableId()));
        if (base_) VirtualFree(base_, 0, MEM_RELEASE);
    }
    RuntimeCode(const RuntimeCode&) = delete;
    RuntimeCode& operator=(const RuntimeCode&) = delete;

    bool Installed() const { return installed_; }
    // Calls the function through the code, so that the code has a frame on the stack.
    void CallThrough(void (*function)(RuntimeCode*)) {
        reinterpret_cast<void (*)(void (*)(RuntimeCode*), RuntimeCode*)>(reinterpret_cast<void*>(base_))(function, this);
    }
    // Looks up the code's function, which runs the callback.
    void LookUp() const {
        DWORD64 imageBase = 0;
        RtlLookupFunctionEntry(reinterpret_cast<DWORD64>(base_) + 2, &imageBase, nullptr);
    }
    // The return address of the call in the code.
    uint64_t ReturnAddress() const { return reinterpret_cast<uint64_t>(base_) + 12; }
    void Arm() { armed_ = true; }
    bool WaitHeld(DWORD ms) const { return WaitForSingleObject(held_.Get(), ms) == WAIT_OBJECT_0; }
    void Release() { SetEvent(release_.Get()); }

private:
    static constexpr size_t kSize = 4096;
    static constexpr DWORD kUnwindOffset = 0x40;
    static constexpr size_t kFunctionOffset = 0x80;

    DWORD64 TableId() const { return reinterpret_cast<DWORD64>(base_) | 3; }

    static PRUNTIME_FUNCTION CALLBACK Callback(DWORD64, PVOID context) {
        auto* self = static_cast<RuntimeCode*>(context);
        if (self->armed_.exchange(false)) {
            SetEvent(self->held_.Get());
            WaitForSingleObject(self->release_.Get(), INFINITE);
        }
        return self->function_;
    }

    UniqueKernelHandle held_;
    UniqueKernelHandle release_;
    uint8_t* base_ = nullptr;
    RUNTIME_FUNCTION* function_ = nullptr;
    bool installed_ = false;
    std::atomic<bool> armed_{false};
};

// The runtime code calls this, which looks the code up and so waits in the callback.
[[gnu::noipa]] void LookUpThroughRuntimeCode(RuntimeCode* code) {
    code->LookUp();
    asm volatile("");
}

[[gnu::noipa]] void HoldFunctionTableLock(RuntimeCode* code) {
    code->CallThrough(&LookUpThroughRuntimeCode);
    asm volatile("");
}

TEST(StackCopy, ThreadHoldingTheFunctionTableLockIsCopiedAndResumed) {
    RuntimeCode code;
    ASSERT_TRUE(code.Installed());
    JobThread worker;
    WarmUpCapture(worker.Id());
    code.Arm();
    std::atomic<uint32_t> id{0};
    std::thread holder([&] {
        id = GetCurrentThreadId();
        HoldFunctionTableLock(&code);
    });
    ASSERT_TRUE(code.WaitHeld(10000));

    // A walk of the suspended thread would look up the runtime code's frame and wait for the lock
    // that the thread holds: the copy must be made and the thread resumed without it.
    diag::StackCopy copy;
    bool copied = false;
    worker.Start([&] { copied = diag::CopyThreadStack(id, copy); });
    const bool finished = worker.WaitDone(30000);
    const DWORD suspendCount = finished ? SuspendCount(id) : DWORD(-1);
    if (!finished) ResumeFully(id);
    code.Release();
    holder.join();
    if (!finished) worker.WaitDone(INFINITE);
    ASSERT_TRUE(finished) << "copying the stack waited for the lock the suspended thread holds";
    ASSERT_TRUE(copied);
    EXPECT_EQ(suspendCount, 0u) << "the thread was left suspended";

    // Walked now that the lock is free and the thread is gone: the frames run from the callback
    // through the runtime code to the function that called it.
    uint64_t frames[diag::kMaxStackFrames] = {};
    const std::vector<uint64_t> walked(frames, frames + diag::WalkStackCopy(copy, frames, diag::kMaxStackFrames));
    const int lookUp = FrameIn(walked, StartOf(&LookUpThroughRuntimeCode));
    ASSERT_GE(lookUp, 0) << DescribeFrames(walked);
    ASSERT_LT(lookUp + 2, static_cast<int>(walked.size())) << DescribeFrames(walked);
    EXPECT_EQ(walked[lookUp + 1], code.ReturnAddress()) << DescribeFrames(walked);
    EXPECT_EQ(FunctionStart(walked[lookUp + 2]), StartOf(&HoldFunctionTableLock)) << DescribeFrames(walked);
}

// --- The log file -----------------------------------------------------------------------------

TEST(HangLog, DefaultPathLiesInTheDiagnosticsFolder) {
    const std::wstring data = quorl::app::GetUserDataDirectory();
    ASSERT_FALSE(data.empty());
    EXPECT_EQ(diag::DefaultHangLogPath(), data + L"\\Diagnostics\\quorl_hang.log");
}

TEST(HangLog, AppendsUtf8WithoutByteOrderMarkAndCreatesTheFolder) {
    TempDir dir;
    const std::wstring path = dir.Child(L"Diagnostics\\quorl_hang.log");
    diag::AppendHangLog(path, L"a\u4e2d\r\n");
    diag::AppendHangLog(path, L"b\r\n");
    diag::AppendHangLog(path, L"");
    EXPECT_EQ(GetFileAttributesW(dir.Child(L"Diagnostics").c_str()) & FILE_ATTRIBUTE_DIRECTORY,
              DWORD(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(ReadLog(path), "a\xE4\xB8\xAD\r\nb\r\n");
}

TEST(HangLog, RefusedPlacesAreLeftAlone) {
    TempDir dir;
    ASSERT_TRUE(WriteBytes(dir.Child(L"file-as-folder"), "keep"));
    ASSERT_TRUE(CreateDirectoryW(dir.Child(L"folder-as-log").c_str(), nullptr));
    struct Case {
        const char* name;
        std::wstring logPath;
    };
    const Case cases[] = {
        {"the log's folder is a file", dir.Child(L"file-as-folder\\quorl_hang.log")},
        {"the log is a folder", dir.Child(L"folder-as-log")},
        {"the folder above the log's folder is missing", dir.Child(L"missing\\Diagnostics\\quorl_hang.log")},
    };
    for (const Case& c : cases) {
        diag::AppendHangLog(c.logPath, L"text\r\n");
        const DWORD attributes = GetFileAttributesW(c.logPath.c_str());
        const bool fileWritten = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
        EXPECT_FALSE(fileWritten) << c.name;
    }
    EXPECT_EQ(ReadLog(dir.Child(L"file-as-folder")), "keep");
    EXPECT_FALSE(FileExists(dir.Child(L"missing")));
}

TEST(HangLog, AttributeChecksTable) {
    struct Case {
        const char* name;
        DWORD attributes;
        bool folderOk;
        bool fileOk;
    };
    const Case cases[] = {
        {"plain folder", FILE_ATTRIBUTE_DIRECTORY, true, false},
        {"junction or folder link", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, false, false},
        {"plain file", FILE_ATTRIBUTE_ARCHIVE, false, true},
        {"normal file", FILE_ATTRIBUTE_NORMAL, false, true},
        {"file link", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT, false, false},
        {"hidden system folder", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, true, false},
        {"missing", INVALID_FILE_ATTRIBUTES, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(diag::IsAcceptableHangLogFolder(c.attributes), c.folderOk) << c.name;
        EXPECT_EQ(diag::IsAcceptableHangLogFile(c.attributes), c.fileOk) << c.name;
    }
}

// Turns an empty folder into a junction to the target folder.
bool MakeJunction(const std::wstring& link, const std::wstring& target) {
    if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
    UniqueFile handle(CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle) return false;
    const std::wstring substitute = L"\\??\\" + target;
    const USHORT substituteBytes = static_cast<USHORT>(substitute.size() * sizeof(wchar_t));
    std::vector<uint8_t> buffer(8 + 8 + substituteBytes + 2 + 2, 0);
    auto put16 = [&](size_t at, USHORT v) { std::memcpy(&buffer[at], &v, 2); };
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    std::memcpy(&buffer[0], &tag, 4);
    put16(4, static_cast<USHORT>(buffer.size() - 8));
    put16(8, 0);                                       // substitute name offset
    put16(10, substituteBytes);                        // substitute name length
    put16(12, static_cast<USHORT>(substituteBytes + 2));  // print name offset (empty print name)
    put16(14, 0);
    std::memcpy(&buffer[16], substitute.data(), substituteBytes);
    DWORD returned = 0;
    return DeviceIoControl(handle.Get(), FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()),
                           nullptr, 0, &returned, nullptr) != FALSE;
}

TEST(HangLog, JunctionInPlaceOfTheFolderIsRefused) {
    QUORL_SKIP_UNDER_WINE("Wine has no reparse points (FSCTL_SET_REPARSE_POINT fails); on Windows a junction "
                          "in place of the log's folder is refused and its target stays empty");
    TempDir dir;
    ASSERT_TRUE(CreateDirectoryW(dir.Child(L"target").c_str(), nullptr));
    ASSERT_TRUE(MakeJunction(dir.Child(L"Diagnostics"), dir.Child(L"target")));
    diag::AppendHangLog(dir.Child(L"Diagnostics\\quorl_hang.log"), L"text\r\n");
    EXPECT_FALSE(FileExists(dir.Child(L"target\\quorl_hang.log")));
}

TEST(HangLog, SymbolicLinkInPlaceOfTheLogIsRefused) {
    QUORL_SKIP_UNDER_WINE("Wine's CreateSymbolicLinkW creates nothing; on Windows a link in place of the log is "
                          "refused and its target is not written");
    TempDir dir;
    ASSERT_TRUE(WriteBytes(dir.Child(L"target.txt"), "keep"));
    const std::wstring link = dir.Child(L"quorl_hang.log");
    if (!CreateSymbolicLinkW(link.c_str(), dir.Child(L"target.txt").c_str(),
                             SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
        GTEST_SKIP() << "creating a symbolic link needs developer mode or the privilege (error " << GetLastError()
                     << ")";
    }
    diag::AppendHangLog(link, L"text\r\n");
    EXPECT_EQ(ReadLog(dir.Child(L"target.txt")), "keep");
}

TEST(HangLog, RotatesBeforeGrowingPastTheCap) {
    const size_t cap = static_cast<size_t>(diag::kHangLogRotateBytes);
    struct Case {
        const char* name;
        size_t existing;      // bytes in the log before the append
        bool olderRotated;    // whether a "<log>.1" exists already
        size_t appended;
        bool rotates;
    };
    const Case cases[] = {
        {"small log grows", 100, false, 50, false},
        {"append that reaches the cap exactly", cap - 50, false, 50, false},
        {"append that would pass the cap", cap - 49, false, 50, true},
        {"older rotated log is replaced", cap, true, 10, true},
        {"empty log takes even an oversized text", 0, false, cap + 10, false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::wstring path = dir.Child(L"quorl_hang.log");
        const std::string before(c.existing, 'o');
        if (c.existing > 0) {
            ASSERT_TRUE(WriteBytes(path, before)) << c.name;
        }
        if (c.olderRotated) {
            ASSERT_TRUE(WriteBytes(path + L".1", "older")) << c.name;
        }
        const std::wstring text(c.appended, L'n');
        diag::AppendHangLog(path, text);
        const std::string now = ReadLog(path);
        std::string previous;
        const bool hasPrevious = ReadBytes(path + L".1", previous);
        if (c.rotates) {
            EXPECT_EQ(now, std::string(c.appended, 'n')) << c.name;
            EXPECT_TRUE(hasPrevious && previous == before) << c.name;
        } else {
            EXPECT_EQ(now, before + std::string(c.appended, 'n')) << c.name;
            EXPECT_EQ(hasPrevious, c.olderRotated) << c.name;
        }
    }
}

// --- One sample ---------------------------------------------------------------------------------

TEST(HangWatchSample, WritesTheHeadThreadLinesAndFrames) {
    TempDir dir;
    const std::wstring path = dir.Child(L"quorl_hang.log");
    BlockedThread ui(L"sample ui");
    BlockedThread plain;
    diag::SampleThreadStacks(ui.Id(), 3, 2, 1500, path);
    const std::string bytes = ReadLog(path);
    const ParsedLog log = ParseLog(bytes);
    EXPECT_TRUE(log.errors.empty()) << Describe(log) << bytes;
    ASSERT_EQ(log.samples.size(), 1u) << bytes;
    const Sample& sample = log.samples[0];
    EXPECT_EQ(sample.stall, 3);
    EXPECT_EQ(sample.number, 2);
    EXPECT_EQ(sample.ms, 1500u);
    EXPECT_EQ(bytes.rfind("=== stall #3 sample 2 at +1500 ms (", 0), 0u) << bytes;
    ASSERT_FALSE(sample.threads.empty());

    // The UI thread comes first and is marked; its description follows the mark.
    EXPECT_EQ(sample.threads[0].id, ui.Id());
    EXPECT_TRUE(sample.threads[0].ui);
    EXPECT_EQ(sample.threads[0].description, "sample ui");
    EXPECT_NE(bytes.find("-- thread " + std::to_string(ui.Id()) + " [UI] sample ui\r\n"), std::string::npos);

    // A thread without a description: its line ends with the space after the id.
    const ThreadBlock* other = FindThread(sample, plain.Id());
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other->ui);
    EXPECT_EQ(other->description, "");
    EXPECT_NE(bytes.find("-- thread " + std::to_string(plain.Id()) + " \r\n"), std::string::npos);

    // The sampling thread cannot take its own stack and is left out.
    EXPECT_EQ(FindThread(sample, GetCurrentThreadId()), nullptr);
    int uiMarks = 0;
    for (const ThreadBlock& block : sample.threads) uiMarks += block.ui ? 1 : 0;
    EXPECT_EQ(uiMarks, 1);

    // Both threads wait in a function of this program, written without a symbol.
    for (const ThreadBlock* block : {&sample.threads[0], other}) {
        bool own = false;
        for (const std::string& frame : block->frames) {
            own = own || IsOwnFrame(frame);
            if (MentionsOwnExe(frame)) {
                EXPECT_TRUE(IsOwnFrame(frame)) << frame;
            }
        }
        EXPECT_TRUE(own) << "thread " << block->id;
    }
}

// A thread that holds the loader lock: it waits inside its own thread-attach notification, which
// the loader runs with the lock held, until it is released.
std::atomic<bool> g_holdLoaderLock{false};
std::atomic<uint32_t> g_loaderLockHolder{0};
HANDLE g_loaderLockHeld = nullptr;
HANDLE g_loaderLockRelease = nullptr;

[[gnu::noipa]] void NTAPI HoldLoaderLockOnAttach(PVOID, DWORD reason, PVOID) {
    if (reason != DLL_THREAD_ATTACH || !g_holdLoaderLock.exchange(false)) return;
    g_loaderLockHolder = GetCurrentThreadId();
    SetEvent(g_loaderLockHeld);
    WaitForSingleObject(g_loaderLockRelease, INFINITE);
    asm volatile("");  // Keeps the wait from becoming a tail call, so this frame stays on the stack.
}

__attribute__((section(".CRT$XLF"), used)) PIMAGE_TLS_CALLBACK g_holdLoaderLockCallback = HoldLoaderLockOnAttach;

class LoaderLockHolder {
public:
    LoaderLockHolder()
        : held_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), release_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        g_loaderLockHeld = held_.Get();
        g_loaderLockRelease = release_.Get();
        g_loaderLockHolder = 0;
        g_holdLoaderLock = true;
        DWORD threadId = 0;
        thread_.Reset(CreateThread(nullptr, 0, [](void*) -> DWORD { return 0; }, nullptr, 0, &threadId));
        id = threadId;
        held = thread_ && WaitForSingleObject(held_.Get(), 10000) == WAIT_OBJECT_0;
    }
    ~LoaderLockHolder() {
        Release();
        if (thread_) WaitForSingleObject(thread_.Get(), INFINITE);
    }
    LoaderLockHolder(const LoaderLockHolder&) = delete;
    LoaderLockHolder& operator=(const LoaderLockHolder&) = delete;

    void Release() {
        g_holdLoaderLock = false;
        SetEvent(release_.Get());
    }

    bool held = false;
    uint32_t id = 0;

private:
    UniqueKernelHandle held_;
    UniqueKernelHandle release_;
    UniqueKernelHandle thread_;
};

// The loader lock as the process environment block names it, at 0x110 in the block.
const RTL_CRITICAL_SECTION* LoaderLock() {
    struct BasicInformation {
        LONG exitStatus;
        const uint8_t* pebBaseAddress;
        ULONG_PTR affinityMask;
        LONG basePriority;
        ULONG_PTR uniqueProcessId;
        ULONG_PTR inheritedFromUniqueProcessId;
    };
    using QueryFn = LONG(NTAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);
    const auto query = reinterpret_cast<QueryFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
    BasicInformation basic{};
    if (!query || query(GetCurrentProcess(), 0, &basic, sizeof(basic), nullptr) < 0 || !basic.pebBaseAddress) {
        return nullptr;
    }
    return *reinterpret_cast<const RTL_CRITICAL_SECTION* const*>(basic.pebBaseAddress + 0x110);
}

// The address of a frame of this program as the log writes it ("<exe>+0x<offset>"); 0 for others.
uint64_t OwnFrameAddress(const std::string& frame) {
    if (!IsOwnFrame(frame)) return 0;
    const size_t plus = frame.rfind("+0x");
    return reinterpret_cast<uint64_t>(GetModuleHandleW(nullptr)) + std::stoull(frame.substr(plus + 3), nullptr, 16);
}

TEST(HangWatchSample, FinishesWhileASampledThreadHoldsTheLoaderLock) {
    TempDir dir;
    const std::wstring path = dir.Child(L"quorl_hang.log");
    JobThread worker;
    WarmUpCapture(worker.Id());
    // Found before the lock is taken: looking up ntdll needs it.
    const RTL_CRITICAL_SECTION* lock = LoaderLock();
    ASSERT_NE(lock, nullptr);
    LoaderLockHolder holder;
    ASSERT_TRUE(holder.held);
    ASSERT_EQ(g_loaderLockHolder.load(), holder.id);
    ASSERT_EQ(reinterpret_cast<uintptr_t>(lock->OwningThread), holder.id) << "the holder owns the loader lock";
    const LONG heldAlone = lock->LockCount;

    // The sample copies every stack first, with the holder among them as the UI thread; only its
    // texts (module names) wait for the loader lock, which is released once someone waits for it.
    // A capture that waited for the lock while the holder was suspended would never end.
    worker.Start([&] { diag::SampleThreadStacks(holder.id, 1, 1, 400, path); });
    WaitUntil([&] { return worker.Done() || lock->LockCount != heldAlone; }, 30000);
    // Asked while the holder still holds the lock, and so still exists.
    const DWORD suspendCount = SuspendCount(holder.id);
    holder.Release();
    bool finished = worker.WaitDone(30000);
    if (!finished) {
        ResumeFully(holder.id);
        worker.WaitDone(INFINITE);
    }
    ASSERT_TRUE(finished) << "the sample did not end while a sampled thread held the loader lock";
    EXPECT_EQ(suspendCount, 0u) << "the holder was left suspended";

    const std::string bytes = ReadLog(path);
    const ParsedLog log = ParseLog(bytes);
    EXPECT_TRUE(log.errors.empty()) << Describe(log);
    ASSERT_EQ(log.samples.size(), 1u) << bytes;
    ASSERT_FALSE(log.samples[0].threads.empty()) << bytes;
    const ThreadBlock& ui = log.samples[0].threads[0];
    EXPECT_EQ(ui.id, holder.id);
    EXPECT_TRUE(ui.ui);
    // Captured while it held the lock: inside its thread-attach notification.
    bool inNotification = false;
    for (const std::string& frame : ui.frames) {
        inNotification = inNotification || FunctionStart(OwnFrameAddress(frame)) == StartOf(&HoldLoaderLockOnAttach);
    }
    EXPECT_TRUE(inNotification) << bytes;
}

// --- The watch ----------------------------------------------------------------------------------

TEST(HangWatch, StartIsRefusedWithoutWindowOrLogPath) {
    WatchGuard guard;
    TempDir dir;
    const std::wstring path = dir.Child(L"quorl_hang.log");
    UiThread ui(L"hang test ui");
    EXPECT_FALSE(diag::StartHangWatch(nullptr, path));
    EXPECT_FALSE(diag::StartHangWatch(ui.Window(), L""));
    EXPECT_EQ(diag::HangWatchThreadId(), 0u);
    Sleep(300);
    EXPECT_FALSE(FileExists(path));
    EXPECT_EQ(ui.Probes(), 0);
    EXPECT_FALSE(diag::StopHangWatch());
}

TEST(HangWatch, SecondStartDoesNothingAndStopJoins) {
    WatchGuard guard;
    TempDir dir;
    const std::wstring path = dir.Child(L"quorl_hang.log");
    const std::wstring otherPath = dir.Child(L"other.log");
    UiThread ui(L"hang test ui");
    ASSERT_TRUE(diag::StartHangWatch(ui.Window(), path));
    const uint32_t id = diag::HangWatchThreadId();
    EXPECT_NE(id, 0u);
    EXPECT_FALSE(diag::StartHangWatch(ui.Window(), otherPath));
    EXPECT_EQ(diag::HangWatchThreadId(), id);
    ASSERT_TRUE(WaitUntil([&] { return ui.Probes() >= 2; }, kWatchStartMs));
    UniqueKernelHandle thread(OpenThread(SYNCHRONIZE, FALSE, id));
    ASSERT_TRUE(thread);
    EXPECT_FALSE(diag::StopHangWatch());
    EXPECT_EQ(WaitForSingleObject(thread.Get(), 0), WAIT_OBJECT_0);
    EXPECT_EQ(diag::HangWatchThreadId(), 0u);
    const ParsedLog log = ParseLog(ReadLog(path));
    EXPECT_TRUE(log.errors.empty()) << Describe(log);
    EXPECT_EQ(log.started, 1);
    EXPECT_TRUE(log.samples.empty());
    EXPECT_FALSE(FileExists(otherPath));
    // Stopping again is harmless.
    EXPECT_FALSE(diag::StopHangWatch());
}

TEST(HangWatch, ShortStallIsCountedButNotLoggedAndLongStallIsSampled) {
    WatchGuard guard;
    TempDir dir;
    const std::wstring path = dir.Child(L"Diagnostics\\quorl_hang.log");
    UiThread ui(L"hang test ui");
    BlockedThread plain;
    ASSERT_TRUE(diag::StartHangWatch(ui.Window(), path));
    ASSERT_TRUE(WaitUntil([&] { return ParseLog(ReadLog(path)).started == 1; }, kWatchStartMs));
    const std::string startedOnly = ReadLog(path);

    // A stall of about 300 ms fails one probe (200 ms) but ends before the first sample is due
    // (400 ms). On a heavily loaded machine the stall can last longer, as the UI thread measures it
    // (it overslept) or as the watch does (the probe reached the UI thread late); such an attempt is
    // not evidence and is repeated. The watch may sample it, as long as it saw it last the 400 ms,
    // and the stall numbers still count it.
    int shortStalls = 0;
    bool clean = false;
    while (!clean && shortStalls < 3) {
        const std::string before = ReadLog(path);
        const int done = ui.StallsDone();
        ui.StallOnNextProbe(300);
        ASSERT_TRUE(WaitUntil([&] { return ui.StallsDone() > done; }, 10000));
        ++shortStalls;
        // Let the watch see several answers, so the short stall is over before the next begins.
        const int probes = ui.Probes();
        ASSERT_TRUE(WaitUntil([&] { return ui.Probes() >= probes + 5; }, 10000));
        Sleep(300);
        const std::string after = ReadLog(path);
        if (after == before) {
            clean = ui.LastStallMs() < 370;
            continue;
        }
        const ParsedLog attempt = ParseLog(after);
        const auto end = std::find_if(attempt.ends.begin(), attempt.ends.end(),
                                      [&](const StallEnd& e) { return e.stall == shortStalls; });
        ASSERT_NE(end, attempt.ends.end()) << "a sampled short stall has no end line: " << after;
        EXPECT_GE(end->ms, 400u) << "the watch sampled a stall that it saw end before the first sample was due";
    }
    ASSERT_TRUE(clean) << "every short stall overslept or reached the UI thread late; last " << ui.LastStallMs()
                       << " ms";

    // A long stall: six samples, spaced as promised, no seventh, then one line when it ends. The
    // stall lasts until the sixth sample is in the log and a seventh would have been due, so its
    // length follows the watch: the first sample can take seconds on a loaded machine while the
    // symbol handler loads the symbols of the modules it names.
    const int longStall = shortStalls + 1;
    const std::string endedHead = "--- stall #" + std::to_string(longStall) + " ended after ";
    const size_t maxSamples = diag::kMaxSamplesPerStall;
    const auto samplesOfLongStall = [longStall](const ParsedLog& parsed) {
        std::vector<Sample> of;
        for (const Sample& sample : parsed.samples) {
            if (sample.stall == longStall) of.push_back(sample);
        }
        return of;
    };
    const auto samplesLogged = [&] { return samplesOfLongStall(ParseLog(ReadLog(path))).size(); };
    UniqueKernelHandle endStall(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(endStall);
    ui.StallOnNextProbeUntil(endStall.Get(), 60000);
    const bool allSamples = WaitUntil([&] { return samplesLogged() >= maxSamples; }, 60000);
    // A seventh sample would follow the sixth after 700 ms and at most one more probe.
    const bool seventh = allSamples && WaitUntil([&] { return samplesLogged() > maxSamples; }, 1500);
    SetEvent(endStall.Get());
    ASSERT_TRUE(allSamples) << ReadLog(path);
    EXPECT_FALSE(seventh) << "more than six samples in one stall";
    ASSERT_TRUE(WaitUntil([&] { return ReadLog(path).find(endedHead) != std::string::npos; }, 30000))
        << ReadLog(path);
    const uint32_t watchThread = diag::HangWatchThreadId();
    EXPECT_FALSE(diag::StopHangWatch());

    const std::string bytes = ReadLog(path);
    const ParsedLog log = ParseLog(bytes);
    EXPECT_TRUE(log.errors.empty()) << Describe(log);
    EXPECT_EQ(log.started, 1);
    EXPECT_EQ(bytes.rfind("### hang watch started ", 0), 0u);
    // The short stalls were numbered too, so the long one skips their numbers.
    const std::vector<Sample> samples = samplesOfLongStall(log);
    ASSERT_EQ(samples.size(), maxSamples) << bytes.substr(0, 2000);
    for (size_t i = 0; i < samples.size(); ++i) {
        const Sample& sample = samples[i];
        EXPECT_EQ(sample.number, static_cast<int>(i + 1));
        if (i == 0) {
            EXPECT_GE(sample.ms, 400u);
        } else {
            EXPECT_GE(sample.ms, samples[i - 1].ms + 700) << "sample " << sample.number;
        }
        ASSERT_FALSE(sample.threads.empty());
        const ThreadBlock& first = sample.threads[0];
        EXPECT_EQ(first.id, ui.Id());
        EXPECT_TRUE(first.ui);
        EXPECT_EQ(first.description, "hang test ui");
        bool own = false;
        for (const std::string& frame : first.frames) {
            own = own || IsOwnFrame(frame);
            if (MentionsOwnExe(frame)) {
                EXPECT_TRUE(IsOwnFrame(frame)) << frame;
            }
        }
        EXPECT_TRUE(own) << "the UI thread stalls in this program's window procedure";
        const ThreadBlock* other = FindThread(sample, plain.Id());
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->description, "");
        EXPECT_FALSE(other->ui);
        EXPECT_EQ(FindThread(sample, watchThread), nullptr) << "the watch thread samples itself";
    }
    EXPECT_NE(bytes.find("-- thread " + std::to_string(ui.Id()) + " [UI] hang test ui\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("-- thread " + std::to_string(plain.Id()) + " \r\n"), std::string::npos);
    ASSERT_FALSE(log.ends.empty());
    const StallEnd& ended = log.ends.back();
    EXPECT_EQ(ended.stall, longStall);
    EXPECT_EQ(ended.afterSamples, log.samples.size());
    EXPECT_GE(ended.ms, samples.back().ms);
    for (const StallEnd& end : log.ends) {
        if (&end != &ended) {
            EXPECT_LT(end.stall, longStall) << "only the long stall's end follows it";
        }
    }
    EXPECT_EQ(bytes.substr(bytes.size() - 4), "\r\n\r\n");
}

TEST(HangWatch, DestroyingTheWindowEndsTheWatchWithoutAStallEnd) {
    WatchGuard guard;
    TempDir dir;
    const std::wstring path = dir.Child(L"quorl_hang.log");
    UiThread ui(L"hang test ui");
    ASSERT_TRUE(diag::StartHangWatch(ui.Window(), path));
    ASSERT_TRUE(WaitUntil([&] { return ui.Probes() >= 1; }, kWatchStartMs));
    UniqueKernelHandle watch(OpenThread(SYNCHRONIZE, FALSE, diag::HangWatchThreadId()));
    ASSERT_TRUE(watch);

    ui.StallAndDestroy(1500, 800);
    EXPECT_EQ(WaitForSingleObject(watch.Get(), 20000), WAIT_OBJECT_0) << "the watch did not end with its window";
    EXPECT_FALSE(IsWindow(ui.Window()));
    const std::string bytes = ReadLog(path);
    const ParsedLog log = ParseLog(bytes);
    EXPECT_TRUE(log.errors.empty()) << Describe(log);
    ASSERT_GE(log.samples.size(), 1u) << bytes.substr(0, 2000);
    for (const Sample& sample : log.samples) EXPECT_EQ(sample.stall, 1);
    EXPECT_TRUE(log.ends.empty()) << "a stall still open when the watch ends has no end line";
    EXPECT_FALSE(diag::StopHangWatch());
    EXPECT_EQ(diag::HangWatchThreadId(), 0u);
}

// Runs on every new thread of this program before its own code; when armed, it calls
// StopHangWatch on the watch thread, which has no other place that runs test code.
std::atomic<bool> g_stopOnWatchThread{false};
std::atomic<int> g_stopOnWatchThreadResult{-1};

void NTAPI StopOnWatchThread(PVOID, DWORD reason, PVOID) {
    if (reason != DLL_THREAD_ATTACH || !g_stopOnWatchThread) return;
    if (GetCurrentThreadId() != diag::HangWatchThreadId()) return;
    g_stopOnWatchThread = false;
    g_stopOnWatchThreadResult = diag::StopHangWatch().value();
}

__attribute__((section(".CRT$XLF"), used)) PIMAGE_TLS_CALLBACK g_stopOnWatchThreadCallback = StopOnWatchThread;

TEST(HangWatch, StopOnTheWatchThreadIsRefused) {
    WatchGuard guard;
    TempDir dir;
    const std::wstring path = dir.Child(L"quorl_hang.log");
    UiThread ui(L"hang test ui");
    g_stopOnWatchThreadResult = -1;
    g_stopOnWatchThread = true;
    ASSERT_TRUE(diag::StartHangWatch(ui.Window(), path));
    ASSERT_TRUE(WaitUntil([] { return g_stopOnWatchThreadResult != -1; }, 10000));
    g_stopOnWatchThread = false;
    EXPECT_EQ(g_stopOnWatchThreadResult.load(), static_cast<int>(std::errc::resource_deadlock_would_occur));
    // The refused call changed nothing: the watch keeps probing.
    const int probes = ui.Probes();
    EXPECT_TRUE(WaitUntil([&] { return ui.Probes() >= probes + 3; }, kWatchStartMs));
    EXPECT_NE(diag::HangWatchThreadId(), 0u);
    EXPECT_EQ(diag::StopHangWatch(), std::error_code());
    EXPECT_EQ(diag::HangWatchThreadId(), 0u);
}

}  // namespace
