#pragma once

// The file copy under the engine: the system's CopyFile2 when the system has it, and otherwise a
// copy of our own that keeps CopyFile2's contract as far as the engine relies on it, so that the
// engine above runs the same way on both.
//
// CopyFile2 is bound at run time and never imported: a system without it would refuse to load
// the program at all.

#include <windows.h>

namespace quorl::ops {

// What CopyFile2 answers for a copy that was paused (ERROR_REQUEST_PAUSED, 3050) and for one that
// was cancelled or stopped (ERROR_REQUEST_ABORTED).
inline constexpr HRESULT kCopyPausedResult = static_cast<HRESULT>(0x80070BEAu);
inline constexpr HRESULT kCopyAbortedResult = static_cast<HRESULT>(0x800704D3u);
// What a fresh copy answers when something is at the target already (ERROR_FILE_EXISTS).
inline constexpr HRESULT kCopyTargetExistsResult = static_cast<HRESULT>(0x80070050u);

// CopyFile2's signature.
using CopyFile2Function = HRESULT(WINAPI*)(PCWSTR source, PCWSTR target, COPYFILE2_EXTENDED_PARAMETERS* parameters);

// The system's CopyFile2, or null when no loaded system library exports it.
CopyFile2Function SystemCopyFile2();

// Copies `source` to `target` the way CopyFile2 does: with the system's call when it is bound and
// the variable QUORL_TEST_COPY_FALLBACK is not "1", and with CopyFileFallback when it is missing or
// answers E_NOTIMPL.
HRESULT CopyFileWithProgress(PCWSTR source, PCWSTR target, COPYFILE2_EXTENDED_PARAMETERS* parameters);

// The copy of our own, to CopyFile2's contract:
// - a fresh copy creates the target as a new file and answers 0x80070050 when something is there
//   already, which it never truncates; COPY_FILE_RESUME_FROM_PAUSE opens the target a pause left
//   and goes on at the offset that pause stored;
// - data moves in 1 MiB chunks, with a COPYFILE2_CALLBACK_CHUNK_FINISHED message after each;
// - COPYFILE2_PROGRESS_CANCEL ends with 0x800704D3 and deletes the target only when this call made
//   it; COPYFILE2_PROGRESS_PAUSE flushes and keeps the target and ends with 0x80070BEA;
// - a finished copy is flushed and takes the source's times and attributes.
// Links are followed (the source is opened for its data). QUORL_TEST_COPY_CHUNK_DELAY_MS holds a
// delay in milliseconds after each chunk, so that tests can pause and cancel part-way.
HRESULT CopyFileFallback(PCWSTR source, PCWSTR target, COPYFILE2_EXTENDED_PARAMETERS* parameters);

}  // namespace quorl::ops
