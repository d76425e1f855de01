// The first pass's procedure headers, the start and end markers of line arrays, and the
// framework's own handlers: module comment runs and Rem.
#include "language/compiler_procedures.h"

#include <wchar.h>

#include <new>

#include "engine/code_pool.h"
#include "language/compiler.h"
#include "language/keyword_registry.h"
#include "engine/type_listing.h"

namespace qv {

// Markers.

ProcedureStart *ProcedureStart::Create(ProcedureSymbol *procedure) {
    return new ProcedureStart(procedure);
}
bool ProcedureStart::Step(Progress &) { return true; }
void ProcedureStart::List(TextBuffer &out) const { ListProcedureHeader(out, *procedure); }
int ProcedureStart::Keyword() const { return procedure->keyword; }

ProcedureEnd *ProcedureEnd::Create(ProcedureSymbol *procedure) {
    return new ProcedureEnd(procedure);
}
bool ProcedureEnd::Step(Progress &) { return true; }
void ProcedureEnd::List(TextBuffer &out) const {
    out.Append(TokenText(Token::End));
    out.Append(L' ');
    out.Append(TokenText(procedure->keyword));
}
int ProcedureEnd::Keyword() const { return static_cast<int>(Token::End); }

void DeclareResultVariable(Compiler &compiler, ProcedureSymbol &procedure) {
    bool returnsValue = procedure.keyword == static_cast<int>(Token::Function) ||
                        procedure.propertyKind == static_cast<int>(Token::Get);
    if (!returnsValue) return;
    VariableSymbol *result = compiler.DeclareVariable(procedure.name, procedure.resultType,
                                                      VariableKind::Result, 0, ArrayBounds(),
                                                      nullptr);
    if (!result) compiler.Error(ErrorCode::OutOfMemory);
    procedure.body->result = result;
}

}  // namespace qv
