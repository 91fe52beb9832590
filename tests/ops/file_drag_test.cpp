/*
 * Checks the data object, format enumerator and drop source behind a file drag by calling their
 * COM methods directly, with no mouse and no drop target. Most tests read a format through
 * ReadFormat and compare the raw bytes with an expected block built by hand. ID lists are compared
 * with what the shell itself parses for the same paths, so those tests need real files, which the
 * fixture creates in a temporary folder. OLE is started once for the whole run, before the first
 * test.
 */
#include "ops/file_drag.h"

#include <shlobj.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;

// googletest calls SetUp before the first test and TearDown after the last, so each successful
// OleInitialize is balanced by one OleUninitialize on the same thread.
class OleApartment : public testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr))); }
    void TearDown() override { OleUninitialize(); }
};
// Registration happens during static initialisation, ahead of RUN_ALL_TESTS. googletest owns the
// object and deletes it, so nothing here may free it.
const testing::Environment* const kOle = testing::AddGlobalTestEnvironment(new OleApartment);

// A lindex of -1 asks for the whole content. tymed is a bit mask, so a caller may pass several
// media at once, as RefusesWhatItCannotGive does.
FORMATETC ContentFormat(CLIPFORMAT format, DWORD tymed = TYMED_HGLOBAL) {
    return FORMATETC{format, nullptr, DVASPECT_CONTENT, -1, tymed};
}

// The bytes of one format of a data object; empty and a failed result when it gives none.
HRESULT ReadFormat(IDataObject* data, CLIPFORMAT format, std::string& bytes) {
    // Cleared first, so that a failed read can't leave the bytes of an earlier call in a string
    // the tests reuse.
    bytes.clear();
    FORMATETC etc = ContentFormat(format);
    STGMEDIUM medium{};
    const HRESULT hr = data->GetData(&etc, &medium);
    if (FAILED(hr)) return hr;
    EXPECT_EQ(medium.tymed, static_cast<DWORD>(TYMED_HGLOBAL));
    // With no pUnkForRelease the receiver owns the block, and ReleaseStgMedium below frees the
    // memory itself.
    EXPECT_EQ(medium.pUnkForRelease, nullptr);
    // The whole block is taken, terminators and any surplus included, so the exact comparisons in
    // the tests also notice extra bytes at the end.
    const size_t size = GlobalSize(medium.hGlobal);
    if (const void* locked = GlobalLock(medium.hGlobal)) {
        bytes.assign(static_cast<const char*>(locked), size);
        GlobalUnlock(medium.hGlobal);
    }
    ReleaseStgMedium(&medium);
    return hr;
}

// The value as it lies in memory: DROPEFFECT_MOVE, which is 2, gives the bytes 02 00 00 00.
std::string FileDragDwordBytes(DWORD value) { return std::string(reinterpret_cast<const char*>(&value), sizeof(value)); }

// The + 1 takes in the terminating NUL that c_str() guarantees. L"D:\\x" has 4 characters and
// gives (4 + 1) * 2 = 10 bytes.
std::string FileDragWideBytes(const std::wstring& text) {
    return std::string(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(wchar_t));
}

// Keeps the concrete type for tests that call PerformedEffect or BuildIdListArray, which
// IDataObject doesn't have. Attach adds no reference, so it relies on the new object already
// holding one for its creator.
ComPtr<FileDataObject> MakeOwn(std::vector<std::wstring> paths) {
    ComPtr<FileDataObject> object;
    object.Attach(new FileDataObject(std::move(paths)));
    return object;
}

// Lists from SHParseDisplayName and ILCombine belong to the caller and must go back through
// ILFree, not delete.
struct IdListFree {
    void operator()(ITEMIDLIST* list) const { ILFree(list); }
};
using IdList = std::unique_ptr<ITEMIDLIST, IdListFree>;

// Gives the shell's own absolute ID list for a path as the reference to compare with, or null when
// the shell can't parse it. The item has to exist, so the fixture's files must be written first.
IdList Parse(const std::wstring& path) {
    PIDLIST_ABSOLUTE parsed = nullptr;
    if (FAILED(SHParseDisplayName(path.c_str(), nullptr, &parsed, 0, nullptr))) return nullptr;
    return IdList(parsed);
}

