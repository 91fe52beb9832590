// What a person sees of the text typed into the address edit, the rename box and the search box of
// a shown main window: the screen's pixels over each EDIT, read back from the display, carry the
// ink of the typed characters. Where the EDITs' own painting reaches no pixels the window's frame
// draws their pictures; those are taken after a change of the EDIT only, never because a frame was
// drawn, so that frames and pictures cannot ask for each other without end.

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/input/omnibar_edit.h"
#include "app/input/omnibar_search.h"
#include "app/input/rename_edit.h"
#include "tests/app/input/omnibar_fixture.h"
#include "common/screen_dc.h"
#include "common/unique_handle.h"
#include "tests/app/input/rename_edit_fixture.h"
#include "ui/graphics/edit_paint_probe.h"

namespace quorl {
namespace {

// Wide letters, so that their ink spans many columns.
constexpr wchar_t kTyped[] = L"MWMWMWMW";
// The typed letters are about 90 px wide at the edit's font; a caret alone is one or two columns.
constexpr int kInkSpanWanted = 40;

// The screen's pixels over a rectangle in screen coordinates, each 0x00RRGGBB, top row first.
struct ScreenPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb;
};

ScreenPicture ReadScreen(const RECT& rect) {
    ScreenPicture picture;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return picture;
    const common::ScreenDc screen;
    if (screen.Get() == nullptr) return picture;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const common::UniqueBitmap dib(CreateDIBSection(screen.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    const common::UniqueMemoryDc memory(CreateCompatibleDC(screen.Get()));
    if (!dib || !memory || bits == nullptr) return picture;
    const HGDIOBJ previous = SelectObject(memory.Get(), dib.Get());
    const BOOL copied = BitBlt(memory.Get(), 0, 0, width, height, screen.Get(), rect.left, rect.top, SRCCOPY);
    GdiFlush();
    SelectObject(memory.Get(), previous);
    if (!copied) return picture;
    picture.width = width;
    picture.height = height;
    const auto* pixels = static_cast<const uint32_t*>(bits);
    picture.rgb.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height));
    for (uint32_t& pixel : picture.rgb) pixel &= 0xFFFFFFu;
    return picture;
}

int ChannelDistance(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift : {0, 8, 16}) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        most = std::max(most, d < 0 ? -d : d);
    }
    return most;
}

// How many columns of the picture hold ink: pixels far from the picture's commonest colour, which
// is the field's background.
int InkColumns(const ScreenPicture& picture) {
    if (picture.rgb.empty()) return 0;
    std::map<uint32_t, int> counts;
    for (const uint32_t pixel : picture.rgb) ++counts[pixel];
    const uint32_t background =
        std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
            ->first;
    int columns = 0;
    for (int x = 0; x < picture.width; ++x) {
        for (int y = 0; y < picture.height; ++y) {
            if (ChannelDistance(picture.rgb[static_cast<size_t>(y * picture.width + x)], background) > 100) {
                ++columns;
                break;
            }
        }
    }
    return columns;
}

// Counts the pictures taken of an EDIT: each is one WM_PRINTCLIENT sent to it.
class PictureCounter {
public:
    explicit PictureCounter(HWND edit) : edit_(edit) {
        installed_ = SetWindowSubclass(edit_, &Count, kId, reinterpret_cast<DWORD_PTR>(this)) != FALSE;
    }
    ~PictureCounter() {
        if (installed_ && IsWindow(edit_)) RemoveWindowSubclass(edit_, &Count, kId);
    }
    PictureCounter(const PictureCounter&) = delete;
    PictureCounter& operator=(const PictureCounter&) = delete;
    bool Installed() const { return installed_; }
    int Pictures() const { return pictures_; }

private:
    static constexpr UINT_PTR kId = 0x51C7;
    static LRESULT CALLBACK Count(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
        if (message == WM_PRINTCLIENT) ++reinterpret_cast<PictureCounter*>(data)->pictures_;
        return DefSubclassProc(edit, message, wParam, lParam);
    }

    HWND edit_;
    bool installed_ = false;
    int pictures_ = 0;
};

// Draws one frame of the window now: the whole client area invalidated and painted at once.
void DrawFrameNow(HWND window) {
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
}

// Whether any part of the window's client area under the EDIT waits for a paint.
bool AreaUnderEditInvalid(HWND window, HWND edit) {
    RECT place{};
    GetClientRect(edit, &place);
    MapWindowPoints(edit, window, reinterpret_cast<POINT*>(&place), 2);
    const common::UniqueHandle<common::GdiObjectTraits<HRGN>> waiting(CreateRectRgn(0, 0, 0, 0));
    if (!waiting || GetUpdateRgn(window, waiting.Get(), FALSE) <= NULLREGION) return false;
    return RectInRegion(waiting.Get(), &place) != FALSE;
}

