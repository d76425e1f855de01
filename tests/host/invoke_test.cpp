// Through the DLL: argument lists, the OA_Invoke family with its error flags, error
// raising from an implementation, dispatch objects made from a description, their
// introspection and enumerators, and a real automation server of the platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "box_recorder.h"
#include "quorvel.h"

namespace {

// Builds a dispatch object over a small C++ class and calls it back by name, so an argument
// travels from an OA_ARG list through the type description into a virtual function, and its result
// returns converted. InvokeTest makes the type, then the object, for its tests and releases them
// in reverse order. An invoke uses up its list, so OA_ArgStart comes before the next one. Failures
// answer an empty value and set a flag read with OA_InvokeError; errors raised by the
// implementation land in the caller's EXCEPINFO. The last test repeats the calls on the platform's
// Scripting.Dictionary.
std::string Take(BSTRA s) {
    std::string text = s ? std::string(s, OA_SysStringLenA(s)) : std::string();
    OA_SysFreeStringA(s);
    return text;
}

// The wide counterpart of Take: copies by the stored length, so embedded nulls survive, then frees
// the string. A null BSTR becomes an empty string, which means a caller cannot tell the two apart
// from the result.
std::wstring TakeW(BSTR s) {
    std::wstring text = s ? std::wstring(s, SysStringLen(s)) : std::wstring();
    SysFreeString(s);
    return text;
}

// Each line after the first is one entry, and a property line with both a get and a put makes two.
// That gives the indexes used below: Add 0, Total 1 and 2, Text 3 and 4, Fail 5, Concat 6, Twice
// 7.
const wchar_t kCounterType[] =
    L"=Counter\n"
    L"Add&(n&)\n"
    L"Total& = NewTotal&\n"
    L"Text$ = NewText$\n"
    L"Fail(code%) As Long\n"
    L"Concat$(a$, b%)  ; joins a string and a number\n"
    L"Twice Times%";

// The implementation: its functions in the order of the description's entries.
class Counter {
public:
    // The calls reach these functions by their place in the virtual table, so a virtual function
    // inserted, removed or moved here, a virtual destructor included, shifts the later ones away
    // from their entries in kCounterType.
    virtual long STDMETHODCALLTYPE Add(long n) { return total += n; }
    virtual long STDMETHODCALLTYPE GetTotal() { return total; }
    virtual void STDMETHODCALLTYPE PutTotal(long value) { total = value; }
    // Hands a fresh BSTR to the caller, who must free it; the member keeps its own copy.
    virtual BSTR STDMETHODCALLTYPE GetText() { return SysAllocString(text.c_str()); }
    virtual void STDMETHODCALLTYPE PutText(BSTR value) { text = value ? value : L""; }
    // 1: one error; 2: two errors, the first counts; 3: an error without description.
    virtual long STDMETHODCALLTYPE Fail(short code) {
        // Returns at once, so this raise, with neither description nor help file, is the single
        // one for code 3.
        if (code == 3) {
            OA_RaiseErrorW(3, L"Counter", nullptr, nullptr, 0);
            return 0;
        }
        OA_RaiseErrorA(code, "Counter", "first failure", "help.hlp", 7);
        // The second raise comes before the function returns and so falls into the same scope. Its
        // number 99 and text must not replace the first: code 2 is still expected to give wCode 2
        // and "first failure".
        if (code == 2) OA_RaiseErrorA(99, "Counter", "second failure", nullptr, 0);
        return 0;
    }
    virtual BSTR STDMETHODCALLTYPE Concat(BSTR a, short b) {
        return SysAllocString((std::wstring(a ? a : L"") + std::to_wstring(b)).c_str());
    }
    // Multiplies the running total by twice the argument: a total of 10 and times 2 give 40.
    virtual void STDMETHODCALLTYPE Twice(short times) { total *= 2 * times; }

