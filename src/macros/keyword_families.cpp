// The registration lists the KeywordRegistry is built from: the statement families (in
// any order: module-level handlers carry their rank, the other tables are keyed by
// token) and the builtin families' rows paired with their tokens.
#include "macros/keyword_families.h"

#include "builtins/builtin_families.h"
#include "macros/macro_run.h"
#include "engine/declare.h"
#include "language/statements/arrays_objects.h"
#include "language/statements/assignment.h"
#include "language/statements/calls_output.h"
#include "language/statements/error_handling.h"
#include "language/statements/if_select.h"
#include "language/statements/jumps.h"
#include "language/statements/loops.h"

namespace qv {

namespace {

// The family lists in registration order; a token registered twice keeps its first row.
const BuiltinDescriptor *const kFunctionFamilies[] = {
    kStringFunctions, kConversionFunctions, kMathFunctions, kInspectionFunctions,
    kDateFunctions,   kFormatFunctions,     kFileFunctions,     kBoxFunctions,
    kDesktopFunctions, kSettingsFunctions,  kObjectFunctions,   kDialogFunctions, nullptr,
};
const BuiltinDescriptor *const kInstructionFamilies[] = {
    kMathInstructions,     kInspectionInstructions, kMacroInstructions, kFileInstructions,
    kBoxInstructions,      kSendKeysInstructions,   kDesktopInstructions,
    kSettingsInstructions, kObjectInstructions,     kDialogInstructions, nullptr,
};

constexpr int kMaxFamilies = 16;
constexpr int kMaxRowsPerFamily = 64;

// The registry keys rows by token; these tables pair each row with its token once, in
// static storage, so the registry's lists live as long as the rows.
struct RegistrationTables {
    BuiltinRegistration rows[kMaxFamilies][kMaxRowsPerFamily + 1] = {};
    const BuiltinRegistration *lists[kMaxFamilies + 1] = {};

    explicit RegistrationTables(const BuiltinDescriptor *const *families) {
        int f = 0;
        for (; families[f] && f < kMaxFamilies; ++f) {
            int n = 0;
            for (const BuiltinDescriptor *row = families[f];
                 row->token != Token::EndOfLine && n < kMaxRowsPerFamily; ++row, ++n)
                rows[f][n] = {static_cast<int>(row->token), row};
            lists[f] = rows[f];
        }
        lists[f] = nullptr;
    }
};

const BuiltinDescriptor *FindIn(const BuiltinDescriptor *const *families, Token token) {
    for (; *families; ++families)
        for (const BuiltinDescriptor *row = *families; row->token != Token::EndOfLine; ++row)
            if (row->token == token) return row;
    return nullptr;
}

}  // namespace

const BuiltinRegistration *const *BuiltinFunctionRegistrations() {
    static const RegistrationTables tables(kFunctionFamilies);
    return tables.lists;
}

const BuiltinRegistration *const *BuiltinInstructionRegistrations() {
    static const RegistrationTables tables(kInstructionFamilies);
    return tables.lists;
}

const BuiltinDescriptor *FindBuiltinFunction(Token token) {
    const BuiltinDescriptor *row = FindIn(kFunctionFamilies, token);
    return row ? row : FindIn(kInstructionFamilies, token);
}

const BuiltinDescriptor *FindBuiltinInstruction(Token token) {
    const BuiltinDescriptor *row = FindIn(kInstructionFamilies, token);
    return row ? row : FindIn(kFunctionFamilies, token);
}


const HandlerFamily *const *StatementFamilies() {
    static const HandlerFamily *const families[] = {
        &kFrameworkFamily,
        &kProcedureFamily,
        &kDeclarationFamily,
        &kTypeFamily,
        &kAssignmentFamily,
        &kCallsOutputFamily,
        &kIfSelectFamily,
        &kLoopFamily,
        &kJumpFamily,
        &kErrorHandlingFamily,
        &kArraysObjectsFamily,
        &kFilesOpenFamily,
        &kFilesIoFamily,
        &kDialogFamily,
        nullptr,
    };
    return families;
}

bool CreateKeywordRegistry() {
    return Registry() || RebuildKeywordRegistry(StatementFamilies());
}

bool RebuildKeywordRegistry(const HandlerFamily *const *families) {
    return BuildKeywordRegistry(families, BuiltinFunctionRegistrations(),
                                BuiltinInstructionRegistrations());
}

}  // namespace qv