// Offsets count bytes from the start of the block. Index 0 is the folder and 1 to cidl are the
// items; the index isn't checked. The result points into the string, so it must not be freed and
// is valid only while the string lives unchanged.
const ITEMIDLIST* CidaEntry(const std::string& block, size_t index) {
    const auto* cida = reinterpret_cast<const CIDA*>(block.data());
    return reinterpret_cast<const ITEMIDLIST*>(block.data() + cida->aoffset[index]);
}

// A folder with files a.txt and b.txt, and a second folder with c.txt.
class FileDragFiles : public testing::Test {
protected:
    // The folders come before the files that go into them. ASSERT stops the test here, as a
    // missing file would later look like a parsing failure.
    void SetUp() override {
        ASSERT_TRUE(CreateDirectoryW(first_.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW(second_.c_str(), nullptr));
        for (const std::wstring& file : {a_, b_, c_}) ASSERT_TRUE(test::WriteBytes(file, "x"));
    }

    // Must stay the first member: the paths below are built from it and from each other in order
    // of declaration.
    test::TempDir dir_;
    std::wstring first_ = dir_.Child(L"one");
    std::wstring second_ = dir_.Child(L"two");
    std::wstring a_ = first_ + L"\\a.txt";
    std::wstring b_ = first_ + L"\\b.txt";
    std::wstring c_ = second_ + L"\\c.txt";
};

// Reads five of the formats by their bytes. The ID list array depends on items the shell can
// parse, so it is checked in the FileDragFiles tests.
TEST(FileDataObjectTest, OffersTheSixFormatsByteForByte) {
    const std::vector<std::wstring> paths = {L"C:\\Data\\first.txt", L"D:\\x"};
    const ComPtr<IDataObject> data = MakeFileDataObject(paths);
    ASSERT_TRUE(data);
    std::string bytes;

    ASSERT_EQ(ReadFormat(data.Get(), CF_HDROP, bytes), S_OK);
    // A DROPFILES header is 20 bytes: pFiles at 0, the point at 4, fNC at 12 and fWide at 16.
    // pFiles holds the offset of the list, which follows the header directly.
    std::string expected(20, '\0');
    expected[0] = 20;  // pFiles; point (0, 0), fNC 0
    expected[16] = 1;  // fWide
    // Each path brings its own NUL, and one more wide NUL closes the list.
    expected += FileDragWideBytes(paths[0]) + FileDragWideBytes(paths[1]) + std::string(2, '\0');
    // The paths have 17 and 4 characters, so the block is 20 + 2 * (1 + 18 + 5) = 68 bytes.
    EXPECT_EQ(bytes.size(), 20 + 2 * (1 + (paths[0].size() + 1) + (paths[1].size() + 1)));
    EXPECT_EQ(bytes, expected);

    ASSERT_EQ(ReadFormat(data.Get(), FileDragFormat(kPreferredEffectPosition), bytes), S_OK);
    EXPECT_EQ(bytes, FileDragDwordBytes(DROPEFFECT_COPY | DROPEFFECT_MOVE));
    ASSERT_EQ(ReadFormat(data.Get(), FileDragFormat(kPerformedEffectPosition), bytes), S_OK);
    // Zero until a target reports an effect through SetData.
    EXPECT_EQ(bytes, FileDragDwordBytes(0));
    ASSERT_EQ(ReadFormat(data.Get(), FileDragFormat(kFileNameWPosition), bytes), S_OK);
    // The file name formats carry a single path, the first one.
    EXPECT_EQ(bytes, FileDragWideBytes(paths[0]));
    ASSERT_EQ(ReadFormat(data.Get(), FileDragFormat(kFileNamePosition), bytes), S_OK);
    // The explicit length 18 is 17 characters plus the NUL, which a plain literal would drop from
    // the string.
    EXPECT_EQ(bytes, std::string("C:\\Data\\first.txt", 18));
}

TEST(FileDataObjectTest, FormatsAreRegisteredUnderTheirSystemNames) {
    // The order must match the format positions from 1 on, since the loop compares names[i] with
    // position i + 1. CF_HDROP at position 0 is predefined and has no registered name.
    const wchar_t* names[] = {L"Preferred DropEffect", L"Performed DropEffect", L"FileNameW", L"FileName",
                              L"Shell IDList Array"};
    EXPECT_EQ(FileDragFormat(kHdropPosition), CF_HDROP);
    for (size_t i = 0; i < 5; ++i) {
        // Registering a name again returns the same number, so this call looks up the value rather
        // than making a new format.
        EXPECT_EQ(FileDragFormat(i + 1), RegisterClipboardFormatW(names[i])) << test::Narrow(names[i]);
    }
    // One past the last position gives 0, which is no clipboard format.
    EXPECT_EQ(FileDragFormat(kFileDragFormatCount), 0);
}

TEST(FileDataObjectTest, RefusesWhatItCannotGive) {
    const ComPtr<IDataObject> empty = MakeFileDataObject({});
    std::string bytes;
    // Without a first path there is no name to give, so both name formats fail, while CF_HDROP
    // below still succeeds with an empty list.
    EXPECT_EQ(ReadFormat(empty.Get(), FileDragFormat(kFileNameWPosition), bytes), E_OUTOFMEMORY);
    EXPECT_EQ(ReadFormat(empty.Get(), FileDragFormat(kFileNamePosition), bytes), E_OUTOFMEMORY);
    EXPECT_EQ(ReadFormat(empty.Get(), FileDragFormat(kIdListArrayPosition), bytes), E_FAIL);
    ASSERT_EQ(ReadFormat(empty.Get(), CF_HDROP, bytes), S_OK);
    // An empty list is closed by two wide NULs: 20 + 2 * 2 = 24. The sum used for filled lists
    // would give 22 here.
    EXPECT_EQ(bytes.size(), 24u) << "a header and the two NULs of an empty list";
    EXPECT_EQ(bytes.substr(20), std::string(4, '\0'));

    const ComPtr<IDataObject> data = MakeFileDataObject({L"C:\\a.txt"});
    // Each row departs from an acceptable request in one respect: the format, the medium or the
    // aspect.
    const struct {
        const char* name;
        FORMATETC format;
    } refused[] = {
        {"unknown format", ContentFormat(static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"QuorlUnknownFormat")))},
        {"CF_TEXT", ContentFormat(CF_TEXT)},
        {"a stream medium", ContentFormat(CF_HDROP, TYMED_ISTREAM)},
        {"a thumbnail aspect", FORMATETC{CF_HDROP, nullptr, DVASPECT_THUMBNAIL, -1, TYMED_HGLOBAL}},
    };
    for (const auto& r : refused) {
        FORMATETC format = r.format;
        STGMEDIUM medium{};
        medium.tymed = TYMED_HGLOBAL;  // cleared by the call
        EXPECT_EQ(data->GetData(&format, &medium), DV_E_FORMATETC) << r.name;
        EXPECT_EQ(medium.tymed, static_cast<DWORD>(TYMED_NULL)) << r.name;
        EXPECT_EQ(data->QueryGetData(&format), DV_E_FORMATETC) << r.name;
    }
    for (size_t position = 0; position < kFileDragFormatCount; ++position) {
        // One shared bit is enough: HGLOBAL together with ISTREAM is accepted, though ISTREAM
        // alone was refused above.
        FORMATETC format = ContentFormat(FileDragFormat(position), TYMED_HGLOBAL | TYMED_ISTREAM);
        EXPECT_EQ(data->QueryGetData(&format), S_OK) << position;
    }
    FORMATETC hdrop = ContentFormat(CF_HDROP);
    EXPECT_EQ(data->GetData(&hdrop, nullptr), E_POINTER);
    STGMEDIUM medium{};
    EXPECT_EQ(data->GetDataHere(&hdrop, &medium), E_NOTIMPL);
    FORMATETC canonical{};
    // Just a non-null address that is never followed; it shows that the call clears ptd even
    // though it fails.
    canonical.ptd = reinterpret_cast<DVTARGETDEVICE*>(&medium);
    EXPECT_EQ(data->GetCanonicalFormatEtc(&hdrop, &canonical), E_NOTIMPL);
    EXPECT_EQ(canonical.ptd, nullptr);
    DWORD connection = 0;
    EXPECT_EQ(data->DAdvise(&hdrop, 0, nullptr, &connection), OLE_E_ADVISENOTSUPPORTED);
    EXPECT_EQ(data->DUnadvise(0), OLE_E_ADVISENOTSUPPORTED);
    EXPECT_EQ(data->EnumDAdvise(nullptr), OLE_E_ADVISENOTSUPPORTED);
}

