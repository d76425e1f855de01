// '#Uses dependencies through the CodeUnit: dependencies are read beside the using
// macro, compiled before it, initialised first, counted, and released with their user;
// errors of a directive are reported at its line.
#include <gtest/gtest.h>

#include <cwctype>
#include <string>
#include <vector>

#include "fake_dispatch.h"
#include "host_unit_fixture.h"

namespace {

class MacroModulesTest : public HostUnitTest {
protected:
    void SetUp() override {
        HostUnitTest::SetUp();
        callback.macros[L"C:\\M\\lib.qvb"] =
            L"Sub Main\r\n    Debug.Print \"lib main\"\r\nEnd Sub\r\n"
            L"Function Twice(n)\r\n    Twice = n * 2\r\nEnd Function\r\n";
        callback.macros[L"C:\\M\\main.qvb"] =
            L"'#Uses \"lib.qvb\"\r\nSub Main\r\n    Debug.Print \"main main\"\r\nEnd Sub\r\n"
            L"Sub Go()\r\n    Debug.Print CStr(Twice(2))\r\nEnd Sub\r\n";
    }
    std::wstring LoadedName(int index) {
        BSTR text = nullptr;
        EXPECT_EQ(unit->LoadedMacroName(index, &text), S_OK);
        return Take(text);
    }
};

TEST_F(MacroModulesTest, DependencyIsLoadedFirstAndGoesWithItsUser) {
    EXPECT_TRUE(Load(L"C:\\M\\main.qvb"));
    EXPECT_EQ(callback.macrosRead, (std::vector<std::wstring>{L"C:\\M\\main.qvb", L"C:\\M\\lib.qvb"}));
    EXPECT_EQ(callback.notifications, (std::vector<int>{9, 9}));
    // Dependencies run their Main first, each once.
    EXPECT_EQ(callback.printed, (std::vector<std::wstring>{L"lib main\r\n", L"main main\r\n"}));
    EXPECT_EQ(LoadedName(0), L"C:\\M\\main.qvb");
    EXPECT_EQ(LoadedName(1), L"C:\\M\\lib.qvb");
    EXPECT_EQ(LoadedName(2), L"");
    EXPECT_TRUE(IsMacro(L"c:\\m\\LIB.QVB"));
    // The host never loaded the dependency, so it cannot unload it.
    EXPECT_FALSE(Unload(L"C:\\M\\lib.qvb"));
    EXPECT_TRUE(IsMacro(L"C:\\M\\lib.qvb"));
    EXPECT_TRUE(Unload(L"C:\\M\\main.qvb"));
    EXPECT_EQ(callback.notifications, (std::vector<int>{9, 9, 10, 10}));
    EXPECT_FALSE(IsMacro(L"C:\\M\\lib.qvb"));
}

// From six modules on the list is searched through its index table: every module stays
// findable, in any case, after unloads and after loads that follow a lookup. (A module
// loaded later holds a load count of each earlier host-loaded one, so only the most
// recent can go.)
TEST_F(MacroModulesTest, ManyModulesStayFindableAcrossLoadsAndUnloads) {
    std::vector<std::wstring> names;
    for (int i = 0; i < 14; ++i) {
        names.push_back(L"C:\\M\\Many" + std::to_wstring(i) + L".qvb");
        callback.macros[names.back()] = L"Sub P" + std::to_wstring(i) + L"\r\nEnd Sub\r\n";
    }
    std::vector<bool> loaded(names.size(), false);
    auto check = [&](const char *when) {
        for (size_t i = 0; i < names.size(); ++i) {
            std::wstring upper = names[i];
            for (wchar_t &c : upper) c = static_cast<wchar_t>(towupper(c));
            EXPECT_EQ(IsMacro(upper.c_str()), loaded[i]) << when << ": module " << i;
        }
    };
    for (size_t i = 0; i < names.size(); ++i) {
        ASSERT_TRUE(Load(names[i].c_str()));
        loaded[i] = true;
        check("after a load");
    }
    EXPECT_EQ(LoadedName(0), names.back());
    EXPECT_FALSE(Unload(names[3].c_str()));
    check("after a refused unload");
    for (size_t i : {13u, 12u, 11u}) {
        ASSERT_TRUE(Unload(names[i].c_str()));
        loaded[i] = false;
        check("after an unload");
    }
    ASSERT_TRUE(Load(names[12].c_str()));
    loaded[12] = true;
    check("after a reload");
}

TEST_F(MacroModulesTest, ProcedureOfADependencyIsCallable) {
    ASSERT_TRUE(Load(L"C:\\M\\main.qvb"));
    callback.printed.clear();
    BSTR name = SysAllocString(L"Go");
    VARIANT_BOOL ok = 0;
    EXPECT_EQ(unit->Call0(name, &ok), S_OK);
    SysFreeString(name);
    EXPECT_EQ(ok, VARIANT_TRUE);
    EXPECT_EQ(callback.printed, (std::vector<std::wstring>{L"4\r\n"}));
}

// The name rules of Start, Load and '#Uses: a quoted name may hold blanks and is followed
// by the command text; an unquoted one ends at the first blank; an editor text without a
// file resolves its '#Uses against the current directory; internal "*" names are taken as
// they are and may have no text at all.
TEST_F(MacroModulesTest, MacroNamesCommandTextsAndRelativeUses) {
    callback.macros[L"C:\\M\\a b.QVB"] = L"Sub Main\r\n    Debug.Print \"[\" & Command & \"]\"\r\nEnd Sub\r\n";
    callback.macros[L"a.QVB"] = L"Sub Main\r\n    Debug.Print \"a [\" & Command & \"]\"\r\nEnd Sub\r\n";
    auto run = [this](const wchar_t *text) {
        EXPECT_TRUE(Start(text)) << text;
        VARIANT_BOOL active = 0;
        EXPECT_EQ(unit->Run(0, &active), S_OK);
    };
    run(L"\"C:\\M\\a b.QVB\"  x y");
    run(L"a.QVB x");
    EXPECT_EQ(callback.printed, (std::vector<std::wstring>{L"[x y]\r\n", L"a [x]\r\n"}));

    wchar_t full[MAX_PATH];
    ASSERT_GT(GetFullPathNameW(L"other.QVB", MAX_PATH, full, nullptr), 0u);
    callback.macros[full] = L"Function Other()\r\n    Other = 7\r\nEnd Function\r\n";
    callback.macros[L"(untitled 1)"] =
        L"'#Uses \"other.QVB\"\r\n'#Uses \"*tools\"\r\nSub Main\r\nEnd Sub\r\nSub Go()\r\n    Debug.Print Other()\r\nEnd Sub\r\n";
    EXPECT_TRUE(Load(L"(untitled 1)"));
    EXPECT_EQ(callback.macrosRead.back(), L"*tools");
    EXPECT_TRUE(IsMacro(full));
    EXPECT_TRUE(IsMacro(L"*tools"));
    EXPECT_TRUE(Load(L"*scratch"));   // no text: an empty module
    EXPECT_FALSE(Load(L"C:\\M\\missing.qvb"));
}

// A Main that fails while a load initialises the module makes the load fail, and the
// module goes again; so does a dependency's failing Main for its user.
TEST_F(MacroModulesTest, FailingMainFailsTheLoad) {
    callback.macros[L"C:\\M\\bad.qvb"] = L"Sub Main\r\n    x = 1 / 0\r\nEnd Sub\r\n";
    callback.macros[L"C:\\M\\user.qvb"] = L"'#Uses \"bad.qvb\"\r\nSub P\r\nEnd Sub\r\n";
    EXPECT_FALSE(Load(L"C:\\M\\bad.qvb"));
    EXPECT_FALSE(IsMacro(L"C:\\M\\bad.qvb"));
    EXPECT_EQ(QV_ErrorNumber(unit), 10061);
    EXPECT_FALSE(Load(L"C:\\M\\user.qvb"));
    EXPECT_FALSE(IsMacro(L"C:\\M\\user.qvb"));
    EXPECT_FALSE(IsMacro(L"C:\\M\\bad.qvb"));
    EXPECT_EQ(LoadedName(0), L"");
}

// A Main that fails at run time stops at its error: while the host loads the module the
// load fails with that error in the record; as a dependency of a started macro the start
// fails with 10525, and neither the rest of that Main nor the user's Main runs.
TEST_F(MacroModulesTest, MainFailingAtRunTimeStopsTheLoadOrTheStart) {
    callback.macros[L"C:\\M\\bad.qvb"] =
        L"Sub Main\r\n    Debug.Print \"bad start\"\r\n    x = 1 / z\r\n    Debug.Print \"bad after\"\r\nEnd Sub\r\n"
        L"Function F\r\n    F = 1\r\nEnd Function\r\n";
    callback.macros[L"C:\\M\\user.qvb"] =
        L"'#Uses \"bad.qvb\"\r\nSub Main\r\n    Debug.Print \"user\"\r\nEnd Sub\r\n";
    EXPECT_FALSE(Load(L"C:\\M\\bad.qvb"));
    EXPECT_EQ(QV_ErrorNumber(unit), 10061);
    EXPECT_FALSE(IsMacro(L"C:\\M\\bad.qvb"));
    EXPECT_EQ(callback.printed, (std::vector<std::wstring>{L"bad start\r\n"}));

    callback.printed.clear();
    EXPECT_FALSE(Start(L"C:\\M\\user.qvb"));
    EXPECT_EQ(QV_ErrorNumber(unit), 10525);
    EXPECT_EQ(callback.printed, (std::vector<std::wstring>{L"bad start\r\n"}));
    VARIANT_BOOL ok = 0;
    EXPECT_EQ(unit->HaltAll(&ok), S_OK);
    EXPECT_FALSE(IsMacro(L"C:\\M\\user.qvb"));
    EXPECT_FALSE(IsMacro(L"C:\\M\\bad.qvb"));
    // The unit is usable again afterwards.
    EXPECT_TRUE(Load(L"C:\\M\\lib.qvb"));
}

// A host that unloads (or reloads) a module from inside its loaded notification is
// refused: the engine still works on it, and the start that loaded it goes on normally.
TEST_F(MacroModulesTest, UnloadFromTheLoadedNotificationIsRefused) {
    struct Seen {
        ICodeUnit *unit;
        VARIANT_BOOL unloaded = 7, reloaded = 7;
        bool asked = false;
    } seen{unit};
    callback.user = &seen;
    callback.onNotify = [](FakeCallBack &self, int code) {
        auto *s = static_cast<Seen *>(self.user);
        if (code != 9 || s->asked) return;
        s->asked = true;
        BSTR name = SysAllocString(L"C:\\M\\solo.qvb");
        s->unit->Unload(name, &s->unloaded);
        s->unit->Load(name, &s->reloaded);
        SysFreeString(name);
    };
    callback.macros[L"C:\\M\\solo.qvb"] = L"Sub Main\r\n    Debug.Print \"solo\"\r\nEnd Sub\r\n";
    EXPECT_TRUE(Start(L"C:\\M\\solo.qvb"));
    VARIANT_BOOL active = 7;
    EXPECT_EQ(unit->Run(0, &active), S_OK);
    callback.onNotify = nullptr;
    EXPECT_TRUE(seen.asked);
    EXPECT_EQ(seen.unloaded, VARIANT_FALSE);
    EXPECT_EQ(seen.reloaded, VARIANT_FALSE);
    EXPECT_EQ(callback.printed, (std::vector<std::wstring>{L"solo\r\n"}));
}

// A procedure the host calls outside a run handles its own errors, also those raised in
// procedures it calls; an error nobody handles fails the call.
TEST_F(MacroModulesTest, HostCalledProcedureHandlesItsErrors) {
    callback.macros[L"C:\\M\\guarded.qvb"] =
        L"Sub Safe(n)\r\n    On Error Resume Next\r\n    x = 10 / n\r\n    Debug.Print \"safe \" & Err\r\nEnd Sub\r\n"
        L"Sub Caught(n)\r\n    On Error GoTo bad\r\n    x = 10 / n\r\n    Debug.Print \"not here\"\r\n    Exit Sub\r\n"
        L"bad:\r\n    Debug.Print \"caught \" & Err\r\nEnd Sub\r\n"
        L"Sub Inner(n)\r\n    x = 10 / n\r\nEnd Sub\r\n"
        L"Sub Outer(n)\r\n    On Error GoTo bad\r\n    Inner n\r\n    Exit Sub\r\nbad:\r\n    Debug.Print \"outer \" & Err\r\nEnd Sub\r\n"
        L"Sub Unhandled(n)\r\n    x = 10 / n\r\nEnd Sub\r\n";
    ASSERT_TRUE(Load(L"C:\\M\\guarded.qvb"));
    auto call = [this](const wchar_t *procedure) {
        BSTR name = SysAllocString(procedure);
        VARIANT zero;
        V_VT(&zero) = VT_I2;
        V_I2(&zero) = 0;
        VARIANT_BOOL ok = 0;
        EXPECT_EQ(unit->Call1(name, zero, &ok), S_OK);
        SysFreeString(name);
        return ok == VARIANT_TRUE;
    };
    EXPECT_TRUE(call(L"Safe"));
    EXPECT_TRUE(call(L"Caught"));
    EXPECT_TRUE(call(L"Outer"));
    EXPECT_EQ(callback.printed,
              (std::vector<std::wstring>{L"safe 10061\r\n", L"caught 10061\r\n", L"outer 10061\r\n"}));
    EXPECT_FALSE(call(L"Unhandled"));
    EXPECT_EQ(QV_ErrorNumber(unit), 10061);
    EXPECT_TRUE(call(L"Safe"));
}

TEST_F(MacroModulesTest, HostLoadedLibraryIsSeenWithoutUses) {
    callback.macros[L"user.qvb"] = L"Function Six()\r\n    Six = Twice(3)\r\nEnd Function\r\n";
    ASSERT_TRUE(Load(L"C:\\M\\lib.qvb"));
    EXPECT_TRUE(Load(L"user.qvb"));
    // The user holds a count of the library: the host's Unload leaves it loaded.
    EXPECT_FALSE(Unload(L"C:\\M\\lib.qvb"));
    EXPECT_TRUE(IsMacro(L"C:\\M\\lib.qvb"));
    EXPECT_TRUE(Unload(L"user.qvb"));
    EXPECT_FALSE(IsMacro(L"C:\\M\\lib.qvb"));
    EXPECT_EQ(callback.notifications, (std::vector<int>{9, 9, 10, 10}));
}

struct UsesErrorCase {
    const wchar_t *text;
    int number;
    short line;
};

TEST_F(MacroModulesTest, DirectiveErrorsAreReportedAtTheirLine) {
    const UsesErrorCase cases[] = {
        {L"' first\r\n'#Uses \"none.qvb\"\r\nSub Main\r\nEnd Sub\r\n", 10013, 2},
        {L"\r\n\r\n  '#uses lib.qvb\r\nSub Main\r\nEnd Sub\r\n", 10008, 3},
        {L"'#Uses \"\"\r\nSub Main\r\nEnd Sub\r\n", 10008, 1},
        {L"'#Uses \"main.qvb\"\r\nSub Main\r\nEnd Sub\r\n", 10009, 1},
    };
    for (const UsesErrorCase &c : cases) {
        callback.macros[L"C:\\M\\main.qvb"] = c.text;
        callback.notifications.clear();
        EXPECT_FALSE(Start(L"C:\\M\\main.qvb")) << c.number;
        EXPECT_EQ(callback.notifications, (std::vector<int>{5, 0})) << c.number;
        EXPECT_EQ(QV_ErrorNumber(unit), c.number);
        BSTR text = nullptr;
        EXPECT_EQ(unit->ErrorMacroName(&text), S_OK);
        EXPECT_EQ(Take(text), L"C:\\M\\main.qvb") << c.number;
        short number = -1;
        EXPECT_EQ(unit->ErrorLineNum(&number), S_OK);
        EXPECT_EQ(number, c.line) << c.number;
        EXPECT_EQ(unit->ErrorOffset(&number), S_OK);
        EXPECT_EQ(number, 0) << c.number;
        EXPECT_FALSE(IsMacro(L"C:\\M\\main.qvb")) << c.number;
        EXPECT_FALSE(IsMacro(L"C:\\M\\lib.qvb")) << c.number;
    }
}

TEST_F(MacroModulesTest, DependencyWithSyntaxErrorsFailsItsUser) {
    callback.macros[L"C:\\M\\lib.qvb"] = L"Sub Helper\r\n    Dim a(5 To 1)\r\nEnd Sub\r\n";
    EXPECT_FALSE(Load(L"C:\\M\\main.qvb"));
    EXPECT_EQ(callback.notifications, (std::vector<int>{5, 0}));
    BSTR text = nullptr;
    EXPECT_EQ(unit->ErrorMacroName(&text), S_OK);
    EXPECT_EQ(Take(text), L"C:\\M\\lib.qvb");
    EXPECT_FALSE(IsMacro(L"C:\\M\\main.qvb"));
    EXPECT_FALSE(IsMacro(L"C:\\M\\lib.qvb"));
}

}  // namespace

