#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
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
// frame would read outside them. Without usable bounds only the first frame is recorded.
size_t WalkThreadStack(const CONTEXT& context, const StackBounds& stack, uint64_t* frames, size_t maxFrames);

// Suspends another thread of this process, reads its full context, walks its stack and resumes it.
// True when at least one frame was found; the calling thread itself is never captured.
bool CaptureThreadStack(uint32_t threadId, ThreadStackRecord& out);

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
