// The zintra text engine against the stand-in library beside this program: the switches that
// leave it off, the font files it needs, the records it passes (read back from the stand-in's
// journal by offset), release order, the choice of cascade and locale, measuring, drawing, and the
// layout and rendered-text caches.

#include "ui/graphics/zintra_engine.h"

#include "tests/support/render_harness.h"
#include "tests/support/wine.h"
#include "tests/ui/graphics/zintra_test_support.h"
#include "ui/graphics/compositor.h"
#include "ui/graphics/text_formats.h"

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace quorl::ui {
namespace {

using namespace zintra_test;
using Microsoft::WRL::ComPtr;
using test::RenderWindow;

// A closed, empty command list of the device. A draw into it is begun and ended before it is
// closed: Wine closes only a command list that a draw has opened, and its EndDraw on one fails
// (which leaves the list empty).
ComPtr<ID2D1CommandList> EmptyRecording(ID2D1Device* device) {
    // A context of its own, so that the window's context and its target are left as they are. Each
    // failure returns null, which the callers assert on.
    ComPtr<ID2D1DeviceContext> context;
    ComPtr<ID2D1CommandList> list;
    if (FAILED(device->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &context))) return nullptr;
    if (FAILED(context->CreateCommandList(&list))) return nullptr;
    context->SetTarget(list.Get());
    context->BeginDraw();
    context->EndDraw();
    // The list is taken off the context before it is closed, so nothing can draw into it any more.
    // Direct2D draws a command list only once it has been closed.
    context->SetTarget(nullptr);
    return SUCCEEDED(list->Close()) ? list : nullptr;
}

// The window and its device are shared by the suite, while the journal, the injected faults and
// the count of live objects belong to the loaded library. An engine that outlived its test would
// therefore show up in the counts of the next.
class ZintraEngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The window that keeps the device holds no library objects of its own, so that the
        // tests can count what their engines leave behind.
        const ScopedEnvironment off(L"QUORL_ZINTRA", L"0");
        window_ = std::make_unique<RenderWindow>(320, 80);
    }
    // ZintraCacheTest derives from this fixture and uses the same static window, so each of the
    // two suites makes it anew and drops it here.
    static void TearDownTestSuite() { window_.reset(); }

    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the bodies can use the
        // window and the library without checking them again.
        ASSERT_TRUE(window_ && window_->Ready());
        ASSERT_NE(LoadZintraLibrary(), nullptr) << "the stand-in zintra.dll is not beside the program";
        ASSERT_TRUE(StandInLoaded());
        // The library stays loaded between tests, and with it its fault setting and journal. Both
        // are put back so that a test reads only its own calls.
        FailEntryPoint("");
        ClearJournal();
    }
    // Also runs after a failed ASSERT has left a test early, so an injected fault does not reach
    // the next test.
    void TearDown() override { FailEntryPoint(""); }

    static Compositor& C() { return window_->Compositor(); }
    static IDWriteFactory* Factory() { return C().dwriteFactory.Get(); }

    // An engine enabled on the window's device with the given font files.
    std::unique_ptr<ZintraTextEngine> ReadyEngine(const FontFiles& files = {}) {
        // Replaces the folder of an earlier call, and the fixture keeps the new one until the test
        // has ended, beyond the life of an engine held in a local variable.
        folder_.emplace(files);
        auto engine = std::make_unique<ZintraTextEngine>();
        // The result is not checked here, because some tests want an engine that failed to start.
        // The others assert IsReady themselves.
        engine->Initialize(Factory(), C().deviceContext.Get());
        return engine;
    }

    static inline std::unique_ptr<RenderWindow> window_;
    std::optional<FontFolder> folder_;
};

