// Automation objects from macros against a counting server of the tests' own and a
// hand-written object for the failures: member calls through collections and arrays,
// the error of every kind of failure, arguments changed by the server, For Each leaving
// its enumerator at every way out of the loop, objects stored by reference through
// OA_InvokePut, running objects found by GetObject, New on the classes of a real
// server's type library, and classes the test registers in its own process, found by
// class identifier. Reference counts must come back where they started.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "counting_server.h"
#include "fault_object.h"
#include "host_unit_fixture.h"

namespace {

// Each test runs a macro against two objects registered with the unit: a shelf from the counting
// server under "Store." and the fault object under "Faults.". The server tells how many of its
// objects are alive and the fault object shows its reference count, so a test can compare both
// with the values noted in SetUp and find a reference the engine kept or dropped once too often.
class ObjectsTest : public HostUnitTest {
protected:
    // COM has to be running before the server or the unit is used, so CoInitialize comes first.
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        ASSERT_TRUE(server.Ready());
        HostUnitTest::SetUp();
        store = counting::NewShelf(L"shelf");
        ASSERT_NE(store, nullptr);
        AddExtension(L"Store.", store);
        AddExtension(L"Faults.", &faults);
        // Both marks are taken after the extensions are registered, so they include the shelf
        // itself and whatever references the unit holds for its lifetime. A test compares with
        // these marks and not with 0 or 1.
        baseline = counting::Live();
        faultReferences = faults.references;
    }
    // The order matters: the unit goes first and gives up its extensions, then the test's own
    // reference to the shelf goes, and only then can the server's count be 0. The fault object is
    // a member of the fixture, so its one remaining reference is its own. CoUninitialize comes
    // last because the releases before it still call into COM objects.
    void TearDown() override {
        HostUnitTest::TearDown();
        // The pointer is still null when SetUp stopped at an assertion before making the shelf;
        // googletest calls TearDown in that case too.
        if (store) store->Release();
        EXPECT_EQ(counting::Live(), 0) << "every object of the server is gone with the unit";
        EXPECT_EQ(faults.references, 1u);
        CoUninitialize();
    }
    // Builds the expected output by adding the line end that Debug.Print writes after each line:
    // "3&" becomes "3&\r\n".
    std::vector<std::wstring> Printed(std::initializer_list<const wchar_t *> lines) {
        std::vector<std::wstring> all;
        for (const wchar_t *line : lines) all.push_back(std::wstring(line) + L"\r\n");
        return all;
    }
    // Reads the description of the unit's current error. The tests stream it into their failure
    // messages, so an unexpected number comes with its text.
    std::wstring ErrorText() {
        BSTR text = nullptr;
        unit->get_ErrorDesc(&text);
        return Take(text);
    }

    counting::Server server;
    FaultObject faults;
    IDispatch *store = nullptr;
    // Server objects alive when the test body starts, the shelf included.
    int baseline = 0;
    // References on the fault object once the unit has registered it.
    ULONG faultReferences = 0;
};

TEST_F(ObjectsTest, CollectionsReturningCollectionsReachTheirDefaultMember) {
    EXPECT_EQ(RunMain(L"Dim s As Object\r\nSet s = Store.Spawn\r\n"
                      L"Debug.Print s.Items(2).Name\r\n"
                      L"Debug.Print s.Items(2).Items(3).Name\r\n"
                      L"Debug.Print Store.Spawn.Items(1).Items.Count\r\n"
                      L"Debug.Print s.Items.Item(3).Name & \" \" & s.Items()(1).Name\r\n"),
              0)
        << ErrorText();
    // Spawn adds "+" to the name of its shelf and an item adds "." and its index, so item 3 of
    // item 2 of the spawned shelf is "shelf+.2.3". A number printed alone carries its type mark,
    // here "&" for the Long 3; joined to a string with & it has none.
    EXPECT_EQ(callback.printed, Printed({L"shelf+.2", L"shelf+.2.3", L"3&", L"shelf+.3 shelf+.1"}));
    // The macro never sets s to Nothing, so this also shows that Main's variables let go of their
    // objects when the run is over.
    EXPECT_EQ(counting::Live(), baseline);
}

