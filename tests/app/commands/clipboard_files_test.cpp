// File lists and text on the session's real clipboard: the bytes the program writes, what it reads
// back of lists that other programs wrote (well-formed or not), and the marking of a moved cut.

#include "app/commands/clipboard_files.h"

#include <shlobj.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <wrl/client.h>

#include "tests/support/temp_dir.h"

namespace quorl {
namespace {

// The bytes the clipboard holds in `format`; false when it holds none.
bool ClipboardBytes(UINT format, std::string& bytes) {
    // The buffer is emptied first, so a caller that reuses it after a failed read does not see the
    // bytes of an earlier format.
    bytes.clear();
    if (!OpenClipboardWithRetry(nullptr)) return false;
    bool found = false;
    // The handle stays the clipboard's property: it is not freed here, and its bytes are copied
    // out before CloseClipboard, after which it may no longer be used.
    if (HANDLE data = GetClipboardData(format)) {
        if (const void* locked = GlobalLock(data)) {
            // GlobalSize gives the size of the block, which can be larger than the content written
            // to it.
            bytes.assign(static_cast<const char*>(locked), GlobalSize(data));
            GlobalUnlock(data);
            found = true;
        }
    }
    CloseClipboard();
    return found;
}

std::string WideBytes(const std::wstring& text) {
    // The terminating NUL is included, so "ab" gives 3 units or 6 bytes.
    return std::string(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(wchar_t));
}

std::string DwordBytes(DWORD value) { return std::string(reinterpret_cast<const char*>(&value), sizeof(value)); }

UINT Format(const wchar_t* name) { return RegisterClipboardFormatW(name); }

// Replaces the clipboard with blocks of the given bytes, as another program would write them.
bool PutRawClipboard(const std::vector<std::pair<UINT, std::string>>& blocks) {
    if (!OpenClipboardWithRetry(nullptr)) return false;
    // The clipboard has to be emptied before new data is set; otherwise formats of the previous
    // content would remain beside the new blocks.
    bool written = EmptyClipboard() != FALSE;
    for (const auto& [format, bytes] : blocks) {
        // SetClipboardData wants movable memory. A movable block of size 0 could not be locked, so
        // empty content gets one zero byte.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes.empty() ? 1 : bytes.size());
        void* locked = block != nullptr ? GlobalLock(block) : nullptr;
        if (locked == nullptr) {
            if (block != nullptr) GlobalFree(block);
            written = false;
            // A block that fails does not stop the others, but the result is false, so the calling
            // test stops on its assertion.
            continue;
        }
        std::memcpy(locked, bytes.data(), bytes.size());
        GlobalUnlock(block);
        // On success the system owns the block and it must not be freed here; only after a failure
        // does it still belong to this function.
        if (SetClipboardData(format, block) == nullptr) {
            GlobalFree(block);
            written = false;
        }
    }
    CloseClipboard();
    return written;
}

// A DROPFILES block: the header with the list at `offset` and fWide as given, then `names` as they
// stand (the caller writes the NULs).
std::string DropFiles(const std::string& names, DWORD wide = 1, DWORD offset = 20) {
    // The header has 20 bytes, with the offset of the list in the first four and the wide flag in
    // the last four, at byte 16. The drop point and the other flag between them stay zero.
    std::string block(20, '\0');
    std::memcpy(block.data(), &offset, sizeof(offset));
    std::memcpy(block.data() + 16, &wide, sizeof(wide));
    // An offset past the header is filled up with zeros, so 21 adds one byte before the names. An
    // offset of 8 leaves the header whole: the names still begin at byte 20, and the header points
    // into itself.
    if (block.size() < offset) block.resize(offset, '\0');
    return block + names;
}

// UTF-16LE units of the text without a terminating NUL; `L"a\0b\0\0"` keeps its NULs through the
// length argument.
std::string Units(const wchar_t* text, size_t length) {
    return std::string(reinterpret_cast<const char*>(text), length * sizeof(wchar_t));
}
template <size_t N>
std::string Units(const wchar_t (&text)[N]) {
    // The literal's own closing NUL is dropped, leaving just the NULs written out.
    // L"C:\\a.txt\0\0" gives 8 characters and 2 NULs, 10 units.
    return Units(text, N - 1);
}

TEST(ClipboardFiles, FileListsInTheFormatsOfTheShell) {
    const UINT preferred = RegisterClipboardFormatW(L"Preferred DropEffect");
    const std::vector<std::wstring> paths = {L"C:\\Data\\one.txt", L"\\\\srv\\share\\two"};
    for (const bool cut : {true, false}) {
        ASSERT_TRUE(PutFilesOnClipboard(paths, cut));
        std::string bytes;
        ASSERT_TRUE(ClipboardBytes(CF_HDROP, bytes));
        std::string expected(20, '\0');
        // These two bytes are the low ends of little-endian DWORDs: the list begins at byte 20,
        // and its names are wide.
        expected[0] = 20;
        expected[16] = 1;
        expected += WideBytes(paths[0]) + WideBytes(paths[1]) + std::string(2, '\0');
        // Both paths have 15 characters, so each takes 16 units with its NUL. One more unit closes
        // the list: 20 + 2 * (1 + 16 + 16) = 86 bytes.
        EXPECT_EQ(bytes.size(), 20 + 2 * (1 + (paths[0].size() + 1) + (paths[1].size() + 1)));
        EXPECT_EQ(bytes, expected);
        ASSERT_TRUE(ClipboardBytes(preferred, bytes));
        EXPECT_EQ(bytes, DwordBytes(cut ? DROPEFFECT_MOVE : DROPEFFECT_COPY)) << "cut " << cut;
    }
}

TEST(ClipboardFiles, ABuiltDisplayListHoldsWhatTheListOfTheDisplayFormsHolds) {
    const UINT preferred = RegisterClipboardFormatW(L"Preferred DropEffect");
    // The four paths cover a drive prefix, a network prefix, a path without a prefix and a network
    // prefix with nothing behind it, which shrinks to two backslashes.
    const std::vector<std::wstring> paths = {L"\\\\?\\C:\\Data\\one.txt", L"\\\\?\\UNC\\srv\\share\\two", L"C:\\plain",
                                             L"\\\\?\\UNC\\"};
    const std::vector<std::wstring> shown = {L"C:\\Data\\one.txt", L"\\\\srv\\share\\two", L"C:\\plain", L"\\\\"};
    for (const bool cut : {true, false}) {
        // The display forms are first written the ordinary way. The bytes of that write are the
        // reference, so the two ways are held to the same result without spelling the layout out
        // again.
        ASSERT_TRUE(PutFilesOnClipboard(shown, cut));
        std::string expected_list, expected_effect;
        ASSERT_TRUE(ClipboardBytes(CF_HDROP, expected_list));
        ASSERT_TRUE(ClipboardBytes(preferred, expected_effect));
        // Text replaces the reference list in between. Without it, a second write that did nothing
        // would leave the first list there and the comparison would pass.
        ASSERT_TRUE(PutTextOnClipboard(L"between"));

        common::UniqueGlobalMemory list = BuildDisplayFileList(paths);
        ASSERT_TRUE(list);
        // The memory is moved into the call, so the list can be put on the clipboard once and the
        // test holds nothing afterwards.
        ASSERT_TRUE(PutFileListOnClipboard(std::move(list), cut));
        std::string bytes;
        ASSERT_TRUE(ClipboardBytes(CF_HDROP, bytes));
        EXPECT_EQ(bytes, expected_list) << "cut " << cut;
        ASSERT_TRUE(ClipboardBytes(preferred, bytes));
        EXPECT_EQ(bytes, expected_effect) << "cut " << cut;
    }

    // No list, no write.
    ASSERT_TRUE(PutTextOnClipboard(L"before"));
    EXPECT_FALSE(BuildDisplayFileList({}));
    // Memory that holds nothing must be refused before the clipboard is emptied; the text checked
    // below is still there.
    EXPECT_FALSE(PutFileListOnClipboard(common::UniqueGlobalMemory(), false));
    std::string bytes;
    ASSERT_TRUE(ClipboardBytes(CF_UNICODETEXT, bytes));
    EXPECT_EQ(bytes, WideBytes(L"before"));
}

TEST(ClipboardFiles, AnEmptyListWritesNothing) {
    // Known text goes on first, so that a call which empties the clipboard and then writes nothing
    // would be noticed.
    ASSERT_TRUE(PutTextOnClipboard(L"before"));
    EXPECT_FALSE(PutFilesOnClipboard({}, true));
    std::string bytes;
    ASSERT_TRUE(ClipboardBytes(CF_UNICODETEXT, bytes));
    EXPECT_EQ(bytes, WideBytes(L"before")) << "the clipboard is left as it was";
    EXPECT_FALSE(ClipboardBytes(CF_HDROP, bytes));
    EXPECT_FALSE(PutTextOnClipboard(std::wstring()));
}

TEST(ClipboardFiles, OpeningGivesUpWhileAnotherWindowHoldsIt) {
    // The clipboard is opened on behalf of a window, so that the system has an owner to hold it
    // against the other thread. A message-only window is enough for that.
    HWND holder = CreateWindowExW(0, L"STATIC", L"holder", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(holder, nullptr);
    ASSERT_TRUE(OpenClipboardWithRetry(holder));
    // While the holder keeps the clipboard open, another thread tries its 20 times and gives up.
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](void*) -> DWORD {
            const bool opened = OpenClipboardWithRetry(nullptr);
            // If the thread did get the clipboard, it has to close it itself, since only the
            // thread that opened it can.
            if (opened) CloseClipboard();
            return opened ? 1 : 0;
        },
        nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // The wait is bounded to ten seconds, so an attempt that never gave up would fail the test and
    // not hang it.
    ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    // The thread returns 0 or 1. Starting from 2 makes a failed query of the exit code show up as
    // a wrong value.
    DWORD opened = 2;
    GetExitCodeThread(thread, &opened);
    CloseHandle(thread);
    // The clipboard is closed and the window destroyed before the result is checked, so a failure
    // does not leave the clipboard blocked for the tests that follow.
    CloseClipboard();
    DestroyWindow(holder);
    EXPECT_EQ(opened, 0u) << "a clipboard held throughout cannot be opened";
    EXPECT_TRUE(OpenClipboardWithRetry(nullptr)) << "and opens once it is closed";
    CloseClipboard();
}

TEST(ClipboardFiles, TextGoesOnTheClipboardWithItsNul) {
    // The text has a line break and a character outside ASCII, so a detour through a narrow
    // encoding or a change of line ends would alter the bytes.
    const std::wstring text = L"C:\\Data\\one.txt\r\nC:\\Data\\\u6587.txt";
    ASSERT_TRUE(PutTextOnClipboard(text));
    std::string bytes;
    ASSERT_TRUE(ClipboardBytes(CF_UNICODETEXT, bytes));
    // The system may round the block up; the text and its NUL come first.
    ASSERT_GE(bytes.size(), 2 * (text.size() + 1));
    // Only the leading bytes are compared: twice the number of units, counting the NUL.
    EXPECT_EQ(bytes.substr(0, 2 * (text.size() + 1)), WideBytes(text));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_HDROP)) << "the text replaces what was there";
}

