// The object browser met as a user meets it: opened on another thread, read and driven
// through its controls' messages from the test thread, closed with Close or Esc.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../host/gui_support.h"
#include "../unit/fake_callback.h"
#include "editor/browser/browser_ids.h"
#include "editor/browser/member_text.h"
#include "editor/browser/object_browser.h"
#include "quorvel.h"

namespace {

using qv::browser::BrowseObjects;

// Each line after the type's name describes one member, and the tests rely on how each form reads:
// `Name$` is a String property that can be set, `Count% =` an Integer one that is read, a trailing
// `As Long` makes a function and a bare name a Sub. The leading underscore keeps `_Secret` out of
// the list, so six lines give five visible names.
const char kGadgetType[] =
    "=Gadget\n"
    "Name$ = NewName$\n"
    "Count% =\n"
    "Resize(width&, height&) As Long\n"
    "Reset\n"
    "Move x&, y&\n"
    "_Secret&";

// The tests add this type under an empty name, so its entry reads "(extensions)" and its members
// are pasted without a prefix.
const char kToolsType[] =
    "=Tools\n"
    "Beep\n"
    "Version$";

// For a window of the same process GetWindowText sends WM_GETTEXT, so this waits until the
// dialog's thread answers. Text beyond 511 characters is cut.
std::string Text(HWND window) {
    char text[512] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// List boxes and combo boxes answer to different message numbers, so the caller says which kind it
// has and one loop serves both. A count of 0 or the error value -1 gives an empty list.
std::vector<std::string> ListItems(HWND list, bool combo) {
    std::vector<std::string> items;
    UINT count = combo ? CB_GETCOUNT : LB_GETCOUNT, get = combo ? CB_GETLBTEXT : LB_GETTEXT;
    LRESULT n = SendMessageA(list, count, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        char text[512] = "";
        SendMessageA(list, get, i, reinterpret_cast<LPARAM>(text));
        items.push_back(text);
    }
    return items;
}

// The names of the member list: the text before the tab.
std::vector<std::string> MemberNames(HWND dialog) {
    std::vector<std::string> names;
    // Without a tab, find returns npos and substr keeps the whole item.
    for (const std::string &item : ListItems(GetDlgItem(dialog, QV_BROWSER_MEMBERS), false))
        names.push_back(item.substr(0, item.find('\t')));
    return names;
}

// IsWindowVisible also looks at the parents, so a control counts as visible only once the dialog
// itself is on screen.
bool Visible(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != 0; }
std::string Item(HWND dialog, int id) { return Text(GetDlgItem(dialog, id)); }

// Selects by the shown name, taking the first match, and returns once the dialog has handled the
// change, so Read can follow at once.
void SelectMember(HWND dialog, const std::string &name) {
    std::vector<std::string> names = MemberNames(dialog);
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] != name) continue;
        HWND list = GetDlgItem(dialog, QV_BROWSER_MEMBERS);
        SendMessageA(list, LB_SETCURSEL, i, 0);
        // LB_SETCURSEL from a program raises no LBN_SELCHANGE. Without this notification the
        // details would still show the member selected before.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(QV_BROWSER_MEMBERS, LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(list));
        return;
    }
    // The failure is recorded but does not end the test, and the selection stays as it was.
    ADD_FAILURE() << "no member " << name;
}

// What the details show for the selected member.
struct Details {
    // The label is the text of the Follow button when that is visible, else of the plain type
    // label, and empty when neither shows.
    std::string kind, name, label, type, id;
    bool follow;
    std::vector<std::string> parameters;
};

Details Read(HWND dialog) {
    Details d;
    d.kind = Item(dialog, QV_BROWSER_KIND);
    d.name = Item(dialog, QV_BROWSER_NAME);
    d.follow = Visible(dialog, QV_BROWSER_FOLLOW);
    d.label = d.follow ? Item(dialog, QV_BROWSER_FOLLOW)
                       : (Visible(dialog, QV_BROWSER_TYPE_LABEL) ? Item(dialog, QV_BROWSER_TYPE_LABEL) : "");
    d.type = Item(dialog, QV_BROWSER_TYPE_NAME);
    d.id = Item(dialog, QV_BROWSER_ID);
    // A hidden parameter list counts as no parameters, whatever items it may still hold.
    if (Visible(dialog, QV_BROWSER_PARAMS))
        d.parameters = ListItems(GetDlgItem(dialog, QV_BROWSER_PARAMS), false);
    return d;
}

