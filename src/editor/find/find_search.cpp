/*
 * Search tries candidate positions one at a time in the asked direction and lets MatchesAt compare
 * the pattern there; its bounds keep every comparison inside the text.
 */
#include "editor/find/find_search.h"

#include <windows.h>

#include <algorithm>

namespace qv::find {

namespace {

wchar_t Upper(wchar_t c) {
    // CharUpperW converts a single character when its value stands in place of the pointer, and
    // hands the result back the same way.
    return static_cast<wchar_t>(reinterpret_cast<ULONG_PTR>(CharUpperW(reinterpret_cast<LPWSTR>(
        static_cast<ULONG_PTR>(c)))));
}

bool MatchesAt(const SearchRequest &r, std::size_t at) {
    for (std::size_t i = 0; i < r.pattern.size(); ++i) {
        wchar_t a = r.text[at + i], b = r.pattern[i];
        if (a != b && (r.matchCase || Upper(a) != Upper(b))) return false;
    }
    return true;
}

}  // namespace

std::size_t Search(const SearchRequest &r) {
    std::size_t n = r.pattern.size(), size = r.text.size();
    if (n == 0 || n > size) return kNotFound;
    std::size_t start = std::min(r.selStart, r.selEnd), end = std::max(r.selStart, r.selEnd);
    if (r.down) {
        for (std::size_t at = std::min(end, size); at + n <= size; ++at)
            if (MatchesAt(r, at)) return at;
        return kNotFound;
    }
    start = std::min(start, size);
    if (start < n) return kNotFound;
    // With start 5 and n 2 the first position tried is 3, and the post-decrement still tries 0
    // before stopping.
    for (std::size_t at = start - n + 1; at-- > 0;)
        if (MatchesAt(r, at)) return at;
    return kNotFound;
}

}  // namespace qv::find
