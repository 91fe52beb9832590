/*
 * Plays the part of OLE in a drag: the tests call DragEnter, DragOver, DragLeave and Drop on a
 * WindowDropTarget directly, with screen points and effect flags, and no real drag takes place.
 * The fixture's callbacks record what the target asks and return answer_, so a test sets answer_,
 * makes a call, then compares the recorded arguments and the effect handed back. Effect variables
 * are both input and output, which is why they are set again before each call. A second group of
 * checks feeds raw drop blocks to ReadDataObjectPaths to see which ones it accepts.
 */
#include "ops/window_drop_target.h"

#include <cstring>
#include <string>
#include <vector>

#include <shlobj.h>

#include <gtest/gtest.h>

#include "ops/file_drag.h"

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;

// The arguments of one callback. Over and drop receive the same ones, so both share this type;
// client is relative to the window, while the points given to the target are screen positions.
struct Call {
    std::vector<std::wstring> paths;
    POINT client{};
    DWORD keys = 0;
    DWORD allowed = 0;
    DWORD preferred = 0;
};

// A hidden popup window at a known place, whose client area starts at its corner.
class DropTargetTest : public testing::Test {
protected:
    // The corner is away from the origin and its two values differ, so a missing conversion from
    // screen to client points, or swapped axes, shows in the result.
    static constexpr int kLeft = 120;
    static constexpr int kTop = 90;

    void SetUp() override {
        // OLE must be started on this thread first, and TearDown balances it with OleUninitialize.
        ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
        // STATIC is a class Windows provides, so none has to be registered. Without WS_VISIBLE the
        // window stays hidden.
        window_ = CreateWindowExW(0, L"STATIC", L"drop", WS_POPUP, kLeft, kTop, 300, 200, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window_, nullptr);
        // The callbacks hold a pointer to the fixture and read answer_ when they are called, so a
        // test can change the answer between two calls on the same target.
        target_ = MakeWindowDropTarget(
            window_,
            [this](const std::vector<std::wstring>& paths, POINT client, DWORD keys, DWORD allowed, DWORD preferred) {
                overs_.push_back(Call{paths, client, keys, allowed, preferred});
                return answer_;
            },
            [this] { ++leaves_; },
            [this](const std::vector<std::wstring>& paths, POINT client, DWORD keys, DWORD allowed, DWORD preferred) {
                drops_.push_back(Call{paths, client, keys, allowed, preferred});
                return answer_;
            });
        ASSERT_TRUE(target_);
    }
    void TearDown() override {
        // The target goes first, while its window and OLE still exist.
        target_.Reset();
        // TearDown also runs when an assertion stopped SetUp, so there may be no window yet.
        if (window_ != nullptr) DestroyWindow(window_);
        OleUninitialize();
    }

    static ComPtr<FileDataObject> Data(std::vector<std::wstring> paths) {
        ComPtr<FileDataObject> data;
        // Attach takes over the reference the new object starts with. Assigning the raw pointer
        // would add a second one that nobody releases.
        data.Attach(new FileDataObject(std::move(paths)));
        return data;
    }

    HWND window_ = nullptr;
    ComPtr<WindowDropTarget> target_;
    // One byte holds the copy, move and link bits, but not DROPEFFECT_SCROLL, which is the top bit
    // of a DWORD.
    uint8_t answer_ = DROPEFFECT_COPY;
    std::vector<Call> overs_;
    std::vector<Call> drops_;
    int leaves_ = 0;
};

const std::vector<std::wstring> kPaths = {L"C:\\Data\\a.txt", L"D:\\b"};

