#pragma once

// Threads the product starts for work of its own: a thread that owns its body from the moment it
// exists, either with a handle the caller keeps to wait for it or with none at all.
//
// std::thread is not used for a thread nobody joins. With mingw-w64's winpthreads, detaching a
// thread that ends at about the same moment hands its thread record back twice, and later threads
// then share one record: their bodies are lost, or run on a freed state and fault. A thread made by
// CreateThread has no such record, so ending it needs nothing but closing its handle.

#include <windows.h>

#include <memory>
#include <type_traits>
#include <utility>

#include "common/unique_handle.h"

namespace quorl::common {

// Runs `body()` on a new thread that owns the body and destroys it when the body returns. Returns
// the thread's handle, or an empty handle with the last error set when no thread could be created;
// the body is then destroyed without having run. Move-only bodies are welcome.
template <typename Body>
UniqueKernelHandle StartWorkerThread(Body&& body) {
    using Record = std::decay_t<Body>;
    auto record = std::make_unique<Record>(std::forward<Body>(body));
    UniqueKernelHandle thread(CreateThread(
        nullptr, 0,
        [](void* parameter) -> DWORD {
            const std::unique_ptr<Record> owned(static_cast<Record*>(parameter));
            (*owned)();
            return 0;
        },
        record.get(), 0, nullptr));
    if (!thread) {
        // The body's destructor may make calls of its own; the caller still learns why no thread came.
        const DWORD error = GetLastError();
        record.reset();
        SetLastError(error);
        return thread;
    }
    // From here the thread alone frees the record.
    record.release();
    return thread;
}

// The same for a thread nothing waits for: false when no thread could be created.
template <typename Body>
bool StartDetachedThread(Body&& body) {
    return static_cast<bool>(StartWorkerThread(std::forward<Body>(body)));
}

}  // namespace quorl::common
