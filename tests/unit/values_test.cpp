// Value objects: typed reads and stores with their rounding and range errors, Assign
// modes, references, fixed-length strings, objects through their default property,
// user-defined types, making Variants from values, and the operator plumbing.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <memory>

#include "values/text_forms.h"
#include "values/user_type.h"
#include "values_test_support.h"
#include "scoped_hook.h"

namespace qv::testing {
namespace {

using ValuesTest = ValueTest;

TEST_F(ValuesTest, BooleanReadsAsMinusOneOr255) {
    // True is held as -1, and the signed reads return it as such. A Byte has no -1 and reads 255
    // instead, without an overflow error.
    Storage b(type_code::Boolean);
    b->StoreBoolean(VARIANT_TRUE);
    EXPECT_EQ(b->GetInteger(), -1);
    EXPECT_EQ(b->GetLong(), -1);
    EXPECT_EQ(b->GetByte(), 255);
    EXPECT_EQ(b->GetDouble(), -1.0);
    CY cy;
    b->GetCurrency(&cy);
    // A CY counts in ten-thousandths, so -1 is -10000.
    EXPECT_EQ(cy.int64, -10000);
    b->StoreBoolean(VARIANT_FALSE);
    EXPECT_EQ(b->GetByte(), 0);
    EXPECT_EQ(TakeError(), 0);
}

// Stores into the integer classes round half up and then test the range; a failed
// store leaves the old value.
TEST_F(ValuesTest, NarrowingStoresRoundHalfUpAndCheckRange) {
    // Half up means towards the larger number, also below zero: 2.5 gives 3 and -2.5 gives -2. The
    // range is tested after that, so -32768.5 becomes -32768 and fits, while -32768.6 becomes
    // -32769 and is refused. NAN has no place in the range and reports 10060 instead of the range
    // error 10062.
    struct Case {
        TypeCode type;
        double stored;
        long expected;   // the value afterwards (it started as 99)
        int error;
    } const cases[] = {
        {type_code::Integer, 2.5, 3, 0},        {type_code::Integer, -2.5, -2, 0},
        {type_code::Integer, 32767.4, 32767, 0}, {type_code::Integer, 32767.5, 99, 10062},
        {type_code::Integer, -32768.5, -32768, 0}, {type_code::Integer, -32768.6, 99, 10062},
        {type_code::Byte, 254.5, 255, 0},       {type_code::Byte, 256, 99, 10062},
        {type_code::Byte, -1, 99, 10062},       {type_code::Byte, -0.5, 0, 0},
        {type_code::Long, 2147483647.4, 2147483647, 0}, {type_code::Long, 2147483647.5, 99, 10062},
        {type_code::Integer, NAN, 99, 10060},
    };
    for (const Case &c : cases) {
        Storage v(c.type);
        // 99 fits all three types under test, so reading it back afterwards proves that a refused
        // store changed nothing.
        v->StoreLong(99);
        v->StoreDouble(c.stored);
        EXPECT_EQ(TakeError(), c.error) << "storing " << c.stored << " into type " << c.type;
        EXPECT_EQ(v->GetLong(), c.expected) << "storing " << c.stored << " into type " << c.type;
    }
}

TEST_F(ValuesTest, IntegerRangeOfLongAndByteStores) {
    // No rounding is involved here; the cases sit on both sides of the limits.
    struct Case {
        TypeCode type;
        long stored;
        int error;
    } const cases[] = {
        {type_code::Byte, 255, 0},      {type_code::Byte, 256, 10062},   {type_code::Byte, -1, 10062},
        {type_code::Integer, -32768, 0}, {type_code::Integer, 32768, 10062},
    };
    for (const Case &c : cases) {
        Storage v(c.type);
        v->StoreLong(c.stored);
        EXPECT_EQ(TakeError(), c.error) << c.stored << " into type " << c.type;
    }
}

TEST_F(ValuesTest, BooleanStoresTestZeroIgnoringTheSign) {
    // -0.0 has its sign bit set but still counts as zero, so the test cannot look at the raw bits.
    // 0.25 stores True, which shows that the value is not rounded to an integer first.
    struct Case {
        double stored;
        VARIANT_BOOL expected;
    } const cases[] = {{-0.0, VARIANT_FALSE}, {0.0, VARIANT_FALSE}, {0.25, VARIANT_TRUE}, {-3, VARIANT_TRUE}};
    for (const Case &c : cases) {
        Storage b(type_code::Boolean);
        b->StoreDouble(c.stored);
        EXPECT_EQ(b->GetBoolean(), c.expected) << c.stored;
        // The casts to float are exact for these values, so both stores must agree.
        b->StoreSingle(static_cast<float>(c.stored));
        EXPECT_EQ(b->GetBoolean(), c.expected) << c.stored;
    }
    Storage b(type_code::Boolean);
    b->StoreInteger(5);
    EXPECT_EQ(b->GetInteger(), -1);   // any non-zero value stores True
    Storage byte(type_code::Byte);
    // Storing the number -1 into a Byte is a range error, but True is taken as a Boolean and
    // becomes 255.
    byte->StoreBoolean(VARIANT_TRUE);
    EXPECT_EQ(byte->GetByte(), 255);
    EXPECT_EQ(TakeError(), 0);
}

TEST_F(ValuesTest, DoubleToSingleReportsOverflowAndUnderflow) {
    // 1e39 lies beyond the largest Single, about 3.4e38. 1e-50 is below the smallest one and would
    // turn into zero, which is reported as 10063. 0.1 merely loses digits, and that is no error.
    struct Case {
        double stored;
        int error;
    } const cases[] = {{1.5, 0}, {1e39, 10062}, {-1e39, 10062}, {1e-50, 10063}, {0.1, 0}};
    for (const Case &c : cases) {
        Storage s(type_code::Single);
        s->StoreDouble(c.stored);
        EXPECT_EQ(TakeError(), c.error) << c.stored;
    }
}

TEST_F(ValuesTest, DatesKeepTheirRangeAndNumbersStoreDatesAsDoubles) {
    Storage d(type_code::Date);
    // The last day of the year 9999 is 2958465, and the fraction is the time of day, so noon on
    // that day is still in range. The next whole number is not.
    d->StoreDouble(2958465.5);
    EXPECT_EQ(TakeError(), 0);
    d->StoreDouble(2958466);
    EXPECT_EQ(TakeError(), 10062);
    // The earliest date, 1 January 100, is -657434, one more than this.
    d->StoreLong(-657435);
    EXPECT_EQ(TakeError(), 10062);
    EXPECT_TRUE(d->IsDate());
    Storage i(type_code::Integer);
    // The date arrives as the double 2.5 and is rounded half up like other doubles; the Integer
    // does not remember that it was a date.
    i->StoreDate(2.5);
    EXPECT_EQ(i->GetInteger(), 3);
    EXPECT_FALSE(i->IsDate());
}

TEST_F(ValuesTest, CurrencyConvertsThroughTheVariantConversion) {
    Storage c(type_code::Currency);
    // 1.25 is exact in Currency, whose four decimals make it 12500 ten-thousandths.
    c->StoreDouble(1.25);
    CY cy;
    c->GetCurrency(&cy);
    EXPECT_EQ(cy.int64, 12500);
    EXPECT_EQ(c->GetBoolean(), VARIANT_TRUE);
    EXPECT_EQ(c->GetDouble(), 1.25);
    // Far beyond what 64 bits of ten-thousandths can hold.
    c->StoreDouble(1e300);
    EXPECT_EQ(TakeError(), 10062);
}

TEST_F(ValuesTest, StringsAreNeverNumbersExceptThroughVariants) {
    Storage s(type_code::String);
    // The tests hand StoreString a fresh BSTR and do not free it, so ownership goes over with the
    // call.
    s->StoreString(SysAllocString(L"12"));
    // A typed read that fails still returns a value, 0 here, so the pending error is what tells it
    // from a real zero.
    EXPECT_EQ(s->GetInteger(), 0);
    EXPECT_EQ(TakeError(), 10080);
    EXPECT_EQ(s->GetDouble(), 0.0);
    EXPECT_EQ(TakeError(), 10080);

    // The same text in a Variant is converted when it is read as a number.
    Storage v(type_code::Variant);
    v->StoreString(SysAllocString(L"12"));
    EXPECT_EQ(v->GetInteger(), 12);
    EXPECT_EQ(TakeError(), 0);

    // A number as text only when conversion is asked for; a String ignores the flag.
    Storage n(type_code::Integer);
    n->StoreInteger(5);
    // Without the flag a number is not turned into text: the read gives an empty string and a type
    // mismatch.
    EXPECT_EQ(Owned(n->GetString(false)), L"");
    EXPECT_EQ(TakeError(), 10080);
    EXPECT_EQ(Owned(n->GetString(true)), L"5");
    Storage b(type_code::Boolean);
    b->StoreBoolean(VARIANT_TRUE);
    // The plain conversion knows no Boolean words; only the display and Print forms do.
    EXPECT_EQ(Owned(b->GetString(true)), L"-1");
    Storage d(type_code::Double);
    d->StoreDouble(-2.5);
    EXPECT_EQ(Owned(d->GetString(true)), L"-2.5");
    EXPECT_EQ(Owned(s->GetString(false)), L"12");
    EXPECT_EQ(TakeError(), 0);
}

TEST_F(ValuesTest, NullIsRefusedWhereItCannotBeHeld) {
    // An Integer has no way to hold Null, so the store itself fails. A Variant keeps it, and the
    // error comes later, when it is read as a number.
    Storage i(type_code::Integer);
    i->StoreNull();
    EXPECT_EQ(TakeError(), 10075);
    Storage v(type_code::Variant);
    v->StoreNull();
    EXPECT_EQ(TakeError(), 0);
    EXPECT_TRUE(v->IsNull());
    EXPECT_EQ(v->GetInteger(), 0);
    EXPECT_EQ(TakeError(), 10075);
}

// Set needs an object on both sides: a number cannot go into an object variable, nor an object
// into a number variable.
TEST_F(ValuesTest, SetOfANumberIntoAnObjectVariableIsAMismatch) {
    Storage object(type_code::Object);
    Value *five = PushInteger(5);
    object->Assign(five, AssignMode::Set);
    EXPECT_EQ(TakeError(), 10080);
    StackPop();
    Storage number(type_code::Integer);
    FakeObject fake;
    Value *held = PushObject(&fake);
    number->Assign(held, AssignMode::Set);
    EXPECT_EQ(TakeError(), 10080);
    StackPop();
    // Back to the one reference the fake starts with: the stack entry gave its own up, and the
    // refused Set kept none.
    EXPECT_EQ(fake.references, 1u);
}

TEST_F(ValuesTest, AReferenceWritesThroughToItsVariable) {
    Storage i(type_code::Integer);
    i->StoreInteger(1);
    // MakeRef leaves the reference on the stack, so it has to be popped like other entries. It
    // reports itself as Storage, because a store into it lands in the variable.
    Value *reference = i->MakeRef();
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->StorageKind(), qv::StorageKind::Storage);
    // The conversion follows the type of the variable: 7.5 is rounded half up to the Integer 8.
    reference->StoreDouble(7.5);
    EXPECT_EQ(i->GetInteger(), 8);
    EXPECT_EQ(reference->Address(), i->Address());
    StackPop();   // destroys only the reference
    EXPECT_EQ(i->GetInteger(), 8);