TEST_F(ZintraEngineTest, EnvironmentSwitchesTurnTheEngineOff) {
    const FontFolder fonts;
    struct Row {
        const char* name;
        const wchar_t* variable;
        const wchar_t* value;  // null: unset
        bool ready;
    };
    // The off words are compared as whole texts and without regard to case: OFF, False and 0
    // count, while the sixteen-character row does not, although it begins with false. The
    // compatibility variable turns the engine off for exactly 1, so 11 and true leave it on.
    const Row rows[] = {
        {"upper-case OFF", L"QUORL_ZINTRA", L"OFF", false},
        {"mixed-case False", L"QUORL_ZINTRA", L"False", false},
        {"zero", L"QUORL_ZINTRA", L"0", false},
        {"no is not a switch", L"QUORL_ZINTRA", L"no", true},
        {"disabled is not a switch", L"QUORL_ZINTRA", L"disabled", true},
        {"empty value", L"QUORL_ZINTRA", L"", true},
        {"sixteen characters", L"QUORL_ZINTRA", L"falsefalsefalse0", true},
        {"unset", L"QUORL_ZINTRA", nullptr, true},
        {"compatibility mode 1", L"QUORL_COMPAT_81", L"1", false},
        {"compatibility 11", L"QUORL_COMPAT_81", L"11", true},
        {"compatibility true", L"QUORL_COMPAT_81", L"true", true},
        {"compatibility 0", L"QUORL_COMPAT_81", L"0", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ScopedEnvironment env(row.variable, row.value);
        ZintraTextEngine engine;
        EXPECT_EQ(engine.Initialize(Factory(), C().deviceContext.Get()), row.ready);
        EXPECT_EQ(engine.IsReady(), row.ready);
        // The engine is still in scope, so its objects have to be released by hand before they are
        // counted. In the rows that stay off, the count shows that nothing was left by the
        // attempt.
        engine.ReleaseResources();
        EXPECT_EQ(LiveObjects(), 0);
    }
}

// The journal was emptied in SetUp, so the missing context line proves that null arguments are
// turned away before the library is involved.
TEST_F(ZintraEngineTest, NullFactoryOrContextLeavesTheEngineOff) {
    const FontFolder fonts;
    ZintraTextEngine engine;
    EXPECT_FALSE(engine.Initialize(nullptr, C().deviceContext.Get()));
    EXPECT_FALSE(engine.Initialize(Factory(), nullptr));
    EXPECT_FALSE(engine.IsReady());
    EXPECT_TRUE(LinesOf(ReadJournal(), "zt_context_create").empty()) << "the library is not called";
}

// The files of the faces that the library made, in the order they were made.
std::vector<std::string> CreatedFaces(const std::vector<std::string>& journal) {
    // Failed attempts are in the journal as well, with another status, and are left out here. That
    // is the difference from the list of files asked for: an unusable variable font gives five
    // files asked for and four faces made.
    std::vector<std::string> files;
    for (const std::string& line : LinesOf(journal, "zt_font_face_create")) {
        if (Field(line, "status") == "0") files.push_back(Field(line, "file"));
    }
    return files;
}

TEST_F(ZintraEngineTest, FontFilesDecideTheFacesAndWhetherTheEngineIsReady) {
    using F = FontFile;
    struct Row {
        const char* name;
        // The rows show the order of the five places: YaHei, YaHei bold, the variable Segoe UI,
        // then the static regular and bold. Left empty, all files are present.
        FontFiles files;
        bool ready;
        std::vector<std::string> faces;  // created, in order
        std::vector<std::string> asked;  // every file the library was asked to open, in order
    };
    // A missing file is never passed to the library, while an empty one is passed and refused.
    // SegUIVar.ttf is therefore asked for but not made in the second row, and neither in the
    // third. The search ends at the first file that the engine cannot do without, so a missing
    // YaHei leaves both lists empty.
    const std::vector<Row> rows = {
        {"all present: the variable font twice",
         {},
         true,
         {"msyh.ttc", "msyhbd.ttc", "SegUIVar.ttf", "SegUIVar.ttf"},
         {"msyh.ttc", "msyhbd.ttc", "SegUIVar.ttf", "SegUIVar.ttf"}},
        {"unusable variable font: the static pair",
         {F::Present, F::Present, F::Empty, F::Present, F::Present},
         true,
         {"msyh.ttc", "msyhbd.ttc", "segoeui.ttf", "segoeuib.ttf"},
         {"msyh.ttc", "msyhbd.ttc", "SegUIVar.ttf", "segoeui.ttf", "segoeuib.ttf"}},
        {"missing variable font: the static pair",
         {F::Present, F::Present, F::Missing, F::Present, F::Present},
         true,
         {"msyh.ttc", "msyhbd.ttc", "segoeui.ttf", "segoeuib.ttf"},
         {"msyh.ttc", "msyhbd.ttc", "segoeui.ttf", "segoeuib.ttf"}},
        {"missing YaHei bold", {F::Present, F::Missing, F::Present, F::Present, F::Present}, false, {"msyh.ttc"},
         {"msyh.ttc"}},
        {"missing YaHei: the bold face is not tried", {F::Missing, F::Present, F::Present, F::Present, F::Present},
         false, {}, {}},
        {"no usable Segoe UI pair",
         {F::Present, F::Present, F::Empty, F::Present, F::Missing},
         false,
         {"msyh.ttc", "msyhbd.ttc", "segoeui.ttf"},
         {"msyh.ttc", "msyhbd.ttc", "SegUIVar.ttf", "segoeui.ttf"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClearJournal();
        auto engine = ReadyEngine(row.files);
        EXPECT_EQ(engine->IsReady(), row.ready);
        const std::vector<std::string> journal = ReadJournal();
        EXPECT_EQ(CreatedFaces(journal), row.faces);
        std::vector<std::string> asked;
        for (const std::string& line : LinesOf(journal, "zt_font_face_create")) asked.push_back(Field(line, "file"));
        EXPECT_EQ(asked, row.asked);
        if (!row.ready) {
            EXPECT_EQ(LiveObjects(), 0) << "a failed start releases what it made";
        }
        // Destroys the engine without a call of ReleaseResources, so the count below also covers
        // the destructor.
        engine.reset();
        EXPECT_EQ(LiveObjects(), 0);
    }
}

// A record whose fields have shifted would still compile. The values are therefore compared as the
// library read them, together with the size that each record states for itself.
TEST_F(ZintraEngineTest, RecordsReachTheLibraryAtTheirOffsets) {
    auto engine = ReadyEngine();
    ASSERT_TRUE(engine->IsReady());
    const std::vector<std::string> journal = ReadJournal();

    const std::vector<std::string> context = LinesOf(journal, "zt_context_create");
    ASSERT_EQ(context.size(), 1u);
    EXPECT_EQ(Field(context[0], "size"), "64");
    EXPECT_EQ(Field(context[0], "version"), "1");
    EXPECT_EQ(Field(context[0], "factory"), HexPointer(Factory()));
    EXPECT_EQ(Field(context[0], "at48"), "524288");
    EXPECT_EQ(Field(context[0], "zeros"), "1");

    const std::vector<std::string> renderer = LinesOf(journal, "zt_d2d_renderer_create");
    ASSERT_EQ(renderer.size(), 1u);
    EXPECT_EQ(Field(renderer[0], "size"), "24");
    // The renderer works on the engine's recording context and not on the window's. Text goes into
    // a command list first, and with a shared context that would change the target the window is
    // drawing to.
    EXPECT_EQ(Field(renderer[0], "dc"), HexPointer(engine->State().recordingContext.Get()));
    EXPECT_NE(engine->State().recordingContext.Get(), engine->State().targetContext.Get());
    EXPECT_EQ(Field(renderer[0], "flag"), "0");
    EXPECT_EQ(Field(renderer[0], "zeros"), "1");

    const std::vector<std::string> faces = LinesOf(journal, "zt_font_face_create");
    ASSERT_EQ(faces.size(), 4u);
    // The first two faces are the YaHei files, which are opened without an axis. The last two come
    // from one variable font file and differ only in the axis value, 400 for regular and 700 for
    // bold.
    const char* axes[] = {"", "", "0x77676874:400", "0x77676874:700"};
    for (size_t i = 0; i < faces.size(); ++i) {
        SCOPED_TRACE(faces[i]);
        EXPECT_EQ(Field(faces[i], "size"), "56");
        EXPECT_EQ(Field(faces[i], "index"), "0");
        EXPECT_EQ(Field(faces[i], "axes"), axes[i][0] ? "1" : "0");
        EXPECT_EQ(Field(faces[i], "axis"), axes[i]);
        EXPECT_EQ(Field(faces[i], "zeros"), "1");
    }

    const std::vector<std::string> cascades = LinesOf(journal, "zt_font_cascade_create");
    ASSERT_EQ(cascades.size(), 2u);
    // There is one bold YaHei file, and it serves the weights 600 and 700. The Segoe cascade below
    // names its own three weights first and then the YaHei faces, regular and bold.
    EXPECT_EQ(Field(cascades[0], "entries"), "msyh.ttc:400,msyhbd.ttc:600,msyhbd.ttc:700");
    EXPECT_EQ(Field(cascades[1], "entries"),
              "SegUIVar.ttf:400,SegUIVar.ttf:600,SegUIVar.ttf:700,msyh.ttc:400,msyhbd.ttc:700");
    for (const std::string& line : cascades) {
        EXPECT_EQ(Field(line, "size"), "32");
        EXPECT_EQ(Field(line, "flag"), "0");
        EXPECT_EQ(Field(line, "zeros"), "1");
    }

    const std::vector<std::string> profile = LinesOf(journal, "zt_render_profile_create");
    ASSERT_EQ(profile.size(), 1u);
    EXPECT_EQ(Field(profile[0], "size"), "80");
    // Light and dark get the same six numbers. The draw records have to repeat them as their
    // tuning, which the drawing test checks.
    EXPECT_EQ(Field(profile[0], "light"), "28/1/0.85/1/0/3");
    EXPECT_EQ(Field(profile[0], "dark"), "28/1/0.85/1/0/3");
    EXPECT_EQ(Field(profile[0], "same"), "1");
    EXPECT_EQ(Field(profile[0], "zeros"), "1");
}

// The handles a journal's creating lines returned, in order.
std::vector<std::string> CreatedHandles(const std::vector<std::string>& journal) {
    // Matches the creating calls of every kind by the end of their name, layouts included. A
    // journal taken after text was measured would therefore give more handles than those of the
    // start.
    std::vector<std::string> handles;
    for (const std::string& line : journal) {
        if (line.find("_create ") != std::string::npos && Field(line, "status") == "0") {
            handles.push_back(Field(line, "handle"));
        }
    }
    return handles;
}

TEST_F(ZintraEngineTest, ASecondInitializeReleasesTheOldHandlesFirst) {
    auto engine = ReadyEngine();
    ASSERT_TRUE(engine->IsReady());
    const ZintraLibrary* library = LoadZintraLibrary();
    // This read also empties the journal. The checks after the second start depend on that, since
    // they expect the first release on the very first line.
    const std::vector<std::string> first = CreatedHandles(ReadJournal(true));
    ASSERT_EQ(first.size(), 9u) << "context, renderer, four faces, two cascades, profile";
    // This refers to the live state, whose handles change with the second Initialize. The expected
    // order is therefore written out as text beforehand.
    const ZintraEngineState& s = engine->State();
    // Release order: cascades (Segoe first), faces (Segoe UI bold first), profile, renderer, and
    // the context last.
    const std::vector<std::string> expectedOrder = {
        HexPointer(reinterpret_cast<void*>(s.segoeCascade)), HexPointer(reinterpret_cast<void*>(s.yaheiCascade)),
        HexPointer(reinterpret_cast<void*>(s.segoeBold)),    HexPointer(reinterpret_cast<void*>(s.segoeRegular)),
        HexPointer(reinterpret_cast<void*>(s.yaheiBold)),    HexPointer(reinterpret_cast<void*>(s.yaheiRegular)),
        HexPointer(reinterpret_cast<void*>(s.renderProfile)), HexPointer(reinterpret_cast<void*>(s.renderer)),
        HexPointer(reinterpret_cast<void*>(s.context)),
    };

    ASSERT_TRUE(engine->Initialize(Factory(), C().deviceContext.Get()));
    EXPECT_EQ(LoadZintraLibrary(), library) << "the library is loaded once";
    const std::vector<std::string> journal = ReadJournal();
    ASSERT_GE(journal.size(), expectedOrder.size());
    std::vector<std::string> released;
    // The nine old handles have to fill the first nine lines, so no new object is made while an
    // old one is still held.
    for (size_t i = 0; i < expectedOrder.size(); ++i) {
        EXPECT_EQ(journal[i].compare(0, 11, "zt_release "), 0) << journal[i];
        released.push_back(Field(journal[i], "handle"));
    }
    EXPECT_EQ(released, expectedOrder);
    const std::vector<std::string> second = CreatedHandles(journal);
    ASSERT_EQ(second.size(), 9u);
    for (const std::string& handle : second) {
        EXPECT_EQ(std::find(first.begin(), first.end(), handle), first.end()) << handle << " is new";
    }
    // Nine and not eighteen: the second set took the place of the first instead of joining it.
    EXPECT_EQ(LiveObjects(), 9);
}

TEST_F(ZintraEngineTest, ReleaseResourcesLeavesNoHandleAndNoSubclass) {
    auto engine = ReadyEngine();
    ASSERT_TRUE(engine->IsReady());
    const ComPtr<IDWriteTextFormat> format = MakeFormat(Factory(), L"Segoe UI", 14);
    float width = 0;
    // Puts one layout into the cache, so that the release has to deal with a library object beyond
    // the nine made at the start.
    ASSERT_TRUE(engine->MeasureText(L"cached", 6, format.Get(), &width, nullptr));
    ASSERT_EQ(engine->State().layouts.size(), 1u);

    HWND edit = CreateWindowExW(0, L"EDIT", L"text", WS_CHILD | WS_VISIBLE, 0, 0, 90, 30, window_->Hwnd(), nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(edit);
    // The engine's address is both the id and the reference data of the subclass. A removal has to
    // name the same procedure and id; otherwise the EDIT would go on calling into an engine that
    // is gone.
    const auto id = reinterpret_cast<UINT_PTR>(engine.get());
    ASSERT_TRUE(SetWindowSubclass(edit, ZintraEditSubclassProc, id, id));
    // The test installed the subclass itself, so it has to enter the window here too. This list is
    // how the engine knows which windows to let go of.
    engine->SubclassedEdits().push_back(edit);

    engine->ReleaseResources();
    EXPECT_FALSE(engine->IsReady());
    EXPECT_EQ(LiveObjects(), 0) << "layouts included";
    EXPECT_TRUE(engine->State().layouts.empty());
    EXPECT_TRUE(engine->SubclassedEdits().empty());
    EXPECT_FALSE(RemoveWindowSubclass(edit, ZintraEditSubclassProc, id)) << "the subclass was already removed";
    EXPECT_FALSE(engine->State().targetContext || engine->State().recordingContext ||
                 engine->State().edit.deviceContext);
    // The format is still valid, but the cascades and the library context are gone, so the engine
    // has to decline and not reach for old handles.
    EXPECT_FALSE(engine->MeasureText(L"x", 1, format.Get(), &width, nullptr));
    DestroyWindow(edit);
}

TEST_F(ZintraEngineTest, AFailingEntryPointLeavesTheEngineOffWithNothingHeld) {
    // The names are in the order in which a starting engine calls them, so each row fails later
    // and leaves more to clean up. A failing context leaves nothing, while a failing profile
    // leaves eight objects: context, renderer, four faces and two cascades.
    const char* entries[] = {"zt_context_create", "zt_d2d_renderer_create", "zt_font_face_create",
                             "zt_font_cascade_create", "zt_render_profile_create"};
    for (const char* entry : entries) {
        SCOPED_TRACE(entry);
        FailEntryPoint(entry);
        auto engine = ReadyEngine();
        EXPECT_FALSE(engine->IsReady());
        // The engine itself still exists here, so the clean-up was done by the failed start and
        // not by the destructor.
        EXPECT_EQ(LiveObjects(), 0);
        FailEntryPoint("");
    }
}

TEST_F(ZintraEngineTest, TheFamilyAndTheTextChooseCascadeAndLocale) {
    auto engine = ReadyEngine();
    ASSERT_TRUE(engine->IsReady());
    const ZintraEngineState& s = engine->State();
    struct Row {
        const char* name;
        const wchar_t* family;
        const wchar_t* text;
        bool measured;
        const char* locale;
        zintra::ZtHandle cascade;
    };
    // One CJK or full-width character moves a whole Segoe UI text to the YaHei cascade and zh-CN,
    // while a YaHei format keeps both even for Latin text. The family is compared with regard to
    // case, so segoe ui is declined. Containing Segoe UI is not enough either, as the emoji and
    // icon families show.
    const Row rows[] = {
        {"Segoe UI, Latin", L"Segoe UI", L"Report", true, "en-US", s.segoeCascade},
        {"Segoe UI, one CJK character", L"Segoe UI", L"Report \u62a5", true, "zh-CN", s.yaheiCascade},
        {"Segoe UI, full-width form", L"Segoe UI Semibold", L"\uff21", true, "zh-CN", s.yaheiCascade},
        {"YaHei, Latin", L"Microsoft YaHei UI", L"Report", true, "zh-CN", s.yaheiCascade},
        {"Segoe UI Emoji", L"Segoe UI Emoji", L"Report", false, "", 0},
        {"Segoe UI Symbol Icons", L"Segoe Fluent Icons Segoe UI", L"Report", false, "", 0},
        {"Segoe MDL2 Assets", L"Segoe MDL2 Assets", L"Report", false, "", 0},
        {"lower-case segoe ui", L"segoe ui", L"Report", false, "", 0},
        {"Arial", L"Arial", L"Report", false, "", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClearJournal();
        const ComPtr<IDWriteTextFormat> format = MakeFormat(Factory(), row.family, 14);
        float width = -1;
        float height = -1;
        EXPECT_EQ(engine->MeasureText(row.text, wcslen(row.text), format.Get(), &width, &height), row.measured);
        const std::vector<std::string> layouts = LinesOf(ReadJournal(), "zt_text_layout_create");
        if (!row.measured) {
            EXPECT_TRUE(layouts.empty());
            // Both values started at -1, so declining has to write the outputs as well. A caller
            // that overlooks the result gets 0 and not an old number.
            EXPECT_EQ(width, 0);
            EXPECT_EQ(height, 0);
            continue;
        }
        // Report is measured under two families and needs a layout of its own each time, because
        // the language is part of the cache key.
        ASSERT_EQ(layouts.size(), 1u);
        EXPECT_EQ(Field(layouts[0], "locale"), row.locale);
        EXPECT_EQ(Field(layouts[0], "cascade"), HexPointer(reinterpret_cast<void*>(row.cascade)));
    }
}

TEST_F(ZintraEngineTest, MeasureTextGivesTheLibrarysMetricsAndCachesTheLayout) {
    auto engine = ReadyEngine();
    ASSERT_TRUE(engine->IsReady());
    // A fractional size and a weight between regular and bold, so that rounding either on the way
    // to the library would show in the journal as something other than 14.5 and 600.
    const ComPtr<IDWriteTextFormat> format = MakeFormat(Factory(), L"Segoe UI", 14.5f, DWRITE_FONT_WEIGHT_SEMI_BOLD);
    float width = 0;
    float height = 0;
    ASSERT_TRUE(engine->MeasureText(L"Annual Report.pdf", 17, format.Get(), &width, &height))
        << ::testing::PrintToString(ReadJournal());
    const std::vector<std::string> journal = ReadJournal(true);
    const std::vector<std::string> layouts = LinesOf(journal, "zt_text_layout_create");
    ASSERT_EQ(layouts.size(), 1u);
    EXPECT_EQ(Field(layouts[0], "size"), "112");
    EXPECT_EQ(Field(layouts[0], "text"), "Annual Report.pdf");
    EXPECT_EQ(Field(layouts[0], "length"), "17");
    EXPECT_EQ(Field(layouts[0], "spec"), "48/1");
    EXPECT_EQ(Field(layouts[0], "pixels"), "14.5");
    EXPECT_EQ(Field(layouts[0], "weight"), "600");
    EXPECT_EQ(Field(layouts[0], "locale"), "en-US");
    EXPECT_EQ(Field(layouts[0], "align"), "0");
    EXPECT_EQ(Field(layouts[0], "overflow"), "0");
    // The limit used when the text is only measured. In the layout key of the cache it appears as
    // 10000 * 64 = 640000.
    EXPECT_EQ(Field(layouts[0], "maxwidth"), "10000");
    EXPECT_EQ(Field(layouts[0], "zeros"), "1");
    const std::vector<std::string> metrics = LinesOf(journal, "zt_text_layout_get_metrics");
    ASSERT_EQ(metrics.size(), 1u);
    EXPECT_EQ(Field(metrics[0], "size"), "44");
    EXPECT_GT(width, 0);
    EXPECT_NEAR(width, std::stof(Field(metrics[0], "width")), 1e-3);
    EXPECT_NEAR(height, std::stof(Field(metrics[0], "height")), 1e-3);

    // The same text again takes the cached layout; the library only measures it.
    float again = 0;
    ASSERT_TRUE(engine->MeasureText(L"Annual Report.pdf", 17, format.Get(), &again, nullptr));
    EXPECT_EQ(again, width);
    EXPECT_TRUE(LinesOf(ReadJournal(), "zt_text_layout_create").empty());

    // An empty text is 0 x 0 without the library; italic text is still measured.
    float emptyWidth = -1;
    float emptyHeight = -1;
    EXPECT_TRUE(engine->MeasureText(L"", 0, format.Get(), &emptyWidth, &emptyHeight));
    EXPECT_EQ(emptyWidth, 0);
    EXPECT_EQ(emptyHeight, 0);
    const ComPtr<IDWriteTextFormat> italic =
        MakeFormat(Factory(), L"Segoe UI", 14, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_ITALIC);
    EXPECT_TRUE(engine->MeasureText(L"slanted", 7, italic.Get(), &width, nullptr));

    // A failed layout leaves no cache entry.
    FailEntryPoint("zt_text_layout_create");
    // The text below has not been measured before. It cannot come from the cache and has to reach
    // the failing call, after which the number of entries must be unchanged.
    const size_t cached = engine->State().layouts.size();
    EXPECT_FALSE(engine->MeasureText(L"new text", 8, format.Get(), &width, nullptr));
    EXPECT_EQ(width, 0);
    EXPECT_EQ(engine->State().layouts.size(), cached);
}

TEST_F(ZintraEngineTest, DrawTextPassesFrameAndDrawRecords) {
    auto engine = ReadyEngine();
    ASSERT_TRUE(engine->IsReady());
    const ComPtr<IDWriteTextFormat> format = MakeFormat(Factory(), L"Segoe UI", 14);
    struct Row {
        const char* name;
        uint32_t alignment;
    };
    // The numbers are those of DWRITE_TEXT_ALIGNMENT, where trailing comes before centre.
    const Row rows[] = {{"leading", 0}, {"trailing", 1}, {"centre", 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClearJournal();
        const D2D1_RECT_F rect{10.5f, 5.25f, 210.5f, 35.25f};  // 200 x 30, phases 4/8 and 1/4
        const D2D1_COLOR_F text{0.1f, 0.2f, 0.3f, 1.0f};
        const D2D1_COLOR_F background{1, 1, 1, 1};
        const uint64_t missesBefore = engine->State().misses;
        bool drawn = false;
        ASSERT_HRESULT_SUCCEEDED(window_->Draw([&](ID2D1DeviceContext*) {
            drawn = engine->DrawText(L"Report", 6, format.Get(), rect, text, &background, row.alignment);
        }));
        // The alignment is part of the recording's key, so each row misses once, although all
        // three draw the same text into the same rectangle.
        EXPECT_EQ(engine->State().misses, missesBefore + 1);
        EXPECT_EQ(engine->State().busy, 0);
        const std::vector<std::string> journal = ReadJournal();
        const std::vector<std::string> metrics = LinesOf(journal, "zt_text_layout_get_metrics");
        ASSERT_FALSE(metrics.empty());
        // The expected position is computed from the metrics that the library itself reported, so
        // no width of a particular font is built into the test.
        const float layoutWidth = std::stof(Field(metrics.back(), "width"));
        const float layoutHeight = std::stof(Field(metrics.back(), "height"));

        const std::vector<std::string> frames = LinesOf(journal, "zt_frame_begin");
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(Field(frames[0], "size"), "24");
        EXPECT_EQ(Field(frames[0], "dpi"), "96/96");
        const std::vector<std::string> draws = LinesOf(journal, "zt_frame_draw_text_layout");
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(Field(draws[0], "size"), "112");
        // A recording holds only the fraction of the position, so the left edge at 10.5 starts at
        // 0.5. Trailing text moves by all the free width and centred text by half of it: a layout
        // 40 wide starts at 160.5 or at 80.5.
        float originX = 0.5f;
        if (row.alignment == 1) originX += 200 - layoutWidth;
        if (row.alignment == 2) originX += (200 - layoutWidth) * 0.5f;
        const std::string origin = Field(draws[0], "origin");
        EXPECT_NEAR(std::stof(origin.substr(0, origin.find(','))), originX, 1e-3) << origin;
        // Text is centred vertically whatever its horizontal alignment: a layout 20 high gives (30
        // - 20) * 0.5 + 0.25 = 5.25.
        EXPECT_NEAR(std::stof(origin.substr(origin.find(',') + 1)), (30 - layoutHeight) * 0.5f + 0.25f, 1e-3);
        // The 200 x 30 rectangle, moved so that only its phases 0.5 and 0.25 remain of its
        // position.
        EXPECT_EQ(Field(draws[0], "clip"), "0.5,0.25,200.5,30.25");
        EXPECT_EQ(Field(draws[0], "color"), "0.1,0.2,0.3,1");
        EXPECT_EQ(Field(draws[0], "background"), "1,1,1,1");
        EXPECT_EQ(Field(draws[0], "flag"), "1");
        EXPECT_EQ(Field(draws[0], "tuning"), "28/1/0.85/1/0/3");
        EXPECT_EQ(Field(draws[0], "profile"), HexPointer(reinterpret_cast<void*>(engine->State().renderProfile)));
        EXPECT_EQ(LinesOf(journal, "zt_frame_get_stats").size(), 1u);
        EXPECT_EQ(LinesOf(journal, "zt_frame_end").size(), 1u);
        const std::string frame = Field(frames[0], "handle");
        bool frameReleased = false;
        // The frame is looked up by its handle, since a release of some other object would not
        // show that the frame itself was let go.
        for (const std::string& line : LinesOf(journal, "zt_release")) frameReleased |= Field(line, "handle") == frame;
        EXPECT_TRUE(frameReleased);

        if (test::IsRunningUnderWine()) {
            // Wine's command lists do not record (EndDraw on one fails), so the text is left to
            // DirectWrite and nothing is cached.
            EXPECT_FALSE(drawn);
            EXPECT_TRUE(engine->State().rendered.empty());
        } else {
            EXPECT_TRUE(drawn);
            // One engine serves all the rows and each alignment adds a recording, so the count
            // goes 1, 2, 3.
            EXPECT_EQ(engine->State().rendered.size(), static_cast<size_t>(row.alignment + 1));
        }
    }
}

TEST_F(ZintraEngineTest, ACachedRecordingIsDrawnWithoutTheLibrary) {
    auto engine = ReadyEngine();
    ASSERT_TRUE(engine->IsReady());
    const ComPtr<IDWriteTextFormat> format = MakeFormat(Factory(), L"Segoe UI", 14);
    float width = 0;
    // Measuring first puts the unlimited layout into the cache. Its handle is needed below,
    // because it is part of the recording's key.
    ASSERT_TRUE(engine->MeasureText(L"Report", 6, format.Get(), &width, nullptr));
    // Size and width limit are kept in 64ths of a pixel, as whole numbers: 14 * 64 = 896, and
    // 10000 * 64 = 640000. The key has to match the engine's own in every part, or the lookup
    // below finds nothing.
    const ZintraLayoutKey layoutKey{L"Report", kZintraLanguageLatin, 400, 14 * 64, 640000, 0};
    ASSERT_EQ(engine->State().layouts.count(layoutKey), 1u);
    const zintra::ZtHandle layout = engine->State().layouts.at(layoutKey).layout;

    // A recording stored under the key that the draw below computes: same layout, text, size,
    // phases, colours and alignment.
    const D2D1_RECT_F rect{20.25f, 4.5f, 220.25f, 34.5f};
    const D2D1_COLOR_F text{0, 0, 0, 1};
    const D2D1_COLOR_F background{0.1f, 0.1f, 0.1f, 1};
    // An empty list is enough, since the test looks at whether the stored recording is used and
    // not at the pixels.
    const ComPtr<ID2D1CommandList> list = EmptyRecording(C().d2dDevice.Get());
    ASSERT_TRUE(list);
    // The cost of 400 is made up. It only has to be small enough for the cache to accept the
    // entry.
    engine->StoreRendered(MakeZintraRenderKey(layout, L"Report", rect, text, background, 2), list.Get(), 400);
    ClearJournal();

    bool drawn = false;
    ASSERT_HRESULT_SUCCEEDED(window_->Draw([&](ID2D1DeviceContext*) {
        drawn = engine->DrawText(L"Report", 6, format.Get(), rect, text, &background, 2);
    }));
    EXPECT_TRUE(drawn);
    EXPECT_EQ(engine->State().hits, 1u);
    EXPECT_EQ(engine->State().misses, 0u);
    const std::vector<std::string> journal = ReadJournal();
    EXPECT_TRUE(LinesOf(journal, "zt_text_layout_create").empty());
    EXPECT_TRUE(LinesOf(journal, "zt_frame_begin").empty()) << "nothing is recorded again";

    // Another alignment of the same text is another recording.
    ASSERT_HRESULT_SUCCEEDED(window_->Draw([&](ID2D1DeviceContext*) {
        engine->DrawText(L"Report", 6, format.Get(), rect, text, &background, 0);
    }));
    // The layout and the text are the same as before, so this miss comes from the alignment alone.
    EXPECT_EQ(engine->State().misses, 1u);
}

TEST_F(ZintraEngineTest, DrawTextDeclinesWhatTheEngineDoesNotDraw) {
    auto engine = ReadyEngine();
    ASSERT_TRUE(engine->IsReady());
    const ComPtr<IDWriteTextFormat> segoe = MakeFormat(Factory(), L"Segoe UI", 14);
    const ComPtr<IDWriteTextFormat> italic =
        MakeFormat(Factory(), L"Segoe UI", 14, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_ITALIC);
    const ComPtr<IDWriteTextFormat> condensed = MakeFormat(Factory(), L"Segoe UI", 14, DWRITE_FONT_WEIGHT_NORMAL,
                                                           DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_CONDENSED);
    const ComPtr<IDWriteTextFormat> emoji = MakeFormat(Factory(), L"Segoe UI Emoji", 14);
    const D2D1_RECT_F wide{0, 0, 300, 30};
    struct Row {
        const char* name;
        // Not owned: the ComPtrs above keep the formats alive while the rows are used.
        IDWriteTextFormat* format;
        const wchar_t* text;
        D2D1_RECT_F rect;
    };
    // MeasureText accepts italic text but DrawText does not, so a measured width is no promise
    // that the text will be drawn here. In the last row, the slack of max(14 x 0.25, 4) = 4 leaves
    // 2 of the 6 pixels, too few for any fitted text.
    const Row rows[] = {
        {"empty text", segoe.Get(), L"", wide},
        {"italic", italic.Get(), L"Report", wide},
        {"condensed", condensed.Get(), L"Report", wide},
        {"emoji family", emoji.Get(), L"Report", wide},
        {"no format", nullptr, L"Report", wide},
        {"empty rectangle", segoe.Get(), L"Report", D2D1_RECT_F{10, 0, 10, 30}},
        {"too narrow even when fitted", segoe.Get(), L"A long name that cannot fit", D2D1_RECT_F{0, 0, 6, 30}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClearJournal();
        const uint64_t misses = engine->State().misses;
        // Starts as true, so that the check for false also fails if the draw callback never runs.
        bool drawn = true;
        ASSERT_HRESULT_SUCCEEDED(window_->Draw([&](ID2D1DeviceContext*) {
            drawn = engine->DrawText(row.text, wcslen(row.text), row.format, row.rect, D2D1::ColorF(0), nullptr, 0);
        }));
        EXPECT_FALSE(drawn);
        EXPECT_EQ(engine->State().misses, misses) << "declined before any recording";
        EXPECT_TRUE(LinesOf(ReadJournal(), "zt_frame_begin").empty());
    }
}

TEST_F(ZintraEngineTest, AWideTextIsRefittedOnce) {
    auto engine = ReadyEngine();
    ASSERT_TRUE(engine->IsReady());
    const ComPtr<IDWriteTextFormat> format = MakeFormat(Factory(), L"Segoe UI", 16);
    float full = 0;
    // Measuring first gives the full width and leaves the unlimited layout in the cache. After the
    // journal is cleared, a layout created by the draw can only be the refitted one.
    ASSERT_TRUE(engine->MeasureText(L"Quarterly figures and notes", 27, format.Get(), &full, nullptr));
    ClearJournal();
    const float w = full * 0.75f;  // slack = max(16 x 0.25, 4) = 4
    ASSERT_HRESULT_SUCCEEDED(window_->Draw([&](ID2D1DeviceContext*) {
        engine->DrawText(L"Quarterly figures and notes", 27, format.Get(), D2D1_RECT_F{0, 0, w, 30}, D2D1::ColorF(0),
                         nullptr, 0);
    }));
    const std::vector<std::string> layouts = LinesOf(ReadJournal(), "zt_text_layout_create");
    ASSERT_EQ(layouts.size(), 1u) << "the unconstrained layout was cached";
    // The refitted layout asks for overflow 3, where a layout made for measuring asks for 0.
    EXPECT_EQ(Field(layouts[0], "overflow"), "3");
    // The limit is rounded to 64ths of a pixel: a width of 150.01 leaves 146.01, which is 9344.64
    // of them, rounded to 9345 and passed as about 146.016.
    EXPECT_NEAR(std::stof(Field(layouts[0], "maxwidth")), static_cast<float>(lroundf((w - 4) * 64)) / 64.0f, 1e-3);
}

TEST(ZintraKeys, TextHashIsFnv1aOverLittleEndianUnits) {
    // Each UTF-16 unit enters the hash as two bytes, the low one first, so abc is hashed as 61 00
    // 62 00 63 00.
    EXPECT_EQ(ZintraTextHash(L"abc"), 0xCEC64E155111225Dull);
    EXPECT_EQ(ZintraTextHash(L""), 0xcbf29ce484222325ull);
    EXPECT_NE(ZintraTextHash(L"\u0100"), ZintraTextHash(L"\u0001")) << "both bytes of a unit count";
}

TEST(ZintraKeys, ColoursPackRedLowAlphaHigh) {
    // Red 1 gives FF in the lowest byte, green 0.5 * 255 = 127.5 is rounded up to 80 hex, blue is
    // 0 and alpha 1 gives FF at the top.
    EXPECT_EQ(PackZintraColor(D2D1_COLOR_F{1, 0.5f, 0, 1}), 0xFF0080FFu);
    // Red -1 is raised to 0 and green 2 lowered to FF, while blue 0.2 * 255 = 51 is 33 hex.
    EXPECT_EQ(PackZintraColor(D2D1_COLOR_F{-1, 2, 0.2f, 0}), 0x0033FF00u) << "clamped";
}

TEST(ZintraKeys, PhasesQuantisePositions) {
    const D2D1_COLOR_F black{0, 0, 0, 1};
    const D2D1_COLOR_F white{1, 1, 1, 1};
    // Every key is for the same text in a box of 100 x 20, so two keys can differ only in
    // position, background or alignment.
    auto key = [&](float left, float top, const D2D1_COLOR_F& background, uint32_t alignment = 0) {
        return MakeZintraRenderKey(7, L"Report", D2D1_RECT_F{left, top, left + 100, top + 20}, black, background,
                                   alignment);
    };
    struct Row {
        const char* name;
        std::vector<ZintraRenderKey> keys;
        size_t distinct;
    };
    // The horizontal phase counts eighths of a pixel and the vertical one quarters. 10.05 is 0.4
    // of an eighth past the pixel and stays at phase 0, while 5.25 is phase 1. Whole pixels drop
    // out, so text that moves by whole pixels can use its recording again.
    const Row rows[] = {
        {"10.0 and 10.5: two keys", {key(10.0f, 5, white), key(10.5f, 5, white)}, 2},
        {"10.0 and 10.05: one key", {key(10.0f, 5, white), key(10.05f, 5, white)}, 1},
        {"top 5.0 and 5.25: two keys", {key(10, 5.0f, white), key(10, 5.25f, white)}, 2},
        {"a whole pixel apart: one key", {key(10.0f, 5, white), key(11.0f, 6, white)}, 1},
        {"light and dark backgrounds: two keys", {key(10, 5, white), key(10, 5, black)}, 2},
        {"three alignments: three keys", {key(10, 5, white, 0), key(10, 5, white, 1), key(10, 5, white, 2)}, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The set uses the hash as well as the comparison, so equal keys with different hashes
        // could also show up as too many entries.
        std::unordered_set<ZintraRenderKey, ZintraRenderKeyHash> set(row.keys.begin(), row.keys.end());
        EXPECT_EQ(set.size(), row.distinct);
    }
    EXPECT_EQ(key(10.5f, 5.75f, white).xPhase, 4);
    EXPECT_EQ(key(10.5f, 5.75f, white).yPhase, 3);
    EXPECT_EQ(key(10.97f, 5, white).xPhase, 7) << "clamped below the next pixel";
    EXPECT_EQ(key(10, 5, black).darkBackground, 1);
    EXPECT_EQ(key(10, 5, white).darkBackground, 0);
    // Sizes are kept in 64ths of a pixel: 100 * 64 = 6400 and 20 * 64 = 1280.
    EXPECT_EQ(key(10, 5, white).width, 6400);
    EXPECT_EQ(key(10, 5, white).height, 1280);
}

TEST(ZintraKeys, RecordingCostIsFourBytesPerPixelOfTheDrawnBox) {
    // The width counted is the smaller of the layout's width plus 2 and the box. Here 302 against
    // 300 gives 300, and 300 * 300 * 4 = 360000. In the next check 42.2 against 300 gives 42.2,
    // rounded up to 43.
    EXPECT_EQ(ZintraRenderedCost(300, 300, 300), 360000u);
    EXPECT_EQ(ZintraRenderedCost(40.2f, 300, 20), 43u * 20u * 4u) << "the layout's width plus 2, rounded up";
    EXPECT_EQ(ZintraRenderedCost(0, 0.2f, 0.2f), 4u) << "at least one pixel";
}

// Works on the caches directly, with keys made by hand, so that entries can be stored and counted
// without drawing any text.
class ZintraCacheTest : public ZintraEngineTest {
protected:

    // Keys with the same layout differ through n, in both the hash and the width. The layout
    // handle is set apart because recordings are also dropped by layout.
    static ZintraRenderKey Key(uint64_t layout, int32_t n) {
        ZintraRenderKey key;
        key.layout = layout;
        key.textHash = static_cast<uint64_t>(n);
        key.width = 64 * n;
        return key;
    }
};

TEST_F(ZintraCacheTest, RenderedEntriesAreStoredFoundAndTrimmedOldestFirst) {
    // Never initialized: the cache of recordings works without the library, fonts or a drawing
    // context of the engine.
    ZintraTextEngine engine;
    const ComPtr<ID2D1CommandList> list = EmptyRecording(C().d2dDevice.Get());
    ASSERT_TRUE(list);
    ZintraEngineState& s = engine.State();

    struct Row {
        const char* name;
        uint64_t cost;
        bool stored;
    };
    // 360000 bytes are too many for a single entry, while 65536 are still accepted. A cost of 0 is
    // refused as well.
    const Row rows[] = {{"a 300 x 300 text", 360000, false}, {"nothing", 0, false}, {"64 KiB", 65536, true},
                        {"one byte", 1, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The remainder turns the costs into the keys 0, 0, 536 and 1. The first two can share a
        // key because neither is stored, and key 1 is the entry that is replaced further down.
        const ZintraRenderKey key = Key(1, static_cast<int32_t>(row.cost % 1000));
        engine.StoreRendered(key, list.Get(), row.cost);
        EXPECT_EQ(engine.FindRendered(key) != nullptr, row.stored);
    }
    // The two entries that were stored: 65536 + 1.
    EXPECT_EQ(s.renderedBytes, 65537u);

    // Storing a key again replaces its entry: no eviction, no double count.
    engine.StoreRendered(Key(1, 1), list.Get(), 8);
    // The old cost is taken off before the new one is added: 65537 - 1 + 8 = 65544.
    EXPECT_EQ(s.renderedBytes, 65544u);
    EXPECT_EQ(s.evictions, 0u);

    // Count bound: 512 entries; the least recently used goes first, and a lookup makes an entry recent.
    ZintraTextEngine counted;
    // At 4 bytes each the entries stay far below the byte bound, so only their number can cause an
    // eviction.
    for (int32_t n = 0; n < 512; ++n) counted.StoreRendered(Key(2, n), list.Get(), 4);
    ASSERT_NE(counted.FindRendered(Key(2, 0)), nullptr);
    counted.StoreRendered(Key(2, 512), list.Get(), 4);
    EXPECT_EQ(counted.State().rendered.size(), 512u);
    EXPECT_EQ(counted.State().evictions, 1u);
    EXPECT_NE(counted.FindRendered(Key(2, 0)), nullptr);
    EXPECT_EQ(counted.FindRendered(Key(2, 1)), nullptr) << "the oldest untouched entry went";
    EXPECT_EQ(counted.State().renderedBytes, 512u * 4u);

    // Byte bound: 8 MiB.
    ZintraTextEngine sized;
    for (int32_t n = 0; n < 200; ++n) sized.StoreRendered(Key(3, n), list.Get(), 65536);
    // 8 MiB hold 8388608 / 65536 = 128 entries. Of the 200 stored, the 72 oldest went, which are 0
    // to 71.
    EXPECT_EQ(sized.State().rendered.size(), 128u);
    EXPECT_EQ(sized.State().renderedBytes, 8388608u);
    EXPECT_EQ(sized.State().evictions, 72u);
    EXPECT_EQ(sized.FindRendered(Key(3, 71)), nullptr);
    EXPECT_NE(sized.FindRendered(Key(3, 72)), nullptr);
}

TEST_F(ZintraCacheTest, The513thLayoutEvictsTheOldestWithItsRecordings) {
    auto engine = ReadyEngine();
    ASSERT_TRUE(engine->IsReady());
    const ComPtr<IDWriteTextFormat> format = MakeFormat(Factory(), L"Segoe UI", 12);
    const ComPtr<ID2D1CommandList> list = EmptyRecording(C().d2dDevice.Get());
    ASSERT_TRUE(list);
    ZintraEngineState& s = engine->State();
    float width = 0;
    // Fills the cache to its bound with distinct texts. The newest stands at the front of
    // layoutOrder, so name 0 has moved to the back.
    for (int n = 0; n < 512; ++n) {
        const std::wstring text = L"name " + std::to_wstring(n);
        ASSERT_TRUE(engine->MeasureText(text.c_str(), text.size(), format.Get(), &width, nullptr)) << n;
    }
    ASSERT_EQ(s.layouts.size(), 512u);
    // A reference into the list, which no longer holds once the entry is evicted. The handle
    // needed for the later checks is therefore copied out first.
    const ZintraLayoutKey& oldestKey = s.layoutOrder.back();
    ASSERT_EQ(oldestKey.text, L"name 0");
    const zintra::ZtHandle oldest = s.layouts.at(oldestKey).layout;
    const zintra::ZtHandle other = s.layouts.at(s.layoutOrder.front()).layout;
    // Two recordings belong to the layout about to go and one to another layout, which has to keep
    // it.
    engine->StoreRendered(Key(oldest, 1), list.Get(), 100);
    engine->StoreRendered(Key(oldest, 2), list.Get(), 100);
    engine->StoreRendered(Key(other, 3), list.Get(), 100);
    ClearJournal();

    ASSERT_TRUE(engine->MeasureText(L"name 512", 8, format.Get(), &width, nullptr));
    EXPECT_EQ(s.layouts.size(), 512u);
    EXPECT_EQ(s.layoutOrder.back().text, L"name 1");
    // A recording's key names its layout by handle, and the handle means nothing once the layout
    // is released, so its recordings leave with it.
    EXPECT_EQ(s.rendered.size(), 1u);
    EXPECT_NE(engine->FindRendered(Key(other, 3)), nullptr);
    // The counter covers the two recordings and not the layout itself. The bytes fall with them:
    // 300 - 2 * 100 = 100.
    EXPECT_EQ(s.evictions, 2u);
    EXPECT_EQ(s.renderedBytes, 100u);
    const std::vector<std::string> released = LinesOf(ReadJournal(), "zt_release");
    // Only the layout goes back to the library. The recordings are Direct2D command lists and are
    // not released through it.
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(Field(released[0], "handle"), HexPointer(reinterpret_cast<void*>(oldest)));
    EXPECT_EQ(Field(released[0], "kind"), "layout");
}

TEST_F(ZintraEngineTest, TheCompositorsEngineIsReachedThroughItsHooks) {
    // Has to exist before the window, since the compositor's engine looks for the font files when
    // it starts with the device.
    const FontFolder fonts;
    RenderWindow window(200, 40);
    ASSERT_TRUE(window.Ready());
    Compositor& c = window.Compositor();
    ASSERT_TRUE(c.textEngine && c.textEngine->IsReady());
    const ComPtr<IDWriteTextFormat> format = MakeFormat(c.dwriteFactory.Get(), L"Segoe UI", 14);
    // The backend is a setting of the whole process, so the old value is kept and put back before
    // the test ends.
    const int32_t backend = TextBackend();
    SetTextBackend(0);
    EXPECT_EQ(c.UsesZintraText(), c.UsesZintraEdit()) << "both follow high contrast alone under backend 0";
    ClearJournal();
    float width = 0;
    float height = 0;
    EXPECT_TRUE(c.TryZintraMeasureText(L"Report", format.Get(), &width, &height));
    const std::vector<std::string> metrics = LinesOf(ReadJournal(), "zt_text_layout_get_metrics");
    ASSERT_EQ(metrics.size(), 1u);
    EXPECT_NEAR(width, std::stof(Field(metrics[0], "width")), 1e-3);
    ASSERT_NE(c.ZintraStats(), nullptr);
    // The statistics are the engine's own state and not a copy of it, so a pointer taken once
    // shows later changes too.
    EXPECT_EQ(c.ZintraStats(), &c.textEngine->State());

    // Another text backend keeps the engine away from text.
    SetTextBackend(1);
    EXPECT_FALSE(c.UsesZintraText());
    EXPECT_FALSE(c.TryZintraMeasureText(L"Report", format.Get(), &width, &height));
    EXPECT_EQ(width, 0);
    SetTextBackend(backend);

    // Releasing the device releases the engine's objects; the engine itself stays.
    ZintraTextEngine* engine = c.textEngine.get();
    c.ReleaseDeviceResources();
    EXPECT_EQ(c.textEngine.get(), engine);
    EXPECT_FALSE(engine->IsReady());
    EXPECT_FALSE(c.UsesZintraEdit());
    // The suite's own window was made with the engine switched off, so the objects of this
    // window's engine were the only ones to count.
    EXPECT_EQ(LiveObjects(), 0);
}

}  // namespace
}  // namespace quorl::ui
