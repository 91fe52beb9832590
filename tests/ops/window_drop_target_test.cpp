#include "ops/window_drop_target.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ops/file_drag.h"

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;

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
    static constexpr int kLeft = 120;
    static constexpr int kTop = 90;

    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
        window_ = CreateWindowExW(0, L"STATIC", L"drop", WS_POPUP, kLeft, kTop, 300, 200, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window_, nullptr);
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
        target_.Reset();
        if (window_ != nullptr) DestroyWindow(window_);
        OleUninitialize();
    }

    static ComPtr<FileDataObject> Data(std::vector<std::wstring> paths) {
        ComPtr<FileDataObject> data;
        data.Attach(new FileDataObject(std::move(paths)));
        return data;
    }

    HWND window_ = nullptr;
    ComPtr<WindowDropTarget> target_;
    uint8_t answer_ = DROPEFFECT_COPY;
    std::vector<Call> overs_;
    std::vector<Call> drops_;
    int leaves_ = 0;
};

const std::vector<std::wstring> kPaths = {L"C:\\Data\\a.txt", L"D:\\b"};

TEST_F(DropTargetTest, EnterAndOverAskWithTheDragsPathsAndMaskTheAnswer) {
    const ComPtr<FileDataObject> data = Data(kPaths);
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
    ASSERT_EQ(target_->DragOver(MK_LBUTTON | MK_CONTROL, POINTL{kLeft + 40, kTop + 2}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_LINK));
    ASSERT_EQ(overs_.size(), 2u);
    EXPECT_EQ(overs_[1].paths, kPaths) << "over answers from what the drag entered with";
    EXPECT_EQ(overs_[1].client.x, 40);
    EXPECT_EQ(overs_[1].client.y, 2);
    EXPECT_EQ(overs_[1].keys, static_cast<DWORD>(MK_LBUTTON | MK_CONTROL));
    EXPECT_EQ(overs_[1].allowed, static_cast<DWORD>(DROPEFFECT_COPY | DROPEFFECT_LINK));

    effect = DROPEFFECT_SCROLL;
    ASSERT_EQ(target_->DragOver(MK_LBUTTON, POINTL{kLeft, kTop}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE)) << "nothing allowed, nothing asked";
    EXPECT_EQ(overs_.size(), 2u);

    ASSERT_EQ(target_->DragLeave(), S_OK);
    EXPECT_EQ(leaves_, 1);
    effect = DROPEFFECT_COPY;
    ASSERT_EQ(target_->DragOver(MK_LBUTTON, POINTL{kLeft, kTop}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE)) << "no drag after leave";
    EXPECT_EQ(overs_.size(), 2u);
    EXPECT_TRUE(drops_.empty());
}

TEST_F(DropTargetTest, DropHandsOverTheFinalPathsAndStoresThePerformedEffect) {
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
    EXPECT_EQ(dropped->PerformedEffect(), static_cast<DWORD>(DROPEFFECT_MOVE));
    EXPECT_EQ(leaves_, 0) << "an accepted drop does not call leave";

    effect = DROPEFFECT_COPY;
    ASSERT_EQ(target_->DragOver(MK_LBUTTON, POINTL{kLeft, kTop}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE)) << "the drop ended the drag";
}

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
    void* other = data.Get();
    EXPECT_EQ(target_->QueryInterface(IID_IDataObject, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(target_->QueryInterface(IID_IDropTarget, nullptr), E_POINTER);
}

TEST_F(DropTargetTest, ReadsPathsAndPreference) {
    std::vector<std::wstring> paths = {L"stale"};
    EXPECT_TRUE(ReadDataObjectPaths(Data(kPaths).Get(), paths));
    EXPECT_EQ(paths, kPaths);
    EXPECT_FALSE(ReadDataObjectPaths(Data({}).Get(), paths));
    EXPECT_TRUE(paths.empty());
    EXPECT_EQ(ReadPreferredDropEffect(Data(kPaths).Get()), static_cast<DWORD>(DROPEFFECT_COPY | DROPEFFECT_MOVE));
    EXPECT_EQ(ReadPreferredDropEffect(nullptr), 0u);
}

}  // namespace
}  // namespace quorl::ui