// Another program's data object: one CF_HDROP block of the given bytes, handed out as a fresh copy
// on every request, as OLE hands a foreign drop's data over.
class ForeignDropData : public IDataObject {
public:
    explicit ForeignDropData(std::vector<unsigned char> block) : block_(std::move(block)) {}
    virtual ~ForeignDropData() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        // COM wants the output set to null when an interface is not supported, and a reference
        // added when it is.
        if (object == nullptr) return E_POINTER;
        *object = riid == IID_IUnknown || riid == IID_IDataObject ? static_cast<IDataObject*>(this) : nullptr;
        if (*object == nullptr) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local because the object may be gone by the time it is returned.
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (format == nullptr || medium == nullptr) return E_POINTER;
        if (format->cfFormat != CF_HDROP || (format->tymed & TYMED_HGLOBAL) == 0) return DV_E_FORMATETC;
        // A movable block of zero bytes would be created as discarded and could not be locked, so
        // an empty block is handed out as one byte, still far less than a header.
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, block_.empty() ? 1 : block_.size());
        if (memory == nullptr) return E_OUTOFMEMORY;
        if (!block_.empty()) {
            std::memcpy(GlobalLock(memory), block_.data(), block_.size());
            GlobalUnlock(memory);
        }
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = memory;
        // With no release object set, the receiver owns the memory and frees it through
        // ReleaseStgMedium. That is why each call allocates its own copy.
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
        return format != nullptr && format->cfFormat == CF_HDROP ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
        // The interface asks for ptd to be null even when the method is not implemented.
        if (out != nullptr) out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    // The creator holds the first reference, which the test passes to a ComPtr with Attach.
    ULONG references_ = 1;
    std::vector<unsigned char> block_;
};

// A DROPFILES header saying the names start at `offset` and are wide or not, then `names` as bytes.
std::vector<unsigned char> DropFilesBytes(const void* names, size_t bytes, DWORD offset, BOOL wide) {
    // The names always go directly behind the 20-byte header, whatever offset it states. An offset
    // other than sizeof(DROPFILES) therefore makes a header that does not match its data, which
    // some rows below need.
    std::vector<unsigned char> block(sizeof(DROPFILES) + bytes, 0);
    DROPFILES header{};
    header.pFiles = offset;
    header.fWide = wide;
    std::memcpy(block.data(), &header, sizeof(header));
    std::memcpy(block.data() + sizeof(DROPFILES), names, bytes);
    return block;
}

// N counts the zero the compiler adds to a literal, and N - 1 leaves it out. The names must spell
// out their own zeros: C:\a.txt\0\0 gives 10 units, which are the 8 characters, the end of the
// name and the empty name that closes the list.
template <size_t N>
std::vector<unsigned char> WideDropFiles(const wchar_t (&names)[N], DWORD offset = sizeof(DROPFILES)) {
    return DropFilesBytes(names, (N - 1) * sizeof(wchar_t), offset, TRUE);
}

TEST_F(DropTargetTest, EnterAndOverAskWithTheDragsPathsAndMaskTheAnswer) {
    const ComPtr<FileDataObject> data = Data(kPaths);
    // The answer is 2 | 4 | 0x80 and the allowed effects are 1 | 2, so only 2, a move, is left.
    // The scroll flag is taken out before the callback is asked, as the recorded allowed value
    // shows.
    answer_ = DROPEFFECT_MOVE | DROPEFFECT_LINK | 0x80;
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_SCROLL;
    ASSERT_EQ(target_->DragEnter(data.Get(), MK_LBUTTON | MK_SHIFT, POINTL{kLeft + 15, kTop + 25}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_MOVE)) << "the answer masked with the allowed effects";
    ASSERT_EQ(overs_.size(), 1u);
    EXPECT_EQ(overs_[0].paths, kPaths);
    EXPECT_EQ(overs_[0].client.x, 15);
    EXPECT_EQ(overs_[0].client.y, 25);
    EXPECT_EQ(overs_[0].keys, static_cast<DWORD>(MK_LBUTTON | MK_SHIFT));
    EXPECT_EQ(overs_[0].allowed, static_cast<DWORD>(DROPEFFECT_COPY | DROPEFFECT_MOVE));
    EXPECT_EQ(overs_[0].preferred, static_cast<DWORD>(DROPEFFECT_COPY | DROPEFFECT_MOVE));

    answer_ = DROPEFFECT_LINK;
    effect = DROPEFFECT_COPY | DROPEFFECT_LINK;
    // DragOver gets no data object, so the target must have kept the paths from DragEnter. The
    // allowed effects, however, come from this call: copy and link now, where entering had copy
    // and move.
    ASSERT_EQ(target_->DragOver(MK_LBUTTON | MK_CONTROL, POINTL{kLeft + 40, kTop + 2}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_LINK));
    ASSERT_EQ(overs_.size(), 2u);
    EXPECT_EQ(overs_[1].paths, kPaths) << "over answers from what the drag entered with";
    EXPECT_EQ(overs_[1].client.x, 40);
    EXPECT_EQ(overs_[1].client.y, 2);
    EXPECT_EQ(overs_[1].keys, static_cast<DWORD>(MK_LBUTTON | MK_CONTROL));
    EXPECT_EQ(overs_[1].allowed, static_cast<DWORD>(DROPEFFECT_COPY | DROPEFFECT_LINK));

    // Once the scroll flag is removed no effect is left, so the target answers none without
    // calling back and the count stays at 2.
    effect = DROPEFFECT_SCROLL;
    ASSERT_EQ(target_->DragOver(MK_LBUTTON, POINTL{kLeft, kTop}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE)) << "nothing allowed, nothing asked";
    EXPECT_EQ(overs_.size(), 2u);

    ASSERT_EQ(target_->DragLeave(), S_OK);
    EXPECT_EQ(leaves_, 1);
    // Starting from copy shows that the target really writes none, instead of leaving the value it
    // was given.
    effect = DROPEFFECT_COPY;
    ASSERT_EQ(target_->DragOver(MK_LBUTTON, POINTL{kLeft, kTop}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE)) << "no drag after leave";
    EXPECT_EQ(overs_.size(), 2u);
    EXPECT_TRUE(drops_.empty());
}

