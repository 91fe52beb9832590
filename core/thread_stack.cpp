#include "core/thread_stack.h"

#include <windows.h>
#include <dbghelp.h>

#include "common/unique_handle.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

namespace quorl::diag {

namespace {

using quorl::common::UniqueKernelHandle;

std::mutex& SymbolLock() {
    static std::mutex lock;
    return lock;
}

void AppendHex(std::wstring& text, uint64_t value, int minDigits) {
    wchar_t digits[16];
    int count = 0;
    do {
        digits[count++] = L"0123456789abcdef"[value & 0xF];
        value >>= 4;
    } while (value != 0);
    for (int i = count; i < minDigits; ++i) text += L'0';
    while (count > 0) text += digits[--count];
}

// The layout of ThreadBasicInformation, which the SDK headers of this tool chain do not declare.
struct ThreadBasicInformation {
    LONG exitStatus;
    PVOID tebBaseAddress;
    HANDLE uniqueProcess;
    HANDLE uniqueThread;
    ULONG_PTR affinityMask;
    LONG priority;
    LONG basePriority;
};

using NtQueryInformationThreadFn = LONG(NTAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);

NtQueryInformationThreadFn QueryInformationThread() {
    static const NtQueryInformationThreadFn fn = [] {
        HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        return ntdll ? reinterpret_cast<NtQueryInformationThreadFn>(
                           reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQueryInformationThread")))
                     : nullptr;
    }();
    return fn;
}

using GetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PWSTR*);

GetThreadDescriptionFn GetThreadDescriptionEntry() {
    // Systems before Windows 10 1607 lack the function, so it is looked up by name.
    static const GetThreadDescriptionFn fn = [] {
        HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
        return kernel32 ? reinterpret_cast<GetThreadDescriptionFn>(
                              reinterpret_cast<void*>(GetProcAddress(kernel32, "GetThreadDescription")))
                        : nullptr;
    }();
    return fn;
}

bool InStack(uint64_t address, uint64_t size, const StackBounds& stack) {
    return address >= stack.low && address < stack.high && size <= stack.high - address;
}

// What RtlVirtualUnwind will read for one function: the frame register the function establishes
// (0 for none) and how many bytes above its frame base the unwind touches at most.
struct UnwindReach {
    unsigned frameRegister = 0;
    unsigned frameOffset = 0;
    uint64_t extent = 0;
};

// Reads the function's unwind codes, following chained entries. False for data this walker does
// not know, in which case the walk stops rather than trust the unwinder with it.
bool MeasureUnwind(uint64_t imageBase, const RUNTIME_FUNCTION* entry, UnwindReach& reach) {
    constexpr unsigned kChainFlag = 0x4;
    constexpr DWORD kIndirectEntry = 0x1;
    uint64_t allocated = 0;
    uint64_t saved = 0;
    for (int depth = 0; depth < 32; ++depth) {
        if (entry->UnwindData & kIndirectEntry) {
            entry = reinterpret_cast<const RUNTIME_FUNCTION*>(imageBase + entry->UnwindData - kIndirectEntry);
            continue;
        }
        const auto* info = reinterpret_cast<const uint8_t*>(imageBase + entry->UnwindData);
        const unsigned version = info[0] & 0x7;
        const unsigned flags = info[0] >> 3;
        const unsigned count = info[2];
        if (version != 1 && version != 2) return false;
        if (reach.frameRegister == 0 && (info[3] & 0xF) != 0) {
            reach.frameRegister = info[3] & 0xF;
            reach.frameOffset = info[3] >> 4;
        }
        const auto* codes = reinterpret_cast<const uint16_t*>(info + 4);
        auto slot = [&](unsigned i) -> uint64_t { return i < count ? codes[i] : 0; };
        for (unsigned i = 0; i < count;) {
            const unsigned op = (codes[i] >> 8) & 0xF;
            const unsigned opInfo = codes[i] >> 12;
            switch (op) {
            case 0:  // push of a non-volatile register
                allocated += 8;
                i += 1;
                break;
            case 1:  // large allocation
                if (opInfo == 0) {
                    allocated += slot(i + 1) * 8;
                    i += 2;
                } else {
                    allocated += slot(i + 1) | (slot(i + 2) << 16);
                    i += 3;
                }
                break;
            case 2:  // small allocation
                allocated += opInfo * 8 + 8;
                i += 1;
                break;
            case 3:  // frame register set
                i += 1;
                break;
            case 4:  // register saved at a scaled offset
                saved = std::max(saved, slot(i + 1) * 8 + 8);
                i += 2;
                break;
            case 5:  // register saved at a full offset
                saved = std::max(saved, (slot(i + 1) | (slot(i + 2) << 16)) + 8);
                i += 3;
                break;
            case 6:  // epilogue description (version 2), no stack access of its own
                i += 2;
                break;
            case 8:  // XMM register saved at a scaled offset
                saved = std::max(saved, slot(i + 1) * 16 + 16);
                i += 2;
                break;
            case 9:  // XMM register saved at a full offset
                saved = std::max(saved, (slot(i + 1) | (slot(i + 2) << 16)) + 16);
                i += 3;
                break;
            case 10:  // machine frame pushed by the processor, with or without an error code
                allocated += opInfo ? 48 : 40;
                i += 1;
                break;
            default:
                return false;
            }
        }
        if (!(flags & kChainFlag)) {
            // The return address sits just above everything the prologue pushed and allocated.
            reach.extent = std::max(allocated + 8, saved);
            return true;
        }
        entry = reinterpret_cast<const RUNTIME_FUNCTION*>(codes + ((count + 1) & ~1u));
    }
    return false;
}

// The integer registers in the numbering that unwind information uses.
constexpr DWORD64 CONTEXT::*kIntegerRegisters[16] = {
    &CONTEXT::Rax, &CONTEXT::Rcx, &CONTEXT::Rdx, &CONTEXT::Rbx, &CONTEXT::Rsp, &CONTEXT::Rbp,
    &CONTEXT::Rsi, &CONTEXT::Rdi, &CONTEXT::R8,  &CONTEXT::R9,  &CONTEXT::R10, &CONTEXT::R11,
    &CONTEXT::R12, &CONTEXT::R13, &CONTEXT::R14, &CONTEXT::R15};
constexpr unsigned kStackPointerRegister = 4;

uint64_t IntegerRegister(const CONTEXT& context, unsigned number) {
    return number < 16 ? context.*kIntegerRegisters[number] : 0;
}

// The register itself; numbers are four bits wide in unwind information.
DWORD64& IntegerRegisterAt(CONTEXT& context, unsigned number) { return context.*kIntegerRegisters[number & 0xF]; }

// True when unwinding this frame reads only inside the stack: from the stack pointer, and, once the
// prologue has set it up, from the frame register's base as well.
bool UnwindStaysInStack(const CONTEXT& context, uint64_t imageBase, const RUNTIME_FUNCTION* entry,
                        const UnwindReach& reach, const StackBounds& stack) {
    if (!InStack(context.Rsp, reach.extent, stack)) return false;
    if (reach.frameRegister == 0) return true;
    const auto* info = reinterpret_cast<const uint8_t*>(imageBase + entry->UnwindData);
    const uint64_t offset = context.Rip - imageBase;
    const bool inPrologue = (entry->UnwindData & 0x1) == 0 && offset >= entry->BeginAddress &&
                            offset - entry->BeginAddress < info[1];
    if (inPrologue) return true;  // The unwinder then works from the stack pointer alone.
    const uint64_t frameBase = IntegerRegister(context, reach.frameRegister) - reach.frameOffset * 16ull;
    return frameBase % 8 == 0 && InStack(frameBase, reach.extent, stack);
}

// Where a walk reads the stack: the thread's stack addresses [low, high) are found at address + shift
// in this process's memory (modulo 2^64); the shift is 0 when the live stack is read.
struct StackView {
    uint64_t low = 0;
    uint64_t high = 0;
    uint64_t shift = 0;
};

bool Contains(const StackView& view, uint64_t address) { return address >= view.low && address <= view.high; }

// The walk keeps the context in the thread's own addresses. Each unwind runs on a copy of it whose
// stack pointer, and frame register when it points into the stack, are moved into the memory that is
// read; afterwards they are moved back. Registers the unwind restores from the stack hold the
// thread's own values already.
size_t WalkStack(const CONTEXT& start, const StackView& view, uint64_t* frames, size_t maxFrames) {
    CONTEXT context = start;
    const bool haveStack = view.low != 0 && view.low < view.high;
    const StackBounds thread{view.low, view.high};
    const StackBounds read{view.low + view.shift, view.high + view.shift};
    size_t count = 0;
    while (count < maxFrames && context.Rip != 0) {
        frames[count++] = context.Rip;
        if (!haveStack) break;
        const uint64_t sp = context.Rsp;
        if (sp % 8 != 0 || !InStack(sp, 8, thread)) break;
        DWORD64 imageBase = 0;
        PRUNTIME_FUNCTION entry = RtlLookupFunctionEntry(context.Rip, &imageBase, nullptr);
        if (entry) {
            UnwindReach reach;
            if (!MeasureUnwind(imageBase, entry, reach)) break;
            CONTEXT moved = context;
            moved.Rsp = sp + view.shift;
            const unsigned frameRegister = reach.frameRegister;
            const bool moveFrame = frameRegister != 0 && frameRegister != kStackPointerRegister &&
                                   Contains(view, IntegerRegister(context, frameRegister));
            if (moveFrame) IntegerRegisterAt(moved, frameRegister) += view.shift;
            const uint64_t movedFrame = IntegerRegister(moved, frameRegister);
            if (!UnwindStaysInStack(moved, imageBase, entry, reach, read)) break;
            PVOID handlerData = nullptr;
            DWORD64 establisher = 0;
            RtlVirtualUnwind(UNW_FLAG_NHANDLER, imageBase, moved.Rip, entry, &moved, &handlerData, &establisher,
                             nullptr);
            // A stack pointer computed from the moved registers lies in the memory read; one that a
            // machine frame restored from the stack is the thread's already.
            if (moved.Rsp >= read.low && moved.Rsp <= read.high) moved.Rsp -= view.shift;
            if (moveFrame && IntegerRegister(moved, frameRegister) == movedFrame) {
                IntegerRegisterAt(moved, frameRegister) = IntegerRegister(context, frameRegister);
            }
            context = moved;
        } else {
            // A leaf function keeps its return address on top of the stack.
            context.Rip = *reinterpret_cast<const uint64_t*>(sp + view.shift);
            context.Rsp = sp + 8;
        }
        if (context.Rsp <= sp) break;  // A frame that does not move up the stack would loop.
    }
    return count;
}

// Resumes a suspended thread when it goes out of scope.
class SuspendedThread {
public:
    explicit SuspendedThread(HANDLE thread) : thread_(thread), suspended_(SuspendThread(thread) != DWORD(-1)) {}
    ~SuspendedThread() {
        if (suspended_) ResumeThread(thread_);
    }
    SuspendedThread(const SuspendedThread&) = delete;
    SuspendedThread& operator=(const SuspendedThread&) = delete;
    bool IsSuspended() const { return suspended_; }

private:
    HANDLE thread_;
    bool suspended_;
};

std::wstring ModuleFileName(HMODULE module) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        if (path.size() >= 32768) return {};
        path.resize(path.size() * 2);
    }
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool ReadThreadStackBounds(HANDLE thread, StackBounds& out) {
    out = {};
    auto query = QueryInformationThread();
    if (!query) return false;
    ThreadBasicInformation basic{};
    constexpr ULONG kThreadBasicInformation = 0;
    if (query(thread, kThreadBasicInformation, &basic, sizeof(basic), nullptr) < 0 || !basic.tebBaseAddress) {
        return false;
    }
    // The thread information block opens the thread environment block; the thread is alive while
    // its handle is held, so the block stays mapped.
    const auto* tib = static_cast<const NT_TIB*>(basic.tebBaseAddress);
    const auto low = reinterpret_cast<uint64_t>(tib->StackLimit);
    const auto high = reinterpret_cast<uint64_t>(tib->StackBase);
    if (low == 0 || low >= high || low % 8 != 0 || high % 8 != 0) return false;
    out.low = low;
    out.high = high;
    return true;
}

size_t WalkThreadStack(const CONTEXT& start, const StackBounds& stack, uint64_t* frames, size_t maxFrames) {
    return WalkStack(start, StackView{stack.low, stack.high, 0}, frames, maxFrames);
}

StackCopy::StackCopy() : bytes(std::make_unique<uint8_t[]>(kCapacity)) {}

bool CopyThreadStack(uint32_t threadId, StackCopy& copy) {
    copy.origin = 0;
    copy.size = 0;
    // Suspending the calling thread would never return.
    if (threadId == 0 || threadId == GetCurrentThreadId() || !copy.bytes) return false;
    UniqueKernelHandle thread(
        OpenThread(THREAD_QUERY_INFORMATION | THREAD_GET_CONTEXT | THREAD_SUSPEND_RESUME, FALSE, threadId));
    if (!thread) return false;
    // Resolved before the suspension: the look-up may take the loader lock.
    QueryInformationThread();
    // Only system calls and a plain copy run while the thread is suspended; the walk, with its
    // function-table look-ups, comes after the thread runs again.
    SuspendedThread suspended(thread.Get());
    if (!suspended.IsSuspended()) return false;
    std::memset(&copy.context, 0, sizeof(copy.context));
    copy.context.ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER | CONTEXT_FLOATING_POINT;
    // GetThreadContext also waits until the suspension has taken effect.
    if (!GetThreadContext(thread.Get(), &copy.context)) return false;
    StackBounds stack;
    const uint64_t sp = copy.context.Rsp;
    if (ReadThreadStackBounds(thread.Get(), stack) && sp % 8 == 0 && sp >= stack.low && sp < stack.high) {
        const uint64_t size = std::min<uint64_t>(stack.high - sp, StackCopy::kCapacity);
        std::memcpy(copy.bytes.get(), reinterpret_cast<const void*>(sp), static_cast<size_t>(size));
        copy.origin = sp;
        copy.size = size;
    }
    return true;
}

size_t WalkStackCopy(const StackCopy& copy, uint64_t* frames, size_t maxFrames) {
    StackView view;
    if (copy.size != 0 && copy.bytes) {
        view.low = copy.origin;
        view.high = copy.origin + copy.size;
        view.shift = reinterpret_cast<uint64_t>(copy.bytes.get()) - copy.origin;
    }
    return WalkStack(copy.context, view, frames, maxFrames);
}

bool CaptureThreadStack(uint32_t threadId, ThreadStackRecord& out, StackCopy& scratch) {
    out.threadId = threadId;
    out.frameCount = 0;
    if (!CopyThreadStack(threadId, scratch)) return false;
    out.frameCount = WalkStackCopy(scratch, out.frames, kMaxStackFrames);
    return out.frameCount > 0;
}

bool CaptureThreadStack(uint32_t threadId, ThreadStackRecord& out) {
    out.threadId = threadId;
    out.frameCount = 0;
    if (threadId == 0 || threadId == GetCurrentThreadId()) return false;
    auto scratch = std::make_unique<StackCopy>();
    return CaptureThreadStack(threadId, out, *scratch);
}

std::wstring SymbolizeAddress(uint64_t address) {
    std::wstring text;
    HMODULE module = nullptr;
    // Address 0 would ask for the executable itself instead of the module holding the address.
    if (address != 0 &&
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(address), &module) &&
        module) {
        const std::wstring name = ModuleFileName(module);
        if (!name.empty()) {
            text = name;
            text += L"+0x";
            AppendHex(text, address - reinterpret_cast<uint64_t>(module), 1);
            // The program's own functions are named by its map of offsets; other modules get the
            // symbol handler's nearest symbol.
            if (module != GetModuleHandleW(nullptr)) {
                constexpr ULONG kMaxName = 512;
                alignas(SYMBOL_INFOW) unsigned char buffer[sizeof(SYMBOL_INFOW) + kMaxName * sizeof(wchar_t)] = {};
                auto* symbol = reinterpret_cast<SYMBOL_INFOW*>(buffer);
                symbol->SizeOfStruct = sizeof(SYMBOL_INFOW);
                symbol->MaxNameLen = kMaxName;
                DWORD64 displacement = 0;
                std::lock_guard<std::mutex> lock(SymbolLock());
                if (SymFromAddrW(GetCurrentProcess(), address, &displacement, symbol) && symbol->Name[0] != L'\0') {
                    text += L"  ";
                    text.append(symbol->Name, std::min<size_t>(symbol->NameLen, kMaxName));
                    text += L"+0x";
                    AppendHex(text, displacement, 1);
                }
            }
            return text;
        }
    }
    text = L"0x";
    AppendHex(text, address, 16);
    return text;
}