TEST(ClipboardFiles, AListReadsBackWithItsEffectAndSequence) {
    // The third path is in extended form and is expected back unchanged: writing a list this way
    // does not turn paths into their display form.
    const std::vector<std::wstring> paths = {L"C:\\Data\\one.txt", L"\\\\srv\\share\\two", L"\\\\?\\C:\\long\\three"};
    for (const bool cut : {true, false}) {
        ASSERT_TRUE(PutFilesOnClipboard(paths, cut));
        ClipboardFileList list;
        // The old entry must be gone after the read, as results replace the list and are not added
        // to it.
        list.paths = {L"stale"};
        ASSERT_TRUE(ReadClipboardFileList(list));
        EXPECT_EQ(list.paths, paths);
        EXPECT_EQ(list.move, cut);
        EXPECT_NE(list.sequence, 0u);
        // The number belongs to the content just read. With nothing written since, it equals the
        // clipboard's present one, and that is the comparison a later marking of the cut relies
        // on.
        EXPECT_EQ(list.sequence, GetClipboardSequenceNumber()) << "cut " << cut;
    }
}

TEST(ClipboardFiles, OnlyAPreferredEffectOfExactlyTwoIsACut) {
    const UINT preferred = Format(L"Preferred DropEffect");
    const std::string list = DropFiles(Units(L"C:\\a.txt\0\0"));
    // Copy is 1, move is 2 and link is 4. Copy or move together is 3, which has the move bit but
    // leaves the choice open, so testing that bit alone would wrongly make it a cut. The last row
    // holds the right low byte but 2 of the 4 bytes of a DWORD.
    const struct {
        const char* name;
        std::string effect;
        bool move;
    } rows[] = {
        {"move", DwordBytes(DROPEFFECT_MOVE), true},
        {"copy", DwordBytes(DROPEFFECT_COPY), false},
        {"copy or move", DwordBytes(DROPEFFECT_COPY | DROPEFFECT_MOVE), false},
        {"link", DwordBytes(DROPEFFECT_LINK), false},
        {"a block shorter than its value", std::string("\x02\x00", 2), false},
    };
    for (const auto& row : rows) {
        ASSERT_TRUE(PutRawClipboard({{CF_HDROP, list}, {preferred, row.effect}})) << row.name;
        ClipboardFileList read;
        ASSERT_TRUE(ReadClipboardFileList(read)) << row.name;
        EXPECT_EQ(read.paths, std::vector<std::wstring>{L"C:\\a.txt"}) << row.name;
        EXPECT_EQ(read.move, row.move) << row.name;
    }
    // The raw write empties the clipboard first, so no effect from the rows above is left over.
    ASSERT_TRUE(PutRawClipboard({{CF_HDROP, list}}));
    ClipboardFileList without;
    ASSERT_TRUE(ReadClipboardFileList(without));
    EXPECT_FALSE(without.move) << "a list without an effect is a copy";
}

