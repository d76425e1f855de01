// The type-description compiler: turns the short text notation of an interface into
// the method data the platform's CreateDispTypeInfo builds type information from.
//
// All method entries, their parameter arrays and every name of one description live
// in one zero-initialised block allocated in one piece, so a type frees its data with
// one call. The text is parsed twice: once to measure (every piece padded to a
// multiple of 8 bytes) and once to fill; both passes run the same parser, so a text
// that measures without error also fills without error.
#pragma once

#include <windows.h>
#include <oleauto.h>

namespace qv {

// The description errors and their messages; the order is the enum's.
#define QV_DESCRIPTION_ERRORS(X)                                                            \
    X(None, L"")                                                                            \
    X(UnexpectedText, L"Unexpected text")                                                   \
    X(ExpectingIdentifier, L"Expecting an identifier")                                      \
    X(NumberTooBig, L"Number is too big")                                                   \
    X(ExpectingColon, L"Expecting ':'")                                                     \
    X(ExpectingComma, L"Expecting ','")                                                     \
    X(ExpectingParen, L"Expecting ')'")                                                     \
    X(ExpectingType,                                                                        \
      L"Expecting '~', '%', '&', '!', '#', '^', '@', '$', '*', '+', '?' or As type")       \
    X(ExpectingTypeName,                                                                    \
      L"Expecting 'Boolean', 'Byte', 'Integer', 'Long', 'Single', 'Double', 'Date', "      \
      L"'Currency', 'String', 'Object', 'Unknown' or 'Variant'")                            \
    X(SameDispatchId, L"Same dispatch id used twice.")                                      \
    X(PutGetTypesDiffer, L"Property put and get types must be the same.")                   \
    X(AsciiByRefString, L"Ascii interface can't handle ByRef String param.")

enum class DescriptionError {
#define X(name, text) name,
    QV_DESCRIPTION_ERRORS(X)
#undef X
};

const wchar_t *DescriptionErrorMessage(DescriptionError error);

// Method kinds of an entry (METHODDATA::wFlags).
constexpr WORD kKindMethod = DISPATCH_METHOD;
constexpr WORD kKindGet = DISPATCH_PROPERTYGET;
constexpr WORD kKindPut = DISPATCH_PROPERTYPUT;
constexpr WORD kKindPutRef = DISPATCH_PROPERTYPUTREF;

// A compiled description: entries in definition order, all inside block.
struct CompiledDescription {
    void *block = nullptr;           // freed with FreeDescription
    METHODDATA *methods = nullptr;
    UINT count = 0;
    const wchar_t *interfaceName = nullptr;  // from the "=" line, null without one
};

// Where and why a description failed: the text of the failing line, the position
// within it where parsing stopped, the message and its extra text.
struct DescriptionFailure {
    DescriptionError error = DescriptionError::None;
    const wchar_t *line = nullptr;
    size_t lineLength = 0;
    size_t position = 0;
    wchar_t extra[64] = {};
};

// Compiles a description; an ANSI description refuses ByRef String parameters. On
// failure answers false with the first error in failure and nothing allocated.
bool CompileDescription(const wchar_t *text, bool ansi, CompiledDescription *out,
                        DescriptionFailure *failure);
void FreeDescription(CompiledDescription *description);

// The text of the "Method Definition Error" box: the line (at most 200 characters)
// with "<here>" where parsing stopped, "\n\n", the message and its extra text.
BSTR DescriptionFailureText(const DescriptionFailure &failure);

// The dispatch identifier a member name gets without an explicit one.
DISPID NameDispatchId(const wchar_t *name, size_t length);

// The automation type of a suffix character or "As" name, VT_EMPTY when none; and
// the suffix and "As" name of an automation type (null when outside the table).
VARTYPE SuffixType(wchar_t suffix);
VARTYPE TypeNameType(const wchar_t *name, size_t length);
wchar_t TypeSuffix(VARTYPE type);
const wchar_t *TypeName(VARTYPE type);

}  // namespace qv
