// Arrays on the platform's safe arrays: shapes of one to six dimensions, bounds rules
// and their errors, ReDim with and without Preserve, Erase, whole-array assignment,
// Byte array conversions and allocation failure.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <vector>

#include "values/arena.h"
#include "core/condition_flags.h"
#include "core/current.h"
#include "values/value_stack.h"
#include "values/array_file.h"
#include "values/array_store.h"
#include "values/array_text.h"
#include "values/array_value.h"
#include "values/temporaries.h"
#include "values/text_forms.h"
#include "values/user_type.h"
#include "values/value_classes.h"
#include "values/value_streams.h"
#include "scoped_hook.h"

namespace {

using qv::DimensionRange;
using qv::BoundsRule;
using qv::ErrorCode;

// Turns the engine's error code into a plain int, so that a mismatch prints as a number beside the
// literal it is compared with. ErrorCode::None is the 0 of the tables.
int Number(ErrorCode code) { return static_cast<int>(code); }

// Owns the slot a variable would hold.
struct Slot {
    // Null stands for a dynamic array without elements; tests pass the address, because creating,
    // redimensioning, assigning and erasing may replace the pointer.
    SAFEARRAY *array = nullptr;
    // Runs also when an ASSERT leaves the test early. The platform refuses to destroy a locked
    // safe array, so a test that locks one has to unlock it before its Slot goes out of scope.
    ~Slot() { qv::DestroyArray(&array); }
};

qv::ElementLayout Layout(VARTYPE varType) { return qv::AutomationLayout(varType); }

// Hands back a reference straight into the array's data, so it serves for both reading and
// writing. It takes no lock and is good only until the array is redimensioned, erased or
// destroyed. The indexes come in declaration order, first dimension first.
short &IntegerAt(SAFEARRAY *array, std::initializer_list<long> indexes) {
    void *address = nullptr;
    EXPECT_EQ(Number(qv::ElementAddress(array, static_cast<int>(indexes.size()), indexes.begin(), &address)), 0);
    // A failed lookup has already been recorded by the EXPECT; the dummy only gives the caller
    // something to read or write so the test goes on instead of following a null pointer.
    static short dummy;
    return address ? *static_cast<short *>(address) : dummy;
}

// Renders the bounds the way a Dim would spell them, for example "1 To 3, 0 To 9", so one string
// comparison covers the dimension count, the order and both bounds of each dimension. An array of
// no elements shows as "0 To -1".
std::wstring ShapeText(SAFEARRAY *array) {
    DimensionRange bounds[qv::kMaxArrayDimensions];
    int count = qv::ArrayShape(array, bounds);
    std::wstring text;
    for (int i = 0; i < count; ++i) {
        if (i) text += L", ";
        text += std::to_wstring(bounds[i].lower) + L" To " + std::to_wstring(bounds[i].upper);
    }
    return text;
}

// Every dimension count from one to six, with explicit and negative lower bounds: the
// bounds read back per dimension, and the first index varies fastest in storage.
struct ShapeCase {
    // Only the first count entries of bounds are meant; the remaining ones are zero-filled by the
    // initializer and must not be read as dimensions.
    int count;
    DimensionRange bounds[6];
};

// The sizes differ within a shape so that a swapped dimension shows up: -5 To -1, 2 To 4, 0 To 1
// is 5 * 3 * 2 = 30 cells. Some dimensions hold a single element (0 To 0, 1 To 1), which have no
// second index to step to.
constexpr ShapeCase kShapes[] = {
    {1, {{0, 10}}},
    {2, {{1, 3}, {0, 9}}},
    {3, {{-5, -1}, {2, 4}, {0, 1}}},
    {4, {{-1, 1}, {0, 0}, {7, 9}, {-3, 2}}},
    {5, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {-10, -9}}},
    {6, {{0, 1}, {-1, 0}, {5, 7}, {0, 2}, {1, 1}, {-2, 0}}},
};

TEST(ArrayShape, EachDimensionCountKeepsItsBoundsAndStorageOrder) {
    for (const ShapeCase &shape : kShapes) {
        SCOPED_TRACE("dimensions " + std::to_string(shape.count));
        Slot slot;
        ASSERT_EQ(Number(qv::CreateArray(Layout(VT_I2), shape.count, shape.bounds, BoundsRule::Declared,
                                         &slot.array)), 0);
        ASSERT_EQ(qv::DimensionCount(slot.array), shape.count);
        ULONG cells = 1;
        for (int d = 0; d < shape.count; ++d) {
            // ArrayBound counts dimensions from 0, unlike the platform's SafeArrayGetLBound, which
            // counts from 1; the flag picks the upper bound when true.
            long lower = 0, upper = 0;
            EXPECT_EQ(Number(qv::ArrayBound(slot.array, d, false, &lower)), 0);
            EXPECT_EQ(Number(qv::ArrayBound(slot.array, d, true, &upper)), 0);
            EXPECT_EQ(lower, shape.bounds[d].lower) << "dimension " << d;
            EXPECT_EQ(upper, shape.bounds[d].upper) << "dimension " << d;
            // Both bounds are inclusive, hence the + 1: -5 To -1 gives -1 + 5 + 1 = 5 cells.
            cells *= static_cast<ULONG>(upper - lower + 1);
        }
        EXPECT_EQ(qv::ElementCount(slot.array), cells);

        // Stepping index d by one moves by the product of the earlier dimensions' sizes.
        long first[6], next[6];
        // The cell with each index at its lower bound is the start of the data, and the distances
        // below are measured from it.
        for (int d = 0; d < shape.count; ++d) first[d] = shape.bounds[d].lower;
        void *base = nullptr;
        ASSERT_EQ(Number(qv::ElementAddress(slot.array, shape.count, first, &base)), 0);
        // Starts at the size of one VT_I2 element in bytes. For 1 To 3, 0 To 9 the first index
        // moves by 2 bytes; the stride then becomes 2 * 3 = 6, which is what one step of the
        // second index must move.
        long stride = 2;
        for (int d = 0; d < shape.count; ++d) {
            for (int k = 0; k < shape.count; ++k) next[k] = first[k];
            // A dimension of one element has no next index, and stepping it would be an
            // out-of-range error. Its size of 1 leaves the stride unchanged, so the later
            // dimensions are still checked correctly.
            if (shape.bounds[d].upper > shape.bounds[d].lower) {
                next[d] = first[d] + 1;
                void *moved = nullptr;
                ASSERT_EQ(Number(qv::ElementAddress(slot.array, shape.count, next, &moved)), 0);
                EXPECT_EQ(static_cast<char *>(moved) - static_cast<char *>(base), stride) << "dimension " << d;
            }
            stride *= shape.bounds[d].upper - shape.bounds[d].lower + 1;
        }
    }
}

// Element sizes per type, and the feature flags that make the platform release
// strings, objects and Variants with the array.
TEST(ArrayLayout, ElementSizesAndReleaseFlags) {
    // Strings and interface pointers count as 4 bytes, the pointer size of a 32-bit process, so
    // these expectations hold only in a 32-bit build. A feature of 0 means that no release flag is
    // asked for, and the flag comparison then passes whatever is set.
    struct {
        VARTYPE varType;
        ULONG size;
        USHORT feature;
    } const cases[] = {
        {VT_BOOL, 2, 0},    {VT_I2, 2, 0},        {VT_UI1, 1, 0},          {VT_R8, 8, 0},
        {VT_CY, 8, 0},      {VT_DATE, 8, 0},      {VT_VARIANT, 16, FADF_VARIANT},
        {VT_I4, 4, 0},      {VT_R4, 4, 0},        {VT_ERROR, 4, 0},        {VT_BSTR, 4, FADF_BSTR},
        {VT_DISPATCH, 4, FADF_DISPATCH},          {VT_UNKNOWN, 4, FADF_UNKNOWN},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Layout(c.varType).size, c.size) << c.varType;
        Slot slot;
        DimensionRange bounds = {0, 0};
        ASSERT_EQ(Number(qv::CreateArray(Layout(c.varType), 1, &bounds, BoundsRule::Declared, &slot.array)), 0)
            << c.varType;
        EXPECT_EQ(SafeArrayGetElemsize(slot.array), c.size) << c.varType;
        // Masked with the expected flag because the platform sets further feature bits of its own,
        // which are not part of this check.
        EXPECT_EQ(slot.array->fFeatures & c.feature, c.feature) << c.varType;
        EXPECT_EQ(qv::ElementVarType(slot.array), c.varType);
    }
    // A size of 0 is how the layout says that an element type is not supported; CreateArray then
    // answers 10080 and leaves the pointer null.
    EXPECT_EQ(Layout(VT_I8).size, 0u);  // no such arrays in the language
    SAFEARRAY *none = nullptr;
    DimensionRange bounds = {0, 0};
    EXPECT_EQ(Number(qv::CreateArray(Layout(VT_I8), 1, &bounds, BoundsRule::Declared, &none)), 10080);
    EXPECT_EQ(none, nullptr);
}

TEST(ArrayShape, IndexOutsideAnyDimensionIsOutOfRange) {
    for (const ShapeCase &shape : kShapes) {
        Slot slot;
        ASSERT_EQ(Number(qv::CreateArray(Layout(VT_R8), shape.count, shape.bounds, BoundsRule::Declared,
                                         &slot.array)), 0);
        for (int d = 0; d < shape.count; ++d) {
            // The two nearest illegal indexes, one below the lower bound and one above the upper:
            // for 1 To 3 these are 0 and 4.
            for (long outside : {shape.bounds[d].lower - 1, shape.bounds[d].upper + 1}) {
                long indexes[6];
                // The other indexes stay at their lower bounds, so dimension d alone can cause the
                // error. This catches a check that covers only the first or the last dimension.
                for (int k = 0; k < shape.count; ++k) indexes[k] = shape.bounds[k].lower;
                indexes[d] = outside;
                // Starts as a non-null marker, so the null expected afterwards proves that a
                // failing ElementAddress clears the result rather than leaving it untouched.
                void *address = reinterpret_cast<void *>(1);
                EXPECT_EQ(Number(qv::ElementAddress(slot.array, shape.count, indexes, &address)), 10023)
                    << "dimensions " << shape.count << ", dimension " << d << ", index " << outside;
                EXPECT_EQ(address, nullptr);
            }
        }
    }
}

