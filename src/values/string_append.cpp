// Appending to a BSTR in its own block, and reading the operands of & as texts.
#include "values/string_append.h"

#include <objbase.h>
#include <string.h>

#include "core/call_out.h"
#include "core/raise.h"
#include "values/operators.h"
#include "values/operators_variant_support.h"
#include "values/value.h"

namespace qv {

namespace {

// Fewer characters than this are not worth keeping room for.
constexpr UINT kSmallestRoom = 32;

IMalloc *TaskAllocator() {
    static IMalloc *allocator = [] {
        IMalloc *found = nullptr;
        return SUCCEEDED(CoGetMalloc(1, &found)) ? found : nullptr;
    }();
    return allocator;
}

// The block of a BSTR starts at its length prefix.
void *BlockOf(BSTR s) { return reinterpret_cast<BYTE *>(s) - sizeof(UINT); }

// How many characters the block of s holds besides its prefix and terminating zero; its
// length when the allocator does not know the block.
UINT CapacityOf(BSTR s) {
    UINT length = SysStringLen(s);
    IMalloc *allocator = s ? TaskAllocator() : nullptr;
    if (!allocator) return length;
    SIZE_T size = allocator->GetSize(BlockOf(s));
    if (size == static_cast<SIZE_T>(-1) || size < sizeof(UINT) + sizeof(OLECHAR)) return length;
    SIZE_T room = (size - sizeof(UINT) - sizeof(OLECHAR)) / sizeof(OLECHAR);
    return room > length ? static_cast<UINT>(room) : length;
}

void SetLength(BSTR s, UINT length) {
    reinterpret_cast<UINT *>(s)[-1] = length * sizeof(OLECHAR);
    s[length] = 0;
}

void CopyPieces(OLECHAR *to, const TextPiece *pieces, int count) {
    for (int i = 0; i < count; ++i) {
        if (pieces[i].length) memmove(to, pieces[i].text, pieces[i].length * sizeof(OLECHAR));
        to += pieces[i].length;
    }
}

bool IsPlainString(Value *value) {
    return value->KindFlags() == 0 && value->VarType() == VT_BSTR && value->Address();
}

}  // namespace

bool ConcatenationPiece(Value *operand, VARIANT *scratch, TextPiece *piece) {
    *piece = {L"", 0};
    if (IsPlainString(operand)) {
        BSTR s = *static_cast<BSTR *>(operand->Address());
        if (s) *piece = {s, SysStringLen(s)};
        return true;
    }
    VARIANT own, resolved;
    InitVariant(&own);
    InitVariant(&resolved);
    const VARIANT *view = operand->VariantStorage();
    if (!view) {
        operand->GetVariant(&own);
        view = &own;
    }
    bool ok = !ErrorPending() && ResolveVariant(*view, &resolved) &&
              TextForConcatenation(resolved, scratch);
    ClearOut(&resolved);
    ClearOut(&own);
    if (ok && V_VT(scratch) == VT_BSTR && V_BSTR(scratch))
        *piece = {V_BSTR(scratch), SysStringLen(V_BSTR(scratch))};
    return ok;
}

// In place, the pieces are copied after the old text, which they may be part of but
// which does not move. Grown, they are copied from the old block before it is freed.
bool AppendPieces(BSTR *slot, const TextPiece *pieces, int count) {
    UINT length = SysStringLen(*slot), added = 0;
    for (int i = 0; i < count; ++i) {
        if (pieces[i].length > 0x3FFFFFFFu - length - added) {
            RaiseError(ErrorCode::OutOfMemory);
            return false;
        }
        added += pieces[i].length;
    }
    if (added == 0) return true;
    UINT total = length + added;
    if (*slot && total <= CapacityOf(*slot)) {
        CopyPieces(*slot + length, pieces, count);
        SetLength(*slot, total);
        return true;
    }
    UINT room = total < kSmallestRoom ? kSmallestRoom : total <= 0x1FFFFFFFu ? total * 2 : total;
    BSTR grown = SysAllocStringLen(nullptr, room);
    if (!grown) grown = SysAllocStringLen(nullptr, room = total);
    if (!grown) {
        RaiseError(ErrorCode::OutOfMemory);
        return false;
    }
    if (length) memcpy(grown, *slot, length * sizeof(OLECHAR));
    CopyPieces(grown + length, pieces, count);
    SetLength(grown, total);
    SysFreeString(*slot);
    *slot = grown;
    return true;
}

bool AppendText(BSTR *left, const wchar_t *right, UINT rightLength) {
    TextPiece piece = {right, rightLength};
    return AppendPieces(left, &piece, 1);
}

}  // namespace qv
