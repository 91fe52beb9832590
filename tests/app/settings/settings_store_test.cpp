#include "app/settings/settings_store.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <cwctype>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/settings/shell_integration_calls.h"
#include "common/unique_handle.h"
#include "common/utf8.h"
#include "core/ui_language.h"
#include "tests/support/temp_dir.h"

namespace {

using quorl::app::AppSettings;
using quorl::app::kIntegrationFolders;
using quorl::app::kIntegrationRecycleBin;
using quorl::app::kIntegrationThisPc;
using quorl::app::kIntegrationWinE;
using quorl::app::LoadAppSettings;
using quorl::app::SaveAppSettings;
using quorl::app::ShellIntegrationCalls;
using quorl::test::FileExists;
using quorl::test::ReadBytes;
using quorl::test::TempDir;
using quorl::test::WriteBytes;

// This is the live key of the signed-in user, not a redirected copy, so whatever writes below it
// has to be undone by `RunValueGuard`.
constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kRunValue[] = L"Quorl";

// A registry value as stored: its type and raw bytes.
struct RawValue {
    // Type and bytes are kept apart from any text reading, because several cases depend on the
    // difference between `REG_SZ`, `REG_EXPAND_SZ` and `REG_DWORD`, or on the terminating null.
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;
};

// Asks the registry twice: once with no buffer to learn the size, then again to fetch the bytes. A
// missing key, a missing value and a failed query give `nullopt` alike.
std::optional<RawValue> ReadRawRunValue() {
    quorl::common::UniqueRegKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE, key.Put()) != ERROR_SUCCESS) return std::nullopt;
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key.Get(), kRunValue, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
    RawValue value;
    value.type = type;
    value.bytes.resize(size);
    if (RegQueryValueExW(key.Get(), kRunValue, nullptr, &type, value.bytes.data(), &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // The second query stores the byte count it actually delivered in `size`, so a value that
    // shrank between the two calls leaves no zero padding at the end.
    value.bytes.resize(size);
    return value;
}

// Puts the Run value into exactly the given state, where `nullopt` means that no value exists. The
// function returns void because the `ASSERT_` macros leave it with a plain `return`; a failed
// assertion therefore ends this helper but not the test that called it.
void WriteRawRunValue(const std::optional<RawValue>& value) {
    quorl::common::UniqueRegKey key;
    // Opens the key or creates it if it is missing, even when the value is only going to be
    // deleted. That is why the guard has to note whether the key existed before it first calls
    // this function.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.Put(), nullptr),
              ERROR_SUCCESS);
    if (!value) {
        // Deleting a value that is not there counts as success, so the wanted state can be set
        // without knowing the current one.
        const LONG status = RegDeleteValueW(key.Get(), kRunValue);
        ASSERT_TRUE(status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) << status;
        return;
    }
    ASSERT_EQ(RegSetValueExW(key.Get(), kRunValue, 0, value->type, value->bytes.data(),
                             static_cast<DWORD>(value->bytes.size())),
              ERROR_SUCCESS);
}

// Builds the bytes as the registry holds a string, with the terminating null counted in. With
// two-byte characters, L"ab" becomes (2 + 1) * 2 = 6 bytes. Leaving the null out would make the
// byte comparisons with stored values fail.
RawValue TextValue(const std::wstring& text, DWORD type = REG_SZ) {
    RawValue value;
    value.type = type;
    const BYTE* begin = reinterpret_cast<const BYTE*>(text.c_str());
    value.bytes.assign(begin, begin + (text.size() + 1) * sizeof(wchar_t));
    return value;
}

// Turns stored bytes back into text for comparison. The division drops an odd last byte, and
// trailing nulls are removed afterwards, so a value reads the same whether or not it was stored
// with its terminator.
std::wstring TextOf(const RawValue& value) {
    std::wstring text(value.bytes.size() / sizeof(wchar_t), L'\0');
    // The bytes are copied into the string's own storage instead of being read through a cast
    // pointer, which keeps alignment and aliasing rules out of the matter.
    std::memcpy(text.data(), value.bytes.data(), text.size() * sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return text;
}

// Converts one UTF-16 unit at a time, so the length never changes. The tests use it to produce a
// path that differs from the original in letter case alone.
std::wstring Upper(std::wstring text) {
    for (wchar_t& unit : text) unit = static_cast<wchar_t>(towupper(unit));
    return text;
}

bool RunKeyExists() {
    quorl::common::UniqueRegKey key;
    return RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE, key.Put()) == ERROR_SUCCESS;
}

// Keeps the machine's own "Quorl" Run value out of the tests: it is taken away while a test runs
// and put back exactly as it was afterwards, and a Run key that only the test created goes again.
class RunValueGuard {
public:
    // Both members are read before the body runs, and the body's call may create the key. If
    // `key_existed_` were determined after that call, it would always be true and a key made by
    // the test would stay behind.
    RunValueGuard() : key_existed_(RunKeyExists()), saved_(ReadRawRunValue()) { WriteRawRunValue(std::nullopt); }
    // The value goes back first and the key is removed afterwards, since `WriteRawRunValue`
    // creates the key when it is missing. In the opposite order the restoring call would bring the
    // key back.
    ~RunValueGuard() {
        WriteRawRunValue(saved_);
        if (!key_existed_) RegDeleteKeyW(HKEY_CURRENT_USER, kRunKey);
    }
    // A copy would restore the saved value a second time, possibly in the middle of another test,
    // so copying is ruled out.
    RunValueGuard(const RunValueGuard&) = delete;
    RunValueGuard& operator=(const RunValueGuard&) = delete;

private:
    // Members are initialised in the order of their declaration, so this one is determined before
    // the old value is read and before the constructor body runs.
    bool key_existed_;
    std::optional<RawValue> saved_;
};

// A scripted shell integration: what is applied, what is pending, what is registered, and a record
// of the calls made.
struct FakeIntegration {
    // Stays as the test sets it: `repair_legacy` counts the call but does not clear this flag, so
    // a probe made after a repair still sees the need for one.
    bool needs_repair = false;
    bool repair_result = true;
    int repair_calls = 0;
    // The three maps are keyed by the integration target constants. The callbacks look entries up
    // with `operator[]`, so a target that the test did not mention reads as false or as an empty
    // string.
    std::map<int, bool> applied;
    std::map<int, bool> upgrade;
    std::map<int, std::wstring> registered;
    // What a set call reports. It is independent of `set_takes_effect`, which lets a test script a
    // call that claims success but changes nothing, or one that reports failure after changing the
    // state.
    bool set_result = true;
    // Whether a set call really changes what is applied.
    bool set_takes_effect = true;
    // Target, program path and requested state of each set call, in the order in which the calls
    // were made.
    std::vector<std::tuple<int, std::wstring, bool>> set_calls;
    int applied_probes = 0;

    // Builds callbacks that hold a pointer to this object and read its fields when they are
    // called. A test may therefore change the script at any time after this call, but the object
    // must not move or die while the callbacks are in use.
    ShellIntegrationCalls Calls() {
        ShellIntegrationCalls calls;
        calls.needs_legacy_repair = [this] { return needs_repair; };
        calls.repair_legacy = [this] {
            ++repair_calls;
            return repair_result;
        };
        calls.is_applied = [this](int target, const std::wstring&) {
            ++applied_probes;
            return applied[target];
        };
        calls.check_upgrade = [this](int target, const std::wstring&) { return upgrade[target]; };
        calls.registered_program = [this](int target) { return registered[target]; };
        calls.set_integration = [this](int target, const std::wstring& program, bool enable) {
            // Recorded before the outcome is decided, so calls scripted to fail or to have no
            // effect show up in the record too.
            set_calls.emplace_back(target, program, enable);
            if (set_takes_effect) applied[target] = enable;
            return set_result;
        };
        return calls;
    }
};