std::wstring ThreadDescription(uint32_t threadId) {
    auto getDescription = GetThreadDescriptionEntry();
    if (!getDescription) return {};
    UniqueKernelHandle thread(OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, threadId));
    if (!thread) return {};
    PWSTR raw = nullptr;
    if (FAILED(getDescription(thread.Get(), &raw)) || !raw) return {};
    std::unique_ptr<wchar_t, decltype(&LocalFree)> description(raw, &LocalFree);
    return description.get();
}

std::wstring ThreadStackText(uint32_t threadId) {
    if (threadId == GetCurrentThreadId()) return {};
    auto record = std::make_unique<ThreadStackRecord>();
    if (!CaptureThreadStack(threadId, *record)) return {};
    std::wstring text;
    for (uint64_t i = 0; i < record->frameCount; ++i) {
        text += SymbolizeAddress(record->frames[i]);
        text += L'\n';
    }
    return text;
}

bool StartSymbolHandler() {
    std::lock_guard<std::mutex> lock(SymbolLock());
    SymSetOptions(SYMOPT_UNDNAME | SYMOPT_DEFERRED_LOADS | SYMOPT_FAIL_CRITICAL_ERRORS | SYMOPT_NO_PROMPTS);
    return SymInitializeW(GetCurrentProcess(), nullptr, TRUE) != FALSE;
}

void RefreshSymbolModules() {
    std::lock_guard<std::mutex> lock(SymbolLock());
    SymRefreshModuleList(GetCurrentProcess());
}

void StopSymbolHandler() {
    std::lock_guard<std::mutex> lock(SymbolLock());
    SymCleanup(GetCurrentProcess());
}

}  // namespace quorl::diag