// A put with arguments on a member without them goes to the default member of what the
// member yields; refused there, to the default member of what that default member gives
// for the arguments. Reads go the same way; the default member without arguments is
// the object itself.
TEST_F(ObjectsTest, PutsAndGetsWithArgumentsReachTheDefaultMembers) {
    // A dictionary serves as the member's value because its default member takes an argument for
    // both reading and writing.
    IDispatch *dictionary = CreateByProgId(L"Scripting.Dictionary");
    ASSERT_NE(dictionary, nullptr);
    faults.table = dictionary;
    // The run is meant to end in an error: the last statement passes a named argument that the
    // member does not know, which gives 10099. The four printed lines show that everything before
    // it worked, the first being 5 + 6 as an Integer, "11%".
    EXPECT_EQ(RunMain(L"Faults.Table(\"k\") = 5\r\nFaults.Table!m = 6\r\n"
                      L"Debug.Print Faults.Table(\"k\") + Faults.Table!m\r\n"
                      L"Dim s As Object\r\nSet s = Store.Spawn\r\n"
                      L"s.Items(2) = \"renamed\"\r\n"
                      L"Debug.Print s.Items(2).Name\r\n"
                      L"x = s.Items(3)\r\nDebug.Print x\r\n"
                      L"Dim t As Object\r\nSet t = s()\r\nDebug.Print t Is s\r\n"
                      L"Dim o As Object\r\nSet o = Store.Spawn\r\no.Name(n:=1) = \"x\"\r\n"),
              10099)
        << ErrorText();
    EXPECT_EQ(callback.printed, Printed({L"11%", L"renamed", L"shelf+.3", L"True"}));
    // Reading Values yields a fresh array, so the 5 is stored in a temporary and the next read
    // still gives the element's own value, 20. The statement raises no error.
    EXPECT_EQ(RunMain(L"Faults.Values(1) = 5\r\nDebug.Print Faults.Values(1)\r\n"), 0) << ErrorText();
    EXPECT_EQ(callback.printed.back(), L"20&\r\n") << "the put went into a copy of the array";
    // The dictionary is taken out of the fault object before the test drops its reference, so the
    // fixture is not left naming an object the test no longer owns.
    faults.table = nullptr;
    dictionary->Release();
    EXPECT_EQ(counting::Live(), baseline);
}

// Each round replaces the objects of the round before while c, x and the loop variable still refer
// to some of them. The index i Mod 3 + 1 stays within 1 to 3, the items a shelf has.
TEST_F(ObjectsTest, ObjectsCreatedAndDroppedInALoopLeaveNoReferenceBehind) {
    EXPECT_EQ(RunMain(L"Dim s As Object, c As Object, x As Variant\r\n"
                      L"For i = 1 To 40\r\n"
                      L"  Set s = Store.Spawn\r\n"
                      L"  Set s.Child = Store.Spawn\r\n"
                      L"  Set c = s.Child\r\n"
                      L"  s.Child.Name = \"c\" & i\r\n"
                      L"  x = s.Items(i Mod 3 + 1).Name\r\n"
                      L"  Set x = s.Items\r\n"
                      L"  For Each e In s.Items\r\n"
                      L"    n = n + Len(e.Name)\r\n"
                      L"  Next\r\n"
                      L"Next i\r\n"
                      L"Debug.Print c.Name & \" \" & n\r\n"
                      L"Set s = Nothing\r\nSet c = Nothing\r\nx = Empty\r\n"
                      L"Debug.Print \"dropped\"\r\n"),
              0)
        << ErrorText();
    // The names "shelf+.1" to "shelf+.3" have 8 characters each, so a round adds 24 and 40 rounds
    // give 960. The child was renamed through s.Child, and c shows the last name because both
    // refer to the same object.
    EXPECT_EQ(callback.printed, Printed({L"c40 960", L"dropped"}));
    EXPECT_EQ(counting::Live(), baseline);
}

