#pragma once

// The command line of the main program, read into one record before any window exists, and the
// start-up values that the first window reads from it.

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace quorl {

struct LaunchOptions {
    // Test entry and tool switches.
    bool selfTest = false;
    bool testInstance = false;
    bool contentIndexObserver = false;
    bool restoreUpdateSession = false;
    bool startup = false;
    bool hangWatch = false;
    bool shellTagCom = false;
    bool tagSwitch = false;  // "--tag", "--tag-add" or "--tag-remove" was given
    // -1 when neither "--dark" nor "--light" was given, else the window's dark flag.
    int32_t darkFlag = -1;
    bool framesForced = false;
    bool framesShown = false;

    // Screenshot runs.
    bool shot = false;
    std::wstring shotPath;  // the picture's path
    int32_t shotWidth = 0;
    int32_t shotHeight = 0;
    int32_t viewMode = 5;
    std::wstring viewName;
    bool menuShot = false;
    std::wstring menuShotPath;
    bool menuShotSearch = false;
    bool colorPickShot = false;
    std::wstring colorPickPath;
    bool colorPickDark = true;
    bool colorDialog = false;
    bool shotTray = false;
    int32_t shotTrayCount = 0;
    bool shotTabColors = false;
    bool shotPinnedTab = false;
    bool shotTagRename = false;
    bool shotTagDrag = false;
    bool shotRail = false;
    bool shotTooltip = false;
    int32_t hoverPreviewRow = -1;
    int32_t hoverDwellRow = -1;
    bool shotDetails = false;
    bool shotDetailsMulti = false;
    int32_t shotGroup = 0;
    float shotScale = 0.0f;  // 0: not given
    std::wstring shotLanguage;
    bool shotUpdateAvailable = false;
    std::wstring shotUpdateState;
    bool shotHighContrast = false;

    // The first plain argument (a plain last argument replaces it).
    std::wstring startPath;
    // What the first window opens once its layout is restored.
    std::wstring launchPath;
    std::chrono::steady_clock::time_point launchTime{};
    // Set when frames are drawn but not presented (QUORL_TEST_HIDDEN_SHOT).
    bool hiddenShot = false;
};

// True for a null or empty argument, anything beginning with '-', and the COM server switches
// "/Embedding", "/Automation", "/RegServer" and "/UnregServer" in any letter case.
bool IsNonPathArgument(const wchar_t* argument);
// True when any argument after the program name is one of the test-launch switches.
bool IsTestLaunch(const std::vector<std::wstring>& arguments);
bool IsTestLaunch();
// The process's argument vector, program name first.
std::vector<std::wstring> ProcessArguments();

// Reads the switches and the plain arguments (index 1 on) into `options`, then settles the start
// path: a screenshot run without a start path gets "C:\", and outside the screenshot, menu
// screenshot, colour-picker screenshot and colour dialog runs the start path becomes the launch
// path (and the start path is emptied).
void ParseLaunchOptions(const std::vector<std::wstring>& arguments, LaunchOptions& options);

// Whether any argument after the program name equals `name`.
bool HasArgument(const std::vector<std::wstring>& arguments, const wchar_t* name);

}  // namespace quorl
