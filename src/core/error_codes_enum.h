// The ErrorCode enum generated from the error list, and the message lookup that the
// string table makes possible.
#pragma once

#include "core/error_codes.h"

namespace qv {

enum class ErrorCode : int {
    None = 0,
#define X(name, number, text) name = number,
    QV_ERROR_CODES(X)
#undef X
};

// The message of an engine error number from the library's string table, at most
// 255 characters; false (and an empty buffer) when the table has no such string.
bool LoadErrorMessage(int number, wchar_t *buffer, int capacity);

}  // namespace qv
