#pragma once

// The Windows codec extensions that matter to previews (HEIF, HEVC, AV1, WebP): whether they are
// present, found by a background check, and what the packs page says of each.

#include <windows.h>

#include <cstdint>
#include <string>

namespace quorl::ui {

// Presence bits: bit n for extension n, bit 31 once a check has completed.
inline constexpr uint32_t kExtensionHeif = 1u << 0;
inline constexpr uint32_t kExtensionHevc = 1u << 1;
inline constexpr uint32_t kExtensionAv1 = 1u << 2;
inline constexpr uint32_t kExtensionWebP = 1u << 3;
inline constexpr uint32_t kExtensionsChecked = 1u << 31;

// The presence bits known now. When no check has completed, or with `refresh`, it starts one
// background check (a refresh asked while one runs makes it run once more) and returns at once;
// the check's end is posted to `owner` as `message` (wParam 0, lParam 0), the message of the
// window that started it. A check that finds nothing (no package list, no Media Foundation) still
// sets bit 31.
uint32_t QuerySystemExtensions(bool refresh, HWND owner, UINT message);

struct SystemExtensionInfo {
    std::wstring name;
    std::wstring description;
    // The extension's Microsoft Store product id; null when it has none.
    const wchar_t* store_product_id = nullptr;
};

// Kind 0 HEIF, 1 HEVC, 2 AV1; any other kind WebP. Texts in the UI language.
SystemExtensionInfo DescribeSystemExtension(int32_t kind);

// The presence bits that the check finds with these two answers: the installed package names that
// begin with a prefix (`has_package`) and the video decoders of Media Foundation (bit 0 HEVC,
// bit 1 AV1). Always has bit 31.
uint32_t SystemExtensionBits(uint32_t decoders, bool (*has_package)(const wchar_t* const* prefixes, int count));

}  // namespace quorl::ui