// An owner standing in for the editor: it records the BEM_MESSAGE texts it is sent.
struct MessageOwner {
    // Static because the window procedure gets no pointer to the owner. All owners share the list,
    // so the constructor empties it.
    static inline std::vector<std::string> texts;
    static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
        if (m == BEM_MESSAGE) {
            // The text is copied into a string here, so the record does not depend on the sender's
            // buffer after the message returns.
            texts.push_back(reinterpret_cast<const char *>(lp));
            return 1;
        }
        return DefWindowProcA(w, m, wp, lp);
    }
    HWND window = nullptr;
    MessageOwner() {
        WNDCLASSA c = {};
        c.lpfnWndProc = Proc;
        c.hInstance = GetModuleHandleA(nullptr);
        c.lpszClassName = "BrowserTestOwner";
        RegisterClassA(&c);
        window = CreateWindowA("BrowserTestOwner", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                               nullptr, c.hInstance, nullptr);
        texts.clear();
    }
    ~MessageOwner() { DestroyWindow(window); }
};

// A dispatch interface with a help file, a help context and a help string, made with
// the platform's type library builder (a type description carries no help).
ITypeInfo *WidgetType(const wchar_t *helpFile) {
    ICreateTypeLib2 *library = nullptr;
    if (FAILED(CreateTypeLib2(SYS_WIN32, L"widgets.tlb", &library))) return nullptr;
    const GUID libraryId = {0x5a3c0d11, 0x2b7e, 0x4c19, {0x9f, 0x41, 0x6d, 0x2e, 0x1a, 0x77, 0x30, 0x01}};
    const GUID typeId = {0x5a3c0d11, 0x2b7e, 0x4c19, {0x9f, 0x41, 0x6d, 0x2e, 0x1a, 0x77, 0x30, 0x02}};
    library->SetGuid(libraryId);
    library->SetName(const_cast<LPOLESTR>(L"Widgets"));
    library->SetHelpFileName(const_cast<LPOLESTR>(helpFile));
    ICreateTypeInfo *created = nullptr;
    library->CreateTypeInfo(const_cast<LPOLESTR>(L"IWidget"), TKIND_DISPATCH, &created);
    ITypeInfo *result = nullptr;
    if (created) {
        created->SetGuid(typeId);
        ITypeLib *ole = nullptr;
        ITypeInfo *dispatch = nullptr;
        HREFTYPE ref = 0;
        // A dispatch interface names IDispatch as its base, which is fetched from the standard OLE
        // library. If that cannot be loaded, dispatch stays null and the type is built without a
        // base.
        if (SUCCEEDED(LoadTypeLib(L"stdole2.tlb", &ole))) {
            ole->GetTypeInfoOfGuid(IID_IDispatch, &dispatch);
            ole->Release();
        }
        if (dispatch && SUCCEEDED(created->AddRefTypeInfo(dispatch, &ref))) created->AddImplType(0, ref);
        if (dispatch) dispatch->Release();
        // Zeroing the description leaves the parameter count at 0, so Spin takes nothing and
        // returns a 32-bit integer. The name, help string and help context below refer to this
        // function by its index 0.
        FUNCDESC f = {};
        f.memid = 1;
        f.funckind = FUNC_DISPATCH;
        f.invkind = INVOKE_FUNC;
        f.callconv = CC_STDCALL;
        f.elemdescFunc.tdesc.vt = VT_I4;
        created->AddFuncDesc(0, &f);
        LPOLESTR names[] = {const_cast<LPOLESTR>(L"Spin")};
        // The count of 1 covers just the function's own name, since there are no parameters to
        // name.
        created->SetFuncAndParamNames(0, names, 1);
        created->SetFuncDocString(0, const_cast<LPOLESTR>(L"Spins the widget."));
        created->SetFuncHelpContext(0, 42);
        // The layout is made once the function and its texts are in place, and before the finished
        // description is asked for as ITypeInfo.
        created->LayOut();
        created->QueryInterface(IID_ITypeInfo, reinterpret_cast<void **>(&result));
        created->Release();
    }
    library->Release();
    return result;
}

