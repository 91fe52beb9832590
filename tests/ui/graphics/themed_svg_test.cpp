// The sidebar's colour icons: the glyph table, the plain rewrite of an SVG and its parts, the icons the
// program ships (parsed by XmlLite), and loading and drawing them on a real window.

#include "ui/graphics/themed_svg.h"

#include "tests/support/render_harness.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/wine.h"
#include "ui/graphics/d2d1_declarations.h"
#include "ui/graphics/drawing_helpers.h"
#include "ui/renderer/main_renderer.h"
#include "ui/fluent/painter.h"
#include "ui/graphics/theme.h"
#include "ui/renderer/themed_svg_icons.h"

#include <windows.h>
#include <shlwapi.h>
#include <xmllite.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;

// The ids of the shipped icons, each with the glyph that shows it.
struct ShippedIcon {
    const char* name;
    // A single UTF-16 unit, so a view of length 1 over this field is the whole text that the
    // lookup takes.
    wchar_t glyph;
    // The number of an RCDATA resource in the test program itself; ResourceBytes finds the SVG
    // text by it.
    uint32_t id;
};
// The order carries no meaning, but the count does: a sixteenth entry needs the 15 raised, while a
// count above the number of entries would leave zeroed icons with a null name for the tests to
// walk over.
constexpr std::array<ShippedIcon, 15> kShippedIcons{{
    {"star", 0xE735, 112},
    {"history", 0xE823, 113},
    {"desktop", 0xE7F4, 114},
    {"downloads", 0xE896, 115},
    {"recycle bin", 0xE75C, 116},
    {"drive", 0xE7F1, 117},
    {"folder with document", 0xE8B7, 118},
    {"globe", 0xE968, 119},
    {"search", 0xE721, 120},
    {"PC", 0xE977, 127},
    {"copy", 0xE8EF, 108},
    {"apps", 0xE8A9, 121},
    {"tag", 0xE8EC, 128},
    {"right panel", 0xE8A0, 122},
    {"right panel, contracted", 0xE89F, 123},
}};

// An id between the shipped ones that names no resource.
constexpr uint32_t kMissingIcon = 109;

