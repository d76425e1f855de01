// Registered classes inside the compiler: As clauses name them, listings write their
// names, and the type of a member comes from its type description.
#include <gtest/gtest.h>

#include <string>

#include "engine/code_pool.h"
#include "engine/text_buffer.h"
#include "engine_fixture.h"
#include "language/compiler.h"
#include "macros/keyword_families.h"
#include "language/member_binding.h"
#include "macros/module_registry.h"
#include "quorvel.h"

namespace {

// Records diagnostics instead of failing at once, so an unexpected one turns up as text in the
// comparison of the listing.
class NoErrors : public qv::CompileErrorSink {
public:
    void Deliver(int number, const wchar_t *, const wchar_t *, std::wstring_view, int line, int) override {
        errors += std::to_wstring(number) + L"@" + std::to_wstring(line) + L" ";
    }
    std::wstring errors;
};

// Does nothing, because the object behind the dispatch wrapper is a member of the fixture and is
// not freed through it.
void WINAPI Forget(void *, void *) {}

struct Plain {
    virtual long STDMETHODCALLTYPE Count() { return 0; }
};

class TypeBindingTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(qv::CreateKeywordRegistry());
        type = OA_CreateTypeW(L"=Plain\nCount&");
        ASSERT_NE(type, nullptr);
        object = OA_CreateDispatch(type, Forget, &plain, nullptr);
        ASSERT_NE(object, nullptr);
        // The dot keeps this from being a plain name, so a source has to write it in brackets.
        BSTR name = SysAllocString(L"App.");
        ASSERT_TRUE(context->modules->extensions.Add(name, object));
        SysFreeString(name);
    }
    void TearDown() override {
        // The base goes down first, while the test still holds its own references to the object
        // and its type.
        EngineTest::TearDown();
        object->Release();
        type->Release();
    }
    // Compiles the source and writes the compiled code back as text. The collected errors come
    // first, so a compile without errors returns the bare listing.
    std::wstring Listing(const wchar_t *source) {
        qv::CodePool pool(L"listing");
        qv::ActivePool active(&pool);
        qv::Compiler &compiler = *context->compiler;
        NoErrors sink;
        compiler.SetErrorSink(&sink);
        compiler.SetErrorLimit(10);
        qv::ModuleCode code;
        // The registered classes are bound just around the compile; the listing is made after they
        // are unbound.
        context->modules->extensions.BindForCompile();
        compiler.CompileModule(L"listing", source, -1, false, code);
        context->modules->extensions.UnbindAfterCompile();
        qv::TextBuffer out;
        qv::ListModule(out, code);
        code.Release();
        qv::ClearCondition(0xFF);
        return sink.errors + out.Text();
    }

    Plain plain;
    ITypeInfo *type = nullptr;
    IDispatch *object = nullptr;
};

TEST_F(TypeBindingTest, ClassNamesListBracketedWhenNotPlainNames) {
    EXPECT_EQ(Listing(L"Dim a As [App.]\r\nSub Main\r\nDim b As [App.]\r\nEnd Sub\r\n"),
              L"Dim a As [App.]\r\nSub Main()\r\nDim b As [App.]\r\nEnd Sub\r\n");
}

TEST_F(TypeBindingTest, TypesOfDescriptions) {
    // Built from the inside out: a description points to the one it wraps, so these locals must
    // live until the loop has run.
    TYPEDESC element = {{nullptr}, VT_I4};
    TYPEDESC array = {{&element}, VT_SAFEARRAY};
    TYPEDESC pointer = {{&array}, VT_PTR};
    TYPEDESC pointed = {{&element}, VT_PTR};
    TYPEDESC arrayOfPointers = {{&pointed}, VT_SAFEARRAY};
    struct Case {
        TYPEDESC desc;
        qv::TypeCode type;
    };
    // A pointer to an array of VT_I4 gives a Long array of any dimensions; when the elements are
    // pointers themselves, they become Variants.
    const Case cases[] = {
        {{{nullptr}, VT_BSTR}, qv::type_code::String},
        {{{nullptr}, VT_UI1}, qv::type_code::Byte},
        {{{nullptr}, VT_DISPATCH}, qv::type_code::Object},
        {{{nullptr}, VT_I8}, qv::type_code::Variant},
        {{{nullptr}, VT_INT}, qv::type_code::Variant},
        {pointer, qv::WithDimensions(qv::type_code::Long, qv::type_code::kAnyDimensions)},
        {arrayOfPointers, qv::WithDimensions(qv::type_code::Variant, qv::type_code::kAnyDimensions)},
    };
    // No case is VT_USERDEFINED, which would need a type info to look up, so null will do here.
    for (const Case &c : cases) EXPECT_EQ(qv::TypeOfDescription(nullptr, &c.desc), c.type) << c.desc.vt;
}

}  // namespace