TEST(ClipboardFiles, AnEffectWithoutAListIsNoList) {
    ASSERT_TRUE(PutRawClipboard({{Format(L"Preferred DropEffect"), DwordBytes(DROPEFFECT_MOVE)}}));
    ClipboardFileList list;
    // All three fields are filled beforehand to show that a failed read resets each of them. A
    // stale sequence number or move flag could otherwise be taken for a live cut.
    list.paths = {L"C:\\stale"};
    list.move = true;
    list.sequence = 7;
    EXPECT_FALSE(ReadClipboardFileList(list));
    EXPECT_TRUE(list.paths.empty());
    EXPECT_FALSE(list.move);
    EXPECT_EQ(list.sequence, 0u);

    ASSERT_TRUE(PutTextOnClipboard(L"C:\\Data\\one.txt"));
    EXPECT_FALSE(ReadClipboardFileList(list)) << "a path as text is no file list";
}

TEST(ClipboardFiles, MalformedListsFromOtherProgramsReadAsNoList) {
    const std::string two = Units(L"C:\\a.txt\0D:\\b.txt\0\0");
    std::string short_of_end = DropFiles(two);
    // Two bytes are one unit, the closing empty name. The last path keeps its own NUL, so the
    // names look whole and the end of the list alone is missing.
    short_of_end.resize(short_of_end.size() - 2);
    // Each block breaks one rule. The third states an offset of 4096 but is cut to 40 bytes, so
    // following the offset would read outside the block. In the last row C:b.txt depends on the
    // drive's current folder and \c.txt on the current drive; with no absolute name left, the
    // result is no list at all.
    const struct {
        const char* name;
        std::string block;
    } rows[] = {
        {"shorter than its header", std::string(12, '\0')},
        {"a header and nothing else", DropFiles(std::string())},
        {"the list begins beyond the block", DropFiles(two, 1, 4096).substr(0, 40)},
        {"the list begins inside the header", DropFiles(two, 1, 8)},
        {"no closing empty name", short_of_end},
        {"no NUL at all", DropFiles(Units(L"C:\\a.txt"))},
        {"an empty list", DropFiles(Units(L"\0\0"))},
        {"only names that are not absolute", DropFiles(Units(L"a.txt\0C:b.txt\0\\c.txt\0..\\d\0\0"))},
    };
    for (const auto& row : rows) {
        // A valid move effect, 2, accompanies every block, so a false result can come only from
        // the list.
        ASSERT_TRUE(PutRawClipboard({{CF_HDROP, row.block}, {Format(L"Preferred DropEffect"), DwordBytes(2)}}))
            << row.name;
        ClipboardFileList list;
        EXPECT_FALSE(ReadClipboardFileList(list)) << row.name;
        EXPECT_TRUE(list.paths.empty()) << row.name;
        EXPECT_EQ(list.sequence, 0u) << row.name;
    }
}

