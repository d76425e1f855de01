// Procedure headers as the compiler's first pass needs them, and the markers that open
// and close a procedure's line array. The first pass reads a Sub, Function or Property
// header far enough to name the procedure, find Sub Main and skip its body to the End
// line; the handler stays the registered module-level handler of these keywords, so
// the full parameter lists of the procedures family replace its header parse.
#pragma once

#include "engine/compiler_symbols.h"

namespace qv {

class Compiler;

// Entry 0 of a line array and the module-level item of a procedure: its header.
class ProcedureStart : public Statement {
public:
    static ProcedureStart *Create(ProcedureSymbol *procedure);
    bool Step(Progress &progress) override;
    void List(TextBuffer &out) const override;
    int Keyword() const override;
    ProcedureSymbol *Procedure() const { return procedure; }

private:
    explicit ProcedureStart(ProcedureSymbol *procedure) : procedure(procedure) {}
    ProcedureSymbol *procedure;
};

// The last entry: the End Sub (Function, Property) line.
class ProcedureEnd : public Statement {
public:
    static ProcedureEnd *Create(ProcedureSymbol *procedure);
    bool Step(Progress &progress) override;
    void List(TextBuffer &out) const override;
    int Keyword() const override;

private:
    explicit ProcedureEnd(ProcedureSymbol *procedure) : procedure(procedure) {}
    ProcedureSymbol *procedure;
};


// A Function or Property Get holds its result in a variable of its own name.
void DeclareResultVariable(Compiler &compiler, ProcedureSymbol &procedure);

}  // namespace qv