// An object whose only part is its type information.
class TypedObject : public IDispatch {
public:
    // Takes its own reference, so the caller may release its one right after construction, as the
    // help test does.
    explicit TypedObject(ITypeInfo *type) : type(type) { type->AddRef(); }
    ~TypedObject() { type->Release(); }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **object) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
            *object = this;
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is copied first because the member no longer exists after delete.
        ULONG left = --references;
        if (!left) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *count) override {
        *count = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo **out) override {
        // The caller receives a reference of its own and must release it. The index and locale are
        // ignored, as there is one description.
        type->AddRef();
        *out = type;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR *names, UINT count, LCID,
                                            DISPID *ids) override {
        return type->GetIDsOfNames(names, count, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS *, VARIANT *,
                                     EXCEPINFO *, UINT *) override {
        // The browser needs just the description here, so calling a member is not supported.
        return E_NOTIMPL;
    }

private:
    ITypeInfo *type;
    // Starts at 1 for the creator. The help test hands that reference to the fixture's list, and
    // TearDown releases it.
    ULONG references = 1;
};

// A test first adds its objects, then calls Open, drives the dialog through messages and ends with
// Close. Only after Close has joined the worker may it read paste, which the worker thread writes.
class ObjectBrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        CoInitialize(nullptr);
        unit = static_cast<ICodeUnit *>(QV_CreateCodeUnit());
        ASSERT_NE(unit, nullptr);
        unit->SetCallBack(&callback);
    }
    void TearDown() override {
        // Objects, types and the unit are released while COM is still initialised on this thread,
        // so CoUninitialize comes last.
        for (IDispatch *o : objects) o->Release();
        for (ITypeInfo *t : types) t->Release();
        unit->Release();
        CoUninitialize();
    }
    // Adds an object built from a textual description under the given name. An ASSERT that fails
    // in here leaves just this helper, and the test body goes on.
    void Add(const char *name, const char *description) {
        ITypeInfo *type = OA_CreateTypeA(description);
        ASSERT_NE(type, nullptr);
        // Stored before the next step can fail, so TearDown releases the type in that case too.
        // The object below is treated the same way.
        types.push_back(type);
        IDispatch *object = OA_CreateDispatch(type, nullptr, nullptr, nullptr);
        ASSERT_NE(object, nullptr);
        objects.push_back(object);
        CU_AddExtension(unit, name, object);
        ASSERT_FALSE(OA_InvokeError());
    }
    // Like Add, but with a real in-process COM server, which must be registered on the machine
    // that runs the test.
    void AddServer(const char *name, const wchar_t *progId) {
        CLSID clsid;
        IDispatch *object = nullptr;
        ASSERT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
        ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                   reinterpret_cast<void **>(&object)),
                  S_OK);
        objects.push_back(object);
        CU_AddExtension(unit, name, object);
        ASSERT_FALSE(OA_InvokeError());
    }

    // Opens the browser on a worker thread and waits for its window (or another one).
    HWND Open(const std::string &expression, long depth = 0,
              const wchar_t *caption = L"OLE Automation Members") {
        // The expression is captured by value because the worker goes on running after Open has
        // returned.
        worker = std::make_unique<gui::Worker>([this, expression, depth] {
            // COM is initialised per thread, so SetUp's call does not cover the worker.
            // BrowseObjects then blocks here until the dialog closes.
            CoInitialize(nullptr);
            paste = BrowseObjects(unit, expression.c_str(), depth, nullptr);
            CoUninitialize();
        });
        return gui::WaitForTopWindow(L"#32770", caption, 10000);
    }
    // Closes it with the button and waits for the worker.
    void Close(HWND dialog, int button = IDOK) {
        // IDOK stands for the Close button and IDCANCEL for Esc, which the dialog manager turns
        // into that same command. Posting returns at once, and the join below waits for the dialog
        // to finish.
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
        ASSERT_TRUE(worker->Join(10000));
    }

    ICodeUnit *unit = nullptr;
    FakeCallBack callback;
    std::vector<ITypeInfo *> types;
    std::vector<IDispatch *> objects;
    std::unique_ptr<gui::Worker> worker;
    std::string paste;
};

TEST_F(ObjectBrowserTest, DesignStateWithoutExtensionsOnlySendsTheMessage) {
    // With nothing to browse no dialog opens, so the call can run on the test thread without a
    // worker. The text goes to the owner window and the result is empty.
    MessageOwner owner;
    EXPECT_EQ(BrowseObjects(unit, "Anything", 0, owner.window), "");
    EXPECT_EQ(MessageOwner::texts,
              std::vector<std::string>{"No specialized object data types to browse."});
}