    // References to Variant and object storage are by-reference Variants to it.
    Storage object(type_code::Object);
    Value *toObject = object->MakeRef();
    ASSERT_NE(toObject, nullptr);
    // A reference to a reference leads to the same variable, not to the first reference.
    Value *again = toObject->MakeRef();
    ASSERT_NE(again, nullptr);
    FakeObject fake;
    again->StoreObject(&fake);
    EXPECT_EQ(object->GetObjectRef(), &fake);
    StackPop(2);
    // The fake is declared after the variable and so is destroyed first; the variable must let go
    // of it while it still exists.
    object->Clear();
    Storage variant(type_code::Variant);
    Value *toVariant = variant->MakeRef();
    // The referenced Variant takes on the type of what is stored, here VT_I4.
    toVariant->StoreLong(5);
    StackPop();
    EXPECT_EQ(variant->VarType(), VT_I4);

    // The factory makes the same kind of reference from an address and a type.
    short raw = 3;
    Value *made = PushReference(&raw, type_code::Integer);
    // The pushed Long lies above the reference, so the StackPop(2) that follows removes both. The
    // value is converted to the short behind the reference.
    made->Assign(PushLong(300), AssignMode::Let);
    StackPop(2);
    EXPECT_EQ(raw, 300);
    EXPECT_EQ(TakeError(), 0);
}

TEST_F(ValuesTest, VariantReferenceStoresConvertToTheReferencedStorage) {
    // An empty Variant has no fixed type, so a store through the reference gives it the type of
    // the value, VT_I2 for an Integer.
    VARIANT variable;
    VariantInit(&variable);
    Value *reference = PushReference(&variable, type_code::Variant);
    reference->StoreInteger(42);
    EXPECT_EQ(variable.vt, VT_I2);
    EXPECT_EQ(variable.iVal, 42);
    StackPop();

    // A by-reference Variant to a typed variable keeps that variable's type.
    long target = 0;
    Storage v(type_code::Variant);
    VARIANT *inside = v->VariantStorage();
    // Set up by hand: the Variant now refers to a long outside it, and stores must go there and
    // keep its type.
    inside->vt = VT_BYREF | VT_I4;
    inside->plVal = &target;
    // This path rounds differently from a store into an Integer variable, where 2.5 becomes 3.
    v->StoreDouble(2.5);
    EXPECT_EQ(target, 2);   // the Variant conversion rounds to even
    v->StoreString(SysAllocString(L"12"));
    EXPECT_EQ(target, 12);
    // A text that is no number cannot be converted, and the long keeps its last value.
    v->StoreString(SysAllocString(L"x"));
    EXPECT_EQ(TakeError(), 10080);
    EXPECT_EQ(target, 12);
    // Cuts the hand-made link before the Variant is destroyed, so that it no longer refers to the
    // local.
    inside->vt = VT_EMPTY;
    VariantClear(&variable);
}

TEST_F(ValuesTest, FixedLengthStringsKeepTheirLength) {
    // Five characters take 10 bytes. The string starts out as five null characters, not blanks;
    // blanks come in when a shorter text is stored, and a longer text is cut on the right.
    Storage f(FixedStringCode(5));
    EXPECT_EQ(f->KindFlags(), kKindFixedString);
    EXPECT_EQ(f->ByteSize(), 10);
    EXPECT_EQ(Owned(f->GetString(false)), std::wstring(5, L'\0'));
    f->StoreString(SysAllocString(L"ab"));
    EXPECT_EQ(Owned(f->GetString(false)), L"ab   ");
    f->StoreString(SysAllocString(L"abcdefg"));
    EXPECT_EQ(Owned(f->GetString(false)), L"abcde");
    // Goes back to null characters, the same state as a new variable.
    f->StoreEmpty();
    EXPECT_EQ(Owned(f->GetString(false)), std::wstring(5, L'\0'));
    // A Variant made from it is a copy, not a reference.
    f->StoreString(SysAllocString(L"xy"));
    VARIANT v;
    VariantInit(&v);
    // The copy carries the padding blanks along and belongs to the caller, who has to clear it.
    MakeVariant(f.get(), &v);
    EXPECT_EQ(v.vt, VT_BSTR);
    EXPECT_EQ(Text(v.bstrVal), L"xy   ");
    VariantClear(&v);
}

TEST_F(ValuesTest, LSetAndRSetAlignInTheCurrentLength) {
    // The length of the old text decides: with the five characters of hello, RSet puts two blanks
    // before abc and LSet two after it. A source that is too long loses its right end in both
    // modes, so RSet of abcdefg also gives abcde.
    struct Case {
        TypeCode type;
        AssignMode mode;
        const wchar_t *source;
        const wchar_t *expected;
    } const cases[] = {
        {type_code::String, AssignMode::RSet, L"abc", L"  abc"},
        {type_code::String, AssignMode::LSet, L"abc", L"abc  "},
        {type_code::String, AssignMode::LSet, L"abcdefg", L"abcde"},
        {type_code::String, AssignMode::RSet, L"abcdefg", L"abcde"},
        {type_code::Variant, AssignMode::RSet, L"ab", L"   ab"},
        {FixedStringCode(5), AssignMode::RSet, L"ab", L"   ab"},
    };
    for (const Case &c : cases) {
        Storage target(c.type);
        // Gives the String and the Variant their current length, which the fixed-length string has
        // already.
        target->StoreString(SysAllocString(L"hello"));
        Value *source = PushString(SysAllocString(c.source));
        target->Assign(source, c.mode);
        StackPop();
        EXPECT_EQ(Owned(target->GetString(false)), c.expected) << Narrow(c.source);
    }
    Storage number(type_code::Integer);
    // These modes align text, so a numeric target is refused even if the text could be read as a
    // number.
    number->Assign(PushString(SysAllocString(L"1")), AssignMode::LSet);
    StackPop();
    EXPECT_EQ(TakeError(), 10080);
}

TEST_F(ValuesTest, MidReplacesInPlaceWithoutChangingTheLength) {
    // Start counts from 1. The number of characters replaced is the smallest of the given length,
    // the length of the new text and what is left from start on: start 4 in abcd leaves room for
    // one, and start 5 for none, so the text stays as it is.
    struct Case {
        long start, length;
        const wchar_t *expected;
    } const cases[] = {{2, 3, L"aXYZ"}, {2, 1, L"aXcd"}, {4, 3, L"abcX"}, {5, 3, L"abcd"}};
    // The fixed length of 4 matches the text exactly, so that no padding blurs the comparison and
    // one table serves for three kinds of storage.
    for (TypeCode type : {type_code::String, FixedStringCode(4), type_code::Variant}) {
        for (const Case &c : cases) {
            Storage s(type);
            s->StoreString(SysAllocString(L"abcd"));
            s->StoreMid(SysAllocString(L"XYZ"), c.start, c.length);
            EXPECT_EQ(Owned(s->GetString(false)), c.expected) << "type " << type << " start " << c.start;
        }
    }
}

TEST_F(ValuesTest, AssignModesLetAndFileWithoutStreams) {
    Storage s(type_code::String);
    s->Assign(PushString(SysAllocString(L"t")), AssignMode::Let);
    StackPop();
    EXPECT_EQ(Owned(s->GetString(false)), L"t");
    // Let into a String takes only texts (a number needs Str or a Variant).
    s->Assign(PushInteger(1), AssignMode::Let);
    StackPop();
    EXPECT_EQ(TakeError(), 10080);
    Storage v(type_code::Variant);
    v->Assign(PushInteger(1), AssignMode::Let);
    StackPop();
    s->Assign(v.get(), AssignMode::Let);
    EXPECT_EQ(Owned(s->GetString(false)), L"1");
    // No file is open while no stream lookup answers.
    v->Assign(PushInteger(1), AssignMode::Put);
    StackPop();
    EXPECT_EQ(TakeError(), 10052);
}

TEST_F(ValuesTest, ObjectsReadAndStoreThroughTheirDefaultProperty) {
    FakeObject fake;
    // The fake object hands out this Variant as its default property and takes stores into it.
    fake.property.vt = VT_I4;
    fake.property.lVal = 41;
    Storage object(type_code::Object);
    object->StoreObject(&fake);
    // One reference is the fake's own and one belongs to the variable.
    EXPECT_EQ(fake.references, 2u);
    EXPECT_EQ(object->GetLong(), 41);
    EXPECT_EQ(object->GetDouble(), 41.0);
    // A number stored into an object variable goes to the object's default property. The property
    // becomes VT_I2, while the variable goes on holding the same object.
    object->StoreInteger(7);
    EXPECT_EQ(fake.puts, 1);
    EXPECT_EQ(fake.property.vt, VT_I2);
    EXPECT_EQ(object->GetObjectRef(), &fake);

    // Let of an object into a Variant stores the property's value, Set the object.
    Storage v(type_code::Variant);
    // Let asks the object for its property, which is an Integer by now.
    v->Assign(object.get(), AssignMode::Let);
    EXPECT_EQ(v->VarType(), VT_I2);
    v->Assign(object.get(), AssignMode::Set);
    EXPECT_EQ(v->VarType(), VT_DISPATCH);
    EXPECT_TRUE(v->IsObject());
    // The Variant holds a third reference beside the fake's own and the one in the object
    // variable.
    EXPECT_EQ(fake.references, 3u);

    // A default property that is an object again cannot stand for a value.
    fake.property.vt = VT_DISPATCH;
    fake.property.pdispVal = &fake;
    // A Variant owns a reference to the object in it, and VariantClear below gives it back. Since
    // pdispVal was set by hand, the count has to be raised by hand too.
    fake.AddRef();
    EXPECT_EQ(object->GetInteger(), 0);
    EXPECT_EQ(TakeError(), 10080);
    VariantClear(&fake.property);
    // A Variant holding an object stores the object; Nothing clears the reference.
    Storage other(type_code::Object);
    other->StoreVariant(v->VariantStorage());
    EXPECT_EQ(other->GetObjectRef(), &fake);
    VARIANT nothing;
    nothing.vt = VT_DISPATCH;
    nothing.pdispVal = nullptr;
    other->StoreVariant(&nothing);
    EXPECT_EQ(other->GetObjectRef(), nullptr);
    // The Variant and the object variable drop their references, and the stored Nothing has
    // already released the one in the other variable, so the count returns to 1.
    v->StoreEmpty();
    object->StoreEmpty();
    EXPECT_EQ(fake.references, 1u);
    // With no object there is no property to ask: the read gives 0 and error 10094.
    EXPECT_EQ(object->GetLong(), 0);
    EXPECT_EQ(TakeError(), 10094);
    // Taking an error clears it, so a second call finds none.
    EXPECT_EQ(TakeError(), 0);
}

// Answers the lookup of the interface a class demands. Class 5 demands one; for other classes it
// returns false, and the object is then taken as it is.
bool RequiresIid(TypeCode classCode, IID *iid) {
    if (classCode != ObjectClassCode(5)) return false;
    *iid = IID_IClassFactory;   // an interface FakeObject does not provide
    return true;
}

TEST_F(ValuesTest, TypedObjectVariablesAndObjectsWithoutDefault) {
    FakeObject fake;
    // Held by pointer so that the hook can be removed in the middle of the test, before the checks
    // that follow.
    auto hook = std::make_unique<ScopedHook<bool (*)(TypeCode, IID *)>>(&EngineHooks::classInterface,
                                                                     RequiresIid);
    Storage typed(ObjectClassCode(5)), plain(ObjectClassCode(6));
    // The object does not offer the interface demanded for class 5, so the store is refused and
    // the variable still holds Nothing.
    typed->StoreObject(&fake);
    EXPECT_EQ(TakeError(), 10080);
    EXPECT_EQ(typed->GetObjectRef(), nullptr);
    plain->StoreObject(&fake);
    EXPECT_EQ(plain->GetObjectRef(), &fake);
    hook.reset();

    // Without a default property neither reading nor storing a number can work, and both report
    // 10091. The variable keeps the object until Clear.
    fake.hasDefault = false;
    EXPECT_EQ(plain->GetLong(), 0);
    EXPECT_EQ(TakeError(), 10091);
    plain->StoreLong(1);
    EXPECT_EQ(TakeError(), 10091);
    plain->Clear();
    EXPECT_EQ(fake.references, 1u);
}

TEST_F(ValuesTest, MakeVariantCopiesValuesAndReferencesStorage) {
    Storage i(type_code::Integer);
    i->StoreInteger(5);
    VARIANT v;
    VariantInit(&v);
    MakeVariant(i.get(), &v);
    // A variable is handed on by reference, so the Variant points at its storage instead of
    // holding a copy.
    EXPECT_EQ(v.vt, VT_BYREF | VT_I2);
    EXPECT_EQ(v.piVal, i->Address());

    Value *temporary = PushInteger(6);
    // A temporary goes away with the pop below, so its value is copied and nothing refers to it
    // afterwards.
    MakeVariant(temporary, &v);
    EXPECT_EQ(v.vt, VT_I2);
    EXPECT_EQ(v.iVal, 6);
    StackPop();

    Storage empty(type_code::Variant);
    // An empty Variant has no data field worth pointing at, so the reference is to the Variant as
    // a whole.
    MakeVariant(empty.get(), &v);
    EXPECT_EQ(v.vt, VT_BYREF | VT_VARIANT);
    EXPECT_EQ(v.pvarVal, empty->VariantStorage());

    Storage text(type_code::Variant);
    text->StoreString(SysAllocString(L"ab"));
    MakeVariant(text.get(), &v);
    // With contents the reference goes to the string inside the Variant, as if the variable were a
    // String, and not to the Variant around it.
    EXPECT_EQ(v.vt, VT_BYREF | VT_BSTR);
    EXPECT_EQ(v.pbstrVal, &text->VariantStorage()->bstrVal);

    // Through a reference to the Variant the chain is followed to its last link.
    Value *reference = PushReference(text->VariantStorage(), type_code::Variant);
    MakeVariant(reference, &v);
    EXPECT_EQ(v.vt, VT_BYREF | VT_BSTR);
    EXPECT_EQ(v.pbstrVal, &text->VariantStorage()->bstrVal);
    StackPop();
    // Frees nothing, because clearing a by-reference Variant leaves the data it points to alone;
    // the string still belongs to its variable.
    VariantClear(&v);
}

TEST_F(ValuesTest, TypeOfAndKindFlags) {
    // TypeOf gives the declared type and VarType what is held now. The two part ways for a
    // Variant, which is declared as one but still empty, while a class variable answers
    // VT_DISPATCH although no object has been stored in it.
    struct Case {
        TypeCode type;
        TypeCode typeOf;
        int flags;
        VARTYPE vt;
    } const cases[] = {
        {type_code::Integer, type_code::Integer, 0, VT_I2},
        {type_code::Date, type_code::Date, 0, VT_DATE},
        {type_code::String, type_code::String, 0, VT_BSTR},
        {type_code::Variant, type_code::Variant, kKindVariantOrObject, VT_EMPTY},
        {ObjectClassCode(3), ObjectClassCode(3), kKindVariantOrObject, VT_DISPATCH},
        {FixedStringCode(3), FixedStringCode(3), kKindFixedString, VT_BSTR},
    };
    for (const Case &c : cases) {
        Storage v(c.type);
        EXPECT_EQ(v->TypeOf(), c.typeOf) << c.type;
        EXPECT_EQ(v->KindFlags(), c.flags) << c.type;
        EXPECT_EQ(v->VarType(), c.vt) << c.type;
    }
}

TEST_F(ValuesTest, DefaultValuesAndTheMissingArgument) {
    // Type 0 stands for an argument that was left out, which is not the same as an Empty value.
    Value *missing = PushDefault(0);
    EXPECT_TRUE(missing->IsMissing());
    EXPECT_FALSE(missing->IsEmpty());
    Value *zero = PushDefault(type_code::Currency);
    EXPECT_EQ(zero->VarType(), VT_CY);
    Value *text = PushDefault(type_code::String);
    EXPECT_EQ(text->VarType(), VT_BSTR);
    Value *nothing = PushDefault(type_code::Object);
    EXPECT_EQ(nothing->GetObjectRef(), nullptr);
    // Clears away the four defaults pushed so far, before the request that fails.
    StackPop(4);
    // A user type has no default value to push: the result is null, with a type mismatch.
    EXPECT_EQ(PushDefault(UserTypeCode(1)), nullptr);
    EXPECT_EQ(TakeError(), 10080);
}

TEST_F(ValuesTest, CopyPushesAnIndependentTemporary) {
    Storage s(type_code::String);
    s->StoreString(SysAllocString(L"ab"));
    // The copy is a temporary on the stack with its own string, so a change to it does not reach
    // the variable.
    Value *copy = s->Copy();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->StorageKind(), qv::StorageKind::Temporary);
    copy->StoreString(SysAllocString(L"changed"));
    EXPECT_EQ(Owned(s->GetString(false)), L"ab");
    StackPop();
}

