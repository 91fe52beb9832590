#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace quorl::diag {

inline constexpr size_t kMaxStackFrames = 48;

// The call stack of one thread as return addresses, innermost first.
struct ThreadStackRecord {
    uint32_t threadId = 0;
    uint64_t frameCount = 0;
    uint64_t frames[kMaxStackFrames] = {};
};

// The committed part of a thread's stack, [low, high): the stack limit and the stack base of its
// thread information block. Every stack read of a walk stays inside it.
struct StackBounds {
    uint64_t low = 0;
    uint64_t high = 0;
};

// Reads the stack bounds of a thread of this process from its thread environment block; the handle
// needs THREAD_QUERY_INFORMATION. The thread should be suspended (or be the calling thread), since
// the limit moves down as the stack grows.
bool ReadThreadStackBounds(HANDLE thread, StackBounds& out);

// Walks a stack from a captured context and stores up to maxFrames instruction pointers, the
// context's own first. The walk ends early, without reading outside the bounds, when a frame's stack
// pointer is misaligned, lies outside the bounds or fails to move up the stack, or when unwinding a
// frame would read outside them. Without usable bounds only the first frame is recorded. The stack
// is read where it lies, so it must not change during the walk: use it for the calling thread's own
// stack or for memory that nothing else writes.
size_t WalkThreadStack(const CONTEXT& context, const StackBounds& stack, uint64_t* frames, size_t maxFrames);

// The registers of a thread and a copy of its stack from the stack pointer up, taken while the thread
// was suspended, so that the walk can run after the thread has been resumed.
struct StackCopy {
    // Deep enough for the frames a sample keeps, small enough to copy in a moment.
    static constexpr size_t kCapacity = 256 * 1024;

    // Allocates the buffer: a thread that is suspended may hold the heap lock, so nothing may be
    // allocated between its suspension and its resumption.
    StackCopy();

    CONTEXT context{};
    uint64_t origin = 0;  // the thread's stack pointer: the address in the thread of bytes[0]
    uint64_t size = 0;    // bytes copied; 0 when the stack could not be located
    std::unique_ptr<uint8_t[]> bytes;
};

// Suspends another thread of this process, reads its full context, copies its stack from the stack
// pointer towards the stack's base (at most StackCopy::kCapacity bytes) and resumes it. Nothing runs
// while the thread is suspended that could take a lock the thread might hold (the loader lock, the
// heap lock, the function table lock): no allocation, no function-table look-up, no symbol handler.
// False when the thread cannot be opened, suspended or its context read; the calling thread itself
// is never captured. A copy with size 0 still holds the context.
bool CopyThreadStack(uint32_t threadId, StackCopy& copy);

// Walks a copied stack as WalkThreadStack walks a live one: the reads of the unwinder are served from
// the copy, and the frames are the thread's own addresses. The walk ends where the copy ends.
size_t WalkStackCopy(const StackCopy& copy, uint64_t* frames, size_t maxFrames);

// Copies another thread's stack (CopyThreadStack) and walks the copy after the thread has been
// resumed. True when at least one frame was found; the calling thread itself is never captured. The
// second form reuses the caller's copy buffer.
bool CaptureThreadStack(uint32_t threadId, ThreadStackRecord& out);
bool CaptureThreadStack(uint32_t threadId, ThreadStackRecord& out, StackCopy& scratch);

// "module.dll+0x1a2b", with "  symbol+0x10" appended for modules other than the program's own
// executable when the symbol handler knows one; "0x%016llx" for an address outside every module.
std::wstring SymbolizeAddress(uint64_t address);

// The thread's description, or an empty text when the system lacks GetThreadDescription, the thread
// cannot be opened or it has none.
std::wstring ThreadDescription(uint32_t threadId);

// The stack of another thread as address texts, each ended by "\n"; empty for the calling thread or
// when the capture fails.
std::wstring ThreadStackText(uint32_t threadId);

// The process's symbol handler (DbgHelp is single-threaded; these and SymbolizeAddress serialise
// on one lock). StartSymbolHandler initialises it for all loaded modules and returns whether this
// call did so; only then may StopSymbolHandler release it.
bool StartSymbolHandler();
void RefreshSymbolModules();
void StopSymbolHandler();

}  // namespace quorl::diag
