// Declared DLL procedures (Declare): the library and entry found at the first call,
// the argument block built from the ValueStack and the standard call made through a
// small assembly thunk that copies the block onto the machine stack.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <stdint.h>

#include "engine/call.h"
#include "engine/compiler_symbols.h"
#include "engine/line_array.h"

namespace qv {

// The call with an argument block of words (first argument first): copies them onto the
// machine stack, calls entry, and restores the stack afterwards whichever convention
// the callee uses. Results: the integer register pair and the floating-point register.
// Answers 1 (with a zero result) when the callee faulted and did not handle the fault.
struct DllResult {
    uint32_t eax;
    uint32_t edx;
    double st0;
};
extern "C" int QvCallStdcall(const void *entry, const uint32_t *words, uint32_t count,
                             DllResult *result, int floating);

struct ArgumentBlock;

// A parameter of a declared procedure. Any: `As Any`, any variable by reference.
struct DllParameter {
    const wchar_t *name;
    TypeCode type;
    bool byValue;
    bool any;
    ParameterMarker marker;
};

class DeclaredProcedure final : public Statement, public Callee {
public:
    // Copies the texts into the active code pool; takes the parameter array as made in
    // the same pool. Null when memory is exhausted.
    static DeclaredProcedure *Create(int scope, const wchar_t *name, VARTYPE typeCharacter,
                                     bool isFunction, const wchar_t *library,
                                     const wchar_t *alias, TypeCode resultType,
                                     DllParameter *parameters, int parameterCount);
    void Destroy() override;
    void List(TextBuffer &out) const override;
    int Keyword() const override;
    bool IsInert() const override { return true; }

    // Callee.
    int ParameterCount() const override { return parameterCount_; }
    int NamedParameter(const wchar_t *name, int length) const override;
    TypeCode ParameterType(int index) const override;
    const wchar_t *ParameterName(int index) const override;
    ParameterMarker Marker(int index) const override;
    bool ByValue(int index) const override;
    bool AdaptsArguments() const override { return false; }
    bool ReturnsValue() const override { return isFunction_; }
    bool IsProperty() const override { return false; }
    TypeCode ResultType() const override { return isFunction_ ? resultType_ : 0; }
    const wchar_t *CalleeName() const override { return name_; }
    // CallDll: the arguments are on the ValueStack above the result slot; they are
    // popped and the result is stored into the slot.
    bool Run(int argumentCount) const override;

    const wchar_t *Name() const { return name_; }
    const wchar_t *Library() const { return library_; }
    const wchar_t *Alias() const { return alias_; }
    int Scope() const { return scope_; }
    DllParameter *Parameters() const { return parameters_; }
    // Whether the entry takes ANSI strings (known after the first successful call).
    bool AnsiStrings() const { return ansi_; }

private:
    DeclaredProcedure() = default;
    ~DeclaredProcedure() override;
    bool Resolve() const;
    bool BuildArguments(int count, ArgumentBlock &block) const;
    void StoreResult(const DllResult &result, ArgumentBlock &block, Value *slot) const;

    int scope_ = 0;
    wchar_t *name_ = nullptr;
    VARTYPE typeCharacter_ = VT_EMPTY;
    bool isFunction_ = false;
    wchar_t *library_ = nullptr;
    wchar_t *alias_ = nullptr;
    TypeCode resultType_ = 0;
    DllParameter *parameters_ = nullptr;
    int parameterCount_ = 0;
    // Filled by the first call that finds the entry.
    mutable HMODULE module_ = nullptr;
    mutable FARPROC entry_ = nullptr;
    mutable bool ansi_ = false;
};

// A declared procedure of the module (its module-level items), or null.
DeclaredProcedure *FindDeclared(const ModuleCode *module, const wchar_t *name);

}  // namespace qv
