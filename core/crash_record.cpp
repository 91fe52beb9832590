// The breadcrumb ring and the texts of a capture: the JSON record and the one-line text record.
//
// The texts are formatted with explicit conversions (%ls for wide strings, %016llX for
// addresses) so that every C library produces the same bytes; %s and %p differ between them.

#include "core/crash_capture.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "core/version.h"

namespace quorl::crash {

namespace {

// The ring is read from exception filters while other threads may still write it, so every
// field is accessed atomically; the const reader needs the same access to the same objects.
template <typename T>
std::atomic_ref<T> Atomic(const T& value) noexcept {
    // Newest and Read use the reference for loads alone, so a const ring is not modified through
    // this cast.
    return std::atomic_ref<T>(const_cast<T&>(value));
}

// Going through uintptr_t zero-extends a 32-bit pointer, so %016llX prints 16 digits on either
// width and a null address becomes 16 zeros.
unsigned long long AddressValue(const void* address) {
    return static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address));
}

// Appends "]\n}\n" only while it still fits before the end of the buffer's usable part.
constexpr size_t kBreadcrumbStopBytes = 16256;
constexpr size_t kRecordCloseLimitBytes = 16376;

}  // namespace

// Each slot works as a small sequence lock: seq is 0 while the fields change and holds the crumb's
// number once they are complete. Numbers start at 1, which keeps 0 free for that mark.
uint64_t BreadcrumbRing::Record(uint32_t category, uint32_t action, int32_t result, uint64_t tick) noexcept {
    // The number is taken before the slot is filled, so Newest can already report a crumb that
    // Read still refuses.
    uint64_t n = Atomic(counter_).fetch_add(1, std::memory_order_relaxed) + 1;
    Breadcrumb& slot = slots_[(n - 1) % kSlots];
    Atomic(slot.seq).store(0, std::memory_order_relaxed);
    // Keeps the clearing of seq ahead of the field stores. Without it a reader could copy new
    // fields and still find the old number in its second check.
    std::atomic_thread_fence(std::memory_order_release);
    Atomic(slot.tick).store(tick, std::memory_order_relaxed);
    Atomic(slot.category).store(category, std::memory_order_relaxed);
    Atomic(slot.action).store(action, std::memory_order_relaxed);
    Atomic(slot.result).store(result, std::memory_order_relaxed);
    // Publishes the crumb: a reader that loads n with acquire also sees the four field stores
    // above.
    Atomic(slot.seq).store(n, std::memory_order_release);
    return n;
}

uint64_t BreadcrumbRing::Newest() const noexcept { return Atomic(counter_).load(std::memory_order_acquire); }

// Returns false when the slot holds another number, either because the crumb is unfinished or
// because a later one replaced it. A failure in the second check leaves out partly overwritten, so
// callers must use it only on true.
bool BreadcrumbRing::Read(uint64_t seq, Breadcrumb& out) const noexcept {
    // Zero would match a slot that is being written, and seq - 1 would wrap around.
    if (seq == 0) return false;
    const Breadcrumb& slot = slots_[(seq - 1) % kSlots];
    if (Atomic(slot.seq).load(std::memory_order_acquire) != seq) return false;
    out.tick = Atomic(slot.tick).load(std::memory_order_relaxed);
    out.category = Atomic(slot.category).load(std::memory_order_relaxed);
    out.action = Atomic(slot.action).load(std::memory_order_relaxed);
    out.result = Atomic(slot.result).load(std::memory_order_relaxed);
    // Keeps the field loads before the second look at seq; it pairs with the release fence in
    // Record.
    std::atomic_thread_fence(std::memory_order_acquire);
    // A writer that took the slot over while it was copied has cleared or replaced seq.
    if (Atomic(slot.seq).load(std::memory_order_relaxed) != seq) return false;
    out.seq = seq;
    return true;
}