// Gives each test its own folder, fake and saved Run value. The members depend on the order of
// their declaration, both when they are built and when they are torn down.
class SettingsStore : public ::testing::Test {
protected:
    std::wstring AppJson() const { return folder_.Child(L"app.json"); }

    // Counts the direct entries of the folder. Subfolders count like files, which
    // `FailedImportLeavesNoCopy` relies on when it puts a folder in the place of app.json.
    size_t FilesInFolder() const {
        size_t count = 0;
        WIN32_FIND_DATAW data;
        quorl::common::UniqueFind find(FindFirstFileW(folder_.Child(L"*").c_str(), &data));
        if (!find) return 0;
        do {
            // The literals are wrapped in `std::wstring` so that characters are compared;
            // comparing the array with a bare literal would compare addresses.
            if (data.cFileName != std::wstring(L".") && data.cFileName != std::wstring(L"..")) ++count;
        } while (FindNextFileW(find.Get(), &data));
        return count;
    }

    // Declared first, so the Run value is out of the way before anything else is set up and is
    // restored after the other members are gone.
    RunValueGuard run_value_guard_;
    TempDir folder_;
    FakeIntegration fake_;
    // The callbacks point into `fake_`, so `fake_` has to stay above this member, and `scope_`,
    // which is given these callbacks, has to stay below it. Destruction in reverse order then ends
    // the scope before the fake disappears.
    ShellIntegrationCalls calls_ = fake_.Calls();
    quorl::app::ScopedShellIntegrationCalls scope_{calls_};
    const std::wstring program_ = quorl::GetExecutablePath();
};

TEST(GetExecutablePath, NamesThisProgram) {
    const std::wstring path = quorl::GetExecutablePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path, quorl::GetExecutablePathLong());
    EXPECT_TRUE(FileExists(path));
    // The last four characters are compared in upper case because the extension may be spelled in
    // any letter case.
    EXPECT_EQ(Upper(path.substr(path.size() - 4)), L".EXE");
}

// A missing file is a normal start: loading reports success, saving stays allowed, and the
// integration choices are taken from what the system has applied. The second half saves the record
// and reads it back.
TEST_F(SettingsStore, NoFileIsAFirstRun) {
    // Two of the four targets are applied, so the checks below can tell a choice copied from the
    // live state from one that is merely switched on or off for all targets.
    fake_.applied[kIntegrationFolders] = true;
    fake_.applied[kIntegrationWinE] = true;
    AppSettings settings;
    EXPECT_TRUE(LoadAppSettings(settings, folder_.Path()));
    EXPECT_FALSE(settings.loaded_from_file);
    EXPECT_FALSE(settings.save_blocked);
    // The probes ran, and the applied targets became the choices.
    EXPECT_TRUE(settings.open_folders_in_quorl);
    EXPECT_TRUE(settings.win_e_applied);
    EXPECT_FALSE(settings.this_pc_applied);
    EXPECT_TRUE(settings.integration_choices_known);
    EXPECT_TRUE(settings.integration_enabled);
    EXPECT_TRUE(settings.integration_folders);
    EXPECT_TRUE(settings.integration_win_e);
    EXPECT_FALSE(settings.integration_this_pc);
    EXPECT_FALSE(settings.integration_recycle_bin);
    // Loading on its own must not create the file; it appears with the first save.
    EXPECT_FALSE(FileExists(AppJson()));

    settings.row_height = 40;
    ASSERT_TRUE(SaveAppSettings(settings, folder_.Path()));
    std::string bytes;
    ASSERT_TRUE(ReadBytes(AppJson(), bytes));
    // The expected start is exactly 16 bytes long: brace, newline, two blanks, nine for the quoted
    // name, then colon, digit and comma. A byte-order mark would push three other bytes to the
    // front.
    EXPECT_EQ(bytes.substr(0, 16), "{\n  \"version\":4,") << "UTF-8 without a byte-order mark";
    // A remaining .tmp file would mean that the save did not finish by moving its temporary file
    // into place.
    EXPECT_FALSE(FileExists(AppJson() + L".tmp"));

    AppSettings again;
    EXPECT_TRUE(LoadAppSettings(again, folder_.Path()));
    EXPECT_TRUE(again.loaded_from_file);
    EXPECT_EQ(again.row_height, 40);
    // Comparing the serialised forms covers the saved fields in one step, without naming each of
    // them here.
    EXPECT_EQ(quorl::app::SerializeAppSettings(again), quorl::app::SerializeAppSettings(settings));
}

// Shows which side wins when file and system disagree: ordinary values come from the file, while
// the sign-in state and the applied integrations come from the system. The file starts with a
// byte-order mark, which must be accepted. Its path has two escape layers: four backslashes in the
// source are two in the JSON and one in the path, and the bytes E4 B8 AD are U+4E2D.
TEST_F(SettingsStore, FileValuesAndLiveStates) {
    // The file claims start at sign-in and folder integration; the system has neither.
    ASSERT_TRUE(WriteBytes(AppJson(), "\xEF\xBB\xBF{\"launch_on_startup\":true,\"open_folders_in_quorl\":true,"
                                      "\"integration_enabled\":false,\"row_height\":30,"
                                      "\"home_folder\":\"D:\\\\\xE4\xB8\xAD\"}"));
    // Applied in the system although the file switches the integration off. The live field has to
    // become true while the stored choice must not follow it.
    fake_.applied[kIntegrationRecycleBin] = true;
    AppSettings settings;
    EXPECT_TRUE(LoadAppSettings(settings, folder_.Path()));
    EXPECT_TRUE(settings.loaded_from_file);
    EXPECT_EQ(settings.row_height, 30);
    EXPECT_EQ(settings.home_folder, L"D:\\\u4e2d");
    EXPECT_FALSE(settings.launch_on_startup) << "replaced by the Run value";
    EXPECT_FALSE(settings.open_folders_in_quorl) << "replaced by the live state";
    EXPECT_TRUE(settings.recycle_bin_applied);
    // The file held the master switch, so its choices stand.
    EXPECT_FALSE(settings.integration_enabled);
    EXPECT_FALSE(settings.integration_recycle_bin);
}