// Not (a + b): the sum is a new temporary, and Not changes it in place.
TEST_F(ValuesTest, UnaryOperatorOnATemporaryWorksInPlace) {
    Storage a(type_code::Integer), b(type_code::Integer);
    a->StoreInteger(2);
    b->StoreInteger(3);
    Push(a.get());
    Push(b.get());
    // The operands were pushed left to right, so StackTop(2) is the left one. With a null target
    // both are popped and the sum is pushed, leaving the stack one above its starting depth.
    StackTop(2)->BinaryOp(OperatorKind::Add, nullptr, true);
    ASSERT_EQ(StackDepth(), depth + 1);
    Value *sum = StackTop(1);
    EXPECT_EQ(sum->StorageKind(), qv::StorageKind::Temporary);
    EXPECT_EQ(sum->GetInteger(), 5);
    // The operand is a temporary that nobody else sees, so the same entry is reused and turns from
    // 5 into -6.
    sum->UnaryOp(OperatorKind::Not, nullptr);
    EXPECT_EQ(StackDepth(), depth + 1);
    EXPECT_EQ(StackTop(1), sum);
    EXPECT_EQ(sum->GetInteger(), ~5);
    StackPop();

    // On a variable the operand is popped and a new temporary pushed.
    Push(a.get());
    // Changing a variable in place would alter the program's data, so the result -2 goes into a
    // new temporary and the variable stays 2.
    a->UnaryOp(OperatorKind::Negate, nullptr);
    EXPECT_EQ(StackDepth(), depth + 1);
    EXPECT_EQ(StackTop(1)->GetInteger(), -2);
    EXPECT_EQ(a->GetInteger(), 2);
    StackPop();

    // With a target the result is stored there directly.
    Storage target(type_code::Double);
    Push(a.get());
    Push(b.get());
    // The Integer product 6 is converted to the target's Double. Both operands are popped and no
    // result is pushed, which brings the stack back to its starting depth.
    a->BinaryOp(OperatorKind::Multiply, target.get(), true);
    EXPECT_EQ(StackDepth(), depth);
    EXPECT_EQ(target->GetDouble(), 6.0);
    EXPECT_EQ(TakeError(), 0);
}

