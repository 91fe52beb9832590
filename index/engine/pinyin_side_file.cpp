/*
 * Saves and loads a set of id lists beside a base file, through Win32 handles. A header built from
 * the open base handle ties the two files together: the loader compares it byte for byte, and the
 * writer refuses one without magic. Loading opens the file, takes its size and hands a read stream
 * to ReadPinyinSideFile, which does the checking. Writing sends header, candidates, buckets and
 * checksum, in the order the reader expects them, to a temporary file that is then moved into
 * place.
 */
#include "index/engine/pinyin_side_file.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/unique_handle.h"

namespace quorl::index {

namespace {

constexpr size_t kPinyinWriteChunk = 1 << 16;
constexpr DWORD kPinyinPathUnits = 32768;

// The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
// Halves 1 and 5 give 0x100000005.
uint64_t JoinHalves(DWORD high, DWORD low) noexcept { return (uint64_t{high} << 32) | low; }

}  // namespace

PinyinSideHeader ComputePinyinSideHeader(HANDLE base_file, uint64_t built, uint64_t node_count, uint64_t name_units) {
    PinyinSideHeader header;
    BY_HANDLE_FILE_INFORMATION info{};
    if (base_file == nullptr || base_file == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(base_file, &info)) {
        return header;
    }
    // Fields are filled only once the handle query has succeeded, so the early return above hands
    // back the zeros of a default header.
    std::memcpy(header.magic, kPinyinSideMagic, sizeof header.magic);
    header.major = 1;
    header.minor = 2;
    header.built = built;
    header.node_count = node_count;
    header.name_units = name_units;
    header.volume_serial = info.dwVolumeSerialNumber;
    header.file_index = JoinHalves(info.nFileIndexHigh, info.nFileIndexLow);
    header.file_size = JoinHalves(info.nFileSizeHigh, info.nFileSizeLow);
    header.last_write = JoinHalves(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime);
    header.layout = 2;
    return header;
}

std::wstring PinyinSidePath(HANDLE base_file) {
    if (base_file == nullptr || base_file == INVALID_HANDLE_VALUE) return {};
    std::wstring path(kPinyinPathUnits, L'\0');
    const DWORD length =
        GetFinalPathNameByHandleW(base_file, path.data(), kPinyinPathUnits, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    // For a buffer that is too small the call returns the size it needs, so a length at or above
    // the buffer means no path was stored. On success the length leaves out the terminator.
    if (length == 0 || length >= kPinyinPathUnits) return {};
    path.resize(length);
    path += kPinyinSideSuffix;
    return path;
}

bool PinyinReadStream::Read(void* out, size_t bytes) noexcept {
    auto* target = static_cast<uint8_t*>(out);
    while (bytes > 0) {
        // ReadFile takes a 32-bit count, so a longer read is split: 3 GiB goes as three calls of 1
        // GiB.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes, 1u << 30));
        DWORD got = 0;
        // A successful read of zero bytes is the end of the file; without that test the loop would
        // never finish.
        if (!ReadFile(file_, target, chunk, &got, nullptr) || got == 0) return false;
        target += got;
        bytes -= got;
        // Stops at zero instead of wrapping, because the file can hold more than the size taken at
        // opening.
        remaining_ = got > remaining_ ? 0 : remaining_ - got;
    }
    return true;
}

bool PinyinReadStream::AtEnd() noexcept {
    uint8_t extra = 0;
    DWORD got = 0;
    // The probe consumes a byte if there is one, so this belongs after the last Read.
    return remaining_ == 0 && ReadFile(file_, &extra, 1, &got, nullptr) && got == 0;
}

void PinyinWriteStream::Write(const void* data, size_t bytes) {
    // Flushing first keeps the bytes in order and means a direct write below always finds the
    // buffer empty. With 60000 bytes buffered, 10000 more would pass 65536, so the 60000 go out
    // before the 10000 are buffered.
    if (buffer_.size() + bytes > kPinyinWriteChunk) Flush();
    if (bytes >= kPinyinWriteChunk) {
        // A long list goes out as it is rather than through a copy.
        WriteDirect(static_cast<const uint8_t*>(data), bytes);
        return;
    }
    if (buffer_.capacity() < kPinyinWriteChunk) buffer_.reserve(kPinyinWriteChunk);
    const auto* source = static_cast<const uint8_t*>(data);
    buffer_.insert(buffer_.end(), source, source + bytes);
}

void PinyinWriteStream::WriteDirect(const uint8_t* data, size_t bytes) noexcept {
    while (!failed_ && bytes > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes, 1u << 30));
        DWORD written = 0;
        // A short write counts as a failure too, and failed_ then ends this loop and turns later
        // writes into no-ops.
        if (!WriteFile(file_, data, chunk, &written, nullptr) || written != chunk) failed_ = true;
        data += written;
        bytes -= written;
    }
}

bool PinyinWriteStream::Flush() noexcept {
    WriteDirect(buffer_.data(), buffer_.size());
    buffer_.clear();
    return !failed_;
}

// The checksum must take the lists in the order they are written, as the reader mixes them in file
// order. An empty list still writes its count of zero.
void WritePinyinList(uint64_t& checksum, PinyinWriteStream& stream, const std::vector<int32_t>& list) {
    const auto count = static_cast<uint32_t>(list.size());
    stream.Write(&count, sizeof count);
    if (!list.empty()) stream.Write(list.data(), list.size() * sizeof(int32_t));
    MixPinyinChecksum(checksum, list);
}

bool LoadPinyinSideFile(const std::wstring& path, const PinyinSideHeader& expected, std::vector<int32_t>& candidates,
                        PinyinBucketLists& buckets) {
    if (path.empty() || IsZeroHeader(expected)) return false;
    common::UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) return false;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0) return false;
    PinyinReadStream stream(file.Get(), static_cast<uint64_t>(size.QuadPart));
    return ReadPinyinSideFile(stream, expected, candidates, buckets);
}

bool WritePinyinSideFile(const std::wstring& path, const PinyinSideHeader& header,
                         const std::vector<int32_t>& candidates, const PinyinBucketLists& buckets) {
    if (path.empty() || std::memcmp(header.magic, kPinyinSideMagic, sizeof header.magic) != 0) return false;
    // The process id keeps two processes that save the same side file from writing into one
    // temporary file.
    const std::wstring temporary = path + L".tmp-" + std::to_wstring(GetCurrentProcessId());
    bool written = false;
    {
        // The handle lives only in this inner scope: it does not share delete access, so moving
        // the file while it is open would fail.
        common::UniqueFile file(CreateFileW(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                            nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return false;
        try {
            PinyinWriteStream stream(file.Get());
            stream.Write(&header, sizeof header);
            uint64_t checksum = kPinyinChecksumStart;
            WritePinyinList(checksum, stream, candidates);
            for (const auto& bucket : buckets) WritePinyinList(checksum, stream, bucket);
            stream.Write(&checksum, sizeof checksum);
            // Because failures stick, this one result covers every Write before it.
            written = stream.Flush();
        } catch (const std::bad_alloc&) {
            written = false;  // the write buffer could not be had: no file rather than part of one
        }
    }
    if (written && MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    // Reached after a failed write as well as a failed move; a side file already at the final name
    // is not touched by a failed write.
    DeleteFileW(temporary.c_str());
    return false;
}

}  // namespace quorl::index