TEST(ClipboardFiles, ForeignListsKeepTheirAbsolutePathsOnly) {
    // Unusable names are skipped one by one and the rest keep their order. The offset 21 puts the
    // wide names at an odd address, so they cannot be read as if aligned. The 64 bytes after the
    // closing empty name are no part of the list. The ANSI row gives its length, 19, because the
    // text has NULs inside.
    const struct {
        const char* name;
        std::string block;
        std::vector<std::wstring> paths;
    } rows[] = {
        {"relative names among absolute ones",
         DropFiles(Units(L"a.txt\0C:\\x\\b.txt\0C:c.txt\0\\\\srv\\s\\d\0\\e\0c:/f/g\0\0")),
         {L"C:\\x\\b.txt", L"\\\\srv\\s\\d", L"c:/f/g"}},
        {"an odd offset of the list", DropFiles(Units(L"C:\\a.txt\0\0"), 1, 21), {L"C:\\a.txt"}},
        {"a list with room after its end", DropFiles(Units(L"C:\\a.txt\0\0") + std::string(64, 'x')), {L"C:\\a.txt"}},
        {"names in the ANSI code page", DropFiles(std::string("C:\\a.txt\0rel\0D:\\b\0\0", 19), 0),
         {L"C:\\a.txt", L"D:\\b"}},
    };
    for (const auto& row : rows) {
        ASSERT_TRUE(PutRawClipboard({{CF_HDROP, row.block}})) << row.name;
        ClipboardFileList list;
        EXPECT_TRUE(ReadClipboardFileList(list)) << row.name;
        EXPECT_EQ(list.paths, row.paths) << row.name;
    }
}