// A wrong number of indexes is 10025, distinct from the 10023 of an index outside its bounds. An
// array without elements has no dimensions, so no index count fits it, not even 0.
TEST(ArrayShape, WrongIndexCountAndMissingArray) {
    Slot slot;
    DimensionRange bounds[] = {{1, 3}, {0, 9}};
    ASSERT_EQ(Number(qv::CreateArray(Layout(VT_I4), 2, bounds, BoundsRule::Declared, &slot.array)), 0);
    // Holds one entry more than the array has dimensions, so that the call with three indexes has
    // three values to read.
    long indexes[] = {1, 0, 0};
    void *address = nullptr;
    EXPECT_EQ(Number(qv::ElementAddress(slot.array, 1, indexes, &address)), 10025);
    EXPECT_EQ(Number(qv::ElementAddress(slot.array, 3, indexes, &address)), 10025);
    // A dynamic array without elements has no dimensions at all.
    EXPECT_EQ(Number(qv::ElementAddress(nullptr, 1, indexes, &address)), 10025);
    EXPECT_EQ(Number(qv::ElementAddress(nullptr, 0, indexes, &address)), 10025);
    EXPECT_EQ(qv::DimensionCount(nullptr), 0);
}

TEST(ArrayShape, BoundOfMissingDimensionIsOutOfRangeAndMinusOne) {
    Slot slot;
    DimensionRange bounds = {-4, 4};
    ASSERT_EQ(Number(qv::CreateArray(Layout(VT_BSTR), 1, &bounds, BoundsRule::Declared, &slot.array)), 0);
    struct {
        SAFEARRAY *array;
        // Dimensions are counted from 0, so 1 is already one past the end of this one-dimensional
        // array. The null array has not even dimension 0.
        int dimension;
    } const cases[] = {{slot.array, 1}, {slot.array, -1}, {nullptr, 0}};
    for (const auto &c : cases) {
        for (bool upper : {false, true}) {
            // Reset to 0 before each call, so the -1 below has to come from the failing call
            // itself.
            long bound = 0;
            EXPECT_EQ(Number(qv::ArrayBound(c.array, c.dimension, upper, &bound)), 10023) << c.dimension;
            EXPECT_EQ(bound, -1);
        }
    }
}

// The errors of bad bounds depend on who asks: a declaration, a ReDim, or the internal
// form for an empty one-dimensional array.
struct BoundsCase {
    const char *name;
    // Decides which error the same bad bounds give: too large is 10507 for Declared but 10021 for
    // ReDim, and lower above upper is 10506 against 10024.
    BoundsRule rule;
    int count;
    // Room for seven, one more than an array may have, so that the refusal of a seventh dimension
    // can be tested.
    DimensionRange bounds[7];
    int expected;
};

// The sizes are chosen to break 32-bit arithmetic: 100000 * 100000 is 10^10 cells, and the full
// range from -2147483648 to 2147483647 is 2^32 cells, which wraps to 0. A check made on a wrapped
// product would let them through. EmptyAllowed takes exactly one form of empty array, a single
// dimension whose upper bound is one below its lower: 0 To -1 passes, 0 To -2 does not.
const BoundsCase kBoundsCases[] = {
    {"declared lower above upper", BoundsRule::Declared, 1, {{5, 1}}, 10506},
    {"declared seven dimensions", BoundsRule::Declared, 7, {{0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}}, 10505},
    {"declared too many elements", BoundsRule::Declared, 2, {{1, 100000}, {1, 100000}}, 10507},
    {"redim lower above upper", BoundsRule::ReDim, 2, {{0, 3}, {2, 1}}, 10024},
    {"redim empty is not allowed", BoundsRule::ReDim, 1, {{0, -1}}, 10024},
    {"redim too large", BoundsRule::ReDim, 2, {{1, 100000}, {1, 100000}}, 10021},
    {"redim full 32-bit range", BoundsRule::ReDim, 1, {{-2147483647 - 1, 2147483647}}, 10021},
    {"internal empty array", BoundsRule::EmptyAllowed, 1, {{0, -1}}, 0},
    {"internal empty needs one dimension", BoundsRule::EmptyAllowed, 2, {{0, -1}, {0, 1}}, 10024},
    {"internal two below", BoundsRule::EmptyAllowed, 1, {{0, -2}}, 10024},
    {"single element", BoundsRule::Declared, 1, {{-7, -7}}, 0},
};

TEST(ArrayBoundsRules, ErrorsPerRule) {
    for (const BoundsCase &c : kBoundsCases) {
        // Checked for elements of 8 bytes, the size of the VT_R8 elements with which the next test
        // creates arrays from this same table, so both tests can share the expected errors.
        EXPECT_EQ(Number(qv::CheckBounds(c.count, c.bounds, 8, c.rule)), c.expected) << c.name;
    }
}

TEST(ArrayBoundsRules, FailedCreationLeavesNoArray) {
    for (const BoundsCase &c : kBoundsCases) {
        // Starts as a bogus non-null pointer. A refused creation must overwrite it with null, or
        // the caller would later destroy an address that was never an array.
        SAFEARRAY *array = reinterpret_cast<SAFEARRAY *>(1);
        ErrorCode result = qv::CreateArray(Layout(VT_R8), c.count, c.bounds, c.rule, &array);
        EXPECT_EQ(Number(result), c.expected) << c.name;
        // The successful rows own a real array, which is destroyed here; DestroyArray also nulls
        // the pointer, so one check serves both outcomes.
        if (result == ErrorCode::None) qv::DestroyArray(&array);
        EXPECT_EQ(array, nullptr) << c.name;
    }
}

// Allocation that cannot succeed in a 32-bit process reports 10021 and leaves the
// variable without elements instead of crashing.
TEST(ArrayAllocation, HugeArrayFailsCleanly) {
    Slot slot;
    DimensionRange small = {0, 3};
    // Gives the variable an array first, so the null expected after the failure shows that a ReDim
    // without Preserve has given up the old elements even though no new ones could be made.
    ASSERT_EQ(Number(qv::RedimArray(&slot.array, Layout(VT_I2), 1, &small, false)), 0);
    DimensionRange huge = {0, 0x7FFFFFFE};  // just inside the byte limit, beyond any free block
    EXPECT_EQ(Number(qv::RedimArray(&slot.array, Layout(VT_UI1), 1, &huge, false)), 10021);
    EXPECT_EQ(slot.array, nullptr);
    DimensionRange wide[] = {{1, 65536}, {1, 65536}};  // the 32-bit cell count would wrap to 0
    EXPECT_EQ(Number(qv::RedimArray(&slot.array, Layout(VT_VARIANT), 2, wide, false)), 10021);
    EXPECT_EQ(slot.array, nullptr);
}

// Growing to 100 * 10000001 elements of 8 bytes needs about 8 * 10^9 bytes and must fail. Unlike a
// plain ReDim, a failed Preserve leaves the variable with its old array, bounds and contents.
TEST(ArrayAllocation, PreserveGrowthBeyondLimitKeepsTheArray) {
    Slot slot;
    DimensionRange bounds[] = {{0, 99}, {0, 1}};
    ASSERT_EQ(Number(qv::RedimArray(&slot.array, Layout(VT_R8), 2, bounds, false)), 0);
    // IntegerAt touches only the first two bytes of the eight-byte cell. That is enough for a
    // marker, since it is read back the same way.
    IntegerAt(slot.array, {5, 1}) = 77;
    bounds[1].upper = 10000000;
    EXPECT_EQ(Number(qv::RedimArray(&slot.array, Layout(VT_R8), 2, bounds, true)), 10021);
    EXPECT_EQ(ShapeText(slot.array), L"0 To 99, 0 To 1");
    EXPECT_EQ(IntegerAt(slot.array, {5, 1}), 77);
}

TEST(ArrayRedim, PreserveKeepsValuesWhileTheLastDimensionChanges) {
    Slot slot;
    DimensionRange bounds[] = {{1, 3}, {0, 2}};
    // With Preserve on a variable that has no array yet there is nothing to keep, and the call
    // simply creates one.
    ASSERT_EQ(Number(qv::RedimArray(&slot.array, Layout(VT_I2), 2, bounds, true)), 0);
    // Each cell encodes its own indexes, so a value that lands in the wrong place is recognised:
    // cell (3, 1) holds 31.
    for (long i = 1; i <= 3; ++i)
        for (long j = 0; j <= 2; ++j) IntegerAt(slot.array, {i, j}) = static_cast<short>(10 * i + j);

    // Only the last upper bound moves. The first index varies fastest in storage, so a larger last
    // dimension appends cells behind the existing ones and no kept element has to change its
    // place.
    bounds[1].upper = 5;
    ASSERT_EQ(Number(qv::RedimArray(&slot.array, Layout(VT_I2), 2, bounds, true)), 0);
    EXPECT_EQ(ShapeText(slot.array), L"1 To 3, 0 To 5");
    for (long i = 1; i <= 3; ++i) {
        for (long j = 0; j <= 5; ++j) {
            // Columns 0 to 2 keep their values, while the added columns 3 to 5 must read as zero
            // and not as leftover memory.
            EXPECT_EQ(IntegerAt(slot.array, {i, j}), j <= 2 ? 10 * i + j : 0) << i << "," << j;
        }
    }
    // Shrinking cuts cells off the end: 31 at (3, 1) survives, the columns 2 to 5 are gone.
    bounds[1].upper = 1;
    ASSERT_EQ(Number(qv::RedimArray(&slot.array, Layout(VT_I2), 2, bounds, true)), 0);
    EXPECT_EQ(ShapeText(slot.array), L"1 To 3, 0 To 1");
    EXPECT_EQ(IntegerAt(slot.array, {3, 1}), 31);
}

// Preserve allows a change of the last upper bound and nothing else. A moved lower bound of the
// last dimension answers 10023, the other rows 10024, and after each refusal both the shape and
// the marker value must be as before.
TEST(ArrayRedim, PreserveRejectsChangesOtherThanTheLastUpperBound) {
    struct {
        const char *name;
        int count;
        DimensionRange bounds[3];
        int expected;
    } const cases[] = {
        {"first dimension upper", 2, {{1, 4}, {0, 2}}, 10024},
        {"first dimension lower", 2, {{0, 3}, {0, 2}}, 10024},
        {"last dimension lower", 2, {{1, 3}, {1, 2}}, 10023},
        {"fewer dimensions", 1, {{1, 3}}, 10024},
        {"more dimensions", 3, {{1, 3}, {0, 2}, {0, 0}}, 10024},
        {"last upper below lower", 2, {{1, 3}, {0, -1}}, 10024},
    };
    for (const auto &c : cases) {
        // A fresh array for each row, so that a row which wrongly succeeds cannot spoil the rows
        // after it.
        Slot slot;
        DimensionRange bounds[] = {{1, 3}, {0, 2}};
        ASSERT_EQ(Number(qv::RedimArray(&slot.array, Layout(VT_I2), 2, bounds, false)), 0);
        IntegerAt(slot.array, {2, 1}) = 21;
        EXPECT_EQ(Number(qv::RedimArray(&slot.array, Layout(VT_I2), c.count, c.bounds, true)), c.expected)
            << c.name;
        EXPECT_EQ(ShapeText(slot.array), L"1 To 3, 0 To 2") << c.name;
        EXPECT_EQ(IntegerAt(slot.array, {2, 1}), 21) << c.name;
    }
}

