// TypeCode: mappings to and from Variant types, storage sizes, fixed-length string
// sizes and the compatibility rule of the type checker.
#include <gtest/gtest.h>

#include "values/type_code.h"
#include "values_test_support.h"
#include "scoped_hook.h"

namespace qv::testing {
namespace {

using TypeCodeTest = ValueTest;

TEST_F(TypeCodeTest, VariantTypesMapBothWays) {
    // Code 0 stands for VT_EMPTY and also for VT_I8, which has no code of its own. A VARTYPE does
    // not tell how many dimensions an array has, so the array case expects the dimension value 7,
    // the one the compatibility rules below treat as any number.
    struct Case {
        VARTYPE vt;
        TypeCode code;
    } const cases[] = {
        {VT_EMPTY, 0},                    {VT_NULL, type_code::Null},
        {VT_I2, type_code::Integer},      {VT_I4, type_code::Long},
        {VT_R4, type_code::Single},       {VT_R8, type_code::Double},
        {VT_CY, type_code::Currency},     {VT_DATE, type_code::Date},
        {VT_BSTR, type_code::String},     {VT_DISPATCH, type_code::Object},
        {VT_ERROR, type_code::Error},     {VT_BOOL, type_code::Boolean},
        {VT_VARIANT, type_code::Variant}, {VT_UNKNOWN, type_code::Unknown},
        {VT_UI1, type_code::Byte},        {VT_I8, 0},
        {VT_ARRAY | VT_I2, WithDimensions(type_code::Integer, 7)},
    };
    for (const Case &c : cases) EXPECT_EQ(TypeCodeFromVarType(c.vt), c.code) << "vt " << c.vt;

    // The way back loses detail: a fixed-length string becomes a plain VT_BSTR, a class a plain
    // VT_DISPATCH, and an array drops its dimension count. Error and Unknown have a code for their
    // VARTYPE but no way back; they give VT_EMPTY and error 10080, as does a user type.
    struct Back {
        TypeCode code;
        VARTYPE vt;
        int error;
    } const back[] = {
        {type_code::Integer, VT_I2, 0},          {type_code::Variant, VT_VARIANT, 0},
        {FixedStringCode(10), VT_BSTR, 0},       {ObjectClassCode(4), VT_DISPATCH, 0},
        {WithDimensions(type_code::Double, 2), VT_ARRAY | VT_R8, 0},
        {type_code::Null, VT_NULL, 0},           {type_code::Error, VT_EMPTY, 10080},
        {type_code::Unknown, VT_EMPTY, 10080},   {type_code::AnyNumeric, VT_EMPTY, 10080},
        {UserTypeCode(2), VT_EMPTY, 10080},
    };
    for (const Back &b : back) {
        EXPECT_EQ(VarTypeFromTypeCode(b.code), b.vt) << "code " << b.code;
        // Checked for the good cases too, so that an error raised beside a right result is
        // noticed.
        EXPECT_EQ(TakeError(), b.error) << "code " << b.code;
    }
}

TEST_F(TypeCodeTest, StorageSizesAndFixedStrings) {
    // A fixed-length string takes two bytes a character, so 10 characters need 20 bytes. A
    // variable-length String and an object take 4, the size of a pointer in a 32-bit program.
    struct Case {
        TypeCode code;
        long size;
    } const cases[] = {
        {type_code::Byte, 1},     {type_code::Boolean, 2}, {type_code::Integer, 2},
        {type_code::Long, 4},     {type_code::Single, 4},  {type_code::String, 4},
        {type_code::Double, 8},   {type_code::Currency, 8}, {type_code::Date, 8},
        {type_code::Variant, 16}, {ObjectClassCode(2), 4}, {WithDimensions(type_code::Byte, 1), 8},
        {FixedStringCode(10), 20}, {FixedStringCode(500), 1000}, {FixedStringCode(1024), 2048},
        {FixedStringCode(23 * 1024 / 2), 23 * 1024},
    };
    for (const Case &c : cases) EXPECT_EQ(StorageSize(c.code), c.size) << "code " << c.code;
    // Five characters are coded by their 10 bytes, but 1024 characters, which take 2048 bytes,
    // give 1002. The length of a long string therefore cannot be had by subtracting the base;
    // FixedStringLength has to do the decoding.
    EXPECT_EQ(FixedStringCode(5), 0x1800 + 10);
    EXPECT_EQ(FixedStringCode(1024), 0x1800 + 1002);
    EXPECT_EQ(FixedStringLength(FixedStringCode(1024)), 1024);
}

TEST_F(TypeCodeTest, CompatibilityRules) {
    // No default member is known for these classes here, which the last case of the table relies
    // on.
    const TypeCode classA = ObjectClassCode(1), classB = ObjectClassCode(2);
    const TypeCode anyBytes = WithDimensions(type_code::Byte, 7);
    const TypeCode oneBytes = WithDimensions(type_code::Byte, 1);
    const TypeCode twoInts = WithDimensions(type_code::Integer, 2);
    const TypeCode anyInts = WithDimensions(type_code::Integer, 7);
    const TypeCode user = UserTypeCode(1);
    // The order of the pair matters: a Byte array of one dimension goes into a String, but a
    // String goes only into a Byte array of any dimensions, not into one with a fixed count. The
    // digit in front of the rule text groups the cases and shows up when one fails.
    struct Case {
        TypeCode offered, required;
        bool compatible;
        const char *rule;
    } const cases[] = {
        {user, user, true, "1 equal"},
        {user, UserTypeCode(2), false, "2 user types"},
        {user, type_code::Variant, false, "2 user type to Variant"},
        {type_code::Integer, user, false, "2 to a user type"},
        {twoInts, type_code::Object, false, "3 array to object"},
        {classA, type_code::Object, true, "3 class to Object"},
        {type_code::Object, classA, true, "3 Object to class"},
        {classA, classB, false, "3 other class"},
        {type_code::Variant, classA, true, "3 Variant to class"},
        {type_code::Integer, classA, false, "3 number to class"},
        {twoInts, anyInts, true, "4 any dimensions"},
        {twoInts, WithDimensions(type_code::Integer, 3), false, "4 dimension count"},
        {WithDimensions(type_code::Long, 2), anyInts, false, "4 element type"},
        {type_code::Variant, anyInts, true, "4 Variant to array"},
        {type_code::String, anyBytes, true, "4 String to Byte array"},
        {type_code::String, oneBytes, false, "4 String to fixed Byte array"},
        {type_code::Integer, anyInts, false, "4 scalar to array"},
        {type_code::Null, type_code::Variant, true, "5 Null to Variant"},
        {twoInts, type_code::Variant, true, "5 array to Variant"},
        {0, type_code::Variant, false, "5 no value"},
        {oneBytes, type_code::String, true, "7 Byte array to String"},
        {anyBytes, type_code::String, false, "7 Byte array of any dimensions"},
        {twoInts, type_code::Integer, false, "7 array to scalar"},
        {type_code::Integer, type_code::Double, true, "8 numbers"},
        {type_code::Integer, type_code::String, false, "8 number to String"},
        {type_code::String, type_code::Integer, false, "8 String to number"},
        {FixedStringCode(4), type_code::String, true, "8 fixed-length to String"},
        {type_code::Variant, type_code::String, true, "8 Variant to String"},
        {type_code::Variant, type_code::Long, true, "8 Variant to number"},
        {type_code::Null, type_code::Integer, false, "8 Null to number"},
        {type_code::Error, type_code::String, false, "8 Error to String"},
        {classA, type_code::Integer, false, "6 class without default member"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsCompatible(c.offered, c.required), c.compatible) << "rule " << c.rule;
}

// Stands in for the class lookup: class 1 has a default member of type Long, and 0 tells that a
// class has none.
TypeCode DefaultMemberOf(TypeCode classCode) {
    return classCode == ObjectClassCode(1) ? type_code::Long : 0;
}

TEST_F(TypeCodeTest, KnownClassesUseTheirDefaultMember) {
    // With the hook set, class 1 is judged as the Long its default member returns: that fits an
    // Integer as numbers do, but not a String. Class 2 gets 0 and is refused.
    ScopedHook<TypeCode (*)(TypeCode)> hook(&EngineHooks::defaultMemberType, DefaultMemberOf);
    EXPECT_TRUE(IsCompatible(ObjectClassCode(1), type_code::Integer));
    EXPECT_FALSE(IsCompatible(ObjectClassCode(1), type_code::String));
    EXPECT_FALSE(IsCompatible(ObjectClassCode(2), type_code::Integer));
    // Without a lookup the same class counts as having no default member, so the first check of
    // this test now turns out the other way.
    hook.Set(nullptr);
    EXPECT_FALSE(IsCompatible(ObjectClassCode(1), type_code::Integer));
}

}  // namespace
}  // namespace qv::testing