TEST(ClipboardFiles, AtMostAHundredThousandPathsAreTaken) {
    std::wstring names;
    // Five more than the limit are written, so the list is cut off and not refused as a whole.
    const size_t count = kMaxClipboardListPaths + 5;
    for (size_t i = 0; i < count; ++i) {
        names += L"C:\\f\\" + std::to_wstring(i);
        names.push_back(L'\0');
    }
    // The last path has its NUL already; this further one is the empty name that ends the list.
    names.push_back(L'\0');
    ASSERT_TRUE(PutRawClipboard({{CF_HDROP, DropFiles(Units(names.data(), names.size()))}}));
    ClipboardFileList list;
    ASSERT_TRUE(ReadClipboardFileList(list));
    ASSERT_EQ(list.paths.size(), kMaxClipboardListPaths);
    EXPECT_EQ(list.paths.front(), L"C:\\f\\0");
    // The names count from 0, so the last one kept carries the limit minus 1: the first paths are
    // taken, and the five at the end are dropped.
    EXPECT_EQ(list.paths.back(), L"C:\\f\\" + std::to_wstring(kMaxClipboardListPaths - 1));
}

TEST(ClipboardFiles, AMovedCutIsMarkedPerformedAndCanBePastedNoMore) {
    const std::vector<std::wstring> paths = {L"C:\\Data\\one.txt", L"C:\\Data\\two.txt"};
    ASSERT_TRUE(PutFilesOnClipboard(paths, true));
    ClipboardFileList cut;
    ASSERT_TRUE(ReadClipboardFileList(cut));
    // The sequence number from the read shows that the clipboard still has this content, and the
    // paths show that the finished move was of this cut.
    EXPECT_TRUE(MarkCutPerformed(cut.sequence, {L"c:\\DATA\\one.txt", L"C:\\Data\\TWO.txt"}))
        << "the paths compare without letter case";

    std::string bytes;
    ASSERT_TRUE(ClipboardBytes(Format(L"Performed DropEffect"), bytes));
    EXPECT_EQ(bytes, DwordBytes(DROPEFFECT_MOVE));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_HDROP));
    EXPECT_FALSE(IsClipboardFormatAvailable(Format(L"Preferred DropEffect")));
    // The old formats are removed and not merely joined by the new one. With the list gone,
    // another paste cannot try to move files that are no longer there.
    EXPECT_EQ(CountClipboardFormats(), 1) << "only the performed effect remains";
    ClipboardFileList again;
    EXPECT_FALSE(ReadClipboardFileList(again)) << "a second paste finds no list";
    // The marking itself wrote to the clipboard and so changed its sequence number; the number
    // read earlier no longer fits.
    EXPECT_FALSE(MarkCutPerformed(cut.sequence, paths)) << "a second marking finds the clipboard changed";
}