TEST_F(ValuesTest, VariantsHoldingArraysAnswerTheArrayOperations) {
    // A bound is given as element count and lower bound, so this array runs from 1 to 3.
    SAFEARRAYBOUND bound = {3, 1};
    VARIANT array;
    array.vt = VT_ARRAY | VT_I2;
    array.parray = SafeArrayCreate(VT_I2, 1, &bound);
    Storage v(type_code::Variant);
    // The Variant takes a copy of the array, and so it still answers after the original is
    // cleared.
    v->StoreVariant(&array);
    VariantClear(&array);
    EXPECT_TRUE(v->IsArray());
    EXPECT_EQ(v->DimCount(), 1);
    // The dimension is counted from 0 here, so 0 is the first and only one.
    EXPECT_EQ(v->LBound(0), 1);
    EXPECT_EQ(v->UBound(0), 3);
    StringSink sink;
    v->Print(&sink);
    EXPECT_STREQ(sink.Text(), L"(1 To 3) As Integer");
    // A Variant assigned from it receives a copy of the array.
    Storage copy(type_code::Variant);
    copy->Assign(v.get(), AssignMode::Let);
    EXPECT_TRUE(copy->IsArray());
    EXPECT_NE(copy->VariantStorage()->parray, v->VariantStorage()->parray);
    Storage number(type_code::Integer);
    // A variable that is no array answers 0.
    EXPECT_EQ(number->UBound(0), 0);
    // The number takes the place of the array, so Erase then meets a Variant with no array in it.
    v->StoreInteger(1);
    v->Erase();
    EXPECT_EQ(TakeError(), 10080);
}

