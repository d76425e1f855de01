// The character classes that more than one reader of text needs.
#pragma once

namespace qv {

// A blank between words of a line: a space or a tab (never a line end).
constexpr bool IsBlank(int c) { return c == L' ' || c == L'\t'; }

}  // namespace qv