// Without Preserve the number of dimensions may change as well, here from one to two, because the
// old array is dropped and not reshaped.
TEST(ArrayRedim, WithoutPreserveStartsAfresh) {
    Slot slot;
    DimensionRange bounds = {0, 4};
    ASSERT_EQ(Number(qv::RedimArray(&slot.array, Layout(VT_I2), 1, &bounds, false)), 0);
    IntegerAt(slot.array, {4}) = 9;
    DimensionRange other[] = {{-2, 2}, {1, 2}};
    ASSERT_EQ(Number(qv::RedimArray(&slot.array, Layout(VT_I2), 2, other, false)), 0);
    EXPECT_EQ(ShapeText(slot.array), L"-2 To 2, 1 To 2");
    EXPECT_EQ(IntegerAt(slot.array, {2, 2}), 0);
}

// String elements own their text, so growing must carry the pointers over without freeing them,
// new elements must start as null pointers, and shrinking must free what is cut off.
TEST(ArrayRedim, PreservedStringsSurviveAndNewOnesAreEmpty) {
    Slot slot;
    DimensionRange bounds = {1, 2};
    ASSERT_EQ(Number(qv::RedimArray(&slot.array, Layout(VT_BSTR), 1, &bounds, true)), 0);
    long one = 1, two = 2;
    BSTR text = SysAllocString(L"kept");
    // SafeArrayPutElement stores a copy of the string, so the same text can go into two elements
    // and is still freed here once.
    ASSERT_EQ(SafeArrayPutElement(slot.array, &one, text), S_OK);
    ASSERT_EQ(SafeArrayPutElement(slot.array, &two, text), S_OK);
    SysFreeString(text);
    bounds.upper = 400;
    ASSERT_EQ(Number(qv::RedimArray(&slot.array, Layout(VT_BSTR), 1, &bounds, true)), 0);
    void *address = nullptr;
    ASSERT_EQ(Number(qv::ElementAddress(slot.array, 1, &one, &address)), 0);
    EXPECT_STREQ(*static_cast<BSTR *>(address), L"kept");
    for (long i = 3; i <= 400; ++i) {
        ASSERT_EQ(Number(qv::ElementAddress(slot.array, 1, &i, &address)), 0);
        // A null BSTR is the empty string. Stray bytes in a new element would later be freed as if
        // they were a string.
        ASSERT_EQ(*static_cast<BSTR *>(address), nullptr) << i;
    }
    bounds.upper = 1;  // shrinking releases the dropped string
    ASSERT_EQ(Number(qv::RedimArray(&slot.array, Layout(VT_BSTR), 1, &bounds, true)), 0);
    EXPECT_EQ(qv::ElementCount(slot.array), 1u);
}

// The flag of EraseArray tells the two kinds apart: true resets the elements and keeps the array
// with its bounds, false destroys it and sets the variable to null.
TEST(ArrayErase, FixedKeepsShapeAndResetsElementsDynamicIsFreed) {
    DimensionRange bounds[] = {{1, 3}, {0, 9}};
    Slot fixed, dynamic;
    ASSERT_EQ(Number(qv::CreateArray(Layout(VT_I2), 2, bounds, BoundsRule::Declared, &fixed.array)), 0);
    ASSERT_EQ(Number(qv::RedimArray(&dynamic.array, Layout(VT_I2), 2, bounds, false)), 0);
    for (long i = 1; i <= 3; ++i) {
        for (long j = 0; j <= 9; ++j) {
            IntegerAt(fixed.array, {i, j}) = 5;
            IntegerAt(dynamic.array, {i, j}) = 5;
        }
    }
    ASSERT_EQ(Number(qv::EraseArray(&fixed.array, true)), 0);
    ASSERT_EQ(Number(qv::EraseArray(&dynamic.array, false)), 0);
    EXPECT_EQ(ShapeText(fixed.array), L"1 To 3, 0 To 9");
    for (long i = 1; i <= 3; ++i)
        for (long j = 0; j <= 9; ++j) EXPECT_EQ(IntegerAt(fixed.array, {i, j}), 0) << i << "," << j;
    EXPECT_EQ(dynamic.array, nullptr);
    EXPECT_EQ(Number(qv::EraseArray(&dynamic.array, false)), 0);  // erasing nothing is fine
}

// Resetting has to release what the elements own, and not just zero them: the string becomes a
// null pointer and the Variant becomes VT_EMPTY.
TEST(ArrayErase, FixedStringsAndVariantsBecomeEmpty) {
    DimensionRange bounds = {0, 1};
    Slot strings, variants;
    ASSERT_EQ(Number(qv::CreateArray(Layout(VT_BSTR), 1, &bounds, BoundsRule::Declared, &strings.array)), 0);
    ASSERT_EQ(Number(qv::CreateArray(Layout(VT_VARIANT), 1, &bounds, BoundsRule::Declared, &variants.array)), 0);
    long index = 1;
    BSTR text = SysAllocString(L"x");
    // Borrows text and is never cleared here. SafeArrayPutElement copies the Variant together with
    // its string, so the one SysFreeString below is the only release this function owes.
    VARIANT value;
    V_VT(&value) = VT_BSTR;
    V_BSTR(&value) = text;
    ASSERT_EQ(SafeArrayPutElement(strings.array, &index, text), S_OK);
    ASSERT_EQ(SafeArrayPutElement(variants.array, &index, &value), S_OK);
    SysFreeString(text);
    ASSERT_EQ(Number(qv::EraseArray(&strings.array, true)), 0);
    ASSERT_EQ(Number(qv::EraseArray(&variants.array, true)), 0);
    void *address = nullptr;
    ASSERT_EQ(Number(qv::ElementAddress(strings.array, 1, &index, &address)), 0);
    EXPECT_EQ(*static_cast<BSTR *>(address), nullptr);
    ASSERT_EQ(Number(qv::ElementAddress(variants.array, 1, &index, &address)), 0);
    EXPECT_EQ(V_VT(static_cast<VARIANT *>(address)), VT_EMPTY);
}

// An element reference keeps the array locked: while it lives, Erase and ReDim fail
// with 10021 and the array stays as it was.
TEST(ArrayErase, LockedArrayIsNotDestroyed) {
    Slot slot;
    DimensionRange bounds = {0, 2};
    ASSERT_EQ(Number(qv::RedimArray(&slot.array, Layout(VT_I4), 1, &bounds, false)), 0);
    // Takes by hand the lock that an element reference would hold, so the rule can be tested
    // without the value classes.
    ASSERT_EQ(SafeArrayLock(slot.array), S_OK);
    SAFEARRAY *before = slot.array;
    EXPECT_EQ(Number(qv::EraseArray(&slot.array, false)), 10021);
    // Erasing as a fixed array is refused too, although it would keep the memory: the holder of
    // the lock may be in the middle of using an element.
    EXPECT_EQ(Number(qv::EraseArray(&slot.array, true)), 10021);
    EXPECT_EQ(Number(qv::RedimArray(&slot.array, Layout(VT_I4), 1, &bounds, false)), 10021);
    // Tries a growing Preserve as well, since resizing may move the data and leave a reference
    // pointing at freed memory.
    bounds.upper = 5;
    EXPECT_EQ(Number(qv::RedimArray(&slot.array, Layout(VT_I4), 1, &bounds, true)), 10021);
    EXPECT_EQ(slot.array, before);
    EXPECT_EQ(ShapeText(slot.array), L"0 To 2");
    ASSERT_EQ(SafeArrayUnlock(slot.array), S_OK);
    // With the lock gone the same call succeeds, so the earlier refusals came from the lock alone.
    EXPECT_EQ(Number(qv::EraseArray(&slot.array, false)), 0);
}

// Assignment replaces the target's array together with its bounds, here one dimension by two.
// Afterwards the two variables share nothing: writing 1 into the source leaves the target's 42.
TEST(ArrayAssign, TargetGetsAnIndependentCopy) {
    Slot source, target;
    DimensionRange bounds[] = {{1, 2}, {-1, 0}};
    ASSERT_EQ(Number(qv::RedimArray(&source.array, Layout(VT_I2), 2, bounds, false)), 0);
    DimensionRange old = {0, 0};
    ASSERT_EQ(Number(qv::RedimArray(&target.array, Layout(VT_I2), 1, &old, false)), 0);
    IntegerAt(source.array, {2, 0}) = 42;
    ASSERT_EQ(Number(qv::AssignArray(&target.array, source.array)), 0);
    ASSERT_NE(target.array, source.array);
    EXPECT_EQ(ShapeText(target.array), L"1 To 2, -1 To 0");
    EXPECT_EQ(IntegerAt(target.array, {2, 0}), 42);
    IntegerAt(source.array, {2, 0}) = 1;
    EXPECT_EQ(IntegerAt(target.array, {2, 0}), 42);

    // Assigning an array to itself must be a no-op. Releasing the target before copying would
    // destroy the source at the same time, so the pointer has to stay the same.
    SAFEARRAY *same = target.array;
    EXPECT_EQ(Number(qv::AssignArray(&target.array, target.array)), 0);
    EXPECT_EQ(target.array, same);

    ASSERT_EQ(Number(qv::AssignArray(&target.array, nullptr)), 0);  // from an array without elements
    EXPECT_EQ(target.array, nullptr);
}

TEST(ArrayAssign, ReferenceElementsAreCopiedAsTheirValues) {
    short callerVariable = 12;
    // Refers to the local variable instead of holding a value. It is written into the cell as a
    // raw struct below, so the source element really is a reference when AssignArray meets it.
    VARIANT byReference;
    V_VT(&byReference) = VT_I2 | VT_BYREF;
    V_I2REF(&byReference) = &callerVariable;
    Slot source, target;
    DimensionRange bounds = {0, 0};
    ASSERT_EQ(Number(qv::RedimArray(&source.array, Layout(VT_VARIANT), 1, &bounds, false)), 0);
    long index = 0;
    void *address = nullptr;
    ASSERT_EQ(Number(qv::ElementAddress(source.array, 1, &index, &address)), 0);
    *static_cast<VARIANT *>(address) = byReference;
    ASSERT_EQ(Number(qv::AssignArray(&target.array, source.array)), 0);
    // Changed after the copy: the target must still show 12, the value at the time of assignment,
    // with a plain VT_I2 type. A copied reference would read 99 here and dangle once the variable
    // is gone.
    callerVariable = 99;
    ASSERT_EQ(Number(qv::ElementAddress(target.array, 1, &index, &address)), 0);
    const VARIANT *copied = static_cast<VARIANT *>(address);
    EXPECT_EQ(V_VT(copied), VT_I2);
    EXPECT_EQ(V_I2(copied), 12);
}

