// The key text of SendKeys translated into key entries. An entry is 32 bits: bits 0 to 7
// the virtual-key code, bit 8 Shift, bit 9 Ctrl, bit 10 Alt. Translation needs no window,
// so it is tested on its own.
#pragma once

#include <windows.h>
#include <stddef.h>
#include <stdint.h>

#include "core/error_codes_enum.h"

namespace qv {

using KeyEntry = uint32_t;

constexpr KeyEntry kKeyShift = 0x100;
constexpr KeyEntry kKeyCtrl = 0x200;
constexpr KeyEntry kKeyAlt = 0x400;
constexpr KeyEntry kKeyModifiers = kKeyShift | kKeyCtrl | kKeyAlt;
constexpr int kKeyBufferSize = 128;

inline BYTE KeyCode(KeyEntry entry) { return static_cast<BYTE>(entry & 0xFF); }

struct KeyList {
    KeyEntry entries[kKeyBufferSize];
    int count = 0;
};

// The character's key through the keyboard layout: its virtual key with the layout's
// shift state in bits 8 to 10; 0 when the layout has no key for it. The default looks
// the character up in the calling thread's layout.
using LayoutLookup = KeyEntry (*)(wchar_t character);
KeyEntry ThreadLayoutKey(wchar_t character);

// Translates the whole text into out (emptied first). On failure answers the error
// (10110, 10111, 10112 or 10119) and out is to be ignored.
ErrorCode TranslateKeys(const wchar_t *text, size_t length, bool capsLock, KeyList &out,
                        LayoutLookup layout = ThreadLayoutKey);

}  // namespace qv
