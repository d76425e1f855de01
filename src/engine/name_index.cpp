// The index table of named lists.
#include "engine/name_index.h"

#include <string.h>

#include "engine/code_pool.h"

namespace qv {

wchar_t FoldAsciiName(wchar_t c) {
    return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c;
}

uint32_t NameIndex::StartSlot(const wchar_t *name, size_t length, uint32_t slots,
                              wchar_t (*fold)(wchar_t)) {
    // FNV-1a over the folded characters. A plain sum of the codes put names that differ
    // only in their order or their digits (v1 ... v99999) on a few neighbouring slots, and
    // every declaration then probed past all the others: compiles grew quadratically.
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < length; ++i) hash = (hash ^ static_cast<uint32_t>(fold(name[i]))) * 16777619u;
    return hash % slots;
}

bool NameIndex::Prepare(uint32_t count, const void *anchor) {
    // Six entries get 23 slots, which serve up to 11; the twelfth needs 24, so a table of 47
    // replaces them.
    if (!stale_ && slotCount_ >= 2 * count) return true;
    // This also zeroes indexed_, so after a rebuild every entry must be added again from the
    // first.
    Release();
    uint32_t slots = 4 * count - 1;
    void **table;
    {
        ActivePool owner(CodePool::Owner(anchor));
        table = static_cast<void **>(Allocate(slots * sizeof(void *)));
    }
    if (!table) return false;
    memset(table, 0, slots * sizeof(void *));
    slots_ = table;
    slotCount_ = slots;
    return true;
}

void NameIndex::Add(void *entry, const wchar_t *name, size_t length, wchar_t (*fold)(wchar_t)) {
    // The table always has more slots than entries, so a free one is found.
    uint32_t at = StartSlot(name, length, slotCount_, fold);
    // Needs a successful Prepare first, since with zero slots StartSlot would divide by zero.
    while (slots_[at])
        if (++at == slotCount_) at = 0;
    slots_[at] = entry;
    ++indexed_;
}

void NameIndex::Release() {
    // The size passed comes from slotCount_, so it must be reset only afterwards.
    if (slots_) Free(slots_, slotCount_ * sizeof(void *));
    slots_ = nullptr;
    slotCount_ = 0;
    indexed_ = 0;
    stale_ = false;
}

}  // namespace qv
