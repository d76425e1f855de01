// ScalarValue and the number classes: the conversions between the number types as
// single calls, Currency through the Variant conversion, and the Variant-based reads.
#include <new>

#include "core/raise.h"
#include "core/call_out.h"
#include "values/temporaries.h"
#include "values/value_classes.h"

namespace qv {

namespace {

// Date belongs here because its storage is a double: as a source it narrows through FromDouble,
// and its zero test goes through BooleanFromDouble.
template <class T> constexpr bool kIsFloat =
    std::is_same_v<T, SingleType> || std::is_same_v<T, DoubleType> || std::is_same_v<T, DateType>;
template <class T> constexpr bool kIsCurrency = std::is_same_v<T, CurrencyType>;
template <class T> constexpr bool kIsBoolean = std::is_same_v<T, BooleanType>;

// Currency conversions go through the platform's Variant conversion.
template <class To, class From>
bool ThroughVariant(typename From::Storage v, typename To::Storage *out) {
    VARIANT source, result;
    InitVariant(&source);
    InitVariant(&result);
    source.vt = From::kVarType;
    From::Of(source) = v;
    if (!ChangeType(&source, To::kVarType, &result)) return false;
    *out = To::Of(result);
    return true;
}

// Takes Byte, Integer and Long sources, and Booleans already turned into -1 or 0. Byte, Integer
// and Date targets can refuse the value; Single and Double take a plain cast, so a Long beyond 24
// significant bits may be rounded in a Single: 16777217 becomes 16777216.
template <class To>
bool FromLong(long x, typename To::Storage *out) {
    if constexpr (std::is_same_v<To, ByteType>) return ByteFromLong(x, out);
    else if constexpr (std::is_same_v<To, IntegerType>) return IntegerFromLong(x, out);
    else if constexpr (std::is_same_v<To, LongType>) return *out = x, true;
    else if constexpr (std::is_same_v<To, DateType>) return CheckDateRange(x) && (*out = x, true);
    else return *out = static_cast<typename To::Storage>(x), true;
}

// Single, Double and Date sources arrive here; a Single widens to double exactly, so one set of
// narrowing helpers serves all three. For a Date target the assignment sits behind the range
// check, so a refused value is not written.
template <class To>
bool FromDouble(double d, typename To::Storage *out) {
    if constexpr (std::is_same_v<To, ByteType>) return ByteFromDouble(d, out);
    else if constexpr (std::is_same_v<To, IntegerType>) return IntegerFromDouble(d, out);
    else if constexpr (std::is_same_v<To, LongType>) return LongFromDouble(d, out);
    else if constexpr (std::is_same_v<To, SingleType>) return SingleFromDouble(d, out);
    else if constexpr (std::is_same_v<To, DateType>) return CheckDateRange(d) && (*out = d, true);
    else return *out = d, true;
}

// One number type to another: widening directly, narrowing rounded half up and range
// tested, Booleans as -1 or 0 (255 as a Byte), zero tests ignoring the sign of -0.
template <class To, class From>
bool Convert(typename From::Storage v, typename To::Storage *out) {
    // The order of these tests matters. Equal types come first, so Currency to Currency is a plain
    // copy instead of a trip through a Variant. Currency comes before Boolean, so a conversion
    // between those two also takes the Variant route.
    if constexpr (std::is_same_v<To, From>) {
        return *out = v, true;
    } else if constexpr (kIsCurrency<To> || kIsCurrency<From>) {
        return ThroughVariant<To, From>(v, out);
    } else if constexpr (kIsBoolean<To>) {
        if constexpr (kIsFloat<From>) return *out = BooleanFromDouble(v), true;
        else return *out = BooleanFromLong(v), true;
    } else if constexpr (kIsBoolean<From>) {
        // True as a Long is -1, which lies outside Byte's 0 to 255 and would fail the range test,
        // so Byte gets 255 directly: the same low eight bits.
        if constexpr (std::is_same_v<To, ByteType>) return *out = v ? 255 : 0, true;
        else return FromLong<To>(v ? -1 : 0, out);
    } else if constexpr (kIsFloat<From>) {
        if constexpr (std::is_same_v<From, SingleType> && std::is_same_v<To, SingleType>) return *out = v, true;
        else return FromDouble<To>(v, out);
    } else {
        return FromLong<To>(v, out);
    }
}

// Convert's answer is dropped on purpose: result starts at zero and a failed conversion leaves it
// there, so callers of the typed reads get zero along with the failure.
template <class To, class From>
typename To::Storage Read(typename From::Storage v) {
    typename To::Storage result{};
    Convert<To, From>(v, &result);
    return result;
}

// The typed store of a number's own type on another value.
template <class T>
void StoreNumber(Value *target, typename T::Storage v) {
    // Selects the store by the source's type, so the target does the converting and applies its
    // own range rules. Date is the remaining case.
    if constexpr (std::is_same_v<T, BooleanType>) target->StoreBoolean(v);
    else if constexpr (std::is_same_v<T, ByteType>) target->StoreByte(v);
    else if constexpr (std::is_same_v<T, IntegerType>) target->StoreInteger(v);
    else if constexpr (std::is_same_v<T, LongType>) target->StoreLong(v);
    else if constexpr (std::is_same_v<T, SingleType>) target->StoreSingle(v);
    else if constexpr (std::is_same_v<T, DoubleType>) target->StoreDouble(v);
    else if constexpr (std::is_same_v<T, CurrencyType>) target->StoreCurrency(v);
    else target->StoreDate(v);
}

}  // namespace

// ---- ScalarValue: the operations that go through a Variant. ----

BSTR ScalarValue::GetString(bool convert) {
    if (!convert) return RaiseError(ErrorCode::TypeMismatch), nullptr;
    VARIANT v;
    InitVariant(&v);
    GetVariant(&v);
    BSTR text = VariantToString(&v);
    ClearOut(&v);
    return text;
}

void ScalarValue::GetCurrency(CY *out) {
    VARIANT v, result;
    InitVariant(&v);
    InitVariant(&result);
    GetVariant(&v);
    ChangeType(&v, VT_CY, &result);
    *out = result.cyVal;
}

void ScalarValue::GetDate(DATE *out) {
    VARIANT v, result;
    InitVariant(&v);
    InitVariant(&result);
    GetVariant(&v);
    ChangeType(&v, VT_DATE, &result);
    *out = result.date;
}

// A DATE is a double underneath, so a plain scalar takes it as one. NumberValue has its own
// StoreDate, which keeps the source type.
void ScalarValue::StoreDate(DATE v) { StoreDouble(v); }
bool ScalarValue::IsNumeric() { return true; }

// ---- The number template. ----

template <class T, bool R> void NumberValue<T, R>::GetVariant(VARIANT *out) {
    ClearOut(out);
    out->vt = T::kVarType;
    T::Of(*out) = Slot();
}

template <class T, bool R> VARIANT_BOOL NumberValue<T, R>::GetBoolean() { return Read<BooleanType, T>(Slot()); }
// An Integer slot holding 300 does not fit a Byte, so the read gives 0 and the slot keeps 300.
template <class T, bool R> BYTE NumberValue<T, R>::GetByte() { return Read<ByteType, T>(Slot()); }
template <class T, bool R> void NumberValue<T, R>::GetCurrency(CY *out) { *out = Read<CurrencyType, T>(Slot()); }
template <class T, bool R> void NumberValue<T, R>::GetDate(DATE *out) { *out = Read<DateType, T>(Slot()); }
template <class T, bool R> double NumberValue<T, R>::GetDouble() { return Read<DoubleType, T>(Slot()); }
template <class T, bool R> short NumberValue<T, R>::GetInteger() { return Read<IntegerType, T>(Slot()); }
template <class T, bool R> long NumberValue<T, R>::GetLong() { return Read<LongType, T>(Slot()); }
template <class T, bool R> float NumberValue<T, R>::GetSingle() { return Read<SingleType, T>(Slot()); }

// Hands over the typed value without building a Variant here; the target's own store decides
// whether it fits.
template <class T, bool R> void NumberValue<T, R>::StoreInto(Value *target) {
    StoreNumber<T>(target, Slot());
}

template <class T, bool R> void NumberValue<T, R>::Discard() { DiscardFromArena(this); }

// The copy is the by-value class even when this object is a reference, so later writes to the
// original do not show in it. The result is null when no temporary could be allocated.
template <class T, bool R> Value *NumberValue<T, R>::Copy() {
    Storage v = Slot();
    void *memory = AllocateTemporary(sizeof(NumberValue<T, false>));
    return memory ? new (memory) NumberValue<T, false>(qv::StorageKind::Temporary, v) : nullptr;
}

template <class T, bool R> Value *NumberValue<T, R>::MakeRef() {
    // The reference keeps this address and not the value, so the storage has to outlive it.
    Storage *target = &Slot();
    void *memory = AllocateTemporary(sizeof(NumberValue<T, true>));
    if (!memory) return nullptr;
    Value *reference = new (memory) NumberValue<T, true>(target);
    // Copy passes its storage kind to the constructor; the reference constructor takes just the
    // address, so the arena mark is set separately.
    reference->SetInArena();
    return reference;
}

// Each store converts into a local first, so a failed conversion leaves the value as it was.
#define QV_NUMBER_STORE(method, SourceType, ArgType) \
    template <class T, bool R> void NumberValue<T, R>::method(ArgType v) { \
        Storage converted{}; \
        if (Convert<T, SourceType>(v, &converted)) Slot() = converted; \
    }
// For example, StoreLong(40000) on an Integer fails the range test and the slot keeps its previous
// number, while StoreLong(400) replaces it. A store of the slot's own type is a plain copy.
QV_NUMBER_STORE(StoreBoolean, BooleanType, VARIANT_BOOL)
QV_NUMBER_STORE(StoreByte, ByteType, BYTE)
QV_NUMBER_STORE(StoreCurrency, CurrencyType, CY)
QV_NUMBER_STORE(StoreDouble, DoubleType, double)
QV_NUMBER_STORE(StoreInteger, IntegerType, short)
QV_NUMBER_STORE(StoreLong, LongType, long)
QV_NUMBER_STORE(StoreSingle, SingleType, float)
#undef QV_NUMBER_STORE

// A Date stored into a number is stored as a Double; into a Date it stays a Date.
template <class T, bool R> void NumberValue<T, R>::StoreDate(DATE v) {
    // Naming DateType as the source lets a Date slot take the value as it stands, without a range
    // check. Other targets convert it as a double, and Currency converts it through a Variant.
    Storage converted{};
    if (Convert<T, DateType>(v, &converted)) Slot() = converted;
}

// Empty reads as the type's zero, so this store needs no conversion and cannot fail.
template <class T, bool R> void NumberValue<T, R>::StoreEmpty() { Slot() = Storage{}; }

template <class T, bool R> void NumberValue<T, R>::StoreVariant(const VARIANT *v) {
    VARIANT converted;
    InitVariant(&converted);
    if (VariantRead(v, T::kVarType, &converted)) Slot() = T::Of(converted);
}

#define X(name, storage, vt, member) \
    template class NumberValue<name##Type, false>; \
    template class NumberValue<name##Type, true>;
QV_NUMBER_TYPES(X)
#undef X

}  // namespace qv
