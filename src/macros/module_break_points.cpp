// Toggling break points in the procedures of loaded modules.
#include "language/break_point.h"
#include "core/engine_context.h"
#include "core/language_services.h"
#include "macros/module_registry.h"

namespace qv {

namespace {

// The procedure of the module whose lines, from its header to its End line, hold the
// source line; null when none does.
ProcedureSymbol *ProcedureHolding(ModuleCode &code, int line) {
    for (uint32_t i = 0; i < code.procedures.Count(); ++i) {
        ProcedureSymbol *procedure = code.procedures.At(i);
        if (!procedure->body) continue;
        int first = procedure->headerLine;
        int count = static_cast<int>(procedure->body->lines.Count());
        if (line >= first && line < first + count) return procedure;
    }
    return nullptr;
}

}  // namespace

bool ToggleModuleBreakPoint(EngineContext &context, BSTR macroName, int line) {
    if (!context.modules) return false;
    MacroText parts = SplitMacroText(macroName, SysStringLen(macroName), false);
    Module *module = context.modules->Find(parts.name ? parts.name : L"", parts.nameLength);
    if (!module || module->placeholder) return false;
    ProcedureSymbol *procedure = ProcedureHolding(module->code, line);
    if (!procedure) return false;
    uint32_t index = static_cast<uint32_t>(line - procedure->headerLine);
    return module->breakPoints.Toggle(procedure->body->lines, index);
}

}  // namespace qv
