// The type-description compiler: entry layout of valid descriptions, every error
// message with its "<here>" position, the dispatch-identifier hash, and the String
// conversions an ANSI type makes around its implementation's functions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation/type_description.h"
#include "automation/type_object.h"
#include "quorvel.h"

namespace {

using qv::CompileDescription;
using qv::CompiledDescription;
using qv::DescriptionFailure;

// An entry as text: "name id index kind result(param:type,...)", ids in hex.
std::string Describe(const METHODDATA &m) {
    char head[160];
    // The identifier is printed as an unsigned value, so negative ones appear in full: -4 becomes
    // fffffffc.
    snprintf(head, sizeof head, "%ls %lx %u %u %u(", m.szName, static_cast<unsigned long>(m.dispid),
             m.iMeth, m.wFlags, m.vtReturn);
    std::string text = head;
    for (UINT i = 0; i < m.cArgs; ++i) {
        char param[96];
        snprintf(param, sizeof param, "%s%ls:%u", i ? "," : "", m.ppdata[i].szName, m.ppdata[i].vt);
        text += param;
    }
    return text + ")";
}

// Turns either outcome into a list of strings that can be compared in one step: a single "error:
// ..." string on failure, otherwise one string per entry in order, followed by the interface name
// if the description gives one.
std::vector<std::string> Compile(const wchar_t *text, bool ansi = false) {
    CompiledDescription d;
    DescriptionFailure failure;
    std::vector<std::string> entries;
    if (!CompileDescription(text, ansi, &d, &failure)) {
        BSTR message = qv::DescriptionFailureText(failure);
        char buffer[600];
        snprintf(buffer, sizeof buffer, "error: %ls", message);
        // The failure text is a BSTR owned by the caller, so it is copied into the buffer before
        // it is freed.
        SysFreeString(message);
        return {buffer};
    }
    for (UINT i = 0; i < d.count; ++i) {
        // The calling convention is the same for all entries, so it is checked here and left out
        // of the compared text.
        EXPECT_EQ(d.methods[i].cc, CC_STDCALL);
        entries.push_back(Describe(d.methods[i]));
    }
    if (d.interfaceName) {
        char name[80];
        snprintf(name, sizeof name, "interface %ls", d.interfaceName);
        entries.push_back(name);
    }
    // Comes after the last use of the names, which the strings above have copied by then.
    qv::FreeDescription(&d);
    return entries;
}

struct ValidCase {
    const wchar_t *text;
    // One text can give two entries: "Name$ = NewName$" yields a get (2) with index 0 and a put
    // (4) with index 1 under the same identifier. The kind of the put follows the type: 8 for an
    // Object, 12 (4 and 8 together) for a Variant.
    std::vector<std::string> entries;
};

// Kinds: 1 method, 2 get, 4 put, 8 put-by-reference; types are VARTYPE numbers.
const ValidCase kValid[] = {
    {QV_CALLBACK_DESCRIPTION L"",
     {"DebugPrint 4b39a39f 0 1 0(CodeUnit:9,Text:8)", "DoEvents 4f43b6b5 1 1 0(CodeUnit:9)",
      "Notify 18db2c98 2 1 0(CodeUnit:9,Type:2)", "ReadMacro 4cf1267e 3 1 8(CodeUnit:9,MacroName:8)",
      "Window 2ab619b6 4 2 3()", "interface CallBack"}},
    {L"Count% =", {"Count 416dd94 0 2 2()"}},
    {L"Name$ = NewName$", {"Name 260de5 0 2 8()", "Name 260de5 1 4 0(NewName:8)"}},
    {L"Item(Index%) As Variant", {"Item 0 0 1 12(Index:2)"}},
    {L"Item?(Index%)", {"Item 0 0 1 12(Index:2)"}},
    {L"Value As Object = v As Object", {"Value 0 0 2 9()", "Value 0 1 8 0(v:9)"}},
    {L"Data(i&) As Variant = v?", {"Data 230ec1 0 2 12(i:3)", "Data 230ec1 1 12 0(i:3,v:12)"}},
    {L"_NewEnum+|Evaluate?(x$)", {"_NewEnum fffffffc 0 1 13()", "Evaluate fffffffb 1 1 12(x:8)"}},
    {L"5:AA0|ABP", {"AA0 5 0 1 0()", "ABP 10c10 1 1 0()"}},
    {L"0x7fffFFFF:A|4294967295:B", {"A 7fffffff 0 1 0()", "B ffffffff 1 1 0()"}},
    {L"Go ByRef x%, y As Double", {"Go 8af 0 1 0(x:16386,y:5)"}},
    {L"F() As Date|G/(a~,b@,c!,d^,e*)",
     {"F 46 0 1 7()", "G 47 1 1 17(a:11,b:6,c:4,d:7,e:9)"}},
    {L"\r\n  ; only a comment\n\tA  ; trailing\r\n\r\nB", {"A 41 0 1 0()", "B 42 1 1 0()"}},
    {L"a As string|b AS LONG", {"a 41 0 1 8()", "b 42 1 1 3()"}},
    {L"", {}},
};

TEST(TypeDescription, ValidDescriptionsGiveTheirEntries) {
    // Two rows need arithmetic to read. ByRef adds VT_BYREF (16384) to the type, so an Integer
    // parameter shows as 16386. In "5:AA0|ABP" the explicit 5 keeps two names apart that hash to
    // the same identifier, 10c10.
    for (const ValidCase &c : kValid) EXPECT_EQ(Compile(c.text), c.entries) << "text: " << c.text;
}

TEST(TypeDescription, AnsiDescriptionsAcceptByRefOtherThanString) {
    // Only strings are affected by the ANSI restriction, so a ByRef Integer compiles as usual. A
    // ByRef String is accepted in a wide description, with type 16384 + 8 = 16392.
    EXPECT_EQ(Compile(L"Go ByRef x%", true), std::vector<std::string>{"Go 8af 0 1 0(x:16386)"});
    EXPECT_EQ(Compile(L"Go ByRef s$", false), std::vector<std::string>{"Go 8af 0 1 0(s:16392)"});
}

struct ErrorCase {
    const wchar_t *text;
    // Only the ByRef String row sets this, because the same text is valid in a wide description.
    bool ansi;
    const char *box;  // the box text after "error: "
};

// These are macros and not constants so that the compiler can join them with the string literals
// next to them in the table.
#define TYPES_EXPECTED "Expecting '~', '%', '&', '!', '#', '^', '@', '$', '*', '+', '?' or As type"
#define NAMES_EXPECTED                                                                      \
    "Expecting 'Boolean', 'Byte', 'Integer', 'Long', 'Single', 'Double', 'Date', 'Currency', " \
    "'String', 'Object', 'Unknown' or 'Variant'"

// The expected text repeats only the failing piece, with <here> in front of the token that could
// not be used. A bar ends a piece just as a line break does, so "A\nAA0|ABP ; clash" shows "ABP
// <here>; clash" and neither A nor AA0 before it; AA0 is named in the message as the entry that
// already has the identifier. 4294967296 is one more than the largest number the valid cases
// accept.
const ErrorCase kErrors[] = {
    {L"Go x% y%", false, "Go x% <here>y%\n\nUnexpected text"},
    {L"Item(Index%)", false, "Item(Index%)<here>\n\n" NAMES_EXPECTED},
    {L"Name$ = NewName%", false, "Name$ = NewName%<here>\n\nProperty put and get types must be the same."},
    {L"A\nAA0|ABP ; clash", false, "ABP <here>; clash\n\nSame dispatch id used twice. AA0"},
    {L"5 Foo", false, "5 <here>Foo\n\nExpecting ':'"},
    {L"0x123456789:Foo", false, "<here>0x123456789:Foo\n\nNumber is too big"},
    {L"4294967296:Foo", false, "<here>4294967296:Foo\n\nNumber is too big"},
    {L"Foo(a% b%) As Long", false, "Foo(a% <here>b%) As Long\n\nExpecting ','"},
    {L"Foo(a%", false, "Foo(a%<here>\n\nExpecting ')'"},
    {L"Foo a", false, "Foo a<here>\n\n" TYPES_EXPECTED},
    {L"Foo a As Thing", false, "Foo a As <here>Thing\n\n" NAMES_EXPECTED},
    {L"Foo As", false, "Foo As<here>\n\n" NAMES_EXPECTED},
    {L"(x", false, "<here>(x\n\nExpecting an identifier"},
    {L"Foo(, a%) As Long", false, "Foo(<here>, a%) As Long\n\nExpecting an identifier"},
    {L"Foo ByRef s$", true, "Foo ByRef s$<here>\n\nAscii interface can't handle ByRef String param."},
    {L"=CallBack x", false, "=CallBack <here>x\n\nUnexpected text"},
    {L"A\n=CallBack", false, "<here>=CallBack\n\nExpecting an identifier"},
    {L"Count =", false, "Count <here>=\n\nUnexpected text"},
    {L"Go x%, y% As Long", false, "Go x%, y% <here>As Long\n\nUnexpected text"},
    {L"Name$ = v", false, "Name$ = v<here>\n\n" TYPES_EXPECTED},
};

TEST(TypeDescription, ErrorsShowTheLineWithHereAndTheMessage) {
    for (const ErrorCase &c : kErrors)
        EXPECT_EQ(Compile(c.text, c.ansi), std::vector<std::string>{std::string("error: ") + c.box})
            << "text: " << c.text;
}

TEST(TypeDescription, LongLinesAreCutAt200CharactersBeforeHere) {
    // The second parameter starts at character 205, beyond the 200 that are kept.
    std::wstring text = L"Go x%" + std::wstring(200, L' ') + L"y%";
    std::vector<std::string> result = Compile(text.c_str());
    ASSERT_EQ(result.size(), 1u);
    // "Go x%" takes 5 of the 200 characters, which leaves 195 blanks. What follows <here> is
    // absent as well, so y% does not appear.
    std::string expected = "error: Go x%" + std::string(195, ' ') + "<here>\n\nUnexpected text";
    EXPECT_EQ(result[0], expected);
}

TEST(TypeDescription, TokensLongerThan62CharactersAreRefused) {
    // One character over the limit. The name is not shortened but refused as a whole, with <here>
    // in front of it.
    std::wstring name(63, L'n');
    std::vector<std::string> result = Compile(name.c_str());
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0], "error: <here>" + std::string(63, 'n') + "\n\nExpecting an identifier");
    EXPECT_EQ(Compile(std::wstring(62, L'n').c_str()).size(), 1u);
}

