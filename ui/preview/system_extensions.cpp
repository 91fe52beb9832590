/*
 * Finds out in the background which codec extensions for HEIF, HEVC, AV1 and WebP Windows has, and
 * supplies their display texts. A query returns the bits stored so far and, when needed, starts a
 * detached thread; that thread combines the Media Foundation decoder probe with a search of the
 * installed package names, stores the new bits and posts a message to the owner. Three atomics are
 * the only state shared between the callers and the thread, so a query never waits for a check.
 */
#include "ui/preview/system_extensions.h"

#include <objbase.h>

#include <atomic>
#include <cwctype>

#include "common/unique_handle.h"
#include "common/worker_thread.h"
#include "core/ui_language.h"

namespace quorl::ui {

namespace {

// Zero until the first check stores its result; each pass replaces the whole value, so an
// extension removed since then loses its bit.
std::atomic<uint32_t> g_bits{0};
std::atomic<bool> g_check_running{false};
// Several refreshes asked during one pass collapse into a single further pass, because the flag is
// consumed by an exchange.
std::atomic<bool> g_check_again{false};

constexpr wchar_t kPackagesKey[] = L"Local Settings\\Software\\Microsoft\\Windows\\CurrentVersion\\AppModel\\Repository\\Packages";

// An empty prefix matches every name; a name shorter than the prefix fails at its terminator,
// before anything past it is read.
bool StartsWithIgnoringCase(const wchar_t* name, const wchar_t* prefix) {
    for (; *prefix != L'\0'; ++name, ++prefix) {
        if (*name == L'\0' || std::towlower(*name) != std::towlower(*prefix)) return false;
    }
    return true;
}

// Whether an installed package's name begins with one of the prefixes.
bool HasPackagePrefix(const wchar_t* const* prefixes, int count) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, kPackagesKey, 0, KEY_ENUMERATE_SUB_KEYS, &key) != ERROR_SUCCESS) return false;
    bool found = false;
    for (DWORD index = 0; !found; ++index) {
        wchar_t name[257] = {};
        // In: the buffer size in characters with the terminator; out: the length of the name
        // found. It must therefore be set again for each subkey, or a short name would shrink the
        // room for the next.
        DWORD length = 256;
        if (RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        for (int i = 0; i < count && !found; ++i) found = StartsWithIgnoringCase(name, prefixes[i]);
    }
    RegCloseKey(key);
    return found;
}

// The video decoders Media Foundation offers: bit 0 HEVC, bit 1 AV1. Loaded at run time, so that a
// system without Media Foundation counts as one without decoders.
uint32_t ProbeVideoDecoders() {
    const HMODULE module = LoadLibraryExW(L"mfplat.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) return 0;
    using Startup = HRESULT(WINAPI*)(ULONG, DWORD);
    using Shutdown = HRESULT(WINAPI*)();
    struct RegisterType {
        GUID major;
        GUID sub;
    };
    using Enum = HRESULT(WINAPI*)(GUID, UINT32, const RegisterType*, const RegisterType*, IUnknown***, UINT32*);
    const auto startup = reinterpret_cast<Startup>(reinterpret_cast<void*>(GetProcAddress(module, "MFStartup")));
    const auto shutdown = reinterpret_cast<Shutdown>(reinterpret_cast<void*>(GetProcAddress(module, "MFShutdown")));
    const auto enumerate = reinterpret_cast<Enum>(reinterpret_cast<void*>(GetProcAddress(module, "MFTEnumEx")));
    uint32_t decoders = 0;
    // MF_VERSION of the Windows 7 and later SDKs, and MFSTARTUP_LITE.
    if (startup != nullptr && shutdown != nullptr && enumerate != nullptr && SUCCEEDED(startup(0x00020070, 1))) {
        // MFT_CATEGORY_VIDEO_DECODER, MFMediaType_Video, and the HEVC and AV1 subtypes.
        const GUID category = {0xd6c02d4b, 0x6833, 0x45b4, {0x97, 0x1a, 0x05, 0xa4, 0xb0, 0x4b, 0xab, 0x91}};
        const GUID video = {0x73646976, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
        const GUID subtypes[2] = {{0x43564548, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}},
                                  {0x31305641, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}}};
        // The position in the array becomes the decoder bit: HEVC at 0 gives 1, AV1 at 1 gives 2.
        for (uint32_t i = 0; i < 2; ++i) {
            const RegisterType input{video, subtypes[i]};
            IUnknown** activations = nullptr;
            UINT32 count = 0;
            // MFT_ENUM_FLAG_ALL.
            if (SUCCEEDED(enumerate(category, 0x3F, &input, nullptr, &activations, &count)) && count > 0) {
                decoders |= 1u << i;
            }
            // The caller owns both the references and the array that holds them, so each is
            // released before the array is freed, and all of it before Media Foundation shuts
            // down.
            for (UINT32 k = 0; k < count; ++k) {
                if (activations[k] != nullptr) activations[k]->Release();
            }
            CoTaskMemFree(activations);
        }
        shutdown();
    }
    FreeLibrary(module);
    return decoders;
}