TEST(ClipboardFiles, ACutIsMarkedOnlyWhileTheClipboardStillHoldsIt) {
    const std::vector<std::wstring> paths = {L"C:\\Data\\one.txt", L"C:\\Data\\two.txt"};
    // Each row breaks one condition and keeps the others. In the second the content is equal, but
    // writing it again gave it a new sequence number, so it counts as a different cut. The order
    // of the paths matters too, as does their count.
    const struct {
        const char* name;
        bool cut;
        // What happens between the read and the marking.
        void (*meanwhile)();
        std::vector<std::wstring> marked;
        bool sequence_given;
    } rows[] = {
        {"another program replaced it with text", true, [] { PutTextOnClipboard(L"other"); }, paths, true},
        {"the same cut was put there again", true, [] { PutFilesOnClipboard({L"C:\\Data\\one.txt", L"C:\\Data\\two.txt"}, true); }, paths, true},
        {"it holds a copy", false, [] {}, paths, true},
        {"other paths", true, [] {}, {L"C:\\Data\\one.txt", L"C:\\Data\\three.txt"}, true},
        {"the paths in another order", true, [] {}, {L"C:\\Data\\two.txt", L"C:\\Data\\one.txt"}, true},
        {"one path less", true, [] {}, {L"C:\\Data\\one.txt"}, true},
        {"no paths", true, [] {}, {}, true},
        {"no sequence number", true, [] {}, paths, false},
    };
    for (const auto& row : rows) {
        ASSERT_TRUE(PutFilesOnClipboard(paths, row.cut)) << row.name;
        ClipboardFileList list;
        ASSERT_TRUE(ReadClipboardFileList(list)) << row.name;
        row.meanwhile();
        // The number is taken after the row's own interference, so any difference seen below would
        // come from MarkCutPerformed.
        const DWORD before = GetClipboardSequenceNumber();
        EXPECT_FALSE(MarkCutPerformed(row.sequence_given ? list.sequence : 0, row.marked)) << row.name;
        EXPECT_EQ(GetClipboardSequenceNumber(), before) << row.name << ": the clipboard is left alone";
        EXPECT_FALSE(IsClipboardFormatAvailable(Format(L"Performed DropEffect"))) << row.name;
    }
}

}  // namespace
}  // namespace quorl