// For each kind of unusable content, loading must fail, block saving and leave the file byte for
// byte as it was. Saving and importing a picture are then both tried, because each of them could
// otherwise replace the file.
TEST_F(SettingsStore, DamagedFileIsNeverOverwritten) {
    struct Case {
        const char* name;
        // A `std::string` rather than a character pointer, so that the binary case can carry null
        // bytes. That case passes its length of 16 explicitly, since the literal would otherwise
        // end at its first null.
        std::string bytes;
    };
    const Case cases[] = {
        {"opening brace alone", "{"},
        {"empty file", ""},
        {"byte-order mark alone", "\xEF\xBB\xBF"},
        {"invalid UTF-8", "{\"home_folder\":\"\xFF\xFE\"}"},
        {"trailing garbage", "{\"row_height\":30}\n}"},
        {"array", "[1,2]"},
        {"half-written file", "{\n  \"version\":4,\n  \"launch_on_startup\":tr"},
        {"foreign binary file", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16)},
    };
    // The fake reports two applied targets, so a probe that ran in spite of the failed load would
    // be visible in the fields checked below.
    fake_.applied[kIntegrationFolders] = true;
    fake_.applied[kIntegrationThisPc] = true;
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteBytes(AppJson(), c.bytes)) << c.name;
        AppSettings settings;
        EXPECT_FALSE(LoadAppSettings(settings, folder_.Path())) << c.name;
        EXPECT_TRUE(settings.save_blocked) << c.name;
        EXPECT_FALSE(settings.loaded_from_file) << c.name;
        // No probes and no inference: the record keeps its initial values.
        EXPECT_FALSE(settings.open_folders_in_quorl) << c.name;
        EXPECT_FALSE(settings.this_pc_applied) << c.name;
        EXPECT_FALSE(settings.integration_choices_known) << c.name;
        EXPECT_EQ(quorl::app::SerializeAppSettings(settings), quorl::app::SerializeAppSettings(AppSettings()))
            << c.name;

        // Changes the record so that a save which got through would write something other than the
        // damaged content.
        settings.row_height = 40;
        EXPECT_FALSE(SaveAppSettings(settings, folder_.Path())) << c.name;
        const std::wstring picture = folder_.Child(L"picture.png");
        ASSERT_TRUE(WriteBytes(picture, "png")) << c.name;
        EXPECT_FALSE(quorl::app::ImportBackgroundImage(settings, picture, folder_.Path())) << c.name;
        EXPECT_TRUE(settings.background_image.empty()) << c.name;
        // The source picture lies in the counted folder and has to go before the count, which then
        // expects app.json alone. A forgotten temporary file or picture copy would make it 2.
        DeleteFileW(picture.c_str());

        std::string after;
        ASSERT_TRUE(ReadBytes(AppJson(), after)) << c.name;
        EXPECT_EQ(after, c.bytes) << c.name;
        EXPECT_EQ(FilesInFolder(), 1u) << c.name << ": nothing but the untouched file";
    }
}

TEST_F(SettingsStore, UnreadableFileBlocksSaving) {
    // A folder where the file should be: it exists, but cannot be read as a file.
    ASSERT_TRUE(CreateDirectoryW(AppJson().c_str(), nullptr));
    AppSettings settings;
    EXPECT_FALSE(LoadAppSettings(settings, folder_.Path()));
    EXPECT_TRUE(settings.save_blocked);
    EXPECT_FALSE(SaveAppSettings(settings, folder_.Path()));
    const DWORD attributes = GetFileAttributesW(AppJson().c_str());
    // This has to be checked as well as the next line: the invalid value has all bits set, so the
    // test for the directory bit would pass even if the folder had been removed.
    EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    RemoveDirectoryW(AppJson().c_str());
}

// An empty folder path means that the place of the settings is not known. Loading fails but,
// unlike with a damaged file, does not set `save_blocked`, and the system is still probed. Saving
// fails because there is nowhere to write.
TEST_F(SettingsStore, UnknownDataFolder) {
    fake_.applied[kIntegrationWinE] = true;
    AppSettings settings;
    EXPECT_FALSE(LoadAppSettings(settings, std::wstring()));
    EXPECT_FALSE(settings.save_blocked);
    EXPECT_TRUE(settings.win_e_applied) << "the probes still run";
    EXPECT_TRUE(settings.integration_choices_known);
    EXPECT_FALSE(SaveAppSettings(settings, std::wstring()));
}

// With `persistent` off, the record follows requests in memory and reports success, while the
// registry, the shell integration and the disk stay as they were.
TEST_F(SettingsStore, ReadOnlyRecordChangesNothingOutside) {
    fake_.needs_repair = true;
    // The quoted program without a switch is the form that a persistent record rewrites at load,
    // as `RunValueAtLoad` shows, so finding it unchanged here means something.
    WriteRawRunValue(TextValue(L"\"" + program_ + L"\""));
    AppSettings settings;
    settings.persistent = false;
    EXPECT_TRUE(LoadAppSettings(settings, folder_.Path()));
    EXPECT_EQ(fake_.repair_calls, 0) << "a read-only record never repairs";
    EXPECT_TRUE(settings.launch_on_startup) << "but it still reads the Run value";
    EXPECT_EQ(TextOf(*ReadRawRunValue()), L"\"" + program_ + L"\"") << "and never rewrites it";

    // The fake would have recorded these calls and changed its applied state. The empty record
    // further down shows that the setters updated the fields alone.
    EXPECT_TRUE(settings.SetOpenFoldersInQuorl(true));
    EXPECT_TRUE(settings.SetWinEIntegration(true));
    EXPECT_TRUE(settings.SetThisPcIntegration(true));
    EXPECT_TRUE(settings.SetRecycleBinIntegration(true));
    EXPECT_TRUE(settings.open_folders_in_quorl && settings.win_e_applied && settings.this_pc_applied &&
                settings.recycle_bin_applied);
    EXPECT_TRUE(fake_.set_calls.empty());

    EXPECT_TRUE(quorl::app::SetLaunchOnStartup(settings, false));
    EXPECT_FALSE(settings.launch_on_startup);
    EXPECT_TRUE(ReadRawRunValue().has_value()) << "the Run value stays";

    // Reports success without writing, so callers need no special case for a read-only record.
    EXPECT_TRUE(SaveAppSettings(settings, folder_.Path()));
    EXPECT_FALSE(FileExists(AppJson()));
}

// The fake goes on reporting the need for repair after the repair call, so the probes that follow
// still find work to do. That is why both flags are expected to be true although the repair itself
// reported success.
TEST_F(SettingsStore, LegacyRepairRunsAtLoad) {
    fake_.needs_repair = true;
    AppSettings settings;
    EXPECT_TRUE(LoadAppSettings(settings, folder_.Path()));
    EXPECT_EQ(fake_.repair_calls, 1);
    EXPECT_TRUE(settings.integration_upgrade_pending);
    EXPECT_TRUE(settings.integration_repair_needed);
}