void CheckSystemExtensions(HWND owner, UINT message) {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    for (;;) {
        // Stored before the post, so a window that queries on receiving the message sees these
        // bits.
        g_bits.store(SystemExtensionBits(ProbeVideoDecoders(), HasPackagePrefix));
        if (owner != nullptr) PostMessageW(owner, message, 0, 0);
        if (g_check_again.exchange(false)) continue;
        g_check_running.store(false);
        // A refresh asked between the test above and the store: run once more when no other check
        // took over meanwhile.
        if (g_check_again.exchange(false) && !g_check_running.exchange(true)) continue;
        break;
    }
    // Only a successful initialisation may be balanced.
    if (SUCCEEDED(com)) CoUninitialize();
}

}  // namespace

// Decoder bits and presence bits are numbered differently: decoders = 1 with no packages gives bit
// 1 (HEVC) and bit 31, 0x80000002. A decoder found this way skips the package search for its
// extension.
uint32_t SystemExtensionBits(uint32_t decoders, bool (*has_package)(const wchar_t* const* prefixes, int count)) {
    static const wchar_t* const kHeif[] = {L"Microsoft.HEIFImageExtension_"};
    static const wchar_t* const kHevc[] = {L"Microsoft.HEVCVideoExtension_", L"Microsoft.HEVCVideoExtensions_"};
    static const wchar_t* const kAv1[] = {L"Microsoft.AV1VideoExtension_"};
    static const wchar_t* const kWebP[] = {L"Microsoft.WebpImageExtension_"};
    uint32_t bits = kExtensionsChecked;
    if (has_package(kHeif, 1)) bits |= kExtensionHeif;
    if ((decoders & 1u) != 0 || has_package(kHevc, 2)) bits |= kExtensionHevc;
    if ((decoders & 2u) != 0 || has_package(kAv1, 1)) bits |= kExtensionAv1;
    if (has_package(kWebP, 1)) bits |= kExtensionWebP;
    return bits;
}

uint32_t QuerySystemExtensions(bool refresh, HWND owner, UINT message) {
    const uint32_t bits = g_bits.load();
    if ((bits & kExtensionsChecked) != 0 && !refresh) return bits;
    // The exchange lets just one caller start a thread; the others return the bits known before,
    // which may be 0.
    if (g_check_running.exchange(true)) {
        if (refresh) g_check_again.store(true);
        return bits;
    }
    if (!common::StartDetachedThread([owner, message] { CheckSystemExtensions(owner, message); })) {
        // Without this reset a failed thread start would block every later check.
        g_check_running.store(false);
    }
    return bits;
}

SystemExtensionInfo DescribeSystemExtension(int32_t kind) {
    switch (kind) {
        case 0:
            return {PickLocalized(L"HEIF 图像扩展", L"HEIF Image Extensions"),
                    PickLocalized(L"HEIC / HEIF 照片（iPhone 常用）", L"HEIC / HEIF photos (common on iPhone)"),
                    L"9PMMSR1CGPWG"};
        case 1:
            return {PickLocalized(L"HEVC 视频扩展", L"HEVC Video Extensions"),
                    PickLocalized(L"HEVC (H.265) 视频，以及 HEIC 照片的解码", L"HEVC (H.265) video, and decoding HEIC photos"),
                    L"9NMZLZ57R3T7"};
        case 2:
            return {PickLocalized(L"AV1 视频扩展", L"AV1 Video Extension"),
                    PickLocalized(L"AVIF 图片和 AV1 视频", L"AVIF images and AV1 video"), L"9MVZQVXJBQ9V"};
        default:
            return {PickLocalized(L"WebP 图像扩展", L"WebP Image Extensions"),
                    PickLocalized(L"WebP 图片和动图", L"WebP images and animations"), nullptr};
    }
}

}  // namespace quorl::ui