// The name puts run the server's code inside the macro: the count there tells what the
// loops still hold. The spawned shelf and its three items make 4 objects; a loop adds
// the collection its enumerator holds; the inner loops make three items for each item.
TEST_F(ObjectsTest, ForEachLetsGoOfItsEnumeratorAtEveryWayOut) {
    // The macro is started as a whole module because it needs procedures beside Main: Fails leaves
    // its loop by an error its caller handles, Leaves by Exit Sub.
    callback.macros[L"C:\\M\\main.qvb"] =
        L"Sub Main\r\n"
        L"Dim s As Object\r\nSet s = Store.Spawn\r\nx = s.Items(1).Name\r\n"
        L"For Each e In s.Items\r\n  Store.Name = \"inside\"\r\n  Exit For\r\nNext\r\n"
        L"Store.Name = \"exit\"\r\n"
        L"For Each e In s.Items\r\n  GoTo Past\r\nNext\r\n"
        L"Past:\r\nStore.Name = \"goto\"\r\n"
        L"On Error Resume Next\r\nFails s\r\nOn Error GoTo 0\r\n"
        L"Store.Name = \"error\"\r\n"
        L"For Each e In s.Items\r\n  For Each f In e.Items\r\n    Exit For\r\n  Next\r\n"
        L"  Store.Name = \"inner\"\r\nNext\r\n"
        L"Store.Name = \"end\"\r\n"
        L"Leaves s\r\nStore.Name = \"exit sub\"\r\n"
        L"On Error GoTo Handler\r\n"
        L"For Each e In s.Items\r\n  Error 5\r\nNext\r\n"
        L"Resumed:\r\nStore.Name = \"resume\"\r\n"
        L"Exit Sub\r\n"
        L"Handler:\r\nStore.Name = \"handler\"\r\nResume Resumed\r\n"
        L"End Sub\r\n"
        L"Sub Fails(s As Object)\r\nFor Each e In s.Items\r\n  Error 5\r\nNext\r\nEnd Sub\r\n"
        L"Sub Leaves(s As Object)\r\nFor Each e In s.Items\r\n  Exit Sub\r\nNext\r\nEnd Sub\r\n";
    // The log lives outside the fixture, so names put by an earlier test in the same process would
    // otherwise stand at its head.
    counting::NameLog().clear();
    ASSERT_TRUE(Start(L"C:\\M\\main.qvb"));
    VARIANT_BOOL active = VARIANT_TRUE;
    EXPECT_EQ(unit->Run(0, &active), S_OK);
    // Run answers S_OK even when the macro stops at an error, so the error number has to be asked
    // for separately.
    EXPECT_EQ(QV_ErrorNumber(unit), 0) << ErrorText();
    int b = baseline;
    // Inside the first loop 4 objects and the collection make 5; after it 4 remain. In the nested
    // loops each outer round adds three lasting items: 4 + 1 + 3 = 8, then 11 and 14, and 13 once
    // the outer collection is gone. The handler still sees 14, because Resume could go back into
    // the loop and its enumerator must be kept; resuming at a label outside drops it, giving 13.
    EXPECT_EQ(counting::NameLog(), (std::vector<std::pair<std::wstring, int>>{
                                       {L"inside", b + 5}, {L"exit", b + 4}, {L"goto", b + 4}, {L"error", b + 4},
                                       {L"inner", b + 8}, {L"inner", b + 11}, {L"inner", b + 14}, {L"end", b + 13},
                                       {L"exit sub", b + 13}, {L"handler", b + 14}, {L"resume", b + 13}}));
    EXPECT_EQ(counting::Live(), baseline);
}