// Checks both effects of a load on the Run value: what the record makes of it and what is left in
// the registry. Only the bare quoted program is rewritten, with --startup added. Text that is read
// counts as switched on even if it names another program; a number or an overlong text counts as
// switched off and is kept.
TEST_F(SettingsStore, RunValueAtLoad) {
    struct Case {
        const char* name;
        std::optional<RawValue> before;
        bool persistent;
        std::optional<RawValue> after;
        bool launch;
    };
    const std::wstring quoted = L"\"" + program_ + L"\"";
    const RawValue startup = TextValue(quoted + L" --startup");
    const DWORD number = 1;
    // Built by hand because `TextValue` would add a terminator: the four bytes of the number are
    // the whole value.
    RawValue dword;
    dword.type = REG_DWORD;
    dword.bytes.assign(reinterpret_cast<const BYTE*>(&number), reinterpret_cast<const BYTE*>(&number) + 4);
    // The padding puts more than 1100 characters into the value. It starts with the right program,
    // so its length is what sets it apart from the cases that count as switched on.
    const RawValue too_long = TextValue(quoted + std::wstring(1100, L' '));
    const Case cases[] = {
        {"bare quoted program gains the switch", TextValue(quoted), true, startup, true},
        {"bare quoted program in other letter case", TextValue(Upper(quoted)), true, startup, true},
        {"expandable bare value is rewritten as a plain string", TextValue(quoted, REG_EXPAND_SZ), true, startup,
         true},
        {"program with other arguments is left alone", TextValue(quoted + L" --minimized"), true,
         TextValue(quoted + L" --minimized"), true},
        {"already up to date", startup, true, startup, true},
        {"another program still counts", TextValue(L"\"C:\\Other\\quorl.exe\""), true,
         TextValue(L"\"C:\\Other\\quorl.exe\""), true},
        {"unquoted program is left alone", TextValue(program_), true, TextValue(program_), true},
        {"no value", std::nullopt, true, std::nullopt, false},
        {"a number is no command", dword, true, dword, false},
        {"a value too long to read counts as none", too_long, true, too_long, false},
        {"read-only record reads but never rewrites", TextValue(quoted), false, TextValue(quoted), true},
    };
    for (const Case& c : cases) {
        // Each case replaces or deletes what the one before it left behind, so the cases do not
        // depend on their order.
        WriteRawRunValue(c.before);
        AppSettings settings;
        settings.persistent = c.persistent;
        EXPECT_TRUE(LoadAppSettings(settings, folder_.Path())) << c.name;
        EXPECT_EQ(settings.launch_on_startup, c.launch) << c.name;
        const std::optional<RawValue> after = ReadRawRunValue();
        // An assertion, not an expectation: once both sides agree on whether a value exists, the
        // block below may read `c.after` without a check of its own.
        ASSERT_EQ(after.has_value(), c.after.has_value()) << c.name;
        if (after) {
            // The type is compared along with the bytes, because the expandable case has to come
            // back as `REG_SZ`.
            EXPECT_EQ(after->type, c.after->type) << c.name;
            EXPECT_EQ(after->bytes, c.after->bytes) << c.name << ": " << TextOf(*after).size() << " characters";
        }
    }
}

// Runs through off, on and off again, and looks at the registry after each step as well as at the
// returned result.
TEST_F(SettingsStore, SetLaunchOnStartupWritesAndDeletes) {
    AppSettings settings;
    EXPECT_TRUE(quorl::app::SetLaunchOnStartup(settings, false)) << "turning off a missing value succeeds";
    EXPECT_FALSE(ReadRawRunValue().has_value());

    EXPECT_TRUE(quorl::app::SetLaunchOnStartup(settings, true));
    EXPECT_TRUE(settings.launch_on_startup);
    const std::optional<RawValue> written = ReadRawRunValue();
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->type, static_cast<DWORD>(REG_SZ));
    // Comparing raw bytes also covers the quotes around the path and the terminator, which a
    // comparison through `TextOf` would hide.
    EXPECT_EQ(written->bytes, TextValue(L"\"" + program_ + L"\" --startup").bytes) << "terminating null included";
    EXPECT_EQ(quorl::app::ReadRunValue(), L"\"" + program_ + L"\" --startup");
    EXPECT_TRUE(quorl::app::IsLaunchOnStartupRegistered());

    EXPECT_TRUE(quorl::app::SetLaunchOnStartup(settings, false));
    EXPECT_FALSE(settings.launch_on_startup);
    EXPECT_FALSE(ReadRawRunValue().has_value());
    EXPECT_FALSE(quorl::app::IsLaunchOnStartupRegistered());
}

// A setter returns true only if the call succeeded and the new probe matches the request, while
// the field shows the probed state whatever the call reported. For example, a failed call with
// effect returns false but leaves the field true, and taking back returns true with the field
// false.
TEST_F(SettingsStore, IntegrationSettersReportTheRealState) {
    struct Case {
        const char* name;
        // Pointers to members let one loop drive the four setters, each with the field that
        // belongs to it.
        bool (AppSettings::*setter)(bool);
        int target;
        bool AppSettings::*live_state;
        bool request;
        bool call_succeeds;
        bool takes_effect;
        // The expected return value of the setter, not the expected state of the field.
        bool expected;
    };
    const Case cases[] = {
        {"folders applied", &AppSettings::SetOpenFoldersInQuorl, kIntegrationFolders,
         &AppSettings::open_folders_in_quorl, true, true, true, true},
        {"win+e applied", &AppSettings::SetWinEIntegration, kIntegrationWinE, &AppSettings::win_e_applied, true, true,
         true, true},
        {"this pc applied", &AppSettings::SetThisPcIntegration, kIntegrationThisPc, &AppSettings::this_pc_applied, true,
         true, true, true},
        {"recycle bin applied", &AppSettings::SetRecycleBinIntegration, kIntegrationRecycleBin,
         &AppSettings::recycle_bin_applied, true, true, true, true},
        {"reported success without effect", &AppSettings::SetWinEIntegration, kIntegrationWinE,
         &AppSettings::win_e_applied, true, true, false, false},
        {"reported failure with effect", &AppSettings::SetThisPcIntegration, kIntegrationThisPc,
         &AppSettings::this_pc_applied, true, false, true, false},
        {"taking back", &AppSettings::SetOpenFoldersInQuorl, kIntegrationFolders, &AppSettings::open_folders_in_quorl,
         false, true, true, true},
    };
    for (const Case& c : cases) {
        fake_.applied.clear();
        fake_.set_calls.clear();
        // The target starts in the opposite state of the request, both here and in the record, so
        // a setter that does nothing cannot pass as one that worked.
        fake_.applied[c.target] = !c.request;
        fake_.set_result = c.call_succeeds;
        fake_.set_takes_effect = c.takes_effect;
        // A pending upgrade on Win+E is planted for every case, whatever target is being set. The
        // flag can then show that the probes ran over the targets again after the call.
        fake_.upgrade[kIntegrationWinE] = true;
        AppSettings settings;
        settings.*c.live_state = !c.request;
        EXPECT_EQ((settings.*c.setter)(c.request), c.expected) << c.name;
        // Stops the test if the count is wrong, because the lines below read the first entry
        // without a check.
        ASSERT_EQ(fake_.set_calls.size(), 1u) << c.name;
        EXPECT_EQ(std::get<0>(fake_.set_calls[0]), c.target) << c.name;
        EXPECT_EQ(std::get<1>(fake_.set_calls[0]), program_) << c.name;
        EXPECT_EQ(std::get<2>(fake_.set_calls[0]), c.request) << c.name;
        EXPECT_EQ(settings.*c.live_state, fake_.applied[c.target]) << c.name << ": the field shows the re-probe";
        EXPECT_TRUE(settings.integration_upgrade_pending) << c.name << ": the probes ran again";
        fake_.upgrade.clear();
    }
}