// The source is valid and of the same type, so only the lock on the target can cause the 10021.
// The old array must still be in place, since whoever holds the lock points into it.
TEST(ArrayAssign, LockedTargetKeepsItsArray) {
    Slot source, target;
    DimensionRange bounds = {0, 1};
    ASSERT_EQ(Number(qv::RedimArray(&source.array, Layout(VT_I2), 1, &bounds, false)), 0);
    ASSERT_EQ(Number(qv::RedimArray(&target.array, Layout(VT_I2), 1, &bounds, false)), 0);
    SAFEARRAY *before = target.array;
    SafeArrayLock(target.array);
    EXPECT_EQ(Number(qv::AssignArray(&target.array, source.array)), 10021);
    EXPECT_EQ(target.array, before);
    // Needed before the Slot's destructor runs, as the platform does not destroy a locked array.
    SafeArrayUnlock(target.array);
}

TEST(ArrayBytes, StringRoundTripsThroughAByteArray) {
    Slot slot;
    // The bytes are those of the UTF-16 text: three characters give six bytes, 0 To 5. Byte 2 is
    // the low byte of the second character, 'b', with its zero high byte at index 3.
    ASSERT_EQ(Number(qv::ByteArrayFromString(&slot.array, SysAllocString(L"AbC"))), 0);
    EXPECT_EQ(ShapeText(slot.array), L"0 To 5");
    EXPECT_EQ(qv::ElementVarType(slot.array), VT_UI1);
    long index = 2;
    void *address = nullptr;
    ASSERT_EQ(Number(qv::ElementAddress(slot.array, 1, &index, &address)), 0);
    EXPECT_EQ(*static_cast<BYTE *>(address), 'b');
    BSTR text = nullptr;
    ASSERT_EQ(Number(qv::StringFromByteArray(slot.array, &text)), 0);
    EXPECT_STREQ(text, L"AbC");
    SysFreeString(text);

    // An odd last byte is dropped.
    DimensionRange odd = {0, 2};
    // Preserve keeps the first three bytes, 'A', 0 and 'b'. Two of them form one character and the
    // third has no partner, so the string has length 1.
    ASSERT_EQ(Number(qv::RedimArray(&slot.array, Layout(VT_UI1), 1, &odd, true)), 0);
    ASSERT_EQ(Number(qv::StringFromByteArray(slot.array, &text)), 0);
    EXPECT_EQ(SysStringLen(text), 1u);
    SysFreeString(text);

    // A null string gives an array of zero elements with the bounds 0 To -1, which is not the same
    // as no array: it has one dimension whose bounds can be asked for.
    ASSERT_EQ(Number(qv::ByteArrayFromString(&slot.array, nullptr)), 0);
    EXPECT_EQ(qv::ElementCount(slot.array), 0u);
    EXPECT_EQ(ShapeText(slot.array), L"0 To -1");
}

// Two separate reasons for 10080: the first array has the wrong element type, the second has bytes
// but two dimensions. The result pointer stays null in both cases, so there is nothing to free.
TEST(ArrayBytes, OtherArraysAreNotStrings) {
    Slot integers, bytes;
    DimensionRange bounds[] = {{0, 1}, {0, 1}};
    ASSERT_EQ(Number(qv::RedimArray(&integers.array, Layout(VT_I2), 1, bounds, false)), 0);
    ASSERT_EQ(Number(qv::RedimArray(&bytes.array, Layout(VT_UI1), 2, bounds, false)), 0);
    BSTR text = nullptr;
    EXPECT_EQ(Number(qv::StringFromByteArray(integers.array, &text)), 10080);
    EXPECT_EQ(Number(qv::StringFromByteArray(bytes.array, &text)), 10080);
    EXPECT_EQ(text, nullptr);
}

TEST(ArrayOfVariants, EmptyListAndMissingPositions) {
    Slot none, three;
    // No values still give a real array, 0 To -1, so code that loops from the lower to the upper
    // bound runs zero times instead of meeting an error.
    ASSERT_EQ(Number(qv::VariantArrayOf(0, nullptr, &none.array)), 0);
    EXPECT_EQ(ShapeText(none.array), L"0 To -1");
    EXPECT_EQ(qv::ElementVarType(none.array), VT_VARIANT);

    long callerValue = 3;
    // One value of each kind: a plain one is taken over, the marker DISP_E_PARAMNOTFOUND of an
    // omitted argument becomes Empty, and a reference is replaced by the value it refers to.
    VARIANT values[3];
    V_VT(&values[0]) = VT_I2;
    V_I2(&values[0]) = 1;
    V_VT(&values[1]) = VT_ERROR;
    V_ERROR(&values[1]) = DISP_E_PARAMNOTFOUND;
    V_VT(&values[2]) = VT_I4 | VT_BYREF;
    V_I4REF(&values[2]) = &callerValue;
    ASSERT_EQ(Number(qv::VariantArrayOf(3, values, &three.array)), 0);
    EXPECT_EQ(ShapeText(three.array), L"0 To 2");
    VARIANT *cells = nullptr;
    // Access locks the array until SafeArrayUnaccessData, which therefore has to come before the
    // Slot destroys it.
    ASSERT_EQ(SafeArrayAccessData(three.array, reinterpret_cast<void **>(&cells)), S_OK);
    EXPECT_EQ(V_VT(&cells[0]), VT_I2);
    EXPECT_EQ(V_VT(&cells[1]), VT_EMPTY);
    EXPECT_EQ(V_VT(&cells[2]), VT_I4);
    EXPECT_EQ(V_I4(&cells[2]), 3);
    SafeArrayUnaccessData(three.array);
}

// Fixed-length strings and user-defined types are arrays of their storage size whose
// fresh and erased elements are all zero bytes.
TEST(ArrayRaw, StorageSizedElementsStartZeroAndKeepSizeThroughChanges) {
    Slot slot;
    DimensionRange bounds[] = {{1, 2}, {0, 1}};
    // Elements of 20 bytes hold ten UTF-16 characters. The platform knows no type for them, so
    // ElementVarType answers VT_EMPTY, and copying and erasing must go by the stored size.
    ASSERT_EQ(Number(qv::CreateArray(qv::RawLayout(20), 2, bounds, BoundsRule::Declared, &slot.array)), 0);
    EXPECT_EQ(qv::ElementVarType(slot.array), VT_EMPTY);
    long first[] = {1, 0}, last[] = {2, 1};
    void *a = nullptr, *b = nullptr;
    ASSERT_EQ(Number(qv::ElementAddress(slot.array, 2, first, &a)), 0);
    ASSERT_EQ(Number(qv::ElementAddress(slot.array, 2, last, &b)), 0);
    // In a 2 by 2 array the cell (2, 1) is the fourth, so it lies three elements behind the first.
    EXPECT_EQ(static_cast<char *>(b) - static_cast<char *>(a), 3 * 20);
    for (int i = 0; i < 20; ++i) ASSERT_EQ(static_cast<char *>(b)[i], 0);
    // Copies exactly ten characters without the terminating zero: such elements are full-width and
    // not terminated.
    memcpy(b, L"abcdefghij", 20);

    Slot copy;
    ASSERT_EQ(Number(qv::AssignArray(&copy.array, slot.array)), 0);
    ASSERT_EQ(Number(qv::ElementAddress(copy.array, 2, last, &a)), 0);
    EXPECT_EQ(memcmp(a, L"abcdefghij", 20), 0);

    ASSERT_EQ(Number(qv::EraseArray(&slot.array, true)), 0);
    ASSERT_EQ(Number(qv::ElementAddress(slot.array, 2, last, &b)), 0);
    for (int i = 0; i < 20; ++i) ASSERT_EQ(static_cast<char *>(b)[i], 0);
}

// The type name is printed as the caller gives it and not derived from the array: the same Integer
// array reads "As String * 5" when that name is passed. Without an array the parentheses stay
// empty.
TEST(ArrayDisplay, BoundsThenElementType) {
    Slot two, none;
    DimensionRange bounds[] = {{1, 3}, {0, 9}};
    ASSERT_EQ(Number(qv::CreateArray(Layout(VT_I2), 2, bounds, BoundsRule::Declared, &two.array)), 0);
    struct {
        SAFEARRAY *array;
        const wchar_t *typeName;
        const wchar_t *expected;
    } const cases[] = {
        {two.array, qv::ElementTypeName(VT_I2), L"(1 To 3, 0 To 9) As Integer"},
        {nullptr, qv::ElementTypeName(VT_VARIANT), L"() As Variant"},
        {two.array, L"String * 5", L"(1 To 3, 0 To 9) As String * 5"},
    };
    for (const auto &c : cases) {
        BSTR text = qv::ArrayDisplayText(c.array, c.typeName);
        EXPECT_STREQ(text, c.expected);
        SysFreeString(text);
    }
    // Makes the text long with six dimensions and eleven-character bounds, while the array itself
    // stays tiny: each dimension has two elements, 64 bytes in all.
    DimensionRange wide[6] = {{-2147483647 - 1, -2147483647}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}};
    ASSERT_EQ(Number(qv::CreateArray(Layout(VT_UI1), 6, wide, BoundsRule::Declared, &none.array)), 0);
    BSTR text = qv::ArrayDisplayText(none.array, qv::ElementTypeName(VT_UI1));
    EXPECT_STREQ(text, L"(-2147483648 To -2147483647, 0 To 1, 0 To 1, 0 To 1, 0 To 1, 0 To 1) As Byte");
    SysFreeString(text);
}

// A file stream in memory: writes append, reads consume from the front; every
// transfer's size is remembered so the chunking can be checked.
class MemoryStream : public qv::ArrayStream {
public:
    explicit MemoryStream(bool random) : random_(random) {}
    bool IsRandom() const override { return random_; }
    ErrorCode Transfer(bool read, void *buffer, ULONG size, ULONG count) override {
        // Widened before multiplying. One call counts as one piece whatever its split into size
        // and count, and reads are recorded in the same way as writes.
        size_t bytes = static_cast<size_t>(size) * count;
        pieces.push_back(bytes);
        if (!read) {
            const char *from = static_cast<const char *>(buffer);
            data.insert(data.end(), from, from + bytes);
            return ErrorCode::None;
        }
        // A read is served completely or not at all: past the end neither the buffer nor the
        // position changes.
        if (position + bytes > data.size()) return ErrorCode::AttemptReadPastEndFile;
        memcpy(buffer, data.data() + position, bytes);
        position += bytes;
        return ErrorCode::None;
    }
    // Builds input for the read tests in the same byte form that a write would leave. It goes
    // through Transfer, so it adds to pieces too.
    template <typename T> void Put(T value) {
        Transfer(false, &value, sizeof value, 1);
    }
    std::vector<char> data;
    std::vector<size_t> pieces;
    // Moved by reads only. Writes always go to the end, so a test can write and then read back the
    // same bytes without rewinding.
    size_t position = 0;

private:
    bool random_;
};

