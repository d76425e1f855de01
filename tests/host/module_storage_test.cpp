// Module variables and static locals belong to their module: they keep their values
// between calls while it is loaded, and what they hold is released when it is unloaded.
#include <string>
#include <vector>

#include "fake_dispatch.h"
#include "host_unit_fixture.h"

namespace {

class ModuleStorageTest : public HostUnitTest {
protected:
    bool Call(const wchar_t *name) {
        BSTR text = SysAllocString(name);
        VARIANT_BOOL ok = 0;
        EXPECT_EQ(unit->Call0(text, &ok), S_OK);
        SysFreeString(text);
        return ok == VARIANT_TRUE;
    }
    bool CallWith(const wchar_t *name, IDispatch *object) {
        BSTR text = SysAllocString(name);
        VARIANT argument;
        VariantInit(&argument);
        V_VT(&argument) = VT_DISPATCH;
        V_DISPATCH(&argument) = object;
        VARIANT_BOOL ok = 0;
        EXPECT_EQ(unit->Call1(text, argument, &ok), S_OK);
        SysFreeString(text);
        return ok == VARIANT_TRUE;
    }
};

// Each macro keeps the object given to Keep in one kind of module-owned storage.
struct HeldCase {
    const wchar_t *what;
    const wchar_t *text;
};

TEST_F(ModuleStorageTest, UnloadReleasesObjectsHeldByModuleStorage) {
    const HeldCase cases[] = {
        {L"module Object", L"Dim kept As Object\r\nSub Keep(o As Object)\r\n    Set kept = o\r\nEnd Sub\r\n"},
        {L"module Variant", L"Private kept\r\nSub Keep(o As Object)\r\n    Set kept = o\r\nEnd Sub\r\n"},
        {L"module Variant array",
         L"Public kept(2) As Variant\r\nSub Keep(o As Object)\r\n    Set kept(1) = o\r\nEnd Sub\r\n"},
        {L"static Object",
         L"Sub Keep(o As Object)\r\n    Static kept As Object\r\n    Set kept = o\r\nEnd Sub\r\n"},
        {L"static Variant array",
         L"Sub Keep(o As Object)\r\n    Static kept(3)\r\n    Set kept(3) = o\r\nEnd Sub\r\n"},
    };
    for (const HeldCase &c : cases) {
        callback.macros[L"C:\\M\\held.qvb"] = c.text;
        FakeDispatch object;
        ASSERT_TRUE(Request(&ICodeUnit::Load, L"C:\\M\\held.qvb")) << c.what;
        EXPECT_TRUE(CallWith(L"Keep", &object)) << c.what;
        // The argument is gone; the variable still holds its reference.
        EXPECT_EQ(object.references, 2u) << c.what;
        EXPECT_TRUE(Request(&ICodeUnit::Unload, L"C:\\M\\held.qvb")) << c.what;
        EXPECT_EQ(object.references, 1u) << c.what;
    }
}

// While the module is loaded its variables and statics keep their values between calls,
// and a load after an unload starts with empty ones.
TEST_F(ModuleStorageTest, ValuesLastAsLongAsTheModule) {
    callback.macros[L"C:\\M\\count.qvb"] =
        L"Dim total As Long\r\nDim text As String\r\n"
        L"Sub Tick()\r\n    Static calls As Integer\r\n    calls = calls + 1\r\n"
        L"    total = total + 10\r\n    text = text & \"x\"\r\n"
        L"    Debug.Print CStr(calls) & \" \" & CStr(total) & \" \" & text\r\nEnd Sub\r\n";
    for (int load = 0; load < 2; ++load) {
        callback.printed.clear();
        ASSERT_TRUE(Request(&ICodeUnit::Load, L"C:\\M\\count.qvb")) << load;
        EXPECT_TRUE(Call(L"Tick")) << load;
        EXPECT_TRUE(Call(L"Tick")) << load;
        EXPECT_EQ(callback.printed, (std::vector<std::wstring>{L"1 10 x\r\n", L"2 20 xx\r\n"})) << load;
        EXPECT_TRUE(Request(&ICodeUnit::Unload, L"C:\\M\\count.qvb")) << load;
    }
}

}  // namespace
