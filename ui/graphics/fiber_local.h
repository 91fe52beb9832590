#pragma once

// One object per thread, hung in a fibre-local slot whose callback deletes it when the thread ends.
// A C++ thread_local object with a destructor would not do: under mingw's emulated thread-local
// storage its memory can be freed before its destructor runs. Each T has its own slot, allocated on
// first use and never freed (freeing a slot would run the callbacks of every thread at once).

#include <windows.h>

#include <memory>
#include <new>

namespace quorl::ui {

template <typename T>
class FiberLocal {
public:
    // The calling thread's object, made on its first use; null when the process has no fibre-local
    // slot or no memory left.
    static T* Get() {
        if (T* object = Peek()) return object;
        auto made = std::unique_ptr<T>(new (std::nothrow) T());
        if (!made || !Set(std::move(made))) return nullptr;
        return Peek();
    }

    // The calling thread's object, or null when it has none.
    static T* Peek() {
        const DWORD slot = Slot();
        return slot == FLS_OUT_OF_INDEXES ? nullptr : static_cast<T*>(FlsGetValue(slot));
    }

    // Replaces the calling thread's object (null deletes it). False, with `object` deleted, when there
    // is no slot.
    static bool Set(std::unique_ptr<T> object) {
        const DWORD slot = Slot();
        if (slot == FLS_OUT_OF_INDEXES) return false;
        std::unique_ptr<T> previous(static_cast<T*>(FlsGetValue(slot)));
        if (!FlsSetValue(slot, object.get())) {
            // The old object is still in the slot; give it back before the unique_ptr deletes it.
            previous.release();
            return false;
        }
        object.release();  // owned by the slot from here on
        return true;
    }

    static void Reset() { Set(nullptr); }

private:
    static void WINAPI Delete(void* object) { delete static_cast<T*>(object); }

    static DWORD Slot() {
        static const DWORD slot = FlsAlloc(&Delete);
        return slot;
    }
};

}  // namespace quorl::ui