// A layout of Type T: n As Long, s As String, f As String * 2, k(1 To 2) As Integer.
struct Layouts {
    // The offsets follow from the sizes: the Long takes 4 bytes, the string pointer 4, the two
    // fixed characters 4 and the two Integers 4, which makes the 16 bytes given in the layout.
    UserTypeElement owning[4] = {
        {L"n", 0, type_code::Long, 0, {}, {}, nullptr},
        {L"s", 4, type_code::String, 0, {}, {}, nullptr},
        {L"f", 8, FixedStringCode(2), 0, {}, {}, nullptr},
        {L"k", 12, type_code::Integer, 1, {1}, {2}, nullptr},
    };
    // The Double follows the Long directly at offset 4 with no gap for alignment, so the size is
    // 12 and not 16.
    UserTypeElement plainElements[2] = {
        {L"a", 0, type_code::Long, 0, {}, {}, nullptr},
        {L"b", 4, type_code::Double, 0, {}, {}, nullptr},
    };
    // The layouts point to the element arrays of this same struct, so a copy of the struct would
    // still refer to the arrays of the first one.
    UserTypeLayout t = {L"T", UserTypeCode(1), 16, 4, owning};
    UserTypeLayout plain = {L"P", UserTypeCode(2), 12, 2, plainElements};
};