// The EDIT's client area on the screen.
RECT ClientOnScreen(HWND edit) {
    RECT rect{};
    GetClientRect(edit, &rect);
    MapWindowPoints(edit, HWND_DESKTOP, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

class TypedTextInkTest : public test::RenameWindowTest {
protected:
    static void SetUpTestSuite() { SetUpWindow(false); }
    static void TearDownTestSuite() { TearDownWindow(); }

    void TearDown() override {
        EndOmnibarEdit(*state_, false);
        RenameWindowTest::TearDown();
    }

    enum class Kind { Address, Rename, Search };

    // Opens the edit of that kind as its key or click does; its EDIT, or null.
    HWND Open(Kind kind) {
        switch (kind) {
            case Kind::Address:
                BeginAddressEdit(*state_);
                return state_->omnibar.shown ? state_->omnibar.edit : nullptr;
            case Kind::Rename:
                RenameRow(L"notes.txt");
                return EditShown() ? Edit() : nullptr;
            case Kind::Search:
                BeginOmnibarEdit(*state_);
                // The history popup that the search box asks for runs a menu loop of its own.
                test::DropHistoryRequests(window_);
                return state_->omnibar.searching ? state_->omnibar.edit : nullptr;
        }
        return nullptr;
    }

    // Types the letters in place of the EDIT's text and waits until the screen over the EDIT shows
    // ink across the columns they take (or gives up after a few seconds); returns the ink columns.
    int TypeAndWaitForInk(HWND edit) {
        SetFocus(edit);
        Type(edit, kTyped);
        EXPECT_EQ(EditText(edit), kTyped);
        int columns = 0;
        test::PumpMessagesUntil(
            [&] {
                // The display is read only once the frames handed to the device are on it.
                if (!ui::WaitForDeviceWork(state_->compositor.d3dDevice.Get())) return false;
                columns = InkColumns(ReadScreen(ClientOnScreen(edit)));
                return columns >= kInkSpanWanted;
            },
            5000);
        return columns;
    }
};

TEST_F(TypedTextInkTest, TheTypedCharactersOfEachEditAreOnTheScreen) {
    const struct {
        const char* name;
        Kind kind;
    } edits[] = {
        {"the address edit", Kind::Address},
        {"the rename box", Kind::Rename},
        {"the search box", Kind::Search},
    };
    for (const auto& row : edits) {
        SCOPED_TRACE(row.name);
        SetForegroundWindow(window_);
        HWND edit = Open(row.kind);
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(IsWindowVisible(edit));
        const RECT shown = ClientOnScreen(edit);
        ASSERT_GT(shown.right - shown.left, kInkSpanWanted * 2) << "room for the letters";
        EXPECT_GE(TypeAndWaitForInk(edit), kInkSpanWanted) << "the typed letters are not on the screen";
        EndOmnibarEdit(*state_, false);
        if (state_->rename.row >= 0) EndRenameEdit(*state_, false);
    }
}

TEST_F(TypedTextInkTest, APictureIsTakenAfterAChangeOfTheEditOnlyAndAsksForNoFurtherFrame) {
    SetForegroundWindow(window_);
    HWND edit = Open(Kind::Rename);
    ASSERT_NE(edit, nullptr);
    ASSERT_GE(TypeAndWaitForInk(edit), kInkSpanWanted);
    if (ui::EditPaintingReachesPixels().value_or(true)) {
        GTEST_SKIP() << "the EDITs' own painting shows on this system; the frame pictures none";
    }
    PictureCounter counter(edit);
    ASSERT_TRUE(counter.Installed());

    // Frames alone, with the EDIT unchanged, take no picture of it.
    for (int frame = 0; frame < 5; ++frame) DrawFrameNow(window_);
    EXPECT_EQ(counter.Pictures(), 0) << "a frame took a picture of an unchanged EDIT";

    // A typed character marks the EDIT and asks for a frame; the picture waits for that frame.
    SendMessageW(edit, WM_CHAR, L'Q', 1);
    EXPECT_EQ(counter.Pictures(), 0) << "the change was pictured before a frame";
    EXPECT_TRUE(AreaUnderEditInvalid(window_, edit)) << "the change asked for no frame";
    UpdateWindow(window_);
    EXPECT_EQ(counter.Pictures(), 1) << "the frame after the change pictured it once";
    // Taking that picture, and drawing it, asked for no other frame.
    EXPECT_FALSE(AreaUnderEditInvalid(window_, edit)) << "picturing the EDIT asked for another frame";
    DrawFrameNow(window_);
    EXPECT_EQ(counter.Pictures(), 1) << "a later frame pictured the unchanged EDIT again";

    // A move of the caret alone is a change too.
    SendMessageW(edit, EM_SETSEL, 0, 0);
    UpdateWindow(window_);
    EXPECT_EQ(counter.Pictures(), 2) << "the caret's move was not pictured";
}

}  // namespace
}  // namespace quorl
