/*
 * Copies one file while reporting progress, through the system's CopyFile2 where it can be had and
 * through a read and write loop otherwise. CopyFileWithProgress picks the route on each call. The
 * loop calls the caller's progress routine after a chunk and obeys its answer; a pause or stop
 * leaves the partial target and records the offset reached in one process-wide map. A later resume
 * takes that offset out again, so it has to name the target with the same text, in the same
 * process, or it starts over at 0.
 */
#include "ops/platform/copy_file.h"

#include <cstdint>
#include <cwchar>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/unique_handle.h"

namespace quorl::ops {

namespace {

constexpr DWORD kFallbackChunkBytes = 1024 * 1024;

// The offsets at which paused fallback copies stopped, by target path as given. Kept for the life
// of the process, as CopyFile2 keeps its restart data with the target.
class PausedOffsets {
public:
    void Store(const std::wstring& target, uint64_t offset) {
        std::lock_guard lock(mutex_);
        offsets_[target] = offset;
    }
    // The stored offset, which is forgotten; 0 when none was stored.
    uint64_t Take(const std::wstring& target) {
        std::lock_guard lock(mutex_);
        const auto found = offsets_.find(target);
        if (found == offsets_.end()) return 0;
        const uint64_t offset = found->second;
        // Erased so that an offset serves one resume only: a second resume without a new pause in
        // between gets 0 and rewrites the target from the start.
        offsets_.erase(found);
        return offset;
    }

private:
    std::mutex mutex_;
    std::unordered_map<std::wstring, uint64_t> offsets_;
};

PausedOffsets& Paused() {
    static PausedOffsets offsets;
    return offsets;
}

std::wstring ReadVariable(const wchar_t* name) {
    wchar_t buffer[64];
    const DWORD length = GetEnvironmentVariableW(name, buffer, static_cast<DWORD>(std::size(buffer)));
    // On success the length leaves out the terminator; for a buffer that is too small it is the
    // size needed, terminator included. A 63-character value fits, a 64-character one answers 65,
    // and unset, empty and too long all read as empty.
    if (length == 0 || length >= std::size(buffer)) return {};
    return std::wstring(buffer, length);
}

bool FallbackForced() { return ReadVariable(L"QUORL_TEST_COPY_FALLBACK") == L"1"; }

DWORD ChunkDelayMilliseconds() {
    const std::wstring text = ReadVariable(L"QUORL_TEST_COPY_CHUNK_DELAY_MS");
    if (text.empty()) return 0;
    // Text that does not start with a number converts to 0, which means no delay.
    return static_cast<DWORD>(std::wcstoul(text.c_str(), nullptr, 10));
}

// Has to run before another call can overwrite the thread's last error. A last error of 0 would
// turn into S_OK, so it is replaced to keep a failure a failure.
HRESULT LastErrorResult() {
    const DWORD error = GetLastError();
    return HRESULT_FROM_WIN32(error != 0 ? error : ERROR_GEN_FAILURE);
}

ULARGE_INTEGER Large(uint64_t value) {
    ULARGE_INTEGER large;
    large.QuadPart = value;
    return large;
}

}  // namespace

CopyFile2Function SystemCopyFile2() {
    // Looked up once per process, and a null answer is kept as well. GetModuleHandleW finds only
    // modules that are already loaded and takes no reference, so there is nothing to release.
    static const CopyFile2Function bound = [] {
        for (const wchar_t* module : {L"kernel32.dll", L"kernelbase.dll"}) {
            const HMODULE loaded = GetModuleHandleW(module);
            if (loaded == nullptr) continue;
            if (FARPROC found = GetProcAddress(loaded, "CopyFile2")) {
                return reinterpret_cast<CopyFile2Function>(reinterpret_cast<void*>(found));
            }
        }
        return CopyFile2Function{nullptr};
    }();
    return bound;
}

HRESULT CopyFileWithProgress(PCWSTR source, PCWSTR target, COPYFILE2_EXTENDED_PARAMETERS* parameters) {
    const CopyFile2Function system = FallbackForced() ? nullptr : SystemCopyFile2();
    if (system != nullptr) {
        const HRESULT result = system(source, target, parameters);
        // Every other result is final, including failures, pauses and cancels; falling back on
        // those would copy again after the system had already acted on the target.
        if (result != E_NOTIMPL) return result;
    }
    return CopyFileFallback(source, target, parameters);
}

HRESULT CopyFileFallback(PCWSTR source, PCWSTR target, COPYFILE2_EXTENDED_PARAMETERS* parameters) {
    if (source == nullptr || target == nullptr) return E_INVALIDARG;
    const DWORD flags = parameters != nullptr ? parameters->dwCopyFlags : 0;
    PCOPYFILE2_PROGRESS_ROUTINE routine = parameters != nullptr ? parameters->pProgressRoutine : nullptr;
    void* context = parameters != nullptr ? parameters->pvCallbackContext : nullptr;
    const bool resume = (flags & COPY_FILE_RESUME_FROM_PAUSE) != 0;

    // Without FILE_SHARE_WRITE nobody can open the source for writing during the copy, so the size
    // read below stays valid; a source already open for writing fails here.
    common::UniqueFile in(CreateFileW(source, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!in) return LastErrorResult();
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(in.Get(), &info)) return LastErrorResult();
    const uint64_t total = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;

    uint64_t offset = 0;
    bool created = false;
    common::UniqueFile out;
    if (resume) {
        out.Reset(CreateFileW(target, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!out) return LastErrorResult();
        // Taken only after the target is open, so a resume that fails to open it leaves the offset
        // stored for another try.
        offset = Paused().Take(target);
        LARGE_INTEGER size{};
        // What lies past the stored offset was never reported as copied; it is written again.
        if (!GetFileSizeEx(out.Get(), &size) || static_cast<uint64_t>(size.QuadPart) < offset || offset > total) {
            // The offset does not fit the files, for example 3 MiB stored but only 2 MiB in the
            // target, so the copy starts over inside the existing file.
            offset = 0;
        }
    } else {
        // Never over something that is there: the caller owns that decision.
        out.Reset(CreateFileW(target, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!out) return LastErrorResult();
        created = true;
    }

    const std::wstring targetText(target);
    // Closes the target and deletes it when this call made it.
    auto abandon = [&](HRESULT result) {
        // The target is open with no sharing, so it must be closed before it can be deleted. The
        // result was worked out before this call, so the last errors of the close and the delete
        // cannot replace it.
        out.Reset();
        if (created) DeleteFileW(target);
        return result;
    };

    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(offset);
    // Both files start at the same offset, and the target is cut there: with 3 MiB stored and 5
    // MiB in the file, the last 2 MiB go before writing resumes.
    if (!SetFilePointerEx(in.Get(), position, nullptr, FILE_BEGIN) ||
        !SetFilePointerEx(out.Get(), position, nullptr, FILE_BEGIN) || !SetEndOfFile(out.Get())) {
        return abandon(LastErrorResult());
    }

    const DWORD delay = ChunkDelayMilliseconds();
    std::vector<uint8_t> buffer(kFallbackChunkBytes);
    bool quiet = routine == nullptr;
    // Numbering goes on across a pause: a resume at 3 MiB starts with chunk 3, a fresh copy with
    // chunk 0.
    uint64_t chunkNumber = offset / kFallbackChunkBytes;
    // An empty source skips the loop, so it sends no message and goes straight to the finishing
    // steps.
    while (offset < total) {
        DWORD read = 0;
        if (!ReadFile(in.Get(), buffer.data(), kFallbackChunkBytes, &read, nullptr)) return abandon(LastErrorResult());
        if (read == 0) break;
        DWORD written = 0;
        if (!WriteFile(out.Get(), buffer.data(), read, &written, nullptr) || written != read) {
            return abandon(LastErrorResult());
        }
        offset += read;
        if (delay != 0) Sleep(delay);
        // Once quiet, the routine is not asked again, so the rest of the copy can no longer be
        // paused or cancelled through it.
        if (quiet) continue;
        COPYFILE2_MESSAGE message{};
        message.Type = COPYFILE2_CALLBACK_CHUNK_FINISHED;
        auto& chunk = message.Info.ChunkFinished;
        chunk.dwStreamNumber = 1;
        chunk.uliChunkNumber = Large(chunkNumber++);
        chunk.hSourceFile = in.Get();
        chunk.hDestinationFile = out.Get();
        chunk.uliChunkSize = Large(read);
        chunk.uliStreamSize = Large(total);
        chunk.uliStreamBytesTransferred = Large(offset);
        chunk.uliTotalFileSize = Large(total);
        chunk.uliTotalBytesTransferred = Large(offset);
        switch (routine(&message, context)) {
            case COPYFILE2_PROGRESS_CONTINUE:
                break;
            case COPYFILE2_PROGRESS_QUIET:
                quiet = true;
                break;
            case COPYFILE2_PROGRESS_PAUSE:
                // The part written stays, flushed, for a later call to go on from.
                if (!FlushFileBuffers(out.Get())) return abandon(LastErrorResult());
                // A pause on the last chunk is still a pause: the offset then equals the total,
                // and the resume skips the loop and only finishes the file.
                Paused().Store(targetText, offset);
                return kCopyPausedResult;
            // Unlike a cancel, a stop keeps the target and its offset for a resume, although both
            // return the same result.
            case COPYFILE2_PROGRESS_STOP:
                FlushFileBuffers(out.Get());
                Paused().Store(targetText, offset);
                return kCopyAbortedResult;
            case COPYFILE2_PROGRESS_CANCEL:
            default:
                return abandon(kCopyAbortedResult);
        }
    }
    // The source ended before the size measured at the start, so the target is incomplete.
    if (offset != total) return abandon(HRESULT_FROM_WIN32(ERROR_HANDLE_EOF));

    if (!FlushFileBuffers(out.Get())) return abandon(LastErrorResult());
    FILETIME creation{}, access{}, write{};
    // Set after the last write, since writing would move the target's write time again.
    if (GetFileTime(in.Get(), &creation, &access, &write)) SetFileTime(out.Get(), &creation, &access, &write);
    out.Reset();
    // The masked bits describe what the item is or how its data is stored, which
    // SetFileAttributesW cannot set. A read-only, archived and compressed source, 0x821, leaves
    // 0x21; when nothing is left, NORMAL stands in, since it is the value for no attributes.
    const DWORD kept = info.dwFileAttributes & ~(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT |
                                                 FILE_ATTRIBUTE_COMPRESSED | FILE_ATTRIBUTE_ENCRYPTED |
                                                 FILE_ATTRIBUTE_SPARSE_FILE);
    SetFileAttributesW(target, kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL);
    return S_OK;
}

}  // namespace quorl::ops