TEST(FileDataObjectTest, AnswersOnlyItsInterfaces) {
    const ComPtr<IDataObject> data = MakeFileDataObject({L"C:\\a.txt"});
    ComPtr<IUnknown> unknown;
    EXPECT_EQ(data->QueryInterface(IID_PPV_ARGS(&unknown)), S_OK);
    EXPECT_TRUE(unknown);
    // Any non-null pointer would do. It makes the null check below prove that a refused
    // QueryInterface clears its output.
    void* other = const_cast<testing::Environment*>(kOle);
    EXPECT_EQ(data->QueryInterface(IID_IDropTarget, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(data->QueryInterface(IID_IDataObject, nullptr), E_POINTER);
}

TEST(FileDataObjectTest, TargetsStoreThePerformedEffect) {
    const ComPtr<FileDataObject> data = MakeOwn({L"C:\\a.txt"});
    // Plays the drop target: puts value into a global block and offers it to SetData. With release
    // TRUE and success the object owns the block afterwards; otherwise the caller still does.
    const auto set = [&](CLIPFORMAT format, DWORD tymed, DWORD value, BOOL release) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(DWORD));
        std::memcpy(GlobalLock(block), &value, sizeof(value));
        GlobalUnlock(block);
        FORMATETC etc = ContentFormat(format, tymed);
        STGMEDIUM medium{};
        medium.tymed = tymed;
        medium.hGlobal = block;
        const HRESULT hr = data->SetData(&etc, &medium, release);
        // Still ours unless taken: a refused or kept block is freed here.
        if (FAILED(hr) || !release) GlobalFree(block);
        return hr;
    };
    EXPECT_EQ(set(FileDragFormat(kPerformedEffectPosition), TYMED_HGLOBAL, DROPEFFECT_MOVE, TRUE), S_OK);
    EXPECT_EQ(data->PerformedEffect(), static_cast<DWORD>(DROPEFFECT_MOVE));
    std::string bytes;
    ASSERT_EQ(ReadFormat(data.Get(), FileDragFormat(kPerformedEffectPosition), bytes), S_OK);
    EXPECT_EQ(bytes, FileDragDwordBytes(DROPEFFECT_MOVE));
    // An effect set under the preferred format is stored as the performed one too. As release is
    // FALSE, the block is freed right after the call, so the object must have copied the value
    // out.
    EXPECT_EQ(set(FileDragFormat(kPreferredEffectPosition), TYMED_HGLOBAL, DROPEFFECT_COPY, FALSE), S_OK);
    EXPECT_EQ(data->PerformedEffect(), static_cast<DWORD>(DROPEFFECT_COPY));

    EXPECT_EQ(set(CF_HDROP, TYMED_HGLOBAL, DROPEFFECT_MOVE, TRUE), DV_E_FORMATETC);
    EXPECT_EQ(set(FileDragFormat(kPerformedEffectPosition), TYMED_ISTREAM, DROPEFFECT_MOVE, TRUE), DV_E_TYMED);
    EXPECT_EQ(data->PerformedEffect(), static_cast<DWORD>(DROPEFFECT_COPY)) << "refused data changes nothing";
    FORMATETC etc = ContentFormat(FileDragFormat(kPerformedEffectPosition));
    // The medium claims a global block, but its handle is null, and that is refused like a wrong
    // medium.
    STGMEDIUM empty{};
    empty.tymed = TYMED_HGLOBAL;
    EXPECT_EQ(data->SetData(&etc, &empty, TRUE), DV_E_TYMED);
    EXPECT_EQ(data->SetData(nullptr, &empty, TRUE), E_INVALIDARG);
    EXPECT_EQ(data->SetData(&etc, nullptr, TRUE), E_INVALIDARG);
}

