// Activation storage of parameters and locals: storage objects in blocks of the run-time
// pool (the heap for static locals), and the lookup of a symbol's activation at an
// outer call depth.
#include <string.h>

#include <new>

#include "engine/code_pool.h"
#include "core/current.h"
#include "engine/frame.h"
#include "engine/frame_arrays.h"
#include "core/raise.h"
#include "engine/compiler_symbols.h"
#include "values/temporaries.h"

namespace qv {

namespace {

// A block starts with its size so that it can be freed without knowing the symbol; the
// storage object follows, 8-byte aligned for the Double and Currency members.
constexpr size_t kBlockHeader = 8;

size_t StorageBytes(const VariableSymbol *symbol) {
    if (IsArrayType(symbol->type)) return LocalArraySize();
    return StorageObjectSize(symbol->type, symbol->layout);
}

void *AllocateBlock(size_t bytes, bool heap) {
    if (heap || !current::runPool) return ::operator new(bytes, std::nothrow);
    return current::runPool->Allocate(bytes);
}

void FreeBlock(void *block, size_t bytes, bool heap) {
    if (heap || !current::runPool || !current::runPool->Contains(block)) {
        if (heap) ::operator delete(block);
        else Free(block, bytes);
        return;
    }
    current::runPool->Free(block, bytes);
}

Value *ConstructArray(void *memory, const VariableSymbol *symbol) {
    int count = symbol->bounds.dimensions > 0 ? symbol->bounds.dimensions : 0;
    return ConstructLocalArray(memory, symbol->type, count, symbol->bounds.lower,
                               symbol->bounds.upper, symbol->layout);
}

}  // namespace

Value *CreateVariableStorage(const VariableSymbol *symbol, bool heap) {
    size_t size = StorageBytes(symbol);
    if (!size) {
        RaiseError(ErrorCode::TypeMismatch);
        return nullptr;
    }
    size_t bytes = kBlockHeader + size;
    BYTE *block = static_cast<BYTE *>(AllocateBlock(bytes, heap));
    if (!block) return nullptr;
    memset(block, 0, bytes);
    *reinterpret_cast<uint32_t *>(block) = static_cast<uint32_t>(bytes);
    void *memory = block + kBlockHeader;
    Value *value = IsArrayType(symbol->type)
                       ? ConstructArray(memory, symbol)
                       : ConstructStorage(memory, symbol->type, StorageKind::Storage, symbol->layout);
    if (!value) FreeBlock(block, bytes, heap);
    return value;
}

void DestroyVariableStorage(const VariableSymbol *, Value *storage, bool heap) {
    if (!storage) return;
    BYTE *block = reinterpret_cast<BYTE *>(storage) - kBlockHeader;
    size_t bytes = *reinterpret_cast<uint32_t *>(block);
    // Clear releases what user-defined types hold inside their bytes; the destructor
    // releases what the other classes own.
    storage->Clear();
    storage->~Value();
    FreeBlock(block, bytes, heap);
}

}  // namespace qv
