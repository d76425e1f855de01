// Text forms: the display form, the Print # and Write # forms, reading fields and lines
// back for Input # and Line Input #, and the Variants made from fields.
#include <gtest/gtest.h>

#include "values/text_forms.h"
#include "values/variant_conversion.h"
#include "values_test_support.h"

namespace qv::testing {
namespace {

using DisplayFormTest = ValueTest;

// These tests check the conversions between values and text in both directions. Values become text
// through DisplayForm, or through AppendWriteForm into a StringSink. Text in a TextSource is split
// by ReadField or ReadLine, and VariantFromField turns a field and its enclosure into a Variant.
// Failures show up in TakeError, which the tests read after the call under test.
std::wstring Shown(const V &v) {
    VARIANT made = Make(v);
    std::wstring text = Owned(DisplayForm(&made));
    VariantClear(&made);
    return text;
}

// With quoted true this gives the Write # form, otherwise the Print # form: a"b comes out as
// "a""b" or unchanged.
std::wstring Written(const V &v, bool quoted) {
    VARIANT made = Make(v);
    StringSink sink;
    AppendWriteForm(&made, &sink, quoted);
    VariantClear(&made);
    return sink.Text();
}

TEST_F(DisplayFormTest, TypeCharactersQuotesAndHashes) {
    // The suffix tells the type, as in 5% for a 2-byte and 70000& for a 4-byte integer; a byte has
    // none. The error shows the low 16 bits of its SCODE, so 0x800A000D reads Error 13. Day 36527
    // is January 2, 2000, month first.
    struct Case {
        V value;
        const wchar_t *expected;
    } const cases[] = {
        {I2(5), L"5%"},         {I2(-5), L"-5%"},        {R8(2.5), L"2.5#"},
        {U1(7), L"7"},          {I4(70000), L"70000&"},  {R4(1.5), L"1.5!"},
        {Cy(1.5), L"1.5@"},     {Dt(36527), L"#1/2/2000#"}, {Str(L"a\"b"), L"\"a\"\"b\""},
        {Str(L""), L"\"\""},    {kEmpty, L"Empty"},      {kNull, L"Null"},
        {Bool(true), L"True"},  {Bool(false), L"False"}, {Err(static_cast<SCODE>(0x800A000D)), L"Error 13"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Shown(c.value), c.expected) << Describe(c.value);
}

TEST_F(DisplayFormTest, ReferencesObjectsAndUnknowns) {
    short five = 5;
    VARIANT reference;
    reference.vt = VT_BYREF | VT_I2;
    // The Variant only points at the local variable and owns nothing, so it needs no VariantClear.
    reference.piVal = &five;
    EXPECT_EQ(Owned(DisplayForm(&reference)), L"5%");

    VARIANT object;
    object.vt = VT_DISPATCH;
    object.pdispVal = nullptr;
    EXPECT_EQ(Owned(DisplayForm(&object)), L"Nothing");
    // The fake lives on the stack, and the Variants that point to it are not cleared, so no
    // reference is released that was never added.
    FakeObject fake;
    object.pdispVal = &fake;
    StringSink address;
    // The address differs from run to run, so the expected text is built from the same pointer.
    AppendAddress(&fake, &address);
    EXPECT_EQ(Owned(DisplayForm(&object)), L"[Object@" + std::wstring(address.Text()) + L"]");

    VARIANT unknown;
    unknown.vt = VT_UNKNOWN;
    unknown.punkVal = nullptr;
    EXPECT_EQ(Owned(DisplayForm(&unknown)), L"[Unknown@Nothing]");
    unknown.punkVal = &fake;
    EXPECT_EQ(Owned(DisplayForm(&unknown)), L"[Unknown@" + std::wstring(address.Text()) + L"]");
}

TEST_F(DisplayFormTest, PrintAndWriteForms) {
    // Print # puts a blank where a minus sign would stand, so 5 gives " 5" and -5 gives "-5";
    // Write # adds no blank. Write # also sets Booleans, Null, dates and errors between hashes,
    // and writes nothing for Empty.
    struct Case {
        V value;
        bool quoted;
        const wchar_t *expected;
    } const cases[] = {
        {I2(5), false, L" 5"},          {I2(-5), false, L"-5"},         {I2(5), true, L"5"},
        {R8(2.5), false, L" 2.5"},      {Cy(1.5), true, L"1.5"},        {U1(7), false, L" 7"},
        {Bool(true), true, L"#TRUE#"},  {Bool(false), true, L"#FALSE#"}, {Bool(true), false, L"True"},
        {kNull, true, L"#NULL#"},       {kNull, false, L"Null"},        {kEmpty, true, L""},
        {Str(L"a\"b"), true, L"\"a\"\"b\""}, {Str(L"a\"b"), false, L"a\"b"},
        {Dt(36527), true, L"#1/2/2000#"}, {Dt(36527), false, L"1/2/2000"},
        {Err(static_cast<SCODE>(0x800A000D)), true, L"#Error 13#"}, {Err(static_cast<SCODE>(0x800A000D)), false, L"Error 13"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Written(c.value, c.quoted), c.expected) << Describe(c.value) << " quoted " << c.quoted;
    EXPECT_EQ(TakeError(), 0);
}

TEST_F(DisplayFormTest, WriteOfAnArrayIsAMismatch) {
    // Two elements with lower bound 0.
    SAFEARRAYBOUND bound = {2, 0};
    VARIANT array;
    array.vt = VT_ARRAY | VT_VARIANT;
    array.parray = SafeArrayCreate(VT_VARIANT, 1, &bound);
    StringSink sink;
    AppendWriteForm(&array, &sink, true);
    EXPECT_EQ(TakeError(), 10080);
    // The mismatch must be found before any text is written, so that no partial output remains.
    EXPECT_EQ(sink.Length(), 0u);
    // Clearing the Variant also destroys the array it holds.
    VariantClear(&array);
}

TEST_F(DisplayFormTest, ValuesPrintTheirDisplayForm) {
    Storage i(type_code::Integer);
    i->StoreInteger(5);
    StringSink sink;
    i->Print(&sink);
    i->Write(&sink, false);
    Storage s(type_code::String);
    s->StoreString(SysAllocString(L"x"));
    s->Write(&sink, true);
    // All three calls append to one sink: Print gives 5%, the unquoted Write gives " 5" and the
    // quoted one "x" in quotes.
    EXPECT_STREQ(sink.Text(), L"5% 5\"x\"");
}

struct Field {
    const wchar_t *text;
    FieldEnclosure enclosure;
};

// Reading goes on until ReadField fails, and the end of the input counts as a failure too. The
// error is therefore 10053 after a complete read and 10055 after a malformed field. When
// enclosures are requested, they line up with the fields by index.
std::vector<std::wstring> ReadAll(const wchar_t *input, bool allowHash, int *error,
                                  std::vector<FieldEnclosure> *enclosures = nullptr) {
    TextSource source(input);
    std::vector<std::wstring> fields;
    for (;;) {
        BSTR text = nullptr;
        FieldEnclosure enclosure;
        if (!ReadField(&source, allowHash, &text, &enclosure)) break;
        fields.push_back(Owned(text));
        if (enclosures) enclosures->push_back(enclosure);
    }
    *error = TakeError();
    return fields;
}

TEST_F(DisplayFormTest, InputFieldsAndTheirEnclosures) {
    int error = 0;
    std::vector<FieldEnclosure> enclosures;
    // The blanks around 12 are dropped, and the empty line and indentation before #NULL# yield no
    // field of their own. Two commas in a row do yield an empty one.
    auto fields = ReadAll(L"\"a\"\"b\", 12 ,x\r\n\r\n  #NULL#,,last", true, &error, &enclosures);
    ASSERT_EQ(fields.size(), 6u);
    EXPECT_EQ(fields[0], L"a\"b");
    EXPECT_EQ(fields[1], L"12");
    EXPECT_EQ(fields[2], L"x");
    EXPECT_EQ(fields[3], L"NULL");
    EXPECT_EQ(fields[4], L"");
    EXPECT_EQ(fields[5], L"last");
    EXPECT_EQ(enclosures[0], FieldEnclosure::Quotes);
    EXPECT_EQ(enclosures[1], FieldEnclosure::None);
    // The hashes are gone from the text, so only the enclosure still tells #NULL# from the plain
    // word NULL.
    EXPECT_EQ(enclosures[3], FieldEnclosure::Hashes);
    EXPECT_EQ(error, 10053);   // the read after the last field

    // Without a Variant target "#" is an ordinary character.
    fields = ReadAll(L"#5#", false, &error);
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0], L"#5#");
}

TEST_F(DisplayFormTest, MalformedFields) {
    struct Case {
        const wchar_t *input;
        size_t fieldsBefore;
    } const cases[] = {
        {L"\"open", 0}, {L"\"line\rend\"", 0}, {L"abc def", 0}, {L"\"a\"b", 0}, {L"1,#2", 1},
    };
    for (const Case &c : cases) {
        int error = 0;
        // Hashes must be allowed here: otherwise the # in the last input would be an ordinary
        // character and #2 a valid field.
        auto fields = ReadAll(c.input, true, &error);
        EXPECT_EQ(error, 10055) << Narrow(c.input);
        EXPECT_EQ(fields.size(), c.fieldsBefore) << Narrow(c.input);
    }
}

TEST_F(DisplayFormTest, FieldsHoldAtMost255Characters) {
    std::wstring exact(255, L'a');
    int error = 0;
    auto fields = ReadAll(exact.c_str(), false, &error);
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].size(), 255u);
    // One character too many fails the read; the field is neither cut to 255 nor split in two.
    std::wstring tooLong(256, L'a');
    fields = ReadAll(tooLong.c_str(), false, &error);
    EXPECT_EQ(fields.size(), 0u);
    EXPECT_EQ(error, 10055);
    std::wstring quoted = L"\"" + std::wstring(256, L'q') + L"\"";
    fields = ReadAll(quoted.c_str(), false, &error);
    EXPECT_EQ(error, 10055);
    // Enclosed fields of exactly 255 characters, one of them a doubled quote.
    std::wstring full = L"\"" + std::wstring(255, L'q') + L"\"," + L"#" + std::wstring(255, L'1') + L"#";
    fields = ReadAll(full.c_str(), true, &error);
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].size(), 255u);
    EXPECT_EQ(fields[1].size(), 255u);
    // The limit applies to the resulting text, not to the source: 254 letters and a doubled quote
    // take 258 characters with the enclosing quotes but give 255.
    std::wstring doubled = L"\"" + std::wstring(254, L'q') + L"\"\"\"";
    fields = ReadAll(doubled.c_str(), false, &error);
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0], std::wstring(254, L'q') + L"\"");
}

