// Value: the run-time value object and its fixed protocol.
//
// Every value the engine handles at run time (a temporary result, a variable's storage,
// a reference to storage owned elsewhere, a constant) is an object of a class derived
// from Value. The protocol lets any value be read as any basic type, stored into from
// any basic type, take part in operators and answer predicates without the caller
// knowing its class. The virtual operations are declared in one fixed order (derived
// classes override by position, and other parts of the engine rely on it): the
// destructor first, then operations 1 to 64 exactly as numbered below. The base class
// answers each operation with its default, mostly 10080 "Type mismatch." and the zero
// value of the operation's type, so a class implements only what means something for it.
//
// Representation: a virtual table pointer, one byte holding the storage kind and one
// telling whether the Arena owns the object's bytes, then the class's value. Temporaries are allocated in the running context's Arena and pushed on
// its ValueStack in the same step; popping one calls Discard, which destroys it and gives
// its bytes back. Storage objects live in a variable's own memory, constants in their
// ConstantNode; for both Discard does nothing. Errors never unwind: an operation that
// fails raises the error (runtime_error.h) and returns its zero value.
#pragma once

#include <stdint.h>
#include <windows.h>
#include <oleauto.h>

#include "values/operator_kind.h"
#include "values/type_code.h"

namespace qv {

class TextSink;
class BinaryStream;
struct UserTypeLayout;

// What a value object is, as StorageKind answers it.
enum class StorageKind : int8_t {
    Constant = -1,   // a literal or named constant: read only, passed by value
    Temporary = 0,   // an Arena result: may be changed in place, destroyed when popped
    Storage = 1,     // a variable, element, by-reference argument or reference to one
};

// Bits answered by KindFlags.
enum KindFlag : int {
    kKindVariantOrObject = 1,
    kKindFixedString = 2,
    kKindArray = 4,
    kKindUserType = 8,
};

// The modes of Assign (and of array element stores, which use the same numbers).
enum class AssignMode : int {
    Let = 2,
    Set = 3,
    LSet = 4,
    RSet = 5,
    Get = 7,   // the file statement Get: read the target from a stream
    Put = 8,   // the file statement Put: write the target to a stream
};

// Index modes beyond the assignment modes.
constexpr int kIndexRead = 1;

class Value {
public:
    explicit Value(qv::StorageKind kind)
        : storageKind_(kind), inArena_(kind == qv::StorageKind::Temporary) {}
    Value(const Value &) = delete;
    Value &operator=(const Value &) = delete;

    // Whether the object's bytes are the Arena's (temporaries, and references pushed on
    // the ValueStack): Discard then destroys it. Storage in a variable's memory is not.
    bool InArena() const { return inArena_; }
    void SetInArena() { inArena_ = true; }

    // 0: temporaries give their bytes back through Discard, never through delete.
    virtual ~Value() = default;
    // 1: the raw storage, as passed by reference; null when there is none.
    virtual void *Address();
    // 2 to 14: typed reads; the String read returns a new BSTR owned by the caller
    // (convert false: only values that are strings already), the object read lends
    // its reference. Out forms take an initialised destination (the Variant is
    // cleared first).
    virtual void GetVariant(VARIANT *out);
    virtual VARIANT_BOOL GetBoolean();
    virtual BSTR GetString(bool convert);
    virtual BYTE GetByte();
    virtual void GetCurrency(CY *out);
    virtual void GetDate(DATE *out);
    virtual double GetDouble();
    virtual IDispatch *GetObjectRef();
    virtual short GetInteger();
    virtual long GetLong();
    virtual void GetError(SCODE *out);
    virtual float GetSingle();
    virtual IUnknown *GetUnknown();
    // 15: assign this value to target with target's typed store of this value's type.
    virtual void StoreInto(Value *target);
    // 16: called when popped from the ValueStack.
    virtual void Discard() = 0;
    // 17: the Erase statement.
    virtual void Erase();
    // 18: this is the left operand, the right one is on top of the ValueStack; pops the
    // right, pops this when popLeft, then stores the result into target or pushes it.
    virtual void BinaryOp(OperatorKind kind, Value *target, bool popLeft);
    // 19: element access with count indexes on the ValueStack; mode kIndexRead or an
    // AssignMode (the value to store lies below this array value).
    virtual void Index(int count, int mode);
    // 20: this is on top of the ValueStack (or, with a target, an operand not on it).
    virtual void UnaryOp(OperatorKind kind, Value *target);
    // 21: count dimensions' bounds are on the ValueStack; elementType 0 re-dimensions a
    // typed dynamic array without Preserve, else it is the element Variant type to keep.
    virtual void ReDim(int count, VARTYPE elementType);
    // 22 to 31: predicates and shape.
    virtual bool IsArray();
    virtual qv::StorageKind StorageKind();
    virtual bool IsDate();
    virtual bool IsEmpty();
    virtual bool IsMissing();
    virtual bool IsNull();
    virtual bool IsNumeric();
    virtual bool IsObject();
    virtual int KindFlags();
    virtual long LBound(int dimension);
    // 32, 33: the display form, and the Print # (quoted false) or Write # form.
    virtual void Print(TextSink *stream);
    virtual void Write(TextSink *stream, bool quoted);
    // 34, 35: push a new temporary with this value, or a reference to this storage;
    // both answer the pushed object (null when nothing could be pushed).
    virtual Value *Copy() = 0;
    virtual Value *MakeRef();
    // 36: release owned contents (string, Variant, object).
    virtual void Clear();
    // 37: the assignment statement's entry on the target.
    virtual void Assign(Value *source, AssignMode mode);
    // 38 to 55: typed stores. StoreString and StoreMid take ownership of the text;
    // StoreObject and StoreUnknown add their own reference; StoreVariant copies.
    virtual void StoreArray(Value *source);
    virtual void StoreBoolean(VARIANT_BOOL v);
    virtual void StoreString(BSTR s);
    virtual void StoreMid(BSTR text, long start, long length);
    virtual void StoreByte(BYTE v);
    virtual void StoreCurrency(CY v);
    virtual void StoreDate(DATE v);
    virtual void StoreDouble(double v);
    virtual void StoreObject(IDispatch *object);
    virtual void StoreInteger(short v);
    virtual void StoreLong(long v);
    virtual void StoreEmpty();
    virtual void StoreNull();
    virtual void StoreError(SCODE code);
    virtual void StoreSingle(float v);
    virtual void StoreUnknown(IUnknown *unknown);
    virtual void StoreValue(Value *source);
    virtual void StoreVariant(const VARIANT *v);
    // 56: the Variant inside a Variant class, else null.
    virtual VARIANT *VariantStorage();
    // 57 to 62: shape and type.
    virtual long UBound(int dimension);
    virtual const UserTypeLayout *UserType();
    virtual int DimCount();
    virtual long ByteSize();
    virtual VARTYPE VarType() = 0;
    virtual TypeCode TypeOf();
    // 63: binary transfer in the value's file form (read true: from the stream).
    virtual void FileIO(BinaryStream *stream, bool read);
    // 64: Variant and object classes only.
    virtual bool IsError();

protected:
    void AssignAligned(Value *source, bool right);
    void AssignFile(Value *source, bool read);

    qv::StorageKind storageKind_;
    bool inArena_;
};

}  // namespace qv
