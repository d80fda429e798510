// Display-power and session messages with made-up data: the windows are placed and drawn again
// when the display comes back on or the session is unlocked; anything else, including records
// that are missing or not what they claim, is answered without touching them.

#include <gtest/gtest.h>

#include <windows.h>

#include <wtsapi32.h>

#include <vector>

#include "tests/app/application/ApplicationFixture.h"

using namespace AppTest;

namespace {

// A power setting record with a DWORD of data, as the system sends it.
std::vector<BYTE> PowerSetting(const GUID& setting, DWORD value, DWORD dataLength = sizeof(DWORD)) {
    std::vector<BYTE> bytes(offsetof(POWERBROADCAST_SETTING, Data) + sizeof(DWORD));
    auto* record = reinterpret_cast<POWERBROADCAST_SETTING*>(bytes.data());
    record->PowerSetting = setting;
    record->DataLength = dataLength;
    memcpy(record->Data, &value, sizeof(value));
    return bytes;
}

} // namespace

TEST_F(ApplicationTest, DisplayAndSessionMessagesRelayoutOnlyWhenTheScreenComesBack) {
    HWND leftBar = Child(AreaLeftBar);
    const Box home = LaidOut(AreaLeftBar);
    const GUID otherSetting = GUID_ACDC_POWER_SOURCE;

    struct Step {
        const char* name;
        UINT message;
        WPARAM wParam;
        std::vector<BYTE> record; // empty: lParam is the raw value below
        LPARAM rawLParam;
        bool relayout; // the displaced bar is back home afterwards
    } steps[] = {
        {"no record", WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, {}, 0, false},
        {"another event whose lParam is no record", WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, {}, 0x10, false},
        {"another power setting", WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, PowerSetting(otherSetting, 0), 0, false},
        {"display off", WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, PowerSetting(GUID_CONSOLE_DISPLAY_STATE, 0), 0, false},
        {"a record too short for its state", WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE,
         PowerSetting(GUID_CONSOLE_DISPLAY_STATE, 1, 0), 0, false},
        {"display on after off", WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE,
         PowerSetting(GUID_CONSOLE_DISPLAY_STATE, 1), 0, true},
        {"dimmed after on", WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, PowerSetting(GUID_CONSOLE_DISPLAY_STATE, 2), 0,
         false},
        {"on after dimmed", WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, PowerSetting(GUID_CONSOLE_DISPLAY_STATE, 1), 0,
         false},
        {"an unknown state", WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, PowerSetting(GUID_CONSOLE_DISPLAY_STATE, 7), 0,
         false},
        {"session locked", WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK, {}, 0, false},
        {"session unlocked", WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, {}, 0, true},
    };
    for (Step& step : steps) {
        // Displace a bar: only a relayout puts it back.
        SetWindowPos(leftBar, nullptr, 300, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        const LPARAM lParam = step.record.empty() ? step.rawLParam : reinterpret_cast<LPARAM>(step.record.data());
        const LRESULT result = SendMessageW(Main(), step.message, step.wParam, lParam);
        if (step.message == WM_POWERBROADCAST) {
            EXPECT_EQ(0, result) << step.name;
        }
        const Box now = BoxInParent(leftBar);
        if (step.relayout) {
            EXPECT_EQ(home, now) << step.name;
        } else {
            EXPECT_EQ(300, now.x) << step.name;
        }
    }
}
