// The events SendKeys plays for its entries: modifiers pressed and released around each
// entry in a fixed order, the system-key form while Alt is held without Ctrl, and the
// journal record the hook hands to the system.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "builtins/key_playback.h"

namespace {

std::string Played(std::initializer_list<qv::KeyEntry> entries) {
    qv::KeyList keys;
    for (qv::KeyEntry e : entries) keys.entries[keys.count++] = e;
    qv::KeyEventCursor cursor;
    cursor.Reset(&keys);
    std::string text;
    qv::KeyEvent event;
    char buffer[16];
    while (cursor.Next(event)) {
        snprintf(buffer, sizeof buffer, "%s%c%02X ", event.system ? "s" : "", event.up ? 'u' : 'd',
                 event.key);
        text += buffer;
    }
    return text;
}

TEST(KeyPlayback, PressesAndReleasesTheModifiersOfEachEntryAroundIt) {
    struct Case {
        std::initializer_list<qv::KeyEntry> entries;
        const char *events;
    };
    const Case cases[] = {
        {{0x41}, "d41 u41 "},
        {{0x446, 0x04F}, "sd12 sd46 su46 su12 d4F u4F "},                // %fo
        {{0x446, 0x44F}, "sd12 sd46 su46 su12 sd12 sd4F su4F su12 "},    // %(fo)
        {{0x109}, "d10 d09 u09 u10 "},                                     // +{Tab}
        {{0x72E}, "d12 d11 d10 d2E u2E u10 u11 u12 "},                     // ^%+{Del}
        {{0x412}, "sd12 su12 "},                                           // {Menu}
        {{0x512}, "sd10 sd12 su12 su10 "},                                 // +{Menu}
        {{}, ""},
    };
    for (const Case &c : cases) EXPECT_EQ(Played(c.entries), c.events);
}

TEST(KeyPlayback, JournalRecordCarriesMessageScanCodeAndRepeatCount) {
    EVENTMSG down = qv::JournalEvent({0x41, false, false}, 1234);
    EXPECT_EQ(down.message, static_cast<UINT>(WM_KEYDOWN));
    UINT scan = MapVirtualKeyW(0x41, MAPVK_VK_TO_VSC);
    EXPECT_EQ(down.paramL, (scan << 8) | 0x41);
    EXPECT_EQ(down.paramH, 1u);
    EXPECT_EQ(down.time, 1234u);
    EXPECT_EQ(qv::JournalEvent({0x46, true, true}, 0).message, static_cast<UINT>(WM_SYSKEYUP));
    EXPECT_EQ(qv::JournalEvent({0x46, false, true}, 0).message, static_cast<UINT>(WM_SYSKEYDOWN));
    INPUT up = qv::KeyboardInput({0x41, true, false});
    EXPECT_EQ(up.type, static_cast<DWORD>(INPUT_KEYBOARD));
    EXPECT_EQ(up.ki.wVk, 0x41);
    EXPECT_EQ(up.ki.wScan, scan);
    EXPECT_EQ(up.ki.dwFlags, static_cast<DWORD>(KEYEVENTF_KEYUP));
}

}  // namespace
