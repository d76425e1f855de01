// The rows of the Dlg functions and statements. A dialog function's work is the dialog
// layer's: the rows' routine hands the call on by token through the engine's hooks.
#include "builtins/builtin.h"
#include "core/engine_hooks.h"

namespace qv {

namespace {

void DialogRoutine(Token token, Value *const *arguments, Value *result) {
    if (!Hooks().dialogFunction) return NotImplemented(token, arguments, result);
    Hooks().dialogFunction(static_cast<int>(token), arguments, result);
}

namespace tc = type_code;

// Function rows (function forms); the statement forms are the instruction rows below.
// The item argument is a name or an index. DlgSetPicture has no Picture item to act on.
constexpr BuiltinDescriptor kFunctionRows[] = {
    {Token::DlgControlId, tc::Integer, "?", 0, DialogRoutine},
    {Token::DlgEnable, tc::Boolean, "?", 0, DialogRoutine},
    {Token::DlgFocus, tc::String, "", 0, DialogRoutine},
    {Token::DlgListBoxArray, tc::Integer, "?s", 0, DialogRoutine},
    {Token::DlgText, tc::String, "?", 0, DialogRoutine},
    {Token::DlgValue, tc::Integer, "?", 0, DialogRoutine},
    {Token::DlgVisible, tc::Boolean, "?", 0, DialogRoutine},
    {Token::DlgCount, tc::Integer, "", 0, DialogRoutine},
    {Token::DlgName, tc::String, "%", 0, DialogRoutine},
    {Token::DlgNumber, tc::Integer, "$", 0, DialogRoutine},
    {Token::DlgType, tc::String, "?", 0, DialogRoutine},
    {Token::EndOfLine, 0, nullptr, 0, nullptr},
};
static_assert(BuiltinListValid(kFunctionRows, false));

constexpr BuiltinDescriptor kInstructionRows[] = {
    {Token::DlgEnable, 0, "?~", 0, DialogRoutine},
    {Token::DlgFocus, 0, "?", 0, DialogRoutine},
    {Token::DlgListBoxArray, 0, "?s", 0, DialogRoutine},
    {Token::DlgSetPicture, 0, "??", OptionalArgument(1), NotImplemented},
    {Token::DlgText, 0, "?$", 0, DialogRoutine},
    {Token::DlgValue, 0, "?%", 0, DialogRoutine},
    {Token::DlgVisible, 0, "?~", 0, DialogRoutine},
    {Token::EndOfLine, 0, nullptr, 0, nullptr},
};
static_assert(BuiltinListValid(kInstructionRows, true));

}  // namespace

const BuiltinDescriptor *const kDialogFunctions = kFunctionRows;
const BuiltinDescriptor *const kDialogInstructions = kInstructionRows;

}  // namespace qv
