/*
 * Splits the process's command line into strings and sorts them into one options record.
 * ParseLaunchOptions walks the arguments once, left to right, and leaves to IsNonPathArgument the
 * decision whether an unmatched one may be a path. The test-launch check searches the argument
 * list directly, so it can run before any record has been filled. No state is kept between calls,
 * and the parser does not reset the record it is given, so fields whose switch is absent keep the
 * caller's values.
 */
#include "app/window/launch_options.h"

#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>

#include "app/settings/folder_defaults.h"
#include "ui/graphics/view_mode.h"

namespace quorl {

namespace {

// Matched exactly, letter case included. Some of these have no branch in ParseLaunchOptions, which
// passes over them because of their leading dash.
constexpr const wchar_t* kTestLaunchSwitches[] = {
    L"--selftest",   L"--picker-live",    L"--material-selftest", L"--seed-shell-verbs", L"--shot",
    L"--menushot",   L"--test-instance",  L"--colorpickshot",     L"--colorpickdialog",
};

// These begin with a slash, so the dash test does not catch them; without this list "/Embedding"
// would be taken as a start path.
constexpr const wchar_t* kServerSwitches[] = {L"/Embedding", L"/Automation", L"/RegServer", L"/UnregServer"};

int32_t ClampInt(int32_t value, int32_t low, int32_t high) { return std::min(high, std::max(low, value)); }

// Text that is no number reads as 0 and negatives are raised to 0, so "7" gives 7 while "abc" and
// "-3" give 0. A switch that was given therefore never leaves the field at its default of -1.
int32_t HoverRow(const std::wstring& text) {
    const int32_t value = static_cast<int32_t>(std::wcstol(text.c_str(), nullptr, 10));
    return value < 1 ? 0 : value;
}

}  // namespace

bool IsNonPathArgument(const wchar_t* argument) {
    if (argument == nullptr || argument[0] == L'\0' || argument[0] == L'-') return true;
    for (const wchar_t* name : kServerSwitches) {
        if (CompareStringOrdinal(argument, -1, name, -1, TRUE) == CSTR_EQUAL) return true;
    }
    return false;
}

bool HasArgument(const std::vector<std::wstring>& arguments, const wchar_t* name) {
    // Index 0 is the program name. Starting at 1 also means an empty list is simply not searched.
    for (size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == name) return true;
    }
    return false;
}

bool IsTestLaunch(const std::vector<std::wstring>& arguments) {
    for (const wchar_t* name : kTestLaunchSwitches) {
        if (HasArgument(arguments, name)) return true;
    }
    return false;
}

std::vector<std::wstring> ProcessArguments() {
    std::vector<std::wstring> arguments;
    int count = 0;
    LPWSTR* vector = CommandLineToArgvW(GetCommandLineW(), &count);
    // When the split fails the list stays empty, which the functions here read as no arguments
    // given.
    if (vector == nullptr) return arguments;
    for (int i = 0; i < count; ++i) arguments.emplace_back(vector[i]);
    // The pointer array and its strings are one allocation, so a single call frees both, and only
    // after the loop has copied the texts.
    LocalFree(vector);
    return arguments;
}

bool IsTestLaunch() { return IsTestLaunch(ProcessArguments()); }

