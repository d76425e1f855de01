// Extensions over real automation servers with type libraries (the system's scripting
// runtime): the types registered for them, typed object variables of those classes,
// members bound and checked when the macro compiles, and the keyword text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_dispatch.h"
#include "host_unit_fixture.h"

namespace {

// Adds automation objects to a code unit as extensions and checks which type names the unit then
// lists, which error number a macro line using them ends with, and which words its keyword text
// holds. The objects are the scripting runtime's and, further down, a stand-alone one described by
// a type library built in memory. RunMain gives a single number for compile and run failures
// alike, so the tests tell the two apart by the number expected. An extension has to be added
// before the macro that uses it is started, and extensions pile up in a unit, so tests over
// several names make a new unit for each.
const wchar_t kFile[] = L"C:\\windows\\system32\\kernel32.dll";

class ExtensionTypesTest : public HostUnitTest {
protected:
    void SetUp() override {
        // COM has to be up before CreateByProgId can make an object. If an assertion here fails,
        // the test body is skipped but TearDown still runs, which is why it checks both pointers
        // for null.
        CoInitialize(nullptr);
        HostUnitTest::SetUp();
        files = CreateByProgId(L"Scripting.FileSystemObject");
        dictionary = CreateByProgId(L"Scripting.Dictionary");
        ASSERT_NE(files, nullptr) << "the scripting runtime is not registered";
        ASSERT_NE(dictionary, nullptr);
    }
    void TearDown() override {
        // The unit goes first, while the objects added to it are still held here. CoUninitialize
        // comes last because it may unload the servers whose code the releases run.
        HostUnitTest::TearDown();
        if (files) files->Release();
        if (dictionary) dictionary->Release();
        CoUninitialize();
    }

    // Asks for types by index from 0 until one comes back null. The end is reported as S_OK with a
    // null type, not as a failure code, so the pointer alone ends the loop.
    std::vector<std::wstring> TypeNames() {
        std::vector<std::wstring> names;
        for (short i = 0;; ++i) {
            ITypeInfo *type = nullptr;
            EXPECT_EQ(unit->ExtensionType(i, &type), S_OK);
            if (!type) break;
            // Only the name is wanted, so the reference handed out with the type is given back at
            // once.
            type->Release();
            BSTR name = nullptr;
            EXPECT_EQ(unit->ExtensionTypeName(i, &name), S_OK);
            names.push_back(Take(name));
        }
        return names;
    }
    std::wstring Keywords() {
        BSTR text = nullptr;
        EXPECT_EQ(unit->Keywords(&text), S_OK);
        return Take(text);
    }