TEST_F(ValuesTest, UserTypesCopyElementByElementWhenTheyOwnContents) {
    Layouts layouts;
    // The variable-length string lives outside the 16 bytes, so copying the bytes alone would
    // leave two variables with one string. The plain layout has no such element.
    EXPECT_TRUE(layouts.t.HasOwnedContents());
    EXPECT_FALSE(layouts.plain.HasOwnedContents());
    // The layouts are declared first and so outlive the variables that point to them.
    Storage a(layouts.t.code, &layouts.t), b(layouts.t.code, &layouts.t);
    BYTE *data = static_cast<BYTE *>(a->Address());
    *reinterpret_cast<long *>(data) = 12;
    *reinterpret_cast<BSTR *>(data + 4) = SysAllocString(L"text");
    // Four bytes are the two characters; a fixed-length string has no terminator to copy.
    memcpy(data + 8, L"xy", 4);
    // The array starts at 1, so index 1 in memory is its second element k(2).
    reinterpret_cast<short *>(data + 12)[1] = 9;

    b->Assign(a.get(), AssignMode::Let);
    BYTE *copy = static_cast<BYTE *>(b->Address());
    EXPECT_EQ(*reinterpret_cast<long *>(copy), 12);
    BSTR copied = *reinterpret_cast<BSTR *>(copy + 4);
    EXPECT_NE(copied, *reinterpret_cast<BSTR *>(data + 4));   // duplicated, not shared
    EXPECT_EQ(Text(copied), L"text");
    EXPECT_EQ(memcmp(copy + 8, L"xy", 4), 0);
    EXPECT_EQ(reinterpret_cast<short *>(copy + 12)[1], 9);

    Storage other(layouts.plain.code, &layouts.plain);
    // A different user type cannot be assigned with Let. The next two stores fail although the
    // types are the same, because RSet and Set do not apply to user types.
    other->Assign(a.get(), AssignMode::Let);
    EXPECT_EQ(TakeError(), 10080);
    b->Assign(a.get(), AssignMode::RSet);
    EXPECT_EQ(TakeError(), 10080);
    b->Assign(a.get(), AssignMode::Set);
    EXPECT_EQ(TakeError(), 10080);
    // No VARTYPE describes a user type, so the answer is VT_EMPTY together with an error.
    EXPECT_EQ(a->VarType(), VT_EMPTY);
    EXPECT_EQ(TakeError(), 10080);
    EXPECT_EQ(a->KindFlags(), kKindUserType);
    EXPECT_EQ(a->TypeOf(), layouts.t.code);
}