namespace {

struct MacroRunCase {
    const wchar_t *target;   // the MacroRun argument
    int number;              // the run-time error it raises
};

// A refused MacroRun is an ordinary run-time error of the statement.
TEST_F(MacroModulesTest, MacroRunRefusalsAreRunTimeErrors) {
    callback.macros[L"C:\\M\\bad.qvb"] = L"Sub Main\r\n    Dim a(5 To 1)\r\nEnd Sub\r\n";
    const MacroRunCase cases[] = {
        {L"C:\\M\\none.qvb", 10013},
        {L"C:\\M\\bad.qvb", 10012},
        {L"C:\\M\\run.qvb x", 10010},   // itself: the current run
    };
    for (const MacroRunCase &c : cases) {
        callback.macros[L"C:\\M\\run.qvb"] = L"Sub Main\r\n    MacroRun \"" +
                                             std::wstring(c.target) + L"\"\r\nEnd Sub\r\n";
        ASSERT_TRUE(Start(L"C:\\M\\run.qvb")) << c.number;
        VARIANT_BOOL active = VARIANT_TRUE;
        EXPECT_EQ(unit->Run(0, &active), S_OK);
        EXPECT_EQ(QV_ErrorNumber(unit), c.number);
        short line = 0;
        EXPECT_EQ(unit->ErrorLineNum(&line), S_OK);
        EXPECT_EQ(line, 2) << c.number;
        VARIANT_BOOL ok = 0;
        EXPECT_EQ(unit->HaltAll(&ok), S_OK);
        EXPECT_FALSE(IsMacro(L"C:\\M\\run.qvb")) << c.number;
    }
}

}  // namespace

