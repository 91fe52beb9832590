// The application icon as the built program carries it: quorl.exe is loaded as an image resource
// file (never run), and its icon 101 is read back the way the window class and the shell read it.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/screen_dc.h"
#include "common/unique_handle.h"
#include "tests/support/child_process.h"

namespace quorl {
namespace {

constexpr int kIconId = 101;

using common::UniqueBitmap;
using common::UniqueIcon;

std::wstring AppIconProgramPath() { return test::BuildFolder() + L"\\app\\quorl.exe"; }

// One entry of an icon group resource (the on-disk icon directory with the image offset replaced by
// the id of the RT_ICON resource that holds the image).
#pragma pack(push, 2)
struct GroupIconEntry {
    BYTE width;
    BYTE height;
    BYTE colourCount;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytes;
    WORD id;
};
struct GroupIconHeader {
    WORD reserved;
    WORD type;
    WORD count;
};
#pragma pack(pop)
static_assert(sizeof(GroupIconEntry) == 14);
static_assert(sizeof(GroupIconHeader) == 6);

class AppIcon : public ::testing::Test {
protected:
    void SetUp() override {
        program_.Reset(LoadLibraryExW(AppIconProgramPath().c_str(), nullptr,
                                      LOAD_LIBRARY_AS_IMAGE_RESOURCE | LOAD_LIBRARY_AS_DATAFILE));
        ASSERT_TRUE(program_) << "quorl.exe could not be loaded as a resource file, error " << GetLastError();
    }

    // The bytes of a resource of the program, empty when it is missing.
    std::vector<BYTE> Resource(int id, LPCWSTR type) const {
        HRSRC info = FindResourceW(program_.Get(), MAKEINTRESOURCEW(id), type);
        if (info == nullptr) return {};
        HGLOBAL loaded = LoadResource(program_.Get(), info);
        const DWORD size = SizeofResource(program_.Get(), info);
        const auto* bytes = static_cast<const BYTE*>(loaded != nullptr ? LockResource(loaded) : nullptr);
        if (bytes == nullptr) return {};
        return std::vector<BYTE>(bytes, bytes + size);
    }

