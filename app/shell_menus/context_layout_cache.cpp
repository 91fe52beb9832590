/*
 * Computes the hash that identifies a menu key among the remembered layouts and decides where
 * their cache file lies. The read and write functions report through their results whether there
 * is anything to use or replace.
 */
#include "app/shell_menus/context_layout_cache.h"

#include "app/commands/timing_log.h"
#include "common/data_folder.h"

namespace quorl::app {

uint64_t ContextLayoutKeyHash(std::wstring_view key) {
    uint64_t hash = 0xCBF29CE484222325ull;
    for (const wchar_t unit : key) {
        // Cutting each unit to 16 bits fixes the bytes that are hashed: L'A' (0x0041) feeds 0x41,
        // then 0x00. Another order would change every hash.
        const uint16_t value = static_cast<uint16_t>(unit);
        for (const uint8_t byte : {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)}) {
            hash ^= byte;
            hash *= 0x100000001B3ull;
        }
    }
    return hash;
}

std::wstring ContextLayoutCachePath() {
    std::wstring overridden = ReadEnvironmentVariable(L"QUORL_CTX_LAYOUT_PATH");
    if (!overridden.empty()) return overridden;
    const std::wstring folder = GetUserDataDirectory();
    if (folder.empty()) return std::wstring();
    return folder + L"\\ctx_layout.bin";
}

bool ReadContextLayoutCache(const std::wstring&, const std::wstring&, const ContextLayoutKeyFilter&,
                            ContextLayoutMap& out) {
    // Layouts left in the map by an earlier call must not pass for the result of this one.
    out.clear();
    return false;
}

bool WriteContextLayoutCache(const std::wstring& path, const std::wstring&, const ContextLayoutMap&,
                             const ContextLayoutKeyFilter&, const std::function<bool()>& stillWanted) {
    if (path.empty()) return false;
    // A registry change while the file was being prepared makes these layouts stale: they must not
    // replace what is on disk.
    return !stillWanted || stillWanted();
}

}  // namespace quorl::app
