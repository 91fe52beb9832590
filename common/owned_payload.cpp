#include "common/owned_payload.h"

#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

namespace quorl::owned_payload_detail {

namespace {

struct Filed {
    HWND window = nullptr;
    UINT message = 0;
    const void* type = nullptr;
    void* payload = nullptr;
    Deleter deleter = nullptr;
};

// Plain globals with constant initialisation: worker threads may post while the process exits,
// so the table must neither be built lazily by a guarded static nor torn down by a destructor.
// The table itself is allocated once and deliberately never freed.
SRWLOCK g_lock = SRWLOCK_INIT;
std::unordered_map<LPARAM, Filed>* g_table = nullptr;
uint64_t g_secret = 0;
uint64_t g_counter = 0;

// SplitMix64's finaliser is a bijection, so distinct counter values give distinct tokens, while
// the secret start makes them unpredictable to other processes.
uint64_t Mix(uint64_t value) {
    value += 0x9E3779B97F4A7C15ull;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
    return value ^ (value >> 31);
}

uint64_t RandomSecret() {
    std::random_device device;
    return (static_cast<uint64_t>(device()) << 32) ^ device() ^ GetTickCount64() ^ GetCurrentProcessId();
}

// Under the lock.
LPARAM NewTokenLocked() {
    if (g_table == nullptr) {
        // The secret comes first: should drawing it fail (random_device may throw), no table is
        // left behind whose tokens would then count up from a secret of 0, which anyone can guess.
        const uint64_t secret = RandomSecret();
        auto table = std::make_unique<std::unordered_map<LPARAM, Filed>>();
        g_secret = secret;
        g_table = table.release();
    }
    for (;;) {
        const auto token = static_cast<LPARAM>(Mix(g_secret + ++g_counter));
        if (token != 0 && g_table->find(token) == g_table->end()) return token;
    }
}

// Under the lock. A worker may post just after the window's WM_NCDESTROY has freed what was
// filed for it; the message then dies with the window and its record would stay here for good.
// Such records are moved out to be freed once the lock is released, since a record's destructor
// may post a message of its own.
void CollectOrphansLocked(std::vector<Filed>& orphans) {
    if (g_table == nullptr) return;
    for (auto it = g_table->begin(); it != g_table->end();) {
        if (!IsWindow(it->second.window)) {
            orphans.push_back(it->second);
            it = g_table->erase(it);
        } else {
            ++it;
        }
    }
}

void FreeAll(const std::vector<Filed>& records) {
    for (const Filed& filed : records) filed.deleter(filed.payload);
}

class ExclusiveLock {
public:
    ExclusiveLock() { AcquireSRWLockExclusive(&g_lock); }
    ~ExclusiveLock() { ReleaseSRWLockExclusive(&g_lock); }
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;
};

}  // namespace

bool Post(HWND window, UINT message, WPARAM wparam, void* payload, const void* type, Deleter deleter) {
    if (payload == nullptr) return false;
    // PostMessageW with a null window would post to this thread's queue, which is not "a window".
    if (window == nullptr) {
        deleter(payload);
        return false;
    }
    LPARAM token = 0;
    std::vector<Filed> orphans;
    try {
        ExclusiveLock lock;
        CollectOrphansLocked(orphans);
        token = NewTokenLocked();
        g_table->emplace(token, Filed{window, message, type, payload, deleter});
    } catch (...) {
        FreeAll(orphans);
        deleter(payload);
        return false;
    }
    FreeAll(orphans);
    // Filed before the post: the receiving thread may take the token before PostMessageW returns.
    if (PostMessageW(window, message, wparam, token)) return true;
    void* withdrawn = nullptr;
    {
        ExclusiveLock lock;
        auto it = g_table->find(token);
        if (it != g_table->end()) {
            withdrawn = it->second.payload;
            g_table->erase(it);
        }
    }
    if (withdrawn) deleter(withdrawn);
    return false;
}

void* Take(UINT message, LPARAM token, const void* type) {
    if (token == 0) return nullptr;
    ExclusiveLock lock;
    if (g_table == nullptr) return nullptr;
    auto it = g_table->find(token);
    if (it == g_table->end() || it->second.message != message || it->second.type != type) return nullptr;
    void* payload = it->second.payload;
    g_table->erase(it);
    return payload;
}

}  // namespace quorl::owned_payload_detail

namespace quorl {

bool DiscardOwnedPayload(UINT message, LPARAM lparam) {
    using namespace owned_payload_detail;
    Filed filed;
    {
        ExclusiveLock lock;
        if (g_table == nullptr) return false;
        auto it = g_table->find(lparam);
        if (lparam == 0 || it == g_table->end() || it->second.message != message) return false;
        filed = it->second;
        g_table->erase(it);
    }
    filed.deleter(filed.payload);
    return true;
}

size_t DiscardOwnedPayloads(HWND window) {
    using namespace owned_payload_detail;
    std::vector<Filed> discarded;
    {
        ExclusiveLock lock;
        if (g_table == nullptr) return 0;
        for (auto it = g_table->begin(); it != g_table->end();) {
            if (it->second.window == window) {
                discarded.push_back(it->second);
                it = g_table->erase(it);
            } else {
                ++it;
            }
        }
    }
    // Outside the lock: a record's destructor may post a message of its own.
    FreeAll(discarded);
    return discarded.size();
}

size_t PendingOwnedPayloads() {
    using namespace owned_payload_detail;
    std::vector<Filed> orphans;
    size_t pending = 0;
    {
        ExclusiveLock lock;
        CollectOrphansLocked(orphans);
        pending = g_table ? g_table->size() : 0;
    }
    FreeAll(orphans);
    return pending;
}

}  // namespace quorl
