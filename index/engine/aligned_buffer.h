#pragma once

// Byte buffers for journal reads, aligned to 32 bytes: the device writes whole records into them,
// and the records copied into a batch are applied in place, so every record of a buffer starts on
// an 8-byte boundary whatever the allocator's own alignment.

#include <cstddef>
#include <new>
#include <vector>

namespace quorl::index {

inline constexpr size_t kJournalBufferAlignment = 32;

template <typename T>
struct AlignedAllocator {
    using value_type = T;

    AlignedAllocator() noexcept = default;
    template <typename U>
    AlignedAllocator(const AlignedAllocator<U>&) noexcept {}

    T* allocate(size_t count) {
        return static_cast<T*>(::operator new(count * sizeof(T), std::align_val_t{kJournalBufferAlignment}));
    }
    void deallocate(T* pointer, size_t) noexcept {
        ::operator delete(pointer, std::align_val_t{kJournalBufferAlignment});
    }

    template <typename U>
    bool operator==(const AlignedAllocator<U>&) const noexcept {
        return true;
    }
};

using AlignedBytes = std::vector<unsigned char, AlignedAllocator<unsigned char>>;

}  // namespace quorl::index
