// Variant reads, ChangeType with its errors and the Date fallback, numbers from text and
// literals, NumericValue, the predicates, and independence from the thread's locale.
#include <gtest/gtest.h>

#include <math.h>

#include "values/text_forms.h"
#include "values/variant_conversion.h"
#include "values_test_support.h"

namespace qv::testing {
namespace {

using VariantConversionTest = ValueTest;

// Owns the Variant made from a V for the length of a test step.
struct Held {
    // Make's result belongs to this object, and the destructor clears it once, so the Variant must
    // not be used after the Held goes out of scope.
    explicit Held(const V &v) : value(Make(v)) {}
    ~Held() { VariantClear(&value); }
    VARIANT value;
};

// A failed read answers 0, so the error number is what tells it from a real zero. Empty reads as 0
// without an error, but an empty string is a type mismatch like "abc". 70000 lies above the
// Integer limit of 32767 and overflows, while -32768 is the lowest value that still fits.
TEST_F(VariantConversionTest, ReadsConvertOrRaise) {
    struct Case {
        V value;
        long expected;
        int error;
    } const cases[] = {
        {Str(L"12"), 12, 0},          {Str(L" 12 "), 12, 0},    {Str(L"abc"), 0, 10080},
        {kNull, 0, 10075},            {I4(70000), 0, 10062},    {R8(-32768), -32768, 0},
        {Bool(true), -1, 0},          {U1(200), 200, 0},        {kEmpty, 0, 0},
        {Str(L""), 0, 10080},
    };
    for (const Case &c : cases) {
        Held v(c.value);
        EXPECT_EQ(VariantToInteger(&v.value), c.expected) << Describe(c.value);
        // Taking the error also resets it, so one case's failure cannot show up in the next.
        EXPECT_EQ(TakeError(), c.error) << Describe(c.value);
    }
}

TEST_F(VariantConversionTest, BooleansReadAsMinusOneDirectlyAndByReference) {
    VARIANT_BOOL stored = 1;   // a nonstandard true still reads as -1
    VARIANT reference;
    // The reference only points at the local variable and owns nothing, so it is never cleared.
    reference.vt = VT_BYREF | VT_BOOL;
    reference.pboolVal = &stored;
    EXPECT_EQ(VariantToLong(&reference), -1);
    EXPECT_EQ(VariantToBoolean(&reference), VARIANT_TRUE);
    // True is -1, outside the 0 to 255 of a Byte, yet it reads as 255 and raises no overflow; the
    // last check of the test confirms that.
    EXPECT_EQ(VariantToByte(&reference), 255);
    // A chain of by-reference Variants is followed to its end.
    VARIANT outer;
    outer.vt = VT_BYREF | VT_VARIANT;
    outer.pvarVal = &reference;
    EXPECT_EQ(VariantToDouble(&outer), -1.0);
    EXPECT_EQ(TakeError(), 0);
}

// Both calls answer a null BSTR for Null; only the error separates them. With the second argument
// true Null passes quietly, and without it the read raises 10075.
TEST_F(VariantConversionTest, NullAsStringOnlyWhereAllowed) {
    Held null(kNull);
    EXPECT_EQ(VariantToString(&null.value, true), nullptr);
    EXPECT_EQ(TakeError(), 0);
    EXPECT_EQ(VariantToString(&null.value), nullptr);
    EXPECT_EQ(TakeError(), 10075);
}

// The same Integer fails in three ways: 10510 when read as an object, 10090 when read as an
// unknown, and 10080 when ChangeType is asked for VT_DISPATCH.
TEST_F(VariantConversionTest, ObjectAndUnknownReads) {
    Held number(I2(1));
    EXPECT_EQ(VariantToObject(&number.value), nullptr);
    EXPECT_EQ(TakeError(), 10510);
    EXPECT_EQ(VariantToUnknown(&number.value), nullptr);
    EXPECT_EQ(TakeError(), 10090);
    VARIANT result;
    VariantInit(&result);
    EXPECT_FALSE(ChangeType(&number.value, VT_DISPATCH, &result));
    EXPECT_EQ(TakeError(), 10080);
    // Even a failed conversion leaves the requested type in the result, not Empty.
    EXPECT_EQ(result.vt, VT_DISPATCH);
}

// The valid days run from -657434 (1 January 100) to 2958465 (31 December 9999). 2958465.5 is noon
// of the last day and passes; 2958466 overflows. Text that is no date is tried as a number, so
// "36527.5" converts, and "3000000" fails with the overflow of the range check, not with a type
// mismatch. "1/2/2000" is read month first: 2 January 2000, day 36527.
TEST_F(VariantConversionTest, DatesFallBackToNumbersAndKeepTheirRange) {
    struct Case {
        V value;
        double expected;
        int error;
    } const cases[] = {
        {R8(2958465.5), 2958465.5, 0}, {R8(2958466), 0, 10062}, {R8(-657434), -657434, 0},
        {R8(-657435), 0, 10062},       {Str(L"36527.5"), 36527.5, 0}, {Str(L"3000000"), 0, 10062},
        {Str(L"1/2/2000"), 36527, 0},  {Str(L"no date"), 0, 10080},
    };
    for (const Case &c : cases) {
        Held v(c.value);
        VARIANT result;
        VariantInit(&result);
        bool ok = ChangeType(&v.value, VT_DATE, &result);
        EXPECT_EQ(ok, c.error == 0) << Describe(c.value);
        // The type is VT_DATE after a failure too, with the date at 0.
        EXPECT_EQ(result.vt, VT_DATE) << Describe(c.value);
        EXPECT_EQ(result.date, c.expected) << Describe(c.value);
        EXPECT_EQ(TakeError(), c.error) << Describe(c.value);
    }
}

// Only plain digits become an Integer or a Long: 12 fits an Integer, 70000 needs a Long, and
// 99999999999 exceeds 2147483647 and becomes a Double. A decimal point, an exponent or a leading
// minus also gives a Double, even for "-5". Text that is no number answers false and leaves Empty.
TEST_F(VariantConversionTest, NumberFromStringPicksIntegerLongOrDouble) {
    struct Case {
        const wchar_t *text;
        bool number;
        V expected;
    } const cases[] = {
        {L"12", true, I2(12)},           {L"70000", true, I4(70000)},  {L"12.5", true, R8(12.5)},
        {L"1e3", true, R8(1000)},        {L"-5", true, R8(-5)},         {L"", false, kEmpty},
        {L"abc", false, kEmpty},         {L"12abc", false, kEmpty},
        {L"99999999999", true, R8(99999999999.0)},
    };
    for (const Case &c : cases) {
        VARIANT out;
        VariantInit(&out);
        BSTR text = SysAllocString(c.text);
        EXPECT_EQ(NumberFromString(text, &out), c.number) << Narrow(c.text);
        EXPECT_EQ(Describe(out), Describe(c.expected)) << Narrow(c.text);
        // The string still belongs to the caller after the call, so it is freed here.
        SysFreeString(text);
        VariantClear(&out);
    }
    // A refused text is reported through the return value alone; no case may raise an error.
    EXPECT_EQ(TakeError(), 0);
}

// VT_EMPTY lets the literal choose its own type, as 123 gives an Integer and 70000 a Long. Any
// other type is a demand: 99999 as VT_I2 overflows, and the trailing letter of "1x" is a type
// mismatch.
TEST_F(VariantConversionTest, NumberFromLiteralUsesUsEnglishRules) {
    struct Case {
        const wchar_t *text;
        VARTYPE type;
        V expected;
        int error;
    } const cases[] = {
        {L"123", VT_EMPTY, I2(123), 0},      {L"70000", VT_EMPTY, I4(70000), 0},
        {L"1.5", VT_EMPTY, R8(1.5), 0},      {L"1.5", VT_R4, R4(1.5), 0},
        {L"99999", VT_I2, I2(0), 10062},     {L"1x", VT_I4, I4(0), 10080},
        {L"1/2/2000", VT_DATE, Dt(36527), 0}, {L"2.5", VT_CY, Cy(2.5), 0},
    };
    for (const Case &c : cases) {
        VARIANT out;
        VariantInit(&out);
        NumberFromLiteral(c.text, lstrlenW(c.text), c.type, &out);
        EXPECT_EQ(TakeError(), c.error) << Narrow(c.text);
        // The values listed for failing cases are placeholders that are not compared.
        if (c.error == 0) EXPECT_EQ(Describe(out), Describe(c.expected)) << Narrow(c.text);
        VariantClear(&out);
    }
}

// Numeric text becomes the number it spells, while Boolean and Date values keep their own type.
// Empty counts as Integer 0. Null, other text and error values answer false, and the output is
// then Integer 0 as well, so callers must look at the result or the error.
TEST_F(VariantConversionTest, NumericValueOfVariants) {
    struct Case {
        V value;
        V expected;
        int error;
    } const cases[] = {
        {kEmpty, I2(0), 0},         {kNull, I2(0), 10075},       {Str(L"abc"), I2(0), 10080},
        {Str(L"70000"), I4(70000), 0}, {Str(L"12.5"), R8(12.5), 0}, {Bool(true), Bool(true), 0},
        {Dt(2), Dt(2), 0},          {Err(10), I2(0), 10080},
    };
    for (const Case &c : cases) {
        Held v(c.value);
        VARIANT out;
        VariantInit(&out);
        EXPECT_EQ(NumericValue(&v.value, &out), c.error == 0) << Describe(c.value);
        EXPECT_EQ(Describe(out), Describe(c.expected)) << Describe(c.value);
        EXPECT_EQ(TakeError(), c.error) << Describe(c.value);
        VariantClear(&out);
    }
}

// Empty is numeric but an empty string is not. A Date is not numeric, and text counts as a number
// or as a date, not both: "1e3" is only the former and "1/2/2000" only the latter.
TEST_F(VariantConversionTest, Predicates) {
    struct Case {
        V value;
        bool empty, null, numeric, date, error;
    } const cases[] = {
        {kEmpty, true, false, true, false, false},
        {kNull, false, true, false, false, false},
        {I2(1), false, false, true, false, false},
        {Dt(1), false, false, false, true, false},
        {Str(L"1e3"), false, false, true, false, false},
        {Str(L""), false, false, false, false, false},
        {Str(L"1/2/2000"), false, false, false, true, false},
        {Err(5), false, false, false, false, true},
        {Bool(false), false, false, true, false, false},
    };
    for (const Case &c : cases) {
        Held v(c.value);
        EXPECT_EQ(VariantIsEmpty(&v.value), c.empty) << Describe(c.value);
        EXPECT_EQ(VariantIsNull(&v.value), c.null) << Describe(c.value);
        EXPECT_EQ(VariantIsNumeric(&v.value), c.numeric) << Describe(c.value);
        EXPECT_EQ(VariantIsDate(&v.value), c.date) << Describe(c.value);
        EXPECT_EQ(VariantIsError(&v.value), c.error) << Describe(c.value);
        EXPECT_FALSE(VariantIsObject(&v.value));
        EXPECT_FALSE(VariantIsArray(&v.value));
    }
    // An omitted argument is an error Variant holding DISP_E_PARAMNOTFOUND. It is recognized
    // through a reference too, and any other error code is not missing.
    VARIANT missing;
    missing.vt = VT_ERROR;
    missing.scode = DISP_E_PARAMNOTFOUND;
    VARIANT reference;
    reference.vt = VT_BYREF | VT_VARIANT;
    reference.pvarVal = &missing;
    EXPECT_TRUE(VariantIsMissing(&reference));
    missing.scode = DISP_E_TYPEMISMATCH;
    EXPECT_FALSE(VariantIsMissing(&reference));
    // Asking must not raise an error, even for text that converts to nothing.
    EXPECT_EQ(TakeError(), 0);
}

TEST_F(VariantConversionTest, FloatingPointLimitsOfNumberConversions) {
    EXPECT_EQ(IntegerFromDouble(NAN), 0);
    EXPECT_EQ(TakeError(), 10060);
    // A half goes to the even neighbour, so -2.5 gives -2.
    EXPECT_EQ(LongFromDouble(-2.5), -2);
    // 255.49 rounds down into the Byte range, so it does not overflow.
    EXPECT_EQ(ByteFromDouble(255.49), 255);
    EXPECT_EQ(TakeError(), 0);
    // 1e-50 is below the smallest Single and gives 0 with error 10063, whereas 3.4e39 is above the
    // largest and gives 0 with the overflow 10062.
    EXPECT_EQ(SingleFromDouble(1e-50), 0.0f);
    EXPECT_EQ(TakeError(), 10063);
    EXPECT_EQ(SingleFromDouble(3.4e38 * 10), 0.0f);
    EXPECT_EQ(TakeError(), 10062);
}

// The conversions use US English rules whatever the thread's locale says.
TEST_F(VariantConversionTest, ConversionsIgnoreTheThreadLocale) {
    // German writes the decimal separator as a comma, so a conversion that followed the locale
    // would misread "1.5" and show 2.5 as "2,5".
    LCID saved = GetThreadLocale();
    ASSERT_TRUE(SetThreadLocale(MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), SORT_DEFAULT)));
    Held text(Str(L"1.5"));
    double read = VariantToDouble(&text.value);
    VARIANT number;
    VariantInit(&number);
    bool parsed = NumberFromString(text.value.bstrVal, &number);
    Held half(R8(2.5));
    BSTR shown = DisplayForm(&half.value);
    BSTR converted = VariantToString(&half.value);
    // The results are collected first and the locale is put back before they are checked, so the
    // checks and later tests run under the original one.
    SetThreadLocale(saved);
    EXPECT_EQ(read, 1.5);
    EXPECT_TRUE(parsed);
    EXPECT_EQ(Describe(number), "R8 1.5");
    // The display form marks a Double with a trailing #; the plain string conversion does not.
    EXPECT_EQ(Owned(shown), L"2.5#");
    EXPECT_EQ(Owned(converted), L"2.5");
    EXPECT_EQ(TakeError(), 0);
}

