// The exception flags of the floating-point unit, read and cleared directly. The run-time
// library's feclearexcept/fetestexcept ask the processor for SSE support (cpuid) on every
// call, which costs microseconds under virtualisation, and arithmetic tests the flags
// after every floating-point operation. The engine's doubles are computed on the x87
// unit (32-bit code without -mfpmath=sse), whose status word uses the FE_ bit values.
#pragma once

#include <fenv.h>

namespace qv {

inline void ClearFloatStatus() { __asm__ __volatile__("fnclex"); }

inline int ReadFloatStatus(int mask) {
    unsigned short word;
    __asm__ __volatile__("fnstsw %0" : "=am"(word));
    return word & mask;
}

}  // namespace qv