// Choices are inferred only while they are not yet known. If targets are applied or have an
// upgrade that counts, the switch goes on and the choices match those targets. If there are none,
// the result depends on `take_over_explorer_windows`: with it the switch goes on and the four
// choices go off, without it the switch is off and the choices keep their initial true.
TEST_F(SettingsStore, InferIntegrationChoices) {
    struct Case {
        const char* name;
        bool known;
        bool take_over;
        // Matters when no target is found: it alone turns the master switch on.
        bool upgrade_pending;
        std::map<int, bool> applied;
        // An upgrade of a target is taken into account only together with `upgrade_pending`. The
        // last two cases have the same upgrade and differ in that flag: with it This PC alone is
        // chosen, without it the result is that of nothing applied.
        std::map<int, bool> upgrade;
        bool enabled;
        bool folders, win_e, this_pc, recycle_bin;
    };
    const Case cases[] = {
        {"already known", true, true, false, {{kIntegrationFolders, true}}, {}, false, true, true, true, true},
        {"nothing applied", false, false, false, {}, {}, false, true, true, true, true},
        {"nothing applied, explorer windows taken over", false, true, false, {}, {}, true, false, false, false, false},
        {"some applied", false, false, false, {{kIntegrationFolders, true}, {kIntegrationRecycleBin, true}}, {}, true,
         true, false, false, true},
        {"pending upgrade counts", false, false, true, {}, {{kIntegrationThisPc, true}}, true, false, false, true, false},
        {"upgrade ignored without the pending flag", false, false, false, {}, {{kIntegrationThisPc, true}}, false, true,
         true, true, true},
    };
    for (const Case& c : cases) {
        fake_.upgrade = c.upgrade;
        AppSettings settings;
        settings.integration_choices_known = c.known;
        settings.take_over_explorer_windows = c.take_over;
        settings.integration_upgrade_pending = c.upgrade_pending;
        // No load takes place here, so the live fields are filled by hand. Pending upgrades go
        // through the fake instead, since the record has no field for each target.
        for (const auto& [target, applied] : c.applied) {
            if (target == kIntegrationFolders) settings.open_folders_in_quorl = applied;
            if (target == kIntegrationWinE) settings.win_e_applied = applied;
            if (target == kIntegrationThisPc) settings.this_pc_applied = applied;
            if (target == kIntegrationRecycleBin) settings.recycle_bin_applied = applied;
        }
        settings.InferIntegrationChoices();
        EXPECT_TRUE(settings.integration_choices_known) << c.name;
        EXPECT_EQ(settings.integration_enabled, c.enabled) << c.name;
        EXPECT_EQ(settings.integration_folders, c.folders) << c.name;
        EXPECT_EQ(settings.integration_win_e, c.win_e) << c.name;
        EXPECT_EQ(settings.integration_this_pc, c.this_pc) << c.name;
        EXPECT_EQ(settings.integration_recycle_bin, c.recycle_bin) << c.name;
    }
}

// Coverage is 0 for no target, 1 for some and 2 for all four. The text for 0 and 2 is the same
// string; for 1 it lists what is still missing, in the order folders, This PC, Recycle Bin, Win+E.
TEST(IntegrationState, CoverageAndStatusText) {
    struct Case {
        const char* name;
        bool folders, win_e, this_pc, recycle_bin;
        int coverage;
        std::wstring text;
    };
    const Case cases[] = {
        {"none", false, false, false, false, 0, L"[1481]"},
        {"all", true, true, true, true, 2, L"[1481]"},
        {"win+e and recycle bin", false, true, false, true, 1, L"Still: [1483], [1048]. %s"},
        {"only folders", true, false, false, false, 1, L"Still: [1048], [2577], Win+E. %s"},
        {"all but win+e", true, false, true, true, 1, L"Still: Win+E. %s"},
    };
    // Returns the id in brackets instead of a text, so the expected strings show which ids were
    // asked for. With Win+E and the Recycle Bin applied, the missing two appear as [1483] and
    // [1048]. The second %s in the template must survive, which shows that only the first
    // placeholder is filled.
    const auto text_of = [](int32_t id) -> std::wstring {
        if (id == 1482) return L"Still: %s. %s";
        return L"[" + std::to_wstring(id) + L"]";
    };
    for (const Case& c : cases) {
        AppSettings settings;
        settings.open_folders_in_quorl = c.folders;
        settings.win_e_applied = c.win_e;
        settings.this_pc_applied = c.this_pc;
        settings.recycle_bin_applied = c.recycle_bin;
        EXPECT_EQ(settings.IntegrationCoverage(), c.coverage) << c.name;
        EXPECT_EQ(quorl::app::DescribeIntegrationState(settings, text_of), c.text) << c.name;
    }
    // A translation without a placeholder must come back unchanged, even with part of the targets
    // applied and a list ready to insert.
    AppSettings partial;
    partial.win_e_applied = true;
    EXPECT_EQ(quorl::app::DescribeIntegrationState(partial, [](int32_t) { return std::wstring(L"no placeholder"); }),
              L"no placeholder");
}

// Runs the same function on the string tables built into this program, so it catches a missing or
// misplaced placeholder in a translation. The missing targets are joined with a comma and a blank
// in each of these languages, including the Chinese ones.
TEST(IntegrationState, StatusTextComesFromEachLanguagesStringTable) {
    struct Case {
        const char* name;
        const wchar_t* language;
        bool folders, win_e, this_pc, recycle_bin;
        std::wstring text;
    };
    const Case cases[] = {
        {"English, all applied", L"en-US", true, true, true, true,
         L"Folders, drives, This PC and Win+E open in Quorl; turn off to restore File Explorer"},
        {"English, only Win+E and the Recycle Bin", L"en-US", false, true, false, true,
         L"Still opening in File Explorer: folders and drives, This PC. Turn on to take over all of them"},
        {"English, only folders", L"en-US", true, false, false, false,
         L"Still opening in File Explorer: This PC, Recycle Bin on the desktop, Win+E. Turn on to take over all of "
         L"them"},
        {"Simplified Chinese, none applied", L"zh-CN", false, false, false, false,
         L"文件夹、磁盘、此电脑和 Win+E 都在 Quorl 中打开；关闭即可恢复文件资源管理器"},
        {"Simplified Chinese, only folders", L"zh-CN", true, false, false, false,
         L"仍在文件资源管理器中打开：此电脑, 桌面上的回收站, Win+E。开启即可全部接管"},
        {"Traditional Chinese, all applied", L"zh-TW", true, true, true, true,
         L"資料夾、磁碟、本機和 Win+E 都在 Quorl 中開啟；關閉即可恢復檔案總管"},
        {"Traditional Chinese, only Win+E and the Recycle Bin", L"zh-TW", false, true, false, true,
         L"仍在檔案總管中開啟：資料夾和磁碟, 本機。開啟即可全部接管"},
    };
    for (const Case& c : cases) {
        // The language is state shared by the whole process, so each case selects its own and the
        // last line of the test switches back to English.
        quorl::ui::InitUiLanguage(GetModuleHandleW(nullptr), c.language);
        AppSettings settings;
        settings.open_folders_in_quorl = c.folders;
        settings.win_e_applied = c.win_e;
        settings.this_pc_applied = c.this_pc;
        settings.recycle_bin_applied = c.recycle_bin;
        EXPECT_EQ(quorl::app::DescribeIntegrationState(settings), c.text) << c.name;
    }
    // The other tests of this program read English texts.
    quorl::ui::InitUiLanguage(GetModuleHandleW(nullptr), L"en-US");
}