// Pairs a name with its expected identifier. For AB the value 0x41 moves up five bits to 0x820 and
// is combined by exclusive or with 0x42, giving 0x862. For AA0 and ABP the third step is 0x10c20
// with 0x30 and 0x10c40 with 0x50, and both end at 0x10c10, the clash used in the description
// tests.
struct HashCase {
    const wchar_t *name;
    DISPID id;
};

// The upper-cased name folded with a rotation within 31 bits; fixed ids for the
// standard members; a zero hash becomes 0x40000000.
const HashCase kHashes[] = {
    {L"A", 0x41},           {L"ab", 0x862},          {L"AB", 0x862},
    {L"abcdefghij", 0x0e526979}, {L"DebugPrint", 0x4b39a39f}, {L"AA0", 0x10c10},
    {L"ABP", 0x10c10},      {L"_newenum", -4},       {L"Evaluate", -5},
    {L"item", 0},           {L"VALUE", 0},           {L"_", 0x5f},
    {L"\1\x20", 0x40000000},
};

TEST(TypeDescription, DispatchIdentifiersOfNames) {
    // The last row really folds to zero: 1 moves up to 0x20, and exclusive or with the blank, also
    // 0x20, clears it. Zero is the identifier of Item and Value, so the hash must not return it
    // for another name.
    for (const HashCase &c : kHashes)
        EXPECT_EQ(qv::NameDispatchId(c.name, wcslen(c.name)), c.id) << "name: " << c.name;
}