TEST_F(DropTargetTest, DropHandsOverTheFinalPathsAndStoresThePerformedEffect) {
    // Two different objects are used so that the recorded paths tell which one the drop was read
    // from.
    const ComPtr<FileDataObject> entered = Data({L"C:\\old.txt"});
    const ComPtr<FileDataObject> dropped = Data(kPaths);
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    ASSERT_EQ(target_->DragEnter(entered.Get(), MK_LBUTTON, POINTL{kLeft + 1, kTop + 1}, &effect), S_OK);
    answer_ = DROPEFFECT_MOVE | DROPEFFECT_LINK;
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    ASSERT_EQ(target_->Drop(dropped.Get(), MK_SHIFT, POINTL{kLeft + 7, kTop + 8}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_MOVE));
    ASSERT_EQ(drops_.size(), 1u);
    EXPECT_EQ(drops_[0].paths, kPaths) << "the data object is read again at the drop";
    EXPECT_EQ(drops_[0].client.x, 7);
    EXPECT_EQ(drops_[0].client.y, 8);
    EXPECT_EQ(drops_[0].keys, static_cast<DWORD>(MK_SHIFT));
    EXPECT_EQ(drops_[0].allowed, static_cast<DWORD>(DROPEFFECT_COPY | DROPEFFECT_MOVE));
    EXPECT_EQ(drops_[0].preferred, static_cast<DWORD>(DROPEFFECT_COPY | DROPEFFECT_MOVE));
    // The effect is also written back to the data object, where the source of the drag can learn
    // whether its files were moved.
    EXPECT_EQ(dropped->PerformedEffect(), static_cast<DWORD>(DROPEFFECT_MOVE));
    EXPECT_EQ(leaves_, 0) << "an accepted drop does not call leave";

    effect = DROPEFFECT_COPY;
    ASSERT_EQ(target_->DragOver(MK_LBUTTON, POINTL{kLeft, kTop}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE)) << "the drop ended the drag";
}