    long total = 0;
    std::wstring text;
};

// The two pointers the destroy callback received last.
struct Destroyed {
    void *object = nullptr;
    void *user = nullptr;
};
// Global because the callback is a plain function. The fixture's own object reports here too when
// TearDown releases it, so a test must clear this before it checks a destruction.
Destroyed lastDestroyed;

void WINAPI RecordDestroy(void *object, void *user) { lastDestroyed = {object, user}; }

// Gives each test a new Counter at total 0 with one dispatch object over it. The object holds the
// address of the counter member, so it has to be released before the fixture goes away, which
// TearDown does.
class InvokeTest : public ::testing::Test {
public:
    void SetUp() override {
        type = OA_CreateTypeW(kCounterType);  // a wide type: its functions take BSTRs
        ASSERT_NE(type, nullptr);
        // The last two pointers are the implementation and a user value; both come back to
        // RecordDestroy when the object dies.
        object = OA_CreateDispatch(type, RecordDestroy, &counter, &counter.text);
        ASSERT_NE(object, nullptr);
    }
    void TearDown() override {
        // The null checks matter because TearDown also runs when an ASSERT in SetUp stopped it
        // halfway.
        if (object) object->Release();
        if (type) type->Release();
    }
    // Looks the member up on every call. A name that does not exist gives -1, so a misspelt one
    // appears as a failing invoke and not as a failing lookup.
    DISPID Id(const char *name) { return OA_GetDispatchIDA(object, name); }