    // Each holds the reference CoCreateInstance gave, which TearDown releases.
    IDispatch *files = nullptr;
    IDispatch *dictionary = nullptr;
};

// The library's interfaces are all default interfaces of its coclasses, so the
// coclasses stand for them and the extension's members reach none of them.
const std::vector<std::wstring> kCandidatesBesideFiles = {
    L"IFileSystem", L"Dictionary", L"Drive", L"Drives", L"Folder", L"Folders",
    L"File", L"Files", L"TextStream", L"Encoder"};

TEST_F(ExtensionTypesTest, RegistrationModes) {
    struct Case {
        const wchar_t *name;
        bool dictionary;
        std::vector<std::wstring> types;
    };
    // With "+" the extension's own name comes first and the rest of the library follows.
    // FileSystemObject is not in the list, as "FS." stands for that class.
    std::vector<std::wstring> plus = {L"FS."};
    plus.insert(plus.end(), kCandidatesBesideFiles.begin(), kCandidatesBesideFiles.end());
    // With "*" no extension name is listed and the class appears under its own name, third in
    // library order: IFileSystem, Dictionary, FileSystemObject, Drive and so on.
    std::vector<std::wstring> all = kCandidatesBesideFiles;
    all.insert(all.begin() + 2, L"FileSystemObject");
    // The same library entered through the dictionary: now "D." takes the place of Dictionary and
    // FileSystemObject is listed like the other classes.
    std::vector<std::wstring> withDictionary = {L"D.", L"IFileSystem", L"FileSystemObject",
                                                L"Drive", L"Drives", L"Folder", L"Folders",
                                                L"File", L"Files", L"TextStream", L"Encoder"};
    // A plain or "-" name registers the object's own type alone, and an empty name is listed as
    // "(extensions)".
    const Case cases[] = {
        {L"FS.", false, {L"FS."}},
        {L"-FS.", false, {L"FS."}},
        {L"", false, {L"(extensions)"}},
        {L"+FS.", false, plus},
        {L"*", false, all},
        {L"+D.", true, withDictionary},
    };
    for (const Case &c : cases) {
        // Types registered by one case would show up in the next, so each gets a new unit. The
        // last one made is left in the fixture's pointer for TearDown to release.
        unit->Release();
        unit = static_cast<ICodeUnit *>(QV_CreateCodeUnit());
        ASSERT_NE(unit, nullptr);
        AddExtension(c.name, c.dictionary ? dictionary : files);
        EXPECT_EQ(TypeNames(), c.types) << c.name;
    }
}

TEST_F(ExtensionTypesTest, KnownNamesAreNotRegisteredAgain) {
    AddExtension(L"+FS.", files);
    AddExtension(L"+D.", dictionary);
    // Every candidate of the dictionary's registration is known by now but the files'
    // coclass, which stood for the first extension's own type.
    std::vector<std::wstring> names = TypeNames();
    // The first extension gives "FS." and the 10 candidates, the second only "D." and
    // FileSystemObject, so 10 + 3 = 13 names with the two new ones at places 11 and 12.
    ASSERT_EQ(names.size(), kCandidatesBesideFiles.size() + 3);
    EXPECT_EQ(names[names.size() - 2], L"D.");
    EXPECT_EQ(names.back(), L"FileSystemObject");
}

TEST_F(ExtensionTypesTest, MembersBindWhenTheMacroCompiles) {
    AddExtension(L"FS.", files);
    struct Case {
        const wchar_t *body;
        long number;
    };
    // The numbers tell the binding mistakes apart: 10550 an unknown member, 10627 a missing
    // argument, 10019 one too many, 10628 an unknown argument name, 10629 a name already filled by
    // position. A wrong argument type counts its place, so BuildPath("a", 2) gives 10082 where a
    // bad first argument gives 10081.
    const Case cases[] = {
        {L"Debug.Print FS.GetFileName(\"C:\\a\\b.txt\")\r\n", 0},
        {L"FS.DeleteFile \"C:\\no\\such.file\"\r\n", 53},   // optional arguments omitted
        {L"x = FS.GetFileNme(\"a\")\r\n", 10550},
        {L"x = FS.GetFileName()\r\n", 10627},
        {L"x = FS.GetFileName(1)\r\n", 10081},
        {L"x = FS.BuildPath(\"a\", 2)\r\n", 10082},
        {L"x = FS.BuildPath(\"a\", \"b\", \"c\")\r\n", 10019},
        {L"x = FS.GetAbsolutePathName(Path:=\"a\")\r\n", 0},
        {L"x = FS.BuildPath(Path:=\"a\", Bogus:=\"b\")\r\n", 10628},
        {L"x = FS.BuildPath(\"a\", Path:=\"b\")\r\n", 10629},
        {L"FS.Drives\r\n", 10559},
        // The result is a String: multiplying it is refused when the line compiles.
        {L"x = FS.BuildPath(\"a\", \"b\") * 2\r\n", 10538},
        {L"x = FS.Drives.Count + 1\r\n", 0},
    };
    for (const Case &c : cases) {
        long number = RunMain(c.body);
        // The row marked 53 does run, and what the delete itself ends with is left open. It only
        // has to differ from 10627, which would mean the omitted optional argument was taken for a
        // missing one.
        if (c.number == 53) EXPECT_NE(number, 10627) << c.body;
        else EXPECT_EQ(number, c.number) << c.body;
    }
    EXPECT_EQ(RunMain(L"Dim n As Integer\r\nn = 1\r\nn = FS.GetFileNme(\"a\")\r\n"), 10550);
    EXPECT_EQ(CU_ErrorLineNum(unit), 4);
}

TEST_F(ExtensionTypesTest, TypedObjectVariables) {
    // The "+" is needed for the name File: without it only the extension's own type would be
    // registered and "As File" would be an unknown type.
    AddExtension(L"+FS.", files);
    std::wstring path = kFile;
    // The object passes through the untyped variable o, which also keeps it alive while f is
    // Nothing. On the way back into f its class can only be checked when the line runs.
    EXPECT_EQ(RunMain(L"Dim f As File\r\n"
                      L"Set f = FS.GetFile(\"" + path + L"\")\r\n"
                      L"Debug.Print f.Name\r\n"
                      L"Dim o As Object\r\n"
                      L"Set o = f\r\n"
                      L"Set f = Nothing\r\n"
                      L"Debug.Print f Is Nothing\r\n"
                      L"Set f = o\r\n"
                      L"Debug.Print LCase(f.Name)\r\n"),
              0);
    EXPECT_EQ(callback.printed,
              (std::vector<std::wstring>{L"kernel32.dll\r\n", L"True\r\n", L"kernel32.dll\r\n"}));
    // The display form names the object's dispatch type.
    callback.printed.clear();
    EXPECT_EQ(RunMain(L"Dim f As File\r\n"
                      L"Debug.Print f\r\n"
                      L"Set f = FS.GetFile(\"" + path + L"\")\r\n"
                      L"Debug.Print f\r\n"),
              0);
    // An assertion, as the lines below index both entries.
    ASSERT_EQ(callback.printed.size(), 2u);
    EXPECT_EQ(callback.printed[0], L"Nothing\r\n");
    // Only the seven characters up to "@" are compared; what follows them is left open.
    EXPECT_EQ(callback.printed[1].substr(0, 7), L"[IFile@") << callback.printed[1].c_str();
    // An object without the class's interface is refused and the variable keeps its
    // object.
    callback.printed.clear();
    // The refused Set jumps to Failed, so "stored" is not printed and f.Name still answers for the
    // first object. The error was handled inside the macro, which is why RunMain gives 0.
    EXPECT_EQ(RunMain(L"Dim f As File\r\n"
                      L"Dim o As Object\r\n"
                      L"Set f = FS.GetFile(\"" + path + L"\")\r\n"
                      L"Set o = FS\r\n"
                      L"On Error GoTo Failed\r\n"
                      L"Set f = o\r\n"
                      L"Debug.Print \"stored\"\r\n"
                      L"Exit Sub\r\n"
                      L"Failed:\r\n"
                      L"Debug.Print f.Name\r\n"),
              0);
    EXPECT_EQ(callback.printed, (std::vector<std::wstring>{L"kernel32.dll\r\n"}));
    struct Case {
        const wchar_t *body;
        long number;
    };
    // The class mismatch is 10080 whether it shows at run time, through an Object variable, or at
    // compile time. The misspelled f.Nme gives 10550 although f holds nothing, as the member is
    // looked up in the class. Brackets let a name ending in a dot serve as a type.
    const Case cases[] = {
        {L"Dim f As File\r\nDim o As Object\r\nSet o = FS\r\nSet f = o\r\n", 10080},
        {L"Dim f As File\r\nx = f.Nme\r\n", 10550},
        {L"Dim f As File\r\nSet f = FS\r\n", 10080},   // another class, refused at compile time
        {L"Dim f(3) As File\r\n", 10616},
        {L"Dim f As Filez\r\n", 10606},
        {L"Dim a As [FS.]\r\nSet a = FS\r\nDebug.Print a.GetFileName(\"x\\y\")\r\n", 0},
    };
    for (const Case &c : cases) EXPECT_EQ(RunMain(c.body), c.number) << c.body;
}

TEST_F(ExtensionTypesTest, UnqualifiedMembersBindAndRun) {
    // The empty name makes the dictionary's members callable with no prefix.
    AddExtension(L"", dictionary);
    // Item goes from 5 to 6 and prints with its Integer mark as "6%". Count is 1, so CStr(Count +
    // 1) gives a bare "2", and the joined line reads "26%True".
    EXPECT_EQ(RunMain(L"Add \"k\", 5\r\n"
                      L"Item(\"k\") = Item(\"k\") + 1\r\n"
                      L"Debug.Print CStr(Count + 1); Item(\"k\"); Exists(\"k\")\r\n"),
              0);
    EXPECT_EQ(callback.printed, (std::vector<std::wstring>{L"26%True\r\n"}));
    // Argument counts are checked for bare members too: Add lacks its second argument and Exists
    // has one too many.
    EXPECT_EQ(RunMain(L"Add \"k\"\r\n"), 10627);
    EXPECT_EQ(RunMain(L"x = Exists(\"k\", 1)\r\n"), 10019);
}

TEST_F(ExtensionTypesTest, KeywordsNameExtensionsAndMembers) {
    AddExtension(L"FS.", files);
    AddExtension(L"", dictionary);
    std::wstring keywords = Keywords();
    size_t first = keywords.find(L"\r\n");
    // If there is no line break, first + 2 wraps round to 1 and this search finds nothing either,
    // so the one assertion below covers both breaks.
    size_t second = keywords.find(L"\r\n", first + 2);
    ASSERT_NE(second, std::wstring::npos);
    // The second line holds the words looked for. The space put in front lets its first word match
    // as " word " like the others.
    std::wstring line = L" " + keywords.substr(first + 2, second - first - 2);
    for (const wchar_t *word : {L" FS. ", L" GetFileName ", L" BuildPath ", L" Exists ", L" Count "})
        EXPECT_NE(line.find(word), std::wstring::npos) << word << " in" << line.c_str();
    // Each word once, though Item has a get and two puts.
    EXPECT_EQ(line.find(L" Item "), line.rfind(L" Item "));
    // The types registered with "+" add their members.
    EXPECT_EQ(line.find(L" OpenAsTextStream "), std::wstring::npos);
    // OpenAsTextStream is a member of File, a class that "FS." did not register. Adding the same
    // object again with "+" brings the class in.
    AddExtension(L"+F2.", files);
    std::wstring more = Keywords();
    EXPECT_NE(more.find(L" OpenAsTextStream "), std::wstring::npos);
}

}  // namespace

