// Binary file forms of Get and Put: numbers as their bytes, Strings with and without
// their length prefix, fixed-length strings, Variants and user-defined types.
#include <gtest/gtest.h>

#include "values/file_forms.h"
#include "values/user_type.h"
#include "values_test_support.h"
#include "scoped_hook.h"

namespace qv::testing {
namespace {

using FileFormsTest = ValueTest;

// These tests write a value to an in-memory stream, compare the exact bytes, and for most forms
// read the bytes back into fresh or reused storage. The second argument of FileIO and
// VariantFileIO picks the direction: false writes, true reads. Successive transfers on one stream
// continue where the last one ended, so the order of calls decides the expected bytes. A failed
// transfer shows through the error number that TakeError answers. The last test goes through
// Assign instead, where a file number has to lead to the stream first.
std::vector<unsigned char> Bytes(std::initializer_list<int> list) {
    std::vector<unsigned char> out;
    for (int b : list) out.push_back(static_cast<unsigned char>(b));
    return out;
}

MemoryStream *streamForLookup = nullptr;
// Knows only number 3, so any other number gives a null stream. The test has to set
// streamForLookup before a transfer asks for it.
BinaryStream *LookupStream(int number) { return number == 3 ? streamForLookup : nullptr; }

TEST_F(FileFormsTest, NumbersAreTheirLittleEndianBytes) {
    MemoryStream stream;
    Storage i(type_code::Integer), l(type_code::Long), b(type_code::Boolean), y(type_code::Byte);
    i->StoreInteger(0x0102);
    l->StoreLong(-2);
    b->StoreBoolean(VARIANT_TRUE);
    y->StoreByte(7);
    for (Value *v : {i.get(), l.get(), b.get(), y.get()}) v->FileIO(&stream, false);
    // The Integer gives 2, 1, the Long -2 gives FE FF FF FF, and the Boolean takes two bytes
    // because VARIANT_TRUE is -1. The Byte adds a single 7, nine bytes in all.
    EXPECT_EQ(stream.data, Bytes({2, 1, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 7}));
    stream.Rewind();
    Storage back(type_code::Integer);
    back->FileIO(&stream, true);
    EXPECT_EQ(back->GetInteger(), 0x0102);
    EXPECT_EQ(TakeError(), 0);
}

TEST_F(FileFormsTest, StringsCarryAPrefixOnlyInRandomMode) {
    Storage s(type_code::String);
    s->StoreString(SysAllocString(L"abc"));
    MemoryStream binary(false), random(true);
    s->FileIO(&binary, false);
    s->FileIO(&random, false);
    EXPECT_EQ(binary.data, Bytes({'a', 'b', 'c'}));
    EXPECT_EQ(random.data, Bytes({3, 0, 'a', 'b', 'c'}));

    // Without a prefix a read takes as many bytes as the String has characters.
    binary.data = Bytes({'x', 'y', 'z', 'w'});
    Storage target(type_code::String);
    // The old content sets the read length: "12" has two characters, so only 'x' and 'y' are taken
    // from the four bytes.
    target->StoreString(SysAllocString(L"12"));
    target->FileIO(&binary, true);
    EXPECT_EQ(Owned(target->GetString(false)), L"xy");
    random.Rewind();
    // Here the prefix 3, 0 decides the length, and the two characters already in target do not
    // limit the read.
    target->FileIO(&random, true);
    EXPECT_EQ(Owned(target->GetString(false)), L"abc");

    MemoryStream negative(true);
    // As a signed 16-bit prefix these bytes mean -1, a length that no String can have.
    negative.data = Bytes({0xFF, 0xFF});
    target->FileIO(&negative, true);
    EXPECT_EQ(TakeError(), 10059);
}

TEST_F(FileFormsTest, FixedLengthStringsAreExactlyTheirCharacters) {
    Storage f(FixedStringCode(4));
    f->StoreString(SysAllocString(L"ab"));
    MemoryStream stream(true);
    f->FileIO(&stream, false);
    // The two missing characters are filled with spaces, and even in random mode no length prefix
    // is written.
    EXPECT_EQ(stream.data, Bytes({'a', 'b', ' ', ' '}));
}

TEST_F(FileFormsTest, VariantsWriteTheirTypeFirst) {
    // The first two bytes are the VARTYPE, low byte first, and the data follows. Empty and Null
    // end after the type. "hi" gives 8, 0 for VT_BSTR, 2, 0 for the length, then its characters;
    // an error value carries four bytes.
    struct Case {
        V value;
        std::vector<unsigned char> bytes;
    } const cases[] = {
        {I2(5), Bytes({2, 0, 5, 0})},
        {kEmpty, Bytes({0, 0})},
        {kNull, Bytes({1, 0})},
        {Str(L"hi"), Bytes({8, 0, 2, 0, 'h', 'i'})},
        {Bool(true), Bytes({11, 0, 0xFF, 0xFF})},
        {Err(7), Bytes({10, 0, 7, 0, 0, 0})},
    };
    for (const Case &c : cases) {
        MemoryStream stream;
        VARIANT v = Make(c.value);
        EXPECT_TRUE(VariantFileIO(&stream, false, &v)) << Describe(c.value);
        EXPECT_EQ(stream.data, c.bytes) << Describe(c.value);
        VARIANT back;
        // VariantClear later reads the type of back, so it needs a valid one even if the read
        // fails.
        VariantInit(&back);
        EXPECT_TRUE(VariantFileIO(&stream, true, &back));
        EXPECT_EQ(Describe(back), Describe(c.value));
        VariantClear(&back);
        VariantClear(&v);
    }
    EXPECT_EQ(TakeError(), 0);
}

TEST_F(FileFormsTest, VariantFormErrors) {
    FakeObject fake;
    VARIANT object;
    object.vt = VT_DISPATCH;
    // The fake lives on the stack and object only borrows it, so object is not passed to
    // VariantClear, which would release it.
    object.pdispVal = &fake;
    MemoryStream stream;
    EXPECT_FALSE(VariantFileIO(&stream, false, &object));
    EXPECT_EQ(TakeError(), 10080);

    VARIANT target;
    VariantInit(&target);
    // Type 9 is VT_DISPATCH, refused on reading with the same number as on writing. A type that is
    // not known at all, such as 99 below, gives 10059 instead.
    stream.data = Bytes({9, 0, 0, 0, 0, 0});
    EXPECT_FALSE(VariantFileIO(&stream, true, &target));
    EXPECT_EQ(TakeError(), 10080);
    MemoryStream unknownType;
    unknownType.data = Bytes({99, 0});
    EXPECT_FALSE(VariantFileIO(&unknownType, true, &target));
    EXPECT_EQ(TakeError(), 10059);

    // Reading into a by-reference Variant converts into the referenced storage.
    short number = 0;
    VARIANT reference;
    reference.vt = VT_BYREF | VT_I2;
    reference.piVal = &number;
    MemoryStream text;
    // The stream holds the String "42", yet the target refers to a short, so the text must arrive
    // there as the number 42.
    text.data = Bytes({8, 0, 2, 0, '4', '2'});
    EXPECT_TRUE(VariantFileIO(&text, true, &reference));
    EXPECT_EQ(number, 42);
}

TEST_F(FileFormsTest, UserTypesTransferTheirElementsInOrder) {
    // The Integer lies at offset 0, the String pointer at 4 and the Byte array with bounds 0 to 1
    // at 8 and 9. The offsets leave four bytes for the BSTR, which fits 4-byte pointers.
    UserTypeElement elements[3] = {
        {L"n", 0, type_code::Integer, 0, {}, {}, nullptr},
        {L"s", 4, type_code::String, 0, {}, {}, nullptr},
        {L"k", 8, type_code::Byte, 1, {0}, {1}, nullptr},
    };
    UserTypeLayout layout = {L"T", UserTypeCode(1), 12, 3, elements};
    Storage a(layout.code, &layout);
    BYTE *data = static_cast<BYTE *>(a->Address());
    *reinterpret_cast<short *>(data) = 1;
    *reinterpret_cast<BSTR *>(data + 4) = SysAllocString(L"ab");
    data[8] = 5;
    data[9] = 6;
    MemoryStream stream;
    a->FileIO(&stream, false);
    // The padding at offsets 2 and 3 is not written. The String appears as its length and
    // characters, not as its pointer, and the array elements follow one another.
    EXPECT_EQ(stream.data, Bytes({1, 0, 2, 0, 'a', 'b', 5, 6}));
    Storage b(layout.code, &layout);
    b->FileIO(&stream, true);
    BYTE *read = static_cast<BYTE *>(b->Address());
    EXPECT_EQ(Text(*reinterpret_cast<BSTR *>(read + 4)), L"ab");
    EXPECT_EQ(read[9], 6);
    EXPECT_EQ(TakeError(), 0);
}

TEST_F(FileFormsTest, GetAndPutFindTheStreamByNumber) {
    MemoryStream stream;
    streamForLookup = &stream;
    // The replaced hook holds for this scope, so Assign gets its streams from LookupStream.
    ScopedHook<BinaryStream *(*)(int)> hook(&EngineHooks::openStream, LookupStream);
    Storage i(type_code::Integer);
    i->StoreInteger(9);
    Value *number = PushInteger(3);
    i->Assign(number, AssignMode::Put);
    // Number 4 has no stream, so this Get fails with 10052 and the bytes of the earlier Put stay
    // as they were.
    Value *wrong = PushInteger(4);
    i->Assign(wrong, AssignMode::Get);
    // Both file numbers are still on the value stack after the two Assign calls and are removed
    // together.
    StackPop(2);
    EXPECT_EQ(TakeError(), 10052);
    EXPECT_EQ(stream.data, Bytes({9, 0}));
    // The stream is local to this test, so the global pointer must not outlive it.
    streamForLookup = nullptr;
}

}  // namespace
}  // namespace qv::testing
