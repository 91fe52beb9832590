#pragma once

// The files that the test switches write: the shot's picture and its timing file. Their paths come
// from the command line, so a path is checked before anything is written, and the write itself goes
// through a handle that the program opened and checked, so that nothing can swap a link into the
// path between the check and the write.

#include <windows.h>

#include <cstddef>
#include <functional>
#include <string>

namespace quorl {

// What checking an output path found.
struct OutputPathCheck {
    // The full path that was checked; a relative path is resolved against the current folder.
    std::wstring path;
    // Why the path may not be written, as a phrase that completes "... was refused: "; empty when
    // it may be written.
    std::wstring refusal;
    bool Accepted() const { return refusal.empty(); }
};

// The attributes of a folder on the way to the file, read from `handle`, which was opened on the
// folder itself (a link is not followed); INVALID_FILE_ATTRIBUTES when they cannot be read. Tests
// replace it to present links that the file system under test cannot make.
using FolderAttributesQuery = std::function<DWORD(const std::wstring& folder, HANDLE handle)>;
// GetFileInformationByHandle's attributes.
DWORD FolderAttributesOf(const std::wstring& folder, HANDLE handle);

// Whether a test switch may create or overwrite the file. A relative path is first resolved with
// GetFullPathNameW. The full path must be a plain drive path ("C:\...") or a UNC file path
// ("\\server\share\..."), not a device ("\\.\", "\\?\", CON, NUL, COM1 ...), a stream or a folder;
// every folder on the way below the root must exist and none may be a reparse point; an existing
// file must be a plain disk file that is not a reparse point.
OutputPathCheck CheckOutputPath(const std::wstring& path);
OutputPathCheck CheckOutputPathWith(const std::wstring& path, const FolderAttributesQuery& folder_attributes);
// CheckOutputPath(path).Accepted().
bool IsSafeOutputPath(const std::wstring& path);

// Makes `size` bytes the whole content of the file at `full_path` (a path CheckOutputPath accepted).
// Every folder on the way stays open while the file is written, so that none can be renamed or
// replaced by a link meanwhile; the file itself is opened without following a link, and only when
// the opened handle is a plain disk file and no folder has become a reparse point is its old
// content replaced. A file created for a write that is then refused is removed again. Empty on
// success, else why nothing was written.
std::wstring WriteOutputFile(const std::wstring& full_path, const void* bytes, size_t size);
std::wstring WriteOutputFileWith(const std::wstring& full_path, const void* bytes, size_t size,
                                 const FolderAttributesQuery& folder_attributes);

// Writes "Quorl: <text>" and a line feed, as UTF-8, to the process's standard error when it has
// one. The program has no console, so this is how a test run that was started with its standard
// error redirected learns why a switch failed; otherwise the text goes nowhere.
void ReportToStandardError(const std::wstring& text);

}  // namespace quorl