// Copies the bytes instead of casting the pointer, because the fields lie at unaligned offsets:
// the first long of a descriptor starts at byte 2.
template <typename T> T At(const std::vector<char> &data, size_t offset) {
    T value;
    memcpy(&value, data.data() + offset, sizeof value);
    return value;
}

TEST(ArrayFile, DynamicArrayInRandomModeCarriesItsShapeLastDimensionFirst) {
    Slot source, target;
    DimensionRange bounds[] = {{1, 2}, {-1, 1}};
    ASSERT_EQ(Number(qv::RedimArray(&source.array, Layout(VT_I2), 2, bounds, false)), 0);
    for (long i = 1; i <= 2; ++i)
        for (long j = -1; j <= 1; ++j) IntegerAt(source.array, {i, j}) = static_cast<short>(10 * i + j);
    MemoryStream stream(true);
    ASSERT_EQ(Number(qv::ArrayFileIO(stream, false, &source.array, Layout(VT_I2), false)), 0);
    // Two bytes for the dimension count, then a count and a lower bound of four bytes each per
    // dimension, then the elements: 2 + 2 * 8 + 6 * 2 = 30 bytes.
    ASSERT_EQ(stream.data.size(), 2u + 2 * 8 + 6 * 2);
    EXPECT_EQ(At<short>(stream.data, 0), 2);
    EXPECT_EQ(At<long>(stream.data, 2), 3);   // last dimension: -1 To 1
    EXPECT_EQ(At<long>(stream.data, 6), -1);
    EXPECT_EQ(At<long>(stream.data, 10), 2);  // first dimension: 1 To 2
    EXPECT_EQ(At<long>(stream.data, 14), 1);
    EXPECT_EQ(At<short>(stream.data, 18), 9);   // (1, -1)
    EXPECT_EQ(At<short>(stream.data, 20), 19);  // (2, -1): the first index varies fastest

    // The target begins with another shape, which the descriptor in the file must replace. The
    // position at the end of the data shows that reading took exactly what writing produced.
    DimensionRange other = {0, 0};
    ASSERT_EQ(Number(qv::RedimArray(&target.array, Layout(VT_I2), 1, &other, false)), 0);
    ASSERT_EQ(Number(qv::ArrayFileIO(stream, true, &target.array, Layout(VT_I2), false)), 0);
    EXPECT_EQ(ShapeText(target.array), L"1 To 2, -1 To 1");
    EXPECT_EQ(IntegerAt(target.array, {2, 1}), 21);
    EXPECT_EQ(stream.position, stream.data.size());
}

TEST(ArrayFile, FixedArraysAndBinaryModeHaveNoDescriptor) {
    struct {
        bool random;
        bool fixed;
        size_t bytes;
    } const cases[] = {{true, true, 3 * 4}, {false, false, 3 * 4}, {false, true, 3 * 4}, {true, false, 3 * 4 + 10}};
    for (const auto &c : cases) {
        Slot slot;
        DimensionRange bounds = {0, 2};
        ASSERT_EQ(Number(qv::CreateArray(Layout(VT_I4), 1, &bounds, BoundsRule::Declared, &slot.array)), 0);
        MemoryStream stream(c.random);
        ASSERT_EQ(Number(qv::ArrayFileIO(stream, false, &slot.array, Layout(VT_I4), c.fixed)), 0);
        EXPECT_EQ(stream.data.size(), c.bytes) << "random " << c.random << ", fixed " << c.fixed;
    }
}

// A dynamic array without elements still leaves its two-byte dimension count of 0. Without it the
// reader could not tell an empty array from missing data. Reading that 0 drops the five elements
// the variable held.
TEST(ArrayFile, EmptyDynamicArrayWritesZeroDimensionsAndReadingOneErases) {
    Slot slot;
    MemoryStream stream(true);
    ASSERT_EQ(Number(qv::ArrayFileIO(stream, false, &slot.array, Layout(VT_R8), false)), 0);
    ASSERT_EQ(stream.data.size(), 2u);
    EXPECT_EQ(At<short>(stream.data, 0), 0);
    DimensionRange bounds = {0, 4};
    ASSERT_EQ(Number(qv::RedimArray(&slot.array, Layout(VT_R8), 1, &bounds, false)), 0);
    ASSERT_EQ(Number(qv::ArrayFileIO(stream, true, &slot.array, Layout(VT_R8), false)), 0);
    EXPECT_EQ(slot.array, nullptr);
}

TEST(ArrayFile, StringsAreLengthPrefixedAndVariantsTyped) {
    Slot strings, variants;
    DimensionRange bounds = {0, 3};
    ASSERT_EQ(Number(qv::CreateArray(Layout(VT_BSTR), 1, &bounds, BoundsRule::Declared, &strings.array)), 0);
    ASSERT_EQ(Number(qv::CreateArray(Layout(VT_VARIANT), 1, &bounds, BoundsRule::Declared, &variants.array)), 0);
    long index = 1;
    BSTR text = SysAllocString(L"abc");
    ASSERT_EQ(SafeArrayPutElement(strings.array, &index, text), S_OK);
    VARIANT *cells = nullptr;
    ASSERT_EQ(SafeArrayAccessData(variants.array, reinterpret_cast<void **>(&cells)), S_OK);
    V_VT(&cells[0]) = VT_I2;
    V_I2(&cells[0]) = -2;
    V_VT(&cells[1]) = VT_BSTR;
    // Written directly into the cell, which then owns the string; the array frees it when it is
    // destroyed.
    V_BSTR(&cells[1]) = SysAllocString(L"xy");
    V_VT(&cells[2]) = VT_NULL;
    SafeArrayUnaccessData(variants.array);
    SysFreeString(text);

    MemoryStream stream(false);
    ASSERT_EQ(Number(qv::ArrayFileIO(stream, false, &strings.array, Layout(VT_BSTR), true)), 0);
    // Each string is a two-byte length and then one byte per character. Elements 0, 2 and 3 were
    // never set and appear as a length of 0 alone.
    const char expectedStrings[] = {0, 0, 3, 0, 'a', 'b', 'c', 0, 0, 0, 0};
    ASSERT_EQ(stream.data, std::vector<char>(expectedStrings, expectedStrings + sizeof expectedStrings));
    stream.data.clear();
    ASSERT_EQ(Number(qv::ArrayFileIO(stream, false, &variants.array, Layout(VT_VARIANT), true)), 0);
    // Each Variant begins with its two-byte type: 2 with the value -2 (bytes -2, -1), 8 with the
    // length 2 and "xy", then 1 for Null and 0 for Empty, which carry no data.
    const char expectedVariants[] = {2, 0, -2, -1, 8, 0, 2, 0, 'x', 'y', 1, 0, 0, 0};
    ASSERT_EQ(stream.data, std::vector<char>(expectedVariants, expectedVariants + sizeof expectedVariants));

    Slot back;
    ASSERT_EQ(Number(qv::CreateArray(Layout(VT_VARIANT), 1, &bounds, BoundsRule::Declared, &back.array)), 0);
    ASSERT_EQ(Number(qv::ArrayFileIO(stream, true, &back.array, Layout(VT_VARIANT), true)), 0);
    ASSERT_EQ(SafeArrayAccessData(back.array, reinterpret_cast<void **>(&cells)), S_OK);
    EXPECT_EQ(V_VT(&cells[0]), VT_I2);
    EXPECT_EQ(V_I2(&cells[0]), -2);
    EXPECT_EQ(V_VT(&cells[1]), VT_BSTR);
    EXPECT_STREQ(V_BSTR(&cells[1]), L"xy");
    EXPECT_EQ(V_VT(&cells[2]), VT_NULL);
    EXPECT_EQ(V_VT(&cells[3]), VT_EMPTY);
    SafeArrayUnaccessData(back.array);
}

TEST(ArrayFile, ObjectsAndBadDataAreRefused) {
    Slot objects, variants;
    DimensionRange bounds = {0, 0};
    ASSERT_EQ(Number(qv::CreateArray(Layout(VT_DISPATCH), 1, &bounds, BoundsRule::Declared, &objects.array)), 0);
    MemoryStream stream(false);
    EXPECT_EQ(Number(qv::ArrayFileIO(stream, false, &objects.array, Layout(VT_DISPATCH), true)), 10080);
    // The refusal comes before the first byte is written, so the file is not left with half a
    // record.
    EXPECT_TRUE(stream.data.empty());

    ASSERT_EQ(Number(qv::CreateArray(Layout(VT_VARIANT), 1, &bounds, BoundsRule::Declared, &variants.array)), 0);
    struct {
        const char *name;
        std::vector<char> bytes;
        int expected;
    } const reads[] = {
        {"object type", {9, 0}, 10080},
        {"unknown type", {0x40, 0}, 10059},
        {"negative string length", {8, 0, -1, -1}, 10059},
        {"end of file", {3, 0, 1}, 10053},
    };
    for (const auto &r : reads) {
        MemoryStream input(false);
        input.data = r.bytes;
        EXPECT_EQ(Number(qv::ArrayFileIO(input, true, &variants.array, Layout(VT_VARIANT), true)), r.expected)
            << r.name;
    }
    MemoryStream bad(true);
    bad.Put<short>(7);  // seven dimensions cannot come from this engine
    EXPECT_EQ(Number(qv::ArrayFileIO(bad, true, &variants.array, Layout(VT_VARIANT), false)), 10059);
}

// 5000 elements of 8 bytes make 40000 bytes: 16384 + 16384 + 7232. The array is written as fixed
// and in binary mode, so no descriptor adds pieces of its own.
TEST(ArrayFile, RawDataMovesInChunksOfAtMost16384Bytes) {
    Slot slot;
    DimensionRange bounds = {1, 5000};
    ASSERT_EQ(Number(qv::CreateArray(Layout(VT_R8), 1, &bounds, BoundsRule::Declared, &slot.array)), 0);
    MemoryStream stream(false);
    ASSERT_EQ(Number(qv::ArrayFileIO(stream, false, &slot.array, Layout(VT_R8), true)), 0);
    EXPECT_EQ(stream.pieces, (std::vector<size_t>{16384, 16384, 7232}));
}

