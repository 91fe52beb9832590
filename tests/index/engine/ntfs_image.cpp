/*
 * Finds NTFS images in the folder of the running program, opens them read-only and works out their
 * geometry from the first 512 bytes. The geometry is put in the structure Windows would fill for a
 * mounted volume, so code that expects a volume's answer can work on a plain file.
 */
#include "tests/index/engine/ntfs_image.h"

#include <cstdint>
#include <cstring>

#include "index/engine/mft_reader.h"

namespace quorl::index::test {

std::wstring ImagePath(const wchar_t* name) {
    wchar_t module[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
    std::wstring path(module, length);
    // Keeps the last separator, so the name can be appended directly. Without a separator npos + 1
    // wraps to 0, leaving the name alone.
    path.resize(path.find_last_of(L"\\/") + 1);
    return path + name;
}

common::UniqueFile OpenImage(const wchar_t* name) {
    return common::UniqueFile(CreateFileW(ImagePath(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool VolumeDataFromBootSector(HANDLE image, NTFS_VOLUME_DATA_BUFFER& data) {
    unsigned char boot[512];
    if (!ReadVolumeAt(image, 0, boot, sizeof(boot))) return false;
    uint16_t bytesPerSector = 0;
    uint64_t sectors = 0, mftLcn = 0, mirrorLcn = 0;
    std::memcpy(&bytesPerSector, boot + 0x0B, 2);
    std::memcpy(&sectors, boot + 0x28, 8);
    std::memcpy(&mftLcn, boot + 0x30, 8);
    std::memcpy(&mirrorLcn, boot + 0x38, 8);
    const uint8_t sectorsPerCluster = boot[0x0D];
    // Values up to 0x80 count sectors; larger ones hold a negative power of two. With 512-byte
    // sectors, 8 gives 4096 bytes, and 0xF4 gives 1 << 12 sectors.
    const uint32_t clusterSize =
        bytesPerSector * (sectorsPerCluster <= 0x80 ? sectorsPerCluster : 1u << (256 - sectorsPerCluster));
    const int8_t recordField = static_cast<int8_t>(boot[0x40]);
    // A negative field is a power of two in bytes, a positive one a count of clusters: 0xF6 is
    // -10, so 1024 bytes.
    const uint32_t recordSize = recordField < 0 ? 1u << -recordField : recordField * clusterSize;
    data = {};
    data.NumberSectors.QuadPart = static_cast<LONGLONG>(sectors);
    data.TotalClusters.QuadPart = static_cast<LONGLONG>(sectors * bytesPerSector / clusterSize);
    data.BytesPerSector = bytesPerSector;
    data.BytesPerCluster = clusterSize;
    data.BytesPerFileRecordSegment = recordSize;
    // Comes out as 0 when a record is smaller than a cluster, as with 1024 and 4096 bytes.
    data.ClustersPerFileRecordSegment = recordSize / clusterSize;
    // The boot sector does not hold it; only a table without a usable run list is read by it, and
    // then as far as the metafiles' reserved records.
    data.MftValidDataLength.QuadPart = 16 * recordSize;
    data.MftStartLcn.QuadPart = static_cast<LONGLONG>(mftLcn);
    data.Mft2StartLcn.QuadPart = static_cast<LONGLONG>(mirrorLcn);
    return true;
}

}  // namespace quorl::index::test
