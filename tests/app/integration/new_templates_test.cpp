// The registered "New" templates read from fixture ShellNew keys under HKEY_CURRENT_USER, removed
// afterwards: the user's and the machine's classes (here two private keys standing for the two
// roots), keys below the extension's ProgId, the sources a key names, entries that are left out
// (handlers other than the shortcut's, switched-off keys, deleted entries, missing programs and
// files), shown names and their order. One test reads the real user classes with the default
// roots, which HKEY_CLASSES_ROOT does not show under Wine.

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/integration/new_templates.h"
#include "common/unique_handle.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

namespace quorl {
namespace {

using app::sysctx::NewTemplate;
using app::sysctx::RegistryRoots;

// Writes a value below HKEY_CURRENT_USER, making the key.
void SetValue(const std::wstring& key, const wchar_t* name, DWORD type, const void* data, DWORD size) {
    common::UniqueRegKey handle;
    // Missing parent keys are made as well, so a test can write a deep key straight away. A failed
    // assertion here returns from this helper only; the calling test runs on.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, handle.Put(),
                              nullptr),
              ERROR_SUCCESS)
        << test::Narrow(key);
    // A null name writes the key's default value, which is how the tests give an extension its
    // ProgId.
    ASSERT_EQ(RegSetValueExW(handle.Get(), name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
}

// The size is in bytes and includes the terminator: hello is stored as 12 bytes.
void SetText(const std::wstring& key, const wchar_t* name, const std::wstring& text) {
    SetValue(key, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

void MakeKey(const std::wstring& key) {
    common::UniqueRegKey handle;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_READ, nullptr, handle.Put(), nullptr),
              ERROR_SUCCESS);
}

// Compares extensions without regard to case and returns the first match, so it cannot reveal
// duplicates. The pointer leads into the given vector and is valid only while that vector lives
// unchanged, which is why callers keep the loaded list in a variable.
const NewTemplate* Find(const std::vector<NewTemplate>& templates, const std::wstring& extension) {
    for (const NewTemplate& item : templates) {
        if (CompareStringOrdinal(item.extension.c_str(), -1, extension.c_str(), -1, TRUE) == CSTR_EQUAL) return &item;
    }
    return nullptr;
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

struct CoTaskFree {
    void operator()(wchar_t* p) const { CoTaskMemFree(p); }
};

// Gives the current user's Templates folder, made if it is not there yet so that a file can be
// written into it, or an empty text on failure.
std::wstring UserTemplatesFolder() {
    wchar_t* raw = nullptr;
    const HRESULT hr = SHGetKnownFolderPath(FOLDERID_Templates, KF_FLAG_CREATE, nullptr, &raw);
    // Takes ownership before the result is looked at, because the caller has to free this memory
    // whether or not the call succeeded.
    const std::unique_ptr<wchar_t, CoTaskFree> owned(raw);
    return SUCCEEDED(hr) && raw != nullptr ? std::wstring(raw) : std::wstring();
}

// Gives each test its own registry tree, named by the process id so that test processes running
// side by side do not share keys. The User and Machine helpers turn a path relative to a classes
// key into a full one below HKEY_CURRENT_USER.
class NewTemplatesTest : public ::testing::Test {
protected:
    void SetUp() override {
        base_ = L"Software\\QuorlTests\\NewTemplates-" + std::to_wstring(GetCurrentProcessId());
        // Clears what an earlier process with the same id may have left after ending early; stray
        // keys would add templates and upset the counts.
        RegDeleteTreeW(HKEY_CURRENT_USER, base_.c_str());
        roots_.userRoot = HKEY_CURRENT_USER;
        roots_.userClassesKey = base_ + L"\\User\\Classes";
        // The machine's side lies under the current user too, so the tests need no right to write
        // to HKEY_LOCAL_MACHINE.
        roots_.machineRoot = HKEY_CURRENT_USER;
        roots_.machineClassesKey = base_ + L"\\Machine\\Classes";
        roots_.fileExtsKey = base_ + L"\\FileExts";
        roots_.userDeletedKey = base_ + L"\\Deleted";
        roots_.machineDeletedKey = base_ + L"\\MachineDeleted";
        roots_.checkProtection = false;
        // Both classes keys exist even in tests that write to only one of them.
        MakeKey(roots_.userClassesKey);
        MakeKey(roots_.machineClassesKey);
    }

    void TearDown() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, base_.c_str());
        // RegDeleteKeyW refuses a key that still has subkeys, so the shared parent stays while
        // another test process has its tree there.
        RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\QuorlTests");
        // This file lies in the user's real Templates folder, outside any temporary directory, so
        // it is deleted here even if an assertion ended the test early.
        if (!templateFile_.empty()) DeleteFileW(templateFile_.c_str());
    }

    std::wstring User(const std::wstring& relative) const { return roots_.userClassesKey + L"\\" + relative; }
    std::wstring Machine(const std::wstring& relative) const { return roots_.machineClassesKey + L"\\" + relative; }

    std::wstring base_;
    RegistryRoots roots_;
    // Full path of the file a test puts into the Templates folder; empty when there is none.
    std::wstring templateFile_;
};

// All the keys are written first and loaded once, so each entry must come out right in the
// presence of the others. A table then gives the expected template for each extension, or none.
TEST_F(NewTemplatesTest, EachExtensionGivesTheTemplateItsShellNewKeyDescribes) {
    test::TempDir temp;
    const std::wstring absoluteFile = temp.Child(L"machine.qmach");
    ASSERT_TRUE(test::WriteBytes(absoluteFile, "template"));
    const std::wstring templates = UserTemplatesFolder();
    ASSERT_FALSE(templates.empty());
    const std::wstring relativeName = L"quorl-test-" + std::to_wstring(GetCurrentProcessId()) + L".qrel";
    // The member is set before the file is written, so that TearDown knows the path whatever
    // happens next.
    templateFile_ = templates + L"\\" + relativeName;
    ASSERT_TRUE(test::WriteBytes(templateFile_, "relative"));

    // An empty file, named by its ItemName.
    SetText(User(L".qnull\\ShellNew"), L"NullFile", L"");
    SetText(User(L".qnull\\ShellNew"), L"ItemName", L"Null file");
    // Below the ProgId that the extension names, shown by the ProgId's type name; the key right
    // below the extension is then not read.
    SetText(User(L".qprog"), nullptr, L"Quorl.TestProg");
    SetText(User(L".qprog\\Quorl.TestProg\\ShellNew"), L"NullFile", L"");
    SetText(User(L".qprog\\ShellNew"), L"ItemName", L"Direct");
    // If this key were read as well, the item would carry data and the name Direct, and the
    // comparison would show it.
    SetText(User(L".qprog\\ShellNew"), L"Data", L"direct");
    SetText(User(L"Quorl.TestProg"), L"FriendlyTypeName", L"Quorl test program document");
    // A ProgId without a key below the extension: the key below the extension, the ProgId's
    // default value as its name.
    SetText(User(L".qprogdef"), nullptr, L"Quorl.TestDef");
    SetText(User(L".qprogdef\\ShellNew"), L"NullFile", L"");
    // The type name is in the machine's classes while the ShellNew key is in the user's, so the
    // name has to be looked up across both.
    SetText(Machine(L"Quorl.TestDef"), nullptr, L"Default type name");
    // Only the machine has it; an absolute template file.
    SetText(Machine(L".qmach\\ShellNew"), L"FileName", absoluteFile);
    SetText(Machine(L".qmach\\ShellNew"), L"ItemName", L"Machine file");
    // Both scopes: the user's stands.
    SetText(User(L".qboth\\ShellNew"), L"NullFile", L"");
    SetText(User(L".qboth\\ShellNew"), L"ItemName", L"From the user");
    SetText(Machine(L".qboth\\ShellNew"), L"NullFile", L"");
    SetText(Machine(L".qboth\\ShellNew"), L"ItemName", L"From the machine");
    // A shell extension makes the item: left out, except for the shortcut.
    SetText(User(L".qhand\\ShellNew"), L"Handler", L"{11111111-2222-3333-4444-555555555555}");
    // NullFile alone would make a valid entry, so it is the handler that keeps this one out.
    SetText(User(L".qhand\\ShellNew"), L"NullFile", L"");
    SetText(User(L".qhand\\ShellNew"), L"ItemName", L"Handled");
    SetText(User(L".lnk\\ShellNew"), L"Handler", L"{ceefea1b-3e29-4ef1-b34c-fec79c4f70af}");
    SetText(User(L".lnk\\ShellNew"), L"Command", L"rundll32.exe appwiz.cpl,NewLinkHere %1");
    SetText(User(L".lnk\\ShellNew"), L"ItemName", L"Shortcut");
    // Deleted in the editor: moved below the deleted key, the extension key left empty.
    MakeKey(User(L".qdel"));
    SetText(roots_.userDeletedKey + L"\\.qdel\\ShellNew", L"NullFile", L"");
    SetText(roots_.userDeletedKey + L"\\.qdel\\ShellNew", L"ItemName", L"Deleted");
    // Switched off, also when the user switches off the machine's key.
    SetText(User(L".qoff\\-ShellNew"), L"NullFile", L"");
    SetText(User(L".qoffm\\-ShellNew"), L"NullFile", L"");
    // This key is complete and would give a template if the user had no -ShellNew key for the same
    // extension.
    SetText(Machine(L".qoffm\\ShellNew"), L"NullFile", L"");
    // Inline data: a string in the ANSI code page without terminator, binary as stored.
    SetText(User(L".qsz\\ShellNew"), L"Data", L"hello");
    SetText(User(L".qsz\\ShellNew"), L"ItemName", L"Text data");
    // The zero at the start and the 255 show that the bytes are not treated as text: a string copy
    // would stop at once.
    const uint8_t binary[] = {0, 1, 2, 255};
    SetValue(User(L".qbin\\ShellNew"), L"Data", REG_BINARY, binary, sizeof binary);
    SetText(User(L".qbin\\ShellNew"), L"ItemName", L"Binary data");
    // Template files: one that exists nowhere, one found in the user's Templates folder.
    SetText(User(L".qgone\\ShellNew"), L"FileName", L"C:\\no\\such\\folder\\template.qgone");
    SetText(User(L".qrel\\ShellNew"), L"FileName", relativeName);
    SetText(User(L".qrel\\ShellNew"), L"ItemName", L"Relative file");
    // Commands: one whose program is gone, one that runs.
    SetText(User(L".qmiss\\ShellNew"), L"Command", L"C:\\Gone\\nothere.exe %1");
    // The program is named without a folder, so it has to be found by a search rather than by
    // testing the path as written.
    SetText(User(L".qcmd\\ShellNew"), L"Command", L"notepad.exe \"%1\"");
    SetText(User(L".qcmd\\ShellNew"), L"ItemName", L"Command doc");
    // Keys that say nothing about how to make the item.
    SetText(User(L".qicon\\ShellNew"), L"IconPath", L"shell32.dll,1");
    SetText(User(L".qdir\\ShellNew"), L"Directory", L"");
    // Accelerators.
    SetText(User(L".qamp\\ShellNew"), L"MenuText", L"&Quorl && co");
    SetText(User(L".qamp\\ShellNew"), L"NullFile", L"");
    // The user's choice of ProgId comes before the extension's default.
    SetText(roots_.fileExtsKey + L"\\.qchoice\\UserChoice", L"ProgId", L"Quorl.Chosen");
    SetText(User(L".qchoice"), nullptr, L"Quorl.Other");
    SetText(User(L".qchoice\\Quorl.Chosen\\ShellNew"), L"NullFile", L"");
    SetText(User(L".qchoice\\Quorl.Other\\ShellNew"), L"NullFile", L"");
    // Both ProgIds have a usable key, so the name tells which one was read: Other would mean that
    // the extension's default had won.
    SetText(User(L".qchoice\\Quorl.Other\\ShellNew"), L"ItemName", L"Other");
    SetText(User(L"Quorl.Chosen"), L"FriendlyTypeName", L"Chosen type");
    // One extension in two cases.
    SetText(User(L".QCASE\\ShellNew"), L"NullFile", L"");
    SetText(User(L".QCASE\\ShellNew"), L"ItemName", L"Upper");
    SetText(Machine(L".qcase\\ShellNew"), L"NullFile", L"");
    SetText(Machine(L".qcase\\ShellNew"), L"ItemName", L"Lower");

    const std::vector<NewTemplate> found = LoadNewTemplates(roots_);

    // Sets only the extension and the name. The other fields keep their defaults, so the
    // comparison below also catches a field that was filled without cause.
    auto made = [](const wchar_t* extension, const wchar_t* name) {
        NewTemplate t;
        t.extension = extension;
        t.displayName = name;
        return t;
    };
    struct Case {
        const char* name;
        std::wstring extension;
        // No value means that the extension must not appear in the list at all.
        std::optional<NewTemplate> expected;
    };
    std::vector<Case> cases;
    NewTemplate t = made(L".qnull", L"Null file");
    // The registry value holds an empty text, so its presence is what sets the flag, not its
    // content.
    t.nullFile = true;
    cases.push_back({"null_file", L".qnull", t});
    t = made(L".qprog", L"Quorl test program document");
    t.nullFile = true;
    cases.push_back({"below_the_progid", L".qprog", t});
    t = made(L".qprogdef", L"Default type name");
    t.nullFile = true;
    cases.push_back({"progid_default_value", L".qprogdef", t});
    t = made(L".qmach", L"Machine file");
    // The source is expected in templatePath alone; fileName is compared too and has to keep its
    // default.
    t.templatePath = absoluteFile;
    cases.push_back({"machine_only_absolute_file", L".qmach", t});
    t = made(L".qboth", L"From the user");
    t.nullFile = true;
    cases.push_back({"user_before_machine", L".qboth", t});
    cases.push_back({"handler", L".qhand", std::nullopt});
    t = made(L".lnk", L"Shortcut");
    t.hasHandler = true;
    // The command is expected as registered, with %1 still in place.
    t.command = L"rundll32.exe appwiz.cpl,NewLinkHere %1";
    cases.push_back({"shortcut_with_its_handler", L".lnk", t});
    cases.push_back({"deleted", L".qdel", std::nullopt});
    cases.push_back({"switched_off", L".qoff", std::nullopt});
    cases.push_back({"machine_switched_off_by_the_user", L".qoffm", std::nullopt});
    t = made(L".qsz", L"Text data");
    // Five bytes are expected: the UTF-16 text is converted to one byte per letter and its
    // terminator is dropped.
    t.data = Bytes("hello");
    cases.push_back({"string_data", L".qsz", t});
    t = made(L".qbin", L"Binary data");
    t.data = std::vector<uint8_t>(std::begin(binary), std::end(binary));
    cases.push_back({"binary_data", L".qbin", t});
    cases.push_back({"file_that_exists_nowhere", L".qgone", std::nullopt});
    t = made(L".qrel", L"Relative file");
    // The key held a bare file name, and the template must carry the full path found for it.
    t.templatePath = templateFile_;
    cases.push_back({"file_in_the_templates_folder", L".qrel", t});
    cases.push_back({"command_of_a_missing_program", L".qmiss", std::nullopt});
    t = made(L".qcmd", L"Command doc");
    t.command = L"notepad.exe \"%1\"";
    cases.push_back({"command", L".qcmd", t});
    cases.push_back({"only_an_icon", L".qicon", std::nullopt});
    cases.push_back({"only_a_directory", L".qdir", std::nullopt});
    // In the MenuText &Quorl && co the single ampersand marks an accelerator and disappears, while
    // the doubled one stands for a real one.
    t = made(L".qamp", L"Quorl & co");
    t.nullFile = true;
    cases.push_back({"accelerators", L".qamp", t});
    t = made(L".qchoice", L"Chosen type");
    t.nullFile = true;
    cases.push_back({"user_choice_progid", L".qchoice", t});
    // The lookup uses .qcase and ignores case, but the extension is then compared exactly, so the
    // user's spelling .QCASE has to be the one kept.
    t = made(L".QCASE", L"Upper");
    t.nullFile = true;
    cases.push_back({"one_extension_in_two_cases", L".qcase", t});

    for (const Case& c : cases) {
        const NewTemplate* item = Find(found, c.extension);
        if (!c.expected) {
            EXPECT_EQ(item, nullptr) << c.name << ": " << (item ? test::Narrow(item->displayName) : "");
            continue;
        }
        ASSERT_NE(item, nullptr) << c.name;
        EXPECT_EQ(item->extension, c.expected->extension) << c.name;
        // Both names are narrowed so that a failure prints readable text.
        EXPECT_EQ(test::Narrow(item->displayName), test::Narrow(c.expected->displayName)) << c.name;
        EXPECT_EQ(item->templatePath, c.expected->templatePath) << c.name;
        EXPECT_EQ(item->fileName, c.expected->fileName) << c.name;
        EXPECT_EQ(item->data, c.expected->data) << c.name;
        EXPECT_EQ(item->command, c.expected->command) << c.name;
        EXPECT_EQ(item->nullFile, c.expected->nullFile) << c.name;
        EXPECT_EQ(item->hasHandler, c.expected->hasHandler) << c.name;
    }
    size_t listed = 0;
    for (const Case& c : cases) listed += c.expected ? 1 : 0;
    // Of the 21 cases 13 expect a template. The count catches what the lookups cannot: a second
    // entry for .qboth or .qcase, or an entry for an extension that is not in the table.
    EXPECT_EQ(found.size(), listed) << "one template per listed extension, nothing else";
}

// A plain text order would put Item 10 before Item 9, since 1 sorts before 9, and an order by
// character code would put banana last, since capitals come first. The expected list rules out
// both.
TEST_F(NewTemplatesTest, TemplatesAreSortedByNameIgnoringCaseWithNumbersByValue) {
    const struct {
        const wchar_t* extension;
        const wchar_t* name;
    } keys[] = {{L".qs10", L"Item 10"}, {L".qsb", L"banana"}, {L".qs9", L"Item 9"}, {L".qsa", L"Apple"}};
    for (const auto& key : keys) {
        SetText(User(std::wstring(key.extension) + L"\\ShellNew"), L"NullFile", L"");
        SetText(User(std::wstring(key.extension) + L"\\ShellNew"), L"ItemName", key.name);
    }
    std::vector<std::string> names;
    for (const NewTemplate& item : LoadNewTemplates(roots_)) names.push_back(test::Narrow(item.displayName));
    EXPECT_EQ(names, (std::vector<std::string>{"Apple", "banana", "Item 9", "Item 10"}));
}

TEST_F(NewTemplatesTest, WithoutAnyTextTheExtensionIsNamedByTheShell) {
    SetText(User(L".qtype\\ShellNew"), L"NullFile", L"");
    // An indirect text that cannot be loaded counts as no text.
    SetText(User(L".qind\\ShellNew"), L"NullFile", L"");
    // The form with @, a file and a number refers to a string resource; this library does not
    // exist, so there is nothing to load.
    SetText(User(L".qind\\ShellNew"), L"ItemName", L"@C:\\no\\such.dll,-5");

    // With resolving off, both entries fall back to the extension itself as their name.
    roots_.resolveTexts = false;
    std::vector<NewTemplate> plain = LoadNewTemplates(roots_);
    ASSERT_NE(Find(plain, L".qtype"), nullptr);
    EXPECT_EQ(Find(plain, L".qtype")->displayName, L".qtype");
    ASSERT_NE(Find(plain, L".qind"), nullptr);
    EXPECT_EQ(Find(plain, L".qind")->displayName, L".qind");

    // The same keys are loaded again, so any difference in the names comes from this switch alone.
    roots_.resolveTexts = true;
    std::vector<NewTemplate> resolved = LoadNewTemplates(roots_);
    for (const wchar_t* extension : {L".qtype", L".qind"}) {
        const NewTemplate* item = Find(resolved, extension);
        ASSERT_NE(item, nullptr);
        EXPECT_FALSE(item->displayName.empty());
        // The shell's wording depends on the system and its language, so the checks only demand a
        // name that is not empty, is not the bare extension and shows no trace of the unresolved
        // reference.
        EXPECT_NE(item->displayName, extension) << "the shell's type name";
        EXPECT_EQ(item->displayName.find(L'@'), std::wstring::npos);
    }
}

// Uses no fixture, because the key has to lie in the user's real classes, where a load without
// arguments looks. The process id in the extension keeps it apart from registered types and from
// other test processes.
TEST(NewTemplatesDefaultRoots, TheUsersOwnClassesAreRead) {
    const std::wstring extension = L".qh6test" + std::to_wstring(GetCurrentProcessId());
    const std::wstring key = L"Software\\Classes\\" + extension;
    const std::wstring name = L"Quorl fixture " + std::to_wstring(GetCurrentProcessId());
    SetText(key + L"\\ShellNew", L"NullFile", L"");
    SetText(key + L"\\ShellNew", L"ItemName", name);
    const std::vector<NewTemplate> found = LoadNewTemplates();
    // The key is removed before anything is asserted, so a failing check leaves nothing behind in
    // the user's classes.
    RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
    const NewTemplate* item = Find(found, extension);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->displayName, name);
    EXPECT_TRUE(item->nullFile);
}

}  // namespace
}  // namespace quorl
