#include "core/thread_stack.h"

#include <windows.h>
#include <dbghelp.h>

#include "common/unique_handle.h"

#include <algorithm>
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
uint64_t IntegerRegister(const CONTEXT& context, unsigned number) {
    static constexpr DWORD64 CONTEXT::*kRegisters[16] = {
        &CONTEXT::Rax, &CONTEXT::Rcx, &CONTEXT::Rdx, &CONTEXT::Rbx, &CONTEXT::Rsp, &CONTEXT::Rbp,
        &CONTEXT::Rsi, &CONTEXT::Rdi, &CONTEXT::R8,  &CONTEXT::R9,  &CONTEXT::R10, &CONTEXT::R11,
        &CONTEXT::R12, &CONTEXT::R13, &CONTEXT::R14, &CONTEXT::R15};
    return number < 16 ? context.*kRegisters[number] : 0;
}

// True when unwinding this frame reads only inside the stack: from the stack pointer, and, once the
// prologue has set it up, from the frame register's base as well.
bool UnwindStaysInStack(const CONTEXT& context, uint64_t imageBase, const RUNTIME_FUNCTION* entry,
                        const StackBounds& stack) {
    UnwindReach reach;
    if (!MeasureUnwind(imageBase, entry, reach)) return false;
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
    // This runs while another thread is suspended, which may hold the heap lock: nothing here may
    // allocate.
    CONTEXT context = start;
    const bool haveStack = stack.low != 0 && stack.low < stack.high;
    size_t count = 0;
    while (count < maxFrames && context.Rip != 0) {
        frames[count++] = context.Rip;
        if (!haveStack) break;
        const uint64_t sp = context.Rsp;
        if (sp % 8 != 0 || !InStack(sp, 8, stack)) break;
        DWORD64 imageBase = 0;
        PRUNTIME_FUNCTION entry = RtlLookupFunctionEntry(context.Rip, &imageBase, nullptr);
        if (entry) {
            if (!UnwindStaysInStack(context, imageBase, entry, stack)) break;
            PVOID handlerData = nullptr;
            DWORD64 establisher = 0;
            RtlVirtualUnwind(UNW_FLAG_NHANDLER, imageBase, context.Rip, entry, &context, &handlerData, &establisher,
                             nullptr);
        } else {
            // A leaf function keeps its return address on top of the stack.
            context.Rip = *reinterpret_cast<const uint64_t*>(sp);
            context.Rsp = sp + 8;
        }
        if (context.Rsp <= sp) break;  // A frame that does not move up the stack would loop.
    }
    return count;
}

bool CaptureThreadStack(uint32_t threadId, ThreadStackRecord& out) {
    out.threadId = threadId;
    out.frameCount = 0;
    // Suspending the calling thread would never return.
    if (threadId == 0 || threadId == GetCurrentThreadId()) return false;
    UniqueKernelHandle thread(
        OpenThread(THREAD_QUERY_INFORMATION | THREAD_GET_CONTEXT | THREAD_SUSPEND_RESUME, FALSE, threadId));
    if (!thread) return false;
    // Resolved before the suspension: the look-up may take the loader lock, which the suspended
    // thread could hold.
    QueryInformationThread();
    SuspendedThread suspended(thread.Get());
    if (!suspended.IsSuspended()) return false;
    CONTEXT context{};
    context.ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER | CONTEXT_FLOATING_POINT;
    // GetThreadContext also waits until the suspension has taken effect.
    if (!GetThreadContext(thread.Get(), &context)) return false;
    StackBounds stack;
    ReadThreadStackBounds(thread.Get(), stack);
    out.frameCount = WalkThreadStack(context, stack, out.frames, kMaxStackFrames);
    return out.frameCount > 0;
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
