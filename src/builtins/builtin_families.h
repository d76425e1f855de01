// The builtin families' row lists and the state some of their routines keep, over the
// descriptor framework of language/builtin.h.
#pragma once

#include <windows.h>
#include <stdint.h>

#include "language/builtin.h"

namespace qv {

// The families' row lists (zero-terminated), in the order the registry takes them.
extern const BuiltinDescriptor *const kStringFunctions;
extern const BuiltinDescriptor *const kMathFunctions;
extern const BuiltinDescriptor *const kMathInstructions;
extern const BuiltinDescriptor *const kConversionFunctions;
extern const BuiltinDescriptor *const kInspectionFunctions;
extern const BuiltinDescriptor *const kDialogFunctions;
extern const BuiltinDescriptor *const kDialogInstructions;
extern const BuiltinDescriptor *const kInspectionInstructions;
extern const BuiltinDescriptor *const kFileFunctions;
extern const BuiltinDescriptor *const kFileInstructions;
extern const BuiltinDescriptor *const kDateFunctions;
extern const BuiltinDescriptor *const kFormatFunctions;
extern const BuiltinDescriptor *const kBoxFunctions;
extern const BuiltinDescriptor *const kBoxInstructions;
extern const BuiltinDescriptor *const kSendKeysInstructions;
extern const BuiltinDescriptor *const kDesktopFunctions;
extern const BuiltinDescriptor *const kDesktopInstructions;
extern const BuiltinDescriptor *const kSettingsFunctions;
extern const BuiltinDescriptor *const kSettingsInstructions;
extern const BuiltinDescriptor *const kObjectFunctions;
extern const BuiltinDescriptor *const kObjectInstructions;

// The random number state of the calling thread (Rnd, Randomize); tests start from a
// known seed.
void SeedRandom(uint32_t seed);

// The local time the clock builtins (Date, Time, Now, Timer) read; null restores the
// system's clock. Tests give them a known moment.
using ClockReader = void (*)(SYSTEMTIME *now);
void SetClockReader(ClockReader reader);

}  // namespace qv
