// The search of Find, Replace and Again over the editing area's text, without a window:
// down from the end of the selection or up from its start, compared character by
// character, upper-cased on both sides unless the case must match.
#pragma once

#include <cstddef>
#include <string_view>

namespace qv::find {

struct SearchRequest {
    std::wstring_view text;     // the whole text of the editing area
    std::size_t selStart = 0;   // the selection, as character positions
    std::size_t selEnd = 0;
    std::wstring_view pattern;  // the text searched for
    bool down = true;
    bool matchCase = false;
};

constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

// The start of the match, or kNotFound. Down: the first match starting at or after the
// selection's end. Up: the last match that ends at or before the selection's start. An
// empty pattern matches nothing, so that repeating a search always ends.
std::size_t Search(const SearchRequest &request);

}  // namespace qv::find
