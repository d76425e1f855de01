// Shielded: the exception policy at the library's edge. The engine throws nothing, but a
// standard container whose growth fails once the memory reserve is spent throws
// std::bad_alloc, and anything thrown through an exported function or a COM method ends
// the host's process. So every entry point runs its body through Shielded, which
// catches whatever escapes and answers the entry point's failure value instead (null,
// 0, E_OUTOFMEMORY); entry points into a CodeUnit also record error 10001 and put the
// unit back in a usable state (code_unit.cpp, Guarded).
#pragma once

namespace qv {

template <typename Result, typename Body>
Result Shielded(Result failure, Body &&body) noexcept {
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

}  // namespace qv
