/*
 * Checks in one table how a window message is sorted into a kind of system change from its number,
 * wParam and lParam alone. A setting change is judged by the text behind lParam, a device change
 * by its event and the device type in the header behind lParam. The classifier is called directly,
 * so no window is needed.
 */
#include "app/window/system_change.h"

#include <windows.h>
#include <dbt.h>

#include <gtest/gtest.h>

namespace quorl {
namespace {

TEST(SystemChangeTest, MessagesAreClassifiedByTheirExactTextAndDeviceType) {
    DEV_BROADCAST_HDR volume{};
    volume.dbch_size = sizeof(volume);
    volume.dbch_devicetype = DBT_DEVTYP_VOLUME;
    DEV_BROADCAST_HDR port{};
    port.dbch_size = sizeof(port);
    port.dbch_devicetype = DBT_DEVTYP_PORT;
    DEV_BROADCAST_HDR interface_header{};
    interface_header.dbch_size = sizeof(interface_header);
    interface_header.dbch_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    const auto text = [](const wchar_t* value) { return reinterpret_cast<LPARAM>(value); };
    // Taken by reference, because the address has to be that of a header above, which outlives the
    // loop; a parameter taken by value would be gone on return.
    const auto header = [](const DEV_BROADCAST_HDR& value) { return reinterpret_cast<LPARAM>(&value); };
    // A null lParam counts as a match: no text gives colours and no header gives volumes. A text
    // or device type that is present has to fit exactly, so "immersivecolorset" gives none.
    const struct {
        const char* name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        int kind;
    } rows[] = {
        {"setting change without a text", WM_SETTINGCHANGE, 0, 0, kSystemChangeColours},
        {"colour set", WM_SETTINGCHANGE, 0, text(L"ImmersiveColorSet"), kSystemChangeColours},
        {"high contrast", WM_SETTINGCHANGE, 0, text(L"HighContrast"), kSystemChangeColours},
        {"colour set in other case", WM_SETTINGCHANGE, 0, text(L"immersivecolorset"), kSystemChangeNone},
        {"environment", WM_SETTINGCHANGE, 0, text(L"Environment"), kSystemChangeNone},
        {"volume arrival", WM_DEVICECHANGE, DBT_DEVICEARRIVAL, header(volume), kSystemChangeVolumes},
        {"volume removal", WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, header(volume), kSystemChangeVolumes},
        {"port arrival", WM_DEVICECHANGE, DBT_DEVICEARRIVAL, header(port), kSystemChangeNone},
        {"device interface arrival", WM_DEVICECHANGE, DBT_DEVICEARRIVAL, header(interface_header), kSystemChangeNone},
        {"arrival without a header", WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0, kSystemChangeVolumes},
        {"removal query", WM_DEVICECHANGE, DBT_DEVICEQUERYREMOVE, header(volume), kSystemChangeNone},
        {"query end", WM_QUERYENDSESSION, 0, 0, kSystemChangeQueryEnd},
        {"end", WM_ENDSESSION, TRUE, 0, kSystemChangeEnd},
        {"paint", WM_PAINT, 0, 0, kSystemChangeNone},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ClassifySystemMessage(row.message, row.wParam, row.lParam), row.kind) << row.name;
    }
}

}  // namespace
}  // namespace quorl