TEST(ArrayFile, FixedLengthStringsAreOneBytePerCharacter) {
    Slot slot;
    DimensionRange bounds = {0, 1};
    // Six bytes in memory are three characters. RawElements::FixedStrings makes the file form
    // narrower, three bytes per element, where plain raw data would go out as it lies.
    ASSERT_EQ(Number(qv::CreateArray(qv::RawLayout(6), 1, &bounds, BoundsRule::Declared, &slot.array)), 0);
    void *address = nullptr;
    long index = 0;
    ASSERT_EQ(Number(qv::ElementAddress(slot.array, 1, &index, &address)), 0);
    memcpy(address, L"abc", 6);
    MemoryStream stream(true);
    ASSERT_EQ(Number(qv::ArrayFileIO(stream, false, &slot.array, qv::RawLayout(6), true,
                                     qv::RawElements::FixedStrings)), 0);
    const char expected[] = {'a', 'b', 'c', 0, 0, 0};
    ASSERT_EQ(stream.data, std::vector<char>(expected, expected + 6));
    // Byte 5 is the last character of the second element, so reading back must place 'z' at index
    // 1, character 2, widened to two bytes again.
    stream.data[5] = 'z';
    ASSERT_EQ(Number(qv::ArrayFileIO(stream, true, &slot.array, qv::RawLayout(6), true,
                                     qv::RawElements::FixedStrings)), 0);
    index = 1;
    ASSERT_EQ(Number(qv::ElementAddress(slot.array, 1, &index, &address)), 0);
    EXPECT_EQ(static_cast<wchar_t *>(address)[2], L'z');
}

TEST(ArrayFile, ReadingIntoAReferenceConvertsToTheReferencedType) {
    // The reference decides the type in which a value arrives: the file brings the Double 41.6,
    // the Long behind the reference receives it rounded to 42, and the Variant goes on pointing at
    // the variable.
    long target = 0;
    VARIANT reference;
    V_VT(&reference) = VT_I4 | VT_BYREF;
    V_I4REF(&reference) = &target;
    MemoryStream stream(false);
    stream.Put<short>(VT_R8);
    stream.Put<double>(41.6);
    ASSERT_EQ(Number(qv::VariantFileIO(stream, true, &reference)), 0);
    EXPECT_EQ(target, 42);
    // "abc" cannot become a Long, so the read ends in 10080 and the variable keeps its 42.
    stream.Put<short>(VT_BSTR);
    stream.Put<short>(3);
    stream.data.insert(stream.data.end(), {'a', 'b', 'c'});
    EXPECT_EQ(Number(qv::VariantFileIO(stream, true, &reference)), 10080);
    EXPECT_EQ(target, 42);
}

// ArrayValue on a ValueStack: element references that keep the array locked, element
// stores, ReDim from bounds on the stack, Erase, bounds, whole-array assignment, arrays
// in Variants, Byte arrays as Strings, ParamArray filling and the display form.
class ArrayValueTest : public ::testing::Test {
protected:
    // The value classes find their stack and arena through the current set, so these must be
    // switched in before a value is made. Raised() is called first to drop an error or pending
    // condition left over from earlier code.
    void SetUp() override {
        qv::CurrentSet set;
        set.valueStack = &stack;
        set.arena = &arena;
        previous = qv::SwitchCurrent(set);
        Raised();
        qv::SetArrayErrorObserver(&Observe);
    }
    // The stack is emptied first, while this fixture's set is still current, because temporaries
    // give their bytes back to the arena as they are popped. Only then may the previous set
    // return.
    void TearDown() override {
        stack.PopTo(0);
        qv::SetArrayErrorObserver(nullptr);
        qv::ClearCondition(qv::kRunTimeErrorPending);
        qv::SwitchCurrent(previous);
    }
    static void Observe(ErrorCode code) {
        // Keeps the first error only, so a follow-up error of the same operation cannot hide the
        // cause.
        if (!raised) raised = Number(code);
    }
    // The first error raised since the last call; the pending condition is cleared so
    // that the next operation runs normally.
    static int Raised() {
        int number = raised;
        raised = 0;
        qv::ClearCondition(qv::kRunTimeErrorPending);
        return number;
    }

    // The array variable of a Dim: fixed with bounds, or dynamic with none.
    qv::ArrayValue *Variable(qv::TypeCode element, std::initializer_list<DimensionRange> bounds) {
        // Builds the value in the next 64-byte slot of storage, so a test can have at most four.
        // The caller has to pair each one with a Destroy guard, since nothing else runs the
        // destructor. With no bounds the type carries kAnyDimensions and the array starts without
        // elements.
        int count = static_cast<int>(bounds.size());
        qv::TypeCode type = qv::WithDimensions(element, count ? count : qv::type_code::kAnyDimensions);
        void *memory = storage[used++];
        return qv::ConstructArrayStorage(memory, type, count, count ? bounds.begin() : nullptr);
    }
    void PushBounds(std::initializer_list<DimensionRange> bounds) {
        // The lower bound goes below the upper one, dimension by dimension, which is the order in
        // which ReDim expects them on the stack.
        for (const DimensionRange &b : bounds) {
            qv::PushLong(b.lower);
            qv::PushLong(b.upper);
        }
    }
    void PushIndexes(std::initializer_list<long> indexes) {
        for (long i : indexes) qv::PushLong(i);
    }
    // Reads an element through Index and answers it as a Long (the element popped).
    long ReadLong(qv::ArrayValue *array, std::initializer_list<long> indexes) {
        // The array goes first and its indexes above it. Index takes them off and leaves one value
        // in their place; after an error that is a default, so the single Pop is right either way.
        stack.Push(array);
        PushIndexes(indexes);
        array->Index(static_cast<int>(indexes.size()), qv::kIndexRead);
        long value = stack.Top()->GetLong();
        stack.Pop();
        return value;
    }
    void StoreLong(qv::ArrayValue *array, std::initializer_list<long> indexes, long value) {
        // The value to store lies below the array and the indexes. With Let, Index consumes the
        // three together and leaves nothing behind.
        qv::PushLong(value);
        stack.Push(array);
        PushIndexes(indexes);
        array->Index(static_cast<int>(indexes.size()), static_cast<int>(qv::AssignMode::Let));
    }

    qv::ValueStack stack;
    qv::Arena arena;
    qv::CurrentSet previous;
    // Raw memory for values built in place, aligned for their largest members. A separate test
    // checks that one slot is big enough.
    alignas(8) unsigned char storage[4][64];
    int used = 0;
    // Static because the observer is a plain function pointer and has no access to the fixture
    // object.
    static int raised;
};

int ArrayValueTest::raised = 0;

// Destroys the storage objects the fixture placed in its own memory.
struct Destroy {
    qv::ArrayValue *value;
    // The memory belongs to the fixture, so the destructor is called directly instead of delete.
    // The guard ends with the test body, before TearDown empties the stack.
    ~Destroy() { value->~ArrayValue(); }
};

// Guards the fixture's own assumption: if the value class grew beyond 64 bytes, Variable would
// build over the neighbouring slot.
TEST_F(ArrayValueTest, StorageSizeFits) { EXPECT_LE(qv::ArrayStorageSize(), sizeof storage[0]); }

TEST_F(ArrayValueTest, ElementReferenceWritesThroughAndKeepsTheArrayLocked) {
    qv::ArrayValue *a = Variable(qv::type_code::Integer, {{1, 3}, {0, 9}});
    Destroy guard{a};
    EXPECT_EQ(a->TypeOf(), qv::WithDimensions(qv::type_code::Integer, 2));
    EXPECT_EQ(a->VarType(), VT_ARRAY | VT_I2);
    stack.Push(a);
    PushIndexes({3, 9});
    a->Index(2, qv::kIndexRead);
    ASSERT_EQ(stack.Depth(), 1u);
    // What Index left is a reference into the array and not a copy: its kind is Storage, and the 7
    // stored through it is read back from the array later.
    qv::Value *element = stack.Top();
    EXPECT_EQ(element->StorageKind(), qv::StorageKind::Storage);
    element->StoreInteger(7);
    a->Erase();  // the reference still lives
    EXPECT_EQ(Raised(), 10021);
    // Popping the reference releases its lock, after which the same Erase succeeds.
    stack.Pop();
    EXPECT_EQ(ReadLong(a, {3, 9}), 7);
    a->Erase();
    EXPECT_EQ(Raised(), 0);
    EXPECT_EQ(ReadLong(a, {3, 9}), 0);
    EXPECT_EQ(a->DimCount(), 2);  // a fixed array keeps its shape
    EXPECT_EQ(stack.Depth(), 0u);
}

TEST_F(ArrayValueTest, IndexErrorsPopEverythingAndPushADefault) {
    qv::ArrayValue *a = Variable(qv::type_code::Long, {{-2, 2}});
    qv::ArrayValue *d = Variable(qv::type_code::Long, {});
    Destroy guardA{a}, guardD{d};
    struct {
        qv::ArrayValue *array;
        std::vector<long> indexes;
        int expected;
    } const cases[] = {
        {a, {3}, 10023}, {a, {-3}, 10023}, {a, {0, 0}, 10025}, {d, {0}, 10025}, {a, {-2}, 0},
    };
    for (const auto &c : cases) {
        stack.Push(c.array);
        for (long i : c.indexes) qv::PushLong(i);
        c.array->Index(static_cast<int>(c.indexes.size()), qv::kIndexRead);
        EXPECT_EQ(Raised(), c.expected);
        ASSERT_EQ(stack.Depth(), 1u);
        EXPECT_EQ(stack.Top()->GetLong(), 0);
        stack.Pop();

        // The same indexes once more as a store. Even when it fails, the value, the array and the
        // indexes must be gone, or the stack would grow with each handled error.
        qv::PushLong(5);
        stack.Push(c.array);
        for (long i : c.indexes) qv::PushLong(i);
        c.array->Index(static_cast<int>(c.indexes.size()), static_cast<int>(qv::AssignMode::Let));
        EXPECT_EQ(Raised(), c.expected);
        EXPECT_EQ(stack.Depth(), 0u);
    }
    // The valid row's store reached the element, and none of the failing ones changed it.
    EXPECT_EQ(ReadLong(a, {-2}), 5);
}

TEST_F(ArrayValueTest, LetConvertsToTheElementType) {
    qv::ArrayValue *a = Variable(qv::type_code::Integer, {{0, 1}});
    Destroy guard{a};
    // 2.5 stored into an Integer element gives 3, so a half is rounded up here and not to the even
    // number 2.
    qv::PushDouble(2.5);
    stack.Push(a);
    PushIndexes({1});
    a->Index(1, static_cast<int>(qv::AssignMode::Let));
    EXPECT_EQ(stack.Depth(), 0u);
    EXPECT_EQ(ReadLong(a, {1}), 3);
}

