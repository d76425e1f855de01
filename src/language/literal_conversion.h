// Conversion of literal texts (numbers and dates written in macros) to Variant values
// under US English rules, whatever the user's locale settings. The lexer reports the
// failures as compile errors, so these return the error number instead of raising it.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include "core/error_codes_enum.h"

namespace qv {

// Converts the text to the type (VT_I2, VT_I4, VT_R4, VT_R8, VT_CY, VT_DATE); VT_EMPTY
// picks the type: a Long (an Integer when it fits in 16 bits) for a text of digits,
// blanks and signs only, else a Double. Answers ErrorCode::None, Overflow or
// TypeMismatch; on failure the value is Empty. The value is overwritten, not cleared.
ErrorCode LiteralTextToVariant(const wchar_t *text, VARTYPE type, VARIANT *value);

// Converts a numeric value already computed to the type, in place (overflow: Overflow).
ErrorCode ChangeLiteralType(VARIANT *value, VARTYPE type);

}  // namespace qv