namespace {

// A type library made at run time: App, the extension's dispatch interface, leads to
// Docs through its Docs property and Docs to Doc through its default member Item; Spare
// is reached by nothing; _Inner is reached but its name is not usable; Tint's type is an
// enumeration.
class MadeLibrary {
public:
    // Types are created first and members added after, since a member's result may refer to a type
    // made later in the loop. A return on the way leaves ready false, and the pointers not reached
    // stay null for the destructor.
    MadeLibrary() {
        // The file name is only a label here: SaveAllChanges is not called, so the library stays
        // in memory.
        if (FAILED(CreateTypeLib2(SYS_WIN32, L"made.tlb", &lib))) return;
        lib->SetGuid(Guid(0));
        lib->SetName(const_cast<LPOLESTR>(L"Made"));
        ITypeLib *stdole = nullptr;
        // The standard library supplies the description of IDispatch, which each interface made
        // below takes as its base.
        if (FAILED(LoadRegTypeLib(IID_StdOle, 2, 0, LOCALE_NEUTRAL, &stdole))) return;
        stdole->GetTypeInfoOfGuid(IID_IDispatch, &dispatch);
        stdole->Release();
        const wchar_t *const names[] = {L"App", L"Docs", L"Doc", L"Spare", L"_Inner"};
        for (int i = 0; i < 5; ++i) {
            if (FAILED(lib->CreateTypeInfo(const_cast<LPOLESTR>(names[i]), TKIND_DISPATCH, &made[i])))
                return;
            made[i]->SetGuid(Guid(i + 1));
            // made[i] is the writing side and info[i] the reading side of one type, each with its
            // own reference to release.
            made[i]->QueryInterface(IID_ITypeInfo, reinterpret_cast<void **>(&info[i]));
            HREFTYPE base = 0;
            made[i]->AddRefTypeInfo(dispatch, &base);
            made[i]->AddImplType(0, base);
        }
        ICreateTypeInfo *color = nullptr;
        if (FAILED(lib->CreateTypeInfo(const_cast<LPOLESTR>(L"Color"), TKIND_ENUM, &color))) return;
        color->LayOut();
        ITypeInfo *colorInfo = nullptr;
        color->QueryInterface(IID_ITypeInfo, reinterpret_cast<void **>(&colorInfo));
        // The first number is the declaring type's place in names, the second the function's index
        // in that type, counted up from 0.
        Property(0, 0, L"Docs", Reference(0, info[1]), nullptr);
        Property(0, 1, L"Inner", Reference(0, info[4]), nullptr);
        Property(0, 2, L"Tint", Reference(0, colorInfo), nullptr);
        TYPEDESC longType = {{nullptr}, VT_I4};
        // DISPID_VALUE makes Item the default member, which is what lets A.Docs(1) stand for
        // A.Docs.Item(1).
        Property(1, 0, L"Item", Reference(1, info[2]), &longType, DISPID_VALUE);
        Property(1, 1, L"Count", longType, nullptr);
        TYPEDESC text = {{nullptr}, VT_BSTR};
        Property(2, 0, L"Title", text, nullptr, DISPID_VALUE);
        Property(3, 0, L"Unused", text, nullptr);
        Property(4, 0, L"Deep", text, nullptr);
        // LayOut completes a type, so it waits until the members have been added.
        for (int i = 0; i < 5; ++i) made[i]->LayOut();
        colorInfo->Release();
        color->Release();
        ready = true;
    }
    ~MadeLibrary() {
        for (int i = 0; i < 5; ++i) {
            if (info[i]) info[i]->Release();
            if (made[i]) made[i]->Release();
        }
        if (dispatch) dispatch->Release();
        if (lib) lib->Release();
    }
    ITypeInfo *App() const { return info[0]; }
    bool ready = false;

private:
    static GUID Guid(int n) {
        GUID id = {0x6b1f2a40, 0x3c2d, 0x4e5f, {0x90, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x00}};
        // The last byte sets the ids apart: 0 for the library, 1 to 5 for the interfaces.
        id.Data4[7] = static_cast<unsigned char>(n);
        return id;
    }
    // A pointer to the referenced type, kept alive with the library.
    TYPEDESC Reference(int in, ITypeInfo *to) {
        // The handle is valid only inside the type that asked for it, so callers pass Reference
        // the same type index as Property.
        HREFTYPE ref = 0;
        made[in]->AddRefTypeInfo(to, &ref);
        // The returned description points at this one after the function has ended, so it cannot
        // be a local.
        targets.push_back(new TYPEDESC{});
        targets.back()->vt = VT_USERDEFINED;
        targets.back()->hreftype = ref;
        TYPEDESC pointer = {};
        pointer.vt = VT_PTR;
        pointer.lptdesc = targets.back();
        return pointer;
    }
    void Property(int in, UINT index, const wchar_t *name, TYPEDESC result, TYPEDESC *parameter,
                  MEMBERID id = -1) {
        // Declared outside the branch because the function description points at it until
        // AddFuncDesc has run.
        ELEMDESC argument = {};
        if (parameter) {
            argument.tdesc = *parameter;
            argument.paramdesc.wParamFlags = PARAMFLAG_FIN;
        }
        FUNCDESC f = {};
        // An id of -1 means none was given, and the member gets 100 plus its index: Count, at
        // index 1, becomes 101.
        f.memid = id != -1 ? id : static_cast<MEMBERID>(100 + index);
        f.funckind = FUNC_DISPATCH;
        f.invkind = INVOKE_PROPERTYGET;
        f.callconv = CC_STDCALL;
        f.cParams = parameter ? 1 : 0;
        f.lprgelemdescParam = parameter ? &argument : nullptr;
        f.elemdescFunc.tdesc = result;
        made[in]->AddFuncDesc(index, &f);
        // The function's own name comes first, then the parameter's, so the count passed is 2 with
        // a parameter and 1 without.
        LPOLESTR names[] = {const_cast<LPOLESTR>(name), const_cast<LPOLESTR>(L"Index")};
        made[in]->SetFuncAndParamNames(index, names, parameter ? 2 : 1);
    }

