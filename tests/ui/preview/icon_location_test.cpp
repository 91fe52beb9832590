/*
 * Builds real shortcuts, Internet shortcuts and folders with a desktop.ini in a temporary folder,
 * then asks IconComesFromNetwork about each of them. The fixture initialises COM for the shortcut
 * writer and remembers the folders whose attributes must be reset. A drive letter and an
 * environment variable are made to point to a server for the length of the test, so no real share
 * is needed. The items and their expected answers are gathered in one table, which a single loop
 * checks at the end.
 */
#include "ui/preview/icon_location.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fs/remote_drives.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

namespace {

using Microsoft::WRL::ComPtr;
using quorl::ui::IconComesFromNetwork;

// A shortcut to `target` saved at `path`, with `icon` as its icon location when not empty.
bool SaveShortcut(const std::wstring& path, const std::wstring& target, const std::wstring& icon) {
    ComPtr<IShellLinkW> link;
    // COM must already be initialised on this thread, which SetUp does; otherwise the creation
    // fails and the function returns false.
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link)))) return false;
    if (FAILED(link->SetPath(target.c_str()))) return false;
    // With an empty `icon` the location is left unset instead of being set to an empty path. That
    // gives the shortcuts whose answer depends on their target.
    if (!icon.empty() && FAILED(link->SetIconLocation(icon.c_str(), 0))) return false;
    ComPtr<IPersistFile> file;
    // The link is written to disk only by IPersistFile::Save, so the path and icon have to be set
    // before this point.
    return SUCCEEDED(link.As(&file)) && SUCCEEDED(file->Save(path.c_str(), TRUE));
}

// A folder holding a desktop.ini with `line` in its [.ShellClassInfo] section, with `attributes`.
bool MakeIconFolder(const std::wstring& folder, const std::string& line, DWORD attributes) {
    // Creation fails if the folder already exists, so each case needs a folder name of its own.
    if (!CreateDirectoryW(folder.c_str(), nullptr)) return false;
    if (!quorl::test::WriteBytes(folder + L"\\desktop.ini", "[.ShellClassInfo]\r\n" + line + "\r\n")) return false;
    // The attributes go on the folder, not on desktop.ini: the shell reads a desktop.ini only in a
    // folder marked read-only or system.
    return SetFileAttributesW(folder.c_str(), attributes) != FALSE;
}