// OLE sends no DragLeave after a Drop, so a refused drop calls the leave callback itself, letting
// the window end whatever it showed for the drag.
TEST_F(DropTargetTest, ADropWithoutPathsIsRefusedAndLeavesOnce) {
    const ComPtr<FileDataObject> empty = Data({});
    DWORD effect = DROPEFFECT_COPY;
    ASSERT_EQ(target_->DragEnter(empty.Get(), MK_LBUTTON, POINTL{kLeft, kTop}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_TRUE(overs_.empty());
    effect = DROPEFFECT_COPY;
    ASSERT_EQ(target_->Drop(empty.Get(), 0, POINTL{kLeft, kTop}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(leaves_, 1);
    EXPECT_TRUE(drops_.empty());

    // Here there are paths but only the scroll flag is offered, so the drop is refused for its
    // effects. The performed effect stays 0, as nothing was done with the files.
    const ComPtr<FileDataObject> data = Data(kPaths);
    effect = DROPEFFECT_SCROLL;
    ASSERT_EQ(target_->Drop(data.Get(), 0, POINTL{kLeft, kTop}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE)) << "nothing allowed";
    EXPECT_EQ(leaves_, 2);
    EXPECT_TRUE(drops_.empty());
    EXPECT_EQ(data->PerformedEffect(), 0u);
}

TEST_F(DropTargetTest, NullEffectPointersAndInterfaces) {
    const ComPtr<FileDataObject> data = Data(kPaths);
    EXPECT_EQ(target_->DragEnter(data.Get(), 0, POINTL{}, nullptr), E_POINTER);
    EXPECT_EQ(target_->DragOver(0, POINTL{}, nullptr), E_POINTER);
    EXPECT_EQ(target_->Drop(data.Get(), 0, POINTL{}, nullptr), E_POINTER);
    EXPECT_TRUE(overs_.empty());
    EXPECT_TRUE(drops_.empty());
    ComPtr<IDropTarget> as_target;
    EXPECT_EQ(target_.As(&as_target), S_OK);
    // The pointer starts out as something other than null, so the check below proves that the
    // failed query cleared it.
    void* other = data.Get();
    EXPECT_EQ(target_->QueryInterface(IID_IDataObject, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(target_->QueryInterface(IID_IDropTarget, nullptr), E_POINTER);
}

TEST_F(DropTargetTest, ReadsPathsAndPreference) {
    // The list starts with an old entry to show that reading replaces its content; the second read
    // must empty it even though it fails.
    std::vector<std::wstring> paths = {L"stale"};
    EXPECT_TRUE(ReadDataObjectPaths(Data(kPaths).Get(), paths));
    EXPECT_EQ(paths, kPaths);
    EXPECT_FALSE(ReadDataObjectPaths(Data({}).Get(), paths));
    EXPECT_TRUE(paths.empty());
    EXPECT_EQ(ReadPreferredDropEffect(Data(kPaths).Get()), static_cast<DWORD>(DROPEFFECT_COPY | DROPEFFECT_MOVE));
    EXPECT_EQ(ReadPreferredDropEffect(nullptr), 0u);
}

TEST_F(DropTargetTest, AnotherProgramsDropDataIsReadOnlyWithinItsBlock) {
    using Paths = std::vector<std::wstring>;
    // Two names of 8 and 6 characters, a zero after each and the closing zero make 17 units, or 34
    // bytes behind the header.
    const std::vector<unsigned char> whole = WideDropFiles(L"C:\\a.txt\0D:\\b c\0\0");
    // The offsets 4096 and 8 point past the block and into the 20-byte header. The 12-byte block
    // ends before fWide, which starts at byte 16. The list L"\0" holds a single zero, the closing
    // empty name, so it is in order but names nothing and counts as not read. The ANSI row has one
    // byte per character and must come back as wide text.
    const struct {
        const char* name;
        std::vector<unsigned char> block;
        bool read;
        Paths expected;
    } rows[] = {
        {"a well-formed wide list", whole, true, {L"C:\\a.txt", L"D:\\b c"}},
        {"names said to start outside the block", WideDropFiles(L"C:\\a.txt\0\0", 4096), false, {}},
        {"names said to start inside the header", WideDropFiles(L"C:\\a.txt\0\0", 8), false, {}},
        {"a list without its closing empty name", WideDropFiles(L"C:\\a.txt\0D:\\b"), false, {}},
        {"a block shorter than its header", std::vector<unsigned char>(whole.begin(), whole.begin() + 12), false, {}},
        {"an empty block", {}, false, {}},
        {"ANSI names, fWide clear", DropFilesBytes("C:\\x.txt\0\0", 10, sizeof(DROPFILES), FALSE), true,
         {L"C:\\x.txt"}},
        {"a list of no names", WideDropFiles(L"\0"), false, {}},
    };
    for (const auto& row : rows) {
        ComPtr<IDataObject> data;
        data.Attach(new ForeignDropData(row.block));
        // For a refused block the expected list is empty, so a failed read may leave behind
        // neither the old entry nor names it had gathered before it failed.
        Paths paths = {L"stale"};
        EXPECT_EQ(ReadDataObjectPaths(data.Get(), paths), row.read) << row.name;
        EXPECT_EQ(paths, row.expected) << row.name;
    }
}

}  // namespace
}  // namespace quorl::ui
