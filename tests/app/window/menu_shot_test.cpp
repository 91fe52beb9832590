// The menu screenshot run of the main program ("--menushot"), observed from outside: the picture of the
// sample menu with the verb named by QUORL_TEST_MENU_VERB.

#include <gtest/gtest.h>

#include <objbase.h>

#include <string>

#include "tests/app/program_child.h"
#include "tests/app/window/shot_picture.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

namespace quorl {
namespace {

TEST(MenuShot, WritesTheSampleMenuWithTheNamedVerb) {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    test::TempDir dir;
    const std::wstring picturePath = dir.Child(L"menu.png");
    const std::wstring withoutVerbPath = dir.Child(L"menu-plain.png");
    const test::ScopedEnvironment hidden(L"QUORL_TEST_HIDDEN_SHOT", L"1");
    long withVerb = -2;
    {
        const test::ScopedEnvironment verb(L"QUORL_TEST_MENU_VERB", L"Open with Sample Viewer");
        test::Child child(L"--menushot \"" + picturePath + L"\"");
        ASSERT_TRUE(child.Started());
        withVerb = child.Wait();
    }
    long withoutVerb = -2;
    {
        const test::ScopedEnvironment verb(L"QUORL_TEST_MENU_VERB", nullptr);
        test::Child child(L"--menushot \"" + withoutVerbPath + L"\"");
        ASSERT_TRUE(child.Started());
        withoutVerb = child.Wait();
    }
    EXPECT_EQ(withVerb, 0);
    EXPECT_EQ(withoutVerb, 0);

    test::Picture picture;
    test::Picture plain;
    ASSERT_TRUE(test::ReadPng(picturePath, picture));
    ASSERT_TRUE(test::ReadPng(withoutVerbPath, plain));
    // The 20-pixel margins around a panel at least 160 wide; one more row for the verb.
    EXPECT_GE(picture.width, 200u);
    EXPECT_GE(picture.width, plain.width);  // the verb's label may widen the panel
    EXPECT_GT(picture.height, plain.height);
    EXPECT_EQ(picture.At(0, 0).a, 0.0f);
    EXPECT_EQ(picture.At(picture.width - 1, picture.height - 1).a, 0.0f);
    // The panel's top inset in one of the two panel colours.
    const D2D1_COLOR_F inset = picture.At(picture.width / 2, 22);
    EXPECT_EQ(inset.a, 1.0f);
    const bool light = test::Distance(inset, D2D1_COLOR_F{249 / 255.0f, 249 / 255.0f, 249 / 255.0f, 1}) <= 2;
    const bool dark = test::Distance(inset, D2D1_COLOR_F{43 / 255.0f, 43 / 255.0f, 43 / 255.0f, 1}) <= 2;
    EXPECT_TRUE(light || dark) << test::Describe(inset);
    if (SUCCEEDED(com)) CoUninitialize();
}

}  // namespace
}  // namespace quorl
