#pragma once

// The small routines the copy and move engine rests on: making sure a destination folder exists,
// copying a link as a link, the SHA-256 proof of a copy, the system text of an error and the
// display form of a long path. None keeps state; they run on the worker thread.

#include <windows.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "ops/transfer_entry.h"

namespace quorl::ops {

// Whether the path is a whole volume: "C:", "C:\", "\\?\C:", a server or a share
// ("\\server\share", "\\?\UNC\server\share"), and not a folder inside one.
bool IsVolumeRoot(const std::wstring& path);

// Makes the folder and its missing parents; true when it exists as a folder now. An empty path and
// a volume root are taken as there. On failure `message` gets "Could not create the destination
// folder: <path> | <reason>".
bool EnsureFolder(const std::wstring& path, std::wstring& message);

// Makes a link at the entry's target with the source link's reparse data, times and attributes;
// never over an existing target. On failure `message` gets the reason and the path concerned.
bool CopyReparsePoint(const TransferEntry& entry, std::wstring& message);

// Hashes the whole file in 1 MiB reads, calling `pauseHook` before each (it may block while the
// operation is paused). False when the file could not be read (with `message` set when it was
// empty) or when the cancel flag came up (message left alone).
bool VerifyCopySha256(const std::wstring& path, const std::atomic<bool>* cancel, const std::function<void()>& pauseHook,
                      std::array<uint8_t, 32>& digest, std::wstring& message);

// The system's text of an error code without its line end; empty when the system has none.
std::wstring SystemMessageText(uint32_t code);
// The same, "File operation failed" when the system has none.
std::wstring SystemErrorText(int32_t code);

// The text of a path as the user sees it: "\\?\UNC\" becomes "\\", "\\?\" is dropped.
std::wstring DisplayPath(const std::wstring& path);

}  // namespace quorl::ops