// An implementation object in the shape the platform's invoke calls: its first member
// points at a table of standard-call functions taking the object first.
class Texts {
public:
    // The order of the virtual functions is part of the test, because an entry's index selects the
    // function: Echo is 0, Length 1 and WideEcho 2. A function added in front would shift them
    // against the descriptions below.
    virtual BSTRA STDMETHODCALLTYPE Echo(BSTRA text) {
        // The length is given explicitly because an ANSI string carries its own, and a null
        // pointer is replaced since assign may not be handed one.
        seen.assign(text ? text : "", OA_SysStringLenA(text));
        return OA_SysDupStringA(text);
    }
    virtual long STDMETHODCALLTYPE Length(BSTRA text) { return static_cast<long>(OA_SysStringLenA(text)); }
    virtual BSTR STDMETHODCALLTYPE WideEcho(BSTR text) { return SysAllocString(text); }
    std::string seen;
};

HRESULT Call(ITypeInfo *type, Texts *object, const wchar_t *name, VARIANT *arg, VARIANT *result,
             UINT *argError = nullptr) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    // Starts as an identifier that no member has, so a failed name lookup does not go on to call
    // something by chance.
    MEMBERID id = DISPID_UNKNOWN;
    EXPECT_EQ(type->GetIDsOfNames(names, 1, &id), S_OK) << "name: " << name;
    // One positional argument and no named ones.
    DISPPARAMS params = {arg, nullptr, 1, 0};
    return type->Invoke(object, id, DISPATCH_METHOD, &params, result, nullptr, argError);
}

