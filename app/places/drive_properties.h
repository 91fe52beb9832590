#pragma once

// Who owns an item, what the current user may do with it and the volume it lives on, as the
// details panel lists them. Read-only security and volume queries; safe on any thread, and meant
// for the details worker rather than the UI thread.

#include <cstdint>
#include <string>

namespace quorl {

// Each text is empty when it cannot be read.
struct AccessAndVolumeDetails {
    // "DOMAIN\name" of the owner, or the name alone without a domain.
    std::wstring owner;
    // The current user's effective rights (DescribeAccessMask).
    std::wstring rights;
    // "Label (C:)", or the root alone ("C:") for a volume without a label; never a trailing
    // backslash.
    std::wstring volume_label;
    // The volume's file system ("NTFS").
    std::wstring file_system;
    // "<free> / <total> (<free percent>%)"; empty for a volume of 0 bytes (no media).
    std::wstring usage;
};

// The five texts of the path (extended or plain form). All empty when the path's attributes cannot
// be read.
AccessAndVolumeDetails ReadAccessAndVolumeDetails(const std::wstring& path);

void ReadOwnerName(const std::wstring& path, AccessAndVolumeDetails& details);
void ReadEffectiveRights(const std::wstring& path, bool is_directory, AccessAndVolumeDetails& details);
void ReadVolumeDetails(const std::wstring& path, AccessAndVolumeDetails& details);

// The volume label text of a label and a volume root: "Label (C:)", or "C:" without a label; every
// trailing backslash of the root is dropped.
std::wstring VolumeLabelText(const std::wstring& label, const std::wstring& root);
// "<free> / <total> (<percent>%)" with both sizes spaced and the free share rounded down; empty for
// a total of 0.
std::wstring VolumeUsageText(uint64_t free_bytes, uint64_t total_bytes);

// The rights an access mask grants, in the UI language: "Full control" alone for all file rights,
// else the list of Modify, Read and execute, List folder contents (folders), Read, Write and Delete
// that apply, or "Special permissions" when none does.
std::wstring DescribeAccessMask(uint32_t mask, bool is_directory);

}  // namespace quorl