// Checks number and text for errors described by the server as well as for bare failure codes that
// the engine words itself. Leaks are checked after each case, so a failure names the statement
// that caused it.
TEST_F(ObjectsTest, EveryFailureRaisesItsError) {
    struct Case {
        const wchar_t *line;
        long number;
        const wchar_t *text;
    };
    // A refused argument is reported by position where possible: the second gives 10082 and the
    // first 10081, while a bad tenth one gives the general 10080. The same mismatch through an
    // Object variable, as in o.Pair(1, "x"), gives 10080 as well. Items(4) keeps the server's own
    // number 9, since a shelf has three items.
    const Case cases[] = {
        {L"x = Store.Fail(77)", 77, L"The shelf gave way."},
        {L"x = Faults.Facility", 513, L"The shelf is locked."},
        {L"x = Faults.Deferred", 1234, L"Filled in later."},
        {L"x = Faults.Bare", 10090, L"Exception 80004005 occurred."},
        {L"x = Faults.BadIndex", 10098, L"OLE Automation: bad index."},
        {L"x = Faults.Overflow", 10062, L"Overflow."},
        {L"x = Faults.Plain", 10090, L"OLE Automation error."},
        {L"x = Faults.Missing", 10091, L"OLE Automation: no such property or method."},
        {L"x = Faults.Refuse(1, \"x\")", 10082, L"Type mismatch for parameter #2."},
        {L"x = Faults.Refuse(\"x\", 1, 2)", 10081, L"Type mismatch for parameter #1."},
        {L"Faults.Refuse 1, 2, 3, 4, 5, 6, 7, 8, 9, \"x\"", 10080, L"Type mismatch."},
        {L"Set o = Store\r\nx = o.Pair(1, \"x\")", 10080, L"Type mismatch."},
        {L"Set o = Store\r\nx = o.Pair(1)", 10097, L"OLE Automation: wrong number of parameters."},
        {L"Set o = Store\r\nx = o.Pair(1, 2, 3)", 10097, L"OLE Automation: wrong number of parameters."},
        {L"x = Store.Spawn.Items(4)", 9, L"No such shelf."},
        {L"x = Faults.Values.Count", 10023, L"Array index out of range."},
        {L"x = Faults.Values(7)", 10023, L"Array index out of range."},
        {L"x = o.Name", 10094, L"OLE Automation: Object var is 'Nothing'."},
        {L"Set o = Store.Spawn\r\nx = o.Pair(a:=1, z:=2)", 10099,
         L"OLE Automation: no such named parameter."},
    };
    for (const Case &c : cases) {
        // The Dim in front serves all cases; the one that reads o.Name without a Set relies on the
        // variable still being Nothing.
        EXPECT_EQ(RunMain(L"Dim o As Object\r\n" + std::wstring(c.line) + L"\r\n"), c.number) << c.line;
        if (c.text) EXPECT_EQ(ErrorText(), c.text) << c.line;
        EXPECT_EQ(counting::Live(), baseline) << c.line;
        EXPECT_EQ(faults.references, faultReferences) << c.line;
    }
}

TEST_F(ObjectsTest, ServerWritesByReferenceArgumentsAndArrayPropertiesIndex) {
    // Bump writes 42 into its argument, and the untyped v becomes an Integer, VarType 2. The
    // parentheses in Bump (l) pass a copy, so l stays 0. Values holds 10, 20 and 30: elements 1
    // and 2 add up to 50, the upper bound is 2 and a(0) is 10.
    EXPECT_EQ(RunMain(L"Dim n As Integer, v As Variant, l As Long\r\n"
                      L"Faults.Bump n\r\nFaults.Bump v\r\n"
                      L"Debug.Print n & \" \" & v & \" \" & VarType(v)\r\n"
                      L"Faults.Bump (l)\r\nDebug.Print l\r\n"
                      L"Debug.Print Faults.Values(1) + Faults.Values(2)\r\n"
                      L"a = Faults.Values\r\nDebug.Print UBound(a) & \" \" & a(0)\r\n"
                      L"Dim o As Object\r\nSet o = Store\r\nDebug.Print o.Pair(\"4\", 2.5)\r\n"),
              0)
        << ErrorText();
    EXPECT_EQ(callback.printed, Printed({L"42 42 2", L"0&", L"50&", L"2 10", L"42&"}));
    EXPECT_EQ(faults.references, faultReferences);
}