    ICreateTypeLib2 *lib = nullptr;
    ITypeInfo *dispatch = nullptr;
    ICreateTypeInfo *made[5] = {};
    ITypeInfo *info[5] = {};
    std::vector<TYPEDESC *> targets;

public:
    MadeLibrary(const MadeLibrary &) = delete;
    MadeLibrary &operator=(const MadeLibrary &) = delete;
};

// The library and the object outlive the unit, which TearDown releases.
class MadeLibraryTest : public ExtensionTypesTest {
protected:
    // Declared before app, which keeps the App pointer without a reference of its own: library is
    // built first and destroyed last.
    MadeLibrary library;
    FakeDispatch app{library.App()};
};

TEST_F(MadeLibraryTest, ReachableTypesOfAMadeLibrary) {
    ASSERT_TRUE(library.ready);
    struct Case {
        const wchar_t *name;
        std::vector<std::wstring> types;
    };
    // Unlike "FS.", a plain "A." also registers the classes its members lead to. Spare needs "+"
    // or "*", while _Inner and the enumeration Color appear in none of the lists.
    const Case cases[] = {
        {L"A.", {L"A.", L"Docs", L"Doc"}},
        {L"+A.", {L"A.", L"Docs", L"Doc", L"Spare"}},
        {L"*", {L"App", L"Docs", L"Doc", L"Spare"}},
    };
    for (const Case &c : cases) {
        unit->Release();
        unit = static_cast<ICodeUnit *>(QV_CreateCodeUnit());
        ASSERT_NE(unit, nullptr);
        ASSERT_EQ(unit->SetCallBack(&callback), S_OK);
        AddExtension(c.name, &app);
        EXPECT_EQ(TypeNames(), c.types) << c.name;
    }
    // Starts over with "A." alone. After the "*" case Spare would be a known class, and the row
    // expecting 10606 for it could not hold.
    unit->Release();
    unit = static_cast<ICodeUnit *>(QV_CreateCodeUnit());
    ASSERT_EQ(unit->SetCallBack(&callback), S_OK);
    AddExtension(L"A.", &app);
    // Results of registered classes are typed, so their members bind in turn; a Docs
    // value given an index reaches its default member Item, a Doc.
    struct Body {
        const wchar_t *body;
        long number;
    };
    // The object's Invoke answers "member not found" to whatever it is asked, so the other numbers
    // must come from the type information. Only the Tint row gets as far as a call.
    const Body bodies[] = {
        {L"x = A.Docs.Count * \"a\"\r\n", 10538},
        {L"x = A.Docs.Item(1).Title * 2\r\n", 10538},
        {L"x = A.Docs(1).Title * 2\r\n", 10538},
        {L"x = A.Docs.Item(\"a\")\r\n", 10081},
        {L"x = A.Docs.Item()\r\n", 10627},
        {L"x = A.Docs.Item(1, 2)\r\n", 10019},
        {L"x = A.Docs.Cont\r\n", 10550},
        {L"x = A.Docs.Item(1).Titel\r\n", 10550},
        {L"Dim d As Doc\r\nx = d.Title * 2\r\n", 10538},
        {L"Dim s As Spare\r\n", 10606},
        // Late bound once the class is not known: the call fails when it runs.
        {L"x = A.Tint.Anything\r\n", 10091},
    };
    for (const Body &b : bodies) EXPECT_EQ(RunMain(b.body), b.number) << b.body;
    std::wstring keywords = Keywords();
    EXPECT_NE(keywords.find(L" Title "), std::wstring::npos);
    // Unused belongs to Spare, which "A." leaves unregistered.
    EXPECT_EQ(keywords.find(L" Unused "), std::wstring::npos);
}

}  // namespace
