// The inspection builtins IsArray, IsDate, IsEmpty, IsError, IsMissing, IsNull,
// IsNumeric, IsObject, VarType and TypeName; the choice functions IIf and Choose; the
// error functions Err and Error and the Error instruction.
//
// A missing argument (omitted, or an omitted Optional argument passed on) reaches a
// routine as a null entry, which is how IsMissing sees both.
#include <wchar.h>

#include "builtins/builtin_families.h"
#include "builtins/builtin_support.h"
#include "engine/runtime_error.h"
#include "engine/runtime_error_frame.h"
#include "core/engine_context.h"
#include "values/text_forms.h"
#include "values/user_type.h"

namespace qv::builtins {

namespace {

bool PredicateOf(Token token, Value *v) {
    switch (token) {
    case Token::IsDate: return v->IsDate();
    case Token::IsEmpty: return v->IsEmpty();
    case Token::IsError: return v->IsError();
    case Token::IsNull: return v->IsNull();
    case Token::IsNumeric: return v->IsNumeric();
    case Token::IsObject: return v->IsObject();
    default: return false;
    }
}

// An object is read through its default property before the array test.
bool HoldsArray(Value *v) {
    if (v->IsArray()) return true;
    if (!v->IsObject()) return false;
    VariantHolder value;
    v->GetVariant(&value.v);
    return !ErrorPending() && Resolve(&value.v) && (value.v.vt & VT_ARRAY) != 0;
}

}  // namespace

void IsPredicate(Token token, Value *const *arguments, Value *result) {
    Value *v = arguments[0];
    bool answer = false;
    if (token == Token::IsMissing) answer = !v || v->IsMissing();
    else if (!v) answer = token == Token::IsError;   // the missing value is an Error value
    else if (token == Token::IsArray) answer = HoldsArray(v);
    else answer = PredicateOf(token, v);
    if (!ErrorPending()) result->StoreBoolean(answer ? VARIANT_TRUE : VARIANT_FALSE);
}

namespace {

// The Variant type as VarType answers it: references reduced to their base type,
// arrays with 0x2000.
VARTYPE VarTypeOf(Value *v) {
    if (!v) return VT_ERROR;
    VARTYPE vt = static_cast<VARTYPE>(v->VarType() & ~VT_BYREF);
    if (v->IsArray() && !(vt & VT_ARRAY)) vt |= VT_ARRAY;
    return vt;
}

struct TypeNameRow {
    VARTYPE type;
    const OLECHAR *name;
};

// The names of the Variant types, in Variant type order.
constexpr TypeNameRow kTypeNames[] = {
    {VT_EMPTY, L"Empty"},  {VT_NULL, L"Null"},       {VT_I2, L"Integer"},  {VT_I4, L"Long"},
    {VT_R4, L"Single"},    {VT_R8, L"Double"},       {VT_CY, L"Currency"}, {VT_DATE, L"Date"},
    {VT_BSTR, L"String"},  {VT_DISPATCH, L"Object"}, {VT_ERROR, L"Error"}, {VT_BOOL, L"Boolean"},
    {VT_VARIANT, L"Variant"}, {VT_UNKNOWN, L"Unknown"}, {VT_UI1, L"Byte"},
};

const OLECHAR *NameOfType(VARTYPE vt) {
    for (const TypeNameRow &row : kTypeNames)
        if (row.type == vt) return row.name;
    return L"Unknown";
}

}  // namespace

void VarType(Token, Value *const *arguments, Value *result) {
    VARTYPE vt = VarTypeOf(arguments[0]);
    if (!ErrorPending()) result->StoreInteger(static_cast<short>(vt));
}

void TypeName(Token, Value *const *arguments, Value *result) {
    Value *v = arguments[0];
    if (v && (v->KindFlags() & kKindUserType)) {
        const UserTypeLayout *layout = v->UserType();
        return StoreText(result, SysAllocString(layout && layout->name ? layout->name : L""));
    }
    VARTYPE vt = VarTypeOf(v);
    if (ErrorPending()) return;
    if (vt & VT_ARRAY) {
        const OLECHAR *element = NameOfType(static_cast<VARTYPE>(vt & ~VT_ARRAY));
        UINT length = static_cast<UINT>(wcslen(element));
        BSTR text = SysAllocStringLen(nullptr, length + 2);
        if (!text) return RaiseError(ErrorCode::AllocateMemoryMacro);
        wmemcpy(text, element, length);
        wmemcpy(text + length, L"()", 2);
        return result->StoreString(text);
    }
    if (vt == VT_DISPATCH) return StoreText(result, ObjectTypeName(v->GetObjectRef()));
    StoreText(result, SysAllocString(NameOfType(vt)));
}

// LBound(array [, dimension]) and UBound: a Variant holding an array and a 1-based
// dimension (1 when omitted).
void Bound(Token token, Value *const *arguments, Value *result) {
    VariantHolder v;
    if (arguments[0]) arguments[0]->GetVariant(&v.v);
    if (ErrorPending() || !Resolve(&v.v)) return;
    if (!(v.v.vt & VT_ARRAY)) return RaiseError(ErrorCode::TypeMismatch);
    SAFEARRAY *array = (v.v.vt & VT_BYREF) ? *v.v.pparray : v.v.parray;
    long dimension = arguments[1] ? arguments[1]->GetLong() : 1;
    if (ErrorPending()) return;
    if (!array || dimension < 1 || dimension > static_cast<long>(SafeArrayGetDim(array)))
        return RaiseError(ErrorCode::ArrayIndexOutRange);
    LONG bound = 0;
    HRESULT hr = token == Token::LBound ? SafeArrayGetLBound(array, dimension, &bound)
                                        : SafeArrayGetUBound(array, dimension, &bound);
    if (FAILED(hr)) return RaiseError(ErrorCode::ArrayIndexOutRange);
    result->StoreLong(bound);
}

// Both choices have been evaluated; the condition picks one, as a Variant.
void IIf(Token, Value *const *arguments, Value *result) {
    VARIANT_BOOL condition = arguments[0] ? arguments[0]->GetBoolean() : VARIANT_FALSE;
    if (ErrorPending()) return;
    Value *chosen = condition ? arguments[1] : arguments[2];
    VariantHolder v;
    if (chosen) chosen->GetVariant(&v.v);
    if (!ErrorPending() && Dereference(&v.v)) result->StoreVariant(&v.v);
}

constexpr int kChoices = 10;

void Choose(Token, Value *const *arguments, Value *result) {
    short index = arguments[0] ? arguments[0]->GetInteger() : 0;
    if (ErrorPending()) return;
    Value *chosen = index >= 1 && index <= kChoices ? arguments[index] : nullptr;
    if (!chosen) return result->StoreNull();
    VariantHolder v;
    chosen->GetVariant(&v.v);
    if (!ErrorPending() && Dereference(&v.v)) result->StoreVariant(&v.v);
}

namespace {

int CurrentErrorNumber() {
    EngineContext *context = CurrentContext();
    return context ? context->pendingError.number : 0;
}

}  // namespace

void Err(Token, Value *const *, Value *result) { result->StoreLong(CurrentErrorNumber()); }

void ErrorFunction(Token, Value *const *arguments, Value *result) {
    long number = arguments[0] ? arguments[0]->GetLong() : CurrentErrorNumber();
    if (ErrorPending()) return;
    // Only a number the macro writes is checked: the current error may be any number
    // Error raised.
    if (arguments[0] && (number < 0 || number > 65535)) return RaiseError(ErrorCode::Overflow);
    if (number == 0) return StoreText(result, SysAllocStringLen(nullptr, 0));
    StoreText(result, ErrorText(static_cast<int>(number)));
}

// CallersLine [(depth)]: the line reference of the frame depth + 1 levels out, so that
// without an argument it names the statement that called the running procedure; empty
// beyond the outermost frame.
void CallersLine(Token, Value *const *arguments, Value *result) {
    long depth = arguments[0] ? arguments[0]->GetInteger() : 0;
    if (ErrorPending()) return;
    EngineContext *context = CurrentContext();
    ErrorFrame *frame = context && depth >= 0 ? context->topFrame : nullptr;
    for (long level = depth + 1; frame && level > 0; --level) frame = frame->Caller();
    BSTR text = frame ? frame->LineReference() : SysAllocStringLen(nullptr, 0);
    StoreText(result, text);
}

void ErrorInstruction(Token, Value *const *arguments, Value *) {
    long number = arguments[0] ? arguments[0]->GetLong() : 0;
    if (ErrorPending()) return;
    if (number < 0) return RaiseError(ErrorCode::Overflow);
    // Number 0 is no error: raising it would stop the macro with a report the host reads
    // as none.
    if (number == 0) return;
    RaiseError(static_cast<int>(number));
}

}  // namespace qv::builtins

