// Fire objects: what the CodeUnit's Fire gives the host to call macro procedures by name
// through fixed dispatch identifiers (1 Busy, 2 Call, 3 Eval, 4 Result, 5 Succeeded).
#pragma once

#include <windows.h>
#include <oleauto.h>

namespace qv {

class CodeUnit;

// The interface identifier a fire object answers besides IUnknown and IDispatch.
inline constexpr IID IID_IQuorvelFire = {0x5D3A91C6, 0x7E4B, 0x4F08,
                                         {0x9A, 0x61, 0x2C, 0x7B, 0x0E, 0x4D, 0x8F, 0x13}};

// A new fire object (reference count 1); mode 0 waits for each call, any other mode
// queues it. Null when memory ran out.
IDispatch *CreateFireObject(CodeUnit &unit, short mode);

enum FireMember : DISPID {
    kFireBusy = 1,
    kFireCall = 2,
    kFireEval = 3,
    kFireResult = 4,
    kFireSucceeded = 5,
};

}  // namespace qv