    Counter counter;
    ITypeInfo *type = nullptr;
    IDispatch *object = nullptr;
};

// Automation expects arguments in reverse, so the list fills from its last slot down: "a", added
// first, lands in args[1] and 5 in args[0]. The free counter falls from 2 to 0 on the way.
TEST_F(InvokeTest, ArgumentsAreStoredFromTheEnd) {
    OA_ARG list;
    OA_ArgStart(2, &list);
    OA_ArgAddStringA(&list, "a");
    OA_ArgAddI4(&list, 5);
    EXPECT_EQ(list.free, 0);
    EXPECT_EQ(V_VT(&list.args[0]), VT_I4);
    EXPECT_EQ(V_I4(&list.args[0]), 5);
    EXPECT_EQ(V_VT(&list.args[1]), VT_BSTR);
    EXPECT_STREQ(V_BSTR(&list.args[1]), L"a");
    // The 5 was stored as a VT_I4 while Concat takes a short, so this call also covers the
    // conversion of an argument.
    EXPECT_EQ(TakeW(OA_InvokeBSTRW(object, Id("Concat"), &list, nullptr)), L"a5");
    EXPECT_EQ(list.count, 0) << "the invoke consumes the list";
    EXPECT_EQ(list.args, nullptr);
}

TEST_F(InvokeTest, ArgumentForms) {
    OA_ARG list;
    OA_ArgStart(4, &list);
    // The null answer is no failure here: the slot is still taken, as the VT_BSTR in args[3] shows
    // further down.
    EXPECT_EQ(OA_ArgAddStringA(&list, ""), nullptr) << "an empty text is a null string";
    double x = 0;
    OA_ArgAddR8Ref(&list, &x);
    const double value = 1.25;
    // A long has 32 bits on Windows, so two of them hold the eight bytes of the double in memory
    // order, low half first. OA_ArgAddR8 must join them back to exactly 1.25.
    unsigned long halves[2];
    memcpy(halves, &value, sizeof value);
    OA_ArgAddR8(&list, halves[0], halves[1]);
    long i4 = 9;
    VARIANT byRef;
    // The variant refers to i4 and does not hold the 9 itself; the list is expected to store the
    // value, not the reference.
    V_VT(&byRef) = VT_I4 | VT_BYREF;
    V_I4REF(&byRef) = &i4;
    OA_ArgAddVariant(&list, &byRef);
    EXPECT_EQ(V_VT(&list.args[3]), VT_BSTR);
    EXPECT_EQ(V_VT(&list.args[2]), VT_R8 | VT_BYREF);
    EXPECT_EQ(V_R8REF(&list.args[2]), &x);
    EXPECT_EQ(V_R8(&list.args[1]), 1.25);
    EXPECT_EQ(V_VT(&list.args[0]), VT_I4) << "references are resolved";
    EXPECT_EQ(V_I4(&list.args[0]), 9);
    // This list is never passed to an invoke, so it has to be released by hand.
    OA_ArgRelease(&list);
    EXPECT_EQ(list.count, 0);
    // A null list must be accepted without harm.
    OA_ArgRelease(nullptr);
}

// The steps build on one another through the counter: Add makes the total 3, the put replaces it
// with 10, and Twice turns it into 40. Changing their order changes the expected numbers.
TEST_F(InvokeTest, MethodsAndProperties) {
    OA_ARG list;
    OA_ArgStart(1, &list);
    OA_ArgAddI4(&list, 3);
    EXPECT_EQ(OA_InvokeI4(object, Id("Add"), &list, nullptr), 3);
    OA_ArgStart(1, &list);
    OA_ArgAddI4(&list, 10);
    EXPECT_TRUE(OA_InvokePut(object, Id("Total"), &list, nullptr));
    // The same identifier served the put just above; the kind of invoke selects the getter or the
    // setter.
    EXPECT_EQ(OA_InvokeI4(object, Id("Total"), nullptr, nullptr), 10);
    EXPECT_EQ(OA_InvokeR8(object, Id("Total"), nullptr, nullptr), 10.0);
    OA_ArgStart(1, &list);
    OA_ArgAddI2(&list, 2);
    EXPECT_TRUE(OA_Invoke(object, Id("Twice"), &list, nullptr));
    EXPECT_EQ(counter.total, 40);
    OA_ArgStart(1, &list);
    OA_ArgAddStringA(&list, "12");
    EXPECT_TRUE(OA_InvokePut(object, Id("Text"), &list, nullptr));
    EXPECT_EQ(OA_InvokeI2(object, Id("Text"), nullptr, nullptr), 12) << "String \"12\" converted";
    EXPECT_EQ(Take(OA_InvokeBSTRA(object, Id("Text"), nullptr, nullptr)), "12");
    VARIANT result;
    EXPECT_TRUE(OA_InvokeVariant(object, Id("Text"), nullptr, nullptr, &result));
    EXPECT_EQ(V_VT(&result), VT_BSTR) << "OA_InvokeVariant leaves the result unconverted";
    // The caller owns the unconverted result, here a BSTR, and must clear it.
    VariantClear(&result);
    EXPECT_FALSE(OA_InvokeError());
}

TEST_F(InvokeTest, FailuresAnswerEmptyAndSetTheFlag) {
    // A text that is no number, so the getter itself succeeds and the failure arises in the
    // conversion to a short.
    counter.text = L"x";
    // Silences the next failure only, which would otherwise open a message box and hold up the
    // test. It is therefore repeated before each expected failure.
    OA_InvokeErrorSilent();
    EXPECT_EQ(OA_InvokeI2(object, Id("Text"), nullptr, nullptr), 0) << "Result type conversion failed.";
    EXPECT_TRUE(OA_InvokeError());

    OA_ARG list;
    OA_ArgStart(2, &list);
    OA_ArgAddI4(&list, 1);
    OA_ArgAddI4(&list, 2);
    // The list has two slots, so the third argument is refused with null and marks the list as
    // overflowed. The invoke then refuses the whole list instead of calling with the arguments
    // that did fit.
    EXPECT_EQ(OA_ArgAddI4(&list, 3), nullptr);
    EXPECT_EQ(list.overflow, 1);
    OA_InvokeErrorSilent();
    EXPECT_EQ(OA_InvokeI4(object, Id("Add"), &list, nullptr), 0) << "OA_ARG too small.";
    // A refused invoke consumes the list as well, so the caller has nothing to release.
    EXPECT_EQ(list.args, nullptr);

    OA_InvokeErrorSilent();
    EXPECT_EQ(OA_InvokeBOOL(nullptr, 0, nullptr, nullptr), 0) << "Dispatch pointer is nothing.";
    EXPECT_TRUE(OA_InvokeError());
    EXPECT_EQ(OA_InvokeI4(object, Id("Total"), nullptr, nullptr), 0);
    EXPECT_FALSE(OA_InvokeError()) << "a successful invoke clears the flag";

    OA_InvokeErrorSilent();
    // Add needs one argument and gets no list at all.
    EXPECT_FALSE(OA_Invoke(object, Id("Add"), nullptr, nullptr)) << "Invoke failed.\\nError=0x...";
    EXPECT_TRUE(OA_InvokeError());
}

// What each failure shows: caption and text of its box (closed at once by the
// recorder), one box per failure.
TEST_F(InvokeTest, FailureBoxesShowTheirCaptionAndText) {
    // One failure and the exact box it opens; the function answers whether the call failed as
    // expected. It takes the fixture as a parameter because a lambda without captures converts to
    // a plain function pointer.
    struct Case {
        const char *what;
        bool (*fail)(InvokeTest &);
        const char *box;
    };
    const Case cases[] = {
        {"null object", [](InvokeTest &) { return OA_InvokeBOOL(nullptr, 0, nullptr, nullptr) == 0; },
         "[OA_Invoke Error|Dispatch pointer is nothing.]"},
        {"missing argument", [](InvokeTest &t) { return !OA_Invoke(t.object, t.Id("Add"), nullptr, nullptr); },
         "[OA_Invoke Error|Invoke failed.\nError=0x8002000e]"},
        {"conversion",
         [](InvokeTest &t) {
             t.counter.text = L"x";
             return OA_InvokeI2(t.object, t.Id("Text"), nullptr, nullptr) == 0;
         },
         "[OA_Invoke Error|Result type conversion failed.]"},
        {"null unit", [](InvokeTest &) { return CU_Start(nullptr, "demo") == 0; },
         "[CU_Start Error|CodeUnit object is 'Nothing'.]"},
        {"silenced once",
         [](InvokeTest &) {
             // The silence covers CU_Start but is used up by it, so the second failure, on the
             // null object, is the one box expected.
             OA_InvokeErrorSilent();
             bool silenced = CU_Start(nullptr, "demo") == 0 && OA_InvokeError();
             return silenced && OA_InvokeBOOL(nullptr, 0, nullptr, nullptr) == 0;
         },
         "[OA_Invoke Error|Dispatch pointer is nothing.]"},
        {"raise outside any scope",
         [](InvokeTest &) {
             // No OA_PreInvokeError is open and no invoke is running, so the raise has no record
             // to go to and is shown instead.
             OA_RaiseErrorA(5, "src", "no scope", nullptr, 0);
             return true;
         },
         "[RaiseError not in object.|no scope]"},
        {"description",
         [](InvokeTest &) { return OA_CreateTypeA("A\nGo x% y%\nB B") == nullptr; },
         "[Method Definition Error|Go x% <here>y%\n\nUnexpected text]"},
        {"description silenced",
         [](InvokeTest &) {
             // The silence also covers errors in a description: the same faulty text as above
             // still fails and sets the flag, but the expected box text is empty.
             OA_InvokeErrorSilent();
             return OA_CreateTypeA("A\nGo x% y%\nB B") == nullptr && OA_InvokeError();
         },
         ""},
    };
    for (const Case &c : cases) {
        // A new recorder for each case keeps the boxes of one case out of the comparison of the
        // next.
        BoxRecorder boxes;
        ASSERT_TRUE(boxes.Installed());
        EXPECT_TRUE(c.fail(*this)) << c.what;
        EXPECT_EQ(boxes.Shown(), c.box) << c.what;
    }
}

TEST_F(InvokeTest, RaisedErrorsReachTheCallersRecord) {
    struct Case {
        short code;
        WORD wCode;
        const wchar_t *description;
        const wchar_t *helpFile;
    } cases[] = {{1, 1, L"first failure", L"help.hlp"}, {2, 2, L"first failure", L"help.hlp"},
                 {3, 3, nullptr, nullptr}};
    for (const Case &c : cases) {
        OA_ARG list;
        OA_ArgStart(1, &list);
        OA_ArgAddI2(&list, c.code);
        // Left uninitialised on purpose of the check: the invoke has to fill every field read
        // below, including null for the strings that were not given.
        EXCEPINFO record;
        EXPECT_EQ(OA_InvokeI4(object, Id("Fail"), &list, &record), 0);
        EXPECT_TRUE(OA_InvokeError());
        EXPECT_EQ(record.wCode, c.wCode) << "code " << c.code;
        EXPECT_STREQ(record.bstrSource, L"Counter");
        // EXPECT_STREQ accepts two null pointers as equal, which is what code 3 relies on.
        EXPECT_STREQ(record.bstrDescription, c.description) << "code " << c.code;
        EXPECT_STREQ(record.bstrHelpFile, c.helpFile);
        // The strings in the record belong to the caller; SysFreeString ignores the null ones.
        SysFreeString(record.bstrSource);
        SysFreeString(record.bstrDescription);
        SysFreeString(record.bstrHelpFile);
    }
    OA_ARG list;
    OA_ArgStart(1, &list);
    OA_ArgAddI2(&list, 3);
    // Without a record the error has nowhere to go and would be shown, so it is silenced.
    OA_InvokeErrorSilent();
    EXPECT_EQ(OA_InvokeI4(object, Id("Fail"), &list, nullptr), 0) << "reported as Invoke failed.";
    EXPECT_TRUE(OA_InvokeError());
}

// OA_PreInvokeError opens a scope and OA_PostInvokeError closes it, taking the call's own result.
// A failure code passed to the closing call wins over the raise: it comes back unchanged and the
// record stays empty, so there is no string to free.
TEST(CaptureScope, RaiseThenFailureCodeDeliversTheCodeWithAnEmptyRecord) {
    EXCEPINFO record;
    OA_PreInvokeError(&record);
    OA_RaiseErrorA(5, "src", "text", nullptr, 0);
    EXPECT_EQ(OA_PostInvokeError(E_FAIL), E_FAIL);
    EXPECT_EQ(record.wCode, 0);
    EXPECT_EQ(record.bstrDescription, nullptr);

    OA_PreInvokeError(&record);
    EXPECT_EQ(OA_PostInvokeError(S_OK), S_OK) << "nothing raised";
    // Opens an outer scope without a record around the inner one. The first OA_PostInvokeError
    // closes the inner scope and turns S_OK into DISP_E_EXCEPTION; the second closes the outer
    // one, which saw nothing, and leaves S_OK.
    OA_PreInvokeError(nullptr);
    OA_PreInvokeError(&record);  // scopes nest: the inner one takes the raise
    OA_RaiseErrorW(6, nullptr, L"inner", nullptr, 0);
    EXPECT_EQ(OA_PostInvokeError(S_OK), DISP_E_EXCEPTION);
    EXPECT_EQ(OA_PostInvokeError(S_OK), S_OK);
    EXPECT_STREQ(record.bstrDescription, L"inner");
    SysFreeString(record.bstrDescription);
}

// Runs a complete scope on a second thread and passes its HRESULT out as the thread's exit code.
DWORD WINAPI RaiseInOwnScope(void *data) {
    auto *record = static_cast<EXCEPINFO *>(data);
    OA_PreInvokeError(record);
    OA_RaiseErrorW(8, nullptr, L"other thread", nullptr, 0);
    return static_cast<DWORD>(OA_PostInvokeError(S_OK));
}

TEST(CaptureScope, ThreadsKeepTheirOwnScopes) {
    EXCEPINFO mine, theirs;
    // Opened before the thread starts and closed after it ends, so the other thread's raise
    // happens while this scope is open. Were the scopes shared, the raise could end up in the
    // wrong one.
    OA_PreInvokeError(&mine);
    HANDLE thread = CreateThread(nullptr, 0, RaiseInOwnScope, &theirs, 0, nullptr);
    WaitForSingleObject(thread, INFINITE);
    DWORD result = 0;
    GetExitCodeThread(thread, &result);
    CloseHandle(thread);
    EXPECT_EQ(static_cast<HRESULT>(result), DISP_E_EXCEPTION);
    EXPECT_STREQ(theirs.bstrDescription, L"other thread");
    EXPECT_EQ(OA_PostInvokeError(S_OK), S_OK) << "this thread's scope saw no raise";
    EXPECT_EQ(mine.bstrDescription, nullptr);
    SysFreeString(theirs.bstrDescription);
}

TEST_F(InvokeTest, DispatchObjectPlumbing) {
    ITypeInfo *got = nullptr;
    ASSERT_EQ(object->GetTypeInfo(0, 0, &got), S_OK);
    // The object returns the very type it was made from, with a reference added that must be
    // released.
    EXPECT_EQ(got, type);
    got->Release();
    EXPECT_EQ(object->GetTypeInfo(1, 0, &got), DISP_E_BADINDEX);
    UINT count = 0;
    EXPECT_EQ(object->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    OLECHAR name[] = L"Add";
    LPOLESTR names[] = {name};
    DISPID id;
    // The interface argument is reserved and must be IID_NULL, so another identifier is refused
    // before the name is looked at.
    EXPECT_EQ(object->GetIDsOfNames(IID_IDispatch, names, 1, 0, &id), DISP_E_UNKNOWNINTERFACE);
    EXPECT_EQ(object->Invoke(1, IID_IDispatch, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr),
              DISP_E_UNKNOWNINTERFACE);
    EXPECT_EQ(OA_GetDispatchData(object), &counter);
    // A type is not a dispatch object; the cast checks that the function recognises a foreign
    // interface and answers null.
    EXPECT_EQ(OA_GetDispatchData(reinterpret_cast<IDispatch *>(type)), nullptr);
    void *typeInfo = nullptr;
    EXPECT_EQ(type->QueryInterface(IID_ITypeInfo, &typeInfo), S_OK);
    static_cast<ITypeInfo *>(typeInfo)->Release();

    // A second object over the same type and counter, with a different user pointer to tell its
    // destruction from that of the fixture's object.
    IDispatch *second = OA_CreateDispatch(type, RecordDestroy, &counter, this);
    lastDestroyed = {};
    // A count of 0 after one release shows that OA_CreateDispatch hands out a single reference.
    // The callback has run by the time Release returns.
    EXPECT_EQ(second->Release(), 0u);
    EXPECT_EQ(lastDestroyed.object, &counter);
    EXPECT_EQ(lastDestroyed.user, this);
    EXPECT_EQ(OA_CreateDispatch(nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(InvokeTest, NamesAndIdentifiers) {
    // As an input, -1 names the type itself; as an answer from the lookups below, it means not
    // found.
    EXPECT_EQ(Take(OA_GetDispatchNameA(object, -1)), "Counter");
    // The lookup ignores case, and the name comes back as the description spells it.
    EXPECT_EQ(Take(OA_GetDispatchNameA(object, Id("concat"))), "Concat");
    EXPECT_EQ(OA_GetDispatchIDA(object, "NoSuchMember"), -1);
    EXPECT_EQ(OA_GetDispatchIDA(nullptr, "Add"), -1);
    // Answers the parameter's position counted from 0, so b, the second of Concat, gives 1.
    EXPECT_EQ(OA_GetDispatchID2A(object, "Concat", "b"), 1);
    EXPECT_EQ(OA_GetDispatchID2W(object, L"Concat", nullptr), -1);
    // The prefix goes before each name and a space after it. Total and Text appear twice because
    // their get and put are separate entries.
    EXPECT_EQ(Take(OA_GetDispatchNamesA(object, "c.")),
              "c.Add c.Total c.Total c.Text c.Text c.Fail c.Concat c.Twice ");
    EXPECT_EQ(OA_GetDispatchNamesA(nullptr, ""), nullptr);
}

TEST_F(InvokeTest, MemberDescriptionsInBothStyles) {
    // Style 0 writes types as suffix characters, style 1 as words. The number in front is the
    // member's identifier, which both Total entries share; "=>" marks the get and "=<" the put.
    struct Case {
        long index;
        const char *style0;
        const char *style1;
    } cases[] = {
        {0, "0x00010CC4:Add&(ByVal n&)", "0x00010CC4:Add(ByVal n As Long) As Long"},
        {1, "0x0566D86C:Total&()=>", "0x0566D86C:Total() As Long=>"},
        {2, "0x0566D86C:Total&()=<", "0x0566D86C:Total() As Long=<"},
        {6, "0x02D60475:Concat$(ByVal a$,ByVal b%)",
         "0x02D60475:Concat(ByVal a As String,ByVal b As Integer) As String"},
        {7, "0x056AAC25:Twice ByVal Times%", "0x056AAC25:Twice ByVal Times As Integer"},
    };
    for (const Case &c : cases) {
        // The object and its type are accepted alike, so the two styles are also asked through
        // different pointers.
        EXPECT_EQ(Take(OA_GetTypeDescA(object, c.index, 0)), c.style0) << "index " << c.index;
        EXPECT_EQ(Take(OA_GetTypeDescA(type, c.index, 1)), c.style1) << "index " << c.index;
    }
    // The description has eight entries, 0 to 7, so 8 is the first index past the end.
    EXPECT_EQ(OA_GetTypeDescA(object, 8, 0), nullptr);
    ITypeComp *comp = OA_GetComp(type);
    ASSERT_NE(comp, nullptr);
    // Binding by name finds both halves of the property, and their lines are joined with a line
    // break.
    EXPECT_EQ(Take(OA_GetCompDescA(comp, "total", 0)), "0x0566D86C:Total&()=>\r\n0x0566D86C:Total&()=<");
    EXPECT_EQ(Take(OA_GetCompDescA(comp, "ADD", 1)), "0x00010CC4:Add(ByVal n As Long) As Long");
    EXPECT_EQ(OA_GetCompDescA(comp, "Missing", 0), nullptr);
    ITypeInfo *bound = nullptr;
    ITypeComp *typeComp = nullptr;
    EXPECT_EQ(comp->BindType(const_cast<LPOLESTR>(L"Counter"), 0, &bound, &typeComp), E_NOTIMPL);
    EXPECT_EQ(bound, nullptr);
    comp->Release();
    DWORD context = 1;
    // Starts as a real string so that the null expected afterwards proves the function wrote to
    // it.
    BSTRA help = OA_SysAllocStringA("x");
    EXPECT_EQ(OA_GetTypeHelpFileA(object, Id("Add"), &context, &help), nullptr);
    EXPECT_EQ(help, nullptr);
}

// The element source for the enumerator: indexes 0, 1 and 2 hold 0, 10 and 20, and FALSE from 3 on
// ends the sequence. With a null element it answers whether the index exists and writes nothing.
BOOL WINAPI ThreeElements(IDispatch *, long index, VARIANT *element) {
    if (index >= 3) return FALSE;
    if (element) OA_VariantFromI4(element, index * 10);
    return TRUE;
}

TEST_F(InvokeTest, EnumeratorDeliversElementsUntilOneIsMissing) {
    IEnumVARIANT *items = OA_CreateEnum(object, ThreeElements);
    ASSERT_NE(items, nullptr);
    VARIANT v[2];
    ULONG fetched = 0;
    EXPECT_EQ(items->Next(2, v, &fetched), S_OK);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(V_I4(&v[1]), 10);
    // One element is left when two are asked for: 20 is delivered, fetched says 1, and S_FALSE
    // reports the shortfall.
    EXPECT_EQ(items->Next(2, v, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 1u);
    EXPECT_EQ(V_I4(&v[0]), 20);
    EXPECT_EQ(items->Next(1, v, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(items->Reset(), S_OK);
    EXPECT_EQ(items->Skip(2), S_OK);
    EXPECT_EQ(items->Skip(1), S_FALSE);
    IEnumVARIANT *copy = nullptr;
    // Cloned after the original has moved on, so the 0 read from the copy proves that the position
    // is not carried over.
    ASSERT_EQ(items->Clone(&copy), S_OK);
    EXPECT_EQ(copy->Next(1, v, &fetched), S_OK) << "a clone starts at the beginning";
    EXPECT_EQ(V_I4(&v[0]), 0);
    copy->Release();
    items->Release();
}

// A real automation server of the platform, driven only through the OA_ functions.
TEST(PlatformServer, DictionaryThroughTheInvokeFamily) {
    // The server needs COM on this thread. The matching CoUninitialize comes last, after every
    // interface has been released.
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID(L"Scripting.Dictionary", &clsid), S_OK);
    IDispatch *dictionary = nullptr;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               reinterpret_cast<void **>(&dictionary)),
              S_OK);
    OA_ARG list;
    OA_ArgStart(2, &list);
    OA_ArgAddStringA(&list, "key");
    OA_ArgAddI4(&list, 42);
    EXPECT_TRUE(OA_Invoke(dictionary, OA_GetDispatchIDA(dictionary, "Add"), &list, nullptr));
    EXPECT_EQ(OA_InvokeI4(dictionary, OA_GetDispatchIDA(dictionary, "Count"), nullptr, nullptr), 1);
    OA_ArgStart(1, &list);
    OA_ArgAddStringA(&list, "key");
    // Item is a property that takes an argument, so the key goes in the list even for a read.
    EXPECT_EQ(OA_InvokeI2(dictionary, OA_GetDispatchIDA(dictionary, "Item"), &list, nullptr), 42);
    OA_ArgStart(1, &list);
    OA_ArgAddStringA(&list, "key");
    // Automation's true is -1, not 1.
    EXPECT_EQ(OA_InvokeBOOL(dictionary, OA_GetDispatchIDA(dictionary, "Exists"), &list, nullptr), -1);
    // Adding the same key again is the server's own error, delivered in the record.
    OA_ArgStart(2, &list);
    OA_ArgAddStringA(&list, "key");
    OA_ArgAddI4(&list, 1);
    EXCEPINFO record;
    EXPECT_FALSE(OA_Invoke(dictionary, OA_GetDispatchIDA(dictionary, "Add"), &list, &record));
    EXPECT_TRUE(OA_InvokeError());
    // A server may report its error in either field, so one of them being set is enough.
    EXPECT_TRUE(record.scode != 0 || record.wCode != 0);
    SysFreeString(record.bstrSource);
    SysFreeString(record.bstrDescription);
    SysFreeString(record.bstrHelpFile);

    std::string names = Take(OA_GetDispatchNamesA(dictionary, ""));
    EXPECT_NE(names.find("Add "), std::string::npos) << names;
    // The names inherited from the base interfaces must be left out of the list.
    EXPECT_EQ(names.find("QueryInterface"), std::string::npos) << names;
    EXPECT_EQ(Take(OA_GetDispatchNameA(dictionary, OA_GetDispatchIDA(dictionary, "exists"))), "Exists");
    ITypeInfo *type = OA_GetDispatchType(dictionary);
    ASSERT_NE(type, nullptr);
    ITypeComp *comp = OA_GetComp(type);
    ASSERT_NE(comp, nullptr);
    // The key shows no ByVal here, unlike the parameters of Counter.
    EXPECT_EQ(Take(OA_GetCompDescA(comp, "exists", 0)), "0x00000003:Exists~(Key?)");
    EXPECT_EQ(Take(OA_GetCompDescA(comp, "Count", 1)), "0x00000002:Count() As Long=>");
    comp->Release();
    // The coclass of the server answers its default interface as its dispatch type.
    ITypeLib *library = nullptr;
    UINT index = 0;
    ITypeInfo *coclass = nullptr;
    ASSERT_EQ(type->GetContainingTypeLib(&library, &index), S_OK);
    // The class identifier used to create the object also finds its coclass in the type library.
    ASSERT_EQ(library->GetTypeInfoOfGuid(clsid, &coclass), S_OK);
    ITypeInfo *dispatchType = OA_GetDispatchType(coclass);
    ASSERT_NE(dispatchType, nullptr);
    BSTR name = nullptr;
    // MEMBERID_NIL asks for the name of the type itself and not of a member.
    dispatchType->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr);
    EXPECT_STREQ(name, L"IDictionary");
    SysFreeString(name);
    dispatchType->Release();
    coclass->Release();
    library->Release();
    type->Release();
    dictionary->Release();
    CoUninitialize();
}

}  // namespace