TEST_F(ValuesTest, UserTypesWithoutOwnedContentsAndLSet) {
    Layouts layouts;
    Storage a(layouts.plain.code, &layouts.plain), b(layouts.plain.code, &layouts.plain);
    BYTE *data = static_cast<BYTE *>(a->Address());
    *reinterpret_cast<long *>(data) = 5;
    *reinterpret_cast<double *>(data + 4) = 2.5;
    // Nothing in this type is owned, so the result must be equal byte for byte over its 12 bytes.
    b->Assign(a.get(), AssignMode::Let);
    EXPECT_EQ(memcmp(a->Address(), b->Address(), 12), 0);

    // LSet copies as many bytes as the smaller of the two sizes.
    UserTypeElement small[1] = {{L"a", 0, type_code::Long, 0, {}, {}, nullptr}};
    UserTypeLayout smallLayout = {L"S", UserTypeCode(3), 4, 1, small};
    Storage s(smallLayout.code, &smallLayout);
    // Let would refuse the other type, but LSet copies memory: 4 bytes of the 12, which is just
    // the Long at the start.
    s->Assign(a.get(), AssignMode::LSet);
    EXPECT_EQ(*static_cast<long *>(s->Address()), 5);
    EXPECT_EQ(TakeError(), 0);
}

TEST_F(ValuesTest, UserTypeDisplayFormAndReference) {
    Layouts layouts;
    Storage a(layouts.plain.code, &layouts.plain);
    StringSink sink;
    a->Print(&sink);
    // The address differs from run to run, so the expected text is put together with the same
    // formatting function.
    StringSink address;
    AppendAddress(a->Address(), &address);
    EXPECT_EQ(std::wstring(sink.Text()), L"{P@" + std::wstring(address.Text()) + L"}");
    Value *reference = a->MakeRef();
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->Address(), a->Address());
    EXPECT_EQ(reference->UserType(), &layouts.plain);
    // A user type cannot be copied to the stack as a temporary. Nothing was pushed, and the pop
    // below removes the reference.
    EXPECT_EQ(a->Copy(), nullptr);
    StackPop();
}

}  // namespace
}  // namespace qv::testing