TEST_F(ObjectsTest, PropertiesTakeObjectsByReference) {
    // The Is comparison matters here: equal names would also be seen if only the default value of
    // b had been stored, but Is holds only for the very same object.
    EXPECT_EQ(RunMain(L"Dim a As Object, b As Object\r\nSet a = Store.Spawn\r\nSet b = Store.Spawn\r\n"
                      L"b.Name = \"b\"\r\nSet a.Child = b\r\n"
                      L"Debug.Print a.Child.Name\r\nDebug.Print a.Child Is b\r\n"
                      L"Set a.Child = Nothing\r\nDebug.Print a.Child Is Nothing\r\n"),
              0)
        << ErrorText();
    EXPECT_EQ(callback.printed, Printed({L"b", L"True", L"True"}));

    // The host's put of an object goes by reference as well.
    IDispatch *child = counting::NewShelf(L"host child");
    // The host side works by member identifier, so the name is looked up once and the identifier
    // serves both puts and the read between them.
    DISPID id = 0;
    LPOLESTR name = const_cast<LPOLESTR>(L"Child");
    ASSERT_EQ(store->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
    OA_ARG list;
    OA_ArgStart(1, &list);
    OA_ArgAddDisp(&list, child);
    EXPECT_TRUE(OA_InvokePut(store, id, &list, nullptr));
    // The read hands back a reference of its own, which the test has to release; comparing
    // pointers shows that the put stored the object itself.
    IDispatch *got = OA_InvokeDisp(store, id, nullptr, nullptr);
    EXPECT_EQ(got, child);
    if (got) got->Release();
    // The list is started anew for the second put. Storing a null object makes the shelf let go of
    // the child before the test drops its own reference.
    OA_ArgStart(1, &list);
    OA_ArgAddDisp(&list, nullptr);
    EXPECT_TRUE(OA_InvokePut(store, id, &list, nullptr));
    child->Release();
}

// A running object registered by the host is what GetObject finds by its class.
TEST_F(ObjectsTest, GetObjectFindsTheRunningObjectOfAClass) {
    const CLSID kClass = {0x3F2C7A10, 0x5B1D, 0x4E0A, {0x91, 0x6C, 0x0D, 0x7E, 0x25, 0xA4, 0x8B, 0x33}};
    IDispatch *running = counting::NewShelf(L"running");
    DWORD cookie = 0;
    // A strong registration holds its own reference to the object, so both the revoke and the
    // Release at the end are needed; without either the server's count would not reach 0 in
    // TearDown.
    ASSERT_EQ(RegisterActiveObject(running, kClass, ACTIVEOBJECT_STRONG, &cookie), S_OK);
    // The second identifier differs only in its last digit and has no running object, so GetObject
    // fails with 10092 after the first one's name was printed.
    EXPECT_EQ(RunMain(L"Dim o As Object\r\n"
                      L"Set o = GetObject(, \"{3F2C7A10-5B1D-4E0A-916C-0D7E25A48B33}\")\r\n"
                      L"Debug.Print o.Name\r\n"
                      L"Set o = GetObject(, \"{3F2C7A10-5B1D-4E0A-916C-0D7E25A48B34}\")\r\n"),
              10092);
    EXPECT_EQ(callback.printed, Printed({L"running"}));
    RevokeActiveObject(cookie, nullptr);
    running->Release();
}

// The classes of a server's type library, registered with "*", are As types and New
// creates their objects; an object of another class does not go into such a variable.
TEST_F(ObjectsTest, NewCreatesObjectsOfRegisteredClasses) {
    IDispatch *dictionary = CreateByProgId(L"Scripting.Dictionary");
    ASSERT_NE(dictionary, nullptr);
    AddExtension(L"*", dictionary);
    // Both variables are filled and used first, so the final 10080 can only come from putting the
    // FileSystemObject into a variable declared As Dictionary. The next run shows that New
    // straight into such a variable is refused in the same way.
    EXPECT_EQ(RunMain(L"Dim d As Dictionary, o As Object\r\n"
                      L"Set d = New Dictionary\r\nd.Add \"k\", 5\r\n"
                      L"Set o = New FileSystemObject\r\n"
                      L"Debug.Print d(\"k\") & \" \" & d.Count\r\nDebug.Print o.FolderExists(\"C:\\\")\r\n"
                      L"Dim e As Dictionary\r\nSet e = o\r\n"),
              10080)
        << ErrorText();
    EXPECT_EQ(callback.printed, Printed({L"5 1", L"True"}));
    EXPECT_EQ(RunMain(L"Dim d As Dictionary\r\nSet d = New FileSystemObject\r\n"), 10080);
    // Object is a type for variables but names no class to create, which has its own error, 10630.
    EXPECT_EQ(RunMain(L"Dim o As Object\r\nSet o = New Object\r\n"), 10630);
    dictionary->Release();
}

}  // namespace

