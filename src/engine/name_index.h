// NameIndex: the open-addressing table that named lists use from 6 entries on.
//
// A table for a list of n entries has 4n - 1 slots; a name starts at a hash of its
// upper-case characters modulo the slot count, and a taken slot passes the entry on
// to the next one (wrapping). Entries appended after the table was built are indexed at
// the next lookup; the table is built anew once its slot count is less than twice the
// list's length. Entries are indexed in list order, so among equal names the earliest is
// met first. Slots hold the entries themselves; the list decides what a match is.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace qv {

class NameIndex {
public:
    static constexpr uint32_t kIndexFrom = 6;

    NameIndex() = default;
    // A copy starts without a table: the table belongs to one list.
    NameIndex(const NameIndex &) {}
    NameIndex &operator=(const NameIndex &) {
        Release();
        return *this;
    }

    // The slot a name of the given length starts at; fold upper-cases one character.
    static uint32_t StartSlot(const wchar_t *name, size_t length, uint32_t slots,
                              wchar_t (*fold)(wchar_t));

    // Makes the table fit a list of count entries. The table comes from the code pool
    // that holds anchor (the heap when none does). False when it cannot be had: the list
    // is then searched in order.
    bool Prepare(uint32_t count, const void *anchor);
    // How many of the list's first entries are in the table.
    uint32_t Indexed() const { return indexed_; }
    // Indexes the next entry of the list.
    void Add(void *entry, const wchar_t *name, size_t length, wchar_t (*fold)(wchar_t));
    // The first entry on name's probe chain that matches, or null.
    template <typename Match>
    void *Lookup(const wchar_t *name, size_t length, wchar_t (*fold)(wchar_t), Match match) const;
    // The list changed other than at its end: build the table anew at the next lookup.
    void Invalidate() { indexed_ = 0, stale_ = true; }
    void Release();

private:
    void **slots_ = nullptr;
    uint32_t slotCount_ = 0;
    uint32_t indexed_ = 0;
    bool stale_ = false;
};

template <typename Match>
void *NameIndex::Lookup(const wchar_t *name, size_t length, wchar_t (*fold)(wchar_t),
                        Match match) const {
    if (!slotCount_) return nullptr;
    for (uint32_t at = StartSlot(name, length, slotCount_, fold), n = 0; n < slotCount_; ++n) {
        void *entry = slots_[at];
        if (!entry) return nullptr;
        if (match(entry)) return entry;
        if (++at == slotCount_) at = 0;
    }
    return nullptr;
}

// The identifier fold of the language's names (ASCII letters only).
wchar_t FoldAsciiName(wchar_t c);

}  // namespace qv