namespace qv {

using namespace builtins;

// The inspection, choice and error rows; the order is free (the registry keys rows by
// token).
constexpr BuiltinDescriptor kInspectionRows[] = {
    {Token::IsArray, type_code::Boolean, "?", kBuiltinPure, IsPredicate,
     "Whether a value is an array."},
    {Token::IsDate, type_code::Boolean, "?", kBuiltinPure, IsPredicate,
     "Whether a value is a date or converts to one."},
    {Token::IsEmpty, type_code::Boolean, "?", kBuiltinPure, IsPredicate,
     "Whether a Variant is Empty."},
    {Token::IsError, type_code::Boolean, "?", kBuiltinPure, IsPredicate,
     "Whether a Variant holds an error value."},
    {Token::IsMissing, type_code::Boolean, "?", kBuiltinPure, IsPredicate,
     "Whether an optional parameter was left out by the caller."},
    {Token::IsNull, type_code::Boolean, "?", kBuiltinPure, IsPredicate,
     "Whether a Variant is Null."},
    {Token::IsNumeric, type_code::Boolean, "?", kBuiltinPure, IsPredicate,
     "Whether a value is a number or converts to one."},
    {Token::IsObject, type_code::Boolean, "?", kBuiltinPure, IsPredicate,
     "Whether a value is an object reference."},
    {Token::VarType, type_code::Integer, "?", kBuiltinPure, VarType,
     "The Variant type number of a value."},
    {Token::TypeName, type_code::String, "?", kBuiltinPure, TypeName,
     "The name of the type of a value."},
    {Token::LBound, type_code::Long, "?&", kBuiltinPure | OptionalArgument(1), Bound,
     "The lower bound of an array's dimension (the first when none is given)."},
    {Token::UBound, type_code::Long, "?&", kBuiltinPure | OptionalArgument(1), Bound,
     "The upper bound of an array's dimension (the first when none is given)."},
    {Token::IIf, type_code::Variant, "~??", kBuiltinPure, IIf,
     "One of two values, chosen by a condition."},
    {Token::Choose, type_code::Variant, "%??????????", kBuiltinPure | OptionalArguments(1, 10),
     Choose,
     "The argument at a position counted from 1; Null when there is none."},
    // The current error belongs to the run.
    {Token::Err, type_code::Long, "", 0, Err,
     "The number of the current error; 0 when there is none."},
    {Token::Error, type_code::String, "&", OptionalArgument(0), ErrorFunction,
     "The message of an error number, or of the current error."},
    // The call stack belongs to the run.
    {Token::CallersLine, type_code::String, "%", OptionalArgument(0), CallersLine,
     "The line reference of the statement running at a call depth (0: the current one)."},
    {},
};
static_assert(BuiltinListValid(kInspectionRows, false), "inspection rows are valid");

constexpr BuiltinDescriptor kInspectionInstructionRows[] = {
    {Token::Error, 0, "&", 0, ErrorInstruction, "Raises a run-time error of a number."},
    {},
};
static_assert(BuiltinListValid(kInspectionInstructionRows, true), "error instruction row is valid");

const BuiltinDescriptor *const kInspectionFunctions = kInspectionRows;
const BuiltinDescriptor *const kInspectionInstructions = kInspectionInstructionRows;

}  // namespace qv