namespace {

// A class the test registers in its own process: its objects load a file (IPersistFile)
// and answer its name through IDispatch; the second class's objects have no IDispatch.
const CLSID kFileClass = {0x6A41D0E2, 0x2C7B, 0x4F55, {0x8E, 0x13, 0x5B, 0x90, 0x7A, 0x21, 0xC4, 0x6D}};
const CLSID kPlainClass = {0x6A41D0E3, 0x2C7B, 0x4F55, {0x8E, 0x13, 0x5B, 0x90, 0x7A, 0x21, 0xC4, 0x6D}};
// Raised by the FileHolder constructor and lowered by the last Release, so it is 0 again when
// nobody holds one.
int liveFiles = 0;

// A heap object that starts with one reference, owned by whoever made it, and deletes itself when
// the last is released. The flag given to the constructor decides whether it admits to having
// IDispatch.
class FileHolder final : public IDispatch, public IPersistFile {
public:
    explicit FileHolder(bool dispatch) : dispatch_(dispatch) { ++liveFiles; }
    // IUnknown is answered through the IDispatch base in both variants, so a caller gets the same
    // identity pointer each time. With the flag off a request for IDispatch is refused although
    // the class derives from it. The casts choose the right base, as the two interfaces have
    // different addresses within the object.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override {
        *out = nullptr;
        if (IsEqualIID(iid, IID_IUnknown) || (dispatch_ && IsEqualIID(iid, IID_IDispatch)))
            *out = static_cast<IDispatch *>(this);
        else if (IsEqualIID(iid, IID_IPersistFile) || IsEqualIID(iid, IID_IPersist))
            *out = static_cast<IPersistFile *>(this);
        if (!*out) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is copied because the member no longer exists after the delete.
        ULONG left = --references_;
        if (left == 0) {
            --liveFiles;
            delete this;
        }
        return left;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo **type) override {
        *type = nullptr;
        return E_NOTIMPL;
    }
    // With no type information on offer, a caller finds the single member here: "Loaded" in any
    // case has identifier 1, and other names are unknown.
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR *names, UINT, LCID, DISPID *ids) override {
        ids[0] = _wcsicmp(names[0], L"Loaded") == 0 ? 1 : DISPID_UNKNOWN;
        return ids[0] == 1 ? S_OK : DISP_E_UNKNOWNNAME;
    }
    // The call flags are not looked at, so Loaded answers as a property or as a method. The string
    // is a new BSTR that belongs to the caller.
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS *, VARIANT *result, EXCEPINFO *,
                                     UINT *) override {
        if (id != 1) return DISP_E_MEMBERNOTFOUND;
        V_VT(result) = VT_BSTR;
        V_BSTR(result) = SysAllocString(loaded_.empty() ? L"(nothing)" : loaded_.c_str());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID *clsid) override {
        *clsid = kFileClass;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsDirty() override { return S_FALSE; }
    // Only the path is remembered and no file is opened, so the path a macro names need not exist.
    HRESULT STDMETHODCALLTYPE Load(LPCOLESTR path, DWORD) override {
        loaded_ = path;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Save(LPCOLESTR, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SaveCompleted(LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR *path) override {
        *path = nullptr;
        return E_NOTIMPL;
    }

private:
    bool dispatch_;
    ULONG references_ = 1;
    std::wstring loaded_;
};

// The factory is a member of the fixture and not a heap object, so AddRef and Release return fixed
// values and never delete it.
class Factory final : public IClassFactory {
public:
    explicit Factory(bool dispatch) : dispatch_(dispatch) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override {
        *out = IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory) ? this : nullptr;
        if (!*out) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown *outer, REFIID iid, void **out) override {
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        // The new holder has one reference and a successful QueryInterface adds the caller's. The
        // Release then leaves just that one, or destroys the holder when the interface was
        // refused.
        auto *holder = new FileHolder(dispatch_);
        HRESULT hr = holder->QueryInterface(iid, out);
        holder->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    bool dispatch_;
};

class RegisteredClassTest : public HostUnitTest {
protected:
    // Registering a class object needs COM initialised. The registration is for this process only,
    // so the identifiers work without registry entries.
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        HostUnitTest::SetUp();
        ASSERT_EQ(CoRegisterClassObject(kFileClass, &files, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &fileCookie),
                  S_OK);
        ASSERT_EQ(CoRegisterClassObject(kPlainClass, &plain, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &plainCookie),
                  S_OK);
    }
    // The unit goes first, since it may still hold objects the macro made. The factories are
    // revoked while they still exist, because they are members of this fixture, and the holders
    // are counted after that.
    void TearDown() override {
        HostUnitTest::TearDown();
        CoRevokeClassObject(fileCookie);
        CoRevokeClassObject(plainCookie);
        EXPECT_EQ(liveFiles, 0) << "every object the macro made is gone";
        CoUninitialize();
    }
    // The two factories differ only in whether their objects answer to IDispatch.
    Factory files{true};
    Factory plain{false};
    DWORD fileCookie = 0;
    DWORD plainCookie = 0;
};

// Classes named by their identifiers: CreateObject makes an object, GetObject with a
// path and a class makes one that loads the file, GetObject binds a moniker's display
// name, and an object without IDispatch is no object for a macro.
TEST_F(RegisteredClassTest, ClassIdentifiersCreateAndLoadObjects) {
    // The three successes tell the ways apart: CreateObject and the "new:" moniker give an object
    // that loaded nothing, while GetObject with a path has passed that path to IPersistFile. The
    // last class can be created, but its object refuses IDispatch, so the Set fails with 10092.
    EXPECT_EQ(RunMain(L"Dim o As Object\r\n"
                      L"Set o = CreateObject(\"{6A41D0E2-2C7B-4F55-8E13-5B907A21C46D}\")\r\n"
                      L"Debug.Print o.Loaded\r\n"
                      L"Set o = GetObject(\"C:\\data\\notes.txt\", \"{6A41D0E2-2C7B-4F55-8E13-5B907A21C46D}\")\r\n"
                      L"Debug.Print o.Loaded\r\n"
                      L"Set o = GetObject(\"new:6A41D0E2-2C7B-4F55-8E13-5B907A21C46D\")\r\n"
                      L"Debug.Print o.Loaded\r\n"
                      L"Set o = CreateObject(\"{6A41D0E3-2C7B-4F55-8E13-5B907A21C46D}\")\r\n"),
              10092);
    EXPECT_EQ(callback.printed, (std::vector<std::wstring>{L"(nothing)\r\n", L"C:\\data\\notes.txt\r\n", L"(nothing)\r\n"}));
}

}  // namespace
