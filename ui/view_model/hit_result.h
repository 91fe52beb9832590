#pragma once

// What lies under a point of a main window: an element code and the values that go with it.

#include <array>
#include <cstdint>
#include <string>

namespace quorl::ui {

// The element codes; their numbers are shared by the hit tests, the input handlers, the hover store
// and the tooltips and must stay as they are. Numbers not listed are not used.
enum class ElementId : int32_t {
    // Nothing; over the free part of the title bar it is the caption.
    None = 0,

    // Title bar.
    Tab = 1,
    TabClose = 2,
    NewTab = 3,
    TabGroupChip = 4,
    ThemeToggle = 5,
    SettingsButton = 6,
    Minimize = 7,
    MaximizeRestore = 8,
    CloseWindow = 9,
    SidebarToggle = 153,
    WindowIdentity = 154,
    TabScroll = 171,

    // Toolbar.
    Back = 10,
    Forward = 11,
    Up = 12,
    Refresh = 13,
    NewItem = 14,
    NewItemMenu = 172,
    Cut = 15,
    Copy = 16,
    Paste = 17,
    Rename = 18,
    Delete = 19,
    SplitLayout = 20,
    DetailsToggle = 21,
    ColumnViewToggle = 146,
    SortBy = 25,
    GroupBy = 167,
    RemoveGrouping = 168,
    ToolbarMore = 26,
    SelectionCommand = 27,
    ToolbarAppButton = 28,
    ToolbarPinDropZone = 29,
    AddressBox = 30,
    BreadcrumbSegment = 48,
    SearchBox = 31,
    SearchBoxText = 32,
    SearchScope = 33,
    SearchModeToggle = 34,
    SearchContents = 35,
    SearchOptions = 36,
    SearchClear = 46,
    SearchBack = 47,
    FilterBox = 51,
    FilterClear = 52,

    // Panes.
    ViewMediumIcons = 22,
    ViewMore = 23,
    ViewDetails = 24,
    InfoBarManageIndex = 37,
    InfoBarAddNetworkIndex = 38,
    InfoBarAction = 39,
    CompareDiffOnly = 74,
    CompareExit = 75,
    ColumnHeader = 49,
    ColumnDivider = 50,
    // `index` names the splitter, or 1000 + the splitter for its swap button.
    PaneSplitter = 53,
    Scrollbar = 54,
    Item = 55,
    ChangesPathChip = 56,
    ChangesPopup = 57,
    ChangesRangeButton = 58,
    ChangesFilterButton = 59,
    ChangesRescanButton = 60,
    PaneBackground = 61,
    PaneHeader = 62,
    ItemStar = 77,
    ItemFolderSize = 78,
    ItemOpenInNewTab = 79,
    ItemMore = 80,
    RecentRangeChip = 81,
    RecentClear = 82,
    EmptyStateButton = 83,
    SearchFilterChip = 143,
    SearchSuggestion = 156,
    EmptyStateAction = 161,
    GroupHeader = 165,
    GroupHeaderButton = 166,
    ColumnViewEntry = 147,
    ColumnViewDivider = 148,
    ColumnViewColumn = 149,
    ColumnViewStrip = 150,

    // Sidebar and staging tray.
    SidebarSectionHeader = 63,
    SidebarSectionButton = 64,
    SidebarItem = 65,
    SidebarItemButton = 66,
    SidebarItemEject = 67,
    SidebarBackground = 68,
    TrayTransfer = 69,
    TrayCardRemove = 71,
    TrayCard = 72,
    TrayCardMode = 73,
    TrayClear = 76,
    TrayPrevious = 144,
    TrayNext = 145,
    TrayDestination = 162,
    TrayMissingAction = 163,
    TrayCompare = 164,

    // Details pane and status bar.
    DetailsOpen = 84,
    DetailsFavorite = 85,
    DetailsMore = 86,
    DetailsRename = 87,
    DetailsAddTag = 88,
    DetailsOpenInNewTab = 89,
    DetailsCopyPath = 90,
    DetailsSectionToggle = 91,
    DetailsAttribute = 92,
    DetailsSystemProperties = 93,
    DetailsTagChip = 94,
    DetailsPreviewBox = 95,
    DetailsCollapse = 96,
    DetailsPreviewToggle = 97,
    DetailsSplitter = 98,
    StatusBar = 99,
    StatusOperations = 100,
    StatusCancelSearch = 101,
    StatusSideText = 155,

    // Overlays.
    TipAction = 157,
    TipClose = 158,
    TipsOff = 159,
    TipCard = 160,

    // Settings pages. `SettingsToggle` indexes from 99990 on name entries of the own-menu preview.
    SettingsNavItem = 102,
    SettingsNavSystemMenu = 174,
    SettingsToggle = 103,
    SettingsManageIndex = 40,
    SettingsSectionToggle = 42,
    SettingsThemeChoice = 43,
    SettingsLanguage = 44,
    SettingsIndexAction = 45,
    SettingsGeneralButton = 104,
    SettingsHotkeyBox = 105,
    SettingsChangesWindow = 106,
    SettingsAccent = 108,
    SettingsWindowEffect = 109,
    SettingsBackgroundImage = 110,
    SettingsRowHeight = 111,
    SettingsFoldersFirst = 112,
    SettingsStartup = 113,
    SettingsTrayIcon = 114,
    SettingsNewTabs = 115,
    SettingsExternalFolders = 116,
    SettingsDoubleClickEmpty = 117,
    SettingsNewTabLocation = 118,
    SettingsTextRendering = 119,
    SettingsFontSize = 120,
    SettingsStagingIconSize = 121,
    SettingsTransparencySlider = 151,
    SettingsBlurSlider = 152,
    SettingsCodecLink = 169,
    SettingsVolumeRow = 123,
    SettingsIndexChoice = 124,
    SettingsExclusion = 125,
    SettingsExclusionRemove = 126,
    SettingsContentRootButton = 127,
    SettingsContentRow = 128,
    SettingsAboutChoice = 129,
    SettingsUpdate = 130,
    SettingsAboutLink = 131,
    SettingsAboutRow = 132,
    DuplicatesScope = 133,
    DuplicatesFolder = 134,
    DuplicatesChooseFolder = 135,
    DuplicatesScanFolder = 136,
    DuplicatesStart = 137,
    DuplicatesMinSize = 138,
    DuplicatesItemCheck = 139,
    DuplicatesItemOpen = 140,
    DuplicatesGroupAction = 141,
    DuplicatesApply = 142,
    SettingsPackToggle = 170,
    SystemMenuElement = 173,
};

// The `index` of a PaneSplitter hit from which on it names a swap button (1000 + the splitter).
inline constexpr int32_t kSplitterSwapButtonBase = 1000;

// One answer of a hit test. A plain value; consumers check `index >= 0` before they use it.
struct HitResult {
    ElementId element = ElementId::None;
    // Only for sidebar section headers and their buttons: the section's action kind.
    int32_t flags = 0;
    int32_t index = -1;
    int32_t sub_index = -1;
    // The pane view the element belongs to.
    int32_t pane = -1;
    // The sidebar section's kind (not its position) and the row inside it.
    int32_t section = -1;
    int32_t item = -1;
    // For a column header: its sort column (0 name, 1 modified, 2 type, 3 size, 4 path, 5 created,
    // 6 accessed).
    int32_t column = 0;
    // The path or text the element carries, and a second text (row label, section title).
    std::wstring text;
    std::wstring key;
    // Left, top, right, bottom in client pixels; set for search filter chips only.
    std::array<float, 4> rect{};
};

}  // namespace quorl::ui