TEST(TypeObject, AnsiTypeConvertsStringArgumentsAndResults) {
    ITypeInfo *type = qv::TypeObject::Create(L"Echo$(Text$)|Length&(Text$)", true);
    ASSERT_NE(type, nullptr);
    Texts object;
    VARIANT arg, result;
    V_VT(&arg) = VT_BSTR;
    V_BSTR(&arg) = SysAllocString(L"hello");
    VariantInit(&result);
    ASSERT_EQ(Call(type, &object, L"Echo", &arg, &result), S_OK);
    EXPECT_EQ(object.seen, "hello");
    ASSERT_EQ(V_VT(&result), VT_BSTR);
    EXPECT_STREQ(V_BSTR(&result), L"hello");
    // The conversion must work on a copy, since the argument still belongs to the caller, who
    // clears it below.
    EXPECT_STREQ(V_BSTR(&arg), L"hello") << "the caller's argument is left as it was";
    VariantClear(&result);
    VariantClear(&arg);

    // The argument was cleared just before, so its fields can be overwritten without losing a
    // string.
    V_VT(&arg) = VT_R8;
    V_R8(&arg) = 2.5;
    ASSERT_EQ(Call(type, &object, L"Length", &arg, &result), S_OK);
    EXPECT_EQ(V_VT(&result), VT_I4);
    EXPECT_EQ(V_I4(&result), 3) << "2.5 arrives as its text form";
    EXPECT_EQ(V_VT(&arg), VT_R8);
    type->Release();
}

TEST(TypeObject, AnsiConversionFailureNamesTheArgument) {
    ITypeInfo *type = qv::TypeObject::Create(L"Length&(Text$)", true);
    ASSERT_NE(type, nullptr);
    Texts object;
    // An array cannot be turned into a string, which makes the conversion fail. The Variant takes
    // over the array, so VariantClear frees it and it needs no separate release.
    SAFEARRAY *array = SafeArrayCreateVector(VT_I4, 0, 2);
    VARIANT arg, result;
    V_VT(&arg) = VT_ARRAY | VT_I4;
    V_ARRAY(&arg) = array;
    VariantInit(&result);
    // A value the call would not produce, so that the 0 expected below must have been written by
    // Invoke.
    UINT argError = 99;
    EXPECT_TRUE(FAILED(Call(type, &object, L"Length", &arg, &result, &argError)));
    EXPECT_EQ(argError, 0u);
    VariantClear(&arg);
    type->Release();
}

TEST(TypeObject, WideTypePassesWideStrings) {
    // Echo and Length are listed only to give WideEcho the index 2, its place in the function
    // table of Texts.
    ITypeInfo *type = qv::TypeObject::Create(L"Echo$(Text$)|Length&(Text$)|WideEcho$(t$)", false);
    ASSERT_NE(type, nullptr);
    Texts object;
    VARIANT arg, result;
    V_VT(&arg) = VT_BSTR;
    V_BSTR(&arg) = SysAllocString(L"wide");
    VariantInit(&result);
    ASSERT_EQ(Call(type, &object, L"WideEcho", &arg, &result), S_OK);
    EXPECT_STREQ(V_BSTR(&result), L"wide");
    VariantClear(&result);
    VariantClear(&arg);
    type->Release();
}

