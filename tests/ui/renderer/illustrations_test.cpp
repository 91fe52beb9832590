// The empty states' pictures as the built program carries them: quorl.exe is loaded as an image
// resource file (never run) and each RCDATA picture is read with XmlLite, which must find a
// well-formed SVG document whose viewBox is the picture's design size.

#include <windows.h>
#include <shlwapi.h>
#include <xmllite.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/unique_handle.h"
#include "tests/app/program_child.h"

namespace quorl {
namespace {

using Microsoft::WRL::ComPtr;

// What a picture's document holds: the root element with its viewBox, the ids of the root's children
// by their element names, and how many elements there are.
struct SvgOutline {
    std::wstring root;
    std::wstring viewBox;
    std::vector<std::pair<std::wstring, std::wstring>> childIds;  // (element, id)
    std::vector<std::wstring> hiddenIds;                           // ids whose element says display="none"
    int elements = 0;
};

// Reads the whole text with XmlLite; nothing when it is not well-formed XML.
std::optional<SvgOutline> ReadSvg(std::string_view text) {
    using Create = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);
    static const common::UniqueModule xmllite(LoadLibraryW(L"xmllite.dll"));
    const auto create =
        xmllite ? reinterpret_cast<Create>(reinterpret_cast<void*>(GetProcAddress(xmllite.Get(), "CreateXmlReader")))
                : nullptr;
    ComPtr<IXmlReader> reader;
    if (!create || FAILED(create(__uuidof(IXmlReader), reinterpret_cast<void**>(reader.GetAddressOf()), nullptr))) {
        return std::nullopt;
    }
    ComPtr<IStream> stream;
    stream.Attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(text.data()), static_cast<UINT>(text.size())));
    if (!stream || FAILED(reader->SetInput(stream.Get()))) return std::nullopt;
    reader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit);

    const auto read = [&](HRESULT (STDMETHODCALLTYPE IXmlReader::*get)(const WCHAR**, UINT*)) {
        const WCHAR* value = nullptr;
        UINT length = 0;
        return SUCCEEDED((reader.Get()->*get)(&value, &length)) && value ? std::wstring(value, length) : std::wstring();
    };
    SvgOutline outline;
    XmlNodeType type = XmlNodeType_None;
    HRESULT hr = S_OK;
    while ((hr = reader->Read(&type)) == S_OK) {
        if (type != XmlNodeType_Element) continue;
        ++outline.elements;
        UINT depth = 0;
        reader->GetDepth(&depth);
        const std::wstring name = read(&IXmlReader::GetLocalName);
        std::wstring id;
        bool hidden = false;
        for (HRESULT more = reader->MoveToFirstAttribute(); more == S_OK; more = reader->MoveToNextAttribute()) {
            const std::wstring attribute = read(&IXmlReader::GetLocalName);
            const std::wstring value = read(&IXmlReader::GetValue);
            if (attribute == L"id") id = value;
            if (attribute == L"display" && value == L"none") hidden = true;
            if (depth == 0 && attribute == L"viewBox") outline.viewBox = value;
        }
        reader->MoveToElement();
        if (depth == 0) outline.root = name;
        if (depth == 1 && !id.empty()) outline.childIds.emplace_back(name, id);
        if (hidden) outline.hiddenIds.push_back(id);
    }
    if (hr != S_FALSE) return std::nullopt;
    return outline;
}

// The four numbers of a viewBox; nothing unless there are exactly four.
std::optional<std::vector<double>> ViewBoxNumbers(const std::wstring& text) {
    std::wistringstream in(text);
    std::vector<double> numbers;
    double value = 0;
    while (in >> value) numbers.push_back(value);
    if (!in.eof() || numbers.size() != 4) return std::nullopt;
    return numbers;
}

class IllustrationResources : public ::testing::Test {
protected:
    void SetUp() override {
        program_.Reset(LoadLibraryExW(test::ProgramPath().c_str(), nullptr,
                                      LOAD_LIBRARY_AS_IMAGE_RESOURCE | LOAD_LIBRARY_AS_DATAFILE));
        ASSERT_TRUE(program_) << "quorl.exe could not be loaded as a resource file, error " << GetLastError();
    }

    // The bytes of an RCDATA resource of the program, empty when it is missing.
    std::string_view Picture(int id) const {
        HRSRC info = FindResourceW(program_.Get(), MAKEINTRESOURCEW(id), RT_RCDATA);
        if (info == nullptr) return {};
        HGLOBAL loaded = LoadResource(program_.Get(), info);
        const auto* bytes = static_cast<const char*>(loaded != nullptr ? LockResource(loaded) : nullptr);
        return bytes ? std::string_view(bytes, SizeofResource(program_.Get(), info)) : std::string_view();
    }

    common::UniqueModule program_;
};

TEST_F(IllustrationResources, EachPictureIsAWellFormedSvgOfItsDesignSize) {
    const struct {
        const char* name;
        int id;
        double width;
        double height;
    } cases[] = {
        {"empty folder", 102, 512, 360},      {"nothing selected", 103, 320, 240}, {"no recent items", 104, 512, 360},
        {"no starred items", 105, 512, 360}, {"no excluded folders", 106, 512, 360},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string_view text = Picture(c.id);
        ASSERT_FALSE(text.empty()) << "RCDATA " << c.id << " is not in the program";
        const std::optional<SvgOutline> svg = ReadSvg(text);
        ASSERT_TRUE(svg.has_value()) << "not well-formed XML";
        EXPECT_EQ(svg->root, L"svg");
        const auto box = ViewBoxNumbers(svg->viewBox);
        ASSERT_TRUE(box.has_value()) << "viewBox \"" << std::string(svg->viewBox.begin(), svg->viewBox.end()) << "\"";
        EXPECT_EQ((*box)[0], 0);
        EXPECT_EQ((*box)[1], 0);
        EXPECT_EQ((*box)[2], c.width);
        EXPECT_EQ((*box)[3], c.height);
        // A picture, not an empty frame; and nothing hidden that the renderer would not show.
        EXPECT_GE(svg->elements, 5);
        EXPECT_TRUE(svg->hiddenIds.empty());
    }
    EXPECT_TRUE(Picture(107).empty()) << "the pictures end at 106";
}

TEST_F(IllustrationResources, TheEmptyFolderHasTheBackgroundGroupThatTheRendererHides) {
    const std::optional<SvgOutline> folder = ReadSvg(Picture(102));
    ASSERT_TRUE(folder.has_value());
    int groups = 0;
    for (const auto& [element, id] : folder->childIds) {
        if (id == L"background") {
            ++groups;
            EXPECT_EQ(element, L"g");
        }
    }
    EXPECT_EQ(groups, 1) << "one group \"background\" under the root";
    // The others have no such card.
    for (const int id : {103, 104, 105, 106}) {
        const std::optional<SvgOutline> other = ReadSvg(Picture(id));
        ASSERT_TRUE(other.has_value()) << id;
        for (const auto& child : other->childIds) EXPECT_NE(child.second, L"background") << id;
    }
}

}  // namespace
}  // namespace quorl
