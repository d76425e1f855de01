// Procedures: the Sub, Function and Property headers of the first pass, the skipping of
// their bodies, their listings and the procedure objects the calls run.
//
// A Procedure is the compiler's ProcedureSymbol plus what the calls need: the passing
// mode and marker of every parameter, the header comment, and the Callee operations
// (so a call element reaches the procedure without knowing its class). Every
// procedure of a module is made by the handlers here, so a ProcedureSymbol of a module
// is always a Procedure.
#pragma once

#include <stdint.h>

#include "engine/call.h"
#include "engine/compiler_symbols.h"
#include "language/keyword_registry.h"

namespace qv {

struct Procedure final : ProcedureSymbol, Callee {
    // The symbol's fields start zeroed; its calls run this procedure.
    Procedure() : ProcedureSymbol() { callee = this; }

    const wchar_t *comment = nullptr;   // the comment ending the header line, or null
    ModuleCode *module = nullptr;       // set after the first pass

    // Callee.
    int ParameterCount() const override;
    int NamedParameter(const wchar_t *name, int length) const override;
    TypeCode ParameterType(int index) const override;
    const wchar_t *ParameterName(int index) const override;
    ParameterMarker Marker(int index) const override;
    bool ByValue(int index) const override;
    bool ReturnsValue() const override { return resultType != 0; }
    bool IsProperty() const override { return propertyKind != 0; }
    TypeCode ResultType() const override { return resultType; }
    const wchar_t *CalleeName() const override { return name; }
    bool Run(int argumentCount) const override;

    bool IsPropertySet() const;
};

inline Procedure *AsProcedure(ProcedureSymbol *symbol) { return static_cast<Procedure *>(symbol); }

// The property named like found of the given kind (the keyword number of Let or Set, or
// 0 for the Get), in the module that holds found; outside the module being compiled
// only a public one.
Procedure *PropertyCounterpart(const Procedure &found, int kind);

// The procedures family (Sub, Function and Property at module level) is
// kProcedureFamily of keyword_registry.h.

}  // namespace qv