TEST_F(ArrayValueTest, ReDimTakesBoundsFromTheStack) {
    qv::ArrayValue *a = Variable(qv::type_code::Long, {});
    Destroy guard{a};
    // Seven dimensions, one more than an array can have, is the mark for a dynamic array in the
    // type code. It stays apart from DimCount, which tells how many dimensions there are now.
    EXPECT_EQ(a->TypeOf(), qv::WithDimensions(qv::type_code::Long, 7));
    EXPECT_EQ(a->DimCount(), 0);
    PushBounds({{1, 3}, {-1, 4}});
    // The second argument selects the form: VT_EMPTY is a plain ReDim, the element's own type asks
    // for Preserve.
    a->ReDim(2, VT_EMPTY);
    EXPECT_EQ(Raised(), 0);
    EXPECT_EQ(stack.Depth(), 0u);
    EXPECT_EQ(a->DimCount(), 2);
    EXPECT_EQ(a->LBound(0), 1);
    EXPECT_EQ(a->UBound(0), 3);
    EXPECT_EQ(a->LBound(1), -1);
    EXPECT_EQ(a->UBound(1), 4);
    StoreLong(a, {3, 4}, 34);

    PushBounds({{1, 3}, {-1, 9}});
    a->ReDim(2, VT_I4);  // Preserve
    EXPECT_EQ(ReadLong(a, {3, 4}), 34);
    EXPECT_EQ(a->UBound(1), 9);

    // The first upper bound changes from 3 to 4, which Preserve refuses. The bounds are still
    // taken off the stack.
    PushBounds({{1, 4}, {-1, 9}});
    a->ReDim(2, VT_I4);
    EXPECT_EQ(Raised(), 10024);
    PushBounds({{0, 3}, {-1, 9}});
    a->ReDim(2, VT_EMPTY);  // without Preserve anything goes
    EXPECT_EQ(Raised(), 0);
    // The indexes exist in the new shape too, but the 34 stored there is gone.
    EXPECT_EQ(ReadLong(a, {3, 4}), 0);
    EXPECT_EQ(stack.Depth(), 0u);
}

TEST_F(ArrayValueTest, BoundsOfMissingDimensions) {
    qv::ArrayValue *a = Variable(qv::type_code::Double, {{0, 4}});
    Destroy guard{a};
    EXPECT_EQ(a->UBound(1), -1);
    EXPECT_EQ(Raised(), 10023);
    EXPECT_EQ(a->LBound(-1), -1);
    EXPECT_EQ(Raised(), 10023);
}

TEST_F(ArrayValueTest, HugeReDimFailsCleanly) {
    qv::ArrayValue *a = Variable(qv::type_code::Double, {});
    Destroy guard{a};
    PushBounds({{1, 100000}, {1, 100000}});
    // The bounds are consumed and the variable is left without dimensions, so the macro can handle
    // the error and go on.
    a->ReDim(2, VT_EMPTY);
    EXPECT_EQ(Raised(), 10021);
    EXPECT_EQ(a->DimCount(), 0);
    EXPECT_EQ(stack.Depth(), 0u);
}

TEST_F(ArrayValueTest, WholeArrayAssignmentNeedsTheSameElementTypeAndADynamicTarget) {
    qv::ArrayValue *source = Variable(qv::type_code::Integer, {});
    qv::ArrayValue *target = Variable(qv::type_code::Integer, {});
    qv::ArrayValue *longs = Variable(qv::type_code::Long, {});
    qv::ArrayValue *fixed = Variable(qv::type_code::Integer, {{0, 1}});
    Destroy g1{source}, g2{target}, g3{longs}, g4{fixed};
    PushBounds({{5, 6}});
    source->ReDim(1, VT_EMPTY);
    StoreLong(source, {6}, 66);
    // StoreValue copies bounds and elements. The later change of the source to 1 must not be seen
    // in the target.
    target->StoreValue(source);
    EXPECT_EQ(Raised(), 0);
    EXPECT_EQ(target->LBound(0), 5);
    EXPECT_EQ(ReadLong(target, {6}), 66);
    StoreLong(source, {6}, 1);
    EXPECT_EQ(ReadLong(target, {6}), 66);

    // No conversion takes place between element types, not even from Integer to Long, which would
    // be lossless. The fixed target is refused although its elements are of the same type.
    longs->StoreValue(source);
    EXPECT_EQ(Raised(), 10080);
    fixed->StoreValue(source);
    EXPECT_EQ(Raised(), 10080);
}

TEST_F(ArrayValueTest, ArraysInVariants) {
    qv::VariantValue v(qv::StorageKind::Storage);
    VARIANT *held = v.VariantStorage();
    PushBounds({{0, 4}});
    // The Variant was empty, so ReDim creates an array in it, and its elements are Variants.
    qv::RedimVariantArray(held, 1, VT_EMPTY);
    ASSERT_EQ(V_VT(held), VT_ARRAY | VT_VARIANT);
    EXPECT_EQ(qv::VariantArrayBound(held, 0, true), 4);

    // The same stack order as for a typed array: value, then the Variant that holds the array,
    // then the indexes.
    qv::PushString(SysAllocString(L"four"));
    stack.Push(&v);
    PushIndexes({4});
    qv::IndexVariantArray(&v, held, 1, static_cast<int>(qv::AssignMode::Let));
    EXPECT_EQ(stack.Depth(), 0u);

    // ReDim of a Variant's array keeps its elements.
    PushBounds({{0, 9}});
    qv::RedimVariantArray(held, 1, VT_VARIANT);
    EXPECT_EQ(qv::VariantArrayBound(held, 0, true), 9);
    stack.Push(&v);
    PushIndexes({4});
    qv::IndexVariantArray(&v, held, 1, qv::kIndexRead);
    BSTR text = stack.Top()->GetString(false);
    EXPECT_STREQ(text, L"four");
    SysFreeString(text);
    stack.Pop();

    // A typed dynamic array takes the Variant's array only with the same element type.
    qv::ArrayValue *variants = Variable(qv::type_code::Variant, {});
    qv::ArrayValue *integers = Variable(qv::type_code::Integer, {});
    Destroy g1{variants}, g2{integers};
    variants->StoreVariant(held);
    EXPECT_EQ(Raised(), 0);
    EXPECT_EQ(variants->UBound(0), 9);
    integers->StoreVariant(held);
    EXPECT_EQ(Raised(), 10080);

    VARIANT copy;
    VariantInit(&copy);
    variants->GetVariant(&copy);
    EXPECT_EQ(V_VT(&copy), VT_ARRAY | VT_VARIANT);
    // GetVariant hands out a separate array, so the VariantClear below does not touch the
    // variable's elements.
    EXPECT_NE(V_ARRAY(&copy), V_ARRAY(held));
    VariantClear(&copy);

    qv::EraseVariantArray(held);
    EXPECT_EQ(Raised(), 0);
    EXPECT_EQ(qv::VariantArrayBound(held, 0, true), -1);  // no elements, so no dimension
    EXPECT_EQ(Raised(), 10023);
    // Erase needs a Variant that holds an array; a plain number answers 10080.
    VARIANT number;
    V_VT(&number) = VT_I2;
    V_I2(&number) = 1;
    qv::EraseVariantArray(&number);
    EXPECT_EQ(Raised(), 10080);
}

TEST_F(ArrayValueTest, TemporaryGivesACopyOfTheElement) {
    SAFEARRAY *array = nullptr;
    DimensionRange bounds = {0, 1};
    ASSERT_EQ(Number(qv::CreateArray(Layout(VT_I4), 1, &bounds, BoundsRule::ReDim, &array)), 0);
    long one = 1, value = 11;
    SafeArrayPutElement(array, &one, &value);
    // The temporary takes the array over: nothing below destroys it, and the test ends with the
    // arena empty again.
    qv::ArrayValue *temporary = qv::PushArray(array, qv::WithDimensions(qv::type_code::Long, 7));
    ASSERT_NE(temporary, nullptr);
    EXPECT_EQ(temporary->StorageKind(), qv::StorageKind::Temporary);
    PushIndexes({1});
    temporary->Index(1, qv::kIndexRead);
    ASSERT_EQ(stack.Depth(), 1u);
    // An element of a temporary has to be a copy. The array goes away with the temporary, so a
    // reference into it would point at freed memory.
    EXPECT_EQ(stack.Top()->StorageKind(), qv::StorageKind::Temporary);
    EXPECT_EQ(stack.Top()->GetLong(), 11);
    stack.Pop();
    EXPECT_EQ(arena.Used(), 0u);
}

TEST_F(ArrayValueTest, ByteArraysAndStrings) {
    qv::ArrayValue *bytes = Variable(qv::type_code::Byte, {});
    qv::ArrayValue *integers = Variable(qv::type_code::Integer, {});
    Destroy g1{bytes}, g2{integers};
    bytes->StoreString(SysAllocString(L"abc"));
    EXPECT_EQ(bytes->LBound(0), 0);
    EXPECT_EQ(bytes->UBound(0), 5);
    // Element 2 is the low byte of the second UTF-16 character, so three characters fill the
    // bounds 0 To 5.
    EXPECT_EQ(ReadLong(bytes, {2}), 'b');
    BSTR text = bytes->GetString(false);
    EXPECT_STREQ(text, L"abc");
    SysFreeString(text);
    // Only Byte arrays exchange data with strings; for Integer both directions raise 10080, and
    // GetString then answers null.
    integers->StoreString(SysAllocString(L"abc"));
    EXPECT_EQ(Raised(), 10080);
    EXPECT_EQ(integers->GetString(true), nullptr);
    EXPECT_EQ(Raised(), 10080);
}

TEST_F(ArrayValueTest, FillFromStackCopiesNothingButReferencesStorage) {
    SAFEARRAY *array = nullptr;
    qv::PushInteger(1);
    qv::PushString(SysAllocString(L"two"));
    // Takes the two topmost values in the order they were pushed, so the deeper one becomes
    // element 0. With a count of 0 the second call replaces the array by an empty one and does not
    // leave the old elements.
    qv::FillFromStack(&array, 2);
    EXPECT_EQ(stack.Depth(), 0u);
    ASSERT_NE(array, nullptr);
    long upper = 0;
    EXPECT_EQ(Number(qv::ArrayBound(array, 0, true, &upper)), 0);
    EXPECT_EQ(upper, 1);
    VARIANT *cells = nullptr;
    ASSERT_EQ(SafeArrayAccessData(array, reinterpret_cast<void **>(&cells)), S_OK);
    EXPECT_EQ(V_VT(&cells[0]), VT_I2);
    EXPECT_EQ(V_VT(&cells[1]), VT_BSTR);
    SafeArrayUnaccessData(array);
    qv::FillFromStack(&array, 0);
    EXPECT_EQ(qv::ElementCount(array), 0u);
    qv::DestroyArray(&array);
}