class IconLocationTest : public ::testing::Test {
protected:
    // The result is kept because only a successful call may be balanced by CoUninitialize.
    // S_FALSE, for COM already initialised on the thread, counts as success and needs the balance
    // too.
    void SetUp() override { com_ = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    void TearDown() override {
        // Read-only folders would keep the temporary folder from being removed.
        for (const std::wstring& folder : marked_) SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (SUCCEEDED(com_)) CoUninitialize();
    }
    // `icon_line` must bring its own line end, unlike the `line` given to Folder. An empty one
    // leaves a shortcut with a URL and no icon.
    std::wstring Url(const std::wstring& name, const std::string& icon_line) {
        const std::wstring path = dir_.Child(name);
        EXPECT_TRUE(quorl::test::WriteBytes(path, "[InternetShortcut]\r\nURL=https://example.invalid/\r\n" + icon_line));
        return path;
    }
    std::wstring Folder(const std::wstring& name, const std::string& line, DWORD attributes) {
        const std::wstring folder = dir_.Child(name);
        EXPECT_TRUE(MakeIconFolder(folder, line, attributes)) << line;
        // Recorded even when MakeIconFolder failed, since it may have stopped after creating the
        // folder.
        marked_.push_back(folder);
        return folder;
    }

    HRESULT com_ = E_FAIL;
    quorl::test::TempDir dir_;
    std::vector<std::wstring> marked_;
};

TEST_F(IconLocationTest, AnIconThatLivesOnTheNetworkIsRecognisedInEachKindOfItem) {
    // "N:" answers as a drive mapped to a share; QUORL_TEST_ICON_SERVER names a server.
    const quorl::test::RemoteDrives mapped(L"N");
    // Both overrides must outlive the loop at the end of the test, because the paths are examined
    // there and not when the items are written.
    const quorl::test::ScopedEnvironment server(L"QUORL_TEST_ICON_SERVER", L"\\\\srv\\icons");
    const std::wstring local_file = dir_.Child(L"tool.exe");
    ASSERT_TRUE(quorl::test::WriteBytes(local_file, "MZ"));
    const std::wstring shell32 = L"%SystemRoot%\\system32\\shell32.dll";

    const std::wstring remote_icon_link = dir_.Child(L"remote icon.lnk");
    ASSERT_TRUE(SaveShortcut(remote_icon_link, local_file, L"\\\\srv\\share\\i.ico"));
    const std::wstring local_icon_link = dir_.Child(L"local icon.lnk");
    // An explicit icon decides before the target does: the target is on N:, but the icon is in the
    // local shell32.dll, so the expected answer is false.
    ASSERT_TRUE(SaveShortcut(local_icon_link, L"N:\\apps\\tool.exe", shell32));
    // The upper-case extension, like b.URL below, checks that the kind of item is recognised
    // whatever the case.
    const std::wstring remote_target_link = dir_.Child(L"remote target.LNK");
    ASSERT_TRUE(SaveShortcut(remote_target_link, L"N:\\apps\\tool.exe", L""));
    const std::wstring local_target_link = dir_.Child(L"local target.lnk");
    ASSERT_TRUE(SaveShortcut(local_target_link, local_file, L""));

    struct Case {
        const char* name;
        std::wstring path;
        // Handed to IconComesFromNetwork along with the path, so each row has to state attributes
        // that fit the item it creates.
        DWORD attributes;
        bool network;
    };
    const DWORD file = FILE_ATTRIBUTE_ARCHIVE;
    // Url and Folder create their items while this table is initialised, so everything exists
    // before the loop starts. In e.url, %QUORL_TEST_ICON_SERVER%\i.ico expands to
    // \\srv\icons\i.ico, which is a network path only after expansion. The f1 and f3 rows carry an
    // icon index after a comma, and f2 writes its share with forward slashes.
    const Case cases[] = {
        {"shortcut with an icon on a share", remote_icon_link, file, true},
        {"the same in extended form", L"\\\\?\\" + remote_icon_link, file, true},
        {"shortcut with a local icon and a remote target", local_icon_link, file, false},
        {"shortcut without an icon to a remote target", remote_target_link, file, true},
        {"shortcut without an icon to a local target", local_target_link, file, false},
        {"Internet shortcut with an icon on a share", Url(L"a.url", "IconFile=\\\\srv\\share\\i.ico\r\n"), file, true},
        {"Internet shortcut with an icon in the object directory",
         Url(L"b.URL", "IconFile=\\??\\UNC\\srv\\share\\i.ico\r\n"), file, true},
        {"Internet shortcut with an icon on a mapped drive", Url(L"c.url", "IconFile=N:\\i.ico\r\n"), file, true},
        {"Internet shortcut with a quoted icon on a share", Url(L"d.url", "IconFile=\"\\\\srv\\s\\i.ico\"\r\n"), file, true},
        {"Internet shortcut with an icon named through a variable",
         Url(L"e.url", "IconFile=%QUORL_TEST_ICON_SERVER%\\i.ico\r\n"), file, true},
        {"Internet shortcut with a local icon", Url(L"f.url", "IconFile=C:\\windows\\system32\\shell32.dll\r\n"), file, false},
        {"Internet shortcut without an icon", Url(L"g.url", ""), file, false},
        {"read-only folder with an icon resource on a share",
         Folder(L"f1", "IconResource=\\\\srv\\share\\i.ico,0", FILE_ATTRIBUTE_READONLY), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY, true},
        {"system folder with an icon file on a share",
         Folder(L"f2", "IconFile=//srv/share/i.ico", FILE_ATTRIBUTE_SYSTEM), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM, true},
        {"read-only folder with a local icon resource",
         Folder(L"f3", "IconResource=%SystemRoot%\\system32\\shell32.dll,3", FILE_ATTRIBUTE_READONLY),
         FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY, false},
        {"plain folder, whose desktop.ini the shell does not read",
         Folder(L"f4", "IconResource=\\\\srv\\share\\i.ico,0", FILE_ATTRIBUTE_NORMAL), FILE_ATTRIBUTE_DIRECTORY, false},
        {"plain file", local_file, file, false},
        {"a file named like an Internet shortcut that is missing", dir_.Child(L"missing.url"), INVALID_FILE_ATTRIBUTES, false},
        {"empty", std::wstring(), INVALID_FILE_ATTRIBUTES, false},
    };
    // EXPECT_EQ lets the remaining rows run after a mismatch, and the row's name tells which one
    // failed.
    for (const Case& c : cases) EXPECT_EQ(IconComesFromNetwork(c.path, c.attributes), c.network) << c.name;
}

}  // namespace
