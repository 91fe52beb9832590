// The pieces the icon and preview caches share: the device binding, the windows a cache repaints, and
// the folder thumbnails that live only while their folders are drawn.

#include "tests/support/render_harness.h"
#include "ui/graphics/device_binding.h"
#include "ui/preview/folder_thumbnail_client.h"
#include "ui/graphics/repaint_targets.h"

#include <gtest/gtest.h>

#include <memory>

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;

// Returns an owning pointer, empty for a null context. Callers compare the raw addresses within
// one expression, while the temporaries still hold their references.
ComPtr<ID2D1Device> DeviceOf(ID2D1DeviceContext* context) {
    ComPtr<ID2D1Device> device;
    if (context) context->GetDevice(&device);
    return device;
}

// Bind returns true only when the binding changed: a first device, a replaced device or an
// unbinding. Binding the same device again returns false and keeps the context already made.
TEST(DeviceBindingTest, FollowsTheDeviceOfTheContextsItIsGiven) {
    test::ComApartment com;
    test::RenderWindow window(32, 32);
    ASSERT_TRUE(window.Ready()) << window.Compositor().lastError;
    Compositor& compositor = window.Compositor();

    DeviceBinding binding;
    EXPECT_FALSE(binding.Bind(nullptr));  // unbound stays unbound
    EXPECT_EQ(binding.Context(), nullptr);

    ASSERT_TRUE(binding.Bind(compositor.deviceContext.Get()));
    ID2D1DeviceContext* own = binding.Context();
    ASSERT_NE(own, nullptr);
    // The binding draws through a context of its own, not the window's, but on the same device, so
    // the two can share bitmaps.
    EXPECT_NE(own, compositor.deviceContext.Get());
    EXPECT_EQ(DeviceOf(own).Get(), DeviceOf(compositor.deviceContext.Get()).Get());
    EXPECT_FALSE(binding.Bind(compositor.deviceContext.Get()));
    EXPECT_EQ(binding.Context(), own);

    // A recovered device is another device: the own context is made again on it.
    compositor.MarkDeviceLost();
    ASSERT_TRUE(compositor.RecoverDevice()) << compositor.lastError;
    ASSERT_TRUE(binding.Bind(compositor.deviceContext.Get()));
    ASSERT_NE(binding.Context(), nullptr);
    EXPECT_EQ(DeviceOf(binding.Context()).Get(), DeviceOf(compositor.deviceContext.Get()).Get());

    // A null context now counts as a change, because a device was bound; the null at the start of
    // the test changed nothing.
    EXPECT_TRUE(binding.Bind(nullptr));
    EXPECT_EQ(binding.Context(), nullptr);
    EXPECT_EQ(binding.Device(), nullptr);
}

TEST(RepaintTargetsTest, HoldsEachWindowOnceAndNoNullWindow) {
    RepaintTargets targets;
    // Invented handle values are enough here, as the set only stores and compares them.
    // InvalidateAll must not be called on them.
    const HWND a = reinterpret_cast<HWND>(0x10);
    const HWND b = reinterpret_cast<HWND>(0x20);
    targets.Add(nullptr);
    EXPECT_EQ(targets.Count(), 0u);
    targets.Add(a);
    targets.Add(b);
    targets.Add(a);
    EXPECT_EQ(targets.Count(), 2u);
    targets.Remove(a);
    EXPECT_FALSE(targets.Contains(a));
    EXPECT_TRUE(targets.Contains(b));
    targets.Remove(a);  // removing an absent window is harmless
    EXPECT_EQ(targets.Count(), 1u);
}

TEST(RepaintTargetsTest, InvalidatesEveryWindowItHolds) {
    test::ComApartment com;
    test::RenderWindow window(32, 32);
    ASSERT_TRUE(window.Ready());
    // A new window may already have an update region. It is cleared first, so that the region
    // found later can come only from InvalidateAll.
    ValidateRect(window.Hwnd(), nullptr);
    RECT dirty{};
    ASSERT_FALSE(GetUpdateRect(window.Hwnd(), &dirty, FALSE));
    RepaintTargets targets;
    targets.Add(window.Hwnd());
    targets.InvalidateAll();
    ASSERT_TRUE(GetUpdateRect(window.Hwnd(), &dirty, FALSE));
    EXPECT_EQ(dirty.right - dirty.left, 32);
    EXPECT_EQ(dirty.bottom - dirty.top, 32);
}

// A frame runs in a fixed order: BeginFrame clears `changed` and the `seen` marks, drawing sets
// `seen`, and EndFrame erases the entries left unmarked.
TEST(FolderThumbnailClientTest, KeepsOnlyTheFoldersDrawnInAFrame) {
    FolderThumbnailClient folders;
    EXPECT_TRUE(folders.client.lowPriorityHost.load());
    // 0x1000000 bytes is 16 MiB.
    EXPECT_EQ(folders.client.cacheBytes, 0x1000000u);
    EXPECT_EQ(folders.client.cacheEntries, 128u);

    FolderThumbnailEntry shown;
    shown.requested = true;
    shown.inFlight = true;
    shown.overBudget = true;
    folders.entries[L"kept"] = shown;
    folders.entries[L"gone"] = shown;

    folders.BeginFrame();
    EXPECT_FALSE(folders.changed);
    for (const auto& [key, entry] : folders.entries) EXPECT_FALSE(entry.seen) << std::string(key.begin(), key.end());
    folders.entries[L"kept"].seen = true;  // what drawing the folder does
    folders.EndFrame();
    // "gone" was not marked in this frame, so only "kept" is left of the two.
    ASSERT_EQ(folders.entries.size(), 1u);
    EXPECT_TRUE(folders.entries.count(L"kept"));
    EXPECT_TRUE(folders.changed);
    // Once the set changed, the one left may ask again.
    const FolderThumbnailEntry& kept = folders.entries[L"kept"];
    // Erasing an entry may free room in the budget, so the survivor's request flags are cleared as
    // well as its overBudget mark.
    EXPECT_FALSE(kept.overBudget);
    EXPECT_FALSE(kept.requested);
    EXPECT_FALSE(kept.inFlight);

    // A frame that draws every entry changes nothing.
    folders.entries[L"kept"].overBudget = true;
    // Nothing is erased in this frame, so overBudget has to survive it; clearing it each time
    // would repeat a request that still has no room.
    folders.BeginFrame();
    folders.entries[L"kept"].seen = true;
    folders.EndFrame();
    EXPECT_FALSE(folders.changed);
    EXPECT_TRUE(folders.entries[L"kept"].overBudget);

    folders.Shutdown();
    EXPECT_TRUE(folders.entries.empty());
}

}  // namespace
}  // namespace quorl::ui
