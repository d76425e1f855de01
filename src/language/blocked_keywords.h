// The blocked keyword set: keywords the host has disabled. A statement starting with one
// reports 10540 at compile time. Hosts read and write it as text, keyword names each
// followed by one blank; the set itself is one bit per token number.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <stdint.h>

#include "core/tokens.h"

namespace qv {

class BlockedKeywords {
public:
    // Replaces the set with the keywords named in the text (separated by blanks); names
    // that are not keywords are ignored. Null or empty text clears the set.
    void Put(const wchar_t *text);
    void Put(const wchar_t *text, size_t length);

    // The names of the blocked tokens in number order, each followed by one blank; an
    // empty set gives an empty string. Null only when out of memory. The caller frees it.
    BSTR Get() const;

    bool IsBlocked(Token token) const;
    void Block(Token token);
    void Clear();

private:
    static constexpr int kWords = (kTokenCount + 31) / 32;
    uint32_t bits[kWords] = {};
};

}  // namespace qv