TEST(TypeObject, InvokeChecksInstanceKindCountAndNames) {
    ITypeInfo *type = qv::TypeObject::Create(L"Echo$(Text$)|Size& = NewSize&", false);
    ASSERT_NE(type, nullptr);
    Texts object;
    VARIANT arg;
    V_VT(&arg) = VT_I4;
    V_I4(&arg) = 1;
    // The identifiers are computed from the names directly, which ties Invoke to the same hash
    // that the compiled entries use.
    DISPID echo = qv::NameDispatchId(L"Echo", 4), size = qv::NameDispatchId(L"Size", 4);
    // A property put passes its new value as an argument named DISPID_PROPERTYPUT; that is the one
    // name accepted here, and 7 stands for any other.
    DISPID put = DISPID_PROPERTYPUT, other = 7;
    DISPPARAMS one = {&arg, nullptr, 1, 0}, none = {nullptr, nullptr, 0, 0};
    DISPPARAMS namedPut = {&arg, &put, 1, 1}, namedOther = {&arg, &other, 1, 1};
    // Without an object there is no function table to call through, so the call is refused with a
    // plain argument error.
    EXPECT_EQ(type->Invoke(nullptr, echo, DISPATCH_METHOD, &one, nullptr, nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(type->Invoke(&object, echo, DISPATCH_PROPERTYGET, &one, nullptr, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(type->Invoke(&object, echo, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
              DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(type->Invoke(&object, echo, DISPATCH_METHOD, &namedOther, nullptr, nullptr, nullptr),
              DISP_E_NONAMEDARGS);
    EXPECT_EQ(type->Invoke(&object, size, DISPATCH_PROPERTYPUT, &namedOther, nullptr, nullptr, nullptr),
              DISP_E_NONAMEDARGS);
    VARIANT result;
    VariantInit(&result);
    // The name is the accepted one and the VT_I4 value already fits NewSize&. What differs from a
    // normal put is the result that is passed in, although a put entry has the result type 0.
    EXPECT_EQ(type->Invoke(&object, size, DISPATCH_PROPERTYPUT, &namedPut, &result, nullptr, nullptr),
              DISP_E_TYPEMISMATCH);
    METHODDATA *m = OA_GetMethodData(type, size, DISPATCH_PROPERTYPUT);
    ASSERT_NE(m, nullptr);
    // Echo has index 0, the get of Size 1 and its put 2. Get and put share one identifier, so the
    // kind has to select between them, and asking for Size as a method finds nothing.
    EXPECT_EQ(m->iMeth, 2u);
    EXPECT_EQ(OA_GetMethodData(type, size, DISPATCH_METHOD), nullptr);
    type->Release();
}

}  // namespace

namespace {

TEST(TypeObject, AnswersItsInterfaceNameAndForwardsTheRest) {
    // Only an interface name and no entries, so whatever is answered below cannot come from a
    // member.
    ITypeInfo *type = qv::TypeObject::Create(L"=Empty", false);
    ASSERT_NE(type, nullptr);
    BSTR name = nullptr;
    ASSERT_EQ(type->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr), S_OK);
    EXPECT_STREQ(name, L"Empty");
    SysFreeString(name);
    TYPEATTR *attr = nullptr;
    ASSERT_EQ(type->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->typekind, TKIND_COCLASS);
    EXPECT_EQ(attr->cImplTypes, 1);
    type->ReleaseTypeAttr(attr);
    void *comp = nullptr;
    // The type does not offer ITypeComp through QueryInterface; the binding has to be fetched with
    // GetTypeComp, and that object does answer for the interface.
    EXPECT_EQ(type->QueryInterface(IID_ITypeComp, &comp), E_NOINTERFACE);
    ITypeComp *binding = nullptr;
    ASSERT_EQ(type->GetTypeComp(&binding), S_OK);
    ASSERT_EQ(binding->QueryInterface(IID_ITypeComp, &comp), S_OK);
    static_cast<ITypeComp *>(comp)->Release();
    ITypeInfo *bound = nullptr;
    // Set to a different kind beforehand, so that DESCKIND_NONE must have been written by Bind. An
    // unknown name is not an error there: the call returns S_OK and reports through the kind that
    // it found nothing.
    DESCKIND kind = DESCKIND_FUNCDESC;
    BINDPTR ptr;
    EXPECT_EQ(binding->Bind(const_cast<LPOLESTR>(L"Nothing"), 0, INVOKE_FUNC, &bound, &kind, &ptr), S_OK);
    EXPECT_EQ(kind, DESCKIND_NONE);
    EXPECT_EQ(bound, nullptr);
    binding->Release();
    // Reaches zero only if each reference handed out above, including those held by the binding,
    // has been given back.
    EXPECT_EQ(type->Release(), 0u);
}

}  // namespace