TEST_F(DisplayFormTest, LineInputReadsToTheCarriageReturn) {
    // Commas and quotes stay in the line. A carriage return ends it with or without a line feed
    // after it, and the last line needs neither.
    TextSource source(L"one, two\r\n\"three\"\rfour");
    const wchar_t *expected[] = {L"one, two", L"\"three\"", L"four"};
    for (const wchar_t *line : expected) {
        BSTR text = nullptr;
        ASSERT_TRUE(ReadLine(&source, &text));
        EXPECT_EQ(Owned(text), line);
    }
    BSTR text = nullptr;
    EXPECT_FALSE(ReadLine(&source, &text));
    EXPECT_EQ(TakeError(), 10053);
}

TEST_F(DisplayFormTest, VariantsFromFields) {
    // The text 12 becomes a string when quoted or read by Line Input #, and an Integer otherwise.
    // Error 70000 fails because the code part of an SCODE has 16 bits, at most 65535.
    struct Case {
        const wchar_t *text;
        FieldEnclosure enclosure;
        bool lineInput;
        V expected;
        int error;
    } const cases[] = {
        {L"NULL", FieldEnclosure::Hashes, false, kNull, 0},
        {L"TRUE", FieldEnclosure::Hashes, false, Bool(true), 0},
        {L"false", FieldEnclosure::Hashes, false, Bool(false), 0},
        {L"Error 13", FieldEnclosure::Hashes, false, Err(static_cast<SCODE>(0x8004000D)), 0},
        {L"Error 70000", FieldEnclosure::Hashes, false, kEmpty, 10062},
        {L"1/2/2000", FieldEnclosure::Hashes, false, Dt(36527), 0},
        {L"12", FieldEnclosure::Quotes, false, Str(L"12"), 0},
        {L"12", FieldEnclosure::None, false, I2(12), 0},
        {L"2.5", FieldEnclosure::None, false, R8(2.5), 0},
        {L"12", FieldEnclosure::None, true, Str(L"12"), 0},
        {L"word", FieldEnclosure::None, false, Str(L"word"), 0},
        {L"", FieldEnclosure::None, false, kEmpty, 0},
    };
    for (const Case &c : cases) {
        // Empty text is passed as a null BSTR, which by convention equals an empty string.
        BSTR text = c.text[0] ? SysAllocString(c.text) : nullptr;
        VARIANT out;
        // The Variant has to start out Empty so that the VariantClear below is valid even if the
        // conversion fails.
        VariantInit(&out);
        VariantFromField(text, c.enclosure, c.lineInput, &out);
        EXPECT_EQ(TakeError(), c.error) << Narrow(c.text);
        if (c.error == 0) EXPECT_EQ(Describe(out), Describe(c.expected)) << Narrow(c.text);
        VariantClear(&out);
        SysFreeString(text);
    }
}

TEST_F(DisplayFormTest, AlignTextForLSetAndRSet) {
    // The result has the length of the target: abc in a target of 5 gets two blanks, on the left
    // when right is set. A longer source loses its end in both directions, so abcdefg gives abcde.
    struct Case {
        const wchar_t *target, *source;
        bool right;
        const wchar_t *expected;
    } const cases[] = {
        {L"hello", L"abc", true, L"  abc"}, {L"hello", L"abc", false, L"abc  "},
        {L"hello", L"abcdefg", false, L"abcde"}, {L"hello", L"abcdefg", true, L"abcde"},
        {L"", L"abc", false, L""},
    };
    for (const Case &c : cases) {
        BSTR result = AlignText(c.target, lstrlenW(c.target), c.source, lstrlenW(c.source), c.right);
        EXPECT_EQ(Owned(result), c.expected) << Narrow(c.source);
    }
}

}  // namespace
}  // namespace qv::testing