namespace quorl {
namespace {

// The shell's own paste: the clipboard's data object dropped on the folder's shell drop target.
// A file list copied to the clipboard is pasted by the shell into the folder as a copy.
TEST(ClipboardFiles, TheShellPastesTheClipboardOnTheFoldersDropTarget) {
    // OLE has to be initialised on this thread before the clipboard's data object and the shell's
    // drop target can be used. Each way out below pairs it with OleUninitialize.
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    test::TempDir source;
    test::TempDir target;
    ASSERT_TRUE(test::WriteBytes(source.Child(L"a.txt"), "a"));
    ASSERT_TRUE(PutFilesOnClipboard({source.Child(L"a.txt")}, false));
    // Whether the folder offers a drop target at all: measured, as Wine's shell may not.
    Microsoft::WRL::ComPtr<IShellItem> item;
    Microsoft::WRL::ComPtr<IDropTarget> drop;
    if (SUCCEEDED(SHCreateItemFromParsingName(target.Path().c_str(), nullptr, IID_PPV_ARGS(&item)))) {
        // Asked for its UI object, the shell item of a folder hands out the same kind of drop
        // target that a drag onto the folder would meet.
        item->BindToHandler(nullptr, BHID_SFUIObject, IID_PPV_ARGS(&drop));
    }
    if (!drop) {
        // Before skipping, the refusal is still checked: PasteThroughShell must report false here
        // and not claim a paste that did not happen.
        EXPECT_FALSE(PasteThroughShell(target.Path())) << "without a drop target nothing is pasted";
        OleUninitialize();
        GTEST_SKIP() << "Wine's shell folders offer no drop target (BHID_SFUIObject), so the shell cannot paste";
    }
    // Whether that target takes a copy of the list: measured too, and given up at once.
    Microsoft::WRL::ComPtr<IDataObject> data;
    // The value goes both ways: in, it names the effects the source allows; out, it is what the
    // target would do. A target that refuses sets it to 0.
    DWORD effect = DROPEFFECT_COPY;
    const HRESULT entered = SUCCEEDED(OleGetClipboard(&data)) && data
                                ? drop->DragEnter(data.Get(), MK_LBUTTON, POINTL{0, 0}, &effect)
                                : E_FAIL;
    // Leaving ends this trial drag without a drop, so the real paste below begins with a fresh
    // one.
    drop->DragLeave();
    // The COM objects are released here, ahead of the OleUninitialize calls below, because they
    // must not outlive it.
    drop.Reset();
    item.Reset();
    data.Reset();
    // Success of the call alone is not enough: a target may accept the drag and still answer with
    // an effect that has no copy in it.
    if (FAILED(entered) || (effect & DROPEFFECT_COPY) == 0) {
        EXPECT_FALSE(PasteThroughShell(target.Path())) << "a target that takes nothing pastes nothing";
        OleUninitialize();
        GTEST_SKIP() << "Wine's shell folder drop target refuses the clipboard's list (DragEnter 0x" << std::hex
                     << static_cast<uint32_t>(entered) << ", effect " << effect << ")";
    }
    EXPECT_TRUE(PasteThroughShell(target.Path()));
    EXPECT_TRUE(test::FileExists(target.Child(L"a.txt"))) << "the shell copied the file";
    EXPECT_TRUE(test::FileExists(source.Child(L"a.txt"))) << "a copy leaves the source";
    OleUninitialize();
}

}  // namespace
}  // namespace quorl
