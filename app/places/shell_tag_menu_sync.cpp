/*
 * Brings Explorer's tag menu into line with the setting and the tags, at most once per interval.
 * SyncShellTagMenu hashes path, label and tags into a signature, compares it with the last one
 * registered and rewrites the entries when they differ or fail the read-back. The caller's state
 * object carries the outcome between ticks, so a failed step is tried again.
 */
#include <shlobj.h>

#include "app/places/shell_tag_registration.h"

namespace quorl::app {

namespace {

constexpr uint64_t kShellTagSyncIntervalMs = 2000;

// FNV-1a over the UTF-16 units, low byte first; an empty text gives the start value, not 0.
uint64_t SignatureText(const std::wstring& text) {
    uint64_t h = 0xCBF29CE484222325ULL;
    for (wchar_t unit : text) {
        const uint16_t value = static_cast<uint16_t>(unit);
        h = (h ^ (value & 0xFF)) * 0x100000001B3ULL;
        h = (h ^ (value >> 8)) * 0x100000001B3ULL;
    }
    return h;
}

// Mixing in shifted copies of h makes order count, so reordering the tags changes the signature.
uint64_t SignatureCombine(uint64_t h, uint64_t v) { return h ^ (v + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2)); }

}  // namespace

uint64_t ShellTagMenuSignature(const std::wstring& exe, const std::wstring& label, const std::vector<TagEntry>& tags) {
    uint64_t h = SignatureText(exe);
    h = SignatureCombine(h, SignatureText(label));
    for (const TagEntry& tag : tags) {
        h = SignatureCombine(h, SignatureText(tag.id));
        h = SignatureCombine(h, SignatureText(tag.name));
        h = SignatureCombine(h, tag.rgb);
    }
    return h;
}

std::wstring TagIconFolder() {
    PWSTR base = nullptr;
    std::wstring folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &base)) && base != nullptr) {
        folder = std::wstring(base) + L"\\Quorl\\tagicons";
    }
    CoTaskMemFree(base);
    return folder;
}

std::wstring ModuleFilePath() {
    wchar_t buffer[1040] = {};
    const DWORD length = GetModuleFileNameW(nullptr, buffer, 1040);
    if (length == 0 || length >= 1040) return {};
    return std::wstring(buffer, length);
}

void SyncShellTagMenu(ShellTagMenuSyncState& sync, const ShellTagMenuSyncInputs& inputs, uint64_t now) {
    if (now < sync.next_sync) return;
    // Set before the work, so a failed sync waits as well: after a run at 10000, 11999 returns and
    // 12000 runs.
    sync.next_sync = now + kShellTagSyncIntervalMs;
    if (!inputs.persist_enabled) return;
    static const std::vector<TagEntry> kNoTags;
    const std::vector<TagEntry>& tags = inputs.tags != nullptr ? *inputs.tags : kNoTags;
    if (!inputs.shell_tag_menu) {
        if (inputs.stop_server != nullptr) inputs.stop_server();
        // Signature 0 with registration_known set means already removed. At start nothing is
        // known, so the first tick with the setting off still deletes leftovers of an earlier run.
        if (!(sync.registration_known && sync.registered_signature == 0) &&
            UnregisterShellTagMenu(inputs.icons, inputs.ops)) {
            sync.registered_signature = 0;
            sync.registration_known = true;
        }
        return;
    }
    if (!inputs.test_instance && inputs.run_server != nullptr && FAILED(inputs.run_server())) return;
    const uint64_t signature = ShellTagMenuSignature(inputs.exe, inputs.label, tags);
    // The signature shows only what this process wrote; the read-back also notices entries changed
    // from outside.
    if (sync.registration_known && signature == sync.registered_signature &&
        VerifyShellTagMenu(tags, inputs.exe, inputs.label, inputs.icons, inputs.ops.root)) {
        return;
    }
    if (RegisterShellTagMenu(tags, inputs.exe, inputs.label, inputs.icons, inputs.ops)) {
        sync.registered_signature = signature;
        sync.registration_known = true;
    }
}

}  // namespace quorl::app