TEST_F(ObjectBrowserTest, ListsTypesMembersAndTheSelectedMembersDetails) {
    Add("Gadget.", kGadgetType);
    Add("", kToolsType);
    // The expression already selects the type and the member, so Resize can be read below without
    // a SelectMember.
    HWND dialog = Open("Gadget.Resize");
    ASSERT_NE(dialog, nullptr);
    HWND typeList = GetDlgItem(dialog, QV_BROWSER_TYPES);
    EXPECT_EQ(ListItems(typeList, true), (std::vector<std::string>{"Gadget.", "(extensions)"}));
    EXPECT_EQ(SendMessageA(typeList, CB_GETCURSEL, 0, 0), 0);
    // The read-write property once, the hidden member not at all.
    EXPECT_EQ(MemberNames(dialog),
              (std::vector<std::string>{"Name", "Count", "Resize", "Reset", "Move"}));

    Details resize = Read(dialog);
    EXPECT_EQ(resize.kind, "Function:");
    EXPECT_EQ(resize.name, "Resize");
    EXPECT_EQ(resize.label, "Result:");
    EXPECT_EQ(resize.type, "Long");
    EXPECT_EQ(resize.parameters, (std::vector<std::string>{"ByVal width As Long", "ByVal height As Long"}));
    EXPECT_FALSE(resize.follow);
    // The id is "0x" and eight hex digits, ten characters in all.
    EXPECT_EQ(resize.id.size(), 10u);
    EXPECT_EQ(resize.id.substr(0, 2), "0x");
    gui::SaveScreenshot(dialog, "object_browser_function");

    struct Case {
        const char *member, *kind, *label, *type;
        size_t parameters;
    };
    // The order matters: Reset follows Count, so its empty label and type also show that the
    // details of a property are hidden or cleared when a Sub is selected.
    const Case cases[] = {
        {"Name", "Property Let:", "Value:", "String", 0},
        {"Count", "Property Get:", "Value:", "Integer", 0},
        {"Reset", "Sub:", "", "", 0},
        {"Move", "Sub:", "", "", 2},
    };
    for (const Case &c : cases) {
        SelectMember(dialog, c.member);
        Details d = Read(dialog);
        EXPECT_EQ(d.kind, c.kind) << c.member;
        EXPECT_EQ(d.name, c.member);
        EXPECT_EQ(d.label, c.label) << c.member;
        EXPECT_EQ(d.type, c.type) << c.member;
        EXPECT_EQ(d.parameters.size(), c.parameters) << c.member;
    }
    SelectMember(dialog, "Move");
    gui::SaveScreenshot(dialog, "object_browser_sub");

    // Choosing the other type lists its members.
    SendMessageA(typeList, CB_SETCURSEL, 1, 0);
    // As with the member list, setting the selection from a program raises no notification, so it
    // is sent by hand.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(QV_BROWSER_TYPES, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(typeList));
    EXPECT_EQ(MemberNames(dialog), (std::vector<std::string>{"Beep", "Version"}));
    SelectMember(dialog, "Version");
    Close(dialog);
    EXPECT_EQ(paste, "Version");
}

TEST_F(ObjectBrowserTest, ExpressionsFindTheirMember) {
    Add("Gadget.", kGadgetType);
    Add("", kToolsType);
    struct Case {
        const char *expression;
        int type;
        const char *member;
        const char *paste;
    };
    // The lower-case "version" finds its member and is pasted in the listed spelling. The name of
    // an entry alone selects that entry but no member, and an unknown expression falls back to the
    // first entry. With no member selected nothing is pasted.
    const Case cases[] = {
        {"Gadget.Count", 0, "Count", "Gadget.Count"},
        {"version", 1, "Version", "Version"},
        {"(extensions)", 1, "", ""},
        {"Unknown", 0, "", ""},
    };
    for (const Case &c : cases) {
        HWND dialog = Open(c.expression);
        ASSERT_NE(dialog, nullptr) << c.expression;
        EXPECT_EQ(SendDlgItemMessageA(dialog, QV_BROWSER_TYPES, CB_GETCURSEL, 0, 0), c.type)
            << c.expression;
        EXPECT_EQ(Item(dialog, QV_BROWSER_NAME), c.member) << c.expression;
        Close(dialog);
        EXPECT_EQ(paste, c.paste) << c.expression;
    }
    // Esc pastes nothing.
    HWND dialog = Open("Gadget.Count");
    ASSERT_NE(dialog, nullptr);
    Close(dialog, IDCANCEL);
    EXPECT_EQ(paste, "");
}

