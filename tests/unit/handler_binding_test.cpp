// Handler prototypes bind to the public procedures of macros as they compile: an exact
// signature binds, every difference is reported at the header and leaves it unbound,
// and unloading the module unbinds it.
#include <gtest/gtest.h>

#include <string>

#include "engine_fixture.h"
#include "macros/handler_binding.h"
#include "macros/module_registry.h"
#include "values/type_code.h"

namespace {

// Registers one prototype with the context's module registry and then loads small macros whose
// headers match it or differ in one respect. Load puts the text into the callback's table and asks
// the code unit for it through Request; the tests then read prototype.bound and the error record.
// The registry holds the address of the member prototype, so it is added after the base SetUp has
// made the context and removed before the name is freed and the base TearDown runs.
class HandlerBindingTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Sub OnClick(X As Integer)
        prototype.name = SysAllocString(L"OnClick");
        prototype.parameterTypes[0] = qv::type_code::Integer;
        prototype.parameterCount = 1;
        // Bit 0 belongs to the first parameter; set, it demands by reference, which is what a
        // header without ByVal declares.
        prototype.byReferenceMask = 1;
        ASSERT_NE(context->modules, nullptr);
        context->modules->handlers.Add(&prototype);
    }
    void TearDown() override {
        context->modules->handlers.Remove(&prototype);
        SysFreeString(prototype.name);
        EngineTest::TearDown();
    }
    bool Request(HRESULT (STDMETHODCALLTYPE qv::CodeUnit::*request)(BSTR, VARIANT_BOOL *),
                 const wchar_t *name) {
        BSTR text = SysAllocString(name);
        // Starts as false, so a request that does not set it counts as failed.
        VARIANT_BOOL ok = 0;
        EXPECT_EQ((unit->*request)(text, &ok), S_OK);
        SysFreeString(text);
        return ok == VARIANT_TRUE;
    }
    bool Load(const wchar_t *name, const wchar_t *text) {
        // The text must be in the table before the load asks for it. Loading under the same name
        // again replaces the earlier text.
        callback.macros[name] = text;
        return Request(&qv::CodeUnit::Load, name);
    }

    qv::HandlerPrototype prototype;
};

TEST_F(HandlerBindingTest, SignatureDifferencesAreReportedAndLeaveTheHandlerUnbound) {
    struct {
        const wchar_t *header;
        long error;   // 0: binds; -1: passed over
    } const cases[] = {
        {L"Sub OnClick(X As Integer)", 0},
        {L"Public Sub onclick(Y%)", 0},
        {L"Private Sub OnClick(X As Long)", -1},
        {L"Sub OnClick(X As Long)", 10081},
        {L"Sub OnClick(ByVal X As Integer)", 10081},
        {L"Sub OnClick(Optional X As Variant)", 10081},
        {L"Sub OnClick()", 10019},
        {L"Sub OnClick(X As Integer, Y As Integer)", 10019},
        {L"Function OnClick(X As Integer) As Integer", 10080},
        {L"Property Get OnClick(X As Integer)", 10080},
    };
    for (const auto &c : cases) {
        // The closing line has to fit the header, or the macro would fail for its syntax. Headers
        // with Public or Private in front are all Subs here and take the last branch.
        std::wstring text = std::wstring(c.header) + L"\r\nEnd " +
                            (wcsncmp(c.header, L"Function", 8) == 0 ? L"Function"
                             : wcsncmp(c.header, L"Property", 8) == 0 ? L"Property" : L"Sub") +
                            L"\r\n";
        bool loaded = Load(L"C:\\h.qvb", text.c_str());
        // A Private procedure is no error: the module loads, and only the binding is missing.
        EXPECT_EQ(loaded, c.error <= 0) << c.header;
        EXPECT_EQ(prototype.bound != nullptr, c.error == 0) << c.header;
        if (c.error > 0) {
            // 10081 is 10080 plus 1 for the first parameter; a wrong count gives 10019, and a
            // wrong kind of procedure plain 10080.
            EXPECT_EQ(context->errorRecord.number, c.error) << c.header;
            EXPECT_EQ(context->errorRecord.lineNumber, 1) << c.header;
        }
        if (loaded) EXPECT_TRUE(Request(&qv::CodeUnit::Unload, L"C:\\h.qvb")) << c.header;
        EXPECT_EQ(prototype.bound, nullptr) << "unbound after unloading: " << c.header;
        // Clears the conditions a failed load leaves behind, so that the next header starts
        // afresh.
        qv::ClearCondition(0xFF);
    }
}

TEST_F(HandlerBindingTest, ASecondMatchWhileBoundIsAMismatch) {
    ASSERT_TRUE(Load(L"C:\\a.qvb", L"Sub OnClick(X As Integer)\r\nEnd Sub\r\n"));
    const qv::Procedure *first = prototype.bound;
    ASSERT_NE(first, nullptr);
    // The header is the one that has just bound, so only the existing binding can make this load
    // fail. The first procedure must stay bound.
    EXPECT_FALSE(Load(L"C:\\b.qvb", L"Sub OnClick(X As Integer)\r\nEnd Sub\r\n"));
    EXPECT_EQ(context->errorRecord.number, 10080);
    EXPECT_EQ(prototype.bound, first);
    qv::ClearCondition(0xFF);
}

}  // namespace