size_t FormatCrashRecord(const CrashRecordFields& fields, const BreadcrumbRing& breadcrumbs,
                         char (&buffer)[kCrashRecordBufferBytes]) noexcept {
    std::memset(buffer, 0, sizeof buffer);
    const SYSTEMTIME& t = fields.utc;
    int header = std::snprintf(
        buffer, sizeof buffer,
        "{\n  \"schema\":1,\n  \"event_id\":\"%ls\",\n  \"utc\":\"%04u-%02u-%02uT%02u:%02u:%02u.%03uZ\",\n"
        "  \"version\":\"%ls\",\n  \"build_id\":\"%ls\",\n  \"role\":\"%ls\",\n  \"pid\":%lu,\n  \"tid\":%lu,\n"
        "  \"exception_code\":\"0x%08lX\",\n  \"exception_address\":\"%016llX\",\n  \"context\":\"%s\",\n"
        "  \"recoverable\":%s,\n  \"dump_written\":%s,\n  \"uptime_ms\":%llu,\n  \"os\":\"%lu.%lu.%lu\",\n"
        "  \"breadcrumbs\":[",
        fields.event_id != nullptr ? fields.event_id : L"", static_cast<unsigned>(t.wYear),
        static_cast<unsigned>(t.wMonth), static_cast<unsigned>(t.wDay), static_cast<unsigned>(t.wHour),
        static_cast<unsigned>(t.wMinute), static_cast<unsigned>(t.wSecond), static_cast<unsigned>(t.wMilliseconds),
        kProgramVersion, kBuildId, ProcessKindName(fields.kind), static_cast<unsigned long>(fields.pid),
        static_cast<unsigned long>(fields.tid), static_cast<unsigned long>(fields.exception_code),
        AddressValue(fields.exception_address), fields.context != nullptr ? fields.context : "unknown",
        fields.recoverable ? "true" : "false", fields.dump_written ? "true" : "false",
        static_cast<unsigned long long>(fields.uptime_ms), static_cast<unsigned long>(fields.os_major),
        static_cast<unsigned long>(fields.os_minor), static_cast<unsigned long>(fields.os_build));
    if (header < 0 || static_cast<size_t>(header) >= sizeof buffer) {
        // A header that failed to convert or was cut short is wiped, so the caller gets length 0
        // and an empty buffer.
        std::memset(buffer, 0, sizeof buffer);
        return 0;
    }
    size_t length = static_cast<size_t>(header);

    uint64_t end = breadcrumbs.Newest();
    // Covers the last kSlots numbers without going below 1. With 8 slots, end 10 would give 3 to
    // 10 and end 5 would give 1 to 5; end 0 skips the loop.
    uint64_t first = end > BreadcrumbRing::kSlots - 1 ? end - (BreadcrumbRing::kSlots - 1) : 1;
    bool any = false;
    for (uint64_t seq = first; seq <= end; ++seq) {
        // A crumb takes at most 120 characters: 49 fixed, plus 20, 20, 10, 10 and 11 for the
        // numbers. Starting at 16255 at the latest, it ends by 16375, just below
        // kRecordCloseLimitBytes, so the closing text still fits.
        if (length >= kBreadcrumbStopBytes) break;
        Breadcrumb crumb;
        // Skipped crumbs leave gaps in the listed numbers, which is why the comma depends on any
        // and not on seq.
        if (!breadcrumbs.Read(seq, crumb)) continue;
        size_t room = sizeof buffer - length;
        int item = std::snprintf(buffer + length, room, "%s{\"seq\":%llu,\"tick\":%llu,\"category\":%u,\"action\":%u,"
                                 "\"result\":%d}",
                                 any ? "," : "", static_cast<unsigned long long>(crumb.seq),
                                 static_cast<unsigned long long>(crumb.tick), static_cast<unsigned>(crumb.category),
                                 static_cast<unsigned>(crumb.action), static_cast<int>(crumb.result));
        if (item < 0 || static_cast<size_t>(item) >= room) {
            buffer[length] = '\0';
            break;
        }
        length += static_cast<size_t>(item);
        any = true;
    }
    if (length < kRecordCloseLimitBytes) {
        std::memcpy(buffer + length, "]\n}\n", 4);
        length += 4;
    }
    return length;
}

// Returns the result of snprintf unchanged: negative on a conversion error, and the full
// untruncated length when the line did not fit, so it can exceed what the buffer holds.
int FormatCrashLine(const char* context, uint32_t code, const void* address, DWORD pid, DWORD tid,
                    char (&buffer)[kCrashLineBufferBytes]) noexcept {
    std::memset(buffer, 0, sizeof buffer);
    return std::snprintf(buffer, sizeof buffer,
                         "context=%s code=0x%08lX address=%016llX pid=%lu tid=%lu version=%ls build=%ls\r\n",
                         context != nullptr ? context : "unknown", static_cast<unsigned long>(code),
                         AddressValue(address), static_cast<unsigned long>(pid), static_cast<unsigned long>(tid),
                         kProgramVersion, kBuildId);
}

}  // namespace quorl::crash