// Copies the view and sort choices of the active pane into the defaults and drops the settings of
// single folders, or leaves everything alone. The pane is queried again after a question, since it
// may have moved, closed or changed in the meantime, and the later answer is the one used.
TEST(ApplyViewAndSortToAllFolders, SpreadsTheActivePanesChoicesOrChangesNothing) {
    using quorl::app::PaneFolderChoices;
    // `kNo` passes an empty `std::function`, which means that no question is asked and the change
    // goes ahead.
    enum class Ask { kNo, kAccept, kDecline };
    struct Case {
        const char* name;
        // The answer to the first query; `nullopt` stands for having no active pane.
        std::optional<PaneFolderChoices> pane;
        // What the pane reports once the question has been answered.
        std::optional<PaneFolderChoices> pane_after_asking;
        Ask ask;
        bool applied;
        // The expected defaults after the change. Cases that are not applied leave the loop before
        // these are read, so their zeros carry no meaning.
        int32_t view_mode, sort_column, sort_direction;
    };
    // Path, view mode, sort column and sort direction. Applied as it stands, this gives the
    // defaults 2, 3 and 1.
    const PaneFolderChoices work{L"C:\\Work", 2, 3, 1};
    // Where no question is asked, the second answer may be `nullopt` and the change still applies,
    // because one query is enough there. In the out-of-range case, view mode 9 becomes 5 and sort
    // column 7 becomes 0, while the valid direction 0 is kept.
    const Case cases[] = {
        {"without asking", work, work, Ask::kNo, true, 2, 3, 1},
        {"accepted", work, work, Ask::kAccept, true, 2, 3, 1},
        {"declined", work, work, Ask::kDecline, false, 0, 0, 0},
        {"no active pane", std::nullopt, std::nullopt, Ask::kAccept, false, 0, 0, 0},
        {"This PC", PaneFolderChoices{L"", 2, 3, 1}, std::nullopt, Ask::kNo, false, 0, 0, 0},
        {"virtual location", PaneFolderChoices{L"quorl:recent", 2, 3, 1}, std::nullopt, Ask::kNo, false, 0, 0, 0},
        {"a share", PaneFolderChoices{L"\\\\srv\\share", 6, 1, 0}, std::nullopt, Ask::kNo, true, 6, 1, 0},
        {"the pane went to a virtual location while asking", work, PaneFolderChoices{L"quorl:search:x", 2, 3, 1},
         Ask::kAccept, false, 0, 0, 0},
        {"the pane was closed while asking", work, std::nullopt, Ask::kAccept, false, 0, 0, 0},
        {"the pane's choices changed while asking", work, PaneFolderChoices{L"C:\\Work", 4, 5, 0}, Ask::kAccept,
         true, 4, 5, 0},
        {"choices out of range fall back", PaneFolderChoices{L"C:\\Work", 9, 7, 0}, std::nullopt, Ask::kNo, true,
         5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case: an app.json saved by an earlier case would spoil the check
        // that nothing was written.
        TempDir folder;
        AppSettings settings;
        // Fills the record with settings that must disappear, those of single folders, and with
        // settings that must survive, the view of This PC and the group modes. The empty path
        // stands for This PC, which is why the value 6 is looked up in `this_pc` below.
        ASSERT_TRUE(settings.folder_view_defaults.SetViewMode(L"C:\\a", 1));
        ASSERT_TRUE(settings.folder_view_defaults.SetViewMode(L"D:\\b", 3));
        ASSERT_TRUE(settings.folder_view_defaults.SetViewMode(L"", 6));
        ASSERT_TRUE(settings.folder_sort_defaults.Set(L"C:\\a", 2, 1));
        ASSERT_TRUE(quorl::app::SetFolderGroupMode(settings.folder_group_modes, L"C:\\a", 2));
        quorl::app::SetDefaultFolderGroupMode(settings.folder_group_modes, 3);
        // A full copy, taken after the record is filled and before the call, against which the
        // unchanged parts are compared.
        const AppSettings before = settings;

        int asked = 0;
        int pane_queries = 0;
        // The counter tells the first query from later ones: the first gets `pane`, each further
        // one gets `pane_after_asking`.
        const quorl::app::ActivePaneChoices active_pane = [&] {
            return pane_queries++ == 0 ? c.pane : c.pane_after_asking;
        };
        std::function<bool()> confirm;
        if (c.ask != Ask::kNo) {
            confirm = [&] {
                ++asked;
                return c.ask == Ask::kAccept;
            };
        }
        EXPECT_EQ(quorl::app::ApplyViewAndSortToAllFolders(settings, active_pane, confirm, folder.Path()), c.applied);
        // Repeats the rule for a usable pane: it exists, its path is not empty and the path does
        // not begin with "quorl:". A share such as \\srv\share passes.
        const bool qualified = c.pane && !c.pane->path.empty() && !c.pane->path.starts_with(L"quorl:");
        EXPECT_EQ(asked, c.ask != Ask::kNo && qualified ? 1 : 0) << "only a pane that qualifies is asked about";

        // This PC's view and the group modes are never touched.
        EXPECT_EQ(settings.folder_view_defaults.this_pc, std::optional<uint8_t>(6));
        EXPECT_EQ(settings.folder_group_modes.modes, before.folder_group_modes.modes);
        EXPECT_EQ(settings.folder_group_modes.default_mode, 3);
        if (!c.applied) {
            EXPECT_EQ(settings.folder_view_defaults.by_folder, before.folder_view_defaults.by_folder);
            EXPECT_EQ(settings.folder_sort_defaults.by_folder, before.folder_sort_defaults.by_folder);
            EXPECT_EQ(settings.folder_view_defaults.default_mode, before.folder_view_defaults.default_mode);
            EXPECT_FALSE(FileExists(folder.Child(L"app.json"))) << "nothing to save";
            continue;
        }
        EXPECT_TRUE(settings.folder_view_defaults.by_folder.empty());
        EXPECT_TRUE(settings.folder_sort_defaults.by_folder.empty());
        EXPECT_EQ(settings.folder_view_defaults.default_mode, c.view_mode);
        EXPECT_EQ(settings.folder_sort_defaults.default_column, c.sort_column);
        EXPECT_EQ(settings.folder_sort_defaults.default_direction, c.sort_direction);
        // The change is saved: the file reads back with the new defaults and without the folders.
        std::string bytes;
        // The file is read and parsed directly rather than through `LoadAppSettings`. A load would
        // also turn to the Run value and the shell integration, and this test has no fixture to
        // shield them.
        ASSERT_TRUE(ReadBytes(folder.Child(L"app.json"), bytes));
        std::wstring text;
        ASSERT_TRUE(quorl::Utf8ToWide(bytes, text));
        AppSettings read;
        ASSERT_TRUE(quorl::app::ParseAppSettings(read, text));
        EXPECT_TRUE(read.folder_view_defaults.by_folder.empty());
        EXPECT_EQ(read.folder_view_defaults.default_mode, c.view_mode);
        EXPECT_EQ(read.folder_view_defaults.this_pc, std::optional<uint8_t>(6));
        EXPECT_EQ(read.folder_sort_defaults.default_column, c.sort_column);
        EXPECT_EQ(read.folder_sort_defaults.default_direction, c.sort_direction);
        EXPECT_EQ(read.folder_group_modes.modes, before.folder_group_modes.modes);
    }
}

// The result tells whether the choices were applied, not whether they were saved. With saving
// blocked the record still changes in memory, the call returns true and no file appears.
TEST(ApplyViewAndSortToAllFolders, AppliesButCannotSaveWhileSavingIsBlocked) {
    TempDir folder;
    AppSettings settings;
    settings.save_blocked = true;
    ASSERT_TRUE(settings.folder_view_defaults.SetViewMode(L"C:\\a", 1));
    const quorl::app::ActivePaneChoices active_pane = [] {
        return std::optional<quorl::app::PaneFolderChoices>({L"C:\\Work", 0, 1, 1});
    };
    // A null question behaves like the empty function in the table above: the change is applied
    // without asking.
    EXPECT_TRUE(quorl::app::ApplyViewAndSortToAllFolders(settings, active_pane, nullptr, folder.Path()));
    EXPECT_TRUE(settings.folder_view_defaults.by_folder.empty());
    EXPECT_EQ(settings.folder_view_defaults.default_mode, 0);
    EXPECT_FALSE(FileExists(folder.Child(L"app.json"))) << "an unreadable file is never replaced";
}

// An upgrade is pending if a target has one or a legacy repair is needed. Repair is needed if a
// target has a pending upgrade without being applied in the record, or again if a legacy repair is
// due. The steps build on one another, so their order matters.
TEST_F(SettingsStore, IntegrationProbes) {
    EXPECT_FALSE(quorl::app::ProbeIntegrationUpgradePending(program_));
    fake_.upgrade[kIntegrationRecycleBin] = true;
    EXPECT_TRUE(quorl::app::ProbeIntegrationUpgradePending(program_));

    AppSettings settings;
    EXPECT_TRUE(quorl::app::ProbeIntegrationRepairNeeded(settings, program_)) << "pending while not applied";
    // The same pending upgrade no longer calls for a repair once the record shows its target as
    // applied.
    settings.recycle_bin_applied = true;
    EXPECT_FALSE(quorl::app::ProbeIntegrationRepairNeeded(settings, program_)) << "pending but applied";
    fake_.needs_repair = true;
    EXPECT_TRUE(quorl::app::ProbeIntegrationRepairNeeded(settings, program_));
    // Removes the last pending upgrade but leaves `needs_repair` set, so the legacy repair is the
    // only remaining reason for the result.
    fake_.upgrade.clear();
    EXPECT_TRUE(quorl::app::ProbeIntegrationUpgradePending(program_)) << "a legacy repair counts as pending";
}

// Looks for another copy of the program among the registered commands. Folders are asked first,
// then This PC, then Win+E; the Recycle Bin is not asked. A path counts if its file name matches
// in any letter case and it is not this program, and it is returned in its registered spelling.
TEST_F(SettingsStore, FindOtherInstallPath) {
    struct Case {
        const char* name;
        std::map<int, std::wstring> registered;
        std::wstring expected;
    };
    const Case cases[] = {
        {"nothing registered", {}, L""},
        {"this program", {{kIntegrationFolders, Upper(program_)}}, L""},
        {"another copy", {{kIntegrationThisPc, L"D:\\Old\\Quorl.EXE"}}, L"D:\\Old\\Quorl.EXE"},
        {"another program", {{kIntegrationFolders, L"C:\\Tools\\other.exe"}}, L""},
        {"folders asked before this pc before win+e",
         {{kIntegrationWinE, L"W:\\quorl.exe"}, {kIntegrationThisPc, L"T:\\quorl.exe"}, {kIntegrationFolders, L"F:/x/quorl.exe"}},
         L"F:/x/quorl.exe"},
        {"this pc before win+e", {{kIntegrationWinE, L"W:\\quorl.exe"}, {kIntegrationThisPc, L"T:\\quorl.exe"}},
         L"T:\\quorl.exe"},
        {"file name alone", {{kIntegrationWinE, L"quorl.exe"}}, L"quorl.exe"},
        {"recycle bin is not asked", {{kIntegrationRecycleBin, L"R:\\quorl.exe"}}, L""},
    };
    for (const Case& c : cases) {
        // Replaces the whole map, so registrations of the previous case cannot leak into this one.
        fake_.registered = c.registered;
        EXPECT_EQ(quorl::app::FindOtherInstallPath(program_), c.expected) << c.name;
    }
}

// The command written for sign-in and the older bare form have to stay distinct, because the bare
// form is what a load rewrites. It is recognised only as the quoted path with nothing after it,
// ignoring letter case; even one trailing blank makes it something else.
TEST(StartupCommand, BuildAndRecognise) {
    EXPECT_EQ(quorl::SignInCommandLine(L"C:\\Q\\quorl.exe"), L"\"C:\\Q\\quorl.exe\" --startup");
    // Without a program path there is no command at all, rather than a pair of empty quotes
    // followed by the switch.
    EXPECT_EQ(quorl::SignInCommandLine(L""), L"");
    struct Case {
        const char* name;
        std::wstring command;
        std::wstring program;
        bool bare;
    };
    const Case cases[] = {
        {"quoted path", L"\"C:\\Q\\quorl.exe\"", L"C:\\Q\\quorl.exe", true},
        {"other letter case", L"\"c:\\q\\QUORL.EXE\"", L"C:\\Q\\quorl.exe", true},
        {"with the switch", L"\"C:\\Q\\quorl.exe\" --startup", L"C:\\Q\\quorl.exe", false},
        {"unquoted", L"C:\\Q\\quorl.exe", L"C:\\Q\\quorl.exe", false},
        {"trailing blank", L"\"C:\\Q\\quorl.exe\" ", L"C:\\Q\\quorl.exe", false},
        {"other path", L"\"C:\\Q\\quorl2.exe\"", L"C:\\Q\\quorl.exe", false},
        {"empty command", L"", L"C:\\Q\\quorl.exe", false},
        {"empty program", L"\"\"", L"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(quorl::IsLegacySignInValue(c.command, c.program), c.bare) << c.name;
}

// Takes the program from the front of a command, either the quoted part or the first word, and
// compares it as a whole while ignoring letter case. A longer name such as quorl.exe.bak does not
// match, and a quotation that is never closed names no program.
TEST(CommandNamesProgram, ProgramPartOfACommand) {
    struct Case {
        const char* name;
        std::wstring command;
        bool names;
    };
    const Case cases[] = {
        {"quoted with arguments", L"\"C:\\Q\\quorl.exe\" \"%1\"", true},
        {"leading blanks", L" \t\"c:\\q\\QUORL.exe\"", true},
        {"first word", L"C:\\Q\\quorl.exe %1", true},
        {"first word alone", L"C:\\Q\\quorl.exe", true},
        {"quotation never closed", L"\"C:\\Q\\quorl.exe", false},
        {"other program", L"\"C:\\Q\\quorl.exe.bak\" %1", false},
        {"empty", L"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quorl::app::CommandNamesProgram(c.command, L"C:\\Q\\quorl.exe"), c.names) << c.name;
    }
}

// The results fit a minimum that applies above 100%: 28 times the scale, rounded up. At 112% that
// is 31.36, so 32, which raises a height of 28 but leaves 33 alone; at 125% it is 35, which raises
// -5 but not 40. At 100% and below there is no such minimum, so 24 at 90% stays 24, and a negative
// height becomes 0.
TEST(RowHeights, EffectiveAndMenu) {
    struct Case {
        int32_t row_height;
        int32_t scale;
        int32_t effective;
    };
    const Case cases[] = {
        {28, 125, 35}, {40, 125, 40}, {28, 100, 28}, {28, 112, 32}, {33, 112, 33},
        {24, 90, 24},  {-5, 100, 0},  {-5, 125, 35}, {60, 111, 60},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quorl::EffectiveRowHeight(c.row_height, c.scale), c.effective)
            << c.row_height << " at " << c.scale << "%";
    }
    // The pairs fit the row height less 4, kept between 26 and 36: 34 gives 30, 24 would give 20
    // and is raised to 26, and 48 would give 44 and is cut to 36. INT32_MIN is included because
    // subtracting from it would overflow, so the limit has to take effect first.
    const std::pair<int32_t, int32_t> menus[] = {{34, 30}, {24, 26}, {30, 26}, {40, 36}, {48, 36}, {INT32_MIN, 26}};
    for (const auto& [height, menu] : menus) EXPECT_EQ(quorl::MenuRowHeight(height), menu) << height;
}

// Decides which pictures the program may delete later, so the answer has to be no in doubt. A path
// counts if it lies directly in the data folder, spelled in the same letter case, and is named
// like a wallpaper or like a temporary copy with an extension added after .tmp.
TEST(IsOwnBackgroundCopy, NamesMadeByTheProgram) {
    const std::wstring data = L"C:\\Users\\me\\AppData\\Local\\Quorl";
    struct Case {
        const char* name;
        std::wstring path;
        bool own;
    };
    const Case cases[] = {
        {"wallpaper name", data + L"\\wallpaper.png", true},
        {"temporary copy", data + L"\\pwpA1B2.tmp.jpg", true},
        {"temporary copy without extension", data + L"\\pwp1.tmp.img", true},
        {"temporary file not yet renamed", data + L"\\pwp1.tmp", false},
        {"other name", data + L"\\sky.png", false},
        {"below a subfolder", data + L"\\sub\\wallpaper.png", false},
        {"forward slash in the rest", data + L"\\pwp/x.tmp.png", false},
        {"other letter case of the folder", L"c:\\users\\me\\appdata\\local\\quorl\\wallpaper.png", false},
        {"folder itself", data, false},
        {"folder with a longer name", data + L"2\\wallpaper.png", false},
        {"upper-case prefix", data + L"\\PWP1.tmp.png", false},
        {"elsewhere", L"D:\\Pictures\\wallpaper.png", false},
    };
    for (const Case& c : cases) EXPECT_EQ(quorl::app::IsOwnBackgroundCopy(c.path, data), c.own) << c.name;
    // With an empty folder, the prefix would shrink to a single backslash and a path at the root
    // of a drive would match.
    EXPECT_FALSE(quorl::app::IsOwnBackgroundCopy(L"\\wallpaper.png", L"")) << "no data folder, no own copies";
}

// Follows the chosen picture through three imports and two clearings. The file copied by an
// earlier import is deleted when it is replaced; a picture that belongs to the user survives in
// every step.
TEST_F(SettingsStore, ImportBackgroundImage) {
    // The sources lie outside the data folder, so they can never be mistaken for the program's own
    // copies.
    const std::wstring pictures = folder_.Child(L"pictures");
    ASSERT_TRUE(CreateDirectoryW(pictures.c_str(), nullptr));
    const std::wstring data = folder_.Child(L"data");
    ASSERT_TRUE(CreateDirectoryW(data.c_str(), nullptr));
    const std::wstring no_extension = pictures + L"\\sky";
    const std::wstring png = pictures + L"\\sea.png";
    ASSERT_TRUE(WriteBytes(no_extension, "sky bytes"));
    ASSERT_TRUE(WriteBytes(png, "sea bytes"));

    AppSettings settings;
    ASSERT_TRUE(quorl::app::ImportBackgroundImage(settings, no_extension, data));
    const std::wstring first = settings.background_image;
    EXPECT_TRUE(first.starts_with(data + L"\\pwp"));
    EXPECT_TRUE(first.ends_with(L".tmp.img")) << "a picture without an extension is copied as .img";
    EXPECT_TRUE(quorl::app::IsOwnBackgroundCopy(first, data));
    std::string bytes;
    ASSERT_TRUE(ReadBytes(first, bytes));
    EXPECT_EQ(bytes, "sky bytes");
    // Loaded into a second record, so the path can only have come from the file that the import
    // wrote.
    AppSettings saved;
    EXPECT_TRUE(LoadAppSettings(saved, data));
    EXPECT_EQ(saved.background_image, first) << "the choice was saved";

    ASSERT_TRUE(quorl::app::ImportBackgroundImage(settings, png, data));
    EXPECT_TRUE(settings.background_image.ends_with(L".png"));
    EXPECT_FALSE(FileExists(first)) << "the previous own copy is deleted";
    EXPECT_TRUE(FileExists(png)) << "the chosen picture stays";

    // A picture that is not the program's own copy is never deleted.
    settings.background_image = png;
    ASSERT_TRUE(quorl::app::ImportBackgroundImage(settings, no_extension, data));
    EXPECT_TRUE(FileExists(png));

    quorl::app::ClearBackgroundImage(settings, data);
    EXPECT_TRUE(settings.background_image.empty());
    // The first clearing dealt with one of the program's own copies; this one repeats it for the
    // user's file, which must still exist afterwards.
    settings.background_image = png;
    quorl::app::ClearBackgroundImage(settings, data);
    EXPECT_TRUE(FileExists(png));
    EXPECT_TRUE(settings.background_image.empty());
}

// Goes through the ways an import can fail and checks that the earlier choice stays in the record
// and that no file is left over.
TEST_F(SettingsStore, FailedImportLeavesNoCopy) {
    const std::wstring picture = folder_.Child(L"sea.png");
    ASSERT_TRUE(WriteBytes(picture, "sea"));
    // Taken after the source picture has been written, so the later counts measure what the
    // imports themselves leave behind.
    const size_t files = FilesInFolder();

    AppSettings settings;
    settings.background_image = L"D:\\previous.png";
    // The source does not exist, so the copy fails after the data folder has already been
    // accepted.
    EXPECT_FALSE(quorl::app::ImportBackgroundImage(settings, folder_.Child(L"missing.png"), folder_.Path()));
    EXPECT_EQ(settings.background_image, L"D:\\previous.png");
    EXPECT_EQ(FilesInFolder(), files) << "a failed copy removes its temporary file";

    EXPECT_FALSE(quorl::app::ImportBackgroundImage(settings, L"", folder_.Path()));
    EXPECT_FALSE(quorl::app::ImportBackgroundImage(settings, picture, L""));

    // The copy succeeds but saving fails: a folder stands where the settings file would be renamed to.
    ASSERT_TRUE(CreateDirectoryW(AppJson().c_str(), nullptr));
    // Nothing was loaded into this record, so `save_blocked` is not what stops it: the copy is
    // made first and saving fails afterwards. The import then has to undo both the new file and
    // the changed path.
    EXPECT_FALSE(quorl::app::ImportBackgroundImage(settings, picture, folder_.Path()));
    EXPECT_EQ(settings.background_image, L"D:\\previous.png");
    // `FilesInFolder` counts folders too, so the one standing in for app.json accounts for the
    // extra entry. A copy left behind would make it two.
    EXPECT_EQ(FilesInFolder(), files + 1) << "only the folder was added; the new copy is gone";
    RemoveDirectoryW(AppJson().c_str());
}

}  // namespace