TEST_F(ObjectBrowserTest, FollowsAResultTypeThatIsListed) {
    // With the plus sign the server's result types become entries too, such as "Folder", while the
    // object itself is listed as "FS." without the sign.
    AddServer("+FS.", L"Scripting.FileSystemObject");
    HWND dialog = Open("FS.GetFolder");
    ASSERT_NE(dialog, nullptr);
    std::vector<std::string> typeNames = ListItems(GetDlgItem(dialog, QV_BROWSER_TYPES), true);
    // Its position is kept as the index the combo box must show after following. The entry is
    // called "Folder" although the member's type reads "IFolder".
    auto folder = std::find(typeNames.begin(), typeNames.end(), "Folder");
    ASSERT_NE(folder, typeNames.end());
    Details d = Read(dialog);
    EXPECT_EQ(d.name, "GetFolder");
    EXPECT_EQ(d.type, "IFolder");
    EXPECT_EQ(d.kind, "Function:");
    EXPECT_EQ(d.label, "&Follow Result");
    ASSERT_TRUE(d.follow);
    gui::SaveScreenshot(dialog, "object_browser_follow");
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(QV_BROWSER_FOLLOW, BN_CLICKED), 0);
    // The click was posted, so it may not be handled yet. The test polls until the combo box shows
    // the folder entry before it reads the members.
    ASSERT_TRUE(gui::WaitFor([&] {
        return SendDlgItemMessageA(dialog, QV_BROWSER_TYPES, CB_GETCURSEL, 0, 0) ==
               folder - typeNames.begin();
    }));
    std::vector<std::string> names = MemberNames(dialog);
    EXPECT_NE(std::find(names.begin(), names.end(), "SubFolders"), names.end());
    // From a folder's ParentFolder the browser follows the value to folders again.
    SelectMember(dialog, "ParentFolder");
    EXPECT_EQ(Read(dialog).label, "&Follow Value");
    Close(dialog);
}

TEST_F(ObjectBrowserTest, ATypeWithoutMembersSaysSoAndADoubleClickFollows) {
    Add("Bare.", "=Bare\n");
    AddServer("+FS.", L"Scripting.FileSystemObject");
    // The box comes while the dialog opens, before it is shown.
    HWND box = Open("Bare.", 0, L"Object Browser");
    ASSERT_NE(box, nullptr);
    // The text of a message box is the control with the id 0xFFFF.
    EXPECT_EQ(Item(box, 0xFFFF), "Object doesn't support browsing.");
    gui::SaveScreenshot(box, "object_browser_no_members");
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    HWND dialog = gui::WaitForTopWindow(L"#32770", L"OLE Automation Members", 10000);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(MemberNames(dialog).empty());
    // Double clicking a member with a listed result type follows it.
    HWND typeList = GetDlgItem(dialog, QV_BROWSER_TYPES);
    std::vector<std::string> typeNames = ListItems(typeList, true);
    auto fs = std::find(typeNames.begin(), typeNames.end(), "FS.");
    ASSERT_NE(fs, typeNames.end());
    SendMessageA(typeList, CB_SETCURSEL, fs - typeNames.begin(), 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(QV_BROWSER_TYPES, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(typeList));
    SelectMember(dialog, "GetDrive");
    // Sent instead of posted, so the type has already changed when the next line reads it.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(QV_BROWSER_MEMBERS, LBN_DBLCLK),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, QV_BROWSER_MEMBERS)));
    EXPECT_EQ(ListItems(typeList, true)[SendMessageA(typeList, CB_GETCURSEL, 0, 0)], "Drive");
    std::vector<std::string> names = MemberNames(dialog);
    EXPECT_NE(std::find(names.begin(), names.end(), "DriveLetter"), names.end());
    gui::SaveScreenshot(dialog, "object_browser_followed");
    Close(dialog, IDCANCEL);
}

TEST_F(ObjectBrowserTest, HelpStringAndAMissingHelpFile) {
    ITypeInfo *type = WidgetType(L"C:\\nowhere\\widgets.hlp");
    ASSERT_NE(type, nullptr);
    // The object takes its own reference to the type, which lets the next line give back the one
    // WidgetType returned. The object's first reference passes to the fixture's list.
    IDispatch *widget = new TypedObject(type);
    type->Release();
    objects.push_back(widget);
    CU_AddExtension(unit, "Widget.", widget);
    ASSERT_FALSE(OA_InvokeError());
    HWND dialog = Open("Widget.Spin");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Item(dialog, QV_BROWSER_NAME), "Spin");
    EXPECT_EQ(Item(dialog, QV_BROWSER_HELP_STRING), "Spins the widget.");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, QV_BROWSER_HELP)));
    gui::SaveScreenshot(dialog, "object_browser_help");
    // Must be posted: the handler opens a modal box, and a sent message would hold this thread
    // until the box closes, while this thread is the one that closes it.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(QV_BROWSER_HELP, BN_CLICKED), 0);
    HWND box = gui::WaitForTopWindow(L"#32770", L"Object Browser", 10000);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Item(box, 0xFFFF), "Help file C:\\nowhere\\widgets.hlp not found.");
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    // Until the box is gone the dialog is still inside its Help handler, so Close waits for that.
    ASSERT_TRUE(gui::WaitFor([&] { return !IsWindow(box); }));
    Close(dialog);
    EXPECT_EQ(paste, "Widget.Spin");
}