TEST_F(VariantConversionTest, StoresIntoByReferenceVariantsConvert) {
    short target = 1;
    VARIANT reference;
    reference.vt = VT_BYREF | VT_I2;
    reference.piVal = &target;
    Held text(Str(L"300"));
    // The text is converted to the type of the target, and the number lands in the variable
    // itself.
    StoreIntoVariant(&reference, &text.value);
    EXPECT_EQ(target, 300);
    Held tooBig(I4(70000));
    StoreIntoVariant(&reference, &tooBig.value);
    EXPECT_EQ(TakeError(), 10062);
    // The overflowing store left the earlier value in place.
    EXPECT_EQ(target, 300);

    BSTR slot = SysAllocString(L"old");
    reference.vt = VT_BYREF | VT_BSTR;
    reference.pbstrVal = &slot;
    StoreIntoVariant(&reference, &text.value);
    EXPECT_EQ(Text(slot), L"300");
    // The slot owns the string that was stored, so the test frees that one.
    SysFreeString(slot);

    // A reference without storage behind it is refused, never followed.
    VARIANT dangling;
    dangling.vt = VT_BYREF | VT_I4;
    dangling.plVal = nullptr;
    EXPECT_EQ(VariantToLong(&dangling), 0);
    EXPECT_EQ(TakeError(), 10090);
    StoreIntoVariant(&dangling, &text.value);
    EXPECT_EQ(TakeError(), 10090);

    // Storing into a plain Variant takes the value, never a reference to it.
    VARIANT plain;
    VariantInit(&plain);
    VARIANT toTarget;
    toTarget.vt = VT_BYREF | VT_I2;
    toTarget.piVal = &target;
    StoreIntoVariant(&plain, &toTarget);
    // The value is the 300 stored through the first reference above, copied out with the type I2.
    EXPECT_EQ(Describe(plain), "I2 300");
    EXPECT_EQ(TakeError(), 0);
}

}  // namespace
}  // namespace qv::testing
