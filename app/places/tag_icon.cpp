/*
 * Draws a tag's coloured disc as a complete icon file in memory and writes it out through the file
 * function in the caller's ops. The directory of the four images precedes their data, so
 * TagIconImageBytes has to predict exactly what AppendTagIconImage will append later; a change to
 * one needs the same change in the other.
 */
#include <cmath>

#include "app/places/shell_tag_registration.h"
#include "common/unique_handle.h"

namespace quorl::app {

namespace {

constexpr int kTagIconSizes[4] = {16, 20, 24, 32};

void PutU16(std::vector<unsigned char>& out, uint32_t value) {
    out.push_back(static_cast<unsigned char>(value & 0xFF));
    out.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

void PutU32(std::vector<unsigned char>& out, uint32_t value) {
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}

uint32_t TagIconImageBytes(int size) {
    const uint32_t s = static_cast<uint32_t>(size);
    // A 40-byte header, four bytes per pixel, and a one-bit mask whose rows are padded to 32 bits:
    // size 16 gives 40 + 1024 + 64 = 1128.
    return 40 + s * s * 4 + s * ((s + 31) / 32) * 4;
}

// A disc of radius 0.32 x size around the centre, its edge anti-aliased over one pixel.
unsigned char TagIconAlpha(int size, int x, int y) {
    const float c = 0.5f * static_cast<float>(size);
    const float r = 0.32f * static_cast<float>(size);
    const float dx = static_cast<float>(x) + 0.5f - c;
    const float dy = static_cast<float>(y) + 0.5f - c;
    const float d = std::sqrt(dx * dx + dy * dy);
    // Distances are taken from pixel centres. At size 16 the radius is 5.12, so a pixel is opaque
    // up to distance 4.62 and fully clear from 5.62 on.
    float coverage = r + 0.5f - d;
    if (coverage < 0.0f) coverage = 0.0f;
    if (coverage > 1.0f) coverage = 1.0f;
    return static_cast<unsigned char>(std::round(coverage * 255.0f));
}

void AppendTagIconImage(std::vector<unsigned char>& out, int size, uint32_t rgb) {
    const uint32_t s = static_cast<uint32_t>(size);
    PutU32(out, 40);
    PutU32(out, s);
    // An icon's bitmap header counts the colour rows and the mask rows together, hence twice the
    // height.
    PutU32(out, 2 * s);
    PutU16(out, 1);
    PutU16(out, 32);
    // Fills the remaining 24 of the header's 40 bytes.
    for (int i = 0; i < 6; ++i) PutU32(out, 0);
    // Rows run bottom-up, as in every device-independent bitmap.
    for (int y = size - 1; y >= 0; --y) {
        for (int x = 0; x < size; ++x) {
            // Pixel bytes go in the order blue, green, red, alpha.
            out.push_back(static_cast<unsigned char>(rgb & 0xFF));
            out.push_back(static_cast<unsigned char>((rgb >> 8) & 0xFF));
            out.push_back(static_cast<unsigned char>((rgb >> 16) & 0xFF));
            out.push_back(TagIconAlpha(size, x, y));
        }
    }
    // A mask of zeros hides no pixel, which leaves the shape to the alpha bytes.
    out.insert(out.end(), static_cast<size_t>(s * ((s + 31) / 32) * 4), 0);
}

}  // namespace

std::vector<unsigned char> BuildTagIcon(uint32_t rgb) {
    std::vector<unsigned char> out;
    PutU16(out, 0);
    PutU16(out, 1);
    PutU16(out, 4);
    // The images start behind the 6-byte header and four 16-byte entries: the first at 70, the
    // second at 70 + 1128 = 1198.
    uint32_t offset = 6 + 4 * 16;
    for (int size : kTagIconSizes) {
        out.push_back(static_cast<unsigned char>(size));
        out.push_back(static_cast<unsigned char>(size));
        out.push_back(0);
        out.push_back(0);
        PutU16(out, 1);
        PutU16(out, 32);
        PutU32(out, TagIconImageBytes(size));
        PutU32(out, offset);
        offset += TagIconImageBytes(size);
    }
    for (int size : kTagIconSizes) AppendTagIconImage(out, size, rgb);
    return out;
}

bool WriteTagIcon(const std::wstring& path, uint32_t rgb, const ShellTagRegistryOps& ops) {
    const std::vector<unsigned char> bytes = BuildTagIcon(rgb);
    common::UniqueFile file(
        ops.create_file(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    DWORD written = 0;
    // A write that reports success but stores fewer bytes still counts as failed.
    return WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != FALSE &&
           written == bytes.size();
}

}  // namespace quorl::app
