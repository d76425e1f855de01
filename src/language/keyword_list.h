// The keyword text hosts read for syntax colouring: three lines, each a list of words
// followed by one blank and ended by CR LF: the reserved words, the names the host's
// extensions and types contribute, and the non-reserved keywords.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <span>
#include <string_view>

namespace qv {

// The extension words are written in the order given (the macro manager collects
// extension names, their members and the members of type entries). The caller frees the
// result; null only when out of memory.
BSTR KeywordListText(std::span<const std::wstring_view> extensionWords);

}  // namespace qv