namespace {

ITypeInfo *MadeType() {
    static METHODDATA methods[] = {
        {const_cast<OLECHAR *>(L"Caption"), nullptr, 1, 0, CC_STDCALL, 0, DISPATCH_PROPERTYGET, VT_BSTR},
    };
    static INTERFACEDATA data = {methods, 1};
    ITypeInfo *type = nullptr;
    CreateDispTypeInfo(&data, LOCALE_SYSTEM_DEFAULT, &type);
    return type;
}

TEST_F(MacroModulesTest, ExtensionsGetTypeEntriesInOrder) {
    ITypeInfo *type = MadeType();
    ASSERT_NE(type, nullptr);
    FakeDispatch app(type), global(type), untyped(nullptr);
    struct Added {
        const wchar_t *name;
        FakeDispatch *object;
    };
    const Added added[] = {{L"+App.", &app}, {L"", &untyped}, {L"-Tools", &global}};
    for (const Added &a : added) {
        BSTR name = SysAllocString(a.name);
        EXPECT_EQ(unit->AddExtension(name, a.object), S_OK);
        SysFreeString(name);
    }
    const wchar_t *names[] = {L"App.", L"Tools(extensions)", L""};
    for (int i = 0; i < 3; ++i) {
        BSTR text = nullptr;
        EXPECT_EQ(unit->ExtensionTypeName(static_cast<short>(i), &text), S_OK);
        EXPECT_EQ(Take(text), names[i]) << i;
        ITypeInfo *got = nullptr;
        EXPECT_EQ(unit->ExtensionType(static_cast<short>(i), &got), S_OK);
        EXPECT_EQ(got, i < 2 ? type : nullptr) << i;
        if (got) got->Release();
    }
    // The unit keeps its extensions until it goes.
    EXPECT_GT(app.references, 1u);
    unit->Release();
    unit = nullptr;
    EXPECT_EQ(app.references, 1u);
    EXPECT_EQ(untyped.references, 1u);
    type->Release();
}

}  // namespace