// The lookup takes the whole text and answers 0 for anything but exactly one listed unit. A listed
// glyph with a second unit before or after it therefore gives 0, just as an unlisted or empty text
// does.
TEST(SvgResourceForGlyph, MapsOneListedCharacterOnly) {
    struct Case {
        const char* name;
        std::wstring_view text;
        uint32_t expected;
    };
    const Case cases[] = {
        {"star", L"\uE735", 112},
        {"right panel, contracted", L"\uE89F", 123},
        {"copy, the lowest id", L"\uE8EF", 108},
        {"PC", L"\uE977", 127},
        {"tag", L"\uE8EC", 128},
        {"two units, the first listed", L"\uE735\uE735", 0},
        {"a listed glyph after a letter", L"a\uE735", 0},
        {"an icon-font glyph without a colour icon", L"\uE710", 0},
        {"a letter", L"a", 0},
        {"empty", L"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(SvgResourceForGlyph(c.text), c.expected) << c.name;
    // Two glyphs that shared an id would each pass the comparison in the loop if the table agreed
    // with them. Collecting the ids shows it: a repeated id leaves the set smaller than the table.
    std::set<uint32_t> ids;
    for (const ShippedIcon& icon : kShippedIcons) {
        EXPECT_EQ(SvgResourceForGlyph(std::wstring_view(&icon.glyph, 1)), icon.id) << icon.name;
        ids.insert(icon.id);
    }
    EXPECT_EQ(ids.size(), kShippedIcons.size());
}

// A name counts only at the start of the text or after white space, and the equals sign must
// follow it directly. White space may stand between the equals sign and the opening quote, which
// can be single or double. A missing, unquoted, unterminated or empty value all give an empty
// view, so a caller can't tell these cases apart.
TEST(ReadSvgAttribute, FindsOnlyWholeAttributeNames) {
    struct Case {
        const char* name;
        std::string_view tag;
        std::string_view attribute;
        std::string_view expected;
    };
    // The tags are passed without their closing bracket. In the third case the first d is the
    // value of id and is followed by a quote, not by an equals sign, so the search has to go on to
    // the real attribute.
    const Case cases[] = {
        {"an id before the outline", R"~(<path id="p1" d="M1 1h2v2z")~", "d", "M1 1h2v2z"},
        {"only an id", R"~(<path id="p1")~", "d", ""},
        {"an id holding the name", R"~(<path id="d" d="M0 0z")~", "d", "M0 0z"},
        {"fill is not fill-rule", R"~(<path fill-rule="evenodd" fill="#fff")~", "fill", "#fff"},
        {"fill-rule alone has no fill", R"~(<path fill-rule="evenodd")~", "fill", ""},
        {"single quotes", "<path d='M2 2z'", "d", "M2 2z"},
        {"spaces and a tab after the equals sign", "<path d= \t\"M3 3z\"", "d", "M3 3z"},
        {"after a tab", "<path\td=\"M4 4z\"", "d", "M4 4z"},
        {"after a line end", "<path\nd=\"M5 5z\"", "d", "M5 5z"},
        {"at the start of the text", "viewBox=\"0 0 48 48\"", "viewBox", "0 0 48 48"},
        {"no opening quote", "<path d=M1", "d", ""},
        {"no closing quote", "<path d=\"M1", "d", ""},
        {"a space before the equals sign", "<path d =\"M1\"", "d", ""},
        {"an empty value", "<path d=\"\"", "d", ""},
        {"the first of two", R"~(<path d="A" d="B")~", "d", "A"},
        {"a stop colour", R"~(<stop offset="0" stop-color="#36dff1"/)~", "stop-color", "#36dff1"},
        {"an empty name", R"~(<path d="A")~", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadSvgAttribute(c.tag, c.attribute), c.expected) << c.name;
}

// Paint that can't be shown as one flat colour becomes #0094f0: an empty value, none, or a
// reference to a gradient the map doesn't hold. Other text is passed through unchecked, so the
// unfinished reference "url(#g" comes back as it went in.
TEST(ResolveSvgPaint, FallsBackForMissingPaint) {
    // The key is the bare id, without the "url(#" and ")" that surround it in a fill.
    const SvgGradientColours colours{{"g", "#112233"}};
    struct Case {
        const char* name;
        std::string_view value;
        std::string_view expected;
    };
    const Case cases[] = {
        {"empty", "", "#0094f0"},
        {"none", "none", "#0094f0"},
        {"a known gradient", "url(#g)", "#112233"},
        {"an undefined gradient", "url(#h)", "#0094f0"},
        {"a reference with an empty id", "url(#)", "#0094f0"},
        {"a reference without its parenthesis", "url(#g", "url(#g"},
        {"a colour", "#abcdef", "#abcdef"},
        {"a named colour", "red", "red"},
    };
    for (const Case& c : cases) EXPECT_EQ(ResolveSvgPaint(c.value, colours), c.expected) << c.name;
}

TEST(CollectGradientColours, TakesTheFirstStopColourOfTheFirstDefinition) {
    // Each gradient here tests one rule: a plain one, a first stop without a colour, no coloured
    // stop at all, a repeated id, no id, and an element that is never closed.
    const std::string_view svg =
        R"~(<defs>)~"
        R"~(<linearGradient id="first" x1="0"><stop offset="0" stop-color="#36dff1"/><stop offset="1" stop-color="#000000"/></linearGradient>)~"
        R"~(<radialGradient id="skip"><stop offset="0"/><stop offset="1" stop-color="#123456"/></radialGradient>)~"
        R"~(<linearGradient id="none"><stop offset="0"/></linearGradient>)~"
        R"~(<linearGradient id="first"><stop stop-color="#ffffff"/></linearGradient>)~"
        R"~(<linearGradient><stop stop-color="#999999"/></linearGradient>)~"
        R"~(<radialGradient id="open"><stop stop-color="#777777"/>)~"
        R"~(</defs>)~";
    // "first" keeps #36dff1 although a later definition offers #ffffff, "skip" takes the colour of
    // its second stop, and "none" gets the fallback colour. The gradient without an id and the one
    // left open give no entry.
    const SvgGradientColours expected{{"first", "#36dff1"}, {"skip", "#123456"}, {"none", "#0094f0"}};
    EXPECT_EQ(CollectGradientColours(svg), expected);
    EXPECT_TRUE(CollectGradientColours("<svg><path d=\"M0 0z\"/></svg>").empty());
}

// The opening tag that the rewrite is expected to write. It has a viewBox but no width, height or
// fill, even when the input's root carries them. The raw strings use a ~ delimiter because a fill
// such as "url(#a)" holds a parenthesis followed by a quote, which would end a plain raw string
// early.
constexpr std::string_view kHead = R"~(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">)~";
// Id "a" is defined twice and the first stop of "b" has no colour, so the cases that refer to them
// also test which definition and which stop are taken.
constexpr std::string_view kDefs = R"~(<defs><linearGradient id="a"><stop offset="0" stop-color="#36dff1"/>)~"
                                   R"~(<stop offset="1" stop-color="#0078d4"/></linearGradient>)~"
                                   R"~(<linearGradient id="b"><stop offset="0"/><stop offset=".5" stop-color="#123456"/>)~"
                                   R"~(</linearGradient><linearGradient id="a"><stop stop-color="#ff0000"/>)~"
                                   R"~(</linearGradient></defs>)~";

// The gradients go behind the body, as in the shipped icons, so a path's reference points forward
// to a definition that comes later in the text.
std::string Wrap(std::string_view openingTag, std::string_view body) {
    return std::string(openingTag) + std::string(body) + std::string(kDefs) + "</svg>";
}

// The expected output around the given paths. An input that leaves no path is expected to give an
// empty string instead, not an SVG without content.
std::string Plain(std::string_view paths) { return std::string(kHead) + std::string(paths) + "</svg>"; }

// The comparison is exact text, so the order of the written attributes matters: fill, then d, then
// fill-rule when it is evenodd. In the first case the input has d before fill and the output has
// them the other way round.
TEST(RecolorSvg, RewritesPathsIntoFlatColours) {
    constexpr std::string_view kIconTag = R"~(<svg width="24" height="24" fill="none" viewBox="0 0 24 24">)~";
    struct Case {
        const char* name;
        std::string input;
        std::string expected;
    };
    // Only path elements with an outline survive. Circles, rectangles and groups go, a path inside
    // a group is kept without its stroke and transform, and a path with fill-opacity is dropped
    // whole instead of being drawn solid. Text cut off inside a path still gives the paths before
    // it.
    const Case cases[] = {
        {"a gradient's first stop", Wrap(kIconTag, R"~(<path d="M0 0h4v4z" fill="url(#a)"/>)~"),
         Plain(R"~(<path fill="#36dff1" d="M0 0h4v4z"/>)~")},
        {"a stop without stop-color is passed over", Wrap(kIconTag, R"~(<path fill="url(#b)" d="M1 1z"/>)~"),
         Plain(R"~(<path fill="#123456" d="M1 1z"/>)~")},
        {"fill none", Wrap(kIconTag, R"~(<path fill="none" d="M1 1z"/>)~"), Plain(R"~(<path fill="#0094f0" d="M1 1z"/>)~")},
        {"no fill", Wrap(kIconTag, R"~(<path d="M1 1z"/>)~"), Plain(R"~(<path fill="#0094f0" d="M1 1z"/>)~")},
        {"an undefined gradient", Wrap(kIconTag, R"~(<path fill="url(#zz)" d="M1 1z"/>)~"),
         Plain(R"~(<path fill="#0094f0" d="M1 1z"/>)~")},
        {"a flat colour stays", Wrap(kIconTag, R"~(<path fill="#ff8800" d="M1 1z"/>)~"),
         Plain(R"~(<path fill="#ff8800" d="M1 1z"/>)~")},
        {"a path with fill-opacity is dropped",
         Wrap(kIconTag, R"~(<path fill="url(#a)" fill-opacity=".7" d="M9 9z"/><path fill="url(#a)" d="M1 1z"/>)~"),
         Plain(R"~(<path fill="#36dff1" d="M1 1z"/>)~")},
        {"evenodd is kept", Wrap(kIconTag, R"~(<path fill-rule="evenodd" d="M1 1z" fill="url(#a)" clip-rule="evenodd"/>)~"),
         Plain(R"~(<path fill="#36dff1" d="M1 1z" fill-rule="evenodd"/>)~")},
        {"the first of two gradients with one id", Wrap(kIconTag, R"~(<path fill="url(#a)" d="M2 2z"/>)~"),
         Plain(R"~(<path fill="#36dff1" d="M2 2z"/>)~")},
        {"an id before the outline", Wrap(kIconTag, R"~(<path id="shape" d="M3 3h1z" fill="url(#a)"/>)~"),
         Plain(R"~(<path fill="#36dff1" d="M3 3h1z"/>)~")},
        {"only an id, no outline", Wrap(kIconTag, R"~(<path id="shape" fill="url(#a)"/>)~"), ""},
        {"strokes, transforms and groups are left out",
         Wrap(kIconTag, R"~(<g opacity=".5"><rect width="4" height="4"/><path d="M1 1z" stroke="#000" transform="scale(2)" fill="#fff"/></g>)~"),
         Plain(R"~(<path fill="#fff" d="M1 1z"/>)~")},
        {"a circle only", Wrap(kIconTag, R"~(<circle cx="12" cy="12" r="8" fill="url(#a)"/>)~"), ""},
        {"a circle beside a path", Wrap(kIconTag, R"~(<circle cx="12" cy="12" r="8"/><path d="M1 1z" fill="url(#a)"/>)~"),
         Plain(R"~(<path fill="#36dff1" d="M1 1z"/>)~")},
        {"the viewBox is taken over", Wrap(R"~(<svg viewBox="0 0 48 48">)~", R"~(<path d="M1 1z" fill="#fff"/>)~"),
         R"~(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 48 48"><path fill="#fff" d="M1 1z"/></svg>)~"},
        {"no viewBox", Wrap("<svg>", R"~(<path d="M1 1z" fill="#fff"/>)~"), Plain(R"~(<path fill="#fff" d="M1 1z"/>)~")},
        {"a path without its closing bracket ends the scan",
         R"~(<svg><path d="M1 1z" fill="#fff"/><path d="M2 2z")~", Plain(R"~(<path fill="#fff" d="M1 1z"/>)~")},
        {"not an SVG", "plain text", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(RecolorSvg(c.input), c.expected) << c.name;
}

// XmlLite, loaded at run time as the toolchain has no import library for it.
class XmlParser {
public:
    XmlParser() : module_(LoadLibraryW(L"xmllite.dll")) {
        // The function pointer is cast by way of void* because compilers warn about a direct cast
        // between unlike function types. If the library or its entry point can't be found, create_
        // stays null and Ready reports it.
        if (module_) create_ = reinterpret_cast<Create>(reinterpret_cast<void*>(GetProcAddress(module_, "CreateXmlReader")));
    }
    ~XmlParser() {
        // The readers that Parse makes are local to it and released before it returns, so none is
        // left that would need the library's code after this.
        if (module_) FreeLibrary(module_);
    }
    // Copying is ruled out because each copy would free the same module handle.
    XmlParser(const XmlParser&) = delete;
    XmlParser& operator=(const XmlParser&) = delete;

    // Parse calls create_ without checking it, so this must be true before the first Parse.
    bool Ready() const { return create_ != nullptr; }

    struct Element {
        std::string name;
        std::vector<std::pair<std::string, std::string>> attributes;
        // The root has depth 0 and its direct children depth 1, which is how the shipped icons are
        // checked for shapes inside groups.
        int depth = 0;
        // An absent attribute and an empty one both give an empty string.
        std::string Attribute(std::string_view attribute) const {
            for (const auto& [key, value] : attributes) {
                if (key == attribute) return value;
            }
            return {};
        }
    };

    // The elements in document order, or nothing when the text is not well-formed XML.
    std::optional<std::vector<Element>> Parse(std::string_view text) const {
        ComPtr<IXmlReader> reader;
        if (FAILED(create_(__uuidof(IXmlReader), reinterpret_cast<void**>(reader.GetAddressOf()), nullptr))) {
            return std::nullopt;
        }
        ComPtr<IStream> stream;
        // SHCreateMemStream copies the bytes and returns a stream that already carries one
        // reference. Attach takes that reference over; assigning the pointer would add a second
        // one and leak the stream.
        stream.Attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(text.data()), static_cast<UINT>(text.size())));
        if (!stream || FAILED(reader->SetInput(stream.Get()))) return std::nullopt;
        std::vector<Element> elements;
        XmlNodeType type = XmlNodeType_None;
        HRESULT hr = S_OK;
        // Read gives S_OK for each node, S_FALSE at the end of the input and a failure code for
        // malformed text, so the last result tells the caller how the loop ended.
        while ((hr = reader->Read(&type)) == S_OK) {
            // End tags are a node type of their own and are passed over here, so an element
            // appears once whether or not it closes itself.
            if (type != XmlNodeType_Element) continue;
            Element element;
            element.name = Narrow(reader.Get(), &IXmlReader::GetLocalName);
            UINT depth = 0;
            // Read while the reader still stands on the element, before it moves on to the
            // attributes.
            reader->GetDepth(&depth);
            element.depth = static_cast<int>(depth);
            // Moving to an attribute gives S_FALSE when there is none left, or none at all, so an
            // element without attributes skips the loop.
            for (HRESULT more = reader->MoveToFirstAttribute(); more == S_OK; more = reader->MoveToNextAttribute()) {
                element.attributes.emplace_back(Narrow(reader.Get(), &IXmlReader::GetLocalName),
                                                Narrow(reader.Get(), &IXmlReader::GetValue));
            }
            reader->MoveToElement();
            elements.push_back(std::move(element));
        }
        // Elements read before an error are thrown away: a text that breaks off halfway gives
        // nothing, not a partial list.
        if (hr != S_FALSE) return std::nullopt;
        return elements;
    }

private:
    using Create = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);

    // Takes the getter as a member pointer so that names and values share one conversion. The
    // reader owns the text it hands out and keeps it only until it moves, so the characters are
    // copied at once.
    static std::string Narrow(IXmlReader* reader, HRESULT (STDMETHODCALLTYPE IXmlReader::*get)(const WCHAR**, UINT*)) {
        const WCHAR* text = nullptr;
        UINT length = 0;
        if (FAILED((reader->*get)(&text, &length)) || !text) return {};
        std::string out;
        // Each UTF-16 unit outside ASCII becomes a question mark. The names and values compared in
        // these tests are ASCII, so nothing they look for is lost.
        for (UINT i = 0; i < length; ++i) out.push_back(text[i] < 0x80 ? static_cast<char>(text[i]) : '?');
        return out;
    }

    HMODULE module_;
    // Points into the loaded library and is valid only as long as module_ is held.
    Create create_ = nullptr;
};

// Looks in the running program, which has the icons linked in. The view points straight at the
// module's mapped image, so there is nothing to free and it stays valid while the program runs. A
// missing resource gives an empty view.
std::string_view ResourceBytes(uint32_t id) {
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), RT_RCDATA);
    if (!found) return {};
    HGLOBAL loaded = LoadResource(module, found);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    return bytes ? std::string_view(static_cast<const char*>(bytes), SizeofResource(module, found)) : std::string_view();
}

// Checks each icon twice: the original must keep to the narrow form that the rewrite understands,
// and the rewritten text must still parse and hold nothing but coloured paths below its root.
TEST(ShippedSvgIcons, AreWellFormedGradientIconsThatRewriteToPaths) {
    XmlParser parser;
    ASSERT_TRUE(parser.Ready());
    // Other tests use this id for a resource that can't be found, so it has to stay free when
    // icons are added.
    ASSERT_TRUE(ResourceBytes(kMissingIcon).empty());
    for (const ShippedIcon& icon : kShippedIcons) {
        SCOPED_TRACE(icon.name);
        const std::string_view svg = ResourceBytes(icon.id);
        ASSERT_FALSE(svg.empty());
        const auto elements = parser.Parse(svg);
        ASSERT_TRUE(elements.has_value()) << "not well-formed";
        ASSERT_FALSE(elements->empty());
        // Elements come in document order, so the first one is the root.
        const XmlParser::Element& root = elements->front();
        EXPECT_EQ(root.name, "svg");
        EXPECT_EQ(root.Attribute("width"), "24");
        EXPECT_EQ(root.Attribute("height"), "24");
        EXPECT_EQ(root.Attribute("fill"), "none");
        EXPECT_EQ(root.Attribute("viewBox"), "0 0 24 24");

        // One to four gradient-filled paths, each gradient defined behind them.
        std::set<std::string> gradients;
        std::vector<std::string> references;
        int paths = 0;
        bool defsSeen = false;
        for (const XmlParser::Element& element : *elements) {
            if (element.name == "defs") defsSeen = true;
            if (element.name == "linearGradient" || element.name == "radialGradient") {
                // The insert reports false for an id already in the set. Two gradients without an
                // id would be caught as well, since both would insert an empty string.
                EXPECT_TRUE(gradients.insert(element.Attribute("id")).second) << "repeated id";
            }
            if (element.name == "path" || element.name == "circle") {
                EXPECT_FALSE(defsSeen) << "a shape after the gradients";
                EXPECT_EQ(element.depth, 1) << "a shape inside a group";
                const std::string fill = element.Attribute("fill");
                // The prefix is five characters and the closing parenthesis one, so a length above
                // 6 leaves at least one for the id. For "url(#a)", 7 characters long, the next
                // line takes 7 - 6 = 1 character from position 5, which is "a".
                ASSERT_TRUE(fill.size() > 6 && fill.rfind("url(#", 0) == 0 && fill.back() == ')') << fill;
                references.push_back(fill.substr(5, fill.size() - 6));
            }
            if (element.name == "path") ++paths;
        }
        // Circles don't count towards this minimum: the rewrite drops them, so an icon made of
        // circles alone would come out empty.
        EXPECT_GE(paths, 1);
        EXPECT_LE(paths, 4);
        // Checked after the whole document has been read, because the gradients stand behind the
        // shapes that refer to them.
        for (const std::string& reference : references) EXPECT_EQ(gradients.count(reference), 1u) << reference;

        const std::string plain = RecolorSvg(svg);
        ASSERT_FALSE(plain.empty());
        const auto rewritten = parser.Parse(plain);
        ASSERT_TRUE(rewritten.has_value()) << plain;
        // The root and at least one path.
        ASSERT_GE(rewritten->size(), 2u);
        for (size_t i = 1; i < rewritten->size(); ++i) {
            EXPECT_EQ((*rewritten)[i].name, "path");
            // A reference that was not resolved would begin with "u". The fallback colour also
            // begins with "#", so this alone doesn't prove that the gradient was found; the check
            // of the references above does.
            EXPECT_EQ((*rewritten)[i].Attribute("fill").front(), '#');
        }
    }
}

// Asks for the interface itself instead of a system version, so the answer fits the Direct2D that
// is really in use. A null context gives false.
bool PlatformHasSvgDocuments(ID2D1DeviceContext* dc) {
    ComPtr<ID2D1DeviceContext5> svg;
    return dc && SUCCEEDED(dc->QueryInterface(__uuidof(ID2D1DeviceContext5), reinterpret_cast<void**>(svg.GetAddressOf())));
}

// One window serves the whole suite: a window brings a device of its own, which costs seconds under Wine.
class ThemedSvgIconTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // COM is set up before the window and, in TearDownTestSuite, released after it.
        com_ = new test::ComApartment();
        shared_ = new test::RenderWindow(160, 80);
    }
    static void TearDownTestSuite() {
        delete shared_;
        shared_ = nullptr;
        delete com_;
        com_ = nullptr;
    }

    void SetUp() override {
        // A fatal failure here keeps the test body from running, so the tests can rely on a
        // working window.
        ASSERT_TRUE(window_.Ready()) << window_.Compositor().lastError;
        renderer_.compositor = &window_.Compositor();
    }

    // Leaves out svgUnavailableDevice on purpose of the checks below, which see it set while this
    // still holds.
    bool NothingRecorded() const {
        return !renderer_.svgContext && renderer_.svgDocuments.empty() && renderer_.failedSvgIcons.empty();
    }

    // Bound while the fixture is constructed, which works because SetUpTestSuite has already made
    // the window. The renderer and its services belong to the single test, so icons loaded by one
    // test don't reach the next.
    test::RenderWindow& window_ = *shared_;
    PreviewCacheBundle services_;
    MainRenderer renderer_{services_};

private:
    static inline test::ComApartment* com_ = nullptr;
    static inline test::RenderWindow* shared_ = nullptr;
};

TEST_F(ThemedSvgIconTest, NothingLoadsWithoutADeviceContextOrInCompatibilityMode) {
    // This renderer has no compositor at all; further down it gets one that has no device. Both
    // must be refused without a trace, as neither says anything about the icon.
    MainRenderer unbound(services_);
    EXPECT_FALSE(LoadThemedSvgIcon(unbound, 112));
    EXPECT_FALSE(DrawThemedSvgIcon(unbound, 112, D2D1_RECT_F{0, 0, 24, 24}, 1));
    EXPECT_TRUE(!unbound.svgContext && unbound.svgDocuments.empty() && unbound.failedSvgIcons.empty());

    Compositor withoutDevice;
    unbound.compositor = &withoutDevice;
    EXPECT_FALSE(LoadThemedSvgIcon(unbound, 112));
    EXPECT_TRUE(unbound.failedSvgIcons.empty());

    // The renderer from SetUp has a working device, so where SVG documents exist it is this
    // variable alone that makes the calls fail.
    test::ScopedEnvironment compat(L"QUORL_COMPAT_81", L"1");
    for (const ShippedIcon& icon : kShippedIcons) {
        EXPECT_FALSE(LoadThemedSvgIcon(renderer_, icon.id)) << icon.name;
        EXPECT_FALSE(DrawThemedSvgIcon(renderer_, icon.id, D2D1_RECT_F{0, 0, 24, 24}, 1)) << icon.name;
    }
    EXPECT_TRUE(NothingRecorded());
}

// Where Direct2D has no SVG documents (Wine), the query of the SVG-capable context fails before any
// resource is read: no icon is marked failed, only the device is remembered as one without them, and
// the sidebar's glyph draws in the icon's place.
TEST_F(ThemedSvgIconTest, WithoutSvgDocumentsTheContextQueryFailsAndTheGlyphDraws) {
    if (PlatformHasSvgDocuments(window_.Compositor().deviceContext.Get())) {
        GTEST_SKIP() << "this Direct2D makes SVG documents; the loading test covers it";
    }
    for (const ShippedIcon& icon : kShippedIcons) {
        EXPECT_FALSE(LoadThemedSvgIcon(renderer_, icon.id)) << icon.name;
    }
    // A missing resource is marked as failed only where the lookup is reached, as the loading test
    // shows. That nothing is recorded here proves that the context query came first.
    EXPECT_FALSE(LoadThemedSvgIcon(renderer_, kMissingIcon));
    EXPECT_TRUE(NothingRecorded());
    // What is stored is the generation number of the device, with 0 standing for none. The next
    // check makes sure that the two numbers don't agree merely because both are 0.
    EXPECT_EQ(renderer_.svgUnavailableDevice, window_.Compositor().deviceGeneration);
    EXPECT_NE(renderer_.svgUnavailableDevice, 0u);
    DiscardThemedSvgIcons(renderer_);
    EXPECT_EQ(renderer_.svgUnavailableDevice, 0u);

    const D2D1_RECT_F rect{20, 20, 60, 60};
    const Theme theme = BuildTheme(false, D2D1_COLOR_F{0, 120 / 255.0f, 212 / 255.0f, 1});
    // Starts as true so that the check after the drawing fails if the callback never ran.
    bool drewSvg = true;
    fluent::Painter painter;
    ASSERT_HRESULT_SUCCEEDED(window_.Draw([&](ID2D1DeviceContext* dc) {
        dc->Clear(D2D1_COLOR_F{1, 1, 1, 1});
        drewSvg = DrawThemedSvgIcon(renderer_, 112, rect, 1);
        painter.Attach(&window_.Compositor());
        if (!drewSvg && painter.BeginFrame(theme, false)) painter.DrawIconGlyph(L"\uE735", rect, D2D1_COLOR_F{0, 0, 0, 1});
    }));
    EXPECT_FALSE(drewSvg);
    EXPECT_TRUE(NothingRecorded());
    const test::Pixels pixels = window_.ReadBack();
    // Pixels close to white count as background; the others are counted by whether they lie in the
    // rectangle. Its right and bottom edges are exclusive, so 20 to 60 covers the pixels 20 to 59.
    int inside = 0, outside = 0;
    for (int y = 0; y < pixels.height; ++y) {
        for (int x = 0; x < pixels.width; ++x) {
            if (test::NearRgb(pixels.At(x, y), 0xFFFFFF, 40)) continue;
            (x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom ? inside : outside)++;
        }
    }
    EXPECT_GT(inside, 40) << "the fallback glyph drew nothing";
    EXPECT_EQ(outside, 0);
}

TEST_F(ThemedSvgIconTest, LoadsEachIconOnceAndDrawsItCentred) {
    QUORL_SKIP_UNDER_WINE("Wine's Direct2D has no ID2D1DeviceContext5 and so no SVG documents; Windows 10 1703 "
                          "and later load every shipped icon and draw it");
    ASSERT_TRUE(PlatformHasSvgDocuments(window_.Compositor().deviceContext.Get()));
    for (const ShippedIcon& icon : kShippedIcons) {
        EXPECT_TRUE(LoadThemedSvgIcon(renderer_, icon.id)) << icon.name;
    }
    EXPECT_EQ(renderer_.svgDocuments.size(), kShippedIcons.size());
    // Holding a reference keeps the first document alive. Without it a document made again could
    // land at the same address and pass for the old one.
    const ComPtr<ID2D1SvgDocument> star = renderer_.svgDocuments[112];
    EXPECT_TRUE(LoadThemedSvgIcon(renderer_, 112));
    EXPECT_EQ(renderer_.svgDocuments[112], star) << "made again";
    EXPECT_FALSE(LoadThemedSvgIcon(renderer_, kMissingIcon));
    // With a usable context the missing resource is recorded against the icon, unlike in the test
    // without SVG documents.
    EXPECT_EQ(renderer_.failedSvgIcons.count(kMissingIcon), 1u);

    struct Case {
        const char* name;
        D2D1_RECT_F rect;
        bool drawn;
        D2D1_RECT_F square;
    };
    // The icon fills the largest centred square. For the second rectangle the side is min(40, 20)
    // = 20 and the left edge 20 + (40 - 20) / 2 = 30, which gives 30 to 50 across. The first has a
    // side of 1 and is refused; its square is empty, so any coloured pixel would count as outside.
    const Case cases[] = {
        {"20 x 1 is too small", {10, 10, 30, 11}, false, {}},
        {"40 x 20 draws 20 x 20, centred across", {20, 30, 60, 50}, true, {30, 30, 50, 50}},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected answer, so a callback that didn't run can't pass.
        bool drawn = !c.drawn;
        ASSERT_HRESULT_SUCCEEDED(window_.Draw([&](ID2D1DeviceContext* dc) {
            dc->Clear(D2D1_COLOR_F{1, 1, 1, 1});
            drawn = DrawThemedSvgIcon(renderer_, 112, c.rect, 1.5f);
        }));
        EXPECT_EQ(drawn, c.drawn) << c.name;
        const test::Pixels pixels = window_.ReadBack();
        int inside = 0, outside = 0;
        for (int y = 0; y < pixels.height; ++y) {
            for (int x = 0; x < pixels.width; ++x) {
                if (test::NearRgb(pixels.At(x, y), 0xFFFFFF, 24)) continue;
                (x >= c.square.left && x < c.square.right && y >= c.square.top && y < c.square.bottom ? inside : outside)++;
            }
        }
        EXPECT_EQ(outside, 0) << c.name;
        EXPECT_EQ(inside > 40, c.drawn) << c.name;
    }

    // The root's opacity is written on every draw, clamped to 0..1.
    for (const auto& [given, written] : {std::pair{1.5f, 1.0f}, std::pair{-0.2f, 0.0f}, std::pair{0.4f, 0.4f}}) {
        // The value is captured by name because a structured binding could not be captured by
        // reference before C++20.
        ASSERT_HRESULT_SUCCEEDED(window_.Draw([&, given = given](ID2D1DeviceContext*) {
            EXPECT_TRUE(DrawThemedSvgIcon(renderer_, 112, D2D1_RECT_F{0, 0, 24, 24}, given));
        }));
        ComPtr<ID2D1SvgElement> root;
        renderer_.svgDocuments[112]->GetRoot(&root);
        ASSERT_NE(root, nullptr);
        // Lies outside 0..1, so it can't be mistaken for a written opacity.
        float opacity = -1;
        ASSERT_HRESULT_SUCCEEDED(root->GetAttributeValue(L"opacity", D2D1_SVG_ATTRIBUTE_POD_TYPE_FLOAT, &opacity,
                                                         sizeof(opacity)));
        EXPECT_FLOAT_EQ(opacity, written) << "given " << given;
    }

    DiscardThemedSvgIcons(renderer_);
    EXPECT_TRUE(NothingRecorded());
    // Discarding must leave the renderer able to load the icon afresh, not only empty.
    EXPECT_TRUE(LoadThemedSvgIcon(renderer_, 112));
}

// The output pointer must be cleared on every failing path, including those that reject an
// argument before any work is done.
TEST_F(ThemedSvgIconTest, RenderSvgResourceChecksItsArgumentsAndTheResource) {
    ID2D1DeviceContext* dc = window_.Compositor().deviceContext.Get();
    struct Case {
        const char* name;
        ID2D1RenderTarget* target;
        uint16_t id;
        D2D1_SIZE_F viewport;
        HRESULT expected;
    };
    // The missing resource is expected to give E_FAIL on Wine too, although its context can't make
    // SVG documents. The resource is therefore looked up before the context is queried, the
    // reverse of the order in LoadThemedSvgIcon.
    const Case cases[] = {
        {"no context", nullptr, 112, {24, 24}, E_INVALIDARG},
        {"a viewport of width 0", dc, 112, {0, 24}, E_INVALIDARG},
        {"a viewport of negative height", dc, 112, {24, -1}, E_INVALIDARG},
        {"a missing resource", dc, kMissingIcon, {24, 24}, E_FAIL},
    };
    for (const Case& c : cases) {
        ID2D1Bitmap* out = reinterpret_cast<ID2D1Bitmap*>(uintptr_t{0x10});  // never used, only seen cleared
        EXPECT_EQ(RenderSvgResource(c.target, c.id, D2D1_SIZE_U{48, 48}, c.viewport, &out), c.expected) << c.name;
        EXPECT_EQ(out, nullptr) << c.name;
    }
    EXPECT_EQ(RenderSvgResource(dc, 112, D2D1_SIZE_U{48, 48}, D2D1_SIZE_F{24, 24}, nullptr), E_INVALIDARG);

    ID2D1Bitmap* out = nullptr;
    // Width and height differ so that a bitmap with the two swapped would be noticed. The viewport
    // is given separately and doesn't set the pixel size.
    const HRESULT hr = RenderSvgResource(dc, 112, D2D1_SIZE_U{48, 32}, D2D1_SIZE_F{24, 24}, &out);
    ComPtr<ID2D1Bitmap> bitmap;
    // Takes ownership before the checks, so a fatal failure below still releases the bitmap.
    bitmap.Attach(out);
    if (test::IsRunningUnderWine()) {
        EXPECT_EQ(hr, E_NOINTERFACE) << "Wine's Direct2D has no SVG documents";
        EXPECT_EQ(out, nullptr);
    } else {
        ASSERT_HRESULT_SUCCEEDED(hr);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->GetPixelSize().width, 48u);
        EXPECT_EQ(out->GetPixelSize().height, 32u);
    }
}

}  // namespace
}  // namespace quorl::ui