TEST_F(ObjectBrowserTest, WhileActiveTheEvaluatedObjectIsAnEntry) {
    Add("", kToolsType);
    // The macro halts at Stop with `o` declared but never set, so evaluating it gives Nothing. The
    // browser then adds an entry for it after "(extensions)", at index 1, and selects it.
    callback.macros[L"C:\\M\\b.qvb"] = L"Sub Main\r\nDim o As Object\r\nStop\r\nEnd Sub\r\n";
    ASSERT_TRUE(CU_Start(unit, "C:\\M\\b.qvb"));
    CU_Run(unit, 0);
    ASSERT_TRUE(CU_IsStopped(unit));
    HWND dialog = Open("o");
    ASSERT_NE(dialog, nullptr);
    HWND typeList = GetDlgItem(dialog, QV_BROWSER_TYPES);
    std::vector<std::string> items = ListItems(typeList, true);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1], "<Nothing> (o)");
    EXPECT_EQ(SendMessageA(typeList, CB_GETCURSEL, 0, 0), 1);
    EXPECT_TRUE(MemberNames(dialog).empty());
    gui::SaveScreenshot(dialog, "object_browser_nothing");
    Close(dialog);
    // The macro is still stopped in the middle, so it is ended before TearDown releases the unit.
    CU_HaltAll(unit);
}

}  // namespace

TEST(MemberTextTest, ReadsEachFormOfDescription) {
    struct Case {
        const char *text, *name, *parameters, *type;
        qv::browser::MemberKind kind;
    };
    using K = qv::browser::MemberKind;
    // What follows the name decides the kind: "=>" is a property read, "=<" a property written,
    // any other "=" a plain property. Without "=" an `As` type after the name or its parentheses
    // makes a function, and the rest are Subs. In the Fill case the parentheses of `a()` must not
    // end the parameter list early.
    const Case cases[] = {
        {"0x00000001:Go ByVal x As Long,y As Long", "Go", "ByVal x As Long,y As Long", "", K::Sub},
        {"0x00000002:Stop", "Stop", "", "", K::Sub},
        {"0x00000003:Size() As Long", "Size", "", "Long", K::Function},
        {"0x00000004:Name() As String=>", "Name", "", "String", K::PropertyGet},
        {"0x00000004:Name(NewName As String) As String=<", "Name", "NewName As String", "String",
         K::PropertyLet},
        {"0x00000005:Width As Long=NewValue As Long", "Width", "", "Long", K::Property},
        {"0x00000006:Total As Double=", "Total", "", "Double", K::Property},
        {"0x00000007:Fill(a() As Variant,Optional b As Integer) As Boolean", "Fill",
         "a() As Variant,Optional b As Integer", "Boolean", K::Function},
    };
    for (const Case &c : cases) {
        qv::browser::MemberText m;
        ASSERT_TRUE(qv::browser::ParseMemberText(c.text, &m)) << c.text;
        EXPECT_EQ(m.name, c.name) << c.text;
        EXPECT_EQ(m.parameters, c.parameters) << c.text;
        EXPECT_EQ(m.typeName, c.type) << c.text;
        EXPECT_EQ(m.kind, c.kind) << c.text;
    }
    qv::browser::MemberText hidden;
    ASSERT_TRUE(qv::browser::ParseMemberText("0x00000010:_Secret As Long=", &hidden));
    EXPECT_TRUE(hidden.hidden);
    // Text without an id and colon in front is refused.
    EXPECT_FALSE(qv::browser::ParseMemberText("Go", &hidden));
    // The blank after the comma is dropped, and the empty parentheses stay with their parameter.
    EXPECT_EQ(qv::browser::SplitParameters("a() As Variant, b As Long"),
              (std::vector<std::string>{"a() As Variant", "b As Long"}));
    EXPECT_EQ(qv::browser::DispatchIdText(0x1A), "0x0000001A");
}