    common::UniqueModule program_;
};

// Every size that the taskbar, the title bar, Alt+Tab and Explorer's views ask for at 100% to 200%
// has an image of its own, so none of them shows a scaled copy.
TEST_F(AppIcon, GroupHoldsAnImageOfItsOwnForEverySize) {
    const std::vector<BYTE> group = Resource(kIconId, RT_GROUP_ICON);
    ASSERT_GE(group.size(), sizeof(GroupIconHeader)) << "icon group 101 is missing";
    GroupIconHeader header{};
    std::memcpy(&header, group.data(), sizeof(header));
    EXPECT_EQ(header.type, 1) << "the group is not an icon group";
    ASSERT_EQ(group.size(), sizeof(header) + header.count * sizeof(GroupIconEntry)) << "truncated icon group";
    std::vector<GroupIconEntry> entries(header.count);
    std::memcpy(entries.data(), group.data() + sizeof(header), entries.size() * sizeof(GroupIconEntry));

    const struct {
        const char* name;
        int size;
    } cases[] = {{"16", 16}, {"20", 20}, {"24", 24}, {"32", 32}, {"40", 40}, {"48", 48}, {"64", 64}, {"256", 256}};
    for (const auto& c : cases) {
        const GroupIconEntry* found = nullptr;
        for (const GroupIconEntry& entry : entries) {
            const int width = entry.width == 0 ? 256 : entry.width;
            const int height = entry.height == 0 ? 256 : entry.height;
            if (width == c.size && height == c.size) found = &entry;
        }
        ASSERT_NE(found, nullptr) << c.name << ": no image of this size";
        EXPECT_EQ(found->bitCount, 32) << c.name << ": not a 32-bit image with alpha";
        const std::vector<BYTE> image = Resource(found->id, RT_ICON);
        ASSERT_EQ(image.size(), found->bytes) << c.name << ": image resource missing or of another length";
        static constexpr BYTE kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        const bool png =
            image.size() >= sizeof(kPngSignature) && std::memcmp(image.data(), kPngSignature, sizeof(kPngSignature)) == 0;
        if (png) continue;  // the loading test below decodes it
        ASSERT_GE(image.size(), sizeof(BITMAPINFOHEADER)) << c.name;
        BITMAPINFOHEADER bitmap{};
        std::memcpy(&bitmap, image.data(), sizeof(bitmap));
        EXPECT_EQ(bitmap.biWidth, c.size) << c.name;
        // A DIB icon image holds the colour rows and the mask rows, so its height is doubled.
        EXPECT_EQ(bitmap.biHeight, 2 * c.size) << c.name;
        EXPECT_EQ(bitmap.biBitCount, 32) << c.name;
        const size_t maskStride = ((c.size + 31) / 32) * 4;
        EXPECT_EQ(image.size(), sizeof(bitmap) + static_cast<size_t>(c.size) * c.size * 4 + maskStride * c.size)
            << c.name << ": colour and mask rows do not fill the image";
    }
}

TEST_F(AppIcon, LoadsAtEachSizeWithAShapeOnATransparentGround) {
    const struct {
        const char* name;
        int size;
    } cases[] = {{"small icon", 16}, {"large icon", 32}, {"Explorer tiles", 48}, {"jumbo", 256}};
    common::ScreenDc screen;
    ASSERT_NE(screen.Get(), nullptr);
    for (const auto& c : cases) {
        UniqueIcon icon(static_cast<HICON>(
            LoadImageW(program_.Get(), MAKEINTRESOURCEW(kIconId), IMAGE_ICON, c.size, c.size, LR_DEFAULTCOLOR)));
        ASSERT_TRUE(icon) << c.name << ": LoadImageW failed, error " << GetLastError();
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon.Get(), &info)) << c.name;
        UniqueBitmap colour(info.hbmColor);
        UniqueBitmap mask(info.hbmMask);
        ASSERT_TRUE(colour) << c.name << ": a monochrome icon";
        BITMAP shape{};
        ASSERT_EQ(GetObjectW(colour.Get(), sizeof(shape), &shape), static_cast<int>(sizeof(shape))) << c.name;
        EXPECT_EQ(shape.bmWidth, c.size) << c.name;
        EXPECT_EQ(shape.bmHeight, c.size) << c.name;

        BITMAPINFO request{};
        request.bmiHeader.biSize = sizeof(request.bmiHeader);
        request.bmiHeader.biWidth = c.size;
        request.bmiHeader.biHeight = -c.size;  // top row first
        request.bmiHeader.biPlanes = 1;
        request.bmiHeader.biBitCount = 32;
        request.bmiHeader.biCompression = BI_RGB;
        std::vector<DWORD> pixels(static_cast<size_t>(c.size) * c.size);
        ASSERT_EQ(GetDIBits(screen.Get(), colour.Get(), 0, c.size, pixels.data(), &request, DIB_RGB_COLORS), c.size)
            << c.name;

        size_t opaque = 0;
        size_t clear = 0;
        for (DWORD pixel : pixels) {
            const DWORD alpha = pixel >> 24;
            if (alpha == 0xFF) ++opaque;
            if (alpha == 0) ++clear;
        }
        // The folder covers most of its square; its rounded corners and the margin stay see-through,
        // so the alpha channel is real and not a filled square.
        EXPECT_GT(opaque, pixels.size() / 4) << c.name << ": " << opaque << " opaque of " << pixels.size();
        EXPECT_GT(clear, 0u) << c.name << ": no transparent pixel";
        EXPECT_EQ(pixels.front() >> 24, 0u) << c.name << ": the top-left corner is not transparent";
    }
}

}  // namespace
}  // namespace quorl
