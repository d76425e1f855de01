// ModalRecord: an open modal dialog of a running macro (message box, input box, user
// dialog). The context keeps them innermost first; each kind of dialog derives its
// own record, and the context destroys a record when it pops it.
#pragma once

#include <windows.h>

#include <stdint.h>

namespace qv {

struct ModalRecord {
    enum class Kind : uint8_t { Box, UserDialog };
    ModalRecord() = default;
    explicit ModalRecord(Kind kind) : kind(kind) {}
    virtual ~ModalRecord() = default;
    ModalRecord(const ModalRecord &) = delete;
    ModalRecord &operator=(const ModalRecord &) = delete;

    ModalRecord *outer = nullptr;
    HWND window = nullptr;          // none until created
    bool closedByHalt = false;
    Kind kind = Kind::Box;
};

}  // namespace qv