void ParseLaunchOptions(const std::vector<std::wstring>& arguments, LaunchOptions& options) {
    const size_t count = arguments.size();
    for (size_t i = 1; i < count; ++i) {
        const std::wstring& a = arguments[i];
        // A switch that needs a value but stands last matches no branch; its dash then keeps it
        // from becoming the start path, so it has no effect.
        const bool has_value = i + 1 < count;
        if (a == L"--selftest") {
            options.selfTest = true;
        } else if (a == L"--test-instance") {
            options.testInstance = true;
        } else if (a == L"--content-index-observer") {
            options.contentIndexObserver = true;
        } else if (a == L"--restore-update-session") {
            options.restoreUpdateSession = true;
        } else if (a == L"--startup") {
            options.startup = true;
        } else if (a == L"--hang-watch") {
            options.hangWatch = true;
        } else if (a == L"--dark") {
            options.darkFlag = 1;
        } else if (a == L"--light") {
            options.darkFlag = 0;
        } else if (a == L"--fps") {
            options.framesForced = true;
            options.framesShown = true;
        } else if (a == L"--shell-tag-com") {
            options.shellTagCom = true;
        } else if (a == L"--tag" || a == L"--tag-add" || a == L"--tag-remove") {
            // The tag command itself is read by the tag code; two values follow when it is well formed.
            options.tagSwitch = true;
            // Steps over both values so that neither is taken as a start path. With fewer than two
            // left nothing is skipped, and what follows is read as ordinary arguments.
            if (i + 2 < count) i += 2;
        } else if (a == L"--shot" && has_value) {
            options.shot = true;
            options.shotPath = arguments[++i];
        } else if (a == L"--size" && has_value) {
            int width = 0;
            int height = 0;
            // Both numbers must be read or the size stays unchanged, though the value is used up
            // either way. "100x900" gives 320 by 900.
            if (std::swscanf(arguments[++i].c_str(), L"%dx%d", &width, &height) == 2) {
                options.shotWidth = std::max(width, 320);
                options.shotHeight = std::max(height, 240);
            }
        } else if (a == L"--view" && has_value) {
            options.viewName = arguments[++i];
            options.viewMode = static_cast<int32_t>(ui::ParseViewMode(options.viewName));
        } else if (a == L"--menushot" && has_value) {
            options.menuShot = true;
            options.menuShotPath = arguments[++i];
        } else if (a == L"--menushot-search") {
            options.menuShotSearch = true;
        } else if (a == L"--colorpickshot" && has_value) {
            options.colorPickShot = true;
            options.colorPickPath = arguments[++i];
            // The second value is optional: anything other than "light" is left for the next pass
            // of the loop.
            if (i + 1 < count && arguments[i + 1] == L"light") {
                options.colorPickDark = false;
                ++i;
            }
        } else if (a == L"--colorpickdialog") {
            options.colorDialog = true;
        } else if (a == L"--shot-tray") {
            options.shotTray = true;
            options.shotTrayCount = 1;
            // The count is optional too. Only a text starting with a digit is consumed, so a
            // following switch or "C:\" path is still read on its own; "0" becomes 1.
            if (has_value && std::iswdigit(arguments[i + 1][0])) {
                options.shotTrayCount = std::max(1, static_cast<int32_t>(std::wcstol(arguments[++i].c_str(), nullptr, 10)));
            }
        } else if (a == L"--shot-tab-colors") {
            options.shotTabColors = true;
        } else if (a == L"--shot-pinned-tab") {
            options.shotPinnedTab = true;
        } else if (a == L"--shot-tag-rename") {
            options.shotTagRename = true;
        } else if (a == L"--shot-tag-drag") {
            options.shotTagDrag = true;
        } else if (a == L"--shot-rail") {
            options.shotRail = true;
        } else if (a == L"--shot-tooltip") {
            options.shotTooltip = true;
        } else if (a == L"--shot-hover-preview" && has_value) {
            options.hoverPreviewRow = HoverRow(arguments[++i]);
        } else if (a == L"--shot-hover-dwell" && has_value) {
            options.hoverDwellRow = HoverRow(arguments[++i]);
        } else if (a == L"--shot-details") {
            options.shotDetails = true;
        } else if (a == L"--shot-details-multi") {
            options.shotDetails = true;
            options.shotDetailsMulti = true;
        } else if (a == L"--shot-group" && has_value) {
            // "9" gives 6, while "-2" and unreadable text give 0.
            options.shotGroup = ClampInt(static_cast<int32_t>(std::wcstol(arguments[++i].c_str(), nullptr, 10)), 0, 6);
        } else if (a == L"--shot-scale" && has_value) {
            const double scale = std::wcstod(arguments[++i].c_str(), nullptr);
            // "3" gives 2.5, and "0.5" or unreadable text gives 1.0, so a given scale never looks
            // like the 0 that means not given.
            options.shotScale = static_cast<float>(std::min(2.5, std::max(1.0, scale)));
        } else if (a == L"--shot-language" && has_value) {
            options.shotLanguage = arguments[++i];
        } else if (a == L"--shot-update-available") {
            options.shotUpdateAvailable = true;
        } else if (a == L"--shot-update-state" && has_value) {
            options.shotUpdateAvailable = true;
            options.shotUpdateState = arguments[++i];
        } else if (a == L"--shot-high-contrast") {
            options.shotHighContrast = true;
        } else if (!IsNonPathArgument(a.c_str()) && (i + 1 == count || options.startPath.empty())) {
            // From "A B C" the result is C, because A fills the empty field, B is passed over and
            // C stands last. From "A B --dark" it stays A.
            options.startPath = a;
        }
    }
    if (options.shot && options.startPath.empty()) options.startPath = L"C:\\";
    if (!options.shot && !options.menuShot && !options.colorPickShot && !options.colorDialog) {
        options.launchPath = std::move(options.startPath);
        // A moved-from string has no guaranteed content, so it is emptied explicitly.
        options.startPath.clear();
    }
}

}  // namespace quorl
