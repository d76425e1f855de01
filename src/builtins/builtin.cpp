// The call entry of builtin routines and the registration lists the KeywordRegistry
// takes the builtin rows from.
#include "builtins/builtin.h"

#include "core/raise.h"
#include "language/keyword_registry.h"
#include "macros/macro_run.h"

namespace qv {

void CallBuiltin(const BuiltinDescriptor &row, Value *const *arguments, Value *result) {
    if (!row.routine) return RaiseError(ErrorCode::BuiltinFunctionNull);
    if (row.result == 0 && result) return RaiseError(ErrorCode::BuiltInInstructionCannotHave);
    row.routine(row.token, arguments, result);
}

void NotImplemented(Token, Value *const *, Value *) {
    RaiseError(ErrorCode::BuiltinFunctionInstructionNotImplemented);
}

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

}  // namespace qv