TEST(FormatEnumeratorTest, NextSkipResetAndClone) {
    const ComPtr<IDataObject> data = MakeFileDataObject({L"C:\\a.txt"});
    ComPtr<IEnumFORMATETC> formats;
    // Only the formats that can be read are listed; there is no list of those SetData takes.
    EXPECT_EQ(data->EnumFormatEtc(DATADIR_SET, &formats), E_NOTIMPL);
    EXPECT_EQ(data->EnumFormatEtc(DATADIR_GET, nullptr), E_POINTER);
    ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &formats), S_OK);

    FORMATETC got[10] = {};
    // A value no call would return, so the check shows that Next wrote the count.
    ULONG fetched = 99;
    // Asking for 10 hands out the 6 there are, and S_FALSE tells that fewer came than were asked
    // for.
    EXPECT_EQ(formats->Next(10, got, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 6u);
    for (ULONG i = 0; i < fetched; ++i) {
        EXPECT_EQ(got[i].cfFormat, FileDragFormat(i)) << i;
        EXPECT_EQ(got[i].ptd, nullptr);
        EXPECT_EQ(got[i].dwAspect, static_cast<DWORD>(DVASPECT_CONTENT));
        EXPECT_EQ(got[i].lindex, -1);
        EXPECT_EQ(got[i].tymed, static_cast<DWORD>(TYMED_HGLOBAL));
    }
    EXPECT_EQ(formats->Next(1, got, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);

    EXPECT_EQ(formats->Reset(), S_OK);
    EXPECT_EQ(formats->Skip(2), S_OK);
    ComPtr<IEnumFORMATETC> clone;
    EXPECT_EQ(formats->Clone(nullptr), E_POINTER);
    ASSERT_EQ(formats->Clone(&clone), S_OK);
    EXPECT_EQ(formats->Skip(10), S_FALSE);
    // COM lets the count pointer be null when a single element is asked for.
    EXPECT_EQ(formats->Next(1, got, nullptr), S_FALSE) << "Skip(10) from 2 ends at the end";

    // The clone was taken at position 2 and moves on its own. Next(2) brings it to 4 and Skip(2)
    // to the end at 6, where Skip(0) still succeeds and Skip(1) can't.
    EXPECT_EQ(clone->Next(2, got, &fetched), S_OK) << "the clone stays at position 2";
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(got[0].cfFormat, FileDragFormat(2));
    EXPECT_EQ(got[1].cfFormat, FileDragFormat(3));
    EXPECT_EQ(clone->Skip(2), S_OK);
    EXPECT_EQ(clone->Skip(0), S_OK);
    EXPECT_EQ(clone->Skip(1), S_FALSE);
}

TEST(ListDropSourceTest, ContinuesWhileAButtonIsHeldAndEscapeCancels) {
    int asked = 0;
    bool answer = true;
    ComPtr<IDropSource> with_callback;
    // The lambda captures by reference, so changing answer later changes what this same source
    // does. True lets the drag go on after Escape.
    with_callback.Attach(new ListDropSource([&] {
        ++asked;
        return answer;
    }));
    ComPtr<IDropSource> without_callback;
    without_callback.Attach(new ListDropSource(nullptr));
    // with and without are the results for a source with a callback and for one without. They
    // differ just for Escape. Only the left and right buttons keep a drag going; modifier keys and
    // the middle button don't.
    const struct {
        const char* name;
        BOOL escape;
        DWORD keys;
        HRESULT with, without;
    } cases[] = {
        {"left button held", FALSE, MK_LBUTTON, S_OK, S_OK},
        {"right button held", FALSE, MK_RBUTTON | MK_SHIFT, S_OK, S_OK},
        {"buttons up drops", FALSE, MK_CONTROL, DRAGDROP_S_DROP, DRAGDROP_S_DROP},
        {"middle button alone drops", FALSE, MK_MBUTTON, DRAGDROP_S_DROP, DRAGDROP_S_DROP},
        {"Escape while held", TRUE, MK_LBUTTON, S_OK, DRAGDROP_S_CANCEL},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(with_callback->QueryContinueDrag(c.escape, c.keys), c.with) << c.name;
        EXPECT_EQ(without_callback->QueryContinueDrag(c.escape, c.keys), c.without) << c.name;
    }
    EXPECT_EQ(asked, 1) << "only Escape asks the callback";
    answer = false;
    EXPECT_EQ(with_callback->QueryContinueDrag(TRUE, MK_LBUTTON), DRAGDROP_S_CANCEL);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(with_callback->GiveFeedback(DROPEFFECT_COPY), DRAGDROP_S_USEDEFAULTCURSORS);
    void* other = &asked;
    EXPECT_EQ(with_callback->QueryInterface(IID_IDataObject, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
}

// When the items share a parent, entry 0 is that folder and each item is one ID relative to it.
TEST_F(FileDragFiles, IdListArrayOfOneFolderHoldsItsFolderAndSingleIds) {
    const ComPtr<IDataObject> data = MakeFileDataObject({a_, b_});
    std::string block;
    ASSERT_EQ(ReadFormat(data.Get(), FileDragFormat(kIdListArrayPosition), block), S_OK);
    const auto* cida = reinterpret_cast<const CIDA*>(block.data());
    ASSERT_EQ(cida->cidl, 2u);
    // cidl leaves out the folder, so there are cidl + 1 offsets: 4 + 4 * (2 + 1) = 16 bytes for
    // two items.
    EXPECT_EQ(cida->aoffset[0], 4u * 2 + 8) << "the header is 4n + 8 bytes";
    const IdList folder = Parse(first_);
    ASSERT_TRUE(folder);
    EXPECT_TRUE(ILIsEqual(CidaEntry(block, 0), folder.get()));
    for (size_t i = 1; i <= 2; ++i) {
        const ITEMIDLIST* item = CidaEntry(block, i);
        // One ID is its cb bytes plus the 2-byte terminator; a longer list would be larger than
        // its first ID accounts for.
        EXPECT_EQ(ILGetSize(item), item->mkid.cb + 2u) << "a single ID " << i;
        IdList combined(ILCombine(folder.get(), item));
        const IdList expected = Parse(i == 1 ? a_ : b_);
        EXPECT_TRUE(ILIsEqual(combined.get(), expected.get())) << i;
    }
    // Entries follow one another without gaps, and the last one ends exactly at the end of the
    // block.
    EXPECT_EQ(cida->aoffset[1], cida->aoffset[0] + ILGetSize(folder.get()));
    EXPECT_EQ(cida->aoffset[2], cida->aoffset[1] + ILGetSize(CidaEntry(block, 1)));
    EXPECT_EQ(block.size(), cida->aoffset[2] + ILGetSize(CidaEntry(block, 2)));
}

TEST_F(FileDragFiles, IdListArrayOfTwoFoldersHoldsAbsoluteItems) {
    // second_ is an item here and also the parent of c_, so no single folder holds all three.
    const ComPtr<IDataObject> data = MakeFileDataObject({a_, c_, second_});
    std::string block;
    ASSERT_EQ(ReadFormat(data.Get(), FileDragFormat(kIdListArrayPosition), block), S_OK);
    const auto* cida = reinterpret_cast<const CIDA*>(block.data());
    ASSERT_EQ(cida->cidl, 3u);
    EXPECT_EQ(cida->aoffset[0], 4u * 3 + 8);
    // An empty ID list is just its 2-byte terminator. Joined to the absolute items it adds
    // nothing, so they keep their full lists. The header takes 20 bytes, which puts the first item
    // at 22.
    EXPECT_EQ(ILGetSize(CidaEntry(block, 0)), 2u) << "an empty folder entry";
    EXPECT_EQ(cida->aoffset[1], cida->aoffset[0] + 2);
    const std::wstring expected[] = {a_, c_, second_};
    for (size_t i = 0; i < 3; ++i) {
        const IdList parsed = Parse(expected[i]);
        ASSERT_TRUE(parsed);
        EXPECT_TRUE(ILIsEqual(CidaEntry(block, i + 1), parsed.get())) << i;
    }
}

TEST_F(FileDragFiles, IdListArrayFailsForAPathThatCannotBeParsed) {
    // One path that can't be parsed fails the whole array, even next to a good one: no shorter
    // list is given out. GetData turns the null into E_FAIL.
    const ComPtr<FileDataObject> data = MakeOwn({a_, dir_.Child(L"missing\\gone.txt")});
    EXPECT_EQ(data->BuildIdListArray(), nullptr);
    std::string block;
    EXPECT_EQ(ReadFormat(data.Get(), FileDragFormat(kIdListArrayPosition), block), E_FAIL);
}

TEST(StartFileDragTest, NothingIsDraggedWithoutPaths) {
    // An empty list ends the call with DROPEFFECT_NONE, although an effect is passed in.
    EXPECT_EQ(StartFileDrag({}, DROPEFFECT_COPY, nullptr, L"C:\\"), static_cast<DWORD>(DROPEFFECT_NONE));
}

}  // namespace
}  // namespace quorl::ui