TEST_F(ArrayValueTest, DisplayForm) {
    qv::ArrayValue *a = Variable(qv::type_code::Integer, {{1, 3}, {0, 9}});
    qv::ArrayValue *d = Variable(qv::type_code::String, {});
    Destroy g1{a}, g2{d};
    struct {
        qv::ArrayValue *array;
        const wchar_t *expected;
    } const cases[] = {{a, L"(1 To 3, 0 To 9) As Integer"}, {d, L"() As String"}};
    for (const auto &c : cases) {
        qv::StringSink sink;
        c.array->Print(&sink);
        EXPECT_STREQ(sink.Text(), c.expected);
    }
    VARIANT v;
    VariantInit(&v);
    // From here the type name has to come from the array in the Variant, as the variable with its
    // type code is no longer involved; the text must still be the same.
    a->GetVariant(&v);
    BSTR text = qv::DisplayForm(&v);
    EXPECT_STREQ(text, L"(1 To 3, 0 To 9) As Integer");
    SysFreeString(text);
    VariantClear(&v);
}

// Fixed-length string elements keep their length through their references.
TEST_F(ArrayValueTest, FixedLengthStringElements) {
    // The length is part of the type code, so it survives in the element reference and in the
    // printed type name. Storing seven characters keeps the first five.
    qv::TypeCode five = qv::FixedStringCode(5);
    qv::ArrayValue *a = Variable(five, {{0, 2}});
    Destroy guard{a};
    qv::PushString(SysAllocString(L"abcdefg"));
    stack.Push(a);
    PushIndexes({1});
    a->Index(1, static_cast<int>(qv::AssignMode::Let));
    EXPECT_EQ(Raised(), 0);
    stack.Push(a);
    PushIndexes({1});
    a->Index(1, qv::kIndexRead);
    EXPECT_EQ(stack.Top()->KindFlags(), qv::kKindFixedString);
    BSTR text = stack.Top()->GetString(false);
    EXPECT_STREQ(text, L"abcde");
    SysFreeString(text);
    stack.Pop();
    qv::StringSink sink;
    a->Print(&sink);
    EXPECT_STREQ(sink.Text(), L"(0 To 2) As String * 5");
}

// Arrays of user-defined types that hold Strings copy and release them per element.
TEST_F(ArrayValueTest, UserTypeElementsWithStringsAreCopiedDeeply) {
    // Describes an 8-byte element: the string pointer at offset 0, the Long at offset 4, which
    // again assumes 4-byte pointers. Static, because the arrays are given a pointer to the layout.
    static const qv::UserTypeElement elements[] = {
        {L"Name", 0, qv::type_code::String, 0, {}, {}, nullptr},
        {L"Count", 4, qv::type_code::Long, 0, {}, {}, nullptr},
    };
    static const qv::UserTypeLayout layout = {L"Entry", qv::UserTypeCode(7), 8, 2, elements};
    qv::TypeCode entries = qv::WithDimensions(layout.code, 7);
    // Built without the helper, since Variable has no parameter for a layout, but from the same
    // slots, so these count towards the four.
    qv::ArrayValue *source = qv::ConstructArrayStorage(storage[used++], entries, 0, nullptr, &layout);
    qv::ArrayValue *target = qv::ConstructArrayStorage(storage[used++], entries, 0, nullptr, &layout);
    Destroy g1{source}, g2{target};
    PushBounds({{1, 3}});
    source->ReDim(1, VT_EMPTY);
    ASSERT_EQ(Raised(), 0);
    for (long i = 1; i <= 3; ++i) {
        void *address = nullptr;
        // The address of an element is also that of its Name, the member at offset 0, so the
        // string can be stored there directly. The element then owns it.
        ASSERT_EQ(Number(qv::ElementAddress(source->Array(), 1, &i, &address)), 0);
        *static_cast<BSTR *>(address) = SysAllocString(L"entry");
    }
    target->StoreValue(source);
    ASSERT_EQ(Raised(), 0);
    long three = 3;
    void *from = nullptr, *to = nullptr;
    ASSERT_EQ(Number(qv::ElementAddress(source->Array(), 1, &three, &from)), 0);
    ASSERT_EQ(Number(qv::ElementAddress(target->Array(), 1, &three, &to)), 0);
    // Different pointers with equal text. A copy of the bytes alone would share one string, and it
    // would be freed twice when both arrays are released.
    EXPECT_NE(*static_cast<BSTR *>(to), *static_cast<BSTR *>(from));
    EXPECT_STREQ(*static_cast<BSTR *>(to), L"entry");

    PushBounds({{1, 1}});
    target->ReDim(1, layout.code);  // Preserve: the dropped elements release their strings
    EXPECT_EQ(Raised(), 0);
    EXPECT_EQ(target->UBound(0), 1);
    // Frees the source's strings. The target's first element must still read "entry" afterwards.
    source->Erase();
    EXPECT_EQ(source->DimCount(), 0);
    long one = 1;
    ASSERT_EQ(Number(qv::ElementAddress(target->Array(), 1, &one, &to)), 0);
    EXPECT_STREQ(*static_cast<BSTR *>(to), L"entry");
    stack.Push(target);
    PushIndexes({1});
    target->Index(1, qv::kIndexRead);
    EXPECT_EQ(stack.Top()->KindFlags(), qv::kKindUserType);
    // Same address as the element itself, so member access through the value changes the array and
    // not a copy.
    EXPECT_EQ(stack.Top()->Address(), to);
    stack.Pop();
}

// A reference changes the variable's array; a copy does not; both leave the arena as
// they found it when popped. A variable's array passes to a Variant parameter by
// reference.
TEST_F(ArrayValueTest, ReferencesCopiesAndVariantsOfAVariable) {
    qv::ArrayValue *a = Variable(qv::type_code::Integer, {});
    Destroy guard{a};
    // MakeRef also pushes the reference, which is why a Pop follows. Popping it ends the reference
    // only; the array made through it stays with the variable.
    qv::Value *reference = a->MakeRef();
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->StorageKind(), qv::StorageKind::Storage);
    PushBounds({{0, 2}});
    reference->ReDim(1, VT_EMPTY);
    EXPECT_EQ(a->UBound(0), 2);
    stack.Pop();
    EXPECT_EQ(a->UBound(0), 2);
    StoreLong(a, {2}, 5);

    qv::Value *copy = a->Copy();  // pushed
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->StorageKind(), qv::StorageKind::Temporary);
    // Changes the variable after the copy was taken: the copy must still answer 5 while the
    // variable reads 6.
    StoreLong(a, {2}, 6);
    EXPECT_EQ(stack.Depth(), 1u);
    // The copy already lies on the stack where Copy left it, so only the index is pushed before
    // Index is called on it.
    PushIndexes({2});
    copy->Index(1, qv::kIndexRead);
    ASSERT_EQ(stack.Depth(), 1u);
    EXPECT_EQ(stack.Top()->GetLong(), 5);
    stack.Pop();
    EXPECT_EQ(ReadLong(a, {2}), 6);
    EXPECT_EQ(arena.Used(), 0u);

    VARIANT v;
    VariantInit(&v);
    qv::MakeVariant(a, &v);
    EXPECT_EQ(V_VT(&v), VT_BYREF | VT_ARRAY | VT_I2);
    // The Variant points at the variable's own slot and not at the current array, so a ReDim by
    // the callee becomes visible in the variable.
    EXPECT_EQ(V_ARRAYREF(&v), a->Slot());
}

// The file statements' stream 1, in memory.
class FileStream final : public qv::BinaryStream {
public:
    bool Read(void *bytes, uint32_t count) override {
        // A short read fails as a whole and moves nothing, so the position still marks the start
        // of the incomplete data.
        if (position + count > data.size()) return false;
        memcpy(bytes, data.data() + position, count);
        position += count;
        return true;
    }
    bool Write(const void *bytes, uint32_t count) override {
        const char *from = static_cast<const char *>(bytes);
        data.insert(data.end(), from, from + count);
        return true;
    }
    bool RandomMode() const override { return random; }
    std::vector<char> data;
    size_t position = 0;
    bool random = true;
};

// A global, because the hook is a plain function without a context argument. It must point at a
// live FileStream or be null.
FileStream *openFile = nullptr;
// Only number 1 can be open; null for another number is what makes the statement fail with 10052.
qv::BinaryStream *FindFile(int number) { return number == 1 ? openFile : nullptr; }

// Get and Put of one element use the Variant form whatever the element type; of the
// whole array, the array form with its descriptor in Random mode.
TEST_F(ArrayValueTest, GetAndPutOfElementsAndWholeArrays) {
    FileStream file;
    openFile = &file;
    ScopedHook<qv::BinaryStream *(*)(int)> hook(&qv::EngineHooks::openStream, FindFile);
    qv::ArrayValue *a = Variable(qv::type_code::Integer, {});
    Destroy guard{a};
    PushBounds({{1, 2}});
    a->ReDim(1, VT_EMPTY);
    StoreLong(a, {2}, 258);

    // The file number takes the place below the array where Let has its value, and Index consumes
    // it in the same way.
    qv::PushInteger(1);
    stack.Push(a);
    PushIndexes({2});
    a->Index(1, static_cast<int>(qv::AssignMode::Put));
    EXPECT_EQ(Raised(), 0);
    // Type 2 (VT_I2) in two bytes, then 258 = 1 * 256 + 2 as the bytes 2, 1. A single element has
    // no descriptor, even in Random mode.
    EXPECT_EQ(file.data, (std::vector<char>{2, 0, 2, 1}));

    file.data = {3, 0, 7, 0, 0, 0};  // a Long 7 read into an Integer element
    qv::PushInteger(1);
    stack.Push(a);
    PushIndexes({1});
    a->Index(1, static_cast<int>(qv::AssignMode::Get));
    EXPECT_EQ(stack.Depth(), 0u);
    EXPECT_EQ(ReadLong(a, {1}), 7);

    qv::PushInteger(2);
    stack.Push(a);
    PushIndexes({1});
    a->Index(1, static_cast<int>(qv::AssignMode::Put));
    EXPECT_EQ(Raised(), 10052);

    file.data.clear();
    // For the whole array the number is passed to Assign as an argument. Assign does not pop it,
    // so the test does.
    qv::Value *number = qv::PushInteger(1);
    a->Assign(number, qv::AssignMode::Put);
    stack.Pop();
    // One dimension (1, 0), its count 2 and its lower bound 1 in four bytes each, then the bare
    // elements 7 and 258. Within the array the elements carry no type of their own.
    EXPECT_EQ(file.data, (std::vector<char>{1, 0, 2, 0, 0, 0, 1, 0, 0, 0, 7, 0, 2, 1}));

    qv::ArrayValue *b = Variable(qv::type_code::Integer, {});
    Destroy guardB{b};
    // The earlier element read moved the position by six bytes, so the array has to be read again
    // from the start. The target has no shape and takes 1 To 2 from the descriptor.
    file.position = 0;
    number = qv::PushInteger(1);
    b->Assign(number, qv::AssignMode::Get);
    stack.Pop();
    EXPECT_EQ(b->LBound(0), 1);
    EXPECT_EQ(ReadLong(b, {2}), 258);
    // The stream is a local of this test, so the global must not keep its address.
    openFile = nullptr;
}

}  // namespace
